#pragma once
// The callback thread of a context: jobs run one at a time, in the order of
// their due time (ties in posting order), never on the poster's thread.
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace qav {

class Dispatcher
{
public:
    explicit Dispatcher(const char* threadName);
    ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // Runs job on the callback thread no sooner than delayMs from now.
    // Dropped (destroyed unrun) when the dispatcher stops first.
    void post(int delayMs, std::function<void()> job);
    // Drops what is pending and joins the thread (waits for a running job).
    void stop();
    uint64_t threadId() const { return m_threadId; }
    bool onThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void run();

    typedef std::pair<std::chrono::steady_clock::time_point, uint64_t> Key;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::map<Key, std::function<void()>> m_jobs;
    uint64_t m_sequence = 0;
    bool m_stopping = false;
    const char* m_name;
    std::thread m_thread;
    uint64_t m_threadId = 0;
};

}  // namespace qav
