#include "YnDbWriteBack.h"

#include <YnDbW.h>
#include <YnLog.h>
#include <mycpp/myThread.h>
#include <pthread.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>

#include "YnDbMgr.h"
#include "YnDbVersionImpl.h"

namespace {

const char* const kLogSource = "db\\YnDbWriteBack";

bool onUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool isDebugOn()
{
    return CYnDbMgr::isDebugConfig();
}

// A connection of the pool, with SQLite told to wait briefly instead of
// failing at once when another connection holds the file.
IDbLibrary* takeConnection(IDbPoolLibrary* pool)
{
    if (!pool) {
        return nullptr;
    }
    IDbLibrary* conn = pool->getConnection();
    if (conn) {
        conn->execute(L"PRAGMA busy_timeout=5000");
    }
    return conn;
}

}  // namespace

// ---------------------------------------------------------------------------
// CYnDbWriteBackMgr

CYnDbWriteBackMgr::CYnDbWriteBackMgr()
{
    // The database manager must outlive the worker: at exit the worker writes
    // what is still queued into its pools. Building it first makes it be
    // destroyed after this object.
    CYnDbMgr::instance();
    // Likewise the log, which the worker may still write to while it drains.
    GetLogLibrary();
    start();
}

CYnDbWriteBackMgr::~CYnDbWriteBackMgr()
{
    stop();
}

CYnDbLock& CYnDbWriteBackMgr::lock()
{
    return CYnDbMgr::instance().dbLock();
}

void CYnDbWriteBackMgr::start()
{
    std::lock_guard<std::mutex> guard(m_queueMutex);
    if (m_thread.joinable()) {
        return;
    }
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
}

bool CYnDbWriteBackMgr::isRunning() const
{
    std::lock_guard<std::mutex> guard(m_queueMutex);
    return m_thread.joinable() && !m_stopping;
}

void CYnDbWriteBackMgr::stop()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> guard(m_queueMutex);
        if (!m_thread.joinable()) {
            return;
        }
        m_stopping = true;
        worker = std::move(m_thread);
    }
    m_queueCond.notify_all();
    if (worker.get_id() == std::this_thread::get_id()) {
        worker.detach();
        return;
    }
    worker.join();
}

void CYnDbWriteBackMgr::setLockTimeout(std::chrono::milliseconds timeout)
{
    m_lockTimeoutMs = timeout.count();
}

std::chrono::milliseconds CYnDbWriteBackMgr::lockTimeout() const
{
    return std::chrono::milliseconds(m_lockTimeoutMs.load());
}

void CYnDbWriteBackMgr::enqueue(CYnDbWriteBackTask&& task)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(m_queueMutex);
        wake = m_queue.empty();
        m_queue.push_back(std::move(task));
        ++m_queued;
    }
    // Only an idle worker needs waking; a busy one takes the queue next pass.
    if (wake) {
        m_queueCond.notify_one();
    }
}

void CYnDbWriteBackMgr::put(CYnDbStatement sql, int database)
{
    CYnDbWriteBackTask task;
    task.sql = std::move(sql);
    task.kind = CYnDbWriteBackTask::eWrite;
    task.database = database;
    task.userId = CYnDbMgr::instance().currentUserId();
    enqueue(std::move(task));
}

void CYnDbWriteBackMgr::putBatch(int database, std::vector<CYnDbStatement> list)
{
    if (list.empty()) {
        return;
    }
    // One task for the whole list: nothing lands between its statements, and
    // queueing it moves the list instead of copying each statement.
    CYnDbWriteBackTask task;
    task.batch = std::move(list);
    task.kind = CYnDbWriteBackTask::eWrite;
    task.database = database;
    task.userId = CYnDbMgr::instance().currentUserId();
    enqueue(std::move(task));
}

void CYnDbWriteBackMgr::get(int database, const CYnDbStatement& sql, bool async,
                            const YnDbQueryCallback& callback)
{
    if (async) {
        CYnDbWriteBackTask task;
        task.sql = sql;
        task.kind = CYnDbWriteBackTask::eQuery;
        task.database = database;
        task.userId = CYnDbMgr::instance().currentUserId();
        task.callback = callback;
        enqueue(std::move(task));
        return;
    }

    if (onUiThread() && isDebugOn()) {
        YNLOG_WARN(kLogSource) << L"CYnDbWriteBackMgr::get [ui thread use '" << sql.text() << L"']";
    }
    ++m_readers;
    if (!lock().lock(lockTimeout())) {
        --m_readers;
        YNLOG_WARN(kLogSource) << L"数据库锁等待超时, 读取放弃: " << sql.text();
        return;
    }
    const int userId = CYnDbMgr::instance().currentUserId();
    if (database == eYnDbShared || database == eYnDbUser) {
        runQuery(poolFor(database, userId), sql, callback);
    }
    lock().unlock();
    --m_readers;
}

bool CYnDbWriteBackMgr::flush(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> guard(m_queueMutex);
    const unsigned long long target = m_queued;
    if (std::this_thread::get_id() == m_thread.get_id()) {
        return m_done >= target;  // the worker cannot wait for itself
    }
    return m_doneCond.wait_for(guard, timeout, [&] { return m_done >= target; });
}

void CYnDbWriteBackMgr::run()
{
    pthread_setname_np(pthread_self(), "CYnDbWriteBackM");  // 15 characters at most
    mycpp::myThread::installSignalStack();
    int failedLocks = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(m_queueMutex);
            // The whole queue is taken at each step: what arrives while a step
            // is written makes up the next one, so a burst costs few commits.
            m_queueCond.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty() && m_stopping) {
                return;
            }
        }
        // A reader of this process goes first, but a stream of readers does
        // not keep the writes out for more than a moment.
        const unsigned long long before = lock().grants();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        while (m_readers.load() > 0 && lock().grants() == before &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (doWork()) {
            failedLocks = 0;
            continue;
        }
        // The lock is held elsewhere for too long: keep the queue, try again.
        ++failedLocks;
        bool stopping = false;
        {
            std::lock_guard<std::mutex> guard(m_queueMutex);
            stopping = m_stopping;
        }
        if (stopping && failedLocks >= 3) {
            Queue dropped;
            {
                std::lock_guard<std::mutex> guard(m_queueMutex);
                dropped.swap(m_queue);
                m_done += dropped.size();
            }
            m_doneCond.notify_all();
            YNLOG_ERROR(kLogSource) << L"数据库锁不可用, 退出时放弃 " << static_cast<int>(dropped.size())
                                    << L" 条语句";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool CYnDbWriteBackMgr::doWork()
{
    if (!lock().lock(lockTimeout(), true)) {
        YNLOG_WARN(kLogSource) << L"数据库锁等待超时 (" << static_cast<long long>(lockTimeout().count())
                               << L" ms), 稍后重试";
        return false;
    }
    Queue local;
    {
        std::lock_guard<std::mutex> guard(m_queueMutex);
        local.swap(m_queue);
    }

    const int currentUser = CYnDbMgr::instance().currentUserId();
    // The statements stay in their tasks until the step ends; the lists only
    // point at them.
    std::vector<const CYnDbStatement*> shared;
    std::vector<const CYnDbStatement*> user;
    size_t staleUser = 0;
    size_t writes = 0;
    for (const CYnDbWriteBackTask& task : local) {
        writes += task.kind == CYnDbWriteBackTask::eWrite ? std::max<size_t>(1, task.batch.size()) : 0;
    }
    user.reserve(writes);
    for (CYnDbWriteBackTask& task : local) {
        if (task.database == eYnDbUser && task.userId != currentUser) {
            // Queued for another account's database (or before sign-in): it
            // must not land in the database that is open now.
            if (task.userId != 0) staleUser += std::max<size_t>(1, task.batch.size());
            continue;
        }
        if (task.kind == CYnDbWriteBackTask::eQuery) {
            runQuery(poolFor(task.database, task.userId), task.sql, task.callback);
        } else if (task.kind == CYnDbWriteBackTask::eWrite) {
            std::vector<const CYnDbStatement*>* list = task.database == eYnDbShared ? &shared
                                                       : task.database == eYnDbUser ? &user
                                                                                    : nullptr;
            if (!list) continue;
            if (task.batch.empty()) {
                list->push_back(&task.sql);
            } else {
                for (const CYnDbStatement& sql : task.batch) list->push_back(&sql);
            }
        }
    }
    if (staleUser > 0) {
        YNLOG_WARN(kLogSource) << L"用户已切换, 丢弃 " << static_cast<int>(staleUser) << L" 条旧用户语句";
    }
    if (!shared.empty()) {
        writeBatch(poolFor(eYnDbShared, 0), shared, false);
    }
    if (!user.empty()) {
        writeBatch(poolFor(eYnDbUser, currentUser), user, true);
    }
    lock().unlock();

    {
        std::lock_guard<std::mutex> guard(m_queueMutex);
        m_done += local.size();
    }
    m_doneCond.notify_all();
    return true;
}

std::shared_ptr<IDbPoolLibrary> CYnDbWriteBackMgr::poolFor(int database, int userId) const
{
    return CYnDbMgr::instance().acquirePool(database, userId);
}

void CYnDbWriteBackMgr::runQuery(const std::shared_ptr<IDbPoolLibrary>& pool, const CYnDbStatement& sql,
                                 const YnDbQueryCallback& callback)
{
    IDbLibrary* conn = takeConnection(pool.get());
    if (!conn) {
        return;
    }
    std::wstring error;
    IDbRecord* record = ynDbQuery(conn, sql, &error);
    if (record) {
        if (callback) {
            callback(record);
        }
        conn->release(&record);
    } else {
        YNLOG_WARN(kLogSource) << L"Db query err:[" << ynDbDescribe(sql) << L"] " << error;
    }
    pool->releaseConnection(&conn);
}

void CYnDbWriteBackMgr::writeBatch(const std::shared_ptr<IDbPoolLibrary>& pool,
                                   const std::vector<const CYnDbStatement*>& list, bool local)
{
    IDbLibrary* conn = takeConnection(pool.get());
    if (!conn) {
        if (pool) {
            YNLOG_WARN(kLogSource) << L"无可用数据库连接, 丢弃 " << static_cast<int>(list.size())
                                   << L" 条语句";
        }
        return;
    }
    CYnDbStatementCache cache(conn);
    // One transaction for the step. Nearly every step goes through without a
    // failure, so it is first run without savepoints; when a statement fails
    // (or an upsert changes no row) the step is rolled back and written again
    // with a savepoint around each statement, which keeps the outcome per
    // statement (a failing one is undone alone, retried and logged once).
    // A reader of this process that waits meanwhile is let in after the
    // statement in progress: what was written so far is committed first
    // (statements before `committed`), as it would be had each statement
    // committed by itself, and never written again.
    size_t committed = 0;
    m_walStep = -1;
    if (conn->execute(L"BEGIN") >= 0) {
        if (runPlain(conn, cache, list, &committed)) {
            cache.clear();
            if (conn->execute(L"COMMIT") < 0) {
                rewriteAfterFailedCommit(conn, cache, list, committed, local);
            }
            pool->releaseConnection(&conn);
            return;
        }
        conn->execute(L"ROLLBACK");
    }
    bool inTransaction = conn->execute(L"BEGIN") >= 0;
    for (size_t i = committed; i < list.size(); ++i) {
        execute(cache, *list[i], local, inTransaction);
        if (m_readers.load() == 0) {
            continue;
        }
        if (!inTransaction || commitForReaders(conn, cache)) {
            committed = i + 1;
            lock().yieldTo(m_readers);
            inTransaction = inTransaction && conn->execute(L"BEGIN") >= 0;
        } else if (m_walStep == 1) {
            lock().yieldTo(m_readers);
        }
    }
    cache.clear();
    if (inTransaction && conn->execute(L"COMMIT") < 0) {
        rewriteAfterFailedCommit(conn, cache, list, committed, local);
    }
    pool->releaseConnection(&conn);
}

bool CYnDbWriteBackMgr::isWriteAheadLog(IDbLibrary* conn)
{
    bool wal = false;
    if (IDbRecord* record = conn->query(L"PRAGMA journal_mode")) {
        const wchar_t* mode = record->next() ? record->get<const wchar_t*>(0, nullptr) : nullptr;
        wal = mode && std::wstring(mode) == L"wal";
        conn->release(&record);
    }
    return wal;
}

bool CYnDbWriteBackMgr::commitForReaders(IDbLibrary* conn, CYnDbStatementCache& cache)
{
    // A reader cannot read the file while a large transaction holds its
    // write lock (once the transaction no longer fits SQLite's cache). In
    // write-ahead-log mode it reads beside the transaction and sees the file
    // as it was before the step, so nothing is committed for it.
    if (m_walStep < 0) {
        m_walStep = isWriteAheadLog(conn) ? 1 : 0;
    }
    if (m_walStep == 1) {
        return false;
    }
    if (conn->execute(L"COMMIT") >= 0) {
        return true;
    }
    // A statement still stepping keeps the commit out: let it go and try once more.
    cache.clear();
    return conn->execute(L"COMMIT") >= 0;
}

bool CYnDbWriteBackMgr::runPlain(IDbLibrary* conn, CYnDbStatementCache& cache,
                                 const std::vector<const CYnDbStatement*>& list, size_t* committed)
{
    for (size_t i = 0; i < list.size(); ++i) {
        bool upsert = false;
        const int result = cache.execute(*list[i], nullptr, &upsert);
        if (result < 0 || (upsert && result < 1)) {
            return false;
        }
        if (m_readers.load() == 0) {
            continue;
        }
        if (commitForReaders(conn, cache)) {
            *committed = i + 1;
            lock().yieldTo(m_readers);
            if (conn->execute(L"BEGIN") < 0) {
                return false;  // the rest is written by the careful road
            }
        } else if (m_walStep == 1) {
            lock().yieldTo(m_readers);
        }
    }
    return true;
}

void CYnDbWriteBackMgr::rewriteAfterFailedCommit(IDbLibrary* conn, CYnDbStatementCache& cache,
                                                 const std::vector<const CYnDbStatement*>& list, size_t from,
                                                 bool local)
{
    const wchar_t* err = conn->getError();
    YNLOG_ERROR(kLogSource) << L"Db commit err: " << (err ? err : L"") << L", 逐条重写";
    conn->execute(L"ROLLBACK");
    for (size_t i = from; i < list.size(); ++i) {
        execute(cache, *list[i], local, false);
    }
    cache.clear();
}

int CYnDbWriteBackMgr::execute(CYnDbStatementCache& cache, const CYnDbStatement& sql, bool local,
                               bool inTransaction)
{
    bool upsert = false;
    auto once = [&](std::wstring* error) {
        if (!inTransaction) {
            return cache.execute(sql, error, &upsert);
        }
        cache.execute(m_savepoint, nullptr);
        const int result = cache.execute(sql, error, &upsert);
        if (result < 0) {
            cache.execute(m_rollbackTo, nullptr);
        }
        cache.execute(m_release, nullptr);
        return result;
    };

    std::wstring error;
    int result = once(&error);
    if (upsert && result < 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::wstring text = L"Db write err:[code=" + std::to_wstring(result) + L"," +
                            (local ? L"local," : L"global,") + ynDbDescribe(sql);
        YNLOG_WARN(kLogSource) << text << L"](1) " << error;
        error.clear();
        result = once(&error);
        if (result < 1) {
            YNLOG_WARN(kLogSource) << text << L"](2) " << error;
            ++m_failed;
        }
    } else if (result < 0) {
        ++m_failed;
        YNLOG_WARN(kLogSource) << L"Db write err:[code=" << result << L"," << (local ? L"local," : L"global,")
                               << ynDbDescribe(sql) << L"] " << error;
    }
    return result;
}

// ---------------------------------------------------------------------------
// CYnDbWriteBack

void CYnDbWriteBack::query(const CYnDbStatement& sql, bool async, const YnDbQueryCallback& callback) const
{
    CYnDbWriteBackMgr::instance().get(database(), sql, async, callback);
}

void CYnDbWriteBack::put(CYnDbStatement sql) const
{
    CYnDbWriteBackMgr::instance().put(std::move(sql), database());
}

void CYnDbWriteBack::putBatch(std::vector<CYnDbStatement> list) const
{
    CYnDbWriteBackMgr::instance().putBatch(database(), std::move(list));
}

bool CYnDbWriteBack::ensureTable(const CYnDbWriteBack& table, const std::wstring& name,
                                 const std::function<void()>& creator)
{
    bool exists = false;
    table.query(CYnDbStatement(L"SELECT COUNT(*) FROM sqlite_master where type='table' and name=?", {name}),
                false, [&](IDbRecord* record) {
                    exists = ynDbFirstIntIsSet(record);
                    if (!exists && creator) {
                        creator();
                    }
                });
    return exists;
}

void CYnDbWriteBack::dropTable(const CYnDbWriteBack& table, const std::wstring& name)
{
    // A table name is an identifier, not a value: it cannot be bound. Names
    // come from this code only; quotes are doubled all the same.
    std::wstring quoted;
    for (wchar_t c : name) {
        quoted += c;
        if (c == L'\'') quoted += L'\'';
    }
    // IF EXISTS: at an account's first sign-in there is nothing to drop yet.
    table.put(CYnDbStatement(L"DROP TABLE IF EXISTS '" + quoted + L"'"));
}

void CYnDbWriteBack::checkVersion(int tableId, const std::wstring& expected,
                                  const std::function<void(const std::wstring&, bool)>& upgrade)
{
    CYnDbVersionImpl versions(false);
    const std::wstring stored = versions.get(tableId);
    if (stored != expected) {
        if (upgrade) upgrade(std::wstring(), true);
        versions.set(tableId, expected);
    } else if (upgrade) {
        upgrade(std::wstring(), false);
    }
}

// ---------------------------------------------------------------------------
// Column helpers

bool ynDbFirstIntIsSet(IDbRecord* record)
{
    if (!record || !record->next()) {
        return false;
    }
    const int value = record->get<int>(0, 0);
    return value != 0 && value != -1;
}

std::wstring ynDbText(IDbRecord* record, const wchar_t* column, const std::wstring& def)
{
    const wchar_t* text = record->get<const wchar_t*>(column, nullptr);
    return text ? std::wstring(text) : def;
}

int ynDbInt(IDbRecord* record, const wchar_t* column, int def)
{
    return record->get<int>(column, def);
}

long long ynDbInt64(IDbRecord* record, const wchar_t* column, long long def)
{
    return record->get<long long>(column, def);
}

bool ynDbHasColumn(IDbRecord* record, const wchar_t* column)
{
    const int count = record->getColumnCount();
    for (int i = 0; i < count; ++i) {
        const wchar_t* name = record->getColumnName(i);
        if (name && std::wstring(name) == column) {
            return true;
        }
    }
    return false;
}
