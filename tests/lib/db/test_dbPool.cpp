// The pool: the factory, open's checks, the connection limits, releases and
// destruction.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "DbTestUtil.h"
#include "dbPool.h"

namespace {

// Checks a connection pool from its factory to its destruction, mostly on SQLite files in
// temporary folders. A test makes its own pool, opens it with a smallest and a largest number of
// connections, borrows some, gives them back and destroys the pool. Borrowed connections should go
// back before the pool is destroyed, because destruction waits for those still out; the last two
// tests cover that wait. Casts to dbPool reach the connection count and the wait time, which the
// tests use beside the pool's interface. The helper here only turns wide texts, null included,
// into printable ones.
std::string text(const wchar_t* t)
{
    return dbtest::TempDb::error(t);
}

TEST(DbFactory, DriverNames)
{
    // Case and surrounding white space are ignored, but the rest must match as a whole:
    // "\tsqlite\n" gives a pool and "sqlite3" does not.
    const struct
    {
        const wchar_t* driver;
        bool pool;
    } cases[] = {
        {L"sqlite", true}, {L" SQLite ", true}, {L"SQLITE", true}, {L"\tsqlite\n", true},
        {L"mysql", false}, {L"sqlite3", false}, {L"", false},      {nullptr, false},
    };
    for (const auto& c : cases) {
        IDbPoolLibrary* pool = CreateDbPoolLibrary(c.driver);
        EXPECT_EQ(pool != nullptr, c.pool) << (c.driver ? text(c.driver) : "null");
        // For the refused names this passes the address of a null pointer, which has to be
        // accepted and left null.
        DestroyDbPoolLibrary(&pool);
        EXPECT_EQ(pool, nullptr);
    }
    // A null address is a different case from the address of a null pointer; it must do nothing.
    DestroyDbPoolLibrary(nullptr);
}

TEST(DbPoolOpen, RefusedParameters)
{
    QTemporaryDir dir;
    const std::wstring file = (dir.path() + "/a.db").toStdWString();
    // The limits are inclusive: a maximum of 50 is taken and 51 refused, and a minimum may equal
    // the maximum (50/50) but not exceed it (5/4) or be 0.
    const struct
    {
        const wchar_t* name;
        unsigned minConn, maxConn;
        bool ok;
        const char* error;
    } cases[] = {
        {nullptr, 1, 10, false, "db name is null."},
        {file.c_str(), 0, 10, false, "min connections illegal."},
        {file.c_str(), 5, 4, false, "min connections illegal."},
        {file.c_str(), 1, 51, false, "max connections illegal."},
        {file.c_str(), 1, 50, true, ""},
        {file.c_str(), 50, 50, true, ""},
    };
    for (const auto& c : cases) {
        IDbPoolLibrary* pool = CreateDbPoolLibrary(L"sqlite");
        EXPECT_EQ(pool->open(nullptr, c.name, nullptr, nullptr, 0, c.minConn, c.maxConn), c.ok)
            << c.minConn << "/" << c.maxConn;
        EXPECT_EQ(text(pool->getError()), c.error);
        // The minimum is opened at once, so 50/50 holds 50 connections right after open, while a
        // refused open holds none.
        EXPECT_EQ(static_cast<dbPool*>(pool)->connectionCount(), c.ok ? static_cast<int>(c.minConn) : 0);
        DestroyDbPoolLibrary(&pool);
    }
}

TEST(DbPoolOpen, FileThatCannotBeOpenedLeavesNoConnection)
{
    QTemporaryDir dir;
    // SQLite creates a missing file but not the folders above it, so the first connection already
    // fails and open reports it.
    const std::wstring file = (dir.path() + "/missing/folder/a.db").toStdWString();
    IDbPoolLibrary* pool = CreateDbPoolLibrary(L"sqlite");
    EXPECT_FALSE(pool->open(nullptr, file.c_str(), nullptr, nullptr, 0, 1, 10));
    EXPECT_NE(text(pool->getError()).find("unable to open database file"), std::string::npos)
        << text(pool->getError());
    EXPECT_EQ(static_cast<dbPool*>(pool)->connectionCount(), 0);
    // No connection can be had either, and none is handed out as null-but-taken.
    EXPECT_EQ(pool->getConnection(), nullptr);
    // A failed attempt must not count as a connection, or repeated failures would use up the
    // maximum of 10.
    EXPECT_EQ(static_cast<dbPool*>(pool)->connectionCount(), 0);
    DestroyDbPoolLibrary(&pool);
}

TEST(DbPoolOpen, BrokenFileFailsItsStatementsWithReason)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/broken.db";
    {
        // The inner block closes the file, which writes it out before SQLite opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    IDbPoolLibrary* pool = CreateDbPoolLibrary(L"sqlite");
    // SQLite reads the header only when a statement needs it, so open succeeds even on 4096 bytes
    // of 'x' and the damage shows at the first statement.
    ASSERT_TRUE(pool->open(nullptr, path.toStdWString().c_str(), nullptr, nullptr, 0, 1, 2));
    IDbLibrary* conn = pool->getConnection();
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(conn->execute(L"create table t(x)"), -1);
    EXPECT_NE(text(conn->getError()).find("file is not a database"), std::string::npos)
        << text(conn->getError());
    EXPECT_EQ(conn->query(L"select * from sqlite_master"), nullptr);
    pool->releaseConnection(&conn);
    DestroyDbPoolLibrary(&pool);
    // The file is left as it was: nothing is lost.
    EXPECT_EQ(QFileInfo(path).size(), 4096);
}

TEST(DbPoolOpen, NotOpenedGivesNoConnection)
{
    IDbPoolLibrary* pool = CreateDbPoolLibrary(L"sqlite");
    // Without an open there is no file name to connect to; the caller gets null and has to check
    // for it.
    EXPECT_EQ(pool->getConnection(), nullptr);
    DestroyDbPoolLibrary(&pool);
}

TEST(DbPoolOpen, SecondOpenOnlyChangesParameters)
{
    QTemporaryDir dir;
    const std::wstring a = (dir.path() + "/a.db").toStdWString();
    const std::wstring b = (dir.path() + "/b.db").toStdWString();
    IDbPoolLibrary* pool = CreateDbPoolLibrary(L"sqlite");
    ASSERT_TRUE(pool->open(nullptr, a.c_str(), nullptr, nullptr, 0, 2, 3));
    // The lower minimum closes nothing: the two connections made for a.db stay, and the count
    // remains 2.
    ASSERT_TRUE(pool->open(nullptr, b.c_str(), nullptr, nullptr, 0, 1, 3));
    EXPECT_EQ(static_cast<dbPool*>(pool)->connectionCount(), 2);
    IDbLibrary* c1 = pool->getConnection();
    IDbLibrary* c2 = pool->getConnection();
    IDbLibrary* c3 = pool->getConnection();  // made now: on the new name
    ASSERT_NE(c3, nullptr);
    EXPECT_EQ(c1->execute(L"create table ta(x)"), 0);
    EXPECT_EQ(c3->execute(L"create table tb(x)"), 0);
    // Finding ta through c2 shows that c1 and c2 are on the same file, although the second open
    // came before either was borrowed.
    IDbRecord* rec = c2->query(L"select count(*) from sqlite_master where name='ta'");
    ASSERT_TRUE(rec && rec->next());
    EXPECT_EQ(rec->get(0, -1), 1);
    // The record goes back before its connection does, since it belongs to a statement on that
    // connection.
    c2->release(&rec);
    // The loop goes over addresses because releaseConnection sets the caller's own pointer to
    // null.
    for (IDbLibrary** c : {&c1, &c2, &c3}) pool->releaseConnection(c);
    DestroyDbPoolLibrary(&pool);
}

TEST(DbPoolLimits, MaximumAndReuse)
{
    QTemporaryDir dir;
    const std::wstring file = (dir.path() + "/a.db").toStdWString();
    IDbPoolLibrary* pool = CreateDbPoolLibrary(L"sqlite");
    ASSERT_TRUE(pool->open(nullptr, file.c_str(), nullptr, nullptr, 0, 1, 2));
    IDbLibrary* first = pool->getConnection();
    IDbLibrary* second = pool->getConnection();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(pool->getConnection(), nullptr);  // at the maximum: never waits

    // Kept for the comparison below, as the release clears first.
    IDbLibrary* released = first;
    pool->releaseConnection(&first);
    EXPECT_EQ(first, nullptr);
    IDbLibrary* again = pool->getConnection();
    // A returned connection is handed out again instead of a new one being made, so the count
    // stays at 2.
    EXPECT_EQ(again, released);
    EXPECT_EQ(static_cast<dbPool*>(pool)->connectionCount(), 2);

    IDbLibrary* none = nullptr;
    pool->releaseConnection(&none);  // nothing happens
    pool->releaseConnection(nullptr);
    pool->releaseConnection(&again);
    pool->releaseConnection(&second);
    DestroyDbPoolLibrary(&pool);
}

TEST(DbPoolLimits, ConnectionsFromManyThreads)
{
    QTemporaryDir dir;
    const std::wstring file = (dir.path() + "/a.db").toStdWString();
    IDbPoolLibrary* pool = CreateDbPoolLibrary(L"sqlite");
    ASSERT_TRUE(pool->open(nullptr, file.c_str(), nullptr, nullptr, 0, 1, 3));
    std::atomic<int> held{0}, maxHeld{0}, refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                IDbLibrary* c = pool->getConnection();
                // With six threads and three connections a refusal is a normal result:
                // getConnection returns null at once and the thread goes on to its next round.
                if (!c) {
                    ++refused;
                    continue;
                }
                const int now = ++held;
                int seen = maxHeld.load();
                // Raises maxHeld to now unless another thread has already stored as much. A failed
                // exchange loads the current value into seen, so the loop ends once that value is
                // no smaller than now.
                while (now > seen && !maxHeld.compare_exchange_weak(seen, now)) {
                }
                // Lowered before the release. The other way round, another thread could borrow the
                // connection in between and held could reach 4 with only three in use.
                --held;
                pool->releaseConnection(&c);
            }
        });
    // The threads use the locals by reference, so they must end before the results are read and
    // the pool is destroyed.
    for (auto& t : threads) t.join();
    EXPECT_LE(maxHeld.load(), 3);
    EXPECT_LE(static_cast<dbPool*>(pool)->connectionCount(), 3);
    DestroyDbPoolLibrary(&pool);
}

TEST(DbPoolDestroy, WaitsForConnectionReleasedByAnotherThread)
{
    QTemporaryDir dir;
    const std::wstring file = (dir.path() + "/a.db").toStdWString();
    IDbPoolLibrary* pool = CreateDbPoolLibrary(L"sqlite");
    ASSERT_TRUE(pool->open(nullptr, file.c_str(), nullptr, nullptr, 0, 1, 2));
    IDbLibrary* conn = pool->getConnection();
    std::atomic<bool> released{false};
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(conn->execute(L"create table t(x)"), 0);
        // Set before the release: once the release lets the destruction go on, the flag is already
        // true, so the check below proves that destruction waited.
        released = true;
        pool->releaseConnection(&conn);
    });
    const auto start = std::chrono::steady_clock::now();
    DestroyDbPoolLibrary(&pool);
    EXPECT_TRUE(released.load());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    user.join();
}

TEST(DbPoolDestroy, GivesUpOnConnectionNeverReleased)
{
    QTemporaryDir dir;
    const std::wstring file = (dir.path() + "/a.db").toStdWString();
    IDbPoolLibrary* pool = CreateDbPoolLibrary(L"sqlite");
    ASSERT_TRUE(pool->open(nullptr, file.c_str(), nullptr, nullptr, 0, 1, 2));
    // Shortens the wait so that giving up fits well within the 3 seconds checked below.
    static_cast<dbPool*>(pool)->setReleaseWait(200);
    IDbLibrary* kept = pool->getConnection();
    const auto start = std::chrono::steady_clock::now();
    // Only the destruction is captured, since the message about the connection still in use is
    // written to stderr there.
    testing::internal::CaptureStderr();
    DestroyDbPoolLibrary(&pool);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_NE(said.find("still in use"), std::string::npos);
    // The connection was left open for its holder, not closed under it.
    EXPECT_EQ(kept->execute(L"create table t(x)"), 0);
    // The pool is gone and has left this connection to its holder, so the test has to delete it
    // itself.
    delete kept;
}

}  // namespace
