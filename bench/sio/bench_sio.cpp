// Socket.io throughput and latency: our client side by side with the npm
// socket.io-client, against the same stand-in server in one run.
//   ack:  sequential emit-with-acknowledgement round trips (the next emit
//         once the previous acknowledgement came), rate and p50/p99 latency;
//   push: events the server pushes as fast as it can, received per second.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "ServiceProcess.h"
#include "TestEnv.h"
#include "sio_client.h"

namespace {

constexpr int kAckCount = 20000;
constexpr int kPushCount = 100000;

lctest::ServiceProcess& service()
{
    static lctest::ServiceProcess s({{"LC_SERVICE_TEST_HOOKS", "1"}});
    return s;
}

std::string url()
{
    return service().httpUrl().toStdString();
}

using Clock = std::chrono::steady_clock;

// CPU seconds (user + system) of the service process so far.
double serviceCpuSeconds()
{
    QFile stat(QString("/proc/%1/stat").arg(service().processId()));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// CPU seconds of this process, or of the children already waited for.
double cpuSeconds(int who)
{
    rusage use{};
    getrusage(who, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

struct Connected
{
    std::unique_ptr<sio::client> client;
    sio::socket::ptr socket;
};

Connected connect(sio::client::protocol_version version)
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
    c.client->connect(url());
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

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * p / 100.0))];
}

void BM_Ours_AckRoundTrip(benchmark::State& state)
{
    auto c = connect(sio::client::protocol_version(state.range(0)));
    AckChain chain;
    chain.socket = c.socket;
    chain.run(1000);  // warm-up
    std::vector<double> all;
    for (auto _ : state) {
        state.SetIterationTime(chain.run(kAckCount));
        all.insert(all.end(), chain.latencyUs.begin(), chain.latencyUs.end());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kAckCount);
    state.counters["p50_us"] = percentile(all, 50);
    state.counters["p99_us"] = percentile(all, 99);
}

void BM_Ours_ServerPush(benchmark::State& state)
{
    auto c = connect(sio::client::protocol_version(state.range(0)));
    std::atomic<int> got{0};
    int target = 0;
    std::mutex m;
    std::condition_variable cv;
    c.socket->on("tick", [&](const std::string&, const sio::message::ptr&, bool, sio::message::list&) {
        if (++got == target) {
            std::lock_guard<std::mutex> lock(m);
            cv.notify_all();
        }
    });
    auto pushRun = [&](int n) {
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
        c.socket->emit("test:push", req);
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return got.load() >= target; });
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    pushRun(1000);
    const double server0 = serviceCpuSeconds();
    const double client0 = cpuSeconds(RUSAGE_SELF);
    for (auto _ : state) state.SetIterationTime(pushRun(kPushCount));
    const double events = double(state.iterations()) * kPushCount;
    state.SetItemsProcessed(int64_t(events));
    state.counters["server_us_per_event"] = (serviceCpuSeconds() - server0) * 1e6 / events;
    state.counters["client_us_per_event"] = (cpuSeconds(RUSAGE_SELF) - client0) * 1e6 / events;
}

// One run of the node client; its own timing of the measured part.
void runNode(benchmark::State& state, const char* mode, int count)
{
    const QString node = QStandardPaths::findExecutable("node");
    double p50 = 0, p99 = 0;
    const double server0 = serviceCpuSeconds();
    const double client0 = cpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state) {
        QProcess p;
        p.start(node.isEmpty() ? "/usr/bin/node" : node,
                {lctest::sourceDir() + "/bench/sio/node_client.js", QString::fromStdString(url()), mode,
                 QString::number(count)});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            state.SkipWithError("node client failed");
            break;
        }
        const QByteArray out = p.readAllStandardOutput();
        auto field = [&](const char* key) {
            const int at = out.indexOf(QByteArray("\"") + key + "\":");
            return at < 0
                       ? 0.0
                       : out.mid(at + int(strlen(key)) + 3).split(',').first().split('}').first().toDouble();
        };
        state.SetIterationTime(field("seconds"));
        p50 = field("p50us");
        p99 = field("p99us");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    // The node client's figure includes its start and warm-up.
    const double events = double(state.iterations()) * count;
    state.counters["server_us_per_event"] = (serviceCpuSeconds() - server0) * 1e6 / events;
    state.counters["client_us_per_event"] = (cpuSeconds(RUSAGE_CHILDREN) - client0) * 1e6 / events;
    if (std::string(mode) == "ack") {
        state.counters["p50_us"] = p50;
        state.counters["p99_us"] = p99;
    }
}

void BM_Node_AckRoundTrip(benchmark::State& state)
{
    runNode(state, "ack", kAckCount);
}
void BM_Node_ServerPush(benchmark::State& state)
{
    runNode(state, "push", kPushCount);
}

}  // namespace

BENCHMARK(BM_Node_AckRoundTrip)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_AckRoundTrip)
    ->Arg(4)
    ->Arg(3)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Node_ServerPush)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_ServerPush)->Arg(4)->Arg(3)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
