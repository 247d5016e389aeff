// The room chat's receiving road: 1,000 "message" events of one chat text,
// then 20 events of 1,000 texts each, pushed by the stand-in into the room
// of a signed-in client. Records per second at the live window's event entry
// (socket.io thread -> chat client -> live manager -> UI thread -> form)
// beside a bare socket.io listener that only counts the texts, and whether
// any was lost or reordered. The two sides take turns over the rounds (the
// bare listener first in even rounds), timed in nanoseconds; the medians of
// the rounds are compared.
//
//   bench_live_chat [rounds, default 3]   (prints its figures; exits 2 when
//                                           a target is missed)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <algorithm>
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

constexpr int kMessages = 1000;    // events of the first load
constexpr int kBatchEvents = 20;   // events of the second load
constexpr int kBatchTexts = 1000;  // texts in each of them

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
    const QJsonObject to = QJsonDocument::fromJson(target).object();
    for (int phase = 0; phase < 2; ++phase) {
        reset();
        const int expected = phase == 0 ? kMessages : kBatchEvents * kBatchTexts;
        QElapsedTimer t;
        t.start();
        if (phase == 0) {
            QJsonObject push{{"event", "message"}};
            for (const auto& k : to.keys()) push[k] = to.value(k);
            push["args"] = QJsonArray{QJsonArray{chatText(0)}};
            push["count"] = kMessages;
            push["seq"] = true;
            post(port, "/_test/chat/push", QJsonDocument(push).toJson(QJsonDocument::Compact));
        } else {
            for (int e = 0; e < kBatchEvents; ++e) {
                QJsonObject push{{"event", "message"}};
                for (const auto& k : to.keys()) push[k] = to.value(k);
                QJsonArray many;
                for (int i = 0; i < kBatchTexts; ++i) many.append(chatText(e * kBatchTexts + i));
                push["args"] = QJsonArray{many};
                post(port, "/_test/chat/push", QJsonDocument(push).toJson(QJsonDocument::Compact));
            }
        }
        lctest::pumpUntil([&] { return received().first >= expected; }, 120000);
        const double seconds = t.nsecsElapsed() / 1e9;
        Run& r = phase == 0 ? runs.first : runs.second;
        r.perSecond = seconds > 0 ? received().first / seconds : 0;
        r.received = received().first;
        r.outOfOrder = received().second;
    }
    return runs;
}

// The bare listener: a socket.io client in the same room counting texts.
std::pair<Run, Run> runBare(int port, CYnHttpMgr& http)
{
    std::atomic<int> bareCount{0};
    std::atomic<int> bareExpected{0};
    std::atomic<int> bareDisorder{0};
    sio::client bare;
    auto socket = bare.socket("chat");
    socket->on("message", [&](const std::string&, const sio::message::ptr& data, bool, sio::message::list&) {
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
    auto runs = measure(
        port, R"({"uid":10001})", [&] { return std::make_pair(bareCount.load(), bareDisorder.load()); },
        [&] {
            bareCount = 0;
            bareExpected = 0;
            bareDisorder = 0;
        });
    bare.sync_close();
    return runs;
}

// The client: live manager, chat client, live window.
std::pair<Run, Run> runClient(int port)
{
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
    auto runs = measure(
        port, R"({"uid":10001})", [&] { return std::make_pair(form.count, form.outOfOrder); },
        [&] { form.reset(); });
    mgr->closeLiveCourse();
    mgr->setLoginUser(0);
    CYnLiveChatImpl::releasePending();
    lctest::pumpFor(200);
    return runs;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<double> bare1, bare2, client1, client2;
    int received1 = 0, received2 = 0, reordered = 0;
    bool lost = false;
    auto addBare = [&](const std::pair<Run, Run>& r) {
        bare1.push_back(r.first.perSecond);
        bare2.push_back(r.second.perSecond);
    };
    auto addClient = [&](const std::pair<Run, Run>& r) {
        client1.push_back(r.first.perSecond);
        client2.push_back(r.second.perSecond);
        received1 = r.first.received;
        received2 = r.second.received;
        reordered += r.first.outOfOrder + r.second.outOfOrder;
        lost = lost || r.first.received < kMessages || r.second.received < kBatchEvents * kBatchTexts;
    };
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            addBare(runBare(service.port(), http));
            addClient(runClient(service.port()));
        } else {
            addClient(runClient(service.port()));
            addBare(runBare(service.port(), http));
        }
    }

    const struct
    {
        const char* name;
        double bare;
        double client;
        int received;
    } rows[] = {{"1000 events of one text", median(bare1), median(client1), received1},
                {"20 events of 1000 texts", median(bare2), median(client2), received2}};
    std::printf("medians of %d rounds, sides alternating\n", rounds);
    std::printf("%-26s %14s %14s %8s %10s\n", "load", "bare rec/s", "client rec/s", "ratio", "received");
    bool met = !lost && reordered == 0;
    for (const auto& r : rows) {
        const double ratio = r.bare > 0 ? r.client / r.bare : 0.0;
        met = met && ratio >= 0.5;
        std::printf("%-26s %14.0f %14.0f %7.0f%% %10d\n", r.name, r.bare, r.client, 100.0 * ratio,
                    r.received);
    }
    std::printf("reordered (all rounds): %d; lost: %s\n", reordered, lost ? "yes" : "no");
    std::printf("target: client >= 50%% of the bare listener, none lost or reordered: %s\n",
                met ? "met" : "NOT met");
    return met ? 0 : 2;
}
