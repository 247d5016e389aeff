#pragma once
// The write-back worker and the base of every table class.
//
// Writes never run on the caller's thread: they are queued and executed by
// one worker thread ("CYnDbWriteBackMgr"), which takes the whole queue at
// each step and writes each database's statements in one transaction. A
// failing statement does not undo the others: a step in which one fails is
// rolled back and written again with a savepoint per statement. Reads run
// either at once on the caller's thread (synchronous) or queued like writes
// (asynchronous). A synchronous reader of this process pre-empts the worker
// between two statements. The databases are in write-ahead-log mode, where
// the reader reads beside the step's open transaction and sees the file as
// it was before the step; where that mode cannot be had, what the step wrote
// so far is committed first, the reader sees it, and the step goes on in a
// new transaction.
#include <mycpp/singleton.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "YnDbLock.h"
#include "YnDbStatement.h"
#include "YnDbStock.h"

class IDbLibrary;
class IDbPoolLibrary;
class IDbRecord;

// Database selectors.
enum : int {
    eYnDbShared = 0,
    eYnDbUser = 1,
};

typedef std::function<void(IDbRecord*)> YnDbQueryCallback;
// The outcome of a write: the result of its (last) statement, the rows it
// changed (>= 0), -1 when it failed, or eYnDbDropped when it was never
// written (its account's database was closed, or it was given up).
typedef std::function<void(int)> YnDbWriteCallback;
enum : int { eYnDbDropped = -1000 };

struct CYnDbWriteBackTask
{
    enum Kind { eWrite = 0, eQuery = 1, eBarrier = 2 };

    CYnDbStatement sql;
    // A putBatch: its statements in order, in place of sql.
    std::vector<CYnDbStatement> batch;
    int kind = eWrite;
    int database = eYnDbShared;
    int userId = 0;  // the signed-in user when a per-user task was queued
    YnDbQueryCallback callback;
    // Queries: run after the writes of their step instead of before them.
    bool afterWrites = false;
    // Writes and barriers: called on the worker thread once the task is done.
    YnDbWriteCallback done;
    long long lostMark = 0;  // barriers: writes given up before it was queued
    // A single write: run with sql's values when sql changed no row.
    YnDbSqlText fallback;
};

class CYnDbWriteBackMgr : public mycpp::singleton<CYnDbWriteBackMgr>
{
    friend class mycpp::singleton<CYnDbWriteBackMgr>;

public:
    void put(CYnDbStatement sql, int database);
    void putBatch(int database, std::vector<CYnDbStatement> list);
    // Asynchronous: queued, the callback later runs on the worker thread.
    // Synchronous: runs on the calling thread under the database lock; the
    // callback runs before get returns. The callback gets the cursor before
    // its first row and is not called when the query cannot run.
    void get(int database, const CYnDbStatement& sql, bool async, const YnDbQueryCallback& callback);
    // Asynchronous as get's, but the query sees every write queued before it
    // (the worker runs it after its step's writes, not before them). A read
    // that must find what was just received uses it; the caller's thread
    // never waits for the database lock.
    void getAfterWrites(int database, const CYnDbStatement& sql, const YnDbQueryCallback& callback);
    // A batch whose outcome is wanted: done gets the last statement's result.
    void putThen(int database, std::vector<CYnDbStatement> list, YnDbWriteCallback done);
    // sql, and only when it changed no row (an insert that found its key
    // taken), the fallback text with the same values, in the same step. done
    // gets the fallback's result, 0 when it was not needed.
    void putFallback(int database, CYnDbStatement sql, YnDbSqlText fallback, YnDbWriteCallback done);
    // done(1) on the worker thread once every write queued before it for the
    // database is in the file; done(0) when one of them was given up (never
    // for one that merely failed as a statement). A write that waits for
    // space (below) holds it back until it is written.
    void whenWritten(int database, std::function<void(bool)> done);

    // A database file that cannot grow (the disk, or its size limit, is
    // full) does not lose the writes: the step's statements from the first
    // that found no space on are kept, in order, and written again before
    // anything newer, every retry period and at each new write, until there
    // is space. At most kMaxHeldStatements are kept; older ones beyond that
    // are given up (logged). The handler hears when the first write is kept
    // back (true) and when everything kept was written (false), on the
    // worker thread.
    static constexpr size_t kMaxHeldStatements = 200000;
    void setSpaceHandler(std::function<void(bool full)> handler);
    void setRetryPeriod(std::chrono::milliseconds period);
    // Statements kept back for lack of space.
    size_t heldStatements() const { return m_heldCount.load(); }
    // Largest size of every database file opened from now on, in pages (0:
    // no limit of ours). Tests make a disk full with it.
    static void setPageLimit(long long pages);
    static long long pageLimit();

    // Waits until everything queued so far has been run (true) or the time is
    // up (false), or the quit's limit (CYnDbLock::limitWaits) has passed.
    // Used before the per-user database changes hands, and by tests.
    bool flush(std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));
    // While the database of userId is opened and its tables are made (on
    // the calling thread, through the worker), the per-user work of every
    // other thread for that user waits until they are: queued work is held
    // aside and queued behind the tables, in its order; a synchronous read
    // waits (at most the lock's time, and not past the quit's limit).
    // Nothing then meets a table that does not exist yet. The database
    // manager calls them around an opening.
    void beginUserSetup(int userId);
    void endUserSetup();

    // Runs what is still queued, then ends the worker. Later puts are run by
    // the next start().
    void stop();
    void start();
    bool isRunning() const;

    // The database lock (kept by the database manager, beside the files).
    CYnDbLock& lock();
    // How long the worker and the readers wait for the database lock.
    void setLockTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds lockTimeout() const;

    // Counters of the worker's statements, for diagnostics and tests.
    long long failedStatements() const { return m_failed.load(); }
    // Steps the worker could not begin for want of the database lock; it
    // keeps the queue and tries again later, waiting longer each time.
    long long lockFailures() const { return m_lockFailures.load(); }

protected:
    CYnDbWriteBackMgr();
    ~CYnDbWriteBackMgr();

private:
    void enqueue(CYnDbWriteBackTask&& task);
    // A task (or read) of this thread for the database that is being set
    // up, which has to wait for it. Under m_queueMutex.
    bool waitsForSetup(int database, int userId) const;
    void run();
    // Lets a burst that is still being queued make up one step.
    void gather();
    // One step: false when the lock could not be had (queue left as it was).
    bool doWork();
    // An outage of the lock is told once, when it begins and when it ends: a
    // folder that takes no lock file fails every try at once. A reader that
    // waited its whole time for a lock held elsewhere says so each time.
    void lockFailed(int fileError, const CYnDbStatement* read);
    void lockTaken();
    void runQuery(const std::shared_ptr<IDbPoolLibrary>& pool, const CYnDbStatement& sql,
                  const YnDbQueryCallback& callback);
    // results (one per statement) get each statement's result, or eHeld for
    // those kept back for lack of space.
    enum : int { eHeld = -2000 };
    // A write of a database's list: its statement and the text that runs
    // when the statement changed no row (null: none).
    struct Write
    {
        const CYnDbStatement* sql;
        const YnDbSqlText* fallback;
    };
    typedef std::vector<Write> WriteList;
    // A step's lists: per task (in queue order) and per database statement.
    // The worker's own, reused from step to step.
    struct StepLists
    {
        // Entries kept between steps, per list (a step of up to this many
        // tasks asks the heap for nothing; under a megabyte in all).
        static constexpr size_t kKept = 16384;
        static constexpr int kNoOutcome = -0x7fffffff;

        WriteList shared, user;
        std::vector<size_t> first;  // per task: its first statement in its list
        std::vector<char> stale;    // per task: queued for another account
        std::vector<int> sharedResults, userResults;
        std::vector<int> outcome;  // per task: what done is told, or kNoOutcome

        void begin(size_t tasks, size_t sharedWrites, size_t userWrites);
        void end();
    };
    void writeBatch(const std::shared_ptr<IDbPoolLibrary>& pool, const WriteList& list, bool local,
                    std::vector<int>& results);
    // The list in the open transaction without savepoints: false at the first
    // statement that fails or is an upsert changing no row. Statements before
    // *committed were committed to let a waiting reader in.
    bool runPlain(IDbLibrary* conn, CYnDbStatementCache& cache, const WriteList& list, size_t* committed,
                  std::vector<int>& results);
    // Commits the open transaction so that a reader can read the file; false
    // when it could not be committed (the reader then waits for the step),
    // and in write-ahead-log mode, where readers need no commit.
    bool commitForReaders(IDbLibrary* conn, CYnDbStatementCache& cache);
    static bool isWriteAheadLog(IDbLibrary* conn);
    void rewriteAfterFailedCommit(IDbLibrary* conn, CYnDbStatementCache& cache, const WriteList& list,
                                  size_t from, bool local, std::vector<int>& results);
    // *full: it failed because the file could not grow. A write with a
    // fallback gives the fallback's result, 0 when it was not needed.
    int execute(CYnDbStatementCache& cache, const Write& write, bool local, bool inTransaction,
                bool* full = nullptr);
    int execute(CYnDbStatementCache& cache, const CYnDbStatement& sql, const YnDbSqlText* text, bool local,
                bool inTransaction, bool* full);
    // Gives up the oldest kept tasks beyond the bound.
    void trimHeld(std::vector<std::function<void()>>& calls);
    void setFull(bool full, std::vector<std::function<void()>>& calls);
    std::shared_ptr<IDbPoolLibrary> poolFor(int database, int userId) const;

    // Built with the manager: the worker still uses them while the process
    // ends (function statics would be gone by then).
    const CYnDbStatement m_savepoint{L"SAVEPOINT yn_wb"};
    const CYnDbStatement m_rollbackTo{L"ROLLBACK TO yn_wb"};
    const CYnDbStatement m_release{L"RELEASE yn_wb"};

    StepLists m_step;    // worker only
    int m_walStep = -1;  // worker only: the step's database is in WAL mode (1), not (0), unknown (-1)
    std::atomic<int> m_readers{0};
    std::atomic<long long> m_lockTimeoutMs{10000};
    std::atomic<long long> m_failed{0};
    std::atomic<long long> m_lockFailures{0};
    std::atomic<bool> m_lockLost{false};             // an outage of the lock was told
    std::atomic<long long> m_lockFailuresBefore{0};  // m_lockFailures when it began

    // Worker only: tasks kept back for lack of space (with the barriers
    // behind them), in queue order; written before the next step's.
    std::deque<CYnDbWriteBackTask> m_held;
    std::atomic<size_t> m_heldCount{0};
    std::atomic<long long> m_lost{0};  // writes given up (never written)
    bool m_full = false;               // worker only: writes are kept back
    std::atomic<long long> m_retryMs{5000};
    std::function<void(bool)> m_spaceHandler;  // guarded by m_queueMutex

    mutable std::mutex m_queueMutex;
    std::condition_variable m_queueCond;  // work arrived, or stop
    std::condition_variable m_doneCond;   // a step finished
    // Its nodes come from a stock, so a burst is queued into memory that
    // earlier bursts already used.
    typedef std::deque<CYnDbWriteBackTask, CYnDbQueueAllocator<CYnDbWriteBackTask>> Queue;
    Queue m_queue;
    unsigned long long m_queued = 0;  // tasks ever queued
    unsigned long long m_done = 0;    // tasks ever finished (run or dropped)
    bool m_stopping = false;
    std::thread m_thread;
    // The user whose database is being set up (0: none), by which thread,
    // and the other threads' work for it meanwhile.
    int m_setupUser = 0;
    std::thread::id m_setupThread;
    std::deque<CYnDbWriteBackTask> m_setupHeld;
    std::condition_variable m_setupCond;  // the setup ended
};

// Base of every table class. Table objects are small values; most are built
// on the stack for one call.
class CYnDbWriteBack
{
public:
    virtual ~CYnDbWriteBack() = default;
    // True: the table lives in the shared database; false: in the signed-in
    // user's database.
    virtual bool isGlobal() const { return false; }
    int database() const { return isGlobal() ? eYnDbShared : eYnDbUser; }

    void query(const CYnDbStatement& sql, bool async, const YnDbQueryCallback& callback) const;
    void put(CYnDbStatement sql) const;
    void putBatch(std::vector<CYnDbStatement> list) const;

    // Runs creator (which queues the CREATE statements) when the table does not
    // exist yet; nothing when it exists or the database cannot be read.
    // True when the table existed.
    static bool ensureTable(const CYnDbWriteBack& table, const std::wstring& name,
                            const std::function<void()>& creator);
    static void dropTable(const CYnDbWriteBack& table, const std::wstring& name);
    // Compares the stored layout version of tableId (per-user ynVersion, "0.0"
    // when none) with expected: upgrade(text, true) and the new version row
    // when they differ, upgrade(text, false) when equal.
    static void checkVersion(int tableId, const std::wstring& expected,
                             const std::function<void(const std::wstring&, bool)>& upgrade);
};

// True when the first column of the first row is neither 0 nor -1 (the
// existence test every table uses); steps the cursor.
bool ynDbFirstIntIsSet(IDbRecord* record);
// Column readers with defaults; a NULL text reads as the default.
std::wstring ynDbText(IDbRecord* record, const wchar_t* column, const std::wstring& def = std::wstring());
int ynDbInt(IDbRecord* record, const wchar_t* column, int def = 0);
long long ynDbInt64(IDbRecord* record, const wchar_t* column, long long def = 0);
bool ynDbHasColumn(IDbRecord* record, const wchar_t* column);
