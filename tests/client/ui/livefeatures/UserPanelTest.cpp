// The user panel on its own, offscreen: its tree and texts, the tabs and
// member count, the notice strip and microphone tip, search mode, the reset
// for a new room, the verification bar, the medal parts and the treasure
// popup's place; and the seams it fills for the live window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTest>
#include <QTranslator>

#include "LiveFeaturesTestUtil.h"
#include "YnAtPersonMsg.h"
#include "YnControls.h"
#include "YnFansMedalSelectForm.h"
#include "YnFansMedalWing.h"
#include "YnLiveApiRecords.h"
#include "YnLiveFormChat.h"
#include "YnLiveFormInput.h"
#include "YnLiveFormUi.h"
#include "YnLiveFormUserList.h"
#include "YnLiveFormVipList.h"
#include "YnLiveMemberView.h"
#include "YnLiveSearchView.h"
#include "YnTextEdit.h"
#include "YnVerifyForm.h"

namespace {

// The translator is built by a static initializer, so later calls install nothing more. It must be
// in place before a panel is built, since the tests compare the tabs and labels with their Chinese
// texts.
void loadTranslation()
{
    static QTranslator* translator = [] {
        auto* t = new QTranslator(qApp);
        t->load(QStringLiteral(":/resources/translations/ynlive_zh.qm"));
        QApplication::installTranslator(t);
        return t;
    }();
    (void)translator;
}

// The treasure group's popup stands in as a plain child of the panel: only
// its place and the stop on reset are the panel's.
class Treasure : public QWidget, public IYnUserPanelTreasurePop
{
public:
    // The fixed size enters the expected position in TreasurePopupKeepsItsCornerOnResize; change
    // both together.
    explicit Treasure(QWidget* parent) : QWidget(parent) { resize(150, 130); }
    QWidget* widget() override { return this; }
    void stopTreasure() override
    {
        // Counted so that a test can tell how many stops a single reset causes.
        ++stops;
        hide();
    }
    void onTreasureEvent(const SharedYnBasePtr&) override { ++events; }
    int stops = 0;
    int events = 0;
};

// Ids run upward from firstId and each name is one of five stems followed by its index:
// students(10) gives anna0, annie1, bert2, carl3, dora4, anna5 and so on to dora9. The search
// test's row counts rest on this pattern.
YnLiveUsers students(int count, int firstId = 20000)
{
    YnLiveUsers users;
    static const wchar_t* names[] = {L"anna", L"annie", L"bert", L"carl", L"dora"};
    for (int i = 0; i < count; ++i)
        users.push_back(lftest::user(firstId + i, std::wstring(names[i % 5]) + std::to_wstring(i)));
    return users;
}

// Applies the member tree's waiting batches at once instead of waiting for its timer. The loop
// ends when nothing is pending, or after 30 rounds, so a tree that never drains shows up as a
// failed expectation and not as a hang. Only the member view is driven; the search list gets no
// more than the event processing at the end.
void flushLists(CYnLiveFormUserList& panel)
{
    // Batches are applied by the views' refresh timers; drive them.
    for (int i = 0; i < 30 && (panel.memberView()->pendingChanges() > 0); ++i)
        panel.memberView()->onRefreshTimer();
    QApplication::processEvents();
}

// Builds a fresh panel for each test inside a shown host window. The two hooks are reached through
// static functions and so outlive a single test: they are set before the panel is constructed and
// cleared after it is deleted.
class UserPanel : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { loadTranslation(); }
    void SetUp() override
    {
        lftest::signIn(30000);
        // The lambda reads m_verified whenever it is called, so a test can change the account's
        // state after the panel exists.
        CYnLiveFormUserList::verifiedFlag() = [this] { return m_verified; };
        // The maker keeps a pointer to the popup it creates, which gives the tests access to its
        // counters and position. The popup is a child of the widget passed in, and Qt deletes it
        // with that parent.
        CYnLiveFormUserList::treasurePopMaker() = [this](QWidget* panel) {
            m_treasure = new Treasure(panel);
            return m_treasure;
        };
        m_host.resize(330, 700);
        m_panel = new CYnLiveFormUserList(nullptr, &m_host);
        m_panel->resize(330, 700);
        // isVisible() is true only when all ancestors are shown too, so the visibility checks
        // below depend on the host being shown.
        m_host.show();
    }
    void TearDown() override
    {
        // The panel goes first, while both hooks still work. Deleting it also takes it out of
        // m_host's children, so the host does not delete it a second time.
        delete m_panel;
        // Both hooks capture this fixture object and would dangle in the next user of the panel if
        // they stayed.
        CYnLiveFormUserList::verifiedFlag() = nullptr;
        CYnLiveFormUserList::treasurePopMaker() = nullptr;
    }

    bool m_verified = true;
    Treasure* m_treasure = nullptr;
    QWidget m_host;
    CYnLiveFormUserList* m_panel = nullptr;
};

TEST_F(UserPanel, TreeTextsAndTabs)
{
    CYnLiveFormUserList& p = *m_panel;
    EXPECT_EQ(p.width(), 330);
    // The lookup is by object name at any depth. The window tests address several parts by these
    // same names, so renaming one affects them as well.
    for (const char* name :
         {"buttonChat", "buttonRoom", "buttonVip", "buttonSearch", "buttonWebNotice", "labelNoticeTip",
          "labelMicrophoneTip", "editSearch", "widgetNotice", "widgetMicrophoneTip", "widgetRight", "webView",
          "userListInput", "treeviewMember", "CYnLiveFormVipList", "listviewSearch", "labelNoResult"})
        EXPECT_NE(p.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(p.buttonChat()->text(), QStringLiteral("交流"));
    EXPECT_EQ(p.buttonRoom()->text(), QStringLiteral("在线"));
    EXPECT_EQ(p.buttonVip()->text(), QStringLiteral("贵宾席"));
    EXPECT_EQ(p.labelNoticeTip()->text(), QStringLiteral("公告"));
    EXPECT_EQ(p.findChild<QLabel*>("labelMicrophoneTip")->text(),
              QStringLiteral("您获得上麦权限,请对准麦克风说话!"));
    EXPECT_EQ(p.labelNoResult()->text(), QStringLiteral("无搜索结果"));
    EXPECT_FALSE(p.buttonSearch()->isVisible());
    EXPECT_EQ(p.tabStack()->height(), 38);
    // The fixed height belongs to the container around the input, not to the input itself.
    EXPECT_EQ(p.chatInput()->parentWidget()->height(), CYnLiveFormUserList::kInputHeight);
    // The medal badge is the first of the input's top row.
    EXPECT_TRUE(p.chatInput()->isAncestorOf(p.medalButton()));

    // Tabs switch pages.
    QTest::mouseClick(p.buttonRoom(), Qt::LeftButton);
    // Page indexes used throughout these tests: 0 chat, 1 members, 2 VIP seats, 3 search.
    EXPECT_EQ(p.pageStack()->currentIndex(), 1);
    QTest::mouseClick(p.buttonVip(), Qt::LeftButton);
    EXPECT_EQ(p.pageStack()->currentIndex(), 2);
    EXPECT_FALSE(p.buttonRoom()->isChecked());
    QTest::mouseClick(p.buttonChat(), Qt::LeftButton);
    EXPECT_EQ(p.pageStack()->currentIndex(), 0);
}

TEST_F(UserPanel, MemberCountInTheTab)
{
    CYnLiveFormUserList& p = *m_panel;
    p.memberView()->addUsers(students(25));
    flushLists(p);
    // The count stands in parentheses with a space on both sides; the trailing one is part of the
    // expected text.
    EXPECT_EQ(p.buttonRoom()->text(), QStringLiteral("在线 (25) "));
    std::vector<int> ids;
    // The same ids students(25) hands out by default, 20000 to 20024, so the removal empties the
    // tree.
    for (int i = 0; i < 25; ++i) ids.push_back(20000 + i);
    p.memberView()->removeUsers(ids);
    flushLists(p);
    // With nobody left the count disappears altogether instead of reading 0.
    EXPECT_EQ(p.buttonRoom()->text(), QStringLiteral("在线"));
}

TEST_F(UserPanel, NoticeStripAndMicrophoneTip)
{
    CYnLiveFormUserList& p = *m_panel;
    // A notice that is not empty opens the strip without a click: the button is checked and the
    // notice area is shown. The click further down closes it again.
    p.setNoticeEmpty(false);
    EXPECT_TRUE(p.buttonWebNotice()->isChecked());
    EXPECT_TRUE(p.labelNoticeTip()->isVisible());
    EXPECT_TRUE(p.widgetNotice()->styleSheet().contains("#e6f0f7"));
    // isHidden() reads the area's own state, whereas isVisible() would also depend on its
    // ancestors.
    EXPECT_FALSE(p.chatView()->noticeArea()->isHidden());
    QTest::mouseClick(p.buttonWebNotice(), Qt::LeftButton);
    EXPECT_FALSE(p.buttonWebNotice()->isChecked());
    EXPECT_FALSE(p.labelNoticeTip()->isVisible());
    EXPECT_TRUE(p.chatView()->noticeArea()->isHidden());
    EXPECT_TRUE(p.widgetNotice()->styleSheet().contains("#f1f9ff"));

    EXPECT_FALSE(p.widgetMicrophoneTip()->isVisible());
    p.setMicTipVisible(true);
    EXPECT_TRUE(p.widgetMicrophoneTip()->isVisible());
    p.setMicTipVisible(false);
    EXPECT_FALSE(p.widgetMicrophoneTip()->isVisible());
}

TEST_F(UserPanel, SearchModeFiltersAndReturnsToThePageBefore)
{
    CYnLiveFormUserList& p = *m_panel;
    // The search list is separate from the member tree and has to be filled on its own.
    p.searchView()->addUsers(students(10));
    QApplication::processEvents();
    // Search starts from page 1 so that the return at the end can be told from a fall back to the
    // first page.
    QTest::mouseClick(p.buttonRoom(), Qt::LeftButton);
    p.buttonSearch()->click();
    EXPECT_EQ(p.tabStack()->currentIndex(), 1);
    EXPECT_EQ(p.pageStack()->currentIndex(), 3);
    EXPECT_TRUE(p.widgetRight()->styleSheet().contains("white"));

    QTest::keyClicks(p.editSearch(), QStringLiteral("an"));
    // anna0, annie1, anna5, annie6.
    EXPECT_EQ(p.searchView()->model()->rowCount(), 4);
    EXPECT_FALSE(p.labelNoResult()->isVisible());
    // The typed letter is appended, which makes the filter "anx"; no name holds that.
    QTest::keyClicks(p.editSearch(), QStringLiteral("x"));
    EXPECT_EQ(p.searchView()->model()->rowCount(), 0);
    EXPECT_TRUE(p.labelNoResult()->isVisible());
    // A text of a regular expression's characters is only itself.
    p.editSearch()->setText(QStringLiteral("."));
    // Read as a pattern, the dot would match all ten names; zero rows shows it is taken literally.
    EXPECT_EQ(p.searchView()->model()->rowCount(), 0);

    // Emptied: back where the search started.
    p.editSearch()->clear();
    EXPECT_EQ(p.pageStack()->currentIndex(), 1);
    EXPECT_EQ(p.tabStack()->currentIndex(), 0);
    EXPECT_TRUE(p.widgetRight()->styleSheet().contains("#f1f9ff"));
}

// Moves each checked state away from its starting value first, so that the expectations after
// initItem() can only hold if the reset did the work.
TEST_F(UserPanel, ResetForANewRoom)
{
    CYnLiveFormUserList& p = *m_panel;
    p.memberView()->addUsers(students(5));
    p.searchView()->addUsers(students(5));
    flushLists(p);
    p.setNoticeEmpty(false);
    p.setMicTipVisible(true);
    p.setRoleFlags(1);
    p.atPersonMsg()->addMessage(QStringLiteral("m1"), QStringLiteral("hello"));
    QTest::mouseClick(p.buttonVip(), Qt::LeftButton);
    // The count is taken just before the reset and compared by difference, so earlier stops do not
    // matter.
    const int stops = m_treasure->stops;

    p.initItem();
    flushLists(p);
    EXPECT_EQ(p.pageStack()->currentIndex(), 0);
    EXPECT_TRUE(p.buttonChat()->isChecked());
    EXPECT_EQ(p.memberView()->userCount(), 0);
    EXPECT_EQ(p.searchView()->userCount(), 0);
    EXPECT_EQ(p.buttonRoom()->text(), QStringLiteral("在线"));
    EXPECT_FALSE(p.widgetMicrophoneTip()->isVisible());
    EXPECT_FALSE(p.buttonWebNotice()->isChecked());
    EXPECT_TRUE(p.atPersonMsg()->messages().isEmpty());
    EXPECT_EQ(p.viewMenu()->roleFlags(), 0);
    EXPECT_EQ(m_treasure->stops, stops + 1);
    // The popup hides itself in stopTreasure(), so this follows from the stop and not from a
    // separate hide by the panel.
    EXPECT_FALSE(m_treasure->isVisible());
}

TEST_F(UserPanel, VerificationBarFollowsTheAccount)
{
    EXPECT_FALSE(m_panel->verifyPop()->isVisible());
    // Changing the flag is not expected to move the bar by itself; the panel takes up the new
    // state in initItem().
    m_verified = false;
    m_panel->initItem();
    EXPECT_TRUE(m_panel->verifyPop()->isVisible());
    // Laid over the input, the same size.
    EXPECT_EQ(m_panel->verifyPop()->geometry(), m_panel->chatInput()->geometry());
    // The hook still answers false here, so the bar must follow the value passed in.
    m_panel->setVerified(true);
    EXPECT_FALSE(m_panel->verifyPop()->isVisible());
}

TEST_F(UserPanel, SeamsReachTheListsMedalsAndTreasure)
{
    YnLiveFormSeams seams;
    m_panel->fillSeams(seams);
    ASSERT_EQ(seams.userList, m_panel);
    ASSERT_TRUE(seams.members && seams.search && seams.vipList && seams.medalList && seams.medalButton &&
                seams.chat && seams.input);
    ASSERT_EQ(seams.treasurePop, m_treasure);

    // People are added through the seams and counted through the panel's own views, which shows
    // that both lead to the same lists.
    seams.members->addUsers(students(3));
    seams.search->addUsers(students(3));
    flushLists(*m_panel);
    EXPECT_EQ(m_panel->memberView()->userCount(), 3);
    EXPECT_EQ(m_panel->searchView()->userCount(), 3);
    seams.search->removeUsers({20000});
    EXPECT_EQ(m_panel->searchView()->userCount(), 2);

    seams.vipList->setRankingUsers(
        {lftest::ranked(40001, L"vip1", 1, 900), lftest::ranked(40002, L"vip2", 2, 800)}, true);
    QApplication::processEvents();
    seams.vipList->clearRanking(true);

    // A medal list: the popup's list fills and the worn one shows on the badge.
    auto list = std::make_shared<YnFansMedalDataArray>();
    list->type = 60;
    auto worn = std::make_shared<YnFansMedalData>();
    worn->medalId = 7;
    worn->level = 5;
    worn->medalName = L"阿波";
    // The selected medal is the one worn, and its name is what the badge must show. The same list
    // object goes to the popup and the button.
    worn->selected = 1;
    worn->teacherName = L"T";
    list->items.push_back(worn);
    seams.medalList->setMedals(list);
    seams.medalButton->setMedals(list);
    EXPECT_EQ(m_panel->medalPopup()->listView()->sourceModel()->rowCount(), 1);
    EXPECT_EQ(m_panel->medalButton()->nameLabel()->text(), QStringLiteral("阿波"));
    EXPECT_EQ(seams.medalButton->buttonWidget(), m_panel->medalButton());

    // Role bits reach the tree's mode and the menu.
    m_panel->setRoleFlags(4);
    EXPECT_EQ(m_panel->viewMenu()->roleFlags(), 4);
    // The expected mode is computed with the view's own mapping, so the test checks that the bits
    // arrive and not which mode they stand for.
    EXPECT_EQ(m_panel->memberView()->mode(), CYnLiveMemberView::modeOfRoleBits(4));
}

TEST_F(UserPanel, MentionsFromTheMenuAndTheChatGoToTheInput)
{
    // The signals are emitted directly, with no menu opened and no such user in any list. The name
    // looks like markup on purpose: inserted as HTML it would lose its tags and leave only x.
    Q_EMIT m_panel->viewMenu()->signalAtPerson(20001, QStringLiteral("<b>x</b>"));
    Q_EMIT m_panel->chatView()->signalInsertAtMsg(20002, QStringLiteral("dora"));
    const QString text = m_panel->chatInput()->textEdit()->messageText(false);
    EXPECT_TRUE(text.contains(QStringLiteral("<b>x</b>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("dora"))) << text.toStdString();
}

TEST_F(UserPanel, TreasurePopupKeepsItsCornerOnResize)
{
    for (const QSize size : {QSize(330, 700), QSize(330, 520)}) {
        m_panel->resize(size);
        QApplication::processEvents();
        // A QRect's right and bottom edges are size minus one: 329 and, for a height of 700, 699.
        // Taking off the popup's 150 by 130 and the margins of 10 and 120 gives (169, 449); at
        // height 520 it is (169, 269). The first size equals the one from SetUp, so the second is
        // the real change.
        EXPECT_EQ(m_treasure->pos(), QPoint(329 - 150 - 10, size.height() - 1 - 130 - 120)) << size.height();
    }
}

TEST_F(UserPanel, Screenshot)
{
    m_panel->memberView()->addUsers(students(8));
    flushLists(*m_panel);
    m_panel->setNoticeEmpty(false);
    m_panel->setMicTipVisible(true);
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("LC_SCREENSHOT_DIR");
    // Without the variable the test still fills and lays out the panel, but writes no pictures.
    if (dir.isEmpty()) return;
    m_panel->grab().save(dir + "/user_panel_chat.png");
    QTest::mouseClick(m_panel->buttonRoom(), Qt::LeftButton);
    QApplication::processEvents();
    m_panel->grab().save(dir + "/user_panel_members.png");
}

}  // namespace
