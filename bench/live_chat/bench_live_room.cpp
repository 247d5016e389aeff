// A room of many: 1,000 texts, each carrying its CLOCK_MONOTONIC send time,
// go from the room's teacher to 40 students of ours and, in the same room
// and the same run, to 40 npm socket.io-client receivers
// (bench/live_chat/receivers.js). Both sides run as users run them: one
// room connection per process (a user's client holds one), ours in
// room_students (a live manager with its chat client and connection, and
// the process's own UI event loop), theirs in node; the packing can be
// changed, the same for both sides. The two sides join the room in
// alternating groups (a process of ours, then a node process, ...; the npm
// side first in odd groups), so neither always receives first. Prints
// deliveries per second, CPU time per delivery (each side's processes, as
// they count it themselves) and the send-to-record latencies of both sides,
// and their ratios; exits 2 when a target is missed: deliveries/s >= 0.95
// (a tie: both keep the teacher's pace), p99 <= 1, CPU per delivery <= 1.2
// of the npm receivers', every text to every receiver.
//
// The chat server is bench_chat_relay, not the Node stand-in (which limits
// the rate long before either side does): a relay speaking the chat road
// over WebSockets that frames a text once and queues it to every member,
// a thread per connection. Its own CPU per delivery and its share of one
// core are printed, to show that it is not the limit. The stand-in still
// serves the sign-in and the room's HTTP rows.
//
// The teacher is a thread of the relay, told "pace 1000 10 10" on its
// standard input: ten texts "<n>:<ns>" every 10 ms, each stamped as the
// relay frames it, so that the pace is the relay's own and neither side's
// load on this process holds the teacher back (a timer on this UI thread
// did: with 200 of ours it wrote 1,000 texts over seconds, not one, and the
// receivers that kept up all ended with the last text). Our side's receipt is the live
// window's event entry on its process's UI thread; the npm side's the
// "message" callback. All 200 of ours and all 200 npm receivers are the same
// signed-in student (one session per process).
//
//   bench_live_room [students, default 40] [per process, default 1]
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "LiveChatBench.h"

namespace {

constexpr int kTexts = 1000;
constexpr int kCourse = 3021;
constexpr int kStudent = 10001;

struct Side
{
    long deliveries = 0;
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double cpuUsPerDelivery = 0;
};

// One process of receivers (ours or npm's) and what it printed so far.
struct Receivers
{
    std::unique_ptr<QProcess> process;
    QByteArray out;
    bool read(int ms)
    {
        process->waitForReadyRead(ms);
        out += process->readAllStandardOutput();
        return process->state() == QProcess::Running;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int students = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    // Students per process, on either side.
    const int perProcess = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    lctest::TempHome home;
    lctest::ServiceProcess service;
    if (!lcbench::signInStudent(service, home, kStudent)) return 1;
    CYnHttpMgr& http = CYnHttpMgr::instance();

    // The chat server: the relay, which is never the limit.
    QProcess relay;
    const int relayPort = lcbench::startListeningHelper(
        relay, QCoreApplication::applicationDirPath() + "/bench_chat_relay", {});
    if (relayPort == 0) {
        std::fprintf(stderr, "bench_chat_relay did not start\n");
        return 1;
    }
    http.urls().setBase(eEndpointLiveChat, true, L"http://127.0.0.1:" + std::to_wstring(relayPort));
    auto relayCpu = [&relay] { return lcbench::cpuSecondsOf(pid_t(relay.processId())); };

    // Our students (processes of room_students) and the npm receivers (node
    // processes of receivers.js) join in alternating groups of perProcess.
    // Each process prints "open" once its students are in the room.
    auto startReceivers = [](std::vector<Receivers>& side, const QString& program, const QStringList& args,
                             const QProcessEnvironment& env) {
        Receivers r;
        r.process = std::make_unique<QProcess>();
        r.process->setProcessEnvironment(env);
        r.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        r.process->start(program, args);
        r.process->waitForStarted(30000);
        lctest::pumpUntil([&] { return !r.read(10) || r.out.contains("open\n"); }, 60000);
        const bool open = r.out.contains("open\n");
        side.push_back(std::move(r));
        return open;
    };
    std::vector<Receivers> ours, npm;
    auto joinOurs = [&](int n) {
        return startReceivers(
            ours, QCoreApplication::applicationDirPath() + "/room_students",
            {QString::number(service.port()), QString::number(relayPort), QString::number(kCourse),
             QString::number(kStudent), QString::number(n), QString::number(kTexts)},
            QProcessEnvironment::systemEnvironment());
    };
    auto joinNpm = [&](int n) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_BENCH_COOKIE", QString::fromStdWString(http.getCookie()));
        env.insert("NODE_PATH", QStringLiteral(LC_SOURCE_DIR "/service/node_modules"));
        const QString url = QString::fromStdWString(http.getPageUrl(eHttpUrlLiveChatServer));
        return startReceivers(npm, "node",
                              {QStringLiteral(LC_SOURCE_DIR "/bench/live_chat/receivers.js"), url,
                               QString::number(kCourse), QString::number(n), QString::number(kTexts)},
                              env);
    };
    for (int joined = 0, group = 0; joined < students; ++group) {
        const int n = std::min(perProcess, students - joined);
        // Ours first in even groups, the npm receivers first in odd ones.
        const bool open = group % 2 == 0 ? joinOurs(n) && joinNpm(n) : joinNpm(n) && joinOurs(n);
        if (!open) {
            std::fprintf(stderr, "a process of receivers did not open (group %d)\n", group);
            return 1;
        }
        joined += n;
    }
    lctest::pumpFor(2000);  // the joiners' announcements settle

    relay.readAllStandardOutput();  // what it printed so far
    auto cpuAtStart = [](const std::vector<Receivers>& side) {
        std::vector<double> cpu;
        for (const auto& r : side) cpu.push_back(lcbench::cpuSecondsOf(pid_t(r.process->processId())));
        return cpu;
    };
    const std::vector<double> oursCpu0 = cpuAtStart(ours), npmCpu0 = cpuAtStart(npm);
    const double relayCpu0 = relayCpu();
    const qint64 start = qint64(lcbench::monotonicNs());
    // Ten texts every 10 ms, from the relay's own thread.
    relay.write("pace " + QByteArray::number(kTexts) + " 10 10\n");
    const long expected = long(students) * kTexts;

    // Every process answers once all its texts are in; closing its input
    // makes it answer with what it has. Its CPU time is its own count in the
    // answer (taken as it answers, its reading of every text included): a
    // process may have ended before it is looked at here. This process waits
    // in its event loop meanwhile, out of the way.
    auto answered = [](Receivers& r) {
        r.out += r.process->readAllStandardOutput();
        return r.out.contains("\n{") || r.process->state() != QProcess::Running;
    };
    auto allAnswered = [&] {
        bool all = true;
        for (auto* side : {&ours, &npm})
            for (auto& r : *side) all = answered(r) && all;
        return all;
    };
    auto waitForAnswers = [&](int ms) {
        QEventLoop loop;
        for (auto* side : {&ours, &npm})
            for (auto& r : *side) {
                QObject::connect(r.process.get(), &QProcess::readyReadStandardOutput, &loop, [&] {
                    if (allAnswered()) loop.quit();
                });
                QObject::connect(r.process.get(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished),
                                 &loop, [&] {
                                     if (allAnswered()) loop.quit();
                                 });
            }
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        if (!allAnswered()) loop.exec();
        return allAnswered();
    };
    if (!waitForAnswers(120000)) {
        for (auto* side : {&ours, &npm})
            for (auto& r : *side) r.process->closeWriteChannel();
        waitForAnswers(30000);
    }

    // Everything is in; the relay's work for it too.
    const double relayUsed = relayCpu() - relayCpu0;
    // The pace the teacher kept: its first and last text.
    QByteArray relayOut;
    for (int i = 0; i < 50 && !relayOut.contains("paced "); ++i) {
        relayOut += relay.readAllStandardOutput();
        if (!relayOut.contains("paced ")) relay.waitForReadyRead(100);
    }
    const QList<QByteArray> paced = relayOut.mid(relayOut.indexOf("paced ")).split('\n').value(0).split(' ');
    const double teacherSeconds = paced.size() == 3 ? (paced[2].toDouble() - paced[1].toDouble()) / 1e9 : -1;
    auto percentile = [](const std::vector<qint64>& v, double q) { return lcbench::percentile(v, q) / 1e6; };
    // One side's figures, pooled from the answers of its processes.
    int unanswered = 0;
    double lastReceipt = 0;
    auto pool = [&](std::vector<Receivers>& side, const std::vector<double>& cpu0, const char* name) {
        Side figures;
        std::vector<qint64> all;
        double last = 0, cpu = 0;
        for (size_t i = 0; i < side.size(); ++i) {
            side[i].process->waitForFinished(5000);
            side[i].out += side[i].process->readAllStandardOutput();
            QJsonObject o;
            for (const QByteArray& line : side[i].out.split('\n'))
                if (line.startsWith('{')) o = QJsonDocument::fromJson(line).object();
            if (!o.contains("cpu_us")) {
                std::fprintf(stderr, "%s process %zu ended without its answer (%lld bytes of output)\n", name,
                             i, qlonglong(side[i].out.size()));
                ++unanswered;
                continue;
            }
            figures.deliveries += long(o.value("deliveries").toDouble());
            last = std::max(last, o.value("last").toString().toDouble());
            for (const auto& v : o.value("all").toArray()) all.push_back(qint64(v.toDouble()));
            cpu += o.value("cpu_us").toDouble() / 1e6 - cpu0[i];
        }
        figures.perSecond = figures.deliveries * 1e9 / std::max<double>(1, last - start);
        figures.p50Ms = percentile(all, 0.5);
        figures.p99Ms = percentile(all, 0.99);
        figures.cpuUsPerDelivery = figures.deliveries > 0 ? cpu * 1e6 / figures.deliveries : 0;
        lastReceipt = std::max(lastReceipt, last);
        return figures;
    };
    const Side mine = pool(ours, oursCpu0, "room_students");
    const Side theirs = pool(npm, npmCpu0, "node");
    const double wall = (lastReceipt - double(start)) / 1e9;
    const long delivered = mine.deliveries + theirs.deliveries;

    std::printf(
        "%d students of ours (%zu processes) + %d npm receivers (%zu node processes), %d texts from the "
        "teacher through bench_chat_relay\n",
        students, ours.size(), students, npm.size(), kTexts);
    std::printf("the teacher's texts went out over %.2f s (10 every 10 ms)\n", teacherSeconds);
    std::printf("%-22s %12s %14s %10s %10s %14s\n", "side", "deliveries", "deliveries/s", "p50 ms", "p99 ms",
                "CPU us/deliv.");
    std::printf("%-22s %12ld %14.0f %10.1f %10.1f %14.2f\n", "ours (UI record)", mine.deliveries,
                mine.perSecond, mine.p50Ms, mine.p99Ms, mine.cpuUsPerDelivery);
    std::printf("%-22s %12ld %14.0f %10.1f %10.1f %14.2f\n", "npm socket.io-client", theirs.deliveries,
                theirs.perSecond, theirs.p50Ms, theirs.p99Ms, theirs.cpuUsPerDelivery);
    std::printf("%-22s %12ld %14.0f %10s %10s %14.2f   (%.0f %% of one core over %.2f s)\n", "relay (server)",
                delivered, delivered / std::max(1e-9, wall), "", "",
                delivered > 0 ? relayUsed * 1e6 / delivered : 0.0, 100.0 * relayUsed / std::max(1e-9, wall),
                wall);
    const double rate = theirs.perSecond > 0 ? mine.perSecond / theirs.perSecond : 0.0;
    const double p99 = theirs.p99Ms > 0 ? mine.p99Ms / theirs.p99Ms : 0.0;
    const double cpuRatio =
        theirs.cpuUsPerDelivery > 0 ? mine.cpuUsPerDelivery / theirs.cpuUsPerDelivery : 0.0;
    std::printf(
        "ratio deliveries/s ours/npm: %.3f (target >= 0.95: both sides keep the teacher's pace, so a tie "
        "is decided by the last text's milliseconds); p99 ours/npm: %.2f (target <= 1); CPU per delivery "
        "ours/npm: %.2f (target <= 1.2); expected %ld each\n",
        rate, p99, cpuRatio, expected);
    if (unanswered > 0)
        std::printf("%d of %zu processes did not answer\n", unanswered, ours.size() + npm.size());
    const bool met = rate >= 0.95 && p99 <= 1.0 && cpuRatio > 0 && cpuRatio <= 1.2 &&
                     mine.deliveries == expected && theirs.deliveries == expected && unanswered == 0;
    std::printf("targets %s\n", met ? "met" : "NOT met");

    for (auto* side : {&ours, &npm})
        for (auto& r : *side) {
            r.process->closeWriteChannel();
            if (!r.process->waitForFinished(5000)) r.process->kill();
        }
    relay.closeWriteChannel();
    if (!relay.waitForFinished(5000)) relay.kill();
    return met ? 0 : 2;
}
