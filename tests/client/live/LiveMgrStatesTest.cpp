// The live manager's states: sign-in and sign-out, opening an open class or
// another course, the same or another course while one is open, a course
// that is in no group, entering by id (group 6), entering while a room is
// open, closing before the room information came back, the waits for the
// SDK's devices, and the page addresses by role.
#include "LiveMgrTestKit.h"

using namespace livemgr;

namespace {

// The match is on the whole line, and it runs on a copy of the journal's lines, so several checks
// can look at the same moment even if more is written afterwards.
bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST_F(LiveMgrTest, SignInLoadsTheGroupsAndSignOutClosesTheRoom)
{
    // The fixture's SetUp has already signed the user in, so the groups are there without a call
    // in this test. Group 6 is not among them, because it comes into being when an unlisted course
    // is entered.
    EXPECT_EQ(mgr->liveGroups().size(), 4u);
    ASSERT_NE(mgr->groupItems(2), nullptr);
    EXPECT_EQ(mgr->groupItems(6), nullptr);

    // The same user again changes nothing.
    journal.clear();
    mgr->setLoginUser(kMe);
    EXPECT_TRUE(journal.lines().empty()) << journal.text();

    mgr->startLiveList();
    EXPECT_TRUE(mgr->isRefreshRunning());
    // Groups 2 and 3 show a placeholder when empty, 1 and 4 nothing.
    EXPECT_TRUE(journal.contains("main.addLiveGroups(4)"));
    // The number after the colon is the item's live id, so the placeholder is an item whose id is
    // -1.
    EXPECT_TRUE(journal.contains("main.addLiveItem(2:-1)"));
    EXPECT_TRUE(journal.contains("main.addLiveItem(3:-1)"));
    // The two counts are added so that one check covers both groups: the sum can be 0 only if
    // neither group was given an item.
    EXPECT_EQ(journal.starting("main.addLiveItem(1").size() + journal.starting("main.addLiveItem(4").size(),
              0u);

    openRoom();
    ASSERT_NE(mgr->liveSdk(), nullptr);
    journal.clear();
    // User id 0 means signing out. With a room open this has to stop the media and the chat, drop
    // the item and empty the list, not merely end the refresh.
    mgr->setLoginUser(0);
    EXPECT_FALSE(mgr->isRefreshRunning());
    EXPECT_EQ(mgr->liveSdk(), nullptr);
    EXPECT_EQ(mgr->liveChat(), nullptr);
    EXPECT_EQ(mgr->liveItem(), nullptr);
    EXPECT_TRUE(journal.contains("main.clearLiveList()"));
    EXPECT_TRUE(journal.contains("media.stop()"));
    EXPECT_TRUE(journal.contains("chat.stop()"));
    EXPECT_TRUE(mgr->liveGroups().empty());
}

TEST_F(LiveMgrTest, OpenClassOpensAtOnceWithItsRole)
{
    // The signed-in user is put in the channel list, which is what leads to channelUser(1) and
    // role mode 1 below. The item already carries its room information, so no reply has to be
    // awaited.
    mgr->mergeLiveItems({openClass(8001, 501, {kMe})}, 4, true);
    ASSERT_TRUE(mgr->openLiveCourse(4, 8001));
    // Media first (entered at once), then the chat; the form is shown.
    const auto lines = journal.lines();
    // These three checks chain the order: the media object is made, told about the channel rights,
    // given command 11, and then the chat is made.
    EXPECT_LT(journal.indexOf("media.new(8001)"), journal.indexOf("media.channelUser(1)"));
    EXPECT_LT(journal.indexOf("media.channelUser(1)"), journal.indexOf("media.cmd(11)"));
    EXPECT_LT(journal.indexOf("media.cmd(11)"), journal.indexOf("chat.new(8001)"));
    // The copy was taken as soon as openLiveCourse returned and before any pumping, so these two
    // checks also prove that the window was filled and shown within the call itself.
    EXPECT_TRUE(contains(lines, "live.setRoomInfo(8001)"));
    EXPECT_TRUE(contains(lines, "live.showForm()"));
    EXPECT_EQ(mgr->getLiveId(), 501);  // an open class is known by its real id
    // The role mode needs the event loop to run. The requests below are checked without further
    // pumping, so they must have been made by the time the role mode is seen.
    ASSERT_TRUE(lctest::pumpUntil([&] { return journal.contains("live.setRoleMode(1)"); }));
    EXPECT_TRUE(journal.contains("fans.request()"));
    EXPECT_TRUE(journal.contains("chat.requestLatestVote()"));
    EXPECT_TRUE(journal.contains("media.loadShareSizes()"));
    EXPECT_FALSE(journal.contains("chat.requestLiveAds()"));
    // The room opened record is the manager's own: it never reaches the form.
    EXPECT_EQ(liveForm.count(eLiveEventRoomOpened), 0);
    EXPECT_TRUE(mgr->liveItem()->roomInfo->rewardEnable && mgr->liveItem()->roomInfo->giftType1);
}

TEST_F(LiveMgrTest, RoleModesByRoomInformation)
{
    // Each row places the signed-in user differently: in the channel list for mode 1, in the
    // normal list for mode 2, and in neither list for mode 0.
    const struct
    {
        std::vector<int> channel, normal;
        const char* mode;
    } rows[] = {{{kMe}, {}, "live.setRoleMode(1)"},
                {{10002}, {kMe}, "live.setRoleMode(2)"},
                {{10002}, {10003}, "live.setRoleMode(0)"}};
    int liveId = 8100;
    for (const auto& row : rows) {
        journal.clear();
        // The id is raised before use, so the rows run as courses 8101, 8102 and 8103 and none of
        // them meets an item that an earlier row put in the group.
        mgr->mergeLiveItems({openClass(++liveId, 600, row.channel, row.normal)}, 4, true);
        ASSERT_TRUE(mgr->openLiveCourse(4, liveId));
        EXPECT_TRUE(lctest::pumpUntil([&] { return journal.contains(row.mode); }))
            << row.mode << journal.text();
        // Without this the next row's course would be refused, since another course would still be
        // open.
        mgr->closeLiveCourse();
    }
}

TEST_F(LiveMgrTest, SameCourseShowsAndAnotherIsRefused)
{
    mgr->mergeLiveItems({openClass(8001, 501, {10002}), openClass(8002, 502, {10002})}, 4, true);
    ASSERT_TRUE(mgr->openLiveCourse(4, 8001));
    journal.clear();
    EXPECT_TRUE(mgr->openLiveCourse(4, 8001));
    // The whole journal is compared, so opening the same course again may show the window but may
    // not create a second media or chat object.
    EXPECT_EQ(journal.lines(), std::vector<std::string>{"live.showForm()"});
    journal.clear();
    EXPECT_FALSE(mgr->openLiveCourse(4, 8002));
    EXPECT_EQ(journal.lines(), std::vector<std::string>{"live.remindAlreadyOpened()"});
    // The refusal leaves the first room in place: the current item is still 8001, not the course
    // that was asked for.
    EXPECT_EQ(mgr->liveItem()->liveId, 8001);
}

TEST_F(LiveMgrTest, ACourseInNoGroupOrWithoutAWindowIsNotOpened)
{
    // Course 4242 was merged into no group, so the call fails before a media object is made and
    // the window is told to close.
    EXPECT_FALSE(mgr->openLiveCourse(2, 4242));
    EXPECT_TRUE(journal.contains("live.closeForm()"));
    EXPECT_EQ(mgr->liveSdk(), nullptr);
    EXPECT_FALSE(journal.contains("media.new(4242)"));

    journal.clear();
    // With the live window taken out of the registry the course itself can be found, so the
    // refusal comes from the missing window alone. The empty journal shows that no room object was
    // made first.
    unregisterForm(eIdLive);
    mgr->mergeLiveItems({openClass(8001, 501, {10002})}, 4, true);
    EXPECT_FALSE(mgr->openLiveCourse(4, 8001));
    EXPECT_TRUE(journal.lines().empty()) << journal.text();
    // The window is put back so that the fixture's teardown runs with the same registrations as in
    // the other tests.
    registerForm(eIdLive, &liveForm);
}

TEST_F(LiveMgrTest, EnteringAnUnlistedCourseMakesGroupSix)
{
    // Not an open class: the room information comes from the stand-in.
    mgr->enterLiveCourse(3021);
    // Group 6 and its item exist as soon as the call returns, before the reply. The same item is
    // read again at the end of the test, which shows that the reply fills it in place.
    auto six = mgr->groupItems(6);
    ASSERT_NE(six, nullptr);
    auto item = six->find(3021);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->status, 2);
    EXPECT_EQ(item->groupId, 6);
    EXPECT_TRUE(journal.contains("media.new(3021)"));
    EXPECT_FALSE(journal.contains("chat.new(3021)"));  // opening: waits for the room information
    ASSERT_TRUE(lctest::pumpUntil([&] { return journal.contains("chat.new(3021)"); }, 10000))
        << journal.text();
    // alice is one of the course's students: in neither list of the room's
    // people with rights, no channel rights, and she only watches.
    EXPECT_TRUE(journal.contains("media.channelUser(0)"));
    // The order differs from an open class. When the room information has to be fetched, command
    // 11 follows the chat, whereas an open class gets it before the chat exists.
    EXPECT_LT(journal.indexOf("chat.new(3021)"), journal.indexOf("media.cmd(11)"));
    ASSERT_TRUE(lctest::pumpUntil([&] { return journal.contains("live.setRoleMode(0)"); }));
    EXPECT_FALSE(journal.contains("live.setRoleMode(2)"));
    EXPECT_EQ(item->teacher, L"Bob Li");
    EXPECT_EQ(item->liveName, L"Bob的直播课");
    EXPECT_EQ(item->courseType, 'L');
    EXPECT_EQ(mgr->roomTeacherId(), 10002);
}

TEST_F(LiveMgrTest, AFailedOrUnreadableRoomInformationStillOpensTheRoom)
{
    // An unknown course, a reply that breaks off, a server error and a reply
    // of the wrong shape: no crash, the room opens without channel rights,
    // and nothing of the reply reaches the room.
    const struct
    {
        const char* fault;
    } rows[] = {
        {nullptr},
        {R"({"path":"/v2/new-live/live-info","kind":"broken"})"},
        {R"({"path":"/v2/new-live/live-info","kind":"status","status":500})"},
        {R"({"path":"/v2/new-live/live-info","kind":"body","body":"[{\"status\":0}]"})"},
        {R"({"path":"/v2/new-live/live-info","kind":"body","body":"{\"status\":\"x\",\"data\":[1,2]}"})"}};
    for (const auto& row : rows) {
        journal.clear();
        const int liveId = row.fault ? 3021 : 999999;
        // The fault has to be in place before the course is entered, because entering sends the
        // request.
        if (row.fault) http("POST", "/_test/fault", row.fault);
        mgr->enterLiveCourse(liveId);
        ASSERT_TRUE(lctest::pumpUntil(
            [&] { return journal.contains("chat.new(" + std::to_string(liveId) + ")"); }, 10000))
            << journal.text();
        EXPECT_TRUE(journal.contains("media.channelUser(0)")) << (row.fault ? row.fault : "unknown");
        EXPECT_TRUE(journal.contains("media.cmd(11)"));
        ASSERT_TRUE(lctest::pumpUntil([&] { return journal.contains("live.setRoleMode(0)"); }))
            << (row.fault ? row.fault : "unknown") << journal.text();
        // A null roomInfo and an empty teacher show that nothing was half filled from the reply,
        // even where part of it could be parsed.
        EXPECT_EQ(mgr->liveItem()->roomInfo, nullptr);
        EXPECT_EQ(mgr->liveItem()->teacher, L"");
        mgr->closeLiveCourse();
        http("DELETE", "/_test/fault");
    }
}

TEST_F(LiveMgrTest, ClosingBeforeTheRoomInformationCreatesNothing)
{
    // The reply is held back for 800 ms, which leaves time to close the room while the request is
    // still under way.
    http("POST", "/_test/fault", R"({"path":"/v2/new-live/live-info","kind":"slow","ms":800})");
    mgr->enterLiveCourse(3021);
    ASSERT_TRUE(journal.contains("media.new(3021)"));
    mgr->closeLiveCourse();
    // Closing stops the media object that exists.
    EXPECT_TRUE(journal.contains("media.stop()"));
    EXPECT_TRUE(journal.contains("live.hideForm()"));
    // Pumping for 1500 ms outlasts the 800 ms delay, so the late reply gets its chance to do harm.
    // Checking at once would prove nothing about it.
    lctest::pumpFor(1500);
    EXPECT_FALSE(journal.contains("chat.new(3021)")) << journal.text();
    EXPECT_FALSE(journal.contains("live.setRoleMode(2)"));
    EXPECT_EQ(mgr->liveChat(), nullptr);
    EXPECT_EQ(mgr->liveSdk(), nullptr);
}

TEST_F(LiveMgrTest, EnteringWhileARoomIsOpenClosesItAndOpensTheNewOneLater)
{
    openRoom(8001);
    // The real live window leaves the room when it closes.
    liveForm.onClose = [this] { mgr->closeLiveCourse(); };
    // The new course is listed in group 1, so it should be entered from there. The check of
    // groupId at the end tells this apart from an item made in group 6.
    mgr->mergeLiveItems({course(3021, 2)}, 1, true);
    journal.clear();
    mgr->enterLiveCourse(3021);
    EXPECT_TRUE(journal.contains("live.closeForm()"));
    EXPECT_TRUE(journal.contains("media.stop()"));
    // The old room is closed within the call, but the new one is put off: there is a pending open
    // and no media object until the event loop has run.
    EXPECT_FALSE(journal.contains("media.new(3021)"));
    EXPECT_TRUE(mgr->hasPendingOpen());
    ASSERT_TRUE(lctest::pumpUntil([&] { return journal.contains("media.new(3021)"); }, 5000));
    EXPECT_EQ(mgr->liveItem()->groupId, 1);
    // The hook calls into the manager, so it is removed before teardown signs the user out.
    liveForm.onClose = nullptr;
}

TEST_F(LiveMgrTest, SignOutCancelsTheDelayedEntry)
{
    openRoom(8001);
    mgr->mergeLiveItems({course(3021, 2)}, 1, true);
    mgr->enterLiveCourse(3021);  // the fake window does not close the room
    mgr->setLoginUser(0);
    EXPECT_FALSE(mgr->hasPendingOpen());
    // The event loop gets time to run before the absence is checked; an entry that was still
    // queued would otherwise go unnoticed.
    lctest::pumpFor(1500);
    EXPECT_FALSE(journal.contains("media.new(3021)"));
}

TEST_F(LiveMgrTest, DevicesNotReadyKeepOnePendingOpen)
{
    mgr->mergeLiveItems({openClass(8001, 501, {10002}), openClass(8002, 502, {10002})}, 4, true);
    // This is the answer FakeSdk::devicesReady gives, so both calls below are accepted and return
    // true although no room is made yet.
    sdk->ready = false;
    EXPECT_TRUE(mgr->openLiveCourse(4, 8001));
    EXPECT_TRUE(mgr->openLiveCourse(4, 8002));  // the latest wins
    EXPECT_TRUE(mgr->hasPendingOpen());
    // While the devices are not ready, waiting must not create a room of either course, hence the
    // check on the bare prefix.
    lctest::pumpFor(1300);
    EXPECT_EQ(journal.starting("media.new").size(), 0u);
    sdk->ready = true;
    ASSERT_TRUE(lctest::pumpUntil([&] { return journal.contains("media.new(8002)"); }, 3000));
    // Course 8002 took the place of 8001 in the single pending open, so 8001 must not follow once
    // the devices are ready.
    EXPECT_FALSE(journal.contains("media.new(8001)"));
    EXPECT_FALSE(mgr->hasPendingOpen());
}

TEST_F(LiveMgrTest, DevicesNeverReadyGiveUpWithAMessage)
{
    // The limit is cut to 1.5 seconds so that the test need not sit through the manager's own
    // setting.
    mgr->setOpenGiveUpMs(1500);
    mgr->mergeLiveItems({openClass(8001, 501, {10002})}, 4, true);
    sdk->ready = false;
    EXPECT_TRUE(mgr->openLiveCourse(4, 8001));
    ASSERT_TRUE(lctest::pumpUntil([&] { return !told.empty(); }, 5000));
    EXPECT_FALSE(mgr->hasPendingOpen());
    // The devices become ready after the manager has given up. The open must stay dropped, and the
    // user must have been told exactly once.
    sdk->ready = true;
    lctest::pumpFor(1200);
    EXPECT_FALSE(journal.contains("media.new(8001)"));
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(LiveMgrTest, SignOutCancelsTheDevicesWait)
{
    mgr->mergeLiveItems({openClass(8001, 501, {10002})}, 4, true);
    sdk->ready = false;
    EXPECT_TRUE(mgr->openLiveCourse(4, 8001));
    mgr->setLoginUser(0);
    sdk->ready = true;
    lctest::pumpFor(1300);
    EXPECT_FALSE(journal.contains("media.new(8001)"));
    // A wait ended by signing out is silent, unlike one that runs out of time.
    EXPECT_TRUE(told.empty());
}

TEST_F(LiveMgrTest, PageAddressesByRoleAndCourseKind)
{
    // Without an open room there is no course to build an address from, and the result is empty.
    EXPECT_EQ(mgr->getLiveViewUrl(), L"");
    EXPECT_EQ(mgr->getCoursewareUrl(), L"");
    // The page bases are read from the HTTP manager, so the checks below cover just the query part
    // that the live manager adds.
    const std::wstring view = CYnHttpMgr::instance().getPageUrl(eHttpUrlCourseView);
    const std::wstring ware = CYnHttpMgr::instance().getPageUrl(eHttpUrlCourseware);
    const std::wstring count = CYnHttpMgr::instance().getPageUrl(eHttpUrlTeacherCountClientData);

    // The room has live id 8001 and real id 501. The addresses below must carry 501, because an
    // open class is known by its real id.
    openRoom(8001);
    struct Row
    {
        int roleId;
        unsigned flags;
        bool spread;
    };
    // The role id or a flag can each bring in the user's id. Role 4 without flags expects
    // "?id=501&open=1&spread_id=10001", while role 0 without flags expects the same without the
    // last part.
    const Row rows[] = {{0, 0, false},   {4, 0, true},    {13, 0, true},   {6, 0, true}, {0, 0x100, true},
                        {0, 0x80, true}, {0, 0x40, true}, {7, 0x4, false}, {8, 0, false}};
    for (const Row& row : rows) {
        // The login changes while the same room stays open, so the address has to be built from
        // the current role on every call.
        CYnCurrentUser::instance().updateLogin([&](_YnUserLogin& u) {
            u.roleId = row.roleId;
            u.roleFlags = row.flags;
        });
        const std::wstring expected =
            view + L"?id=501&open=1" + (row.spread ? L"&spread_id=" + std::to_wstring(kMe) : L"");
        EXPECT_EQ(mgr->getLiveViewUrl(), expected) << row.roleId << " " << row.flags;
    }
    CYnCurrentUser::instance().updateLogin([](_YnUserLogin& u) {
        u.roleId = 0;
        u.roleFlags = 0;
    });
    EXPECT_EQ(mgr->getCoursewareUrl(), ware + L"?course_id=501");
    EXPECT_EQ(mgr->getTeacherCountUrl(), count + L"?id=501");

    mgr->closeLiveCourse();
    // This course is of type 2 and has no real id, so its addresses use the live id 3021 and leave
    // out the "open=1" part.
    mgr->mergeLiveItems({course(3021, 2)}, 1, true);
    ASSERT_TRUE(mgr->openLiveCourse(1, 3021));
    EXPECT_EQ(mgr->getLiveViewUrl(), view + L"?id=3021");
    EXPECT_EQ(mgr->getCoursewareUrl(), ware + L"?course_id=3021");
    EXPECT_EQ(mgr->getLiveName(), L"course 3021");
    EXPECT_TRUE(mgr->isManagedCourse());
}

TEST_F(LiveMgrTest, DevicesAndMicrophoneOfTheOpenRoom)
{
    EXPECT_EQ(mgr->getDeviceState(1032), 0);
    EXPECT_FALSE(mgr->openMic());
    openRoom(8001);
    // The 70 is the fixed volume FakeMedia reports for device 1032, so this shows that the
    // question is passed on to the media object.
    EXPECT_EQ(mgr->getDeviceState(1032), 70);
    mgr->setDeviceVolume(1033, 40);
    EXPECT_TRUE(journal.contains("media.setVolume(1033,40)"));
    // The microphone opens only for a speaking user who is not forbidden, or
    // for the holder of the live control.
    mgr->addUsers({user(kMe)});
    // The user is in the list but not speaking, so the microphone is refused. Speaking allows it,
    // a forbid takes it away again, and holding the live control allows it although the forbid
    // still stands.
    EXPECT_FALSE(mgr->openMic());
    mgr->setSpeaking(kMe, true);
    EXPECT_TRUE(mgr->openMic());
    mgr->setForbid(kMe, true);
    EXPECT_FALSE(mgr->openMic());
    mgr->setMyLiveControl(true);
    EXPECT_TRUE(mgr->openMic());
}

TEST_F(LiveMgrTest, TheConfiguredRoomOpensWithoutACourseList)
{
    CYnCfg::instance().file().write(CYnCfg::kSection, L"myRoomId", 777);
    // Naming the signed-in user as teacher is what gives the channel rights and role mode 1 below.
    CYnCfg::instance().file().write(CYnCfg::kSection, L"teacherId", kMe);
    journal.clear();
    ASSERT_TRUE(mgr->openConfiguredRoom());
    // The full list fixes both the calls and their order. The chat is made before command 11 here,
    // unlike for an open class.
    EXPECT_EQ(journal.lines(),
              (std::vector<std::string>{"media.new(777)", "media.channelUser(1)", "chat.new(777)",
                                        "media.cmd(11)", "live.setRoomInfo(777)", "live.showForm()"}));
    ASSERT_TRUE(lctest::pumpUntil([&] { return journal.contains("live.setRoleMode(1)"); }));
    // A second one is refused while the room is open.
    EXPECT_FALSE(mgr->openConfiguredRoom());
    EXPECT_TRUE(journal.contains("live.remindAlreadyOpened()"));
    // The configuration is a singleton, so the values are set to zero again to keep this room out
    // of later tests.
    CYnCfg::instance().file().write(CYnCfg::kSection, L"myRoomId", 0);
    CYnCfg::instance().file().write(CYnCfg::kSection, L"teacherId", 0);
}

TEST_F(LiveMgrTest, RefreshingACachedCourse)
{
    // The test keeps its own pointer to the cached item, so it can see that the refresh writes
    // into that object instead of replacing it.
    auto cached = course(3021, 2);
    mgr->mergeLiveItems({cached}, 1, true);
    auto fresh = course(3021, 2);
    fresh->groupId = 1;
    fresh->status = 3;
    fresh->liveName = L"renamed";
    fresh->teacher = L"not copied";
    // The status goes from 1 to 3 and the name is taken over, but the teacher stays empty: the
    // refresh copies chosen fields, not the whole item.
    mgr->refreshLiveItem(fresh);
    EXPECT_EQ(cached->status, 3);
    EXPECT_EQ(cached->liveName, L"renamed");
    EXPECT_EQ(cached->teacher, L"");
    mgr->refreshLiveItem(course(4040, 2));  // not cached: nothing
    EXPECT_EQ(mgr->groupItems(1)->find(4040), nullptr);
}
