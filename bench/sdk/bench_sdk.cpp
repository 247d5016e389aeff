// Frames through the AV SDK wrapper's local relay to a receiver that reads
// each frame's mark and every pixel byte of it: frames a second, the time
// from capture to receiver (median, p99) and the process's CPU time (all
// threads: the stand-in's capture, the relay, the receiver) per delivered
// frame, for the camera (640x360) and the shared screen (1920x1080), with
// frames running free. Beside them the floor: the CPU time of one memcpy of
// a frame of each size plus the same read of its pixels, on one thread; the
// relay's side and the floor alternate in rounds. Targets: p99 below one
// memcpy and no frame lost; the CPU ratio to the floor is printed.
//
//   ./build/bench/bench_sdk [seconds per size, default 2] [rounds, default 3]
#include <dlfcn.h>
#include <qavsdk/av_sdk.h>
#include <qavsdk/av_test.h>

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
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "YnSdkImpl.h"

namespace {

using Clock = std::chrono::steady_clock;

uint64_t nowNs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
}

volatile uint64_t g_sink = 0;

using lcbench::ownCpuSeconds;

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Reads every byte of a frame's pixels, as a consumer of the picture must.
uint64_t readPixels(const uint8_t* data, size_t bytes)
{
    uint64_t sum = 0;
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        sum += word;
    }
    for (; i < bytes; ++i) sum += data[i];
    return sum;
}

// What the receiver keeps of each frame: preallocated, nothing allocated per frame.
struct Receiver
{
    explicit Receiver(size_t capacity) : latencies(capacity) {}
    std::vector<uint64_t> latencies;
    std::atomic<size_t> count{0};
    std::atomic<bool> recording{false};
    uint64_t lastCounter = 0;
    uint64_t gaps = 0;
    bool first = true;
    uint64_t checksum = 0;

    static void receive(SdkVideoFrame* frame, void* data)
    {
        auto* self = static_cast<Receiver*>(data);
        uint64_t counter, captured;
        std::memcpy(&counter, frame->data, 8);
        std::memcpy(&captured, frame->data + 8, 8);
        const uint64_t latency = nowNs() - captured;
        if (!self->recording.load(std::memory_order_relaxed)) return;
        self->checksum += readPixels(frame->data, frame->dataSize);
        if (!self->first && counter != self->lastCounter + 1) ++self->gaps;
        self->first = false;
        self->lastCounter = counter;
        const size_t i = self->count.load(std::memory_order_relaxed);
        if (i < self->latencies.size()) self->latencies[i] = latency;
        self->count.store(i + 1, std::memory_order_release);
    }
};

struct Figures
{
    double fps = 0;
    double medianUs = 0;
    double p99Us = 0;
    uint64_t gaps = 0;
    size_t frames = 0;
    double cpuUs = 0;  // process CPU time in the recorded span
};

Figures run(CYnSdkImpl& impl, const std::function<bool()>& open, const std::function<void()>& close,
            double seconds)
{
    Receiver receiver(20000000);
    impl.setLocalVideoCallback(&Receiver::receive, &receiver);
    if (!open()) {
        std::fprintf(stderr, "the device did not open\n");
        std::exit(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // warm up
    const auto start = Clock::now();
    const size_t before = receiver.count.load();
    const double cpu0 = ownCpuSeconds();
    receiver.recording.store(true);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    receiver.recording.store(false);
    const double cpu = ownCpuSeconds() - cpu0;
    const auto end = Clock::now();
    close();
    impl.setLocalVideoCallback(nullptr, nullptr);

    Figures f;
    const size_t n = std::min(receiver.count.load(std::memory_order_acquire), receiver.latencies.size());
    f.frames = n - before;
    f.fps = f.frames / std::chrono::duration<double>(end - start).count();
    std::vector<uint64_t> lat(receiver.latencies.begin(), receiver.latencies.begin() + n);
    f.medianUs = lcbench::percentile(lat, 0.5) / 1000.0;
    f.p99Us = lcbench::percentile(lat, 0.99) / 1000.0;
    f.gaps = receiver.gaps;
    f.cpuUs = cpu * 1e6;
    return f;
}

// Median time of one memcpy of `bytes` (a fresh destination each round, as
// a frame handed on would need), and the CPU time per frame of that copy
// plus one read of the copy's pixels: the floor of a delivered frame.
struct Floor
{
    double copyUs = 0;
    double cpuUsPerFrame = 0;
};

Floor floorOf(size_t bytes)
{
    std::vector<uint8_t> from(bytes, 7), to(bytes);
    std::vector<double> times;
    uint64_t sum = 0;
    const double cpu0 = threadCpuSeconds();
    constexpr int kFrames = 400;
    for (int i = 0; i < kFrames; ++i) {
        const auto t0 = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        const auto t1 = Clock::now();
        sum += readPixels(to.data(), bytes);
        from[i % bytes] ^= to[(i * 31) % bytes];
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    Floor f;
    f.cpuUsPerFrame = (threadCpuSeconds() - cpu0) * 1e6 / kFrames;
    f.copyUs = lcbench::median(times);
    g_sink += sum;
    return f;
}

void waitFor(const std::function<bool(std::function<void(int)>)>& request)
{
    std::mutex lock;
    std::condition_variable cv;
    bool done = false;
    int result = -1;
    const bool asked = request([&](int r) {
        std::lock_guard<std::mutex> guard(lock);
        result = r;
        done = true;
        cv.notify_all();
    });
    std::unique_lock<std::mutex> guard(lock);
    if (!asked || !cv.wait_for(guard, std::chrono::seconds(5), [&] { return done; }) || result != 0) {
        std::fprintf(stderr, "the SDK did not answer as expected (%d)\n", result);
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    const std::string path = std::string(LC_BIN_DIR) + "/libqavsdk.so";
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto controlOf =
        library ? reinterpret_cast<AVAPI_TestControl_t>(::dlsym(library, "AVAPI_TestControl")) : nullptr;
    if (!controlOf) {
        std::fprintf(stderr, "cannot load %s\n", path.c_str());
        return 1;
    }
    tencent::av::AVTestControl* control = controlOf();
    control->Reset();
    control->SetFreeRunning(true);

    CYnSdkImpl impl(std::wstring(path.begin(), path.end()));
    if (!impl.createContext()) return 1;
    _YnSdkAvConfig config;
    config.sdkAppId = 1400000001;
    config.accountType = "20001";
    config.appIdText = "1400000001";
    config.identifier = "10001";
    waitFor([&](std::function<void(int)> h) { return impl.startContext(config, h); });
    waitFor([&](std::function<void(int)> h) { return impl.enterRoom(1, false, h); });
    waitFor([&](std::function<void(int)> h) { return impl.changeAuthority(~0ull, h); });

    struct Size
    {
        const char* name;
        size_t bytes;
        std::function<bool()> open;
        std::function<void()> close;
    };
    const Size sizes[] = {
        {"camera 640x360", 640 * 360 * 3, [&] { return impl.openCamera("cam-integrated"); },
         [&] { impl.closeCamera(); }},
        {"screen 1920x1080", 1920 * 1080 * 3, [&] { return impl.openScreenShareSend(0, 0, 1920, 1080, 30); },
         [&] { impl.closeScreenShareSend(); }},
    };
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    bool met = true;
    for (const auto& s : sizes) {
        // The relay and the floor in turns, their order changing each round.
        std::vector<Figures> relay;
        std::vector<Floor> floors;
        for (int r = 0; r < rounds; ++r) {
            if (r % 2 == 0) {
                relay.push_back(run(impl, s.open, s.close, seconds / rounds));
                floors.push_back(floorOf(s.bytes));
            } else {
                floors.push_back(floorOf(s.bytes));
                relay.push_back(run(impl, s.open, s.close, seconds / rounds));
            }
        }
        Figures f;
        double cpuUs = 0, copy = 0, floorCpu = 0, p99 = 0, median = 0, elapsedFrames = 0;
        for (const Figures& r : relay) {
            f.frames += r.frames;
            f.gaps += r.gaps;
            cpuUs += r.cpuUs;
            elapsedFrames += r.fps > 0 ? r.frames / r.fps : 0;
            p99 = std::max(p99, r.p99Us);
            median += r.medianUs / rounds;
        }
        for (const Floor& fl : floors) {
            copy += fl.copyUs / rounds;
            floorCpu += fl.cpuUsPerFrame / rounds;
        }
        f.fps = elapsedFrames > 0 ? f.frames / elapsedFrames : 0;
        const double cpuPerFrame = f.frames > 0 ? cpuUs / f.frames : 0;
        const double cpuRatio = floorCpu > 0 ? cpuPerFrame / floorCpu : 0;
        const double latencyRatio = p99 / copy;
        std::printf("%-17s %9.0f frames/s  latency median %6.2f us  p99 (worst round) %6.2f us  gaps %llu\n",
                    s.name, f.fps, median, p99, static_cast<unsigned long long>(f.gaps));
        std::printf("%-17s CPU per delivered frame %8.2f us; floor (memcpy + pixel read) %8.2f us: %.2fx\n",
                    "", cpuPerFrame, floorCpu, cpuRatio);
        std::printf("%-17s memcpy of one frame %8.2f us; p99 : memcpy = %5.3f (target < 1)\n", "", copy,
                    latencyRatio);
        met = met && latencyRatio < 1.0 && f.gaps == 0;
    }
    impl.exitRoom(CYnSdkImpl::Handler());
    impl.releaseContext();
    control->Reset();
    std::printf("targets %s\n", met ? "met" : "NOT met");
    return met ? 0 : 2;
}
