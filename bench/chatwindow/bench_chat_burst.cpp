// A burst of 5,000 texts into an open conversation, through the whole
// client: bob (an im_peer process) sends them with 60 and with 400 of them
// unacknowledged, as fast as the stand-in service takes them; alice (a
// chat_peer process: a signed-in client with its real chat window,
// offscreen) has his conversation open. Inside alice's process a thread
// pings the UI thread every 2 ms through a socket, as a window manager pings
// a window, and each ping's wait until the event loop reads it is noted
// (chat_peer's "probe"), by the clock and by the UI thread's CPU clock. The
// figure is the longest wait from bob's first text until alice's page shows
// the last one, by the UI thread's CPU clock: the longest the window's own
// work kept the user (or the window manager) waiting. By the clock the wait
// also holds the time the thread waited for a CPU, which on a busy machine
// is most of it (printed beside). The anchor: the same probe over two
// seconds of the same open page with nothing arriving, what the probe and
// the machine give by themselves. Rounds alternate the two windows; each
// round signs alice in afresh in a HOME of her own.
//
// Prints every round's longest wait (CPU and clock), its 99th percentile
// and the idle probe's longest; exits with 2 when a round's longest wait by
// the CPU clock is over the target (100 ms), 1 when a round did not show
// every text.
//
//   bench_chat_burst [rounds per window, default 3] [texts, default 5000]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "LineProcess.h"
#include "ServiceProcess.h"
#include "TestEnv.h"

namespace {

using lcbench::LineProcess;

constexpr int kAlice = 10001, kBob = 10002;
constexpr double kTargetMs = 100;
const QByteArray kBobPage = "P " + QByteArray::number(kBob);

// The stand-in's world: alice and bob friends, nothing else.
QByteArray seed()
{
    const QJsonObject im{
        {"friendGroups", QJsonArray{}},
        {"friends", QJsonArray{QJsonObject{{"user", kAlice}, {"friend", kBob}, {"group", 0}},
                               QJsonObject{{"user", kBob}, {"friend", kAlice}, {"group", 0}}}},
        {"teachers", QJsonArray{}},
        {"troops", QJsonArray{}},
        {"requests", QJsonArray{}},
        {"messages", QJsonArray{}}};
    return QJsonDocument(QJsonObject{{"im", im}}).toJson();
}

QStringList peerArgs(int port, const char* user, const char* password, const QString& home)
{
    QStringList args{"--url", QString("http://127.0.0.1:%1").arg(port)};
    args << "--user" << user << "--password" << password << "--home" << home;
    return args;
}

// A command to alice and its answer line (empty when none came).
QByteArray query(LineProcess& alice, const QByteArray& command, const QByteArray& answer)
{
    alice.write(command);
    QByteArray line;
    alice.waitLine(answer, 60000, &line);
    return line;
}

// The probe's figures, ms: by the clock, and by the UI thread's CPU clock.
struct Probe
{
    bool ok = false;
    int pings = 0;
    double longest = 0, p99 = 0, median = 0;
    double longestCpu = 0, p99Cpu = 0;
};

Probe readProbe(LineProcess& alice)
{
    const QList<QByteArray> f = query(alice, "probe stop", "probe ").split(' ');
    Probe p;
    if (f.size() < 7) return p;
    p.ok = true;
    p.pings = f[1].toInt();
    p.longest = f[2].toDouble();
    p.p99 = f[3].toDouble();
    p.median = f[4].toDouble();
    p.longestCpu = f[5].toDouble();
    p.p99Cpu = f[6].toDouble();
    return p;
}

// How many messages bob's page shows (-1: no page yet), and whether entries
// still wait for their turn.
std::pair<int, bool> shown(LineProcess& alice)
{
    const QList<QByteArray> f = query(alice, "shown " + kBobPage, "shown " + kBobPage + " ").split(' ');
    return {f.size() >= 5 ? f[3].toInt() : -1, f.value(4) == "1"};
}

struct Round
{
    int window = 0;
    bool complete = false;
    double seconds = 0;
    Probe burst, idle;
};

Round runRound(int port, LineProcess& bob, int window, int texts)
{
    Round r;
    r.window = window;
    QTemporaryDir home;
    LineProcess alice(lctest::binDir() + "/chat_peer", peerArgs(port, "alice", "liveclass-demo", home.path()),
                      home.path());
    if (!alice.waitLine("ready ", 60000)) return r;
    alice.write("open " + kBobPage);
    QElapsedTimer opening;
    opening.start();
    while (shown(alice).first < 0 && opening.elapsed() < 60000) {
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 50) alice.poll();
    }

    // The anchor: the open page with nothing arriving.
    alice.write("probe start");
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 2000) alice.poll();
    r.idle = readProbe(alice);

    const int done = bob.count("bench-done");
    QElapsedTimer t;
    t.start();
    alice.write("probe start");
    bob.write("bench " + QByteArray::number(kAlice) + " " + QByteArray::number(texts) + " " +
              QByteArray::number(window));
    // What the page shows is asked for only now and then (the asking is a
    // call on the UI thread too); bob's output is read as it comes.
    QElapsedTimer asked;
    asked.start();
    while (t.elapsed() < 300000 && alice.running()) {
        bob.poll();
        alice.poll();
        if (asked.elapsed() < 250) continue;
        asked.restart();
        const auto s = shown(alice);
        if (bob.count("bench-done") > done && s.first >= texts && !s.second) {
            r.complete = true;
            break;
        }
    }
    r.seconds = t.elapsed() / 1000.0;
    r.burst = readProbe(alice);
    alice.write("quit");
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int texts = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5000;
    QTemporaryFile seedFile;
    if (!seedFile.open() || seedFile.write(seed()) <= 0 || !seedFile.flush()) return 1;
    lctest::ServiceProcess svc({}, 20000, {"--seed", seedFile.fileName()});
    if (!svc.isRunning()) {
        std::fprintf(stderr, "the stand-in service did not start\n");
        return 1;
    }
    QTemporaryDir bobHome;
    LineProcess bob(lctest::binDir() + "/im_peer", peerArgs(svc.port(), "bob", "bob-teacher", bobHome.path()),
                    bobHome.path(), {"IM_PEER_NO_STORE=1"});
    if (!bob.waitLine("ready ", 60000)) {
        std::fprintf(stderr, "bob did not sign in\n");
        return 1;
    }

    std::vector<Round> all;
    for (int i = 0; i < rounds; ++i) {
        for (int window : i % 2 ? std::vector<int>{400, 60} : std::vector<int>{60, 400}) {
            const Round r = runRound(svc.port(), bob, window, texts);
            std::printf(
                "round %d, %d in flight: longest wait %.1f ms of the UI thread's CPU (p99 %.1f ms), "
                "%.1f ms by the clock (p99 %.1f ms, median %.2f ms; %d pings, %.1f s)%s; "
                "idle: longest %.1f ms, %.1f ms of CPU\n",
                i + 1, window, r.burst.longestCpu, r.burst.p99Cpu, r.burst.longest, r.burst.p99,
                r.burst.median, r.burst.pings, r.seconds, r.complete ? "" : " [not every text shown]",
                r.idle.longest, r.idle.longestCpu);
            std::fflush(stdout);
            all.push_back(r);
        }
    }
    bool complete = true;
    std::vector<double> cpu, clock, idle;
    for (const Round& r : all) {
        complete = complete && r.complete && r.burst.ok;
        cpu.push_back(r.burst.longestCpu);
        clock.push_back(r.burst.longest);
        idle.push_back(r.idle.longest);
    }
    const double worst = *std::max_element(cpu.begin(), cpu.end());
    std::printf(
        "%d texts into an open page, %zu rounds: longest wait of the UI thread %.1f ms of its CPU "
        "(median of the rounds' %.1f ms; target <= %.0f ms in every round), by the clock %.1f ms "
        "(median %.1f ms); idle probe by the clock: longest %.1f ms (median %.1f ms)\n",
        texts, all.size(), worst, lcbench::median(cpu), kTargetMs,
        *std::max_element(clock.begin(), clock.end()), lcbench::median(clock),
        *std::max_element(idle.begin(), idle.end()), lcbench::median(idle));
    if (!complete) {
        std::printf("a round did not show every text\n");
        return 1;
    }
    const bool ok = worst <= kTargetMs;
    std::printf("%s\n", ok ? "target met" : "the target was missed");
    return ok ? 0 : 2;
}
