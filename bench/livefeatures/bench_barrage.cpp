// The barrage layers under load: N treasure banners (CYnBarrageContainer)
// in a 1280x720 host, each replaying its 500 ms slide (its own animation,
// driven frame by frame), the host repainted at 60 frames a second,
// offscreen. The anchor: a QGraphicsView of the same size with N
// QGraphicsSimpleTextItems on 428x78 translucent rectangles moved on the
// same curve. Measured per frame: the process's CPU time, and the frame time
// (moving and painting), p50 and p99; the ratio is CPU per frame against
// the anchor's. Runs at N = 200 and N = 20.
// Targets: CPU per frame at most 1.3x the anchor; p99 below 16.7 ms at 20.
//
//   QT_QPA_PLATFORM=offscreen ./build/bench/bench_barrage [frames, default 300]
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
    double p50 = 0, p99 = 0;
};

// Runs `frames` frames paced at 60 a second; `step(frame)` moves and paints.
Figures run(int frames, const std::function<void(int)>& step)
{
    for (int f = 0; f < 10; ++f) step(f);  // warm-up
    std::vector<double> times;
    times.reserve(frames);
    const double cpu0 = lcbench::ownCpuSeconds() * 1000.0;
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        const auto t0 = Clock::now();
        step(f);
        QCoreApplication::processEvents();
        const auto t1 = Clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        const auto next =
            start + std::chrono::microseconds(static_cast<long long>((f + 1) * kFrameMs * 1000));
        if (next > Clock::now()) std::this_thread::sleep_until(next);
    }
    Figures out;
    out.cpuPerFrame = (lcbench::ownCpuSeconds() * 1000.0 - cpu0) / frames;
    out.p50 = lcbench::median(times);
    out.p99 = lcbench::percentile(times, 0.99);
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
    std::printf("bench_barrage: %d frames at 60 fps, 1280x720 host, offscreen\n", frames);
    std::printf("%-8s %5s %12s %10s %10s\n", "what", "n", "cpu/frame", "p50 ms", "p99 ms");
    for (int n : {200, 20}) {
        const Figures a = anchor(n, frames);
        const Figures b = barrage(n, frames);
        std::printf("%-8s %5d %9.2f ms %10.2f %10.2f\n", "anchor", n, a.cpuPerFrame, a.p50, a.p99);
        std::printf("%-8s %5d %9.2f ms %10.2f %10.2f\n", "barrage", n, b.cpuPerFrame, b.p50, b.p99);
        std::printf("ratio at %d: %.2fx the anchor's CPU per frame (target <= 1.3x)%s\n", n,
                    b.cpuPerFrame / a.cpuPerFrame,
                    n == 20 ? (b.p99 < 16.7 ? "; p99 below 16.7 ms" : "; p99 NOT below 16.7 ms") : "");
    }
    return 0;
}
