// What the media controller adds to the relay of video frames.
//
// Six streams of the AV SDK stand-in run free (frames as fast as they are
// made): the own camera (640x360), the own screen at 1920x1080 and four
// members' cameras (640x360). Two ways to a receiver that reads each frame's
// mark (counter, capture time):
//   anchor      the AV SDK wrapper's bare relay, as bench_sdk measures it:
//               the receivers sit directly in CYnSdkImpl's local and remote
//               slots, the devices are opened and the four cameras asked for
//               by hand;
//   controller  CYnLiveSdkImpl: the room entered by command, the stage's
//               rights, the camera and the screen opened by the controller,
//               the members' cameras requested through their member events,
//               every frame through the controller's sinks.
// Rounds alternate the two, the six sources on the same CPUs for both (one
// CPU each, the next CPUs in the next round); the figures are the medians of
// the rounds:
// frames a second, the time from capture to receiver (p50, p99, sampled) and
// the process's CPU time per frame, with the controller's ratios to the
// anchor. Targets: frames a second at least 0.95x, latency p99 at most
// 1.5x and CPU per frame at most 1.10x (p50 is printed beside them). Then
// the controller runs alone for a while and its resident memory is read
// after 10 s and at the end (target: under 1 MiB of growth). Exits 2 when
// a target is missed.
//
//   ./build/bench/bench_live_media [seconds per run, default 4] [rounds, default 7]
//                                  [soak seconds, default 60]
//
// The managers are built before main and keep their files in the Documents
// folder, so the program first runs itself again with HOME in a temporary
// folder.
#include <YnLogW.h>
#include <dlfcn.h>
#include <qavsdk/av_sdk.h>
#include <qavsdk/av_test.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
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
#include "YnSdkMgr.h"

namespace {

using lcbench::answered;
using lcbench::median;
using lcbench::monotonicNs;  // CLOCK_MONOTONIC: the steady clock's on Linux
using lcbench::ownCpuSeconds;
using lcbench::pumpUntil;
using lcbench::residentMiB;

AVAPI_TestControl_t controlOf = nullptr;
using Clock = std::chrono::steady_clock;
const std::vector<std::string> kMembers = {"201", "202", "203", "204"};

// The receiver at the end of either road: counts every frame and keeps the
// latency of one frame in 16 in a ring allocated beforehand (nothing is
// allocated per frame). Called from several source threads at once, each of
// which counts in a slot of its own: one counter shared by the four
// members' sources cost each frame a trip of its cache line between CPUs,
// which moved a run's frames a second by a quarter with where the host ran
// them, the same for both roads, and hid what the roads themselves cost.
struct Receiver
{
    static constexpr size_t kSlots = 8;
    static constexpr size_t kRing = 1 << 17;  // samples per slot
    struct alignas(128) Slot
    {
        std::atomic<uint64_t> frames{0};
        std::vector<uint64_t> samples;
    };

    Receiver() : generation(nextGeneration().fetch_add(1) + 1)
    {
        // Every page of the rings is touched now, so the resident memory of
        // a run does not grow as they fill.
        for (Slot& slot : perThread) slot.samples.assign(kRing, 1);
    }
    const uint64_t generation;
    Slot perThread[kSlots];
    alignas(128) std::atomic<size_t> claimed{0};
    std::atomic<bool> recording{false};

    static std::atomic<uint64_t>& nextGeneration()
    {
        static std::atomic<uint64_t> g{0};
        return g;
    }
    // The calling thread's slot: claimed at its first frame (a thread may
    // deliver to both receivers, and receivers come and go between runs).
    Slot* slotOfThisThread()
    {
        struct Cached
        {
            uint64_t generation = 0;
            Slot* slot = nullptr;
        };
        thread_local Cached cached[2];
        for (Cached& c : cached)
            if (c.generation == generation) return c.slot;
        const size_t index = claimed.fetch_add(1);
        Slot* slot = index < kSlots ? &perThread[index] : nullptr;
        Cached& victim = cached[0].generation < cached[1].generation ? cached[0] : cached[1];
        victim = {generation, slot};
        return slot;
    }

    static void receive(SdkVideoFrame* frame, void* data)
    {
        auto* self = static_cast<Receiver*>(data);
        uint64_t captured;
        std::memcpy(&captured, frame->data + 8, 8);
        const uint64_t latency = monotonicNs() - captured;
        if (!self->recording.load(std::memory_order_relaxed)) return;
        Slot* slot = self->slotOfThisThread();
        if (!slot) {
            std::fprintf(stderr, "bench_live_media: more source threads than slots\n");
            std::abort();
        }
        // Only this thread writes its counter: no read-modify-write needed.
        const uint64_t n = slot->frames.load(std::memory_order_relaxed);
        slot->frames.store(n + 1, std::memory_order_relaxed);
        if ((n & 15) == 0) slot->samples[(n >> 4) & (kRing - 1)] = latency;
    }
    uint64_t frames() const
    {
        uint64_t total = 0;
        for (const Slot& slot : perThread) total += slot.frames.load();
        return total;
    }
    void start()
    {
        for (Slot& slot : perThread) slot.frames.store(0);
        recording.store(true);
    }
    void stop() { recording.store(false); }
    // The samples kept (copied out while no frame is recorded).
    void collect(std::vector<uint64_t>& out) const
    {
        for (const Slot& slot : perThread) {
            const size_t n = std::min<size_t>((slot.frames.load() + 15) / 16, kRing);
            out.insert(out.end(), slot.samples.begin(), slot.samples.begin() + static_cast<long>(n));
        }
    }
};

struct Figures
{
    double fps = 0;
    double localFps = 0;
    double remoteFps = 0;
    double p50Us = 0;
    double p99Us = 0;
    double cpuUsPerFrame = 0;
};

// The samples of a window, sorted in a buffer allocated (and touched) once,
// so that measuring does not change the resident memory it reads.
std::vector<uint64_t>& scratch()
{
    static std::vector<uint64_t> buffer = [] {
        std::vector<uint64_t> v(2 * Receiver::kSlots * Receiver::kRing, 1);
        v.clear();
        return v;
    }();
    return buffer;
}

// The stand-in's six frame sources, each on a CPU of its own for a round's
// two measurements: the same CPUs for both sides, the next ones in the next
// round. Left to the scheduler, the sources of one run shared CPUs or not,
// and that alone moved a run's frames a second by a quarter (both sides, the
// same code). The other threads go where the scheduler puts them.
int g_round = -1;

void placeSources()
{
    if (g_round < 0) return;
    const std::vector<pid_t> sources = lcbench::threadsNamed({"qav-camera", "qav-screen", "qav-remote"});
    for (size_t i = 0; i < sources.size(); ++i)
        lcbench::placeOnCpu(sources[i], static_cast<size_t>(g_round) + i);
}

// Measures one window over the two receivers, keeping the UI thread's events
// going (the controller's commands and timers).
Figures measure(Receiver& local, Receiver& remote, double seconds)
{
    placeSources();
    const auto start = Clock::now();
    const double cpu0 = ownCpuSeconds();
    local.start();
    remote.start();
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    local.stop();
    remote.stop();
    const double cpu1 = ownCpuSeconds();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    Figures f;
    const double frames = static_cast<double>(local.frames() + remote.frames());
    f.fps = frames / elapsed;
    f.localFps = local.frames() / elapsed;
    f.remoteFps = remote.frames() / elapsed;
    f.cpuUsPerFrame = frames > 0 ? (cpu1 - cpu0) * 1e6 / frames : 0;
    std::vector<uint64_t>& lat = scratch();
    lat.clear();
    local.collect(lat);
    remote.collect(lat);
    std::sort(lat.begin(), lat.end());
    if (!lat.empty()) {
        f.p50Us = lat[lat.size() / 2] / 1000.0;
        f.p99Us = lat[std::min(lat.size() - 1, lat.size() * 99 / 100)] / 1000.0;
    }
    return f;
}

void fail(const char* what)
{
    std::fprintf(stderr, "bench_live_media: %s\n", what);
    std::exit(1);
}

// The wrapper's bare relay: receivers in its slots, devices and views by hand.
Figures runAnchor(const std::wstring& path, double seconds)
{
    CYnSdkImpl impl(path);
    if (!lcbench::startAvContext(impl)) fail("no AV context");
    if (!answered([&](std::function<void(int)> h) { return impl.enterRoom(1, false, h); })) fail("no room");
    if (!answered([&](std::function<void(int)> h) { return impl.changeAuthority(~0ull, h); }))
        fail("no rights");
    Receiver local, remote;
    impl.setLocalVideoCallback(&Receiver::receive, &local);
    impl.setRemoteVideoCallback(&Receiver::receive, &remote);
    if (!impl.openCamera("cam-integrated")) fail("no camera");
    if (!impl.openScreenShareSend(0, 0, 1920, 1080, 30)) fail("no screen");
    std::vector<tencent::av::View> views(kMembers.size());
    if (!answered([&](std::function<void(int)> h) { return impl.requestViewList(kMembers, views, h); }))
        fail("no views");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // warm up
    const Figures f = measure(local, remote, seconds);
    impl.closeCamera();
    impl.closeScreenShareSend();
    impl.exitRoom(CYnSdkImpl::Handler());
    impl.setLocalVideoCallback(nullptr, nullptr);
    impl.setRemoteVideoCallback(nullptr, nullptr);
    impl.releaseContext();
    return f;
}

// The controller's road. With soakSeconds > 0 the run also reads the
// resident memory after 10 s and at its end.
Figures runController(const std::wstring& path, double seconds, double soakSeconds = 0,
                      double* rss10 = nullptr, double* rssEnd = nullptr)
{
    lcbench::StandInSdk sdk(path);
    if (!sdk.start()) fail("no AV context");

    auto* controller = sdk.newController();
    Receiver local, remote;
    YnLiveFrameSinks sinks;
    sinks.localCamera = {&Receiver::receive, &local};
    sinks.localScreen = {&Receiver::receive, &local};
    sinks.remoteCamera = {&Receiver::receive, &remote};
    sinks.remoteScreen = {&Receiver::receive, &remote};
    controller->setFrameSinks(sinks);
    controller->postMessage(0, eLiveSdkCmdEnterRoom);
    if (!pumpUntil([&] { return controller->flags().currentRoomId != 0; })) fail("no room");
    controller->postMessage(0, eLiveSdkCmdGoOnStage);
    if (!pumpUntil([&] { return controller->flags().rightsGranted; })) fail("no rights");
    if (!controller->openCamera()) fail("no camera");
    if (!controller->startScreenShare(YnRect{0, 0, 1920, 1080})) fail("no screen");
    if (!pumpUntil([&] { return controller->flags().views.size() == kMembers.size(); })) {
        for (const auto& c : controlOf()->Calls()) std::fprintf(stderr, "%s\n", c.c_str());
        fail("no views");
    }
    pumpUntil([] { return false; }, 300);  // warm up

    Figures f;
    if (soakSeconds <= 0) {
        f = measure(local, remote, seconds);
    } else {
        // Resident memory every 10 s; the figures of the whole run.
        const double cpu0 = ownCpuSeconds();
        double frames = 0, elapsed = 0, own = 0, others = 0;
        std::printf("resident memory (MiB):");
        for (double t = 0; t < soakSeconds; t += 10) {
            const Figures part = measure(local, remote, std::min(10.0, soakSeconds - t));
            const double span = std::min(10.0, soakSeconds - t);
            frames += part.fps * span;
            own += part.localFps * span;
            others += part.remoteFps * span;
            elapsed += span;
            const double rss = residentMiB();
            std::printf(" %.0fs %.2f", t + std::min(10.0, soakSeconds - t), rss);
            std::fflush(stdout);
            if (t == 0 && rss10) *rss10 = rss;
            if (rssEnd) *rssEnd = rss;
            f.p50Us = part.p50Us;
            f.p99Us = part.p99Us;
        }
        std::printf("\n");
        f.fps = frames / elapsed;
        f.localFps = own / elapsed;
        f.remoteFps = others / elapsed;
        f.cpuUsPerFrame = frames > 0 ? (ownCpuSeconds() - cpu0) * 1e6 / frames : 0;
    }
    controller->stop();
    if (!pumpUntil([] { return CYnLiveSdkImpl::instances() == 0; })) fail("the controller did not go");
    sdk.mgr.m_sdkImpl.releaseContext();
    return f;
}

void print(const char* name, const Figures& f)
{
    std::printf(
        "%-11s %10.0f frames/s (own %9.0f, members %9.0f)  latency p50 %6.3f us  p99 %7.3f us  CPU %6.3f "
        "us/frame\n",
        name, f.fps, f.localFps, f.remoteFps, f.p50Us, f.p99Us, f.cpuUsPerFrame);
}

}  // namespace

int main(int argc, char** argv)
{
    const int parent = lcbench::rerunInTemporaryHome(argv, "LC_BENCH_LIVE_CHILD");
    if (parent >= 0) return parent;
    QCoreApplication app(argc, argv);
    GetLogLibrary()->setConsoleOutput(false);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    const double soak = argc > 3 ? std::atof(argv[3]) : 60.0;

    const std::string library = lcbench::avStandInLibrary();
    tencent::av::AVTestControl* control = lcbench::loadAvStandIn(kMembers);
    if (!control) fail("cannot load the AV SDK stand-in");
    const std::wstring path(library.begin(), library.end());

    std::printf(
        "six free-running streams: own camera 640x360, own screen 1920x1080, 4 members' cameras 640x360\n");
    std::vector<double> fps, p50, p99, cpu;
    for (int r = 0; r < rounds; ++r) {
        // The order alternates, so that a drift of the machine's load falls
        // on both sides alike.
        Figures a, c;
        g_round = r;
        if (r % 2 == 0) {
            a = runAnchor(path, seconds);
            c = runController(path, seconds);
        } else {
            c = runController(path, seconds);
            a = runAnchor(path, seconds);
        }
        std::printf("round %d\n", r + 1);
        print("  anchor", a);
        print("  controller", c);
        fps.push_back(c.fps / a.fps);
        p50.push_back(c.p50Us / a.p50Us);
        p99.push_back(c.p99Us / a.p99Us);
        cpu.push_back(c.cpuUsPerFrame / a.cpuUsPerFrame);
    }
    const double fpsRatio = median(fps), p50Ratio = median(p50), p99Ratio = median(p99),
                 cpuRatio = median(cpu);
    std::printf("controller : anchor (median of %d rounds)\n", rounds);
    std::printf(
        "  frames/s %5.3fx (target >= 0.95)  latency p50 %5.3fx  p99 %5.3fx (target <= 1.5)  CPU per frame "
        "%5.3fx (target <= 1.10)\n",
        fpsRatio, p50Ratio, p99Ratio, cpuRatio);
    bool met = fpsRatio >= 0.95 && p99Ratio <= 1.5 && cpuRatio <= 1.10;

    if (soak > 10) {
        g_round = -1;
        double rss10 = 0, rssEnd = 0;
        const Figures s = runController(path, 0, soak, &rss10, &rssEnd);
        print("soak", s);
        std::printf(
            "resident memory after 10 s %.2f MiB, after %.0f s %.2f MiB: growth %.3f MiB (target < 1)\n",
            rss10, soak, rssEnd, rssEnd - rss10);
        met = met && rssEnd - rss10 < 1.0;
    }
    control->Reset();
    std::printf("targets %s\n", met ? "met" : "NOT met");
    return met ? 0 : 2;
}
