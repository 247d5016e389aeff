#include "CallbackThread.h"

#include <pthread.h>

namespace standin {

CallbackThread::CallbackThread(const char* threadName) : m_name(threadName) {}

CallbackThread::~CallbackThread()
{
    stop();
}

bool CallbackThread::onThread() const
{
    return m_threadId.load() == static_cast<uint64_t>(pthread_self());
}

void CallbackThread::post(int delayMs, std::function<void()> job)
{
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs < 0 ? 0 : delayMs);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_closed) return;  // the job is destroyed unrun, outside the lock
        if (!m_thread.joinable()) {
            const uint64_t generation = m_generation;
            m_thread = std::thread([this, generation] {
                pthread_setname_np(pthread_self(), m_name);
                run(generation);
            });
            m_threadId = static_cast<uint64_t>(m_thread.native_handle());
        }
        m_jobs.emplace(Key(due, ++m_sequence), std::move(job));
    }
    m_wake.notify_all();
}

void CallbackThread::stop()
{
    halt(true);
}

void CallbackThread::reset()
{
    halt(false);
}

void CallbackThread::halt(bool closing)
{
    const std::thread::id self = std::this_thread::get_id();
    Jobs dropped;
    std::thread ending, retired;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_closed = closing;
        ++m_generation;
        dropped.swap(m_jobs);
        ending = std::move(m_thread);
        m_threadId = 0;
        if (m_retired.joinable() && m_retired.get_id() != self) retired = std::move(m_retired);
        // A job that halts its own thread returns first; the thread then
        // sees it is no longer current and ends. The next halt (or the
        // destructor) joins it.
        if (ending.joinable() && ending.get_id() == self) m_retired = std::move(ending);
    }
    m_wake.notify_all();
    if (ending.joinable()) ending.join();
    if (retired.joinable()) retired.join();
    // Released here, on the stopping thread: a dropped completion lets go of
    // what it held without calling anybody.
    dropped.clear();
}

void CallbackThread::run(uint64_t generation)
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (generation == m_generation) {
        if (m_jobs.empty()) {
            m_wake.wait(lock);
            continue;
        }
        auto first = m_jobs.begin();
        if (first->first.first > std::chrono::steady_clock::now()) {
            m_wake.wait_until(lock, first->first.first);
            continue;
        }
        std::function<void()> job = std::move(first->second);
        m_jobs.erase(first);
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
    }
}

}  // namespace standin
