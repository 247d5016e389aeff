#pragma once
// Test kit for the AV SDK stand-in: the library loaded the way the client
// loads it (by absolute path from the program folder), its test controls, and
// recorders for completions, room notices and frames.
#include <dlfcn.h>
#include <pthread.h>
#include <qavsdk/av_sdk.h>
#include <qavsdk/av_test.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SanitizerSlowdown.h"
#include "TestEnv.h"

namespace avkit {

inline std::string libraryPath(const char* name = "libqavsdk.so")
{
    return (lctest::binDir() + "/" + name).toStdString();
}

struct Library
{
    void* handle = nullptr;
    AVAPI_GetVersion_t getVersion = nullptr;
    AVAPI_CreateContext_t createContext = nullptr;
    AVAPI_EnableCrashReport_t enableCrashReport = nullptr;
    tencent::av::AVTestControl* control = nullptr;

    explicit Library(const std::string& path = libraryPath())
    {
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        getVersion = reinterpret_cast<AVAPI_GetVersion_t>(::dlsym(handle, "AVAPI_GetVersion"));
        createContext = reinterpret_cast<AVAPI_CreateContext_t>(::dlsym(handle, "AVAPI_CreateContext"));
        enableCrashReport =
            reinterpret_cast<AVAPI_EnableCrashReport_t>(::dlsym(handle, "AVAPI_EnableCrashReport"));
        auto testControl = reinterpret_cast<AVAPI_TestControl_t>(::dlsym(handle, "AVAPI_TestControl"));
        if (testControl) control = testControl();
    }
    // The library stays loaded, as in the client.
};

inline Library& library()
{
    static Library lib;
    return lib;
}

inline tencent::av::AVTestControl& control()
{
    return *library().control;
}

inline uint64_t thisThread()
{
    return static_cast<uint64_t>(pthread_self());
}

// `count` members with their cameras on, numbered from `first`, and the
// request for all their cameras.
struct CameraRoom
{
    CameraRoom(int count, int first)
    {
        for (int i = 0; i < count; ++i) {
            members.push_back({std::to_string(first + i), false, true, false});
            ids.push_back(members.back().id);
            views.push_back(tencent::av::View{tencent::av::VIDEO_SRC_CAMERA, 1});
        }
    }
    std::vector<tencent::av::TestMember> members;
    std::vector<std::string> ids;
    std::vector<tencent::av::View> views;
};

// Waits on a condition guarded by a recorder's lock.
class Waitable
{
public:
    bool waitFor(const std::function<bool()>& done, int ms = 5000)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(lctest::scaledMs(ms)), done);
    }
    void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

protected:
    // Changes the recorder and wakes the waiters, all under the lock: a
    // waiter may destroy the recorder as soon as it sees the change.
    template <class F>
    void update(F f)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        f();
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
};

// One line per notice, e.g. "enter 0", "left", "dropped 1401 why",
// "member 3 a,b", with the thread each came on.
class Delegate : public tencent::av::AVRoomMulti::Delegate, public Waitable
{
public:
    void OnEnterRoomComplete(int result, const std::string&) override
    {
        add("enter " + std::to_string(result));
    }
    void OnRoomLeft() override { add("left"); }
    void OnRoomDropped(int code, const std::string& msg) override
    {
        add("dropped " + std::to_string(code) + " " + msg);
    }
    void OnMemberEvent(int event, std::vector<std::string> ids) override
    {
        std::string text = "member " + std::to_string(event) + " ";
        for (size_t i = 0; i < ids.size(); ++i) text += (i ? "," : "") + ids[i];
        add(text);
    }
    void OnPrivilegeDiffNotify(int) override {}
    void OnSemiAutoRecvCameraVideo(std::vector<std::string>) override {}
    void OnRecvScreenVideoList(std::vector<std::string>) override {}
    void OnRecvMediaFileVideoList(std::vector<std::string>) override {}
    void OnCameraSettingNotify(int, int, int) override {}
    void OnRoomEvent(int32_t, int32_t) override {}

    std::vector<std::string> notices()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_notices;
    }
    std::vector<uint64_t> threads()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_threads;
    }
    bool waitNotice(const std::string& text, int ms = 5000)
    {
        return waitFor(
            [&] {
                for (const auto& n : m_notices)
                    if (n == text) return true;
                return false;
            },
            ms);
    }
    size_t count(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        size_t n = 0;
        for (const auto& x : m_notices)
            if (x == text) ++n;
        return n;
    }

private:
    void add(const std::string& text)
    {
        update([&] {
            m_notices.push_back(text);
            m_threads.push_back(thisThread());
        });
    }
    std::vector<std::string> m_notices;
    std::vector<uint64_t> m_threads;
};

// Frames as a receiver sees them: the mark's counter and capture time, the
// frame's fields, and the colours of its eight upright bars from the left
// (red 4, green 2, blue 1 for each channel that is on; -1 for a colour that
// is neither), read low in the picture, below its moving block.
struct SeenFrame
{
    uint64_t counter = 0;
    uint64_t captureNs = 0;
    std::string identifier;
    uint32_t width = 0, height = 0, dataSize = 0;
    int32_t colorFormat = 0, rotation = 0, sourceType = 0;
    std::vector<int> bars;
};

inline std::vector<int> barsOf(const tencent::av::VideoFrame& frame)
{
    std::vector<int> bars;
    if (frame.colorFormat != tencent::av::COLOR_FORMAT_RGB24 || frame.width < 16 || frame.height < 16 ||
        frame.dataSize < frame.width * frame.height * 3)
        return bars;
    const uint32_t y = frame.height * 7 / 8;
    for (uint32_t bar = 0; bar < 8; ++bar) {
        const uint32_t x = (2 * bar + 1) * frame.width / 16;
        const uint8_t* bgr = frame.data + (static_cast<size_t>(y) * frame.width + x) * 3;
        int code = 0;
        for (const int c : {bgr[2], bgr[1], bgr[0]}) {
            if (c > 40 && c < 90) {
                code = -1;
                break;
            }
            code = code * 2 + (c >= 90 ? 1 : 0);
        }
        bars.push_back(code);
    }
    return bars;
}

class Frames : public Waitable
{
public:
    static void routine(tencent::av::VideoFrame* frame, void* data)
    {
        auto* self = static_cast<Frames*>(data);
        SeenFrame f;
        std::memcpy(&f.counter, frame->data, 8);
        std::memcpy(&f.captureNs, frame->data + 8, 8);
        f.identifier = frame->identifier ? frame->identifier : "";
        f.width = frame->width;
        f.height = frame->height;
        f.dataSize = frame->dataSize;
        f.colorFormat = frame->colorFormat;
        f.rotation = frame->rotation;
        f.sourceType = frame->sourceType;
        f.bars = barsOf(*frame);
        self->update([&] { self->m_frames.push_back(f); });
    }
    std::vector<SeenFrame> frames()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_frames;
    }
    size_t size()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_frames.size();
    }
    bool waitCount(size_t n, int ms = 5000)
    {
        return waitFor([&] { return m_frames.size() >= n; }, ms);
    }
    // The "identifier:source" of every frame so far.
    std::set<std::string> sources()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return sourcesLocked();
    }
    // Until a frame of each "identifier:source" has come (each source keeps
    // its own pace).
    bool waitSources(const std::set<std::string>& wanted, int ms = 5000)
    {
        return waitFor(
            [&] {
                const std::set<std::string> seen = sourcesLocked();
                return std::includes(seen.begin(), seen.end(), wanted.begin(), wanted.end());
            },
            ms);
    }

private:
    std::set<std::string> sourcesLocked() const
    {
        std::set<std::string> seen;
        for (const SeenFrame& f : m_frames) seen.insert(f.identifier + ":" + std::to_string(f.sourceType));
        return seen;
    }

    std::vector<SeenFrame> m_frames;
};

// A completion object of the client's kind, counting what it was told.
class StartOwner : public Waitable
{
public:
    void done(int result, const std::string&)
    {
        update([&] {
            results.push_back(result);
            threads.push_back(thisThread());
        });
    }
    size_t count()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return results.size();
    }
    std::vector<int> results;
    std::vector<uint64_t> threads;
};

}  // namespace avkit
