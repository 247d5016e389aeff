// The SDK stand-ins' callback thread: jobs in due order (ties in posting
// order) on a thread of its own, each run once; stopping drops what is
// pending unrun and refuses later jobs; resetting takes jobs again on a new
// thread, also when a job resets its own thread.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CallbackThread.h"

using standin::CallbackThread;

namespace {

uint64_t thisThread()
{
    return static_cast<uint64_t>(pthread_self());
}

// What the jobs did, in order, with the thread each ran on.
class Trace
{
public:
    std::function<void()> job(const std::string& name)
    {
        return [this, name] { add(name); };
    }
    void add(const std::string& name)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_names.push_back(name);
        m_threads.push_back(thisThread());
        m_changed.notify_all();
    }
    bool wait(size_t n, int ms = 10000)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_names.size() >= n; });
    }
    std::vector<std::string> names()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_names;
    }
    std::vector<uint64_t> threads()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_threads;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_names;
    std::vector<uint64_t> m_threads;
};

// Set when the job it was moved into is destroyed.
struct Released
{
    explicit Released(std::shared_ptr<bool> flag) : m_flag(std::move(flag)) {}
    ~Released() { *m_flag = true; }
    std::shared_ptr<bool> m_flag;
};

// Posts a job "held" that holds the thread until a stop or reset has taken
// the queue (the thread's id is cleared with it), and behind it a job `name`
// that is due at once, so that it would run unless it was dropped. Returns
// once "held" runs, with the flag set when the job `name` is destroyed.
std::shared_ptr<bool> postDueBehindHeldJob(CallbackThread& thread, Trace& trace, const std::string& name)
{
    thread.post(0, [&thread, &trace] {
        trace.add("held");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (thread.threadId() != 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    auto released = std::make_shared<bool>(false);
    auto marker = std::make_shared<Released>(released);
    thread.post(0, [&trace, marker, name] { trace.add(name); });
    EXPECT_TRUE(trace.wait(1));
    return released;
}

}  // namespace

TEST(CallbackThread, RunsJobsByDueTimeThenPostingOrderOnItsOwnThread)
{
    CallbackThread thread("test-callback");
    EXPECT_EQ(0u, thread.threadId());  // no thread before the first job
    Trace trace;
    // The first job holds the thread until the rest are posted, so that
    // the order is the queue's and not the poster's timing.
    std::mutex gate;
    std::unique_lock<std::mutex> held(gate);
    thread.post(0, [&] {
        std::lock_guard<std::mutex> wait(gate);
        trace.add("gate");
    });
    thread.post(1000, trace.job("late"));
    thread.post(0, trace.job("first tie"));
    thread.post(0, trace.job("second tie"));
    thread.post(-5, trace.job("overdue"));
    thread.post(100, trace.job("middle"));
    held.unlock();
    ASSERT_TRUE(trace.wait(6));
    EXPECT_EQ(trace.names(),
              (std::vector<std::string>{"gate", "first tie", "second tie", "overdue", "middle", "late"}));
    EXPECT_NE(0u, thread.threadId());
    for (uint64_t id : trace.threads()) {
        EXPECT_EQ(thread.threadId(), id);
        EXPECT_NE(thisThread(), id);
    }
    EXPECT_FALSE(thread.onThread());
}

TEST(CallbackThread, StopDropsWhatIsPendingUnrunAndRefusesLaterJobs)
{
    CallbackThread thread("test-callback");
    Trace trace;
    const auto pendingReleased = postDueBehindHeldJob(thread, trace, "pending");
    thread.stop();
    EXPECT_TRUE(*pendingReleased);  // released by the stop, never run
    EXPECT_EQ(0u, thread.threadId());

    auto laterReleased = std::make_shared<bool>(false);
    auto later = std::make_shared<Released>(laterReleased);
    thread.post(0, [&trace, later] { trace.add("later"); });
    later.reset();
    EXPECT_TRUE(*laterReleased);
    EXPECT_EQ(0u, thread.threadId());
    EXPECT_EQ(trace.names(), (std::vector<std::string>{"held"}));
}

TEST(CallbackThread, StopWaitsForTheJobUnderWay)
{
    CallbackThread thread("test-callback");
    std::mutex lock;
    std::condition_variable changed;
    bool started = false, finished = false, release = false;
    thread.post(0, [&] {
        std::unique_lock<std::mutex> l(lock);
        started = true;
        changed.notify_all();
        changed.wait(l, [&] { return release; });
        finished = true;
    });
    {
        std::unique_lock<std::mutex> l(lock);
        ASSERT_TRUE(changed.wait_for(l, std::chrono::seconds(10), [&] { return started; }));
        release = true;
        changed.notify_all();
    }
    thread.stop();
    std::lock_guard<std::mutex> l(lock);
    EXPECT_TRUE(finished);
}

TEST(CallbackThread, ResetDropsWhatIsPendingAndTakesLaterJobsOnANewThread)
{
    CallbackThread thread("test-callback");
    Trace trace;
    const auto droppedReleased = postDueBehindHeldJob(thread, trace, "dropped");
    thread.reset();
    EXPECT_TRUE(*droppedReleased);
    EXPECT_EQ(0u, thread.threadId());
    // A job left in the queue would be overdue and run first on the new thread.
    thread.post(0, trace.job("after"));
    ASSERT_TRUE(trace.wait(2));
    EXPECT_EQ(trace.names(), (std::vector<std::string>{"held", "after"}));
    EXPECT_EQ(thread.threadId(), trace.threads().at(1));
}

// A job that resets its own thread (an SDK shut down from one of its own
// callbacks): the job returns, and the next job is still run, once.
TEST(CallbackThread, AJobThatResetsItsOwnThreadLeavesLaterJobsRunning)
{
    CallbackThread thread("test-callback");
    Trace trace;
    thread.post(0, [&] {
        EXPECT_TRUE(thread.onThread());
        thread.post(0, trace.job("dropped"));  // due: it would run first on the next thread
        thread.reset();
        trace.add("reset");
        thread.post(0, trace.job("after"));
    });
    ASSERT_TRUE(trace.wait(2));
    thread.post(0, trace.job("last"));
    ASSERT_TRUE(trace.wait(3));
    thread.stop();
    EXPECT_EQ(trace.names(), (std::vector<std::string>{"reset", "after", "last"}));
}
