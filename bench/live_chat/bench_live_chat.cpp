// The room chat's receiving road: 1,000 "message" events of one chat text,
// then one event of 1,000 texts, pushed by the stand-in into the room of a
// signed-in client. Records per second at the live window's event entry
// (socket.io thread -> chat client -> live manager -> UI thread -> form)
// beside a bare socket.io listener that only counts the texts, and whether
// any was lost or reordered.
//
//   bench_live_chat            (prints its figures)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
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

constexpr int kMessages = 1000;

int post(int port, const QByteArray& path, const QByteArray& body)
{
    QTcpSocket s;
    s.connectToHost("127.0.0.1", static_cast<quint16>(port));
    if (!s.waitForConnected(5000)) return 0;
    s.write("POST " + path +
            " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray reply;
    while (s.waitForReadyRead(15000)) reply += s.readAll();
    return reply.split(' ').value(1).toInt();
}

QJsonObject chatText(int n)
{
    return QJsonObject{
        {"type", "C"},
        {"date", 1700000000000.0},
        {"content", QJsonObject{{"id", 10002}, {"name", "Bob"}, {"message", QString::number(n)}}}};
}

// Counts the texts at the live window and checks their order.
class CountingForm : public lctest::FakeWindow<IYnLiveForm>
{
public:
    explicit CountingForm(lctest::Journal& j) : FakeWindow(j, "live", eIdLive) {}
    void setRoomInfo(const SharedYnLiveItemPtr&) override {}
    void setRoleMode(int) override {}
    void remindAlreadyOpened() override {}
    void onLiveEvent(const SharedYnBasePtr& r) override
    {
        auto m = std::dynamic_pointer_cast<_YnLiveChatMessage>(r);
        if (!m) return;
        const int n = std::stoi(m->message);
        if (n != expected) ++outOfOrder;
        expected = n + 1;
        ++count;
    }
    void onVideoFrame2(const SdkVideoFrame*) override {}
    void onVideoFrame1(const SdkVideoFrame*) override {}
    void reset()
    {
        count = 0;
        expected = 0;
        outOfOrder = 0;
    }
    int count = 0;
    int expected = 0;
    int outOfOrder = 0;
};

using lctest::QuietMedia;
using lctest::ReadySdk;

struct Run
{
    double perSecond = 0;
    int received = 0;
    int outOfOrder = 0;
};

// Pushes the two loads and waits for `received()` to reach each.
template <class Received, class Reset>
std::pair<Run, Run> measure(int port, const QByteArray& target, Received received, Reset reset)
{
    std::pair<Run, Run> runs;
    for (int phase = 0; phase < 2; ++phase) {
        reset();
        QJsonObject push{{"event", "message"}};
        for (const auto& k : QJsonDocument::fromJson(target).object().keys())
            push[k] = QJsonDocument::fromJson(target).object().value(k);
        if (phase == 0) {
            push["args"] = QJsonArray{QJsonArray{chatText(0)}};
            push["count"] = kMessages;
            push["seq"] = true;
        } else {
            QJsonArray many;
            for (int i = 0; i < kMessages; ++i) many.append(chatText(i));
            push["args"] = QJsonArray{many};
        }
        QElapsedTimer t;
        t.start();
        post(port, "/_test/chat/push", QJsonDocument(push).toJson(QJsonDocument::Compact));
        lctest::pumpUntil([&] { return received().first >= kMessages; }, 60000);
        Run& r = phase == 0 ? runs.first : runs.second;
        r.perSecond = received().first * 1000.0 / std::max<qint64>(1, t.elapsed());
        r.received = received().first;
        r.outOfOrder = received().second;
    }
    return runs;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    lctest::TempHome home;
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
    if (http.request(eHttpApiSession, ynHttpParams(L"uid=%d", 10001).c_str(), 0, false, false, nullptr) !=
        0) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    auto login = std::make_shared<_YnUserLogin>();
    login->id = 10001;
    CYnCurrentUser::instance().setLogin(login, true);
    CYnDbMgr::instance().openUserDbAt(10001, (home.path() + "/db/").toStdWString());

    // The bare listener: a socket.io client in the same room counting texts.
    std::atomic<int> bareCount{0};
    std::atomic<int> bareExpected{0};
    std::atomic<int> bareDisorder{0};
    {
        sio::client bare;
        auto socket = bare.socket("chat");
        socket->on("message",
                   [&](const std::string&, const sio::message::ptr& data, bool, sio::message::list&) {
                       if (!data) return;
                       for (const auto& m : data->get_vector()) {
                           const auto& content = m->get_map()["content"];
                           const int n = std::stoi(content->get_map()["message"]->get_string());
                           if (n != bareExpected.load()) ++bareDisorder;
                           bareExpected = n + 1;
                           ++bareCount;
                       }
                   });
        std::atomic<bool> open{false};
        bare.set_socket_open_listener([&](const std::string& nsp) {
            if (nsp.find("chat") != std::string::npos) open = true;
        });
        bare.connect(QString::fromStdWString(http.getPageUrl(eHttpUrlLiveChatServer)).toStdString(),
                     {{"room_id", "3021"}},
                     {{"cookie", QString::fromStdWString(http.getCookie()).toStdString()}});
        lctest::pumpUntil([&] { return open.load(); }, 10000);
        auto bareRuns = measure(
            service.port(), R"({"uid":10001})",
            [&] { return std::make_pair(bareCount.load(), bareDisorder.load()); },
            [&] {
                bareCount = 0;
                bareExpected = 0;
                bareDisorder = 0;
            });
        bare.sync_close();

        // The client: live manager, chat client, live window.
        auto mgr = std::make_shared<CYnLiveMgr>();
        YnLiveNeighbours n;
        n.media = [](const SharedYnLiveItemPtr&, const CYnLiveNotify::Receiver&) -> IYnLiveRoomMedia* {
            return new QuietMedia;
        };
        const std::weak_ptr<CYnLiveMgr> weak = mgr;
        n.chat = CYnLiveChatImpl::factory([weak] { return ynLiveChatRoomOf(weak); });
        n.sdk = std::make_shared<ReadySdk>();
        mgr->setNeighbours(n);
        lctest::Journal journal;
        CountingForm form(journal);
        mgr->setLoginUser(10001);
        mgr->enterLiveCourse(3021);
        lctest::pumpUntil([&] { return mgr->size() >= 1; }, 15000);
        lctest::pumpFor(500);
        auto clientRuns = measure(
            service.port(), R"({"uid":10001})", [&] { return std::make_pair(form.count, form.outOfOrder); },
            [&] { form.reset(); });
        mgr->closeLiveCourse();
        mgr->setLoginUser(0);
        CYnLiveChatImpl::releasePending();

        const struct
        {
            const char* name;
            Run bare;
            Run client;
        } rows[] = {{"1000 events of one text", bareRuns.first, clientRuns.first},
                    {"one event of 1000 texts", bareRuns.second, clientRuns.second}};
        std::printf("%-26s %14s %14s %8s %10s %10s\n", "load", "bare rec/s", "client rec/s", "ratio",
                    "received", "reordered");
        for (const auto& r : rows)
            std::printf("%-26s %14.0f %14.0f %7.0f%% %10d %10d\n", r.name, r.bare.perSecond,
                        r.client.perSecond,
                        r.bare.perSecond > 0 ? 100.0 * r.client.perSecond / r.bare.perSecond : 0.0,
                        r.client.received, r.client.outOfOrder);
        std::printf("target: client >= 50%% of the bare listener, none lost or reordered\n");
    }
    return 0;
}
