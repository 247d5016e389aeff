// Two clients talking, side by side with the npm socket.io-client: 10,000
// texts from one account to another (at most 32 unacknowledged), in both
// directions (alice -> bob, then bob -> alice), between two im_peer processes
// (each a real IM manager) and between two node peers doing the same
// exchange (the anchor), both on the client's wire: fetching with
// confirmation and confirming what was stored. The two sides alternate
// (which goes first turns from round to round and from direction to
// direction; five rounds), each run against a fresh stand-in service whose
// seed keeps alice and bob friends (else every text is refused). A run's rate
// fell on one of two levels, on either side alike (about 10,000 or 13,500
// texts/s here), with the CPU the scheduler gave the stand-in's event loop,
// and a median of five rounds landed on either: the ratio went from 0.78 to
// 0.99 between runs of the same code. So the stand-in's event loop runs on
// one CPU, the same for both sides of a round and direction, and on the next
// CPU for the next; the peers go where the scheduler puts them. Each text
// carries its send time (CLOCK_MONOTONIC, the same clock in every process),
// so the receiver's dispatch time gives the latency. Prints messages/s and
// p50/p99 latency of every run, the medians and their ratios per direction;
// exits 2 when a target is missed in either direction, 1 when a run did not
// deliver every text.
//
//   bench_im [count] [window] [rounds]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "LineProcess.h"
#include "ServiceProcess.h"
#include "TestEnv.h"

namespace {

struct Figures
{
    int received = 0;
    int failed = 0;
    double perSecond = 0;
    double p50ms = 0;
    double p99ms = 0;
};

using Proc = lcbench::LineProcess;

// Reads both peers' output as it comes (a peer whose output is not read
// stalls on a full pipe) until the sender is done and the receiver has
// every text, or the bound passes. The sender's "bench-done" line.
QByteArray drain(Proc& sender, Proc& receiver, int count, int ms)
{
    QElapsedTimer t;
    t.start();
    QByteArray done;
    while (t.elapsed() < ms) {
        sender.poll();
        receiver.poll();
        if (sender.has("bench-done ", &done) && receiver.count("recv ") >= count) break;
        if (!sender.running() && !receiver.running()) break;
    }
    return done;
}

// "recv <ns> ...b:<n>:<send ns>..." lines of a receiver.
Figures figures(const std::vector<QByteArray>& lines, long long firstSend, int failed)
{
    Figures f;
    f.failed = failed;
    std::vector<double> latencies;
    long long lastRecv = 0;
    for (const QByteArray& l : lines) {
        if (!l.startsWith("recv ")) continue;
        const int at = l.indexOf("b:");
        if (at < 0) continue;
        const QList<QByteArray> parts = l.mid(at).split(':');
        if (parts.size() < 3) continue;
        const long long sendNs = parts[2].split('"').first().trimmed().toLongLong();
        const long long recvNs = l.split(' ').value(1).toLongLong();
        latencies.push_back((recvNs - sendNs) / 1e6);
        lastRecv = std::max(lastRecv, recvNs);
    }
    f.received = static_cast<int>(latencies.size());
    if (latencies.empty()) return f;
    f.p50ms = lcbench::median(latencies);
    f.p99ms = lcbench::percentile(latencies, 0.99);
    f.perSecond = f.received / ((lastRecv - firstSend) / 1e9);
    return f;
}

struct Account
{
    const char* name;
    const char* password;
    int id;
};
const Account kAlice{"alice", "liveclass-demo", 10001};
const Account kBob{"bob", "bob-teacher", 10002};

Figures runPeers(int port, int count, int window, const Account& from, const Account& to)
{
    QTemporaryDir homeFrom, homeTo;
    const QString url = QString("http://127.0.0.1:%1").arg(port);
    const QString peer = lctest::binDir() + "/im_peer";
    Proc receiver(peer, {"--url", url, "--user", to.name, "--password", to.password, "--home", homeTo.path()},
                  homeTo.path());
    Proc sender(peer,
                {"--url", url, "--user", from.name, "--password", from.password, "--home", homeFrom.path()},
                homeFrom.path());
    if (!receiver.waitLine("ready ", 20000) || !sender.waitLine("ready ", 20000)) return {};
    sender.write(QByteArray("bench ") + QByteArray::number(to.id) + " " + QByteArray::number(count) + " " +
                 QByteArray::number(window));
    const QList<QByteArray> d = drain(sender, receiver, count, 300000).split(' ');
    return figures(receiver.lines(), d.value(3).toLongLong(), d.value(2).toInt());
}

Figures runAnchor(int port, int count, int window, const Account& from, const Account& to)
{
    const QString url = QString("http://127.0.0.1:%1").arg(port);
    QString node = QStandardPaths::findExecutable("node");
    if (node.isEmpty()) node = "/usr/bin/node";
    const QString script = lctest::sourceDir() + "/bench/im/node_peer.js";
    Proc receiver(node, {script, url, "recv", to.name, to.password});
    if (!receiver.waitLine("ready", 20000)) return {};
    Proc sender(node, {script, url, "send", from.name, from.password, QString::number(to.id),
                       QString::number(count), QString::number(window)});
    const QList<QByteArray> d = drain(sender, receiver, count, 300000).split(' ');
    return figures(receiver.lines(), d.value(3).toLongLong(), d.value(2).toInt());
}

using lcbench::median;

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int window = argc > 2 ? std::max(1, atoi(argv[2])) : 32;
    const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 5;

    // The IM world of the run: alice (10001) and bob (10002) are friends both
    // ways, with no stored messages or requests.
    QTemporaryFile seed;
    seed.open();
    seed.write(R"({"im":{"friendGroups":[],"friends":[{"user":10001,"friend":10002,"group":0},)"
               R"({"user":10002,"friend":10001,"group":0}],"troops":[],"messages":[],"requests":[]}})");
    seed.flush();

    // Each run gets a service of its own, so neither side meets the other's
    // stored messages.
    auto run = [&](bool anchorSide, bool reverse, size_t turn, Figures* out) {
        lctest::ServiceProcess service({{"LC_SERVICE_TEST_HOOKS", "0"}}, 20000, {"--seed", seed.fileName()});
        if (!service.isRunning()) {
            std::fprintf(stderr, "service: %s\n", service.errorString().toUtf8().constData());
            return false;
        }
        lcbench::placeOnCpu(static_cast<pid_t>(service.processId()), turn);
        const Account& from = reverse ? kBob : kAlice;
        const Account& to = reverse ? kAlice : kBob;
        *out = anchorSide ? runAnchor(service.port(), count, window, from, to)
                          : runPeers(service.port(), count, window, from, to);
        return true;
    };

    std::printf(
        "bench_im: %d texts alice -> bob and bob -> alice, at most %d unacknowledged, %d rounds, "
        "sides alternating\n",
        count, window, rounds);
    std::printf("%-34s %10s %8s %12s %10s %10s\n", "", "received", "failed", "messages/s", "p50 ms",
                "p99 ms");
    auto row = [](const QByteArray& name, const Figures& f) {
        std::printf("%-34s %10d %8d %12.0f %10.2f %10.2f\n", name.constData(), f.received, f.failed,
                    f.perSecond, f.p50ms, f.p99ms);
        std::fflush(stdout);
    };
    // Per direction (0: alice -> bob, 1: bob -> alice).
    std::vector<double> oursRate[2], oursP99[2], anchorRate[2], anchorP99[2];
    bool complete = true;
    for (int r = 0; r < rounds; ++r) {
        for (int dir = 0; dir < 2; ++dir) {
            for (int k = 0; k < 2; ++k) {
                const bool anchorSide = ((r + dir) % 2 == 0) ? k == 1 : k == 0;
                Figures f;
                if (!run(anchorSide, dir == 1, static_cast<size_t>(r * 2 + dir), &f)) return 1;
                const QByteArray name = QByteArray(anchorSide ? "socket.io-client" : "im_peer (CYnImMgr)") +
                                        (dir == 0 ? " a->b" : " b->a") + " #" + QByteArray::number(r + 1);
                row(name, f);
                complete = complete && f.received == count && f.failed == 0;
                (anchorSide ? anchorRate : oursRate)[dir].push_back(f.perSecond);
                (anchorSide ? anchorP99 : oursP99)[dir].push_back(f.p99ms);
            }
        }
    }
    bool met = true;
    for (int dir = 0; dir < 2; ++dir) {
        const double aRate = median(anchorRate[dir]), aP99 = median(anchorP99[dir]);
        const double rate = aRate > 0 ? median(oursRate[dir]) / aRate : 0;
        const double p99 = aP99 > 0 ? median(oursP99[dir]) / aP99 : 0;
        const char* direction = dir == 0 ? "alice -> bob" : "bob -> alice";
        std::printf("%s medians: ours %.0f/s p99 %.2f ms, anchor %.0f/s p99 %.2f ms\n", direction,
                    median(oursRate[dir]), median(oursP99[dir]), aRate, aP99);
        std::printf("%s ratio rate %.2f (target >= 0.90), ratio p99 %.2f (target <= 1.50)\n", direction, rate,
                    p99);
        met = met && rate >= 0.90 && p99 <= 1.50;
    }
    if (!complete) {
        std::printf("a run did not deliver every text\n");
        return 1;
    }
    std::printf("%s\n", met ? "targets met" : "targets NOT met");
    return met ? 0 : 2;
}
