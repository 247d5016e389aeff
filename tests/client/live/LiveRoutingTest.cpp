// Record routing: what the manager does with each record on the producer's
// thread and on the UI thread, that the live form sees them only on the UI
// thread and in the producer's order, that records of the wrong class are
// dropped, and that a closed room's records never reach the next room.
#include <algorithm>

#include "LiveMgrTestKit.h"

using namespace livemgr;

namespace {

std::shared_ptr<_YnLiveChatGiftMessage> gift(int sender, int kind, int number)
{
    auto g = createLiveMessage<_YnLiveChatGiftMessage>(eLiveEventGift);
    g->userId = sender;
    g->giftType = kind;
    g->number = number;
    return g;
}

SharedYnBasePtr plain(int type, int value)
{
    return makeLiveRecord(type, value);
}

}  // namespace

TEST_F(LiveMgrTest, ProducerRecordsReachTheFormOnTheUiThreadInOrder)
{
    openRoom();
    liveForm.clearEvents();
    std::vector<SharedYnBasePtr> records;
    for (int i = 0; i < 200; ++i) records.push_back(plain(eLiveEventChatMessage, i));
    fromThread(chatProbe, records);
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventChatMessage) == 200; }));
    int expected = 0;
    for (const auto& e : liveForm.events())
        if (e->type == eLiveEventChatMessage) EXPECT_EQ(e->value, expected++);
    EXPECT_EQ(liveForm.offUi(), 0);
}

TEST_F(LiveMgrTest, ProducerThreadTable)
{
    openRoom();
    teacher = 10002;  // the chat knows the living teacher: online users are cached
    auto carol = user(10003);
    const struct Row
    {
        const char* name;
        SharedYnBasePtr record;
        std::function<bool()> applied;
        std::vector<int> reaching;  // codes the form gets for it (cached or consumed: none)
    } rows[] = {
        {"online users join the map",
         online({user(10001), carol}),
         [&] { return mgr->findUser(10003) == carol && mgr->size() == 2; },
         {eLiveEventUsersOnline}},
        {"a ban",
         control(eLiveEventForbidSpeak, 10003, true),
         [&] { return mgr->isForbid(10003); },
         {eLiveEventForbidSpeak}},
        {"a raised hand",
         control(eLiveEventHandsUp, 10003, true),
         [&] { return mgr->isHandsUp(10003); },
         {eLiveEventHandsUp}},
        {"a lowered hand",
         control(eLiveEventCancelHandsUp, 10003, false),
         [&] { return !mgr->isHandsUp(10003); },
         {eLiveEventCancelHandsUp}},
        {"speech allowed",
         control(eLiveEventAllowSpeak, 10003, true),
         [&] { return mgr->isSpeaking(10003); },
         {eLiveEventAllowSpeak}},
        {"hand-up control",
         control(eLiveEventControl, 10003, true),
         [&] { return mgr->roomHandsUpControl.load() && mgr->isHandsUpControl(10003); },
         {eLiveEventControl}},
        {"control got",
         plain(eLiveEventGotControl, 0),
         [&] { return mgr->myLiveControl.load() && mgr->roomLiveControl.load(); },
         {eLiveEventGotControl}},
        {"a user who left",
         [] {
             auto m = createLiveMessage<_YnLiveChatOfflineMessage>(eLiveEventUsersOffline);
             m->userIds = {10003};
             return SharedYnBasePtr(m);
         }(),
         [&] { return mgr->findUser(10003) == nullptr; },
         {eLiveEventUsersOffline}},
        {"a user list reset",
         plain(eLiveEventUserListReset, 0),
         [&] { return mgr->size() == 0 && !mgr->myLiveControl.load(); },
         {eLiveEventUserListReset}},
        {"an online record of another class is consumed",
         plain(eLiveEventUsersOnline, 0),
         [] { return true; },
         {}},
        {"a names change of somebody not in the room is consumed",
         online({user(10009)}, eLiveEventUsersUpdate),
         [] { return true; },
         {}},
    };
    for (const Row& row : rows) {
        liveForm.clearEvents();
        fromThread(chatProbe, {row.record, plain(eLiveEventChatMessage, 1)});
        ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventChatMessage) == 1; }))
            << row.name;
        EXPECT_TRUE(row.applied()) << row.name;
        std::vector<int> got = liveForm.types();
        got.pop_back();  // the marker
        EXPECT_EQ(got, row.reaching) << row.name;
    }
}

TEST_F(LiveMgrTest, NamesChangeCarriesTheRoomUser)
{
    openRoom();
    auto carol = user(10003);
    carol->name = L"Carol";
    mgr->addUsers({carol});
    auto changed = user(10003);
    changed->name = L"卡罗";
    fromThread(chatProbe, {online({changed}, eLiveEventUsersUpdate)});
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventUsersUpdate) == 1; }));
    auto update = std::dynamic_pointer_cast<_YnLiveChatOnlineMessage>(liveForm.last(eLiveEventUsersUpdate));
    ASSERT_EQ(update->users.size(), 1u);
    EXPECT_EQ(update->users[0], carol);
    EXPECT_EQ(carol->name, L"卡罗");

    // A profile change of the data handle goes the same way.
    auto profile = std::make_shared<_YnUser>();
    profile->id = 10003;
    profile->username = L"carol-new";
    static_cast<IYnLiveService&>(*mgr).updateUserInfo(profile);
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventUsersUpdate) == 2; }));
    EXPECT_EQ(carol->username, L"carol-new");
}

TEST_F(LiveMgrTest, OnlineUsersWaitForLastWeeksRankingEachOnce)
{
    openRoom(8001, {10002});
    liveForm.clearEvents();
    // No living teacher known yet: a refresh goes out at once before the list.
    fromThread(chatProbe, {online({user(10003)})});
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventUsersOnline) == 1; }));
    EXPECT_EQ(liveForm.types(), (std::vector<int>{eLiveEventUsersRefresh, eLiveEventUsersOnline}));

    teacher = 10002;
    liveForm.clearEvents();
    fromThread(chatProbe, {online({user(10005)}), online({user(10006), user(10005)})});
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventUsersOnline) == 2; }));
    EXPECT_EQ(liveForm.count(eLiveEventUsersRefresh), 0);
    EXPECT_EQ(mgr->onlineCacheUsers().size(), 2u);

    // Last week's ranking of the room's teacher, even without an own entry,
    // lets the cached users through, each once.
    mgr->requestVipList(true, 10002);
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventUsersRefresh) == 1; }, 10000));
    auto flushed = std::dynamic_pointer_cast<_YnLiveChatOnlineMessage>(liveForm.last(eLiveEventUsersRefresh));
    ASSERT_EQ(flushed->users.size(), 2u);
    EXPECT_EQ(flushed->users[0]->id, 10005);
    EXPECT_EQ(flushed->users[1]->id, 10006);
    EXPECT_TRUE(mgr->isOnlineFlushed());

    // After the flush every online list goes out as a refresh first. (The
    // ranking's avatars may still be arriving: their repaint can come in
    // between, on a slow machine.)
    liveForm.clearEvents();
    fromThread(chatProbe, {online({user(10007)})});
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventUsersOnline) == 1; }));
    std::vector<int> lists = liveForm.types();
    lists.erase(std::remove(lists.begin(), lists.end(), int(eLiveEventRepaintUsers)), lists.end());
    EXPECT_EQ(lists, (std::vector<int>{eLiveEventUsersRefresh, eLiveEventUsersOnline}));
}

TEST_F(LiveMgrTest, StreamRecordsAndPushAddresses)
{
    openRoom();
    liveForm.clearEvents();
    // The remote states (1038, 1040) are other members' videos.
    const struct
    {
        int type, value;
        bool roomLive;
        int derived, stream;
        bool member;
    } rows[] = {{eLiveEventCameraClosed, 0, false, eLiveEventStreamStatus4, 1034, false},
                {eLiveEventCameraClosed, 1, false, eLiveEventStreamStatus0, 1034, false},
                {eLiveEventCameraState, 0, false, eLiveEventStreamStatus4, 1034, true},
                {eLiveEventCameraState, 1, true, eLiveEventStreamStatus3, 1034, true},
                {eLiveEventCameraState, 1, false, eLiveEventStreamStatus0, 1034, true},
                {eLiveEventScreenDevice, 0, true, eLiveEventStreamStatus4, 1035, false},
                {eLiveEventScreenState, 2, false, eLiveEventStreamStatus0, 1035, true}};
    for (const auto& row : rows) {
        liveForm.clearEvents();
        mgr->roomLiveControl = row.roomLive;
        fromThread(mediaProbe, {plain(row.type, row.value)});
        ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.types().size() == 2; }));
        const auto events = liveForm.events();
        EXPECT_EQ(events[0]->type, row.derived);
        EXPECT_EQ(events[0]->value, row.stream);
        EXPECT_EQ(isMemberStream(events[0]), row.member) << row.type << " " << row.value;
        EXPECT_EQ(events[1]->type, row.type);
    }

    liveForm.clearEvents();
    auto stream = std::make_shared<_YnLiveSdkStream>();
    stream->type = eLiveEventPushStream;
    stream->kind = _YnLiveSdkStream::eKindCamera;
    stream->rtmpUrl = "rtmp://h/live?token";
    stream->hlsUrl = "http://h/x.m3u8";
    fromThread(mediaProbe, {stream, plain(eLiveEventChatMessage, 0)});
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventChatMessage) == 1; }));
    EXPECT_TRUE(journal.contains("chat.setPushStreamUrls(3,rtmp://h/live?token,http://h/x.m3u8,)"));
    EXPECT_EQ(liveForm.count(eLiveEventPushStream), 0);  // consumed
}

TEST_F(LiveMgrTest, UiThreadTableAndFailedCasts)
{
    openRoom();
    auto carol = user(10003);
    mgr->addUsers({user(kMe), carol});
    liveForm.clearEvents();

    // A medal worn by a room user marks the user; by the signed-in user it
    // asks for the own medals again.
    auto medals = createLiveMessage<YnFansMedalDataArray>(eLiveEventFansMedalWorn);
    auto medal = std::make_shared<YnFansMedalData>();
    medal->userId = 10003;
    medal->medalName = L"铁粉";
    medal->level = 4;
    medals->items.push_back(medal);
    auto mine = createLiveMessage<YnFansMedalDataArray>(eLiveEventFansMedalWorn);
    auto myMedal = std::make_shared<YnFansMedalData>(*medal);
    myMedal->userId = kMe;
    mine->items.push_back(myMedal);
    auto stranger = createLiveMessage<YnFansMedalDataArray>(eLiveEventFansMedalWorn);
    auto strangerMedal = std::make_shared<YnFansMedalData>(*medal);
    strangerMedal->userId = 404;
    stranger->items.push_back(strangerMedal);
    auto emptyMedals = createLiveMessage<YnFansMedalDataArray>(eLiveEventFansMedalWorn);

    auto badAds = createLiveMessage<YnLiveAdsDataWrap>(eLiveEventAds);
    badAds->items.push_back(std::make_shared<YnLiveAdsData>());
    auto goodAds = createLiveMessage<YnLiveAdsDataWrap>(eLiveEventAds);
    auto ad = std::make_shared<YnLiveAdsData>();
    ad->title = L"广告";
    goodAds->items.push_back(ad);
    auto failedAds = createLiveMessage<YnLiveAdsDataWrap>(eLiveEventAds);
    failedAds->code = -1;
    failedAds->items.push_back(std::make_shared<YnLiveAdsData>());

    journal.clear();
    fromThread(chatProbe,
               {medals, mine, stranger, emptyMedals, plain(eLiveEventFansMedalWorn, 0), badAds, goodAds,
                failedAds, plain(eLiveEventAds, 0), plain(eLiveEventGift, 0), plain(eLiveEventVipRanking, 0),
                plain(eLiveEventForbidSpeak, 0), plain(eLiveEventChatMessage, 9)});
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventChatMessage) == 1; }));
    EXPECT_EQ(carol->fanMedal, L"铁粉");
    EXPECT_EQ(carol->fanMedalLevel, 4);
    EXPECT_EQ(journal.count("fans.request()"), 1);
    const std::vector<SharedYnBasePtr> events = liveForm.events();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0], medals);
    EXPECT_EQ(events[1], mine);
    EXPECT_EQ(events[2], goodAds);
    EXPECT_EQ(events[3], failedAds);
    // A control record of the wrong class changes nothing and is left to
    // the window, which drops it.
    EXPECT_EQ(events[4]->type, eLiveEventForbidSpeak);
    EXPECT_EQ(events[5]->type, eLiveEventChatMessage);
}

TEST_F(LiveMgrTest, GiftsCountTowardsThisWeeksRankingAndAskForItOnce)
{
    openRoom(8001, {10002});
    teacher = 10002;
    // This week's ranking of Bob: erin 900, alice 450, frank 120.
    mgr->requestVipList(false, 10002);
    ASSERT_TRUE(lctest::pumpUntil([&] { return mgr->vipWeek().size() == 3; }, 10000));
    const auto week = mgr->vipWeek();
    EXPECT_EQ(week[0]->id, 10005);
    EXPECT_EQ(week[0]->vipColour, 0xFFB121FFu);
    EXPECT_EQ(week[1]->vipPlace, 2);
    // The ranking's avatars are fetched, then the views repaint once.
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventRepaintUsers) == 1; }, 10000));
    clearRequests();
    liveForm.clearEvents();

    // alice gives one big firework (200): 650 > erin's 900? no; a small
    // firework to frank (100): 220 > alice? no. Nobody climbs: no request.
    fromThread(chatProbe, {gift(10001, 3, 1), gift(10006, 2, 1)});
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventGift) == 2; }));
    EXPECT_EQ(week[1]->vipContribution, 650);
    EXPECT_EQ(week[1]->vipGiftCount, 1);
    EXPECT_EQ(week[2]->vipContribution, 220);
    EXPECT_EQ(liveForm.count(eLiveEventRepaintUsers), 2);

    // A burst of gifts from somebody not ranked: many asks, one request in
    // flight and one queued. The service holds the first ranking request
    // until the test lets it go, so that the burst comes while it is in
    // flight, however busy the machine.
    const char* const kRanking = "/v2/new-live/new-noble-list";
    http("POST", "/_test/fault", QByteArray(R"({"path":")") + kRanking + R"(","kind":"hold","times":1})");
    auto asked = [&] {
        const QJsonArray log =
            QJsonDocument::fromJson(http("GET", "/_test/requests").second.split('\n').first()).array();
        int n = 0;
        for (const auto& entry : log) n += entry.toObject().value("path").toString() == kRanking;
        return n;
    };
    // Lets the held request go, once the service holds it.
    auto release = [&] {
        return lctest::pumpUntil(
            [&] {
                return http("POST", "/_test/fault/release", QByteArray(R"({"path":")") + kRanking + "\"}")
                    .second.contains("\"released\":1");
            },
            30000);
    };
    fromThread(chatProbe, {gift(10003, 4, 1)});
    ASSERT_TRUE(lctest::pumpUntil([&] { return asked() == 1; }, 30000));
    std::vector<SharedYnBasePtr> burst;
    for (int i = 0; i < 19; ++i) burst.push_back(gift(10003, 4, 1));
    fromThread(chatProbe, burst);
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventGift) == 22; }, 30000));
    EXPECT_EQ(asked(), 1) << "the first is still in flight";
    ASSERT_TRUE(release());
    ASSERT_TRUE(lctest::pumpUntil([&] { return asked() == 2; }, 30000))
        << "the queued one follows its answer";
    // Its answer leaves nothing queued: no third request (given a moment to
    // come, as a third would come at once).
    lctest::pumpFor(1000);
    EXPECT_EQ(asked(), 2);
}

TEST_F(LiveMgrTest, ControlLiveWaitsForTheRoomAndBelongsToIt)
{
    openRoom();
    mgr->addUsers({user(kMe)});
    sdk->active = false;
    liveForm.clearEvents();
    fromThread(chatProbe, {control(eLiveEventControlLive, kMe, true)});
    lctest::pumpFor(300);
    EXPECT_EQ(liveForm.count(eLiveEventControlLive), 0);
    sdk->active = true;
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventControlLive) == 1; }, 5000));
    EXPECT_TRUE(mgr->myLiveControl.load());
    EXPECT_TRUE(journal.contains("media.cmd(17)"));

    // A retry of a closed room is dropped.
    sdk->active = false;
    fromThread(chatProbe, {control(eLiveEventControlLive, kMe, false)});
    mgr->closeLiveCourse();
    openRoom(8002);
    mgr->addUsers({user(kMe)});
    liveForm.clearEvents();
    sdk->active = true;
    lctest::pumpFor(2500);
    EXPECT_EQ(liveForm.count(eLiveEventControlLive), 0);
}

TEST_F(LiveMgrTest, AClosedRoomsRecordsAndFramesAreDropped)
{
    openRoom(8001);
    std::shared_ptr<Probe> oldChat = chatProbe;
    std::shared_ptr<Probe> oldMedia = mediaProbe;
    // Queued on the producer's thread, still on its way when the room closes.
    fromThread(oldChat, {online({user(10003)}), plain(eLiveEventChatMessage, 1)});
    mgr->closeLiveCourse();
    openRoom(8002);
    liveForm.clearEvents();
    // And sent after the room closed.
    fromThread(oldChat, {online({user(10005)}), plain(eLiveEventChatMessage, 2)});
    oldMedia->frame(true, false, nullptr);
    lctest::pumpFor(300);
    EXPECT_EQ(liveForm.count(eLiveEventChatMessage), 0);
    EXPECT_EQ(mgr->findUser(10003), nullptr);
    EXPECT_EQ(mgr->findUser(10005), nullptr);
    EXPECT_EQ(liveForm.frames(true), 0);

    // The open room's frames go to the form on the media's thread.
    std::thread([p = mediaProbe] {
        p->frame(true, false, nullptr);
        p->frame(true, true, nullptr);
        p->frame(false, true, nullptr);
    }).join();
    EXPECT_EQ(liveForm.frames(true), 2);
    EXPECT_EQ(liveForm.frames(false), 1);
    EXPECT_FALSE(liveForm.framesOnUi());
}

TEST_F(LiveMgrTest, RoomOpenedFollowUps)
{
    // The room's own treasure and the ads of an 'R' course.
    auto item = openClass(8001, 501, {10002}, {kMe});
    item->roomInfo->courseType = 'R';
    item->roomInfo->treasure->treasureId = 55;
    mgr->mergeLiveItems({item}, 4, true);
    ASSERT_TRUE(mgr->openLiveCourse(4, 8001));
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventTreasure) == 1; }));
    auto treasure = std::dynamic_pointer_cast<YNTeasureMsg>(liveForm.last(eLiveEventTreasure));
    ASSERT_NE(treasure, nullptr);
    EXPECT_EQ(treasure->courseId, 501);
    EXPECT_TRUE(journal.contains("chat.requestLiveAds()"));
    EXPECT_LT(journal.indexOf("fans.request()"), journal.indexOf("chat.requestLiveAds()"));
    EXPECT_LT(journal.indexOf("chat.requestLiveAds()"), journal.indexOf("chat.requestLatestVote()"));
    EXPECT_LT(journal.indexOf("chat.requestLatestVote()"), journal.indexOf("media.loadShareSizes()"));

    // The manager's own entry asks the chat too.
    journal.clear();
    mgr->requestLiveAds();
    EXPECT_EQ(journal.lines(), std::vector<std::string>{"chat.requestLiveAds()"});

    // The fan-medal service is not bound to a room.
    auto list = createLiveMessage<YnFansMedalDataArray>(eLiveEventFansMedals);
    std::thread([this, list] { fansReceiver(list); }).join();
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventFansMedals) == 1; }));
}
