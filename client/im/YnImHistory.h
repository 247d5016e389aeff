#pragma once
// Where this computer's copy of the conversations may lack messages the
// service has: everything after a damaged database was started afresh, and,
// after a session that ended without writing all it had (killed, the power
// gone, a full disk at its end), what came since that session began. Such a
// conversation's history is fetched from the service again when it is
// opened.
//
// Kept in a small file beside the user's database ("ynlive.history", 0600)
// so that a gap outlives the session that found it, until each conversation
// has been fetched again. The file is written when the session opens, while
// there is still room for it: a session that then ends without a clean close
// leaves its mark behind. Any thread; one lock.
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CYnImHistoryGaps
{
public:
    // Messages of the lost session's first minutes may carry the service's
    // time from slightly before its start by this computer's clock.
    static constexpr long long kClockMarginSeconds = 600;

    // At sign-in, with the user's database folder (ending in '/'): what the
    // last sessions left, plus the gap of one that did not end cleanly, plus
    // everything when the database was started afresh; this session is then
    // marked open. `now` in seconds since 1970.
    void open(const std::wstring& folder, bool rebuilt, long long now);
    // This session ended with everything written: it leaves no gap.
    void closeClean();
    // Forgets the user (signed out); nothing is written.
    void reset();

    // Whether the conversation's history is to be fetched again, and from
    // which date on (0: all of it).
    bool needs(bool isTroop, int id, long long* since) const;
    // The conversation's history was fetched and stored. `conversations`
    // are every conversation the user has (friends and troops), or empty
    // while their lists are not all in: once each of them has been fetched
    // the gap is closed. True when it was.
    typedef std::pair<bool, int> Conversation;  // {isTroop, id}
    bool fetched(bool isTroop, int id, const std::vector<Conversation>& conversations = {});

    // The file's path (empty while no user is open).
    std::wstring file() const;

private:
    static std::string keyOf(bool isTroop, int id);
    void saveLocked() const;

    mutable std::mutex m_lock;
    std::wstring m_file;
    long long m_openedAt = 0;  // this session, 0 when none is open
    bool m_all = false;        // the whole history is missing
    long long m_since = -1;    // missing from this date on (-1: nothing)
    std::set<std::string> m_fetched;
};
