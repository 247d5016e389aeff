// The room chat's receiving road: 1,000 "message" events of one chat text,
// then 20 events of 1,000 texts each, pushed by the stand-in into the room
// of a signed-in client. Records per second at the live window's event entry
// (socket.io thread -> chat client -> live manager -> UI thread -> form)
// beside a bare socket.io listener that only counts the texts, and whether
// any was lost or reordered. The two sides take turns over the rounds (the
// bare listener first in even rounds), timed in nanoseconds; the medians of
// the rounds are compared (nine by default: the first load lasts 20-40 ms,
// and one round's figure swings by half on either side; the median of five
// rounds still went from 49 % to 83 % between runs of the same code). The pushes are
// requested from a thread of their own: a request made on the UI thread
// would hold the client's UI thread while the stand-in sends (the bare
// listener counts on the socket.io thread and would not wait).
//
//   bench_live_chat [rounds, default 9]   (prints its figures; exits 2 when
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
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "LiveChatBench.h"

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
class CountingForm : public lcbench::ChatTextForm
{
public:
    using ChatTextForm::ChatTextForm;
    void onText(const std::wstring& text) override
    {
        const int n = std::stoi(text);
        if (n != expected) ++outOfOrder;
        expected = n + 1;
        ++count;
    }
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
        std::thread sender([&] {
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
        });
        lctest::pumpUntil([&] { return received().first >= expected; }, 120000);
        const double seconds = t.nsecsElapsed() / 1e9;
        sender.join();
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
    lctest::Journal journal;
    CountingForm form(journal);
    auto mgr = lcbench::enterRoom(10001, 3021);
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

using lcbench::median;

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    lctest::TempHome home;
    lctest::ServiceProcess service;
    if (!lcbench::signInStudent(service, home, 10001)) return 1;
    CYnHttpMgr& http = CYnHttpMgr::instance();

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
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
