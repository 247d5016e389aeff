// The user profile card and the extended profile window against the
// stand-in service: the opener table, what each kind of user shows, saving
// the own profile, remarks and signatures, with the real data and chat
// handles and the real messaging manager.
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <atomic>
#include <chrono>
#include <thread>

#include "ProfileTestKit.h"
#include "YnAvatarPaint.h"
#include "YnCfg.h"
#include "YnControls.h"
#include "YnCurrentUser.h"
#include "YnDataBaseForm.h"
#include "YnDataBaseFormUi.h"
#include "YnDataExtendForm.h"
#include "YnDataExtendFormUi.h"
#include "YnDataFormWidgets.h"
#include "YnDbMgr.h"
#include "YnFriendTest.h"
#include "YnHandles.h"
#include "YnMainFormOpeners.h"
#include "YnServices.h"

using namespace profiletest;
using lctest::pumpFor;
using lctest::pumpUntil;

namespace {

CYnDataBaseForm* card()
{
    return dynamic_cast<CYnDataBaseForm*>(getForm(eIdDataBase));
}
CYnDataExtendForm* extended()
{
    return dynamic_cast<CYnDataExtendForm*>(getForm(eIdDataExtend));
}

bool waitText(QLabel* label, const QString& text, int ms = 10000)
{
    return pumpUntil([&] { return label->text() == text; }, ms);
}

class ProfileCardTest : public SignedInClient
{
protected:
    void TearDown() override
    {
        // The windows go with the client they were bound to.
        delete card();
        delete extended();
        SignedInClient::TearDown();
    }
};

TEST_F(ProfileCardTest, OpenerTableModesReuseAndSize)
{
    ASSERT_TRUE(signIn(L"alice", L"liveclass-demo")) << j.text();
    CYnDataForm::showDataForm(1, 0);
    CYnDataBaseForm* base = card();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(extended(), nullptr) << "made on first use only";
    EXPECT_TRUE(base->isVisible());
    EXPECT_FALSE(base->ui()->editButton->isHidden()) << "mode 1 is editable";
    EXPECT_EQ(base->size(), QSize(416, 516));

    CYnDataForm::showDataForm(2, 10003);
    CYnDataExtendForm* ext = extended();
    ASSERT_NE(ext, nullptr);
    EXPECT_TRUE(ext->isVisible());
    EXPECT_FALSE(base->isVisible());
    EXPECT_TRUE(ext->ui()->editButton->isHidden()) << "mode 2 is read-only";
    EXPECT_EQ(ext->size(), QSize(416, 516));

    CYnDataForm::showDataForm(3, 0);
    EXPECT_FALSE(ext->ui()->editButton->isHidden());
    CYnDataForm::showDataForm(0, 10002);
    EXPECT_EQ(card(), base);
    EXPECT_TRUE(base->isVisible());
    EXPECT_FALSE(ext->isVisible());
    EXPECT_TRUE(base->ui()->editButton->isHidden());
    EXPECT_EQ(base->userId(), 10002);

    for (int mode : {4, -1}) {
        CYnDataForm::showDataForm(mode, 10004);
        EXPECT_TRUE(base->isVisible());
        EXPECT_FALSE(ext->isVisible());
        EXPECT_EQ(base->userId(), 10002) << mode;
    }
    // The same opener behind the main window's table and the toolkit's
    // avatar and conversation clicks.
    ynMainShowDataForm(0, 10003);
    EXPECT_EQ(base->userId(), 10003);
    showUserCard(10001, 0);
    EXPECT_EQ(base->userId(), 10001) << "the signed-in user's own card";
    EXPECT_FALSE(base->ui()->editButton->isHidden());
    ASSERT_TRUE(pumpUntil([] { return ynIm()->getDialog(true, 301) != nullptr; }, 10000));
    showDataCard(true, true, 301, 0);
    auto* troop = dynamic_cast<QWidget*>(getForm(eIdDataTroop));
    ASSERT_NE(troop, nullptr);
    EXPECT_TRUE(troop->isVisible());
    delete troop;

    base->ui()->closeButton->click();
    EXPECT_FALSE(base->isVisible());
    CYnDataForm::showDataForm(0, 10002);
    EXPECT_EQ(card(), base) << "closing hides; the same window comes back";
    EXPECT_TRUE(base->isVisible());
    EXPECT_EQ(base->size(), QSize(416, 516));
}

TEST_F(ProfileCardTest, WhatEachUserShows)
{
    ASSERT_TRUE(signIn(L"alice", L"liveclass-demo")) << j.text();
    CYnDataForm::showDataForm(1, 0);
    CYnDataBaseFormUi* ui = card()->ui();
    ASSERT_TRUE(waitText(ui->readmynick2, "小爱")) << "the member view";
    EXPECT_EQ(card()->windowTitle(), QString("我的资料"));
    EXPECT_EQ(ui->readmyuid2->text(), QString("10001"));
    EXPECT_EQ(ui->readmynick2->text(), QString("小爱"));
    EXPECT_EQ(ui->readmysex2->text(), QString("女"));
    EXPECT_FALSE(ui->editButton->isHidden());
    EXPECT_FALSE(ui->homeButton->isHidden());
    EXPECT_TRUE(ui->addfriendButton->isHidden());
    EXPECT_TRUE(ui->widgetremark->isHidden());
    EXPECT_TRUE(ui->signaturelabel->isEditable());
    EXPECT_EQ(ui->signaturelabel->text(), QString("好好学习"));

    struct Case
    {
        int userId;
        QString username;
        bool remarkRow;
        bool addFriend;
    } cases[] = {{10002, "bob", true, false}, {10005, "erin", false, true}};
    for (const Case& c : cases) {
        CYnDataForm::showDataForm(0, c.userId);
        EXPECT_TRUE(ui->readmyusername2->text().isEmpty() || ui->readmyusername2->text() == c.username)
            << "never the previous user's name";
        ASSERT_TRUE(waitText(ui->readmyusername2, c.username)) << c.userId;
        EXPECT_EQ(card()->windowTitle(), c.username + "的资料");
        // The friend flag as the sign-in's friend lists say, which may come
        // after the card was filled.
        EXPECT_TRUE(pumpUntil(
            [&] {
                return !ui->widgetremark->isHidden() == c.remarkRow &&
                       !ui->editremarkButton->isHidden() == c.remarkRow &&
                       !ui->addfriendButton->isHidden() == c.addFriend;
            },
            20000))
            << c.userId << ": remark row " << !ui->widgetremark->isHidden() << ", edit "
            << !ui->editremarkButton->isHidden() << ", add friend " << !ui->addfriendButton->isHidden();
        EXPECT_TRUE(ui->editButton->isHidden());
        EXPECT_FALSE(ui->signaturelabel->isEditable());
    }

    // An id the service does not know: the previous user's labels go, and
    // nothing takes their place.
    CYnDataForm::showDataForm(0, 424242);
    pumpFor(800);
    EXPECT_EQ(ui->readmyusername2->text(), QString());
    EXPECT_EQ(ui->readmyuid2->text(), QString());
    EXPECT_EQ(ui->namelabel->text(), QString());

    // carol, invited by bob: alice is refused her extended data.
    CYnDataForm::showDataForm(2, 10003);
    CYnDataExtendFormUi* eui = extended()->ui();
    ASSERT_TRUE(waitText(eui->readmyusername2, "carol"));
    EXPECT_TRUE(waitText(eui->regtime2, "2018-01-01"));
    // Her extended data was asked for and refused: nothing of it shows (the
    // refusal, asked for beside the basic data, is given a moment to land).
    ASSERT_TRUE(pumpUntil(
        [&] {
            for (const auto& r : requests())
                if (r.toObject()["path"].toString().endsWith("/10003/sales")) return true;
            return false;
        },
        10000));
    pumpFor(300);
    EXPECT_EQ(eui->qq2->text(), QString());
    EXPECT_EQ(eui->email2->text(), QString());
    EXPECT_EQ(eui->label_InviteNameRight->text(), QString());
}

TEST_F(ProfileCardTest, InviterSeesTheExtendTab)
{
    ASSERT_TRUE(signIn(L"bob", L"bob-teacher")) << j.text();
    CYnDataForm::showDataForm(2, 10003);
    CYnDataExtendForm* ext = extended();
    ASSERT_NE(ext, nullptr);
    CYnDataExtendFormUi* ui = ext->ui();
    ASSERT_TRUE(waitText(ui->qq2, "123456789"));
    EXPECT_EQ(ui->email2->text(), QString("carol@example.com"));
    EXPECT_EQ(ui->phone2->text(), QString("13800000003"));
    EXPECT_EQ(ui->label_InviteNameRight->text(), QString("bob"));
    EXPECT_EQ(ui->readmyteacher2->text(), QString("bob"));
    EXPECT_TRUE(ui->writemyteacher2->isReadOnly());
    EXPECT_EQ(ui->tabstackedWidget->currentIndex(), 0);
    ui->extendButton->click();
    EXPECT_EQ(ui->tabstackedWidget->currentIndex(), 1);
    EXPECT_EQ(ui->dataButton->isChecked(), false);
    // The member view hides the remark row whatever the friend flag; the
    // add-friend button goes once the sign-in's friend lists are in.
    ASSERT_TRUE(waitText(ui->regtime2, "2018-01-01"));
    EXPECT_TRUE(pumpUntil([&] { return ui->addfriendButton->isHidden(); }, 20000)) << "carol is bob's friend";
    EXPECT_TRUE(ui->widgetremark->isHidden());

    // Closing on the extend tab: the next user opens on it, emptied first.
    ext->close();
    CYnDataForm::showDataForm(2, 10001);
    EXPECT_EQ(ui->tabstackedWidget->currentIndex(), 1);
    EXPECT_EQ(ui->qq2->text(), QString());
    EXPECT_TRUE(waitText(ui->readmyusername2, "alice"));
}

// A card opened (from a live room or a troop) while the sign-in's friend
// lists are still on their way shows the user as no friend; the lists come
// while it is open, and later the friend goes: the add-friend button, the
// remark row and its edit button follow each time. For the card and for the
// extended window (which has no remark row in its member view).
TEST_F(ProfileCardTest, TheCardsFollowTheFriendListsWhileOpen)
{
    struct Case
    {
        const char* name;
        int mode;
        bool remarkRow;  // shown for a friend
    } cases[] = {{"card", 0, true}, {"extended", 2, false}};
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            delete card();
            delete extended();
            stopClient();
            startClient();
        }
        first = false;
        // Nothing of bob's lists stored by an earlier sign-in: they come
        // from the service alone, and wait there until let go.
        CYnDbMgr::instance().openUserDbAt(0, L"");
        QDir(QString::fromStdWString(CYnCfg::instance().getDataRoot()) + "10002").removeRecursively();
        http(service->port(), "POST", "/_test/im/ack",
             QJsonDocument(
                 QJsonObject{{"event", "getFriends"}, {"user", 10002}, {"held", true}, {"times", 20}})
                 .toJson());
        ASSERT_TRUE(signIn(L"bob", L"bob-teacher")) << j.text();
        CYnDataForm::showDataForm(c.mode, 10003);
        auto* form = dynamic_cast<CYnDataFormCard*>(getForm(c.mode == 0 ? eIdDataBase : eIdDataExtend));
        ASSERT_NE(form, nullptr);
        YnDataFormWidgets* w = form->widgets();
        ASSERT_TRUE(waitText(w->readmyusername2, "carol"));
        // The member view is in (it reads the friend flag too).
        ASSERT_TRUE(pumpUntil([&] { return form->state().viewMode == 1; }, 10000));
        EXPECT_FALSE(ynIsFriend(ynIm()->lookupContact(10003))) << "the friend lists came already";
        EXPECT_FALSE(w->addfriendButton->isHidden()) << "no friend yet";
        EXPECT_TRUE(w->widgetremark->isHidden());

        http(service->port(), "POST", "/_test/im/ack/clear");
        EXPECT_TRUE(pumpUntil([&] { return w->addfriendButton->isHidden(); }, 20000))
            << "the friend list came and the card still offers to add carol";
        EXPECT_TRUE(ynIsFriend(ynIm()->lookupContact(10003)));
        EXPECT_EQ(!w->widgetremark->isHidden(), c.remarkRow);
        EXPECT_EQ(!w->readmyremark->isHidden(), c.remarkRow);
        EXPECT_EQ(!w->editremarkButton->isHidden(), c.remarkRow);
        EXPECT_EQ(w->remarkstackedWidget->currentIndex(), 0);

        // carol ends the friendship while the card is open.
        http(service->port(), "POST", "/_test/im/push?user=10002",
             QJsonDocument(
                 QJsonObject{{"event", "removeFriend"}, {"args", QJsonArray{QJsonObject{{"userId", 10003}}}}})
                 .toJson());
        EXPECT_TRUE(pumpUntil([&] { return !w->addfriendButton->isHidden(); }, 20000))
            << "carol is no friend any more and the card does not offer to add her";
        EXPECT_TRUE(w->widgetremark->isHidden());
        EXPECT_TRUE(w->editremarkButton->isHidden());
    }
}

TEST_F(ProfileCardTest, ALateExtendedReplyForThePreviousUserIsDropped)
{
    ASSERT_TRUE(signIn(L"bob", L"bob-teacher")) << j.text();
    // {carol's slow reply arrives while the window shows alice, or while it
    // shows carol again}: only the user shown takes it.
    for (bool backToCarol : {false, true}) {
        const std::string where = backToCarol ? "back to carol" : "alice shown";
        armFault("/v2/member/10003/sales", {{"kind", "slow"}, {"ms", 1500}, {"times", 1}});
        CYnDataForm::showDataForm(2, 10003);
        CYnDataExtendForm* ext = extended();
        ASSERT_NE(ext, nullptr);
        CYnDataExtendFormUi* ui = ext->ui();
        CYnDataForm::showDataForm(2, 10001);  // re-targeted before carol's answer
        ASSERT_TRUE(waitText(ui->readmyusername2, "alice")) << where;
        if (backToCarol) CYnDataForm::showDataForm(2, 10003);
        // A request sent now that the service answers a second after carol's
        // slow one: when its answer is here, so is hers.
        armFault("/v2/member/10004/sales", {{"kind", "slow"}, {"ms", 2500}, {"times", 1}});
        bool answered = false;
        CYnHttpMgr::instance().request(eHttpApiMember, L"/10004/sales", 0, true, true,
                                       [&](const std::shared_ptr<_YnHttpResult>&) { answered = true; });
        ASSERT_TRUE(pumpUntil([&] { return answered; }, 20000)) << where;
        if (backToCarol) {
            // Her own fast answer to the second asking fills it (the late
            // one is the same data).
            EXPECT_TRUE(waitText(ui->qq2, "123456789")) << where;
        } else {
            EXPECT_EQ(ui->qq2->text(), QString()) << where;
            EXPECT_EQ(ui->email2->text(), QString()) << where;
            EXPECT_EQ(ui->label_InviteNameRight->text(), QString()) << where;
            EXPECT_EQ(ui->readmyusername2->text(), QString("alice")) << where;
        }
        ext->close();
    }
}

TEST_F(ProfileCardTest, TheExtendedWindowReadsASharedRecordUnderTheContactLock)
{
    ASSERT_TRUE(signIn(L"bob", L"bob-teacher")) << j.text();
    CYnDataForm::showDataForm(2, 10003);
    CYnDataExtendForm* ext = extended();
    ASSERT_NE(ext, nullptr);
    ASSERT_TRUE(waitText(ext->ui()->readmyusername2, "carol"));
    // A record the network thread is merging a reply into, under the
    // contact lock: half-written while the lock is held.
    auto shared = std::make_shared<_YnUserLogin>();
    shared->id = 10003;
    shared->username = L"carol";
    std::atomic<bool> locked{false};
    std::thread writer([&] {
        ynIm()->withContactFields([&] {
            shared->username = L"half-merged";
            locked = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the merge takes its time
            shared->username = L"merged";
        });
    });
    while (!locked) std::this_thread::yield();
    ext->setUserLogin(shared, false);
    writer.join();
    // Every place that shows the record shows the merged one.
    EXPECT_EQ(ext->windowTitle(), QStringLiteral("merged的资料"));
    EXPECT_EQ(ext->ui()->readmyusername2->text(), QString("merged"));
}

TEST_F(ProfileCardTest, SaveRenamesRefusalsAndTheTeacher)
{
    ASSERT_TRUE(signIn(L"alice", L"liveclass-demo")) << j.text();
    CYnDataForm::showDataForm(1, 0);
    CYnDataBaseFormUi* ui = card()->ui();
    ASSERT_TRUE(waitText(ui->readmyusername2, "alice"));
    ASSERT_TRUE(pumpUntil([&] { return !ui->writemyteacher2->isReadOnly(); }, 5000));

    auto save = [&](const QString& username) {
        closeBalloons();
        ui->editButton->click();
        EXPECT_EQ(ui->stackedWidget->currentIndex(), 1);
        ui->writemyusername2->setText(username);
        ui->saveButton->click();
    };
    // The main window's header keeps one name: the one the sign-in showed.
    const std::vector<std::string> headerAtSignIn = j.starting("main.setValue(4,");
    ASSERT_FALSE(headerAtSignIn.empty()) << j.text();
    EXPECT_EQ(headerAtSignIn.back(), "main.setValue(4,Alice Zhang)");
    for (const QString name : {"alice2", "alice3", "alice4"}) {
        const size_t headers = j.starting("main.setValue(4,").size();
        save(name);
        ASSERT_TRUE(waitText(ui->readmyusername2, name)) << lastBalloonText().toStdString();
        EXPECT_EQ(ui->stackedWidget->currentIndex(), 0);
        EXPECT_TRUE(pumpUntil([&] { return j.starting("main.setValue(4,").size() > headers; }, 5000));
        EXPECT_EQ(j.starting("main.setValue(4,").back(), headerAtSignIn.back()) << "renamed by a save";
        // The held record takes the change on the UI thread's next turn.
        EXPECT_TRUE(pumpUntil(
            [&] { return CYnCurrentUser::instance().login()->username == name.toStdWString(); }, 5000))
            << "the held record kept its old name";
        EXPECT_EQ(CYnCurrentUser::instance().loginSnapshot()->username, name.toStdWString());
    }
    // The fourth rename of the month: the service's text under the save
    // button, and nothing of the refused edit in the shared record.
    save("alice5");
    ASSERT_TRUE(pumpUntil([] { return !lastBalloonText().isEmpty(); }, 10000));
    EXPECT_EQ(lastBalloonText(), QString("您本月的3次用户名修改机会已用完"));
    EXPECT_EQ(ui->stackedWidget->currentIndex(), 1);
    EXPECT_EQ(CYnCurrentUser::instance().login()->username, L"alice4");
    EXPECT_EQ(card()->state().loginRecord->username, L"alice4");

    // The teacher's UID: letters send none, digits are sent, a known one
    // becomes read-only.
    auto lastUpdateBody = [&] {
        QString body;
        for (const auto& r : requests())
            if (r.toObject()["path"].toString() == "/v2/user/update") body = r.toObject()["body"].toString();
        return body;
    };
    struct TeacherCase
    {
        QString typed;
        bool sent;
        QString balloon;
    } teachers[] = {{"abc", false, ""}, {"12345", true, "班主任不存在"}, {"10002", true, ""}};
    for (const auto& t : teachers) {
        closeBalloons();
        ui->editButton->click();
        ui->writemyusername2->setText("alice4");
        ui->writemyteacher2->setText(t.typed);
        ui->saveButton->click();
        if (!t.balloon.isEmpty()) {
            EXPECT_TRUE(pumpUntil([&] { return lastBalloonText() == t.balloon; }, 10000))
                << t.typed.toStdString();
        } else {
            EXPECT_TRUE(pumpUntil([&] { return ui->stackedWidget->currentIndex() == 0; }, 10000));
        }
        EXPECT_EQ(lastUpdateBody().contains("invite_user_id=" + t.typed), t.sent)
            << lastUpdateBody().toStdString();
    }
    EXPECT_TRUE(pumpUntil([&] { return ui->readmyteacher2->text() == "bob"; }, 10000));
    ui->editButton->click();
    EXPECT_TRUE(ui->writemyteacher2->isReadOnly());
    EXPECT_EQ(ui->writemyteacher2->text(), QString("bob"));

    // A save of another user's record through the handle is refused.
    closeBalloons();
    auto forged = std::make_shared<_YnUserLogin>();
    forged->id = 10002;
    forged->username = L"mallory";
    dynamic_cast<IYnDataHandle*>(getHandle(eIdDataBase))->saveProfile(forged);
    EXPECT_TRUE(pumpUntil([] { return lastBalloonText() == "只能修改自己的资料"; }, 10000));
}

// A student saves a nickname or only the gender: the save goes through
// whether or not a head teacher is set, and the one refusal left is the
// service's for a head teacher id whose name nobody knows (the card then
// offers the id again, and the service has one already).
TEST_F(ProfileCardTest, EveryStudentSavesANicknameOrTheGender)
{
    struct Student
    {
        const wchar_t* account;
        const wchar_t* password;
        QString teacher;  // the name the card shows, empty when none is known
        QString refusal;  // the service's text, empty when the save goes through
        QString inviter;  // the invite_user_id sent, empty when none
    } students[] = {
        {L"alice", L"liveclass-demo", "", "", ""},
        {L"carol", L"carol-student", "bob", "", ""},
        {L"henry", L"carol-student", "", "班主任已经设置过了", "19999"},
    };
    auto lastUpdateBody = [&] {
        QString body;
        for (const auto& r : requests())
            if (r.toObject()["path"].toString() == "/v2/user/update") body = r.toObject()["body"].toString();
        return body;
    };
    bool first = true;
    for (const Student& student : students) {
        const std::string who = QString::fromWCharArray(student.account).toStdString();
        SCOPED_TRACE(who);
        if (!first) {
            delete card();
            stopClient();
            startClient();
        }
        first = false;
        ASSERT_TRUE(signIn(student.account, student.password)) << j.text();
        CYnDataForm::showDataForm(1, 0);
        CYnDataBaseFormUi* ui = card()->ui();
        ASSERT_TRUE(waitText(ui->readmyusername2, QString::fromWCharArray(student.account)));
        // Both the member view and the head teacher's record have come.
        ASSERT_TRUE(pumpUntil(
            [&] {
                // The member view's record replaces the held one the card
                // showed first.
                return card()->state().extendRecord != nullptr && card()->state().loginRecord &&
                       card()->state().loginRecord != CYnCurrentUser::instance().login();
            },
            10000));
        EXPECT_EQ(ui->readmyteacher2->text(), student.teacher);

        for (const char* change : {"nickname", "gender"}) {
            SCOPED_TRACE(change);
            closeBalloons();
            const size_t updates = [&] {
                size_t n = 0;
                for (const auto& r : requests())
                    if (r.toObject()["path"].toString() == "/v2/user/update") ++n;
                return n;
            }();
            ui->editButton->click();
            ASSERT_EQ(ui->stackedWidget->currentIndex(), 1);
            QString nick = ui->writemynick2->text();
            QString sex = ui->readmysex2->text();
            if (std::string(change) == "nickname") {
                nick = QStringLiteral("新马甲") + QString::fromWCharArray(student.account);
                ui->writemynick2->setText(nick);
            } else {
                QRadioButton* other = ui->manradio->isChecked() ? ui->womanradio : ui->manradio;
                other->setChecked(true);
                sex = other->text();
            }
            ui->saveButton->click();
            ASSERT_TRUE(pumpUntil(
                [&] {
                    size_t n = 0;
                    for (const auto& r : requests())
                        if (r.toObject()["path"].toString() == "/v2/user/update") ++n;
                    return n > updates;
                },
                10000));
            const QString body = lastUpdateBody();
            EXPECT_EQ(body.contains("invite_user_id"), !student.inviter.isEmpty()) << body.toStdString();
            if (!student.inviter.isEmpty()) {
                EXPECT_TRUE(body.contains("invite_user_id=" + student.inviter)) << body.toStdString();
            }
            if (student.refusal.isEmpty()) {
                ASSERT_TRUE(pumpUntil([&] { return ui->stackedWidget->currentIndex() == 0; }, 10000))
                    << lastBalloonText().toStdString();
                EXPECT_EQ(ui->readmynick2->text(), nick);
                EXPECT_EQ(ui->readmysex2->text(), sex);
                EXPECT_TRUE(lastBalloonText().isEmpty()) << lastBalloonText().toStdString();
            } else {
                ASSERT_TRUE(pumpUntil([] { return !lastBalloonText().isEmpty(); }, 10000));
                EXPECT_EQ(lastBalloonText(), student.refusal);
                EXPECT_EQ(ui->stackedWidget->currentIndex(), 1);
                ui->cancelButton->click();
            }
        }
    }
}

TEST_F(ProfileCardTest, RemarkCommitsRefusalsAndRestart)
{
    ASSERT_TRUE(signIn(L"alice", L"liveclass-demo")) << j.text();
    CYnDataForm::showDataForm(0, 10003);
    CYnDataBaseFormUi* ui = card()->ui();
    ASSERT_TRUE(waitText(ui->readmyusername2, "carol"));
    // A friend once the sign-in's friend lists are in.
    ASSERT_TRUE(pumpUntil([&] { return !ui->widgetremark->isHidden(); }, 20000));

    auto sentRemarks = [&] {
        QStringList out;
        for (const auto& e : imEvents(10001))
            if (e.toObject()["event"].toString() == "updateFriend")
                out << e.toObject()["args"].toObject()["remarkNick"].toString();
        return out;
    };
    auto edit = [&](const QString& text, int key) {
        ui->editremarkButton->click();
        EXPECT_EQ(ui->remarkstackedWidget->currentIndex(), 1);
        EXPECT_EQ(ui->remarklineEdit->selectedText(), ui->readmyremark2->text())
            << "starts with the shown remark";
        ui->remarklineEdit->setText(text);
        if (key) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(ui->remarklineEdit, &press);
        } else {
            QFocusEvent out(QEvent::FocusOut);
            QApplication::sendEvent(ui->remarklineEdit, &out);
        }
        EXPECT_EQ(ui->remarkstackedWidget->currentIndex(), 0);
    };
    struct Case
    {
        QString typed;
        int key;
        QStringList sent;
        QString shown;
    } cases[] = {
        {"Bobby", Qt::Key_Return, {"Bobby"}, "Bobby"},
        {"  Bobby  ", Qt::Key_Enter, {"Bobby"}, "Bobby"},
        {"Teacher", Qt::Key_Escape, {"Bobby", "Teacher"}, "Teacher"},
        {"Bob Li", 0, {"Bobby", "Teacher", "Bob Li"}, "Bob Li"},
        {"", Qt::Key_Return, {"Bobby", "Teacher", "Bob Li", ""}, ""},
    };
    for (const Case& c : cases) {
        edit(c.typed, c.key);
        EXPECT_EQ(ui->readmyremark2->text(), c.shown) << "shown at once";
        EXPECT_TRUE(pumpUntil([&] { return sentRemarks() == c.sent; }, 5000))
            << c.typed.toStdString() << ": " << sentRemarks().join('|').toStdString();
    }
    EXPECT_TRUE(ui->readmyremark2->isHidden()) << "an empty remark hides the label";
    pumpFor(300);

    edit("Bobby", Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return sentRemarks().size() == 5; }, 5000));
    pumpFor(300);
    armAck(10001, "updateFriend",
           QJsonObject{{"status", 1}, {"messages", "refused"}, {"data", QJsonObject{}}});
    edit("Nope", Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([] { return !lastBalloonText().isEmpty(); }, 10000));
    EXPECT_EQ(lastBalloonText(), QString("更改 [Nope] 昵称出错!"));
    EXPECT_EQ(ui->readmyremark2->text(), QString("Bobby")) << "the kept remark again";

    // The accepted remark is the service's: a new start shows it.
    delete card();
    stopClient();
    startClient();
    ASSERT_TRUE(signIn(L"alice", L"liveclass-demo")) << j.text();
    CYnDataForm::showDataForm(0, 10003);
    ASSERT_TRUE(waitText(card()->ui()->readmyusername2, "carol"));
    EXPECT_TRUE(waitText(card()->ui()->readmyremark2, "Bobby", 20000));
}

TEST_F(ProfileCardTest, SignatureOnlyForTheSignedInUser)
{
    ASSERT_TRUE(signIn(L"alice", L"liveclass-demo")) << j.text();
    CYnDataForm::showDataForm(1, 0);
    CYnDataBaseForm* form = card();
    CYnDataBaseFormUi* ui = form->ui();
    ASSERT_TRUE(waitText(ui->readmyusername2, "alice"));

    auto sign = [&](const QString& text) {
        ui->signaturelabel->startEdit();
        ui->signaturelabel->editor()->setText(text);
        ui->signaturelabel->onEditingFinished();
    };
    sign("好好学习");
    pumpFor(300);
    EXPECT_TRUE(lastImEvent(10001, "updateProfile").isEmpty()) << "the stored signature sends nothing";
    sign("天天向上");
    EXPECT_EQ(ui->signaturelabel->text(), QString("天天向上"));
    ASSERT_TRUE(
        pumpUntil([&] { return lastImEvent(10001, "updateProfile")["signature"] == "天天向上"; }, 5000));
    pumpFor(300);

    armAck(10001, "updateProfile", QJsonObject{{"status", 1}, {"messages", "no"}, {"data", QJsonObject{}}});
    sign("被拒绝的签名");
    ASSERT_TRUE(pumpUntil([] { return !lastBalloonText().isEmpty(); }, 10000));
    EXPECT_EQ(lastBalloonText(), QString("更新个性签名失败!"));
    EXPECT_NE(ui->signaturelabel->text(), QString("被拒绝的签名")) << "the stored signature again";

    // Cancel puts the shown record's signature back; another user's card
    // takes no signature answer.
    ui->editButton->click();
    ui->cancelButton->click();
    EXPECT_FALSE(ui->signaturelabel->text().isEmpty());
    CYnDataForm::showDataForm(0, 10002);
    ASSERT_TRUE(waitText(ui->readmyusername2, "bob"));
    const QString bobs = ui->signaturelabel->text();
    form->setSignature(CYnCurrentUser::instance().userId(), L"mine");
    form->onSignatureFailed(CYnCurrentUser::instance().userId(), L"mine");
    EXPECT_EQ(ui->signaturelabel->text(), bobs);
}

}  // namespace
