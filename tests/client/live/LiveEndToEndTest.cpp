// End to end: alice, signed in at the stand-in, enters Bob's course through
// the live manager. The room's chat (our socket.io client) joins the
// stand-in's chat room, where three other members already are; the user
// map fills and empties as they come and go. A media object sends records
// and frames from a thread of its own. The main window and the live window
// get everything on the UI thread. Leaving sends the attendance beacon and
// leaves no room object, job, timer or thread behind.
#include <QDir>

#include "LiveMgrTestKit.h"
#include "SioTestChat.h"
#include "YnLiveChatImpl.h"

using namespace livemgr;

namespace {

int threadCount()
{
    return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

}  // namespace

TEST(LiveEndToEnd, AliceEntersBobsCourseWithThreeMembers)
{
    lctest::TempHome home;
    ASSERT_TRUE(service().isRunning()) << service().errorString().toStdString();
    ASSERT_TRUE(signIn(10001, home.path()));
    clearBeacons();

    // Three members of the course in its chat room.
    lctest::ServiceProcess members(lctest::sourceDir() + "/tests/client/live/chat_members.js",
                                   {QString::number(service().port()), "3021", "10003", "10005", "10006"});
    ASSERT_TRUE(members.isRunning()) << members.errorString().toStdString() << members.output().toStdString();
    auto tell = [&](const QString& what) { return rawHttp(members.port(), "GET", what).first == 200; };

    Journal journal;
    LiveForm liveForm(journal);
    MainForm mainForm(journal);
    auto sdk = std::make_shared<FakeSdk>(journal);
    auto mgr = std::make_unique<CYnLiveMgr>();
    std::shared_ptr<Probe> mediaProbe;
    FakeMedia* media = nullptr;
    YnLiveNeighbours n;
    n.media = [&](const SharedYnLiveItemPtr& item, const CYnLiveNotify::Receiver& r) -> IYnLiveRoomMedia* {
        mediaProbe = std::make_shared<Probe>();
        mediaProbe->receiver = r;
        media = new FakeMedia(journal, mediaProbe, item->liveId);
        return media;
    };
    n.chat = [](const SharedYnLiveItemPtr& item, const CYnLiveNotify::Receiver& r) -> IYnLiveRoomChat* {
        return new SioTestChat(item, r);
    };
    n.fansMedal = [&](const CYnLiveNotify::Receiver&) {
        return std::unique_ptr<IYnLiveFansMedal>(new FakeFans(journal));
    };
    n.sdk = sdk;
    mgr->setNeighbours(n);

    mgr->setLoginUser(10001);
    mgr->startLiveList();
    ASSERT_TRUE(
        lctest::pumpUntil([&] { return journal.contains("main.addLiveItems(2:3021 3022 3026)"); }, 15000))
        << journal.text();
    // The other lists and the channel picture have gone out and come back:
    // the threads counted include the HTTP manager's for them.
    ASSERT_TRUE(lctest::waitHttpIdle());
    const int threadsBefore = threadCount();

    mgr->enterLiveCourse(3021);
    ASSERT_EQ(media != nullptr, true);
    EXPECT_EQ(mgr->liveItem()->groupId, 2);
    // Everybody in the room, alice too, lands in the user map.
    ASSERT_TRUE(lctest::pumpUntil([&] { return mgr->size() == 4; }, 15000)) << mgr->size();
    for (int id : {10001, 10003, 10005, 10006}) EXPECT_NE(mgr->findUser(id), nullptr) << id;
    EXPECT_EQ(mgr->findUser(10006)->username, L"frank");
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventUsersOnline) >= 1; }));
    // A student: in neither of the room's lists, she watches.
    EXPECT_TRUE(journal.contains("live.setRoleMode(0)"));
    EXPECT_FALSE(journal.contains("live.setRoleMode(2)"));
    EXPECT_TRUE(journal.contains("media.channelUser(0)"));

    // One leaves, one comes back.
    ASSERT_TRUE(tell("/leave?uid=10006"));
    ASSERT_TRUE(lctest::pumpUntil([&] { return mgr->findUser(10006) == nullptr; }, 10000));
    EXPECT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventUsersOffline) == 1; }));
    ASSERT_TRUE(tell("/join?uid=10006"));
    ASSERT_TRUE(lctest::pumpUntil([&] { return mgr->findUser(10006) != nullptr; }, 10000));

    // The media object reports from its own thread: a member's audio, its
    // camera state and frames.
    media->runOnOwnThread([](Probe& p) {
        p.userMedia->setUserAudio(10003, true);
        p.send(makeLiveRecord(eLiveEventCameraState, 0));
        p.send(makeLiveRecord(eLiveEventMicOpened, 1));
        for (int i = 0; i < 10; ++i) p.frame(true, true, nullptr);
        p.frame(false, false, nullptr);
    });
    media->join();
    EXPECT_TRUE(mgr->hasAudioStream(10003));
    EXPECT_EQ(liveForm.frames(true), 10);
    EXPECT_EQ(liveForm.frames(false), 1);
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventMicOpened) == 1; }));
    EXPECT_EQ(liveForm.count(eLiveEventStreamStatus4), 1);
    EXPECT_EQ(liveForm.count(eLiveEventCameraState), 1);
    EXPECT_EQ(liveForm.offUi(), 0);

    // Leaving: the attendance beacon, and the room's objects go.
    mgr->closeLiveCourse();
    EXPECT_EQ(mgr->size(), 0u);
    ASSERT_TRUE(lctest::pumpUntil([&] { return SioTestChat::instances() == 0; }, 10000));
    EXPECT_EQ(FakeMedia::instances().load(), 0);
    EXPECT_EQ(mgr->liveChat(), nullptr);
    EXPECT_EQ(mgr->liveSdk(), nullptr);
    mgr->setLoginUser(0);
    EXPECT_FALSE(mgr->isRefreshRunning());
    EXPECT_FALSE(mgr->hasPendingOpen());
    EXPECT_TRUE(lctest::pumpUntil([&] { return mgr->pendingCount() == 0; }, 5000)) << mgr->pendingCount();
    EXPECT_TRUE(lctest::pumpUntil([&] { return threadCount() <= threadsBefore; }, 5000))
        << threadCount() << " threads, " << threadsBefore << " before";

    ASSERT_TRUE(lctest::pumpUntil([&] { return beacons().size() == 1; }, 10000));
    const QJsonObject beacon = beacons()[0].toObject();
    EXPECT_TRUE(beacon.value("accepted").toBool());
    EXPECT_EQ(beacon.value("query").toObject().value("et").toString(), "e");
    EXPECT_EQ(beacon.value("query").toObject().value("cid").toString(), "3021");
    EXPECT_EQ(beacon.value("query").toObject().value("sid").toString(), "9301");

    // Nothing of the closed room arrives any more.
    liveForm.clearEvents();
    ASSERT_TRUE(tell("/leave?uid=10003"));
    lctest::pumpFor(300);
    EXPECT_TRUE(liveForm.events().empty());
    mgr.reset();
}

// When a teacher takes the stage, a room shows his screen stream (record 7
// with 1035) only where the user pushes nothing herself; a user who pushes
// her camera or her screen keeps her own picture. The room's chat asks the
// live manager what the user's media pushes.
TEST(LiveEndToEnd, TheTeachersStreamIsShownOnlyWhereTheUserPushesNothing)
{
    lctest::TempHome home;
    ASSERT_TRUE(service().isRunning()) << service().errorString().toStdString();
    ASSERT_TRUE(signIn(10001, home.path()));
    http("POST", "/_test/chat/reset");

    Journal journal;
    LiveForm liveForm(journal);
    MainForm mainForm(journal);
    auto mgr = std::make_shared<CYnLiveMgr>();
    FakeMedia* media = nullptr;
    YnLiveNeighbours n;
    n.media = [&](const SharedYnLiveItemPtr& item, const CYnLiveNotify::Receiver& r) -> IYnLiveRoomMedia* {
        auto probe = std::make_shared<Probe>();
        probe->receiver = r;
        media = new FakeMedia(journal, probe, item->liveId);
        return media;
    };
    const std::weak_ptr<CYnLiveMgr> weak = mgr;
    n.chat = CYnLiveChatImpl::factory([weak] { return ynLiveChatRoomOf(weak); });
    n.fansMedal = [&](const CYnLiveNotify::Receiver&) {
        return std::unique_ptr<IYnLiveFansMedal>(new FakeFans(journal));
    };
    n.sdk = std::make_shared<FakeSdk>(journal);
    mgr->setNeighbours(n);
    mgr->setLoginUser(10001);
    mgr->startLiveList();
    ASSERT_TRUE(
        lctest::pumpUntil([&] { return journal.contains("main.addLiveItems(2:3021 3022 3026)"); }, 15000))
        << journal.text();
    mgr->enterLiveCourse(3021);
    ASSERT_NE(media, nullptr);
    ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventUsersOnline) >= 1; }, 20000));

    const auto push = [](const char* value) {
        const QByteArray body =
            QByteArray(R"({"room":"3021","event":"control","args":[{"action":"live","value":")") + value +
            R"(","uid":10002}]})";
        return http("POST", "/_test/chat/push", body).first == 200;
    };
    const auto teachersStream = [&](std::size_t from) {
        int n = 0;
        const auto all = liveForm.events();
        for (std::size_t i = from; i < all.size(); ++i)
            n += all[i]->type == eLiveEventStreamStatus1 && all[i]->value == eLiveEventMemberScreen;
        return n;
    };
    const struct
    {
        const char* pushes;
        bool camera, screen;
        int shown;
    } rows[] = {
        {"nothing", false, false, 1}, {"her camera", true, false, 0},     {"her screen", false, true, 0},
        {"both", true, true, 0},      {"nothing again", false, false, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.pushes);
        media->cameraOpen = r.camera;
        media->screenSharing = r.screen;
        const std::size_t from = liveForm.events().size();
        const int lives = liveForm.count(eLiveEventControlLive);
        ASSERT_TRUE(push("on"));
        // The stage's switch comes after the stream's state.
        ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventControlLive) > lives; }, 15000));
        EXPECT_EQ(teachersStream(from), r.shown);
        const int offs = liveForm.count(eLiveEventControlLive);
        ASSERT_TRUE(push("off"));
        ASSERT_TRUE(lctest::pumpUntil([&] { return liveForm.count(eLiveEventControlLive) > offs; }, 15000));
    }

    mgr->closeLiveCourse();
    mgr->setLoginUser(0);
    CYnLiveChatImpl::releasePending();
    mgr.reset();
}
