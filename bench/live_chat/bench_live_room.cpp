// A room of many: a live_peer teacher sends 1,000 texts, each carrying its
// CLOCK_MONOTONIC send time, to 200 students of ours (chat clients in this
// process, each with its own live manager, connection and UI-thread hop)
// and, in the same room and the same run, to 200 npm socket.io-client
// receivers (bench/live_chat/receivers.js). Prints deliveries per second and
// the send-to-record latencies of both sides, and their ratios.
//
// The send time is read just before the text is written to the teacher's
// standard input, so the teacher's own road (pipe, chat client, socket.io)
// is in both sides' latencies alike. Our side's receipt is the live window's
// event entry on the UI thread; the npm side's the "message" callback.
// All 200 of ours and all 200 npm receivers are the same signed-in student
// (one session per process).
//
//   bench_live_room [students]     (prints its figures)
#include <QCoreApplication>
#include <QElapsedTimer>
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

    // Our students: a live manager each (its own chat client and connection).
    lctest::Journal journal;
    TimingForm form(journal);
    std::vector<std::shared_ptr<CYnLiveMgr>> mgrs;
    for (int i = 0; i < students; ++i) {
        auto mgr = std::make_shared<CYnLiveMgr>();
        YnLiveNeighbours n;
        n.media = [](const SharedYnLiveItemPtr&, const CYnLiveNotify::Receiver&) -> IYnLiveRoomMedia* {
            return new QuietMedia;
        };
        const std::weak_ptr<CYnLiveMgr> weak = mgr;
        n.chat = CYnLiveChatImpl::factory([weak] { return ynLiveChatRoomOf(weak); });
        n.sdk = std::make_shared<ReadySdk>();
        mgr->setNeighbours(n);
        mgr->setLoginUser(kStudent);
        mgr->enterLiveCourse(kCourse);
        mgrs.push_back(mgr);
    }
    lctest::pumpUntil(
        [&] { return std::all_of(mgrs.begin(), mgrs.end(), [](const auto& m) { return m->size() >= 1; }); },
        60000);

    // The npm receivers.
    QProcess npm;
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_BENCH_COOKIE", QString::fromStdWString(http.getCookie()));
        env.insert("NODE_PATH", QStringLiteral(LC_SOURCE_DIR "/service/node_modules"));
        npm.setProcessEnvironment(env);
        npm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString url = QString::fromStdWString(http.getPageUrl(eHttpUrlLiveChatServer));
        npm.start("node", {QStringLiteral(LC_SOURCE_DIR "/bench/live_chat/receivers.js"), url,
                           QString::number(kCourse), QString::number(students), QString::number(kTexts)});
    }
    QByteArray npmOut;
    lctest::pumpUntil(
        [&] {
            npm.waitForReadyRead(10);
            npmOut += npm.readAllStandardOutput();
            return npmOut.contains("open\n") || npm.state() == QProcess::NotRunning;
        },
        60000);
    if (!npmOut.contains("open\n")) {
        std::fprintf(stderr, "the npm receivers did not open\n");
        return 1;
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
    const qint64 start = monotonicNs();
    pace.start(10);
    const long expected = long(students) * kTexts;
    lctest::pumpUntil([&] { return long(form.latencies.size()) >= expected; }, 120000);
    // The npm receivers answer once all their texts are in; closing their
    // input makes them answer with what they have.
    auto npmAnswered = [&] {
        npm.waitForReadyRead(10);
        npmOut += npm.readAllStandardOutput();
        return npmOut.count('\n') >= 2 || npm.state() == QProcess::NotRunning;
    };
    if (!lctest::pumpUntil(npmAnswered, 60000)) {
        npm.closeWriteChannel();
        lctest::pumpUntil(npmAnswered, 30000);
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
    Side theirs;
    const QJsonObject o = QJsonDocument::fromJson(npmOut.split('\n').value(1)).object();
    theirs.deliveries = long(o.value("deliveries").toDouble());
    theirs.perSecond =
        theirs.deliveries * 1e9 / std::max<double>(1, o.value("last").toString().toDouble() - start);
    theirs.p50Ms = o.value("p50").toDouble() / 1e6;
    theirs.p99Ms = o.value("p99").toDouble() / 1e6;

    std::printf("%d students of ours + %d npm receivers, %d texts from a live_peer teacher\n", students,
                students, kTexts);
    std::printf("%-22s %12s %14s %10s %10s\n", "side", "deliveries", "deliveries/s", "p50 ms", "p99 ms");
    std::printf("%-22s %12ld %14.0f %10.1f %10.1f\n", "ours (UI record)", ours.deliveries, ours.perSecond,
                ours.p50Ms, ours.p99Ms);
    std::printf("%-22s %12ld %14.0f %10.1f %10.1f\n", "npm socket.io-client", theirs.deliveries,
                theirs.perSecond, theirs.p50Ms, theirs.p99Ms);
    std::printf(
        "ratio deliveries/s ours/npm: %.2f (target >= 1); p99 ours/npm: %.2f (target <= 1); expected "
        "%ld each\n",
        theirs.perSecond > 0 ? ours.perSecond / theirs.perSecond : 0.0,
        theirs.p99Ms > 0 ? ours.p99Ms / theirs.p99Ms : 0.0, expected);

    teacher.write("quit\n");
    if (!teacher.waitForFinished(10000)) teacher.kill();
    for (auto& m : mgrs) {
        m->closeLiveCourse();
        m->setLoginUser(0);
    }
    CYnLiveChatImpl::releasePending();
    mgrs.clear();
    npm.waitForFinished(5000);
    return 0;
}
