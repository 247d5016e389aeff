#pragma once
// The lists that could not be loaded and when each is asked for again: the
// first try waits `firstMs`, each further failure doubles the wait up to
// `capMs`. Only the newest try of a list is still wanted; an answer of the
// list ends its failure and that try, and a new serial (a change of user)
// ends them all and refuses the failures of an earlier one.
//
// Any thread; the owner runs the tries itself (usually on the UI thread).
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

// The wait before the next try of a list that failed `failures` times
// before: `firstMs` doubled per earlier failure, never over `capMs`.
int ynListRetryWait(int firstMs, int failures, int capMs);

class CYnListRetries
{
public:
    CYnListRetries(int firstMs, int capMs);

    // The first wait (tests shorten it).
    void setFirstMs(int ms) { m_firstMs.store(ms); }
    int firstMs() const { return m_firstMs.load(); }

    // Forgets every failure; only failures under `serial` count from now.
    void reset(unsigned serial);
    // The list of `key` failed under `serial`: the wait before its next try
    // and that try's token (never the same twice). -1 when the serial is
    // not the current one: nothing is to be tried.
    int failed(int key, unsigned serial, unsigned& token);
    // Whether the try of that token is the one still wanted.
    bool wanted(int key, unsigned serial, unsigned token) const;
    // The list answered: its failure ends with the try pending for it.
    // True when it had failed.
    bool answered(int key, unsigned serial);
    bool isFailed(int key) const;
    // The user asks for the list at once: the try waiting on the timer is no
    // longer wanted (the next failure sets another). False when the list
    // has not failed.
    bool tryNow(int key, unsigned serial);
    std::vector<int> failedKeys() const;

private:
    struct Entry
    {
        int failures = 0;
        unsigned token = 0;
    };
    const int m_capMs;
    std::atomic<int> m_firstMs;
    mutable std::mutex m_lock;
    unsigned m_serial = 0;
    unsigned m_tokens = 0;
    std::unordered_map<int, Entry> m_entries;
};
