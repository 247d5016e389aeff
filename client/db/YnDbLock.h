#pragma once
// The lock that serialises database work across every client process of this
// account and, inside one process, between the write-back worker and the
// synchronous readers. Across processes it is an flock on a lock file in the
// account's own data folder (mode 0600); inside the process a recursive
// mutex, so a thread that holds it may take it again (a query callback may
// queue or read). Waits are bounded: a caller that cannot get the lock in time
// is told so, logs it and gives up or tries again later, instead of stalling
// forever behind a hung process.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class CYnDbLock
{
public:
    CYnDbLock() = default;
    ~CYnDbLock();
    CYnDbLock(const CYnDbLock&) = delete;
    CYnDbLock& operator=(const CYnDbLock&) = delete;

    // The lock file; created (0600) on first use. Changing it while the lock
    // is held by nobody is allowed.
    void setFile(const std::string& path);
    std::string file() const;

    // Takes the lock, waiting at most timeout. Re-entrant per thread. With
    // priority, threads that ask after this one wait until it has had its
    // turn (the worker uses it so that a stream of readers cannot starve the
    // writes). On failure *fileError (when given) is the errno of a lock file
    // that could not be opened or locked at all (its folder cannot be
    // written, say), 0 when the time ran out.
    bool lock(std::chrono::milliseconds timeout, bool priority = false, int* fileError = nullptr);
    void unlock();

    // The program is quitting: from now on no wait for another process's
    // hold of any database lock lasts past `bound` from this call (the
    // waits under way included), nor a quarter of a second when it begins
    // later, and none at all once kLastWaits more have passed, so a lock
    // that another process keeps cannot hold the quit up, however many
    // reads and writes the quit still makes (what could not be written is
    // left for the next sign-in). A free lock is still taken. An earlier
    // limit stays. Safe from any thread. The waits for what needs the lock
    // (the worker's progress, an account's set-up) keep the same limit.
    static void limitWaits(std::chrono::milliseconds bound);
    static constexpr std::chrono::milliseconds kLastWaits{250};
    // Lifts the limit (tests).
    static void liftWaitLimit();
    static bool waitsLimited();
    // The end of a wait that began at start and would last until deadline,
    // under the quit's limit when there is one.
    static std::chrono::steady_clock::time_point waitEnd(std::chrono::steady_clock::time_point start,
                                                         std::chrono::steady_clock::time_point deadline);
    // Waits on cond (guard holds its mutex) until done() holds, for timeout
    // at most and never past the quit's limit, which may come while it
    // waits: the limit is set without a word to anybody's condition, so the
    // wait looks again every few milliseconds. done()'s last value.
    template <class Done>
    static bool waitFor(std::condition_variable& cond, std::unique_lock<std::mutex>& guard,
                        std::chrono::milliseconds timeout, Done done)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + timeout;
        while (!done()) {
            const auto now = std::chrono::steady_clock::now();
            const auto end = waitEnd(start, deadline);
            if (now >= end) return false;
            cond.wait_until(guard, std::min(end, now + kLimitLook));
        }
        return true;
    }

    // For the worker in the middle of a step: hands the in-process lock to the
    // readers of this process that are waiting and takes it back after them
    // (after at most maxWait, with priority), keeping the file lock meanwhile
    // (other processes stay out, so a step's open transaction is never met by
    // another process's writer).
    // Times the lock was taken by a thread that did not hold it.
    unsigned long long grants() const;
    void yieldTo(const std::atomic<int>& readers,
                 std::chrono::milliseconds maxWait = std::chrono::milliseconds(20));

private:
    static constexpr std::chrono::milliseconds kLimitLook{20};

    // false with *error = errno when the file cannot be had at all, with
    // *error = 0 when another process held it until the deadline (of a wait
    // that began at start, the in-process turn included).
    bool lockFile(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point deadline,
                  int* error);
    void unlockFile();

    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::thread::id m_owner;
    std::thread::id m_priority;       // a thread whose turn comes next
    unsigned long long m_grants = 0;  // times the lock changed hands
    int m_depth = 0;
    bool m_fileHeld = false;
    bool m_keepFile = false;
    bool m_reopen = false;  // the path changed while the file was held
    int m_fd = -1;
    std::string m_path;
};
