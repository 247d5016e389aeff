#include <YnDbW.h>

#include <QProcess>
#include <QStringList>
#include <atomic>
#include <csignal>
#include <thread>

#include "DbTestEnv.h"
#include "YnDbCookieImpl.h"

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

TEST_F(WorkerTest, SynchronousReadsPreemptALongBurst)
{
    auto& worker = CYnDbWriteBackMgr::instance();
    std::vector<CYnDbStatement> burst;
    for (int i = 0; i < 20000; ++i) {
        burst.emplace_back(L"INSERT INTO ynCookie(name,value) VALUES(?,?)",
                           std::initializer_list<CYnDbParam>{L"burst", std::to_wstring(i)});
    }
    worker.putBatch(eYnDbShared, burst);
    // A read issued during the burst answers, and never sees half a step.
    bool answered = false;
    worker.get(eYnDbShared, CYnDbStatement(L"select count(*) from ynCookie"), false,
               [&](IDbRecord* record) { answered = record->next(); });
    EXPECT_TRUE(answered);
    flush();
    RawDb db(sharedFile());
    EXPECT_EQ(20000, db.count("ynCookie"));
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

TEST_F(WorkerTest, KilledInTheMiddleOfABurstLeavesACleanDatabase)
{
    const QString folder = QString::fromStdWString(CYnDbMgr::instance().sharedFolder());
    QProcess writer;
    writer.start(lctest::binDir() + "/db_test_helper", {"burst", folder});
    long long committed = 0;
    QByteArray pending;
    while (committed < 2000 && writer.waitForReadyRead(20000)) {
        pending += writer.readAllStandardOutput();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("committed ")) committed = line.mid(10).toLongLong();
        }
    }
    ASSERT_GE(committed, 2000);
    ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
    ASSERT_TRUE(writer.waitForFinished(10000));

    RawDb db(sharedFile());
    ASSERT_TRUE(db.ok());
    EXPECT_EQ("ok", db.scalar("PRAGMA integrity_check"));
    EXPECT_GE(std::stoll(db.scalar("select count(*) from ynCookie where name='burst'")), committed);
    // The library opens it again and writes on.
    CYnDbMgr::instance().openShared(CYnDbMgr::instance().sharedFolder());
    CYnDbCookieImpl().save(L"after", L"kill");
    flush();
    EXPECT_TRUE(CYnDbCookieImpl().exists(L"after", L"kill"));
}

}  // namespace
