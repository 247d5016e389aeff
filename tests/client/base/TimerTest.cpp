// The embedded repeating timer: start is a no-op while running, the stored
// period and callback survive stop, ticks come from the timer thread, and
// starts, stops and ticks on different threads meet safely.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "YnTimer.h"

namespace {

bool waitFor(const std::function<bool()>& done, int boundMs = 5000)
{
    for (int i = 0; i < boundMs / 5; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

struct CountingTimer : CYnTimer
{
    std::atomic<int> ticks{0};
    std::atomic<int> lastValue{-1};
    void onTimer(int, int value) override
    {
        lastValue = value;
        ++ticks;
    }
};

}  // namespace

TEST(YnTimer, StartsStopped)
{
    CYnTimer t;
    EXPECT_EQ(t.timerId, 0);
    EXPECT_EQ(t.period, 1000);
    t.stop();  // nothing to stop
    EXPECT_FALSE(t.isRunning());
}

TEST(YnTimer, VirtualTickWithoutCallbackAndConstructorCallback)
{
    CountingTimer v;
    v.start(CYnTimer::Callback(), 0, 20);
    EXPECT_TRUE(v.isRunning());
    EXPECT_TRUE(waitFor([&] { return v.ticks >= 2; }));
    v.stop();
    EXPECT_EQ(v.timerId, 0);

    std::atomic<int> calls{0};
    std::atomic<int> seen{-1};
    CYnTimer c(
        [&](int, int value) {
            seen = value;
            ++calls;
        },
        7);
    c.start(CYnTimer::Callback(), 99, 20);  // empty callback keeps the stored value 7
    EXPECT_TRUE(waitFor([&] { return calls >= 1; }));
    c.stop();
    EXPECT_EQ(seen.load(), 7);
}

TEST(YnTimer, SecondStartWhileRunningChangesNothing)
{
    std::atomic<int> first{0}, second{0};
    CYnTimer t;
    t.start([&](int, int) { ++first; }, 1, 20);
    t.start([&](int, int) { ++second; }, 2, 100000);
    EXPECT_EQ(t.period, 20);
    EXPECT_TRUE(waitFor([&] { return first >= 3; }));
    t.stop();
    EXPECT_EQ(second.load(), 0);
}

TEST(YnTimer, PresetPeriodAndRestartKeepsStoredPeriod)
{
    std::atomic<int> ticks{0};
    std::atomic<int> value{0};
    CYnTimer t;
    t.period = 300000;
    t.start(
        [&](int, int v) {
            value = v;
            ++ticks;
        },
        5, 0);
    EXPECT_EQ(t.period, 300000);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(ticks.load(), 0);  // far from its first tick
    t.stop();

    t.period = 15;
    t.start();  // period 0 keeps the stored one, the callback stays
    EXPECT_TRUE(waitFor([&] { return ticks >= 2; }));
    t.stop();
    EXPECT_EQ(value.load(), 5);
}

TEST(YnTimer, DestroyWhileTickingIsSafe)
{
    for (int i = 0; i < 20; ++i) {
        std::atomic<int> ticks{0};
        {
            CYnTimer t([&](int, int) {
                ++ticks;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            });
            t.start(CYnTimer::Callback(), 0, 1);
            waitFor([&] { return ticks >= 1; });
        }
        int after = ticks;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(ticks.load(), after);
    }
}

// A callback that stops its own timer on the first tick, which may come
// before start() has returned: that tick is the last. The timer thread runs
// every timer in the order they fall due, so once a later timer of a longer
// period has ticked, a further tick of the 1 ms one would have come before.
TEST(YnTimer, StoppedFromItsOwnTickNeverTicksAgain)
{
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> ticks{0};
        CYnTimer t;
        t.start(
            [&](int, int) {
                ++ticks;
                t.stop();
            },
            0, 1);
        ASSERT_TRUE(waitFor([&] { return ticks >= 1; })) << "round " << round;
        std::atomic<bool> fenced{false};
        CYnTimer fence([&](int, int) { fenced = true; });
        fence.start(CYnTimer::Callback(), 0, 5);
        ASSERT_TRUE(waitFor([&] { return fenced.load(); })) << "round " << round;
        fence.stop();
        EXPECT_EQ(1, ticks.load()) << "round " << round;
        EXPECT_FALSE(t.isRunning()) << "round " << round;
    }
}

// stop() on another thread while start() waits for the library's id: the
// other thread, already watching, stops as soon as it sees start() under way, which is nearly
// always before start() has stored the id. The timer never ticks once
// stop() has returned, and goes with its owner (a tick left running would
// run on the destroyed owner). The fence as above: a later timer of a
// longer period has ticked, so a further tick of the 1 ms one would have
// come before it.
TEST(YnTimer, StopFromAnotherThreadMeetingStartStopsIt)
{
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> ticks{0};
        std::atomic<int> ticksAtStop{-1};
        {
            CYnTimer t([&](int, int) { ++ticks; });
            std::atomic<bool> watching{false};
            std::thread stopper([&] {
                watching = true;
                while (t.timerId.load() == 0) {
                }
                t.stop();
                ticksAtStop = ticks.load();
            });
            while (!watching) std::this_thread::yield();
            t.start(CYnTimer::Callback(), 0, 1);
            stopper.join();
            EXPECT_FALSE(t.isRunning()) << "round " << round;
        }
        std::atomic<bool> fenced{false};
        CYnTimer fence([&](int, int) { fenced = true; });
        fence.start(CYnTimer::Callback(), 0, 5);
        ASSERT_TRUE(waitFor([&] { return fenced.load(); })) << "round " << round;
        fence.stop();
        ASSERT_EQ(ticksAtStop.load(), ticks.load()) << "round " << round;
    }
}

// Two starts at once on two threads, each with its callback, user value and
// period: one of them starts the timer with all three of its own, and the
// other writes nothing, neither while the first waits for its id nor while
// its first tick runs the callback (the thread sanitizer's builds see any
// such write).
TEST(YnTimer, TwoStartsOnTwoThreadsStartItOnceWithOnesOwnCallbackAndPeriod)
{
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        std::atomic<int> ticks[2] = {{0}, {0}};
        std::atomic<int> wrongValue{0};
        const int periods[2] = {1, 2};
        CYnTimer t;
        std::atomic<int> ready{0};
        const auto starter = [&](int i) {
            const auto tick = [&ticks, &wrongValue, i](int, int value) {
                if (value != 10 + i) ++wrongValue;
                ++ticks[i];
            };
            ++ready;
            while (ready.load() < 2) {
            }
            t.start(tick, 10 + i, periods[i]);
        };
        std::thread first(starter, 0), second(starter, 1);
        first.join();
        second.join();
        ASSERT_TRUE(waitFor([&] { return ticks[0] + ticks[1] >= 3; }));
        t.stop();
        const int won = ticks[0] > 0 ? 0 : 1;
        EXPECT_EQ(ticks[1 - won].load(), 0) << "the ticks of both callbacks came";
        EXPECT_EQ(t.period, periods[won]) << "the period is not the one of the callback that ticks";
        EXPECT_EQ(wrongValue.load(), 0) << "a callback ticked with the other start's user value";
    }
}

// A callback that stops its own timer may still run when the owner starts
// it again from another thread with a new callback: the tick under way
// finishes with its own callback and what it holds, and the new callback
// takes the ticks that follow.
TEST(YnTimer, ARestartWhileTheStoppingTickRunsLeavesThatTickItsCallback)
{
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        std::atomic<bool> stopped{false}, restarted{false};
        std::atomic<int> intact{0}, later{0};
        CYnTimer t;
        // Held by the callback alone: gone with it.
        t.start(
            [&t, &stopped, &restarted, &intact,
             held = std::make_shared<std::string>("what the first callback holds")](int, int) {
                t.stop();
                stopped = true;
                while (!restarted) std::this_thread::yield();
                if (*held == "what the first callback holds") ++intact;
            },
            0, 1);
        ASSERT_TRUE(waitFor([&] { return stopped.load(); }));
        std::thread owner([&] {
            t.start([&](int, int) { ++later; }, 0, 1);
            restarted = true;
        });
        owner.join();
        ASSERT_TRUE(waitFor([&] { return later >= 2; }));
        t.stop();
        EXPECT_EQ(intact.load(), 1);
    }
}
