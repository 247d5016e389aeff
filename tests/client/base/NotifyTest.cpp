// The road back to the UI thread: records and jobs posted from any thread run
// on the UI thread, in order, once; a destroyed notifier drops what is
// pending; one-shot timers fire once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "TestEnv.h"
#include "YnMap.h"
#include "YnNotify.h"

namespace {

using lctest::pumpUntil;

using lctest::pumpFor;

// The test body runs on the UI thread and posts records or jobs, often from helper threads.
// Nothing posted is delivered until the body pumps the event loop. The recorder callback then
// stores what arrived in a Received, which needs no lock because delivery and checks share the UI
// thread. Tests that expect something pump until it happens, while tests that expect nothing more
// pump for a fixed time. The window and map beneath the notifier are tested directly too.
struct Received
{
    std::vector<int> values;
    std::vector<bool> onUi;
    std::vector<void*> users;
};

// The callback keeps the raw pointer, so the Received must outlive the notifier. The tests declare
// it first, which makes it the last to be destroyed.
CYnNotify::Callback recorder(Received* r)
{
    return [r](const std::shared_ptr<_YnBase>& rec, void* user) {
        r->values.push_back(rec->value);
        r->onUi.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        r->users.push_back(user);
    };
}

// Every record gets the same first argument; the tests tell records apart by value alone.
std::shared_ptr<_YnBase> record(int value)
{
    return std::make_shared<_YnBase>(7, value);
}

}  // namespace

TEST(YnNotify, RecordsFromOtherThreadsArriveOnTheUiThreadInOrder)
{
    Received got;
    int user = 0;
    CYnNotify n(recorder(&got), &user);
    const int kPerThread = 200;
    std::thread a([&] {
        for (int i = 0; i < kPerThread; ++i) n.notify(record(i));
    });
    std::thread b([&] {
        // The offset of 100000 marks the poster: values below it come from the first thread, the
        // rest from this one.
        for (int i = 0; i < kPerThread; ++i) n.notify(record(100000 + i));
    });
    a.join();
    b.join();
    ASSERT_TRUE(pumpUntil([&] { return got.values.size() == 2 * kPerThread; }));
    // Each poster's records keep their order.
    int lastA = -1, lastB = 99999;
    // The two threads may interleave freely, so only the order within each poster is checked.
    // lastB starts at 99999 so that the first value, 100000, already counts as an increase.
    for (int v : got.values) {
        if (v >= 100000) {
            EXPECT_GT(v, lastB);
            lastB = v;
        } else {
            EXPECT_GT(v, lastA);
            lastA = v;
        }
    }
    for (bool ui : got.onUi) EXPECT_TRUE(ui);
    EXPECT_EQ(got.users.front(), &user);
}

TEST(YnNotify, SameRecordTwiceIsDeliveredOnce)
{
    Received got;
    CYnNotify n(recorder(&got));
    auto r = record(5);
    n.notify(r);
    // The first post is still pending here, as the loop has not been pumped since.
    n.notify(r);
    // Waiting for one arrival would stop too early to notice a second delivery, hence the fixed
    // time.
    pumpFor(50);
    EXPECT_EQ(got.values, std::vector<int>{5});
}

TEST(YnNotify, DisabledOrCallbackLessNotifierKeepsOrDropsRecords)
{
    Received got;
    CYnNotify n(recorder(&got));
    n.setEnabled(false);
    n.notify(record(1));  // dropped at once
    // Enabled again before any pumping, so an empty result proves the record was dropped when
    // posted and not at delivery.
    n.setEnabled(true);
    pumpFor(30);
    EXPECT_TRUE(got.values.empty());

    CYnNotify quiet;  // no callback: records wait, nothing runs
    quiet.notify(record(2));
    pumpFor(30);
    // Adding a callback afterwards does not by itself bring out the record posted earlier.
    quiet.setCallback(recorder(&got), nullptr);
    pumpFor(30);
    EXPECT_TRUE(got.values.empty());
}

TEST(YnNotify, NotifyTextMakesAPlainRecord)
{
    std::wstring text;
    int type = 0;
    CYnNotify n([&](const std::shared_ptr<_YnBase>& r, void*) {
        text = r->text;
        type = r->type;
    });
    n.notifyText(L"重绘");
    // type starts at 0 and serves as the "not delivered yet" mark, which works because the record
    // arrives with 1022.
    ASSERT_TRUE(pumpUntil([&] { return type != 0; }));
    EXPECT_EQ(type, 1022);
    EXPECT_EQ(text, L"重绘");
}

TEST(YnNotify, DestroyedWithPendingRecordsAndJobsDropsThem)
{
    Received got;
    std::atomic<int> jobs{0};
    auto held = record(9);
    std::weak_ptr<_YnBase> weak = held;
    {
        auto n = std::make_unique<CYnNotify>(recorder(&got));
        std::thread t([&] {
            n->notify(held);
            n->postUiCallback([&] { ++jobs; }, 0);
            n->postUiCallback([&] { ++jobs; }, 50);
        });
        t.join();
        // Drops the test's own reference, leaving the notifier as the only holder of the record.
        held.reset();
        EXPECT_FALSE(weak.expired());  // kept alive by the notifier
    }
    EXPECT_TRUE(weak.expired());  // released without delivery
    // Longer than the 50 ms delay of the second job, so a timer that survived the destruction
    // would have fired by now.
    pumpFor(120);
    EXPECT_TRUE(got.values.empty());
    EXPECT_EQ(jobs.load(), 0);
}

TEST(YnNotify, CallbackMayDestroyTheNotifier)
{
    CYnNotify* raw = nullptr;
    int runs = 0;
    auto n = std::make_unique<CYnNotify>();
    raw = n.get();
    raw->postUiCallback(
        [&] {
            ++runs;
            // The job touches only locals of the test, which stay valid after the notifier has
            // gone.
            n.reset();  // the owner goes away from inside its own job
        },
        0);
    raw->postUiCallback([&] { ++runs; }, 0);  // dropped with it
    pumpFor(50);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(n, nullptr);
}

TEST(YnNotify, DeferredJobsRunOnceOnTheUiThreadAfterTheirDelay)
{
    CYnNotify n;
    std::atomic<int> immediate{0}, delayed{0};
    std::atomic<bool> delayedOnUi{false};
    QElapsedTimer clock;
    clock.start();
    qint64 ranAt = -1;
    std::thread t([&] {
        n.postUiCallback([&] { ++immediate; }, 0);
        // A negative delay is treated like 0: the job runs without waiting and is counted with the
        // one above.
        n.postUiCallback([&] { ++immediate; }, -5);
        n.postUiCallback(
            [&] {
                ++delayed;
                // The clock started before the job was posted, so the elapsed time can't be
                // shorter than the delay.
                ranAt = clock.elapsed();
                delayedOnUi = QThread::currentThread() == QCoreApplication::instance()->thread();
            },
            200);
    });
    t.join();
    ASSERT_TRUE(pumpUntil([&] { return delayed.load() == 1; }));
    EXPECT_EQ(immediate.load(), 2);
    EXPECT_GE(ranAt, 200);
    EXPECT_TRUE(delayedOnUi.load());
    // Twice the 200 ms delay, enough for a repeating timer to show itself.
    pumpFor(400);  // the timer must not fire a second time
    EXPECT_EQ(delayed.load(), 1);
    EXPECT_EQ(immediate.load(), 2);
}

TEST(YnNotify, JobIdsWrapToOne)
{
    // A derived type is used to reach the counter. It is set under the lock of the callback map,
    // as other threads may be taking ids.
    struct Probe : CYnNotify
    {
        void setCounter(int v)
        {
            mycpp::myAutoLock g(m_uiCallbacks.getLock());
            m_uiCallbackId = v;
        }
    } n;
    // One below the largest int: the next id is 0x7FFFFFFF, and the one after it starts over at 1,
    // so ids never become 0 or negative.
    n.setCounter(0x7FFFFFFE);
    EXPECT_EQ(n.postUiCallback([] {}, 0), 0x7FFFFFFF);
    EXPECT_EQ(n.postUiCallback([] {}, 0), 1);
    EXPECT_EQ(n.postUiCallback([] {}, 0), 2);
    pumpFor(20);
}

TEST(YnNotify, UnknownKeysAndIdsDoNothing)
{
    Received got;
    CYnNotify n(recorder(&got));
    // Unknown numbers are tried with 0 and 1 as second argument, first by direct call and then
    // through the message queue.
    n.onMessage(12345, 0);
    n.onMessage(777, 1);
    n.postMessage(4242, 0);
    n.postMessage(4343, 1);
    pumpFor(30);
    EXPECT_TRUE(got.values.empty());
}

namespace {

// Records what the window receives. Both handlers run while the UI thread pumps, so the lists need
// no lock.
class TimerWindow : public CYnWindow
{
public:
    TimerWindow() { create(); }
    void onMessage(WPARAM w, LPARAM l) override { messages.push_back({w, l}); }
    void onTimer(WPARAM id, LPARAM) override { timers.push_back(id); }
    std::vector<std::pair<WPARAM, LPARAM>> messages;
    std::vector<WPARAM> timers;
};

}  // namespace

TEST(YnWindow, TimersAreOneShotAndSendWaitsForTheHandler)
{
    TimerWindow w;
    EXPECT_TRUE(w.isCreated());
    EXPECT_TRUE(w.create());  // a second create keeps the window
    w.setTimer(3, 20);
    w.setTimer(4, 20);
    // Killed before the loop has run, so timer 4 gets no chance to fire.
    w.killTimer(4);
    ASSERT_TRUE(pumpUntil([&] { return !w.timers.empty(); }));
    // Five times the 20 ms interval; a repeating timer would add further 3s to the list.
    pumpFor(100);
    EXPECT_EQ(w.timers, std::vector<WPARAM>{3});

    // The sender blocks until the handler has run, so the UI thread has to pump before it joins;
    // joining first would hang both.
    std::thread t([&] { w.sendMessage(8, 9); });
    ASSERT_TRUE(pumpUntil([&] { return !w.messages.empty(); }));
    t.join();
    EXPECT_EQ(w.messages.front().first, 8u);

    w.destroy();
    EXPECT_FALSE(w.postMessage(1, 1));
    EXPECT_FALSE(w.isCreated());
}

TEST(YnMap, Operations)
{
    CYnMap<int, std::shared_ptr<int>> m;
    auto one = std::make_shared<int>(1);
    EXPECT_EQ(m.insert(1, one), 1);
    // With false as third argument an existing entry wins; the default replaces it.
    m.insert(1, std::make_shared<int>(2), false);  // kept
    EXPECT_EQ(m.find(1), one);
    m.insert(1, std::make_shared<int>(3));  // replaced
    EXPECT_EQ(*m.find(1), 3);
    m.insert(0, std::make_shared<int>(0));
    auto values = m.values();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(*values[0], 0);  // key order
    // Passing true takes the entry out as it is found, so the next find gives null and erase
    // reports false.
    EXPECT_EQ(*m.find(0, true), 0);
    EXPECT_EQ(m.find(0), nullptr);
    EXPECT_FALSE(m.erase(0));
    EXPECT_TRUE(m.erase(1));
    EXPECT_EQ(m.size(), 0u);
}

TEST(YnNotify, DestroyedFromAnotherThreadWhileTheUiThreadRuns)
{
    Received got;
    auto* n = new CYnNotify(recorder(&got));
    n->notify(record(1));
    std::atomic<bool> gone{false};
    std::thread t([&] {
        // The deleting thread waits for the UI thread, so the loop must be pumped before the join.
        delete n;  // waits until the UI thread has cut the window loose
        gone = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return gone.load(); }));
    t.join();
    // The record may have been delivered before the destruction began; it
    // is never delivered after it.
    const size_t seen = got.values.size();
    // Either 0 or 1 is correct, depending on whether delivery or destruction came first. What
    // matters is that the number stays put afterwards.
    EXPECT_LE(seen, 1u);
    pumpFor(30);
    EXPECT_EQ(got.values.size(), seen);
}
