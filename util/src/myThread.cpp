#include <mycpp/myThread.h>
#include <pthread.h>

#include <boost/thread/thread.hpp>
#include <chrono>
#include <cstdio>

namespace mycpp {

namespace {

void nameThread(pthread_t handle, const std::string& name)
{
    if (name.empty()) return;
    // The kernel keeps 15 bytes and a NUL.
    ::pthread_setname_np(handle, name.substr(0, 15).c_str());
}

void reportInterrupt()
{
    std::fputs("Interrupt exception was thrown.\n", stdout);
    std::fflush(stdout);
}

}  // namespace

myThread::myThread() = default;

myThread::~myThread()
{
    myThread::stop();
}

bool myThread::start()
{
    std::lock_guard<std::mutex> guard(m_control);
    int expected = 0;
    if (!m_state.compare_exchange_strong(expected, 1)) return true;
    try {
        const unsigned generation = ++m_generation;
        m_thread.reset(new boost::thread([this, generation] { run(generation); }));
    } catch (...) {
        m_thread.reset();
    }
    if (!m_thread) {
        m_state.store(0);
        return false;
    }
    nameThread(m_thread->native_handle(), m_name);
    return true;
}

void myThread::stop()
{
    std::unique_ptr<boost::thread> thread;
    {
        std::lock_guard<std::mutex> guard(m_control);
        if (m_state.exchange(0) == 0 && !m_thread) return;
        thread = std::move(m_thread);
    }
    if (!thread) return;
    if (thread->get_id() == boost::this_thread::get_id()) {
        // Stopped from its own loop: it ends after this pass; nobody waits.
        thread->detach();
        return;
    }
    if (thread->joinable()) thread->join();
}

void myThread::run(unsigned generation)
{
    while (m_state.load() != 0 && m_generation.load() == generation) {
        try {
            if (hasWork())
                doWork();
            else
                boost::this_thread::sleep_for(boost::chrono::milliseconds(10));
        } catch (...) {
            // The loop goes on: a worker that stopped here would still look
            // running, and a later start would not bring it back.
            reportInterrupt();
            try {
                boost::this_thread::sleep_for(boost::chrono::milliseconds(10));
            } catch (...) {
            }
        }
    }
}

void myThread::setThreadName(const std::string& name)
{
    std::lock_guard<std::mutex> guard(m_control);
    m_name = name;
    if (m_thread) nameThread(m_thread->native_handle(), m_name);
}

void myThread::setThreadName(const boost::thread* thread, const std::string& name)
{
    if (!thread) return;
    nameThread(const_cast<boost::thread*>(thread)->native_handle(), name);
}

void myThread::setCurrentThreadName(const std::string& name)
{
    nameThread(::pthread_self(), name);
}

}  // namespace mycpp
