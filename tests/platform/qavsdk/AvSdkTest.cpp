// The AV SDK stand-in as the client meets it: loaded at run time, answering
// every asynchronous call once, later, on its own thread; refusing at once
// what it cannot do; virtual devices; drawn frames in order; scripted
// members, views, authority and statistics.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "AvSdkKit.h"

using namespace tencent::av;
using avkit::control;
using avkit::Delegate;
using avkit::Frames;
using avkit::library;
using avkit::StartOwner;

namespace {

const uint64_t kAllRights = ~0ull;

StartParam startParam()
{
    StartParam p;
    p.sdkAppId = 1400000001;
    p.accountType = "20001";
    p.appIdAt3rd = "1400000001";
    p.identifier = "10001";
    return p;
}

// Completions of the room's routines, counted by a plain struct.
struct Done : avkit::Waitable
{
    std::vector<int> results;
    std::vector<uint64_t> threads;
    std::vector<std::string> ids;

    static void authority(int result, const std::string&, void* data)
    {
        static_cast<Done*>(data)->add(result, {});
    }
    static void views(const std::vector<std::string>& ids, const std::vector<View>&, int result,
                      const std::string&, void* data)
    {
        static_cast<Done*>(data)->add(result, ids);
    }
    static void operation(AVDeviceMgr*, int op, const std::string& id, int result, void* data)
    {
        static_cast<Done*>(data)->add(result, {id + (op == DEVICE_OPERATION_OPEN ? " open" : " close")});
    }
    static void detect(AVDeviceMgr*, const DeviceInfo& info, bool* answer, void* data)
    {
        *answer = false;
        static_cast<Done*>(data)->add(
            0, {info.id + " flow=" + std::to_string(info.flow) + " present=" + std::to_string(info.present) +
                " inUse=" + std::to_string(info.inUse) + " " + info.name});
    }
    void add(int result, const std::vector<std::string>& more)
    {
        update([&] {
            results.push_back(result);
            threads.push_back(avkit::thisThread());
            ids.insert(ids.end(), more.begin(), more.end());
        });
    }
    size_t count()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return results.size();
    }
    bool waitCount(size_t n, int ms = 5000)
    {
        return waitFor([&] { return results.size() >= n; }, ms);
    }
    bool waitId(const std::string& id, int ms = 5000)
    {
        return waitFor(
            [&] {
                for (const auto& i : ids)
                    if (i == id) return true;
                return false;
            },
            ms);
    }
};

class AvSdk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(library().handle, nullptr) << ::dlerror();
        ASSERT_NE(library().control, nullptr);
        control().Reset();
        ctx = library().createContext();
        ASSERT_NE(ctx, nullptr);
    }
    void TearDown() override
    {
        if (ctx) ctx->Destroy();
        ctx = nullptr;
        EXPECT_EQ(0, control().LiveContexts());
        control().Reset();
    }

    void start()
    {
        StartOwner owner;
        AVCallbackDelegate<StartOwner> callback(&owner, &StartOwner::done);
        ASSERT_EQ(AV_OK, ctx->Start(startParam(), callback.get()));
        ASSERT_TRUE(owner.waitFor([&] { return owner.results.size() == 1; }));
        ASSERT_EQ(0, owner.results[0]);
    }
    void enter(uint64_t bits = 171)
    {
        start();
        EnterParam p;
        p.roomId = 1;
        p.authBits = bits;
        p.audioCategory = 2;
        ASSERT_EQ(AV_OK, ctx->EnterRoom(&delegate, p));
        ASSERT_TRUE(delegate.waitNotice("enter 0"));
        ASSERT_NE(ctx->GetRoom(), nullptr);
    }

    AVContext* ctx = nullptr;
    Delegate delegate;
};

}  // namespace

TEST(AvSdkLibrary, ExportsTheThreeEntriesAndABuildWithoutTheContextLacksOne)
{
    auto& lib = library();
    ASSERT_NE(lib.handle, nullptr);
    EXPECT_NE(lib.getVersion, nullptr);
    EXPECT_NE(lib.createContext, nullptr);
    EXPECT_NE(lib.enableCrashReport, nullptr);
    EXPECT_STRNE("", lib.getVersion());

    avkit::Library without(avkit::libraryPath("libqavsdk_nocontext.so"));
    ASSERT_NE(without.handle, nullptr);
    EXPECT_NE(without.getVersion, nullptr);
    EXPECT_EQ(without.createContext, nullptr);
    EXPECT_NE(without.enableCrashReport, nullptr);
}

TEST_F(AvSdk, EveryAsynchronousCallAnswersOnceLaterOnTheCallbackThread)
{
    control().SetMembers({{"20002", true, true, false}});
    struct Case
    {
        const char* name;
        std::function<int(Done&)> call;  // the immediate result
    };
    enter(kAllRights);
    AVRoomMulti* room = ctx->GetRoom();
    AVAudioDeviceMgr* audio = ctx->GetAudioDeviceMgr();
    ASSERT_NE(audio, nullptr);
    const Case cases[] = {
        {"ChangeAuthority", [&](Done& d) { return room->ChangeAuthority(171, "", &Done::authority, &d); }},
        {"RequestViewList",
         [&](Done& d) {
             return room->RequestViewList({"20002"}, {View{VIDEO_SRC_CAMERA, 1}}, &Done::views, &d);
         }},
        {"EnableDevice",
         [&](Done& d) {
             audio->SetDeviceOperationCallback(&Done::operation, &d);
             return audio->EnableDevice("spk-builtin", true);
         }},
    };
    for (const auto& c : cases) {
        Done done;
        EXPECT_EQ(AV_OK, c.call(done)) << c.name;
        ASSERT_TRUE(done.waitCount(1)) << c.name;
        done.pause(60);
        EXPECT_EQ(1u, done.count()) << c.name;
        EXPECT_EQ(0, done.results[0]) << c.name;
        EXPECT_EQ(control().CallbackThread(), done.threads[0]) << c.name;
        EXPECT_NE(avkit::thisThread(), done.threads[0]) << c.name;
        audio->SetDeviceOperationCallback(nullptr, nullptr);
    }

    // The room's own notices come the same way.
    ASSERT_EQ(AV_OK, ctx->ExitRoom());
    ASSERT_TRUE(delegate.waitNotice("left"));
    delegate.pause(60);
    EXPECT_EQ(1u, delegate.count("left"));
    EXPECT_EQ(1u, delegate.count("enter 0"));
    for (uint64_t t : delegate.threads()) EXPECT_NE(avkit::thisThread(), t);
}

TEST_F(AvSdk, StartAnswersOnceAndHoldsTheCompletionObjectMeanwhile)
{
    StartOwner owner;
    AVCallbackDelegate<StartOwner> callback(&owner, &StartOwner::done);
    EXPECT_EQ(1, callback.get()->refCount());
    control().SetDelay("Start", 200);
    ASSERT_EQ(AV_OK, ctx->Start(startParam(), callback.get()));
    EXPECT_EQ(2, callback.get()->refCount());  // held while pending
    ASSERT_TRUE(owner.waitFor([&] { return owner.results.size() == 1; }));
    EXPECT_EQ(0, owner.results[0]);
    EXPECT_NE(avkit::thisThread(), owner.threads[0]);
    ASSERT_TRUE(owner.waitFor([&] { return callback.get()->refCount() == 1; }));

    // A second start while started is answered too, with its refusal.
    control().SetDelay("Start", 0);
    ASSERT_EQ(AV_OK, ctx->Start(startParam(), callback.get()));
    ASSERT_TRUE(owner.waitFor([&] { return owner.results.size() == 2; }));
    EXPECT_EQ(AV_ERR_REPEATED, owner.results[1]);
}

TEST_F(AvSdk, AStartRefusedWhileAnotherRunsLeavesThatOneToComplete)
{
    // A second start (repeated, or with arguments it cannot take) while the
    // first is still under way: the second is refused, the first completes
    // as it would have and the context is started.
    struct Case
    {
        const char* name;
        std::function<void(StartParam&)> change;
    };
    const Case cases[] = {
        {"the same start again", [](StartParam&) {}},
        {"a start it cannot take", [](StartParam& p) { p.identifier.clear(); }},
    };
    for (const auto& c : cases) {
        if (!ctx) ctx = avkit::library().createContext();
        ASSERT_NE(nullptr, ctx) << c.name;
        StartOwner first, second;
        AVCallbackDelegate<StartOwner> firstCallback(&first, &StartOwner::done);
        AVCallbackDelegate<StartOwner> secondCallback(&second, &StartOwner::done);
        control().SetDelay("Start", 200);
        ASSERT_EQ(AV_OK, ctx->Start(startParam(), firstCallback.get())) << c.name;
        control().SetDelay("Start", 0);
        StartParam p = startParam();
        c.change(p);
        ASSERT_EQ(AV_OK, ctx->Start(p, secondCallback.get())) << c.name;
        ASSERT_TRUE(second.waitFor([&] { return second.results.size() == 1; })) << c.name;
        EXPECT_NE(AV_OK, second.results[0]) << c.name;
        ASSERT_TRUE(first.waitFor([&] { return first.results.size() == 1; })) << c.name;
        EXPECT_EQ(AV_OK, first.results[0]) << c.name;
        // Started: a room can be entered.
        avkit::Delegate delegate;
        EnterParam enter;
        enter.roomId = 1;
        ASSERT_EQ(AV_OK, ctx->EnterRoom(&delegate, enter)) << c.name;
        ASSERT_TRUE(delegate.waitNotice("enter 0")) << c.name;
        ctx->Destroy();
        ctx = nullptr;
    }
}

TEST_F(AvSdk, ADestroyedContextDropsItsPendingCompletionAndLetsGoOfTheObject)
{
    StartOwner owner;
    AVCallbackDelegate<StartOwner> callback(&owner, &StartOwner::done);
    control().SetDelay("Start", 5000);
    ASSERT_EQ(AV_OK, ctx->Start(startParam(), callback.get()));
    EXPECT_EQ(2, callback.get()->refCount());
    ctx->Destroy();
    ctx = nullptr;
    EXPECT_EQ(1, callback.get()->refCount());
    EXPECT_EQ(0u, owner.count());
}

TEST_F(AvSdk, StartChecksWhatItIsStartedWith)
{
    struct Case
    {
        const char* name;
        std::function<void(StartParam&)> change;
        int result;
    };
    const Case cases[] = {
        {"no app id", [](StartParam& p) { p.sdkAppId = 0; }, AV_ERR_INVALID_ARGUMENT},
        {"no identifier", [](StartParam& p) { p.identifier.clear(); }, AV_ERR_INVALID_ARGUMENT},
        {"no account type", [](StartParam& p) { p.accountType.clear(); }, AV_ERR_INVALID_ARGUMENT},
    };
    for (const auto& c : cases) {
        StartOwner owner;
        AVCallbackDelegate<StartOwner> callback(&owner, &StartOwner::done);
        StartParam p = startParam();
        c.change(p);
        ASSERT_EQ(AV_OK, ctx->Start(p, callback.get())) << c.name;
        ASSERT_TRUE(owner.waitFor([&] { return owner.results.size() == 1; })) << c.name;
        EXPECT_EQ(c.result, owner.results[0]) << c.name;
    }
    EXPECT_EQ(AV_ERR_INVALID_ARGUMENT, ctx->Start(startParam(), nullptr));
}

TEST_F(AvSdk, CallsItCannotTakeAreRefusedAtOnceWithoutACompletion)
{
    // Before a room: entering needs a started context (answered later).
    EXPECT_EQ(AV_ERR_INVALID_ARGUMENT, ctx->EnterRoom(nullptr, EnterParam()));
    EXPECT_EQ(AV_ERR_NOT_IN_ROOM, ctx->ExitRoom());
    EXPECT_EQ(nullptr, ctx->GetRoom());
    EXPECT_EQ(nullptr, ctx->GetAudioDeviceMgr());
    ASSERT_EQ(AV_OK, ctx->EnterRoom(&delegate, EnterParam()));
    ASSERT_TRUE(delegate.waitNotice("enter " + std::to_string(AV_ERR_CONTEXT_NOT_STARTED)));

    enter();
    AVRoomMulti* room = ctx->GetRoom();
    AVAudioDeviceMgr* audio = ctx->GetAudioDeviceMgr();
    AVVideoDeviceMgr* video = ctx->GetVideoDeviceMgr();
    Done done;
    audio->SetDeviceOperationCallback(&Done::operation, &done);
    video->SetDeviceOperationCallback(&Done::operation, &done);
    struct Case
    {
        const char* name;
        std::function<int()> call;
        int result;
    };
    const Case cases[] = {
        {"views of different lengths",
         [&] {
             return room->RequestViewList({"a", "b"}, {View()}, &Done::views, &done);
         },
         AV_ERR_INVALID_ARGUMENT},
        {"no views", [&] { return room->RequestViewList({}, {}, &Done::views, &done); },
         AV_ERR_INVALID_ARGUMENT},
        {"unknown device", [&] { return audio->EnableDevice("nope", true); }, AV_ERR_DEVICE_NOT_FOUND},
        {"microphone without the right to speak", [&] { return audio->EnableDevice("mic-usb", true); },
         AV_ERR_NO_RIGHTS},
        {"camera without the right", [&] { return video->EnableDevice("cam-usb", true); }, AV_ERR_NO_RIGHTS},
        {"remote video is not enabled by hand",
         [&] { return video->EnableDevice(DEVICE_REMOTE_VIDEO, true); }, AV_ERR_INVALID_ARGUMENT},
        {"speaker closed twice", [&] { return audio->EnableDevice("spk-builtin", false); },
         AV_ERR_ALREADY_IN_STATE},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.call()) << c.name;

    ASSERT_EQ(AV_OK, ctx->ExitRoom());
    EXPECT_EQ(AV_ERR_NOT_IN_ROOM, ctx->ExitRoom());
    EXPECT_EQ(AV_ERR_NOT_IN_ROOM, room->ChangeAuthority(171, "", &Done::authority, &done));
    EXPECT_EQ(AV_ERR_NOT_IN_ROOM, audio->EnableDevice("spk-builtin", true));
    done.pause(80);
    EXPECT_EQ(0u, done.count());
}

TEST_F(AvSdk, ScriptedAnswersReplaceTheLibrarysOwn)
{
    control().SetResult("EnterRoom", 1500, 1);
    start();
    ASSERT_EQ(AV_OK, ctx->EnterRoom(&delegate, EnterParam()));
    ASSERT_TRUE(delegate.waitNotice("enter 1500"));
    EXPECT_EQ(nullptr, ctx->GetRoom());
    EXPECT_EQ(AV_OK, ctx->Stop());  // no room held after a refused entry

    start();
    control().SetResult("ExitRoom", 1777, 1);
    ASSERT_EQ(AV_OK, ctx->EnterRoom(&delegate, EnterParam()));
    ASSERT_TRUE(delegate.waitNotice("enter 0"));
    EXPECT_EQ(1777, ctx->ExitRoom());
    EXPECT_NE(nullptr, ctx->GetRoom());  // refused: the room is still held
    EXPECT_EQ(AV_OK, ctx->ExitRoom());
}

TEST_F(AvSdk, StopAnswers1202WhileARoomIsHeld)
{
    start();
    control().SetDelay("EnterRoom", 1000);
    ASSERT_EQ(AV_OK, ctx->EnterRoom(&delegate, EnterParam()));
    EXPECT_EQ(AV_ERR_ROOM_NOT_LEFT, ctx->Stop());  // entering
    ASSERT_TRUE(delegate.waitNotice("enter 0"));
    EXPECT_EQ(AV_ERR_ROOM_NOT_LEFT, ctx->Stop());  // in the room
    control().SetDelay("ExitRoom", 1000);
    ASSERT_EQ(AV_OK, ctx->ExitRoom());
    EXPECT_EQ(AV_ERR_ROOM_NOT_LEFT, ctx->Stop());  // leaving
    ASSERT_TRUE(delegate.waitNotice("left"));
    EXPECT_EQ(AV_OK, ctx->Stop());

    control().SetResult("Stop", AV_ERR_ROOM_NOT_LEFT, 2);
    EXPECT_EQ(AV_ERR_ROOM_NOT_LEFT, ctx->Stop());
    EXPECT_EQ(AV_ERR_ROOM_NOT_LEFT, ctx->Stop());
    EXPECT_EQ(AV_OK, ctx->Stop());
}

TEST_F(AvSdk, CameraFramesComeInOrderWithoutGapsAndStopWithTheDeviceOrTheRoom)
{
    enter(kAllRights);
    AVVideoDeviceMgr* video = ctx->GetVideoDeviceMgr();
    AVVideoDevice* camera = video->GetDevice("cam-integrated");
    ASSERT_NE(camera, nullptr);
    Frames frames;
    camera->SetPreviewCallback(&Frames::routine, &frames);
    ASSERT_EQ(AV_OK, video->EnableDevice("cam-integrated", true));
    EXPECT_EQ(AV_ERR_ALREADY_IN_STATE, video->EnableDevice("cam-integrated", true));
    ASSERT_TRUE(frames.waitCount(6));
    ASSERT_EQ(AV_OK, video->EnableDevice("cam-integrated", false));
    const auto seen = frames.frames();
    frames.pause(200);
    EXPECT_EQ(seen.size(), frames.size()) << "a frame after the camera was disabled";

    for (size_t i = 0; i < seen.size(); ++i) {
        const auto& f = seen[i];
        EXPECT_EQ(640u, f.width);
        EXPECT_EQ(360u, f.height);
        EXPECT_EQ(640u * 360u * 3u, f.dataSize);
        EXPECT_EQ(COLOR_FORMAT_RGB24, f.colorFormat);
        EXPECT_EQ(0, f.rotation);
        EXPECT_EQ(VIDEO_SRC_CAMERA, f.sourceType);
        EXPECT_EQ("", f.identifier);
        if (i > 0) {
            EXPECT_EQ(seen[i - 1].counter + 1, f.counter);
            EXPECT_LT(seen[i - 1].captureNs, f.captureNs);
        }
    }
    // Running free, many frames quickly, still without gaps; none once the
    // room is left.
    control().SetFreeRunning(true);
    ASSERT_EQ(AV_OK, video->EnableDevice("cam-integrated", true));
    ASSERT_TRUE(frames.waitCount(seen.size() + 300));
    ASSERT_EQ(AV_OK, ctx->ExitRoom());
    const auto all = frames.frames();
    frames.pause(100);
    EXPECT_EQ(all.size(), frames.size()) << "a frame after the room was left";
    for (size_t i = seen.size() + 1; i < all.size(); ++i) ASSERT_EQ(all[i - 1].counter + 1, all[i].counter);
}

TEST_F(AvSdk, ScreenCaptureKeepsToTheScreenWithEvenSides)
{
    enter(kAllRights);
    AVVideoDevice* screen = ctx->GetVideoDeviceMgr()->GetDevice(DEVICE_LOCAL_SCREEN);
    ASSERT_NE(screen, nullptr);
    struct Case
    {
        int l, t, r, b, fps;
        int result;
        int el, et, er, eb, efps;  // what is read back
    };
    const Case cases[] = {
        {101, 51, 1000, 600, 12, AV_OK, 101, 51, 999, 599, 12},
        {-10, -20, 5000, 4000, 60, AV_OK, 0, 0, 1920, 1080, 30},
        {0, 0, 640, 360, 0, AV_OK, 0, 0, 640, 360, 1},
        {100, 100, 110, 400, 10, AV_ERR_INVALID_ARGUMENT, 0, 0, 640, 360, 1},  // too narrow: unchanged
        {500, 500, 400, 600, 10, AV_ERR_INVALID_ARGUMENT, 0, 0, 640, 360, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, screen->SetScreenCapture(c.l, c.t, c.r, c.b, c.fps)) << c.l << "," << c.t;
        int l = -1, t = -1, r = -1, b = -1, fps = -1;
        screen->GetScreenCapture(l, t, r, b, fps);
        EXPECT_EQ(std::vector<int>({c.el, c.et, c.er, c.eb, c.efps}), std::vector<int>({l, t, r, b, fps}));
    }

    ASSERT_EQ(AV_OK, screen->SetScreenCapture(101, 51, 1000, 600, 30));
    Frames frames;
    screen->SetPreviewCallback(&Frames::routine, &frames);
    ASSERT_EQ(AV_OK, ctx->GetVideoDeviceMgr()->EnableDevice(DEVICE_LOCAL_SCREEN, true));
    ASSERT_TRUE(frames.waitCount(2));
    EXPECT_EQ(898u, frames.frames()[0].width);
    EXPECT_EQ(548u, frames.frames()[0].height);
    EXPECT_EQ(VIDEO_SRC_SCREEN, frames.frames()[0].sourceType);

    int l = 0, t = 0, r = 1921, b = 1081;
    EXPECT_TRUE(screen->ChangeScreenCapture(l, t, r, b));
    EXPECT_EQ(std::vector<int>({0, 0, 1920, 1080}), std::vector<int>({l, t, r, b}));
    const size_t before = frames.size();
    ASSERT_TRUE(frames.waitCount(before + 3));
    EXPECT_EQ(1920u, frames.frames().back().width);
    EXPECT_EQ(1080u, frames.frames().back().height);
    int x = 5, y = 5, z = 6, w = 6;
    EXPECT_FALSE(screen->ChangeScreenCapture(x, y, z, w));
    EXPECT_EQ(6, z);
    ASSERT_EQ(AV_OK, ctx->ExitRoom());  // no frame may reach the recorder once it is gone
}

TEST_F(AvSdk, RemoteFramesComeOnlyForTheRequestedMemberAndSource)
{
    control().SetMembers({{"201", false, true, false}, {"202", true, true, true}});
    enter();
    ASSERT_TRUE(delegate.waitNotice("member 7 202"));
    const auto notices = delegate.notices();
    const std::vector<std::string> announced(notices.begin() + 1, notices.end());
    EXPECT_EQ(
        std::vector<std::string>({"member 1 201,202", "member 3 201,202", "member 5 202", "member 7 202"}),
        announced);

    AVRoomMulti* room = ctx->GetRoom();
    AVVideoDeviceMgr* video = ctx->GetVideoDeviceMgr();
    Frames frames;
    video->GetDevice(DEVICE_REMOTE_VIDEO)->SetPreviewCallback(&Frames::routine, &frames);
    video->GetDevice(DEVICE_REMOTE_SCREEN)->SetPreviewCallback(&Frames::routine, &frames);
    Done ops;
    video->SetDeviceOperationCallback(&Done::operation, &ops);
    Done done;
    ASSERT_EQ(AV_OK,
              room->RequestViewList({"201", "202"}, {View{VIDEO_SRC_CAMERA, 1}, View{VIDEO_SRC_SCREEN, 1}},
                                    &Done::views, &done));
    ASSERT_TRUE(done.waitCount(1));
    EXPECT_EQ(0, done.results[0]);
    ASSERT_TRUE(ops.waitId(std::string(DEVICE_REMOTE_VIDEO) + " open"));
    ASSERT_TRUE(ops.waitId(std::string(DEVICE_REMOTE_SCREEN) + " open"));
    // Both requested sources come, each at its own pace, and nothing else.
    ASSERT_TRUE(frames.waitSources({"201:1", "202:2"}));
    EXPECT_EQ(std::set<std::string>({"201:1", "202:2"}), frames.sources());

    // The screen goes: its frames stop and the remote screen device closes.
    control().SetMemberMedia("202", VIDEO_SRC_SCREEN, false);
    ASSERT_TRUE(delegate.waitNotice("member 8 202"));
    ASSERT_TRUE(ops.waitId(std::string(DEVICE_REMOTE_SCREEN) + " close"));
    const size_t before = frames.size();
    ASSERT_TRUE(frames.waitCount(before + 5));
    for (size_t i = before; i < frames.size(); ++i) EXPECT_EQ("201", frames.frames()[i].identifier);

    // A list naming somebody outside the room is refused as a whole.
    Done refused;
    ASSERT_EQ(AV_OK, room->RequestViewList({"999"}, {View{VIDEO_SRC_CAMERA, 1}}, &Done::views, &refused));
    ASSERT_TRUE(refused.waitCount(1));
    EXPECT_EQ(AV_ERR_INVALID_ARGUMENT, refused.results[0]);
    const size_t still = frames.size();
    ASSERT_TRUE(frames.waitCount(still + 3));  // the views before stay
    ASSERT_EQ(AV_OK, ctx->ExitRoom());         // no frame may reach the recorders once they are gone
}

// The members' streams read the remote device's routine without a lock: a
// routine changed again and again while six streams run free is always
// called with the data it was set with, never with the other routine's, and
// the last change holds.
TEST_F(AvSdk, ARoutineChangedWhileFramesRunGetsItsOwnDataOnly)
{
    const avkit::CameraRoom room(6, 201);
    control().SetMembers(room.members);
    enter();
    // Counts without a lock, so that the streams reach it side by side.
    struct Receiver
    {
        explicit Receiver(char n) : name(n) {}
        const char name;
        std::atomic<int> frames{0};
        std::atomic<int> foreign{0};  // frames that came with the other routine's data
        static void first(VideoFrame*, void* data) { static_cast<Receiver*>(data)->count('a'); }
        static void second(VideoFrame*, void* data) { static_cast<Receiver*>(data)->count('b'); }
        void count(char routine)
        {
            ++frames;
            if (routine != name) ++foreign;
        }
        bool waitFrames(int more)
        {
            const int wanted = frames.load() + more;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (frames.load() < wanted)
                if (std::chrono::steady_clock::now() > end)
                    return false;
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        }
    };
    Receiver a('a'), b('b');
    AVVideoDevice* remote = ctx->GetVideoDeviceMgr()->GetDevice(DEVICE_REMOTE_VIDEO);
    remote->SetPreviewCallback(&Receiver::first, &a);
    control().SetFreeRunning(true);
    Done done;
    ASSERT_EQ(AV_OK, ctx->GetRoom()->RequestViewList(room.ids, room.views, &Done::views, &done));
    ASSERT_TRUE(done.waitCount(1));
    ASSERT_EQ(0, done.results[0]);
    ASSERT_TRUE(a.waitFrames(100));
    // Bursts of changes, each ending with one receiver that then gets frames.
    for (int burst = 0; burst < 40; ++burst) {
        for (int change = 0; change < 5000; ++change) {
            if (change % 2)
                remote->SetPreviewCallback(&Receiver::first, &a);
            else
                remote->SetPreviewCallback(&Receiver::second, &b);
        }
        Receiver& last = burst % 2 ? a : b;
        remote->SetPreviewCallback(burst % 2 ? &Receiver::first : &Receiver::second, &last);
        ASSERT_TRUE(last.waitFrames(20));
    }
    remote->SetPreviewCallback(nullptr, nullptr);
    ASSERT_EQ(AV_OK, ctx->ExitRoom());
    EXPECT_EQ(0, a.foreign.load());
    EXPECT_EQ(0, b.foreign.load());
}

TEST_F(AvSdk, DevicesAreListedPluggedAndRemoved)
{
    control().SetDevices(DEVICE_TYPE_CAMERA, {});
    ctx->Destroy();
    ctx = library().createContext();
    enter(kAllRights);
    AVAudioDeviceMgr* audio = ctx->GetAudioDeviceMgr();
    AVVideoDeviceMgr* video = ctx->GetVideoDeviceMgr();

    AVDevice** devices = nullptr;
    ASSERT_EQ(2, audio->GetDeviceByType(DEVICE_TYPE_MIC, &devices));
    EXPECT_EQ("mic-builtin", devices[0]->GetId());
    EXPECT_EQ("麦克风 (Realtek® High Definition Audio)", devices[0]->GetInfo().name);
    EXPECT_EQ(1, devices[0]->GetInfo().flow);
    delete[] devices;
    ASSERT_EQ(2, audio->GetDeviceByType(DEVICE_TYPE_PLAYER, &devices));
    EXPECT_EQ(0, devices[1]->GetInfo().flow);
    delete[] devices;
    devices = reinterpret_cast<AVDevice**>(0x1);
    EXPECT_EQ(0, video->GetDeviceByType(DEVICE_TYPE_CAMERA, &devices));
    EXPECT_EQ(nullptr, devices);
    EXPECT_NE(nullptr, audio->GetDevice(DEVICE_ACCOMPANY));

    Done detected;
    audio->SetDeviceDetectNotify(&Done::detect, &detected);
    Done ops;
    audio->SetDeviceOperationCallback(&Done::operation, &ops);
    control().PlugDevice(DEVICE_TYPE_MIC, {"mic-new", "新麦克风"});
    ASSERT_TRUE(detected.waitId("mic-new flow=1 present=1 inUse=0 新麦克风"));
    EXPECT_NE(avkit::thisThread(), detected.threads[0]);
    ASSERT_EQ(AV_OK, audio->EnableDevice("mic-new", true));
    ASSERT_TRUE(ops.waitId("mic-new open"));
    control().UnplugDevice("mic-new");
    ASSERT_TRUE(detected.waitId("mic-new flow=1 present=0 inUse=1 新麦克风"));
    ASSERT_TRUE(ops.waitId("mic-new close"));
    EXPECT_EQ(nullptr, audio->GetDevice("mic-new"));
    control().PlugDevice(DEVICE_TYPE_CAMERA, {"cam-late", "后来的摄像头"});
    ASSERT_EQ(1, video->GetDeviceByType(DEVICE_TYPE_VIDEO, &devices));
    EXPECT_EQ("cam-late", devices[0]->GetId());
    delete[] devices;
}

TEST_F(AvSdk, MemberEventsRoomDropMuteAndStatistics)
{
    control().SetMembers({{"301", true, false, false}});
    enter(kAllRights);
    control().SendMemberEvent(9, {"301", "302"});
    ASSERT_TRUE(delegate.waitNotice("member 9 301,302"));

    AVRoomMulti* room = ctx->GetRoom();
    ASSERT_NE(nullptr, room->GetEndpointById("301"));
    EXPECT_EQ(nullptr, room->GetEndpointById("399"));
    EXPECT_TRUE(room->GetEndpointById("301")->MuteAudio(true));
    control().SetResult("MuteAudio", 1, 1);
    EXPECT_FALSE(room->GetEndpointById("301")->MuteAudio(false));

    ASSERT_EQ(AV_OK, ctx->GetAudioDeviceMgr()->EnableDevice("mic-builtin", true));
    {
        RoomStat stat;
        ASSERT_TRUE(room->GetRoomStat(&stat));
        EXPECT_EQ(32u, stat.sendKbps);
        ASSERT_EQ(1u, stat.memberCount);
        EXPECT_EQ("301", stat.members[0].id);
    }
    control().SetRoomStat(1001, 2048, 2, 3);
    {
        RoomStat stat;
        ASSERT_TRUE(room->GetRoomStat(&stat));
        EXPECT_EQ(
            std::vector<int>({1001, 2048, 2, 3}),
            std::vector<int>({int(stat.sendKbps), int(stat.recvKbps), stat.upQuality, stat.downQuality}));
    }
    control().SetResult("GetRoomStat", 1, 1);
    RoomStat refused;
    EXPECT_FALSE(room->GetRoomStat(&refused));

    EXPECT_NE(room->GetRoomId(), 1u);  // the room's own number
    control().DropRoom(AV_ERR_CONNECTION_LOST, "lost");
    ASSERT_TRUE(delegate.waitNotice("dropped 1401 lost"));
    EXPECT_EQ(nullptr, ctx->GetRoom());
    RoomStat outside;
    EXPECT_FALSE(room->GetRoomStat(&outside));
    EXPECT_EQ(AV_OK, ctx->Stop());
}

TEST_F(AvSdk, MissingObjectsAndAFailedCreation)
{
    enter();
    const char* names[] = {"room", "audioCtrl", "videoCtrl", "audioDeviceMgr", "videoDeviceMgr"};
    for (const char* name : names) {
        control().SetMissingObject(name);
        const bool missing = !ctx->GetRoom() || !ctx->GetAudioCtrl() || !ctx->GetVideoCtrl() ||
                             !ctx->GetAudioDeviceMgr() || !ctx->GetVideoDeviceMgr();
        EXPECT_TRUE(missing) << name;
    }
    control().SetMissingObject("");
    EXPECT_NE(nullptr, ctx->GetAudioCtrl());
    control().SetCreateContextFails(true);
    EXPECT_EQ(nullptr, library().createContext());
}

TEST_F(AvSdk, ARoomScriptPlaysItsTimelineInTheRoomItWasEnteredFor)
{
    control().SetMembers({{"100", true, false, false}});
    control().SetRoomScript({{0, "100", VIDEO_SRC_CAMERA, true},
                             {30, "205", VIDEO_SRC_SCREEN, true},
                             {60, "100", VIDEO_SRC_CAMERA, false},
                             {90, "205", 0, true},
                             {600, "100", VIDEO_SRC_SCREEN, true}});
    enter();
    ASSERT_TRUE(delegate.waitNotice("member 5 205"));
    const auto notices = delegate.notices();
    std::vector<std::string> media;
    for (const auto& n : notices)
        if (n.compare(0, 7, "member ") == 0) media.push_back(n);
    // The present member first, then the timeline; a member the room lacked
    // enters with its first step.
    EXPECT_EQ(std::vector<std::string>({"member 1 100", "member 5 100", "member 3 100", "member 1 205",
                                        "member 7 205", "member 4 100", "member 5 205"}),
              media);
    AVEndpoint* teacher = ctx->GetRoom()->GetEndpointById("100");
    ASSERT_NE(teacher, nullptr);
    EXPECT_FALSE(teacher->HasCameraVideo());
    EXPECT_TRUE(ctx->GetRoom()->GetEndpointById("205")->HasScreenVideo());

    // A step due after the room was left does not play in the next one.
    ASSERT_EQ(AV_OK, ctx->ExitRoom());
    ASSERT_TRUE(delegate.waitNotice("left"));
    control().SetRoomScript({});
    EnterParam p;
    p.roomId = 2;
    p.authBits = 171;
    ASSERT_EQ(AV_OK, ctx->EnterRoom(&delegate, p));
    for (int i = 0; i < 500 && delegate.count("enter 0") < 2; ++i) delegate.pause(10);
    ASSERT_EQ(2u, delegate.count("enter 0"));
    delegate.pause(700);
    EXPECT_EQ(0u, delegate.count("member 7 100"));
}

TEST_F(AvSdk, MoreThanAudienceRightsOnlyForWhomTheRoomPutsOnStage)
{
    enter();
    AVRoomMulti* room = ctx->GetRoom();
    const auto rights = [&](uint64_t bits) {
        Done done;
        EXPECT_EQ(AV_OK, room->ChangeAuthority(bits, std::string(), &Done::authority, &done));
        EXPECT_TRUE(done.waitCount(1));
        return done.results.empty() ? -1 : done.results[0];
    };
    EXPECT_EQ(AV_OK, rights(~0ull));  // no stage list: everything is granted

    control().SetStageMembers({"100"});  // the teacher only
    EXPECT_EQ(AV_ERR_NO_RIGHTS, rights(~0ull));
    EXPECT_EQ(AV_OK, rights(171));  // giving rights back is always granted
    AVAudioDeviceMgr* audio = ctx->GetAudioDeviceMgr();
    EXPECT_EQ(AV_ERR_NO_RIGHTS, audio->EnableDevice("mic-usb", true));

    control().SetStageMembers({"100", "10001"});  // this user is put on a desk
    EXPECT_EQ(AV_OK, rights(~0ull));
    EXPECT_EQ(AV_OK, audio->EnableDevice("mic-usb", true));
    control().ClearStageMembers();
    EXPECT_EQ(AV_OK, rights(~0ull));
}

namespace {

// One member of a room in its own context, as another program would hold it.
struct Member
{
    explicit Member(const std::string& id) : ctx(library().createContext())
    {
        StartOwner owner;
        AVCallbackDelegate<StartOwner> callback(&owner, &StartOwner::done);
        StartParam p = startParam();
        p.identifier = id;
        started = ctx && ctx->Start(p, callback.get()) == AV_OK &&
                  owner.waitFor([&] { return owner.results.size() == 1; }) && owner.results[0] == 0;
    }
    ~Member()
    {
        if (ctx) ctx->Destroy();
    }
    bool enter(uint32_t room)
    {
        EnterParam p;
        p.roomId = room;
        p.authBits = kAllRights;
        p.audioCategory = 2;
        return started && ctx->EnterRoom(&delegate, p) == AV_OK && delegate.waitNotice("enter 0");
    }
    AVContext* ctx;
    bool started = false;
    Delegate delegate;
};

// Polls a condition that reads recorders (their own waits hold their lock).
bool until(const std::function<bool()>& done, int ms = 5000)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// The environment of a program run against a class service, with a runtime
// folder of the test's own.
class SharedRooms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(library().control, nullptr);
        control().Reset();
        char pattern[] = "/tmp/qavsdk-test-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        m_runtime = pattern;
        ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        ::setenv("LC_SERVICE_PORT", "4242", 1);
    }
    void TearDown() override
    {
        ::unsetenv("LC_SERVICE_PORT");
        ::unsetenv("XDG_RUNTIME_DIR");
        control().Reset();
        std::error_code ec;
        std::filesystem::remove_all(m_runtime, ec);
    }
    std::string roomFolder(uint32_t room) const
    {
        return m_runtime + "/qavsdk-rooms-" + std::to_string(::getuid()) + "/4242/" + std::to_string(room);
    }
    std::string m_runtime;
};

}  // namespace

TEST_F(SharedRooms, AnotherProgramsTeacherIsARemoteMemberWithTheScreenAndCameraItSends)
{
    Member teacher("10002");
    ASSERT_TRUE(teacher.enter(7));
    AVVideoDeviceMgr* own = teacher.ctx->GetVideoDeviceMgr();
    ASSERT_EQ(AV_OK, own->EnableDevice("cam-integrated", true));
    ASSERT_EQ(AV_OK, own->GetDevice(DEVICE_LOCAL_SCREEN)->SetScreenCapture(100, 100, 740, 460, 10));
    ASSERT_EQ(AV_OK, own->EnableDevice(DEVICE_LOCAL_SCREEN, true));

    Member student("10001");
    Member elsewhere("10003");
    ASSERT_TRUE(student.enter(7));
    ASSERT_TRUE(elsewhere.enter(8));
    ASSERT_TRUE(student.delegate.waitNotice("member 7 10002"));
    EXPECT_TRUE(student.delegate.waitNotice("member 1 10002"));
    EXPECT_TRUE(student.delegate.waitNotice("member 3 10002"));
    EXPECT_EQ(0u, student.delegate.count("member 5 10002")) << "the teacher's microphone is closed";
    EXPECT_TRUE(teacher.delegate.waitNotice("member 1 10001")) << "the teacher sees the student come";

    // The student asks for the teacher's videos and gets pictures drawn for
    // that member: the screen at the size the teacher captures.
    AVVideoDeviceMgr* video = student.ctx->GetVideoDeviceMgr();
    Frames frames;
    video->GetDevice(DEVICE_REMOTE_VIDEO)->SetPreviewCallback(&Frames::routine, &frames);
    video->GetDevice(DEVICE_REMOTE_SCREEN)->SetPreviewCallback(&Frames::routine, &frames);
    Done done;
    ASSERT_EQ(AV_OK, student.ctx->GetRoom()->RequestViewList(
                         {"10002", "10002"}, {View{VIDEO_SRC_CAMERA, 1}, View{VIDEO_SRC_SCREEN, 1}},
                         &Done::views, &done));
    ASSERT_TRUE(done.waitCount(1));
    ASSERT_EQ(0, done.results[0]);
    ASSERT_TRUE(until([&] {
        std::set<int> sources;
        for (const auto& f : frames.frames()) sources.insert(f.sourceType);
        return sources.size() == 2;
    }));
    for (const auto& f : frames.frames()) {
        EXPECT_EQ("10002", f.identifier);
        if (f.sourceType == VIDEO_SRC_SCREEN) {
            EXPECT_EQ(std::make_pair(640u, 360u), std::make_pair(f.width, f.height));
        }
    }

    // The share area changes: the screen follows; the share stops: the
    // screen goes; the teacher leaves: the camera goes and so does the member.
    int l = 0, t = 0, r = 800, b = 600;
    ASSERT_TRUE(own->GetDevice(DEVICE_LOCAL_SCREEN)->ChangeScreenCapture(l, t, r, b));
    ASSERT_TRUE(until([&] {
        for (const auto& f : frames.frames())
            if (f.sourceType == VIDEO_SRC_SCREEN && f.width == 800u && f.height == 600u) return true;
        return false;
    }));
    ASSERT_EQ(AV_OK, own->EnableDevice(DEVICE_LOCAL_SCREEN, false));
    ASSERT_TRUE(student.delegate.waitNotice("member 8 10002"));
    ASSERT_EQ(AV_OK, teacher.ctx->ExitRoom());
    ASSERT_TRUE(student.delegate.waitNotice("member 4 10002"));
    ASSERT_TRUE(student.delegate.waitNotice("member 2 10002"));
    frames.pause(100);
    const size_t last = frames.size();
    frames.pause(400);
    EXPECT_EQ(last, frames.size()) << "pictures of a member who left";

    for (const auto& n : elsewhere.delegate.notices())
        EXPECT_EQ(std::string::npos, n.find("1000")) << "another room's member: " << n;
    ASSERT_EQ(AV_OK, student.ctx->ExitRoom());
    ASSERT_EQ(AV_OK, elsewhere.ctx->ExitRoom());
}

// Each member's picture is its own: the seven coloured bars start at the
// member's colour (white, yellow, cyan, green, magenta, red, blue, taken
// round from the id modulo 7), the black bar stays last. The own camera's
// preview shows the picture the others get of that member.
TEST_F(SharedRooms, EachMembersPictureHasColoursOfItsOwn)
{
    static const int order[7] = {7, 6, 3, 2, 5, 4, 1};
    const auto pictureOf = [](int id) {
        std::vector<int> bars;
        for (int i = 0; i < 7; ++i) bars.push_back(order[(id % 7 + i) % 7]);
        bars.push_back(0);
        return bars;
    };
    Member teacher("10002");
    Member erin("10005");
    Member student("10001");
    for (Member* m : {&teacher, &erin, &student}) ASSERT_TRUE(m->enter(7));
    AVVideoDeviceMgr* own = teacher.ctx->GetVideoDeviceMgr();
    Frames preview;
    own->GetDevice("cam-integrated")->SetPreviewCallback(&Frames::routine, &preview);
    ASSERT_EQ(AV_OK, own->EnableDevice("cam-integrated", true));
    ASSERT_EQ(AV_OK, erin.ctx->GetVideoDeviceMgr()->EnableDevice("cam-integrated", true));
    ASSERT_TRUE(student.delegate.waitNotice("member 3 10002"));
    ASSERT_TRUE(student.delegate.waitNotice("member 3 10005"));

    Frames frames;
    student.ctx->GetVideoDeviceMgr()
        ->GetDevice(DEVICE_REMOTE_VIDEO)
        ->SetPreviewCallback(&Frames::routine, &frames);
    Done done;
    ASSERT_EQ(AV_OK, student.ctx->GetRoom()->RequestViewList(
                         {"10002", "10005"}, {View{VIDEO_SRC_CAMERA, 1}, View{VIDEO_SRC_CAMERA, 1}},
                         &Done::views, &done));
    ASSERT_TRUE(frames.waitSources({"10002:1", "10005:1"}));
    ASSERT_TRUE(preview.waitCount(3));
    for (const auto& f : frames.frames())
        EXPECT_EQ(pictureOf(std::stoi(f.identifier)), f.bars) << f.identifier;
    for (const auto& f : preview.frames()) EXPECT_EQ(pictureOf(10002), f.bars) << "the own preview";
    EXPECT_NE(pictureOf(10002), pictureOf(10005));
    for (Member* m : {&student, &erin, &teacher}) ASSERT_EQ(AV_OK, m->ctx->ExitRoom());
}

// The members a test scripts and those another program brings into a
// shared room live side by side: the scripted list changes only the
// scripted members, and one that leaves it is told by its leave alone.
TEST_F(SharedRooms, ScriptedMembersLeaveTheSharedRoomsMembersBe)
{
    Member teacher("10002");
    ASSERT_TRUE(teacher.enter(7));
    ASSERT_EQ(AV_OK, teacher.ctx->GetVideoDeviceMgr()->EnableDevice("cam-integrated", true));
    Member student("10001");
    ASSERT_TRUE(student.enter(7));
    ASSERT_TRUE(student.delegate.waitNotice("member 3 10002"));
    control().SetMembers({{"300", false, false, false}});
    ASSERT_TRUE(student.delegate.waitNotice("member 1 300"));
    control().SetMemberMedia("300", VIDEO_SRC_CAMERA, true);
    ASSERT_TRUE(student.delegate.waitNotice("member 3 300"));
    control().SetMembers({});
    ASSERT_TRUE(student.delegate.waitNotice("member 2 300"));
    // The teacher's camera, told after the leave, arrives after it: nothing
    // of the teacher's came in between.
    ASSERT_EQ(AV_OK, teacher.ctx->GetVideoDeviceMgr()->EnableDevice("cam-integrated", false));
    ASSERT_TRUE(student.delegate.waitNotice("member 4 10002"));
    EXPECT_EQ(0u, student.delegate.count("member 2 10002")) << "the shared room's member was made to leave";
    EXPECT_EQ(0u, student.delegate.count("member 4 300")) << "a scripted member's leave is its leave alone";
    ASSERT_EQ(AV_OK, student.ctx->ExitRoom());
    ASSERT_EQ(AV_OK, teacher.ctx->ExitRoom());
}

// The folder is read again only when it changes, and each stay in a room
// starts with a read of its own: leaving and entering the same room again
// shows the members who stayed, and what they change later still arrives.
TEST_F(SharedRooms, LeavingAndEnteringTheSameRoomAgainShowsTheMembersWhoStayed)
{
    Member teacher("10002");
    ASSERT_TRUE(teacher.enter(7));
    Member student("10001");
    ASSERT_TRUE(student.enter(7));
    ASSERT_TRUE(student.delegate.waitNotice("member 1 10002"));
    for (int stay = 2; stay <= 3; ++stay) {
        SCOPED_TRACE(stay);
        ASSERT_EQ(AV_OK, student.ctx->ExitRoom());
        ASSERT_TRUE(until([&] { return student.delegate.count("left") == size_t(stay - 1); }));
        ASSERT_TRUE(student.enter(7));
        EXPECT_TRUE(until([&] { return student.delegate.count("member 1 10002") == size_t(stay); }))
            << "the teacher, in the room all along";
    }
    // A quiet while, then the teacher's camera: seen through the watch.
    student.delegate.pause(700);
    ASSERT_EQ(AV_OK, teacher.ctx->GetVideoDeviceMgr()->EnableDevice("cam-integrated", true));
    EXPECT_TRUE(student.delegate.waitNotice("member 3 10002"));
    ASSERT_EQ(AV_OK, student.ctx->ExitRoom());
    ASSERT_EQ(AV_OK, teacher.ctx->ExitRoom());
}

// How many times the threads of this process with that name have stopped
// running (waited or were put aside), all told.
long switchesOf(const std::string& name)
{
    long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string is;
        std::getline(comm, is);
        if (is != name) continue;
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::atol(line.c_str() + line.find(':') + 1);
    }
    return total;
}

// Members who change nothing cost the room's threads no wake-up (the folder
// and the members' programs are waited on, not looked at in turns), and a
// change after the quiet while still comes.
TEST_F(SharedRooms, AQuietRoomWakesNoThreadAndAChangeStillComes)
{
    Member teacher("10002");
    ASSERT_TRUE(teacher.enter(7));
    Member student("10001");
    ASSERT_TRUE(student.enter(7));
    ASSERT_TRUE(student.delegate.waitNotice("member 1 10002"));
    ASSERT_TRUE(teacher.delegate.waitNotice("member 1 10001"));
    const auto wakes = [] { return switchesOf("qav-callback") + switchesOf("qav-room-watch"); };
    // Settled: each has read the other's entry and its own.
    long before = wakes();
    for (int quiet = 0; quiet < 20; ++quiet) {
        student.delegate.pause(200);
        const long now = wakes();
        if (now == before) break;
        before = now;
    }
    student.delegate.pause(1500);
    EXPECT_LE(wakes() - before, 1) << "the room's threads woke while nobody changed anything";

    ASSERT_EQ(AV_OK, teacher.ctx->GetVideoDeviceMgr()->EnableDevice("cam-integrated", true));
    EXPECT_TRUE(student.delegate.waitNotice("member 3 10002"));
    ASSERT_EQ(AV_OK, teacher.ctx->ExitRoom());
    EXPECT_TRUE(student.delegate.waitNotice("member 2 10002"));
    ASSERT_EQ(AV_OK, student.ctx->ExitRoom());
}

// A member's program ends, and its pid, read again, still seems to run
// (another program took it, or its /proc entry cannot be read: made so
// here): the end is a change, the room is read again, and the watch does
// not wake again and again for that end (it waited on the ended program's
// pidfd, which stays readable, and spun a whole core). Once the program no
// longer seems to run, the member leaves. For a program reaped (its pid
// free) and one left a zombie.
TEST_F(SharedRooms, AnEndedProgramThatSeemsToRunWakesNoThreadAgainAndAgain)
{
    const auto wakes = [] { return switchesOf("qav-callback") + switchesOf("qav-room-watch"); };
    for (const bool reaped : {true, false}) {
        SCOPED_TRACE(reaped ? "reaped" : "a zombie");
        const pid_t program = ::fork();
        if (program == 0)
            for (;;) ::pause();
        ASSERT_GT(program, 0);
        Member student("10001");
        ASSERT_TRUE(student.enter(7));
        ASSERT_TRUE(until([&] { return ::access((roomFolder(7) + "/10001").c_str(), F_OK) == 0; }));
        {
            FILE* f = std::fopen((roomFolder(7) + "/10002").c_str(), "w");
            ASSERT_NE(nullptr, f);
            std::fprintf(f, "%ld 0 0 0 0 0\n", static_cast<long>(program));
            std::fclose(f);
        }
        ASSERT_TRUE(student.delegate.waitNotice("member 1 10002"));

        control().SetEndedProgramsSeemRunning(true);
        ::kill(program, SIGKILL);
        siginfo_t info{};
        ASSERT_EQ(0, ::waitid(P_PID, id_t(program), &info, WEXITED | (reaped ? 0 : WNOWAIT)));
        // The end seen and the room read again; then a while of it.
        student.delegate.pause(500);
        const long before = wakes();
        student.delegate.pause(1500);
        // Asked again every 300 ms at most, where the program cannot be
        // waited for.
        EXPECT_LE(wakes() - before, 50) << "the room's threads woke without pause";
        EXPECT_EQ(0u, student.delegate.count("member 2 10002"))
            << "the member left while its program seemed to run";

        control().SetEndedProgramsSeemRunning(false);
        EXPECT_TRUE(student.delegate.waitNotice("member 2 10002"));
        if (!reaped) ::waitpid(program, nullptr, 0);
        ASSERT_EQ(AV_OK, student.ctx->ExitRoom());
    }
}

TEST_F(SharedRooms, AnEntryOfAProgramThatEndedIsDroppedAndWithoutAServiceNothingIsShared)
{
    // A program that ended without leaving its room.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    Member student("10001");
    ASSERT_TRUE(student.enter(7));
    ASSERT_TRUE(until([&] { return ::access((roomFolder(7) + "/10001").c_str(), F_OK) == 0; }))
        << "the student's own entry";
    const std::string stale = roomFolder(7) + "/10002";
    {
        FILE* f = std::fopen(stale.c_str(), "w");
        ASSERT_NE(nullptr, f);
        std::fprintf(f, "%ld 1 1 1 640 360\n", static_cast<long>(gone));
        std::fclose(f);
    }
    student.delegate.pause(900);
    EXPECT_EQ(1u, student.delegate.notices().size()) << student.delegate.notices().back();
    EXPECT_NE(0, ::access(stale.c_str(), F_OK)) << "the entry stays";
    struct stat st;
    ASSERT_EQ(0, ::stat(roomFolder(7).c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777u);
    ASSERT_EQ(AV_OK, student.ctx->ExitRoom());

    // Without a class service named there is no shared folder.
    ::unsetenv("LC_SERVICE_PORT");
    Member teacher("10002");
    Member other("10001");
    ASSERT_TRUE(teacher.enter(9));
    ASSERT_EQ(AV_OK, teacher.ctx->GetVideoDeviceMgr()->EnableDevice("cam-integrated", true));
    ASSERT_TRUE(other.enter(9));
    other.delegate.pause(900);
    EXPECT_EQ(1u, other.delegate.notices().size()) << other.delegate.notices().back();
    EXPECT_NE(
        0, ::access((m_runtime + "/qavsdk-rooms-" + std::to_string(::getuid()) + "/4242/9").c_str(), F_OK));
    ASSERT_EQ(AV_OK, teacher.ctx->ExitRoom());
    ASSERT_EQ(AV_OK, other.ctx->ExitRoom());
}

// The teacher's program for the test below: run as a process of its own
// (this binary again, with QAV_PEER_ROOM set), it enters the room, sends its
// camera and a screen, says so on standard output and stays until it is
// killed. Skipped in the binary's own run.
TEST(SharedRoomsPeer, TeachersProgram)
{
    const char* room = std::getenv("QAV_PEER_ROOM");
    if (!room) GTEST_SKIP() << "run by SharedRooms.ATeacherInAnotherProgram...";
    Member teacher("10002");
    ASSERT_TRUE(teacher.enter(static_cast<uint32_t>(std::atoi(room))));
    AVVideoDeviceMgr* own = teacher.ctx->GetVideoDeviceMgr();
    ASSERT_EQ(AV_OK, own->EnableDevice("cam-integrated", true));
    ASSERT_EQ(AV_OK, own->GetDevice(DEVICE_LOCAL_SCREEN)->SetScreenCapture(0, 0, 1280, 720, 10));
    ASSERT_EQ(AV_OK, own->EnableDevice(DEVICE_LOCAL_SCREEN, true));
    std::printf("teacher ready\n");
    std::fflush(stdout);
    for (;;) ::pause();
}

TEST_F(SharedRooms, ATeacherInAnotherProgramIsSeenUntilThatProgramEnds)
{
    // Everything the child needs is made before the fork (only exec follows).
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back("QAV_PEER_ROOM=11");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    char filter[] = "--gtest_filter=SharedRoomsPeer.TeachersProgram";
    char* argv[] = {self, filter, nullptr};
    int out[2];
    ASSERT_EQ(0, ::pipe(out));
    const pid_t teacher = ::fork();
    if (teacher == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::execve(self, argv, envp.data());
        ::_exit(3);
    }
    ASSERT_GT(teacher, 0);
    ::close(out[1]);
    // Its "ready" line (the pipe closes early if it failed).
    std::string printed;
    char c;
    while (printed.find("teacher ready") == std::string::npos && ::read(out[0], &c, 1) == 1) printed += c;
    ASSERT_NE(std::string::npos, printed.find("teacher ready")) << printed;

    Member student("10001");
    ASSERT_TRUE(student.enter(11));
    ASSERT_TRUE(student.delegate.waitNotice("member 3 10002"));
    ASSERT_TRUE(student.delegate.waitNotice("member 7 10002"));
    AVVideoDeviceMgr* video = student.ctx->GetVideoDeviceMgr();
    Frames frames;
    video->GetDevice(DEVICE_REMOTE_SCREEN)->SetPreviewCallback(&Frames::routine, &frames);
    Done done;
    ASSERT_EQ(AV_OK, student.ctx->GetRoom()->RequestViewList({"10002"}, {View{VIDEO_SRC_SCREEN, 1}},
                                                             &Done::views, &done));
    ASSERT_TRUE(frames.waitCount(3));
    EXPECT_EQ("10002", frames.frames()[0].identifier);
    EXPECT_EQ(std::make_pair(1280u, 720u),
              std::make_pair(frames.frames()[0].width, frames.frames()[0].height));

    // The teacher's program ends without leaving: its camera, screen and
    // membership go with it, as soon as it has ended (its parent, this
    // program, reaps it only afterwards).
    ::kill(teacher, SIGKILL);
    EXPECT_TRUE(student.delegate.waitNotice("member 8 10002"));
    EXPECT_TRUE(student.delegate.waitNotice("member 4 10002"));
    EXPECT_TRUE(student.delegate.waitNotice("member 2 10002"));
    ::waitpid(teacher, nullptr, 0);
    ::close(out[0]);
    ASSERT_EQ(AV_OK, student.ctx->ExitRoom());
}
