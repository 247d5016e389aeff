// The live window as the program uses it, offscreen, against the stand-in:
// opened through the main window's live opener, shown by the live manager
// when alice enters Bob's course, the room's records reaching the parts
// (the chat, the notice, the title, the control bar), closing leaves the
// room (one attendance beacon), and the next course opens in the same
// window. Also the window's own rules: role modes, top-most, the close
// question, the part order of the tree and its compact layout.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>

#include "../../live/LiveMgrTestKit.h"
#include "LiveFormTestKit.h"
#include "LiveRoomStandIns.h"
#include "YnAskBox.h"
#include "YnCloseAnimation.h"
#include "YnFormRegistry.h"
#include "YnLiveChatImpl.h"
#include "YnLiveFormContrl.h"
#include "YnLiveFormPlayer.h"
#include "YnLiveHandle.h"
#include "YnMainFormOpeners.h"

using namespace liveform;

namespace {

// The room's audio and video are not part of these runs.

void saveShot(QWidget* w, const QString& name)
{
    const QString dir = lctest::binaryDir() + "/test-shots";
    QDir().mkpath(dir);
    w->grab().save(dir + "/" + name);
}

int count(const RecordingParts& parts, const std::string& prefix)
{
    int n = 0;
    for (const auto& c : parts.calls)
        if (c.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

}  // namespace

TEST(LiveFormWindow, OpensThroughTheOpenerEntersLeavesAndReusesTheWindow)
{
    lctest::TempHome home;
    ASSERT_TRUE(livemgr::service().isRunning()) << livemgr::service().errorString().toStdString();
    ASSERT_TRUE(livemgr::signIn(10001, home.path()));
    livemgr::clearBeacons();

    auto mgr = std::make_shared<CYnLiveMgr>();
    mgr->setNeighbours(lctest::quietRoomNeighbours(mgr));
    ynInstallLiveService(mgr);
    CYnLiveHandle handle;
    registerHandle(eIdLive, &handle);

    // The program's opener, as the start-up installs it.
    YnMainFormOpeners openers;
    openers.openLiveForm = [] { CYnLiveForm::open(); };
    openers.liveWidget = [] { return CYnLiveForm::liveWidget(); };
    ynSetMainFormOpeners(openers);

    mgr->setLoginUser(10001);
    mgr->startLiveList();
    ASSERT_TRUE(lctest::pumpUntil(
        [&] {
            auto items = mgr->groupItems(2);
            return items && items->find(3021) && items->find(3022);
        },
        15000));

    ynMainOpenLiveForm();
    auto* form = dynamic_cast<CYnLiveForm*>(getForm(eIdLive));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(ynMainLiveWidget(), form);
    EXPECT_FALSE(form->isVisible());  // shown by the live manager, not by open
    RecordingParts parts;
    parts.install(form->ui());

    mgr->enterLiveCourse(3021);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(lctest::pumpUntil([&] { return count(parts, "bar.setRoomInfo(3021)") >= 1; }, 15000))
        << parts.text();
    // The room's chat joins: its users, and a line pushed into the room.
    ASSERT_TRUE(lctest::pumpUntil([&] { return count(parts, "lists.addUsers(") >= 1; }, 15000))
        << parts.text();
    const QByteArray line =
        R"J({"room":"3021","event":"message","args":[[{"type":"C","date":1,"content":{"id":"10003","userId":"10003","name":"carol","message":"<b>hi</b> (@alice@)"}}]]})J";
    ASSERT_EQ(livemgr::http("POST", "/_test/chat/push", line).first, 200);
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return count(parts, "chat.addChatMessage(10003,<b>hi</b> (@alice@))") == 1; }, 15000))
        << parts.text();
    saveShot(form, "live_form_room.png");
    // alice is one of the course's students: in neither of the room's lists
    // of people with rights, she watches (mode 1) once the room is open.
    EXPECT_EQ(form->ui()->roleMode, 1);

    // Closing leaves the room: the manager forgets it, one beacon.
    form->closeForm();
    form->closeForm();  // a second request while the first runs changes nothing
    ASSERT_TRUE(lctest::pumpUntil([&] { return !form->isVisible() && mgr->liveChat() == nullptr; }, 10000));
    EXPECT_FALSE(form->ui()->isClosing());
    EXPECT_EQ(form->ui()->roleMode, 1);
    ASSERT_TRUE(lctest::pumpUntil([&] { return livemgr::beacons().size() >= 1; }, 10000));
    lctest::pumpFor(300);
    EXPECT_EQ(livemgr::beacons().size(), 1);

    // The next course: the opener finds the window, the same one is shown.
    parts.calls.clear();
    ynMainOpenLiveForm();
    EXPECT_EQ(getForm(eIdLive), form);
    mgr->enterLiveCourse(3022);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(lctest::pumpUntil([&] { return count(parts, "bar.setRoomInfo(3022)") >= 1; }, 15000))
        << parts.text();
    form->closeForm();
    ASSERT_TRUE(lctest::pumpUntil([&] { return !form->isVisible() && mgr->liveChat() == nullptr; }, 10000));

    mgr->setLoginUser(0);
    CYnLiveChatImpl::releasePending();
    ynInstallLiveService(nullptr);
    ynClearMainFormOpeners();
    delete form;
    unregisterHandle(eIdLive);
}

class LiveFormRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerHandle(eIdLive, &handle);
        form = new CYnLiveForm();
        parts.install(form->ui());
    }
    void TearDown() override
    {
        CYnLiveForm::setAskFunction(nullptr);
        delete form;
        unregisterHandle(eIdLive);
    }
    TestLiveHandle handle;
    CYnLiveForm* form = nullptr;
    RecordingParts parts;
};

TEST_F(LiveFormRules, OpenMakesOneWindowRoleModesAndTopMost)
{
    EXPECT_EQ(CYnLiveForm::liveWidget(), form);
    CYnLiveForm::open();  // a window is registered: nothing new
    EXPECT_EQ(getForm(eIdLive), form);
    EXPECT_EQ(form->width(), 1282);
    EXPECT_EQ(form->height(), 758);

    const int modes[][2] = {{0, 1}, {1, 2}, {5, 3}, {-1, 3}, {0, 1}};
    for (const auto& m : modes) {
        form->setRoleMode(m[0]);
        EXPECT_EQ(form->ui()->roleMode, m[1]) << m[0];
    }
    EXPECT_EQ(liveItemMode, 1);

    form->show();
    form->move(100, 80);
    const QRect before = form->geometry();
    form->setByteValue(3, 1);
    EXPECT_TRUE(form->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    form->setByteValue(3, 0);
    EXPECT_FALSE(form->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form->geometry(), before);
    form->setByteValue(0, 1);
    EXPECT_EQ(parts.text(), "userList.setVerified(1)\n");
    parts.calls.clear();
    form->setByteValue(1, 1);
    form->setByteValue(2, 1);
    EXPECT_TRUE(parts.calls.empty());
}

TEST_F(LiveFormRules, RoomInfoSetsGiftsActionsAndRoomKind)
{
    auto item = std::make_shared<_YnLiveItem>();
    item->liveId = 3024;
    EXPECT_NO_FATAL_FAILURE(form->setRoomInfo(item));
    EXPECT_EQ(parts.text(), "bar.setRoomInfo(3024)\n");  // no room information yet
    parts.calls.clear();
    item->roomInfo = std::make_shared<_YnLiveMgr>();
    item->roomInfo->rewardEnable = 1;
    item->roomInfo->giftType2 = 1;
    item->roomInfo->giftType4 = 1;
    item->roomInfo->courseType = 'R';
    form->setRoomInfo(item);
    EXPECT_EQ(parts.text(),
              "bar.setRoomInfo(3024)\ngifts.setRewardVisible(1)\ngifts.setGoldMicVisible(0)\n"
              "gifts.setFireworkVisible(1,0)\ngifts.setFlowerVisible(1)\n");
    EXPECT_TRUE(parts.reward.isVisible());
    EXPECT_TRUE(parts.flower.isVisible());
    EXPECT_FALSE(parts.goldMic.isVisible());
}

TEST_F(LiveFormRules, TheSystemCloseAsksWhileSomeoneIsLive)
{
    form->show();
    handle.second = true;
    int asked = 0;
    CYnLiveForm::setAskFunction([&](QWidget*) {
        ++asked;
        return 0;
    });
    form->close();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(handle.closes, 0);

    CYnLiveForm::setAskFunction([&](QWidget*) {
        ++asked;
        return 1;
    });
    form->close();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(handle.closes, 1);

    // Nobody live: no question.
    handle.second = false;
    form->show();
    form->close();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(handle.closes, 2);
}

// The user who is live herself is asked whether to end the live (not the
// program's quit question); someone else's live asks the general question.
TEST_F(LiveFormRules, TheTeacherWhoIsLiveIsAskedWhetherToEndTheLive)
{
    CYnLiveForm::setAskFunction(nullptr);
    struct Case
    {
        bool own;
        const char* question;
        const char* confirm;
    };
    const Case cases[] = {
        {true, "您正在直播，离开直播间将结束直播。确定结束直播吗？", "结束直播"},
        {false, "are you sure to exit?", "confirm"},
    };
    for (const Case& c : cases) {
        form->show();
        handle.second = true;
        handle.first = c.own;
        const int closes = handle.closes;
        QString question, confirm;
        // Cancel first, then confirm: the box runs its own loop.
        for (int answer : {0, 1}) {
            QTimer::singleShot(0, [&, answer] {
                lctest::pumpUntil([&] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* box = qobject_cast<CYnAskBox*>(w); box && box->isVisible()) return true;
                    return false;
                });
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    auto* box = qobject_cast<CYnAskBox*>(w);
                    if (!box || !box->isVisible()) continue;
                    question = box->findChild<QLabel*>("askbox_labelText")->text();
                    confirm = box->findChild<QPushButton*>("askbox_buttonOk")->text();
                    box->findChild<QPushButton*>(answer ? "askbox_buttonOk" : "askbox_buttonCancel")->click();
                }
            });
            form->close();
            EXPECT_EQ(question, QString::fromUtf8(c.question));
            EXPECT_EQ(confirm, QString::fromUtf8(c.confirm));
            EXPECT_EQ(form->isVisible(), answer == 0) << c.question;
            EXPECT_EQ(handle.closes, closes + answer);
        }
    }
    handle.first = handle.second = false;
}

TEST_F(LiveFormRules, TheCloseAnimationLeavesResetsAndLeaves)
{
    form->show();
    form->setRoleMode(1);
    form->closeForm();
    form->closeForm();
    form->hideForm();
    ASSERT_TRUE(lctest::pumpUntil([&] { return handle.closes >= 2; }, 5000));
    lctest::pumpFor(200);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(handle.closes, 2);  // leave, reset, leave
    EXPECT_EQ(form->ui()->roleMode, 1);
    EXPECT_FALSE(form->ui()->quietClose);
}

// The window deleted while it closes, before the animation's first picture
// and after it: the animation goes with the window at once, and nothing
// reads the window later, while the animation would still have run.
TEST_F(LiveFormRules, AWindowDeletedWhileItClosesTakesItsAnimationAlong)
{
    for (const bool painted : {false, true}) {
        SCOPED_TRACE(painted ? "after the first picture" : "at once");
        if (!form) {
            form = new CYnLiveForm();
            parts.install(form->ui());
        }
        form->show();
        ASSERT_TRUE(lctest::pumpUntil([&] { return form->isVisible(); }, 5000));
        form->closeForm();
        QPointer<CYnCloseAnimation> animation;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* a = qobject_cast<CYnCloseAnimation*>(w)) animation = a;
        ASSERT_FALSE(animation.isNull());
        // The window is hidden once the animation has painted its picture.
        if (painted) {
            ASSERT_TRUE(lctest::pumpUntil([&] { return !form->isVisible(); }, 5000));
        }
        // Outlives the 300 ms the animation would have run.
        QVariantAnimation witness;
        witness.setStartValue(0);
        witness.setEndValue(1);
        witness.setDuration(500);
        witness.start();
        delete form;
        form = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(animation.isNull());
        EXPECT_TRUE(lctest::pumpUntil([&] { return witness.state() == QAbstractAnimation::Stopped; }, 10000));
        EXPECT_TRUE(animation.isNull());
    }
}

TEST_F(LiveFormRules, TreeOrderFanOutAndCompactLayout)
{
    struct Part : CYnLiveFormUiItem
    {
        Part(CYnLiveForm* f, std::string n, std::vector<std::string>& log)
            : CYnLiveFormUiItem(f, nullptr), name(std::move(n)), journal(log)
        {
        }
        void initItem() override { journal.push_back(name + ".init"); }
        void setItemMode(int m) override { journal.push_back(name + ".mode" + std::to_string(m)); }
        void setItemRoomKind(int k) override { journal.push_back(name + ".kind" + std::to_string(k)); }
        std::string name;
        std::vector<std::string>& journal;
    };
    CYnLiveFormUi* ui = form->ui();
    ASSERT_EQ(ui->parts.size(), 6);
    EXPECT_EQ(ui->parts[0], ui->title);
    EXPECT_EQ(ui->parts[2], ui->userList);
    EXPECT_EQ(ui->parts[5], static_cast<CYnLiveFormUiItem*>(ui->controlBar));
    std::vector<std::string> log;
    const QList<CYnLiveFormUiItem*> real = ui->parts;
    QList<CYnLiveFormUiItem*> recording;
    std::vector<std::unique_ptr<Part>> owned;
    for (const char* name : {"title", "stage", "userList", "player", "barrage", "controlBar"}) {
        owned.emplace_back(new Part(form, name, log));
        recording.append(owned.back().get());
    }
    ui->parts = recording;
    ui->setRoleMode(0);
    ui->setRoleMode(2);
    ui->setRoleMode(0);
    ui->setItemRoomKind(1);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "title.mode1",    "stage.mode1",      "userList.mode1", "player.mode1",
                       "barrage.mode1",  "controlBar.mode1", "title.mode2",    "stage.mode2",
                       "userList.mode2", "player.mode2",     "barrage.mode2",  "controlBar.mode2",
                       "title.mode2",    "stage.mode2",      "userList.mode2", "player.mode2",
                       "barrage.mode2",  "controlBar.mode2", "title.kind1",    "stage.kind1",
                       "userList.kind1", "player.kind1",     "barrage.kind1",  "controlBar.kind1"}));
    ui->parts = real;

    form->show();
    form->setGeometry(200, 100, 1282, 758);
    lctest::pumpFor(50);
    const QRect users = ui->userList->geometry();
    EXPECT_EQ(users.width(), 330);
    ui->setFullLayout(true);  // already full
    EXPECT_EQ(form->geometry(), QRect(200, 100, 1282, 758));
    ui->setFullLayout(false);
    lctest::pumpFor(50);
    EXPECT_EQ(form->geometry().left(), 200 + users.x());
    EXPECT_EQ(form->width(), 362);
    EXPECT_FALSE(ui->leftColumn->isVisible());
    saveShot(form, "live_form_compact.png");

    // A vote page the window opened is closed by the reset; a closed one skipped.
    auto* open = new QWidget();
    open->show();
    QPointer<QWidget> gone = new QWidget();
    ui->openedForms = {open, gone};
    delete gone.data();
    ui->resetUi();
    lctest::pumpFor(50);
    EXPECT_TRUE(ui->leftColumn->isVisible());
    EXPECT_EQ(form->width(), 1282);
    EXPECT_EQ(form->height(), 758);
    EXPECT_EQ(form->minimumWidth(), 1282);
    EXPECT_FALSE(open->isVisible());
    EXPECT_TRUE(ui->openedForms.isEmpty());
    delete open;
    saveShot(form, "live_form_full.png");
}

TEST_F(LiveFormRules, BarrageFollowsThePlayer)
{
    form->show();
    lctest::pumpFor(50);
    CYnLiveFormUi* ui = form->ui();
    auto centred = [&] {
        const QRect p = ui->player->geometry();
        return ui->barrage->pos() == QPoint(p.left() + (p.width() - ui->barrage->width()) / 2, p.top());
    };
    EXPECT_TRUE(centred());
    form->resize(1500, 800);
    lctest::pumpFor(50);
    EXPECT_TRUE(centred());
}

TEST_F(LiveFormRules, VideoFramesGoToThePlayerManager)
{
    CYnLiveForm::setPlayerManager(&parts);
    form->onVideoFrame1(nullptr);
    form->onVideoFrame2(nullptr);
    form->onVideoFrame2(nullptr);
    CYnLiveForm::setPlayerManager(nullptr);
    form->onVideoFrame2(nullptr);  // no manager: dropped
    EXPECT_EQ(parts.frames[1], 1);
    EXPECT_EQ(parts.frames[2], 2);
}
