// The forced-offline notice (restart through a recording stub in a temporary
// program layout) and the two verification prompts.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "MainTestUtil.h"
#include "ProgramLayout.h"
#include "TrayTestUtil.h"
#include "YnFakeForms.h"
#include "YnFormRegistry.h"
#include "YnLabel.h"
#include "YnMessageBox.h"
#include "YnOfflineForm.h"
#include "YnVerifyForm.h"

using namespace maintest;

namespace {

// Objects released with deleteLater() go only when their deferred-delete event is delivered, which
// a test body without a running event loop has to force. The short pump afterwards lets remaining
// events run. Call it before checking that a QPointer has become null.
void deliverDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    lctest::pumpFor(10);
}

// The journal is declared before the tray that writes to it, so it is built first and destroyed
// last. The login handle is registered by address and is taken out again before the fixture's
// members go.
class OfflineNoticeTest : public ::testing::Test
{
protected:
    void SetUp() override { registerHandle(eIdLogin, &login); }
    void TearDown() override { unregisterHandle(eIdLogin); }

    lctest::Journal journal;
    lctest::FakeTray tray{journal};
    FakeLoginHandle login;
};

// The close button is the same as "确定": the client starts again with exactly
// "slient", the notice goes, and the tray is asked to exit.
TEST_F(OfflineNoticeTest, ConfirmAndCloseRestartThenQuit)
{
    for (const char* button : {"buttonOk", "buttonClose"}) {
        SCOPED_TRACE(button);
        // Both passes share the fixture's journal, so the first button's line must not remain for
        // the second.
        journal.clear();
        // A new layout for each button, so the record read below can only come from this pass.
        traytest::ProgramLayout layout;
        ASSERT_TRUE(layout.install(layout.client()));
        // The notice deletes itself, so it is held by a QPointer, which turns null instead of
        // dangling.
        QPointer<CYnOfflineForm> notice = CYnOfflineForm::showNotice();
        ASSERT_TRUE(notice);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_FALSE(notice->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(notice->size(), QSize(352, 212));
        notice->findChild<QPushButton*>(button)->click();
        // Checked straight after click(), before events are pumped: the exit request is made
        // within the click itself.
        EXPECT_EQ(journal.lines(), std::vector<std::string>{"tray.doAction(2)"});
        const QStringList record = traytest::ProgramLayout::record(layout.client());
        // The whole list is compared, so an extra argument or an additional entry would fail as
        // well.
        EXPECT_EQ(record, (QStringList{"1", "slient", "fds:0,1,2"}));
        deliverDeletes();
        EXPECT_TRUE(notice.isNull());
    }
}

TEST_F(OfflineNoticeTest, ChangePasswordKeepsTheNoticeOpen)
{
    QPointer<CYnOfflineForm> notice = CYnOfflineForm::showNotice();
    QPushButton* modify = notice->ui()->buttonModify;
    // The second click shows that the button still works after the first; the two requests appear
    // below as {4, 4}.
    modify->click();
    modify->click();
    deliverDeletes();
    ASSERT_FALSE(notice.isNull());
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(login.actions, (std::vector<int>{4, 4}));
    EXPECT_TRUE(journal.lines().empty());
    EXPECT_EQ(notice->ui()->labelTip->text(), QString("您的账号已经在另外一个地方登录，您已经被迫下线。"));
    // This path never closes the notice, so the test has to delete it.
    delete notice;
}

TEST_F(OfflineNoticeTest, AFailedRestartIsToldBeforeTheQuit)
{
    traytest::ProgramLayout layout;  // no client installed
    // Starts at -1 so that a tray that was never asked differs from one asked before a message was
    // shown, which would give 0.
    int messagesWhenQuit = -1;
    // Closes the message box as it appears. The box is modal, so without an answer click() below
    // would not return.
    traytest::ModalAnswerer<CYnMessageBox> answer([](CYnMessageBox* box) { box->close(); });
    QPointer<CYnOfflineForm> notice = CYnOfflineForm::showNotice();
    // Built after the fixture's tray, it looks at the state at the moment of the exit request,
    // which the journal alone could not show. The hook runs first, then the base class writes the
    // usual line.
    struct QuitProbe : public lctest::FakeTray
    {
        using lctest::FakeTray::FakeTray;
        std::function<void()> onAction;
        void doAction(int action) override
        {
            if (onAction) onAction();
            lctest::FakeTray::doAction(action);
        }
    } probe(journal);
    probe.onAction = [&] { messagesWhenQuit = answer.count(); };
    notice->ui()->buttonOk->click();
    EXPECT_EQ(messagesWhenQuit, 1);
    // The probe and the fixture's tray write to the same journal, so a count of 1 means the
    // request reached one of them, once.
    EXPECT_EQ(journal.count("tray.doAction(2)"), 1);
    deliverDeletes();
    EXPECT_TRUE(notice.isNull());
}

// Needs two handles: the login handle records whether the sign-in goes on, the main handle which
// pages and checks were asked for.
class VerifyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerHandle(eIdLogin, &login);
        registerHandle(eIdMain, &main);
    }
    void TearDown() override
    {
        unregisterHandle(eIdLogin);
        unregisterHandle(eIdMain);
    }
    FakeLoginHandle login;
    FakeMainHandle main;
};

// Every way the window closes lets the sign-in go on exactly once and deletes
// the window; only "立即认证" opens the verification page.
TEST_F(VerifyTest, EveryClosePathContinuesOnceAndDeletes)
{
    struct Case
    {
        const char* what;
        std::function<void(CYnVerifyForm*)> close;
        // How often the verification page is expected to open, 0 or 1.
        int pages;
    };
    const Case cases[] = {
        {"close button", [](CYnVerifyForm* f) { f->closeButton()->click(); }, 0},
        {"later", [](CYnVerifyForm* f) { f->laterButton()->click(); }, 0},
        {"verify now", [](CYnVerifyForm* f) { f->verifyButton()->click(); }, 1},
        {"the system's close", [](CYnVerifyForm* f) { f->close(); }, 0},
        {"closed twice",
         [](CYnVerifyForm* f) {
             // Sends the close event directly and then calls close(), so the form meets two closes
             // before its deletion is delivered. The continuation must still come once.
             QCloseEvent ev;
             QApplication::sendEvent(f, &ev);
             f->close();
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The handles live as long as the fixture, so the previous case's entries are dropped
        // first.
        login.actions.clear();
        main.urls.clear();
        QPointer<CYnVerifyForm> form = CYnVerifyForm::showVerifyForm();
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->size(), QSize(512, 332));
        EXPECT_EQ(form->windowType(), Qt::Tool);
        c.close(form);
        deliverDeletes();
        EXPECT_TRUE(form.isNull());
        EXPECT_EQ(login.actions, std::vector<int>{6});
        // The parentheses matter: this is a vector of c.pages elements of value 1, so 0 gives an
        // empty list and 1 gives {1}. Braces would make a list of two numbers.
        EXPECT_EQ(main.urls, std::vector<int>(c.pages, 1));
    }
}

TEST_F(VerifyTest, TwoSignInsShowTwoWindows)
{
    QPointer<CYnVerifyForm> first = CYnVerifyForm::showVerifyForm();
    QPointer<CYnVerifyForm> second = CYnVerifyForm::showVerifyForm();
    EXPECT_NE(first.data(), second.data());
    // The newer sign-in's prompt closes the older one, which lets nothing go
    // on: its sign-in has ended.
    deliverDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second && second->isVisible());
    EXPECT_TRUE(login.actions.empty());
    delete second;
    EXPECT_TRUE(login.actions.empty());  // destroyed, not closed: nothing continues
}

// The tray's action 10 (the sign-in ended): every open prompt closes, and
// none of them continues a sign-in; a later close finds nothing.
TEST_F(VerifyTest, ClosedWhenItsSignInEndedWithoutContinuing)
{
    QPointer<CYnVerifyForm> form = CYnVerifyForm::showVerifyForm();
    ASSERT_TRUE(form);
    CYnVerifyForm::closeOpenForms();
    // Accepts a form that is already deleted as well as one that is only hidden; the deletion
    // itself is checked after the pump.
    EXPECT_FALSE(form && form->isVisible());
    deliverDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(login.actions.empty());
    CYnVerifyForm::closeOpenForms();  // nothing open: nothing happens
    EXPECT_TRUE(login.actions.empty());
}

TEST_F(VerifyTest, BarLinkTogglesAndResets)
{
    QWidget panel;
    CYnVerifyPop bar(&panel);
    // With a parent the bar is an embedded widget, unlike the prompt above, which is a window of
    // its own.
    EXPECT_FALSE(bar.isWindow());
    EXPECT_EQ(bar.link()->fullText(), QString("立即认证"));
    QTest::mouseClick(bar.link(), Qt::LeftButton);
    EXPECT_EQ(bar.link()->fullText(), QString("若已完成认证，点击继续"));
    QTest::mouseClick(bar.link(), Qt::LeftButton);
    EXPECT_EQ(bar.link()->fullText(), QString("立即认证"));
    // Both clicks ask for a check, the one that sets the "continue" text and the one that sets it
    // back.
    EXPECT_EQ(main.checks, (std::vector<int>{1, 1}));
    // Two clicks have brought the text back to the start, so this third one leaves the "continue"
    // text for reset() to undo. The second reset() shows that it does not toggle.
    bar.clickLink();
    bar.reset();
    EXPECT_EQ(bar.link()->fullText(), QString("立即认证"));
    bar.reset();
    EXPECT_EQ(bar.link()->fullText(), QString("立即认证"));
}

}  // namespace
