// The main window's course lists fed by the real live manager from the
// stand-in service: alice's lists from the cache at once, then the service's
// reply in their place; a change made at the service appears after "刷新"
// (the course menu, through the real main handle); a refused session (401)
// keeps the courses, says the lists could not be loaded and is logged; a
// list that fails (an error status, a reset, a reply over the size cap, one
// cut by the time-out) never reads "no course", and shows once the service
// answers, asked for again on a timer or with the row's link.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPushButton>

#include "CapturedOutput.h"
#include "MainWindowTestUtil.h"
#include "ServiceProcess.h"
#include "StandInHttp.h"
#include "StandInSession.h"
#include "TestEnv.h"
#include "YnAvatarPaint.h"
#include "YnControls.h"
#include "YnCurrentUser.h"
#include "YnDbLiveImpl.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"
#include "YnFormRegistry.h"
#include "YnHttpMgr.h"
#include "YnHttpParams.h"
#include "YnLiveMgr.h"
#include "YnMainContactTreeView.h"
#include "YnMainForm.h"
#include "YnMainFormUi.h"
#include "YnMainHandle.h"
#include "YnMainPainters.h"
#include "YnMainSearchTreeView.h"
#include "YnServices.h"

using namespace mwtest;

namespace {

constexpr int kAlice = 10001;

lctest::ServiceProcess& service()
{
    return lctest::sharedStandIn(
        {"--seed", lctest::sourceDir() + "/tests/client/ui/main/data/course-seed.json"});
}

int post(const QString& path, const QByteArray& body)
{
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(service().httpUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = net.post(request, body);
    lctest::pumpUntil([reply] { return reply->isFinished(); }, 15000);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

class MainService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service().isRunning()) << service().errorString().toStdString();
        ASSERT_EQ(CYnHttpMgr::instance().request(eHttpApiSession, ynHttpParams(L"uid=%d", kAlice).c_str(), 0,
                                                 false, false, nullptr),
                  0);
        auto me = std::make_shared<_YnUserLogin>();
        me->id = kAlice;
        CYnCurrentUser::instance().setLogin(me, true);
        setClientOnlineProvider([] { return true; });
        CYnDbMgr::instance().openUserDbAt(0, std::wstring());
        CYnDbMgr::instance().openUserDbAt(kAlice, (home.path() + "/db/").toStdWString());
        CYnDbWriteBackMgr::instance().flush();

        // Last run's list, in the cache.
        auto cached = course(4999, 2, L"上次的缓存课", 2);
        CYnDbLiveImpl().setItems(2, {cached});
        CYnDbWriteBackMgr::instance().flush();

        // Today's class period for the course that is not streaming.
        const qint64 today = QDateTime(QDate::currentDate(), QTime(19, 30)).toSecsSinceEpoch();
        post("/_test/live/room", QString(R"({"courseId":4003,"set":{"start_time":%1,"end_time":%2}})")
                                     .arg(today)
                                     .arg(today + 5400)
                                     .toUtf8());

        registerHandle(eIdMain, &handle);
        live = std::make_shared<CYnLiveMgr>();
        ynInstallLiveService(live);
        live->setLoginUser(kAlice);
        form = new CYnMainForm;
        form->resize(312, 900);
        ui = form->ui();
    }
    void TearDown() override
    {
        delete form;
        live->setLoginUser(0);
        lctest::pumpFor(20);
        ynInstallLiveService(nullptr);
        live.reset();
        unregisterHandle(eIdMain);
        setClientOnlineProvider(nullptr);
        CYnDbWriteBackMgr::instance().flush();
        CYnDbMgr::instance().openUserDbAt(0, std::wstring());
    }

    QStringList courses() { return shownRows(ui->treeviewCourse->proxy()); }
    QStandardItem* row(int group, int liveId) { return ui->treeviewCourse->findCourseItem(group, liveId); }
    void refresh()
    {
        auto menu = form->buildCourseMenu(course(4002, 2, L""));
        ASSERT_TRUE(menu);
        ASSERT_EQ(menu->actions().size(), 1);
        menu->actions().first()->trigger();  // "刷新"
    }

    lctest::TempHome home;
    CYnMainHandle handle;
    std::shared_ptr<CYnLiveMgr> live;
    CYnMainForm* form = nullptr;
    CYnMainFormUi* ui = nullptr;
};

}  // namespace

TEST_F(MainService, AlicesListsFromTheCacheThenTheReplyThenARefresh)
{
    live->startLiveList();
    // At once, before any reply: the groups and last run's course.
    EXPECT_TRUE(row(2, 4999)) << courses().join("\n").toStdString();
    EXPECT_TRUE(ui->treeviewCourse->findPlaceholder(3)) << "an empty cached list shows its placeholder";

    ASSERT_TRUE(lctest::pumpUntil([this] { return row(2, 4002) && row(4, 8101) && row(3, 4007); }, 15000))
        << courses().join("\n").toStdString();
    EXPECT_FALSE(row(2, 4999)) << "the first reply replaces the cached list";
    EXPECT_FALSE(row(2, 4006)) << "an enrolment whose status is not 0 is skipped";
    EXPECT_FALSE(row(4, 8103)) << "a closed channel is skipped";
    EXPECT_FALSE(ui->treeviewCourse->findPlaceholder(3));
    const QStringList shown = courses();
    const int vip = shown.indexOf("我的VIP直播");
    ASSERT_GE(vip, 0) << shown.join("\n").toStdString();
    EXPECT_EQ(shown.mid(vip + 1, 4),
              QStringList({"  VIP数学提高", "  VIP英语精读", "  VIP物理预习", "  VIP化学总复习"}))
        << "status 1 (by sort), then 2, then 3";
    EXPECT_EQ(mainRecord<SharedYnLiveItemPtr>(row(2, 4004))->startTime, 4102444800LL) << "a date after 2038";

    // The streaming course gets its marker when the list is painted.
    form->show();
    lctest::pumpFor(100);
    ui->treeviewCourse->viewport()->repaint();
    const QModelIndex streaming = ui->treeviewCourse->proxy()->mapFromSource(row(2, 4002)->index());
    auto* marker = qobject_cast<QLabel*>(ui->treeviewCourse->indexWidget(streaming));
    ASSERT_TRUE(marker);
    EXPECT_FALSE(marker->isHidden());
    const QModelIndex today = ui->treeviewCourse->proxy()->mapFromSource(row(2, 4003)->index());
    auto* idle = qobject_cast<QLabel*>(ui->treeviewCourse->indexWidget(today));
    EXPECT_TRUE(!idle || idle->isHidden()) << "not streaming: the times, no marker";
    EXPECT_TRUE(ui->treeviewSearch->findCourse(4002));

    // The user unlocks the channel with its password during this run.
    const SharedYnLiveItemPtr locked = mainRecord<SharedYnLiveItemPtr>(row(4, 8102));
    ASSERT_TRUE(locked);
    locked->enteredPass = locked->livePass;

    // At the service alice leaves the chemistry course and physics is renamed;
    // "刷新" brings both.
    ASSERT_EQ(post("/_test/live/room", R"({"courseId":4005,"set":{"students":[]}})"), 200);
    ASSERT_EQ(post("/_test/live/room", R"({"courseId":4004,"set":{"name":"VIP物理（新班）"}})"), 200);
    // ... and she enrols in a new one.
    ASSERT_EQ(post("/_test/live/course", R"({"add":{"id":4010,"name":"VIP生物入门","teacher_id":10002,
                                                 "students":[10001],"play_status":2,"sort":1}})"),
              200);
    QStandardItem* physics = row(2, 4004);
    refresh();
    ASSERT_TRUE(lctest::pumpUntil([this] { return !row(2, 4005) && row(2, 4010); }, 15000))
        << courses().join("\n").toStdString();
    EXPECT_TRUE(ui->treeviewSearch->findCourse(4010));
    ASSERT_TRUE(lctest::pumpUntil([physics] { return physics->text() == "VIP物理（新班）"; }, 5000));
    EXPECT_EQ(row(2, 4004), physics) << "an update keeps the row";
    EXPECT_FALSE(ui->treeviewSearch->findCourse(4005));
    EXPECT_EQ(ui->treeviewSearch->findCourse(4004)->text(), "VIP物理（新班）");
    EXPECT_EQ(mainRecord<SharedYnLiveItemPtr>(row(4, 8102)), locked);
    EXPECT_EQ(locked->enteredPass, L"pw-8102") << "the typed password survives the refresh";

    ASSERT_EQ(post("/_test/live/room", R"({"courseId":4005,"set":{"students":[10001]}})"), 200);
    ASSERT_EQ(post("/_test/live/room", R"({"courseId":4004,"set":{"name":"VIP物理预习"}})"), 200);
    ASSERT_EQ(post("/_test/live/course", R"({"remove":4010})"), 200);
}

TEST_F(MainService, ARefusedSessionKeepsTheCoursesSaysSoAndIsLogged)
{
    const char* const kListErrors[] = {"get live mgr error", "get live vip error", "get live public error",
                                       "get live common error"};
    live->setListRetryMs(300);
    live->startLiveList();
    // Each list with courses shows them, and no request of the first round
    // is left to meet the bad session (the empty list's answer shows no row).
    ASSERT_TRUE(lctest::pumpUntil([this] { return row(2, 4002) && row(4, 8101) && row(3, 4007); }, 15000));
    ASSERT_TRUE(lctest::waitHttpIdle());
    const QStringList before = courses();

    const std::wstring token = CYnHttpMgr::instance().getToken();
    CYnHttpMgr::instance().setCookie(L"not-a-session");
    QByteArray logged;
    {
        lctest::CapturedOutput output("main-service");
        refresh();
        ASSERT_TRUE(lctest::pumpUntil(
            [this] {
                for (int group : {1, 2, 3, 4})
                    if (!ui->treeviewCourse->findFailedRow(group)) return false;
                return true;
            },
            15000))
            << courses().join("\n").toStdString();
        // The log writes on its own thread: its lines come in their own time.
        EXPECT_TRUE(lctest::pumpUntil(
            [&] {
                const QByteArray sofar = output.sofar();
                for (const char* line : kListErrors)
                    if (!sofar.contains(line)) return false;
                return true;
            },
            10000));
        logged = output.text();
    }
    // Every course stays; each list says it could not be loaded.
    QStringList kept = courses();
    kept.removeAll(QStringLiteral("  列表加载失败"));
    EXPECT_EQ(kept, before);
    for (const char* line : kListErrors) EXPECT_TRUE(logged.contains(line)) << line;
    EXPECT_FALSE(logged.contains("pw-8102")) << "a channel's password is never logged";

    // The session is good again: the next try brings the lists back.
    CYnHttpMgr::instance().setCookie(token);
    ASSERT_TRUE(lctest::pumpUntil(
        [this] {
            for (int group : {1, 2, 3, 4})
                if (ui->treeviewCourse->findFailedRow(group)) return false;
            return true;
        },
        15000))
        << courses().join("\n").toStdString();
    lctest::pumpFor(300);
    EXPECT_EQ(courses(), before);
}

namespace {

// One way a list can fail at the service.
struct ListFault
{
    const char* name;
    const char* fault;  // armed once on the VIP list
};

void PrintTo(const ListFault& f, std::ostream* os)
{
    *os << f.name;
}

// Alice with nothing cached for her VIP list: the list shows "no course"
// until the service has answered.
class MainServiceFailedList : public MainService
{
protected:
    void SetUp() override
    {
        MainService::SetUp();
        if (HasFatalFailure()) return;
        live->setLoginUser(0);
        CYnDbLiveImpl().removeGroupItems(2);
        CYnDbWriteBackMgr::instance().flush();
        live->setLoginUser(kAlice);
    }
    void TearDown() override
    {
        post("/_test/fault/clear", "{}");
        MainService::TearDown();
    }

    bool showsNoCourse()
    {
        if (ui->treeviewCourse->findPlaceholder(2)) return true;
        const QString none = QObject::tr("No VIP class");
        for (const QString& text : courses())
            if (text.trimmed() == none) return true;
        return false;
    }
    // Pumps until the VIP list has come, failing the test whenever it
    // says "no course" on the way.
    void expectTheListWithoutNoCourse(int boundMs)
    {
        bool saidNoCourse = false;
        const bool came = lctest::pumpUntil(
            [&] {
                if (showsNoCourse()) saidNoCourse = true;
                return row(2, 4002) && row(2, 4003) && !ui->treeviewCourse->findFailedRow(2);
            },
            boundMs);
        EXPECT_TRUE(came) << courses().join("\n").toStdString();
        EXPECT_FALSE(saidNoCourse) << "a failed list read as an empty one";
        EXPECT_FALSE(showsNoCourse());
    }
};

class MainServiceListFaults : public MainServiceFailedList, public ::testing::WithParamInterface<ListFault>
{
};

}  // namespace

TEST_P(MainServiceListFaults, AFailedListNeverReadsNoCourseAndComesOnTheNextTry)
{
    ASSERT_EQ(post("/_test/fault", GetParam().fault), 200);
    live->setListRetryMs(300);
    live->startLiveList();
    EXPECT_TRUE(ui->treeviewCourse->findPlaceholder(2)) << "nothing cached: the cache's empty list";

    // A time-out takes the client's whole transfer time.
    ASSERT_TRUE(lctest::pumpUntil([this] { return ui->treeviewCourse->findFailedRow(2); }, 60000))
        << courses().join("\n").toStdString();
    EXPECT_FALSE(showsNoCourse());
    EXPECT_TRUE(courses().contains(QStringLiteral("  列表加载失败"))) << courses().join("\n").toStdString();
    EXPECT_FALSE(ui->treeviewSearch->findCourse(-2)) << "the notice is no course to search";
    // The other lists are not held up.
    EXPECT_TRUE(lctest::pumpUntil([this] { return row(3, 4007); }, 15000));

    expectTheListWithoutNoCourse(15000);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MainServiceListFaults,
    ::testing::Values(
        ListFault{"status503", R"({"path":"/v2/new-live/list","kind":"status","status":503,"times":1})"},
        ListFault{"reset", R"({"path":"/v2/new-live/list","kind":"close","times":2})"},
        ListFault{"overTheCap", R"({"path":"/v2/new-live/list","kind":"huge","size":34603008,"times":1})"},
        ListFault{"timeOut", R"({"path":"/v2/new-live/list","kind":"trickle","ms":500,"times":1})"}),
    [](const ::testing::TestParamInfo<ListFault>& info) { return std::string(info.param.name); });

// The row's link asks at once: used, it waits for the answer; a second
// failure lets it ask again; the answer brings the list.
TEST_F(MainServiceFailedList, TheLinkAsksAgainAtOnce)
{
    ASSERT_EQ(post("/_test/fault", R"({"path":"/v2/new-live/list","kind":"status","status":503,"times":2})"),
              200);
    live->setListRetryMs(600000);
    live->startLiveList();
    form->show();
    ASSERT_TRUE(lctest::pumpUntil([this] { return ui->treeviewCourse->findFailedRow(2); }, 15000));

    auto link = [this]() -> QPushButton* {
        QStandardItem* failed = ui->treeviewCourse->findFailedRow(2);
        if (!failed) return nullptr;
        ui->treeviewCourse->viewport()->repaint();
        const QModelIndex index = ui->treeviewCourse->proxy()->mapFromSource(failed->index());
        return qobject_cast<QPushButton*>(ui->treeviewCourse->indexWidget(index));
    };
    QPushButton* button = nullptr;
    ASSERT_TRUE(lctest::pumpUntil([&] { return (button = link()) != nullptr; }, 5000));
    EXPECT_EQ(button->text(), QStringLiteral("重新加载"));
    EXPECT_TRUE(button->isEnabled());

    QPointer<QPushButton> first = button;
    button->click();
    EXPECT_FALSE(button->isEnabled()) << "one request at a time";
    // It fails again: the notice stays, and its link may ask once more.
    ASSERT_TRUE(lctest::pumpUntil([&] { return first && first->isEnabled(); }, 15000));
    EXPECT_TRUE(ui->treeviewCourse->findFailedRow(2));
    EXPECT_FALSE(showsNoCourse());

    first->click();
    expectTheListWithoutNoCourse(15000);
    // The view lets a row's widget go once control is back in the event
    // loop.
    EXPECT_TRUE(lctest::pumpUntil([&] { return !first; }, 5000)) << "the notice went with its link";
}

// The list was empty after all: once the service says so, "no course" is
// the truth and shows again.
TEST_F(MainServiceFailedList, AnEmptyAnswerAfterAFailureShowsNoCourse)
{
    // Alice is enrolled again whatever happens below.
    struct Enrolment
    {
        ~Enrolment()
        {
            for (int id : {4002, 4003, 4004, 4005})
                post("/_test/live/room",
                     QString(R"({"courseId":%1,"set":{"students":[10001]}})").arg(id).toUtf8());
        }
    } enrolment;
    for (int id : {4002, 4003, 4004, 4005})
        ASSERT_EQ(
            post("/_test/live/room", QString(R"({"courseId":%1,"set":{"students":[]}})").arg(id).toUtf8()),
            200);
    ASSERT_EQ(post("/_test/fault", R"({"path":"/v2/new-live/list","kind":"status","status":503,"times":1})"),
              200);
    live->setListRetryMs(300);
    live->startLiveList();
    ASSERT_TRUE(lctest::pumpUntil([this] { return ui->treeviewCourse->findFailedRow(2); }, 15000));
    EXPECT_FALSE(ui->treeviewCourse->findPlaceholder(2));
    const bool settled =
        lctest::pumpUntil([this] { return !ui->treeviewCourse->findFailedRow(2) && showsNoCourse(); }, 15000);
    EXPECT_TRUE(settled) << courses().join("\n").toStdString();
}
