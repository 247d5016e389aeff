// The thread manager: named workers run their jobs in order, stop drops what
// is queued, id 0 and postMainDelayed reach the UI thread.
#include <gtest/gtest.h>
#include <pthread.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SanitizerSlowdown.h"
#include "TestEnv.h"
#include "YnThreadMgr.h"

namespace {

bool pump(const std::function<bool()>& done, int boundMs = 8000)
{
    return lctest::pumpUntil(done, boundMs);
}

bool onUiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

// One test owns the process-wide manager's whole life cycle, in order.
TEST(YnThreadMgr, LifeCycle)
{
    CYnThreadMgr& mgr = CYnThreadMgr::instance();

    // Before start: worker ids drop their jobs, id 0 still works; stop does nothing.
    mgr.stop();
    std::atomic<int> dropped{0};
    mgr.post(CYnThreadMgr::eDiskTask, [&] { ++dropped; });
    std::atomic<bool> ui{false};
    mgr.post(CYnThreadMgr::eMainThread, [&] { ui = onUiThread(); });
    ASSERT_TRUE(pump([&] { return ui.load(); }));
    EXPECT_EQ(dropped.load(), 0);
    EXPECT_FALSE(mgr.hasWorker(CYnThreadMgr::eDiskTask));

    mgr.start();
    mgr.start();  // leaves the running workers alone
    for (int id = 1; id <= 3; ++id) EXPECT_TRUE(mgr.isWorkerRunning(id)) << id;

    // Jobs of one worker run on its named thread, in posting order; an empty
    // job is skipped.
    std::mutex m;
    std::vector<int> order;
    std::string name;
    std::atomic<int> done{0};
    for (int i = 0; i < 50; ++i) {
        if (i == 10) mgr.post(CYnThreadMgr::eNetTask, CYnThreadMgr::Job());
        mgr.post(CYnThreadMgr::eNetTask, [&, i] {
            std::lock_guard<std::mutex> g(m);
            order.push_back(i);
            if (name.empty()) {
                char buf[32] = {};
                pthread_getname_np(pthread_self(), buf, sizeof buf);
                name = buf;
            }
            ++done;
        });
    }
    mgr.post(99, [&] { ++dropped; });  // outside the table: dropped
    ASSERT_TRUE(pump([&] { return done.load() == 50; }));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(name, "netTask");

    // postMainDelayed twice: each runs once, on the UI thread, ~2 s later.
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> ranAt;
    std::vector<bool> ranOnUi;
    std::thread poster([&] {
        mgr.postMainDelayed([&] {
            ranAt.push_back(clock.elapsed());
            ranOnUi.push_back(onUiThread());
        });
        mgr.postMainDelayed([&] {
            ranAt.push_back(clock.elapsed());
            ranOnUi.push_back(onUiThread());
        });
    });
    poster.join();
    ASSERT_TRUE(pump([&] { return ranAt.size() == 2; }));
    EXPECT_GE(ranAt[0], 2000);
    EXPECT_GE(ranAt[1], 2000);
    EXPECT_TRUE(ranOnUi[0] && ranOnUi[1]);

    // Stop drops the jobs still queued behind a running one.
    std::mutex gate;
    std::condition_variable cv;
    bool started = false, release = false;
    std::atomic<int> afterStop{0};
    mgr.post(CYnThreadMgr::eDelayTask, [&] {
        std::unique_lock<std::mutex> l(gate);
        started = true;
        cv.notify_all();
        cv.wait(l, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> l(gate);
        cv.wait(l, [&] { return started; });
    }
    for (int i = 0; i < 5; ++i) mgr.post(CYnThreadMgr::eDelayTask, [&] { ++afterStop; });
    std::thread stopper([&] { mgr.stop(); });
    // Stop drops the queue, then marks the worker stopped and waits for the
    // running job: release it only once the worker reads stopped (a fixed
    // pause was too short on a slow or sanitized run).
    for (int waited = 0; mgr.isWorkerRunning(CYnThreadMgr::eDelayTask) && waited < lctest::scaledMs(10000);
         waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(mgr.isWorkerRunning(CYnThreadMgr::eDelayTask)) << "stop never began";
    {
        std::lock_guard<std::mutex> l(gate);
        release = true;
    }
    cv.notify_all();
    stopper.join();
    EXPECT_EQ(afterStop.load(), 0);
    EXPECT_FALSE(mgr.isWorkerRunning(CYnThreadMgr::eDelayTask));
    EXPECT_EQ(dropped.load(), 0);
}
