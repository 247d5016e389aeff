#include <gtest/gtest.h>
#include <mycpp/myDeque.h>
#include <mycpp/myThread.h>
#include <mycpp/myTimer.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Waits (bounded) until pred holds.
bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = 5000ms)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A worker that records what reaches each of its hooks.
class Recorder : public mycpp::myDequeThread<int>
{
public:
    ~Recorder() override { stop(); }

    std::vector<int> data() const
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_data;
    }
    std::vector<int> cleared() const
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_cleared;
    }
    std::vector<std::thread::id> threads() const
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_threads;
    }
    // Worker threads seen so far (a thread id may be reused after a join,
    // a thread-local mark is not).
    int threadsSeen() const { return m_threadsSeen.load(); }
    std::function<void(int)> onItem;  // set before start

protected:
    void onData(int& item) override
    {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_data.push_back(item);
            m_threads.push_back(std::this_thread::get_id());
        }
        thread_local bool counted = false;
        if (!counted) {
            counted = true;
            ++m_threadsSeen;
        }
        if (onItem) onItem(item);
    }
    void onClear(std::deque<int>& removed) override
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_cleared.insert(m_cleared.end(), removed.begin(), removed.end());
    }

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_data;
    std::vector<int> m_cleared;
    std::vector<std::thread::id> m_threads;
    std::atomic<int> m_threadsSeen{0};
};

// A plain queue to look at push order without a worker.
class Peek : public mycpp::myDeque<std::string>
{
public:
    std::vector<std::string> items()
    {
        mycpp::myAutoLock g(m_lock);
        return std::vector<std::string>(m_container.begin(), m_container.end());
    }
};

}  // namespace

TEST(MyDeque, PushOrderAtFrontAndBack)
{
    struct Case
    {
        std::vector<std::string> before;
        std::vector<std::string> pushed;
        bool front;
        std::vector<std::string> after;
    } cases[] = {
        {{"x"}, {"A", "B", "C"}, true, {"C", "B", "A", "x"}},
        {{"x"}, {"A", "B", "C"}, false, {"x", "A", "B", "C"}},
        {{}, {}, true, {}},
    };
    for (const Case& c : cases) {
        Peek q;
        q.push(c.before);
        q.push(c.pushed, c.front);
        EXPECT_EQ(q.items(), c.after);
    }
    Peek q;
    q.push(std::string("b"));
    q.push(std::string("a"), true);
    q.push(std::string("c"), false);
    q.pushList({"d", "e"});
    EXPECT_EQ(q.items(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(q.size(), 5u);
    q.clear();
    EXPECT_TRUE(q.empty());
}

TEST(MyDequeThread, ItemsPushedBeforeStartAreProcessedInOrderOnTheWorker)
{
    Recorder r;
    r.push(std::vector<int>{1, 2, 3});
    r.push(0, true);
    std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(r.data().empty());  // nothing runs before start
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(waitFor([&] { return r.data().size() == 4; }));
    EXPECT_EQ(r.data(), (std::vector<int>{0, 1, 2, 3}));
    for (std::thread::id id : r.threads()) EXPECT_NE(id, std::this_thread::get_id());
    r.push(4);
    ASSERT_TRUE(waitFor([&] { return r.data().size() == 5; }));
    r.stop();
    EXPECT_TRUE(r.cleared().empty());
}

// An idle queue worker sleeps until a push: it does not keep looking at its
// empty queue, and the next push still reaches it at once.
TEST(MyDequeThread, AnIdleWorkerSleepsUntilAPush)
{
    struct Counting : Recorder
    {
        ~Counting() override { stop(); }
        bool hasWork() override
        {
            ++looks;
            return Recorder::hasWork();
        }
        std::atomic<int> looks{0};
    } r;
    ASSERT_TRUE(r.start());
    for (int item = 1; item <= 3; ++item) {
        r.push(item);
        ASSERT_TRUE(waitFor([&] { return r.data().size() == size_t(item); }));
        const int looks = r.looks.load();
        EXPECT_FALSE(waitFor([&] { return r.looks.load() > looks + 2; }, 300ms))
            << "the idle worker looked at its empty queue " << r.looks.load() - looks << " times";
    }
    r.stop();
    EXPECT_EQ(r.data(), (std::vector<int>{1, 2, 3}));
}

TEST(MyDequeThread, StartAndStopTwice)
{
    Recorder r;
    r.stop();  // stopped already: returns at once
    EXPECT_FALSE(r.isRunning());
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(r.start());  // running: true, no second thread
    EXPECT_TRUE(r.isRunning());
    for (int i = 0; i < 20; ++i) r.push(i);
    ASSERT_TRUE(waitFor([&] { return r.data().size() == 20; }));
    EXPECT_EQ(r.threadsSeen(), 1);
    r.stop();
    r.stop();
    EXPECT_FALSE(r.isRunning());
    // Stopped again: a new start brings the worker back.
    ASSERT_TRUE(r.start());
    r.push(99);
    ASSERT_TRUE(waitFor([&] { return r.data().size() == 21; }));
    EXPECT_EQ(r.threadsSeen(), 2);
}

TEST(MyDequeThread, StopRoutesPendingItemsToOnClearOnly)
{
    // Stopped worker: stop drops what waits.
    Recorder idle;
    idle.push(std::vector<int>{1, 2, 3});
    idle.stop();
    EXPECT_EQ(idle.cleared(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(idle.empty());
    ASSERT_TRUE(idle.start());
    std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(idle.data().empty());
    idle.stop();

    // Running worker held inside an item: the rest of the queue is cleared.
    Recorder busy;
    std::mutex gate;
    std::condition_variable cv;
    bool entered = false;
    bool release = false;
    busy.onItem = [&](int) {
        std::unique_lock<std::mutex> l(gate);
        entered = true;
        cv.notify_all();
        cv.wait(l, [&] { return release; });
    };
    busy.push(1);
    ASSERT_TRUE(busy.start());
    {
        std::unique_lock<std::mutex> l(gate);
        ASSERT_TRUE(cv.wait_for(l, 5s, [&] { return entered; }));
    }
    busy.push(std::vector<int>{2, 3, 4});
    std::thread stopper([&] { busy.stop(); });
    ASSERT_TRUE(waitFor([&] { return busy.cleared().size() == 3; }));
    {
        std::lock_guard<std::mutex> l(gate);
        release = true;
    }
    cv.notify_all();
    stopper.join();
    EXPECT_EQ(busy.data(), (std::vector<int>{1}));
    EXPECT_EQ(busy.cleared(), (std::vector<int>{2, 3, 4}));
}

TEST(MyDequeThread, RestartDropsPendingItemsAndStartsANewThread)
{
    Recorder r;
    std::atomic<bool> hold{true};
    r.onItem = [&](int) {
        while (hold) std::this_thread::sleep_for(1ms);
    };
    r.push(1);
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(waitFor([&] { return r.data().size() == 1; }));
    r.push(std::vector<int>{2, 3});
    std::thread restarter([&] { EXPECT_TRUE(r.restart()); });
    ASSERT_TRUE(waitFor([&] { return r.cleared().size() == 2; }));
    hold = false;
    restarter.join();
    EXPECT_EQ(r.cleared(), (std::vector<int>{2, 3}));
    EXPECT_TRUE(r.isRunning());
    r.push(4);
    ASSERT_TRUE(waitFor([&] { return r.data().size() == 2; }));
    EXPECT_EQ(r.data(), (std::vector<int>{1, 4}));
    EXPECT_EQ(r.threadsSeen(), 2);
}

TEST(MyDequeThread, CallbackReplacesOnData)
{
    Recorder r;
    struct Seen
    {
        std::mutex m;
        std::vector<int> items;
    } seen;
    r.setCallback(
        [](int* item, void* user) {
            auto* s = static_cast<Seen*>(user);
            std::lock_guard<std::mutex> g(s->m);
            s->items.push_back(*item * 10);
        },
        &seen);
    r.push(std::vector<int>{1, 2, 3});
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> g(seen.m);
        return seen.items.size() == 3;
    }));
    {
        std::lock_guard<std::mutex> g(seen.m);
        EXPECT_EQ(seen.items, (std::vector<int>{10, 20, 30}));
    }
    EXPECT_TRUE(r.data().empty());

    // Taking the callback away hands items to onData again.
    r.setCallback(nullptr, nullptr);
    r.push(5);
    ASSERT_TRUE(waitFor([&] { return r.data().size() == 1; }));
    EXPECT_EQ(r.data(), (std::vector<int>{5}));
}

TEST(MyDequeThread, AFailingItemCostsNeitherTheBatchNorTheWorker)
{
    Recorder r;
    r.onItem = [](int item) {
        if (item == 2) throw std::runtime_error("bad item");
        if (item == 4) throw 42;
    };
    r.push(std::vector<int>{1, 2, 3, 4, 5});
    testing::internal::CaptureStdout();
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(waitFor([&] { return r.data().size() == 5; }));
    EXPECT_EQ(r.data(), (std::vector<int>{1, 2, 3, 4, 5}));
    r.push(6);
    ASSERT_TRUE(waitFor([&] { return r.data().size() == 6; }));
    r.stop();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Interrupt exception was thrown. bad item\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Interrupt exception was thrown.\n"), std::string::npos) << out;
    // The worker was really stopped and comes back on start.
    ASSERT_TRUE(r.start());
    r.push(7);
    ASSERT_TRUE(waitFor([&] { return r.data().size() == 7; }));
}

namespace {

// A worker with its own draining step, as the write-back manager has.
class OwnStep : public mycpp::myThread
{
public:
    ~OwnStep() override { stop(); }
    bool hasWork() override { return pending.load() > 0; }
    void doWork() override
    {
        const int n = pending.fetch_sub(1);
        if (n == 2) throw std::runtime_error("step failed");
        ++done;
    }
    std::atomic<int> pending{0};
    std::atomic<int> done{0};
};

std::string threadName(pthread_t handle)
{
    char name[32] = {};
    pthread_getname_np(handle, name, sizeof name);
    return name;
}

}  // namespace

TEST(MyThread, ExceptionFromOwnStepKeepsTheLoopGoing)
{
    OwnStep w;
    testing::internal::CaptureStdout();
    w.pending = 3;
    ASSERT_TRUE(w.start());
    ASSERT_TRUE(waitFor([&] { return w.pending.load() == 0; }));
    ASSERT_TRUE(waitFor([&] { return w.done.load() == 2; }));
    w.stop();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Interrupt exception was thrown.\n"),
              std::string::npos);
}

TEST(MyThread, NamesItsThread)
{
    struct Named : mycpp::myThread
    {
        ~Named() override { stop(); }
        bool hasWork() override { return want.load(); }
        void doWork() override
        {
            name = threadName(pthread_self());
            want = false;
        }
        std::atomic<bool> want{false};
        std::string name;
    } w;
    w.setThreadName("CYnDbWriteBackMgr");  // kept until the thread exists
    ASSERT_TRUE(w.start());
    w.want = true;
    ASSERT_TRUE(waitFor([&] { return !w.want.load(); }));
    w.stop();
    EXPECT_EQ(w.name, "CYnDbWriteBackM");  // the kernel keeps 15 bytes

    std::string seen;
    std::thread t([&] {
        mycpp::myThread::setCurrentThreadName("waitLoginoutExit");
        seen = threadName(pthread_self());
    });
    t.join();
    EXPECT_EQ(seen, "waitLoginoutExi");
}

TEST(MyDequeThread, ManyProducersLoseNothing)
{
    Recorder r;
    ASSERT_TRUE(r.start());
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&r, p] {
            for (int i = 0; i < 500; ++i) r.push(p * 1000 + i);
        });
    }
    for (std::thread& t : producers) t.join();
    ASSERT_TRUE(waitFor([&] { return r.data().size() == 2000; }));
    // Each producer's items keep their order.
    std::vector<int> last(4, -1);
    for (int v : r.data()) {
        EXPECT_GT(v % 1000, last[v / 1000]);
        last[v / 1000] = v % 1000;
    }
}

// A push does not wake a busy worker; it must still never be left waiting
// when it lands just as the worker finishes a pass and goes to sleep. Each
// item is pushed the moment the one before it is handled, which hits that
// moment again and again; a lost wake-up leaves the worker asleep for good.
// The worker here takes its time to find its queue empty, which widens the
// moment between that look and its sleep.
TEST(MyDequeThread, PushesAsTheWorkerGoesIdleAreNeverLeftWaiting)
{
    constexpr int kItems = 5000;
    std::mutex m;
    std::condition_variable handled;
    int last = 0;
    struct SlowToFindNothing : Recorder
    {
        ~SlowToFindNothing() override { stop(); }
        bool hasWork() override
        {
            if (Recorder::hasWork()) return true;
            const auto until = std::chrono::steady_clock::now() + 50us;
            while (std::chrono::steady_clock::now() < until) {
            }
            return false;
        }
    } r;
    r.onItem = [&](int item) {
        {
            std::lock_guard<std::mutex> g(m);
            last = item;
        }
        handled.notify_one();
    };
    ASSERT_TRUE(r.start());
    std::unique_lock<std::mutex> g(m);
    for (int item = 1; item <= kItems; ++item) {
        r.push(item);
        ASSERT_TRUE(handled.wait_for(g, 5s, [&] { return last == item; }))
            << "item " << item << " of " << kItems << " was not handled";
    }
    g.unlock();
    r.stop();
    EXPECT_EQ(r.data().size(), size_t(kItems));
}

namespace {

// Whether the calling thread has an alternate signal stack a crash handler
// could run on after a stack overflow.
bool hasSignalStack()
{
    stack_t current{};
    return ::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
           current.ss_size >= 32 * 1024;
}

}  // namespace

// The worker loop (every queue worker of the program: log writer, HTTP,
// image and named job workers) and the timer thread each run on their own
// alternate signal stack, and a thread keeps its one across calls.
TEST(MyThread, WorkerAndTimerThreadsHaveTheirOwnSignalStack)
{
    Recorder worker;
    std::atomic<int> workerRuns{0};
    std::atomic<bool> workerStack{false};
    worker.onItem = [&](int) {
        workerStack = hasSignalStack();
        ++workerRuns;
    };
    ASSERT_TRUE(worker.start());
    worker.push(1, false);
    ASSERT_TRUE(waitFor([&] { return workerRuns.load() == 1; }));
    EXPECT_TRUE(workerStack.load());

    std::atomic<int> timerRuns{0};
    std::atomic<bool> timerStack{false};
    mycpp::ynTimer::setTimer(
        1,
        [&] {
            timerStack = hasSignalStack();
            ++timerRuns;
        },
        false);
    ASSERT_TRUE(waitFor([&] { return timerRuns.load() == 1; }));
    EXPECT_TRUE(timerStack.load());

    // A thread of its own gets one on asking, once.
    std::thread([] {
        EXPECT_TRUE(mycpp::myThread::installSignalStack());
        stack_t first{};
        ::sigaltstack(nullptr, &first);
        EXPECT_TRUE(mycpp::myThread::installSignalStack());
        stack_t second{};
        ::sigaltstack(nullptr, &second);
        EXPECT_EQ(first.ss_sp, second.ss_sp);
        EXPECT_TRUE(hasSignalStack());
    }).join();
}
