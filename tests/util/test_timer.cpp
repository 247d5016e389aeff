/*
 * Runs the timers against real threads and real time. Callbacks record what they see in atomics
 * owned by the test body, which polls them through a bounded wait and then checks the values.
 * Because those objects live on the test's stack, a repeating timer has to be killed before its
 * test returns.
 */
#include <gtest/gtest.h>
#include <mycpp/myTimer.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The predicate is tested before the deadline, so it runs at least once even with a zero limit;
// false means time ran out.
bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = 5000ms)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

struct Ticks
{
    std::atomic<int> count{0};
    std::atomic<int> lastId{0};
    // Starts true and is only ever cleared, so a single tick on the constructing thread leaves it
    // false for good.
    std::atomic<bool> otherThread{true};
    std::thread::id caller = std::this_thread::get_id();
};

void onTick(int id, void* user)
{
    auto* t = static_cast<Ticks*>(user);
    t->lastId = id;
    if (std::this_thread::get_id() == t->caller) t->otherThread = false;
    // Counted last: a waiter that sees the new count also sees the id and thread flag stored
    // before it.
    ++t->count;
}

}  // namespace

TEST(MyTimer, TicksUntilKilled)
{
    Ticks ticks;
    const int id = mycpp::myTimer::setTimer(1, 5, &onTick, &ticks);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(waitFor([&] { return ticks.count.load() >= 3; }));
    EXPECT_EQ(ticks.lastId.load(), id);
    EXPECT_TRUE(ticks.otherThread.load());
    mycpp::myTimer::killTimer(id);
    const int after = ticks.count.load();  // no callback runs once killTimer returned
    // Six 5 ms periods, enough for a surviving timer to tick again.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(ticks.count.load(), after);
    mycpp::myTimer::killTimer(id);  // twice: nothing
}

TEST(MyTimer, IdsAreUniqueAndBadArgumentsGiveZero)
{
    Ticks a, b;
    const int ia = mycpp::myTimer::setTimer(7, 1000, &onTick, &a);
    const int ib = mycpp::myTimer::setTimer(7, 1000, &onTick, &b);  // same key
    EXPECT_NE(ia, 0);
    EXPECT_NE(ib, 0);
    EXPECT_NE(ia, ib);
    mycpp::myTimer::killTimer(ia);
    mycpp::myTimer::killTimer(ib);
    EXPECT_EQ(mycpp::myTimer::setTimer(1, 0, &onTick, &a), 0);
    EXPECT_EQ(mycpp::myTimer::setTimer(1, 10, nullptr, &a), 0);
}

namespace {

struct SelfKill
{
    std::atomic<int> id{0};
    std::atomic<int> count{0};
};

void killSelf(int id, void* user)
{
    auto* s = static_cast<SelfKill*>(user);
    ++s->count;
    // Uses the id passed in, since the first tick may come before the test has stored setTimer's
    // result in s.id.
    mycpp::myTimer::killTimer(id);  // from inside its own callback: no deadlock
}

}  // namespace

TEST(MyTimer, CallbackMayKillItsOwnTimer)
{
    SelfKill s;
    s.id = mycpp::myTimer::setTimer(1, 2, &killSelf, &s);
    ASSERT_TRUE(waitFor([&] { return s.count.load() == 1; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(s.count.load(), 1);
}

TEST(YnTimer, RunsTheJobOnceAfterTheDelay)
{
    std::atomic<int> runs{0};
    std::atomic<bool> otherThread{false};
    const std::thread::id caller = std::this_thread::get_id();
    const auto started = std::chrono::steady_clock::now();
    std::atomic<long long> elapsedMs{0};
    mycpp::ynTimer::setTimer(
        40,
        [&] {
            elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
            otherThread = std::this_thread::get_id() != caller;
            // Raised last, so elapsedMs and otherThread are already set once the wait sees 1.
            ++runs;
        },
        false);
    ASSERT_TRUE(waitFor([&] { return runs.load() == 1; }));
    EXPECT_GE(elapsedMs.load(), 40);
    EXPECT_TRUE(otherThread.load());
    // More than two further 40 ms delays, so a repeating job would raise the count.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(runs.load(), 1);
}
