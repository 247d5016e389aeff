// What YnDbW adds to a prepared insert and a prepared select, measured side
// by side with the same statements through the raw SQLite API on the same
// database file. Each run keeps one transaction open (a write transaction
// for inserts, a read transaction for selects), so the figures are the
// statements' cost, not the disk's or the file locks'. The database lives in
// a folder of its own under /tmp, removed with its files when the run ends.
// Target: the paired figures (the sides in turns) give the pool's overhead
// per statement at most 20 % over raw SQLite's, the median of the
// repetitions, for the select and the insert; exits 2 when it is missed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "YnDbW.h"

namespace {

constexpr int kRows = 10000;

std::string g_dir;  // the run's own folder, once made

const std::string& dbFile()
{
    static const std::string file = [] {
        char tmpl[] = "/tmp/bench_db.XXXXXX";
        const char* dir = ::mkdtemp(tmpl);
        if (!dir) {
            std::perror("bench_db: mkdtemp");
            std::exit(1);
        }
        g_dir = dir;
        return g_dir + "/bench.db";
    }();
    return file;
}

// Removes the database, its journals and the folder.
void removeFiles()
{
    if (g_dir.empty()) return;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((dbFile() + suffix).c_str());
    ::rmdir(g_dir.c_str());
}

std::wstring wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// The file with the tables both sides use: t_raw and t_pool for inserts,
// s with kRows rows for selects.
void prepareFile()
{
    static bool done = false;
    if (done) return;
    done = true;
    sqlite3* db = nullptr;
    sqlite3_open(dbFile().c_str(), &db);
    sqlite3_exec(db,
                 "create table t_raw(id integer primary key, name text, score real);"
                 "create table t_pool(id integer primary key, name text, score real);"
                 "create table s(id integer primary key, name text, score real);"
                 "begin;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "insert into s values(?, ?, ?)", -1, &st, nullptr);
    for (int i = 0; i < kRows; ++i) {
        sqlite3_bind_int(st, 1, i);
        const std::string name = "name " + std::to_string(i);
        sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 3, i * 0.5);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

struct Pool
{
    Pool()
    {
        prepareFile();
        pool = CreateDbPoolLibrary(L"sqlite");
        pool->open(nullptr, wide(dbFile()).c_str(), nullptr, nullptr, 0, 1, 10);
        db = pool->getConnection();
    }
    ~Pool()
    {
        pool->releaseConnection(&db);
        DestroyDbPoolLibrary(&pool);
    }
    IDbPoolLibrary* pool = nullptr;
    IDbLibrary* db = nullptr;
};

void BM_InsertRaw(benchmark::State& state)
{
    prepareFile();
    sqlite3* db = nullptr;
    sqlite3_open(dbFile().c_str(), &db);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "insert into t_raw(name, score) values(?, ?)", -1, &st, nullptr);
    for (auto _ : state) {
        sqlite3_bind_text(st, 1, "a name of some length", -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 2, 1.5);
        if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError("insert failed");
        benchmark::DoNotOptimize(sqlite3_changes(db));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void BM_InsertPool(benchmark::State& state)
{
    Pool p;
    p.db->begin();
    IDbRecord* rec = p.db->prepare(L"insert into t_pool(name, score) values(?, ?)");
    for (auto _ : state) {
        rec->bind(1, "a name of some length");
        rec->bind(2, 1.5);
        if (p.db->execute(rec) != 1) state.SkipWithError("insert failed");
    }
    p.db->release(&rec);
    p.db->commit();
}

void BM_SelectRaw(benchmark::State& state)
{
    prepareFile();
    sqlite3* db = nullptr;
    sqlite3_open(dbFile().c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "select name, score from s where id = ?", -1, &st, nullptr);
    int id = 0;
    for (auto _ : state) {
        sqlite3_bind_int(st, 1, id);
        if (sqlite3_step(st) != SQLITE_ROW) state.SkipWithError("select failed");
        benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
        benchmark::DoNotOptimize(sqlite3_column_double(st, 1));
        sqlite3_reset(st);
        id = (id + 7919) % kRows;
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void BM_SelectPool(benchmark::State& state)
{
    Pool p;
    p.db->begin();
    IDbRecord* rec = p.db->prepare(L"select name, score from s where id = ?");
    int id = 0;
    for (auto _ : state) {
        rec->bind(1, id);  // resets the statement stepped in the round before
        if (!rec->next()) state.SkipWithError("select failed");
        benchmark::DoNotOptimize(rec->get(0, static_cast<const char*>(nullptr)));
        benchmark::DoNotOptimize(rec->get(1, 0.0));
        id = (id + 7919) % kRows;
    }
    p.db->release(&rec);
    p.db->commit();
}

// Each paired benchmark's overhead per repetition, by name.
std::map<std::string, std::vector<double>> g_overheads;

// The same two sides taken in turns within one run, so that both meet the
// same moment's machine load; the counters give each side's time per
// statement and the pool's overhead in percent.
template <class RawTurn, class PoolTurn>
void paired(benchmark::State& state, const char* name, int perTurn, RawTurn raw, PoolTurn pooled)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration rawTime{}, poolTime{};
    long long turns = 0;
    for (auto _ : state) {
        // Which side goes first turns each time, so neither always meets a
        // cache the other warmed.
        const bool rawFirst = turns % 2 == 0;
        const auto t0 = Clock::now();
        if (rawFirst)
            raw();
        else
            pooled();
        const auto t1 = Clock::now();
        if (rawFirst)
            pooled();
        else
            raw();
        const auto t2 = Clock::now();
        rawTime += rawFirst ? t1 - t0 : t2 - t1;
        poolTime += rawFirst ? t2 - t1 : t1 - t0;
        ++turns;
    }
    const double rawNs = std::chrono::duration<double, std::nano>(rawTime).count() / (turns * perTurn);
    const double poolNs = std::chrono::duration<double, std::nano>(poolTime).count() / (turns * perTurn);
    state.counters["raw_ns"] = rawNs;
    state.counters["pool_ns"] = poolNs;
    state.counters["overhead_pct"] = 100.0 * (poolNs - rawNs) / rawNs;
    g_overheads[name].push_back(100.0 * (poolNs - rawNs) / rawNs);
}

sqlite3* openRaw()
{
    sqlite3* db = nullptr;
    sqlite3_open(dbFile().c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    return db;
}

void BM_SelectPaired(benchmark::State& state)
{
    constexpr int kTurn = 64;
    prepareFile();
    sqlite3* db = openRaw();
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select name, score from s where id = ?", -1, &st, nullptr);
    Pool p;
    p.db->begin();
    IDbRecord* rec = p.db->prepare(L"select name, score from s where id = ?");
    int rawId = 0, poolId = 0;
    paired(
        state, "select", kTurn,
        [&] {
            for (int i = 0; i < kTurn; ++i) {
                sqlite3_bind_int(st, 1, rawId);
                sqlite3_step(st);
                benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
                benchmark::DoNotOptimize(sqlite3_column_double(st, 1));
                sqlite3_reset(st);
                rawId = (rawId + 7919) % kRows;
            }
        },
        [&] {
            for (int i = 0; i < kTurn; ++i) {
                rec->bind(1, poolId);
                rec->next();
                benchmark::DoNotOptimize(rec->get(0, static_cast<const char*>(nullptr)));
                benchmark::DoNotOptimize(rec->get(1, 0.0));
                poolId = (poolId + 7919) % kRows;
            }
        });
    p.db->release(&rec);
    p.db->commit();
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The file has one writer at a time, so the two sides take turns of one
// transaction each; synchronous=OFF on both keeps the commits off the disk.
void BM_InsertPaired(benchmark::State& state)
{
    constexpr int kTurn = 256;
    prepareFile();
    sqlite3* db = openRaw();
    sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "insert into t_raw(name, score) values(?, ?)", -1, &st, nullptr);
    Pool p;
    p.db->execute(L"PRAGMA synchronous=OFF");
    IDbRecord* rec = p.db->prepare(L"insert into t_pool(name, score) values(?, ?)");
    paired(
        state, "insert", kTurn,
        [&] {
            sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
            for (int i = 0; i < kTurn; ++i) {
                sqlite3_bind_text(st, 1, "a name of some length", -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(st, 2, 1.5);
                sqlite3_step(st);
                benchmark::DoNotOptimize(sqlite3_changes(db));
                sqlite3_reset(st);
            }
            if (sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) != SQLITE_OK)
                state.SkipWithError("commit failed");
        },
        [&] {
            p.db->begin();
            for (int i = 0; i < kTurn; ++i) {
                rec->bind(1, "a name of some length");
                rec->bind(2, 1.5);
                benchmark::DoNotOptimize(p.db->execute(rec));
            }
            if (p.db->commit() < 0) state.SkipWithError("commit failed");
        });
    p.db->release(&rec);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

BENCHMARK(BM_SelectPaired)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_InsertPaired)->Repetitions(5)->ReportAggregatesOnly(true);

// Each side alone, one block after the other: the paired figures above are
// the ones to compare.
BENCHMARK(BM_InsertRaw)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_InsertPool)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SelectRaw)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SelectPool)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    removeFiles();
    bool met = true;
    for (const auto& entry : g_overheads) {
        std::vector<double> values = entry.second;
        std::sort(values.begin(), values.end());
        const double median = values[values.size() / 2];
        const bool ok = median <= 20;
        std::printf("%-20s pool overhead %6.1f %% (median of %zu runs; target <= 20 %%) %s\n", entry.first.c_str(),
                    median, values.size(), ok ? "met" : "MISSED");
        met = met && ok;
    }
    if (!g_overheads.empty()) std::printf("%s\n", met ? "all targets met" : "a target was missed");
    return met ? 0 : 2;
}
