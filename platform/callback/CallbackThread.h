#pragma once
// The thread an SDK stand-in answers on: jobs run one at a time, in the
// order of their due time (ties in posting order), never on the poster's
// thread. The thread starts with the first job; stopping drops what is
// pending, unrun, and waits for a job under way.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace standin {

class CallbackThread
{
public:
    explicit CallbackThread(const char* threadName);
    // Stops. Never from a job of its own.
    ~CallbackThread();
    CallbackThread(const CallbackThread&) = delete;
    CallbackThread& operator=(const CallbackThread&) = delete;

    // Runs job on the callback thread no sooner than delayMs from now.
    // Dropped (destroyed unrun) once stop() was called.
    void post(int delayMs, std::function<void()> job);
    // Drops what is pending and ends the thread (waiting for a job under
    // way unless called from one); later jobs are dropped.
    void stop();
    // As stop(), but later jobs are taken: the next one starts a new thread.
    void reset();
    // The running thread's pthread id, 0 when none runs.
    uint64_t threadId() const { return m_threadId.load(); }
    bool onThread() const;

private:
    typedef std::pair<std::chrono::steady_clock::time_point, uint64_t> Key;
    typedef std::map<Key, std::function<void()>> Jobs;

    void halt(bool closing);
    void run(uint64_t generation);

    std::mutex m_lock;
    std::condition_variable m_wake;
    Jobs m_jobs;
    uint64_t m_sequence = 0;
    // A thread runs while its generation is the current one.
    uint64_t m_generation = 0;
    bool m_closed = false;
    const char* m_name;
    std::thread m_thread;
    std::thread m_retired;  // one that was halted from its own job
    std::atomic<uint64_t> m_threadId{0};
};

}  // namespace standin
