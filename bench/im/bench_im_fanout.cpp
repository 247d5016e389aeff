// Troop fan-out, side by side with the npm socket.io-client: a troop of 500,
// 50 of its members signed in as the client's own channels in this process,
// 1,000 troop texts from another member (at most 32 unacknowledged). Each
// receiver fetches on every push as the client does and confirms each page
// as stored (as the manager does once its write-back has stored it; here
// at once); the text carries its send time (CLOCK_MONOTONIC), the record's
// arrival gives the latency. The anchor: the same 50 members as
// socket.io-client connections in Node processes doing the same fetching
// and confirming. Each side's run has a stand-in of its
// own, so a troop holds no texts of an earlier run (a receiver's first
// fetch would count them); the sides alternate over the rounds (ours first
// in odd rounds).
// Prints each run, the medians of delivered messages/s and p50/p99 latency
// for both, and the ratios; exits 2 when a target is missed: the rate at
// least the anchor's and p99 no more than the anchor's, every text reaching
// every receiver once. A run's rate fell into one of two levels on either
// side (about 17,000 or 23,000 texts/s here) with the CPU the scheduler gave
// the stand-in's event loop, the busiest thread of a run: the median of five
// rounds gave 0.98 to 1.38, that of nine 0.96 to 1.07, between runs of the
// same code. So in each round the stand-in's event loop runs on one CPU, the
// same for both sides, and on the next CPU in the next round; the receivers
// and the sender go where the scheduler puts them. Nine rounds by default.
//
//   bench_im_fanout [messages] [receivers] [rounds, default 9]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

#include "BenchSupport.h"
#include "ServiceProcess.h"
#include "TestEnv.h"
#include "YnImIoImpl.h"

namespace {

constexpr int kTroopSize = 500;
constexpr int kWindow = 32;
const char* const kPassword = "fan-pass";

long long nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

QByteArray httpPost(int port, const QByteArray& path, const QByteArray& body)
{
    QTcpSocket s;
    s.connectToHost("127.0.0.1", static_cast<quint16>(port));
    if (!s.waitForConnected(5000)) return {};
    s.write("POST " + path +
            " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray reply;
    while (s.waitForReadyRead(30000)) reply += s.readAll();
    return reply.mid(reply.indexOf("\r\n\r\n") + 4);
}

struct Figures
{
    long long delivered = 0;
    double perSecond = 0;
    double p50ms = 0;
    double p99ms = 0;
};

// Deliveries seen by the receivers: their latencies and the last arrival.
struct Deliveries
{
    std::mutex lock;
    std::vector<long long> latencies;
    long long last = 0;

    void add(const std::wstring& text, long long at)
    {
        // "f:<n>:<send ns>"
        const auto second = text.rfind(L':');
        if (text.rfind(L"f:", 0) != 0 || second == std::wstring::npos) return;
        const long long sent = std::stoll(text.substr(second + 1));
        std::lock_guard<std::mutex> guard(lock);
        latencies.push_back(at - sent);
        last = std::max(last, at);
    }
    std::size_t count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return latencies.size();
    }
    Figures figures(long long first)
    {
        std::lock_guard<std::mutex> guard(lock);
        Figures f;
        f.delivered = static_cast<long long>(latencies.size());
        if (latencies.empty()) return f;
        f.p50ms = lcbench::percentile(latencies, 0.5) / 1e6;
        f.p99ms = lcbench::percentile(latencies, 0.99) / 1e6;
        f.perSecond = last > first ? f.delivered / ((last - first) / 1e9) : 0;
        return f;
    }
};

bool pumpUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QString script()
{
    return lctest::sourceDir() + "/bench/im/node_fanout.js";
}

// One sender run: 1,000 troop texts, then the time of the first send.
long long sendAll(const QString& url, const QString& sender, int troopId, int messages)
{
    auto* p = new QProcess;
    const long long first = nowNs();
    p->start("node", {script(), url, "send", kPassword, sender, QString::number(troopId),
                      QString::number(messages), QString::number(kWindow)});
    p->waitForStarted(10000);
    QObject::connect(p, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), p, &QObject::deleteLater);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, p, [p] { p->kill(); });
    // The sender ends when its standard input closes, after the run.
    QObject::connect(p, &QProcess::readyReadStandardOutput, p, [p] {
        if (p->readAllStandardOutput().contains("sent ")) p->closeWriteChannel();
    });
    return first;
}

// One side's run on a stand-in of its own (a troop with no texts before the
// run, as the other side's left none behind): its receivers sign in, the
// sender sends, and the deliveries are counted.
bool runSide(bool anchorSide, int round, int messages, int receivers, Figures& result)
{
    lctest::ServiceProcess service;
    if (!service.isRunning()) {
        std::fprintf(stderr, "service: %s\n", service.errorString().toUtf8().constData());
        return false;
    }
    // The process id is its main thread's: the event loop.
    lcbench::placeOnCpu(static_cast<pid_t>(service.processId()), static_cast<size_t>(round));
    const QJsonObject seeded =
        QJsonDocument::fromJson(httpPost(service.port(), "/_test/im/seedTroop",
                                         QJsonDocument(QJsonObject{{"size", kTroopSize},
                                                                   {"prefix", "fan"},
                                                                   {"password", kPassword},
                                                                   {"name", "fan-out"}})
                                             .toJson()))
            .object();
    const int troopId = seeded["troopId"].toInt();
    if (troopId <= 0) {
        std::fprintf(stderr, "no troop seeded\n");
        return false;
    }
    const QString url = service.httpUrl();
    QStringList names;
    for (int i = 2; i < 2 + receivers; ++i) names << QString("fan%1").arg(i);

    if (!anchorSide) {
        Deliveries got;
        std::vector<std::unique_ptr<CYnImIoImpl>> channels;
        std::atomic<int> signedIn{0};
        for (const QString& name : names) {
            auto channel = std::make_unique<CYnImIoImpl>();
            const std::wstring u = url.toStdWString();
            channel->resetClient(u);
            channel->setConnection(u, L"LiveClass/3.0 (Linux; bench) DeroVovero/3.2.0");
            CYnImIoImpl* io = channel.get();
            channel->setCallback([&got, &signedIn, io](const SharedYnBasePtr& record) {
                if (record->type == eImLoginState && record->value == 0) ++signedIn;
                auto page = std::dynamic_pointer_cast<_YnImIoMessages>(record);
                if (!page) return;
                const long long at = nowNs();
                std::vector<int> ids;
                for (const auto& item : page->items) {
                    ids.push_back(item->id);
                    if (auto text = std::dynamic_pointer_cast<_YnImIoMessageText>(item))
                        got.add(text->text, at);
                }
                // As the manager once its write-back has stored them.
                io->stored(page->isTroop, page->conversationId, ids);
            });
            channel->setCredentials(name.toStdWString(), QString(kPassword).toStdWString());
            channel->setForce(true);
            channel->connect();
            channels.push_back(std::move(channel));
        }
        if (!pumpUntil([&] { return signedIn.load() >= receivers; }, 60000)) {
            std::fprintf(stderr, "our receivers did not sign in (%d)\n", signedIn.load());
            return false;
        }
        const long long first = sendAll(url, "fan1", troopId, messages);
        const long long expected = static_cast<long long>(messages) * receivers;
        pumpUntil([&] { return static_cast<long long>(got.count()) >= expected; }, 180000);
        result = got.figures(first);
        for (auto& c : channels) c->disconnect(false);
        pumpUntil([] { return false; }, 300);
        channels.clear();
        return true;
    }
    Deliveries got;
    std::vector<std::unique_ptr<QProcess>> procs;
    int ready = 0;
    constexpr int kPerProcess = 10;
    for (int i = 0; i < names.size(); i += kPerProcess) {
        auto p = std::make_unique<QProcess>();
        p->start("node", {script(), url, "recv", kPassword, names.mid(i, kPerProcess).join(',')});
        p->waitForStarted(10000);
        procs.push_back(std::move(p));
    }
    QByteArray buffers[64];
    auto read = [&] {
        for (std::size_t i = 0; i < procs.size(); ++i) {
            buffers[i] += procs[i]->readAllStandardOutput();
            int nl;
            while ((nl = buffers[i].indexOf('\n')) >= 0) {
                const QByteArray line = buffers[i].left(nl);
                buffers[i].remove(0, nl + 1);
                if (line.startsWith("ready ")) {
                    ready += line.mid(6).toInt();
                } else if (line.startsWith("recv ")) {
                    const QList<QByteArray> parts = line.split(' ');
                    if (parts.size() >= 3)
                        got.add(QString::fromLatin1(parts[2]).toStdWString(), parts[1].toLongLong());
                }
            }
        }
    };
    if (!pumpUntil(
            [&] {
                read();
                return ready >= receivers;
            },
            60000)) {
        std::fprintf(stderr, "anchor receivers did not sign in (%d)\n", ready);
        return false;
    }
    const long long first = sendAll(url, "fan1", troopId, messages);
    const long long expected = static_cast<long long>(messages) * receivers;
    pumpUntil(
        [&] {
            read();
            return static_cast<long long>(got.count()) >= expected;
        },
        180000);
    result = got.figures(first);
    for (auto& p : procs) {
        p->closeWriteChannel();
        if (!p->waitForFinished(5000)) p->kill();
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int messages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int receivers = argc > 2 ? std::max(1, std::min(kTroopSize - 1, std::atoi(argv[2]))) : 50;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
    std::vector<double> oursRate, oursP50, oursP99, anchorRate, anchorP50, anchorP99;
    bool allDelivered = true;
    const long long expected = static_cast<long long>(messages) * receivers;
    for (int r = 0; r < rounds; ++r) {
        // Ours first in even rounds, the anchor first in odd ones.
        for (int k = 0; k < 2; ++k) {
            const bool anchorSide = (r % 2 == 0) == (k == 1);
            Figures f;
            if (!runSide(anchorSide, r, messages, receivers, f)) return 1;
            std::printf("round %d %-26s %10lld delivered %10.0f/s  p50 %8.2f ms  p99 %8.2f ms\n", r + 1,
                        anchorSide ? "socket.io-client (anchor)" : "client channels", f.delivered,
                        f.perSecond, f.p50ms, f.p99ms);
            std::fflush(stdout);
            allDelivered = allDelivered && f.delivered == expected;
            (anchorSide ? anchorRate : oursRate).push_back(f.perSecond);
            (anchorSide ? anchorP50 : oursP50).push_back(f.p50ms);
            (anchorSide ? anchorP99 : oursP99).push_back(f.p99ms);
        }
    }
    using lcbench::median;
    std::printf(
        "bench_im_fanout: a troop of %d, %d receivers, %d troop texts (at most %d unacknowledged), "
        "medians of %d rounds, sides alternating, each run on a fresh stand-in\n",
        kTroopSize, receivers, messages, kWindow, rounds);
    std::printf("%-26s %14s %10s %10s\n", "", "delivered/s", "p50 ms", "p99 ms");
    std::printf("%-26s %14.0f %10.2f %10.2f\n", "client channels", median(oursRate), median(oursP50),
                median(oursP99));
    std::printf("%-26s %14.0f %10.2f %10.2f\n", "socket.io-client (anchor)", median(anchorRate),
                median(anchorP50), median(anchorP99));
    const double rate = median(anchorRate) > 0 ? median(oursRate) / median(anchorRate) : 0;
    const double p99 = median(anchorP99) > 0 ? median(oursP99) / median(anchorP99) : 0;
    std::printf(
        "ratio rate %.2f (target >= 1), ratio p99 %.2f (target <= 1); every text to every receiver "
        "once: %s\n",
        rate, p99, allDelivered ? "yes" : "NO");
    const bool met = rate >= 1 && p99 <= 1 && allDelivered;
    std::printf("targets %s\n", met ? "met" : "NOT met");
    return met ? 0 : 2;
}
