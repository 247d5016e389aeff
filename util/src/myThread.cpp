#include <mycpp/myThread.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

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

constexpr std::size_t kSignalStackSize = 64 * 1024;

// The alternate stack this library gave the thread; freed when it ends.
struct signalStack
{
    void* base = nullptr;
    std::size_t size = 0;
    void* top = nullptr;  // what sigaltstack was given

    ~signalStack()
    {
        if (!base) return;
        // Switched off first: a late signal must not land on freed memory.
        stack_t current{};
        if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == top) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
        }
        ::munmap(base, size);
    }
};

thread_local signalStack t_signalStack;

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
    wakeNow();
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
    installSignalStack();
    while (m_state.load() != 0 && m_generation.load() == generation) {
        try {
            if (hasWork())
                doWork();
            else
                waitIdle(generation);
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

void myThread::wake()
{
    // Pairs with the fence in waitIdle: either this call sees the loop idle,
    // or the loop's last look at hasWork sees the new work.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!m_idle.load(std::memory_order_relaxed)) return;
    wakeNow();
}

void myThread::wakeNow()
{
    {
        std::lock_guard<std::mutex> guard(m_wakeLock);
        m_woken = true;
    }
    m_wakeUp.notify_all();
}

void myThread::waitIdle(unsigned generation)
{
    m_idle.store(true, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Work that came while the loop was busy did not wake it: look once more.
    if (hasWork()) {
        m_idle.store(false, std::memory_order_relaxed);
        return;
    }
    std::unique_lock<std::mutex> guard(m_wakeLock);
    const auto done = [&] { return m_woken || m_state.load() == 0 || m_generation.load() != generation; };
    const int ms = idleWaitMs();
    if (ms < 0)
        m_wakeUp.wait(guard, done);
    else
        m_wakeUp.wait_for(guard, std::chrono::milliseconds(ms), done);
    m_woken = false;
    m_idle.store(false, std::memory_order_relaxed);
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

bool myThread::installSignalStack()
{
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0) return false;
    if (!(current.ss_flags & SS_DISABLE)) return true;  // ours, the crash handler's or a sanitizer's
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t size = kSignalStackSize + page;
    void* base =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return false;
    // A handler that overruns its stack faults instead of writing over memory.
    ::mprotect(base, page, PROT_NONE);
    stack_t alt{};
    alt.ss_sp = static_cast<char*>(base) + page;
    alt.ss_size = kSignalStackSize;
    if (::sigaltstack(&alt, nullptr) != 0) {
        ::munmap(base, size);
        return false;
    }
    t_signalStack.base = base;
    t_signalStack.size = size;
    t_signalStack.top = alt.ss_sp;
    return true;
}

}  // namespace mycpp
