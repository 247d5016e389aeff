// The member tree and the search list as models: the row fillers, the
// grouping by the viewer's duties, the order, the batching of large arrivals
// behind a one-second timer (driven here by calling its slot), and the
// search filter.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTimer>

#include "LiveFeaturesTestUtil.h"
#include "YnLiveMemberItem.h"
#include "YnLiveMemberView.h"
#include "YnLiveSearchView.h"

using namespace lftest;

namespace {

// The viewer's user id. A record whose lid or iid holds this value counts as led or taught by the
// viewer.
constexpr int kMe = 500;

class Members : public ::testing::Test
{
protected:
    // Signs in before a test builds its view, so the grouping has a viewer to compare records
    // with.
    void SetUp() override { signIn(kMe); }

    // Names of the tree in display order: "#kind" for a header, then its users.
    static std::vector<std::string> rows(CYnLiveMemberView& view)
    {
        std::vector<std::string> out;
        QAbstractItemModel* m = view.model();
        // Headers are the top level and users their children, so two loops cover the tree. A
        // single group 4 holding "other" gives {"#4", "other"}.
        for (int g = 0; g < m->rowCount(); ++g) {
            const QModelIndex header = m->index(g, 0);
            out.push_back("#" + std::to_string(header.data(KindRole).toInt()));
            for (int r = 0; r < m->rowCount(header); ++r)
                out.push_back(m->index(r, 0, header).data().toString().toStdString());
        }
        return out;
    }

    // Ids run on from firstId while names start at u0, so crowd(401, 1) gives id 3 the name "u2".
    // Crowds added to the same view need separate id ranges, since a known id is not added again.
    static std::vector<SharedYnUserLivePtr> crowd(int n, int firstId = 1000)
    {
        std::vector<SharedYnUserLivePtr> users;
        for (int i = 0; i < n; ++i) users.push_back(user(firstId + i, L"u" + std::to_wstring(i)));
        return users;
    }
};

}  // namespace

TEST_F(Members, FillersSetTheSharedRoles)
{
    // The name is empty, so the display name has to fall back to the nickname set on the next
    // line.
    auto u = user(7, L"", 1024, 3);
    u->nickname = L"nicky";
    QStandardItem item;
    setUserItemData(&item, u);
    EXPECT_EQ(item.data(KindRole).toInt(), 0);
    EXPECT_EQ(item.data(SortKeyRole).toInt(), 1024);
    EXPECT_EQ(item.data(RoleIdRole).toInt(), 3);
    // Compares shared pointers: the item must hold this very record, not an equal copy.
    EXPECT_EQ(item.data(UserRecordRole).value<SharedYnUserLivePtr>(), u);
    EXPECT_EQ(liveUserDisplayName(u), "nicky");
    EXPECT_EQ(liveUserDisplayName(nullptr), "");
    EXPECT_EQ(item.text(), "") << "the filler leaves the text to the list";

    QStandardItem header;
    setListItemData(&header, 5, 5, "title");
    EXPECT_EQ(header.data(KindRole).toInt(), 5);
    EXPECT_EQ(header.data(SortKeyRole).toInt(), 5);
    EXPECT_EQ(header.data(SelfItemRole).value<QStandardItem*>(), &header);
    EXPECT_EQ(header.text(), "title");
    // A null item must be accepted; these two calls pass by not crashing.
    setUserItemData(nullptr, u);
    setListItemData(nullptr, 1, 1, "x");

    // Desk keys: speaking 2 (text kept), hand up 1, else 0 with the name.
    QStandardItem desk;
    desk.setText("kept");
    u->userControl->speaking = 1;
    setDeskItemSortKey(&desk, u);
    EXPECT_EQ(desk.data(SortKeyRole).toInt(), 2);
    EXPECT_EQ(desk.text(), "kept");
    // Only one flag is set at each step, so the test does not say which wins when a speaker also
    // has a hand up.
    u->userControl->speaking = 0;
    u->userControl->handsUp = 1;
    setDeskItemSortKey(&desk, u);
    EXPECT_EQ(desk.data(SortKeyRole).toInt(), 1);
    u->userControl->handsUp = 0;
    setDeskItemSortKey(&desk, u);
    EXPECT_EQ(desk.data(SortKeyRole).toInt(), 0);
    EXPECT_EQ(desk.text(), "nicky");
}

TEST_F(Members, RoleBitsChooseTheMode)
{
    // Bits 0x200 and 0x400 lead to modes 3 to 5, the others to 0 to 2. Within each range 0x40
    // gives the middle mode and beats 0x80 and 0x100, which give the last: 0x200 with 0x40 and
    // 0x100 is therefore 4, not 5.
    const struct
    {
        int bits;
        int mode;
    } table[] = {
        {0, 0},
        {0x4, 0},
        {0x40, 1},
        {0x80, 2},
        {0x100, 2},
        {0x40 | 0x80, 1},
        {0x400, 3},
        {0x200, 3},
        {0x400 | 0x40, 4},
        {0x200 | 0x40 | 0x100, 4},
        {0x400 | 0x80, 5},
        {0x200 | 0x100, 5},
    };
    for (const auto& row : table)
        EXPECT_EQ(CYnLiveMemberView::modeOfRoleBits(row.bits), row.mode) << std::hex << row.bits;
}

TEST_F(Members, ModeAndUserGiveGroupAndText)
{
    enum Who { Own, Led, Taught, Leng, Other };
    // Every record gets the teacher name "T", so a missing suffix comes from the rule and not from
    // missing data. Ids other than the viewer's are 101 to 104, well away from 500.
    auto make = [](Who who) {
        auto u = user(who == Own ? kMe : 100 + who, L"Name");
        u->iname = L"T";
        if (who == Led) u->lid = kMe;
        if (who == Taught) u->iid = kMe;
        if (who == Leng) u->leng = 1;
        return u;
    };
    const QString plain = "Name";
    const QString suffixed = QString::fromWCharArray(L"Name \u2208 T");
    const struct
    {
        // Being led counts in modes 1 and 4, being taught in 1, 2, 4 and 5, and leng in 3 to 5.
        // Modes 3 to 5 add the teacher to the name, except on the viewer's own row and, in 4 and
        // 5, on users the viewer teaches.
        int mode;
        Who who;
        int group;
        QString text;
    } table[] = {
        {0, Other, 3, plain},  {0, Led, 3, plain},       {0, Leng, 3, plain},    {1, Led, 6, plain},
        {1, Taught, 5, plain}, {1, Other, 4, plain},     {1, Leng, 4, plain},    {2, Led, 4, plain},
        {2, Taught, 5, plain}, {2, Other, 4, plain},     {3, Leng, 2, suffixed}, {3, Other, 3, suffixed},
        {3, Own, 3, plain},    {3, Taught, 3, suffixed}, {4, Leng, 2, suffixed}, {4, Led, 6, suffixed},
        {4, Taught, 5, plain}, {4, Other, 4, suffixed},  {4, Own, 4, plain},     {5, Leng, 2, suffixed},
        {5, Taught, 5, plain}, {5, Led, 4, suffixed},    {5, Own, 4, plain},
    };
    for (const auto& row : table) {
        auto u = make(row.who);
        EXPECT_EQ(CYnLiveMemberView::groupOf(row.mode, *u, kMe), row.group) << row.mode << "/" << row.who;
        EXPECT_EQ(CYnLiveMemberView::textOf(row.mode, u, kMe), row.text) << row.mode << "/" << row.who;
    }
    // Without a teacher name even a mode that adds the suffix shows the bare name.
    auto noTeacher = user(9, L"Solo");
    EXPECT_EQ(CYnLiveMemberView::textOf(3, noTeacher, kMe), "Solo");
}

TEST_F(Members, GroupLeaderSeesGroupsInOrderAndUsersByWeight)
{
    CYnLiveMemberView view;
    // 0x40 is mode 1: led users in group 6, taught ones in 5, the rest in 4. Within a group the
    // higher weight comes first, so 1024 stands before 4 and 1.
    view.setRoleMode(0x40);
    auto led = user(1, L"led", 2);
    led->lid = kMe;
    auto taught = user(2, L"taught", 4);
    taught->iid = kMe;
    auto other = user(3, L"other", 1);
    auto admin = user(4, L"admin", 1024);
    auto vip = user(5, L"vip", 4);
    view.addUsers({other, led, taught, admin, vip});
    EXPECT_EQ(rows(view),
              (std::vector<std::string>{"#6", "led", "#5", "taught", "#4", "admin", "vip", "other"}));
    EXPECT_EQ(view.model()->index(0, 0).data().toString(), "My Group Members");
    // A new role alone (same name) moves the row.
    auto promoted = user(3, L"other", 2048);
    view.updateUsers({promoted});
    EXPECT_EQ(rows(view), (std::vector<std::string>{"#6", "led", "#5", "taught", "#4", "other", "admin", "vip"}));

    // Administrator: one list without a title, the hidden users under a rule.
    CYnLiveMemberView admins;
    // 0x400 is mode 3, where only leng splits users off. The record "other" still has weight 1
    // here, because the promotion above used a separate record.
    admins.setRoleMode(0x400);
    auto leng = user(6, L"leng", 0);
    leng->leng = 1;
    admins.addUsers({leng, other, admin});
    EXPECT_EQ(rows(admins), (std::vector<std::string>{"#3", "admin", "other", "#2", "leng"}));
}

TEST_F(Members, SmallArrivalShowsAtOnceLargeOneInBatchesOfFourHundred)
{
    CYnLiveMemberView view;
    QSignalSpy counts(&view, &CYnLiveMemberView::signalMemberCount);
    view.addUsers(crowd(10));
    EXPECT_EQ(view.userCount(), 10);
    ASSERT_EQ(counts.size(), 1);
    EXPECT_EQ(counts.takeFirst().at(0).toInt(), 10);

    // 1000 users are cut into 400, 400 and 200, hence three pending changes. On top of the 10
    // already shown, the count goes to 410, 810 and 1010.
    view.addUsers(crowd(1000, 5000));
    EXPECT_EQ(view.userCount(), 10) << "nothing of a large arrival is applied at once";
    EXPECT_TRUE(view.refreshTimer()->isActive());
    EXPECT_EQ(view.refreshTimer()->interval(), 1000);
    EXPECT_EQ(view.pendingChanges(), 3);
    for (int expected : {410, 810, 1010}) {
        // Calling the slot directly saves waiting for the timer, which cannot fire here because no
        // event loop runs.
        view.onRefreshTimer();
        EXPECT_EQ(view.userCount(), expected);
        EXPECT_EQ(counts.takeFirst().at(0).toInt(), expected);
    }
    view.onRefreshTimer();
    EXPECT_TRUE(counts.isEmpty()) << "an empty queue applies nothing";
}

TEST_F(Members, ChangesWaitBehindPendingChunks)
{
    CYnLiveMemberView view;
    // One more than a batch holds, so it is queued as chunks of 400 and 1. With the update, the
    // removal and the late arrival that makes five pending changes.
    auto early = crowd(401, 1);
    view.addUsers(early);
    auto renamed = user(1, L"renamed", 1024);
    // User 1 has no row until the first chunk is applied. An update that did not wait its turn
    // would find nothing to change and be lost.
    view.updateUsers({renamed});
    view.removeUsers({2});
    view.addUsers({user(9000, L"late")});
    EXPECT_EQ(view.pendingChanges(), 5);
    EXPECT_EQ(view.userCount(), 0);
    // Two ticks bring in both chunks, and the update is still waiting, so user 1 has the old name.
    view.onRefreshTimer();
    view.onRefreshTimer();
    EXPECT_EQ(view.userCount(), 401);
    EXPECT_EQ(view.userItem(1)->text(), "u0");
    view.onRefreshTimer();
    EXPECT_EQ(view.userItem(1)->text(), "renamed");
    EXPECT_EQ(view.userItem(1)->data(SortKeyRole).toInt(), 1024);
    view.onRefreshTimer();
    EXPECT_EQ(view.userItem(2), nullptr);
    view.onRefreshTimer();
    EXPECT_NE(view.userItem(9000), nullptr);
    EXPECT_EQ(view.pendingChanges(), 0);

    // With an empty queue a change is applied at once and stops the timer.
    view.removeUsers({9000});
    EXPECT_EQ(view.userItem(9000), nullptr);
    EXPECT_FALSE(view.refreshTimer()->isActive());
    // Unknown ids and known arrivals change nothing.
    view.removeUsers({123456});
    view.updateUsers({user(123457, L"ghost")});
    view.addUsers({user(3, L"again")});
    // 401 users, less id 2, plus and then less id 9000, leaves 400. Id 3 was known already and
    // keeps its first name.
    EXPECT_EQ(view.userCount(), 400);
    EXPECT_EQ(view.userItem(3)->text(), "u2");
}

TEST_F(Members, ClearDropsPendingChunks)
{
    CYnLiveMemberView view;
    view.addUsers(crowd(10));
    view.addUsers(crowd(900, 5000));
    // The spy is created after the arrivals so that it counts only the signal sent by the clear.
    QSignalSpy counts(&view, &CYnLiveMemberView::signalMemberCount);
    view.clearUsers();
    EXPECT_EQ(view.pendingChanges(), 0);
    EXPECT_FALSE(view.refreshTimer()->isActive());
    EXPECT_EQ(view.userCount(), 0);
    EXPECT_EQ(view.model()->rowCount(), 0);
    ASSERT_EQ(counts.size(), 1);
    EXPECT_EQ(counts.at(0).at(0).toInt(), 0);
    // A tick that comes after the clear must not bring the dropped users back.
    view.onRefreshTimer();
    EXPECT_EQ(view.userCount(), 0);
}

TEST_F(Members, EmptiedGroupGoesAndComesBack)
{
    CYnLiveMemberView view;
    // 0x100 is mode 2, which puts taught users in group 5, ahead of group 4.
    view.setRoleMode(0x100);
    auto mine = user(1, L"mine");
    mine->iid = kMe;
    view.addUsers({mine, user(2, L"other")});
    ASSERT_NE(view.groupHeader(5), nullptr);
    view.removeUsers({1});
    // The header goes with its last user, so a header pointer must not be kept across a removal.
    EXPECT_EQ(view.groupHeader(5), nullptr);
    EXPECT_EQ(rows(view), (std::vector<std::string>{"#4", "other"}));
    auto again = user(3, L"again");
    again->iid = kMe;
    view.addUsers({again});
    ASSERT_NE(view.groupHeader(5), nullptr);
    // The returning group has a new header, which must be expanded again or its users would stay
    // folded away.
    EXPECT_TRUE(view.isExpanded(view.model()->index(0, 0)));
    EXPECT_EQ(rows(view), (std::vector<std::string>{"#5", "again", "#4", "other"}));
}

TEST_F(Members, SearchIsALiteralCaseBlindSubstring)
{
    // Declared before the view that is given its address, so it is destroyed after it.
    QLabel noResult;
    CYnLiveSearchView view(&noResult);
    auto nickOnly = user(4, L"");
    nickOnly->nickname = L"Nicky";
    view.addUsers({user(1, L"Alice.B"), user(2, L"a[b]"), user(3, L"aXb"), nickOnly});
    // Runs a search and reads the rows back, checking each time that the returned count matches
    // the rows in the model.
    auto shown = [&](const QString& text) {
        std::vector<std::string> names;
        const int count = view.setSearchText(text);
        for (int r = 0; r < view.model()->rowCount(); ++r)
            names.push_back(view.model()->index(r, 0).data().toString().toStdString());
        EXPECT_EQ(count, static_cast<int>(names.size()));
        return names;
    };
    EXPECT_TRUE(shown("").empty()) << "an empty search shows nothing";
    EXPECT_EQ(view.userCount(), 4);
    EXPECT_EQ(shown("AL"), (std::vector<std::string>{"Alice.B"}));
    // As a regular expression "." would match every name, "[" would be invalid and "a.b" would
    // find "aXb". Taken literally, they find one name, one name and none.
    EXPECT_EQ(shown("."), (std::vector<std::string>{"Alice.B"}));
    EXPECT_EQ(shown("["), (std::vector<std::string>{"a[b]"}));
    EXPECT_EQ(shown("a.b"), (std::vector<std::string>{}));
    EXPECT_EQ(shown("nick"), (std::vector<std::string>{"Nicky"}));
    EXPECT_EQ(shown("b"), (std::vector<std::string>{"Alice.B", "a[b]", "aXb"})) << "order of arrival";

    // Arrivals while a search is shown are filtered too; an update keeps
    // the listed text; removals and the clear follow.
    view.addUsers({user(5, L"bob"), user(1, L"renamed")});
    EXPECT_EQ(shown("b"), (std::vector<std::string>{"Alice.B", "a[b]", "aXb", "bob"}));
    // Id 77 was never added and is skipped, while id 2 in the same call is still removed.
    view.removeUsers({2, 77});
    EXPECT_EQ(shown("b"), (std::vector<std::string>{"Alice.B", "aXb", "bob"}));
    view.clearUsers();
    EXPECT_TRUE(shown("b").empty());
    EXPECT_EQ(view.userCount(), 0);
}
