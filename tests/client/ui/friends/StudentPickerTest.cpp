// The student picker and its filter popup, fed synthetic pages.
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "FriendsTestUtil.h"
#include "YnTroopMemberBase.h"
#include "YnTroopMemberFilter.h"

using namespace friendstest;

namespace {

// Builds the answer to a request by sharing its ctx. Ids run up from first and createTime rises
// with them: page(asked, 1, 3) gives students 1, 2 and 3 at 1001, 1002 and 1003, so the highest id
// is the latest enrolment.
SharedYnImLiveCourseMemberHeadPtr page(const SharedYnImLiveCourseMemberHeadPtr& asked, int first, int count,
                                       int time0 = 1000)
{
    auto p = std::make_shared<_YnImLiveCourseMemberHead>();
    p->ctx = asked->ctx;
    for (int i = 0; i < count; ++i) {
        auto m = std::make_shared<_YnImLiveCourseMember>();
        m->userId = first + i;
        m->username = L"stu" + std::to_wstring(first + i);
        m->createTime = time0 + first + i;
        p->members->push_back(m);
    }
    return p;
}

// Only the user id is filled in, which is what the picker tests need to have students recognised
// as members already.
std::shared_ptr<std::vector<std::shared_ptr<_IMTroopMember>>> troopMembers(int first, int count)
{
    auto list = std::make_shared<std::vector<std::shared_ptr<_IMTroopMember>>>();
    for (int i = 0; i < count; ++i) {
        auto m = std::make_shared<_IMTroopMember>();
        m->userId = first + i;
        list->push_back(m);
    }
    return list;
}

// The handles are a member, so they are registered before SetUp builds the picker, and TearDown
// deletes the picker while they are still there.
class PickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        picker = new CYnTroopMemberBase(nullptr);
        picker->show();
    }
    void TearDown() override { delete picker; }
    QString leftTitle() { return picker->ui()->label0_member0_title_left->text(); }
    QString rightTitle() { return picker->ui()->label0_member1_title_right->text(); }
    CYnCTroopMemberListView* left() { return picker->ui()->listView0_member_left; }
    CYnCTroopMemberListView* right() { return picker->ui()->listView1_member_right; }
    // Needs at least one page request on record, since back() on an empty vector is undefined.
    SharedYnImLiveCourseMemberHeadPtr lastAsked() { return h.chat.pageRequests.back(); }

    Handles h;
    CYnTroopMemberBase* picker = nullptr;
};

// A page of 200 leaves loading open, while 0 and 199 end it. No size here causes a further request
// by itself; the count stays at the one made by setCourse.
TEST_F(PickerTest, PagesOfTwoHundredKeepLoadingOpenOthersEndIt)
{
    struct Case
    {
        int size;
        bool allLoaded;
        int asked;  // page requests after the page
    } cases[] = {{0, true, 1}, {199, true, 1}, {200, false, 1}};
    for (const Case& c : cases) {
        h.chat.pageRequests.clear();
        // Without the reset the second and third rounds would ask nothing, because setting the
        // same course again is ignored, as the end of this test shows.
        picker->reset();
        picker->setCourse(7, 401);
        ASSERT_EQ(h.chat.pageRequests.size(), 1u);
        EXPECT_EQ(lastAsked()->ctx->liveCourseId, 401);
        EXPECT_EQ(lastAsked()->groupId, 7);
        picker->setMemberPage(page(lastAsked(), 1, c.size));
        EXPECT_EQ(picker->allLoaded(), c.allLoaded) << c.size;
        EXPECT_EQ(static_cast<int>(h.chat.pageRequests.size()), c.asked) << c.size;
        EXPECT_EQ(leftTitle(), QStringLiteral("已经加载的学员（%1）").arg(c.size));
        // Scrolling to the end asks again only while loading is open.
        left()->verticalScrollBar()->setValue(left()->verticalScrollBar()->maximum());
        // setValue emits nothing when the value stays the same, as in a list too short to scroll,
        // so the signal is sent by hand. With 200 rows both may fire, yet only one request is
        // added because the first is still in flight.
        left()->verticalScrollBar()->valueChanged(left()->verticalScrollBar()->maximum());
        EXPECT_EQ(static_cast<int>(h.chat.pageRequests.size()), c.asked + (c.allLoaded ? 0 : 1)) << c.size;
        if (!c.allLoaded) {
            EXPECT_EQ(lastAsked()->ctx->page, 2);
        }
    }
    // The same course again changes nothing; after reset it loads again.
    const size_t n = h.chat.pageRequests.size();
    // The last round left course 401 set, so this call must find nothing to do.
    picker->setCourse(7, 401);
    EXPECT_EQ(h.chat.pageRequests.size(), n);
}

TEST_F(PickerTest, OneRequestInFlightNoPageTwiceOrSkipped)
{
    // Installed before setCourse so that the first request is timed by the clock that is moved on
    // below.
    Clock clock;
    picker->setCourse(7, 401);
    ASSERT_EQ(h.chat.pageRequests.size(), 1u);
    // The scroll trigger while page 1 is on its way asks nothing.
    picker->requestPage();
    EXPECT_EQ(h.chat.pageRequests.size(), 1u);
    // After 15 s without its page the request is given up.
    clock.now += kPageRequestTimeoutMs;
    picker->requestPage();
    EXPECT_EQ(h.chat.pageRequests.size(), 2u);
    // ints[1] is the page number. The request given up is repeated for page 1, so its students are
    // not skipped.
    EXPECT_EQ(h.chat.last("getLiveCourseMember")->ints[1], 1);
    picker->setMemberPage(page(lastAsked(), 1, 200));
    picker->requestPage();
    // Two requests were made for page 1, but the number moves on once, when the page arrives.
    EXPECT_EQ(h.chat.last("getLiveCourseMember")->ints[1], 2);
}

TEST_F(PickerTest, MembersDuplicatesAndOtherPickersPages)
{
    // The members are set before the course so that the first page is already filtered against
    // them.
    picker->setTroopMembers(troopMembers(1, 150));
    picker->setCourse(7, 401);
    // 200 students of which 150 are members: 50 counted, the next page at once.
    picker->setMemberPage(page(lastAsked(), 1, 200));
    // Members 1 to 150 are left out of students 1 to 200, which leaves 151 to 200.
    EXPECT_EQ(left()->count(), 50);
    EXPECT_EQ(picker->loadedCount(), 50);
    // One request from setCourse plus one that follows the page by itself. In the paging test 200
    // new rows caused no such request; here only 50 were new.
    EXPECT_EQ(h.chat.pageRequests.size(), 2u);
    // A page whose students repeat: listed once.
    auto dup = page(lastAsked(), 201, 10);
    // A second call makes different objects with the same ids, so the repeats have to be
    // recognised by user id and not by pointer.
    auto again = page(lastAsked(), 201, 10);
    dup->members->insert(dup->members->end(), again->members->begin(), again->members->end());
    picker->setMemberPage(dup);
    // The page holds 20 records for students 201 to 210, so 10 rows join the 50.
    EXPECT_EQ(left()->count(), 60);
    // Another picker's page changes nothing.
    CYnTroopMemberBase other(nullptr);
    // Both pickers ask through the same fake chat, so after this call the newest page request
    // belongs to the other picker, and the page built from it carries the other's ctx.
    other.setCourse(8, 402);
    const int before = left()->count();
    picker->setMemberPage(page(h.chat.pageRequests.back(), 500, 200));
    EXPECT_EQ(left()->count(), before);
}

// Covers the two ways to choose students, the add and remove labels and the double click, and the
// flag that shades a loaded row while its student is chosen.
TEST_F(PickerTest, MovingAndDoubleClicks)
{
    Clock clock;
    picker->setCourse(7, 401);
    picker->setMemberPage(page(lastAsked(), 1, 5));
    // "添加 >" moves the selected rows; the loaded rows stay, shaded.
    left()->selectAll();
    QTest::mouseClick(picker->ui()->label_member_to_right, Qt::LeftButton);
    EXPECT_EQ(right()->count(), 5);
    EXPECT_EQ(left()->count(), 5);
    EXPECT_EQ(rightTitle(), QStringLiteral("已经选择的学员（5）"));
    std::vector<SharedYnImLiveCourseMemberPtr> chosen;
    ASSERT_TRUE(picker->getSelectedMembers(chosen));
    // The flag sits on the shared record, so the loaded list sees the choice without a copy of its
    // own.
    for (const auto& m : chosen) EXPECT_TRUE(m->flag);
    // Adding again leaves the selected list as it is.
    left()->selectAll();
    QTest::mouseClick(picker->ui()->label_member_to_right, Qt::LeftButton);
    EXPECT_EQ(right()->count(), 5);
    // "< 删除" removes and unshades.
    right()->selectAll();
    QTest::mouseClick(picker->ui()->label_member_to_left, Qt::LeftButton);
    EXPECT_EQ(right()->count(), 0);
    // The vector still holds the records after they left the selected list, so their flags can be
    // read here.
    for (const auto& m : chosen) EXPECT_FALSE(m->flag);
    // With nobody chosen the call returns false.
    EXPECT_FALSE(picker->getSelectedMembers(chosen));

    // Two clicks 299 ms apart move; 300 ms apart do not.
    const QModelIndex row = left()->model()->index(0, 0);
    // The handler is called directly so that the time between clicks comes from the fake clock and
    // not from the speed of the machine.
    picker->onListClicked(left(), row);
    clock.now += 299;
    picker->onListClicked(left(), row);
    EXPECT_EQ(right()->count(), 1);
    const QModelIndex other = left()->model()->index(1, 0);
    // A long pause keeps the next click from pairing with the ones before it.
    clock.now += 1000;
    picker->onListClicked(left(), other);
    // The limit itself is already too late: 299 moves the row, 300 does not. The late click counts
    // as the first of a new pair, so a click 10 ms after it moves the row.
    clock.now += 300;
    picker->onListClicked(left(), other);
    EXPECT_EQ(right()->count(), 1);
    clock.now += 10;  // the second click started a new pair
    picker->onListClicked(left(), other);
    EXPECT_EQ(right()->count(), 2);
}

TEST_F(PickerTest, OrderFollowsAscAndTheSortLabel)
{
    picker->setCourse(7, 401);
    auto p = page(lastAsked(), 1, 3);
    picker->setMemberPage(p);
    // Fresh: asc false, latest enrolment first.
    auto shown = left()->shownMembers();
    ASSERT_EQ(shown.size(), 3u);
    // Student 3 has createTime 1003, the latest of the three.
    EXPECT_EQ(shown.front()->userId, 3);
    // The selected list reverses at each release on "排序".
    left()->selectAll();
    QTest::mouseClick(picker->ui()->label_member_to_right, Qt::LeftButton);
    // The starting direction is read and not assumed; what is checked is that one release flips
    // it.
    const bool descending = right()->isDescending();
    QTest::mouseClick(picker->ui()->label1_member1_sort, Qt::LeftButton);
    EXPECT_NE(right()->isDescending(), descending);
    // The first row must agree with the reported direction: student 3 when descending, student 1
    // when ascending.
    EXPECT_EQ(right()->shownMembers().front()->userId, right()->isDescending() ? 3 : 1);
}

TEST_F(PickerTest, FilterRoundTrip)
{
    // Dates in the popup become seconds through local time, so the zone is fixed before the popup
    // is opened. tzset makes the C library read the variable again, and the setting holds for the
    // whole process from here on.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    picker->setCourse(7, 401);
    picker->setMemberPage(page(lastAsked(), 1, 5));
    // All five are chosen first so that the later steps can show that the filter leaves the
    // selected list alone.
    left()->selectAll();
    QTest::mouseClick(picker->ui()->label_member_to_right, Qt::LeftButton);
    QTest::mouseClick(picker->ui()->label1_member0_filter, Qt::LeftButton);
    CYNCTroopMemberFilter* popup = picker->filterPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(picker->ui()->widget_filter->isVisible());
    EXPECT_FALSE(picker->isFilterClosed());
    shoot(picker, "student_picker_filter");
    // The same pointer is used after the popup closes and opens again, so the test relies on the
    // popup being kept between uses.
    auto* ui = popup->ui();
    EXPECT_EQ(ui->dateEdit_start->date(), QDate(1970, 1, 1));
    EXPECT_EQ(ui->dateEdit_end->date(), QDate::currentDate());
    EXPECT_TRUE(ui->lineEdit_UID->text().isEmpty());
    EXPECT_TRUE(ui->pushButton_late->isChecked());  // asc false

    // Cancel leaves everything as it was.
    const _YnImLiveCourseMemberCtx before = *picker->queryHead()->ctx;
    ui->lineEdit_UID->setText("123");
    QTest::mouseClick(ui->pushButton_cancel, Qt::LeftButton);
    EXPECT_EQ(picker->queryHead()->ctx->uid, before.uid);
    EXPECT_TRUE(picker->isFilterClosed());
    EXPECT_EQ(left()->count(), 5);

    // A UID that is not 1..2^31-1 is refused and the popup stays.
    QTest::mouseClick(picker->ui()->label1_member0_filter, Qt::LeftButton);
    // One text that is no number, one below the range and one above 2147483647.
    for (const char* bad : {"abc", "0", "9999999999"}) {
        ui->lineEdit_UID_class->setText(bad);
        QTest::mouseClick(ui->pushButton_ok, Qt::LeftButton);
        EXPECT_FALSE(picker->isFilterClosed()) << bad;
        // The class UID field feeds inviterUid, which must still be unset after a refusal.
        EXPECT_EQ(picker->queryHead()->ctx->inviterUid, kMemberQueryUnset);
    }
    // OK: stored, only the loaded list emptied, page 1 asked with the values.
    ui->lineEdit_UID_class->setText("10003");
    // An empty UID field must be stored as kMemberQueryUnset, checked below.
    ui->lineEdit_UID->clear();
    ui->pushButton_early->setChecked(true);
    ui->dateEdit_start->setDate(QDate(2017, 1, 2));
    // Taken just before OK, so the check further down counts the requests OK itself caused.
    const size_t asked = h.chat.pageRequests.size();
    QTest::mouseClick(ui->pushButton_ok, Qt::LeftButton);
    EXPECT_TRUE(picker->isFilterClosed());
    EXPECT_FALSE(picker->ui()->widget_filter->isVisible());
    const auto& ctx = *picker->queryHead()->ctx;
    EXPECT_EQ(ctx.inviterUid, 10003);
    EXPECT_EQ(ctx.uid, kMemberQueryUnset);
    EXPECT_TRUE(ctx.asc);
    // Local midnight is expected: 2 January 2017 00:00 at UTC+8 is 16:00 UTC the day before,
    // 1483286400.
    EXPECT_EQ(ctx.startTime, static_cast<int>(QDateTime(QDate(2017, 1, 2), QTime(0, 0)).toSecsSinceEpoch()));
    // The end date is also stored as the midnight that begins it, not the one that ends it.
    EXPECT_EQ(ctx.endTime, static_cast<int>(QDateTime(QDate::currentDate(), QTime(0, 0)).toSecsSinceEpoch()));
    EXPECT_EQ(ctx.page, 1);
    EXPECT_EQ(left()->count(), 0);
    // The five chosen before filtering are still there although the loaded list was emptied.
    EXPECT_EQ(right()->count(), 5);
    EXPECT_EQ(leftTitle(), QStringLiteral("已经加载的学员（0）"));
    EXPECT_EQ(h.chat.pageRequests.size(), asked + 1);
    // A student still chosen comes back with the same record, shaded.
    std::vector<SharedYnImLiveCourseMemberPtr> chosen;
    picker->getSelectedMembers(chosen);
    // page() makes new objects for students 1 to 5, yet the rows shown afterwards must be ones the
    // selected list contains.
    picker->setMemberPage(page(lastAsked(), 1, 5));
    EXPECT_EQ(left()->count(), 5);
    for (const auto& m : left()->shownMembers()) EXPECT_TRUE(right()->contains(m));
    // Ascending now: earliest first.
    EXPECT_EQ(left()->shownMembers().front()->userId, 1);
    // Reopening shows the stored values.
    QTest::mouseClick(picker->ui()->label1_member0_filter, Qt::LeftButton);
    // These values come from the stored query; the popup was closed with OK in between.
    EXPECT_EQ(ui->lineEdit_UID_class->text(), QStringLiteral("10003"));
    EXPECT_TRUE(ui->pushButton_early->isChecked());
    EXPECT_EQ(ui->dateEdit_start->date(), QDate(2017, 1, 2));
    QTest::mouseClick(ui->pushButton_cancel, Qt::LeftButton);
}

// Runs without the fixture: the popup is created with no parent and no picker, so the test deletes
// it itself.
TEST(FilterPopup, ExactlyOneOrderButtonAndDeactivationSwallowed)
{
    CYNCTroopMemberFilter* popup = CYNCTroopMemberFilter::create(nullptr, QPoint(0, 0), nullptr);
    auto* ui = popup->ui();
    // Being different means that one of the two is checked from the start, whichever it is.
    EXPECT_NE(ui->pushButton_early->isChecked(), ui->pushButton_late->isChecked());
    ui->pushButton_early->setChecked(true);
    EXPECT_FALSE(ui->pushButton_late->isChecked());
    EXPECT_EQ(popup->size(), QSize(338, 338));
    QEvent deactivate(QEvent::WindowDeactivate);
    // In Qt a true result stops the event, so the deactivation goes no further. The filter is
    // called directly, with no window system involved.
    EXPECT_TRUE(popup->eventFilter(popup, &deactivate));
    QEvent other(QEvent::Show);
    // False passes other events on, so swallowing is limited to the deactivation.
    EXPECT_FALSE(popup->eventFilter(popup, &other));
    delete popup;
}

}  // namespace
