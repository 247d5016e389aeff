// A callback that worker threads call while its owner removes it: the
// removal returns only once the calls under way have ended, so the owner may
// go right after; a callback that removes itself does not wait for itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "YnCallbackSlot.h"

namespace {

typedef std::function<void(int)> Callback;

}  // namespace

TEST(YnCallbackSlot, RemovalWaitsForTheCallUnderWayOnAnotherThread)
{
    CYnCallbackSlot<Callback> slot;
    auto owner = std::make_unique<std::atomic<int>>(0);  // what the callback reaches
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    slot.set([&, target = owner.get()](int v) {
        entered.set_value();
        released.wait();
        target->store(v);  // touches the owner after the removal began
    });

    std::thread worker([&] { EXPECT_TRUE(slot.with([](const Callback& c) { c(7); })); });
    entered.get_future().wait();

    std::atomic<bool> removed{false};
    std::thread remover([&] {
        slot.set(Callback());
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(removed.load()) << "the removal returned while the callback still ran";
    release.set_value();
    remover.join();
    worker.join();
    EXPECT_TRUE(removed.load());
    EXPECT_EQ(owner->load(), 7);
    owner.reset();

    // Removed: nothing is called any more.
    EXPECT_FALSE(slot.with([](const Callback& c) { c(8); }));
    EXPECT_FALSE(slot.isSet());
}

TEST(YnCallbackSlot, ACallbackMayRemoveOrReplaceItselfAndCallsMayOverlap)
{
    CYnCallbackSlot<Callback> slot;
    int calls = 0;
    slot.set([&](int) {
        ++calls;
        slot.set(Callback());  // on the calling thread: no wait for itself
    });
    EXPECT_TRUE(slot.with([](const Callback& c) { c(1); }));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(slot.isSet());

    // Replacing with another callback never waits; many threads call at once.
    std::atomic<int> sum{0};
    slot.set([&](int v) { sum += v; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) slot.with([](const Callback& c) { c(1); });
        });
    slot.set([&](int v) { sum += v; });
    for (auto& t : threads) t.join();
    slot.set(Callback());
    EXPECT_EQ(sum.load(), 4000);
}
