// Frames through the AV SDK wrapper's local relay to a receiver that reads
// each frame's mark: frames a second and the time from capture to receiver
// (median, p99), for the camera (640x360) and the shared screen (1920x1080),
// with frames running free. Beside them the floor: one plain memcpy of a
// frame of each size. Targets: frames a second at least 10x the memcpy rate,
// p99 below one memcpy.
//
//   ./build/bench/bench_sdk [seconds per size, default 2]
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
#include <mutex>
#include <thread>
#include <vector>

#include "YnSdkImpl.h"

namespace {

using Clock = std::chrono::steady_clock;

uint64_t nowNs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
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

    static void receive(SdkVideoFrame* frame, void* data)
    {
        auto* self = static_cast<Receiver*>(data);
        uint64_t counter, captured;
        std::memcpy(&counter, frame->data, 8);
        std::memcpy(&captured, frame->data + 8, 8);
        const uint64_t latency = nowNs() - captured;
        if (!self->recording.load(std::memory_order_relaxed)) return;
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
    receiver.recording.store(true);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    receiver.recording.store(false);
    const auto end = Clock::now();
    close();
    impl.setLocalVideoCallback(nullptr, nullptr);

    Figures f;
    const size_t n = std::min(receiver.count.load(std::memory_order_acquire), receiver.latencies.size());
    f.frames = n - before;
    f.fps = f.frames / std::chrono::duration<double>(end - start).count();
    std::vector<uint64_t> lat(receiver.latencies.begin(), receiver.latencies.begin() + n);
    std::sort(lat.begin(), lat.end());
    if (!lat.empty()) {
        f.medianUs = lat[lat.size() / 2] / 1000.0;
        f.p99Us = lat[std::min(lat.size() - 1, lat.size() * 99 / 100)] / 1000.0;
    }
    f.gaps = receiver.gaps;
    return f;
}

// Median time of one memcpy of `bytes` (a fresh destination each round, as
// a frame handed on would need).
double memcpyUs(size_t bytes)
{
    std::vector<uint8_t> from(bytes, 7), to(bytes);
    std::vector<double> times;
    for (int i = 0; i < 400; ++i) {
        const auto t0 = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        const auto t1 = Clock::now();
        from[i % bytes] ^= to[(i * 31) % bytes];
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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
    bool met = true;
    for (const auto& s : sizes) {
        const Figures f = run(impl, s.open, s.close, seconds);
        const double copyUs = memcpyUs(s.bytes);
        const double copyRate = 1e6 / copyUs;
        const double rateRatio = f.fps / copyRate;
        const double latencyRatio = f.p99Us / copyUs;
        std::printf("%-17s %9.0f frames/s  latency median %6.2f us  p99 %6.2f us  gaps %llu\n", s.name, f.fps,
                    f.medianUs, f.p99Us, static_cast<unsigned long long>(f.gaps));
        std::printf("%-17s memcpy of one frame %8.2f us (%9.0f copies/s)\n", "", copyUs, copyRate);
        std::printf(
            "%-17s frames/s : memcpy rate = %6.1fx (target >= 10x)   p99 : memcpy = %5.3f (target < 1)\n", "",
            rateRatio, latencyRatio);
        met = met && rateRatio >= 10.0 && latencyRatio < 1.0 && f.gaps == 0;
    }
    impl.exitRoom(CYnSdkImpl::Handler());
    impl.releaseContext();
    control->Reset();
    std::printf("targets %s\n", met ? "met" : "NOT met");
    return 0;
}
