// The media controller's command table, posted directly to its window: what
// the AV SDK stand-in was asked, the flags, and the records in their order;
// its life (entering, closing with and without a room, deletion) and the
// room number of each environment.
#include "LiveSdkTestKit.h"

using namespace livekit;

namespace {

class LiveSdkCommands : public LiveSdkTest
{
};

}  // namespace

TEST_F(LiveSdkCommands, ASuccessfulEntryOpensTheSpeakerAndReportsInOrder)
{
    enterRoom();
    // On the UI thread, in this order: entered, the device lists, the
    // microphone off and the camera not usable.
    EXPECT_EQ((std::vector<std::string>{"1049:0", "1041:0", "1042:0", "1043:0", "1044:0", "1033:0", "1046:0",
                                        "1032:1", "1046:1"}),
              receiver.texts(true));
    const auto calls = control().Calls();
    EXPECT_EQ(1, countOf(calls, "EnterRoom room=3721 auth=171 buffer='' role='' category=2"));
    EXPECT_EQ(1, countOf(calls, "EnableDevice spk-builtin 1"));
    // The speaker chosen from the list is kept as the choice.
    EXPECT_EQ("spk-builtin", cfg->getPlayer().id);
    const auto f = controller->flags();
    EXPECT_TRUE(f.playerOpen);
    EXPECT_FALSE(f.micOpen);
    EXPECT_EQ(mgr->m_sdkImpl.roomId(), f.currentRoomId);
    EXPECT_NE(0u, f.currentRoomId);
    EXPECT_EQ(kLiveId, controller->getLiveId());
    // The speaker's own report comes from the SDK's thread.
    EXPECT_TRUE(waitRecord(eLiveEventPlayerOpened, 0, 2));
}

TEST_F(LiveSdkCommands, CommandsPostedDirectly)
{
    enterRoom();
    control().SetStageMembers({std::to_string(kUserId)});
    struct Case
    {
        const char* name;
        std::vector<int> commands;
        std::vector<std::string> calls;  // stand-in calls expected, in order
        std::vector<std::string> records;
    };
    const std::string allRights = "ChangeAuthority 18446744073709551615";
    const std::vector<Case> cases = {
        {"11 in the room entered", {eLiveSdkCmdEnterRoom}, {}, {}},
        {"17 twice asks once",
         {eLiveSdkCmdGoOnStage, eLiveSdkCmdGoOnStage},
         {allRights},
         {"1032:0", "1046:0"}},
        {"18 gives the rights back",
         {eLiveSdkCmdLeaveStage},
         {"ChangeAuthority 171"},
         {"1032:1", "1036:1", "1037:1", "1032:1", "1046:1"}},
        {"18 without 17", {eLiveSdkCmdLeaveStage}, {}, {}},
        {"unknown numbers", {0, 1, 5, 20, 1046, 1049, 1053}, {}, {}},
        {"9 without a screen share", {eLiveSdkCmdStopScreen}, {}, {}},
        {"16 with the microphone closed", {eLiveSdkCmdCloseMic}, {}, {"1032:1"}},
    };
    for (const Case& c : cases) {
        lctest::pumpFor(60);
        control().ClearCalls();
        receiver.clear();
        for (int command : c.commands) post(command);
        lctest::pumpUntil([&] { return receiver.texts().size() >= c.records.size(); }, 3000);
        lctest::pumpFor(150);
        std::vector<std::string> calls;
        for (const auto& call : control().Calls())
            if (call.compare(0, 13, "EnableDevice ") != 0 && call != "GetRoomStat") calls.push_back(call);
        EXPECT_EQ(c.calls, calls) << c.name;
        EXPECT_EQ(c.records, receiver.texts(true)) << c.name;
    }
    // A message other than a command does nothing either.
    receiver.clear();
    control().ClearCalls();
    controller->postMessage(3, eLiveSdkCmdLeave);
    lctest::pumpFor(100);
    EXPECT_TRUE(control().Calls().empty());
    EXPECT_TRUE(receiver.texts().empty());
    EXPECT_EQ(1, CYnLiveSdkImpl::instances());
}

TEST_F(LiveSdkCommands, AnotherRoomIsLeftFirstAndAPendingEntryIsNotRepeated)
{
    signIn();
    // The wrapper holds the room of another course.
    sdkkit::Calls held;
    ASSERT_TRUE(mgr->m_sdkImpl.enterRoom(555, false, held.handler()));
    ASSERT_TRUE(held.wait());
    ASSERT_EQ(0, held.results[0]);
    open();
    control().ClearCalls();
    control().SetDelay("EnterRoom", 300);
    post(eLiveSdkCmdEnterRoom);
    ASSERT_TRUE(lctest::pumpUntil([&] { return countOf(control().Calls(), "EnterRoom") == 1; }));
    // Asked again while the entry is under way: one entry only.
    post(eLiveSdkCmdEnterRoom);
    post(eLiveSdkCmdEnterRoom);
    ASSERT_TRUE(waitRecord(eLiveEventRoomEntered, 0));
    lctest::pumpFor(100);
    const auto calls = control().Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ("ExitRoom", calls[0]);
    EXPECT_EQ(1, countOf(calls, "EnterRoom room=3721"));
    EXPECT_EQ(1u, receiver.count(eLiveEventRoomEntered));
}

TEST_F(LiveSdkCommands, TheRoomNumberCarriesTheEnvironmentsOffsetAndTheLiveIdDoesNot)
{
    struct Case
    {
        const char* sdkId;
        int room;
    };
    for (const Case& c :
         {Case{"", kLiveId}, Case{"test", 1000000 + kLiveId}, Case{"dev", 2000000 + kLiveId}}) {
        cfg->file().write(CYnCfg::kSection, L"sdk_id", std::string(c.sdkId));
        open();
        EXPECT_EQ(c.room, controller->roomNumber()) << c.sdkId;
        EXPECT_EQ(kLiveId, controller->getLiveId()) << c.sdkId;
        ASSERT_TRUE(closeController()) << c.sdkId;
    }
    cfg->file().write(CYnCfg::kSection, L"sdk_id", std::string("test"));
    enterRoom();
    EXPECT_EQ(1, countOf(control().Calls(), "EnterRoom room=1003721 "));
}

TEST_F(LiveSdkCommands, WithoutARoomStopSilencesAndDeletesAtOnce)
{
    signIn();
    open();
    control().ClearCalls();
    std::weak_ptr<_YnLiveItem> course = item;
    item.reset();
    EXPECT_FALSE(course.expired());  // the controller keeps its course
    controller->stop();
    controller->notify(makeLiveRecord(eLiveEventMicOpened, 1));  // silenced
    // Deleted on the window's next turn, outside the caller's call.
    ASSERT_TRUE(lctest::pumpUntil([] { return CYnLiveSdkImpl::instances() == 0; }, 2000));
    controller = nullptr;
    EXPECT_TRUE(course.expired());
    EXPECT_TRUE(receiver.texts().empty());
    EXPECT_EQ(0, countOf(control().Calls(), "ExitRoom"));
}

TEST_F(LiveSdkCommands, ClosingInTheRoomClosesTheDevicesLeavesAndDeletes)
{
    enterRoom();
    goOnStage();
    ASSERT_TRUE(controller->openMic());
    ASSERT_TRUE(controller->startAccompany(std::string(), std::string()));
    ASSERT_TRUE(controller->openCamera());
    ASSERT_TRUE(controller->startScreenShare(YnRect{0, 0, 800, 600}));
    control().ClearCalls();
    controller->close();
    EXPECT_EQ(1, CYnLiveSdkImpl::instances());  // leaves first
    ASSERT_TRUE(closeController());
    const auto calls = control().Calls();
    // Microphone, speaker, camera and screen capture are closed, the
    // accompaniment is not; then the room is left.
    std::vector<std::string> enables;
    for (const auto& c : calls)
        if (c.compare(0, 13, "EnableDevice ") == 0 || c == "ExitRoom") enables.push_back(c);
    EXPECT_EQ((std::vector<std::string>{"EnableDevice mic-builtin 0", "EnableDevice spk-builtin 0",
                                        "EnableDevice cam-integrated 0",
                                        "EnableDevice \\video\\local_screen_video 0", "ExitRoom"}),
              enables);
    EXPECT_FALSE(mgr->m_sdkImpl.hasRoom());
}

TEST_F(LiveSdkCommands, ClosingWhileEnteringLeavesTheRoomOnceItIsEntered)
{
    signIn();
    open();
    control().ClearCalls();
    control().SetDelay("EnterRoom", 200);
    post(eLiveSdkCmdEnterRoom);
    ASSERT_TRUE(lctest::pumpUntil([&] { return countOf(control().Calls(), "EnterRoom room=3721") == 1; }));
    controller->stop();
    controller = nullptr;
    ASSERT_TRUE(lctest::pumpUntil([] { return CYnLiveSdkImpl::instances() == 0; }, 5000));
    EXPECT_EQ(1, countOf(control().Calls(), "ExitRoom"));
    EXPECT_FALSE(mgr->m_sdkImpl.hasRoom());
    EXPECT_TRUE(receiver.texts().empty());
}
