// Logging cost side by side: YnLogW and spdlog's asynchronous logger, each
// with one file sink that is flushed after every line.
//
// (a) the time one log call takes on the caller's thread: the median over a
//     million calls, made from 1 and from 4 threads;
// (b) lines per second reaching the file (from the first call until the
//     last line is in the file).
//
// Both get the same queue bound (a million messages) and a warm-up round, so
// neither pays for first-time allocation in the measured round.
#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "YnLog.h"
#include "logInstance.h"

namespace {

constexpr int kCalls = 1000000;
constexpr int kQueue = 1000000;
using Clock = std::chrono::steady_clock;

std::string benchDir()
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/bench_log.XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

long long fileSize(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

void waitForSize(const std::string& path, long long size)
{
    while (fileSize(path) < size) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// ---- the two loggers, set up alike ----

struct YnSide
{
    YnSide()
    {
        ILogLibrary* log = GetLogLibrary();
        log->setConsoleOutput(false);
        log->setFilter(0, ILogLibrary::LEVEL_ALL, ILogLibrary::FORMAT_TIME | ILogLibrary::FORMAT_LEVEL);
        log->setSizeMode(0, 0);  // one file per day: no rotation during the run
        const std::string narrow = benchDir();
        const std::wstring dir(narrow.begin(), narrow.end());
        log->setPath(dir.c_str(), L"ynlog", L"log");
    }
    void call(int i) { YNLOG_NOTICE("bench.cpp") << "message " << (1000000 + i); }
    void drain()
    {
        auto* instance = static_cast<logInstance*>(GetLogLibrary());
        while (instance->inUse() > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::string file()
    {
        const std::string path = benchDir();
        // The writer names the file after today's date.
        const std::time_t now = std::time(nullptr);
        char date[16];
        std::strftime(date, sizeof(date), "%Y-%m-%d", std::localtime(&now));
        return path + "/ynlog." + date + "_000.log";
    }
};

struct SpdSide
{
    SpdSide()
    {
        spdlog::init_thread_pool(kQueue, 1);
        logger = spdlog::create_async<spdlog::sinks::basic_file_sink_mt>("bench", file());
        logger->set_pattern("%Y-%m-%d %H:%M:%S [%l] : %v");
        logger->set_level(spdlog::level::trace);
        logger->flush_on(spdlog::level::trace);
    }
    void call(int i) { logger->info("message {}", 1000000 + i); }
    void drain()
    {
        while (spdlog::thread_pool()->queue_size() > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string file() { return benchDir() + "/spdlog.log"; }

    std::shared_ptr<spdlog::logger> logger;
};

template <class Side>
Side& side()
{
    static Side s;
    return s;
}

// The timer's own cost, to take off the raw figures.
double timerMedianNs()
{
    std::vector<long long> d(100000);
    for (auto& x : d) {
        const auto t0 = Clock::now();
        const auto t1 = Clock::now();
        x = std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count();
    }
    std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
    return static_cast<double>(d[d.size() / 2]);
}

template <class Side>
double callMedianNs(Side& s, int threads)
{
    const int each = kCalls / threads;
    std::vector<std::vector<long long>> times(threads, std::vector<long long>(each));
    std::atomic<int> ready{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            ++ready;
            while (ready.load() < threads) {
            }
            auto& mine = times[t];
            for (int i = 0; i < each; ++i) {
                const auto t0 = Clock::now();
                s.call(i);
                const auto t1 = Clock::now();
                mine[i] = std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count();
            }
        });
    for (auto& th : pool) th.join();
    std::vector<long long> all;
    all.reserve(kCalls);
    for (auto& v : times) all.insert(all.end(), v.begin(), v.end());
    std::nth_element(all.begin(), all.begin() + all.size() / 2, all.end());
    return static_cast<double>(all[all.size() / 2]);
}

template <class Side>
void BM_CallerCost(benchmark::State& state)
{
    Side& s = side<Side>();
    const int threads = static_cast<int>(state.range(0));
    const double timer = timerMedianNs();
    // Warm-up: queues, pools and the file reach their working size.
    callMedianNs(s, threads);
    s.drain();
    double median = 0;
    for (auto _ : state) {
        median = callMedianNs(s, threads);
        state.PauseTiming();
        s.drain();
        state.ResumeTiming();
    }
    state.counters["median_ns"] = median - timer;
    state.counters["median_raw_ns"] = median;
}

template <class Side>
void BM_LinesToFile(benchmark::State& state)
{
    Side& s = side<Side>();
    const std::string path = s.file();
    double rate = 0;
    // Warm-up, as for the call cost.
    for (int i = 0; i < kCalls; ++i) s.call(i);
    s.drain();
    for (auto _ : state) {
        s.drain();
        // One line first, to learn the line length (all lines are equally long).
        long long before = fileSize(path);
        s.call(0);
        waitForSize(path, before + 1);
        s.drain();
        const long long lineSize = fileSize(path) - before;
        before = fileSize(path);
        const auto start = Clock::now();
        for (int i = 0; i < kCalls; ++i) s.call(i);
        waitForSize(path, before + lineSize * kCalls);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        rate = kCalls / seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["lines_per_s"] = rate;
}

BENCHMARK_TEMPLATE(BM_CallerCost, YnSide)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CallerCost, SpdSide)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_LinesToFile, YnSide)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_LinesToFile, SpdSide)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
