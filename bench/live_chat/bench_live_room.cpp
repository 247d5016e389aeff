// A room of many: 1,000 texts, each carrying its CLOCK_MONOTONIC send time,
// go from the room's teacher to 200 students of ours (chat clients in this
// process, each with its own live manager, connection and UI-thread hop)
// and, in the same room and the same run, to 200 npm socket.io-client
// receivers (bench/live_chat/receivers.js), spread over several node
// processes (25 receivers each) as ours are spread over threads. The two
// sides join the room in alternating groups (a group of ours, then a node
// process, ...; the npm side first in odd groups), so neither always
// receives first. Prints deliveries per second, CPU time per delivery (this
// process for ours; the node processes for theirs) and the send-to-record
// latencies of both sides, and their ratios; exits 2 when a target is
// missed.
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
// window's event entry on the UI thread; the npm side's the "message"
// callback. All 200 of ours and all 200 npm receivers are the same
// signed-in student (one session per process).
//
//   bench_live_room [students]     (prints its figures)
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
constexpr int kPerProcess = 25;  // npm receivers per node process

// Takes the receipt time of every benchmark text at the live window.
class TimingForm : public lcbench::ChatTextForm
{
public:
    using ChatTextForm::ChatTextForm;
    void onText(const std::wstring& text) override
    {
        const qint64 now = qint64(lcbench::monotonicNs());
        const auto at = text.find(L':');
        if (at == std::wstring::npos) return;
        const qint64 sent = std::wcstoll(text.c_str() + at + 1, nullptr, 10);
        if (sent <= 0) return;
        if (first == 0) first = now;
        last = now;
        latencies.push_back(now - sent);
        if (long(latencies.size()) == expected && whenAll) whenAll();
    }
    std::vector<qint64> latencies;
    long expected = 0;
    std::function<void()> whenAll;  // once the expected texts are in
    qint64 first = 0;
    qint64 last = 0;
};

struct Side
{
    long deliveries = 0;
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double cpuUsPerDelivery = 0;
};

// One node process of npm receivers and what it printed so far.
struct NodeReceivers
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
    const int students = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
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

    // Our students (a live manager each: its own chat client and connection)
    // and the npm receivers join in alternating groups of kPerProcess.
    lctest::Journal journal;
    TimingForm form(journal);
    std::vector<std::shared_ptr<CYnLiveMgr>> mgrs;
    auto joinOurs = [&](int n) {
        std::vector<std::shared_ptr<CYnLiveMgr>> group;
        for (int i = 0; i < n; ++i) {
            auto mgr = lcbench::enterRoom(kStudent, kCourse);
            group.push_back(mgr);
            mgrs.push_back(mgr);
        }
        lctest::pumpUntil(
            [&] {
                return std::all_of(group.begin(), group.end(), [](const auto& m) { return m->size() >= 1; });
            },
            60000);
    };
    std::vector<NodeReceivers> npm;
    auto joinNpm = [&](int n) {
        NodeReceivers r;
        r.process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_BENCH_COOKIE", QString::fromStdWString(http.getCookie()));
        env.insert("NODE_PATH", QStringLiteral(LC_SOURCE_DIR "/service/node_modules"));
        r.process->setProcessEnvironment(env);
        r.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString url = QString::fromStdWString(http.getPageUrl(eHttpUrlLiveChatServer));
        r.process->start("node", {QStringLiteral(LC_SOURCE_DIR "/bench/live_chat/receivers.js"), url,
                                  QString::number(kCourse), QString::number(n), QString::number(kTexts)});
        r.process->waitForStarted(30000);
        lctest::pumpUntil([&] { return !r.read(10) || r.out.contains("open\n"); }, 60000);
        const bool open = r.out.contains("open\n");
        npm.push_back(std::move(r));
        return open;
    };
    for (int joined = 0, group = 0; joined < students; ++group) {
        const int n = std::min(kPerProcess, students - joined);
        // Ours first in even groups, the npm receivers first in odd ones.
        if (group % 2 == 0) joinOurs(n);
        if (!joinNpm(n)) {
            std::fprintf(stderr, "the npm receivers did not open\n");
            return 1;
        }
        if (group % 2 == 1) joinOurs(n);
        joined += n;
    }
    lctest::pumpFor(2000);  // the joiners' announcements settle

    relay.readAllStandardOutput();  // what it printed so far
    std::vector<double> npmCpu0;
    for (const auto& r : npm) npmCpu0.push_back(lcbench::cpuSecondsOf(pid_t(r.process->processId())));
    const double ownCpu0 = lcbench::ownCpuSeconds();
    const double relayCpu0 = relayCpu();
    const qint64 start = qint64(lcbench::monotonicNs());
    // Ten texts every 10 ms, from the relay's own thread.
    relay.write("pace " + QByteArray::number(kTexts) + " 10 10\n");
    const long expected = long(students) * kTexts;
    // The UI thread waits in its event loop, as the program's does: a loop
    // of short naps between event passes (lctest::pumpUntil) held every
    // record back by a nap, and on a busy machine by its wake-up too.
    {
        QEventLoop loop;
        form.expected = expected;
        form.whenAll = [&loop] { loop.quit(); };
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        if (long(form.latencies.size()) < expected) loop.exec();
        form.whenAll = nullptr;
    }
    const double ownCpu = lcbench::ownCpuSeconds() - ownCpu0;
    // The npm receivers answer once all their texts are in; closing their
    // input makes them answer with what they have. Their CPU time is their
    // own count in the answer (taken as they answer, their reading of every
    // text included): a process may have ended before it is looked at here.
    auto answered = [&](size_t i) {
        NodeReceivers& r = npm[i];
        const bool running = r.read(10);
        return r.out.count('\n') >= 2 || !running;
    };
    auto allAnswered = [&] {
        bool all = true;
        for (size_t i = 0; i < npm.size(); ++i) all = answered(i) && all;
        return all;
    };
    if (!lctest::pumpUntil(allAnswered, 60000)) {
        for (auto& r : npm) r.process->closeWriteChannel();
        lctest::pumpUntil(allAnswered, 30000);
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
    Side ours;
    ours.deliveries = long(form.latencies.size());
    ours.perSecond = ours.deliveries * 1e9 / std::max<qint64>(1, form.last - start);
    ours.p50Ms = percentile(form.latencies, 0.5);
    ours.p99Ms = percentile(form.latencies, 0.99);
    ours.cpuUsPerDelivery = ours.deliveries > 0 ? ownCpu * 1e6 / ours.deliveries : 0;
    Side theirs;
    std::vector<qint64> all;
    double last = 0, cpu = 0;
    int unanswered = 0;
    for (size_t i = 0; i < npm.size(); ++i) {
        npm[i].process->waitForFinished(5000);
        npm[i].out += npm[i].process->readAllStandardOutput();
        const QJsonObject o = QJsonDocument::fromJson(npm[i].out.split('\n').value(1)).object();
        if (!o.contains("cpu_us")) {
            std::fprintf(stderr, "node process %zu ended without its answer (%lld bytes of it)\n", i,
                         qlonglong(npm[i].out.size()));
            ++unanswered;
            continue;
        }
        theirs.deliveries += long(o.value("deliveries").toDouble());
        last = std::max(last, o.value("last").toString().toDouble());
        for (const auto& v : o.value("all").toArray()) all.push_back(qint64(v.toDouble()));
        cpu += o.value("cpu_us").toDouble() / 1e6 - npmCpu0[i];
    }
    theirs.perSecond = theirs.deliveries * 1e9 / std::max<double>(1, last - start);
    theirs.p50Ms = percentile(all, 0.5);
    theirs.p99Ms = percentile(all, 0.99);
    theirs.cpuUsPerDelivery = theirs.deliveries > 0 ? cpu * 1e6 / theirs.deliveries : 0;
    const double wall = (std::max(double(form.last), last) - double(start)) / 1e9;
    const long delivered = ours.deliveries + theirs.deliveries;

    std::printf(
        "%d students of ours + %d npm receivers (%zu node processes), %d texts from the teacher through "
        "bench_chat_relay\n",
        students, students, npm.size(), kTexts);
    std::printf("the teacher's texts went out over %.2f s (10 every 10 ms)\n", teacherSeconds);
    std::printf("%-22s %12s %14s %10s %10s %14s\n", "side", "deliveries", "deliveries/s", "p50 ms", "p99 ms",
                "CPU us/deliv.");
    std::printf("%-22s %12ld %14.0f %10.1f %10.1f %14.2f\n", "ours (UI record)", ours.deliveries,
                ours.perSecond, ours.p50Ms, ours.p99Ms, ours.cpuUsPerDelivery);
    std::printf("%-22s %12ld %14.0f %10.1f %10.1f %14.2f\n", "npm socket.io-client", theirs.deliveries,
                theirs.perSecond, theirs.p50Ms, theirs.p99Ms, theirs.cpuUsPerDelivery);
    std::printf("%-22s %12ld %14.0f %10s %10s %14.2f   (%.0f %% of one core over %.2f s)\n", "relay (server)",
                delivered, delivered / std::max(1e-9, wall), "", "",
                delivered > 0 ? relayUsed * 1e6 / delivered : 0.0, 100.0 * relayUsed / std::max(1e-9, wall),
                wall);
    const double rate = theirs.perSecond > 0 ? ours.perSecond / theirs.perSecond : 0.0;
    const double p99 = theirs.p99Ms > 0 ? ours.p99Ms / theirs.p99Ms : 0.0;
    const double cpuRatio =
        theirs.cpuUsPerDelivery > 0 ? ours.cpuUsPerDelivery / theirs.cpuUsPerDelivery : 0.0;
    std::printf(
        "ratio deliveries/s ours/npm: %.2f (target >= 1); p99 ours/npm: %.2f (target <= 1); CPU per delivery "
        "ours/npm: %.2f; expected %ld each\n",
        rate, p99, cpuRatio, expected);
    if (unanswered > 0) std::printf("%d of %zu node processes did not answer\n", unanswered, npm.size());
    const bool met = rate >= 1.0 && p99 <= 1.0 && ours.deliveries == expected &&
                     theirs.deliveries == expected && unanswered == 0;
    std::printf("targets %s\n", met ? "met" : "NOT met");

    for (auto& m : mgrs) {
        m->closeLiveCourse();
        m->setLoginUser(0);
    }
    CYnLiveChatImpl::releasePending();
    mgrs.clear();
    for (auto& r : npm) r.process->waitForFinished(5000);
    relay.closeWriteChannel();
    if (!relay.waitForFinished(5000)) relay.kill();
    return met ? 0 : 2;
}
