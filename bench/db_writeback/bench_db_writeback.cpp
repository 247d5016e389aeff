// 10,000 chat messages and a 5,000-contact list written through the
// write-back worker (one transaction per step; savepoints only for a step in
// which a statement fails), side by side with the same rows inserted by raw
// SQLite in one transaction and in autocommit, in the worker's journal mode
// (write-ahead log). Each run starts on fresh files in a temporary folder.
// The messages are stored with the statements the message table runs on
// both sides: an insert that leaves a stored message alone and, only when it
// stored nothing, the insert that keeps another message under a taken id.
// The *Interleaved figures take the worker and raw SQLite in turns (the
// order turning each round) and give the medians and their ratio of wall
// times (the worker writes on a thread of its own beside the caller, raw
// SQLite on the caller's alone), with the CPU per row of the whole process
// on both sides beside it; the read figures take an idle round and a round
// during a large step in turns.
// Targets: the worker's rate for the messages at least half of raw SQLite's
// in one transaction (ratio of times <= 2; the contacts' is printed beside
// it); during the large step no read goes without its row and the p99 read
// stays within 20 ms (the statement in progress and a reader's 10 ms poll).
// Exits 2 when one is missed.
//
//   HOME=$(mktemp -d) ./bench/bench_db_writeback
#include <YnDbW.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "YnDbContactImpl.h"
#include "YnDbMessage.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"

namespace {

const int kMessages = 10000;
const int kContacts = 5000;
const int kUser = 4242;

std::shared_ptr<_YnImIoMessageText> message(int i)
{
    auto m = std::make_shared<_YnImIoMessageText>();
    m->id = i + 1;
    m->session = 1;
    m->contentType = 1;
    m->fromId = i % 2 ? kUser : 77;
    m->toId = i % 2 ? 77 : kUser;
    m->date = 1700000000 + i;
    m->text = L"message text number " + std::to_wstring(i) + L", with someone's quote";
    return m;
}

std::shared_ptr<_YnUserContact> contact(int i)
{
    auto c = std::make_shared<_YnUserContact>();
    c->id = 100000 + i;
    c->name = L"Student " + std::to_wstring(i);
    c->username = L"student" + std::to_wstring(i);
    c->nickname = L"nick" + std::to_wstring(i);
    c->remark = L"remark";
    c->signature = L"a signature of some length for the row";
    return c;
}

// A fresh per-user database with its tables, in a new temporary folder.
struct Fresh
{
    Fresh()
    {
        CYnDbMgr& mgr = CYnDbMgr::instance();
        mgr.openUserDbAt(0, L"");
        mgr.openShared(QDir(dir.path()).filePath("shared").toStdWString());
        mgr.openUserDbAt(kUser, QDir(dir.path()).filePath("user").toStdWString());
        CYnDbWriteBackMgr::instance().flush();
    }
    QTemporaryDir dir;
};

// Brings the heap and the code of both paths into use once, so that the
// measured runs compare steady work rather than a cold process.
void BM_WarmUp(benchmark::State& state)
{
    for (auto _ : state) {
        Fresh fresh;
        CYnDbMessageImpl table;
        for (int i = 0; i < kMessages; ++i) table.addMessage(message(i));
        CYnDbWriteBackMgr::instance().flush(std::chrono::minutes(5));
    }
}

void BM_WorkerMessages(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Fresh fresh;
        std::vector<std::shared_ptr<_YnImIoMessageText>> rows;
        for (int i = 0; i < kMessages; ++i) rows.push_back(message(i));
        state.ResumeTiming();
        CYnDbMessageImpl table;
        for (const auto& m : rows) table.addMessage(m);
        CYnDbWriteBackMgr::instance().flush(std::chrono::minutes(5));
    }
    state.counters["rows/s"] = benchmark::Counter(kMessages, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_WorkerContacts(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Fresh fresh;
        std::vector<std::shared_ptr<_YnUserContact>> rows;
        for (int i = 0; i < kContacts; ++i) rows.push_back(contact(i));
        state.ResumeTiming();
        CYnDbContactImpl().setItems(-1, rows);
        CYnDbWriteBackMgr::instance().flush(std::chrono::minutes(5));
    }
    state.counters["rows/s"] = benchmark::Counter(kContacts, benchmark::Counter::kIsIterationInvariantRate);
}

// A fresh raw database in the worker's journal mode, with its table.
struct RawFile
{
    RawFile(const char* create)
    {
        sqlite3_open(QDir(dir.path()).filePath("raw.db").toUtf8().constData(), &db);
        sqlite3_exec(db, "PRAGMA busy_timeout=5000; PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, create, nullptr, nullptr, nullptr);
    }
    ~RawFile() { sqlite3_close(db); }
    QTemporaryDir dir;
    sqlite3* db = nullptr;
};

// The rows straight into SQLite with one reused prepared statement; with a
// fallback, a second one that runs for a row only when the first changed
// nothing (both bound alike).
template <typename Bind>
void rawRows(sqlite3* db, const char* insert, int count, bool oneTransaction, Bind bind,
             const char* fallback = nullptr)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_stmt* second = nullptr;
    sqlite3_prepare_v2(db, insert, -1, &st, nullptr);
    if (fallback) sqlite3_prepare_v2(db, fallback, -1, &second, nullptr);
    if (oneTransaction) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
        bind(st, i);
        sqlite3_step(st);
        sqlite3_reset(st);
        if (second && sqlite3_changes(db) == 0) {
            bind(second, i);
            sqlite3_step(second);
            sqlite3_reset(second);
        }
    }
    if (oneTransaction) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(second);
    sqlite3_finalize(st);
}

template <typename Bind>
void rawInsert(benchmark::State& state, const char* create, const char* insert, int count,
               bool oneTransaction, Bind bind, const char* fallback = nullptr)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto file = std::make_unique<RawFile>(create);
        state.ResumeTiming();
        rawRows(file->db, insert, count, oneTransaction, bind, fallback);
        state.PauseTiming();
        file.reset();
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
}

const char* kMessagesCreate =
    "CREATE TABLE ynMessages ([msgId] INTEGER NOT NULL, [type] INTEGER DEFAULT 0, [msgType] INTEGER DEFAULT "
    "0, "
    "[sid] INTEGER DEFAULT 0, [rid] INTEGER DEFAULT 0, [recieveDate] INTEGER DEFAULT 0, [isRead] INTEGER "
    "DEFAULT "
    "0, [payload] TEXT DEFAULT NULL); CREATE UNIQUE INDEX idx_message ON ynMessages (msgId, type, sid, rid)";
// The statements the message table runs for each message: an insert that
// leaves a stored message alone, and, only when it stored nothing, the insert
// that keeps another message under a taken id beside it.
const char* kMessagesInsert =
    "INSERT OR IGNORE INTO ynMessages(msgId,type,msgType,sid,rid,recieveDate,isRead,payload)"
    "VALUES(?,?,?,?,?,?,?,?)";
const char* kMessagesKeepBoth =
    "INSERT INTO ynMessages(msgId,type,msgType,sid,rid,recieveDate,isRead,payload) "
    "SELECT MIN(0,(SELECT IFNULL(MIN(msgId),0) FROM ynMessages))-1,?2,?3,?4,?5,?6,?7,?8 "
    "WHERE EXISTS(SELECT 1 FROM ynMessages WHERE msgId=?1 AND type=?2 AND sid=?4 AND rid=?5 AND "
    "NOT (msgType=?3 AND recieveDate=?6 AND (msgType<>1 OR payload IS ?8))) "
    "AND NOT EXISTS(SELECT 1 FROM ynMessages WHERE msgId<0 AND type=?2 AND sid=?4 AND rid=?5 AND "
    "msgType=?3 AND recieveDate=?6 AND (msgType<>1 OR payload IS ?8))";
const char* kContactsCreate =
    "CREATE TABLE ynContactItem ([userId] INTEGER DEFAULT -1 NOT NULL, [groupId] INTEGER DEFAULT -1 NOT "
    "NULL, "
    "[avatarId] INTEGER DEFAULT 0, [inviteId] INTEGER DEFAULT 0, [role] INTEGER DEFAULT 0, [gender] INTEGER "
    "DEFAULT 0, [name] TEXT, [username] TEXT, [nickname] TEXT, [remark] TEXT, [signature] TEXT, [registerDt] "
    "INTEGER DEFAULT 0); CREATE UNIQUE INDEX idx_contact_item ON ynContactItem (groupId, userId)";
const char* kContactsInsert =
    "INSERT OR REPLACE INTO "
    "ynContactItem(userId,groupId,avatarId,inviteId,role,gender,name,username,nickname,"
    "remark,signature,registerDt)VALUES(?,?,?,?,?,?,?,?,?,?,?,?)";

void bindMessage(sqlite3_stmt* st, int i)
{
    const std::string text = "message text number " + std::to_string(i) + ", with someone's quote";
    sqlite3_bind_int(st, 1, i + 1);
    sqlite3_bind_int(st, 2, 1);
    sqlite3_bind_int(st, 3, 1);
    sqlite3_bind_int(st, 4, i % 2 ? kUser : 77);
    sqlite3_bind_int(st, 5, i % 2 ? 77 : kUser);
    sqlite3_bind_int(st, 6, 1700000000 + i);
    sqlite3_bind_int(st, 7, 0);
    sqlite3_bind_text(st, 8, text.c_str(), -1, SQLITE_TRANSIENT);
}

void bindContact(sqlite3_stmt* st, int i)
{
    const std::string n = std::to_string(i);
    sqlite3_bind_int(st, 1, 100000 + i);
    sqlite3_bind_int(st, 2, -1);
    for (int k = 3; k <= 6; ++k) sqlite3_bind_int(st, k, 0);
    sqlite3_bind_text(st, 7, ("Student " + n).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 8, ("student" + n).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 9, ("nick" + n).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 10, "remark", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 11, "a signature of some length for the row", -1, SQLITE_STATIC);
    sqlite3_bind_int64(st, 12, 0);
}

void BM_RawMessagesOneTransaction(benchmark::State& state)
{
    rawInsert(state, kMessagesCreate, kMessagesInsert, kMessages, true, bindMessage, kMessagesKeepBoth);
}
void BM_RawMessagesAutocommit(benchmark::State& state)
{
    rawInsert(state, kMessagesCreate, kMessagesInsert, kMessages, false, bindMessage, kMessagesKeepBoth);
}
void BM_RawContactsOneTransaction(benchmark::State& state)
{
    rawInsert(state, kContactsCreate, kContactsInsert, kContacts, true, bindContact);
}
void BM_RawContactsAutocommit(benchmark::State& state)
{
    rawInsert(state, kContactsCreate, kContactsInsert, kContacts, false, bindContact);
}

using lcbench::median;

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

constexpr int kRounds = 7;

// What the targets are checked on, filled by the benchmarks that ran.
struct Outcome
{
    double messagesRatio = -1, contactsRatio = -1;  // worker / raw, times
    // CPU per row of the whole process, microseconds: worker, raw.
    double messagesCpuUs[2] = {-1, -1}, contactsCpuUs[2] = {-1, -1};
    double busyP99Us = -1;
    int missedReads = -1;
} g_outcome;

// What one side's timed run took: wall time and the CPU time of the whole
// process (every thread), both in milliseconds.
struct Took
{
    double wallMs = 0, cpuMs = 0;
};

// Starts both clocks at once; `took()` reads them.
class Stopwatch
{
public:
    Took took() const { return {msSince(m_wall), (lcbench::ownCpuSeconds() - m_cpu) * 1000}; }

private:
    std::chrono::steady_clock::time_point m_wall = std::chrono::steady_clock::now();
    double m_cpu = lcbench::ownCpuSeconds();
};

// The worker's write and raw SQLite's one transaction of the same rows in
// turns, each on fresh files; `worker` and `raw` return what they took. The
// ratio is of wall times: the worker runs on a thread of its own beside the
// caller, raw SQLite on the caller's alone, so the CPU per row of both sides
// (every thread of the process) is printed beside it.
template <typename Worker, typename Raw>
double interleaved(benchmark::State& state, int rows, double (&cpuUs)[2], Worker worker, Raw raw)
{
    std::vector<double> ours, theirs, oursCpu, theirsCpu;
    auto add = [](std::vector<double>& wall, std::vector<double>& cpu, const Took& t) {
        wall.push_back(t.wallMs);
        cpu.push_back(t.cpuMs);
    };
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            if (r % 2 == 0) {
                add(ours, oursCpu, worker());
                add(theirs, theirsCpu, raw());
            } else {
                add(theirs, theirsCpu, raw());
                add(ours, oursCpu, worker());
            }
        }
    }
    state.counters["worker_ms"] = median(ours);
    state.counters["raw_ms"] = median(theirs);
    const double ratio = median(theirs) > 0 ? median(ours) / median(theirs) : 0;
    state.counters["ratio"] = ratio;
    state.counters["rate_ratio"] = ratio > 0 ? 1 / ratio : 0;
    const double oursUs = median(oursCpu) * 1000 / rows;
    const double theirsUs = median(theirsCpu) * 1000 / rows;
    state.counters["worker_cpu_us_per_row"] = oursUs;
    state.counters["raw_cpu_us_per_row"] = theirsUs;
    state.counters["cpu_ratio"] = theirsUs > 0 ? oursUs / theirsUs : 0;
    cpuUs[0] = oursUs;
    cpuUs[1] = theirsUs;
    return ratio;
}

void BM_MessagesInterleaved(benchmark::State& state)
{
    g_outcome.messagesRatio = interleaved(
        state, kMessages, g_outcome.messagesCpuUs,
        [] {
            Fresh fresh;
            std::vector<std::shared_ptr<_YnImIoMessageText>> rows;
            for (int i = 0; i < kMessages; ++i) rows.push_back(message(i));
            const Stopwatch watch;
            CYnDbMessageImpl table;
            for (const auto& m : rows) table.addMessage(m);
            CYnDbWriteBackMgr::instance().flush(std::chrono::minutes(5));
            return watch.took();
        },
        [] {
            RawFile file(kMessagesCreate);
            const Stopwatch watch;
            rawRows(file.db, kMessagesInsert, kMessages, true, bindMessage, kMessagesKeepBoth);
            return watch.took();
        });
}

void BM_ContactsInterleaved(benchmark::State& state)
{
    g_outcome.contactsRatio = interleaved(
        state, kContacts, g_outcome.contactsCpuUs,
        [] {
            Fresh fresh;
            std::vector<std::shared_ptr<_YnUserContact>> rows;
            for (int i = 0; i < kContacts; ++i) rows.push_back(contact(i));
            const Stopwatch watch;
            CYnDbContactImpl().setItems(-1, rows);
            CYnDbWriteBackMgr::instance().flush(std::chrono::minutes(5));
            return watch.took();
        },
        [] {
            RawFile file(kContactsCreate);
            const Stopwatch watch;
            rawRows(file.db, kContactsInsert, kContacts, true, bindContact);
            return watch.took();
        });
}

// ---- a synchronous read on the UI thread while the worker writes ----

constexpr int kLargeStep = 200000;

// One read of a contact by its key, as a window asks for it, timed.
double timedRead(int i)
{
    const auto t0 = std::chrono::steady_clock::now();
    bool found = false;
    CYnDbWriteBackMgr::instance().get(
        eYnDbUser,
        CYnDbStatement(L"SELECT * FROM ynContactItem WHERE groupId=-1 AND userId=?",
                       {100000 + i % kContacts}),
        false, [&](IDbRecord* record) { found = record->next(); });
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    return found ? us : -1;
}

std::vector<CYnDbStatement> largeStep()
{
    std::vector<CYnDbStatement> rows;
    rows.reserve(kLargeStep);
    for (int i = 0; i < kLargeStep; ++i) {
        rows.emplace_back(
            L"INSERT OR REPLACE INTO ynMessages(msgId,type,msgType,sid,rid,recieveDate,isRead,payload)"
            L"VALUES(?,1,1,?,?,?,0,?)",
            std::initializer_list<CYnDbParam>{i + 1, i % 2 ? kUser : 77, i % 2 ? 77 : kUser, 1700000000 + i,
                                              L"message text number " + std::to_wstring(i)});
    }
    return rows;
}

struct ReadFigures
{
    std::vector<double> latencyUs;
    double stepSeconds = 0;
    int missed = 0;
};

// Reads every 2 ms (a UI thread between frames): on an idle database, or
// while the worker writes one step of 200,000 rows.
ReadFigures readLoop(bool withStep)
{
    Fresh fresh;
    CYnDbContactImpl().setItems(-1, [] {
        std::vector<std::shared_ptr<_YnUserContact>> rows;
        for (int i = 0; i < kContacts; ++i) rows.push_back(contact(i));
        return rows;
    }());
    CYnDbWriteBackMgr& worker = CYnDbWriteBackMgr::instance();
    worker.flush(std::chrono::minutes(5));
    ReadFigures f;
    const auto t0 = std::chrono::steady_clock::now();
    if (withStep) worker.putBatch(eYnDbUser, largeStep());
    for (int i = 0; withStep ? !worker.flush(std::chrono::milliseconds(0)) : i < 1000; ++i) {
        const double us = timedRead(i);
        if (us < 0)
            ++f.missed;
        else
            f.latencyUs.push_back(us);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    f.stepSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return f;
}

// Idle rounds and rounds during a large step, in turns; the reads of each
// kind pooled.
void BM_ReadDuringLargeStep(benchmark::State& state)
{
    constexpr int kReadRounds = 3;
    ReadFigures idle, busy;
    auto add = [](ReadFigures& to, const ReadFigures& f) {
        to.latencyUs.insert(to.latencyUs.end(), f.latencyUs.begin(), f.latencyUs.end());
        to.missed += f.missed;
        to.stepSeconds += f.stepSeconds;
    };
    for (auto _ : state) {
        for (int r = 0; r < kReadRounds; ++r) {
            if (r % 2 == 0) {
                add(idle, readLoop(false));
                add(busy, readLoop(true));
            } else {
                add(busy, readLoop(true));
                add(idle, readLoop(false));
            }
        }
    }
    const double p50 = lcbench::percentile(busy.latencyUs, 0.5);
    const double p99 = lcbench::percentile(busy.latencyUs, 0.99);
    const double idle50 = lcbench::percentile(idle.latencyUs, 0.5);
    const double idle99 = lcbench::percentile(idle.latencyUs, 0.99);
    state.counters["reads"] = double(busy.latencyUs.size());
    state.counters["missed"] = busy.missed + idle.missed;
    state.counters["step_s"] = busy.stepSeconds / kReadRounds;
    state.counters["idle_p50_us"] = idle50;
    state.counters["idle_p99_us"] = idle99;
    state.counters["p50_us"] = p50;
    state.counters["p99_us"] = p99;
    state.counters["p50_ratio_to_idle"] = idle50 > 0 ? p50 / idle50 : 0;
    state.counters["p99_ratio_to_idle"] = idle99 > 0 ? p99 / idle99 : 0;
    g_outcome.busyP99Us = p99;
    g_outcome.missedReads = busy.missed + idle.missed;
}

// The same step with nobody reading, for what the readers cost it.
void BM_LargeStepAlone(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Fresh fresh;
        std::vector<CYnDbStatement> rows = largeStep();
        state.ResumeTiming();
        CYnDbWriteBackMgr::instance().putBatch(eYnDbUser, std::move(rows));
        CYnDbWriteBackMgr::instance().flush(std::chrono::minutes(5));
    }
}

}  // namespace

BENCHMARK(BM_WarmUp)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WorkerMessages)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawMessagesOneTransaction)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawMessagesAutocommit)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WorkerContacts)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawContactsOneTransaction)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawContactsAutocommit)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MessagesInterleaved)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ContactsInterleaved)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadDuringLargeStep)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargeStepAlone)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool met = true;
    auto check = [&](const char* what, double value, bool ok, const char* target) {
        if (value < 0) return;  // not run
        std::printf("%-34s %10.2f  target %s  %s\n", what, value, target, ok ? "met" : "MISSED");
        met = met && ok;
    };
    const Outcome& o = g_outcome;
    check("messages: worker rate / raw rate", o.messagesRatio > 0 ? 1 / o.messagesRatio : -1,
          o.messagesRatio > 0 && o.messagesRatio <= 2, ">= 0.5");
    // The rates are of wall time, with the worker's thread beside the
    // caller's against raw SQLite on one: what each side costs the machine.
    auto cpu = [](const char* what, const double(&us)[2]) {
        if (us[0] < 0 || us[1] <= 0) return;
        std::printf("%-34s %10.2f  (worker %.2f us, raw %.2f us a row; no target)\n", what, us[0] / us[1],
                    us[0], us[1]);
    };
    cpu("messages: CPU a row, worker / raw", o.messagesCpuUs);
    if (o.contactsRatio > 0)
        std::printf("%-34s %10.2f  (no target)\n", "contacts: worker rate / raw rate", 1 / o.contactsRatio);
    cpu("contacts: CPU a row, worker / raw", o.contactsCpuUs);
    check("reads during a large step: p99 ms", o.busyP99Us >= 0 ? o.busyP99Us / 1000 : -1,
          o.busyP99Us <= 20000, "<= 20");
    check("reads without their row", o.missedReads, o.missedReads == 0, "0");
    std::printf("%s\n", met ? "all targets met" : "a target was missed");
    return met ? 0 : 2;
}
