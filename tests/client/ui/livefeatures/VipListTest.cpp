// The weekly rankings: batches of 400 behind the one-second timer (driven
// here by its slot), the order, the own-rank strip, the event rows of the
// live window, the card on the first row, the lines' colours and the cache
// that spares rebuilding the texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimer>

#include "LiveFeaturesTestUtil.h"
#include "YnFormRegistry.h"
#include "YnHandleStubs.h"
#include "YnLabel.h"
#include "YnLiveChatRecords.h"
#include "YnLiveFormVipList.h"
#include "YnLiveMemberItem.h"
#include "YnLiveVipMember.h"
#include "YnLiveVipMemberView.h"

using namespace lftest;

namespace {

// signIn gets this id before each test. The other users made by ranking() are numbered from 1001
// up, so the own user never shares an id with them.
constexpr int kMe = 500;

// Alpha comes first, so rank 1 shows up in the label texts as #b121ff. Ranks outside 1 to 20,
// including 0 for an unranked user, fall through to grey.
unsigned colourOf(int rank)
{
    if (rank == 1) return 0xffb121ff;
    if (rank == 2) return 0xfffa6555;
    if (rank == 3) return 0xfff59b52;
    if (rank >= 4 && rank <= 10) return 0xff31afff;
    if (rank >= 11 && rank <= 20) return 0xff22bf1f;
    return 0xff575e65;
}

// Builds n users with consecutive ranks. Ids follow the rank, so two rankings that overlap share
// ids: ranking(6) and ranking(8) have 1001 to 1006 in common. The user at rank ownAt gets the own
// id instead; the default 0 matches no rank, since ranks here start at 1 or higher. Scores fall as
// the rank number grows.
std::vector<SharedYnUserLivePtr> ranking(int n, int firstRank = 1, int ownAt = 0)
{
    std::vector<SharedYnUserLivePtr> users;
    for (int i = 0; i < n; ++i) {
        const int rank = firstRank + i;
        const int id = rank == ownAt ? kMe : 1000 + rank;
        users.push_back(ranked(id, L"user" + std::to_wstring(rank), rank, 10000 - rank, colourOf(rank)));
    }
    return users;
}

// The value picks the week in the ranking, update and clear events: 1 is last week, 0 is this
// week.
std::shared_ptr<_YnLiveChatOnlineMessage> event(int type, int value,
                                                std::vector<SharedYnUserLivePtr> users = {})
{
    auto r = createLiveMessage<_YnLiveChatOnlineMessage>(type);
    r->value = value;
    r->users = std::move(users);
    return r;
}

class Vip : public ::testing::Test
{
protected:
    void SetUp() override { signIn(kMe); }
};

// The users are children of the first top-level row, and the model asked is the sorting proxy, so
// row counts in display order, not in order of arrival. Take a fresh index after the model has
// changed.
QModelIndex proxyRow(CYnLiveVipMemberView& view, int row)
{
    const QModelIndex group = view.model()->index(0, 0);
    return view.model()->index(row, 0, group);
}

}  // namespace

TEST_F(Vip, LargeRankingsArriveInBatchesOfFourHundred)
{
    CYnLiveVipMemberView view;
    QSignalSpy counts(&view, &CYnLiveVipMemberView::signalMemberCount);
    view.setRankingUsers(ranking(401));
    // Nothing is added within the call: 401 users become a batch of 400 and one of 1, and even the
    // first waits for the timer.
    EXPECT_EQ(view.userCount(), 0);
    EXPECT_EQ(view.pendingBatches(), 2);
    EXPECT_TRUE(view.refreshTimer()->isActive());
    EXPECT_EQ(view.refreshTimer()->interval(), 1000);
    // A ranking arriving meanwhile waits behind them.
    view.setRankingUsers(ranking(3, 500));
    // Three users would be shown at once on an idle view, but here they queue as a third batch so
    // that the order of arrival is kept.
    EXPECT_EQ(view.pendingBatches(), 3);
    // Calling the slot directly stands in for a timer tick. The signal carries the running total:
    // 400, then 401, then 404, as ranks 500 to 502 bring ids not yet in the list.
    view.onRefreshTimer();
    EXPECT_EQ(counts.takeFirst().at(0).toInt(), 400);
    view.onRefreshTimer();
    EXPECT_EQ(counts.takeFirst().at(0).toInt(), 401);
    view.onRefreshTimer();
    EXPECT_EQ(counts.takeFirst().at(0).toInt(), 404);

    CYnLiveVipMemberView exact;
    exact.setRankingUsers(ranking(800));
    // An exact multiple of 400 must not leave an empty third batch behind.
    EXPECT_EQ(exact.pendingBatches(), 2);
    exact.clearUsers();
    // A clear also drops the batches still waiting; otherwise users of the old ranking would turn
    // up after it.
    EXPECT_EQ(exact.pendingBatches(), 0);
    EXPECT_FALSE(exact.refreshTimer()->isActive());
}

TEST_F(Vip, RankOneFirstAndTheTipClosesTheList)
{
    CYnLiveVipMemberView view;
    auto users = ranking(6);
    // Fed in last to first, so the order checked below can come from sorting alone and not from
    // insertion.
    std::reverse(users.begin(), users.end());
    view.setRankingUsers(users);
    QAbstractItemModel* m = view.model();
    // Two top-level rows: the group that holds the users (kind 1) and after it the tip (kind 2).
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->index(0, 0).data(KindRole).toInt(), 1);
    EXPECT_EQ(m->index(1, 0).data(KindRole).toInt(), 2);
    for (int r = 0; r < 6; ++r) EXPECT_EQ(proxyRow(view, r).data(SortKeyRole).toInt(), r + 1);
    // A second ranking without a clear adds only the users not yet shown.
    view.setRankingUsers(ranking(8));
    // Ids 1001 to 1006 are already listed, so 1007 and 1008 are the two that get added: 6 + 2 = 8.
    EXPECT_EQ(view.userCount(), 8);
    // Heights: group 0, tip 85, card row 151, rows 1 and 2 one pixel, lines 32.
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 330, 32);
    auto h = [&](const QModelIndex& i) { return view.itemDelegate()->sizeHint(option, i).height(); };
    EXPECT_EQ(h(m->index(0, 0)), 0);
    EXPECT_EQ(h(m->index(1, 0)), 85);
    EXPECT_EQ(h(proxyRow(view, 0)), 151);
    // The card on row 0 displays the first three users, so rows 1 and 2 stay in the model but
    // shrink to a pixel.
    EXPECT_EQ(h(proxyRow(view, 1)), 1);
    EXPECT_EQ(h(proxyRow(view, 2)), 1);
    EXPECT_EQ(h(proxyRow(view, 3)), 32);
    // An empty ranking still shows the tip.
    CYnLiveVipMemberView empty;
    empty.setRankingUsers({});
    // Without users there is no group row, which moves the tip up to row 0.
    EXPECT_EQ(empty.model()->rowCount(), 1);
    EXPECT_EQ(empty.model()->index(0, 0).data(KindRole).toInt(), 2);
}

TEST_F(Vip, EventRowsOfTheLiveWindow)
{
    CYnLiveFormVipList panel;
    panel.onVipEvent(event(eLiveEventVipRanking, 1, ranking(3)));
    panel.onVipEvent(event(eLiveEventVipRanking, 0, ranking(5)));
    EXPECT_EQ(panel.lastWeekView()->userCount(), 3);
    EXPECT_EQ(panel.thisWeekView()->userCount(), 5);

    auto own = ranked(kMe, L"me", 25, 7);
    panel.onVipEvent(event(eLiveEventVipUpdate, 1, {own}));
    EXPECT_EQ(panel.ownRankRow()->cachedMember(0), nullptr) << "last week's own entry changes nothing";
    // The own entry stands second here, so it has to be found by its id and not by its place in
    // the update.
    panel.onVipEvent(event(eLiveEventVipUpdate, 0, {ranked(77, L"other", 3, 1), own}));
    EXPECT_EQ(panel.ownRankRow()->cachedMember(0), own);
    EXPECT_TRUE(panel.ownRankRow()->isPinned());

    panel.onVipEvent(event(eLiveEventVipClear, 1));
    EXPECT_EQ(panel.lastWeekView()->userCount(), 0);
    EXPECT_EQ(panel.thisWeekView()->userCount(), 5);
    panel.onVipEvent(event(eLiveEventVipClear, 0));
    EXPECT_EQ(panel.thisWeekView()->userCount(), 0);
    EXPECT_EQ(panel.ownRankRow()->cachedMember(0), own) << "the own row keeps its content";
    // A ranking event that is not of the message class, and then a null one. Neither carries a
    // user list, and the panel has to get through both.
    panel.onVipEvent(std::make_shared<_YnBase>(eLiveEventVipRanking, 0));
    panel.onVipEvent(nullptr);
}

// A ranking that could not be loaded: an empty list says so with a link
// that asks for both rankings again (once until the next answer or
// failure); a list that shows users keeps them; the next answer's clear
// ends it.
TEST_F(Vip, AFailedRankingSaysSoWhereItWouldBeEmpty)
{
    // Counts the reload requests. It is registered by address and lives on this test's stack,
    // hence the unregisterHandle at the end.
    struct Handle : lctest::LiveHandleStub
    {
        int asked = 0;
        void requestVipList() override { ++asked; }
    } handle;
    registerHandle(eIdLive, &handle);
    CYnLiveFormVipList panel;
    panel.resize(330, 420);
    panel.show();
    panel.onVipEvent(event(eLiveEventVipRanking, 0, ranking(5)));

    // A failure travels as a clear event with a non-zero code. The code has to be looked at before
    // clearing, or a failed load would wipe a list that is still good.
    auto failed = [](int lastWeek) {
        auto r = std::make_shared<_YnBase>(eLiveEventVipClear, lastWeek);
        r->code = 12;
        return r;
    };
    panel.onVipEvent(failed(1));
    panel.onVipEvent(failed(0));
    CYnLiveVipMemberView* last = panel.lastWeekView();
    CYnLiveVipMemberView* week = panel.thisWeekView();
    EXPECT_FALSE(last->failedNotice()->isHidden()) << "an empty ranking is not nobody";
    EXPECT_EQ(week->userCount(), 5) << "a failure clears nothing";
    EXPECT_TRUE(week->failedNotice()->isHidden());
    // The flag and the notice are separate: this list remembers the failure, but as it still shows
    // five users the notice stays hidden.
    EXPECT_TRUE(week->isLoadFailed());

    QPushButton* link = last->reloadLink();
    EXPECT_EQ(link->text(), QStringLiteral("重新加载"));
    link->click();
    EXPECT_EQ(handle.asked, 1);
    EXPECT_FALSE(link->isEnabled());
    // Qt ignores click() on a disabled button, so the count must stay at 1.
    link->click();
    EXPECT_EQ(handle.asked, 1) << "one request at a time";
    panel.onVipEvent(failed(1));
    EXPECT_TRUE(link->isEnabled()) << "failed again: it may ask once more";
    EXPECT_FALSE(last->failedNotice()->isHidden());

    // The answer: cleared, then filled.
    panel.onVipEvent(event(eLiveEventVipClear, 1));
    panel.onVipEvent(event(eLiveEventVipRanking, 1, ranking(2)));
    EXPECT_TRUE(last->failedNotice()->isHidden());
    EXPECT_FALSE(last->isLoadFailed());
    EXPECT_EQ(last->userCount(), 2);
    // An empty answer is an empty ranking, said by nothing.
    panel.onVipEvent(event(eLiveEventVipClear, 0));
    panel.onVipEvent(event(eLiveEventVipRanking, 0, {}));
    EXPECT_TRUE(week->failedNotice()->isHidden());
    EXPECT_EQ(week->userCount(), 0);
    unregisterHandle(eIdLive);
}

TEST_F(Vip, OwnRankStripFollowsTheOwnRow)
{
    CYnLiveFormVipList panel;
    panel.resize(330, 420);
    panel.show();
    CYnLiveVipMemberView* week = panel.thisWeekView();
    // Pending events are run first so that layout and scrolling have settled, then the visibility
    // check is called directly. Returns whether the strip is shown.
    auto check = [&] {
        QApplication::processEvents();
        week->checkMySelfVisible();
        return !panel.backTips()->isHidden();
    };
    EXPECT_FALSE(check()) << "empty ranking: no strip";
    week->setRankingUsers(ranking(30, 1, 25));
    // With the row heights 151, 1, 1 and then 32, the 25th row starts 151 + 2 + 21 * 32 = 825
    // pixels down, well below a panel 420 high.
    EXPECT_TRUE(check()) << "25th of 30, out of view";
    // userItem gives an item of the source model, while the view works on the proxy; scrollTo
    // needs the mapped index.
    week->scrollTo(
        static_cast<QSortFilterProxyModel*>(week->model())->mapFromSource(week->userItem(kMe)->index()),
        QAbstractItemView::PositionAtCenter);
    EXPECT_FALSE(check()) << "scrolled into full view";
    panel.clearRanking(false);
    EXPECT_FALSE(check());
    // No user carries the own id this time. The strip shows for an unranked user too, as long as
    // the list has users.
    week->setRankingUsers(ranking(30, 1, 0));
    EXPECT_TRUE(check()) << "not ranked at all";
    week->setRankingUsers({});
    panel.clearRanking(false);
    week->setRankingUsers({});
    EXPECT_FALSE(check()) << "an empty ranking hides it";
}

namespace {
// A Qt message handler is a plain function and cannot capture, so the lines it records need a
// place outside the test.
QStringList g_debugLines;
void recordDebug(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg) g_debugLines << text;
}
}  // namespace

// Rankings arriving leave no raw debug line on the terminal.
TEST_F(Vip, RankingsArriveWithoutRawDebugLines)
{
    CYnLiveFormVipList panel;
    // Emptied after the panel is built, so that what its construction may print does not count.
    g_debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordDebug);
    panel.setRankingUsers(ranking(2), true);
    panel.setRankingUsers(ranking(3), false);
    // The handler serves the whole process and swallows whatever is not a debug line, so the
    // former one is put back before the result is checked.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_debugLines.isEmpty()) << g_debugLines.join('\n').toStdString();
}

TEST_F(Vip, ResizeKeepsThisWeeksPageWhereItBelongs)
{
    CYnLiveFormVipList panel;
    panel.resize(330, 400);
    panel.show();
    QApplication::processEvents();
    EXPECT_EQ(panel.secondTab()->geometry(), QRect(330, 0, 330, 400)) << "parked outside the right edge";
    // The button is 28 wide and 186 high: flush with the right edge at x = 302 and centred at y =
    // 107.
    EXPECT_EQ(panel.buttonThisWeek()->pos(), QPoint(330 - 28, (400 - 186) / 2));
    EXPECT_EQ(panel.buttonBackToVip()->pos(), QPoint(0, (400 - 186) / 2));
    panel.buttonThisWeek()->click();
    EXPECT_EQ(panel.slideAnimation()->endValue().toRect(), QRect(0, 0, 330, 400));
    EXPECT_EQ(panel.slideAnimation()->duration(), 300);
    // Resized straight after the click, without waiting out the 300 ms slide. The page must land
    // on its final place at x = 0 and not on a point along the way.
    panel.resize(330, 500);
    QApplication::processEvents();
    EXPECT_EQ(panel.secondTab()->geometry(), QRect(0, 0, 330, 500)) << "still shown after the resize";
    panel.buttonBackToVip()->click();
    panel.resize(330, 450);
    QApplication::processEvents();
    // The same on the way back: the target is again one panel width to the right, at the new
    // height.
    EXPECT_EQ(panel.secondTab()->geometry(), QRect(330, 0, 330, 450));
}

TEST_F(Vip, CardOnTheFirstRowShowsTheFirstThreeRowsWhateverTheirRanks)
{
    CYnLiveVipMemberView view;
    view.resize(330, 600);
    view.setRankingUsers(ranking(5, 2));  // no first place
    // The row widgets are looked up after painting, so each row is painted first, at the height
    // its size hint gives.
    for (int r = 0; r < 3; ++r) paintRow(&view, proxyRow(view, r), r == 0 ? 151 : 1);
    auto* card = qobject_cast<CYnLiveVipBigMember*>(view.indexWidget(proxyRow(view, 0)));
    ASSERT_NE(card, nullptr);
    for (int p = 0; p < 3; ++p) {
        ASSERT_FALSE(card->wingSlot(p)->isHidden()) << p;
        // Ranks start at 2, so slots 0 to 2 read NO.2 to NO.4: a slot goes by the row and its text
        // by the user's real rank.
        EXPECT_EQ(card->wingSlot(p)->wingLabel->text(), QString("NO.%1").arg(p + 2));
    }

    CYnLiveVipMemberView full;
    full.resize(330, 600);
    full.setRankingUsers(ranking(4));
    for (int r = 0; r < 4; ++r) paintRow(&full, proxyRow(full, r), r == 0 ? 151 : (r < 3 ? 1 : 32));
    full.show();
    QApplication::processEvents();
    auto* top = qobject_cast<CYnLiveVipBigMember*>(full.indexWidget(proxyRow(full, 0)));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->objectName(), "");
    auto* first = top->wingSlot(0);
    EXPECT_EQ(first->wingLabel->text(), "NO.1");
    EXPECT_FALSE(first->badgeLabel->pixmap()->isNull());
    EXPECT_TRUE(first->scoreLabel->text().contains("#b121ff"));
    EXPECT_EQ(first->nameLabel->fullText(), "user1");
    EXPECT_TRUE(top->wingSlot(2)->scoreLabel->text().contains("#f59b52"));
    EXPECT_EQ(top->wingSlot(2)->wingLabel->text(), "NO.3");
    EXPECT_LT(top->wingSlot(0)->x(), top->wingSlot(2)->x());
    // The fourth row is the first to get a line widget of its own, and rank 4 is the first without
    // a badge.
    EXPECT_NE(qobject_cast<CYnLiveVipNormalMember*>(full.indexWidget(proxyRow(full, 3))), nullptr);
    EXPECT_TRUE(vipRankBadge(4).isNull());
}

TEST_F(Vip, LineColoursOwnTwelfthTwentyFifthAndPinnedUnranked)
{
    CYnLiveVipNormalMember own(nullptr);
    // The own user's name and rank number turn red, but while ranked the score keeps its grey and
    // the colour of the rank, here that of ranks 11 to 20.
    own.setMember(ranked(kMe, L"me", 12, 99, colourOf(12)), false);
    EXPECT_TRUE(own.nameLabel()->text().contains("#e54839"));
    EXPECT_EQ(own.rankLabel()->color(), QColor("#e54839"));
    EXPECT_EQ(own.rankLabel()->text(), "12");
    EXPECT_TRUE(own.scoreLabel()->text().contains("#575e65"));
    EXPECT_TRUE(own.scoreLabel()->text().contains("#22bf1f"));
    EXPECT_TRUE(own.scoreLabel()->text().contains("99"));

    CYnLiveVipNormalMember line(nullptr);
    line.setMember(ranked(9, L"x", 25, 5, colourOf(25)), false);
    EXPECT_TRUE(line.nameLabel()->text().contains("#575e65"));
    EXPECT_EQ(line.rankLabel()->color(), QColor("#575e65"));
    EXPECT_FALSE(line.scoreLabel()->text().contains("#e54839"));

    CYnLiveVipNormalMember pinned(nullptr);
    pinned.setMember(ranked(kMe, L"me", 0, 3, colourOf(0)), true);
    EXPECT_TRUE(pinned.rankLabel()->isHidden());
    EXPECT_TRUE(pinned.nameLabel()->text().contains("#e54839"));
    // Pinned and unranked, both coloured parts of the score turn red as well, and there is no rank
    // number to show.
    EXPECT_EQ(pinned.scoreLabel()->text().count("#e54839"), 2);

    // Painted: the own line's circle is red.
    line.resize(330, 32);
    line.show();
    // The image takes its size from the other line, so the own line is resized to the same 330 by
    // 32 before it is rendered. The white fill means that red found there was painted by the line.
    QImage img(line.size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    own.resize(330, 32);
    own.render(&img);
    EXPECT_TRUE(hasColour(img, QRect(20, 8, 16, 16), QColor("#e54839"), 30));
}

TEST_F(Vip, TextsAreRebuiltOnlyForAChangedRecord)
{
    CYnLiveVipNormalMember line(nullptr);
    auto u = ranked(9, L"x", 5, 5, colourOf(5));
    // Nothing cached and nothing offered counts as unchanged.
    EXPECT_FALSE(line.needsUpdate(0, nullptr));
    EXPECT_TRUE(line.needsUpdate(0, u));
    EXPECT_TRUE(line.setMember(u, false));
    EXPECT_FALSE(line.setMember(u, false)) << "same record";
    EXPECT_FALSE(line.needsUpdate(0, u));
    // The record is changed in place, so its pointer stays the same; comparing pointers alone
    // would leave the old texts standing.
    u->vipGiftCount = 3;
    EXPECT_TRUE(line.needsUpdate(0, u)) << "its stamp changed";
    EXPECT_TRUE(line.setMember(u, false));
    auto twin = std::make_shared<_YnUserLive>(*u);
    EXPECT_TRUE(line.setMember(twin, false)) << "a new record with equal data";
    // Three rebuilds: the first record, its changed stamp and the twin. The repeated call in
    // between adds none.
    EXPECT_EQ(line.rebuildCount(), 3);
    // The cache must move on to the twin even though the data is equal, or later changes to the
    // new record would go unnoticed.
    EXPECT_EQ(line.cachedMember(0), twin);

    CYnLiveVipBigMember card(nullptr);
    // The card caches by slot. Filling slot 1 first leaves slot 0 without a record and therefore
    // hidden.
    EXPECT_TRUE(card.setMember(1, u));
    EXPECT_FALSE(card.setMember(1, u));
    EXPECT_TRUE(card.wingSlot(0)->isHidden()) << "slots appear with their first record";
}

TEST_F(Vip, TipButtonOpensTheExplanation)
{
    int opened = 0;
    setVipExplanationOpener([&] { ++opened; });
    CYnLiveVipMemberView view;
    view.resize(330, 400);
    view.setRankingUsers({});
    // With an empty ranking the tip is top-level row 0. Its widget is fetched after the row has
    // been painted.
    paintRow(&view, view.model()->index(0, 0), 85);
    auto* tip = qobject_cast<CYnLiveVipMemberTip*>(view.indexWidget(view.model()->index(0, 0)));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->tipButton->geometry(), QRect(62, 40, 60, 20));
    tip->tipButton->click();
    EXPECT_EQ(opened, 1);
    // The opener refers to the local counter, so it must not outlive this test.
    setVipExplanationOpener(nullptr);
}

TEST_F(Vip, HostileNamesStayText)
{
    const QString picture =
        QString::fromUtf8(qgetenv("LC_SOURCE_DIR")) + "/client/resources/art/svg/lf_line.svg";
    // Names that could be taken for markup: a bold tag, an image tag with a file path, and a
    // ready-made entity. Then a right-to-left override and a name far wider than the line.
    const std::wstring names[] = {L"<b>x</b>", L"<img src=\"" + picture.toStdWString() + L"\">", L"&amp;",
                                  L"\u202Eevil", std::wstring(2000, L'W')};
    for (const auto& n : names) {
        const QString typed = QString::fromStdWString(n);
        CYnLiveVipNormalMember line(nullptr);
        line.setMember(ranked(9, n, 7, 5, colourOf(7)), false);
        // The line's label holds rich text for its colours, so the name has to be escaped on the
        // way in. The entity's own ampersand is escaped too, so that it shows as typed.
        EXPECT_TRUE(line.nameLabel()->text().contains(typed.toHtmlEscaped())) << n.size();
        // Checked just for names with an angle bracket. The override and the long name are the
        // same before and after escaping, and the escaped entity still contains the typed one, so
        // this test would fail on correct text.
        EXPECT_FALSE(typed.contains('<') && line.nameLabel()->text().contains(typed));
        CYnLiveVipBigMember card(nullptr);
        card.setMember(0, ranked(9, n, 1, 5, colourOf(1)));
        // The card takes the other way: its label is plain text, so the name goes in unescaped and
        // is kept in full.
        EXPECT_EQ(card.wingSlot(0)->nameLabel->textFormat(), Qt::PlainText);
        EXPECT_EQ(card.wingSlot(0)->nameLabel->fullText(), typed);
        line.resize(330, 32);
        QImage img(line.size(), QImage::Format_ARGB32);
        // No expectation follows; rendering runs the paint code with each name, including the one
        // of 2000 letters.
        line.render(&img);
    }
}
