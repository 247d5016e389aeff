#include <mycpp/myThread.h>
#include <mycpp/myTimer.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace mycpp {

namespace {

using Clock = std::chrono::steady_clock;

// One thread serves every timer of the process. Callbacks run on it without
// the service's lock, so they may set and kill timers themselves.
class TimerService
{
public:
    // The service itself is never destroyed, so that owners destroyed late
    // in the static teardown may still kill their timers; its thread is
    // stopped when the statics go.
    static TimerService& instance()
    {
        static TimerService* service = new TimerService;
        static Stopper stopper(service);
        return *service;
    }

    int add(int periodMs, std::function<void(int)> job, bool repeat)
    {
        if (periodMs < 1 || !job) return 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_quit) return 0;
        if (!m_thread.joinable())
            m_thread = std::thread([this] {
                myThread::installSignalStack();
                run();
            });
        int id = 0;
        do {
            id = ++m_nextId;
            if (id <= 0) {
                m_nextId = 0;
                id = 0;
            }
        } while (id == 0 || m_timers.count(id));
        auto timer = std::make_shared<Timer>();
        timer->period = std::chrono::milliseconds(periodMs);
        timer->due = Clock::now() + timer->period;
        timer->job = std::move(job);
        timer->repeat = repeat;
        m_timers[id] = timer;
        m_wake.notify_all();
        return id;
    }

    void remove(int id)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_timers.erase(id);
        // The owner may go away right after: wait for a running callback of
        // this timer, unless we are that callback.
        if (std::this_thread::get_id() != m_thread.get_id())
            m_done.wait(lock, [&] { return m_runningId != id; });
    }

    void shutdown()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
            m_timers.clear();
        }
        m_wake.notify_all();
        if (!m_thread.joinable()) return;
        if (std::this_thread::get_id() == m_thread.get_id())
            m_thread.detach();  // the process ends from inside a callback
        else
            m_thread.join();
    }

private:
    struct Stopper
    {
        explicit Stopper(TimerService* s) : service(s) {}
        ~Stopper() { service->shutdown(); }
        TimerService* service;
    };

    struct Timer
    {
        Clock::duration period;
        Clock::time_point due;
        std::function<void(int)> job;
        bool repeat = true;
    };

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_quit) {
            if (m_timers.empty()) {
                m_wake.wait(lock);
                continue;
            }
            auto next = m_timers.begin();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
                if (it->second->due < next->second->due) next = it;
            }
            const Clock::time_point due = next->second->due;
            if (Clock::now() < due) {
                m_wake.wait_until(lock, due);
                continue;
            }
            const int id = next->first;
            std::shared_ptr<Timer> timer = next->second;
            if (timer->repeat) {
                // Keep the rhythm, but never try to catch up a backlog.
                timer->due += timer->period;
                if (timer->due < Clock::now()) timer->due = Clock::now() + timer->period;
            } else {
                m_timers.erase(next);
            }
            m_runningId = id;
            lock.unlock();
            try {
                timer->job(id);
            } catch (...) {
                // A failing job must not take the timers of everybody else.
            }
            lock.lock();
            m_runningId = 0;
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::map<int, std::shared_ptr<Timer>> m_timers;
    std::thread m_thread;
    int m_nextId = 0;
    int m_runningId = 0;
    bool m_quit = false;
};

}  // namespace

int myTimer::setTimer(int key, int periodMs, TimerProc proc, void* user)
{
    (void)key;
    if (!proc) return 0;
    return TimerService::instance().add(
        periodMs, [proc, user](int id) { proc(id, user); }, true);
}

void myTimer::killTimer(int id)
{
    if (id != 0) TimerService::instance().remove(id);
}

void ynTimer::setTimer(int ms, const std::function<void()>& job, bool repeat)
{
    if (!job) return;
    std::function<void()> copy = job;
    TimerService::instance().add(
        ms < 1 ? 1 : ms, [copy](int) { copy(); }, repeat);
}

}  // namespace mycpp
