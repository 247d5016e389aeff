// The user panel in the real live window, against the stand-in: Bob, the
// course's teacher, in this process with the panel installed; alice and
// carol, two students, as live_peer processes. The chat parts now live in
// the panel; the room's people reach its member tree and search; the
// teacher mutes a student from the member menu and the lists follow the
// service's echo; a student's forbid is refused and changes nothing.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStandardItem>

#include "LiveFeaturesTestUtil.h"
#include "ShownStatusIcon.h"
#include "WindowPeerKit.h"
#include "YnAtPersonMsg.h"
#include "YnControls.h"
#include "YnLabel.h"
#include "YnLiveFeatures.h"
#include "YnLiveFormStage.h"
#include "YnLiveFormStageControl.h"
#include "YnLiveFormUserList.h"
#include "YnLiveFormViewMenu.h"
#include "YnLiveFormVipList.h"
#include "YnLiveMemberItem.h"
#include "YnLiveMemberView.h"
#include "YnLiveSearchView.h"
#include "YnLiveVipMember.h"
#include "YnLiveVipMemberView.h"

namespace {

using liveroom::quoted;

using liveroom::LivePeer;
using liveroom::occurrences;
using liveroom::Room;
using liveroom::WindowPeer;

constexpr int kCourse = 3021;
constexpr int kAlice = 10001;
constexpr int kBob = 10002;
constexpr int kCarol = 10003;
constexpr int kErin = 10005;

class UserPanelRoom : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ynInstallLiveUserPanel();
        livemgr::http("POST", "/_test/chat/reset");
        s_bob = new Room(kBob, L"小波");
        s_alice = new LivePeer(kAlice);
        s_carol = new LivePeer(kCarol);
        // Peers start and sign in beside each other and the service: on a
        // busy machine that takes its time.
        for (LivePeer* peer : {s_alice, s_carol})
            ASSERT_TRUE(peer->enter(kCourse, 90000)) << peer->lastLines().join('\n').toStdString();
        // Erin, the assistant, with the program's real window.
        s_erin = new WindowPeer(kErin);
        ASSERT_TRUE(s_erin->enter(kCourse));
        ASSERT_TRUE(s_bob->prepare());
        ASSERT_TRUE(s_bob->enter(kCourse, kAlice));
        s_ready = true;
    }
    static void TearDownTestSuite()
    {
        delete s_erin;
        s_erin = nullptr;
        delete s_carol;
        s_carol = nullptr;
        delete s_alice;
        s_alice = nullptr;
        delete s_bob;
        s_bob = nullptr;
        CYnLiveForm::makers().userPanel = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_ready) << "the room could not be entered"; }

    CYnLiveFormUserList* panel() { return qobject_cast<CYnLiveFormUserList*>(s_bob->ui->userList); }
    QModelIndex rowOf(int userId)
    {
        QStandardItem* item = panel()->memberView()->userItem(userId);
        if (!item) return {};
        auto* proxy = qobject_cast<QSortFilterProxyModel*>(panel()->memberView()->model());
        return proxy ? proxy->mapFromSource(item->index()) : item->index();
    }
    bool forbidden(int userId)
    {
        const QModelIndex row = rowOf(userId);
        if (!row.isValid()) return false;
        const auto user = row.data(UserRecordRole).value<SharedYnUserLivePtr>();
        return user && user->userControl && user->userControl->forbid;
    }

    static Room* s_bob;
    static LivePeer* s_alice;
    static LivePeer* s_carol;
    static WindowPeer* s_erin;
    static bool s_ready;
};

Room* UserPanelRoom::s_bob = nullptr;
LivePeer* UserPanelRoom::s_alice = nullptr;
LivePeer* UserPanelRoom::s_carol = nullptr;
WindowPeer* UserPanelRoom::s_erin = nullptr;
bool UserPanelRoom::s_ready = false;

TEST_F(UserPanelRoom, ThePanelHoldsTheChatAndTheRoomsPeople)
{
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(s_bob->ui->chatView, panel()->chatView());
    EXPECT_EQ(s_bob->ui->chatInput, panel()->chatInput());
    EXPECT_EQ(s_bob->ui->atPersonMsg, panel()->atPersonMsg());
    EXPECT_EQ(s_bob->ui->seams.userList, panel());
    EXPECT_EQ(panel()->width(), 330);

    // Both students reach the tree (after its batch) and the search list.
    ASSERT_TRUE(lctest::pumpUntil([&] { return rowOf(kAlice).isValid() && rowOf(kCarol).isValid(); }, 20000));
    EXPECT_TRUE(panel()->buttonRoom()->text().contains(
        QStringLiteral(" (%1) ").arg(panel()->memberView()->userCount())))
        << panel()->buttonRoom()->text().toStdString();
    EXPECT_GE(panel()->searchView()->userCount(), 2);
    panel()->buttonSearch()->click();
    panel()->editSearch()->setText(QStringLiteral("卡罗"));
    EXPECT_EQ(panel()->searchView()->model()->rowCount(), 1);
    panel()->editSearch()->clear();
    EXPECT_EQ(panel()->pageStack()->currentIndex(), 0);

    // A student's mention of the teacher: once in the panel's chat, and in
    // its mention bar.
    const QString line = QStringLiteral("(@小波@) 第五题怎么做");
    s_alice->send("say " + quoted(line));
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return occurrences(panel()->chatView(), QStringLiteral("第五题怎么做")) == 1; }, 15000));
    ASSERT_TRUE(lctest::pumpUntil([&] { return panel()->atPersonMsg()->messages().size() == 1; }, 10000));
}

TEST_F(UserPanelRoom, TheVipSeatsNameTheirPeople)
{
    // Last week's ranking of Bob's rooms: alice first, carol second. The
    // seats show each one's avatar, place, contribution and the name the
    // room knows them by (their nicknames, as in the chat and the lists).
    panel()->buttonVip()->click();
    s_bob->handle.requestVipList();  // as when the teacher goes live
    CYnLiveVipMemberView* view = panel()->vipList()->lastWeekView();
    CYnLiveVipBigMember* card = nullptr;
    ASSERT_TRUE(lctest::pumpUntil(
        [&] {
            // The rows under the list's group; their widgets are made as
            // the rows are painted.
            const QModelIndex group = view->model() ? view->model()->index(0, 0) : QModelIndex();
            const QModelIndex first = view->model() ? view->model()->index(0, 0, group) : QModelIndex();
            if (!first.isValid()) return false;
            for (int r = 0; r < 3; ++r)
                lftest::paintRow(view, view->model()->index(r, 0, group), r == 0 ? 151 : 1);
            card = qobject_cast<CYnLiveVipBigMember*>(view->indexWidget(first));
            return card && !card->wingSlot(1)->isHidden();
        },
        20000));
    const struct
    {
        int position;
        const char* place;
        const char* name;
        const char* value;
    } seats[] = {{0, "NO.1", "小爱", "1200"}, {1, "NO.2", "卡罗", "800"}};
    for (const auto& seat : seats) {
        auto* slot = card->wingSlot(seat.position);
        EXPECT_EQ(slot->wingLabel->text(), QString(seat.place));
        EXPECT_EQ(slot->nameLabel->fullText(), QString::fromUtf8(seat.name)) << seat.place;
        EXPECT_TRUE(slot->scoreLabel->text().contains(seat.value)) << slot->scoreLabel->text().toStdString();
    }
    panel()->buttonRoom()->click();
}

TEST_F(UserPanelRoom, TheTeacherMutesFromTheMenuAndAStudentsForbidChangesNothing)
{
    ASSERT_TRUE(lctest::pumpUntil([&] { return rowOf(kAlice).isValid(); }, 20000));
    CYnLiveFormViewMenu* menu = panel()->viewMenu();
    ASSERT_TRUE(menu->prepareForIndex(rowOf(kAlice)));
    ASSERT_TRUE(menu->actionForbid()->isVisible());
    EXPECT_FALSE(menu->actionUnlock()->isVisible());
    menu->actionForbid()->trigger();

    // The service's echo marks her in the tree; the menu now offers to lift it.
    ASSERT_TRUE(lctest::pumpUntil([&] { return forbidden(kAlice); }, 15000));
    ASSERT_TRUE(menu->prepareForIndex(rowOf(kAlice)));
    EXPECT_TRUE(menu->actionUnlock()->isVisible());
    EXPECT_FALSE(menu->actionForbid()->isVisible());
    ASSERT_TRUE(s_alice->waitFor([] {
        for (const QJsonObject& e : s_alice->events(eLiveEventForbidSpeak))
            if (e.value("userId").toInt() == kAlice) return true;
        return false;
    }));

    // Carol lifts it through her handle: refused, nothing relayed. Her next
    // line reaching the teacher proves the refusal was heard before it.
    s_carol->send("forbid " + QString::number(kAlice) + " 0");
    s_carol->send("say " + quoted(QStringLiteral("我只是学生")));
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return occurrences(panel()->chatView(), QStringLiteral("我只是学生")) == 1; }, 15000));
    EXPECT_TRUE(forbidden(kAlice));

    // The teacher lifts it.
    ASSERT_TRUE(menu->prepareForIndex(rowOf(kAlice)));
    menu->actionUnlock()->trigger();
    ASSERT_TRUE(lctest::pumpUntil([&] { return !forbidden(kAlice); }, 15000));
}

// The member tree's status icons as the screen shows them, in the
// teacher's window and in another one (the assistant's): his live icon (a
// camera) and a student's green microphone come with the live, and both go
// with its end, 结束直播, in the teacher's own row and the student's.
TEST_F(UserPanelRoom, TheMemberIconsComeAndGoWithTheLive)
{
    auto* stage = qobject_cast<CYnLiveFormStage*>(s_bob->ui->stage);
    ASSERT_NE(stage, nullptr);
    CYnLiveFormStageControl* control = stage->stageControl();
    panel()->buttonRoom()->click();
    ASSERT_TRUE(s_erin->click("buttonRoom"));
    ASSERT_TRUE(lctest::pumpUntil([&] { return rowOf(kAlice).isValid() && rowOf(kBob).isValid(); }, 20000));
    QAbstractItemView* tree = panel()->memberView();
    const auto shown = [&](int userId) { return lctest::shownStatusIcon(tree, rowOf(userId)); };
    const auto shownThere = [&](int userId) {
        return s_erin->value("status", "treeviewMember", quoted(QStringLiteral("user:%1").arg(userId)))
            .toString();
    };
    // Both windows show the icons: the teacher's row `bob`, the student's
    // row `alice`.
    const auto showing = [&](const QString& bob, const QString& alice) {
        return lctest::pumpUntil(
            [&] {
                return shown(kBob) == bob && shown(kAlice) == alice && shownThere(kBob) == bob &&
                       shownThere(kAlice) == alice;
            },
            20000);
    };
    const auto icons = [&] {
        return QStringLiteral("here: %1 %2, the assistant's window: %3 %4")
            .arg(shown(kBob), shown(kAlice), shownThere(kBob), shownThere(kAlice))
            .toStdString();
    };
    ASSERT_TRUE(showing("", "")) << icons();

    // Live, hands taken, her hand raised and the floor hers.
    control->buttonControlUp()->click();
    ASSERT_TRUE(
        lctest::pumpUntil([&] { return control->buttonControlDown()->isVisibleTo(s_bob->form); }, 15000));
    control->hideShareArea();
    s_bob->handle.controlHandsUp(true);
    ASSERT_TRUE(s_alice->waitFor([] {
        for (const QJsonObject& e : s_alice->events(eLiveEventControl))
            if (e.value("on").toBool()) return true;
        return false;
    }));
    s_alice->send("hands up");
    ASSERT_TRUE(lctest::pumpUntil(
        [&] {
            const SharedYnUserLivePtr alice = s_bob->mgr->findUser(kAlice);
            return alice && alice->userControl && alice->userControl->handsUp;
        },
        15000));
    EXPECT_TRUE(showing("live", "hand")) << icons();
    s_bob->handle.allowSpeak(kAlice, true);
    EXPECT_TRUE(showing("live", "speaking")) << icons();

    // 结束直播: the room ends the stage with it.
    control->buttonControlDown()->click();
    ASSERT_TRUE(
        lctest::pumpUntil([&] { return control->buttonControlUp()->isVisibleTo(s_bob->form); }, 15000));
    EXPECT_TRUE(showing("", "")) << icons();
    s_bob->handle.controlHandsUp(false);
}

}  // namespace

namespace {

TEST_F(UserPanelRoom, AnotherWindowShowsTheSamePeopleAndChat)
{
    // Every one of the four in the assistant's window too: its member tab
    // counts what the teacher's counts.
    ASSERT_TRUE(lctest::pumpUntil([&] { return rowOf(kErin).isValid(); }, 20000));
    const QString count = QStringLiteral("(%1)").arg(panel()->memberView()->userCount());
    QString erinTab;
    ASSERT_TRUE(lctest::pumpUntil(
        [&] {
            erinTab = s_erin->text("buttonRoom");
            return erinTab.contains(count);
        },
        20000))
        << erinTab.toStdString() << " / " << count.toStdString();
    // A line of carol's reaches the panel's chat in the other window.
    s_carol->send("say " + quoted(QStringLiteral("第三个窗口也看得到")));
    QString chat;
    ASSERT_TRUE(lctest::pumpUntil(
        [&] {
            chat = s_erin->js("webView", QStringLiteral("document.body.innerText")).toString();
            return chat.contains(QStringLiteral("第三个窗口也看得到"));
        },
        20000))
        << chat.toStdString();
}

}  // namespace
