#pragma once
// Where this computer's copy of the conversations may lack messages the
// service has: everything after a damaged database was started afresh, and,
// after a session that ended without writing all it had (killed, the power
// gone, a full disk at its end), what came since that session began. Such a
// conversation's history is fetched from the service again when it is
// opened. The gap stays until that has been done for the conversation: the
// conversations one may have had are not all known (a user met in a live
// room is no friend), so it never closes as a whole.
//
// A fetch takes a bounded number of messages; what lies beyond it stays with
// the service, askable page by page when the user looks further back.
//
// Kept in a small file beside the user's database ("ynlive.history", 0600)
// so that a gap outlives the session that found it. The file is written when
// the session opens, while there is still room for it: a session that then
// ends without a clean close leaves its mark behind. Any thread; one lock.
#include <map>
#include <mutex>
#include <set>
#include <string>

class QString;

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
    // The conversation's history was fetched again and stored.
    void fetched(bool isTroop, int id);

    // Messages of a conversation the service holds and this computer does
    // not: those older than the message `before`, down to the date `floor`
    // (0: to the beginning).
    struct Older
    {
        int before = 0;
        long long floor = 0;
    };
    bool older(bool isTroop, int id, Older* out) const;
    // A fetch stopped at its bound: what lies beyond it is added to what the
    // conversation already lacked.
    void addOlder(bool isTroop, int id, const Older& older);
    // A page below `from.before` was stored: the conversation now lacks
    // what lies below `next` (0: nothing). Nothing changes when its mark
    // is no longer `from`.
    void olderFetched(bool isTroop, int id, const Older& from, int next);
    // The conversation's history was fetched to its beginning.
    void dropOlder(bool isTroop, int id);

    // The file's path (empty while no user is open).
    std::wstring file() const;

private:
    static std::string keyOf(bool isTroop, int id);
    void readOlderLocked(const QString& value);
    void saveLocked() const;

    mutable std::mutex m_lock;
    std::wstring m_file;
    long long m_openedAt = 0;  // this session, 0 when none is open
    bool m_all = false;        // the whole history is missing
    long long m_since = -1;    // missing from this date on (-1: nothing)
    std::set<std::string> m_fetched;
    std::map<std::string, Older> m_older;
};
