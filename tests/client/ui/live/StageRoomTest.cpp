// The stage end to end against the stand-in, course 3021. Built twice: with
// LC_STAGE_ROOM_TEACHER, Bob the teacher has the live window here and alice,
// a student, is a live_peer with a HOME of her own; otherwise alice has the
// window here and Bob is the live_peer. Together they see both ends of the
// floor: going live, a raised hand, the microphone given and left, the
// rating invitation, and a student's raw commands that change nothing.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>

#include "LiveRoomTestKit.h"
#include "YnAskBox.h"
#include "YnChoiceShareRect.h"
#include "YnLiveFormContrl.h"
#include "YnLiveFormMark.h"
#include "YnLiveFormStage.h"
#include "YnLiveFormStageAvatarLabel.h"
#include "YnLiveFormStageControl.h"
#include "YnLiveFormStageDesktop.h"
#include "YnLiveFormStageTeacher.h"
#include "YnLiveFormTitle.h"
#include "YnWebView.h"

namespace {

using liveroom::LivePeer;
using liveroom::Room;

constexpr int kCourse = 3021;
constexpr int kAlice = 10001;
constexpr int kBob = 10002;
#ifdef LC_STAGE_ROOM_TEACHER
constexpr int kHere = kBob;
constexpr int kPeer = kAlice;
const wchar_t* const kHereName = L"小波";
#else
constexpr int kHere = kAlice;
constexpr int kPeer = kBob;
const wchar_t* const kHereName = L"小爱";
#endif

QJsonArray serviceJson(const QString& path)
{
    return QJsonDocument::fromJson(livemgr::http("GET", path).second.split('\n').first()).array();
}

bool serviceHeard(int uid, const QString& event)
{
    for (const QJsonValue& v : serviceJson("/_test/chat/received?uid=" + QString::number(uid)))
        if (v.toObject().value("event").toString() == event) return true;
    return false;
}

class StageRoom : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        livemgr::http("POST", "/_test/chat/reset");
        livemgr::http("DELETE", "/_test/chat/received");
        livemgr::http("DELETE", "/_test/chat/duang");
        s_here = new Room(kHere, kHereName);
        s_peer = new LivePeer(kPeer);
        ASSERT_TRUE(s_peer->enter(kCourse)) << s_peer->lastLines().join('\n').toStdString();
        ASSERT_TRUE(s_here->prepare());
        ASSERT_TRUE(s_here->enter(kCourse, kPeer));
        ASSERT_TRUE(s_peer->waitFor([] { return s_peer->hasLine("event"); }));
        s_ready = true;
    }
    static void TearDownTestSuite()
    {
        CYnLiveFormStageControl::setAskRunner(nullptr);
        delete s_peer;
        s_peer = nullptr;
        delete s_here;
        s_here = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_ready) << "the room could not be entered"; }

    CYnLiveFormStage* stage() { return qobject_cast<CYnLiveFormStage*>(s_here->ui->stage); }
    // The teacher's picture on the stage's card, as the window shows it.
    CYnLiveFormStageAvatarLabel* teacherAvatar() { return stage()->teacherCard()->avatar(); }
    QImage teacherPicture() { return teacherAvatar()->innerPixmap().toImage(); }
    // The grey figure the card shows for nobody's picture.
    QImage emptyFigure()
    {
        CYnLiveFormStageAvatarLabel empty;
        empty.setAvatarSize(teacherAvatar()->avatarEdge());
        empty.setAvatar(QString());
        return empty.innerPixmap().toImage();
    }
    // Bob's picture is on the card (the room's or the live's teacher
    // record brought it).
    bool showsBob()
    {
        const QString path = teacherAvatar()->avatarPath();
        return path != QLatin1String(CYnLiveFormStageAvatarLabel::emptyAvatarUrl()) &&
               !teacherPicture().isNull() && teacherPicture() != emptyFigure();
    }
    CYnLiveFormStageControl* control() { return stage()->stageControl(); }
    QString tip() { return stage()->deskStrip()->labelDesktopTip()->text(); }
    bool visible(QWidget* w) { return w->isVisibleTo(s_here->form); }
    bool waitTip(const QString& text)
    {
        return lctest::pumpUntil([&] { return tip() == text; }, 15000);
    }
    // The peer's events of a type whose user is `uid`.
    size_t peerEvents(int type, int uid)
    {
        size_t n = 0;
        for (const QJsonObject& e : s_peer->events(type))
            if (e.value("userId").toInt() == uid) ++n;
        return n;
    }
    std::string studentButtons()
    {
        std::string out;
        const std::pair<const char*, QPushButton*> buttons[] = {
            {"hand", control()->buttonStudentHandup()},
            {"unhand", control()->buttonStudentCancelHandup()},
            {"mic", control()->buttonStudentCancelMic()}};
        if (!visible(control()->studentGroup())) return out;
        for (const auto& p : buttons)
            if (visible(p.second)) out += std::string(out.empty() ? "" : " ") + p.first;
        return out;
    }

    static Room* s_here;
    static LivePeer* s_peer;
    static bool s_ready;
};

Room* StageRoom::s_here = nullptr;
LivePeer* StageRoom::s_peer = nullptr;
bool StageRoom::s_ready = false;

}  // namespace

#ifdef LC_STAGE_ROOM_TEACHER

TEST_F(StageRoom, TheTeacherGoesLiveAndGivesTheStudentTheMicrophone)
{
    // The teacher's window is in host mode: only "ControlUp".
    ASSERT_TRUE(lctest::pumpUntil([&] { return visible(control()->buttonControlUp()); }, 10000));
    EXPECT_FALSE(visible(control()->buttonMark()));
    EXPECT_FALSE(visible(control()->buttonControlDown()));
    EXPECT_FALSE(visible(stage()->deskStrip()));

    control()->buttonControlUp()->click();
    ASSERT_TRUE(lctest::pumpUntil([&] { return visible(control()->buttonControlDown()); }, 15000));
    EXPECT_TRUE(visible(control()->buttonMark()));
    EXPECT_FALSE(visible(control()->buttonControlUp()));
    ASSERT_NE(control()->shareArea(), nullptr);
    EXPECT_TRUE(control()->shareArea()->isVisible());
    control()->hideShareArea();
    EXPECT_TRUE(visible(stage()->deskStrip()));
    EXPECT_EQ(stage()->deskStrip()->width(), 347);
    ASSERT_TRUE(s_peer->waitFor([&] { return peerEvents(eLiveEventControlLive, kBob) > 0; }));

    s_here->handle.controlHandsUp(true);
    // The student raises the hand once the room says hands may be raised
    // (an earlier "off" of the room's state does not count).
    ASSERT_TRUE(s_peer->waitFor([&] {
        for (const QJsonObject& e : s_peer->events(eLiveEventControl))
            if (e.value("on").toBool()) return true;
        return false;
    }));
    s_peer->send("hands up");
    EXPECT_TRUE(waitTip(QStringLiteral("1人举手中..."))) << tip().toStdString();
    // Until the room's desk list lands, the teacher gives the microphone
    // through the handle, as a click on the desk does.
    s_here->handle.allowSpeak(kAlice, true);
    EXPECT_TRUE(waitTip(QStringLiteral("1人上麦中..."))) << tip().toStdString();
    ASSERT_TRUE(s_peer->waitFor([&] { return peerEvents(eLiveEventAllowSpeak, kAlice) > 0; }));
    s_peer->send("stop " + QString::number(kAlice));
    EXPECT_TRUE(waitTip(QStringLiteral("无人举手上麦"))) << tip().toStdString();

    // The student's raw "allow speak" and "review" change nothing here.
    const size_t allowed = peerEvents(eLiveEventAllowSpeak, kAlice);
    s_peer->send("allow " + QString::number(kAlice));
    s_peer->send("review");
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return serviceHeard(kAlice, "allow speak") && serviceHeard(kAlice, "review"); }, 15000));
    lctest::pumpFor(300);
    s_peer->read();
    EXPECT_EQ(tip(), QStringLiteral("无人举手上麦"));
    EXPECT_EQ(stage()->ratingWindow(), nullptr);
    EXPECT_EQ(peerEvents(eLiveEventAllowSpeak, kAlice), allowed);

    // ScoreInvite, confirmed, reaches the student with the teacher's id.
    CYnLiveFormStageControl::setAskRunner([](CYnAskBox* box, const QString& question) {
        QTimer::singleShot(0, box, [box] { box->ui()->buttonOk->click(); });
        return box->exec(question);
    });
    control()->buttonMark()->click();
    ASSERT_TRUE(s_peer->waitFor([&] { return peerEvents(eLiveEventReview, kBob) > 0; }));

    // His picture is on his card while he is live, and stays when he ends
    // the live.
    ASSERT_TRUE(lctest::pumpUntil([&] { return showsBob(); }, 15000));
    const QString path = teacherAvatar()->avatarPath();
    const QImage picture = teacherPicture();
    control()->buttonControlDown()->click();
    ASSERT_TRUE(lctest::pumpUntil([&] { return visible(control()->buttonControlUp()); }, 15000));
    EXPECT_FALSE(visible(stage()->deskStrip()));
    EXPECT_FALSE(teacherAvatar()->isAnimating());
    EXPECT_EQ(teacherAvatar()->avatarPath(), path);
    EXPECT_TRUE(teacherPicture() == picture) << "the teacher's picture went from his card";
}

// The host's hand-raising switch shows what the room does when he enters:
// he switched it on while not live and left; the room kept it, and his
// first click must not announce it again.
TEST_F(StageRoom, TheHostsHandRaisingSwitchFollowsTheRoomWhenHeEnters)
{
    auto* bar = qobject_cast<CYnLiveFormContrl*>(s_here->ui->controlBar);
    ASSERT_NE(bar, nullptr);
    const auto state = [&](bool on) {
        return lctest::pumpUntil(
            [&] {
                return s_here->handle.getLiveMgrFlagThird() == on && bar->buttonHandup()->isChecked() == on;
            },
            15000);
    };
    // From a room without hand raising (whatever the last test left).
    s_here->handle.controlHandsUp(false);
    ASSERT_TRUE(state(false));
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on ? "hand raising on" : "hand raising off");
        // Switched while nobody is live.
        s_here->handle.controlHandsUp(on);
        ASSERT_TRUE(state(on)) << bar->buttonHandup()->isChecked();

        // He leaves and opens the room again.
        s_here->form->closeForm();
        ASSERT_TRUE(lctest::pumpUntil([&] { return s_here->mgr->liveChat() == nullptr; }, 10000));
        EXPECT_FALSE(bar->buttonHandup()->isChecked());
        ASSERT_TRUE(s_here->enter(kCourse, kPeer));
        // A line of the student's reaches him after the room's state of his
        // entry.
        const QString line = QStringLiteral("重新进来了 %1").arg(on);
        s_peer->send("say " + liveroom::quoted(line));
        ASSERT_TRUE(
            lctest::pumpUntil([&] { return liveroom::occurrences(s_here->ui->chatView, line) == 1; }, 15000));
        EXPECT_EQ(bar->buttonHandup()->isChecked(), on);
        EXPECT_EQ(s_here->handle.getLiveMgrFlagThird(), on);
    }
    s_here->handle.controlHandsUp(false);
    ASSERT_TRUE(lctest::pumpUntil([&] { return !s_here->handle.getLiveMgrFlagThird(); }, 15000));
}

// The teacher's desks across the end of a live, a table of cases: the
// student on the microphone, then banned or banned and let speak again (or
// neither), the live ended by "ControlDown" or by closing his window with
// 结束直播 and entering again; her hand asked for while nobody is live. When
// he is live again his desks show the stage the room holds: nobody.
TEST_F(StageRoom, AfterTheLiveTheTeachersDesksShowTheStageTheRoomHolds)
{
    enum class Then { Nothing, Banned, Unbanned };
    const struct
    {
        const char* name;
        Then then;
        bool closeWindow;
    } rows[] = {
        {"on stage, ControlDown", Then::Nothing, false},
        {"on stage, window closed", Then::Nothing, true},
        {"banned, ControlDown", Then::Banned, false},
        {"banned, window closed", Then::Banned, true},
        {"banned and unbanned, ControlDown", Then::Unbanned, false},
        {"banned and unbanned, window closed", Then::Unbanned, true},
    };
    const auto handsOn = [&] {
        size_t n = 0;
        for (const QJsonObject& e : s_peer->events(eLiveEventControl))
            if (e.value("on").toBool()) ++n;
        return n;
    };
    const auto heard = [&](int uid, const QString& event) {
        int n = 0;
        for (const QJsonValue& v : serviceJson("/_test/chat/received?uid=" + QString::number(uid)))
            if (v.toObject().value("event").toString() == event) ++n;
        return n;
    };
    int markers = 0;
    // What the room relayed of hers until now has reached his window: her
    // next line comes after it.
    const auto settle = [&] {
        const QString line = QStringLiteral("讲台之后 %1").arg(++markers);
        s_peer->send("say " + liveroom::quoted(line));
        return lctest::pumpUntil([&] { return liveroom::occurrences(s_here->ui->chatView, line) == 1; },
                                 15000);
    };
    // Asked whether to end the live as he leaves, he chooses 结束直播.
    CYnLiveFormTitle::setAskFunction([](QWidget*) { return 1; });
    auto* title = qobject_cast<CYnLiveFormTitle*>(s_here->ui->title);
    ASSERT_NE(title, nullptr);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(lctest::pumpUntil([&] { return visible(control()->buttonControlUp()); }, 15000));
        control()->buttonControlUp()->click();
        ASSERT_TRUE(lctest::pumpUntil([&] { return visible(control()->buttonControlDown()); }, 15000));
        control()->hideShareArea();
        const size_t opened = handsOn();
        s_here->handle.controlHandsUp(true);
        ASSERT_TRUE(s_peer->waitFor([&] { return handsOn() > opened; }));
        s_peer->send("hands up");
        ASSERT_TRUE(waitTip(QStringLiteral("1人举手中..."))) << tip().toStdString();
        s_here->handle.allowSpeak(kAlice, true);
        ASSERT_TRUE(waitTip(QStringLiteral("1人上麦中..."))) << tip().toStdString();
        if (row.then != Then::Nothing) {
            s_here->handle.forbid(kAlice, true);
            ASSERT_TRUE(waitTip(QStringLiteral("无人举手上麦"))) << tip().toStdString();
        }
        if (row.then == Then::Unbanned) {
            s_here->handle.forbid(kAlice, false);
            ASSERT_TRUE(lctest::pumpUntil([&] { return !s_here->mgr->isForbid(kAlice); }, 15000));
        }

        if (row.closeWindow) {
            title->buttonClose()->click();
            ASSERT_TRUE(lctest::pumpUntil(
                [&] { return !s_here->form->isVisible() && s_here->mgr->liveChat() == nullptr; }, 10000));
            ASSERT_TRUE(s_here->enter(kCourse, kPeer));
        } else {
            control()->buttonControlDown()->click();
        }
        ASSERT_TRUE(lctest::pumpUntil([&] { return visible(control()->buttonControlUp()); }, 15000));
        if (row.then == Then::Banned) {
            s_here->handle.forbid(kAlice, false);
            ASSERT_TRUE(lctest::pumpUntil([&] { return !s_here->mgr->isForbid(kAlice); }, 15000));
        }
        const int asked = heard(kAlice, "hands up");
        s_peer->send("hands up");
        ASSERT_TRUE(lctest::pumpUntil([&] { return heard(kAlice, "hands up") > asked; }, 15000));

        control()->buttonControlUp()->click();
        ASSERT_TRUE(lctest::pumpUntil([&] { return visible(control()->buttonControlDown()); }, 15000));
        control()->hideShareArea();
        ASSERT_TRUE(settle());
        EXPECT_EQ(tip(), QStringLiteral("无人举手上麦"));

        s_here->handle.controlHandsUp(false);
        control()->buttonControlDown()->click();
        ASSERT_TRUE(lctest::pumpUntil(
            [&] { return visible(control()->buttonControlUp()) && !s_here->handle.getLiveMgrFlagThird(); },
            15000));
    }
    CYnLiveFormTitle::setAskFunction(nullptr);
}

#else

TEST_F(StageRoom, TheStudentRaisesTheHandTakesTheMicrophoneAndRatesTheTeacher)
{
    EXPECT_EQ(studentButtons(), "");
    EXPECT_FALSE(visible(stage()->deskStrip()));
    s_peer->send("live on");
    ASSERT_TRUE(lctest::pumpUntil([&] { return visible(stage()->deskStrip()); }, 15000));
    EXPECT_FALSE(visible(control()->hostGroup()));

    s_peer->send("handsmode on");
    ASSERT_TRUE(lctest::pumpUntil([&] { return studentButtons() == "hand"; }, 15000)) << studentButtons();
    control()->buttonStudentHandup()->click();
    ASSERT_TRUE(lctest::pumpUntil([&] { return studentButtons() == "unhand"; }, 15000)) << studentButtons();
    EXPECT_TRUE(waitTip(QStringLiteral("1人举手中..."))) << tip().toStdString();

    s_peer->send("allow " + QString::number(kAlice));
    ASSERT_TRUE(lctest::pumpUntil([&] { return studentButtons() == "mic"; }, 15000)) << studentButtons();
    EXPECT_TRUE(waitTip(QStringLiteral("1人上麦中..."))) << tip().toStdString();

    control()->buttonStudentCancelMic()->click();
    EXPECT_TRUE(waitTip(QStringLiteral("无人举手上麦"))) << tip().toStdString();
    ASSERT_TRUE(s_peer->waitFor([&] { return peerEvents(eLiveEventStopSpeak, kAlice) > 0; }));

    // Her raw commands: the service hears them and relays none.
    const size_t reviews = s_peer->events(eLiveEventReview).size();
    s_here->handle.sendDuang(1, 30);
    s_here->handle.allowSpeak(kAlice, true);
    s_here->handle.doAction(6);
    ASSERT_TRUE(lctest::pumpUntil(
        [&] {
            return serviceHeard(kAlice, "duang") && serviceHeard(kAlice, "allow speak") &&
                   serviceHeard(kAlice, "review");
        },
        15000));
    s_peer->waitFor([] { return false; }, 300);
    EXPECT_TRUE(serviceJson("/_test/chat/duang").isEmpty());
    EXPECT_EQ(s_peer->events(eLiveEventReview).size(), reviews);
    EXPECT_EQ(tip(), QStringLiteral("无人举手上麦"));
    EXPECT_NE(studentButtons(), "mic");

    // The teacher's invitation opens her rating window with his name and
    // his picture, the one on his card.
    ASSERT_TRUE(lctest::pumpUntil([&] { return showsBob(); }, 15000));
    const QString path = teacherAvatar()->avatarPath();
    const QImage picture = teacherPicture();
    s_peer->send("review");
    ASSERT_TRUE(lctest::pumpUntil([&] { return stage()->ratingWindow() != nullptr; }, 15000));
    CYnLiveFormMark* window = stage()->ratingWindow();
    EXPECT_EQ(window->ratedTeacherId(), kBob);
    ASSERT_TRUE(lctest::pumpUntil([&] { return window->isPageLoaded(); }, 20000));
    QWebFrame* page = window->webView()->page()->mainFrame();
    const QString shown = page->evaluateJavaScript("$('.teacherName').text()").toString();
    SharedYnUserLivePtr bob = s_here->mgr->findUser(kBob);
    ASSERT_NE(bob, nullptr);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown, QString::fromStdWString(bob->name.empty() ? bob->nickname : bob->name));
    const QUrl head(page->evaluateJavaScript("$('.teacherPic').attr('src')").toString());
    EXPECT_EQ(head.toLocalFile(), QUrl(path).toLocalFile()) << head.toString().toStdString();
    EXPECT_TRUE(lctest::pumpUntil(
        [&] { return page->evaluateJavaScript("$('.teacherPic')[0].naturalWidth").toInt() > 0; }, 10000))
        << "his picture is not drawn on the page";
    window->close();

    // He ends the live: his picture stays on her card.
    s_peer->send("live off");
    ASSERT_TRUE(lctest::pumpUntil([&] { return !visible(stage()->deskStrip()); }, 15000));
    const QString line = QStringLiteral("直播之后");
    const QJsonObject content{{"id", "10002"}, {"userId", "10002"}, {"name", "bob"}, {"message", line}};
    const QJsonObject push{
        {"uid", kAlice},
        {"event", "message"},
        {"args", QJsonArray{QJsonArray{QJsonObject{{"type", "C"}, {"date", 1}, {"content", content}}}}}};
    livemgr::http("POST", "/_test/chat/push", QJsonDocument(push).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(
        lctest::pumpUntil([&] { return liveroom::occurrences(s_here->ui->chatView, line) == 1; }, 15000));
    EXPECT_FALSE(teacherAvatar()->isAnimating());
    EXPECT_EQ(teacherAvatar()->avatarPath(), path);
    EXPECT_TRUE(teacherPicture() == picture) << "the teacher's picture went from her card";
}

// The stage across the end of a live, a table of cases: what was on the
// stage when the live ends (nothing; her raised hand; she on the
// microphone; she on the microphone and banned, the ban lifted after the
// end; carol on the microphone and banned, likewise), how it ends (the
// teacher's "live off", his window closed with 结束直播, his connection
// lost) and whether the room took raised hands. While nobody is live she
// has no raise-hand button, whatever she was, and the room refuses her hand;
// when he is live again the desks show the stage the room holds, nobody,
// and the button follows what the room does: a teacher who ended the live
// or closed his window with 结束直播 withdrew hand raising with it, one who
// lost his connection withdrew nothing.
TEST_F(StageRoom, AcrossTheEndOfALiveTheStageFollowsTheRoom)
{
    enum class Was { Nothing, HandRaised, OnStage, Banned, CarolBanned };
    enum class End { LiveOff, Closed, ConnectionLost };
    const struct
    {
        const char* name;
        Was was;
        bool handRaising;
        End end;
    } rows[] = {
        {"nothing, hand raising off, live off", Was::Nothing, false, End::LiveOff},
        {"nothing, hand raising off, closed", Was::Nothing, false, End::Closed},
        {"nothing, hand raising off, connection lost", Was::Nothing, false, End::ConnectionLost},
        {"nothing, live off", Was::Nothing, true, End::LiveOff},
        {"nothing, closed", Was::Nothing, true, End::Closed},
        {"nothing, connection lost", Was::Nothing, true, End::ConnectionLost},
        {"hand raised, live off", Was::HandRaised, true, End::LiveOff},
        {"hand raised, closed", Was::HandRaised, true, End::Closed},
        {"hand raised, connection lost", Was::HandRaised, true, End::ConnectionLost},
        {"on stage, live off", Was::OnStage, true, End::LiveOff},
        {"on stage, closed", Was::OnStage, true, End::Closed},
        {"on stage, connection lost", Was::OnStage, true, End::ConnectionLost},
        {"banned on stage, live off", Was::Banned, true, End::LiveOff},
        {"banned on stage, closed", Was::Banned, true, End::Closed},
        {"banned on stage, connection lost", Was::Banned, true, End::ConnectionLost},
        {"carol banned on stage, closed", Was::CarolBanned, true, End::Closed},
    };
    constexpr int kCarol = 10003;
    std::unique_ptr<LivePeer> carol;
    const auto live = [&] { return visible(stage()->deskStrip()); };
    const auto reconnections = [&] { return s_peer->events(eLiveEventUserListReset).size(); };
    const auto lists = [&] { return s_peer->events(eLiveEventUsersOnline).size(); };
    const QString applied = QStringLiteral("您已举手申请上麦发言");
    int markers = 0;
    // What the room sent her until now has reached her window: a line
    // pushed to her after it arrives after it.
    const auto settle = [&] {
        const QString line = QStringLiteral("舞台之后 %1").arg(++markers);
        const QJsonObject content{{"id", "10002"}, {"userId", "10002"}, {"name", "bob"}, {"message", line}};
        const QJsonObject push{
            {"uid", kAlice},
            {"event", "message"},
            {"args", QJsonArray{QJsonArray{QJsonObject{{"type", "C"}, {"date", 1}, {"content", content}}}}}};
        livemgr::http("POST", "/_test/chat/push", QJsonDocument(push).toJson(QJsonDocument::Compact));
        return lctest::pumpUntil([&] { return liveroom::occurrences(s_here->ui->chatView, line) == 1; },
                                 15000);
    };
    const auto heard = [&](int uid, const QString& event) {
        int n = 0;
        for (const QJsonValue& v : serviceJson("/_test/chat/received?uid=" + QString::number(uid)))
            if (v.toObject().value("event").toString() == event) ++n;
        return n;
    };
    const auto lag = [](int uid, int ms) {
        const QByteArray body =
            "{\"uid\":" + QByteArray::number(uid) + ",\"ms\":" + QByteArray::number(ms) + "}";
        return livemgr::http("POST", "/_test/chat/lag", body).first;
    };
    // Whatever ends the test, the line to him is fast again after it.
    struct LagOff
    {
        std::function<int(int, int)> lag;
        ~LagOff() { lag(kBob, 0); }
    } lagOff{lag};
    s_peer->send("live off");
    s_peer->send("handsmode off");
    ASSERT_TRUE(lctest::pumpUntil([&] { return !live() && !s_here->handle.getLiveMgrFlagThird(); }, 15000));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.was == Was::CarolBanned && !carol) {
            carol.reset(new LivePeer(kCarol));
            ASSERT_TRUE(carol->enter(kCourse)) << carol->lastLines().join('\n').toStdString();
            ASSERT_TRUE(lctest::pumpUntil([&] { return s_here->mgr->findUser(kCarol) != nullptr; }, 30000));
        }
        const size_t lives = peerEvents(eLiveEventControlLive, kBob);
        s_peer->send("live on");
        ASSERT_TRUE(lctest::pumpUntil(live, 15000));
        if (row.end == End::Closed) {
            // His program has taken his live. From here on what the room
            // sends him reaches him late, as over a slow line: when he
            // closes his window, the room's echo of his hand raising may
            // not have come back to him yet. What he did counts all the
            // same.
            ASSERT_TRUE(s_peer->waitFor([&] { return peerEvents(eLiveEventControlLive, kBob) > lives; }));
            ASSERT_EQ(lag(kBob, 30000), 200);
        }
        s_peer->send(row.handRaising ? "handsmode on" : "handsmode off");
        ASSERT_TRUE(lctest::pumpUntil(
            [&] {
                return s_here->handle.getLiveMgrFlagThird() == row.handRaising &&
                       studentButtons() == (row.handRaising ? "hand" : "");
            },
            15000))
            << studentButtons();
        const bool herself = row.was == Was::HandRaised || row.was == Was::OnStage || row.was == Was::Banned;
        if (herself) {
            control()->buttonStudentHandup()->click();
            ASSERT_TRUE(lctest::pumpUntil([&] { return studentButtons() == "unhand"; }, 15000))
                << studentButtons();
            ASSERT_TRUE(waitTip(QStringLiteral("1人举手中..."))) << tip().toStdString();
        }
        const int banned = row.was == Was::CarolBanned ? kCarol : kAlice;
        if (row.was == Was::CarolBanned) {
            carol->send("hands up");
            ASSERT_TRUE(waitTip(QStringLiteral("1人举手中..."))) << tip().toStdString();
        }
        if (row.was == Was::OnStage || row.was == Was::Banned || row.was == Was::CarolBanned) {
            s_peer->send("allow " + QString::number(banned));
            ASSERT_TRUE(waitTip(QStringLiteral("1人上麦中..."))) << tip().toStdString();
            if (herself) {
                EXPECT_TRUE(lctest::pumpUntil([&] { return studentButtons() == "mic"; }, 15000));
            }
        }
        if (row.was == Was::Banned || row.was == Was::CarolBanned) {
            // Banned: off the stage in her window too.
            s_peer->send("forbid " + QString::number(banned) + " 1");
            ASSERT_TRUE(lctest::pumpUntil([&] { return s_here->mgr->isForbid(banned); }, 15000));
            EXPECT_TRUE(waitTip(QStringLiteral("无人举手上麦"))) << tip().toStdString();
            if (herself) {
                EXPECT_EQ(studentButtons(), "");
            }
        }

        s_peer->read();
        const size_t before = reconnections();
        const size_t listed = lists();
        if (row.end == End::ConnectionLost) {
            const QByteArray body = "{\"uid\":" + QByteArray::number(kBob) + "}";
            ASSERT_EQ(livemgr::http("POST", "/_test/chat/drop", body).first, 200);
        } else {
            s_peer->send(row.end == End::Closed ? "leave" : "live off");
        }
        ASSERT_TRUE(lctest::pumpUntil([&] { return !live(); }, 15000));
        ASSERT_TRUE(settle());
        EXPECT_EQ(studentButtons(), "");
        EXPECT_EQ(tip(), QStringLiteral("无人举手上麦"));
        if (row.end == End::ConnectionLost) {
            // He is back once his program has the room's people again.
            ASSERT_TRUE(s_peer->waitFor([&] { return reconnections() > before; }));
            ASSERT_TRUE(s_peer->waitFor([&] { return lists() > listed; }));
        } else if (row.end == End::Closed) {
            // He has left the room, and enters it again.
            ASSERT_TRUE(lctest::pumpUntil([&] { return s_here->mgr->findUser(kBob) == nullptr; }, 15000));
            ASSERT_EQ(lag(kBob, 0), 200);
            ASSERT_TRUE(s_peer->enter(kCourse)) << s_peer->lastLines().join('\n').toStdString();
            ASSERT_TRUE(lctest::pumpUntil([&] { return s_here->mgr->findUser(kBob) != nullptr; }, 30000));
        }
        if (row.end == End::LiveOff && row.handRaising) {
            // Ending the live, he withdrew hand raising.
            ASSERT_TRUE(lctest::pumpUntil([&] { return !s_here->handle.getLiveMgrFlagThird(); }, 15000));
        }
        if (row.was == Was::Banned || row.was == Was::CarolBanned) {
            // The ban lifted while nobody is live gives no raise-hand button.
            s_peer->send("forbid " + QString::number(banned) + " 0");
            ASSERT_TRUE(lctest::pumpUntil([&] { return !s_here->mgr->isForbid(banned); }, 15000));
        }
        // Her hand, asked for as the button would, is refused: nobody is
        // live to take it.
        const int asked = heard(kAlice, "hands up");
        const int tips = liveroom::occurrences(s_here->ui->chatView, applied);
        s_here->handle.handsUp(true);
        ASSERT_TRUE(lctest::pumpUntil([&] { return heard(kAlice, "hands up") > asked; }, 15000));
        ASSERT_TRUE(settle());
        EXPECT_EQ(studentButtons(), "");
        EXPECT_EQ(tip(), QStringLiteral("无人举手上麦"));
        EXPECT_EQ(liveroom::occurrences(s_here->ui->chatView, applied), tips);

        // Live again: nobody on the stage.
        s_peer->send("live on");
        ASSERT_TRUE(lctest::pumpUntil(live, 15000));
        ASSERT_TRUE(settle());
        EXPECT_EQ(tip(), QStringLiteral("无人举手上麦"));
        // Hand raising is still on only after a lost connection: ending the
        // live, or closing his window with 结束直播, withdrew it, the last
        // commands he sent before his connection closed included. The
        // button follows what the room does.
        const bool taken = s_here->handle.getLiveMgrFlagThird();
        EXPECT_EQ(taken, row.handRaising && row.end == End::ConnectionLost);
        const std::string expected = taken ? "hand" : "";
        EXPECT_EQ(studentButtons(), expected);
        // The button is what the room takes: her raised hand is relayed.
        if (!expected.empty()) {
            control()->buttonStudentHandup()->click();
            EXPECT_TRUE(lctest::pumpUntil([&] { return studentButtons() == "unhand"; }, 15000))
                << studentButtons();
            control()->buttonStudentCancelHandup()->click();
            EXPECT_TRUE(lctest::pumpUntil([&] { return studentButtons() == "hand"; }, 15000))
                << studentButtons();
        }

        s_peer->send("handsmode off");
        s_peer->send("live off");
        ASSERT_TRUE(
            lctest::pumpUntil([&] { return !live() && !s_here->handle.getLiveMgrFlagThird(); }, 15000));
    }
}

#endif
