#include <YnDbW.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <atomic>
#include <csignal>
#include <cstring>
#include <random>
#include <thread>

#include "DbTestEnv.h"
#include "YnDbCookieImpl.h"
#include "YnDbImgImpl.h"
#include "YnDbPeers.h"

using namespace dbtest;

namespace {

class WorkerTest : public DbTest
{
};

TEST_F(WorkerTest, OneFailingStatementDoesNotUndoTheOthersOfItsStep)
{
    auto& worker = CYnDbWriteBackMgr::instance();
    const long long failedBefore = worker.failedStatements();
    worker.putBatch(eYnDbShared,
                    {CYnDbStatement(L"INSERT INTO ynCookie(name,value) VALUES(?,?)", {L"a", L"1"}),
                     CYnDbStatement(L"INSERT INTO noSuchTable VALUES(1)"),
                     CYnDbStatement(L"INSERT INTO ynCookie(name,value) VALUES(?,?)", {L"b", L"2"}),
                     CYnDbStatement(L"UPDATE ynCookie SET value='x' WHERE name='none'")});
    flush();
    RawDb db(sharedFile());
    EXPECT_EQ(2, db.count("ynCookie"));
    EXPECT_EQ(failedBefore + 1, worker.failedStatements());  // the UPDATE of no row is no failure
}

// A step is first written without savepoints; a failure sends the whole step
// back and writes it again statement by statement. Whatever the failure, every
// other statement lands once, the failing one is undone whole and counted once.
TEST_F(WorkerTest, AFailureInALongStepIsUndoneAloneAndTheRestLandsOnce)
{
    struct Case
    {
        const char* name;
        const wchar_t* failing;
    };
    const Case cases[] = {
        {"cannot be prepared", L"INSERT INTO noSuchTable VALUES(1)"},
        {"constraint", L"INSERT INTO ynCookie(id,name,value) VALUES(1,'dup','x')"},
        // The first row goes in before the second fails: it must be undone too.
        {"half done", L"INSERT OR FAIL INTO ynCookie(id,name,value) VALUES(99999,'half','x'),(1,'dup','x')"},
        // An upsert that changes no row is retried once after a pause.
        {"upsert of no row", L"INSERT OR REPLACE INTO ynCookie(id,name,value) SELECT 5,'none','x' WHERE 0"},
    };
    auto& worker = CYnDbWriteBackMgr::instance();
    RawDb db(sharedFile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db.exec("DELETE FROM ynCookie"));
        const long long failedBefore = worker.failedStatements();
        std::vector<CYnDbStatement> batch;
        for (int i = 1; i <= 600; ++i) {
            if (i == 400) batch.emplace_back(c.failing);
            batch.emplace_back(L"INSERT INTO ynCookie(id,name,value) VALUES(?,?,?)",
                               std::initializer_list<CYnDbParam>{i, L"row", std::to_wstring(i)});
        }
        worker.putBatch(eYnDbShared, std::move(batch));
        flush();
        EXPECT_EQ(600, db.count("ynCookie"));
        EXPECT_EQ("600", db.scalar("select count(distinct id) from ynCookie where name='row'"));
        EXPECT_EQ("0", db.scalar("select count(*) from ynCookie where name<>'row'"));
        EXPECT_EQ(failedBefore + 1, worker.failedStatements());
    }
}

// A write with a fallback: the fallback runs, with the statement's values,
// only when the statement changed no row, on the step's plain road and on
// the careful one (a failing statement in the same step), and its caller
// hears the fallback's result (0 when it was not needed).
TEST_F(WorkerTest, AFallbackRunsOnlyWhenItsStatementChangedNoRow)
{
    auto& worker = CYnDbWriteBackMgr::instance();
    RawDb db(sharedFile());
    const YnDbSqlText insert = ynDbSqlText(L"INSERT OR IGNORE INTO ynCookie(id,name,value) VALUES(?1,?2,?3)");
    const YnDbSqlText fallback = ynDbSqlText(L"UPDATE ynCookie SET value=?3||' again' WHERE id=?1");
    for (const bool careful : {false, true}) {
        SCOPED_TRACE(careful ? "with a failing statement in the step" : "plain step");
        ASSERT_TRUE(db.exec("DELETE FROM ynCookie"));
        ASSERT_TRUE(db.exec("INSERT INTO ynCookie(id,name,value) VALUES(1,'taken','old')"));
        std::vector<int> heard(3, -5);
        // Held off until everything is queued, so that it is one step.
        ASSERT_TRUE(worker.lock().lock(std::chrono::seconds(10)));
        if (careful) worker.put(CYnDbStatement(L"INSERT INTO noSuchTable VALUES(1)"), eYnDbShared);
        worker.putFallback(eYnDbShared, CYnDbStatement(insert, {1, L"taken", L"new"}), fallback,
                           [&](int result) { heard[0] = result; });
        worker.putFallback(eYnDbShared, CYnDbStatement(insert, {2, L"free", L"first"}), fallback,
                           [&](int result) { heard[1] = result; });
        worker.putFallback(eYnDbShared, CYnDbStatement(insert, {2, L"free", L"second"}), fallback,
                           [&](int result) { heard[2] = result; });
        worker.lock().unlock();
        flush();
        EXPECT_EQ("new again", db.scalar("select value from ynCookie where id=1"));
        EXPECT_EQ("second again", db.scalar("select value from ynCookie where id=2"));
        EXPECT_EQ((std::vector<int>{1, 0, 1}), heard);
    }
}

// The worker keeps its lists from step to step (and gives back those of an
// exceptionally large step): whatever the sizes of the steps before, each
// write lands once and its caller hears its own outcome, in queue order.
TEST_F(WorkerTest, StepsOfVeryDifferentSizesTellEachWriteItsOwnOutcomeInOrder)
{
    struct Step
    {
        const char* name;
        int rows;
        bool failing;  // one write in the middle takes a taken id
    };
    const Step steps[] = {
        {"large, past what is kept between steps", 20000, true},
        {"small after a large one", 3, true},
        {"medium", 5000, false},
        {"small after a medium one", 2, false},
        {"one write", 1, false},
    };
    auto& worker = CYnDbWriteBackMgr::instance();
    RawDb db(sharedFile());
    ASSERT_TRUE(db.exec("DELETE FROM ynCookie"));
    const YnDbSqlText insert = ynDbSqlText(L"INSERT INTO ynCookie(id,name,value) VALUES(?,?,?)");
    int stored = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::wstring name(step.name, step.name + std::strlen(step.name));
        std::vector<std::pair<int, int>> expected, heard;
        // Some writes want no outcome: they are between ones that do.
        auto write = [&](int id, int outcome) {
            const CYnDbStatement sql(insert, {id, L"row", name});
            if (id % 7 == 0) {
                worker.put(sql, eYnDbShared);
                return;
            }
            const int k = static_cast<int>(expected.size());
            expected.emplace_back(k, outcome);
            worker.putThen(eYnDbShared, {sql}, [&heard, k](int result) { heard.emplace_back(k, result); });
        };
        // Held off until everything is queued, so that it is one step.
        ASSERT_TRUE(worker.lock().lock(std::chrono::seconds(10)));
        for (int i = 0; i < step.rows; ++i) {
            if (step.failing && i == step.rows / 2) write(1, -1);
            write(++stored, 1);
        }
        const int barrier = static_cast<int>(expected.size());
        expected.emplace_back(barrier, 1);
        worker.whenWritten(eYnDbShared,
                           [&heard, barrier](bool ok) { heard.emplace_back(barrier, ok ? 1 : 0); });
        worker.lock().unlock();
        flush();
        EXPECT_EQ(expected, heard);
        EXPECT_EQ(stored, db.count("ynCookie"));
        EXPECT_EQ(std::to_string(stored), db.scalar("select count(distinct id) from ynCookie"));
        EXPECT_EQ(std::to_string(step.rows),
                  db.scalar(std::string("select count(*) from ynCookie where value='") + step.name + "'"));
    }
}

TEST_F(WorkerTest, ANullValueIsStoredAsNullWhenTheStatementIsReused)
{
    // The rows share one prepared statement within the step: a NULL must not
    // take the previous row's value.
    CYnDbWriteBackMgr::instance().putBatch(
        eYnDbShared, {CYnDbStatement(L"INSERT INTO ynCookie(name,value) VALUES(?,?)", {L"first", L"value"}),
                      CYnDbStatement(L"INSERT INTO ynCookie(name,value) VALUES(?,?)",
                                     {L"second", static_cast<const wchar_t*>(nullptr)})});
    flush();
    RawDb db(sharedFile());
    EXPECT_EQ("value", db.scalar("select value from ynCookie where name='first'"));
    EXPECT_EQ("NULL", db.scalar("select value from ynCookie where name='second'"));
}

TEST_F(WorkerTest, PerUserStatementsBeforeSignInAreDropped)
{
    CYnDbWriteBackMgr::instance().put(CYnDbStatement(L"CREATE TABLE early(x)"), eYnDbUser);
    flush();
    signIn(700);
    RawDb db(userFile(700));
    EXPECT_FALSE(db.hasObject("table", "early"));
}

TEST_F(WorkerTest, WritesOfThePreviousUserLandInTheirOwnFile)
{
    signIn(701);
    auto& worker = CYnDbWriteBackMgr::instance();
    for (int i = 0; i < 200; ++i) {
        worker.put(CYnDbStatement(L"INSERT OR REPLACE INTO ynRefuse(id,refuseTime) VALUES(?,0)", {i}),
                   eYnDbUser);
    }
    signIn(702);  // switching while the writes may still be queued
    RawDb first(userFile(701));
    RawDb second(userFile(702));
    EXPECT_EQ(200, first.count("ynRefuse"));
    EXPECT_EQ(0, second.count("ynRefuse"));
}

// A step far larger than SQLite's cache would take the file's write lock
// while it runs; a synchronous read issued meanwhile still gets its turn
// after the statement in progress and answers, and never sees half a step.
// Both roads of the worker: the write-ahead log (the default), and the
// rollback journal where that cannot be had.
class WorkerJournalTest : public WorkerTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        CYnDbMgr::setWriteAheadLog(GetParam());
        WorkerTest::SetUp();
    }
    void TearDown() override
    {
        WorkerTest::TearDown();
        CYnDbMgr::setWriteAheadLog(true);
    }
};

TEST_P(WorkerJournalTest, SynchronousReadsPreemptALargeStep)
{
    const bool wal = GetParam();
    RawDb mode(sharedFile());
    EXPECT_EQ(wal ? "wal" : "delete", mode.scalar("PRAGMA journal_mode"));
    auto& worker = CYnDbWriteBackMgr::instance();
    const long long rows = 200000;
    std::vector<CYnDbStatement> burst;
    burst.reserve(static_cast<size_t>(rows));
    for (long long i = 0; i < rows; ++i) {
        burst.emplace_back(
            L"INSERT INTO ynCookie(name,value) VALUES(?,?)",
            std::initializer_list<CYnDbParam>{L"burst", L"value of the row " + std::to_wstring(i)});
    }
    worker.putBatch(eYnDbShared, std::move(burst));
    int asked = 0;
    int answered = 0;
    int midway = 0;
    int during = 0;
    long long last = 0;
    bool growing = true;
    while (!worker.flush(std::chrono::milliseconds(0))) {
        ++asked;
        worker.get(eYnDbShared, CYnDbStatement(L"select count(*) from ynCookie where name='burst'"), false,
                   [&](IDbRecord* record) {
                       if (!record->next()) return;
                       ++answered;
                       const long long n = record->get<long long>(0, -1);
                       growing = growing && n >= last;
                       last = n;
                       if (n > 0 && n < rows) ++midway;
                       if (n == 0) ++during;  // the step has not committed yet
                   });
        std::this_thread::sleep_for(std::chrono::milliseconds(15));  // a UI thread between two frames
    }
    EXPECT_EQ(asked, answered);
    EXPECT_TRUE(growing);
    if (wal) {
        // Beside the open transaction: the file as it was before the step.
        EXPECT_GT(during, 0) << "no read came during the step";
        EXPECT_EQ(0, midway);
    } else {
        // The step commits what it wrote before the reader goes.
        EXPECT_GT(midway, 0) << "no read came during the step";
    }
    flush();
    RawDb db(sharedFile());
    EXPECT_EQ(rows, db.count("ynCookie"));
}

// A read that lands between two statements of a step whose later statement
// fails: what was committed for the reader is kept once, the failing
// statement is undone alone and the rest of the step is written once.
TEST_P(WorkerJournalTest, AFailureAfterAReaderWasLetInIsUndoneAlone)
{
    auto& worker = CYnDbWriteBackMgr::instance();
    std::vector<CYnDbStatement> step;
    for (int i = 0; i < 30000; ++i) {
        step.emplace_back(L"INSERT INTO ynCookie(name,value) VALUES(?,?)",
                          std::initializer_list<CYnDbParam>{L"step", std::to_wstring(i)});
        if (i == 29000) step.emplace_back(L"INSERT INTO noSuchTable VALUES(1)");
    }
    worker.putBatch(eYnDbShared, std::move(step));
    while (!worker.flush(std::chrono::milliseconds(0))) {
        worker.get(eYnDbShared, CYnDbStatement(L"select 1"), false, [](IDbRecord*) {});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    RawDb db(sharedFile());
    EXPECT_EQ("30000", db.scalar("select count(*) from ynCookie where name='step'"));
    EXPECT_EQ("30000", db.scalar("select count(distinct value) from ynCookie where name='step'"));
}

TEST_F(WorkerTest, SwitchingUsersUnderReadersAndWritesIsSafe)
{
    signIn(710);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done) {
            CYnDbWriteBackMgr::instance().get(eYnDbUser, CYnDbStatement(L"select count(*) from ynRefuse"),
                                              false, [&](IDbRecord* record) {
                                                  if (record->next()) ++reads;
                                              });
        }
    });
    for (int round = 0; round < 12; ++round) {
        const int user = 710 + round % 3;
        signIn(user);
        for (int i = 0; i < 50; ++i) {
            CYnDbWriteBackMgr::instance().put(
                CYnDbStatement(L"INSERT OR REPLACE INTO ynRefuse(id,refuseTime) VALUES(?,?)", {i, round}),
                eYnDbUser);
        }
    }
    flush();
    done = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    for (int user : {710, 711, 712}) {
        RawDb db(userFile(user));
        EXPECT_EQ(50, db.count("ynRefuse")) << user;
    }
}

TEST_F(WorkerTest, StopWritesWhatIsStillQueued)
{
    auto& worker = CYnDbWriteBackMgr::instance();
    for (int i = 0; i < 500; ++i) {
        worker.put(CYnDbStatement(L"INSERT INTO ynCookie(name,value) VALUES('stop',?)", {i}), eYnDbShared);
    }
    worker.stop();
    RawDb db(sharedFile());
    EXPECT_EQ(500, db.count("ynCookie"));
    worker.start();
}

TEST_F(WorkerTest, ReadersGiveUpWhenAnotherProcessHoldsTheLockTooLong)
{
    auto& worker = CYnDbWriteBackMgr::instance();
    const auto old = worker.lockTimeout();
    worker.setLockTimeout(std::chrono::milliseconds(200));
    QProcess holder;
    holder.start(lctest::binDir() + "/db_test_helper",
                 {"hold", QString::fromStdWString(CYnDbMgr::instance().sharedFolder()), "700"});
    ASSERT_TRUE(holder.waitForReadyRead(10000));  // "locked"
    bool called = false;
    worker.get(eYnDbShared, CYnDbStatement(L"select 1"), false, [&](IDbRecord*) { called = true; });
    EXPECT_FALSE(called);
    worker.put(CYnDbStatement(L"INSERT INTO ynCookie(name,value) VALUES('late','1')"), eYnDbShared);
    ASSERT_TRUE(holder.waitForFinished(10000));
    worker.setLockTimeout(old);
    flush();  // the write waited and went in after the other process let go
    RawDb db(sharedFile());
    EXPECT_EQ(1, db.count("ynCookie"));
}

// A quit while another process keeps the lock: the waits under way and
// those to come end soon after the quit began, instead of after the lock's
// whole time each; the worker's stop gives its queue up at once (the service
// keeps what was not stored). A free lock is still taken.
TEST_F(WorkerTest, AQuitGivesUpOnALockAnotherProcessKeeps)
{
    auto& worker = CYnDbWriteBackMgr::instance();
    ASSERT_GE(worker.lockTimeout().count(), 10000) << "the lock's own time, which a quit must not wait";
    QProcess holder;
    holder.start(lctest::binDir() + "/db_test_helper",
                 {"hold", QString::fromStdWString(CYnDbMgr::instance().sharedFolder()), "60000"});
    ASSERT_TRUE(holder.waitForReadyRead(10000));  // "locked"
    worker.put(CYnDbStatement(L"INSERT INTO ynCookie(name,value) VALUES('kept','1')"), eYnDbShared);

    std::atomic<bool> readDone{false};
    bool readRan = false;
    std::thread reader([&] {
        worker.get(eYnDbShared, CYnDbStatement(L"select 1"), false, [&](IDbRecord*) { readRan = true; });
        readDone = true;
    });
    QElapsedTimer clock;
    clock.start();
    CYnDbLock::limitWaits(std::chrono::milliseconds(500));
    const bool readEnded = lctest::pumpUntil([&] { return readDone.load(); }, 3000);
    const qint64 readMs = clock.elapsed();
    if (!readEnded) holder.kill();  // let the old wait end
    reader.join();
    EXPECT_TRUE(readEnded) << "the read waited " << readMs << " ms";
    EXPECT_FALSE(readRan);

    // A read after the limit gives up at once.
    clock.restart();
    bool lateRan = false;
    worker.get(eYnDbShared, CYnDbStatement(L"select 1"), false, [&](IDbRecord*) { lateRan = true; });
    EXPECT_FALSE(lateRan);
    EXPECT_LT(clock.elapsed(), lctest::scaledMs(1000));

    clock.restart();
    worker.stop();
    const qint64 stopMs = clock.elapsed();
    EXPECT_LT(stopMs, lctest::scaledMs(3000)) << "the stop waited for the lock";
    holder.kill();
    holder.waitForFinished(10000);

    // The lock free again, the limit passed: it is taken.
    bool freeRan = false;
    worker.get(eYnDbShared, CYnDbStatement(L"select 1"), false, [&](IDbRecord*) { freeRan = true; });
    EXPECT_TRUE(freeRan);
    CYnDbLock::liftWaitLimit();
    worker.start();
    flush();
    RawDb db(sharedFile());
    EXPECT_EQ(0, db.count("ynCookie")) << "given up at the stop, not written after";
}

// A quit while an account's database is opened and another process keeps
// the lock: the opening (its reads of the tables, its waits for the worker),
// another thread's read that waits for the opening, and a wait for the
// worker's queue all end soon after the quit begins, however many reads the
// opening still makes once the limit has passed; none waits the lock's (or
// the flush's) own time.
TEST_F(WorkerTest, AQuitEndsTheWaitsOfAnAccountsOpeningWhileAnotherProcessKeepsTheLock)
{
    auto& worker = CYnDbWriteBackMgr::instance();
    auto& mgr = CYnDbMgr::instance();
    ASSERT_GE(worker.lockTimeout().count(), 10000) << "the lock's own time, which a quit must not wait";
    QProcess holder;
    holder.start(lctest::binDir() + "/db_test_helper",
                 {"hold", QString::fromStdWString(mgr.sharedFolder()), "60000"});
    ASSERT_TRUE(holder.waitForReadyRead(10000));  // "locked"

    std::atomic<bool> opened{false};
    std::thread opener([&] {
        mgr.openUserDbAt(730, userFolder(730));
        opened = true;
    });
    // The id is known: the opening makes its tables, which needs the lock.
    ASSERT_TRUE(lctest::pumpUntil([&] { return mgr.currentUserId() == 730; }, 10000));
    std::atomic<bool> readDone{false};
    std::thread reader([&] {
        worker.get(eYnDbUser, CYnDbStatement(L"select count(*) from ynImg"), false, [](IDbRecord*) {});
        readDone = true;
    });
    worker.put(CYnDbStatement(L"INSERT INTO ynCookie(name,value) VALUES('kept','1')"), eYnDbShared);
    std::atomic<bool> flushDone{false};
    std::thread flusher([&] {
        worker.flush();
        flushDone = true;
    });

    QElapsedTimer clock;
    clock.start();
    const auto bound = std::chrono::milliseconds(500);
    CYnDbLock::limitWaits(bound);
    const bool ended =
        lctest::pumpUntil([&] { return opened && readDone && flushDone; },
                          lctest::scaledMs(int((bound + CYnDbLock::kLastWaits).count()) + 1000));
    const qint64 ms = clock.elapsed();
    const bool stillOpening = !opened, stillReading = !readDone, stillFlushing = !flushDone;
    holder.kill();  // the old waits end once the lock is free
    holder.waitForFinished(10000);
    opener.join();
    reader.join();
    flusher.join();
    CYnDbLock::liftWaitLimit();
    EXPECT_TRUE(ended) << "still waiting after " << ms << " ms:" << (stillOpening ? " the opening" : "")
                       << (stillReading ? " the read" : "") << (stillFlushing ? " the flush" : "");
}

// An account's first sign-in: while its database is opened and its tables
// made, other threads already look its pictures up and store them (the
// sign-in's first replies come meanwhile). Their reads and writes wait for
// the tables instead of meeting "no such table": here the making is held by
// this thread's holding the lock.
TEST_F(WorkerTest, WorkForAnAccountWaitsForItsTables)
{
    auto& worker = CYnDbWriteBackMgr::instance();
    auto& mgr = CYnDbMgr::instance();
    ASSERT_TRUE(worker.lock().lock(std::chrono::seconds(5)));
    std::thread opener([&] { mgr.openUserDbAt(720, userFolder(720)); });
    // The id is known: the sign-in's other threads use the account's database.
    const bool opening = lctest::pumpUntil([&] { return mgr.currentUserId() == 720; }, 10000);

    std::atomic<int> asyncRead{-1};  // not run; 0 found nothing; 1 found
    CYnDbImgImpl(true).get(7, 1,
                           [&](bool found, const std::shared_ptr<_YnImg>&) { asyncRead = found ? 1 : 0; });
    CYnDbImgImpl(true).save(7, L"http://127.0.0.1/7.png", 1, L"/pictures/7.png");
    std::atomic<int> written{-1};
    worker.whenWritten(eYnDbUser, [&](bool ok) { written = ok ? 1 : 0; });
    std::atomic<bool> syncRan{false};
    std::atomic<bool> syncDone{false};
    std::thread reader([&] {
        worker.get(eYnDbUser, CYnDbStatement(L"select count(*) from ynImg"), false,
                   [&](IDbRecord*) { syncRan = true; });
        syncDone = true;
    });
    worker.lock().unlock();
    opener.join();
    reader.join();
    flush();
    ASSERT_TRUE(opening);

    EXPECT_EQ(0, asyncRead.load()) << "the read of the picture, queued before the write, ran on its table";
    EXPECT_EQ(1, written.load());
    EXPECT_TRUE(syncRan.load()) << "the synchronous read met no table";
    RawDb db(userFile(720));
    EXPECT_EQ("/pictures/7.png", db.scalar("select localPath from ynImg where imgId=7 and imgType=1"));
    EXPECT_EQ("http://127.0.0.1/7.png", db.scalar("select urlPath from ynImg where imgId=7"));
}

// A query of a step runs before the step's writes; one asked after writes
// runs after them and sees them. Neither waits on the asking thread, also
// while another process holds the lock: it is answered once that one lets go.
TEST_F(WorkerTest, AReadAfterWritesSeesThemAndNeverWaitsOnTheCaller)
{
    auto& worker = CYnDbWriteBackMgr::instance();
    const auto old = worker.lockTimeout();
    worker.setLockTimeout(std::chrono::milliseconds(200));
    auto count = [](std::atomic<int>& into) {
        return [&into](IDbRecord* record) { into = record->next() ? ynDbInt(record, L"n", -1) : -1; };
    };
    const CYnDbStatement counting(L"select count(*) as n from ynCookie where name='seen'");
    for (bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "held by another process" : "one step");
        std::atomic<int> plain{-2}, after{-2};
        QProcess holder;
        if (elsewhere) {
            holder.start(lctest::binDir() + "/db_test_helper",
                         {"hold", QString::fromStdWString(CYnDbMgr::instance().sharedFolder()), "700"});
            ASSERT_TRUE(holder.waitForReadyRead(10000));  // "locked"
        } else {
            // The worker waits for the lock meanwhile: all of it is one step.
            ASSERT_TRUE(worker.lock().lock(std::chrono::seconds(10)));
        }
        QElapsedTimer asked;
        asked.start();
        worker.put(CYnDbStatement(L"INSERT INTO ynCookie(name,value) VALUES('seen',?)", {elsewhere ? 2 : 1}),
                   eYnDbShared);
        worker.get(eYnDbShared, counting, true, count(plain));
        worker.getAfterWrites(eYnDbShared, counting, count(after));
        EXPECT_LT(asked.elapsed(), 100) << "the asking thread does not wait";
        EXPECT_EQ(after.load(), -2);
        if (elsewhere)
            ASSERT_TRUE(holder.waitForFinished(10000));
        else
            worker.lock().unlock();
        ASSERT_TRUE(lctest::pumpUntil([&] { return after.load() != -2; }, 20000));
        const int before = elsewhere ? 1 : 0;
        EXPECT_EQ(plain.load(), before) << "a query of the step runs before its writes";
        EXPECT_EQ(after.load(), before + 1);
    }
    worker.setLockTimeout(old);
}

TEST_F(WorkerTest, TwoProcessesWritingTheSharedDatabaseLoseNothing)
{
    const QString folder = QString::fromStdWString(CYnDbMgr::instance().sharedFolder());
    QProcess a;
    QProcess b;
    a.start(lctest::binDir() + "/db_test_helper", {"write", folder, "A", "3000"});
    b.start(lctest::binDir() + "/db_test_helper", {"write", folder, "B", "3000"});
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    EXPECT_EQ(0, a.exitCode()) << a.readAllStandardError().toStdString();
    EXPECT_EQ(0, b.exitCode()) << b.readAllStandardError().toStdString();
    RawDb db(sharedFile());
    EXPECT_EQ("3000", db.scalar("select count(*) from ynCookie where name='A'"));
    EXPECT_EQ("3000", db.scalar("select count(*) from ynCookie where name='B'"));
}

INSTANTIATE_TEST_SUITE_P(Worker, WorkerJournalTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("writeAheadLog")
                                               : std::string("rollbackJournal");
                         });

// The worker runs on an alternate signal stack of its own, so a crash in a
// query callback still reaches the crash handler.
TEST_F(WorkerTest, WorkerHasItsOwnSignalStack)
{
    std::atomic<int> answers{0};
    std::atomic<bool> own{false};
    CYnDbWriteBackMgr::instance().get(eYnDbShared, CYnDbStatement(L"select 1"), true, [&](IDbRecord*) {
        stack_t alt{};
        own = ::sigaltstack(nullptr, &alt) == 0 && !(alt.ss_flags & SS_DISABLE);
        ++answers;
    });
    flush();
    EXPECT_EQ(1, answers.load());
    EXPECT_TRUE(own.load());
}

// kill -9 at random points of a writing process (between steps, inside a
// step's transaction, while it commits for a reader): every time the file is
// whole, holds at least every step reported committed, and takes new writes.
TEST_F(WorkerTest, KilledAtRandomPointsLeavesACleanDatabase)
{
    const QString folder = QString::fromStdWString(CYnDbMgr::instance().sharedFolder());
    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(0, 150);
    long long previous = 0;
    for (int run = 0; run < 20; ++run) {
        QProcess writer;
        writer.start(lctest::binDir() + "/db_test_helper", {"burst", folder});
        ASSERT_TRUE(writer.waitForStarted(10000));
        // Some runs are killed before the first step ends, most somewhere in
        // the middle of one.
        const int delay = delayMs(random);
        QElapsedTimer clock;
        clock.start();
        long long committed = 0;
        QByteArray pending;
        while (clock.elapsed() < delay && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(std::max<qint64>(1, delay - clock.elapsed()));
            pending += writer.readAllStandardOutput();
        }
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(10000));
        pending += writer.readAllStandardOutput();
        for (const QByteArray& line : pending.split('\n'))
            if (line.startsWith("committed ")) committed = line.mid(10).toLongLong();

        RawDb db(sharedFile());
        ASSERT_TRUE(db.ok()) << "run " << run << " seed " << seed;
        ASSERT_EQ("ok", db.scalar("PRAGMA integrity_check")) << "run " << run << " seed " << seed;
        const long long rows = std::stoll(db.scalar("select count(*) from ynCookie where name='burst'"));
        EXPECT_GE(rows, previous + committed) << "run " << run << " seed " << seed;
        previous = rows;
    }
    // The library opens it again and writes on.
    CYnDbMgr::instance().openShared(CYnDbMgr::instance().sharedFolder());
    CYnDbCookieImpl().save(L"after", L"kill");
    flush();
    EXPECT_TRUE(CYnDbCookieImpl().exists(L"after", L"kill"));
}

}  // namespace
