// Logging cost side by side: YnLogW and spdlog's asynchronous logger, each
// with one file sink that is flushed after every line.
//
// (a) the time one log call takes on the caller's thread: the median over a
//     million calls, made from 1 and from 4 threads (the writer works on
//     its own thread, so this figure leaves the writer's work out);
// (b) the fair figure: CPU time of the whole process (callers and writer)
//     per line, from the first call until the last line is in the file,
//     from 1, 4 and 8 threads;
// (c) the time from a call to its line in the file (p50, p99), at a steady
//     10,000 lines a second from one thread, seen by a reader that follows
//     the file (inotify);
// (d) lines per second reaching the file.
// Each pair runs in turns, YnLogW, spdlog, spdlog, YnLogW (the CPU per line
// and the call-to-file latency four times each, the others twice). A table
// of YnLogW / spdlog ratios of the medians closes the run; it exits 2 when a
// target is missed (call-to-file p50 <= 2x, CPU per line <= 1x). The log
// files (gigabytes) are deleted at the end.
//
// Both get the same queue bound (a million messages) and a warm-up round, so
// neither pays for first-time allocation in the measured round.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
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

// Set when a run's lines did not all reach the file: its figures mean nothing.
std::atomic<bool> g_linesMissing{false};

// Waits until the file holds `size` bytes. A file that stops growing short of
// it (lines lost on the way) ends the wait after 10 s without growth.
void waitForSize(const std::string& path, long long size)
{
    long long last = -1;
    auto grew = Clock::now();
    for (;;) {
        const long long now = fileSize(path);
        if (now >= size) return;
        if (now != last) {
            last = now;
            grew = Clock::now();
        } else if (Clock::now() - grew > std::chrono::seconds(10)) {
            std::fprintf(stderr, "%s: %lld bytes short of the %lld expected, lines lost\n", path.c_str(),
                         size - now, size);
            g_linesMissing = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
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
    void stamped(long long ns) { YNLOG_NOTICE("bench.cpp") << "stamp t=" << ns << " ."; }
    static const char* name() { return "YnLogW"; }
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
    void stamped(long long ns) { logger->info("stamp t={} .", ns); }
    static const char* name() { return "spdlog"; }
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

// Figures kept for the closing table of ratios: figure name -> side -> value.
std::map<std::string, std::map<std::string, double>>& figures()
{
    static std::map<std::string, std::map<std::string, double>> f;
    return f;
}

// Every run's value of a figure; the table shows their median.
void note(const std::string& figure, const std::string& side, double value)
{
    static std::map<std::string, std::map<std::string, std::vector<double>>> all;
    std::vector<double>& v = all[figure][side];
    v.push_back(value);
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    figures()[figure][side] = sorted[(sorted.size() - 1) / 2];
}

using lcbench::ownCpuSeconds;

// The fair figure: the CPU of every thread of the process (callers and the
// writer) per line, until the last line is in the file.
template <class Side>
void BM_ProcessCpuPerLine(benchmark::State& state)
{
    Side& s = side<Side>();
    const int threads = static_cast<int>(state.range(0));
    const std::string path = s.file();
    callMedianNs(s, threads);  // warm-up
    s.drain();
    double perLineUs = 0;
    for (auto _ : state) {
        // One line first, to learn the line length (all lines are equally long).
        long long before = fileSize(path);
        s.call(0);
        waitForSize(path, before + 1);
        s.drain();
        const long long lineSize = fileSize(path) - before;
        before = fileSize(path);
        const double cpu0 = ownCpuSeconds();
        const int each = kCalls / threads;
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (int i = 0; i < each; ++i) s.call(i);
            });
        for (auto& th : pool) th.join();
        waitForSize(path, before + lineSize * each * threads);
        perLineUs = (ownCpuSeconds() - cpu0) * 1e6 / (double(each) * threads);
    }
    state.counters["cpu_us_per_line"] = perLineUs;
    note("CPU per line, " + std::to_string(threads) + " thread(s)", Side::name(), perLineUs);
}

// Follows a growing file and hands each complete new line to `onLine`.
class FileFollower
{
public:
    FileFollower(const std::string& path, std::function<void(const std::string&)> onLine)
        : m_onLine(std::move(onLine))
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd >= 0) ::lseek(m_fd, 0, SEEK_END);
        m_watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (m_watch >= 0) ::inotify_add_watch(m_watch, path.c_str(), IN_MODIFY);
        m_thread = std::thread([this] { run(); });
    }
    ~FileFollower()
    {
        m_stop = true;
        m_thread.join();
        if (m_fd >= 0) ::close(m_fd);
        if (m_watch >= 0) ::close(m_watch);
    }

private:
    void run()
    {
        std::string pending;
        char buffer[65536];
        while (!m_stop) {
            const ssize_t n = m_fd >= 0 ? ::read(m_fd, buffer, sizeof(buffer)) : -1;
            if (n > 0) {
                pending.append(buffer, size_t(n));
                size_t end;
                while ((end = pending.find('\n')) != std::string::npos) {
                    m_onLine(pending.substr(0, end));
                    pending.erase(0, end + 1);
                }
                continue;
            }
            pollfd p{m_watch, POLLIN, 0};
            ::poll(&p, 1, 50);
            char events[4096];
            while (m_watch >= 0 && ::read(m_watch, events, sizeof(events)) > 0) {
            }
        }
    }

    std::function<void(const std::string&)> m_onLine;
    int m_fd = -1;
    int m_watch = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// From a call to its line in the file, at a steady rate below what either
// writer can take, so the figure is the latency and not a queue.
template <class Side>
void BM_CallToFile(benchmark::State& state)
{
    Side& s = side<Side>();
    const std::string path = s.file();
    constexpr int kLines = 20000;
    constexpr auto kGap = std::chrono::microseconds(100);
    s.call(0);
    s.drain();
    std::vector<double> latencyUs;
    for (auto _ : state) {
        std::mutex lock;
        std::vector<double> seen;
        seen.reserve(kLines);
        {
            FileFollower follower(path, [&](const std::string& line) {
                const auto now = Clock::now().time_since_epoch();
                const size_t at = line.find("stamp t=");
                if (at == std::string::npos) return;
                const long long t = std::atoll(line.c_str() + at + 8);
                std::lock_guard<std::mutex> guard(lock);
                seen.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() - t) /
                               1e3);
            });
            auto next = Clock::now();
            for (int i = 0; i < kLines; ++i) {
                next += kGap;
                while (Clock::now() < next) {
                }
                s.stamped(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
                        .count());
            }
            s.drain();
            for (int i = 0; i < 500; ++i) {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    if (seen.size() >= size_t(kLines)) break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        latencyUs = seen;
    }
    const double p50 = lcbench::percentile(latencyUs, 0.5);
    const double p99 = lcbench::percentile(latencyUs, 0.99);
    state.counters["p50_us"] = p50;
    state.counters["p99_us"] = p99;
    state.counters["lines_seen"] = double(latencyUs.size());
    note("call to file p50 (us)", Side::name(), p50);
    note("call to file p99 (us)", Side::name(), p99);
}

// Each pair runs twice, in the order YnLogW, spdlog, spdlog, YnLogW, so
// that neither side always meets the machine's load first; the table shows
// the median of a side's runs.
BENCHMARK_TEMPLATE(BM_CallerCost, YnSide)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CallerCost, SpdSide)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CallerCost, SpdSide)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CallerCost, YnSide)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_LinesToFile, YnSide)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_LinesToFile, SpdSide)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_LinesToFile, SpdSide)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_LinesToFile, YnSide)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// The CPU runs, too, swing by a fifth from one run to the next on a busy
// machine: four of each.
#define LC_CPU_PER_LINE(Side)                      \
    BENCHMARK_TEMPLATE(BM_ProcessCpuPerLine, Side) \
        ->Arg(1)                                   \
        ->Arg(4)                                   \
        ->Arg(8)                                   \
        ->Iterations(1)                            \
        ->Unit(benchmark::kMillisecond)
LC_CPU_PER_LINE(YnSide);
LC_CPU_PER_LINE(SpdSide);
LC_CPU_PER_LINE(SpdSide);
LC_CPU_PER_LINE(YnSide);
LC_CPU_PER_LINE(YnSide);
LC_CPU_PER_LINE(SpdSide);
LC_CPU_PER_LINE(SpdSide);
LC_CPU_PER_LINE(YnSide);
// The latency runs are short (2 s) and a busy machine moves them by an order
// of magnitude from one run to the next: four of each, the pairs in turns.
BENCHMARK_TEMPLATE(BM_CallToFile, YnSide)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CallToFile, SpdSide)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CallToFile, SpdSide)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CallToFile, YnSide)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CallToFile, YnSide)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CallToFile, SpdSide)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CallToFile, SpdSide)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CallToFile, YnSide)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Targets: call-to-file p50 at most 2x spdlog's, CPU per line at most
    // spdlog's.
    bool met = true;
    if (!figures().empty()) {
        std::printf("\n%-34s %12s %12s %8s %8s\n", "figure (median of runs)", "YnLogW", "spdlog", "ratio",
                    "target");
        for (const auto& f : figures()) {
            const auto yn = f.second.find("YnLogW");
            const auto spd = f.second.find("spdlog");
            if (yn == f.second.end() || spd == f.second.end()) continue;
            const double ratio = spd->second > 0 ? yn->second / spd->second : 0.0;
            double target = 0;
            if (f.first == "call to file p50 (us)") target = 2.0;
            if (f.first.rfind("CPU per line", 0) == 0) target = 1.0;
            const bool missed = target > 0 && ratio > target;
            met = met && !missed;
            std::printf("%-34s %12.3f %12.3f %8.3f", f.first.c_str(), yn->second, spd->second, ratio);
            if (target > 0) std::printf(" %8.1f%s", target, missed ? "  (missed)" : "");
            std::printf("\n");
        }
        std::printf("targets %s\n", met ? "met" : "NOT met");
    }
    // The runs leave gigabytes of log lines behind.
    spdlog::shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(benchDir(), ignored);
    if (g_linesMissing) {
        std::printf("a run lost lines on the way to the file: its figures do not count\n");
        return 1;
    }
    return met ? 0 : 2;
}
