// A second client process for the database tests:
//   hold  <folder> <ms>           takes the database lock, says "locked", holds it
//   write <folder> <tag> <count>  queues count ynCookie rows named tag and returns
//   burst <folder>                writes rows for ever in steps of 2000 while a thread
//                                 reads, "committed <n>" after each step
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "YnDbCookieImpl.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    CYnDbMgr& mgr = CYnDbMgr::instance();
    mgr.openShared(QString::fromUtf8(argv[2]).toStdWString());
    mgr.initGlobalTables();
    CYnDbWriteBackMgr& worker = CYnDbWriteBackMgr::instance();
    if (!worker.flush(std::chrono::seconds(30))) return 3;

    if (mode == "hold" && argc >= 4) {
        if (!worker.lock().lock(std::chrono::seconds(10))) return 4;
        std::printf("locked\n");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[3])));
        worker.lock().unlock();
        return 0;
    }
    if (mode == "write" && argc >= 5) {
        const std::wstring tag = QString::fromUtf8(argv[3]).toStdWString();
        const int count = std::stoi(argv[4]);
        for (int i = 0; i < count; ++i) {
            worker.put(CYnDbStatement(L"INSERT INTO ynCookie(name,value) VALUES(?,?)", {tag, i}),
                       eYnDbShared);
            if (i % 100 == 99) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // No stop, no flush: leaving main must still write what is queued.
        return 0;
    }
    if (mode == "burst") {
        // A reader beside the writes, so that steps are also cut by commits
        // made for it.
        std::thread([&worker] {
            for (;;) {
                worker.get(eYnDbShared, CYnDbStatement(L"select count(*) from ynCookie"), false,
                           [](IDbRecord*) {});
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        }).detach();
        long long total = 0;
        for (;;) {
            std::vector<CYnDbStatement> batch;
            for (int i = 0; i < 2000; ++i) {
                batch.emplace_back(L"INSERT INTO ynCookie(name,value) VALUES('burst',?)",
                                   std::initializer_list<CYnDbParam>{static_cast<long long>(total + i)});
            }
            worker.putBatch(eYnDbShared, batch);
            if (!worker.flush(std::chrono::seconds(30))) return 6;
            total += 2000;
            std::printf("committed %lld\n", total);
            std::fflush(stdout);
        }
    }
    return 2;
}
