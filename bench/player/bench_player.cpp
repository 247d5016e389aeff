// The players' video pipeline under load.
//
// The AV SDK stand-in runs free (frames as fast as they are made): the own
// screen at 1920x1080 into a 920x552 player (stream 1) and four members'
// cameras at 640x360 into 300x169 players (the bench's own stream ids 3 to
// 6), through the media controller's frame sinks, the player manager and the
// widgets' painting (offscreen). Measured: pictures painted a second,
// capture-mark-to-paint latency (p50, p99, in steps of 10 us), the process's
// CPU time (all threads) per source frame, and the resident memory after 10 s
// and at the end. In the same run the floor: libyuv's RGB24ToARGB and
// ARGBScale (box) of the same frames into the same sizes, in the sinks,
// alone. The two alternate in rounds (the pipeline first in even rounds, the
// floor first in odd ones), each side's time split evenly over the rounds;
// the UI thread waits for its events (an event loop, not a polling loop), so
// painting costs what it costs. Targets: CPU per frame at most 1.3x the
// floor, p99 below 66.7 ms (one 15 fps interval), resident memory growing
// less than 2 MB from the pipeline's 10th second on; exits 2 when one is
// missed.
//
//   QT_QPA_PLATFORM=offscreen ./build/bench/bench_player [seconds, default 60] [floor seconds, default 30]
//       [rounds, default 6]
//
// The managers keep files in the Documents folder, so the program first runs
// itself again with HOME in a temporary folder.
#include <YnLogW.h>
#include <dlfcn.h>
#include <libyuv/convert_argb.h>
#include <libyuv/scale_argb.h>
#include <qavsdk/av_sdk.h>
#include <qavsdk/av_test.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AvStandIn.h"
#include "BenchSupport.h"
#include "YnCfg.h"
#include "YnCurrentUser.h"
#include "YnDbPeers.h"
#include "YnLiveSdkImpl.h"
#include "YnPlayerManager.h"
#include "YnPlayerWidget.h"
#include "YnSdkMgr.h"

namespace {

using lcbench::answered;
using lcbench::ownCpuSeconds;
using lcbench::pumpUntil;
using lcbench::residentMiB;

using Clock = std::chrono::steady_clock;
const std::vector<std::string> kMembers = {"201", "202", "203", "204"};

// CLOCK_MONOTONIC: the steady clock's on Linux.
uint64_t nowNs()
{
    return lcbench::monotonicNs();
}

void fail(const char* what)
{
    std::fprintf(stderr, "bench_player: %s\n", what);
    std::exit(1);
}

// Stream id of a frame: the screen 1, member "20n" 2 + n.
int streamOf(const SdkVideoFrame* frame, bool camera)
{
    if (!camera) return 1;
    const char* id = frame->identifier ? frame->identifier : "";
    return std::strlen(id) == 3 ? 2 + (id[2] - '0') : 0;
}

std::atomic<uint64_t> g_sourceFrames{0};
std::atomic<uint64_t> g_screenFrames{0};

void pipelineSink(SdkVideoFrame* frame, void* camera)
{
    g_sourceFrames.fetch_add(1, std::memory_order_relaxed);
    if (!camera) g_screenFrames.fetch_add(1, std::memory_order_relaxed);
    CYnPlayerManager::instance()->onFrame(streamOf(frame, camera != nullptr), frame);
}

// The floor: conversion and box scaling into a buffer of the converting
// thread, nothing else.
void floorSink(SdkVideoFrame* frame, void* camera)
{
    g_sourceFrames.fetch_add(1, std::memory_order_relaxed);
    if (!camera) g_screenFrames.fetch_add(1, std::memory_order_relaxed);
    thread_local std::vector<uint8_t> argb, scaled;
    const int w = static_cast<int>(frame->width), h = static_cast<int>(frame->height);
    const int dw = camera ? 300 : 920;
    const int dh = camera ? 168 : 517;  // the fit sizes of the players
    argb.resize(static_cast<size_t>(w) * h * 4);
    scaled.resize(static_cast<size_t>(dw) * dh * 4);
    libyuv::RGB24ToARGB(frame->data, w * 3, argb.data(), w * 4, w, h);
    libyuv::ARGBScale(argb.data(), w * 4, w, h, scaled.data(), dw * 4, dw, dh,
                      dh > 0 ? libyuv::kFilterBox : libyuv::kFilterNone);
}

// A player that notes the latency of every picture it paints.
class TimedPlayer : public CYnPlayerWidget
{
public:
    explicit TimedPlayer(QWidget* parent) : CYnPlayerWidget(parent)
    {
        // Touched now, so that filling it does not show as the pipeline's
        // resident memory.
        samples.assign(1 << 20, 1);
        samples.clear();
    }
    std::vector<uint64_t> samples;
    std::atomic<uint64_t> painted{0};
    bool recording = false;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        CYnPlayerWidget::paintEvent(event);
        const uint64_t shown = shownStamp().captureNs;
        if (!recording || shown == 0 || shown == m_lastPainted) return;
        m_lastPainted = shown;
        painted.fetch_add(1, std::memory_order_relaxed);
        if (samples.size() < samples.capacity()) samples.push_back(nowNs() - shown);
    }

private:
    uint64_t m_lastPainted = 0;
};

struct Figures
{
    double sourceFps = 0;
    double screenFps = 0;
    double paintedFps = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double cpuUsPerFrame = 0;
};

// Latencies in 10 us steps up to 1 s (the last step holds everything
// slower): a fixed table, touched before measuring, so that the pipeline's
// resident memory does not grow with the number of pictures the bench has
// noted (a list of every latency grew by 8 bytes a picture, some 13 MiB a
// minute at 33,000 pictures a second).
class LatencyTable
{
public:
    static constexpr uint64_t kStepNs = 10000;
    static constexpr size_t kSteps = 100000;

    LatencyTable() : m_counts(kSteps, 1) { std::fill(m_counts.begin(), m_counts.end(), 0); }
    void add(uint64_t ns)
    {
        ++m_counts[std::min<uint64_t>(ns / kStepNs, kSteps - 1)];
        ++m_total;
    }
    // The latency (ms, the upper end of its step) below which `share` of all lie.
    double percentileMs(double share) const
    {
        if (m_total == 0) return 0;
        const uint64_t rank = std::min<uint64_t>(m_total - 1, static_cast<uint64_t>(m_total * share));
        uint64_t seen = 0;
        for (size_t i = 0; i < kSteps; ++i) {
            seen += m_counts[i];
            if (seen > rank) return static_cast<double>((i + 1) * kStepNs) / 1e6;
        }
        return static_cast<double>(kSteps * kStepNs) / 1e6;
    }

private:
    std::vector<uint64_t> m_counts;
    uint64_t m_total = 0;
};

// One side's slices added up.
struct Totals
{
    double elapsed = 0, cpu = 0, frames = 0, screen = 0, painted = 0;
    LatencyTable latencies;

    Figures figures() const
    {
        Figures f;
        if (elapsed <= 0) return f;
        f.sourceFps = frames / elapsed;
        f.screenFps = screen / elapsed;
        f.paintedFps = painted / elapsed;
        f.cpuUsPerFrame = frames > 0 ? cpu * 1e6 / frames : 0;
        f.p50Ms = latencies.percentileMs(0.5);
        f.p99Ms = latencies.percentileMs(0.99);
        return f;
    }
};

// Runs the event loop for `seconds` (it sleeps while nothing is due) and
// adds what happened to `totals`; `tick` is called about once a second with
// the slice's elapsed seconds.
void measure(std::vector<TimedPlayer*>& players, double seconds, Totals& totals,
             const std::function<void(double)>& tick = {})
{
    for (auto* p : players) {
        p->samples.clear();
        p->painted = 0;
        p->recording = true;
    }
    const uint64_t frames0 = g_sourceFrames.load(), screen0 = g_screenFrames.load();
    const double cpu0 = ownCpuSeconds();
    const auto start = Clock::now();
    QEventLoop loop;
    QTimer ticks;
    if (tick) {
        QObject::connect(&ticks, &QTimer::timeout,
                         [&] { tick(std::chrono::duration<double>(Clock::now() - start).count()); });
        ticks.start(1000);
    }
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    ticks.stop();
    totals.elapsed += std::chrono::duration<double>(Clock::now() - start).count();
    totals.cpu += ownCpuSeconds() - cpu0;
    totals.frames += static_cast<double>(g_sourceFrames.load() - frames0);
    totals.screen += static_cast<double>(g_screenFrames.load() - screen0);
    for (auto* p : players) {
        p->recording = false;
        totals.painted += static_cast<double>(p->painted.load());
        for (uint64_t ns : p->samples) totals.latencies.add(ns);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("LC_BENCH_PLAYER_CHILD") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int parent = lcbench::rerunInTemporaryHome(argv, "LC_BENCH_PLAYER_CHILD");
    if (parent >= 0) return parent;
    QApplication app(argc, argv);
    GetLogLibrary()->setConsoleOutput(false);
    const double seconds = argc > 1 ? std::max(12.0, std::atof(argv[1])) : 60.0;
    const double floorSeconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 30.0;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 6;

    const std::string library = lcbench::avStandInLibrary();
    tencent::av::AVTestControl* control = lcbench::loadAvStandIn(kMembers);
    if (!control) fail("cannot load the AV SDK stand-in");

    // The players: one window as the live window would show them.
    QWidget window;
    window.resize(920 + 2 * 300, 552);
    std::vector<TimedPlayer*> players;
    auto* screen = new TimedPlayer(&window);
    screen->setGeometry(0, 0, 920, 552);
    screen->setStreamId(1);
    players.push_back(screen);
    for (int i = 0; i < 4; ++i) {
        auto* camera = new TimedPlayer(&window);
        camera->setGeometry(920 + (i % 2) * 300, (i / 2) * 169, 300, 169);
        camera->setStreamId(3 + i);
        players.push_back(camera);
    }
    window.show();

    lcbench::StandInSdk sdk(std::wstring(library.begin(), library.end()));
    if (!sdk.start()) fail("no AV context");
    auto* controller = sdk.newController();
    static int cameraTag = 1;
    auto sinks = [&](YnLiveFrameFunction f) {
        YnLiveFrameSinks s;
        s.localScreen = {f, nullptr};
        s.remoteCamera = {f, &cameraTag};
        return s;
    };
    controller->setFrameSinks(sinks(&pipelineSink));
    controller->postMessage(0, eLiveSdkCmdEnterRoom);
    if (!pumpUntil([&] { return controller->flags().currentRoomId != 0; })) fail("no room");
    controller->postMessage(0, eLiveSdkCmdGoOnStage);
    if (!pumpUntil([&] { return controller->flags().rightsGranted; })) fail("no rights");
    if (!controller->startScreenShare(YnRect{0, 0, 1920, 1080})) fail("no screen");
    if (!pumpUntil([&] { return controller->flags().views.size() == kMembers.size(); })) fail("no views");
    // Warm up both sides: the floor's buffers too are made before the
    // pipeline's 10th second, from which on resident memory is watched.
    pumpUntil([] { return false; }, 1000);
    controller->setFrameSinks(sinks(&floorSink));
    pumpUntil([] { return false; }, 500);

    std::printf("free-running: screen 1920x1080 -> 920x552 player, 4 cameras 640x360 -> 300x169 players\n");
    double rss10 = 0, rssEnd = 0;
    Totals pipeline, floorTotals;
    auto runPipeline = [&] {
        controller->setFrameSinks(sinks(&pipelineSink));
        pumpUntil([] { return false; }, 500);
        const double before = pipeline.elapsed;
        measure(players, seconds / rounds, pipeline, [&](double t) {
            if (before + t >= 10 && rss10 == 0) rss10 = residentMiB();
        });
    };
    auto runFloor = [&] {
        controller->setFrameSinks(sinks(&floorSink));
        pumpUntil([] { return false; }, 500);
        measure(players, floorSeconds / rounds, floorTotals);
    };
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            runPipeline();
            runFloor();
        } else {
            runFloor();
            runPipeline();
        }
    }
    controller->setFrameSinks(sinks(&pipelineSink));
    rssEnd = residentMiB();
    if (rss10 == 0) rss10 = rssEnd;
    const Figures p = pipeline.figures();
    const Figures f = floorTotals.figures();
    const uint64_t converted = CYnPlayerManager::instance()->convertedFrames();
    const uint64_t skipped = CYnPlayerManager::instance()->skippedFrames();
    const uint64_t passes = CYnPlayerManager::instance()->deliveryPasses();
    const uint64_t made = CYnPlayerManager::instance()->picturesMade();

    controller->setFrameSinks(YnLiveFrameSinks());
    controller->stop();
    if (!pumpUntil([] { return CYnLiveSdkImpl::instances() == 0; })) fail("the controller did not go");
    sdk.mgr.m_sdkImpl.releaseContext();
    control->Reset();

    const double ratio = f.cpuUsPerFrame > 0 ? p.cpuUsPerFrame / f.cpuUsPerFrame : 0;
    std::printf(
        "pipeline  %8.1f source frames/s (screen %6.1f)  %8.1f pictures painted/s  latency p50 %7.2f ms  "
        "p99 %7.2f ms  CPU %8.1f us/frame\n",
        p.sourceFps, p.screenFps, p.paintedFps, p.p50Ms, p.p99Ms, p.cpuUsPerFrame);
    std::printf(
        "          converted %llu, replaced before delivery %llu, delivery passes %llu, picture buffers made "
        "%llu\n",
        static_cast<unsigned long long>(converted), static_cast<unsigned long long>(skipped),
        static_cast<unsigned long long>(passes), static_cast<unsigned long long>(made));
    std::printf(
        "floor     %8.1f source frames/s (screen %6.1f)  (libyuv RGB24ToARGB + ARGBScale box alone)  CPU "
        "%8.1f us/frame\n",
        f.sourceFps, f.screenFps, f.cpuUsPerFrame);
    std::printf("ratio to the floor (CPU per frame) %.3fx (target <= 1.3)\n", ratio);
    std::printf("p99 latency %.2f ms (target < 66.7)\n", p.p99Ms);
    std::printf("%d rounds, sides alternating\n", rounds);
    std::printf(
        "resident memory after 10 s of the pipeline %.2f MiB, at the end %.2f MiB: growth %.3f MiB (target < "
        "2)\n",
        rss10, rssEnd, rssEnd - rss10);
    const bool met = ratio <= 1.3 && p.p99Ms < 66.7 && rssEnd - rss10 < 2.0;
    std::printf("targets %s\n", met ? "met" : "NOT met");
    return met ? 0 : 2;
}
