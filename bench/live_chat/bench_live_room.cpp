// A room of many: a live_peer teacher sends 1,000 texts, each carrying its
// CLOCK_MONOTONIC send time, to 200 students of ours (chat clients in this
// process, each with its own live manager, connection and UI-thread hop)
// and, in the same room and the same run, to 200 npm socket.io-client
// receivers (bench/live_chat/receivers.js), spread over several node
// processes (25 receivers each) as ours are spread over threads. The two
// sides join the room in alternating groups (a group of ours, then a node
// process, ...), so neither always receives first. Prints deliveries per
// second, CPU time per delivery (this process for ours; the node processes
// for theirs) and the send-to-record latencies of both sides, and their
// ratios; exits 2 when a target is missed. The server is the Node stand-in
// for both sides.
//
// The send time is read just before the text is written to the teacher's
// standard input, so the teacher's own road (pipe, chat client, socket.io)
// is in both sides' latencies alike. Our side's receipt is the live window's
// event entry on the UI thread; the npm side's the "message" callback.
// All 200 of ours and all 200 npm receivers are the same signed-in student
// (one session per process).
//
//   bench_live_room [students]     (prints its figures)
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "LiveRoomStandIns.h"
#include "ServiceProcess.h"
#include "TestEnv.h"
#include "YnCurrentUser.h"
#include "YnDbMgr.h"
#include "YnFakeForms.h"
#include "YnHttpMgr.h"
#include "YnHttpParams.h"
#include "YnLiveChatImpl.h"
#include "YnLiveMgr.h"
#include "YnLiveReply.h"

namespace {

constexpr int kTexts = 1000;
constexpr int kCourse = 3021;
constexpr int kTeacher = 10002;
constexpr int kStudent = 10001;
constexpr int kPerProcess = 25;  // npm receivers per node process

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// CPU seconds (user + system) of another process so far.
double processCpuSeconds(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Takes the receipt time of every benchmark text at the live window.
class TimingForm : public lctest::FakeWindow<IYnLiveForm>
{
public:
    explicit TimingForm(lctest::Journal& j) : FakeWindow(j, "live", eIdLive) {}
    void setRoomInfo(const SharedYnLiveItemPtr&) override {}
    void setRoleMode(int) override {}
    void remindAlreadyOpened() override {}
    void onLiveEvent(const SharedYnBasePtr& r) override
    {
        auto m = std::dynamic_pointer_cast<_YnLiveChatMessage>(r);
        if (!m) return;
        const qint64 now = monotonicNs();
        const auto at = m->message.find(L':');
        if (at == std::wstring::npos) return;
        const qint64 sent = std::wcstoll(m->message.c_str() + at + 1, nullptr, 10);
        if (sent <= 0) return;
        if (first == 0) first = now;
        last = now;
        latencies.push_back(now - sent);
    }
    void onVideoFrame2(const SdkVideoFrame*) override {}
    void onVideoFrame1(const SdkVideoFrame*) override {}
    std::vector<qint64> latencies;
    qint64 first = 0;
    qint64 last = 0;
};

using lctest::QuietMedia;
using lctest::ReadySdk;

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
    lctest::TempHome teacherHome;
    lctest::ServiceProcess service;
    if (!service.isRunning()) {
        std::fprintf(stderr, "the stand-in did not start: %s\n", service.errorString().toStdString().c_str());
        return 1;
    }
    CYnHttpMgr& http = CYnHttpMgr::instance();
    http.urls().setLoopbackPort(service.port());
    http.setTest(true);
    ynInstallLiveReplyReaders();
    CYnDbMgr::instance().openShared((home.path() + "/All Users/db/").toStdWString());
    CYnDbMgr::instance().initGlobalTables();
    if (http.request(eHttpApiSession, ynHttpParams(L"uid=%d", kStudent).c_str(), 0, false, false, nullptr) !=
        0) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    auto login = std::make_shared<_YnUserLogin>();
    login->id = kStudent;
    CYnCurrentUser::instance().setLogin(login, true);
    CYnDbMgr::instance().openUserDbAt(kStudent, (home.path() + "/db/").toStdWString());

    // The teacher, in a process of his own.
    QProcess teacher;
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", teacherHome.path());
        teacher.setProcessEnvironment(env);
        teacher.setStandardOutputFile(QProcess::nullDevice());
        teacher.start(QStringLiteral(LC_BINARY_DIR "/bin/live_peer"),
                      {"--port", QString::number(service.port()), "--uid", QString::number(kTeacher)});
        teacher.write("enter " + QByteArray::number(kCourse) + "\n");
    }

    // Our students (a live manager each: its own chat client and connection)
    // and the npm receivers join in alternating groups of kPerProcess.
    lctest::Journal journal;
    TimingForm form(journal);
    std::vector<std::shared_ptr<CYnLiveMgr>> mgrs;
    auto joinOurs = [&](int n) {
        std::vector<std::shared_ptr<CYnLiveMgr>> group;
        for (int i = 0; i < n; ++i) {
            auto mgr = std::make_shared<CYnLiveMgr>();
            YnLiveNeighbours nb;
            nb.media = [](const SharedYnLiveItemPtr&, const CYnLiveNotify::Receiver&) -> IYnLiveRoomMedia* {
                return new QuietMedia;
            };
            const std::weak_ptr<CYnLiveMgr> weak = mgr;
            nb.chat = CYnLiveChatImpl::factory([weak] { return ynLiveChatRoomOf(weak); });
            nb.sdk = std::make_shared<ReadySdk>();
            mgr->setNeighbours(nb);
            mgr->setLoginUser(kStudent);
            mgr->enterLiveCourse(kCourse);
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

    // Ten texts every 10 ms, each stamped just before it is written.
    int sent = 0;
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, [&] {
        for (int k = 0; k < 10 && sent < kTexts; ++k, ++sent)
            teacher.write("say \"" + QByteArray::number(sent) + ":" + QByteArray::number(monotonicNs()) +
                          "\"\n");
        if (sent >= kTexts) pace.stop();
    });
    std::vector<double> npmCpu0;
    for (const auto& r : npm) npmCpu0.push_back(processCpuSeconds(r.process->processId()));
    const double ownCpu0 = processCpuSeconds();
    const qint64 start = monotonicNs();
    pace.start(10);
    const long expected = long(students) * kTexts;
    lctest::pumpUntil([&] { return long(form.latencies.size()) >= expected; }, 120000);
    const double ownCpu = processCpuSeconds() - ownCpu0;
    // The npm receivers answer once all their texts are in; closing their
    // input makes them answer with what they have. Their CPU time is taken
    // once they have answered (their own reading and writing of the answer
    // included).
    std::vector<double> npmCpu(npm.size(), 0);
    auto answered = [&](size_t i) {
        NodeReceivers& r = npm[i];
        const bool running = r.read(10);
        if (r.out.count('\n') >= 2 && npmCpu[i] == 0)
            npmCpu[i] = processCpuSeconds(r.process->processId()) - npmCpu0[i];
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

    auto percentile = [](std::vector<qint64> v, double q) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(v.size() * q))] / 1e6;
    };
    Side ours;
    ours.deliveries = long(form.latencies.size());
    ours.perSecond = ours.deliveries * 1e9 / std::max<qint64>(1, form.last - start);
    ours.p50Ms = percentile(form.latencies, 0.5);
    ours.p99Ms = percentile(form.latencies, 0.99);
    ours.cpuUsPerDelivery = ours.deliveries > 0 ? ownCpu * 1e6 / ours.deliveries : 0;
    Side theirs;
    std::vector<qint64> all;
    double last = 0, cpu = 0;
    for (size_t i = 0; i < npm.size(); ++i) {
        const QJsonObject o = QJsonDocument::fromJson(npm[i].out.split('\n').value(1)).object();
        theirs.deliveries += long(o.value("deliveries").toDouble());
        last = std::max(last, o.value("last").toString().toDouble());
        for (const auto& v : o.value("all").toArray()) all.push_back(qint64(v.toDouble()));
        cpu += npmCpu[i];
    }
    theirs.perSecond = theirs.deliveries * 1e9 / std::max<double>(1, last - start);
    theirs.p50Ms = percentile(all, 0.5);
    theirs.p99Ms = percentile(all, 0.99);
    theirs.cpuUsPerDelivery = theirs.deliveries > 0 ? cpu * 1e6 / theirs.deliveries : 0;

    std::printf(
        "%d students of ours + %d npm receivers (%zu node processes), %d texts from a live_peer teacher\n",
        students, students, npm.size(), kTexts);
    std::printf("%-22s %12s %14s %10s %10s %14s\n", "side", "deliveries", "deliveries/s", "p50 ms", "p99 ms",
                "CPU us/deliv.");
    std::printf("%-22s %12ld %14.0f %10.1f %10.1f %14.2f\n", "ours (UI record)", ours.deliveries,
                ours.perSecond, ours.p50Ms, ours.p99Ms, ours.cpuUsPerDelivery);
    std::printf("%-22s %12ld %14.0f %10.1f %10.1f %14.2f\n", "npm socket.io-client", theirs.deliveries,
                theirs.perSecond, theirs.p50Ms, theirs.p99Ms, theirs.cpuUsPerDelivery);
    const double rate = theirs.perSecond > 0 ? ours.perSecond / theirs.perSecond : 0.0;
    const double p99 = theirs.p99Ms > 0 ? ours.p99Ms / theirs.p99Ms : 0.0;
    const double cpuRatio =
        theirs.cpuUsPerDelivery > 0 ? ours.cpuUsPerDelivery / theirs.cpuUsPerDelivery : 0.0;
    std::printf(
        "ratio deliveries/s ours/npm: %.2f (target >= 1); p99 ours/npm: %.2f (target <= 1); CPU per delivery "
        "ours/npm: %.2f; expected %ld each\n",
        rate, p99, cpuRatio, expected);
    const bool met =
        rate >= 1.0 && p99 <= 1.0 && ours.deliveries == expected && theirs.deliveries == expected;
    std::printf("targets %s\n", met ? "met" : "NOT met");

    teacher.write("quit\n");
    if (!teacher.waitForFinished(10000)) teacher.kill();
    for (auto& m : mgrs) {
        m->closeLiveCourse();
        m->setLoginUser(0);
    }
    CYnLiveChatImpl::releasePending();
    mgrs.clear();
    for (auto& r : npm) r.process->waitForFinished(5000);
    return met ? 0 : 2;
}
