// The logging-in animation: building the panel decodes its 71 frames once;
// a 40 ms tick then only repaints a ready picture, which must stay far below
// the tick.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "YnLoginControls.h"

namespace {

void BM_AnimationPanelBuild(benchmark::State& state)
{
    for (auto _ : state) {
        CYnLoginControlLoging panel;
        benchmark::DoNotOptimize(panel.frames().data());
    }
    state.SetLabel("71 frames decoded");
}
BENCHMARK(BM_AnimationPanelBuild)->Unit(benchmark::kMillisecond);

void BM_AnimationTick(benchmark::State& state)
{
    CYnLoginControlLoging panel;
    panel.resize(320, 460);
    QImage canvas(320, 460, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        panel.nextFrame();
        canvas.fill(Qt::white);
        panel.render(&canvas);
        benchmark::DoNotOptimize(canvas.bits());
    }
    state.SetLabel("one frame step and repaint of the 320 x 460 panel");
}
BENCHMARK(BM_AnimationTick)->Unit(benchmark::kMicrosecond);

}  // namespace
