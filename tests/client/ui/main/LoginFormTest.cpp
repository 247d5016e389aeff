// The login window on the offscreen platform, with a recording login handle
// and remembered accounts in a real ynUser table.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include "MainTestUtil.h"
#include "YnDbPeers.h"
#include "YnFormRegistry.h"
#include "YnLoginControls.h"
#include "YnLoginForm.h"
#include "YnLoginFormUi.h"
#include "YnMainOpeners.h"
#include "YnSystemTray.h"
#include "YnTrayDesktop.h"

using namespace maintest;

namespace {

// Replaces the real desktop so that the tests do not depend on the machine's tray or screen. A
// test may flip `tray` between windows; the cursor, icon and screen answers stay fixed.
struct Desktop : public IYnTrayDesktop
{
    bool tray = true;
    QPoint cursorPos() override { return QPoint(-1, -1); }
    QRect iconGeometry(const QSystemTrayIcon*) override { return QRect(); }
    QRect availableGeometry(const QRect&) override { return QRect(0, 0, 800, 600); }
    bool isTrayAvailable() override { return tray; }
};

// SetUp prepares the surroundings but builds no window: each test calls open() itself, so it can
// first change what the window reads while it is built, such as `desktop->tray`. The window then
// finds its handle, openers and accounts in place.
class LoginFormTest : public ::testing::Test
{
protected:
    // The desktop, the handle and the openers go in before any form exists; opening the form first
    // would leave it to whatever was registered before.
    void SetUp() override
    {
        desktop = std::make_shared<Desktop>();
        ynSetTrayDesktop(desktop);
        registerHandle(eIdLogin, &handle);
        YnLoginOpeners openers;
        openers.findUser = [](const std::wstring& name) { return CYnDbMgr::instance().getUserByName(name); };
        // Records the address asked for and returns no picture, so nothing is downloaded and a
        // test can check whose avatar was wanted.
        openers.loadImage = [this](const std::wstring& url) -> std::shared_ptr<_YnImg> {
            images.push_back(url);
            return nullptr;
        };
        openers.createMainForm = [this] { ++mainForms; };
        ynSetLoginOpeners(openers);
        // The two flags are remember, then auto-login. The rows cover both on, remember alone and
        // both off. "alice" and "alina" share the prefix "ali", which lets the typing test tell a
        // prefix from a whole name.
        accounts.add(1, L"alice", L"secret-a", true, true, L"http://img/alice.png");
        accounts.add(2, L"alina", L"secret-b", true, false);
        accounts.add(3, L"bob", L"not-kept", false, false);
    }

    // The form goes while its handle, openers and desktop are still there. A test that deleted its
    // form itself must have set `form` to null, or it would be deleted twice here; deleting null
    // does nothing, and the same holds for a tray that is already gone.
    void TearDown() override
    {
        closeBalloons();
        delete form;
        delete dynamic_cast<CYnSystemTray*>(getForm(eIdTray));
        unregisterHandle(eIdLogin);
        ynClearLoginOpeners();
        ynSetTrayDesktop(nullptr);
    }

    // Overwrites `form` without deleting the one before, so a test that opens several windows in
    // turn must delete the form and its tray between them.
    CYnLoginForm* open()
    {
        form = new CYnLoginForm;
        ui = form->ui();
        return form;
    }
    // Hands the form its account names directly. The first name becomes the current one, and if
    // its account has auto-login the one-second wait starts here.
    void list(const std::vector<std::wstring>& names)
    {
        form->setAccountList(std::make_shared<std::vector<std::wstring>>(names));
    }
    void type(QWidget* w, const QString& text) { QTest::keyClicks(w, text); }

    // Shared with the tray code; the fixture keeps its own pointer so that it can change `tray`
    // later.
    std::shared_ptr<Desktop> desktop;
    FakeLoginHandle handle;
    Accounts accounts;
    std::vector<std::wstring> images;
    // Counts the calls to createMainForm; no main window is built in these tests.
    int mainForms = 0;
    CYnLoginForm* form = nullptr;
    CYnLoginFormUi* ui = nullptr;
};

TEST_F(LoginFormTest, RegistersShowsAndCreatesTheTray)
{
    open();
    EXPECT_EQ(getForm(eIdLogin), static_cast<CYnObjectUi*>(form));
    EXPECT_EQ(getHandle(eIdLogin), static_cast<CYnObjectHandle*>(&handle));
    EXPECT_NE(dynamic_cast<CYnSystemTray*>(getForm(eIdTray)), nullptr);
    EXPECT_TRUE(form->isVisible());
    // A tool window because the desktop reports a tray by default; the minimise test covers the
    // case without one.
    EXPECT_EQ(form->windowType(), Qt::Tool);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    // The outer size is the 320 by 460 panel plus a 16-pixel margin on each side: 320 + 32 = 352
    // and 460 + 32 = 492.
    EXPECT_EQ(form->size(), QSize(352, 492));
    EXPECT_EQ(ui->widgetMain->geometry(), QRect(16, 16, 320, 460));
    EXPECT_EQ(ui->labelAvatar->size(), QSize(100, 100));
    EXPECT_EQ(ui->comboboxName->size(), QSize(240, 25));
    EXPECT_EQ(ui->editPass->size(), QSize(240, 25));
    EXPECT_EQ(ui->buttonLogin->size(), QSize(240, 36));
    EXPECT_EQ(ui->editPass->echoMode(), QLineEdit::Password);
    EXPECT_EQ(ui->comboboxName->maxVisibleItems(), 4);
    EXPECT_EQ(ui->stackedWidget->currentIndex(), 0);
    EXPECT_FALSE(ui->labelAvatar->pixmap(Qt::ReturnByValue).isNull());
    // A screenshot for a person to look at.
    const QString shot = lctest::binaryDir() + "/test-shots/login-window.png";
    // Saving does not create missing folders, so the folder has to be there first.
    QDir().mkpath(lctest::binaryDir() + "/test-shots");
    EXPECT_TRUE(form->grab().save(shot));
}

TEST_F(LoginFormTest, BoxCoupling)
{
    open();
    struct Case
    {
        bool remember, autoLogin;
        const char* click;  // "remember" or "auto"
        bool rememberAfter, autoAfter;
    };
    const Case cases[] = {
        {false, false, "auto", true, true},       // auto on turns remember on
        {true, true, "remember", false, false},   // remember off turns auto off
        {false, false, "remember", true, false},  // remember on leaves auto
        {true, true, "auto", true, false},        // auto off leaves remember
    };
    for (const Case& c : cases) {
        // Both boxes are set afresh for each case, so no case builds on the result of the one
        // before.
        ui->checkboxRemmber->setChecked(c.remember);
        ui->checkboxAutoLogin->setChecked(c.autoLogin);
        // The click is placed near the left edge, on the box itself. Without a position QTest
        // clicks the middle of the widget, which can lie outside the part of a check box that
        // answers the mouse.
        QTest::mouseClick(std::string(c.click) == "auto" ? ui->checkboxAutoLogin : ui->checkboxRemmber,
                          Qt::LeftButton, Qt::NoModifier, QPoint(7, 7));
        EXPECT_EQ(ui->checkboxRemmber->isChecked(), c.rememberAfter) << c.click;
        EXPECT_EQ(ui->checkboxAutoLogin->isChecked(), c.autoAfter) << c.click;
    }
}

TEST_F(LoginFormTest, RememberedAutoLoginFiresOnceAfterASecond)
{
    open();
    // Started before the list is handed over, so the measured time includes the whole wait and
    // cannot come out shorter than it.
    QElapsedTimer sinceListed;
    sinceListed.start();
    list({L"alice", L"alina", L"bob"});
    EXPECT_EQ(ui->comboboxName->count(), 3);
    EXPECT_EQ(ui->comboboxName->currentText(), QString("alice"));
    EXPECT_EQ(ui->editPass->text(), QString("secret-a"));
    EXPECT_TRUE(ui->checkboxRemmber->isChecked());
    EXPECT_TRUE(ui->checkboxAutoLogin->isChecked());
    ASSERT_FALSE(images.empty());
    // Only the avatar of the account picked from the list may be asked for, however many times.
    for (const std::wstring& url : images) EXPECT_EQ(url, L"http://img/alice.png");
    ASSERT_TRUE(form->isAutoLoginPending());
    // Not before the second is over (a coarse timer may fire 5 % early); a
    // busy machine can only make it later.
    ASSERT_TRUE(lctest::pumpUntil([this] { return !handle.logins.empty(); }, 10000));
    // One second less 5 % is 950 ms; 940 leaves another 10 ms of room.
    EXPECT_GE(sinceListed.elapsed(), Q_INT64_C(940));
    // Longer than the wait itself, so a timer that repeated would have fired again by now.
    lctest::pumpFor(1200);  // no second one
    ASSERT_EQ(handle.logins.size(), 1u);
    EXPECT_EQ(handle.logins[0].account, L"alice");
    EXPECT_EQ(handle.logins[0].password, L"secret-a");
    EXPECT_TRUE(handle.logins[0].remember);
    EXPECT_TRUE(handle.logins[0].autoLogin);
    EXPECT_FALSE(form->isAutoLoginPending());
}

// Whatever the user touches first within the second cancels the auto-login,
// except the remember box.
TEST_F(LoginFormTest, WhatCancelsAutoLogin)
{
    // `touch` is given the controls as an argument because every case opens a new window; a
    // pointer captured when the table is built would belong to no window yet.
    struct Case
    {
        const char* what;
        std::function<void(CYnLoginFormUi*)> touch;
        bool cancels;
    };
    const Case cases[] = {
        {"a character in the account", [](CYnLoginFormUi* u) { QTest::keyClicks(u->comboboxName, "x"); },
         true},
        {"editing the password", [](CYnLoginFormUi* u) { QTest::keyClicks(u->editPass, "x"); }, true},
        {"the auto-login box",
         [](CYnLoginFormUi* u) { QTest::mouseClick(u->checkboxAutoLogin, Qt::LeftButton, {}, QPoint(7, 7)); },
         true},
        {"the cancel button", [](CYnLoginFormUi* u) { u->buttonCancel->click(); }, true},
        {"the remember box",
         [](CYnLoginFormUi* u) { QTest::mouseClick(u->checkboxRemmber, Qt::LeftButton, {}, QPoint(7, 7)); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        list({L"alice"});
        ASSERT_TRUE(form->isAutoLoginPending());
        c.touch(ui);
        // Checked straight after the touch, before any waiting: the cancelling has to happen at
        // once, not when the timer runs out.
        EXPECT_EQ(form->isAutoLoginPending(), !c.cancels);
        // Cancelled: nothing comes once the second is over; otherwise the
        // one sign-in comes, however late a busy machine runs its timer.
        if (c.cancels)
            lctest::pumpFor(1300);
        else
            EXPECT_TRUE(lctest::pumpUntil([this] { return !handle.logins.empty(); }, 10000));
        EXPECT_EQ(handle.logins.size(), c.cancels ? 0u : 1u);
        // The handle outlives the window, so its record is emptied for the next case. The form and
        // the tray go too, and `form` is set to null so that TearDown does not delete it again.
        handle.logins.clear();
        delete form;
        form = nullptr;
        delete dynamic_cast<CYnSystemTray*>(getForm(eIdTray));
    }
}

TEST_F(LoginFormTest, TypingFillsRememberedAccountsAndPrefixesClear)
{
    open();
    // "alin" is only the start of "alina", so nothing is filled in. The next "a" completes the
    // name and brings its password and boxes; the backspace after that must take them away again.
    type(ui->comboboxName, "alin");
    EXPECT_TRUE(ui->editPass->text().isEmpty());
    EXPECT_FALSE(ui->checkboxRemmber->isChecked());
    type(ui->comboboxName, "a");
    EXPECT_EQ(ui->editPass->text(), QString("secret-b"));
    EXPECT_TRUE(ui->checkboxRemmber->isChecked());
    EXPECT_FALSE(ui->checkboxAutoLogin->isChecked());
    EXPECT_FALSE(form->isAutoLoginPending());  // only the list may auto-login
    QTest::keyClick(ui->comboboxName, Qt::Key_Backspace);
    EXPECT_TRUE(ui->editPass->text().isEmpty());
    EXPECT_FALSE(ui->checkboxRemmber->isChecked());
    // A row whose remember box is off holds no password and fills none.
    ui->comboboxName->setEditText("bob");
    EXPECT_TRUE(ui->editPass->text().isEmpty());
    // Floating captions.
    EXPECT_EQ(ui->labelName->text(), QString("Enter Your Account,Please!"));
    // The caption over the account box is there while the box holds text and goes when it is
    // emptied.
    ui->comboboxName->setEditText("");
    EXPECT_TRUE(ui->labelName->text().isEmpty());
}

TEST_F(LoginFormTest, DeletingARowTellsTheHandleAndDropsItFromTheList)
{
    open();
    list({L"alice", L"alina", L"bob"});
    auto* delegate = static_cast<CYnLoginNameItemDelegate*>(ui->comboboxName->itemDelegate());
    // Emits the delegate's signal directly in place of opening the popup and clicking its button.
    // Row 1 is "alina"; once it is gone "bob" moves up from row 2 to row 1.
    emit delegate->signalDeleteItem(ui->comboboxName->model()->index(1, 0));
    EXPECT_EQ(handle.changed, std::vector<std::wstring>{L"alina"});
    ASSERT_EQ(ui->comboboxName->count(), 2);
    EXPECT_EQ(ui->comboboxName->itemText(1), QString("bob"));
    // Only the list shown: the account stays remembered.
    EXPECT_TRUE(CYnDbMgr::instance().getUserByName(L"alina"));
}

TEST_F(LoginFormTest, SubmitTrimsAndRefusesBlanks)
{
    open();
    // Blanks are cut from both ends before the check for emptiness, so "   " is refused just as ""
    // is. Blanks inside stay: " p w  " is sent as "p w".
    struct Case
    {
        const char* account;
        const char* password;
        const char* balloon;  // empty: sent
        const wchar_t* sentAccount;
        const wchar_t* sentPassword;
    };
    const Case cases[] = {
        {"", "pw", "Enter Your Account,Try Again!", L"", L""},
        {"   ", "pw", "Enter Your Account,Try Again!", L"", L""},
        {"carl", "", "Enter Passowrd,Try Again!", L"", L""},
        {"carl", "    ", "Enter Passowrd,Try Again!", L"", L""},
        {"  carl ", " p w  ", "", L"carl", L"p w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.account) + "/" + c.password);
        // Closes the balloon of the previous case, whose text could be the same and would let a
        // refusal without a balloon pass.
        closeBalloons();
        handle.logins.clear();
        ui->comboboxName->setEditText(c.account);
        ui->editPass->setText(c.password);
        ui->buttonLogin->click();
        if (*c.balloon) {
            EXPECT_TRUE(handle.logins.empty());
            EXPECT_EQ(lastBalloonText(), QString(c.balloon));
        } else {
            ASSERT_EQ(handle.logins.size(), 1u);
            EXPECT_EQ(handle.logins[0].account, c.sentAccount);
            EXPECT_EQ(handle.logins[0].password, c.sentPassword);
        }
    }
}

TEST_F(LoginFormTest, ReturnKeys)
{
    open();
    form->activateWindow();
    ui->comboboxName->setEditText("carl");
    ui->comboboxName->setFocus();
    // With the password still empty, Return in the account box moves on to the password and sends
    // nothing.
    QTest::keyClick(ui->comboboxName, Qt::Key_Return);
    EXPECT_TRUE(handle.logins.empty());
    // Asks the form for its own focus child, which Qt keeps even where the platform does not make
    // the window active.
    EXPECT_EQ(form->focusWidget(), ui->editPass);
    ui->editPass->setText("pw");
    // Enter, the keypad's key, must submit as Return does.
    QTest::keyClick(ui->editPass, Qt::Key_Enter);
    ASSERT_EQ(handle.logins.size(), 1u);
    EXPECT_EQ(ui->editPass->text(), QString("pw"));     // Return types nothing
    QTest::keyClick(ui->comboboxName, Qt::Key_Return);  // password filled: submits
    EXPECT_EQ(handle.logins.size(), 2u);
}

TEST_F(LoginFormTest, HandleResultsAndButtons)
{
    open();
    form->doAction(1);
    EXPECT_EQ(ui->stackedWidget->currentIndex(), 1);
    EXPECT_TRUE(ui->widgetLogining->isRunning());
    EXPECT_EQ(ui->labelLogingImage->movie()->state(), QMovie::Running);

    ui->comboboxName->setEditText("carl");
    ui->editPass->setText("pw");
    // Key 2 carries the text of a refusal: the form tells the handle to cancel (action 2), goes
    // back to the input page and shows the text in a balloon.
    form->setStringValue(2, L"<b>用户名或密码错误</b>");
    EXPECT_EQ(handle.actions, std::vector<int>{2});  // the sign-in is cancelled
    EXPECT_EQ(ui->stackedWidget->currentIndex(), 0);
    EXPECT_FALSE(ui->widgetLogining->isRunning());
    EXPECT_EQ(lastBalloonText(), QString("<b>用户名或密码错误</b>"));
    // Balloons are top-level windows, so they are found among the application's. Plain text makes
    // the tags in the message show as typed; with Qt's automatic format they would be taken as
    // markup.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* tip = qobject_cast<CYnBalloonTip*>(w)) {
            EXPECT_EQ(tip->textLabel()->textFormat(), Qt::PlainText);
        }
    EXPECT_EQ(ui->comboboxName->currentText(), QString("carl"));  // fields kept
    EXPECT_EQ(ui->editPass->text(), QString("pw"));

    // Drops the 2 recorded above, so that the list below holds just the three clicks in order:
    // close sends 1, the password box's button 3 and register 5.
    handle.actions.clear();
    ui->buttonClose->click();
    ui->editPass->button()->click();
    ui->buttonRegAccount->click();
    EXPECT_EQ(handle.actions, (std::vector<int>{1, 3, 5}));

    // Signed in: the busy page is left turning as the main window replaces
    // this one, and nothing of it may go on moving in the hidden window.
    form->doAction(1);
    // Action 4 hides this window and asks for the main one through the opener, while the busy page
    // from action 1 is still showing.
    form->doAction(4);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(mainForms, 1);
    EXPECT_FALSE(ui->widgetLogining->isRunning());
    EXPECT_NE(ui->labelLogingImage->movie()->state(), QMovie::Running);
    form->showForm();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isFormVisible());
    form->hideForm();
    EXPECT_FALSE(form->isFormVisible());
}

TEST_F(LoginFormTest, AvatarFromKeyThreeFallsBackToTheDefault)
{
    open();
    // Taken before any avatar is set, so this is the default picture the last line compares with.
    const QImage before = ui->labelAvatar->pixmap(Qt::ReturnByValue).toImage();
    QTemporaryDir dir;
    const QString path = dir.path() + "/face.png";
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(QColor(230, 30, 30));
    ASSERT_TRUE(red.save(path));
    form->setStringValue(3, path.toStdWString());
    const QImage shown = ui->labelAvatar->pixmap(Qt::ReturnByValue).toImage();
    // The middle of the 100 by 100 avatar, well away from its edges, has to show the file's red of
    // 230.
    EXPECT_EQ(QColor(shown.pixel(50, 50)).red(), 230);
    // A file that cannot be loaded must bring the default back, not leave the red picture
    // standing.
    form->setStringValue(3, L"/no/such/file.png");
    EXPECT_EQ(ui->labelAvatar->pixmap(Qt::ReturnByValue).toImage(), before);
}

TEST_F(LoginFormTest, MinimiseHidesOnlyWhenATrayCanBringItBack)
{
    for (bool tray : {true, false}) {
        SCOPED_TRACE(tray);
        // Set before open(), since the window takes its type while it is built: a tool window with
        // a tray, an ordinary one without.
        desktop->tray = tray;
        open();
        EXPECT_EQ(form->windowType() == Qt::Tool, tray);
        ui->buttonMin->click();
        lctest::pumpFor(20);
        if (tray) {
            EXPECT_FALSE(form->isVisible());
        } else {
            // Qt still counts a minimised window as visible, so the two checks together tell
            // minimised from hidden.
            EXPECT_TRUE(form->isVisible());
            EXPECT_TRUE(form->isMinimized());
        }
        delete form;
        form = nullptr;
        delete dynamic_cast<CYnSystemTray*>(getForm(eIdTray));
    }
}

TEST(LoginControls, DelegateStatesFollowTheMouse)
{
    CYnLoginNameItemDelegate delegate;
    QStandardItemModel model;
    model.appendRow(new QStandardItem("alice"));
    model.appendRow(new QStandardItem("bob"));
    QStyleOptionViewItem option;
    // The second row of a list whose rows are 28 high, matching the index of "bob" used below.
    option.rect = QRect(0, 28, 240, 28);
    const QRect band = CYnLoginNameItemDelegate::buttonRect(option.rect);
    // The delete button's band is as high as the row and covers x from 218 to 234, which leaves 5
    // pixels to the row's right edge at 240.
    EXPECT_EQ(band, QRect(218, 28, 17, 28));
    EXPECT_EQ(delegate.sizeHint(option, model.index(0, 0)), QSize(240, 28));
    QSignalSpy deleted(&delegate, &CYnLoginNameItemDelegate::signalDeleteItem);
    // State 0 is the mouse off the button, 1 over it and 2 pressed. `deletes` is the running
    // total: the press at x 226 makes it 1, the release adds nothing, the press at 100 misses the
    // band, and the press at 218, the band's first column, makes it 2.
    struct Case
    {
        QEvent::Type type;
        QPoint pos;
        int state;
        int deletes;
    };
    const Case cases[] = {
        {QEvent::MouseMove, QPoint(226, 40), 1, 0},
        {QEvent::MouseButtonPress, QPoint(226, 40), 2, 1},
        {QEvent::MouseButtonRelease, QPoint(226, 40), 1, 1},
        {QEvent::MouseMove, QPoint(100, 40), 0, 1},
        {QEvent::MouseButtonPress, QPoint(100, 40), 0, 1},
        {QEvent::MouseButtonPress, QPoint(218, 30), 2, 2},
    };
    const QModelIndex index = model.index(1, 0);
    for (const Case& c : cases) {
        QMouseEvent ev(c.type, c.pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // Called through the base class, where editorEvent is public whatever access the derived
        // delegate gives it.
        QAbstractItemDelegate* base = &delegate;
        EXPECT_TRUE(base->editorEvent(&ev, &model, option, index));
        EXPECT_EQ(delegate.buttonState(), c.state) << c.pos.x();
        EXPECT_EQ(deleted.count(), c.deletes);
        EXPECT_EQ(delegate.touchedIndex(), index);
    }
    ASSERT_FALSE(deleted.isEmpty());
    EXPECT_EQ(deleted.last().at(0).toModelIndex(), index);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QAbstractItemDelegate* base = &delegate;
    // Mouse events are taken even off the button, but a key is left for the view to handle.
    EXPECT_FALSE(base->editorEvent(&key, &model, option, index));
}

TEST(LoginControls, PasswordEditAndAnimation)
{
    CYnLoginControlPassowrdEdit edit;
    QSignalSpy returns(&edit, &CYnLoginControlPassowrdEdit::signalReturnClick);
    QSignalSpy buttons(&edit, &CYnLoginControlPassowrdEdit::signalButtonClick);
    QTest::keyClicks(&edit, "ab");
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClick(&edit, Qt::Key_Enter);
    // Both keys send the signal and neither adds to the text.
    EXPECT_EQ(edit.text(), QString("ab"));
    EXPECT_EQ(returns.count(), 2);
    edit.button()->click();
    EXPECT_EQ(buttons.count(), 1);
    EXPECT_EQ(edit.button()->width(), 55);

    CYnLoginControlLoging panel;
    ASSERT_EQ(panel.frames().size(), 71u);
    for (const QPixmap& frame : panel.frames()) EXPECT_EQ(frame.size(), QSize(320, 460));
    EXPECT_EQ(panel.currentFrame(), 1);
    // Frames are counted from 1, so 70 steps lead from 1 to the last, 71, and one more wraps round
    // to 1.
    for (int i = 0; i < 70; ++i) panel.nextFrame();
    EXPECT_EQ(panel.currentFrame(), 71);
    panel.nextFrame();
    EXPECT_EQ(panel.currentFrame(), 1);  // wraps
    // Moves on to frame 2, so that the final check for frame 1 shows a real reset and not a
    // counter that was there already.
    panel.nextFrame();
    panel.start();
    EXPECT_TRUE(panel.isRunning());
    panel.stop();
    EXPECT_FALSE(panel.isRunning());
    EXPECT_EQ(panel.currentFrame(), 1);
}

}  // namespace
