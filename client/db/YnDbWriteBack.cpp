#include "YnDbWriteBack.h"

#include <YnDbW.h>
#include <YnLog.h>
#include <mycpp/myThread.h>
#include <pthread.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <system_error>

#include "YnDbMgr.h"
#include "YnDbVersionImpl.h"
#include "YnListRetries.h"

namespace {

const char* const kLogSource = "db\\YnDbWriteBack";

// The worker's pauses between tries for a lock it could not take: doubled
// each time up to the longest, so a lasting outage costs a try every few
// seconds and a lock that comes back is used soon after.
constexpr int kLockRetryFirstMs = 50;
constexpr int kLockRetryMaxMs = 2000;

bool onUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool isDebugOn()
{
    return CYnDbMgr::isDebugConfig();
}

std::atomic<long long> g_pageLimit{0};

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
        // SQLite's own largest count when there is no limit of ours.
        const long long limit = g_pageLimit.load();
        const std::wstring pages = std::to_wstring(limit > 0 ? limit : 1073741823LL);
        if (IDbRecord* record = conn->query((L"PRAGMA max_page_count=" + pages).c_str())) {
            record->next();  // the pragma takes effect when stepped
            conn->release(&record);
        }
    }
    return conn;
}

// SQLite's text for a file that cannot grow (SQLITE_FULL).
bool isFullError(const std::wstring& error)
{
    return error.find(L"database or disk is full") != std::wstring::npos;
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

bool CYnDbWriteBackMgr::waitsForSetup(int database, int userId) const
{
    const std::thread::id self = std::this_thread::get_id();
    // The worker runs the setup's statements, and query callbacks on it may
    // queue more: it never waits.
    return m_setupUser != 0 && database == eYnDbUser && userId == m_setupUser && self != m_setupThread &&
           self != m_thread.get_id();
}

void CYnDbWriteBackMgr::beginUserSetup(int userId)
{
    std::lock_guard<std::mutex> guard(m_queueMutex);
    m_setupUser = userId;
    m_setupThread = std::this_thread::get_id();
}

void CYnDbWriteBackMgr::endUserSetup()
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(m_queueMutex);
        if (m_setupUser == 0) return;
        m_setupUser = 0;
        m_setupThread = std::thread::id();
        wake = !m_setupHeld.empty();
        m_queued += m_setupHeld.size();
        for (CYnDbWriteBackTask& task : m_setupHeld) m_queue.push_back(std::move(task));
        m_setupHeld.clear();
    }
    m_setupCond.notify_all();
    if (wake) m_queueCond.notify_one();
}

void CYnDbWriteBackMgr::enqueue(CYnDbWriteBackTask&& task)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(m_queueMutex);
        if (waitsForSetup(task.database, task.userId)) {
            // Counted as queued once the tables exist: the setup's own flush
            // does not wait for it.
            m_setupHeld.push_back(std::move(task));
            return;
        }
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
    // One task for the whole list: nothing lands between its statements, and
    // queueing it moves the list instead of copying each statement.
    putThen(database, std::move(list), nullptr);
}

void CYnDbWriteBackMgr::putThen(int database, std::vector<CYnDbStatement> list, YnDbWriteCallback done)
{
    if (list.empty()) {
        if (done) done(0);
        return;
    }
    CYnDbWriteBackTask task;
    task.batch = std::move(list);
    task.kind = CYnDbWriteBackTask::eWrite;
    task.database = database;
    task.userId = CYnDbMgr::instance().currentUserId();
    task.done = std::move(done);
    enqueue(std::move(task));
}

void CYnDbWriteBackMgr::putFallback(int database, CYnDbStatement sql, YnDbSqlText fallback,
                                    YnDbWriteCallback done)
{
    CYnDbWriteBackTask task;
    task.sql = std::move(sql);
    task.fallback = std::move(fallback);
    task.kind = CYnDbWriteBackTask::eWrite;
    task.database = database;
    task.userId = CYnDbMgr::instance().currentUserId();
    task.done = std::move(done);
    enqueue(std::move(task));
}

void CYnDbWriteBackMgr::whenWritten(int database, std::function<void(bool)> done)
{
    CYnDbWriteBackTask task;
    task.kind = CYnDbWriteBackTask::eBarrier;
    task.database = database;
    task.userId = CYnDbMgr::instance().currentUserId();
    task.lostMark = m_lost.load();
    task.done = [done](int ok) {
        if (done) done(ok > 0);
    };
    enqueue(std::move(task));
}

void CYnDbWriteBackMgr::setSpaceHandler(std::function<void(bool)> handler)
{
    std::lock_guard<std::mutex> guard(m_queueMutex);
    m_spaceHandler = std::move(handler);
}

void CYnDbWriteBackMgr::setRetryPeriod(std::chrono::milliseconds period)
{
    m_retryMs = std::max<long long>(1, period.count());
}

void CYnDbWriteBackMgr::setPageLimit(long long pages)
{
    g_pageLimit = std::max(0LL, pages);
}

long long CYnDbWriteBackMgr::pageLimit()
{
    return g_pageLimit.load();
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
    if (database == eYnDbUser) {
        std::unique_lock<std::mutex> guard(m_queueMutex);
        const int userId = CYnDbMgr::instance().currentUserId();
        CYnDbLock::waitFor(m_setupCond, guard, lockTimeout(),
                           [&] { return !waitsForSetup(database, userId); });
    }
    ++m_readers;
    int fileError = 0;
    if (!lock().lock(lockTimeout(), false, &fileError)) {
        --m_readers;
        lockFailed(fileError, &sql);
        return;
    }
    lockTaken();
    const int userId = CYnDbMgr::instance().currentUserId();
    if (database == eYnDbShared || database == eYnDbUser) {
        runQuery(poolFor(database, userId), sql, callback);
    }
    lock().unlock();
    --m_readers;
}

void CYnDbWriteBackMgr::getAfterWrites(int database, const CYnDbStatement& sql,
                                       const YnDbQueryCallback& callback)
{
    CYnDbWriteBackTask task;
    task.sql = sql;
    task.kind = CYnDbWriteBackTask::eQuery;
    task.afterWrites = true;
    task.database = database;
    task.userId = CYnDbMgr::instance().currentUserId();
    task.callback = callback;
    enqueue(std::move(task));
}

bool CYnDbWriteBackMgr::flush(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> guard(m_queueMutex);
    const unsigned long long target = m_queued;
    if (std::this_thread::get_id() == m_thread.get_id()) {
        return m_done >= target;  // the worker cannot wait for itself
    }
    // The worker may be kept from the lock by another process: a quit does
    // not wait for it past its limit.
    return CYnDbLock::waitFor(m_doneCond, guard, timeout, [&] { return m_done >= target; });
}

void CYnDbWriteBackMgr::run()
{
    pthread_setname_np(pthread_self(), "CYnDbWriteBackM");  // 15 characters at most
    mycpp::myThread::installSignalStack();
    int failedLocks = 0;
    for (;;) {
        bool woken = false;  // the worker waited for this work
        {
            std::unique_lock<std::mutex> guard(m_queueMutex);
            woken = m_queue.empty() && !m_stopping;
            // The whole queue is taken at each step: what arrives while a step
            // is written makes up the next one, so a burst costs few commits.
            // Writes kept back for lack of space are tried again each period.
            if (m_held.empty()) {
                m_queueCond.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
            } else {
                m_queueCond.wait_for(guard, std::chrono::milliseconds(m_retryMs.load()),
                                     [this] { return m_stopping || !m_queue.empty(); });
            }
            if (m_queue.empty() && m_stopping) {
                if (!m_held.empty()) {
                    guard.unlock();
                    // One last try; what still finds no space is lost with the process.
                    doWork();
                    if (!m_held.empty()) {
                        YNLOG_ERROR(kLogSource) << L"磁盘已满, 退出时放弃 "
                                                << static_cast<long long>(m_heldCount.load()) << L" 条语句";
                    }
                }
                return;
            }
        }
        if (woken) gather();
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
        // The lock is held elsewhere for too long, or cannot be had at all
        // (its folder takes no file): keep the queue and try again, less
        // often the longer it lasts, until it can be written.
        ++failedLocks;
        bool stopping = false;
        {
            std::unique_lock<std::mutex> guard(m_queueMutex);
            const int pause = ynListRetryWait(kLockRetryFirstMs, failedLocks - 1, kLockRetryMaxMs);
            m_queueCond.wait_for(guard, std::chrono::milliseconds(pause), [this] { return m_stopping; });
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
    }
}

void CYnDbWriteBackMgr::lockFailed(int fileError, const CYnDbStatement* read)
{
    if (!read) {
        ++m_lockFailures;
    }
    const bool first = !m_lockLost.exchange(true);
    if (first) {
        m_lockFailuresBefore = m_lockFailures.load() - (read ? 0 : 1);
    } else if (fileError != 0 || !read) {
        return;
    }
    ILogLibrary::logStream line(ILogLibrary::LEVEL_WARN, __LINE__, kLogSource);
    if (fileError != 0) {
        line << L"数据库锁不可用 (" << lock().file() << L": "
             << std::error_code(fileError, std::generic_category()).message() << L")";
    } else if (CYnDbLock::waitsLimited()) {
        line << L"数据库锁被占用, 程序退出中不再等待";
    } else {
        line << L"数据库锁等待超时 (" << static_cast<long long>(lockTimeout().count()) << L" ms)";
    }
    if (read) {
        line << L", 读取放弃: " << read->text();
    } else {
        size_t queued = 0;
        {
            std::lock_guard<std::mutex> guard(m_queueMutex);
            queued = m_queue.size();
        }
        line << L", " << static_cast<long long>(queued) << L" 项写入保留, 稍后重试";
    }
}

void CYnDbWriteBackMgr::lockTaken()
{
    if (m_lockLost.load() && m_lockLost.exchange(false)) {
        YNLOG_NOTICE(kLogSource) << L"数据库锁恢复可用, 保留的写入继续 (写入线程 "
                                 << static_cast<long long>(m_lockFailures.load() -
                                                           m_lockFailuresBefore.load())
                                 << L" 次未能取得)";
    }
}

void CYnDbWriteBackMgr::gather()
{
    // Writes that come one at a time (messages as they are received) would
    // otherwise be written one step each, a commit each: while the queue
    // still grows, the worker rests a moment before it takes it. It takes
    // the queue once two rests in a row brought nothing (a lone write waits
    // those two), or after 5 ms.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
    size_t seen = 0;
    int still = 0;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_queueMutex);
            if (m_stopping) return;
            still = m_queue.size() == seen ? still + 1 : 0;
            seen = m_queue.size();
        }
        if (still >= 2 || std::chrono::steady_clock::now() >= until) return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

bool CYnDbWriteBackMgr::doWork()
{
    int fileError = 0;
    if (!lock().lock(lockTimeout(), true, &fileError)) {
        lockFailed(fileError, nullptr);
        return false;
    }
    lockTaken();
    Queue local;
    {
        std::lock_guard<std::mutex> guard(m_queueMutex);
        local.swap(m_queue);
    }
    const size_t fresh = local.size();
    // What was kept back for lack of space goes first: it was queued before.
    for (auto it = m_held.rbegin(); it != m_held.rend(); ++it) local.push_front(std::move(*it));
    m_held.clear();
    m_heldCount = 0;

    // Callbacks run after the step, outside the database lock.
    std::vector<std::function<void()>> calls;
    // The step's bookkeeping lives in the worker's own vectors, kept from
    // step to step: a burst then asks the heap for no fresh pages (each a
    // page fault, which costs more than the rows' own writing), and SQLite's
    // memory in this thread's heap is not given back and faulted in again
    // with them.
    StepLists& step = m_step;
    // Each list is made as large as its step needs at once: a batch of many
    // statements grown by doubling would fault in twice its pages while
    // readers wait for the lock.
    size_t writes[2] = {0, 0};
    for (const CYnDbWriteBackTask& task : local) {
        if (task.kind == CYnDbWriteBackTask::eWrite &&
            (task.database == eYnDbShared || task.database == eYnDbUser))
            writes[task.database == eYnDbShared ? 0 : 1] += std::max<size_t>(1, task.batch.size());
    }
    step.begin(local.size(), writes[0], writes[1]);
    // The tasks stay in local until the step ends: their callbacks are
    // called there, without a copy each; outcome holds what each is told.
    auto finish = [&step](size_t i, const CYnDbWriteBackTask& task, int result) {
        if (task.done) step.outcome[i] = result;
    };

    const int currentUser = CYnDbMgr::instance().currentUserId();
    // The statements stay in their tasks until the step ends; the lists only
    // point at them.
    WriteList& shared = step.shared;
    WriteList& user = step.user;
    // Per task, where its statements start in its database's list.
    std::vector<size_t>& first = step.first;
    std::vector<char>& stale = step.stale;
    size_t staleUser = 0;
    for (size_t i = 0; i < local.size(); ++i) {
        CYnDbWriteBackTask& task = local[i];
        if (task.database == eYnDbUser && task.userId != currentUser) {
            // Queued for another account's database (or before sign-in): it
            // must not land in the database that is open now.
            stale[i] = 1;
            if (task.kind == CYnDbWriteBackTask::eWrite) {
                if (task.userId != 0) staleUser += std::max<size_t>(1, task.batch.size());
                ++m_lost;
            }
            continue;
        }
        if (task.kind == CYnDbWriteBackTask::eQuery) {
            if (!task.afterWrites) runQuery(poolFor(task.database, task.userId), task.sql, task.callback);
        } else if (task.kind == CYnDbWriteBackTask::eWrite) {
            WriteList* list = task.database == eYnDbShared ? &shared
                              : task.database == eYnDbUser ? &user
                                                           : nullptr;
            if (!list) continue;
            first[i] = list->size();
            if (task.batch.empty()) {
                list->push_back(Write{&task.sql, task.fallback ? &task.fallback : nullptr});
            } else {
                for (const CYnDbStatement& sql : task.batch) list->push_back(Write{&sql, nullptr});
            }
        }
    }
    if (staleUser > 0) {
        YNLOG_WARN(kLogSource) << L"用户已切换, 丢弃 " << static_cast<int>(staleUser) << L" 条旧用户语句";
    }
    std::vector<int>& sharedResults = step.sharedResults;
    std::vector<int>& userResults = step.userResults;
    sharedResults.assign(shared.size(), -1);
    userResults.assign(user.size(), -1);
    if (!shared.empty()) {
        writeBatch(poolFor(eYnDbShared, 0), shared, false, sharedResults);
    }
    if (!user.empty()) {
        writeBatch(poolFor(eYnDbUser, currentUser), user, true, userResults);
    }
    for (size_t i = 0; i < local.size(); ++i) {
        const CYnDbWriteBackTask& task = local[i];
        if (task.kind == CYnDbWriteBackTask::eQuery && task.afterWrites && !stale[i])
            runQuery(poolFor(task.database, task.userId), task.sql, task.callback);
    }

    // Outcomes in queue order. Once a database's statement is kept back,
    // every later write and barrier of that database waits behind it.
    bool holding[2] = {false, false};
    for (size_t i = 0; i < local.size(); ++i) {
        CYnDbWriteBackTask& task = local[i];
        if (task.kind == CYnDbWriteBackTask::eQuery) continue;
        if (stale[i]) {
            finish(i, task, task.kind == CYnDbWriteBackTask::eBarrier ? 0 : int(eYnDbDropped));
            continue;
        }
        const int db = task.database == eYnDbShared ? 0 : 1;
        if (task.kind == CYnDbWriteBackTask::eBarrier) {
            if (holding[db]) {
                m_held.push_back(std::move(task));
            } else {
                finish(i, task, task.lostMark == m_lost.load() ? 1 : 0);
            }
            continue;
        }
        if (task.database != eYnDbShared && task.database != eYnDbUser) continue;
        const std::vector<int>& results = db == 0 ? sharedResults : userResults;
        const size_t count = std::max<size_t>(1, task.batch.size());
        size_t held = count;
        for (size_t k = 0; k < count; ++k) {
            if (results[first[i] + k] == eHeld) {
                held = k;
                break;
            }
        }
        if (held == count) {
            finish(i, task, results[first[i] + count - 1]);
            continue;
        }
        holding[db] = true;
        // Only what was not written is kept.
        if (!task.batch.empty() && held > 0) task.batch.erase(task.batch.begin(), task.batch.begin() + held);
        m_heldCount += task.batch.empty() ? 1 : task.batch.size();
        m_held.push_back(std::move(task));
    }
    trimHeld(calls);
    setFull(!m_held.empty(), calls);
    lock().unlock();

    for (size_t i = 0; i < local.size(); ++i) {
        if (step.outcome[i] != StepLists::kNoOutcome) local[i].done(step.outcome[i]);
    }
    step.end();
    for (auto& call : calls) call();
    {
        std::lock_guard<std::mutex> guard(m_queueMutex);
        m_done += fresh;
    }
    m_doneCond.notify_all();
    return true;
}

void CYnDbWriteBackMgr::StepLists::begin(size_t tasks, size_t sharedWrites, size_t userWrites)
{
    first.assign(tasks, 0);
    stale.assign(tasks, 0);
    outcome.assign(tasks, kNoOutcome);
    shared.reserve(sharedWrites);
    user.reserve(userWrites);
}

void CYnDbWriteBackMgr::StepLists::end()
{
    // What a step of everyday size used is kept; an exceptionally large
    // step's is given back rather than held for the rest of the session.
    auto keep = [](auto& list) {
        if (list.capacity() > kKept) {
            std::remove_reference_t<decltype(list)>().swap(list);
        } else {
            list.clear();
        }
    };
    keep(shared);
    keep(user);
    keep(first);
    keep(stale);
    keep(sharedResults);
    keep(userResults);
    keep(outcome);
}

void CYnDbWriteBackMgr::trimHeld(std::vector<std::function<void()>>& calls)
{
    size_t given = 0;
    while (m_heldCount.load() > kMaxHeldStatements && !m_held.empty()) {
        CYnDbWriteBackTask& task = m_held.front();
        if (task.kind == CYnDbWriteBackTask::eWrite) {
            const size_t count = task.batch.empty() ? 1 : task.batch.size();
            m_heldCount -= count;
            given += count;
            ++m_lost;
            if (task.done) calls.push_back([done = std::move(task.done)] { done(eYnDbDropped); });
        } else if (task.done) {
            calls.push_back([done = std::move(task.done)] { done(0); });
        }
        m_held.pop_front();
    }
    if (given > 0) {
        YNLOG_ERROR(kLogSource) << L"磁盘已满, 等待写入的语句过多, 放弃最早的 "
                                << static_cast<long long>(given) << L" 条";
    }
}

void CYnDbWriteBackMgr::setFull(bool full, std::vector<std::function<void()>>& calls)
{
    if (full == m_full) return;
    m_full = full;
    if (full) {
        YNLOG_ERROR(kLogSource) << L"数据库或磁盘已满, " << static_cast<long long>(m_heldCount.load())
                                << L" 条语句等待空间后再写";
    } else {
        YNLOG_NOTICE(kLogSource) << L"磁盘空间已恢复, 等待的语句已写入";
    }
    std::function<void(bool)> handler;
    {
        std::lock_guard<std::mutex> guard(m_queueMutex);
        handler = m_spaceHandler;
    }
    if (handler) calls.push_back([handler, full] { handler(full); });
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

void CYnDbWriteBackMgr::writeBatch(const std::shared_ptr<IDbPoolLibrary>& pool, const WriteList& list,
                                   bool local, std::vector<int>& results)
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
        if (runPlain(conn, cache, list, &committed, results)) {
            cache.clear();
            if (conn->execute(L"COMMIT") < 0) {
                rewriteAfterFailedCommit(conn, cache, list, committed, local, results);
            }
            pool->releaseConnection(&conn);
            return;
        }
        conn->execute(L"ROLLBACK");
    }
    bool inTransaction = conn->execute(L"BEGIN") >= 0;
    for (size_t i = committed; i < list.size(); ++i) {
        bool full = false;
        results[i] = execute(cache, list[i], local, inTransaction, &full);
        if (full) {
            // No space: this one and the rest wait, in order, for another try.
            std::fill(results.begin() + i, results.end(), int(eHeld));
            break;
        }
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
        rewriteAfterFailedCommit(conn, cache, list, committed, local, results);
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

bool CYnDbWriteBackMgr::runPlain(IDbLibrary* conn, CYnDbStatementCache& cache, const WriteList& list,
                                 size_t* committed, std::vector<int>& results)
{
    for (size_t i = 0; i < list.size(); ++i) {
        bool upsert = false;
        int result = cache.execute(*list[i].sql, nullptr, &upsert);
        if (result < 0 || (upsert && result < 1)) {
            results[i] = result;
            return false;
        }
        if (list[i].fallback) {
            result = result > 0 ? 0 : cache.execute(*list[i].sql, nullptr, &upsert, list[i].fallback);
            if (result < 0 || (upsert && result < 1)) {
                results[i] = result;
                return false;
            }
        }
        results[i] = result;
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
                                                 const WriteList& list, size_t from, bool local,
                                                 std::vector<int>& results)
{
    const wchar_t* err = conn->getError();
    YNLOG_ERROR(kLogSource) << L"Db commit err: " << (err ? err : L"") << L", 逐条重写";
    conn->execute(L"ROLLBACK");
    for (size_t i = from; i < list.size(); ++i) {
        bool full = false;
        results[i] = execute(cache, list[i], local, false, &full);
        if (full) {
            std::fill(results.begin() + i, results.end(), int(eHeld));
            break;
        }
    }
    cache.clear();
}

int CYnDbWriteBackMgr::execute(CYnDbStatementCache& cache, const Write& write, bool local, bool inTransaction,
                               bool* full)
{
    const int result = execute(cache, *write.sql, nullptr, local, inTransaction, full);
    if (!write.fallback || result > 0 || (full && *full)) {
        return write.fallback && result > 0 ? 0 : result;
    }
    return execute(cache, *write.sql, write.fallback, local, inTransaction, full);
}

int CYnDbWriteBackMgr::execute(CYnDbStatementCache& cache, const CYnDbStatement& sql, const YnDbSqlText* text,
                               bool local, bool inTransaction, bool* full)
{
    bool upsert = false;
    auto once = [&](std::wstring* error) {
        if (!inTransaction) {
            return cache.execute(sql, error, &upsert, text);
        }
        cache.execute(m_savepoint, nullptr);
        const int result = cache.execute(sql, error, &upsert, text);
        if (result < 0) {
            cache.execute(m_rollbackTo, nullptr);
        }
        cache.execute(m_release, nullptr);
        return result;
    };

    auto describe = [&] {
        std::wstring line = ynDbDescribe(sql);
        if (text && *text) line.replace(0, sql.text().size(), **text);
        return line;
    };
    std::wstring error;
    int result = once(&error);
    if (result < 0 && full && isFullError(error)) {
        // Kept for another try by the caller; not a failure of the statement.
        *full = true;
        return result;
    }
    if (upsert && result < 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::wstring line = L"Db write err:[code=" + std::to_wstring(result) + L"," +
                                  (local ? L"local," : L"global,") + describe();
        YNLOG_WARN(kLogSource) << line << L"](1) " << error;
        error.clear();
        result = once(&error);
        if (result < 1) {
            YNLOG_WARN(kLogSource) << line << L"](2) " << error;
            ++m_failed;
        }
    } else if (result < 0) {
        ++m_failed;
        YNLOG_WARN(kLogSource) << L"Db write err:[code=" << result << L"," << (local ? L"local," : L"global,")
                               << describe() << L"] " << error;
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
