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
// Arguments: requests in flight (1, or one per worker of the manager), where
// both processes' threads run (see Placement; the same for both sides), and
// how many rounds a pair of batches takes. One in flight is measured with
// both processes on one CPU and with the client and the server on two;
// one in flight per worker with each side's threads on a CPU each and the
// server's thread for each connection beside its client. The sides take
// turns within each pair, and each figure is the median of its pairs.
// Counters per side: requests per second, CPU time of the whole process per
// request, latency p50/p99; and the manager's ratios to raw.
// LC_BENCH_DETAIL=1 prints each pair's figures.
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
#include <sys/syscall.h>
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

QProcess* g_server = nullptr;

pid_t serverPid()
{
    return g_server ? static_cast<pid_t>(g_server->processId()) : 0;
}

// Asks the server to keep (or no longer keep) each connection's thread on
// the CPU its requests come from, and waits for its answer.
bool serverFollows(bool on)
{
    if (!g_server) return false;
    const QByteArray command = on ? "follow 1" : "follow 0";
    g_server->write(command + '\n');
    g_server->waitForBytesWritten(5000);
    while (!g_server->canReadLine())
        if (!g_server->waitForReadyRead(5000)) return false;
    return g_server->readLine().trimmed() == command;
}

// Where both processes' threads run, the same for both sides. With one
// request in flight per thread the client and the server take turns, and a
// turn handed to a thread on another CPU costs the waker far more than one
// handed over on the same CPU: on a virtual machine the wake-up of another
// CPU goes through the hypervisor, and the time it takes is charged to the
// waking thread (a byte bounced over a socket pair: 2 us of CPU a round trip
// on one CPU, 25 to 40 across two). Left to the scheduler, the share of
// turns that crossed CPUs changed from batch to batch, and differently for
// the two sides' server threads, and with it a batch's CPU per request from
// 18 to 65 us whatever the code: one pair's ratio ranged from 0.35 to 3.6.
// The CPUs of the first two placements move on for each pair of batches:
// a CPU that takes the machine's disk interrupts, or that another program
// keeps busy, then weighs on a few pairs only.
enum Placement : int64_t {
    // Both processes on one CPU: every turn stays on it.
    kOneCpu = 1,
    // The client on one CPU and the server on another, as a server is
    // elsewhere: every turn crosses.
    kApart = 2,
    // Each worker of either side on a CPU of its own, and the server's
    // thread for its connection on the same CPU (the server follows the
    // CPU a connection's requests come from).
    kPerWorker = 3,
};

class Placed
{
public:
    Placed(Placement placement, const std::vector<pid_t>& rawThreads)
        : m_placement(placement), m_cpus(lcbench::allowedCpus())
    {
        if (m_cpus.empty()) return;
        m_all = cpuSetOf(m_cpus);
        if (placement == kPerWorker) {
            const std::vector<pid_t> workers = lcbench::threadsNamed({"CYnHttpTask"});
            if (workers.size() < rawThreads.size())
                std::fprintf(stderr,
                             "found %zu of the manager's workers by name: the others are not placed\n",
                             workers.size());
            for (size_t i = 0; i < workers.size(); ++i) pinThread(workers[i], m_cpus[i % m_cpus.size()]);
            for (size_t i = 0; i < rawThreads.size(); ++i)
                pinThread(rawThreads[i], m_cpus[i % m_cpus.size()]);
            m_follows = serverFollows(true);
            if (!m_follows) std::fprintf(stderr, "bench_http_server did not take the follow command\n");
        }
    }
    ~Placed()
    {
        if (m_follows) serverFollows(false);
        if (m_cpus.empty()) return;
        placeThreads(getpid(), m_all);
        if (serverPid() > 0) placeThreads(serverPid(), m_all);
    }
    Placed(const Placed&) = delete;
    Placed& operator=(const Placed&) = delete;

    // Before each pair of batches; true when the threads moved.
    bool nextPair()
    {
        const size_t n = m_cpus.size();
        if (m_placement == kPerWorker || n == 0 || (m_placement == kApart && n < 2)) return false;
        const int client = m_cpus[m_pair % n];
        const int server = m_placement == kApart ? m_cpus[(m_pair + n / 2) % n] : client;
        if (serverPid() > 0) placeThreads(serverPid(), cpuSetOf({server}));
        placeThreads(getpid(), cpuSetOf({client}));
        ++m_pair;
        return true;
    }

private:
    static void pinThread(pid_t tid, int cpu)
    {
        const cpu_set_t one = cpuSetOf({cpu});
        sched_setaffinity(tid, sizeof(one), &one);
    }

    const Placement m_placement;
    const std::vector<int> m_cpus;
    cpu_set_t m_all;
    bool m_follows = false;
    size_t m_pair = 0;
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

    void add(Batch&& b)
    {
        seconds += b.seconds;
        cpuSeconds += b.cpuSeconds;
        switches += b.switches;
        latencyUs.insert(latencyUs.end(), b.latencyUs.begin(), b.latencyUs.end());
        failed += b.failed;
    }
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

// What the chains of requests of a batch keep, the same on both sides (a
// raw thread is a chain; on the manager side a chain is a request made when
// the last one is answered). Each request takes its turn from one shared
// counter, so that a chain on a slower CPU makes fewer of them; the counter
// sits alone on its cache line, and each chain keeps its request's start
// and its latencies on lines of its own. With a request in flight per
// worker, every line that two chains write moves between their CPUs on each
// request, and how many such lines a side's bookkeeping touched (the
// manager side's counter shared a line with what every request reads, and
// its start times and latencies sat in shared tables) showed as that side's
// cost: the manager side's callback cost 2.4 times the raw loop's
// bookkeeping at eight in flight, the same at one.
class Chains
{
public:
    Chains(int chains, int count) : m_count(count), m_lanes(static_cast<size_t>(chains))
    {
        for (Lane& lane : m_lanes) lane.latencyUs.assign(static_cast<size_t>(count), 0.0);
    }

    // False when the batch's requests have all been made.
    bool take() { return m_next.value.fetch_add(1) < m_count; }
    void started(int chain) { m_lanes[static_cast<size_t>(chain)].start = Clock::now(); }
    void answered(int chain)
    {
        Lane& lane = m_lanes[static_cast<size_t>(chain)];
        lane.latencyUs[lane.done++] =
            std::chrono::duration<double, std::micro>(Clock::now() - lane.start).count();
    }
    std::vector<double> latencies() const
    {
        std::vector<double> all;
        all.reserve(static_cast<size_t>(m_count));
        for (const Lane& lane : m_lanes)
            all.insert(all.end(), lane.latencyUs.begin(), lane.latencyUs.begin() + long(lane.done));
        return all;
    }

private:
    struct alignas(64) Counter
    {
        std::atomic<int> value{0};
    };
    struct alignas(64) Lane
    {
        Clock::time_point start;
        size_t done = 0;
        std::vector<double> latencyUs;  // written by index: no growth while measured
    };

    const int m_count;
    Counter m_next;
    std::vector<Lane> m_lanes;
};

// The manager side: each chain makes its next request from the callback of
// the last one. Each callback carries only the batch and its chain: a
// closure that small lives inside the std::function, so passing it on
// allocates nothing, as the raw side's bookkeeping (locals of its loop)
// allocates nothing. What the manager does with a callback is its own cost.
class ManagerRequests
{
public:
    ManagerRequests(int inFlight, int count) : m_inFlight(inFlight), m_chains(inFlight, count) {}

    // `count` member-view requests through the manager, keeping inFlight of
    // them queued or running at any time.
    Batch run()
    {
        Batch b = measured([&] {
            for (int chain = 0; chain < m_inFlight; ++chain) issue(chain);
            std::unique_lock<std::mutex> guard(m_lock);
            m_done.wait(guard, [&] { return m_chainsDone == m_inFlight; });
        });
        b.latencyUs = m_chains.latencies();
        b.failed = m_failed.load();
        return b;
    }

private:
    void issue(int chain)
    {
        if (!m_chains.take()) {
            std::lock_guard<std::mutex> guard(m_lock);
            if (++m_chainsDone == m_inFlight) m_done.notify_one();
            return;
        }
        m_chains.started(chain);
        CYnHttpMgr::instance().request(
            eHttpApiMemberView, L"id=10001", 0, false, true,
            [this, chain](const std::shared_ptr<_YnHttpResult>& r) { answered(chain, *r); });
    }

    void answered(int chain, const _YnHttpResult& r)
    {
        m_chains.answered(chain);
        // Code 1: the reply was read as JSON; no user reader is plugged in here.
        if (r.code != 1) ++m_failed;
        issue(chain);
    }

    const int m_inFlight;
    std::mutex m_lock;
    std::condition_variable m_done;
    int m_chainsDone = 0;  // under m_lock
    std::atomic<long long> m_failed{0};
    Chains m_chains;
};

Batch managerBatch(int inFlight, int count)
{
    ManagerRequests requests(inFlight, count);
    return requests.run();
}

size_t collect(char* data, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// The same requests on as many threads of the raw side's own (started once
// for a benchmark run and kept, as a program keeps its workers), each with
// an easy handle of its own made on it, the reply parsed as JSON as the
// dispatcher parses it.
class RawWorkers
{
public:
    explicit RawWorkers(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_threads.emplace_back([this, i] { run(curl_easy_init(), i); });
        }
    }
    // The threads' ids, once every thread has started.
    std::vector<pid_t> threadIds()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_done.wait(guard, [this] { return m_ids.size() == m_threads.size(); });
        return m_ids;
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

    // `count` requests over the threads.
    Batch batch(int count)
    {
        Chains chains(static_cast<int>(m_threads.size()), count);
        m_chains = &chains;
        m_failed = 0;
        Batch b = measured([this] {
            std::unique_lock<std::mutex> guard(m_lock);
            m_busy = static_cast<int>(m_threads.size());
            ++m_round;
            m_start.notify_all();
            m_done.wait(guard, [this] { return m_busy == 0; });
        });
        b.latencyUs = chains.latencies();
        b.failed = m_failed.load();
        return b;
    }

private:
    void run(CURL* h, int chain)
    {
        const std::string url = "http://127.0.0.1:" + std::to_string(g_port) + "/v2/member/view?id=10001";
        const std::string cookie = "__ynkn__=" + std::string(kToken.begin(), kToken.end());
        const std::string agent(kUserAgent.begin(), kUserAgent.end());
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_ids.push_back(static_cast<pid_t>(syscall(SYS_gettid)));
            m_done.notify_all();
        }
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
            Chains& chains = *m_chains;
            while (chains.take()) {
                body.clear();
                chains.started(chain);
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
                chains.answered(chain);
            }
            std::lock_guard<std::mutex> guard(m_lock);
            if (--m_busy == 0) m_done.notify_all();
        }
        curl_easy_cleanup(h);
    }

    std::vector<std::thread> m_threads;
    std::mutex m_lock;
    std::vector<pid_t> m_ids;  // under m_lock
    std::condition_variable m_start, m_done;
    unsigned m_round = 0;
    int m_busy = 0;
    bool m_quit = false;
    Chains* m_chains = nullptr;  // set before a round starts
    std::atomic<long long> m_failed{0};
};

// The ratios (medians over the pairs) of each placement. Targets: CPU per
// request at most 1.1x raw's, and, with one request in flight per worker,
// throughput at least 0.9x.
struct Ratios
{
    double cpu = 0;
    double throughput = 0;
};
std::map<int64_t, Ratios> g_last;

// Each iteration is a pair: both sides make kRequestsPerIteration requests
// in `rounds` rounds, each round a turn of each side, the side that begins
// alternating from round to round and from pair to pair (raw, manager,
// manager, raw, ...), so that a machine that slows down or speeds up during
// a pair weighs on both sides alike; the counters compare the sides.
// Arguments: requests in flight (0: one per worker of the manager), the
// placement, the rounds of a pair.
void BM_SideBySide(benchmark::State& state)
{
    const int concurrency = state.range(0) == 0 ? workerCount() : static_cast<int>(state.range(0));
    const auto placement = static_cast<Placement>(state.range(1));
    const int rounds = static_cast<int>(state.range(2));
    const int perTurn = kRequestsPerIteration / rounds;
    RawWorkers rawWorkers(concurrency);
    Placed placed(placement, rawWorkers.threadIds());
    const auto warm = [&] {
        rawWorkers.batch(perTurn);
        managerBatch(concurrency, perTurn);
    };
    // Connections opened and code paths warm on both sides.
    warm();
    const bool detail = std::getenv("LC_BENCH_DETAIL") != nullptr;
    Batch raw, mgr;
    // The ratios of each pair: a stall of the machine lands in one pair, and
    // the median leaves it out where a sum would carry it.
    std::vector<double> cpuRatios, throughputRatios;
    bool rawFirst = true;
    for (auto _ : state) {
        // Moved to other CPUs, both sides start from caches warmed there,
        // not one of them from the caches the other side left.
        if (placed.nextPair()) warm();
        Batch r, m;
        bool rawNow = rawFirst;
        for (int round = 0; round < rounds; ++round) {
            for (int turn = 0; turn < 2; ++turn, rawNow = !rawNow) {
                if (rawNow)
                    r.add(rawWorkers.batch(perTurn));
                else
                    m.add(managerBatch(concurrency, perTurn));
            }
            // The side that ended this round begins the next.
            rawNow = !rawNow;
        }
        rawFirst = !rawFirst;
        cpuRatios.push_back(m.cpuSeconds / r.cpuSeconds);
        throughputRatios.push_back(r.seconds / m.seconds);
        if (detail)
            std::fprintf(
                stderr,
                "placement %d pair %zu: CPU us per request raw %.2f manager %.2f (%.3f), wall us per "
                "request raw %.2f manager %.2f\n",
                int(placement), cpuRatios.size(), r.cpuSeconds * 1e6 / kRequestsPerIteration,
                m.cpuSeconds * 1e6 / kRequestsPerIteration, cpuRatios.back(),
                r.seconds * 1e6 / kRequestsPerIteration, m.seconds * 1e6 / kRequestsPerIteration);
        raw.add(std::move(r));
        mgr.add(std::move(m));
    }
    const double requests = double(state.iterations()) * kRequestsPerIteration;
    state.SetItemsProcessed(int64_t(requests * 2));
    state.counters["in_flight"] = concurrency;
    state.counters["placement"] = double(placement);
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
    g_last[placement] = Ratios{cpuRatio, throughputRatio};
}

// A fixed number of pairs, so that each median is taken over as many pairs
// whatever the machine's speed. On two CPUs a request costs three to four
// times the CPU it costs on one, most of it the hypervisor's wake-ups, and
// their cost moves from one stretch of 30 ms to the next by up to a factor
// of three: a pair there is 16 rounds of 250 requests a side, so that both
// sides meet the same stretches.
BENCHMARK(BM_SideBySide)->Args({1, kOneCpu, 4})->Iterations(31)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SideBySide)->Args({1, kApart, 16})->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SideBySide)
    ->Args({0, kPerWorker, 1})
    ->Iterations(41)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
    g_server = &server;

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
    bool missed = g_last.size() != 3;
    for (const auto& entry : g_last) {
        const bool perWorker = entry.first == kPerWorker;
        const bool cpuMet = entry.second.cpu <= 1.1;
        const bool throughputMet = !perWorker || entry.second.throughput >= 0.9;
        std::printf("%-28s cpu_ratio %.2f (target <= 1.1) %s; throughput_ratio %.2f%s\n",
                    perWorker                ? "one in flight per worker:"
                    : entry.first == kOneCpu ? "one in flight, one CPU:"
                                             : "one in flight, two CPUs:",
                    entry.second.cpu, cpuMet ? "met" : "MISSED", entry.second.throughput,
                    perWorker ? (throughputMet ? " (target >= 0.9) met" : " (target >= 0.9) MISSED") : "");
        missed = missed || !cpuMet || !throughputMet;
    }
    std::printf("%s\n", missed ? "a target was missed" : "all targets met");
    return missed ? 2 : 0;
}
