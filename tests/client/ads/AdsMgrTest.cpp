// The ads manager: its rules for popup and treasure notices on scripted live
// states and recording windows, its start and stop against the stand-in's
// message server, and two users end to end (a treasure bob buries reaches
// alice's live window; a course start gives her popup with its picture).
#include <QJsonArray>
#include <atomic>
#include <thread>

#include "AdsTestKit.h"
#include "YnDbPeers.h"
#include "YnHttpResult.h"
#include "YnImgMgr.h"

namespace {

using namespace adstest;

constexpr int kAlice = 10001;
constexpr int kBob = 10002;

struct FetchLog
{
    // Guards asked; the fetcher and the test's final check both take it.
    std::mutex lock;
    // Address and owner of each request, in the order they were made.
    std::vector<std::pair<std::wstring, int>> asked;
};

// A picture fetcher that answers at once with a path named after the owner.
YnAdsImageFetcher recordingFetcher(const std::shared_ptr<FetchLog>& log)
{
    // The log is captured by value as a shared pointer, so it stays alive as long as any copy of
    // the fetcher does.
    return [log](const std::wstring& url, int owner,
                 const std::function<void(const std::shared_ptr<_YnImg>&)>& done) {
        {
            // The inner block releases the lock before done() runs. The mutex is not recursive, so
            // a callback that asked for another picture would otherwise deadlock.
            std::lock_guard<std::mutex> guard(log->lock);
            log->asked.emplace_back(url, owner);
        }
        auto image = std::make_shared<_YnImg>();
        image->localPath = L"/pictures/" + std::to_wstring(owner) + L".png";
        // Runs the callback before the fetcher returns, so the manager has to cope with a picture
        // that arrives during its own request.
        done(image);
    };
}

// The static cast relies on makePopupLiveRecord returning this class, which AdsChannelTest checks.
// The same holds for the treasure helper.
std::shared_ptr<_YnPopupLiveImpl> popup(int channelId)
{
    auto p = std::static_pointer_cast<_YnPopupLiveImpl>(makePopupLiveRecord(L""));
    p->setChannelId(channelId);
    p->setCourseName(L"课");
    p->setImageUrl(L"http://h/pic.png");
    return p;
}

std::shared_ptr<YNTeasureMsg> treasure(int courseId)
{
    auto t = std::static_pointer_cast<YNTeasureMsg>(makeTreasureRecord(L""));
    t->courseId = courseId;
    return t;
}

class AdsMgrRules : public ::testing::Test
{
protected:
    // Sets the current user locally, without the service. The rules compare this id with
    // livingTeacherId to tell a teacher from a student.
    void SetUp() override
    {
        auto login = std::make_shared<_YnUserLogin>();
        login->id = kAlice;
        CYnCurrentUser::instance().setLogin(login, true);
    }
    // Declared before the two windows because they are built with a reference to it and must be
    // destroyed first.
    lctest::Journal journal;
    PopupMainForm mainForm{journal};
    EventLiveForm liveForm{journal};
    std::shared_ptr<ScriptedLiveView> view = std::make_shared<ScriptedLiveView>();
    std::shared_ptr<FetchLog> fetches = std::make_shared<FetchLog>();
};

// Hands records straight to onAdsNotify on a manager that was never started, so the rules are
// tested apart from the connection.
TEST_F(AdsMgrRules, PopupAndTreasureRules)
{
    typedef IYnAdsLiveView::State State;
    State none;
    State student7;  // a student in room 7
    student7.liveId = 7;
    student7.openCourseType = 3;
    student7.chatOpen = true;
    student7.livingTeacherId = kBob;
    // Differs from student7 only in the teacher id, so a different result between the two comes
    // from that field alone.
    State teacher7 = student7;  // the living teacher of room 7
    teacher7.livingTeacherId = kAlice;
    State controlling = none;
    controlling.ownControl = true;
    // Open course type 2 is what makes the popup report an open managed room.
    State managed = student7;
    managed.openCourseType = 2;

    const struct
    {
        const char* name;
        State state;
        SharedYnBasePtr record;
        // Calls are joined with single spaces in the order they happened. Treasure 5 in room 7
        // reaches the student but not the teacher, who gets only treasure 7. Codes 70 and 57 on a
        // plain _YnBase give nothing, because the class must fit as well, while code 71 is passed
        // on as it is.
        const char* expect;  // the windows' journal, "" for nothing
        // A popup that is shown also asks once for the live list; a suppressed one does not.
        int listRequests;
        bool managedRoomOpen;
    } rows[] = {
        {"popup of the open course", student7, popup(7), "", 0, false},
        {"popup of none with no course open", none, popup(0), "", 0, false},
        {"popup with no course open", none, popup(3021), "main.showPopupLive(3021) main.closePopupLive(3021)",
         1, false},
        {"popup while in a managed room", managed, popup(3021),
         "main.showPopupLive(3021) main.closePopupLive(3021)", 1, true},
        {"popup while holding the live control", controlling, popup(3021), "", 0, false},
        {"treasure with no room open", none, treasure(5), "", 0, false},
        {"treasure of another room to a student", student7, treasure(5), "live.onLiveEvent(70)", 0, false},
        {"treasure of another room to its teacher", teacher7, treasure(5), "", 0, false},
        {"treasure of the teacher's own room", teacher7, treasure(7), "live.onLiveEvent(70)", 0, false},
        {"treasure code on another record", student7, std::make_shared<_YnBase>(70, 0), "", 0, false},
        {"popup code on another record", none, std::make_shared<_YnBase>(57, 0), "", 0, false},
        {"any other record", none, std::make_shared<_YnBase>(71, 0), "live.onLiveEvent(71)", 0, false},
    };
    for (const auto& row : rows) {
        journal.clear();
        view->set(row.state);
        CYnAdsMgr mgr(view, recordingFetcher(fetches));
        // The view is shared by all rows and its counter keeps growing, so only the difference
        // belongs to this row.
        const int before = view->listRequests();
        mgr.onAdsNotify(row.record, nullptr);
        // Lets work queued on the event loop run before the journal is read.
        lctest::pumpFor(50);
        std::string seen;
        for (const auto& line : journal.lines()) seen += (seen.empty() ? "" : " ") + line;
        EXPECT_EQ(seen, row.expect) << row.name;
        EXPECT_EQ(view->listRequests() - before, row.listRequests) << row.name;
        if (!mainForm.shown.empty()) {
            EXPECT_EQ(mainForm.shown.back()->isManagedRoomOpen(), row.managedRoomOpen) << row.name;
            // The path comes from the recording fetcher: owner 3021 gives /pictures/3021.png. It
            // is read from the popup handed over on closing, when the picture must be set.
            EXPECT_EQ(mainForm.closed.back()->getImagePath(), L"/pictures/3021.png") << row.name;
            // Without clearing, later rows that show nothing would be checked against this popup
            // again.
            mainForm.shown.clear();
            mainForm.closed.clear();
        }
    }
    std::lock_guard<std::mutex> guard(fetches->lock);
    // Two of the twelve rows show a popup, so a suppressed popup must not ask for a picture. The
    // channel id is passed as the owner.
    ASSERT_EQ(fetches->asked.size(), 2u);
    EXPECT_EQ(fetches->asked[0], std::make_pair(std::wstring(L"http://h/pic.png"), 3021));
}

// Unlike onAdsNotify, which handles records on an unstarted manager in the table above,
// onAdsRecord must drop them when the manager is not running. Code 71 is used because it would
// otherwise reach the live window in any state.
TEST_F(AdsMgrRules, RecordsReachTheWindowsOnlyWhileRunning)
{
    CYnAdsMgr mgr(view, recordingFetcher(fetches));
    mgr.stop();
    mgr.onAdsRecord(std::make_shared<_YnBase>(71, 0));
    lctest::pumpFor(100);
    EXPECT_TRUE(liveForm.events.empty());
}

// ---------------------------------------------------------------------------
// Against the stand-in

class AdsMgrService : public ::testing::Test
{
protected:
    // There are no windows in this fixture; tests that need one create it before the manager, so
    // that it outlives the manager.
    void SetUp() override
    {
        ASSERT_TRUE(service().isRunning()) << service().errorString().toStdString();
        ASSERT_TRUE(signIn(kAlice, home.path()));
    }
    lctest::TempHome home;
    lctest::Journal journal;
    std::shared_ptr<ScriptedLiveView> view = std::make_shared<ScriptedLiveView>();
    std::shared_ptr<FetchLog> fetches = std::make_shared<FetchLog>();
};

TEST_F(AdsMgrService, TwoStartsGiveOneConnectionAndStopLeavesNone)
{
    CYnAdsMgr mgr(view, recordingFetcher(fetches));
    mgr.start();
    mgr.start();
    ASSERT_TRUE(lctest::pumpUntil([] { return connectionsOf(kAlice) == 1; }, 10000));
    // The wait above may end on the first connection, so this gives a second one time to appear
    // before the count is checked again.
    lctest::pumpFor(500);
    EXPECT_EQ(connectionsOf(kAlice), 1);
    mgr.stop();
    EXPECT_FALSE(mgr.isRunning());
    EXPECT_TRUE(lctest::pumpUntil([] { return connectionsOf(kAlice) == 0; }, 10000));
}

// Stopping must also cancel a start that is scheduled but has not yet run, not just close an open
// connection.
TEST_F(AdsMgrService, SignOutOneSecondAfterSignInLeavesNone)
{
    CYnAdsMgr mgr(view, recordingFetcher(fetches));
    // The sign-in schedules the start; the sign-out comes first.
    mgr.scheduleStart(2000);
    lctest::pumpFor(1000);
    mgr.stop();
    // The start was due at 2000 ms and the stop came at about 1000, so this runs until about 3000,
    // well past the moment a leftover timer would fire.
    lctest::pumpFor(2000);
    EXPECT_FALSE(mgr.isRunning());
    EXPECT_EQ(connectionsOf(kAlice), 0);

    // A start that lands first, then the sign-out a second later.
    mgr.scheduleStart(0);
    // Even with a delay of 0 the start is waited for, with events pumped meanwhile, rather than
    // expected on return.
    ASSERT_TRUE(lctest::pumpUntil([&] { return mgr.isRunning(); }, 3000));
    lctest::pumpFor(1000);
    mgr.stop();
    EXPECT_TRUE(lctest::pumpUntil([] { return connectionsOf(kAlice) == 0; }, 10000));
}

TEST_F(AdsMgrService, StartAndStopFromTwoThreadsEndConsistent)
{
    CYnAdsMgr mgr(view, recordingFetcher(fetches));
    // Holds the starter thread back until this thread is ready, so the two loops are likely to
    // overlap.
    std::atomic<bool> go{false};
    std::thread starter([&] {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < 5; ++i) mgr.start();
    });
    go = true;
    for (int i = 0; i < 5; ++i) mgr.stop();
    starter.join();
    // The order of the racing calls is open, so the result is fixed only by a stop made after the
    // join. Before it, a late start could still open a connection.
    mgr.stop();
    EXPECT_FALSE(mgr.isRunning());
    EXPECT_TRUE(lctest::pumpUntil([] { return connectionsOf(kAlice) == 0; }, 10000));
}

// Bob buries a treasure in course 3021 while alice sits in it as a student;
// her live window gets the notice, she digs once, a second dig is refused
// with the service's text, and bob's list of diggers names her.
TEST_F(AdsMgrService, TreasureFromBobReachesAlice)
{
    EventLiveForm liveForm(journal);
    IYnAdsLiveView::State inRoom;
    // The same course as the treasure, with bob as its teacher, makes alice a student in the room,
    // so the rules let the notice through.
    inRoom.liveId = 3021;
    inRoom.openCourseType = 2;
    inRoom.chatOpen = true;
    inRoom.livingTeacherId = kBob;
    view->set(inRoom);
    CYnAdsMgr mgr(view, recordingFetcher(fetches));
    mgr.start();
    ASSERT_TRUE(lctest::pumpUntil([] { return connectionsOf(kAlice) == 1; }, 10000));

    // Bob acts through plain requests with his own cookie, so CYnHttpMgr stays signed in as alice
    // throughout.
    const QByteArray bob = cookieOf(kBob);
    ASSERT_FALSE(bob.isEmpty());
    const auto sent = http("POST", "/v2/new-live/send-treasure",
                           "amount=100&number=5&expire_duration=60&live_course_id=3021&signal=abc", bob);
    ASSERT_EQ(sent.first, 200);
    // The service has a status of its own in the body, so the HTTP code alone does not prove that
    // the treasure was accepted.
    ASSERT_TRUE(sent.second.contains("\"status\":200")) << sent.second.toStdString();
    ASSERT_TRUE(lctest::pumpUntil([&] { return !liveForm.events.empty(); }, 10000));
    auto notice = std::dynamic_pointer_cast<YNTeasureMsg>(liveForm.events.front());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->type, 70);
    EXPECT_EQ(notice->courseId, 3021);
    // Comes from expire_duration=60 in bob's request; the factory value of 30 would show that the
    // field was lost.
    EXPECT_EQ(notice->expireDuration, 60);
    EXPECT_EQ(notice->teacherUid, kBob);
    EXPECT_EQ(notice->signal, L"abc");
    // The service assigns the id. Both the factory's 0 and the -1 for a missing field would fail
    // here.
    EXPECT_GT(notice->treasureId, 0);

    // The draw opens for digging now rather than after its delay.
    http("POST", "/_test/treasure/shorten", R"({"course_id":3021,"delay":0})");
    // The callback writes to a local by reference, so this depends on request() calling it before
    // returning; if it has not run, the result is null.
    auto dig = [] {
        std::shared_ptr<_YnHttpResult> result;
        CYnHttpMgr::instance().request(eHttpApiDigTreasure, L"live_course_id=3021&user_id=10001", 0, false,
                                       false, [&](const std::shared_ptr<_YnHttpResult>& r) { result = r; });
        return result;
    };
    auto first = dig();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->code, 0);
    ASSERT_NE(first->data, nullptr);
    EXPECT_GT(first->data->value, 0);
    auto second = dig();
    ASSERT_NE(second, nullptr);
    // The refusal is an ordinary reply with code 3, and its data still carries the text to show.
    EXPECT_EQ(second->code, 3);
    ASSERT_NE(second->data, nullptr);
    EXPECT_EQ(second->data->text, L"本次宝藏您已经挖过了");

    const auto info = http("GET", "/v2/new-live/treasure-dig-info?live_course_id=3021", {}, bob);
    // A missing level in this chain gives an empty array, so a malformed reply fails on the size
    // check below.
    const QJsonArray diggers =
        QJsonDocument::fromJson(info.second).object().value("data").toObject().value("_items").toArray();
    // Exactly one entry also shows that the refused second dig was not recorded. It must hold
    // before the first element is read.
    ASSERT_EQ(diggers.size(), 1);
    EXPECT_EQ(diggers[0].toObject().value("user_id").toInt(), kAlice);
    mgr.stop();
}

// A course start announced by the service becomes alice's popup, with the
// picture the image manager fetched from the service's picture route.
TEST_F(AdsMgrService, CourseStartGivesAPopupWithItsPicture)
{
    PopupMainForm mainForm(journal);
    // The default state has no course open and no live control held, either of which can suppress
    // the popup.
    view->set(IYnAdsLiveView::State());
    CYnAdsMgr mgr(view);  // the program's image manager
    mgr.start();
    ASSERT_TRUE(lctest::pumpUntil([] { return connectionsOf(kAlice) == 1; }, 10000));
    const auto started = http("POST", "/_test/message/course-start", R"({"course_id":3021})");
    ASSERT_EQ(started.first, 200);
    // Waits for the close because it comes after the show and brings the finished picture. The
    // longer limit leaves time for a real download.
    ASSERT_TRUE(lctest::pumpUntil([&] { return !mainForm.closed.empty(); }, 15000)) << journal.text();
    ASSERT_FALSE(mainForm.shown.empty());
    // Index 0 means that showing the popup was the first call in the journal, so it did not wait
    // for the download.
    EXPECT_EQ(journal.indexOf("main.showPopupLive(3021)"), 0) << "shown before its picture is set";
    auto shown = mainForm.closed.front();
    EXPECT_EQ(shown->getChannelId(), 3021);
    EXPECT_FALSE(shown->getCourseName().empty());
    // Searches for the route only, since the host part of the address depends on where the service
    // runs.
    EXPECT_NE(shown->getImageUrl().find(L"/img/pic/course-3021.png"), std::wstring::npos);
    EXPECT_FALSE(shown->getImagePath().empty());
    // A path alone is not enough: the file has to exist as an image, not for instance as a saved
    // error page.
    EXPECT_TRUE(ynDbIsImageFile(shown->getImagePath()));
    EXPECT_EQ(view->listRequests(), 1);
    mgr.stop();
}

}  // namespace
