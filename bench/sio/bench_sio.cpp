// Socket.io throughput and latency: our client side by side with the npm
// socket.io-client, each iteration running both in turn (so both see the
// same machine load), against the same server:
//   ack:  sequential emit-with-acknowledgement round trips (the next emit
//         once the previous acknowledgement came), rate and p50/p99 latency;
//   push: events the server pushes as fast as it can, received per second,
//         and the CPU per event of the server and of each client.
// Servers: the Node stand-in (service/, the npm socket.io server; the anchor
// of the ratios) and bench_sio_blaster, a small server that writes its events
// far faster than any client reads them, so the clients' own cost shows.
// Both benchmarks run against both servers. The two sides alternate within
// a benchmark (the node client first in even iterations, ours first in odd
// ones). The node client's CPU is what it reports for the measured run
// alone, without its start-up and warm-up. Each benchmark ends with the
// ratio ours / Node (above 1 is better for rates, below 1 for latencies and
// CPU).
// Targets, for both benchmarks against both servers: CPU per round trip or
// event at most the node client's (ratio <= 1); round trips at least as
// many a second (>= 1) with a p99 no longer (<= 1); pushed events at least
// as many a second (>= 1) from the blaster. Pushed from the stand-in, the
// rate is the stand-in's: its one Node process writes the events and is the
// limit for both clients (each receives at the pace the server writes,
// which the machine's load moves by a tenth from run to run), so it is
// printed without a target; the client's own rate is the blaster's figure.
// Exits 2 when one is missed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ServiceProcess.h"
#include "TestEnv.h"
#include "sio_client.h"

namespace {

constexpr int kAckCount = 20000;
constexpr int kPushCount = 100000;
using Clock = std::chrono::steady_clock;

lctest::ServiceProcess& service()
{
    static lctest::ServiceProcess s({{"LC_SERVICE_TEST_HOOKS", "1"}});
    return s;
}

// The blaster, started on first use beside this program.
struct Blaster
{
    Blaster()
    {
        port = lcbench::startListeningHelper(process, lctest::binaryDir() + "/bench/bench_sio_blaster", {});
    }
    ~Blaster()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(3000)) process.kill();
    }
    QProcess process;
    int port = 0;
};

Blaster& blaster()
{
    static Blaster b;
    return b;
}

// 0: the Node stand-in, 1: the blaster.
std::string url(int server)
{
    if (server == 1) return "http://127.0.0.1:" + std::to_string(blaster().port);
    return service().httpUrl().toStdString();
}

pid_t serverPid(int server)
{
    return pid_t(server == 1 ? blaster().process.processId() : service().processId());
}

using lcbench::median;

// The figures checked against the targets, as they were measured.
struct Checked
{
    std::string what;
    double value;
    double target;
    bool atLeast;  // the value must be >= the target (else <=)
};
std::vector<Checked> g_checked;

void check(const std::string& what, double value, double target, bool atLeast)
{
    g_checked.push_back({what, value, target, atLeast});
}
using lcbench::ownCpuSeconds;
using lcbench::percentile;

// ---- our client ----

struct Connected
{
    std::unique_ptr<sio::client> client;
    sio::socket::ptr socket;
};

Connected connect(const std::string& address, sio::client::protocol_version version)
{
    Connected c;
    c.client = std::make_unique<sio::client>();
    c.client->set_protocol(version);
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    c.client->set_socket_open_listener([&](const std::string&) {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    });
    c.socket = c.client->socket("");
    c.client->connect(address);
    std::unique_lock<std::mutex> lock(m);
    cv.wait_for(lock, std::chrono::seconds(10), [&] { return open; });
    c.client->set_socket_open_listener(nullptr);
    return c;
}

// Round trips chained on the network thread, as the node client chains them
// in its event loop: the next emit leaves from the acknowledgement.
struct AckChain
{
    sio::socket::ptr socket;
    int left = 0;
    std::vector<double> latencyUs;
    Clock::time_point sent;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;

    void next()
    {
        if (left == 0) {
            std::lock_guard<std::mutex> lock(m);
            done = true;
            cv.notify_all();
            return;
        }
        --left;
        sent = Clock::now();
        socket->emit("test:echo", sio::int_message::create(left), [this](const sio::message::list&) {
            latencyUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
            next();
        });
    }

    double run(int n)
    {
        left = n;
        done = false;
        latencyUs.clear();
        latencyUs.reserve(size_t(n));
        const auto t0 = Clock::now();
        next();
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return done; });
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }
};

struct PushCounter
{
    std::atomic<int> got{0};
    int target = 0;
    std::mutex m;
    std::condition_variable cv;

    void attach(const sio::socket::ptr& socket)
    {
        socket->on("tick", [this](const std::string&, const sio::message::ptr&, bool, sio::message::list&) {
            if (++got == target) {
                std::lock_guard<std::mutex> lock(m);
                cv.notify_all();
            }
        });
    }

    // Seconds from the request until the last event arrived.
    double run(const sio::socket::ptr& socket, int n)
    {
        got = 0;
        target = n;
        auto req = sio::object_message::create();
        req->get_map()["event"] = sio::string_message::create("tick");
        req->get_map()["count"] = sio::int_message::create(n);
        auto arg = sio::object_message::create();
        arg->get_map()["n"] = sio::int_message::create(1);
        arg->get_map()["text"] = sio::string_message::create("tick");
        auto args = sio::array_message::create();
        args->get_vector().push_back(arg);
        req->get_map()["args"] = args;
        const auto t0 = Clock::now();
        socket->emit("test:push", req);
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return got.load() >= target; });
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }
};

// ---- the node client ----

struct NodeRun
{
    double seconds = 0;
    double p50 = 0;
    double p99 = 0;
    double cpuSeconds = 0;  // the node process during the measured run (its own report)
    bool ok = false;
};

// `serverCpu`, when given, gets the server's CPU seconds during the measured
// run alone.
NodeRun runNode(int server, const char* mode, int count, double* serverCpu = nullptr)
{
    NodeRun r;
    const QString node = QStandardPaths::findExecutable("node");
    QProcess p;
    p.start(node.isEmpty() ? "/usr/bin/node" : node,
            {lctest::sourceDir() + "/bench/sio/node_client.js", QString::fromStdString(url(server)), mode,
             QString::number(count)});
    if (!p.waitForStarted(10000)) return r;
    QByteArray out;
    while (!out.contains("ready\n")) {
        if (!p.waitForReadyRead(60000)) return r;
        out += p.readAllStandardOutput();
    }
    const double s0 = lcbench::cpuSecondsOf(serverPid(server));
    p.write("go\n");
    while (!out.contains("}")) {
        if (!p.waitForReadyRead(120000)) break;
        out += p.readAllStandardOutput();
    }
    if (serverCpu) *serverCpu = lcbench::cpuSecondsOf(serverPid(server)) - s0;
    if (!p.waitForFinished(10000) || p.exitCode() != 0) return r;
    out += p.readAllStandardOutput();
    auto field = [&](const char* key) {
        const int at = out.indexOf(QByteArray("\"") + key + "\":");
        return at < 0 ? 0.0
                      : out.mid(at + int(strlen(key)) + 3).split(',').first().split('}').first().toDouble();
    };
    r.seconds = field("seconds");
    r.p50 = field("p50us");
    r.p99 = field("p99us");
    r.cpuSeconds = field("cpuUs") / 1e6;
    r.ok = r.seconds > 0;
    return r;
}

// ---- side by side ----

// Argument: the server (0 the Node stand-in, 1 the blaster).
void BM_AckSideBySide(benchmark::State& state)
{
    const int server = int(state.range(0));
    auto c = connect(url(server), sio::client::protocol_eio4);
    AckChain chain;
    chain.socket = c.socket;
    chain.run(1000);  // warm-up
    std::vector<double> oursRate, nodeRate, oursLatency, nodeP50, nodeP99, oursCpu, nodeCpu;
    bool nodeFirst = true;
    for (auto _ : state) {
        auto ours = [&] {
            const double c0 = ownCpuSeconds();
            oursRate.push_back(kAckCount / chain.run(kAckCount));
            oursCpu.push_back((ownCpuSeconds() - c0) * 1e6 / kAckCount);
            oursLatency.insert(oursLatency.end(), chain.latencyUs.begin(), chain.latencyUs.end());
        };
        if (!nodeFirst) ours();
        const NodeRun n = runNode(server, "ack", kAckCount);
        if (!n.ok) {
            state.SkipWithError("node client failed");
            check("the node client ran", 0, 1, true);
            break;
        }
        nodeRate.push_back(kAckCount / n.seconds);
        nodeP50.push_back(n.p50);
        nodeP99.push_back(n.p99);
        nodeCpu.push_back(n.cpuSeconds * 1e6 / kAckCount);
        if (nodeFirst) ours();
        nodeFirst = !nodeFirst;
    }
    state.counters["node_per_s"] = median(nodeRate);
    state.counters["ours_per_s"] = median(oursRate);
    state.counters["node_p50_us"] = median(nodeP50);
    state.counters["node_p99_us"] = median(nodeP99);
    state.counters["ours_p50_us"] = percentile(oursLatency, 0.5);
    state.counters["ours_p99_us"] = percentile(oursLatency, 0.99);
    state.counters["node_cpu_us_per_trip"] = median(nodeCpu);
    state.counters["ours_cpu_us_per_trip"] = median(oursCpu);
    state.counters["rate_ratio"] = median(oursRate) / median(nodeRate);
    state.counters["p99_ratio"] = percentile(oursLatency, 0.99) / median(nodeP99);
    state.counters["cpu_ratio"] = median(nodeCpu) > 0 ? median(oursCpu) / median(nodeCpu) : 0;
    if (nodeRate.empty()) return;
    const std::string name = std::string("ack, ") + (server == 1 ? "blaster" : "stand-in");
    check(name + ": rate ratio", median(oursRate) / median(nodeRate), 1, true);
    check(name + ": p99 ratio", percentile(oursLatency, 0.99) / median(nodeP99), 1, false);
    check(name + ": CPU ratio", median(oursCpu) / median(nodeCpu), 1, false);
}

// Argument: the server (0 the Node stand-in, 1 the blaster).
void BM_PushSideBySide(benchmark::State& state)
{
    const int server = int(state.range(0));
    auto c = connect(url(server), sio::client::protocol_eio4);
    PushCounter counter;
    counter.attach(c.socket);
    counter.run(c.socket, 1000);  // warm-up
    std::vector<double> oursRate, nodeRate, oursCpu, nodeCpu, serverOurs, serverNode;
    bool nodeFirst = true;
    for (auto _ : state) {
        auto ours = [&] {
            const double s0 = lcbench::cpuSecondsOf(serverPid(server));
            const double c0 = ownCpuSeconds();
            oursRate.push_back(kPushCount / counter.run(c.socket, kPushCount));
            oursCpu.push_back((ownCpuSeconds() - c0) * 1e6 / kPushCount);
            serverOurs.push_back((lcbench::cpuSecondsOf(serverPid(server)) - s0) * 1e6 / kPushCount);
        };
        if (!nodeFirst) ours();
        double serverCpu = 0;
        const NodeRun n = runNode(server, "push", kPushCount, &serverCpu);
        if (!n.ok) {
            state.SkipWithError("node client failed");
            check("the node client ran", 0, 1, true);
            break;
        }
        serverNode.push_back(serverCpu * 1e6 / kPushCount);
        nodeRate.push_back(kPushCount / n.seconds);
        nodeCpu.push_back(n.cpuSeconds * 1e6 / kPushCount);
        if (nodeFirst) ours();
        nodeFirst = !nodeFirst;
    }
    state.counters["node_per_s"] = median(nodeRate);
    state.counters["ours_per_s"] = median(oursRate);
    state.counters["node_cpu_us_per_event"] = median(nodeCpu);
    state.counters["ours_cpu_us_per_event"] = median(oursCpu);
    state.counters["server_us_per_event_node"] = median(serverNode);
    state.counters["server_us_per_event_ours"] = median(serverOurs);
    state.counters["rate_ratio"] = median(oursRate) / median(nodeRate);
    state.counters["cpu_ratio"] = median(nodeCpu) > 0 ? median(oursCpu) / median(nodeCpu) : 0;
    if (nodeRate.empty()) return;
    const std::string name = std::string("push, ") + (server == 1 ? "blaster" : "stand-in");
    if (server == 1) check(name + ": rate ratio", median(oursRate) / median(nodeRate), 1, true);
    check(name + ": CPU ratio", median(oursCpu) / median(nodeCpu), 1, false);
}

// Our client alone in both protocol versions, against the stand-in.
void BM_Ours_AckRoundTrip(benchmark::State& state)
{
    auto c = connect(url(0), sio::client::protocol_version(state.range(0)));
    AckChain chain;
    chain.socket = c.socket;
    chain.run(1000);
    std::vector<double> all;
    for (auto _ : state) {
        state.SetIterationTime(chain.run(kAckCount));
        all.insert(all.end(), chain.latencyUs.begin(), chain.latencyUs.end());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kAckCount);
    state.counters["p50_us"] = percentile(all, 0.5);
    state.counters["p99_us"] = percentile(all, 0.99);
}

void BM_Ours_ServerPush(benchmark::State& state)
{
    auto c = connect(url(0), sio::client::protocol_version(state.range(0)));
    PushCounter counter;
    counter.attach(c.socket);
    counter.run(c.socket, 1000);
    for (auto _ : state) state.SetIterationTime(counter.run(c.socket, kPushCount));
    state.SetItemsProcessed(int64_t(state.iterations()) * kPushCount);
}

}  // namespace

BENCHMARK(BM_AckSideBySide)->Arg(0)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PushSideBySide)->Arg(0)->Arg(1)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours_AckRoundTrip)->Arg(3)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_ServerPush)->Arg(3)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool met = true;
    for (const Checked& c : g_checked) {
        const bool ok = c.atLeast ? c.value >= c.target : c.value <= c.target;
        std::printf("%-30s %6.2f  target %s %.2f  %s\n", c.what.c_str(), c.value,
                    c.atLeast ? ">=" : "<=", c.target, ok ? "met" : "MISSED");
        met = met && ok;
    }
    if (!g_checked.empty()) std::printf("%s\n", met ? "all targets met" : "a target was missed");
    return met ? 0 : 2;
}
