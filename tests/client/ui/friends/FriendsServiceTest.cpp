// The friend and troop windows as a new user meets them: the real handles,
// the real messaging service and the stand-in service, with fake main, login
// and tray windows. grace answers her stored requests, finds and invites a
// student; tina creates a troop of her course with a logo and two students
// and adds members to her troop; the stand-in's event log shows what went
// out.
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include "AppTestKit.h"
#include "FriendsTestUtil.h"
#include "HttpTestKit.h"
#include "ServiceProcess.h"
#include "SignInLists.h"
#include "StandInClient.h"
#include "YnAccountFiles.h"
#include "YnCreateTroop.h"
#include "YnDbContactCheckImpl.h"
#include "YnDbPeers.h"
#include "YnDbWriteBack.h"
#include "YnFindFriendForm.h"
#include "YnFriendBoxForm.h"
#include "YnFriendBoxItem.h"
#include "YnHttpMgr.h"
#include "YnInviteFriendForm.h"
#include "YnInviteFriendNotices.h"
#include "YnLoginHandle.h"
#include "YnServices.h"
#include "YnStartServices.h"
#include "YnTroopCourseList.h"
#include "YnTroopMember.h"
#include "YnTroopMemberBase.h"

using namespace lctest;

namespace {

class FriendsServiceTest : public StandInSuite, public RecordedWindows
{
protected:
    static void SetUpTestSuite()
    {
        // Each run starts from what the service holds: no stores of earlier runs.
        const QString data = QDir::homePath() + QStringLiteral("/Documents/LiveClass File/");
        for (const char* id : {"10020", "10025"}) QDir(data + id).removeRecursively();
        StandInSuite::SetUpTestSuite();
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_service->isRunning()) << s_service->errorString().toStdString();
        apptest::LogFolder::get();
        useStandIn(*s_service);
        CYnAccountFiles::instance().removeOwnFile();
        auto im = std::dynamic_pointer_cast<CYnImMgr>(ynMakeImService());
        ASSERT_TRUE(im);
        lists = std::make_unique<SignInLists>(*im);
        ynInstallImService(im);
        installRecordingServices(j);
        main = startLiveMain();
        ASSERT_TRUE(main);
        login = dynamic_cast<CYnLoginHandle*>(getHandle(eIdLogin));
    }
    void TearDown() override
    {
        // Closing one window may delete others of the list (a combo box's
        // popup goes with the friend box's rows).
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) windows << w;
        for (const QPointer<QWidget>& w : windows)
            if (w && w->isVisible()) w->close();
        lists.reset();
        main.reset();
        uninstallServices();
    }
    // Signs in and waits until the messaging sign-in's friend, troop and
    // member lists are in, and the friend requests when the service holds
    // some for the user: a list that comes later changes what the windows
    // of the test show (the service's requests take the place of the stored
    // ones in the friend box).
    void signIn(const wchar_t* name, const wchar_t* password, bool requests)
    {
        login->login(name, password, false, false);
        // On failure, what the login window was told says why.
        ASSERT_TRUE(
            pumpUntil([&] { return main->isLogin() && CYnCurrentUser::instance().userId() > 0; }, 20000))
            << "the login window was told: " << ::testing::PrintToString(j.starting("login."));
        ASSERT_TRUE(pumpUntil([&] { return lists->listsIn() && (!requests || lists->requestsIn()); }, 30000))
            << "the sign-in's lists did not come";
    }
    // The events user `id` sent to the stand-in, by name.
    QJsonArray events(int id, const QString& name)
    {
        const QJsonArray all =
            QJsonDocument::fromJson(
                httptest::call(s_service->httpUrl() + QString("/_test/im/events?user=%1").arg(id)))
                .array();
        QJsonArray out;
        for (const auto& e : all)
            if (e.toObject()["event"].toString() == name) out.append(e.toObject()["args"]);
        return out;
    }

    // The action stored for the request of `userId` (-1: none stored).
    static int storedAction(int userId)
    {
        CYnDbWriteBackMgr::instance().flush();
        int before = -1;
        for (int guard = 0; guard < 10; ++guard) {
            std::vector<std::shared_ptr<_YnImIoMessageFriend>> page;
            CYnDbContactCheckImpl().getItems(before, page);
            if (page.empty()) return -1;
            for (const auto& r : page)
                if (r->id == userId) return r->action;
            before = page.back()->date;
        }
        return -1;
    }

    CYnLoginHandle* login = nullptr;
    std::unique_ptr<SignInLists> lists;
};

TEST_F(FriendsServiceTest, GraceAnswersFindsAndInvites)
{
    // The nine requests arrive with the sign-in and are all held: the box
    // shows them at once, with nothing older to load.
    ASSERT_NO_FATAL_FAILURE(signIn(L"grace", L"grace-friends", true));
    CYnFriendBoxForm::showFriendBox();
    auto* box = dynamic_cast<CYnFriendBoxForm*>(getForm(eIdFriendBox));
    ASSERT_NE(box, nullptr);
    CYnFriendBoxView* list = box->ui()->listView;
    ASSERT_TRUE(pumpUntil([&] { return box->isVisible() && list->rowCountShown() == 9; }, 10000))
        << list->rowCountShown();
    EXPECT_FALSE(box->ui()->loadBar->isVisible());
    // Oldest at the top.
    EXPECT_EQ(list->shownOrder().front(), 20001);
    EXPECT_EQ(list->shownOrder().back(), 20009);
    friendstest::shoot(box, "e2e_friend_box");

    // Agree with stu001 (20001), reject stu002 (20002).
    CYnFriendBoxItem* agree = list->rowOf(20001);
    CYnFriendBoxItem* deny = list->rowOf(20002);
    ASSERT_TRUE(agree && deny);
    ASSERT_TRUE(pumpUntil([&] { return agree->ui()->comboBox->isEnabled(); }, 5000));
    agree->ui()->comboBox->activated(0);
    ASSERT_TRUE(pumpUntil([&] { return !agree->isPending(); }, 5000));
    EXPECT_EQ(agree->ui()->labelActionTip->text(), QStringLiteral("已同意"));
    EXPECT_EQ(storedAction(20001), 3);

    // The first reject is refused by the service: the row stays pending and
    // usable, the stored request untouched. The second is taken: action 2.
    const int storedBefore = storedAction(20002);
    ASSERT_NE(storedBefore, 2);
    httptest::call(s_service->httpUrl() + "/_test/im/ack",
                   R"({"event":"responseApplyAddFriend","user":10025,)"
                   R"("args":[{"status":1,"messages":"稍后再试","data":{}}]})");
    deny->ui()->comboBox->activated(1);
    ASSERT_TRUE(pumpUntil([&] { return events(10025, "responseApplyAddFriend").size() == 2; }, 5000));
    ASSERT_TRUE(pumpUntil([&] { return deny->ui()->comboBox->isEnabled(); }, 5000));
    EXPECT_TRUE(deny->isPending());
    EXPECT_EQ(storedAction(20002), storedBefore);
    deny->ui()->comboBox->activated(1);
    ASSERT_TRUE(pumpUntil([&] { return !deny->isPending(); }, 5000));
    EXPECT_EQ(deny->ui()->labelActionTip->text(), QStringLiteral("已拒绝"));
    EXPECT_EQ(storedAction(20002), 2);
    const QJsonArray answers = events(10025, "responseApplyAddFriend");
    ASSERT_EQ(answers.size(), 3);
    EXPECT_EQ(answers[0].toObject()["action"].toString(), "AgreeAndAdd");
    EXPECT_EQ(answers[0].toObject()["toUser"].toInt(), 20001);
    for (int i : {1, 2}) {
        EXPECT_EQ(answers[i].toObject()["action"].toString(), "Deny");
        EXPECT_EQ(answers[i].toObject()["toUser"].toInt(), 20002);
    }

    // The stored requests come back in pages of 4, newest first, paging on by
    // the oldest date of the page: 4, 4, 1.
    std::vector<std::vector<int>> pages;
    int before = -1;
    for (int guard = 0; guard < 5; ++guard) {
        std::vector<std::shared_ptr<_YnImIoMessageFriend>> page;
        CYnDbContactCheckImpl().getItems(before, page);
        if (page.empty()) break;
        pages.emplace_back();
        for (const auto& r : page) pages.back().push_back(r->id);
        before = page.back()->date;
    }
    EXPECT_EQ(pages, (std::vector<std::vector<int>>{
                         {20009, 20008, 20007, 20006}, {20005, 20004, 20003, 20002}, {20001}}));

    // Find stu005 by UID and invite.
    CYnFindFriendForm::showFindFriend();
    auto* find = dynamic_cast<CYnFindFriendForm*>(getForm(eIdFindFriend));
    ASSERT_NE(find, nullptr);
    find->ui()->editInput->setText(" 20005 ");
    QTest::keyClick(find->ui()->editInput, Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return find->ui()->stackedWidget->currentIndex() == 2; }, 10000))
        << find->ui()->stackedWidget->currentIndex();
    EXPECT_TRUE(find->ui()->labelName->text().startsWith(QStringLiteral("stu005")));
    friendstest::shoot(find, "e2e_find_friend");
    QTest::mouseClick(find->ui()->buttonAddfriend, Qt::LeftButton);
    auto* invite = dynamic_cast<CYnInviteFriendForm*>(getForm(eIdInviteFriend));
    ASSERT_NE(invite, nullptr);
    invite->ui()->editText->setPlainText("你好");
    QTest::mouseClick(invite->ui()->buttonAccept, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return events(10025, "applyAddFriend").size() == 1; }, 5000));
    EXPECT_EQ(events(10025, "applyAddFriend")[0].toObject()["toUser"].toInt(), 20005);
    EXPECT_EQ(events(10025, "applyAddFriend")[0].toObject()["remark"].toString(), QStringLiteral("你好"));
}

TEST_F(FriendsServiceTest, TinaCreatesATroopWithLogoAndStudentsThenAddsMembers)
{
    ASSERT_NO_FATAL_FAILURE(signIn(L"tina", L"tina-teacher", false));
    QTemporaryDir dir;
    const QString logo = dir.path() + "/logo.jpg";
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(logo, "JPG"));
    ynSetFriendsFileDialog([&](const QString&, const QString&, const QString&) { return logo; });

    CYnCreateTroop::showCreateTroop();
    auto* w = dynamic_cast<CYnCreateTroop*>(getForm(eIdCreateTroop));
    ASSERT_NE(w, nullptr);
    CYnCreateTroopUi* ui = w->ui();
    ASSERT_TRUE(pumpUntil([&] { return ui->listview_course->model()->rowCount() == 2; }, 10000));
    EXPECT_NE(w->selectedCourseId(), 0);
    const int course = w->selectedCourseId();
    QTest::mouseClick(ui->pushButton_course_next, Qt::LeftButton);
    QTest::mouseClick(ui->label11_info_logo, Qt::LeftButton);
    ASSERT_FALSE(w->logoPath().isEmpty());
    ui->lineEdit01_info_name->setText(QStringLiteral("物理一班"));
    QTest::mouseClick(ui->pushButton1_info_next, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return ui->v1_stackedWidget->currentWidget() == ui->page_member; }, 10000));
    CYnTroopMemberBase* picker = w->memberPicker();
    auto* left = picker->ui()->listView0_member_left;
    ASSERT_TRUE(pumpUntil([&] { return left->count() >= 60; }, 10000)) << left->count();
    left->selectionModel()->select(left->model()->index(0, 0), QItemSelectionModel::Select);
    left->selectionModel()->select(left->model()->index(1, 0), QItemSelectionModel::Select);
    QTest::mouseClick(picker->ui()->label_member_to_right, Qt::LeftButton);
    QTest::mouseClick(ui->ptn1_member_finish, Qt::LeftButton);
    ASSERT_TRUE(
        pumpUntil([&] { return ui->v1_stackedWidget_main->currentWidget() == ui->widget1_main; }, 10000));
    friendstest::shoot(w, "e2e_create_troop_success");
    const int troopId = ui->h1_label_success_id->text().toInt();
    EXPECT_GT(troopId, 0);
    const QJsonArray created = events(10020, "addGroup");
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].toObject()["liveCourseId"].toInt(), course);
    const QJsonArray added = events(10020, "addGroupMember");
    ASSERT_GE(added.size(), 1);
    EXPECT_EQ(added.last().toObject()["uids"].toArray().size(), 2);
    // The logo was uploaded and set to the address the upload issued.
    ASSERT_TRUE(pumpUntil([&] { return !events(10020, "updateGroup").isEmpty(); }, 10000));
    EXPECT_TRUE(events(10020, "updateGroup")[0].toObject()["logo"].toString().contains("/upload/"));
    w->close();

    // The owner adds three students to the seeded troop 950.
    auto troopOf = [] { return std::dynamic_pointer_cast<_IMTroop>(ynIm()->getDialog(true, 950)); };
    ASSERT_TRUE(pumpUntil([&] { return troopOf() != nullptr; }, 10000));
    SharedIMTroopPtr troop = troopOf();
    ASSERT_TRUE(pumpUntil([&] { return troop->getMemberHead()->members->size() >= 7; }, 10000));
    CYnTroopMember::showTroopMember(troop);
    auto* dialog = dynamic_cast<CYnTroopMember*>(getForm(eIdTroopMember));
    ASSERT_NE(dialog, nullptr);
    auto* loaded = dialog->picker()->ui()->listView0_member_left;
    ASSERT_TRUE(pumpUntil([&] { return loaded->count() >= 195; }, 10000)) << loaded->count();
    for (int r = 0; r < 3; ++r)
        loaded->selectionModel()->select(loaded->model()->index(r, 0), QItemSelectionModel::Select);
    QTest::mouseClick(dialog->picker()->ui()->label_member_to_right, Qt::LeftButton);
    QTest::mouseClick(dialog->ui()->ptn1_member_finish, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !dialog->isVisible(); }, 10000));
    EXPECT_EQ(events(10020, "addGroupMember").last().toObject()["groupId"].toInt(), 950);
    ynSetFriendsFileDialog(nullptr);
}

// "sure" in the friend-added window asks the service once, with the remark
// typed; with none typed it asks nothing (an empty remark would clear the
// one the service keeps).
TEST_F(FriendsServiceTest, FriendAddedWindowAsksOnceAndNothingForNothing)
{
    ASSERT_NO_FATAL_FAILURE(signIn(L"grace", L"grace-friends", true));
    CYnFriendBoxForm::showFriendBox();
    auto* box = dynamic_cast<CYnFriendBoxForm*>(getForm(eIdFriendBox));
    ASSERT_NE(box, nullptr);
    CYnFriendBoxView* list = box->ui()->listView;
    auto successWindow = [] {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* w = dynamic_cast<CYnInviteFriendSuccessForm*>(t); w && w->isVisible()) return w;
        return static_cast<CYnInviteFriendSuccessForm*>(nullptr);
    };
    const struct
    {
        int userId;
        QString remark;
        int requests;
    } cases[] = {{20003, QStringLiteral("三号"), 1}, {20004, QString(), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userId);
        ASSERT_TRUE(pumpUntil([&] { return list->rowOf(c.userId) != nullptr; }, 10000));
        CYnFriendBoxItem* row = list->rowOf(c.userId);
        ASSERT_TRUE(pumpUntil([&] { return row->ui()->comboBox->isEnabled(); }, 5000));
        row->ui()->comboBox->activated(0);
        ASSERT_TRUE(pumpUntil([&] { return successWindow() != nullptr; }, 10000));
        CYnInviteFriendSuccessForm* added = successWindow();
        const int before = events(10025, "updateFriend").size();
        added->ui()->editRemark->setText(c.remark);
        QTest::mouseClick(added->ui()->buttonOk, Qt::LeftButton);
        // What was sent has reached the service once a later request has.
        const int marks = events(10025, "getUserInfo").size();
        ynIm()->findContact(c.userId + 90);
        ASSERT_TRUE(pumpUntil([&] { return events(10025, "getUserInfo").size() > marks; }, 10000));
        const QJsonArray sent = events(10025, "updateFriend");
        ASSERT_EQ(sent.size() - before, c.requests);
        if (c.requests) {
            EXPECT_EQ(sent.last().toObject()["friendId"].toInt(), c.userId);
            EXPECT_EQ(sent.last().toObject()["remarkNick"].toString(), c.remark);
        }
    }
}

// "创建" sends one "addGroup" until its answer: a second click meanwhile
// sends nothing; a refused one lets the user try again.
TEST_F(FriendsServiceTest, CreateSendsOneTroopUntilItsAnswer)
{
    ASSERT_NO_FATAL_FAILURE(signIn(L"tina", L"tina-teacher", false));
    CYnCreateTroop::showCreateTroop();
    auto* w = dynamic_cast<CYnCreateTroop*>(getForm(eIdCreateTroop));
    ASSERT_NE(w, nullptr);
    CYnCreateTroopUi* ui = w->ui();
    ASSERT_TRUE(pumpUntil([&] { return ui->listview_course->model()->rowCount() == 2; }, 10000));
    QTest::mouseClick(ui->pushButton_course_next, Qt::LeftButton);
    ui->lineEdit01_info_name->setText(QStringLiteral("双击班"));
    const int before = events(10020, "addGroup").size();

    // Refused: the wizard says so and "创建" works again.
    httptest::call(
        s_service->httpUrl() + "/_test/im/ack",
        R"({"event":"addGroup","user":10020,"args":[{"status":1,"messages":"稍后再试","data":{}}]})");
    QTest::mouseClick(ui->pushButton1_info_next, Qt::LeftButton);
    QTest::mouseClick(ui->pushButton1_info_next, Qt::LeftButton);
    ASSERT_TRUE(
        pumpUntil([&] { return ui->v1_stackedWidget_main->currentWidget() == ui->widget2_main; }, 10000));
    EXPECT_FALSE(w->isCreating());
    EXPECT_EQ(events(10020, "addGroup").size(), before + 1);

    // Back to the form; two clicks before the answer make one troop.
    QTest::mouseClick(ui->pushButton_failed_finish, Qt::LeftButton);
    QTest::mouseClick(ui->pushButton_course_next, Qt::LeftButton);
    ui->lineEdit01_info_name->setText(QStringLiteral("双击班"));
    QTest::mouseClick(ui->pushButton1_info_next, Qt::LeftButton);
    QTest::mouseClick(ui->pushButton1_info_next, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return ui->v1_stackedWidget->currentWidget() == ui->page_member; }, 10000));
    EXPECT_GT(w->groupId(), 0);
    EXPECT_EQ(events(10020, "addGroup").size(), before + 2);
    w->close();
}

}  // namespace
