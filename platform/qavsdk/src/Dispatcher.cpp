/*
 * Runs posted jobs on one thread, ordered by a map keyed on due time and sequence number. post
 * inserts under the lock and wakes run, which sleeps until the first key is due and runs that job
 * unlocked. stop raises a flag and empties the map, after which post discards what it is given.
 */
#include "Dispatcher.h"

#include <vector>

namespace qav {

Dispatcher::Dispatcher(const char* threadName) : m_name(threadName)
{
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), m_name);
        run();
    });
    m_threadId = static_cast<uint64_t>(m_thread.native_handle());
}

Dispatcher::~Dispatcher()
{
    stop();
}

void Dispatcher::post(int delayMs, std::function<void()> job)
{
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs < 0 ? 0 : delayMs);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopping) return;  // the job is destroyed unrun, outside the lock
        // The sequence number keeps keys unique, so two jobs due at the same instant both stay.
        m_jobs.emplace(Key(due, ++m_sequence), std::move(job));
    }
    m_wake.notify_one();
}

void Dispatcher::stop()
{
    std::map<Key, std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        dropped.swap(m_jobs);
    }
    m_wake.notify_one();
    if (m_thread.joinable() && !onThread()) m_thread.join();
    // Released here, on the stopping thread: a dropped completion lets go of
    // what it held without calling anybody.
    dropped.clear();
}

void Dispatcher::run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stopping) {
        if (m_jobs.empty()) {
            m_wake.wait(lock);
            continue;
        }
        auto first = m_jobs.begin();
        if (first->first.first > std::chrono::steady_clock::now()) {
            // A wake or timeout proves nothing by itself: the loop looks again, since an earlier
            // job may have been posted.
            m_wake.wait_until(lock, first->first.first);
            continue;
        }
        std::function<void()> job = std::move(first->second);
        m_jobs.erase(first);
        lock.unlock();
        job();
        // What the job captured is released before relocking, so a destructor may post.
        job = nullptr;
        lock.lock();
    }
}

}  // namespace qav
