// The live manager against the stand-in over loopback: the course lists and
// their merge into the main window and the database, the rankings, treasure
// draws as teacher and student, the share link through the program's opener,
// the statistics beacons, and broken or unexpected ranking replies.
#include <QElapsedTimer>
#include <QUrlQuery>

#include "LiveMgrTestKit.h"
#include "YnDbLiveImpl.h"
#include "YnOpener.h"
#include "YnStartServices.h"

using namespace livemgr;

namespace {

std::vector<int> itemIds(int groupId)
{
    CYnDbWriteBackMgr::instance().flush();
    std::vector<std::shared_ptr<_YnLiveItem>> items;
    CYnDbLiveImpl().getItems(groupId, items);
    std::vector<int> ids;
    for (const auto& item : items) ids.push_back(item->liveId);
    std::sort(ids.begin(), ids.end());
    return ids;
}

QJsonArray requestsTo(const QString& path)
{
    QJsonArray out;
    for (const auto& entry :
         QJsonDocument::fromJson(http("GET", "/_test/requests").second.split('\n').first()).array())
        if (entry.toObject().value("path").toString() == path) out.append(entry);
    return out;
}

}  // namespace

TEST_F(LiveMgrTest, CourseListsFromTheService)
{
    mgr->startLiveList();
    ASSERT_TRUE(lctest::pumpUntil([&] { return journal.starting("main.addLiveItems(").size() >= 4; }, 15000))
        << journal.text();
    EXPECT_TRUE(journal.contains("main.addLiveItems(1:)"));
    EXPECT_TRUE(journal.contains("main.addLiveItems(2:3021 3022 3026)"));
    EXPECT_TRUE(journal.contains("main.addLiveItems(3:3024)"));
    EXPECT_TRUE(journal.contains("main.addLiveItems(4:8001)"));
    // The first reply replaces the group: cleared before it is filled.
    EXPECT_LT(journal.indexOf("main.clearLiveGroup(2)"),
              journal.indexOf("main.addLiveItems(2:3021 3022 3026)"));
    // The channel's picture is fetched, then the list repaints.
    ASSERT_TRUE(lctest::pumpUntil([&] { return journal.contains("main.doAction(14)"); }, 10000));
    auto channel = mgr->groupItems(4)->find(8001);
    ASSERT_NE(channel, nullptr);
    EXPECT_NE(channel->image, nullptr);
    EXPECT_EQ(channel->realId, 501);
    EXPECT_EQ(itemIds(2), (std::vector<int>{3021, 3022, 3026}));
    auto vip = mgr->groupItems(2)->find(3022);
    EXPECT_EQ(vip->courseType, 'V');
    EXPECT_EQ(vip->scheduleId, 9302);

    // alice leaves the VIP course: the refresh removes it from the window
    // and the database and counts the others as updated.
    http("POST", "/_test/live/room", R"({"courseId":3022,"set":{"students":[]}})");
    journal.clear();
    mgr->requestLiveLists(false);
    ASSERT_TRUE(lctest::pumpUntil([&] { return journal.contains("main.removeLiveItems(2:3022)"); }, 10000))
        << journal.text();
    EXPECT_TRUE(lctest::pumpUntil([&] { return journal.contains("main.updateLiveItems(2:3021 3026)"); }));
    EXPECT_FALSE(journal.contains("main.clearLiveGroup(2)"));
    EXPECT_EQ(itemIds(2), (std::vector<int>{3021, 3026}));
    EXPECT_EQ(mgr->groupItems(2)->find(3022), nullptr);

    // Nothing left: the group is cleared and shows its placeholder.
    http("POST", "/_test/live/room", R"({"courseId":3021,"set":{"students":[10003,10005,10006]}})");
    http("POST", "/_test/live/room", R"({"courseId":3026,"set":{"students":[10005]}})");
    journal.clear();
    mgr->requestVipLive(0);
    ASSERT_TRUE(lctest::pumpUntil([&] { return journal.contains("main.addLiveItem(2:-1)"); }, 10000))
        << journal.text();
    EXPECT_TRUE(journal.contains("main.clearLiveGroup(2)"));
    EXPECT_TRUE(itemIds(2).empty());

    http("POST", "/_test/live/room", R"({"courseId":3022,"set":{"students":[10001,10005]}})");
    http("POST", "/_test/live/room", R"({"courseId":3021,"set":{"students":[10001,10003,10005,10006]}})");
    http("POST", "/_test/live/room", R"({"courseId":3026,"set":{"students":[10001,10005]}})");
}

// A list that cannot be loaded keeps what the group holds, says so, and is
// asked for again, at growing intervals, until it answers; the answer ends
// the failure before it is merged, and nothing is asked after it.
TEST_F(LiveMgrTest, AFailedListSaysSoKeepsTheGroupAndIsAskedAgain)
{
    const char* const faults[] = {
        R"({"path":"/v2/new-live/list","kind":"status","status":503,"times":3})",
        R"({"path":"/v2/new-live/list","kind":"close","times":3})",
        R"({"path":"/v2/new-live/list","kind":"broken","times":3})",
    };
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        mgr->setLoginUser(0);
        ASSERT_TRUE(signIn(kMe, home.path()));
        mgr->setLoginUser(kMe);
        mgr->setListRetryMs(300);
        mgr->mergeLiveItems({course(3021, 2)}, 2, true);
        ASSERT_TRUE(lctest::pumpUntil([&] { return journal.contains("main.addLiveItems(2:3021)"); }));
        clearRequests();
        http("POST", "/_test/fault", fault);
        journal.clear();
        QElapsedTimer clock;
        clock.start();
        mgr->requestVipLive(0);

        ASSERT_TRUE(
            lctest::pumpUntil([&] { return journal.contains("main.setLiveGroupLoadFailed(2:1)"); }, 15000))
            << journal.text();
        EXPECT_NE(mgr->groupItems(2)->find(3021), nullptr);
        ASSERT_TRUE(
            lctest::pumpUntil([&] { return journal.contains("main.setLiveGroupLoadFailed(2:0)"); }, 20000))
            << journal.text();
        // A connection that the service closes may be tried once more by
        // the transfer itself, unseen: two or three failures, each waiting
        // twice as long as the one before (300, 600, 1200 ms).
        const size_t failures = journal.starting("main.setLiveGroupLoadFailed(2:1)").size();
        EXPECT_GE(failures, 2u) << journal.text();
        EXPECT_LE(failures, 3u) << journal.text();
        EXPECT_GE(clock.elapsed(), 300 * ((1 << failures) - 1));
        ASSERT_TRUE(
            lctest::pumpUntil([&] { return journal.contains("main.addLiveItems(2:3022 3026)"); }, 5000))
            << journal.text();
        EXPECT_LT(journal.indexOf("main.setLiveGroupLoadFailed(2:0)"),
                  journal.indexOf("main.addLiveItems(2:3022 3026)"));
        EXPECT_TRUE(journal.contains("main.updateLiveItems(2:3021)"));
        EXPECT_FALSE(journal.contains("main.clearLiveGroup(2)")) << "the cached course was never taken away";
        EXPECT_FALSE(journal.contains("main.removeLiveItems(2:3021)"));
        EXPECT_EQ(itemIds(2), (std::vector<int>{3021, 3022, 3026}));
        lctest::pumpFor(1500);
        EXPECT_EQ(requestsTo("/v2/new-live/list").size(), 4) << "no try after the answer";
        http("DELETE", "/_test/fault");
    }
}

// A sign-out (or another user) ends the tries of the list that failed.
TEST_F(LiveMgrTest, SignOutEndsTheTriesOfAFailedList)
{
    mgr->setListRetryMs(200);
    http("POST", "/_test/fault", R"({"path":"/v2/new-live/list","kind":"status","status":503,"times":100})");
    journal.clear();
    mgr->requestVipLive(0);
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return journal.starting("main.setLiveGroupLoadFailed(2:1)").size() >= 2; }, 15000))
        << journal.text();
    mgr->setLoginUser(0);
    lctest::pumpFor(300);
    clearRequests();
    lctest::pumpFor(2000);
    EXPECT_EQ(requestsTo("/v2/new-live/list").size(), 0);
    http("DELETE", "/_test/fault");
}

TEST_F(LiveMgrTest, RankingsOfTheRoomsTeacher)
{
    openRoom(8001, {10002});  // Bob's channel
    mgr->addUsers({user(kMe)});
    liveForm.clearEvents();
    mgr->requestTeacherVipLists();
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventVipRanking) == 2; }, 10000));
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventVipUpdate) == 2; }, 10000));
    EXPECT_EQ(liveForm.count(eLiveEventVipClear), 2);

    std::shared_ptr<_YnLiveChatOnlineMessage> last, week, ownLast;
    for (const auto& e : liveForm.events()) {
        auto m = std::dynamic_pointer_cast<_YnLiveChatOnlineMessage>(e);
        if (e->type == eLiveEventVipRanking) (e->value ? last : week) = m;
        if (e->type == eLiveEventVipUpdate && e->value) ownLast = m;
    }
    ASSERT_TRUE(last && week && ownLast);
    ASSERT_EQ(last->users.size(), 2u);
    EXPECT_EQ(last->users[0]->id, 10001);
    EXPECT_EQ(last->users[0]->vipContribution, 1200);
    // The rows and cards show the name the room knows the user by, as the
    // chat and the lists do; the account's name stays beside it.
    EXPECT_EQ(last->users[1]->name, L"卡罗");
    EXPECT_EQ(last->users[1]->nickname, L"carol");
    EXPECT_EQ(last->users[1]->vipColour, 0xFFFA6555u);
    ASSERT_EQ(ownLast->users.size(), 1u);
    EXPECT_EQ(ownLast->users[0]->sortKey, 1);
    EXPECT_EQ(mgr->vipLastWeek().size(), 2u);

    // A user who comes online later carries last week's figures.
    auto carol = user(10003);
    fromThread(chatProbe, {online({carol})});
    EXPECT_EQ(carol->vipPlace, 2);
    EXPECT_EQ(carol->vipContribution, 800);
}

TEST_F(LiveMgrTest, RankingPlacesAndAnUnrankedOwnEntry)
{
    openRoom(8001, {10002});
    mgr->addUsers({user(kMe)});
    liveForm.clearEvents();
    http(
        "POST", "/_test/fault",
        R"({"path":"/v2/new-live/new-noble-list","kind":"body","body":"{\"status\":200,\"data\":{\"_items\":[)"
        R"({\"user_id\":1,\"rank\":1,\"value\":8},{\"user_id\":2,\"rank\":2,\"value\":7},)"
        R"({\"user_id\":3,\"rank\":3,\"value\":6},{\"user_id\":10,\"rank\":10,\"value\":5},)"
        R"({\"user_id\":11,\"rank\":11,\"value\":4},{\"user_id\":20,\"rank\":20,\"value\":3},)"
        R"({\"user_id\":21,\"rank\":21,\"value\":2},{\"user_id\":99,\"rank\":0,\"value\":1}],)"
        R"(\"user\":{\"rank\":0,\"value\":5}}}"})");
    mgr->requestVipList(false, 10002);
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventVipUpdate) == 1; }, 10000));
    auto ranking = std::dynamic_pointer_cast<_YnLiveChatOnlineMessage>(liveForm.last(eLiveEventVipRanking));
    ASSERT_EQ(ranking->users.size(), 8u);
    const std::uint32_t colours[] = {0xFFB121FF, 0xFFFA6555, 0xFFF59B52, 0xFF31AFFF,
                                     0xFF22BF1F, 0xFF22BF1F, 0xFF575E65, 0xFF575E65};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(ranking->users[i]->vipColour, colours[i]) << i;
    auto own = std::dynamic_pointer_cast<_YnLiveChatOnlineMessage>(liveForm.last(eLiveEventVipUpdate));
    ASSERT_EQ(own->users.size(), 1u);
    EXPECT_EQ(own->users[0]->sortKey, 10000);
    EXPECT_EQ(own->users[0]->vipColour, 0xFF575E65u);
}

// A ranking that cannot be loaded is said to have failed (a clear with a
// code, never an empty ranking) and is asked for again until it answers;
// the answer clears and fills as ever. Closing the room ends the tries.
TEST_F(LiveMgrTest, ABrokenRankingSaysSoAndIsAskedAgain)
{
    openRoom(8001, {10002});
    mgr->setListRetryMs(200);
    const char* faults[] = {
        R"({"path":"/v2/new-live/new-noble-list","kind":"broken"})",
        R"({"path":"/v2/new-live/new-noble-list","kind":"status","status":500})",
        R"({"path":"/v2/new-live/new-noble-list","kind":"body","body":"[1,2,3]"})",
    };
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        liveForm.clearEvents();
        http("POST", "/_test/fault", fault);
        mgr->requestVipList(false, 10002);
        ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventVipRanking) == 1; }, 10000));
        const auto events = liveForm.events();
        std::vector<std::string> seen;
        for (const auto& e : events)
            if (e->type == eLiveEventVipClear || e->type == eLiveEventVipRanking)
                seen.push_back(std::to_string(e->type) + (e->code != 0 ? "!" : "") + "/" +
                               std::to_string(e->value));
        EXPECT_EQ(seen, (std::vector<std::string>{"66!/0", "66/0", "64/0"}));
        http("DELETE", "/_test/fault");
    }

    // A ranking that keeps failing is asked again at growing intervals
    // until the room closes.
    http("POST", "/_test/fault",
         R"({"path":"/v2/new-live/new-noble-list","kind":"status","status":503,"times":100})");
    liveForm.clearEvents();
    mgr->requestVipList(false, 10002);
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventVipClear) >= 2; }, 10000));
    EXPECT_EQ(liveForm.count(eLiveEventVipRanking), 0);
    mgr->closeLiveCourse();
    lctest::pumpFor(300);
    clearRequests();
    lctest::pumpFor(2000);
    EXPECT_EQ(requestsTo("/v2/new-live/new-noble-list").size(), 0);
    http("DELETE", "/_test/fault");
}

TEST_F(LiveMgrTest, TreasureAsTeacherAndStudent)
{
    // Bob, the course's teacher and the room's living teacher.
    ASSERT_TRUE(signIn(10002, home.path()));
    mgr->setLoginUser(10002);
    mgr->mergeLiveItems({course(3021, 2)}, 1, true);
    ASSERT_TRUE(mgr->openLiveCourse(1, 3021));
    ASSERT_TRUE(lctest::pumpUntil([&] { return journal.contains("chat.new(3021)"); }, 10000));
    teacher = 10002;
    clearRequests();

    // The teacher's dig shows the draw's details.
    mgr->digTreasure();
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventTreasureInfo) == 1; }, 10000));
    auto info = std::dynamic_pointer_cast<YNUserDigInfo>(liveForm.last(eLiveEventTreasureInfo));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->code, 0);
    EXPECT_EQ(info->restCount, 0);
    EXPECT_TRUE(requestsTo("/v2/new-live/dig-treasure").isEmpty());

    auto draw = std::make_shared<YnTreasureSend>();
    draw->amount = 100;
    draw->number = 5;
    draw->expireDuration = 60;
    draw->signal = L"宝藏&x=1";
    mgr->sendTreasure(draw);
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventTreasureSent) == 1; }, 10000));
    EXPECT_EQ(liveForm.last(eLiveEventTreasureSent)->code, 0);
    EXPECT_EQ(draw->liveCourseId, 3021);
    const QString body = requestsTo("/v2/new-live/send-treasure").first().toObject().value("body").toString();
    EXPECT_TRUE(body.contains("signal=%E5%AE%9D%E8%97%8F%26x%3D1")) << body.toStdString();

    // A second draw while one runs: refused with 409, and the details come.
    mgr->sendTreasure(draw);
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventTreasureSent) == 2; }, 10000));
    EXPECT_EQ(liveForm.last(eLiveEventTreasureSent)->code, 409);
    EXPECT_EQ(liveForm.last(eLiveEventTreasureSent)->text, L"已有宝藏正在进行");
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventTreasureInfo) == 2; }, 10000));
    EXPECT_EQ(std::dynamic_pointer_cast<YNUserDigInfo>(liveForm.last(eLiveEventTreasureInfo))->restCount, 5);
    mgr->closeLiveCourse();

    // alice, a student, digs once.
    ASSERT_TRUE(signIn(kMe, home.path()));
    mgr->setLoginUser(kMe);
    mgr->mergeLiveItems({course(3021, 2)}, 1, true);
    journal.clear();
    ASSERT_TRUE(mgr->openLiveCourse(1, 3021));
    ASSERT_TRUE(lctest::pumpUntil([&] { return journal.contains("chat.new(3021)"); }, 10000));
    liveForm.clearEvents();
    // The draw opens for digging now rather than after its delay.
    http("POST", "/_test/treasure/shorten", R"({"course_id":3021,"delay":0})");
    mgr->digTreasure();
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventTreasureDug) == 1; }, 10000));
    mgr->digTreasure();
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventTreasureDug) == 2; }, 10000));
    const auto events = liveForm.events();
    std::vector<SharedYnBasePtr> digs;
    for (const auto& e : events)
        if (e->type == eLiveEventTreasureDug) digs.push_back(e);
    EXPECT_EQ(digs[0]->code, 0);
    // 100 points split at random over 5 treasures of at least one each.
    EXPECT_GE(digs[0]->value, 1);
    EXPECT_LE(digs[0]->value, 96);
    EXPECT_EQ(digs[1]->code, 403);
    EXPECT_EQ(digs[1]->text, L"本次宝藏您已经挖过了");
    // A student may neither bury nor read the details.
    mgr->sendTreasure(draw);
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventTreasureSent) == 1; }, 10000));
    EXPECT_EQ(liveForm.last(eLiveEventTreasureSent)->code, 403);
    EXPECT_EQ(liveForm.last(eLiveEventTreasureSent)->text, L"只有本课程的老师可以发宝藏");
    mgr->digTreasureInfo();  // not the living teacher: nothing is asked
    lctest::pumpFor(300);
    EXPECT_EQ(liveForm.count(eLiveEventTreasureInfo), 0);
}

TEST_F(LiveMgrTest, ShareLinkThroughTheSessionPage)
{
    std::vector<QUrl> opened;
    ynSetUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    neighbours.openShareLink = ynStartLiveNeighbours().openShareLink;
    mgr->setNeighbours(neighbours);
    mgr->mergeLiveItems({course(3021, 2)}, 1, true);
    ASSERT_TRUE(mgr->openLiveCourse(1, 3021));
    mgr->openHyperLink();
    ASSERT_TRUE(lctest::pumpUntil([&] { return opened.size() == 1; }, 10000));
    const QUrl page = opened[0];
    EXPECT_EQ(page.path(), "/v2/session/verify-cookies");
    const QUrlQuery query(page);
    EXPECT_EQ(query.queryItemValue("cookies").toStdWString(), CYnHttpMgr::instance().getToken());
    const QString target =
        QUrl::fromPercentEncoding(query.queryItemValue("url", QUrl::FullyEncoded).toLatin1());
    EXPECT_EQ(target, service().httpUrl() + "/course/share/3021");
    // The service takes the session and redirects to its own page.
    const auto reply = http("GET", page.toString(QUrl::FullyEncoded).mid(service().httpUrl().size()));
    EXPECT_EQ(reply.first, 302);
    EXPECT_TRUE(reply.second.endsWith(target.toUtf8())) << reply.second.toStdString();

    // Another course is no share link for alice: nothing opens.
    mgr->closeLiveCourse();
    mgr->enterLiveCourse(999999);
    ASSERT_TRUE(lctest::pumpUntil([&] { return journal.contains("chat.new(999999)"); }, 10000));
    mgr->openHyperLink();
    lctest::pumpFor(600);
    EXPECT_EQ(opened.size(), 1u);
    ynSetUrlOpener(nullptr);
}

TEST_F(LiveMgrTest, BeaconsAsTheServiceReceivesThem)
{
    // An open class sends none.
    openRoom(8001);
    clearBeacons();
    mgr->closeLiveCourse();
    lctest::pumpFor(500);
    EXPECT_TRUE(beacons().isEmpty());

    // A course the signed-in user attends, here as the living teacher too.
    auto item = course(3021, 2);
    item->scheduleId = 9301;
    mgr->mergeLiveItems({item}, 1, true);
    ASSERT_TRUE(mgr->openLiveCourse(1, 3021));
    ASSERT_TRUE(lctest::pumpUntil([&] { return journal.contains("chat.new(3021)"); }, 10000));
    teacher = kMe;
    const qint64 opened = mgr->openTime();
    mgr->closeLiveCourse();
    ASSERT_TRUE(lctest::pumpUntil([&] { return beacons().size() == 2; }, 10000));
    QJsonObject leave, attend;
    for (const auto& b : beacons()) {
        const QJsonObject o = b.toObject();
        EXPECT_TRUE(o.value("accepted").toBool()) << QJsonDocument(o).toJson().toStdString();
        EXPECT_TRUE(o.value("query").toObject().value("shMatches").toBool());
        (o.value("query").toObject().value("et").toString() == "le" ? leave : attend) =
            o.value("query").toObject();
    }
    EXPECT_EQ(leave.value("tid").toString(), "10001");
    EXPECT_EQ(leave.value("cid").toString(), "3021");
    EXPECT_EQ(leave.value("sid").toString(), "9301");
    EXPECT_EQ(attend.value("uid").toString(), "10001");
    EXPECT_EQ(attend.value("bt").toString().toLongLong(), opened);
    EXPECT_GE(attend.value("nt").toString().toLongLong(), opened);
    EXPECT_EQ(attend.value("tp").toString(), "L");

    // Signing out closes the room: the attendance still names the user.
    teacher = 0;
    ASSERT_TRUE(mgr->openLiveCourse(1, 3021));
    clearBeacons();
    mgr->setLoginUser(0);
    ASSERT_TRUE(lctest::pumpUntil([&] { return beacons().size() == 1; }, 10000));
    EXPECT_TRUE(beacons()[0].toObject().value("accepted").toBool());
    EXPECT_EQ(beacons()[0].toObject().value("query").toObject().value("uid").toString(), "10001");
}
