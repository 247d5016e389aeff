// Each way a step of the media controller can fail, with its outcome, its
// records and its log line: the entry, rights, the leave, devices, pushes
// (refused, answered late, answered after the controller went), video
// requests, and member identifiers and rectangles the controller cannot use.
#include "LiveSdkTestKit.h"

using namespace livekit;
using namespace tencent::av;

namespace {

class LiveSdkFailures : public LiveSdkTest
{
protected:
    int calls(const std::string& prefix) { return countOf(control().Calls(), prefix); }
    int imCalls(const std::string& prefix) { return countOf(imcore::test::calls(), prefix); }
    // The levels ("NOTICE", "ERROR", ...) of the lines since the mark that
    // hold the text, in order.
    static std::vector<std::string> levelsOf(const QString& text)
    {
        std::vector<std::string> out;
        for (const QString& line : LogTap::get().since().split('\n')) {
            if (!line.contains(text)) continue;
            const int open = line.indexOf('[');
            const int close = line.indexOf(']', open);
            out.push_back(open < 0 || close < 0 ? "?" : line.mid(open + 1, close - open - 1).toStdString());
        }
        return out;
    }
};

}  // namespace

TEST_F(LiveSdkFailures, AnEntryThatCannotStartIsReportedAndTriedAgain)
{
    // No AV context: the SDK manager never signed in.
    open();
    post(eLiveSdkCmdEnterRoom);
    ASSERT_TRUE(waitRecord(eLiveEventRoomEntered, 1));
    EXPECT_TRUE(logged("进入房间失败."));
    // The enter timer tries again (its period is short here).
    ASSERT_TRUE(waitRecord(eLiveEventRoomEntered, 1, 2, 3000));
    EXPECT_EQ(0u, receiver.count(eLiveEventRoomEntered, 0));
}

TEST_F(LiveSdkFailures, ARefusedEntryIsNotReportedAndTriedAgain)
{
    signIn();
    open();
    control().ClearCalls();
    control().SetResult("EnterRoom", 1500, 1);
    post(eLiveSdkCmdEnterRoom);
    ASSERT_TRUE(waitRecord(eLiveEventRoomEntered, 0, 1, 5000));
    EXPECT_EQ(2, calls("EnterRoom room=3721"));
    EXPECT_EQ(0u, receiver.count(eLiveEventRoomEntered, 1));
}

TEST_F(LiveSdkFailures, RefusedStageRightsAreTriedFiveTimesMoreThenTheStageIsLeft)
{
    enterRoom();
    control().SetStageMembers({"100"});  // the teacher only
    control().ClearCalls();
    receiver.clear();
    post(eLiveSdkCmdGoOnStage);
    ASSERT_TRUE(waitRecord(eLiveEventCameraListEmpty, 1, 1, 8000));
    EXPECT_EQ(6, calls("ChangeAuthority 18446744073709551615"));
    EXPECT_TRUE(logged("切换DC失败.", 6));
    EXPECT_TRUE(logged("stage rights refused, leaving the stage"));
    EXPECT_EQ((std::vector<std::string>{"1032:1", "1046:1"}), receiver.texts(true));
    EXPECT_FALSE(controller->flags().onStage);
    EXPECT_FALSE(controller->startVideo());  // not on stage any more
}

TEST_F(LiveSdkFailures, RefusedAudienceRightsAreTriedFiveTimesMore)
{
    enterRoom();
    goOnStage();
    control().SetResult("ChangeAuthority", AV_ERR_FAILED, -1);
    control().ClearCalls();
    receiver.clear();
    post(eLiveSdkCmdLeaveStage);
    ASSERT_TRUE(lctest::pumpUntil(
        [] { return LogTap::get().since().contains("audience rights refused, the speaker rights stay"); },
        8000));
    EXPECT_EQ(6, calls("ChangeAuthority 171"));
    EXPECT_TRUE(logged("切换OC失败.", 6));
    EXPECT_EQ(0u, receiver.count(eLiveEventCameraListEmpty));
    EXPECT_TRUE(controller->flags().rightsGranted);
    EXPECT_FALSE(controller->flags().onStage);
}

// Leaving the room while on the microphone: the audience's rights are asked
// back as the room goes, and the SDK answers that there is no room (1201).
// That is the expected end of a leave, logged as a notice; a rights change
// refused in a room that is still there stays an error.
TEST_F(LiveSdkFailures, RightsAskedBackAsTheRoomIsLeftAreANoticeNotAnError)
{
    struct Case
    {
        const char* name;
        bool onStage;    // on stage (17), else the microphone's own rights
        bool leave;      // the room is left right after giving the rights back
        const char* logged;
        std::vector<std::string> levels;
    };
    const std::vector<Case> cases = {
        {"on stage, leaving", true, true, "切换OC失败.", {"NOTICE"}},
        {"microphone off stage, leaving", false, true, "切换OC失败.", {"NOTICE"}},
        {"microphone off stage, staying", false, false, "切换OC成功.", {"NOTICE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enterRoom();
        if (c.onStage) goOnStage();
        ASSERT_TRUE(controller->openMic());
        ASSERT_TRUE(lctest::pumpUntil([&] { return controller->flags().micOpen; }));
        // The rights' answer comes once the leave has begun and before it
        // completes, so the controller is still there to hear it.
        control().SetDelay("ChangeAuthority", c.leave ? 500 : 5);
        control().SetDelay("ExitRoom", 1500);
        LogTap::get().mark();
        if (c.onStage)
            post(eLiveSdkCmdLeaveStage);
        else
            post(eLiveSdkCmdCloseMic);
        if (c.leave) {
            controller->stop();
            controller = nullptr;
            ASSERT_TRUE(lctest::pumpUntil([] { return CYnLiveSdkImpl::instances() == 0; }, 10000));
        }
        ASSERT_TRUE(logged(c.logged)) << LogTap::get().since().toStdString();
        EXPECT_EQ(c.levels, levelsOf(c.logged)) << LogTap::get().since().toStdString();
        EXPECT_TRUE(levelsOf("切换OC").size() == c.levels.size());
        ASSERT_TRUE(closeController());
        mgr.reset();
        control().Reset();
        mgr = std::make_unique<CYnSdkMgr>(options);
        receiver.clear();
    }

    // Refused in a room that is still there: an error, and tried again.
    enterRoom();
    goOnStage();
    control().SetResult("ChangeAuthority", AV_ERR_FAILED, 1);
    LogTap::get().mark();
    post(eLiveSdkCmdLeaveStage);
    ASSERT_TRUE(logged("切换OC成功"));
    EXPECT_EQ((std::vector<std::string>{"ERROR", "NOTICE"}), levelsOf("切换OC"));
}

TEST_F(LiveSdkFailures, ALeaveThatKeepsFailingStillEndsInDeletion)
{
    enterRoom();
    control().SetResult("ExitRoom", 1777, -1);
    control().ClearCalls();
    controller->stop();
    controller = nullptr;
    ASSERT_TRUE(lctest::pumpUntil([] { return CYnLiveSdkImpl::instances() == 0; }, 8000));
    EXPECT_EQ(6, calls("ExitRoom"));
    EXPECT_TRUE(logged("leaving the room failed 1777"));
    control().SetResult("ExitRoom", 0, 0);
}

TEST_F(LiveSdkFailures, RefusedDevicesLeaveTheirFlagsAlone)
{
    enterRoom();
    goOnStage();
    struct Case
    {
        const char* name;
        int result;
        std::function<bool(CYnLiveSdkImpl&)> open;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"camera without rights", AV_ERR_NO_RIGHTS, [](CYnLiveSdkImpl& c) { return c.openCamera(); },
         "打开camera出错"},
        {"microphone already in use", AV_ERR_ALREADY_IN_STATE, [](CYnLiveSdkImpl& c) { return c.openMic(); },
         "打开mic出错"},
        {"accompaniment", AV_ERR_DEVICE_NOT_FOUND,
         [](CYnLiveSdkImpl& c) { return c.startAccompany(std::string(), std::string()); },
         "打开Accompany出错"},
        {"screen capture", AV_ERR_NO_RIGHTS,
         [](CYnLiveSdkImpl& c) {
             return c.startScreenShare(YnRect{0, 0, 64, 64});
         },
         "分享桌面失败."},
    };
    for (const Case& c : cases) {
        LogTap::get().mark();
        control().SetResult("EnableDevice", c.result, 1);
        EXPECT_FALSE(c.open(*controller)) << c.name;
        EXPECT_TRUE(logged(c.logged)) << c.name;
        const auto f = controller->flags();
        EXPECT_FALSE(f.cameraOpen || f.micOpen || f.accompanyOn || f.screenShareOpen) << c.name;
    }
}

TEST_F(LiveSdkFailures, RefusedPushesCloseWhatTheyWereFor)
{
    enterRoom();
    goOnStage();
    // Camera: the failed push is reported and the camera closed again; no
    // stop is asked for a channel that never ran.
    imcore::test::setResult("StreamStart", imcore::TIM_ERR_INVALID_ARGUMENT, 1);
    imcore::test::clearCalls();
    ASSERT_TRUE(controller->startVideo());
    ASSERT_TRUE(waitRecord(eLiveEventVideoPush, 1));
    ASSERT_TRUE(lctest::pumpUntil([&] { return !controller->isCameraOpen(); }));
    lctest::pumpFor(100);
    EXPECT_EQ(0, imCalls("StreamStop"));
    EXPECT_FALSE(controller->flags().videoPush);
    EXPECT_EQ(0u, receiver.count(eLiveEventPushStream));

    // Screen: reported, the capture closed.
    imcore::test::setResult("StreamStart", imcore::TIM_ERR_NOT_LOGGED_IN, 1);
    ASSERT_TRUE(controller->startScreen(YnRect{0, 0, 640, 480}));
    ASSERT_TRUE(waitRecord(eLiveEventScreenPush, 1));
    EXPECT_FALSE(controller->isScreenSharing());
    EXPECT_FALSE(controller->flags().screenPush);
    EXPECT_EQ(1, calls("EnableDevice \\video\\local_screen_video 0"));
    EXPECT_EQ(0, imCalls("StreamStop"));
}

TEST_F(LiveSdkFailures, APushAnsweredAfterItsStopIsStoppedAtOnce)
{
    enterRoom();
    goOnStage();
    imcore::test::setDelay("StreamStart", 250);
    ASSERT_TRUE(controller->startVideo());
    controller->stopVideo();  // before the answer
    ASSERT_TRUE(lctest::pumpUntil([&] { return imCalls("StreamStop") == 1; }, 3000));
    ASSERT_TRUE(lctest::pumpUntil([] { return imcore::test::runningChannels().empty(); }));
    EXPECT_EQ(0u, receiver.count(eLiveEventVideoPush));
    EXPECT_EQ(0u, receiver.count(eLiveEventPushStream));

    // The same when the controller went before the answer came.
    ASSERT_TRUE(controller->startScreen(YnRect{0, 0, 640, 480}));
    ASSERT_TRUE(closeController());
    ASSERT_TRUE(lctest::pumpUntil([&] { return imCalls("StreamStop") == 2; }, 3000));
    ASSERT_TRUE(lctest::pumpUntil([] { return imcore::test::runningChannels().empty(); }));
}

TEST_F(LiveSdkFailures, LeavingTheStageStopsOnlyTheOwnPush)
{
    enterRoom();
    goOnStage();
    ASSERT_TRUE(controller->startVideo());
    ASSERT_TRUE(waitRecord(eLiveEventVideoPush, 0));
    imcore::test::addChannel(77, "10002");
    post(eLiveSdkCmdLeaveStage);
    ASSERT_TRUE(lctest::pumpUntil([] { return imcore::test::runningChannels().size() == 1; }));
    EXPECT_EQ(std::vector<uint64_t>{77}, imcore::test::runningChannels());
}

TEST_F(LiveSdkFailures, ARefusedVideoRequestLetsTheNextGoOn)
{
    control().SetMembers({{"100", false, false, false}, {"205", false, false, false}});
    enterRoom();
    control().ClearCalls();
    control().SetResult("RequestViewList", AV_ERR_INVALID_ARGUMENT, 1);
    control().SetDelay("Event", 0);
    control().SendMemberEvent(MEMBER_EVENT_HAS_CAMERA, {"100", "205"});
    ASSERT_TRUE(lctest::pumpUntil([&] { return calls("RequestViewList") == 2; }));
    lctest::pumpFor(100);
    std::vector<std::string> requests;
    for (const auto& c : control().Calls())
        if (c.compare(0, 15, "RequestViewList") == 0) requests.push_back(c);
    // The refused one is not built upon.
    EXPECT_EQ((std::vector<std::string>{"RequestViewList 100:1", "RequestViewList 205:1"}), requests);
    EXPECT_FALSE(controller->flags().viewBusy);
    EXPECT_EQ((std::set<std::pair<int, int>>{{205, 1}}), controller->flags().views);

    // A request the wrapper refuses at once (the room is gone) goes on too.
    control().SetDelay("EnterRoom", 300);
    control().DropRoom(AV_ERR_CONNECTION_LOST, "gone");
    ASSERT_TRUE(lctest::pumpUntil([&] { return controller->flags().currentRoomId == 0; }));
    control().ClearCalls();
    auto member = std::make_shared<_YnLiveSdkOneControl>();
    member->type = eLiveEventCameraOpened;
    member->memberId = 300;
    member->on = true;
    controller->notify(member);
    lctest::pumpFor(60);
    EXPECT_EQ(0, calls("RequestViewList"));
    EXPECT_FALSE(controller->flags().viewBusy);
    EXPECT_EQ(0u, controller->flags().viewQueue);
    EXPECT_TRUE(logged("requestViewList refused"));
    ASSERT_TRUE(waitRecord(eLiveEventRoomEntered, 0, 2));
}

TEST_F(LiveSdkFailures, IdentifiersAndRectanglesItCannotUseAreSkipped)
{
    enterRoom();
    control().SetDelay("Event", 0);
    control().SendMemberEvent(MEMBER_EVENT_HAS_CAMERA, {"abc", "205", "99999999999", "-5", ""});
    ASSERT_TRUE(lctest::pumpUntil([&] { return users.calls().size() >= 1; }));
    lctest::pumpFor(100);
    EXPECT_EQ(std::vector<std::string>{"camera 205 1"}, users.calls());
    EXPECT_EQ(1u, receiver.count(eLiveEventCameraOpened));
    EXPECT_TRUE(logged("member id is no decimal user id, skipped: abc"));
    EXPECT_TRUE(logged("member id is no decimal user id, skipped: 99999999999"));

    goOnStage();
    control().ClearCalls();
    for (const YnRect& r :
         {YnRect{10, 10, 5, 50}, YnRect{0, 0, 100, 0}, YnRect{0, 0, 70000, 100}, YnRect{-70000, 0, 10, 10}}) {
        EXPECT_FALSE(controller->startScreenShare(r));
    }
    EXPECT_EQ(0, calls("SetScreenCapture"));
    EXPECT_TRUE(logged("bad rectangle 10,10,5,50"));
    EXPECT_FALSE(controller->isScreenSharing());
}

TEST_F(LiveSdkFailures, WithTheImLoginGoneClosingStillLeavesAndDeletes)
{
    enterRoom();
    goOnStage();
    ASSERT_TRUE(controller->startVideo());
    ASSERT_TRUE(waitRecord(eLiveEventVideoPush, 0));
    ASSERT_TRUE(controller->openMic());
    // The IM SDK's login goes (the push channels with it).
    struct Answer : imcore::TIMCallBack
    {
        std::atomic<int> result{-1};
        void OnSuccess() override { result = 0; }
        void OnError(int code, const std::string&) override { result = code; }
    } answer;
    imcore::TIMManager::get().Logout(&answer);
    ASSERT_TRUE(lctest::pumpUntil([&] { return answer.result.load() == 0 && !mgr->isLoggedIn(); }));
    control().ClearCalls();
    imcore::test::clearCalls();
    ASSERT_TRUE(closeController());
    EXPECT_EQ(1, calls("EnableDevice mic-builtin 0"));
    EXPECT_EQ(1, calls("EnableDevice cam-integrated 0"));
    EXPECT_EQ(1, calls("ExitRoom"));
    EXPECT_EQ(0, imCalls("StreamStop"));
    EXPECT_FALSE(mgr->m_sdkImpl.hasRoom());
}

TEST_F(LiveSdkFailures, CompletionsAfterTheControllerWentAreDropped)
{
    control().SetMembers({{"205", false, true, false}});
    control().SetDelay("RequestViewList", 300);
    enterRoom();
    ASSERT_TRUE(lctest::pumpUntil([&] { return countOf(control().Calls(), "RequestViewList") == 1; }))
        << ::testing::PrintToString(control().Calls()) << ::testing::PrintToString(receiver.texts());
    control().SetDelay("ChangeAuthority", 300);
    control().SetDelay("ExitRoom", 0);
    post(eLiveSdkCmdGoOnStage);
    ASSERT_TRUE(lctest::pumpUntil([&] { return countOf(control().Calls(), "ChangeAuthority") == 1; }));
    ASSERT_TRUE(closeController(2000));
    const size_t seen = receiver.records().size();
    lctest::pumpFor(500);  // the rights and the view answers come now
    EXPECT_EQ(seen, receiver.records().size());
}

TEST_F(LiveSdkFailures, AVideoAnnouncedTwiceIsAskedForOnce)
{
    control().SetMembers({{"205", false, false, false}});
    enterRoom();
    control().ClearCalls();
    control().SendMemberEvent(MEMBER_EVENT_HAS_CAMERA, {"205"});
    control().SendMemberEvent(MEMBER_EVENT_HAS_CAMERA, {"205"});
    control().SendMemberEvent(MEMBER_EVENT_NO_SCREEN, {"205"});  // not asked for: nothing to give up
    ASSERT_TRUE(lctest::pumpUntil([&] { return users.calls().size() == 3; }));
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return controller->flags().viewQueue == 0 && !controller->flags().viewBusy; }));
    EXPECT_EQ(1, calls("RequestViewList"));
    EXPECT_EQ((std::set<std::pair<int, int>>{{205, 1}}), controller->flags().views);
}
