// The live handle over a live service whose room the test opens: what each
// operation sends to the room's chat and media, and that nothing is sent
// without a room.
#include <gtest/gtest.h>

#include <chrono>

#include "YnCurrentUser.h"
#include "YnDbPeers.h"
#include "YnFakeServices.h"
#include "YnLiveHandle.h"

using namespace lctest;

namespace {

// The fakes write each call they receive as a text line into one shared journal, so a test drives
// the handle and then compares lines such as "chat.sendDismiss()". The handle is a member and is
// therefore built before SetUp installs the services; the tests rely on it looking them up when it
// is called.
class LiveHandleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        live = std::make_shared<FakeLive>(j);
        sdk = std::make_shared<RecordingSdk>(j);
        ynInstallLiveService(live);
        ynInstallSdkService(sdk);
    }
    // The install functions set state that outlives a test. Clearing both keeps later code from
    // reaching fakes whose journal is destroyed with this fixture.
    void TearDown() override
    {
        ynInstallLiveService(nullptr);
        ynInstallSdkService(nullptr);
    }
    // Kept out of SetUp so that a test can also run with no room. The fake live service owns both
    // halves, so a test can drop one of them alone or set its failure switches.
    void openRoom()
    {
        live->chatRoom = std::make_unique<FakeChat>(j);
        live->mediaRoom = std::make_unique<FakeMedia>(j);
    }
    // The result is grouped by prefix, not in the order of the calls. Lines starting with "live."
    // are left out, so a test that cares about those has to look for them itself.
    std::vector<std::string> roomCalls() const
    {
        std::vector<std::string> out;
        for (const auto& prefix : {"chat.", "media.", "sdk."})
            for (const auto& l : j.starting(prefix)) out.push_back(l);
        return out;
    }

    // Declared before the fakes that are built on it, so it is destroyed after the fixture's own
    // pointers to them.
    Journal j;
    std::shared_ptr<FakeLive> live;
    std::shared_ptr<RecordingSdk> sdk;
    CYnLiveHandle handle;
};

TEST_F(LiveHandleTest, WithoutARoomEveryRoomOperationAnswersNothingAndSendsNothing)
{
    EXPECT_FALSE(handle.getSdkFlagFirst());
    EXPECT_FALSE(handle.getSdkFlagSecond());
    EXPECT_EQ(handle.getLiveId(), 0);
    EXPECT_EQ(handle.getRewardTargetId(), 0);
    EXPECT_FALSE(handle.setDevice(1, true));
    EXPECT_FALSE(handle.setDevice(2, false));
    EXPECT_FALSE(handle.setAudioEnabled(false));
    EXPECT_FALSE(handle.setCamera(true, true));
    EXPECT_FALSE(handle.setScreenShare(true, 0, 0, 10, 10, true));
    EXPECT_FALSE(handle.changeScreenShareSize(0, 0, 10, 10));
    // From here most calls return nothing, so the journal checks at the end are the only proof for
    // them.
    handle.doAction(6);
    handle.requestVoteList();
    handle.sendMessage(3, L"", L"hello");
    handle.sendDuang(1, 3);
    handle.sendReply(0, L"x");
    handle.customReply(1, 0, L"reply");
    handle.setShareScreen(1, 0, 800, 600);
    handle.controlLive(true);
    handle.handsUp(true);
    handle.forbid(5, true);
    handle.allowSpeak(5, true);
    handle.setVolume(1, 50);
    handle.reloadImage(L"k");
    EXPECT_FALSE(handle.sendReward(L"s", 1.5));  // no order went out
    handle.requestVipList();                     // no course with room information
    EXPECT_TRUE(roomCalls().empty()) << j.text();
    // roomCalls() does not gather "live." lines, so the VIP request needs its own check.
    EXPECT_TRUE(j.starting("live.requestVipList").empty());
}

TEST_F(LiveHandleTest, DuangCodesMapToTheirChatCalls)
{
    openRoom();
    // A null text means the kind must send nothing; 0 and 9 lie just outside the accepted range 1
    // to 8. The count 4 passed below shows up in kind 1 only, the other kinds drop it.
    const std::pair<int, const char*> cases[] = {
        {1, "chat.sendDuang(4)"},
        {2, "chat.sendDismiss()"},
        {3, "chat.sendDuangReplyOne()"},
        {4, "chat.sendDuangReplyTwo()"},
        {5, "chat.sendDuangFlower()"},
        {6, "chat.sendDuangRedPacket()"},
        {7, "chat.sendDuangGoldMic()"},
        {8, "chat.sendDuangEmoticon()"},
        {9, nullptr},
        {0, nullptr},
    };
    for (const auto& c : cases) {
        // The whole journal is compared for each kind, so a line left from the previous kind would
        // fail the next one.
        j.clear();
        handle.sendDuang(c.first, 4);
        if (c.second) {
            EXPECT_EQ(j.lines(), std::vector<std::string>{c.second}) << "kind " << c.first;
        } else {
            EXPECT_TRUE(j.lines().empty()) << "kind " << c.first;
        }
    }
}

TEST_F(LiveHandleTest, MessageTypesAndDeviceCodes)
{
    openRoom();
    handle.sendMessage(1, L"", L"");
    handle.sendMessage(2, L"", L"notice");
    handle.sendMessage(3, L"", L"line");
    handle.sendMessage(4, L"key7", L"/tmp/a.png");
    // Type 5 is one past the last known type. If it were sent, its text would appear as a fifth
    // line in the list below.
    handle.sendMessage(5, L"", L"nothing");
    EXPECT_EQ(j.starting("chat."),
              (std::vector<std::string>{"chat.sendFlowers()", "chat.sendLiveNotice(notice)",
                                        "chat.sendMessage(line)", "chat.sendImage(key7,/tmp/a.png)"}));
    // The answers do not follow the device numbers: 1 gives 1033 and 2 gives 1032, so swapping the
    // two would be noticed.
    EXPECT_EQ(handle.getDeviceState(1), 1033);
    EXPECT_EQ(handle.getDeviceState(2), 1032);
    EXPECT_EQ(handle.getDeviceState(3), 1036);
    j.clear();
    EXPECT_EQ(handle.getDeviceState(4), 0);
    EXPECT_TRUE(j.lines().empty()) << "device 4 does not reach the live service";

    // Devices 1 and 2 share one SDK call and differ in the path they pass, while device 3 has a
    // call of its own that takes just the volume. Device 4 adds no line, hence three lines for
    // four calls.
    handle.setVolume(1, 30);
    handle.setVolume(2, 40);
    handle.setVolume(3, 50);
    handle.setVolume(4, 60);
    EXPECT_EQ(j.starting("sdk."), (std::vector<std::string>{"sdk.setDeviceVolume(\\audio\\player,30)",
                                                            "sdk.setDeviceVolume(\\audio\\mic,40)",
                                                            "sdk.setAccompanyVolume(50)"}));
}

TEST_F(LiveHandleTest, CameraWhosePushFailsIsClosedAgainAndAnnouncesNothing)
{
    openRoom();
    live->mediaRoom->pushOk = false;
    EXPECT_FALSE(handle.setCamera(true, true));
    // Comparing the whole journal also proves that no chat line went out. The order matters: the
    // camera is opened before the push is tried, and closed only after the push has failed.
    EXPECT_EQ(j.lines(), (std::vector<std::string>{"media.openCamera()", "media.startVideoPush()",
                                                   "media.closeCamera()"}));
    EXPECT_FALSE(handle.getSdkFlagFirst());

    j.clear();
    // When the camera itself does not open, neither a push nor a close may follow, so the journal
    // ends after the first line.
    live->mediaRoom->cameraOk = false;
    EXPECT_FALSE(handle.setCamera(true, true));
    EXPECT_EQ(j.lines(), std::vector<std::string>{"media.openCamera()"});

    j.clear();
    live->mediaRoom->cameraOk = true;
    live->mediaRoom->pushOk = true;
    EXPECT_TRUE(handle.setCamera(true, true));
    EXPECT_TRUE(handle.getSdkFlagFirst());
    EXPECT_EQ(j.starting("chat."), std::vector<std::string>{"chat.sendControlCamera(1)"});
    j.clear();
    // When switching off, the second argument picks the media call: true stops the video, false
    // closes the camera. The room is told 0 in both cases, even though the second call finds the
    // camera already switched off.
    EXPECT_TRUE(handle.setCamera(false, true));
    EXPECT_EQ(j.lines(), (std::vector<std::string>{"media.stopVideo()", "chat.sendControlCamera(0)"}));
    j.clear();
    EXPECT_TRUE(handle.setCamera(false, false));
    EXPECT_EQ(j.lines(), (std::vector<std::string>{"media.closeCamera()", "chat.sendControlCamera(0)"}));

    // The camera needs the chat connection too.
    live->chatRoom.reset();
    j.clear();
    // The media room is still there, yet the call must fail before it touches the camera, so not
    // even media.openCamera() is recorded.
    EXPECT_FALSE(handle.setCamera(true, true));
    EXPECT_TRUE(j.lines().empty());
}

TEST_F(LiveHandleTest, ShareRectangleIsGivenByItsEdges)
{
    openRoom();
    // The handle takes left, top, width and height but passes on left, top, right and bottom: 10 +
    // 300 = 310 and 20 + 200 = 220.
    EXPECT_TRUE(handle.setScreenShare(true, 10, 20, 300, 200, true));
    EXPECT_EQ(j.lines(),
              (std::vector<std::string>{"media.startScreenShare(10,20,310,220)", "media.startScreenPush()"}));
    // A resize goes to the SDK service instead of the room's media, with the same conversion: 5 +
    // 100 = 105 and 6 + 50 = 56.
    EXPECT_TRUE(handle.changeScreenShareSize(5, 6, 100, 50));
    EXPECT_EQ(j.lines().back(), "sdk.changeScreenShareSize(5,6,105,56)");

    j.clear();
    // As with the camera, a failed push must undo the share that was already started.
    live->mediaRoom->pushOk = false;
    EXPECT_FALSE(handle.setScreenShare(true, 0, 0, 8, 8, true));
    EXPECT_EQ(j.lines().back(), "media.stopScreenShare()");

    j.clear();
    // The last argument decides whether the push is stopped along with the share; with false only
    // the share ends.
    EXPECT_TRUE(handle.setScreenShare(false, 0, 0, 0, 0, true));
    EXPECT_EQ(j.lines(), (std::vector<std::string>{"media.stopScreenShare()", "media.stopScreenPush()"}));
    j.clear();
    EXPECT_TRUE(handle.setScreenShare(false, 0, 0, 0, 0, false));
    EXPECT_EQ(j.lines(), std::vector<std::string>{"media.stopScreenShare()"});

    j.clear();
    // The first argument selects the operation: 1 adds a size from the last two arguments, 2
    // removes the entry named by the second, 3 loads the sizes, and 4 does nothing.
    handle.setShareScreen(1, 0, 1280, 720);
    handle.setShareScreen(2, 3, 0, 0);
    handle.setShareScreen(3, 0, 0, 0);
    handle.setShareScreen(4, 0, 0, 0);
    EXPECT_EQ(j.lines(), (std::vector<std::string>{"media.addShareSize(1280,720)", "media.removeShareSize(3)",
                                                   "media.loadShareSizes()"}));
}

// The handle hands the sound switch to the open room's media; what opens
// again is the media controller's own rule, driven through the handle on
// the AV stand-in (LiveSdkHandle.TheSoundSwitchReopensExactlyWhatWasOpen).
TEST_F(LiveHandleTest, TheSoundSwitchGoesToTheOpenRoomsMedia)
{
    openRoom();
    // Both settings are reached twice, so each is also checked when it follows its opposite.
    for (bool on : {false, true, false, true}) {
        EXPECT_TRUE(handle.setAudioEnabled(on));
        EXPECT_EQ(on, live->mediaRoom->state.audioEnabled);
    }
}

TEST_F(LiveHandleTest, DevicesCourseIdAndVipList)
{
    openRoom();
    struct Case
    {
        int device;
        bool on;
        bool result;
        const char* call;
    };
    // The microphone is uneven: it is opened through the live service but closed through the
    // room's media. Device 4 is unknown, so it returns false and records nothing.
    for (const Case& c :
         {Case{1, true, true, "media.openPlayer()"}, Case{1, false, true, "media.closePlayer()"},
          Case{2, true, true, "live.openMic()"}, Case{2, false, true, "media.closeMic()"},
          Case{3, true, true, "media.startAccompany()"}, Case{3, false, true, "media.stopAccompany()"},
          Case{4, true, false, nullptr}}) {
        j.clear();
        EXPECT_EQ(handle.setDevice(c.device, c.on), c.result) << c.device << c.on;
        // Only the first line is compared, so calls that follow it are left open.
        if (c.call)
            EXPECT_EQ(j.lines().front(), c.call);
        else
            EXPECT_TRUE(j.lines().empty());
    }

    auto item = std::make_shared<_YnLiveItem>();
    item->liveId = 11;
    item->realId = 900;
    item->type = 2;
    // The fake shares this item with the test, so the later change of type takes effect without
    // setting it again. The ids 11 and 900 differ to show which one was returned.
    live->item = item;
    EXPECT_EQ(handle.getLiveId(), 11);
    item->type = 4;  // an open class is known by its real id
    EXPECT_EQ(handle.getLiveId(), 900);

    live->teacherId = 31;
    j.clear();
    handle.requestVipList();
    // One call sends two requests for the same teacher, first with 1 and then with 0.
    EXPECT_EQ(j.lines(),
              (std::vector<std::string>{"live.requestVipList(31,1)", "live.requestVipList(31,0)"}));
    EXPECT_EQ(handle.getRewardTargetId(), 77);
    handle.doAction(5);
    handle.doAction(6);
    handle.doAction(7);
    // This looks at the last line only, so it depends on the order of the three actions above.
    EXPECT_EQ(j.lines().back(), "chat.sendReview()");
    EXPECT_TRUE(j.contains("live.openHyperLink()"));
}

TEST_F(LiveHandleTest, UniqueKeyIsTheUserIdFollowedByMilliseconds)
{
    const std::wstring key = handle.makeUniqueKey();
    const std::wstring id = std::to_wstring(CYnCurrentUser::instance().userId());
    // Milliseconds since 1970 have 13 digits at present, so a longer key has room for at least one
    // digit of the id. The test stops here otherwise, as substr or stoll below could throw on a
    // short key.
    ASSERT_GT(key.size(), 13u);
    EXPECT_EQ(key.substr(0, id.size()), id);
    const long long ms = std::stoll(key.substr(id.size()));
    // Read after the key was made, so it cannot be earlier than the key's time unless the system
    // clock is set back. The 5000 ms allow for a slow machine.
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    EXPECT_LE(now - ms, 5000);
    EXPECT_GE(now, ms);
}

}  // namespace
