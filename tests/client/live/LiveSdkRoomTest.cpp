// End to end against both SDK stand-ins: a scripted teacher room whose
// members' media reach the receiver, the user map and the frame sinks; the
// user on stage pushing camera and screen; a dropped room entered again;
// closing with both pushes running; the SDK's sign-out while in the room; a
// newer controller that keeps what an older one leaves behind; and the next
// course opened while the last one's entry or leave is still under way.
#include "LiveSdkTestKit.h"

using namespace livekit;
using namespace tencent::av;

namespace {

class LiveSdkRoom : public LiveSdkTest
{
protected:
    // The position of the first record of `type` for `member`, -1 if none.
    int indexOf(int type, int member, bool on)
    {
        const auto all = receiver.records();
        for (size_t i = 0; i < all.size(); ++i) {
            auto r = std::dynamic_pointer_cast<_YnLiveSdkOneControl>(all[i]);
            if (r && r->type == type && r->memberId == member && r->on == on) return static_cast<int>(i);
        }
        return -1;
    }
    std::vector<std::string> viewRequests()
    {
        std::vector<std::string> out;
        for (const auto& c : control().Calls())
            if (c.compare(0, 15, "RequestViewList") == 0) out.push_back(c);
        return out;
    }
    // Frames of a sink go on (or stay still) over a while.
    bool flowing(Sink& sink, int ms = 10000)
    {
        const int before = sink.frames.load();
        return lctest::pumpUntil([&] { return sink.frames.load() > before + 2; }, ms);
    }
    // Whether each first-frame record (10) of the stream, in order, told of
    // another member's video.
    std::vector<bool> firstFramesOfMembers(int stream)
    {
        std::vector<bool> out;
        for (const auto& r : receiver.records())
            if (r->type == eLiveEventStreamStatus4 && r->value == stream) out.push_back(isMemberStream(r));
        return out;
    }
    bool still(Sink& sink, int ms = 250)
    {
        lctest::pumpFor(60);  // a frame on its way when it stopped
        const int before = sink.frames.load();
        lctest::pumpFor(ms);
        return sink.frames.load() == before;
    }
};

}  // namespace

TEST_F(LiveSdkRoom, AScriptedTeacherRoomReachesReceiverUserMapAndSinks)
{
    control().SetMembers({{"100", true, false, false}});
    control().SetRoomScript({{0, "100", VIDEO_SRC_CAMERA, true},
                             {0, "205", VIDEO_SRC_CAMERA, true},
                             {250, "100", VIDEO_SRC_SCREEN, true}});
    control().SetDelay("RequestViewList", 60);
    control().SetFreeRunning(false);
    enterRoom();
    ASSERT_TRUE(lctest::pumpUntil([&] { return viewRequests().size() >= 3; }, 5000));
    ASSERT_TRUE(flowing(sinks.remoteScreen));
    ASSERT_TRUE(flowing(sinks.remoteCamera));

    // A member record that changes the room's remote state follows its
    // derived state record: the room's thread posts the state first.
    // Records of other threads (frames, the device lists) may come in
    // between; no other member record of the kind does. (205's camera came
    // while 100's ran: the remote camera state was on already.)
    for (auto c : {std::make_tuple(eLiveEventCameraOpened, eLiveEventCameraState, 100),
                   std::make_tuple(eLiveEventMemberScreen, eLiveEventScreenState, 100)}) {
        SCOPED_TRACE(std::get<2>(c));
        const int at = indexOf(std::get<0>(c), std::get<2>(c), true);
        ASSERT_GT(at, 0);
        const auto all = receiver.records();
        int prior = at - 1;
        while (prior >= 0 && all[prior]->type != std::get<1>(c)) {
            EXPECT_NE(std::get<0>(c), all[prior]->type) << "another member record before the state";
            --prior;
        }
        ASSERT_GE(prior, 0) << "no state record before the member record";
        EXPECT_EQ(0, all[prior]->value);
    }
    EXPECT_TRUE(users.has("audio 100 1"));
    EXPECT_TRUE(users.has("camera 100 1"));
    EXPECT_TRUE(users.has("camera 205 1"));
    EXPECT_TRUE(users.has("screen 100 1"));
    EXPECT_EQ(0u, receiver.count(eLiveEventMicOpened, 0));  // a member's audio is not reported

    // One request at a time, each naming every video wanted so far.
    EXPECT_EQ((std::vector<std::string>{"RequestViewList 100:1", "RequestViewList 100:1 205:1",
                                        "RequestViewList 100:1 100:2 205:1"}),
              viewRequests());
    EXPECT_EQ((std::set<std::string>{"100", "205"}), sinks.remoteCamera.seen());
    EXPECT_EQ(std::set<std::string>{"100"}, sinks.remoteScreen.seen());
    EXPECT_EQ(1u, receiver.count(eLiveEventStreamStatus4, eLiveEventCameraOpened));
    EXPECT_EQ(1u, receiver.count(eLiveEventStreamStatus4, eLiveEventMemberScreen));
    // Their first frames are the members' videos, not the user's own.
    EXPECT_EQ(std::vector<bool>{true}, firstFramesOfMembers(eLiveEventCameraOpened));
    EXPECT_EQ(std::vector<bool>{true}, firstFramesOfMembers(eLiveEventMemberScreen));

    // The screen goes: the smaller set is asked for, its frames stop, the
    // camera's go on.
    control().SetMemberMedia("100", VIDEO_SRC_SCREEN, false);
    ASSERT_TRUE(lctest::pumpUntil([&] { return viewRequests().size() == 4; }));
    EXPECT_EQ("RequestViewList 100:1 205:1", viewRequests().back());
    EXPECT_TRUE(users.has("screen 100 0"));
    EXPECT_TRUE(still(sinks.remoteScreen));
    EXPECT_TRUE(flowing(sinks.remoteCamera));

    // With the sound off nothing is relayed; a stream that comes meanwhile
    // is still reported once.
    ASSERT_TRUE(lctest::pumpUntil([&] { return !controller->flags().viewBusy; }));
    controller->setAudioEnabled(false);
    EXPECT_TRUE(still(sinks.remoteCamera));
    control().SetMemberMedia("100", VIDEO_SRC_SCREEN, true);
    ASSERT_TRUE(waitRecord(eLiveEventStreamStatus4, eLiveEventMemberScreen, 2));
    EXPECT_TRUE(still(sinks.remoteScreen));
    controller->setAudioEnabled(true);
    EXPECT_TRUE(flowing(sinks.remoteScreen));
    EXPECT_TRUE(flowing(sinks.remoteCamera));
    EXPECT_EQ(1u, receiver.count(eLiveEventStreamStatus4, eLiveEventCameraOpened));

    // One member's camera going does not stop the other's.
    control().SetMemberMedia("205", VIDEO_SRC_CAMERA, false);
    ASSERT_TRUE(lctest::pumpUntil([&] { return users.has("camera 205 0"); }));
    sinks.remoteCamera.reset();
    ASSERT_TRUE(flowing(sinks.remoteCamera));
    EXPECT_EQ(std::set<std::string>{"100"}, sinks.remoteCamera.seen());
}

// The remote camera state is that of all the other members' cameras: the
// first camera to come turns it on, the last to go turns it off; another
// member's camera coming or going meanwhile, or the record of a member who
// has no camera, tells the window nothing of it. Every record is still
// passed on, in order. (The room refuses the video requests here: only the
// member records make state records.)
TEST_F(LiveSdkRoom, TheRemoteCameraStateIsThatOfAllTheOtherMembersCameras)
{
    control().SetResult("RequestViewList", AV_ERR_FAILED);
    enterRoom();
    const struct
    {
        int event;
        const char* member;
        std::vector<std::string> records;  // the camera records it brings: "state:V" or "member:ID:ON"
    } rows[] = {
        {MEMBER_EVENT_NO_CAMERA, "300", {"member:300:0"}},  // never had one
        {MEMBER_EVENT_HAS_CAMERA, "100", {"state:0", "member:100:1"}},
        {MEMBER_EVENT_HAS_CAMERA, "205", {"member:205:1"}},
        {MEMBER_EVENT_HAS_CAMERA, "205", {"member:205:1"}},  // told twice
        {MEMBER_EVENT_NO_CAMERA, "300", {"member:300:0"}},
        {MEMBER_EVENT_NO_CAMERA, "205", {"member:205:0"}},
        {MEMBER_EVENT_NO_CAMERA, "100", {"state:1", "member:100:0"}},
        {MEMBER_EVENT_NO_CAMERA, "100", {"member:100:0"}},
        {MEMBER_EVENT_HAS_CAMERA, "205", {"state:0", "member:205:1"}},
    };
    const auto cameraRecords = [&] {
        std::vector<std::string> out;
        for (const auto& r : receiver.records()) {
            if (r->type == eLiveEventCameraState) out.push_back("state:" + std::to_string(r->value));
            if (auto m = std::dynamic_pointer_cast<_YnLiveSdkOneControl>(r))
                if (m->type == eLiveEventCameraOpened)
                    out.push_back("member:" + std::to_string(m->memberId) + ":" + (m->on ? "1" : "0"));
        }
        return out;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.event == MEMBER_EVENT_HAS_CAMERA ? "camera " : "no camera ") +
                     row.member);
        const size_t before = cameraRecords().size();
        control().SendMemberEvent(row.event, {row.member});
        ASSERT_TRUE(lctest::pumpUntil([&] {
            const auto all = cameraRecords();
            return !all.empty() && all.back().compare(0, 7, "member:") == 0 && all.size() > before;
        }));
        const auto all = cameraRecords();
        EXPECT_EQ(row.records, std::vector<std::string>(all.begin() + before, all.end()));
    }
}

// A member's video goes with the member: the scripted room tells nothing but
// the leave of a member who leaves with camera and screen on, and the
// controller takes them as gone, as if the room had said so first. A member
// without video leaves without a record; one camera's leave while another
// runs leaves the remote camera state on, the last one's turns it off.
TEST_F(LiveSdkRoom, AMemberWhoLeavesTakesItsVideoWithIt)
{
    control().SetMembers(
        {{"100", false, true, false}, {"205", false, true, true}, {"300", true, false, false}});
    control().SetFreeRunning(false);
    enterRoom();
    ASSERT_TRUE(lctest::pumpUntil([&] { return viewRequests().size() >= 3; }, 5000));
    ASSERT_TRUE(flowing(sinks.remoteScreen));
    ASSERT_TRUE(flowing(sinks.remoteCamera));
    ASSERT_EQ("RequestViewList 100:1 205:1 205:2", viewRequests().back());
    const auto videoRecords = [&] {
        std::vector<std::string> out;
        for (const auto& r : receiver.records()) {
            if (r->type == eLiveEventCameraState) out.push_back("camera state:" + std::to_string(r->value));
            if (r->type == eLiveEventScreenState) out.push_back("screen state:" + std::to_string(r->value));
            if (auto m = std::dynamic_pointer_cast<_YnLiveSdkOneControl>(r))
                out.push_back(std::string(m->type == eLiveEventCameraOpened ? "camera:" : "screen:") +
                              std::to_string(m->memberId) + ":" + (m->on ? "1" : "0"));
        }
        return out;
    };
    const struct
    {
        const char* leaves;
        std::vector<tencent::av::TestMember> stay;
        std::vector<std::string> records;  // after the leave (and the next one's, for 300)
        const char* views;                 // the videos asked for then
    } rows[] = {
        {"300", {{"100", false, true, false}, {"205", false, true, true}}, {}, nullptr},
        {"205",
         {{"100", false, true, false}},
         {"camera:205:0", "screen state:1", "screen:205:0"},
         "RequestViewList 100:1"},
        {"100", {}, {"camera state:1", "camera:100:0"}, nullptr},
    };
    size_t from = videoRecords().size();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("leaves: ") + row.leaves);
        control().SetMembers(row.stay);
        if (row.records.empty()) continue;  // told with the next row's
        // (A record too many of a row shows in the next row's.)
        ASSERT_TRUE(lctest::pumpUntil([&] { return videoRecords().size() >= from + row.records.size(); }));
        const auto all = videoRecords();
        EXPECT_EQ(row.records, std::vector<std::string>(all.begin() + from, all.end()));
        from = all.size();
        EXPECT_FALSE(users.has(std::string("camera 300 0"))) << "a member without a camera";
        if (row.views) {
            EXPECT_TRUE(lctest::pumpUntil([&] { return viewRequests().back() == row.views; }))
                << viewRequests().back();
        }
    }
    EXPECT_TRUE(users.has("camera 205 0"));
    EXPECT_TRUE(users.has("screen 205 0"));
    EXPECT_TRUE(users.has("camera 100 0"));
    EXPECT_FALSE(controller->isVideoStreaming()) << "a camera counted after its member left";
    EXPECT_TRUE(still(sinks.remoteCamera));
    EXPECT_TRUE(still(sinks.remoteScreen));

    // A camera that comes afterwards is asked for and shown.
    control().SetMembers({{"400", false, false, false}});
    control().SetMemberMedia("400", VIDEO_SRC_CAMERA, true);
    ASSERT_TRUE(lctest::pumpUntil([&] { return viewRequests().back() == "RequestViewList 400:1"; }))
        << viewRequests().back();
    sinks.remoteCamera.reset();
    EXPECT_TRUE(flowing(sinks.remoteCamera));
    EXPECT_EQ(std::set<std::string>{"400"}, sinks.remoteCamera.seen());
}

TEST_F(LiveSdkRoom, OnStageTheCameraAndTheScreenArePushedAndStopped)
{
    enterRoom();
    goOnStage();
    const std::string own = std::to_string(kUserId);

    // Camera: opened, pushed, its addresses reported; the push token stays
    // out of the log.
    ASSERT_TRUE(controller->startVideo());
    ASSERT_TRUE(waitRecord(eLiveEventVideoPush, 0));
    ASSERT_TRUE(waitRecord(eLiveEventPushStream));
    auto stream = receiver.of<_YnLiveSdkStream>(eLiveEventPushStream).front();
    EXPECT_EQ(_YnLiveSdkStream::eKindCamera, stream->kind);
    const uint64_t channel = controller->flags().videoChannel;
    ASSERT_NE(0u, channel);
    EXPECT_EQ(0u, stream->rtmpUrl.find("rtmp://127.0.0.1/live/" + std::to_string(channel) + "?token="));
    EXPECT_EQ(0u, stream->hlsUrl.find("http://127.0.0.1/live/" + std::to_string(channel) + ".m3u8?token="));
    ASSERT_TRUE(logged("video 推流成功."));
    EXPECT_TRUE(
        logged(QString::fromStdString("推流地址rtmp:rtmp://127.0.0.1/live/" + std::to_string(channel))));
    EXPECT_FALSE(LogTap::get().since().contains("token="));
    EXPECT_TRUE(controller->isCameraOpen());
    EXPECT_TRUE(controller->isVideoStreaming());
    auto startCall = imcore::test::calls();
    EXPECT_EQ(1,
              countOf(startCall, "StreamStart relation=3721 room=" + std::to_string(mgr->m_sdkImpl.roomId()) +
                                     " encode=6 sdk=1 name=数学课 第1讲"));

    // The own camera's member event passes alone (no state record, no
    // request), and the own preview reaches the local sink.
    ASSERT_TRUE(lctest::pumpUntil([&] { return indexOf(eLiveEventCameraOpened, kUserId, true) >= 0; }));
    EXPECT_EQ(0u, receiver.count(eLiveEventCameraState));
    EXPECT_TRUE(viewRequests().empty());
    ASSERT_TRUE(flowing(sinks.localCamera));
    EXPECT_EQ(1u, receiver.count(eLiveEventStreamStatus4, eLiveEventCameraOpened));
    EXPECT_EQ(std::vector<bool>{false}, firstFramesOfMembers(eLiveEventCameraOpened)) << "the own preview's";

    // Screen: the rate of the configuration, the adjusted size read back.
    for (int fps : {10, 12, 15}) {
        cfg->setScreenFps(fps);
        control().ClearCalls();
        LogTap::get().mark();
        ASSERT_TRUE(controller->startScreen(YnRect{10, 20, 311, 221})) << fps;
        EXPECT_TRUE(controller->isScreenSharing());
        EXPECT_EQ(1, countOf(control().Calls(), "SetScreenCapture 10 20 311 221 " + std::to_string(fps)));
        EXPECT_TRUE(logged(QString("开始分享位置:10,311,20,221,%1").arg(fps)));
        EXPECT_TRUE(logged(QString("调整后分享位置:10,310,20,220,%1").arg(fps)));
        ASSERT_TRUE(waitRecord(eLiveEventScreenPush, 0, 1 + (fps == 10 ? 0 : fps == 12 ? 1 : 2)));
        ASSERT_TRUE(flowing(sinks.localScreen));
        controller->stopScreen();
        EXPECT_FALSE(controller->isScreenSharing());
        EXPECT_TRUE(logged("screen 结束推流."));
        ASSERT_TRUE(lctest::pumpUntil([&] { return imcore::test::runningChannels().size() == 1; }));
    }

    // Address kinds: HLS and RTMP kept (a later one of a kind replaces an
    // earlier one), any other kind skipped.
    imcore::TIMStreamRsp reply;
    reply.channel_id = 4242;
    reply.urls = {{1, "http://cdn.example/a.m3u8?token=1", 0},
                  {5, "rtmp://cdn.example/a?token=2", 0},
                  {9, "http://cdn.example/a.flv?token=3", 1},
                  {2, "http://cdn.example/a.flv?token=4", 0},
                  {5, "rtmp://cdn.example/b?token=5", 0}};
    imcore::test::setPushReply(reply);
    ASSERT_TRUE(controller->startScreen(YnRect{0, 0, 640, 480}));
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return receiver.of<_YnLiveSdkStream>(eLiveEventPushStream).size() == 5; }, 20000));
    stream = receiver.of<_YnLiveSdkStream>(eLiveEventPushStream).back();
    EXPECT_EQ(_YnLiveSdkStream::eKindScreen, stream->kind);
    EXPECT_EQ("rtmp://cdn.example/b?token=5", stream->rtmpUrl);
    EXPECT_EQ("http://cdn.example/a.m3u8?token=1", stream->hlsUrl);
    EXPECT_EQ(4242u, controller->flags().screenChannel);

    // Off the stage: both pushes stopped, nothing left running.
    post(eLiveSdkCmdLeaveStage);
    ASSERT_TRUE(lctest::pumpUntil([&] { return imcore::test::runningChannels().empty(); }))
        << imcore::test::runningChannels().size();
    ASSERT_TRUE(waitRecord(eLiveEventCameraListEmpty, 1, 2));
    const auto f = controller->flags();
    EXPECT_FALSE(f.videoPush || f.screenPush || f.cameraOpen || f.screenShareOpen || f.onStage);
    EXPECT_EQ(0u, f.videoChannel);
}

TEST_F(LiveSdkRoom, ADroppedRoomIsEnteredAgainWithItsSpeaker)
{
    enterRoom();
    control().ClearCalls();
    control().DropRoom(AV_ERR_CONNECTION_LOST, "network");
    ASSERT_TRUE(waitRecord(eLiveEventRoomEntered, 0, 2));
    const auto calls = control().Calls();
    EXPECT_EQ(1, countOf(calls, "EnterRoom room=3721"));
    EXPECT_EQ(1, countOf(calls, "EnableDevice spk-builtin 1"));
    EXPECT_TRUE(controller->flags().playerOpen);
    EXPECT_EQ(0u, receiver.count(eLiveEventSdkReport1050));
}

// The room that went takes its members' videos with it: the room entered
// again tells its own, and a camera that went off meanwhile is not counted
// from the last one.
TEST_F(LiveSdkRoom, ADroppedRoomsCamerasAreNotCountedInTheNextEntry)
{
    control().SetMembers({{"100", false, true, false}});
    enterRoom();
    ASSERT_TRUE(lctest::pumpUntil([&] { return controller->isVideoStreaming(); }, 5000));
    ASSERT_TRUE(flowing(sinks.remoteCamera));
    // The member's camera goes off while the room is lost.
    control().SetMembers({{"100", false, false, false}});
    receiver.clear();
    control().DropRoom(AV_ERR_CONNECTION_LOST, "network");
    ASSERT_TRUE(waitRecord(eLiveEventRoomEntered, 0));
    EXPECT_FALSE(controller->isVideoStreaming()) << "a camera counted from the room that went";
    EXPECT_FALSE(controller->flags().cameraStream);
    EXPECT_TRUE(still(sinks.remoteCamera));

    // A camera of the new room is counted and shown.
    control().SetMemberMedia("100", VIDEO_SRC_CAMERA, true);
    ASSERT_TRUE(lctest::pumpUntil([&] { return controller->isVideoStreaming(); }, 5000));
    EXPECT_TRUE(flowing(sinks.remoteCamera));
}

TEST_F(LiveSdkRoom, ClosingWithBothPushesStopsThemLeavesAndDeletes)
{
    enterRoom();
    goOnStage();
    ASSERT_TRUE(controller->startVideo());
    ASSERT_TRUE(controller->startScreen(YnRect{0, 0, 1280, 720}));
    ASSERT_TRUE(waitRecord(eLiveEventVideoPush, 0));
    ASSERT_TRUE(waitRecord(eLiveEventScreenPush, 0));
    ASSERT_EQ(2u, imcore::test::runningChannels().size());
    imcore::test::clearCalls();
    ASSERT_TRUE(closeController());
    EXPECT_EQ(2, countOf(imcore::test::calls(), "StreamStop"));
    EXPECT_TRUE(imcore::test::runningChannels().empty());
    EXPECT_FALSE(mgr->m_sdkImpl.hasRoom());
}

TEST_F(LiveSdkRoom, TheSdkSignOutLeavesTheRoomAndNothingEntersAgainMeanwhile)
{
    enterRoom();
    control().ClearCalls();
    // The context cannot stop while the room is held (1202): the SDK
    // manager leaves it, and the controller hears of it.
    mgr->logout(true);
    ASSERT_TRUE(waitRecord(eLiveEventSdkReport1050, 0)) << LogTap::get().since().toStdString();
    ASSERT_TRUE(lctest::pumpUntil([&] { return !mgr->isLoggedIn(); }, 5000));
    post(eLiveSdkCmdEnterRoom);
    lctest::pumpFor(500);  // longer than the enter timer's period here
    EXPECT_EQ(0, countOf(control().Calls(), "EnterRoom"));
    EXPECT_EQ(0u, receiver.count(eLiveEventRoomEntered, 1));
    EXPECT_EQ(0u, controller->flags().currentRoomId);
    EXPECT_TRUE(closeController());
}

TEST_F(LiveSdkRoom, ANewerControllerKeepsWhatAnOlderOneLeavesBehind)
{
    enterRoom();
    CYnLiveSdkImpl* older = controller;
    // The next course's controller is built while the older one still
    // leaves its room.
    open(kLiveId + 1);
    CYnLiveSdkImpl* newer = controller;
    older->stop();
    ASSERT_TRUE(lctest::pumpUntil([] { return CYnLiveSdkImpl::instances() == 1; }, 5000));
    controller = newer;
    receiver.clear();
    post(eLiveSdkCmdEnterRoom);
    ASSERT_TRUE(waitRecord(eLiveEventRoomEntered, 0));
    goOnStage();
    ASSERT_TRUE(controller->openCamera());
    ASSERT_TRUE(lctest::pumpUntil([&] { return sinks.localCamera.frames.load() > 3; }));
    EXPECT_EQ(1, countOf(control().Calls(), "EnterRoom room=3722"));

    // Sinks cleared are never called again once the call returns.
    controller->setFrameSinks(YnLiveFrameSinks());
    const int frames = sinks.localCamera.frames.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(frames, sinks.localCamera.frames.load());
}

TEST_F(LiveSdkRoom, TheNextCourseOpenedWhileTheLastStillEntersOrLeavesGetsOnlyItsOwnAnswers)
{
    signIn();
    struct Case
    {
        const char* name;
        bool whileEntering;  // closed while its entry is under way, else while it leaves
        int openAfterMs;     // the next course opened at once, or while the answer is still due
        int newerEntryMs;    // the SDK's delay for the next course's entry
    };
    // The number the SDK gives the next course's room (3722) entered alone.
    uint32_t nextRoom = 0;
    {
        auto entered = std::make_shared<std::atomic<int>>(-1);
        auto left = std::make_shared<std::atomic<int>>(-1);
        ASSERT_TRUE(mgr->m_sdkImpl.enterRoom(3722, false, [entered](int r) { *entered = r; }));
        ASSERT_TRUE(lctest::pumpUntil([&] { return entered->load() == 0; }));
        nextRoom = mgr->m_sdkImpl.roomId();
        mgr->m_sdkImpl.exitRoom([left](int r) { *left = r; });
        ASSERT_TRUE(lctest::pumpUntil([&] { return left->load() == 0; }));
        mgr->m_sdkImpl.m_exitRoomCallback.clear();
    }
    const int slowMs = 900;  // the SDK's answer to the older course's entry or leave
    const Case cases[] = {
        // Were both entries asked at once, the next course's answer would
        // come first.
        {"close while entering, open the next at once", true, 0, 20},
        {"close while entering, open the next after 300 ms", true, 300, 20},
        // ... or last.
        {"close while entering, the next entry answered slower", true, 0, slowMs + 600},
        {"close while leaving, open the next at once", false, 0, 20},
        {"close while leaving, open the next after 300 ms", false, 300, 20},
    };
    for (const auto& c : cases) {
        control().SetDelay("EnterRoom", 20);
        control().SetDelay("ExitRoom", 5);
        control().ClearCalls();
        Receiver olderRecords, newerRecords;
        auto olderItem = std::make_shared<_YnLiveItem>();
        olderItem->liveId = kLiveId;
        auto* older = new CYnLiveSdkImpl(olderItem, olderRecords.bind(), *mgr, *cfg);
        if (c.whileEntering) {
            control().SetDelay("EnterRoom", slowMs);
            older->postMessage(0, eLiveSdkCmdEnterRoom);
            ASSERT_TRUE(lctest::pumpUntil([&] { return countOf(control().Calls(), "EnterRoom ") == 1; }))
                << c.name;
            control().SetDelay("EnterRoom", c.newerEntryMs);
        } else {
            older->postMessage(0, eLiveSdkCmdEnterRoom);
            ASSERT_TRUE(lctest::pumpUntil([&] { return olderRecords.count(eLiveEventRoomEntered, 0) == 1; }))
                << c.name;
            control().SetDelay("ExitRoom", slowMs);
        }
        // The live manager closes the course and opens the next.
        older->stop();
        if (c.openAfterMs) lctest::pumpFor(c.openAfterMs);
        auto newerItem = std::make_shared<_YnLiveItem>();
        newerItem->liveId = kLiveId + 1;
        auto* newer = new CYnLiveSdkImpl(newerItem, newerRecords.bind(), *mgr, *cfg);
        newer->postMessage(0, eLiveSdkCmdEnterRoom);

        // The older controller got its own answer and went; the newer one is
        // in its own course's room.
        ASSERT_TRUE(lctest::pumpUntil(
            [&] {
                return CYnLiveSdkImpl::instances() == 1 && newerRecords.count(eLiveEventRoomEntered, 0) == 1;
            },
            10000))
            << c.name << ": controllers " << CYnLiveSdkImpl::instances() << "\n"
            << ::testing::PrintToString(control().Calls()) << "\n"
            << ::testing::PrintToString(newerRecords.texts());
        const auto calls = control().Calls();
        std::string lastEntry;
        for (const auto& call : calls)
            if (call.compare(0, 10, "EnterRoom ") == 0) lastEntry = call;
        EXPECT_EQ(0u, lastEntry.find("EnterRoom room=3722 ")) << c.name << ": " << lastEntry;
        EXPECT_EQ(1, countOf(calls, "EnterRoom room=3722 ")) << c.name;
        EXPECT_TRUE(mgr->m_sdkImpl.hasRoom()) << c.name;
        // Its own course's room, not the older one's.
        EXPECT_EQ(nextRoom, mgr->m_sdkImpl.roomId()) << c.name;
        EXPECT_EQ(nextRoom, newer->flags().currentRoomId) << c.name;
        EXPECT_EQ(0u, newerRecords.count(eLiveEventRoomEntered, 1)) << c.name;
        EXPECT_EQ(0u, newerRecords.count(eLiveEventSdkReport1050)) << c.name;

        // The newer one goes too, and leaves the room.
        control().SetDelay("ExitRoom", 5);
        newer->stop();
        ASSERT_TRUE(lctest::pumpUntil([] { return CYnLiveSdkImpl::instances() == 0; })) << c.name;
        EXPECT_FALSE(mgr->m_sdkImpl.hasRoom()) << c.name;
    }
}
