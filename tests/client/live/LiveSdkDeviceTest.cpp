// The controller's devices (by stage, rights, sound switch and device lists),
// the sound switch reopening what was open, the settings' device switch, the
// share sizes on a real per-user database, the network statistics and the
// record road after stop.
#include "LiveSdkTestKit.h"
#include "YnDbShareSize.h"

using namespace livekit;
using namespace tencent::av;

namespace {

// Most expectations here are about which devices were switched and in what order, so the fixture
// reduces the test SDK's call log to its device calls and adds a short pause for work still under
// way.
class LiveSdkDevices : public LiveSdkTest
{
protected:
    // Cuts the 13 characters of "EnableDevice " off each matching call, so "EnableDevice
    // mic-builtin 1" becomes "mic-builtin 1": the device id, then 1 for open or 0 for close. It
    // covers the calls since the last ClearCalls.
    std::vector<std::string> enables()
    {
        std::vector<std::string> out;
        for (const auto& c : control().Calls())
            if (c.compare(0, 13, "EnableDevice ") == 0) out.push_back(c.substr(13));
        return out;
    }
    // Lets calls and records still under way arrive before a test clears the log or compares it.
    void settle() { lctest::pumpFor(80); }
};

}  // namespace

TEST_F(LiveSdkDevices, DevicesByStageSoundSwitchAndLists)
{
    // One row gives the situation, the four results, the device calls they cause and a line the
    // log must contain.
    struct Case
    {
        const char* name;
        bool onStage;
        bool soundOn;
        bool emptyLists;                      // no microphone and no camera
        bool mic, camera, accompany, player;  // results
        std::vector<std::string> opened;      // EnableDevice calls, in order
        const char* logged;
    };
    // A true result does not mean that a device was switched. With the sound off, openMic and
    // openPlayer return true but no microphone or speaker call follows, while the camera and the
    // accompaniment ignore the sound switch. The speaker is in no opened list, since it opened on
    // entry and asking again makes no second call.
    const std::vector<Case> cases = {
        {"audience", false, true, false, true, false, false, true, {"mic-builtin 1"}, "没有上台."},
        {"on stage",
         true,
         true,
         false,
         true,
         true,
         true,
         true,
         {"mic-builtin 1", "cam-integrated 1", "\\audio\\accompany 1"},
         "openCamera 成功"},
        {"sound off",
         true,
         false,
         false,
         true,
         true,
         true,
         true,
         {"cam-integrated 1", "\\audio\\accompany 1"},
         "openCamera 成功"},
        {"no microphone or camera",
         true,
         true,
         true,
         false,
         false,
         true,
         true,
         {"\\audio\\accompany 1"},
         "没有camera."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lists are emptied before entering because the entry already reads and reports them.
        if (c.emptyLists) {
            control().SetDevices(DEVICE_TYPE_MIC, {});
            control().SetDevices(DEVICE_TYPE_CAMERA, {});
        }
        enterRoom();
        if (c.onStage) goOnStage();
        // The speaker opened with the room; the sound switch closes it.
        if (!c.soundOn) controller->setAudioEnabled(false);
        settle();
        // Cleared only now, so that the speaker opening on entry and closing with the sound switch
        // do not count as calls of the row.
        control().ClearCalls();
        LogTap::get().mark();
        EXPECT_EQ(c.mic, controller->openMic());
        EXPECT_EQ(c.camera, controller->openCamera());
        EXPECT_EQ(c.accompany, controller->startAccompany(std::string(), std::string()));
        EXPECT_EQ(c.player, controller->openPlayer());
        // The audience's microphone opens only once its rights have come, after openMic has
        // returned, so the test waits for the expected number of calls. The pause that follows
        // gives a surplus call time to show up in the comparison.
        ASSERT_TRUE(lctest::pumpUntil([&] { return enables().size() >= c.opened.size(); }));
        settle();
        EXPECT_EQ(c.opened, enables());
        EXPECT_TRUE(logged(c.logged));
        const auto f = controller->flags();
        // The condition groups as (!onStage || soundOn) ? mic : false. In the "sound off" row that
        // is (false || false), so micOpen must be false although openMic returned true; the
        // request is held in micReopen instead, which the next check expects to be true.
        EXPECT_EQ(!c.onStage || c.soundOn ? c.mic : false, f.micOpen)
            << "the audience's opens with its rights";
        EXPECT_EQ(!c.soundOn && c.mic, f.micReopen);
        EXPECT_EQ(!c.soundOn, f.playerReopen);
        // The controller is closed before its manager is destroyed, and the test SDK is reset
        // before a new manager is made, so that emptied lists and stage rights do not carry over
        // into the next row.
        ASSERT_TRUE(closeController());
        mgr.reset();
        control().Reset();
        mgr = std::make_unique<CYnSdkMgr>(options);
        receiver.clear();
    }
    // With the lists empty nothing was reported for the failed opens, but
    // the entry said so.
}

TEST_F(LiveSdkDevices, EmptyListsAreReportedOnEntryAndOpenNothing)
{
    control().SetDevices(DEVICE_TYPE_MIC, {});
    enterRoom();
    // Compared with an entry that finds a microphone, 1041 and 1044 carry 1 instead of 0 and an
    // extra 1032:1 comes before 1033:0. The last two records are the same in both cases.
    EXPECT_EQ((std::vector<std::string>{"1049:0", "1041:1", "1042:0", "1043:0", "1044:1", "1032:1", "1033:0",
                                        "1046:0", "1032:1", "1046:1"}),
              receiver.texts(true));
    goOnStage();
    receiver.clear();
    LogTap::get().mark();
    // The user is on stage by now, so the empty list is what makes this fail and not missing
    // rights. The failure goes to the log alone.
    EXPECT_FALSE(controller->openMic());
    EXPECT_TRUE(logged("没有mic."));
    EXPECT_TRUE(receiver.texts().empty());
}

TEST_F(LiveSdkDevices, TheSoundSwitchReopensExactlyWhatWasOpen)
{
    enterRoom();
    goOnStage();
    struct Case
    {
        bool mic, player;
    };
    // All four combinations run in the same room, so each pass first puts both devices into its
    // own starting state instead of relying on what the pass before left.
    for (const Case& c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(std::to_string(c.mic) + std::to_string(c.player));
        if (c.mic) {
            ASSERT_TRUE(controller->openMic());
        } else {
            controller->closeMic();
        }
        if (c.player) {
            ASSERT_TRUE(controller->openPlayer());
        } else {
            controller->closePlayer();
        }
        settle();
        control().ClearCalls();
        controller->setAudioEnabled(false);
        // The speaker is switched before the microphone in both directions. For {true, true} the
        // calls are "spk-builtin 0", "mic-builtin 0" and then "spk-builtin 1", "mic-builtin 1";
        // for {false, false} both lists are empty. Nothing is pumped before the comparison, so the
        // switch has to make its calls before it returns.
        std::vector<std::string> closed;
        if (c.player) closed.push_back("spk-builtin 0");
        if (c.mic) closed.push_back("mic-builtin 0");
        EXPECT_EQ(closed, enables());
        control().ClearCalls();
        controller->setAudioEnabled(true);
        std::vector<std::string> opened;
        if (c.player) opened.push_back("spk-builtin 1");
        if (c.mic) opened.push_back("mic-builtin 1");
        EXPECT_EQ(opened, enables());
        EXPECT_EQ(c.mic, controller->flags().micOpen);
        EXPECT_EQ(c.player, controller->flags().playerOpen);
    }
    // With the sound off, a microphone asked for opens when it comes back,
    // unless it was closed in between.
    controller->closeMic();
    // The last pass left the speaker closed, so from here on the sound switch has only the
    // microphone to deal with.
    controller->setAudioEnabled(false);
    EXPECT_TRUE(controller->openMic());
    // Closing withdraws the request that openMic left waiting; otherwise the microphone would open
    // when the sound returns.
    controller->closeMic();
    settle();
    control().ClearCalls();
    controller->setAudioEnabled(true);
    EXPECT_TRUE(enables().empty());
    controller->setAudioEnabled(false);
    EXPECT_TRUE(controller->openMic());
    controller->setAudioEnabled(true);
    // The log was last cleared before the previous switch-on, so this also shows that switching
    // the sound off again closed nothing.
    EXPECT_EQ(std::vector<std::string>{"mic-builtin 1"}, enables());
}

TEST_F(LiveSdkDevices, OffStageTheMicrophoneWaitsForItsRightsAndGivesThemBack)
{
    signIn();
    open();
    // Outside a room the rights cannot even be asked for.
    EXPECT_FALSE(controller->openMic());
    post(eLiveSdkCmdEnterRoom);
    ASSERT_TRUE(waitRecord(eLiveEventRoomEntered, 0));
    control().ClearCalls();
    // True only means that the rights were asked for. The flag is read before any message is
    // pumped, so the microphone must still be closed at that point.
    EXPECT_TRUE(controller->openMic());
    EXPECT_FALSE(controller->flags().micOpen);
    ASSERT_TRUE(lctest::pumpUntil([&] { return controller->flags().micOpen; }));
    EXPECT_TRUE(controller->flags().rightsGranted);
    controller->closeMic();
    ASSERT_TRUE(lctest::pumpUntil([&] { return !controller->flags().rightsGranted; }));
    // One call asks for the rights and one gives them back, the latter with 171, the value the
    // room was entered with.
    EXPECT_EQ(2, countOf(control().Calls(), "ChangeAuthority"));
    EXPECT_EQ(1, countOf(control().Calls(), "ChangeAuthority 171"));

    // Refused rights: the microphone stays closed, with only a log line.
    control().SetStageMembers({"100"});
    LogTap::get().mark();
    receiver.clear();
    // The result is true here as well, because the refusal comes later. A caller learns the
    // outcome from micOpen, not from the return value.
    EXPECT_TRUE(controller->openMic());
    EXPECT_TRUE(logged("切换DC失败."));
    settle();
    EXPECT_FALSE(controller->flags().micOpen);
    EXPECT_TRUE(receiver.texts().empty());
}

// The live manager puts the user on stage and opens her microphone in one
// go (commands 17 and 15): the microphone waits for the stage's rights, and
// whatever takes the stage, the microphone or the room away before they come
// leaves it closed.
TEST_F(LiveSdkDevices, OnStageTheMicrophoneWaitsForTheStagesRights)
{
    // Each row interferes, or does not, between the two commands and the answer to the rights
    // request.
    struct Case
    {
        const char* name;
        std::vector<std::string> stage;  // who the room lets on stage
        std::function<void()> between;   // after 17 and 15, before the rights come
        // Has to become true only after the answer was dealt with, since checking earlier would
        // find the microphone closed in every row.
        std::function<bool()> settled;   // the rights' outcome has been handled
        bool opens;
    };
    const std::string me = std::to_string(kUserId);
    // The rows recognise the outcome by different signs. Leaving the stage ends with the
    // camera-list record at 1 and the rights gone, while a closed microphone still lets the
    // stage's rights arrive, which gives that record with 0. After the dropped room a new
    // eLiveEventRoomEntered must come too, so the rights are obtained again in the re-entered room
    // and still must not open the microphone.
    const std::vector<Case> cases = {
        {"the rights come", {"100", me}, [] {}, [&] { return controller->flags().micOpen; }, true},
        {"the stage is left", {"100", me}, [&] { post(eLiveSdkCmdLeaveStage); },
         [&] { return receiver.count(eLiveEventCameraListEmpty, 1) >= 1 && !controller->flags().rightsGranted; },
         false},
        {"the microphone is closed", {"100", me}, [&] { post(eLiveSdkCmdCloseMic); },
         [&] { return receiver.count(eLiveEventCameraListEmpty, 0) >= 1; }, false},
        {"the room is dropped", {"100", me},
         [&] { control().DropRoom(AV_ERR_CONNECTION_LOST, "network"); },
         [&] {
             return receiver.count(eLiveEventRoomEntered, 0) >= 1 &&
                    receiver.count(eLiveEventCameraListEmpty, 0) >= 1;
         },
         false},
        {"the rights are refused", {"100"}, [] {}, [&] { return !controller->flags().onStage; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enterRoom();
        control().SetStageMembers(c.stage);
        // Holding the answer back for 120 ms leaves time for between() to act while the request is
        // pending. Without the delay the rights could come first, and the row would test an
        // ordinary close.
        control().SetDelay("ChangeAuthority", 120);
        control().ClearCalls();
        LogTap::get().mark();
        // Removes the records of the first entry, so that the room-entered record awaited after a
        // drop can only come from the second one.
        receiver.clear();
        post(eLiveSdkCmdGoOnStage);
        post(eLiveSdkCmdOpenMic);
        c.between();
        ASSERT_TRUE(lctest::pumpUntil(c.settled, 20000)) << LogTap::get().since().toStdString();
        EXPECT_EQ(c.opens, controller->flags().micOpen);
        // The flag shows only the final state. The call count also catches a microphone that was
        // opened for a moment and closed again, or opened twice.
        EXPECT_EQ(c.opens ? 1 : 0, countOf(control().Calls(), "EnableDevice mic-builtin 1"));
        // Catches an open that was tried too early and failed, which neither the flag nor a
        // successful retry would reveal.
        EXPECT_FALSE(LogTap::get().since().contains("打开mic出错")) << LogTap::get().since().toStdString();
        ASSERT_TRUE(closeController());
        mgr.reset();
        control().Reset();
        mgr = std::make_unique<CYnSdkMgr>(options);
        receiver.clear();
    }
}

TEST_F(LiveSdkDevices, TheSettingsSwitchAnOpenDeviceAndKeepTheChoiceOfAClosedOne)
{
    enterRoom();
    EXPECT_FALSE(controller->openTestMic("mic-usb"));  // audience without rights
    EXPECT_FALSE(controller->openTestCamera("cam-usb"));
    goOnStage();
    ASSERT_TRUE(controller->openMic());
    settle();
    control().ClearCalls();
    // Open: the old device gives way to the new one, which stays open.
    EXPECT_TRUE(controller->openTestMic("mic-usb"));
    EXPECT_EQ((std::vector<std::string>{"mic-builtin 0", "mic-usb 1"}), enables());
    EXPECT_TRUE(controller->flags().micOpen);
    EXPECT_EQ("mic-usb", cfg->getMic().id);
    EXPECT_TRUE(controller->openTestMic("mic-usb"));  // already in use
    // Still the two calls of the first switch: asking for the device already in use neither closes
    // nor reopens it.
    EXPECT_EQ(2u, enables().size());
    EXPECT_TRUE(controller->openTestPlayer("spk-hdmi"));
    EXPECT_EQ("spk-hdmi 1", enables().back());
    // Closed: only the choice is kept, the camera opens on it later.
    control().ClearCalls();
    EXPECT_TRUE(controller->openTestCamera("cam-usb"));
    EXPECT_TRUE(enables().empty());
    EXPECT_EQ("cam-usb", cfg->getCamera().id);
    // No device is named here; the camera has to take the id that the settings stored while it was
    // closed.
    ASSERT_TRUE(controller->openCamera());
    EXPECT_EQ(std::vector<std::string>{"cam-usb 1"}, enables());
    // A device the SDK does not list: the choice stays, the switch fails.
    LogTap::get().mark();
    EXPECT_FALSE(controller->openTestCamera("cam-gone"));
    EXPECT_TRUE(logged("打开Camera出错"));
    // The choice is stored only for a device that is listed, so "cam-gone" must not replace the
    // camera in use.
    EXPECT_EQ("cam-usb", cfg->getCamera().id);
}

TEST_F(LiveSdkDevices, VolumesOfTheDevicesInUse)
{
    enterRoom();
    goOnStage();
    ASSERT_TRUE(controller->openMic());
    // Devices are named by event codes, and either an opened or a closed code will do. The
    // accompaniment keeps its volume although this test does not start it.
    for (int code : {eLiveEventMicOpened, eLiveEventPlayerOpened, eLiveEventAccompanyClosed}) {
        controller->setVolume(35, code);
        EXPECT_EQ(35, controller->getVolume(code)) << code;
    }
    // A screen code has no volume: setting it is ignored and reading it gives 0. The value 80
    // differs from 35 so that a write that went to the microphone by mistake would show.
    controller->setVolume(80, eLiveEventScreenState);
    EXPECT_EQ(0, controller->getVolume(eLiveEventScreenState));
    EXPECT_EQ(35, controller->getVolume(eLiveEventMicOpened));
}

TEST_F(LiveSdkDevices, ARemovedMicrophoneIsReportedAfterTheListsAreReadAgain)
{
    enterRoom();
    goOnStage();
    ASSERT_TRUE(controller->openMic());
    settle();
    // Entering reports the device lists as well, so those records are removed first; the single
    // list record counted at the end then belongs to the unplugging.
    receiver.clear();
    control().UnplugDevice("mic-builtin");
    ASSERT_TRUE(waitRecord(eLiveEventDeviceRemoved));
    auto removed = receiver.of<_YnLiveSdkDeviceDetect>(eLiveEventDeviceRemoved).front();
    EXPECT_EQ(eLiveEventMicOpened, removed->device);
    EXPECT_EQ(0, removed->present);
    // The microphone was open when it was pulled out, which is what inUse has to tell the
    // receiver.
    EXPECT_TRUE(removed->inUse);
    EXPECT_EQ(1u, cfg->getSdkConfig()->micList.size());
    // The lists were reported again before it (one microphone is left).
    EXPECT_EQ(1u, receiver.count(eLiveEventNoMicDevice, 0));
}

// ---------------------------------------------------------------------------

TEST_F(LiveSdkDevices, ShareSizesOnTheUsersDatabase)
{
    openUserDb();
    signIn();
    open();
    // Calling back() needs at least one record, and nothing is pumped between an operation and
    // this call, so the controller has to report before its method returns.
    const auto last = [&] { return receiver.of<YnLiveShareSizeOpt>(eLiveEventShareSizeList).back(); };
    const auto ids = [](const SharedYnLiveShareSizeOptPtr& opt) {
        std::vector<int> out;
        for (const auto& i : opt->items) out.push_back(i->id);
        return out;
    };
    controller->loadShareSizes();
    EXPECT_EQ(YnLiveShareSizeOpt::eList, last()->operation);
    EXPECT_TRUE(last()->items.empty());
    controller->addShareSize(1280, 720);
    EXPECT_EQ(YnLiveShareSizeOpt::eAdd, last()->operation);
    // Numbering starts at 100 in an empty table, and an add reports just the new item, not the
    // whole list.
    EXPECT_EQ(std::vector<int>{100}, ids(last()));
    EXPECT_EQ(720, last()->items[0]->height);

    // Stored 100 and 105: the next is 106; removed, 106 is given again.
    CYnDbShareSize().set(105, 800, 600);
    // Size 105 was written straight to the database, so the controller knows of it only after
    // loading again. The next id is the highest one plus 1, which gives 106 and leaves the gap
    // from 101 to 104 unused.
    controller->loadShareSizes();
    EXPECT_EQ((std::vector<int>{100, 105}), ids(last()));
    controller->addShareSize(1024, 768);
    EXPECT_EQ(std::vector<int>{106}, ids(last()));
    controller->removeShareSize(106);
    EXPECT_EQ(YnLiveShareSizeOpt::eRemove, last()->operation);
    EXPECT_EQ(std::vector<int>{106}, ids(last()));
    controller->addShareSize(640, 480);
    EXPECT_EQ(std::vector<int>{106}, ids(last()));
    controller->removeShareSize(999);  // unknown: still removed and reported
    EXPECT_EQ(std::vector<int>{999}, ids(last()));
    controller->loadShareSizes();
    EXPECT_EQ((std::vector<int>{100, 105, 106}), ids(last()));
    EXPECT_EQ(480, last()->items[2]->height);
    ASSERT_TRUE(closeController());

    // A new controller adding before it loaded reads the stored ids first and
    // overwrites none.
    receiver.clear();
    open();
    controller->addShareSize(1920, 1080);
    auto all = receiver.of<YnLiveShareSizeOpt>(eLiveEventShareSizeList);
    // The first record is the load that the add triggers, the second the add itself. With 100, 105
    // and 106 stored, the new id is 107; numbering from an empty list would give 100 and overwrite
    // the 1280 x 720 entry.
    ASSERT_EQ(2u, all.size());
    EXPECT_EQ(YnLiveShareSizeOpt::eList, all[0]->operation);
    EXPECT_EQ(std::vector<int>{107}, ids(all[1]));
    // The table is read directly below, so queued writes have to reach the database first.
    ASSERT_TRUE(CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20)));
    std::vector<SharedYnLiveShareSizeItemPtr> stored;
    CYnDbShareSize().getAll([&](const std::vector<SharedYnLiveShareSizeItemPtr>& list) { stored = list; });
    // The four are 100, 105, 106 and 107. Checking the first and the last shows that the oldest
    // entry survived and the newest was stored.
    ASSERT_EQ(4u, stored.size());
    EXPECT_EQ(1280, stored[0]->width);
    EXPECT_EQ(1080, stored[3]->height);
}

TEST_F(LiveSdkDevices, NetworkRatesAndQualities)
{
    enterRoom();
    struct Case
    {
        uint32_t send, recv;
        uint16_t up, down;
        std::wstring first, second;
        int firstQuality, secondQuality;
    };
    // Rates up to 1000 stay in Kbv/s, larger ones are divided by 1024: 1001 / 1024 is 0.98 after
    // rounding and 2048 / 1024 is 2.00. The values 0 and 2 give quality 1, while 3 and 5 give 0.
    for (const Case& c : {Case{0, 1000, 0, 2, L"0 Kbv/s", L"1000 Kbv/s", 1, 1},
                          Case{1001, 2048, 3, 5, L"0.98 Mbv/s", L"2.00 Mbv/s", 0, 0}}) {
        control().SetRoomStat(c.send, c.recv, c.up, c.down);
        // Counted before the command is posted, so that the wait ends with this row's record and
        // not with an earlier one.
        const size_t before = receiver.count(eLiveEventNetworkStat);
        post(eLiveSdkCmdNetworkStat);
        ASSERT_TRUE(waitRecord(eLiveEventNetworkStat, -999, before + 1));
        auto stat = receiver.of<_YnLiveSdkNetworkStat>(eLiveEventNetworkStat).back();
        EXPECT_EQ(c.first, stat->firstRate);
        EXPECT_EQ(c.second, stat->secondRate);
        EXPECT_EQ(c.firstQuality, stat->firstQuality);
        EXPECT_EQ(c.secondQuality, stat->secondQuality);
    }
    // Statistics the room cannot give: no record.
    control().SetResult("GetRoomStat", 1, -1);
    const size_t before = receiver.count(eLiveEventNetworkStat);
    post(eLiveSdkCmdNetworkStat);
    // A record that must not come can only be checked by giving it time to arrive.
    lctest::pumpFor(100);
    EXPECT_EQ(before, receiver.count(eLiveEventNetworkStat));
}

TEST_F(LiveSdkDevices, AfterStopNoRecordReachesTheReceiverButVideoIsStillRequested)
{
    control().SetMembers({{"100", false, false, false}});
    enterRoom();
    // The qualified name runs the base class's stop alone. Calling controller->stop() would also
    // leave the room and delete the controller, and the rest of the test needs it alive.
    controller->CYnLiveNotify::stop();  // silenced, not closed
    receiver.clear();
    control().ClearCalls();
    // Member 100 entered without any video; turning the camera on now must still make the
    // controller request the view.
    control().SetMemberMedia("100", VIDEO_SRC_CAMERA, true);
    ASSERT_TRUE(lctest::pumpUntil([&] { return countOf(control().Calls(), "RequestViewList 100:1") == 1; }));
    post(eLiveSdkCmdNetworkStat);
    lctest::pumpFor(100);
    EXPECT_TRUE(receiver.texts().empty());
    // The camera's state reaches the user list by a road of its own, which silencing the receiver
    // does not cut.
    EXPECT_TRUE(users.has("camera 100 1"));
}
