// The five lists of the main window, driven as the main window drives them:
// sequences of additions, updates, removals and clears, read back as the
// rows the proxies show (order, roles, heights, filter).
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <functional>

#include "MainWindowTestUtil.h"
#include "TestEnv.h"
#include "YnFormRegistry.h"
#include "YnMainContactTreeView.h"
#include "YnMainSearchTreeView.h"
#include "YnMainSessionListView.h"
#include "YnMainTroopTreeView.h"

using namespace mwtest;

namespace {

// The height the view lays the row out at (as the window shows it), not
// what the delegate answers for a made-up option.
int rowHeight(QAbstractItemView* view, const QModelIndex& index)
{
    // Measured at a usable width and with every branch open: a row below a collapsed parent has an
    // empty visual rectangle, and its height of 0 would read like that of a hidden row. The
    // session view is no tree and skips the expanding.
    if (view->width() < 300) view->resize(312, 600);
    if (auto* tree = qobject_cast<QTreeView*>(view)) tree->expandAll();
    return view->visualRect(index).height();
}

QModelIndex findShown(const QAbstractItemModel* model, const QString& text,
                      const QModelIndex& parent = QModelIndex())
{
    // Goes depth first, each row before its children, so of two rows with the same text the upper
    // one is found. The text must match whole and without the two spaces that shownRows puts
    // before a child row.
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        if (index.data(Qt::DisplayRole).toString() == text) return index;
        const QModelIndex inner = findShown(model, text, index);
        if (inner.isValid()) return inner;
    }
    // An invalid index means the text is nowhere in the model. Its visual rectangle is empty, so
    // rowHeight answers 0 for it too.
    return QModelIndex();
}

}  // namespace

// ---------------------------------------------------------------- fillers

TEST(MainItems, FillersWriteTheRolesTheViewsRead)
{
    // The fillers are called here without any view, so the test registers the record types itself,
    // before the first record goes into an item.
    ynRegisterMainMetaTypes();
    QStandardItem groupRow;
    fillContactGroupItem(&groupRow, group(5, L"Friends"));
    EXPECT_EQ(groupRow.data(eMainRoleLevel).toInt(), 1);
    // The key is the negated id. That fits the contact tree below, where larger keys come first:
    // group -1 (key 1) stands above group 0 (key 0) and group 2 (key -2).
    EXPECT_EQ(groupRow.data(eMainRoleSortKey).toLongLong(), -5);
    EXPECT_EQ(groupRow.data(eMainRoleSelf).value<QStandardItem*>(), &groupRow) << "even without children";
    EXPECT_EQ(mainRecord<SharedYnImGroupPtr>(&groupRow)->id, 5);
    EXPECT_FALSE(mainRecord<SharedYnLiveGroupPtr>(&groupRow)) << "another record type reads empty";

    QStandardItem leaf;
    EXPECT_EQ(leaf.data(eMainRoleLevel).toInt(), 0) << "a level never set reads 0";

    // The row belongs to nobody until a parent item takes it. The refused call leaves it free, so
    // the same row can be used again for the call that succeeds.
    auto* row = new QStandardItem;
    // A missing row answers 0 and a missing dialog answers -1, yet neither appends anything, so an
    // answer of 0 alone does not mean that a row was added.
    EXPECT_EQ(addDialogItem(5, &groupRow, nullptr, contact(1, L"a")), 0);
    EXPECT_EQ(addDialogItem(5, &groupRow, row, nullptr), -1);
    EXPECT_EQ(groupRow.rowCount(), 0) << "an empty dialog appends nothing";
    EXPECT_EQ(addDialogItem(5, &groupRow, row, contact(1, L"ann", false, true)), 0);
    ASSERT_EQ(groupRow.rowCount(), 1);
    EXPECT_EQ(row->text(), "ann");
    EXPECT_EQ(row->data(eMainRoleKind).toInt(), int(eMainKindDialog));
    // The key comes from the online and VIP states, not from the id: 3 is the weight of an offline
    // VIP contact.
    EXPECT_EQ(row->data(eMainRoleSortKey).toLongLong(), 3);
    EXPECT_EQ(row->data(eMainRoleGroupId).toInt(), 5);
    EXPECT_EQ(row->data(eMainRoleParent).value<QStandardItem*>(), &groupRow);
}

// Each case puts a stored record behind a row, makes a copy of it as a newly loaded list would
// bring, alters one field of the copy and refreshes the row with it. The answer must say whether
// anything that counts has changed, and the stored record must take the new values without being
// replaced.
TEST(MainItems, CourseRefreshComparesEveryFieldButTheTypedPassword)
{
    ynRegisterMainMetaTypes();
    struct Case
    {
        const char* name;
        // Runs on the fresh copy after its typed password and picture were taken out, so what it
        // sets is still there when the row is refreshed.
        std::function<void(_YnLiveItem&)> change;
        bool changed;
    };
    // Even the first case compares unequal records: the stored one has a typed password and a
    // picture, the fresh one neither. Its answer of false shows that these two differences do not
    // count as a change.
    const Case cases[] = {
        {"nothing", [](_YnLiveItem&) {}, false},
        {"status", [](_YnLiveItem& c) { c.status = 1; }, true},
        {"end time", [](_YnLiveItem& c) { c.endTime += 60; }, true},
        {"sort", [](_YnLiveItem& c) { c.sort = 9; }, true},
        {"type", [](_YnLiveItem& c) { c.type = 4; }, true},
        {"password", [](_YnLiveItem& c) { c.livePass = L"other"; }, true},
        {"teacher", [](_YnLiveItem& c) { c.teacher = L"bob"; }, true},
        {"living", [](_YnLiveItem& c) { c.livingStatus = 1; }, true},
        {"typed password only", [](_YnLiveItem& c) { c.enteredPass = L"typed"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStandardItem group;
        auto* row = new QStandardItem;
        // Starts with status 2 and sort value 1, so the status 1 and the sort value 9 of the cases
        // are real changes.
        auto stored = course(7, 2, L"Course", 2, 1);
        stored->livePass = L"pw";
        stored->endTime = 4102444800LL;  // 2100: past 2038
        addCourseItem(2, &group, row, stored);
        // Set once the row already has the record. The row shares this object, so the typed
        // password and the picture are what the refresh finds there.
        stored->enteredPass = L"pw";
        auto picture = std::make_shared<_YnImg>();
        stored->image = picture;

        // A record as the service's list would bring it: the same course, but with nothing the
        // user typed and no picture loaded yet.
        auto fresh = std::make_shared<_YnLiveItem>(*stored);
        fresh->enteredPass.clear();
        fresh->image.reset();
        c.change(*fresh);
        EXPECT_EQ(refreshCourseItem(row, fresh), c.changed);
        const SharedYnLiveItemPtr now = mainRecord<SharedYnLiveItemPtr>(row);
        EXPECT_EQ(now, stored) << "the stored record stays the same object";
        EXPECT_EQ(now->enteredPass, L"pw") << "the typed password survives";
        EXPECT_EQ(now->image, picture) << "a picture survives a list without one";
        // The sort key is the course's status and has to follow it: in the status case it goes
        // from 2 to 1, in the others it stays 2.
        EXPECT_EQ(row->data(eMainRoleSortKey).toLongLong(), now->status);
        if (c.changed) {
            EXPECT_EQ(now->status, fresh->status);
            EXPECT_EQ(now->endTime, fresh->endTime);
            EXPECT_EQ(now->livePass, fresh->livePass);
        }
    }
}

// Both rows point at one record, so refreshing the first row already writes the new name into it.
// A refresh that compared only the records would then find no difference for the second row and
// leave its old text standing. The last call, with record and row both up to date, answers false.
TEST(MainItems, RowsSharingACourseBothFollowItsRefresh)
{
    ynRegisterMainMetaTypes();
    // The two parents live on the stack and own the rows appended to them, so the rows are not
    // deleted by hand.
    QStandardItem listGroup, searchHeader;
    auto* listRow = new QStandardItem;
    auto* searchRow = new QStandardItem;
    auto shared = course(7, 2, L"Old name", 2);
    addCourseItem(2, &listGroup, listRow, shared);
    addCourseItem(2, &searchHeader, searchRow, shared);
    auto fresh = course(7, 2, L"New name", 1);
    EXPECT_TRUE(refreshCourseItem(listRow, fresh));
    EXPECT_TRUE(refreshCourseItem(searchRow, fresh)) << "the record changed already; the row still follows";
    EXPECT_EQ(searchRow->text(), "New name");
    EXPECT_EQ(searchRow->data(eMainRoleSortKey).toLongLong(), 1);
    EXPECT_FALSE(refreshCourseItem(searchRow, fresh));
}

// ---------------------------------------------------------------- contacts

TEST(MainContactTree, GroupsByIdAndContactsByWeight)
{
    // The groups are added as 2, 0, -1, out of order on purpose, so the order shown can only come
    // from the sorting.
    CYnMainContactTreeView view;
    view.addGroup(group(2, L"G2"));
    view.addGroup(group(0, L"G0"));
    view.addGroup(group(-1, L"Mine"));
    auto offline = contact(1, L"offline", false);
    auto online = contact(2, L"online", true);
    auto onlineVip = contact(3, L"online vip", true, true);
    auto offlineVip = contact(4, L"offline vip", false, true);
    // Has the same weight as the contact "online" and is added after it, so it must be shown after
    // it.
    auto tie = contact(5, L"tie", true);
    for (const auto& c : {offline, online, onlineVip, offlineVip, tie}) view.addContact(0, c);
    view.addContact(9, contact(6, L"nowhere"));  // a group never added
    // Online comes before offline, and within each of these a VIP comes first. The contact for the
    // unknown group 9 is dropped: neither a row nor a group is made for it.
    EXPECT_EQ(shownRows(view.proxy()),
              qsl({"Mine", "G0", "  online vip", "  online", "  tie", "  offline vip", "  offline", "G2"}));

    // Coming online moves a contact above the offline ones.
    offline->online = 1;
    // The record edited here is the one the view was given. updateContact then has the row's
    // weight worked out again from it.
    offline->stateFlags = 4;
    view.updateContact(0, offline);
    // Skips "Mine" and "G0" to read the five contacts. The moved one now has the weight of
    // "online" and "tie" and lands behind them, although it was added before both.
    EXPECT_EQ(shownRows(view.proxy()).mid(2, 5),
              qsl({"  online vip", "  online", "  tie", "  offline", "  offline vip"}));

    // A known group is refreshed, a new one added.
    view.addGroup(group(2, L"Renamed"));
    view.addGroup(group(7, L"G7"));
    EXPECT_TRUE(shownRows(view.proxy()).contains("Renamed"));
    EXPECT_EQ(shownRows(view.proxy()).last(), "G7");

    view.removeContact(0, online);
    view.removeContact(0, online);  // not there any more: nothing
    EXPECT_FALSE(shownRows(view.proxy()).contains("  online"));
    // Clearing takes the contacts and keeps the group's own row, while removeGroup takes the row
    // as well. A second removal of the same group finds nothing and changes nothing.
    view.clearGroup(0);
    EXPECT_EQ(shownRows(view.proxy()), qsl({"Mine", "G0", "Renamed", "G7"}));
    view.removeGroup(7);
    view.removeGroup(7);
    EXPECT_EQ(shownRows(view.proxy()), qsl({"Mine", "G0", "Renamed"}));
    view.clearAll();
    EXPECT_EQ(view.proxy()->rowCount(), 0);
    // clearAll forgot the groups along with the contacts, so this contact has no group to go into
    // and is dropped, as it was for group 9.
    view.addContact(0, online);
    EXPECT_EQ(view.proxy()->rowCount(), 0);
}

// An empty group is hidden by a row height of 0, not by the proxy, which still holds the row; so
// it is the height that is checked here. Group -1 keeps its 32 pixels even while empty.
TEST(MainContactTree, AnEmptyGroupIsHiddenExceptTheFirst)
{
    CYnMainContactTreeView view;
    view.addGroup(group(-1, L"Mine"));
    view.addGroup(group(3, L"Empty"));
    const QModelIndex mine = findShown(view.proxy(), "Mine");
    QModelIndex empty = findShown(view.proxy(), "Empty");
    EXPECT_EQ(rowHeight(&view, mine), 32);
    EXPECT_EQ(rowHeight(&view, empty), 0);
    view.addContact(3, contact(1, L"ann"));
    // Looked up again because an index is good only until the model changes, and adding the
    // contact has changed it.
    empty = findShown(view.proxy(), "Empty");
    EXPECT_EQ(rowHeight(&view, empty), 32);
    EXPECT_EQ(rowHeight(&view, findShown(view.proxy(), "ann")), 70);
}

// ---------------------------------------------------------------- courses

TEST(MainCourseTree, StatusThenSortValueAndPlaceholders)
{
    // Lists are shown by ascending id whatever the order they were added in: 3, 1, 2 come out as
    // Managed, VIP, Open.
    CYnMainCourseTreeView view;
    view.addGroup(liveGroup(3, L"Open"));
    view.addGroup(liveGroup(1, L"Managed"));
    view.addGroup(liveGroup(2, L"VIP"));
    view.addCourse(2, placeholder(2));
    // A list has one placeholder at most, so the second one for list 2 adds no row. The text shown
    // depends on the list.
    view.addCourse(2, placeholder(2));
    view.addCourse(3, placeholder(3));
    EXPECT_EQ(shownRows(view.proxy()), qsl({"Managed", "VIP", "  No VIP class", "Open", "  No open class"}));
    EXPECT_EQ(rowHeight(&view, findShown(view.proxy(), "No VIP class")), 32);
    EXPECT_EQ(rowHeight(&view, findShown(view.proxy(), "Managed")), 0) << "list 1 hides while empty";
    EXPECT_EQ(rowHeight(&view, findShown(view.proxy(), "Open")), 32);

    // The last two numbers are the status and the sort value. Status decides first, so "live" (1,
    // 9) leads although its sort value is the largest; among equals the smaller sort value wins,
    // so "next a" (2, 2) stands above "next b" (2, 5).
    view.addCourse(2, course(10, 2, L"over", 3, 1));
    view.addCourse(2, course(11, 2, L"next b", 2, 5));
    view.addCourse(2, course(12, 2, L"next a", 2, 2));
    view.addCourse(2, course(13, 2, L"live", 1, 9));
    EXPECT_EQ(shownRows(view.proxy()).mid(1, 5), qsl({"VIP", "  live", "  next a", "  next b", "  over"}))
        << "the first real course removes the placeholder";
    EXPECT_EQ(rowHeight(&view, findShown(view.proxy(), "live")), 70);

    // An update is found by the course's own list; the argument plays no part.
    auto moved = course(12, 2, L"next a, now live", 1, 0);
    view.updateCourse(99, moved);
    // Course 12 now has status 1 like "live", and its sort value 0 puts it above that one's 9.
    EXPECT_EQ(shownRows(view.proxy()).mid(2, 2), qsl({"  next a, now live", "  live"}));
    // An update never adds: a course the list does not hold is passed over.
    view.updateCourse(2, course(77, 2, L"unknown"));
    EXPECT_FALSE(shownRows(view.proxy()).contains("  unknown"));

    view.updateGroup(liveGroup(2, L"VIP courses"));
    view.updateGroup(liveGroup(4, L"Channels"));  // unknown: not added
    EXPECT_TRUE(shownRows(view.proxy()).contains("VIP courses"));
    EXPECT_FALSE(shownRows(view.proxy()).contains("Channels"));

    // Both the list and the id must match. Course 13 leaves list 2, while course 11 is in list 2
    // and stays when it is taken from list 3; that leaves courses 10, 11 and 12.
    view.removeCourse(2, 13);
    view.removeCourse(3, 11);  // wrong list: nothing
    // The header is found in the proxy, but only the source model knows its items, so the index is
    // mapped back before the item is asked for its rows.
    EXPECT_EQ(view.sourceModel()
                  ->itemFromIndex(view.proxy()->mapToSource(findShown(view.proxy(), "VIP courses")))
                  ->rowCount(),
              3);

    // Clearing keeps the list and its placeholder; removing forgets both.
    view.clearGroup(3);
    EXPECT_TRUE(view.findPlaceholder(3));
    view.removeGroup(3);
    view.addGroup(liveGroup(3, L"Open"));
    EXPECT_FALSE(view.findPlaceholder(3));
    EXPECT_EQ(shownRows(view.proxy()).last(), "Open");
}

// A list that could not be loaded: a notice in place of "no course", held
// placeholders, and what each later step makes of it.
TEST(MainCourseTree, AFailedListShowsItsNoticeNeverNoCourse)
{
    // Written with the indent that shownRows gives a child row; findShown below needs the same
    // text without it.
    const QString failed = QStringLiteral("  列表加载失败");
    // One thing that can happen to a list already marked as failed, with the rows that must then
    // stand below its header.
    struct Step
    {
        const char* name;
        std::function<void(CYnMainCourseTreeView&)> then;  // after the failure
        QStringList vip;                                   // the VIP list's rows, then
    };
    const std::vector<Step> steps = {
        {"nothing more", [](CYnMainCourseTreeView&) {}, qsl({"  列表加载失败"})},
        {"failed again", [](CYnMainCourseTreeView& v) { v.setGroupLoadFailed(2, true); },
         qsl({"  列表加载失败"})},
        {"an empty answer's placeholder comes in the meantime",
         [](CYnMainCourseTreeView& v) { v.addCourse(2, placeholder(2)); }, qsl({"  列表加载失败"})},
        {"answered, still empty", [](CYnMainCourseTreeView& v) { v.setGroupLoadFailed(2, false); },
         qsl({"  No VIP class"})},
        {"answered with a course",
         [](CYnMainCourseTreeView& v) {
             // Ending the failure before or after the course arrives must give the same rows: the
             // course alone, with neither the notice nor the placeholder. The next step takes the
             // other order.
             v.setGroupLoadFailed(2, false);
             v.addCourse(2, course(10, 2, L"maths", 2, 1));
         },
         qsl({"  maths"})},
        {"a course first, then the end of the failure",
         [](CYnMainCourseTreeView& v) {
             v.addCourse(2, course(10, 2, L"maths", 2, 1));
             v.setGroupLoadFailed(2, false);
         },
         qsl({"  maths"})},
        {"the list cleared", [](CYnMainCourseTreeView& v) { v.clearGroup(2); }, qsl({"  列表加载失败"})},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // A new view for each step, so that no notice or held placeholder is carried over from the
        // step before.
        CYnMainCourseTreeView view;
        view.addGroup(liveGroup(1, L"Managed"));
        view.addGroup(liveGroup(2, L"VIP"));
        view.addCourse(2, placeholder(2));
        // The failure takes the placeholder out of the tree but does not lose it: in the step that
        // is answered and still empty, it comes back without being added again.
        view.setGroupLoadFailed(2, true);
        EXPECT_FALSE(view.findPlaceholder(2));
        EXPECT_EQ(shownRows(view.proxy()), qsl({"Managed", "VIP", "  列表加载失败"}));
        EXPECT_EQ(rowHeight(&view, findShown(view.proxy(), "列表加载失败")), 32);
        step.then(view);
        const QStringList rows = shownRows(view.proxy());
        // VIP is the last list in this view, so whatever follows its header belongs to it.
        EXPECT_EQ(rows.mid(rows.indexOf("VIP") + 1), step.vip) << rows.join("\n").toStdString();
        // findFailedRow and the rows shown must agree, so a notice cannot linger in the view's
        // bookkeeping once it has left the tree, nor the other way round.
        EXPECT_EQ(view.findFailedRow(2) != nullptr, step.vip.contains(failed));
    }

    // A list that shows nothing while empty shows its notice: the managed
    // courses' header comes out of hiding for it, and goes back with it.
    CYnMainCourseTreeView view;
    view.addGroup(liveGroup(1, L"Managed"));
    EXPECT_EQ(rowHeight(&view, findShown(view.proxy(), "Managed")), 0);
    view.setGroupLoadFailed(1, true);
    EXPECT_EQ(rowHeight(&view, findShown(view.proxy(), "Managed")), 32);
    view.setGroupLoadFailed(1, false);
    EXPECT_EQ(rowHeight(&view, findShown(view.proxy(), "Managed")), 0);
    // Unknown lists, and the end of a failure that never was, change nothing.
    view.setGroupLoadFailed(7, true);
    view.setGroupLoadFailed(1, false);
    EXPECT_EQ(shownRows(view.proxy()), qsl({"Managed"}));
    // Removing the list forgets its notice; the list comes back without it.
    view.setGroupLoadFailed(1, true);
    // Removed while it is still marked as failed, so the list added again under the same id must
    // start without the mark.
    view.removeGroup(1);
    view.addGroup(liveGroup(1, L"Managed"));
    EXPECT_FALSE(view.findFailedRow(1));
    EXPECT_EQ(shownRows(view.proxy()), qsl({"Managed"}));
}

// ---------------------------------------------------------------- search

class MainSearchTree : public ::testing::Test
{
protected:
    void filter(const QString& text)
    {
        // A fixed string, so characters such as "." or "*" in the text stand for themselves.
        view.proxy()->setFilterRegExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    }
    // -1 stands for a missing row and so cannot be mistaken for a count of 0.
    int count(QStandardItem* row) { return row ? row->data(eMainRoleCount).toInt() : -1; }

    // Declared before the view, which is given its address: members are built in this order and
    // destroyed in reverse, so the label outlives the view.
    QLabel label;
    CYnMainSearchTreeView view{&label};
};

// The search shows one row per course and counts the lists that hold it. Leaving a list lowers the
// count, and the row goes with the last one.
TEST_F(MainSearchTree, ACourseInTwoListsShowsOnceAndLeavesWithTheLast)
{
    auto c = course(5, 2, L"Algebra");
    view.addCourse(2, c);
    view.addCourse(3, c);
    // A placeholder is no course: it must not raise the count, which stays at 2.
    view.addCourse(2, placeholder(2));
    EXPECT_EQ(count(view.findCourse(5)), 2);
    view.updateCourse(2, c);
    view.updateCourse(3, c);
    EXPECT_EQ(count(view.findCourse(5)), 2) << "an update is no new addition";
    view.updateCourse(2, course(6, 2, L"never added"));
    EXPECT_FALSE(view.findCourse(6));

    view.removeCourse(2, 5);
    EXPECT_EQ(count(view.findCourse(5)), 1);
    // List 2 no longer holds the course, so this must not use up the addition that belongs to list
    // 3. A bare counter would fall to 0 here and drop the row.
    view.removeCourse(2, 5);  // already left that list
    EXPECT_EQ(count(view.findCourse(5)), 1);
    view.removeCourse(3, 5);
    EXPECT_FALSE(view.findCourse(5));
    EXPECT_FALSE(view.courseHeader()) << "the header goes with the last course";
    view.addCourse(4, course(8, 4, L"Channel"));
    EXPECT_TRUE(view.courseHeader());

    view.addCourse(2, c);
    view.addCourse(3, c);
    // Takes away what list 3 added and nothing else, so the course stays for list 2 with a count
    // of 1.
    view.removeCourseGroup(3);
    EXPECT_EQ(count(view.findCourse(5)), 1);
    view.clearCourses();
    EXPECT_FALSE(view.findCourse(5));
    EXPECT_FALSE(view.courseHeader());
}

TEST_F(MainSearchTree, ContactsAndTroopsShareTheirHeadersAndClearingContactsKeepsTroops)
{
    auto t = troop(40, L"Study troop");
    view.updateTroop(t);
    EXPECT_TRUE(view.contactHeader()) << "a troop brings the contact header too";
    EXPECT_TRUE(view.troopHeader());
    auto ann = contact(1, L"Ann");
    // One contact in two groups is one row with a count of 2, and removing group 10 below brings
    // it to 1.
    view.addContact(10, ann);
    view.addContact(11, ann);
    view.updateContact(11, ann);
    EXPECT_EQ(count(view.findDialog(ann)), 2);
    view.removeContactGroup(10);
    EXPECT_EQ(count(view.findDialog(ann)), 1);

    view.clearContacts();
    EXPECT_FALSE(view.findDialog(ann));
    // The troop's arrival brought this header, but the troop does not hold it: it goes when the
    // contacts are cleared.
    EXPECT_FALSE(view.contactHeader());
    EXPECT_TRUE(view.findDialog(t)) << "troop rows, entries and header stay";
    EXPECT_TRUE(view.troopHeader());

    t->status = 2;
    view.updateTroop(t);
    EXPECT_FALSE(view.findDialog(t)) << "any status but 0 leaves the search";
    EXPECT_FALSE(view.troopHeader());
}

TEST_F(MainSearchTree, FilterIsACaseBlindSubstringOfLeavesUnderSortedHeaders)
{
    view.addCourse(2, course(5, 2, L"Live English"));
    view.addContact(1, contact(1, L"xALy"));
    view.addContact(1, contact(2, L"bob"));
    view.updateTroop(troop(3, L"alpha troop"));
    view.updateTroop(troop(4, L"Algebra troop"));

    struct Case
    {
        const char* pattern;
        QStringList rows;
    };
    // The headers' texts are asked of the view rather than written out, so the rows expected
    // follow whatever texts it uses.
    const QString live = CYnMainSearchTreeView::courseHeaderText();
    const QString people = CYnMainSearchTreeView::contactHeaderText();
    const Case cases[] = {
        {"", {}},
        {"al", {people, "  xALy", "群", "  Algebra troop", "  alpha troop"}},
        {"ENGL", {live, "  Live English"}},
        {"zzz", {}},
        {"contact", {}},  // a header's own text never matches
        {"o", {people, "  bob", "群", "  Algebra troop", "  alpha troop"}},
    };
    for (const Case& c : cases) {
        // The cases share one view, so each also checks that the rows of the pattern before are
        // gone or back. An empty pattern shows nothing at all, not everything.
        filter(c.pattern);
        EXPECT_EQ(shownRows(view.proxy()), c.rows) << c.pattern;
    }
    filter("l");
    view.expandAll();
    EXPECT_EQ(shownRows(view.proxy()).first(), live) << "courses, then contacts, then troops";
    // isHidden reads the label's own state, so the check does not depend on whether a window
    // around it is on screen.
    view.setHasResults(false);
    EXPECT_FALSE(label.isHidden());
    view.setHasResults(true);
    EXPECT_TRUE(label.isHidden());
}

// ---------------------------------------------------------------- sessions

TEST(MainSessionList, NewestFirstOneVerificationRowAndTheBottomDialog)
{
    CYnMainSessionListView view;
    auto a = contact(1, L"a");
    auto b = contact(2, L"b");
    auto c = contact(3, L"c");
    // Gets no message here and therefore sorts below the sessions that have one.
    auto silent = contact(4, L"silent");
    a->lastMessage = text(L"x", 100);
    b->lastMessage = text(L"y", 300);
    c->lastMessage = text(L"z", 300);
    view.addSession(a);
    view.addSession(b);
    view.addSession(silent);
    view.addSession(c);
    view.addSession(c);  // known: refreshed, not added again
    EXPECT_EQ(shownRows(view.proxy()), qsl({"b", "c", "a", "silent"})) << "ties keep their order";

    // The numbers are the time and how many are unseen. Time 200 places the row between the
    // sessions of 300 and 100; the second call refreshes that one row, which then has 3 unseen
    // rather than 5.
    view.addCheckMessage(checkMessage(200, 2));
    view.addCheckMessage(checkMessage(200, 3));
    EXPECT_EQ(shownRows(view.proxy()), qsl({"b", "c", "验证消息", "a", "silent"}));
    EXPECT_EQ(mainRecord<SharedYnImUserCheckMsgPtr>(view.checkRow())->unseen.size(), 3u);

    a->lastMessage = text(L"new", 500);
    view.updateSession(a);
    // An update for a session that is not listed adds no row.
    view.updateSession(contact(9, L"unknown"));
    EXPECT_EQ(shownRows(view.proxy()).first(), "a");
    EXPECT_EQ(view.lastSessionDialog(), SharedIYnDialogPtr(silent)) << "the bottom row as shown";
    view.removeSession(silent);
    // With "silent" gone the lowest row is the verification row (200, below c's 300). It has no
    // dialog to give, so the answer comes from c above it.
    EXPECT_EQ(view.lastSessionDialog(), SharedIYnDialogPtr(c));

    view.clearAll();
    // With time 0 and nothing unseen it still gets a row.
    view.addCheckMessage(checkMessage(0, 0));
    EXPECT_EQ(shownRows(view.proxy()), qsl({"验证消息"}));
    EXPECT_FALSE(view.lastSessionDialog()) << "the verification row never answers";
    EXPECT_EQ(rowHeight(&view, view.proxy()->index(0, 0)), 70);
    EXPECT_TRUE(view.proxy()->index(0, 0).data(eMainRoleOpenable).isNull());
}

// ---------------------------------------------------------------- troops

TEST(MainTroopTree, CountFollowsTheRowsAndStatusOneRemoves)
{
    CYnMainTroopTreeView view;
    QStandardItem* groupRow = view.troopGroupRow();
    EXPECT_EQ(groupRow->data(eMainRoleCount).toInt(), 0);
    // The numbers are the creation times: 300 is the later one, so this troop is shown below the
    // one of 100 although it is added first.
    auto young = troop(1, L"young", 300);
    auto old = troop(2, L"old", 100);
    view.updateTroop(young);
    view.updateTroop(old);
    // updateTroop both adds and refreshes. A troop already listed keeps its one row, and the count
    // stays 2.
    view.updateTroop(old);
    EXPECT_EQ(groupRow->data(eMainRoleCount).toInt(), 2);
    // The rows read back as numbers; a troop's name is found in its tool-tip, which is where the
    // renaming below is checked.
    EXPECT_EQ(shownRows(view.proxy()), qsl({"#0", "  #2", "  #1"})) << "oldest first";
    EXPECT_EQ(view.findTroop(2)->toolTip(), "old");
    EXPECT_TRUE(view.findTroop(2)->data(eMainRoleOpenable).toBool());

    old->name = L"renamed";
    view.updateTroop(old);
    EXPECT_EQ(view.findTroop(2)->toolTip(), "renamed");

    auto gone = troop(3, L"gone", 0, 1);
    view.updateTroop(gone);  // status 1, never listed: nothing
    // The statuses mean different things to different views: 2 takes a troop out of the search
    // tree but leaves its row here, where 1 is what removes it.
    young->status = 2;
    view.updateTroop(young);  // status 2: nothing here
    EXPECT_EQ(groupRow->data(eMainRoleCount).toInt(), 2);
    young->status = 1;
    view.updateTroop(young);
    EXPECT_EQ(groupRow->data(eMainRoleCount).toInt(), 1);
    EXPECT_FALSE(view.findTroop(1));
    const QModelIndex header = view.proxy()->index(0, 0);
    EXPECT_EQ(rowHeight(&view, header), 32);
    EXPECT_EQ(rowHeight(&view, view.proxy()->index(0, 0, header)), 54);
}

TEST(MainTroopTree, ATroopRowShowsItsNameAsPlainToolTip)
{
    CYnMainTroopTreeView view;
    view.resize(300, 300);
    view.show();
    view.updateTroop(troop(1, L"<b>Bold</b> troop"));
    // Lets the shown view lay its rows out; the row's rectangle is read only after that.
    lctest::pumpFor(20);
    const QModelIndex row = view.proxy()->index(0, 0, view.proxy()->index(0, 0));
    const QRect place = view.visualRect(row);
    ASSERT_TRUE(place.isValid());
    // A hand-made help event sent to the viewport takes the place of a resting mouse, so the test
    // need not wait for the tool-tip delay.
    QHelpEvent help(QEvent::ToolTip, place.center(), view.viewport()->mapToGlobal(place.center()));
    QApplication::sendEvent(view.viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains("&lt;b&gt;Bold&lt;/b&gt; troop")) << QToolTip::text().toStdString();
    // The tool-tip is shared by the whole application, so it is taken down before another test
    // looks at it.
    QToolTip::hideText();
}

// The group row's create-troop button is a teacher's: a press there neither
// toggles nor selects and the release opens the wizard; for a student the
// whole row toggles and a right-button release asks for its menu.
TEST(MainTroopTree, TheCreateButtonIsATeachersAndFollowsTheRowsWidth)
{
    // The registered handle tells the view whether the user is a teacher, and the journal's
    // openers note the wizard instead of opening it. Both are registered globally while handle and
    // journal are local, so they are taken back at the end. The test uses only EXPECT checks,
    // which do not leave it early.
    mwtest::RecordingMainHandle handle;
    registerHandle(eIdMain, &handle);
    lctest::Journal journal;
    installJournalOpeners(journal);
    CYnMainTroopTreeView view;
    view.resize(300, 300);
    view.show();
    view.updateTroop(troop(1, L"troop", 100));
    lctest::pumpFor(20);
    int menus = 0;
    QObject::connect(&view, &CYnControlTreeView::signalMenu, [&menus](QModelIndex) { ++menus; });
    const QModelIndex header = view.proxy()->index(0, 0);
    auto click = [&view](Qt::MouseButton button, const QPoint& at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, button, button, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &release);
    };
    struct Case
    {
        const char* name;
        bool teacher;
        // 50 pixels from the edge lies within the button, 150 to the left of it.
        int x;  // from the row's right edge
        Qt::MouseButton button;
        bool toggles;
        bool opensWizard;
        int menus;
    };
    const Case cases[] = {
        {"student in the button area", false, 50, Qt::LeftButton, true, false, 0},
        {"student, right button", false, 50, Qt::RightButton, true, false, 1},
        {"teacher in the button area", true, 50, Qt::LeftButton, false, true, 0},
        {"teacher left of it", true, 150, Qt::LeftButton, true, false, 0},
        {"teacher, right button left of it", true, 150, Qt::RightButton, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handle.teacher = c.teacher;
        // Opened before every click, so a toggle always shows as a collapsed row, whatever the
        // case before left behind.
        view.expand(header);
        // Painted after the role has changed and before the click, so the press meets the row as
        // it is drawn for that role.
        view.viewport()->repaint();
        journal.clear();
        menus = 0;
        const QRect place = view.visualRect(header);
        click(c.button, QPoint(place.right() - c.x, place.center().y()));
        EXPECT_EQ(!view.isExpanded(header), c.toggles);
        EXPECT_EQ(journal.contains("createTroop"), c.opensWizard);
        EXPECT_EQ(menus, c.menus);
        EXPECT_FALSE(view.selectionModel()->isSelected(header));
    }
    // The area moves with the view's width.
    handle.teacher = true;
    view.expand(header);
    // The row's right edge moves about 200 pixels, so an area remembered from the old width would
    // miss this click, and the row would toggle instead.
    view.resize(500, 300);
    lctest::pumpFor(20);
    view.viewport()->repaint();
    journal.clear();
    click(Qt::LeftButton, QPoint(view.visualRect(header).right() - 50, view.visualRect(header).center().y()));
    EXPECT_TRUE(journal.contains("createTroop"));
    EXPECT_TRUE(view.isExpanded(header));
    ynClearMainFormOpeners();
    unregisterHandle(eIdMain);
}

// Tool-tips name the row in plain text: contacts and sessions always, course
// rows but not a list's placeholder, group rows and search rows never.
TEST(MainToolTips, EachViewShowsThePlainNameWhereItShowsOne)
{
    CYnMainContactTreeView contacts;
    contacts.addGroup(group(1, L"friends"));
    contacts.addContact(1, contact(7, L"<i>Eve</i>"));
    CYnMainCourseTreeView courses;
    courses.addGroup(liveGroup(2, L"vip"));
    courses.addGroup(liveGroup(3, L"open"));
    courses.addCourse(2, course(40, 2, L"<b>Maths</b>"));
    courses.addCourse(3, placeholder(3));
    CYnMainSessionListView sessions;
    sessions.addSession(contact(8, L"Bob & Co"));
    QLabel noResults;
    CYnMainSearchTreeView search(&noResults);
    search.addContact(1, contact(9, L"searched"));
    // The search tree shows no rows under an empty filter, so without this pattern the search case
    // would find no row to point at.
    search.proxy()->setFilterRegExp(QRegExp("search", Qt::CaseInsensitive, QRegExp::FixedString));

    struct Case
    {
        const char* name;
        QAbstractItemView* view;
        QString row;  // the display text of the row
        QString tip;  // empty: no tool-tip
    };
    const Case cases[] = {
        {"contact", &contacts, "<i>Eve</i>", "&lt;i&gt;Eve&lt;/i&gt;"},
        {"contact group", &contacts, "friends", ""},
        {"course", &courses, "<b>Maths</b>", "&lt;b&gt;Maths&lt;/b&gt;"},
        {"placeholder", &courses, QObject::tr("No open class"), ""},
        {"session", &sessions, "Bob & Co", "Bob &amp; Co"},
        {"search row", &search, "searched", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.view->resize(300, 400);
        c.view->show();
        // The rows looked for are mostly children, and they have a place on screen only while
        // their parents are open.
        if (auto* tree = qobject_cast<QTreeView*>(c.view)) tree->expandAll();
        lctest::pumpFor(20);
        const QModelIndexList found = c.view->model()->match(c.view->model()->index(0, 0), Qt::DisplayRole,
                                                             c.row, 1, Qt::MatchExactly | Qt::MatchRecursive);
        // Exactly one row may carry the text; none would leave no index to use below.
        ASSERT_EQ(found.size(), 1);
        const QModelIndex index = found.first();
        const QRect place = c.view->visualRect(index);
        ASSERT_TRUE(place.isValid() && place.height() > 0);
        // A tool-tip left from the case before could pass for this row's, or fail a case that
        // expects none, so it is taken down first.
        QToolTip::hideText();
        lctest::pumpFor(20);
        QHelpEvent help(QEvent::ToolTip, place.center(), c.view->viewport()->mapToGlobal(place.center()));
        QApplication::sendEvent(c.view->viewport(), &help);
        if (c.tip.isEmpty()) {
            EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
        } else {
            EXPECT_TRUE(QToolTip::isVisible());
            // Looks for the escaped name within the text, since the tool-tip may wrap it in markup
            // of its own.
            EXPECT_TRUE(QToolTip::text().contains(c.tip)) << QToolTip::text().toStdString();
        }
        c.view->hide();
    }
    QToolTip::hideText();
}
