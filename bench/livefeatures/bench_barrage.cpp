// The barrage layers under load: N treasure banners (CYnBarrageContainer)
// in a 1280x720 host, each replaying its 500 ms slide (its own animation,
// driven frame by frame), the host repainted at 60 frames a second,
// offscreen. The anchor: a QGraphicsView of the same size with N
// QGraphicsSimpleTextItems on 428x78 translucent rectangles moved on the
// same curve. Measured per frame: the process's CPU time, and the frame time
// (moving and painting) as the UI thread's CPU time, p50 and p99 (on a
// shared machine a frame's time on the clock holds its waits for a CPU,
// which are the other loads' and not the layer's; that p99 is printed
// beside it); the ratio is CPU per frame against the anchor's. Runs at
// N = 200 and N = 20. The sides alternate over the rounds (the anchor first
// in even ones); the medians of the rounds are compared. Targets: CPU per
// frame at most 1.3x the anchor; p99 below 16.7 ms at 20. Exits 2 when one
// is missed.
//
//   QT_QPA_PLATFORM=offscreen ./build/bench/bench_barrage [frames, default 300] [rounds, default 5]
#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QPropertyAnimation>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "YnBarrageContainer.h"
#include "YnLiveApiRecords.h"
#include "YnLiveEventType.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1280, kHeight = 720;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kSlideMs = 500;

QPoint placeOf(int i)
{
    return QPoint((i * 97) % (kWidth - 428), (i * 41) % (kHeight - 78));
}

struct Figures
{
    double cpuPerFrame = 0;
    double p50 = 0, p99 = 0;  // the UI thread's CPU time per frame
    double wallP99 = 0;       // the frame's time on the clock, the machine's other loads in it
};

// The UI thread's CPU time in milliseconds: moving and painting a frame is
// its work, and on a shared machine the time it waits for a CPU is not.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs `frames` frames paced at 60 a second; `step(frame)` moves and paints.
Figures run(int frames, const std::function<void(int)>& step)
{
    for (int f = 0; f < 10; ++f) step(f);  // warm-up
    std::vector<double> times, wall;
    times.reserve(frames);
    wall.reserve(frames);
    const double cpu0 = lcbench::ownCpuSeconds() * 1000.0;
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        const auto t0 = Clock::now();
        const double c0 = threadMs();
        step(f);
        QCoreApplication::processEvents();
        times.push_back(threadMs() - c0);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        const auto next =
            start + std::chrono::microseconds(static_cast<long long>((f + 1) * kFrameMs * 1000));
        if (next > Clock::now()) std::this_thread::sleep_until(next);
    }
    Figures out;
    out.cpuPerFrame = (lcbench::ownCpuSeconds() * 1000.0 - cpu0) / frames;
    out.p50 = lcbench::median(times);
    out.p99 = lcbench::percentile(times, 0.99);
    out.wallP99 = lcbench::percentile(wall, 0.99);
    return out;
}

Figures barrage(int n, int frames)
{
    QWidget host;
    host.resize(kWidth, kHeight);
    host.setAttribute(Qt::WA_StyledBackground);
    host.setStyleSheet("background: #202020;");
    std::vector<CYnBarrageContainer*> layers;
    for (int i = 0; i < n; ++i) {
        auto* layer = new CYnBarrageContainer(&host, nullptr);
        layer->move(placeOf(i));
        auto t = std::make_shared<YNTeasureMsg>();
        t->type = eLiveEventTreasure;
        t->courseId = 3000 + i;
        t->teacherName = L"老师" + std::to_wstring(i);
        layer->onItemEvent(t);
        // Driven by hand below: the same slide at a phase of its own.
        layer->slideAnimation()->pause();
        layers.push_back(layer);
    }
    host.show();
    QCoreApplication::processEvents();
    return run(frames, [&](int f) {
        for (int i = 0; i < n; ++i)
            layers[i]->slideAnimation()->setCurrentTime(static_cast<int>(f * kFrameMs + i * 7) % kSlideMs);
        host.repaint();
    });
}

Figures anchor(int n, int frames)
{
    QGraphicsScene scene(0, 0, kWidth, kHeight);
    scene.setBackgroundBrush(QColor("#202020"));
    QGraphicsView view(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(kWidth, kHeight);
    std::vector<QGraphicsRectItem*> items;
    for (int i = 0; i < n; ++i) {
        auto* rect = scene.addRect(0, 0, 428, 78, Qt::NoPen, QColor(40, 20, 0, 160));
        auto* text = new QGraphicsSimpleTextItem(QString::fromUtf8("老师%1 埋下了宝藏 去挖宝").arg(i), rect);
        text->setBrush(QColor("#ffd24a"));
        text->setPos(120, 30);
        rect->setPos(placeOf(i));
        items.push_back(rect);
    }
    view.show();
    QCoreApplication::processEvents();
    const QEasingCurve curve(QEasingCurve::InOutBack);
    return run(frames, [&](int f) {
        for (int i = 0; i < n; ++i) {
            const double p = (static_cast<int>(f * kFrameMs + i * 7) % kSlideMs) / double(kSlideMs);
            const QPoint at = placeOf(i);
            items[i]->setPos(at.x(), at.y() - 77 + 77 * curve.valueForProgress(p));
        }
        view.viewport()->repaint();
    });
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(30, std::atoi(argv[1])) : 300;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::printf("bench_barrage: %d frames at 60 fps, 1280x720 host, offscreen, %d rounds\n", frames, rounds);
    std::printf("%-8s %5s %5s %12s %10s %10s %12s\n", "what", "n", "round", "cpu/frame", "p50 ms", "p99 ms",
                "wall p99 ms");
    bool met = true;
    for (int n : {200, 20}) {
        // The sides in turns, the anchor first in even rounds: what the
        // machine's other load does falls on both.
        std::vector<double> ours, theirs, p99s, anchorP99s;
        for (int r = 0; r < rounds; ++r) {
            for (int side = 0; side < 2; ++side) {
                const bool anchorSide = (side == 0) == (r % 2 == 0);
                const Figures f = anchorSide ? anchor(n, frames) : barrage(n, frames);
                std::printf("%-8s %5d %5d %9.2f ms %10.2f %10.2f %12.2f\n", anchorSide ? "anchor" : "barrage",
                            n, r, f.cpuPerFrame, f.p50, f.p99, f.wallP99);
                std::fflush(stdout);
                (anchorSide ? theirs : ours).push_back(f.cpuPerFrame);
                (anchorSide ? anchorP99s : p99s).push_back(f.p99);
            }
        }
        const double ratio = lcbench::median(ours) / lcbench::median(theirs);
        const bool cpuMet = ratio <= 1.3;
        std::printf(
            "at %d: CPU per frame %.2f ms against %.2f (medians), %.2fx the anchor's (target <= 1.3x) %s", n,
            lcbench::median(ours), lcbench::median(theirs), ratio, cpuMet ? "met" : "MISSED");
        met = met && cpuMet;
        if (n == 20) {
            const double p99 = lcbench::median(p99s), anchorP99 = lcbench::median(anchorP99s);
            const bool p99Met = p99 < 16.7;
            std::printf("; p99 %.2f ms, the anchor's %.2f (medians of the rounds; target < 16.7) %s", p99,
                        anchorP99, p99Met ? "met" : "MISSED");
            met = met && p99Met;
        }
        std::printf("\n");
    }
    std::printf("%s\n", met ? "all targets met" : "a target was missed");
    return met ? 0 : 2;
}
