// The cost of the request manager over raw libcurl.
//
// Both sides send the member-view request (GET with the session cookie and
// the user agent) to a small multi-threaded server on loopback
// (bench_http_server, one thread per kept-alive connection), which answers
// far faster than either client asks, so the clients' own cost shows. Each
// iteration runs both sides at the same concurrency:
//   manager  requests through CYnHttpMgr, each new one from the previous
//            one's callback; the dispatcher reads the reply (JSON);
//   raw      as many threads (started once and kept, as the manager keeps
//            its workers), each with its own easy handle, performing the
//            same request back to back and parsing the same JSON.
// Arguments: requests in flight (1, or one per worker of the manager), and
// whether both processes run on one CPU (see OneCpu; only with one in
// flight). One in flight is measured both ways: both processes on one CPU;
// and the server where the scheduler puts it, the client on one CPU per
// pair of batches (the same for both sides, the next one for the next pair).
// Counters per side: requests per second, CPU time of the whole process per
// request, latency p50/p99; and the manager's ratios to raw.
//
// The managers are built before main and keep their files in the Documents
// folder, so the program first runs itself again with HOME in a temporary
// folder.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <dirent.h>
#include <json/json.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "YnHttpMgr.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRequestsPerIteration = 4000;
int g_port = 0;
const std::wstring kToken = L"0123456789abcdef0123456789abcdef";
const std::wstring kUserAgent = L"LiveClass/3.0 (Windows; bench) DeroVovero/3.2.0";

pid_t g_serverPid = 0;

// Every thread of process `pid` (now: threads it starts later inherit the
// mask of the thread that starts them) on the CPUs of `set`.
void placeThreads(pid_t pid, const cpu_set_t& set)
{
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(dir.c_str());
    if (!tasks) return;
    while (dirent* entry = readdir(tasks)) {
        const int tid = std::atoi(entry->d_name);
        if (tid > 0) sched_setaffinity(tid, sizeof(set), &set);
    }
    closedir(tasks);
}

cpu_set_t cpuSetOf(const std::vector<int>& cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus) CPU_SET(cpu, &set);
    return set;
}

// With one request in flight, the client and the server take turns: where
// the scheduler puts the pair (one CPU, two, which two) decided the CPU per
// request of each side by a fifth from run to run, whatever the code. For
// that figure both processes run on one CPU, the same for both sides; the
// CPUs they had are given back afterwards.
class OneCpu
{
public:
    OneCpu()
    {
        const std::vector<int> cpus = lcbench::allowedCpus();
        if (cpus.empty()) return;
        m_all = cpuSetOf(cpus);
        const cpu_set_t one = cpuSetOf({cpus.back()});
        placeThreads(getpid(), one);
        if (g_serverPid > 0) placeThreads(g_serverPid, one);
        m_placed = true;
    }
    ~OneCpu()
    {
        if (!m_placed) return;
        placeThreads(getpid(), m_all);
        if (g_serverPid > 0) placeThreads(g_serverPid, m_all);
    }
    OneCpu(const OneCpu&) = delete;
    OneCpu& operator=(const OneCpu&) = delete;

private:
    cpu_set_t m_all;
    bool m_placed = false;
};

int workerCount()
{
    return static_cast<int>(CYnHttpMgr::instance().queueLengths().size());
}

using lcbench::ownCpuSeconds;
using lcbench::percentile;

// Context switches of the whole process so far (a request handed between
// threads costs two).
long long switches()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_nvcsw + use.ru_nivcsw;
}

struct Batch
{
    double seconds = 0;
    double cpuSeconds = 0;
    long long switches = 0;
    std::vector<double> latencyUs;
    long long failed = 0;
};

// Times `run`: wall clock, the process's CPU time and context switches.
template <class Run>
Batch measured(Run run)
{
    const double cpu0 = ownCpuSeconds();
    const long long switches0 = switches();
    const auto start = Clock::now();
    run();
    Batch b;
    b.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    b.cpuSeconds = ownCpuSeconds() - cpu0;
    b.switches = switches() - switches0;
    return b;
}

// The manager side's own bookkeeping (the next request, the latency, the
// count). Each callback carries only the batch and its request's index: a
// closure that small lives inside the std::function, so passing it on
// allocates nothing, as the raw side's bookkeeping (locals of its loop)
// allocates nothing. What the manager does with a callback is its own cost.
class ManagerRequests
{
public:
    explicit ManagerRequests(int inFlight) : m_inFlight(inFlight) {}

    // kRequestsPerIteration member-view requests through the manager,
    // keeping inFlight of them queued or running at any time.
    Batch run()
    {
        Batch b = measured([&] {
            for (int i = 0; i < m_inFlight; ++i) issue();
            std::unique_lock<std::mutex> guard(m_lock);
            m_done.wait(guard, [&] { return m_finished.load() == kRequestsPerIteration; });
        });
        b.latencyUs = std::move(m_latency);
        b.failed = m_failed.load();
        return b;
    }

private:
    void issue()
    {
        const int index = m_started.fetch_add(1);
        if (index >= kRequestsPerIteration) return;
        m_start[size_t(index)] = Clock::now();
        CYnHttpMgr::instance().request(
            eHttpApiMemberView, L"id=10001", 0, false, true,
            [this, index](const std::shared_ptr<_YnHttpResult>& r) { answered(index, *r); });
    }

    void answered(int index, const _YnHttpResult& r)
    {
        m_latency[size_t(index)] =
            std::chrono::duration<double, std::micro>(Clock::now() - m_start[size_t(index)]).count();
        // Code 1: the reply was read as JSON; no user reader is plugged in here.
        if (r.code != 1) ++m_failed;
        issue();
        if (m_finished.fetch_add(1) + 1 == kRequestsPerIteration) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_done.notify_one();
        }
    }

    const int m_inFlight;
    std::mutex m_lock;
    std::condition_variable m_done;
    std::atomic<int> m_started{0};
    std::atomic<int> m_finished{0};
    std::atomic<long long> m_failed{0};
    std::vector<Clock::time_point> m_start = std::vector<Clock::time_point>(kRequestsPerIteration);
    std::vector<double> m_latency = std::vector<double>(kRequestsPerIteration);
};

Batch managerBatch(int inFlight)
{
    ManagerRequests requests(inFlight);
    return requests.run();
}

size_t collect(char* data, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// The same requests on as many threads of the raw side's own (started once
// for a benchmark run and kept, as a program keeps its workers), each with
// its own easy handle, the reply parsed as JSON as the dispatcher parses it.
class RawWorkers
{
public:
    explicit RawWorkers(int count)
    {
        for (int i = 0; i < count; ++i) {
            CURL* h = curl_easy_init();
            m_threads.emplace_back([this, h] { run(h); });
        }
    }
    ~RawWorkers()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_quit = true;
        }
        m_start.notify_all();
        for (auto& t : m_threads) t.join();
    }

    Batch batch()
    {
        std::vector<double> latency(kRequestsPerIteration);
        m_latency = &latency;
        m_next = 0;
        m_failed = 0;
        Batch b = measured([this] {
            std::unique_lock<std::mutex> guard(m_lock);
            m_busy = static_cast<int>(m_threads.size());
            ++m_round;
            m_start.notify_all();
            m_done.wait(guard, [this] { return m_busy == 0; });
        });
        b.latencyUs = std::move(latency);
        b.failed = m_failed.load();
        return b;
    }

private:
    void run(CURL* h)
    {
        const std::string url = "http://127.0.0.1:" + std::to_string(g_port) + "/v2/member/view?id=10001";
        const std::string cookie = "__ynkn__=" + std::string(kToken.begin(), kToken.end());
        const std::string agent(kUserAgent.begin(), kUserAgent.end());
        std::string body;
        Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        unsigned seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(m_lock);
                m_start.wait(guard, [&] { return m_quit || m_round != seen; });
                if (m_quit) break;
                seen = m_round;
            }
            int index;
            while ((index = m_next.fetch_add(1)) < kRequestsPerIteration) {
                body.clear();
                const auto t0 = Clock::now();
                // The same settings the library gives every request.
                curl_easy_reset(h);
                curl_easy_setopt(h, CURLOPT_URL, url.c_str());
                curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
                curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
                curl_easy_setopt(h, CURLOPT_COOKIE, cookie.c_str());
                curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
                curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
                curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
                // Bounded, as the library bounds every transfer (its default
                // connect and transfer times).
                curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 10L);
                curl_easy_setopt(h, CURLOPT_TIMEOUT, 30L);
                long status = 0;
                Json::Value root;
                if (curl_easy_perform(h) != CURLE_OK ||
                    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200 ||
                    !reader->parse(body.data(), body.data() + body.size(), &root, nullptr))
                    ++m_failed;
                (*m_latency)[size_t(index)] =
                    std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            }
            std::lock_guard<std::mutex> guard(m_lock);
            if (--m_busy == 0) m_done.notify_one();
        }
        curl_easy_cleanup(h);
    }

    std::vector<std::thread> m_threads;
    std::mutex m_lock;
    std::condition_variable m_start, m_done;
    unsigned m_round = 0;
    int m_busy = 0;
    bool m_quit = false;
    std::atomic<int> m_next{0};
    std::atomic<long long> m_failed{0};
    std::vector<double>* m_latency = nullptr;
};

struct Totals
{
    double seconds = 0;
    double cpuSeconds = 0;
    long long switches = 0;
    std::vector<double> latencyUs;
    long long failed = 0;

    void add(Batch&& b)
    {
        seconds += b.seconds;
        cpuSeconds += b.cpuSeconds;
        switches += b.switches;
        latencyUs.insert(latencyUs.end(), b.latencyUs.begin(), b.latencyUs.end());
        failed += b.failed;
    }
};

// The ratios (medians over the iterations' pairs) of the last run of each
// argument: the library runs a benchmark
// a few times to find its iteration count, and only the last run is the one
// it reports. Targets: CPU per request at most 1.1x raw's, and, with one
// request in flight per worker, throughput at least 0.9x.
struct Ratios
{
    double cpu = 0;
    double throughput = 0;
};
std::map<std::pair<int64_t, int64_t>, Ratios> g_last;

// Each iteration runs one raw batch and one manager batch back to back (raw
// first in even iterations, the manager first in odd ones), so both see the
// same machine load; the counters compare them.
void BM_SideBySide(benchmark::State& state)
{
    const int concurrency = state.range(0) == 0 ? workerCount() : static_cast<int>(state.range(0));
    std::unique_ptr<OneCpu> oneCpu;
    const bool pinned = state.range(1) != 0 && concurrency == 1;
    if (pinned) oneCpu = std::make_unique<OneCpu>();
    RawWorkers rawWorkers(concurrency);
    // Connections opened and code paths warm on both sides.
    rawWorkers.batch();
    managerBatch(concurrency);
    Totals raw, mgr;
    // The ratios of each iteration's pair: a stall of the machine lands in
    // one pair, and the median leaves it out where a sum would carry it.
    std::vector<double> cpuRatios, throughputRatios;
    bool rawFirst = true;
    // Not on one CPU, each pair runs the client on one CPU, the same
    // for both sides and the next CPU for the next pair; the server runs
    // where the scheduler puts it. Left to the scheduler, each side's thread
    // kept to a CPU of its own for a whole run, and the CPU a thread kept
    // decided the run: the same code gave 0.90 to 1.20 from run to run, even
    // over 64 pairs, and 1.02 to 1.03 once both sides took turns on the
    // same CPUs.
    const std::vector<int> cpus = !pinned && concurrency == 1 ? lcbench::allowedCpus() : std::vector<int>();
    size_t pairIndex = 0;
    for (auto _ : state) {
        if (!cpus.empty()) placeThreads(getpid(), cpuSetOf({cpus[pairIndex++ % cpus.size()]}));
        Batch r, m;
        if (rawFirst) {
            r = rawWorkers.batch();
            m = managerBatch(concurrency);
        } else {
            m = managerBatch(concurrency);
            r = rawWorkers.batch();
        }
        rawFirst = !rawFirst;
        cpuRatios.push_back(m.cpuSeconds / r.cpuSeconds);
        throughputRatios.push_back(r.seconds / m.seconds);
        raw.add(std::move(r));
        mgr.add(std::move(m));
    }
    if (!cpus.empty()) placeThreads(getpid(), cpuSetOf(cpus));
    const double requests = double(state.iterations()) * kRequestsPerIteration;
    state.SetItemsProcessed(int64_t(requests * 2));
    state.counters["in_flight"] = concurrency;
    state.counters["one_cpu"] = pinned ? 1 : 0;
    state.counters["raw_req_per_s"] = requests / raw.seconds;
    state.counters["mgr_req_per_s"] = requests / mgr.seconds;
    state.counters["raw_cpu_us_per_req"] = raw.cpuSeconds * 1e6 / requests;
    state.counters["mgr_cpu_us_per_req"] = mgr.cpuSeconds * 1e6 / requests;
    state.counters["raw_p50_us"] = percentile(raw.latencyUs, 0.5);
    state.counters["raw_p99_us"] = percentile(raw.latencyUs, 0.99);
    state.counters["mgr_p50_us"] = percentile(mgr.latencyUs, 0.5);
    state.counters["mgr_p99_us"] = percentile(mgr.latencyUs, 0.99);
    state.counters["raw_switches_per_req"] = double(raw.switches) / requests;
    state.counters["mgr_switches_per_req"] = double(mgr.switches) / requests;
    const double cpuRatio = lcbench::median(cpuRatios);
    const double throughputRatio = lcbench::median(throughputRatios);
    state.counters["cpu_ratio"] = cpuRatio;
    state.counters["throughput_ratio"] = throughputRatio;
    state.counters["failed"] = double(raw.failed + mgr.failed);
    g_last[{state.range(0), pinned ? 1 : 0}] = Ratios{cpuRatio, throughputRatio};
}

BENCHMARK(BM_SideBySide)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(6);

}  // namespace

int main(int argc, char** argv)
{
    const int parent = lcbench::rerunInTemporaryHome(argv, "LC_BENCH_HTTP_CHILD");
    if (parent >= 0) return parent;

    QCoreApplication app(argc, argv);
    QProcess server;
    server.start(QCoreApplication::applicationDirPath() + "/bench_http_server", QStringList());
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "bench_http_server did not start\n");
        return 1;
    }
    const QByteArray line = server.readLine().trimmed();
    if (!line.startsWith("listening ")) return 1;
    g_port = line.mid(10).toInt();
    g_serverPid = static_cast<pid_t>(server.processId());

    CYnHttpMgr& mgr = CYnHttpMgr::instance();
    mgr.urls().setLoopbackPort(g_port);
    mgr.setTest(true);
    mgr.setUserAgent(kUserAgent);
    mgr.setCookie(kToken);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server.closeWriteChannel();
    server.waitForFinished(5000);
    bool missed = g_last.empty();
    for (const auto& entry : g_last) {
        const bool perWorker = entry.first.first == 0;
        const bool cpuMet = entry.second.cpu <= 1.1;
        const bool throughputMet = !perWorker || entry.second.throughput >= 0.9;
        std::printf("%-28s cpu_ratio %.2f (target <= 1.1) %s; throughput_ratio %.2f%s\n",
                    perWorker            ? "one in flight per worker:"
                    : entry.first.second ? "one in flight, one CPU:"
                                         : "one in flight, CPU per pair:",
                    entry.second.cpu, cpuMet ? "met" : "MISSED", entry.second.throughput,
                    perWorker ? (throughputMet ? " (target >= 0.9) met" : " (target >= 0.9) MISSED") : "");
        missed = missed || !cpuMet || !throughputMet;
    }
    std::printf("%s\n", missed ? "a target was missed" : "all targets met");
    return missed ? 2 : 0;
}
