// The friend-request box and its rows, driven through the form interface as
// the messaging service drives it, with recording handles.
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>
#include <ctime>

#include "FriendsTestUtil.h"
#include "YnFriendBoxForm.h"
#include "YnFriendBoxItem.h"
#include "YnInviteFriendNotices.h"

using namespace friendstest;

namespace {

// Drives one friend-request box through its form interface and checks both what it shows and what
// it hands to the recording handles. Requests enter through addRequest and become rows in the
// list; a choice on a row goes to the chat handle, and h.box records the action once it counts as
// done. The box can outlive a test and be found again through getForm, so SetUp empties it and
// TearDown hides it. The handles in h are made anew for each test.
class FriendBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A box left by an earlier test is used again; a new one is made only when the lookup
        // gives null or a form of another type.
        box = dynamic_cast<CYnFriendBoxForm*>(getForm(eIdFriendBox));
        if (!box) box = new CYnFriendBoxForm();
        box->clearRequests();
    }
    void TearDown() override
    {
        box->hide();
        // Events queued by hiding run here, while h still exists; the fixture's members are
        // destroyed after TearDown.
        QCoreApplication::processEvents();
    }
    CYnFriendBoxView* list() { return box->ui()->listView; }

    Handles h;
    CYnFriendBoxForm* box = nullptr;
};

TEST_F(FriendBoxTest, OpenerAsksTheServiceAndRowsKeepOneUserOneRowOldestFirst)
{
    CYnFriendBoxForm::showFriendBox();
    EXPECT_EQ(h.box.loads, 1);
    // The times are 10:00, 9:00 and 11:00 in seconds, so oldest first gives 1, 3, 2, which is
    // neither the order of arrival nor the order of the ids.
    box->addRequest(request(3, 10 * 3600, 1, L"a"));
    box->addRequest(request(1, 9 * 3600, 1, L"b"));
    box->addRequest(request(2, 11 * 3600, 1, L"c"));
    EXPECT_EQ(list()->shownOrder(), (std::vector<int>{1, 3, 2}));

    // A second request from one user refreshes that user's row in place.
    CYnFriendBoxItem* row = list()->rowOf(3);
    // At 12:00 user 3 becomes the newest and moves from the middle to the end. Comparing row
    // pointers proves that the same widget moved, so pointers held elsewhere stay good.
    box->addRequest(request(3, 12 * 3600, 1, L"again"));
    EXPECT_EQ(list()->rowCountShown(), 3);
    EXPECT_EQ(list()->rowOf(3), row);
    EXPECT_EQ(row->ui()->labelSignature->text(), QStringLiteral("验证消息:again"));
    EXPECT_EQ(list()->shownOrder(), (std::vector<int>{1, 2, 3}));

    // Closing empties the list and tells the service; refilled, no duplicates.
    box->show();
    box->close();
    EXPECT_EQ(h.box.closes, 1);
    EXPECT_EQ(list()->rowCountShown(), 0);
    for (int id : {1, 2, 3}) box->addRequest(request(id, id * 100, 1, L""));
    EXPECT_EQ(list()->rowCountShown(), 3);
    // findChildren also counts row widgets that left the shown order but still belong to the list,
    // so 3 means that the closed rows are really gone.
    EXPECT_EQ(list()->findChildren<CYnFriendBoxItem*>().size(), 3);
}

TEST_F(FriendBoxTest, LoadBarFollowsTheServicePagesOfFour)
{
    box->show();
    h.box.more = true;
    for (int i = 1; i <= 4; ++i) box->addRequest(request(i, i * 100, 1, L""));
    box->updateLoadState();
    EXPECT_TRUE(box->ui()->loadBar->isVisible());
    EXPECT_TRUE(box->ui()->buttonLoadMore->isVisible());
    // The click sends one query and puts the tip in the button's place; the button returns when
    // updateLoadState runs after the next page.
    QTest::mouseClick(box->ui()->buttonLoadMore, Qt::LeftButton);
    EXPECT_EQ(h.box.queries, 1);
    EXPECT_TRUE(box->ui()->labelLoadTip->isVisible());
    EXPECT_FALSE(box->ui()->buttonLoadMore->isVisible());
    for (int i = 5; i <= 8; ++i) box->addRequest(request(i, i * 100, 1, L""));
    box->updateLoadState();
    EXPECT_TRUE(box->ui()->buttonLoadMore->isVisible());
    h.box.more = false;
    box->addRequest(request(9, 900, 1, L""));
    box->updateLoadState();
    EXPECT_FALSE(box->ui()->loadBar->isVisible());
    EXPECT_EQ(list()->rowCountShown(), 9);
    shoot(box, "friend_box");
}

TEST_F(FriendBoxTest, RowShowsEachActionAndTheDate)
{
    // The date text depends on the local zone, and tzset makes the C library take up the new
    // value.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    // Codes 1 and 7 leave the row open for an answer, while 3 and 4 share the agreed text. The tip
    // of a pending case is not compared.
    struct Case
    {
        int action;
        bool pending;
        QString tip;
    } cases[] = {{0, false, "已忽略"}, {1, true, ""},        {2, false, "已拒绝"},
                 {3, false, "已同意"}, {4, false, "已同意"}, {7, true, ""}};
    for (const Case& c : cases) {
        CYnFriendBoxItem row(nullptr);
        row.setAction(c.action, static_cast<int>(QDateTime::currentSecsSinceEpoch()));
        EXPECT_EQ(row.isPending(), c.pending) << c.action;
        if (!c.pending) {
            EXPECT_EQ(row.ui()->labelActionTip->text(), c.tip) << c.action;
            // The row is never shown, so isVisible would be false for every child; isHidden tells
            // whether the combo box itself was hidden.
            EXPECT_TRUE(row.ui()->comboBox->isHidden());
        }
        EXPECT_EQ(row.ui()->labelTime->text(), QStringLiteral("今日"));
    }
    CYnFriendBoxItem row(nullptr);
    // The month is written without padding and the day with two digits, so 5 March gives 3 and 05.
    const QDateTime march(QDate(2016, 3, 5), QTime(12, 0));
    row.setAction(1, static_cast<int>(march.toSecsSinceEpoch()));
    EXPECT_EQ(row.ui()->labelTime->text(), QStringLiteral("2016年3月05日"));

    // Names wider than 80 px are cut before the id; the tool-tip has it whole.
    const std::wstring longName(40, L'W');
    row.setRequestUser(user(77, longName), QString());
    EXPECT_TRUE(row.ui()->labelName->text().endsWith(QStringLiteral(" (77)")));
    EXPECT_TRUE(row.ui()->labelName->text().contains(QChar(0x2026)));
    EXPECT_EQ(shownToolTip(row.ui()->labelName), QString::fromStdWString(longName) + " (77)");
    EXPECT_EQ(row.ui()->labelSignature->text(), QStringLiteral("验证消息:无"));
}

// Agreeing and rejecting count only once the service has taken the answer.
TEST_F(FriendBoxTest, AnswersAreDoneOnlyWhenTheServiceTakesThem)
{
    struct Case
    {
        int choice;         // combo entry: 0 agree, 1 reject
        const char* call;   // what the chat handle is asked
        int recorded;       // the stored action once accepted
        const char* shown;  // the row's text once accepted
        int notices;        // friend-added notices opened
    };
    const Case cases[] = {{0, "agree", 3, "已同意", 1}, {1, "deny", 2, "已拒绝", 0}};
    // Counts the visible notices; the checks compare it with a count taken before, so only the
    // change matters.
    auto notices = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += dynamic_cast<CYnInviteFriendSuccessForm*>(w) != nullptr && w->isVisible();
        return n;
    };
    box->show();
    // The cases use users 6 and 7, so the second starts on a new row and not on an answered one.
    int id = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ++id;
        h.box.answers.clear();
        box->addRequest(request(id, 100, 1, L"hi"));
        CYnFriendBoxItem* row = list()->rowOf(id);
        const int calls = h.chat.count(c.call);
        // Emits the signal directly with the entry's index, as if the user had picked it.
        row->ui()->comboBox->activated(c.choice);
        ASSERT_EQ(h.chat.count(c.call), calls + 1);
        EXPECT_EQ(h.chat.last(c.call)->ints.back(), id);
        EXPECT_TRUE(h.box.answers.empty());
        EXPECT_FALSE(row->ui()->comboBox->isEnabled());  // waiting
        EXPECT_FALSE(row->ui()->buttonIgnor->isEnabled());

        // Refused: the row stays pending and usable, nothing recorded, no notice.
        const int before = notices();
        // Runs the callback the handle kept for the latest question; a code other than 0 is a
        // refusal.
        h.chat.answers.back()(3, L"没有该好友请求");
        EXPECT_TRUE(row->isPending());
        EXPECT_TRUE(row->ui()->comboBox->isEnabled());
        EXPECT_TRUE(h.box.answers.empty());
        EXPECT_EQ(notices(), before);

        // Accepted: the action recorded, the row answered.
        row->ui()->comboBox->activated(c.choice);
        // The second choice stored a callback of its own, so back() is now that one and not the
        // refused one.
        h.chat.answers.back()(0, L"");
        EXPECT_EQ(h.box.answers, (std::vector<std::pair<int, int>>{{id, c.recorded}}));
        EXPECT_FALSE(row->isPending());
        EXPECT_EQ(row->ui()->labelActionTip->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(notices(), before + c.notices);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<CYnInviteFriendSuccessForm*>(w)) w->close();
    }
    EXPECT_EQ(h.chat.last("agree")->ints.front(), -1);  // no friend group chosen
}

TEST_F(FriendBoxTest, IgnoreStaysLocal)
{
    box->addRequest(request(7, 200, 1, L""));
    QTest::mouseClick(list()->rowOf(7)->ui()->buttonIgnor, Qt::LeftButton);
    EXPECT_EQ(h.chat.count("deny"), 0);
    // Ignoring waits for no callback: action 0 is recorded by the click itself.
    EXPECT_EQ(h.box.answers, (std::vector<std::pair<int, int>>{{7, 0}}));
    EXPECT_EQ(list()->rowOf(7)->ui()->labelActionTip->text(), QStringLiteral("已忽略"));
    // A refresh with action 1 brings the controls back.
    box->addRequest(request(7, 200, 1, L""));
    EXPECT_TRUE(list()->rowOf(7)->isPending());
}

TEST_F(FriendBoxTest, RowWithoutUserRecordWaitsForIt)
{
    box->addRequest(request(8, 100, 1, L"x", false));
    CYnFriendBoxItem* row = list()->rowOf(8);
    EXPECT_FALSE(row->ui()->comboBox->isEnabled());
    EXPECT_FALSE(row->ui()->buttonIgnor->isEnabled());
    EXPECT_EQ(row->ui()->labelName->text(), QStringLiteral("Name"));
    // Emitting the signal gets past the disabled combo box, so this checks that the row itself
    // asks nothing while it has no user.
    row->ui()->comboBox->activated(0);
    EXPECT_EQ(h.chat.count("agree"), 0);
    box->addRequest(request(8, 100, 1, L"x", true));
    EXPECT_TRUE(row->ui()->comboBox->isEnabled());
}

TEST_F(FriendBoxTest, WheelOverARowScrollsTheListOneRow)
{
    box->show();
    for (int i = 1; i <= 9; ++i) box->addRequest(request(i, i * 100, 1, L""));
    // Lets the layout run, since the scroll range is read next.
    QCoreApplication::processEvents();
    QScrollBar* bar = list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    CYnFriendBoxItem* row = list()->rowOf(1);
    auto wheel = [&](int dy) {
        QWheelEvent ev(QPointF(5, 5), row->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, dy), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(row, &ev);
    };
    // One notch moves one row (98 pixels) of the per-pixel list, never above
    // the top nor below the end; a finer wheel moves its share.
    const int h = row->height();
    ASSERT_EQ(h, 98);
    ASSERT_GE(bar->maximum(), 2 * h);
    // Each value follows from the one before: 0, 98, 196, back to 98, then half a notch down to 98
    // + 49 = 147 and up to 98 again. The last step would reach -98 and stops at 0.
    struct Step
    {
        int delta;
        int value;
    } steps[] = {
        {120, 0}, {-120, h}, {-120, 2 * h}, {120, h}, {-60, h + h / 2}, {60, h}, {240, 0},
    };
    for (const Step& s : steps) {
        wheel(s.delta);
        EXPECT_EQ(bar->value(), s.value) << "delta " << s.delta;
    }
    // Twenty notches ask for 1960 pixels, more than the 882 of nine rows, so the bar must stop at
    // its end.
    for (int i = 0; i < 20; ++i) wheel(-120);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(FriendBoxTest, PeerTextsShowAsTyped)
{
    for (const QString& text : hostileTexts()) {
        auto r = request(9, 100, 1, text.toStdWString());
        r->user->username = text.toStdWString();
        box->addRequest(r);
        CYnFriendBoxItem* row = list()->rowOf(9);
        EXPECT_EQ(shownText(row->ui()->labelSignature), QStringLiteral("验证消息:") + text);
        EXPECT_EQ(shownToolTip(row->ui()->labelName), text + " (9)");
        // With its default format a QLabel would render text that looks like markup.
        EXPECT_EQ(row->ui()->labelName->textFormat(), Qt::PlainText);
    }
}

}  // namespace
