// The stage in the live window, offscreen: its layout probed on a
// screenshot, the teacher card's totals and badge, the six stage buttons'
// requests (the rating question answered on the real ask box), the button
// states the window's events set, the desk strip's tip and plain desk list,
// the share-area selector, the ceremony switch, the rating window and the
// rating result hand-off through the window's own event entry, and names
// that try to be markup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkCookieJar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>

#include "LiveFormTestKit.h"
#include "ServiceProcess.h"
#include "TestEnv.h"
#include "YnAskBox.h"
#include "YnChoiceShareRect.h"
#include "YnCurrentUser.h"
#include "YnFormRegistry.h"
#include "YnLiveChatMessages.h"
#include "YnLiveEventType.h"
#include "YnLiveFormLeave.h"
#include "YnLiveFormMark.h"
#include "YnLiveFormStage.h"
#include "YnLiveFormStageAvatarLabel.h"
#include "YnLiveFormStageCeremony.h"
#include "YnLiveFormStageControl.h"
#include "YnLiveFormStageDesktop.h"
#include "YnLiveFormStageTeacher.h"
#include "YnLiveFormUi.h"
#include "YnLiveRecords.h"
#include "YnLiveUserName.h"
#include "YnShareAreaHolder.h"
#include "YnWebSession.h"
#include "YnWebView.h"

using namespace liveform;

namespace {

// The four ids are distinct so a recorded request or a desk can be traced to one user. kMe is the
// logged-in user, which is why the microphone button is expected to send allowSpeak(10001,0).
const int kMe = 10001;
const int kTeacher = 10002;
const int kStudent = 10003;
const int kAssistant = 10005;

// The live handle with the requests the stage sends written down.
class RecordingHandle : public TestLiveHandle
{
public:
    // One string per request, in call order. Tests clear it before a step, so its size is the
    // number of requests that step sent.
    std::vector<std::string> sent;
    // Returned as the reward target. The value 0 stands for nobody, so the rating checks then rest
    // on roles alone.
    int livingTeacher = 0;

    // b() writes a bool as a digit, so switching on is recorded as controlLive(1) and switching
    // off as controlLive(0).
    void controlLive(bool on) override { sent.push_back("controlLive(" + b(on) + ")"); }
    void handsUp(bool raise) override { sent.push_back("handsUp(" + b(raise) + ")"); }
    void allowSpeak(int userId, bool allow) override
    {
        sent.push_back("allowSpeak(" + std::to_string(userId) + "," + b(allow) + ")");
    }
    void doAction(int action) override { sent.push_back("doAction(" + std::to_string(action) + ")"); }
    // The two screen share calls report success and record nothing, so a share area that opens
    // along the way cannot change the request counts in sent.
    bool setScreenShare(bool, int, int, int, int, bool) override { return true; }
    bool changeScreenShareSize(int, int, int, int) override { return true; }
    int getRewardTargetId() override { return livingTeacher; }
    // A loopback address that no test registers as a service host. The ceremony test checks that
    // the web view never ends up on this host.
    std::wstring getLiveUrl() override { return L"http://127.0.0.1:9/stat"; }
};

// The gift bar as far as the hand-off reaches it: whether the result card
// was already there when the reward form was asked for.
class Gifts : public RecordingParts
{
public:
    CYnLiveFormStage* stage = nullptr;
    bool cardFirst = false;
    void showRewardForm() override
    {
        // The call is written down first, then the card is looked up at that very moment. Sampling
        // here, not after the event, is what proves the order: a card created after the reward
        // form would leave cardFirst false.
        add("gifts.showRewardForm");
        cardFirst = stage && stage->resultCard() != nullptr;
    }
};

// Collects the live top-level widgets of one class, hidden ones included. The result is a separate
// vector, so a caller may delete the widgets while walking it, as TearDown does. A widget embedded
// in another one is not found.
template <class T>
std::vector<T*> allOf()
{
    std::vector<T*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w)) out.push_back(t);
    return out;
}

// Builds a room user whose roleId and liveRoleId agree, so it does not matter which of the two the
// code under test reads. The default 0 gives a user without a special role.
SharedYnUserLivePtr roomUser(int id, const std::wstring& name, int liveRole = 0)
{
    auto u = liveUser(id, name);
    u->roleId = liveRole;
    u->liveRoleId = liveRole;
    return u;
}

// Compares channel by channel and ignores alpha. With the default tolerance an expected red of 200
// accepts 176 to 224; one channel out of range is enough to fail.
bool near(QRgb a, QColor b, int tolerance = 24)
{
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance &&
           qAbs(qBlue(a) - b.blue()) <= tolerance;
}

std::string hex(QRgb c)
{
    return QColor(c).name().toStdString();
}

// Gives each test its own form, handle and gift recorder. Tests act through the stage's parts or
// through event(), then read back widget state, handle.sent or gifts.text().
class Stage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The login and the registered handle are both in place before the form is built, so
        // anything the form looks up while it is constructed finds them.
        auto login = std::make_shared<_YnUserLogin>();
        login->id = kMe;
        login->name = L"小爱";
        login->nickname = L"小爱";
        CYnCurrentUser::instance().setLogin(login, true);
        registerHandle(eIdLive, &handle);
        form = new CYnLiveForm();
        ui = form->ui();
        stage = qobject_cast<CYnLiveFormStage*>(ui->stage);
        // A failed assertion here skips the test body, but TearDown still runs. The members it
        // touches therefore start as nullptr, and deleting a null form does no harm.
        ASSERT_NE(stage, nullptr);
        gifts.stage = stage;
        // The hand-off reaches the gift bar through this seam, so replacing it lets a test see the
        // call without a real reward form.
        ui->seams.rewards = &gifts;
        // Roles 3 and 15 belong to users who may ask for a rating; the student and the logged-in
        // user keep role 0. Tests change these shared records in place to alter what the room
        // reports.
        handle.users[kTeacher] = roomUser(kTeacher, L"老王", 3);
        handle.users[kStudent] = roomUser(kStudent, L"carol");
        handle.users[kAssistant] = roomUser(kAssistant, L"erin", 15);
        handle.users[kMe] = roomUser(kMe, L"小爱");
    }
    void TearDown() override
    {
        // The runner belongs to the class, not to one control, and a test's runner holds a
        // reference to a local variable. Left installed, it would outlive that variable and reach
        // into the next test.
        CYnLiveFormStageControl::setAskRunner(nullptr);
        // Each loop asks for the widgets afresh, so a window that went in the first loop is not
        // met again in the second. Result cards are children of the form; deleting them first
        // takes them off its child list, so the form does not delete them twice.
        for (auto* w : allOf<CYnLiveFormMark>()) delete w;
        for (auto* w : allOf<CYnLiveFormMarkResult>()) delete w;
        // The form goes while the handle is still registered, so its destructor can still look the
        // handle up.
        delete form;
        unregisterHandle(eIdLive);
    }
    CYnLiveFormStageTeacher* teacher() { return stage->teacherCard(); }
    CYnLiveFormStageControl* control() { return stage->stageControl(); }
    CYnLiveFormStageDesktop* desks() { return stage->deskStrip(); }
    // Sends the record through the form's own event entry, so the form's dispatch to the stage is
    // tested along with the stage itself.
    void event(const SharedYnBasePtr& r) { form->onLiveEvent(r); }
    // The userId of a rating request names the user who asks, and that is the user whose right to
    // ask is checked.
    SharedYnBasePtr review(int userId)
    {
        auto r = std::make_shared<_YnLiveOneControlMessage>();
        r->type = eLiveEventReview;
        r->userId = userId;
        return r;
    }
    // For events that carry just a number. The text stays empty; a test that needs a name builds
    // its record by hand.
    SharedYnBasePtr plain(int type, int value)
    {
        auto r = std::make_shared<_YnBase>();
        r->type = type;
        r->value = value;
        return r;
    }
    // Which of the six buttons can be seen, in the order of the table.
    std::string visibleButtons()
    {
        // Builds a string such as "mark down", with single spaces and a fixed order, so one
        // comparison checks all six buttons at once, including those that must be hidden.
        std::string out;
        const std::pair<const char*, QPushButton*> buttons[] = {
            {"mark", control()->buttonMark()},
            {"up", control()->buttonControlUp()},
            {"down", control()->buttonControlDown()},
            {"hand", control()->buttonStudentHandup()},
            {"unhand", control()->buttonStudentCancelHandup()},
            {"mic", control()->buttonStudentCancelMic()}};
        // isVisibleTo asks whether the button would show if the form did, so the result holds even
        // in tests that never show the form.
        for (const auto& p : buttons)
            if (p.second->isVisibleTo(form)) out += std::string(out.empty() ? "" : " ") + p.first;
        return out;
    }

    // The handle and the recorder are members, destroyed only after TearDown has deleted the form,
    // so the pointers the form keeps to them stay valid for its whole life.
    RecordingHandle handle;
    Gifts gifts;
    CYnLiveForm* form = nullptr;
    CYnLiveFormUi* ui = nullptr;
    CYnLiveFormStage* stage = nullptr;
};

}  // namespace

TEST(StageFormat, CountsAndMoney)
{
    // 万 means ten thousand. The short form starts above 10000, not at it: 10000 stays in full,
    // while 10001 / 10000 = 1.0001 becomes 1.0万. One decimal is always kept, so 100002 gives
    // 10.0万.
    const std::pair<qint64, const char*> counts[] = {{0, "0"},         {9999, "9999"},   {10000, "10000"},
                                                     {10001, "1.0万"}, {12345, "1.2万"}, {100002, "10.0万"}};
    for (const auto& c : counts) EXPECT_EQ(formatCount(c.first), QString::fromUtf8(c.second)) << c.first;
    // Money follows the same limit but has two decimals below it: 10000 is 10000.00, and half a
    // unit more already switches to 1.0万.
    const std::pair<double, const char*> money[] = {
        {0, "0.00"}, {12.5, "12.50"}, {10000, "10000.00"}, {10000.5, "1.0万"}, {25000, "2.5万"}};
    for (const auto& m : money) EXPECT_EQ(formatMoney(m.first), QString::fromUtf8(m.second)) << m.first;
}

TEST_F(Stage, TotalsKeepCountingPastTenThousand)
{
    // Flowers from the events: 9,999 + 3 + 90,000 is shown as 10.0万.
    event(plain(eLiveEventTeacherInfo, 9999));
    EXPECT_EQ(teacher()->labelFlower()->text(), QStringLiteral("9999"));
    // The info event sets the total and this flower event adds its score: 9999 + 3 = 10002, shown
    // as 1.0万.
    auto flower = std::make_shared<_YnLiveChatFlowerMessage>();
    flower->type = eLiveEventFlower;
    flower->score = 3;
    event(flower);
    EXPECT_EQ(teacher()->labelFlower()->text(), QStringLiteral("1.0万"));
    // 10002 + 90000 = 100002. The sum must come from a stored number, because the label by now
    // reads 1.0万 and could not be parsed back.
    teacher()->addFlowers(90000);
    EXPECT_EQ(teacher()->labelFlower()->text(), QStringLiteral("10.0万"));

    // Two messages of 3 on 5 give 11; a negative count is not a gift.
    teacher()->setFlowerCount(5);
    teacher()->addFlowers(3);
    teacher()->addFlowers(3);
    teacher()->addFlowers(-50);
    EXPECT_EQ(teacher()->labelFlower()->text(), QStringLiteral("11"));

    // Reaches the limit exactly: 9998 + 2 = 10000 is still written in full, and 2345 more gives
    // 12345, shown as 1.2万.
    teacher()->setGoldMicCount(9998);
    teacher()->addGoldMic(2);
    EXPECT_EQ(teacher()->labelGoldMic()->text(), QStringLiteral("10000"));
    teacher()->addGoldMic(2345);
    EXPECT_EQ(teacher()->labelGoldMic()->text(), QStringLiteral("1.2万"));
    teacher()->setRewardTotal(25000);
    EXPECT_EQ(teacher()->labelReward()->text(), QStringLiteral("2.5万"));

    // A new room starts from zero; the name stays.
    teacher()->setTeacherName(QStringLiteral("老王"));
    ui->resetUi();
    EXPECT_EQ(teacher()->labelFlower()->text(), QStringLiteral("0"));
    EXPECT_EQ(teacher()->labelReward()->text(), QStringLiteral("0.00"));
    EXPECT_EQ(teacher()->labelGoldMic()->text(), QStringLiteral("0"));
    EXPECT_EQ(teacher()->labelTeacherName()->text(), QStringLiteral("老王"));
    // Adding after the reset shows that the stored total was cleared and not only the label; a
    // leftover total would appear here in place of 4.
    teacher()->addFlowers(4);
    EXPECT_EQ(teacher()->labelFlower()->text(), QStringLiteral("4"));
}

TEST_F(Stage, IdentBadgeByKind)
{
    for (int kind : {1, 2, 3}) {
        event(plain(eLiveEventTeacherIdent, kind));
        EXPECT_TRUE(teacher()->labelTeacherIdent()->isVisibleTo(form)) << kind;
        // Visibility alone would also hold for an empty label, so the badge must have a picture as
        // well.
        EXPECT_FALSE(teacher()->labelTeacherIdent()->pixmap(Qt::ReturnByValue).isNull()) << kind;
    }
    for (int kind : {0, 4, -1}) {
        // The badge is first shown with kind 2, so the kind that follows has to hide it. Without
        // this step the badge might simply never have been shown.
        event(plain(eLiveEventTeacherIdent, 2));
        event(plain(eLiveEventTeacherIdent, kind));
        EXPECT_FALSE(teacher()->labelTeacherIdent()->isVisibleTo(form)) << kind;
    }
}

TEST_F(Stage, ScreenshotProbes)
{
    QTemporaryDir dir;
    const QString fixture = dir.filePath("avatar.png");
    QImage picture(120, 120, QImage::Format_RGB32);
    // A single flat colour means that scaling 120 pixels down to the 64 pixel label cannot change
    // the sampled value.
    picture.fill(QColor(200, 30, 40));
    ASSERT_TRUE(picture.save(fixture));

    // Role mode 2 shows the button that starts the live, which is probed further down.
    ui->setRoleMode(2);
    form->show();
    teacher()->setAvatar(fixture);
    // Pending layout and paint events must run before positions are read, or the geometry would be
    // that of an unlaid form.
    QApplication::processEvents();

    EXPECT_EQ(stage->height(), 80);
    CYnLiveFormStageAvatarLabel* avatar = teacher()->avatar();
    // The position is mapped into the stage because the screenshot is of the stage. Widget
    // coordinates are used directly as pixel coordinates, which holds at a device pixel ratio of
    // 1.
    const QRect a(avatar->mapTo(stage, QPoint(0, 0)), avatar->size());
    EXPECT_EQ(a.size(), QSize(64, 64));
    EXPECT_EQ(a.x(), 20);
    EXPECT_FALSE(desks()->isVisibleTo(form)) << "the desk strip shows only while live";

    QImage shot = stage->grab().toImage();
    shot.save(QDir::tempPath() + "/lc_stage_probe.png");
    EXPECT_TRUE(near(shot.pixel(a.center()), QColor(200, 30, 40))) << hex(shot.pixel(a.center()));
    // The mask leaves the corner to the stage's white.
    EXPECT_TRUE(near(shot.pixel(a.topLeft() + QPoint(2, 2)), QColor(255, 255, 255)))
        << hex(shot.pixel(a.topLeft() + QPoint(2, 2)));

    QPushButton* up = control()->buttonControlUp();
    ASSERT_TRUE(up->isVisibleTo(form));
    const QRect u(up->mapTo(stage, QPoint(0, 0)), up->size());
    EXPECT_EQ(u.size(), QSize(80, 32));
    // Sampled 12 pixels in from the left edge at mid height. The tolerance is 6 here, so the
    // expected red of 118 accepts only 112 to 124.
    EXPECT_TRUE(near(shot.pixel(u.left() + 12, u.center().y()), QColor(0x76, 0xb6, 0x00), 6))
        << hex(shot.pixel(u.left() + 12, u.center().y()));

    // The first argument says whether somebody is live, the second whether it is the user's own
    // live. Somebody else's live is enough to show the desk strip.
    stage->setLiveState(true, false);
    QApplication::processEvents();
    EXPECT_TRUE(desks()->isVisibleTo(form));
    EXPECT_EQ(desks()->width(), 347);
    shot = stage->grab().toImage();
    shot.save(QDir::tempPath() + "/lc_stage_probe_live.png");
    EXPECT_EQ(shot.height(), 80);
    stage->setLiveState(false, false);
    EXPECT_FALSE(desks()->isVisibleTo(form));
}

TEST_F(Stage, SixButtonsSendOneRequestEachAndChangeNothing)
{
    ui->setRoleMode(2);
    // click() works on an enabled button even while it is hidden, so the rows below need not first
    // build the state that shows each button.
    control()->setStudentMode(true);
    // Picks how the box is answered: 1 clicks agree, 0 clicks refuse, anything else presses
    // Escape. The runner holds it by reference, so each row can change it without installing a new
    // runner.
    int answer = 1;
    CYnLiveFormStageControl::setAskRunner([&answer](CYnAskBox* box, const QString& question) {
        EXPECT_EQ(box->ui()->buttonOk->text(), QStringLiteral("agree"));
        EXPECT_EQ(box->ui()->buttonCancel->text(), QStringLiteral("refuse"));
        // exec() blocks in its own event loop, so the answer must be queued beforehand; the zero
        // timer fires once that loop runs. With the box as context object, the timer cannot fire
        // after the box is gone.
        QTimer::singleShot(0, box, [box, &answer] {
            if (answer == 1)
                box->ui()->buttonOk->click();
            else if (answer == 0)
                box->ui()->buttonCancel->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        return box->exec(question);
    });

    // An empty string means that no request may be sent. Only agreeing to the rating question
    // gives doAction(6); refusing and pressing Escape both end with nothing sent.
    struct Row
    {
        QPushButton* button;
        int answer;
        const char* sent;
    } rows[] = {
        {control()->buttonControlUp(), 1, "controlLive(1)"},
        {control()->buttonControlDown(), 1, "controlLive(0)"},
        {control()->buttonStudentHandup(), 1, "handsUp(1)"},
        {control()->buttonStudentCancelHandup(), 1, "handsUp(0)"},
        {control()->buttonStudentCancelMic(), 1, "allowSpeak(10001,0)"},
        {control()->buttonMark(), 1, "doAction(6)"},
        {control()->buttonMark(), 0, ""},
        {control()->buttonMark(), 2, ""},
    };
    for (const Row& r : rows) {
        handle.sent.clear();
        answer = r.answer;
        const std::string before = visibleButtons();
        r.button->click();
        // Checks the exact count, so a button that sent its request twice would fail as well as
        // one that sent none.
        EXPECT_EQ(handle.sent.size(), std::string(r.sent).empty() ? 0u : 1u) << r.sent;
        if (!handle.sent.empty()) {
            EXPECT_EQ(handle.sent[0], r.sent);
        }
        // A click only sends the request. The buttons change when a state setter is called, so the
        // same ones must be visible before and after.
        EXPECT_EQ(visibleButtons(), before) << r.sent;
        EXPECT_TRUE(allOf<CYnAskBox>().empty()) << "the ask box is destroyed";
    }
}

TEST_F(Stage, ButtonStatesFollowTheSetters)
{
    // The steps run in order on the same control, each starting from the state the previous one
    // left. Inserting or moving a step changes what the later ones should show.
    struct Step
    {
        std::function<void(CYnLiveFormStageControl*)> run;
        const char* visible;
    };
    ui->setRoleMode(2);
    const Step host[] = {
        {[](CYnLiveFormStageControl*) {}, "up"},
        {[](CYnLiveFormStageControl* c) { c->setLiveState(true, true); }, "mark down"},
        {[](CYnLiveFormStageControl* c) { c->setLiveState(false, true); }, "up"},
        // Another host went live: the host group goes.
        {[](CYnLiveFormStageControl* c) { c->setLiveState(true, false); }, ""},
        {[](CYnLiveFormStageControl* c) { c->setLiveState(false, false); }, "up"},
    };
    for (const Step& s : host) {
        s.run(control());
        EXPECT_EQ(visibleButtons(), s.visible);
    }

    ui->setRoleMode(1);
    // Forbidding hides a speaking student's button, and lifting it gives "hand", not "mic": the
    // earlier speaking state is not restored. A second setForbidden(false) while speaking also
    // falls back to "hand".
    const Step student[] = {
        {[](CYnLiveFormStageControl*) {}, ""},
        {[](CYnLiveFormStageControl* c) { c->setStudentMode(true); }, "hand"},
        {[](CYnLiveFormStageControl* c) { c->setHandsUpState(true); }, "unhand"},
        {[](CYnLiveFormStageControl* c) { c->setSpeakingState(true); }, "mic"},
        {[](CYnLiveFormStageControl* c) { c->setForbidden(true); }, ""},
        {[](CYnLiveFormStageControl* c) { c->setForbidden(false); }, "hand"},
        {[](CYnLiveFormStageControl* c) { c->setSpeakingState(true); }, "mic"},
        {[](CYnLiveFormStageControl* c) { c->setForbidden(false); }, "hand"},
        // Not in host mode the live switch only lowers the hand.
        {[](CYnLiveFormStageControl* c) { c->setHandsUpState(true); }, "unhand"},
        {[](CYnLiveFormStageControl* c) { c->setLiveState(true, false); }, "hand"},
        // The live ends (the teacher left): the student's stage controls go
        // until hand raising is switched on again.
        {[](CYnLiveFormStageControl* c) { c->setHandsUpState(true); }, "unhand"},
        {[](CYnLiveFormStageControl* c) { c->setLiveState(false, false); }, ""},
        {[](CYnLiveFormStageControl* c) { c->setStudentMode(true); }, "hand"},
        {[](CYnLiveFormStageControl* c) { c->setStudentMode(false); }, ""},
        // ... or until somebody is live again while the room still takes
        // raised hands (its teacher lost his connection and withdrew
        // nothing); not for a user who may not speak.
        {[](CYnLiveFormStageControl* c) { c->setLiveState(true, false); }, ""},
        {[&](CYnLiveFormStageControl* c) {
             // With third set, ending the live and starting it again brings back "hand". The step
             // before made the same setLiveState(true, false) call with third unset and showed
             // nothing.
             handle.third = true;
             c->setLiveState(false, false);
             c->setLiveState(true, false);
         },
         "hand"},
        {[](CYnLiveFormStageControl* c) { c->setLiveState(false, false); }, ""},
        {[&](CYnLiveFormStageControl* c) {
             // third is still set here, so the forbidden flag alone keeps the button away.
             handle.forbidden = true;
             c->setLiveState(true, false);
         },
         ""},
        {[&](CYnLiveFormStageControl* c) {
             // Both flags are cleared: the user may speak again, but the room no longer takes
             // raised hands, so going live still shows nothing.
             handle.forbidden = false;
             handle.third = false;
             c->setLiveState(true, false);
         },
         ""},
    };
    for (const Step& s : student) {
        s.run(control());
        EXPECT_EQ(visibleButtons(), s.visible);
    }
}

TEST_F(Stage, ShareAreaFollowsTheOwnLiveSwitchOnly)
{
    ui->setRoleMode(2);
    // The selector does not exist until the first own live; being in host mode does not create it.
    EXPECT_EQ(control()->shareArea(), nullptr);
    stage->setLiveState(true, true);
    CYnChoiceShareRect* area = control()->shareArea();
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->isVisible());
    // The player overlay reaches the same selector through the window.
    EXPECT_EQ(ui->shareAreaHolder->shareArea(), area);
    // The end of somebody else's live must not touch the user's own share area; only the call with
    // true as second argument hides it.
    stage->setLiveState(false, false);
    EXPECT_TRUE(area->isVisible());
    stage->setLiveState(false, true);
    EXPECT_FALSE(area->isVisible());
    control()->showShareArea();
    // Getting the same pointer shows that ending the live hid the selector and did not delete it,
    // so showing it again reuses the one the holder also returns.
    EXPECT_EQ(control()->shareArea(), area);
    EXPECT_TRUE(area->isVisible());
    ui->resetUi();
    EXPECT_FALSE(area->isVisible());
}

TEST_F(Stage, DeskTipAndPlainDeskList)
{
    // Each row is speakers, raised hands, text. A count that is zero or negative drops out of the
    // text, so -1 and -1 read the same as an empty stage.
    const std::tuple<int, int, const char*> tips[] = {{2, 0, "2人上麦中..."},
                                                      {0, 3, "3人举手中..."},
                                                      {1, 1, "1人上麦，1人举手"},
                                                      {0, 0, "无人举手上麦"},
                                                      {-1, -1, "无人举手上麦"}};
    for (const auto& t : tips)
        EXPECT_EQ(CYnLiveFormStageDesktop::tipText(std::get<0>(t), std::get<1>(t)),
                  QString::fromUtf8(std::get<2>(t)));

    ASSERT_TRUE(desks()->isPlainList());
    EXPECT_EQ(desks()->labelDesktopTip()->text(), QStringLiteral("无人举手上麦"));
    auto* list = qobject_cast<CYnLiveStageDeskList*>(desks()->deskView()->widget());
    ASSERT_NE(list, nullptr);
    // The window fills desks through this seam. It must be the strip's own view, or the events
    // below would go to a list that nobody sees.
    EXPECT_EQ(ui->seams.desks, desks()->deskView());

    // The window's floor events fill the desks and the tip.
    auto floor = [&](int type, int id, bool on) {
        auto r = std::make_shared<_YnLiveOneControlMessage>();
        r->type = type;
        r->userId = id;
        r->on = on;
        event(r);
    };
    auto carol = handle.users[kStudent];
    carol->userControl = std::make_shared<_YnUserControl>();
    carol->userControl->handsUp = 1;
    floor(eLiveEventHandsUp, kStudent, true);
    // The key tells the desk's kind: 1 for a raised hand, 2 for speaking, and -1 when the user has
    // no desk.
    EXPECT_EQ(list->deskKey(kStudent), 1);
    EXPECT_EQ(desks()->labelDesktopTip()->text(), QStringLiteral("1人举手中..."));
    auto erin = handle.users[kAssistant];
    erin->userControl = std::make_shared<_YnUserControl>();
    erin->userControl->handsUp = 1;
    floor(eLiveEventHandsUp, kAssistant, true);
    carol->userControl->handsUp = 0;
    carol->userControl->speaking = 1;
    floor(eLiveEventAllowSpeak, kStudent, true);
    EXPECT_EQ(list->deskKey(kStudent), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("carol")) << "speakers first";
    EXPECT_EQ(desks()->labelDesktopTip()->text(), QStringLiteral("1人上麦，1人举手"));
    // The test leaves erin's handsUp flag at 1, so it is the cancel event that takes her desk
    // away. Only carol, speaking, is left in the tip.
    floor(eLiveEventCancelHandsUp, kAssistant, false);
    EXPECT_EQ(desks()->labelDesktopTip()->text(), QStringLiteral("1人上麦中..."));
    floor(eLiveEventStopSpeak, kStudent, false);
    EXPECT_EQ(list->deskKey(kStudent), -1);
    EXPECT_EQ(desks()->labelDesktopTip()->text(), QStringLiteral("无人举手上麦"));

    // Host mode follows the role; scrolling stays within the row.
    ui->setRoleMode(2);
    EXPECT_TRUE(list->isHostMode());
    ui->setRoleMode(3);
    EXPECT_FALSE(list->isHostMode());
    // Both desks are gone by now, so the row has nothing to scroll and the value must stay at 0.
    desks()->buttonDesktopRight()->click();
    EXPECT_EQ(list->horizontalScrollBar()->value(), 0);
    desks()->buttonDesktopLeft()->click();
    EXPECT_LE(list->horizontalScrollBar()->value(), list->horizontalScrollBar()->maximum());

    // Puts one desk back so that the reset has something to clear.
    floor(eLiveEventHandsUp, kStudent, true);
    ui->resetUi();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(desks()->labelDesktopTip()->text(), QStringLiteral("无人举手上麦"));
}

TEST_F(Stage, CeremonyStaysClosedWhileItsSwitchIsOff)
{
    // second is the handle's answer to whether somebody is live. It is set so that the switch is
    // the only thing left to keep the card closed.
    handle.second = true;
    stage->setLiveState(true, false);
    QTest::mouseMove(teacher()->avatar());
    QEvent enter(QEvent::Enter);
    // The Enter event is also sent by hand, so the hover path runs even if moving the pointer
    // delivers none. sendEvent returns only after it was handled, so the check can follow at once.
    QApplication::sendEvent(teacher()->avatar(), &enter);
    EXPECT_EQ(teacher()->ceremony(), nullptr);

    // Turned on, going live opens it under the avatar; nobody holding the
    // stage keeps it closed.
    teacher()->setCeremonyEnabled(true);
    // With the switch on and nobody live, the card is not merely hidden but not created at all.
    handle.second = false;
    teacher()->showCeremony(false);
    EXPECT_EQ(teacher()->ceremony(), nullptr);
    handle.second = true;
    // The form must be on screen before the card opens, because the card's place is worked out
    // from the avatar's global position.
    form->show();
    QApplication::processEvents();
    stage->setLiveState(true, false);
    CYnLiveFormStageCeremony* card = teacher()->ceremony();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->size(), QSize(350, 296));
    EXPECT_EQ(card->currentPage(), 0);
    // The card's top left corner sits on the avatar's bottom left corner, in global coordinates,
    // since the card is a window of its own.
    EXPECT_EQ(card->pos(), teacher()->avatar()->mapToGlobal(QPoint(0, teacher()->avatar()->height())));
    // A page outside the class service is not loaded.
    EXPECT_NE(card->ui()->webView->url().host(), QStringLiteral("127.0.0.1"));
    stage->setLiveState(false, false);
    EXPECT_FALSE(card->isVisible());
}

TEST_F(Stage, RatingRequestsOpenOneWindowForThoseWhoMayAsk)
{
    // Self, unknown and a student: nothing.
    for (int asker : {kMe, 99999, kStudent}) {
        event(review(asker));
        EXPECT_EQ(stage->ratingWindow(), nullptr) << asker;
    }
    // The same three users go straight to openRating, so the refusal must also hold for callers
    // that do not come through an event.
    stage->openRating(kMe);
    stage->openRating(99999);
    stage->openRating(kStudent);
    EXPECT_EQ(stage->ratingWindow(), nullptr);
    EXPECT_TRUE(allOf<CYnLiveFormMark>().empty());

    // The living teacher may, whatever the roles say.
    handle.livingTeacher = kStudent;
    // The second argument is the living teacher's id. This user has role 0 and passes only because
    // the ids match; the next two pass with 0 there, one by role 15 and one by the flag 0x100.
    EXPECT_TRUE(CYnLiveFormStage::mayAskForRating(*handle.users[kStudent], kStudent));
    EXPECT_TRUE(CYnLiveFormStage::mayAskForRating(*handle.users[kAssistant], 0));
    auto head = roomUser(1, L"head");
    head->roleFlags = 0x100;
    EXPECT_TRUE(CYnLiveFormStage::mayAskForRating(*head, 0));
    // Back to nobody, so the requests that follow are judged by the askers' roles.
    handle.livingTeacher = 0;

    event(review(kTeacher));
    CYnLiveFormMark* window = stage->ratingWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->ratedTeacherId(), kTeacher);
    // The page loads asynchronously, so events are pumped until it is ready. This is an assertion
    // because the script below would read an unfinished page.
    ASSERT_TRUE(lctest::pumpUntil([&] { return window->isPageLoaded(); }, 20000));
    EXPECT_TRUE(window->isVisible());
    const QString shown =
        window->webView()->page()->mainFrame()->evaluateJavaScript("$('.teacherName').text()").toString();
    EXPECT_EQ(shown, QStringLiteral("老王"));

    // A second request brings the same window forward.
    event(review(kAssistant));
    EXPECT_EQ(stage->ratingWindow(), window);
    EXPECT_EQ(allOf<CYnLiveFormMark>().size(), 1u);

    // Closed, it is gone.
    window->close();
    // Qt does not deliver a deferred delete from a plain processEvents at the level where it was
    // posted, so the lambda sends those events itself. Without that the wait could run out with
    // the window still alive.
    ASSERT_TRUE(lctest::pumpUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return allOf<CYnLiveFormMark>().empty();
        },
        5000));
    // The accessor must give null after the window has gone, so that the next request opens a new
    // one and does not follow a stale pointer.
    EXPECT_EQ(stage->ratingWindow(), nullptr);
}

TEST_F(Stage, RatingResultHandOff)
{
    teacher()->setTeacherName(QStringLiteral("老王"));
    // The silent variant carries the same value 0 that later opens the card, so it is the event
    // type that keeps it closed.
    event(plain(eLiveEventMarkResultSilent, 0));
    EXPECT_EQ(stage->resultCard(), nullptr);
    EXPECT_EQ(gifts.text(), "");

    // Two conditions are tried one at a time: value 1 with the reward bar visible, then value 0
    // with it hidden. Neither may create a card or ask for the reward form.
    event(plain(eLiveEventMarkResult, 1));
    EXPECT_EQ(stage->resultCard(), nullptr);
    gifts.rewardVisible = false;
    event(plain(eLiveEventMarkResult, 0));
    EXPECT_EQ(stage->resultCard(), nullptr);
    EXPECT_EQ(gifts.text(), "");

    gifts.rewardVisible = true;
    event(plain(eLiveEventMarkResult, 0));
    CYnLiveFormMarkResult* card = stage->resultCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(gifts.text(), "gifts.showRewardForm\n");
    // The card has to exist before the reward form is asked for; gifts.text() alone would not show
    // that order.
    EXPECT_TRUE(gifts.cardFirst);
    EXPECT_TRUE(card->teacherLabel()->text().startsWith(QStringLiteral("老王")));
    EXPECT_EQ(card->studentLabel()->text(), QStringLiteral("小爱"));
    // As a child of the form, the card goes with the window if nobody closes it.
    EXPECT_EQ(card->parentWidget(), form);

    // Closed, the card is deleted.
    card->close();
    ASSERT_TRUE(lctest::pumpUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return stage->resultCard() == nullptr;
        },
        5000));
}

TEST_F(Stage, HostileNamesShowAsTyped)
{
    // Each name aims at a different conversion: tags at rich text, & at mnemonics, %1 at
    // QString::arg, which would fill it in if the name were put into a pattern too early, and the
    // last at length limits.
    const QString names[] = {QStringLiteral("<b>粗</b>"), QStringLiteral("<img src=file:///etc/passwd>"),
                             QStringLiteral("&Quit"), QStringLiteral("%1%2%3"), QString(10000, QChar('x'))};
    for (const QString& name : names) {
        auto r = std::make_shared<_YnBase>();
        r->type = eLiveEventTeacherInfo;
        r->text = name.toStdWString();
        event(r);
        EXPECT_EQ(teacher()->labelTeacherName()->text(), name);
        // QLabel's default format guesses from the content and would render a leading tag, so the
        // format has to be set to plain text explicitly.
        EXPECT_EQ(teacher()->labelTeacherName()->textFormat(), Qt::PlainText);

        auto user = roomUser(kStudent, name.toStdWString());
        EXPECT_EQ(liveUserDisplayName(user), name);
        user->userControl = std::make_shared<_YnUserControl>();
        user->userControl->handsUp = 1;
        // The id is the same in each round, so the existing desk is renamed, and item 0 must show
        // the newest name.
        desks()->deskView()->addOrUpdateUser(user);
        auto* list = qobject_cast<CYnLiveStageDeskList*>(desks()->deskView()->widget());
        EXPECT_EQ(list->item(0)->text(), name);

        gifts.rewardVisible = true;
        event(plain(eLiveEventMarkResult, 0));
        ASSERT_NE(stage->resultCard(), nullptr);
        EXPECT_TRUE(stage->resultCard()->teacherLabel()->text().startsWith(name));
        EXPECT_EQ(stage->resultCard()->teacherLabel()->textFormat(), Qt::PlainText);
        stage->resultCard()->close();
    }
    // The rating page shows the name as text, never as markup.
    const QString markup = QStringLiteral("<b>粗</b><img src=file:///etc/passwd>");
    // The window takes the name from the room's user record, so it has to be changed before the
    // request is sent.
    handle.users[kTeacher]->name = markup.toStdWString();
    event(review(kTeacher));
    CYnLiveFormMark* window = stage->ratingWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(lctest::pumpUntil([&] { return window->isPageLoaded(); }, 20000));
    QWebFrame* page = window->webView()->page()->mainFrame();
    EXPECT_EQ(page->evaluateJavaScript("$('.teacherName').text()").toString(), markup);
    // The two checks belong together: parsed markup would reduce the text to 粗 and also leave a b
    // and an img element in the page.
    EXPECT_EQ(page->evaluateJavaScript("$('.teacherName b, .teacherName img').length").toInt(), 0);

    // A null user gives an empty string and must not be dereferenced. A user with an empty name
    // falls back to the nickname.
    EXPECT_EQ(liveUserDisplayName(nullptr), QString());
    auto nick = roomUser(1, L"");
    nick->nickname = L"昵称";
    EXPECT_EQ(liveUserDisplayName(nick), QStringLiteral("昵称"));
}

// The two questions that own their box (whether to leave the room while
// someone is live, whether to ask the room for a rating) when the window
// the box belongs to goes during the question: the box goes with it, once,
// and the answer is no (nothing is sent, nothing is left).
TEST(StageQuestions, AWindowThatGoesDuringTheQuestionTakesItsBoxOnceAndTheAnswerIsNo)
{
    RecordingHandle handle;
    // The first two rows ask about leaving, with and without an own live; the third clicks the
    // rating button. All three must survive losing the parent window in the middle of the call.
    const struct
    {
        const char* name;
        bool ownLive;
        bool rating;
    } rows[] = {
        {"leave while she is live", true, false},
        {"leave while someone else is live", false, false},
        {"ask for a rating", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        handle.first = row.ownLive;
        handle.second = true;
        handle.sent.clear();
        // QPointer turns null when the window is destroyed, so it can be tested afterwards where a
        // plain pointer would dangle.
        QPointer<QWidget> window = new QWidget;
        window->setGeometry(100, 100, 600, 400);
        CYnLiveFormStageControl* control = nullptr;
        if (row.rating) {
            // The control is a child of the window and is deleted with it, so it must not be used
            // after the question returns. Mode 2 with an own live is the state in which the rating
            // button shows.
            control = new CYnLiveFormStageControl(window, [&handle] { return &handle; });
            control->setItemMode(2);
            control->setLiveState(true, true);
        }
        window->show();

        // The window goes while the box asks.
        int destroyed = 0;
        bool seen = false;
        // Both questions block, so the window can only be deleted from inside their nested event
        // loop. The timer ticks there every 5 ms until a visible box turns up.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (CYnAskBox* box : allOf<CYnAskBox>()) {
                if (!box->isVisible()) continue;
                poll.stop();
                seen = true;
                // Connected before the delete so that the destruction is counted. The counter,
                // unlike the window, outlives the box.
                QObject::connect(box, &QObject::destroyed, [&destroyed] { ++destroyed; });
                delete window.data();
                // Leaves at once, because the delete has just invalidated the box pointers this
                // loop walks over.
                return;
            }
        });
        poll.start(5);
        if (row.rating) {
            control->buttonMark()->click();
        } else {
            // 0 is the answer no: the user stays in the room.
            EXPECT_EQ(ynAskToLeaveRoom(window, &handle, nullptr), 0);
        }
        // Without this the checks below could pass although no box had ever appeared.
        ASSERT_TRUE(seen);
        EXPECT_TRUE(window.isNull());
        // Flushes any delete still queued before counting, so that a late second removal of the
        // box would come to light here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(destroyed, 1);
        EXPECT_TRUE(allOf<CYnAskBox>().empty());
        EXPECT_TRUE(handle.sent.empty());
    }
}

// A service page that cannot be loaded (nothing listens at its port) ends
// the loading animation as a loaded one does; the card shows the web view.
TEST(StageCeremony, AFailedLoadEndsTheLoadingPageToo)
{
    // Listening lets the system pick a free port; closing it again leaves an address where a
    // connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    const QString host = QStringLiteral("127.0.0.1:%1").arg(closed);
    // The host must be registered, otherwise the card would refuse the address and never attempt
    // the load whose failure is tested.
    setWebServiceHosts({host});

    CYnLiveFormStageCeremony card;
    card.showAt(QPoint(40, 40), QStringLiteral("http://%1/course/share/3021").arg(host));
    // Page 0 is the loading page and page 1 the web view. The change arrives with the end of the
    // load, so it has to be waited for.
    EXPECT_EQ(card.currentPage(), 0);
    EXPECT_TRUE(lctest::pumpUntil([&] { return card.currentPage() == 1; }, 15000));
    EXPECT_TRUE(card.ui()->webView->isVisibleTo(&card));
    // The host list is shared by the whole process, so it is emptied again for the tests that
    // follow.
    setWebServiceHosts({});
}

TEST(StageCeremony, LoadsOnlyServicePagesWithTheCookieOfThatHost)
{
    // Runs a real service on a port known only at run time, which is why the allowed host is put
    // together from service.port().
    lctest::ServiceProcess service;
    ASSERT_TRUE(service.isRunning()) << service.errorString().toStdString();
    const QString host = QStringLiteral("127.0.0.1:%1").arg(service.port());
    setWebServiceHosts({host});
    // The provider supplies the session value that should reach the page as the __ynkn__ cookie,
    // checked below from the page's own script.
    setWebSessionProvider([] { return CYnWebSessionInfo{true, QStringLiteral("feedc0de")}; });

    CYnLiveFormStageCeremony card;
    card.showAt(QPoint(40, 40), service.httpUrl() + "/course/share/3021");
    EXPECT_EQ(card.size(), QSize(350, 296));
    EXPECT_TRUE(card.isVisible());
    EXPECT_EQ(card.currentPage(), 0);
    // The page text and the cookie can be read only once the load has finished, so a timeout has
    // to stop the test here.
    ASSERT_TRUE(lctest::pumpUntil([&] { return card.currentPage() == 1; }, 15000));
    QWebFrame* frame = card.ui()->webView->page()->mainFrame();
    EXPECT_TRUE(frame->toPlainText().contains(QStringLiteral("course 3021")))
        << frame->toPlainText().toStdString();
    EXPECT_TRUE(frame->evaluateJavaScript("document.cookie")
                    .toString()
                    .contains(QStringLiteral("__ynkn__=feedc0de")));
    const QImage shot = card.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(350, 296));

    // Every showing starts from the loading page; foreign and local pages
    // are refused and stay there, and get no cookie.
    for (const QString& url : {QStringLiteral("file:///etc/passwd"),
                               QStringLiteral("http://127.0.0.2:%1/course/share/1").arg(service.port()),
                               QStringLiteral("javascript:alert(1)")}) {
        card.showAt(QPoint(40, 40), url);
        EXPECT_EQ(card.currentPage(), 0) << url.toStdString();
        // Gives a load that was wrongly started time to finish and flip the page before the second
        // check.
        lctest::pumpFor(200);
        EXPECT_EQ(card.currentPage(), 0) << url.toStdString();
        EXPECT_NE(card.ui()->webView->url().scheme(), QStringLiteral("file"));
        // Asks the jar directly, so a cookie set for a refused address is noticed even though no
        // page was loaded.
        EXPECT_TRUE(card.ui()
                        ->webView->page()
                        ->networkAccessManager()
                        ->cookieJar()
                        ->cookiesForUrl(QUrl(url))
                        .isEmpty())
            << url.toStdString();
    }

    // The close button and the mouse leaving hide it; the delayed hide
    // waits while the mouse is in.
    card.showAt(QPoint(40, 40), service.httpUrl() + "/course/share/3021");
    card.ui()->buttonClose->click();
    EXPECT_FALSE(card.isVisible());
    card.showAt(QPoint(40, 40), service.httpUrl() + "/course/share/3021");
    QEvent enter(QEvent::Enter);
    // Tells the card that the mouse is inside before the hide timer starts; the card must then
    // still be visible after 1300 ms of running events.
    QApplication::sendEvent(&card, &enter);
    card.startHideTimer();
    lctest::pumpFor(1300);
    EXPECT_TRUE(card.isVisible());
    QEvent leave(QEvent::Leave);
    // Leaving hides the card within the event itself, so no events are pumped before the check.
    QApplication::sendEvent(&card, &leave);
    EXPECT_FALSE(card.isVisible());
    // Provider and hosts are process-wide; clearing both keeps this session out of later tests.
    setWebSessionProvider(nullptr);
    setWebServiceHosts({});
}
