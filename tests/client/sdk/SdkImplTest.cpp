// The AV SDK wrapper against the stand-in library: context, rooms, authority,
// views, mute, devices, device reports and frames; what it refuses without
// asking the SDK; what it logs; and that nothing calls back after teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <thread>

#include "SdkTestKit.h"
#include "YnSdkImpl.h"

using namespace tencent::av;
using avkit::control;
using sdkkit::Calls;
using sdkkit::LogTap;

namespace {

const uint64_t kAllRights = ~0ull;

_YnSdkAvConfig avConfig()
{
    _YnSdkAvConfig c;
    c.sdkAppId = 1400000001;
    c.accountType = "20001";
    c.appIdText = "1400000001";
    c.identifier = "10001";
    return c;
}

struct DeviceEvents : avkit::Waitable
{
    std::vector<std::string> seen;  // "result kind operation"
    CYnSdkImpl::DeviceListener listener()
    {
        return [this](int result, const _YnSdkDeviceOperation& op) {
            update([&] {
                seen.push_back(std::to_string(result) + " " + std::to_string(op.device) + " " +
                               std::to_string(op.operation) + (op.text.empty() ? "" : " text"));
            });
        };
    }
    size_t size()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return seen.size();
    }
    bool waitSeen(const std::string& text, int ms = 5000)
    {
        return waitFor(
            [&] {
                for (const auto& s : seen)
                    if (s == text) return true;
                return false;
            },
            ms);
    }
};

struct FrameCount
{
    std::atomic<int> frames{0};
    std::atomic<int> source{0};
    static void receive(SdkVideoFrame* frame, void* data)
    {
        auto* self = static_cast<FrameCount*>(data);
        self->source = frame->sourceType;
        ++self->frames;
    }
};

class SdkImpl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(avkit::library().control, nullptr);
        control().Reset();
        LogTap::get().mark();
        impl = std::make_unique<CYnSdkImpl>();
    }
    void TearDown() override
    {
        impl.reset();
        EXPECT_EQ(0, control().LiveContexts());
        control().Reset();
    }

    void start()
    {
        ASSERT_TRUE(impl->createContext());
        Calls started;
        ASSERT_TRUE(impl->startContext(avConfig(), started.handler()));
        ASSERT_TRUE(started.wait());
        ASSERT_EQ(0, started.results[0]);
    }
    void enter(uint64_t rights = 171)
    {
        start();
        Calls entered;
        ASSERT_TRUE(impl->enterRoom(1, false, entered.handler()));
        ASSERT_TRUE(entered.wait());
        ASSERT_EQ(0, entered.results[0]);
        ASSERT_TRUE(impl->hasRoom());
        if (rights != 171) {
            Calls granted;
            ASSERT_TRUE(impl->changeAuthority(rights, granted.handler()));
            ASSERT_TRUE(granted.wait());
            ASSERT_EQ(0, granted.results[0]);
        }
    }

    std::unique_ptr<CYnSdkImpl> impl;
};

}  // namespace

TEST(SdkImplLibrary, ALibraryThatCannotBeUsedGivesNoContextAndNoCallback)
{
    control().Reset();
    struct Case
    {
        const char* name;
        std::wstring path;
        const char* logged;
    };
    const Case cases[] = {
        {"no library", (lctest::binDir() + "/libqavsdk_missing.so").toStdWString(),
         "AV SDK library not loaded: "},
        {"relative path", L"libqavsdk.so", "AV SDK library path is not absolute, not loaded: libqavsdk.so"},
        {"no AVAPI_CreateContext", (lctest::binDir() + "/libqavsdk_nocontext.so").toStdWString(),
         "AV SDK library lacks AVAPI_CreateContext"},
    };
    for (const auto& c : cases) {
        LogTap::get().mark();
        CYnSdkImpl impl(c.path);
        EXPECT_FALSE(impl.createContext()) << c.name;
        Calls calls;
        EXPECT_FALSE(impl.startContext(avConfig(), calls.handler())) << c.name;
        EXPECT_FALSE(impl.enterRoom(1, false, calls.handler())) << c.name;
        impl.exitRoom(calls.handler());
        impl.StopContext(calls.handler());
        EXPECT_FALSE(impl.changeAuthority(171, calls.handler()));
        calls.pause(30);
        EXPECT_EQ(0u, calls.count()) << c.name;
        EXPECT_TRUE(LogTap::get().waitFor(c.logged)) << c.name << ": " << LogTap::get().since().toStdString();
    }
    // The loader's own words are in the line.
    EXPECT_TRUE(LogTap::get().since().contains("AV SDK library"));
}

TEST_F(SdkImpl, ContextStartsStopsAndIsReleased)
{
    ASSERT_TRUE(impl->createContext());
    EXPECT_TRUE(impl->createContext());  // one context only
    EXPECT_EQ(1, control().LiveContexts());
    Calls started;
    ASSERT_TRUE(impl->startContext(avConfig(), started.handler()));
    ASSERT_TRUE(started.wait());
    EXPECT_EQ(0, started.results[0]);
    EXPECT_NE(avkit::thisThread(), started.threads[0]);
    EXPECT_TRUE(sdkkit::calledWith(control().Calls(),
                                   "Start appid=1400000001 type=20001 app=1400000001 id=10001 ctrl=1"));
    EXPECT_TRUE(sdkkit::calledWith(control().Calls(), "EnableCrashReport 0 1"));

    Calls stopped;
    impl->StopContext(stopped.handler());
    EXPECT_EQ(std::vector<int>({0}), stopped.all());  // before StopContext returned
    impl->releaseContext();
    EXPECT_FALSE(impl->hasContext());
    EXPECT_EQ(0, control().LiveContexts());
    impl->StopContext(stopped.handler());  // no context: dropped
    EXPECT_EQ(1u, stopped.count());

    // A start that fails is logged with the SDK's message.
    ASSERT_TRUE(impl->createContext());
    control().SetResult("Start", 1500, 1);
    Calls failed;
    ASSERT_TRUE(impl->startContext(avConfig(), failed.handler()));
    ASSERT_TRUE(failed.wait());
    EXPECT_EQ(1500, failed.results[0]);
    EXPECT_TRUE(LogTap::get().waitFor("error:1500, line:"));
    EXPECT_TRUE(LogTap::get().waitFor("function:CYnSdkImpl::OnStartContextComplete,msg:start failed: 1500"));
}

TEST_F(SdkImpl, AStartCompletionAfterTheWrapperIsGoneCallsNothing)
{
    ASSERT_TRUE(impl->createContext());
    control().SetDelay("Start", 300);
    Calls started;
    ASSERT_TRUE(impl->startContext(avConfig(), started.handler()));
    impl.reset();
    started.pause(500);
    EXPECT_EQ(0u, started.count());
}

TEST_F(SdkImpl, EnteringARoom)
{
    Calls entered;
    EXPECT_FALSE(impl->enterRoom(1, false, entered.handler()));  // no context
    start();
    control().ClearCalls();
    ASSERT_TRUE(impl->enterRoom(1, false, entered.handler()));
    ASSERT_TRUE(entered.wait());
    EXPECT_EQ(0, entered.results[0]);
    EXPECT_TRUE(impl->hasRoom());
    EXPECT_NE(0u, impl->roomId());
    EXPECT_TRUE(sdkkit::calledWith(
        control().Calls(),
        "EnterRoom room=1 auth=171 buffer='' role='' category=2 create=1 video=1 screen=0"));
    EXPECT_TRUE(LogTap::get().waitFor("CYnSdkImpl::enterRoom  authBits=171  roomId  1  isPlayer  false"));
    EXPECT_TRUE(LogTap::get().waitFor("CYnSdkImpl::OnEnterRoomComplete 0"));

    // Leaving, then entering as a listener with an empty handler: the one
    // given before is told.
    Calls left;
    impl->exitRoom(left.handler());
    ASSERT_TRUE(left.wait());
    control().ClearCalls();
    ASSERT_TRUE(impl->enterRoom(2, true, CYnSdkImpl::Handler()));
    ASSERT_TRUE(entered.wait(2));
    EXPECT_TRUE(
        sdkkit::calledWith(control().Calls(), "EnterRoom room=2 auth=171 buffer='' role='' category=1"));
}

TEST_F(SdkImpl, AFailedEntryTellsTheHandlerAndLeavesNoRoom)
{
    start();
    struct Case
    {
        const char* name;
        std::function<void()> script;
        int result;
        const char* logged;
    };
    const Case cases[] = {
        {"refused by the room", [] { control().SetResult("EnterRoom", 1500, 1); }, 1500,
         "function:CYnSdkImpl::OnEnterRoomComplete,msg:enter failed: 1500"},
        {"no audio device manager", [] { control().SetMissingObject("audioDeviceMgr"); }, 1,
         "error:1, line:"},
        {"no video control", [] { control().SetMissingObject("videoCtrl"); }, 1,
         "function:CYnSdkImpl::OnEnterRoomComplete"},
    };
    for (const auto& c : cases) {
        LogTap::get().mark();
        c.script();
        Calls entered;
        ASSERT_TRUE(impl->enterRoom(1, false, entered.handler())) << c.name;
        ASSERT_TRUE(entered.wait()) << c.name;
        EXPECT_EQ(c.result, entered.results[0]) << c.name;
        EXPECT_FALSE(impl->hasRoom()) << c.name;
        EXPECT_EQ(nullptr, impl->m_pAudioDeviceMgr.load()) << c.name;
        EXPECT_TRUE(LogTap::get().waitFor(c.logged)) << c.name << LogTap::get().since().toStdString();
        control().SetMissingObject("");
        Calls left;
        impl->exitRoom(left.handler());  // the SDK may hold the room: let it go
        left.wait(1, 500);
    }
}

TEST_F(SdkImpl, LeavingTheRoomAlwaysReportsZeroAndARefusalItsCode)
{
    Calls exits;
    impl->exitRoom(exits.handler());  // no context: never answered
    enter();
    DeviceEvents events;
    impl->setAudioDeviceCallback(events.listener());

    control().SetResult("ExitRoom", 1777, 1);
    impl->exitRoom(exits.handler());
    EXPECT_EQ(std::vector<int>({1777}), exits.all());  // at once; the room is still held
    EXPECT_TRUE(impl->hasRoom());

    impl->exitRoom(CYnSdkImpl::Handler());  // the handler given before stays
    ASSERT_TRUE(exits.wait(2));
    EXPECT_EQ(0, exits.results[1]);
    EXPECT_FALSE(impl->hasRoom());
    EXPECT_TRUE(impl->getMicId().empty());

    // Dropped by the room service: still 0, the code is logged.
    Calls entered;
    ASSERT_TRUE(impl->enterRoom(1, false, entered.handler()));
    ASSERT_TRUE(entered.wait());
    control().DropRoom(AV_ERR_CONNECTION_LOST, "lost");
    ASSERT_TRUE(exits.wait(3));
    EXPECT_EQ(0, exits.results[2]);
    EXPECT_TRUE(LogTap::get().waitFor("error:1401, line:"));
    EXPECT_TRUE(LogTap::get().waitFor("function:CYnSdkImpl::OnExitRoomComplete,msg:lost"));

    // The manager's own leave: its handler once, and the listener as well.
    ASSERT_TRUE(impl->enterRoom(1, false, entered.handler()));
    ASSERT_TRUE(entered.wait(2));
    Calls once;
    impl->exitRoomOnce(once.handler());
    ASSERT_TRUE(once.wait());
    ASSERT_TRUE(exits.wait(4));
    EXPECT_EQ(std::vector<int>({0}), once.all());
    impl->exitRoomOnce(once.handler());
    EXPECT_EQ(std::vector<int>({0, AV_ERR_NOT_IN_ROOM}), once.all());  // no room: refused at once
}

TEST_F(SdkImpl, EachEntryAndLeaveIsAnsweredToWhoAskedForIt)
{
    start();
    // The numbers the SDK gives rooms 1 and 2, each entered alone.
    const auto numberOf = [&](uint32_t room) {
        Calls entered, left;
        EXPECT_TRUE(impl->enterRoom(room, false, entered.handler()));
        EXPECT_TRUE(entered.wait());
        const uint32_t number = impl->roomId();
        impl->exitRoom(left.handler());
        EXPECT_TRUE(left.wait());
        return number;
    };
    const uint32_t room1 = numberOf(1), room2 = numberOf(2);
    ASSERT_NE(room1, room2);
    control().ClearCalls();
    int older = 0, newer = 0;  // two owners, as two room controllers
    // A second entry while the first is under way is refused at once: the
    // SDK's answer names no room, and the second's answer may come first
    // {in the order asked, out of order}. The first owner gets its own
    // room's entry once; the second is never called and enters when the
    // room has settled.
    for (bool outOfOrder : {false, true}) {
        SCOPED_TRACE(outOfOrder ? "the later entry's answer due first" : "the answers due in order");
        control().SetDelay("EnterRoom", outOfOrder ? 600 : 100);
        Calls first, second, settled;
        ASSERT_TRUE(impl->enterRoom(1, false, first.handler(), &older));
        control().SetDelay("EnterRoom", outOfOrder ? 20 : 300);
        EXPECT_FALSE(impl->enterRoom(2, false, second.handler(), &newer));
        EXPECT_TRUE(impl->whenRoomSettles(settled.handler(), &newer));
        ASSERT_TRUE(first.wait());
        ASSERT_TRUE(settled.wait());
        EXPECT_EQ(std::vector<int>({0}), first.all());
        EXPECT_EQ(std::vector<int>({0}), settled.all());
        EXPECT_TRUE(impl->hasRoom());
        EXPECT_EQ(room1, impl->roomId());
        EXPECT_FALSE(impl->whenRoomSettles(settled.handler(), &newer));  // nothing under way
        EXPECT_EQ(0u, second.count());
        int entries = 0;
        for (const auto& call : control().Calls())
            if (call.compare(0, 10, "EnterRoom ") == 0) ++entries;
        EXPECT_EQ(1, entries) << "the refused entry never reached the SDK";
        control().ClearCalls();
        Calls left;
        impl->exitRoom(left.handler(), &older);
        ASSERT_TRUE(left.wait());
        EXPECT_FALSE(impl->hasRoom());
    }

    // The second owner enters in its turn: its own room.
    control().SetDelay("EnterRoom", 20);
    Calls entered;
    ASSERT_TRUE(impl->enterRoom(2, false, entered.handler(), &newer));
    ASSERT_TRUE(entered.wait());
    EXPECT_EQ(std::vector<int>({0}), entered.all());
    EXPECT_EQ(room2, impl->roomId());

    // Two owners leave while the room goes: one exit, each told once, and
    // the listener (the last leave's owner) not a second time.
    Calls settled;
    control().SetDelay("ExitRoom", 200);
    control().ClearCalls();
    Calls leftOlder, leftNewer;
    impl->exitRoom(leftOlder.handler(), &older);
    impl->exitRoom(leftNewer.handler(), &newer);
    EXPECT_TRUE(impl->whenRoomSettles(settled.handler(), &older));
    ASSERT_TRUE(leftOlder.wait());
    ASSERT_TRUE(leftNewer.wait());
    ASSERT_TRUE(settled.wait());
    EXPECT_EQ(std::vector<int>({0}), leftOlder.all());
    EXPECT_EQ(std::vector<int>({0}), leftNewer.all());
    EXPECT_FALSE(impl->hasRoom());
    int exits = 0;
    for (const auto& call : control().Calls())
        if (call == "ExitRoom") ++exits;
    EXPECT_EQ(1, exits);

    // What an owner that went left behind is never called; its entry's
    // answer still comes, and the next owner waits for it.
    control().SetDelay("EnterRoom", 200);
    Calls gone;
    ASSERT_TRUE(impl->enterRoom(1, false, gone.handler(), &older));
    EXPECT_TRUE(impl->whenRoomSettles(gone.handler(), &older));
    impl->clearHandlersOf(&older);
    Calls refused, waited;
    EXPECT_FALSE(impl->enterRoom(2, false, refused.handler(), &newer));
    ASSERT_TRUE(impl->whenRoomSettles(waited.handler(), &newer));
    ASSERT_TRUE(waited.wait());
    EXPECT_EQ(0u, refused.count());
    EXPECT_EQ(0u, gone.count());
    EXPECT_TRUE(impl->hasRoom());
}

TEST_F(SdkImpl, AuthorityViewsMuteAndMemberEvents)
{
    Calls calls;
    EXPECT_FALSE(impl->changeAuthority(kAllRights, calls.handler()));
    EXPECT_FALSE(impl->requestViewList({"201"}, {View{1, 1}}, calls.handler()));
    EXPECT_FALSE(impl->muteAudio("201", true));

    control().SetMembers({{"201", true, true, false}});
    std::vector<std::pair<int, std::vector<std::string>>> events;
    std::mutex lock;
    impl->setMemberEventCallback([&](int e, std::vector<std::string>& ids) {
        std::lock_guard<std::mutex> guard(lock);
        events.emplace_back(e, ids);
    });
    enter();
    // The member's arrival, camera and audio are announced first.
    ASSERT_TRUE(lctest::pumpUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return events.size() >= 3;
    }));
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(1, events[0].first);
        events.clear();
    }
    control().SendMemberEvent(9, {"201"});
    control().SendMemberEvent(3, {"201", "202"});
    ASSERT_TRUE(lctest::pumpUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return events.size() >= 2;
    }));
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(0, events[0].first);  // 9 is no event the client knows
        EXPECT_EQ(3, events[1].first);
        EXPECT_EQ(std::vector<std::string>({"201", "202"}), events[1].second);
    }

    struct Case
    {
        const char* name;
        std::vector<std::string> ids;
        std::vector<View> views;
    };
    const Case refusals[] = {
        {"two identifiers, one view", {"201", "202"}, {View{1, 1}}},
        {"no identifier", {}, {}},
    };
    control().ClearCalls();
    for (const auto& c : refusals)
        EXPECT_FALSE(impl->requestViewList(c.ids, c.views, calls.handler())) << c.name;
    EXPECT_FALSE(sdkkit::calledWith(control().Calls(), "RequestViewList"));

    ASSERT_TRUE(impl->requestViewList({"201"}, {View{1, 1}}, calls.handler()));
    ASSERT_TRUE(calls.wait(1));
    EXPECT_EQ(0, calls.results[0]);
    EXPECT_EQ(std::vector<std::string>({"201"}), impl->getViewIdentifiers());
    ASSERT_EQ(1u, impl->getViewList().size());
    ASSERT_TRUE(impl->requestViewList({"999"}, {View{1, 1}}, calls.handler()));
    ASSERT_TRUE(calls.wait(2));
    EXPECT_EQ(AV_ERR_INVALID_ARGUMENT, calls.results[1]);
    EXPECT_EQ(std::vector<std::string>({"201"}), impl->getViewIdentifiers());  // the room kept the last list

    ASSERT_TRUE(impl->changeAuthority(kAllRights, calls.handler()));
    ASSERT_TRUE(calls.wait(3));
    EXPECT_EQ(0, calls.results[2]);
    control().SetResult("ChangeAuthority", 1500, 1);
    ASSERT_TRUE(impl->changeAuthority(171, calls.handler()));
    ASSERT_TRUE(calls.wait(4));
    EXPECT_EQ(1500, calls.results[3]);

    control().ClearCalls();
    EXPECT_FALSE(impl->muteAudio("", true));
    EXPECT_FALSE(sdkkit::calledWith(control().Calls(), "MuteAudio"));
    EXPECT_FALSE(impl->muteAudio("999", true));
    EXPECT_TRUE(impl->muteAudio("201", true));
    control().SetResult("MuteAudio", 1, 1);
    EXPECT_FALSE(impl->muteAudio("201", false));
    EXPECT_TRUE(LogTap::get().waitFor("function:CYnSdkImpl::muteAudio"));
    impl->setMemberEventCallback(nullptr);  // before what it records goes
}

TEST_F(SdkImpl, OpeningEachDeviceKindAgainstEachAnswer)
{
    enter(kAllRights);
    struct Kind
    {
        const char* name;
        std::function<bool()> open;
        std::function<void()> close;
        bool takes1003;
    };
    const Kind kinds[] = {
        {"microphone", [&] { return impl->openMic("mic-usb"); }, [&] { impl->closeMic(); }, false},
        {"speaker", [&] { return impl->openPlayer("spk-hdmi"); }, [&] { impl->closePlayer(); }, false},
        {"accompaniment", [&] { return impl->startAccompany("", ""); }, [&] { impl->stopAccompany(); },
         false},
        {"camera", [&] { return impl->openCamera("cam-usb"); }, [&] { impl->closeCamera(); }, true},
        {"screen", [&] { return impl->openScreenShareSend(0, 0, 800, 600, 10); },
         [&] { impl->closeScreenShareSend(); }, true},
    };
    const int answers[] = {0, AV_ERR_ALREADY_IN_STATE, 1500};
    for (const auto& k : kinds) {
        for (int answer : answers) {
            LogTap::get().mark();
            if (answer) control().SetResult("EnableDevice", answer, 1);
            const bool expected = answer == 0 || (answer == AV_ERR_ALREADY_IN_STATE && k.takes1003);
            EXPECT_EQ(expected, k.open()) << k.name << " " << answer;
            if (answer) {
                EXPECT_TRUE(LogTap::get().waitFor(QString("error:%1, line:").arg(answer))) << k.name;
            } else {
                k.close();
            }
        }
    }
    // The accompaniment is played along from the system's sound.
    EXPECT_TRUE(sdkkit::calledWith(control().Calls(), "SetSource ||1"));
}

TEST_F(SdkImpl, EmptyAndUnknownIdsAndEmptyListsAskNothing)
{
    std::vector<_YnSdkDevice> list{{"kept", "kept"}};
    EXPECT_FALSE(impl->getMicList(list));  // no room
    EXPECT_EQ(0u, impl->getAccompanyVolume());
    EXPECT_FALSE(impl->openMic("mic-usb"));
    EXPECT_EQ("mic-usb", impl->getMicId());  // kept even when it fails

    control().SetDevices(DEVICE_TYPE_MIC, {});
    enter(kAllRights);
    control().ClearCalls();
    EXPECT_FALSE(impl->openMic(""));
    EXPECT_TRUE(impl->getMicId().empty());
    impl->closeMic();
    EXPECT_FALSE(sdkkit::calledWith(control().Calls(), "EnableDevice"));

    EXPECT_FALSE(impl->getMicList(list));
    EXPECT_EQ(1u, list.size());  // left as it was
    ASSERT_TRUE(impl->getPlayerList(list));
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ("扬声器 (Realtek® High Definition Audio)", list[1].name);
    std::vector<_YnSdkDevice> cameras;
    ASSERT_TRUE(impl->getCameraList(cameras));
    EXPECT_EQ("cam-integrated", cameras[0].id);

    EXPECT_FALSE(impl->openCamera("nope"));
    EXPECT_TRUE(LogTap::get().waitFor("不存在此Camera:nope"));

    impl->setAccompanyVolume(33);
    EXPECT_EQ(33u, impl->getAccompanyVolume());
}

TEST_F(SdkImpl, DeviceReportsReachTheListeners)
{
    control().SetMembers({{"201", false, true, false}});
    enter(kAllRights);
    DeviceEvents audio, video;
    impl->setAudioDeviceCallback(audio.listener());
    impl->setVideoDeviceCallback(video.listener());
    ASSERT_TRUE(impl->openMic("mic-builtin"));
    ASSERT_TRUE(audio.waitSeen("0 0 1"));
    impl->closeMic();
    ASSERT_TRUE(audio.waitSeen("0 0 2"));
    ASSERT_TRUE(impl->openPlayer("spk-builtin"));
    ASSERT_TRUE(audio.waitSeen("0 1 1"));
    ASSERT_TRUE(impl->startAccompany("", ""));
    ASSERT_TRUE(audio.waitSeen("0 2 1"));
    ASSERT_TRUE(impl->openCamera("cam-integrated"));
    ASSERT_TRUE(video.waitSeen("0 5 1"));
    ASSERT_TRUE(impl->openScreenShareSend(0, 0, 640, 480, 5));
    ASSERT_TRUE(video.waitSeen("0 8 1"));
    Calls viewed;
    ASSERT_TRUE(impl->requestViewList({"201"}, {View{VIDEO_SRC_CAMERA, 1}}, viewed.handler()));
    ASSERT_TRUE(video.waitSeen("0 6 1"));

    // Plugged and removed devices, by kind (1 speaker, 0 microphone).
    std::vector<std::string> detected;
    std::mutex lock;
    impl->setDeviceDetectCallback([&](int kind, bool present, bool inUse) {
        std::lock_guard<std::mutex> guard(lock);
        detected.push_back(std::to_string(kind) + " " + std::to_string(present) + " " +
                           std::to_string(inUse));
    });
    control().PlugDevice(DEVICE_TYPE_PLAYER, {"spk-new", "新扬声器"});
    control().UnplugDevice("spk-builtin");
    ASSERT_TRUE(lctest::pumpUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return detected.size() >= 2;
    }));
    EXPECT_EQ(std::vector<std::string>({"1 1 0", "1 0 1"}), detected);
    EXPECT_TRUE(LogTap::get().waitFor("OnAudioDeviceDetectNotify."));

    // Leaving drops the listeners: nothing more arrives.
    Calls left;
    impl->exitRoom(left.handler());
    ASSERT_TRUE(left.wait());
    const size_t seenAudio = audio.size();
    control().PlugDevice(DEVICE_TYPE_MIC, {"mic-late", "later"});
    audio.pause(80);
    EXPECT_EQ(seenAudio, audio.size());
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(2u, detected.size());
}

TEST_F(SdkImpl, FramesReachTheReceiversAndStopWhenCleared)
{
    control().SetMembers({{"201", false, false, true}});
    enter(kAllRights);
    FrameCount local, remote;
    impl->setLocalVideoCallback(&FrameCount::receive, &local);
    impl->setRemoteVideoCallback(&FrameCount::receive, &remote);
    control().SetFreeRunning(true);
    ASSERT_TRUE(impl->openCamera("cam-integrated"));
    Calls viewed;
    ASSERT_TRUE(impl->requestViewList({"201"}, {View{VIDEO_SRC_SCREEN, 1}}, viewed.handler()));
    ASSERT_TRUE(lctest::pumpUntil([&] { return local.frames > 20 && remote.frames > 20; }));
    EXPECT_EQ(VIDEO_SRC_CAMERA, local.source);
    EXPECT_EQ(VIDEO_SRC_SCREEN, remote.source);

    // A cleared receiver is never called again, while frames keep coming.
    impl->setLocalVideoCallback(nullptr, nullptr);
    const int after = local.frames;
    const int remoteBefore = remote.frames;
    ASSERT_TRUE(lctest::pumpUntil([&] { return remote.frames > remoteBefore + 50; }));
    EXPECT_EQ(after, local.frames);

    // Screen sizes read back as the device adjusted them; a change works on
    // copies.
    ASSERT_TRUE(impl->openScreenShareSend(1, 1, 641, 361, 50));
    int l = 0, t = 0, r = 0, b = 0, fps = 0;
    impl->getScreenShareSize(l, t, r, b, fps);
    EXPECT_EQ(std::vector<int>({1, 1, 641, 361, 30}), std::vector<int>({l, t, r, b, fps}));
    EXPECT_TRUE(impl->changeScreenShareSize(0, 0, 1921, 1081));
    impl->getScreenShareSize(l, t, r, b, fps);
    EXPECT_EQ(std::vector<int>({0, 0, 1920, 1080}), std::vector<int>({l, t, r, b}));
    EXPECT_FALSE(impl->changeScreenShareSize(0, 0, 2, 2));
    impl.reset();  // no frame may reach the receivers once they are gone
}

// Two members' streams come on threads of their own: a frame of one is in
// the receiver while a frame of the other is too, so that a slow receiver
// of one stream does not hold the other up. A change of the receiver still
// returns only once no frame is in the old one, and nothing reaches it after.
TEST_F(SdkImpl, FramesOfDifferentStreamsAreReceivedSideBySide)
{
    control().SetMembers({{"201", false, true, false}, {"202", false, true, false}});
    enter(kAllRights);
    struct Meeting
    {
        std::mutex lock;
        std::condition_variable changed;
        int inside = 0;
        bool met = false;   // two frames were in the receiver at once
        bool hold = false;  // a frame waits in the receiver until released
        int held = 0;       // frames waiting there
        std::atomic<int> calls{0};

        static void receive(SdkVideoFrame*, void* data)
        {
            auto* self = static_cast<Meeting*>(data);
            ++self->calls;
            std::unique_lock<std::mutex> guard(self->lock);
            ++self->inside;
            if (self->inside >= 2) self->met = true;
            self->changed.notify_all();
            // Each frame waits a while for a frame of the other stream.
            self->changed.wait_for(guard, std::chrono::milliseconds(200), [self] { return self->met; });
            if (self->hold) {
                ++self->held;
                self->changed.notify_all();
                self->changed.wait(guard, [self] { return !self->hold; });
                --self->held;
            }
            --self->inside;
            self->changed.notify_all();
        }
    } meeting;
    impl->setRemoteVideoCallback(&Meeting::receive, &meeting);
    // However the test ends, no frame reaches the receiver once it is gone.
    std::shared_ptr<void> unhook(nullptr, [&](void*) {
        {
            std::lock_guard<std::mutex> guard(meeting.lock);
            meeting.hold = false;
            meeting.met = true;
            meeting.changed.notify_all();
        }
        impl->setRemoteVideoCallback(nullptr, nullptr);
    });
    control().SetFreeRunning(true);
    Calls viewed;
    ASSERT_TRUE(impl->requestViewList({"201", "202"}, {View{VIDEO_SRC_CAMERA, 1}, View{VIDEO_SRC_CAMERA, 1}},
                                      viewed.handler()));
    ASSERT_TRUE(lctest::pumpUntil(
        [&] {
            std::lock_guard<std::mutex> guard(meeting.lock);
            return meeting.met;
        },
        3000));
    // The request's completion comes on the SDK's thread: it is in before
    // its recorder goes.
    ASSERT_TRUE(viewed.wait());
    EXPECT_EQ(0, viewed.all()[0]);

    // A frame of each stream held in the receiver at once (one held frame
    // does not hold the other stream up): the change waits for them.
    {
        std::unique_lock<std::mutex> guard(meeting.lock);
        meeting.hold = true;
        EXPECT_TRUE(
            meeting.changed.wait_for(guard, std::chrono::seconds(5), [&] { return meeting.held == 2; }));
    }
    std::atomic<bool> changed{false};
    std::thread changer([&] {
        impl->setRemoteVideoCallback(nullptr, nullptr);
        changed = true;
    });
    EXPECT_FALSE(lctest::pumpUntil([&] { return changed.load(); }, 300))
        << "the change returned while a frame was in the old receiver";
    {
        std::lock_guard<std::mutex> guard(meeting.lock);
        meeting.hold = false;
        meeting.changed.notify_all();
    }
    changer.join();
    EXPECT_TRUE(changed.load());
    const int after = meeting.calls.load();
    {
        std::lock_guard<std::mutex> guard(meeting.lock);
        EXPECT_EQ(0, meeting.inside);
    }
    // The streams go on, into the next receiver only.
    FrameCount later;
    impl->setRemoteVideoCallback(&FrameCount::receive, &later);
    ASSERT_TRUE(lctest::pumpUntil([&] { return later.frames > 20; }));
    impl->setRemoteVideoCallback(nullptr, nullptr);
    EXPECT_EQ(after, meeting.calls.load());
}

// Every frame of every stream reaches exactly one receiver, in its stream's
// order and under its stream's name, while the receiver is changed again
// and again: more streams run than the relay keeps counts for (they share
// them), and a frame caught by a change goes to the new receiver instead of
// being lost or told twice.
TEST_F(SdkImpl, EachFrameOfEachStreamReachesOneReceiverOnceAndInOrder)
{
    const avkit::CameraRoom room(12, 301);
    control().SetMembers(room.members);
    enter(kAllRights);
    // The frame counters each receiver saw, by stream.
    struct Log
    {
        std::mutex lock;
        std::map<std::string, std::vector<uint64_t>> counters;
        int wrongSource = 0;
        std::atomic<int> frames{0};
        static void receive(SdkVideoFrame* frame, void* data)
        {
            auto* self = static_cast<Log*>(data);
            uint64_t counter = 0;
            for (int i = 7; i >= 0; --i) counter = (counter << 8) | frame->data[i];
            const std::string stream = frame->identifier ? frame->identifier : "?";
            std::lock_guard<std::mutex> guard(self->lock);
            self->counters[stream].push_back(counter);
            if (frame->sourceType != VIDEO_SRC_CAMERA) ++self->wrongSource;
            ++self->frames;
        }
        size_t streams()
        {
            std::lock_guard<std::mutex> guard(lock);
            return counters.size();
        }
    } logs[2];
    std::shared_ptr<void> unhook(nullptr, [&](void*) { impl->setRemoteVideoCallback(nullptr, nullptr); });
    control().SetFreeRunning(true);
    Calls viewed;
    ASSERT_TRUE(impl->requestViewList(room.ids, room.views, viewed.handler()));
    ASSERT_TRUE(viewed.wait());
    for (int change = 0; change < 400; ++change) {
        Log& next = logs[change % 2];
        const int before = next.frames.load();
        impl->setRemoteVideoCallback(&Log::receive, &next);
        // Each receiver hears every stream from its first turn on, and some
        // frames on every turn.
        if (change < 2) {
            ASSERT_TRUE(lctest::pumpUntil([&] { return next.streams() == room.members.size(); }));
        }
        ASSERT_TRUE(lctest::pumpUntil([&] { return next.frames.load() > before + 10; }));
    }
    impl->setRemoteVideoCallback(nullptr, nullptr);

    for (const auto& m : room.members) {
        std::vector<uint64_t> all;
        for (Log& log : logs) {
            const std::vector<uint64_t>& seen = log.counters[m.id];
            EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << m.id << ": out of order";
            all.insert(all.end(), seen.begin(), seen.end());
        }
        ASSERT_FALSE(all.empty()) << m.id;
        std::sort(all.begin(), all.end());
        EXPECT_EQ(all.end(), std::adjacent_find(all.begin(), all.end())) << m.id << ": a frame told twice";
        EXPECT_EQ(all.back() - all.front() + 1, all.size()) << m.id << ": frames lost";
    }
    for (Log& log : logs) {
        EXPECT_EQ(0, log.wrongSource);
        EXPECT_EQ(room.members.size(), log.counters.size()) << "a stream under a name not in the room";
    }
}

TEST_F(SdkImpl, NothingCallsBackAfterTheWrapperIsGone)
{
    control().SetMembers({{"201", true, true, true}});
    enter(kAllRights);
    FrameCount local;
    impl->setLocalVideoCallback(&FrameCount::receive, &local);
    DeviceEvents audio;
    impl->setAudioDeviceCallback(audio.listener());
    control().SetFreeRunning(true);
    ASSERT_TRUE(impl->openCamera("cam-integrated"));
    ASSERT_TRUE(impl->openMic("mic-builtin"));
    ASSERT_TRUE(lctest::pumpUntil([&] { return local.frames > 10; }));
    control().SetDelay("ChangeAuthority", 300);
    Calls late;
    ASSERT_TRUE(impl->changeAuthority(171, late.handler()));
    impl.reset();
    const int frames = local.frames;
    late.pause(500);
    EXPECT_EQ(frames, local.frames);
    EXPECT_EQ(0u, late.count());
    EXPECT_EQ(0, control().LiveContexts());
}
