// The add-members dialog and the create-troop wizard with a recording chat
// handle: pages, acknowledgements, the course list and the logo.
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "FriendsTestUtil.h"
#include "YnAskBox.h"
#include "YnCreateTroop.h"
#include "YnTroopCourseList.h"
#include "YnTroopMember.h"
#include "YnTroopMemberBase.h"

using namespace friendstest;

namespace {

// Builds a troop whose member list holds one entry, user 10020 with role 2. Student pages that run
// across that id show whether people already in the troop are left out of the choice.
SharedIMTroopPtr troop(int id, int course, const std::wstring& name)
{
    auto t = std::make_shared<_IMTroop>();
    t->id = id;
    t->courseId = course;
    t->name = name;
    auto owner = std::make_shared<_IMTroopMember>();
    owner->userId = 10020;
    owner->role = 2;
    t->getMemberHead()->members->push_back(owner);
    return t;
}

// Answers a recorded page request. The answer takes over the request's ctx, so it carries the same
// course and page as the question. Ids count up from first, and createTime equals the id:
// page(asked, 10019, 5) gives users 10019 to 10023, named s10019 to s10023.
SharedYnImLiveCourseMemberHeadPtr page(const SharedYnImLiveCourseMemberHeadPtr& asked, int first, int count)
{
    auto p = std::make_shared<_YnImLiveCourseMemberHead>();
    p->ctx = asked->ctx;
    for (int i = 0; i < count; ++i) {
        auto m = std::make_shared<_YnImLiveCourseMember>();
        m->userId = first + i;
        m->username = L"s" + std::to_wstring(first + i);
        m->createTime = first + i;
        p->members->push_back(m);
    }
    return p;
}

// Builds the answer to a request. The tests use operation 3 with status 0 for members added; a
// window must find both its own request id and that operation before it acts.
SharedIMIOTroopHandlePtr ack(int requestId, int op, int status, const std::wstring& message = {},
                             int troopId = 0)
{
    auto a = std::make_shared<_IMIOTroopHandle>();
    a->requestId = requestId;
    a->operation = op;
    a->status = status;
    a->message = message;
    a->troopId = troopId;
    return a;
}

TEST(AddMembers, OwnerAddsThreeAndTheDialogClosesOnItsAck)
{
    // Must exist before the dialog opens, because opening already asks for the first student page
    // and that request is recorded in h.chat.
    Handles h;
    CYnTroopMember::showTroopMember(troop(950, 411, L"奥数一班"));
    auto* w = dynamic_cast<CYnTroopMember*>(getForm(eIdTroopMember));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ui()->label_title->text(), QStringLiteral("添加群成员-奥数一班(950)"));
    ASSERT_EQ(h.chat.pageRequests.size(), 1u);
    // The owner (a member) never shows among the students.
    w->setMemberPage(page(h.chat.pageRequests.back(), 10019, 5));
    CYnTroopMemberBase* picker = w->picker();
    // The page held five ids, 10019 to 10023. User 10020 is the owner from troop(), so four rows
    // are left.
    EXPECT_EQ(picker->ui()->listView0_member_left->count(), 4);
    shoot(w, "add_members");

    // Nothing chosen: the balloon and nothing sent.
    QTest::mouseClick(w->ui()->ptn1_member_finish, Qt::LeftButton);
    EXPECT_EQ(h.chat.count("addGroupMember"), 0);

    auto* left = picker->ui()->listView0_member_left;
    // The Select flag adds a row to the selection without clearing the earlier ones, so after
    // three calls rows 0, 1 and 2 are all chosen.
    left->selectionModel()->select(left->model()->index(0, 0), QItemSelectionModel::Select);
    left->selectionModel()->select(left->model()->index(1, 0), QItemSelectionModel::Select);
    left->selectionModel()->select(left->model()->index(2, 0), QItemSelectionModel::Select);
    // Moves the chosen rows to the right-hand list. The finish button sends what that list holds,
    // not what is selected on the left.
    QTest::mouseClick(picker->ui()->label_member_to_right, Qt::LeftButton);
    QTest::mouseClick(w->ui()->ptn1_member_finish, Qt::LeftButton);
    ASSERT_EQ(h.chat.count("addGroupMember"), 1);
    const auto& sent = h.chat.last("addGroupMember")->ints;
    // The troop id comes first and the three chosen user ids follow: 1 + 3 = 4.
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], 950);
    // Read after the click, since the answers below have to match the request which that click
    // sent.
    const int id = w->requestId();

    // An ack of another request, or another operation, is ignored.
    w->onAddMembersResult(ack(id + 1, 3, 0));
    w->onAddMembersResult(ack(id, 5, 0));
    EXPECT_TRUE(w->isVisible());
    // Refused: the window stays with its lists.
    w->onAddMembersResult(ack(id, 3, 1, L"<b>没有权限</b>"));
    EXPECT_TRUE(w->isVisible());
    // The three students stay on the right, so the user can try again without choosing them anew.
    EXPECT_EQ(picker->ui()->listView1_member_right->count(), 3);
    bool balloon = false;
    // The balloon is a window of its own and not a child of the dialog, so the labels of every
    // top-level widget are searched.
    for (QWidget* t : QApplication::topLevelWidgets()) {
        for (QLabel* l : t->findChildren<QLabel*>())
            if (l->isVisible() &&
                l->text() == QStringLiteral("添加失败，状态码：1，错误信息：<b>没有权限</b>")) {
                balloon = true;
                // The message comes from the answer. As plain text its <b> stays visible as
                // characters instead of turning the words bold.
                EXPECT_EQ(l->textFormat(), Qt::PlainText);
            }
    }
    EXPECT_TRUE(balloon);
    // The same id as the refused answer: a refusal does not use the request up, and a later
    // success for it still closes the dialog.
    w->onAddMembersResult(ack(id, 3, 0));
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->isEditing());
}

// Showing a troop whose dialog is still open keeps the loaded rows. Closing ends that state, so
// the next show starts with an empty list and a fresh request.
TEST(AddMembers, ReopeningTheSameTroopKeepsTheListsAnotherAsksFirst)
{
    Handles h;
    auto t = troop(951, 411, L"A");
    CYnTroopMember::showTroopMember(t);
    auto* w = dynamic_cast<CYnTroopMember*>(getForm(eIdTroopMember));
    w->setMemberPage(page(h.chat.pageRequests.back(), 1, 3));
    CYnTroopMember::showTroopMember(t);
    EXPECT_EQ(w->picker()->ui()->listView0_member_left->count(), 3);
    // After a close the same troop starts again from page 1.
    w->close();
    // Taken after the close, so the check below proves that reopening sends exactly one request.
    const size_t asked = h.chat.pageRequests.size();
    CYnTroopMember::showTroopMember(t);
    EXPECT_EQ(w->picker()->ui()->listView0_member_left->count(), 0);
    EXPECT_EQ(h.chat.pageRequests.size(), asked + 1);
    EXPECT_EQ(h.chat.pageRequests.back()->ctx->page, 1);
    w->close();
}

// Opens the wizard on three courses and closes it again at the end of the test. The contact must
// be filled and set in h.chat before showCreateTroop, because the list is expected to be there as
// soon as the window is. Tests check w for null, as the cast fails when no such form exists.
struct Wizard
{
    // Declared first and so destroyed last: the destructor body closes the window while the chat
    // handle is still alive.
    Handles h;
    // Shared with h.chat.self, so a test can change the courses through it and then call
    // onCoursesLoaded.
    std::shared_ptr<_YnUserContact> self = std::make_shared<_YnUserContact>();
    CYnCreateTroop* w = nullptr;

    Wizard()
    {
        self->liveCourses = std::make_shared<_YnImLiveCourseArray>();
        // Each tuple is id, courseId, name. The ids rise while the courseIds go 5, 9, 7, which
        // tells array order and sorted order apart.
        for (auto c : {std::make_tuple(411, 5, L"课程五"), std::make_tuple(412, 9, L"课程九"),
                       std::make_tuple(413, 7, L"课程七")}) {
            auto course = std::make_shared<_YnImLiveCourse>();
            course->id = std::get<0>(c);
            course->courseId = std::get<1>(c);
            course->name = std::get<2>(c);
            self->liveCourses->courses.push_back(course);
        }
        h.chat.self = self;
        CYnCreateTroop::showCreateTroop();
        w = dynamic_cast<CYnCreateTroop*>(getForm(eIdCreateTroop));
    }
    ~Wizard()
    {
        if (w) w->close();
        // The dialog hook is not part of the window, and the lambdas tests install hold references
        // to their locals. Clearing it keeps a later test from calling into variables that are
        // gone.
        ynSetFriendsFileDialog(nullptr);
    }
    CYnCreateTroopUi* ui() { return w->ui(); }
};

TEST(CreateTroop, CoursesSortedFirstOfTheArraySelectedAndKeptOverReloads)
{
    Wizard z;
    ASSERT_NE(z.w, nullptr);
    EXPECT_EQ(z.h.chat.count("getLiveCourse"), 1);
    auto* list = z.ui()->listview_course;
    ASSERT_EQ(list->model()->rowCount(), 3);
    std::vector<int> order;
    for (int r = 0; r < 3; ++r)
        order.push_back(CYnCTroopCourseListView::courseOf(list->model()->index(r, 0))->courseId);
    // Sorted by courseId, highest first, so the rows are ids 412, 413, 411.
    EXPECT_EQ(order, (std::vector<int>{9, 7, 5}));
    // The first course of the array is selected although it stands in the last row.
    // selectedCourseId gives the id, 411, and not the courseId, 5.
    EXPECT_EQ(z.w->selectedCourseId(), 411);
    // The selected course is kept wherever it moves; gone, nothing is selected.
    list->setCurrentIndex(list->model()->index(1, 0));
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(z.w->selectedCourseId(), 413);
    z.w->onCoursesLoaded();
    EXPECT_EQ(z.w->selectedCourseId(), 413);
    // Index 2 counts in array order, where 413 stands last; the sorting applies to the view and
    // leaves the array as it was. This removes the selected course.
    z.self->liveCourses->courses.erase(z.self->liveCourses->courses.begin() + 2);
    z.w->onCoursesLoaded();
    EXPECT_EQ(z.w->selectedCourseId(), 0);
    QTest::mouseClick(z.ui()->pushButton_course_next, Qt::LeftButton);
    EXPECT_EQ(z.ui()->v1_stackedWidget->currentWidget(), z.ui()->page_course);
    // Opening asked once. Next without a selected course stays on the page, and the count is then
    // two.
    EXPECT_EQ(z.h.chat.count("getLiveCourse"), 2);
}

TEST(CreateTroop, RunWithLogoAndStudents)
{
    Wizard z;
    shoot(z.w, "create_troop_course");
    // Step buttons do not react to the mouse.
    QTest::mouseClick(z.ui()->btnStepMember, Qt::LeftButton);
    EXPECT_EQ(z.ui()->v1_stackedWidget->currentWidget(), z.ui()->page_course);
    // No course was clicked: the default selection, 411, is enough to go on.
    QTest::mouseClick(z.ui()->pushButton_course_next, Qt::LeftButton);
    EXPECT_EQ(z.ui()->v1_stackedWidget->currentWidget(), z.ui()->page_info);

    // A text file named .png is refused before anything is sent.
    QTemporaryDir dir;
    const QString fake = dir.path() + "/fake.png";
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just text, not a picture");
    // Closing writes the text out to disk before the wizard opens the file.
    f.close();
    QString startFolder;
    ynSetFriendsFileDialog([&](const QString&, const QString& folder, const QString&) {
        startFolder = folder;
        return fake;
    });
    QTest::mouseClick(z.ui()->label11_info_logo, Qt::LeftButton);
    EXPECT_TRUE(z.w->logoPath().isEmpty());
    // The folder offered to the file dialog has to be a real one, not a path joined from empty
    // parts.
    EXPECT_NE(startFolder, QStringLiteral("//"));
    EXPECT_TRUE(QDir(startFolder).exists());
    EXPECT_FALSE(z.ui()->label11_info_logo_bottom->isVisible());

    // A real picture (a JPEG named .png) is decoded and handed on as PNG.
    const QString real = dir.path() + "/real.png";
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The explicit format wins over the .png suffix, so the file holds JPEG data under a PNG name.
    ASSERT_TRUE(image.save(real, "JPG"));
    ynSetFriendsFileDialog([&](const QString&, const QString&, const QString&) { return real; });
    QTest::mouseClick(z.ui()->label11_info_logo, Qt::LeftButton);
    const QString logo = z.w->logoPath();
    ASSERT_FALSE(logo.isEmpty());
    // The wizard keeps a converted copy under another path and does not hand on the file the user
    // picked.
    EXPECT_NE(logo, real);
    QFile kept(logo);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.read(8).startsWith("\x89PNG"));
    // The mask leaves only the group and other bits. None may be set, so the copy is open to its
    // owner alone.
    EXPECT_EQ(kept.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                    QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(z.ui()->label11_info_logo_bottom->isVisible());

    // An empty name is refused; a 16th character cannot be typed.
    QTest::mouseClick(z.ui()->pushButton1_info_next, Qt::LeftButton);
    EXPECT_EQ(z.h.chat.count("createGroup"), 0);
    QTest::keyClicks(z.ui()->lineEdit01_info_name, QString(16, QLatin1Char('n')));
    EXPECT_EQ(z.ui()->lineEdit01_info_name->text().size(), 15);
    shoot(z.w, "create_troop_info");
    QTest::mouseClick(z.ui()->pushButton1_info_next, Qt::LeftButton);
    ASSERT_EQ(z.h.chat.count("createGroup"), 1);
    // The middle number is the id of the course chosen on the first page.
    EXPECT_EQ(z.h.chat.last("createGroup")->ints, (std::vector<int>{0, 411, 0}));
    EXPECT_EQ(QString::fromStdWString(z.h.chat.lastLogo), logo);

    // Created: the member step loads the course's students for the troop.
    z.w->onCreateResult(0, 960, L"");
    EXPECT_EQ(z.ui()->v1_stackedWidget->currentWidget(), z.ui()->page_member);
    ASSERT_FALSE(z.h.chat.pageRequests.empty());
    EXPECT_EQ(z.h.chat.pageRequests.back()->groupId, 960);
    EXPECT_EQ(z.h.chat.pageRequests.back()->ctx->liveCourseId, 411);
    z.w->setMemberPage(page(z.h.chat.pageRequests.back(), 1, 2));
    auto* left = z.w->memberPicker()->ui()->listView0_member_left;
    left->selectAll();
    QTest::mouseClick(z.w->memberPicker()->ui()->label_member_to_right, Qt::LeftButton);
    shoot(z.w, "create_troop_members");
    QTest::mouseClick(z.ui()->ptn1_member_finish, Qt::LeftButton);
    ASSERT_EQ(z.h.chat.count("addGroupMember"), 1);
    // Troop id 960 and two students: three numbers.
    EXPECT_EQ(z.h.chat.last("addGroupMember")->ints.size(), 3u);
    // A foreign request id, seven too high, must leave the wizard on its main page; the next
    // answer carries the right one.
    z.w->onAddMembersResult(ack(z.w->requestId() + 7, 3, 0, {}, 960));
    EXPECT_EQ(z.ui()->v1_stackedWidget_main->currentWidget(), z.ui()->widget0_main);
    z.w->onAddMembersResult(ack(z.w->requestId(), 3, 0, {}, 960));
    EXPECT_EQ(z.ui()->v1_stackedWidget_main->currentWidget(), z.ui()->widget1_main);
    EXPECT_EQ(z.ui()->h1_label_success_id->text(), QStringLiteral("960"));
    shoot(z.w, "create_troop_success");
}

// Covers a refused creation, a second answer that succeeds, and an answer that comes too late.
// Results are fed in by calling onCreateResult directly, so no second create request is needed.
TEST(CreateTroop, FailuresAndClosedWindow)
{
    Wizard z;
    QTest::mouseClick(z.ui()->pushButton_course_next, Qt::LeftButton);
    z.ui()->lineEdit01_info_name->setText("x");
    QTest::mouseClick(z.ui()->pushButton1_info_next, Qt::LeftButton);
    z.w->onCreateResult(1, 0, L"<b>没有权限</b>");
    EXPECT_EQ(z.ui()->v1_stackedWidget_main->currentWidget(), z.ui()->widget2_main);
    EXPECT_EQ(shownText(z.ui()->label_failed_info), QStringLiteral("<b>没有权限</b>"));
    shoot(z.w, "create_troop_failed");
    // Back to the course step with the name kept.
    QTest::mouseClick(z.ui()->pushButton_failed_finish, Qt::LeftButton);
    EXPECT_EQ(z.ui()->v1_stackedWidget->currentWidget(), z.ui()->page_course);
    EXPECT_EQ(z.ui()->lineEdit01_info_name->text(), QStringLiteral("x"));
    // Finishing without students shows success at once.
    z.w->onCreateResult(0, 961, L"");
    // Nobody was chosen, so there is no answer to wait for. The add-members dialog differs here:
    // it stays open and shows a balloon.
    QTest::mouseClick(z.ui()->ptn1_member_finish, Qt::LeftButton);
    EXPECT_EQ(z.ui()->v1_stackedWidget_main->currentWidget(), z.ui()->widget1_main);
    EXPECT_EQ(z.ui()->h1_label_success_id->text(), QStringLiteral("961"));
    // A creation answer after the window closed changes nothing.
    z.w->close();
    z.w->onCreateResult(0, 999, L"");
    // The id is still 961 and not 999. The window object is used after close(), so the test relies
    // on it outliving the close.
    EXPECT_EQ(z.w->groupId(), 961);
}

}  // namespace
