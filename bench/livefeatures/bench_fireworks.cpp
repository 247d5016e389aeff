// The fireworks overlay under load, offscreen.
//
// The overlay (its real page) 920x552 over a player, a big firework every
// 1.5 s for 20 s. The page keeps its frame intervals and its live particles
// each frame. The anchor: a QGraphicsView of the same size over the same
// player with as many moving items as the page had particles, frame by
// frame, at 60 frames a second for as long. Both sides wait for their
// events (an event loop, not a polling loop), and they alternate over the
// rounds: the page first in even rounds, the anchor first in odd ones (then
// replaying the previous round's page). Printed: the process's CPU time (all
// threads) per frame of each round and of all rounds, their ratio (target at
// most 2x), and the page's frame interval p50/p99 (target p99 at most
// 20 ms); exits 2 when a target is missed.
//
//   ./build/bench/bench_fireworks [seconds a round, default 5] [rounds, default 4]
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "BenchSupport.h"
#include "YnFireworkLiveForm.h"
#include "YnLiveChatRecords.h"
#include "YnWebView.h"

namespace {

using lcbench::ownCpuSeconds;

// The nearest rank at or above (the shared percentile takes the one below).
double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(std::ceil(p * v.size())) - (p > 0 ? 1 : 0));
    return v[i];
}

// Runs the event loop for `ms`, sleeping while nothing is due.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

QWidget* makePlayer()
{
    auto* player = new QWidget;
    player->setFixedSize(920, 552);
    QPalette p = player->palette();
    p.setColor(QPalette::Window, QColor(20, 24, 32));
    player->setPalette(p);
    player->setAutoFillBackground(true);
    player->show();
    return player;
}

struct PageRun
{
    double cpu = 0;
    int frames = 0;
    std::vector<double> intervals;
    std::vector<double> work;  // the page's script time a frame
    std::vector<int> particles;
    int peak = 0;
};

PageRun runPage(int seconds)
{
    PageRun run;
    QWidget* player = makePlayer();
    auto* overlay = new CYnFireworkLiveForm(player, nullptr);
    overlay->setFixedSize(player->size());
    overlay->move(0, 0);
    overlay->showWindow();
    QElapsedTimer wait;
    wait.start();
    while (!overlay->isLoaded() && wait.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!overlay->isLoaded()) {
        std::fprintf(stderr, "the fireworks page did not load\n");
        delete player;
        return run;
    }
    QWebFrame* frame = overlay->webView()->page()->mainFrame();
    frame->evaluateJavaScript("fireworks.resetStats()");

    int sent = 0;
    auto send = [&] {
        auto gift = createLiveMessage<_YnLiveChatGiftMessage>(41);
        gift->giftType = 3;
        gift->sender = QString("同学%1").arg(++sent).toStdWString();
        overlay->onItemEvent(gift);
    };
    QTimer gifts;
    gifts.setTimerType(Qt::PreciseTimer);
    QObject::connect(&gifts, &QTimer::timeout, send);
    const double cpu0 = ownCpuSeconds();
    send();
    gifts.start(1500);
    runFor(seconds * 1000);
    gifts.stop();
    run.cpu = ownCpuSeconds() - cpu0;

    const QJsonObject stats =
        QJsonDocument::fromJson(frame->evaluateJavaScript("fireworksStats()").toString().toUtf8()).object();
    run.frames = stats.value("frames").toInt();
    for (const auto& v : stats.value("intervals").toArray()) run.intervals.push_back(v.toDouble());
    for (const auto& v : stats.value("work").toArray()) run.work.push_back(v.toDouble());
    for (const auto& v : stats.value("particles").toArray()) run.particles.push_back(v.toInt());
    run.peak = stats.value("peakParticles").toInt();
    std::printf("page: %d gifts, %d frames in %d s, peak %d live particles\n", sent, run.frames, seconds,
                run.peak);
    delete player;
    return run;
}

struct AnchorRun
{
    double cpu = 0;
    int frames = 0;
    std::vector<double> intervals;
};

// As many moving line items (a particle's trail) as the page had live
// particles, frame by frame.
AnchorRun runAnchor(const std::vector<int>& counts)
{
    AnchorRun run;
    QWidget* player = makePlayer();
    auto* scene = new QGraphicsScene(0, 0, 920, 552, player);
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);  // every item moves every frame
    auto* view = new QGraphicsView(scene, player);
    view->setFixedSize(920, 552);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet("background: transparent");
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setRenderHint(QPainter::Antialiasing);
    view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    view->show();

    struct Item
    {
        QGraphicsLineItem* line;
        double x, y, vx, vy;
    };
    std::vector<Item> items;
    QRandomGenerator rng(7);
    size_t index = 0;
    QElapsedTimer clock;
    double last = -1;
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frames, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        if (last >= 0) run.intervals.push_back(now - last);
        last = now;
        const int want = index < counts.size() ? counts[index] : 0;
        ++index;
        while (static_cast<int>(items.size()) > want) {
            delete items.back().line;
            items.pop_back();
        }
        while (static_cast<int>(items.size()) < want) {
            const double a = rng.bounded(2 * M_PI), s = 1 + rng.bounded(9.0);
            Item it{nullptr, 200 + rng.bounded(520.0), 100 + rng.bounded(200.0), std::cos(a) * s,
                    std::sin(a) * s};
            it.line =
                scene->addLine(it.x, it.y, it.x, it.y, QPen(QColor::fromHsv(rng.bounded(360), 255, 255), 2));
            items.push_back(it);
        }
        for (Item& it : items) {
            const double ox = it.x, oy = it.y;
            it.vx *= 0.95;
            it.vy = it.vy * 0.95 + 1;
            it.x += it.vx;
            it.y += it.vy;
            if (it.y > 552) it.y -= 552;
            it.line->setLine(ox, oy, it.x, it.y);
        }
        ++run.frames;
    });
    QEventLoop loop;
    QObject::connect(&frames, &QTimer::timeout, &loop, [&] {
        if (index >= counts.size()) loop.quit();
    });
    clock.start();
    const double cpu0 = ownCpuSeconds();
    frames.start(16);
    if (!counts.empty()) loop.exec();
    frames.stop();
    run.cpu = ownCpuSeconds() - cpu0;
    delete player;
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 5;

    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;

    PageRun page;  // all rounds together
    AnchorRun anchor;
    std::vector<int> lastCounts;
    auto addPage = [&](const PageRun& r) {
        page.cpu += r.cpu;
        page.frames += r.frames;
        page.intervals.insert(page.intervals.end(), r.intervals.begin(), r.intervals.end());
        page.work.insert(page.work.end(), r.work.begin(), r.work.end());
        page.particles.insert(page.particles.end(), r.particles.begin(), r.particles.end());
        page.peak = std::max(page.peak, r.peak);
        lastCounts = r.particles;
        std::printf("round page:   CPU %.2f ms a frame\n", r.cpu * 1000 / std::max(1, r.frames));
    };
    auto addAnchor = [&](const AnchorRun& r) {
        anchor.cpu += r.cpu;
        anchor.frames += r.frames;
        anchor.intervals.insert(anchor.intervals.end(), r.intervals.begin(), r.intervals.end());
        std::printf("round anchor: CPU %.2f ms a frame\n", r.cpu * 1000 / std::max(1, r.frames));
    };
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            const PageRun p = runPage(seconds);
            if (p.frames == 0) return 1;
            addPage(p);
            addAnchor(runAnchor(lastCounts));
        } else {
            addAnchor(runAnchor(lastCounts));
            const PageRun p = runPage(seconds);
            if (p.frames == 0) return 1;
            addPage(p);
        }
    }

    const double pageMs = page.cpu * 1000 / page.frames;
    const double anchorMs = anchor.cpu * 1000 / std::max(1, anchor.frames);
    std::printf("all %d rounds, sides alternating:\n", rounds);
    std::printf(
        "page:   CPU %.2f ms a frame (%.2f s for %d frames); frame interval p50 %.2f ms, p99 %.2f ms\n",
        pageMs, page.cpu, page.frames, percentile(page.intervals, 0.5), percentile(page.intervals, 0.99));
    std::printf("page:   script %.2f ms a frame (p50), p99 %.2f ms; live particles p50 %d\n",
                percentile(page.work, 0.5), percentile(page.work, 0.99),
                page.particles.empty()
                    ? 0
                    : static_cast<int>(percentile({page.particles.begin(), page.particles.end()}, 0.5)));
    std::printf(
        "anchor: CPU %.2f ms a frame (%.2f s for %d frames); frame interval p50 %.2f ms, p99 %.2f ms\n",
        anchorMs, anchor.cpu, anchor.frames, percentile(anchor.intervals, 0.5),
        percentile(anchor.intervals, 0.99));
    const double ratio = anchorMs > 0 ? pageMs / anchorMs : 0;
    const double p99 = percentile(page.intervals, 0.99);
    std::printf("ratio %.2fx (target <= 2x: %s); page frame p99 %.2f ms (target <= 20 ms: %s)\n", ratio,
                ratio <= 2 ? "met" : "missed", p99, p99 <= 20 ? "met" : "missed");
    return ratio <= 2 && p99 <= 20 ? 0 : 2;
}
