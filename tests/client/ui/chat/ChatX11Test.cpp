// The chat window on a real X server (Xvfb with openbox): closed by the
// window manager (Alt+F4, the key openbox binds to its close), it closes
// every conversation as its own close button does, asking first when there
// are several; a later opening shows no old conversation. The program's own
// closeForm only hides it. Its notice bubble keeps its whole text inside its
// shape. The binary starts its own X server and window
// manager; where they cannot be started it says why and skips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QRegion>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

#include "ChatTestUtil.h"
#include "SpawnedPrograms.h"
#include "TestEnv.h"
#include "X11Desktop.h"
#include "YnBalloonTip.h"
#include "YnChatForm.h"
#include "YnChatWindowLeftWidget.h"
#include "YnChatWindowPrivate.h"
#include "YnResourceLoader.h"
#include "YnUiUtils.h"
#include "YnWindowPlacement.h"

using namespace chattest;

namespace {

std::string g_skip;  // why the X tests cannot run, empty when they can
lctest::SpawnedPrograms g_programs;

SharedYnImUserMsgPtr update(const SharedIYnDialogPtr& dialog)
{
    auto u = std::make_shared<_YnImUserMsg>();
    u->dialog = dialog;
    u->activate = true;
    return u;
}

class ChatX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!g_skip.empty()) GTEST_SKIP() << g_skip;
        form = new CYnChatForm(nullptr);
        body = form->body();
        env.contacts[7] = a;
        env.contacts[8] = b;
        env.contacts[9] = c;
    }
    void TearDown() override
    {
        delete form;
        lctest::pumpFor(10);
    }

    // Brings the window up and active, then presses Alt+F4 as a user does:
    // the key goes to the window manager, which asks the window it has
    // focused to close. So the key waits until the manager names this
    // window active: Qt may still count a re-shown window active from its
    // last showing before the manager has focused it again.
    void pressAltF4()
    {
        CYnChatForm::showChatForm();
        ASSERT_TRUE(lctest::pumpUntil([this] { return form->isVisible() && form->windowHandle(); }, 10000));
        const xcb_window_t window = xcb_window_t(form->windowHandle()->winId());
        g_programs.run({"xdotool", "windowactivate", std::to_string(window)});
        ASSERT_TRUE(lctest::pumpUntil(
            [&] { return form->isActiveWindow() && lctest::activeWindow() == window; }, 10000))
            << "the chat window did not become active (the window manager names " << lctest::activeWindow()
            << ", the window is " << window << ")";
        g_programs.run({"xdotool", "key", "alt+F4"});
    }

    Env env;
    Handles handles;
    CYnChatForm* form = nullptr;
    CYNChatWindowPrivate* body = nullptr;
    SharedYnUserContactPtr a = contact(7, L"a"), b = contact(8, L"b"), c = contact(9, L"c");
};

TEST_F(ChatX11Test, WindowManagersCloseClosesEveryConversation)
{
    form->show();
    form->openDialog(update(a));
    form->openDialog(update(b));
    ASSERT_EQ(body->pageCount(), 2);

    // Two conversations: it asks; declined, the window stays as it was.
    env.answer = false;
    pressAltF4();
    ASSERT_TRUE(lctest::pumpUntil([this] { return env.questions.size() == 1u; }, 10000))
        << "no question after Alt+F4";
    lctest::pumpUntil([this] { return !form->isVisible(); }, 300);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(body->pageCount(), 2);
    EXPECT_EQ(handles.chat.closedAll, 0);

    // Confirmed: every conversation closes and the window hides.
    env.answer = true;
    pressAltF4();
    ASSERT_TRUE(lctest::pumpUntil([this] { return !form->isVisible(); }, 10000)) << "Alt+F4 did not close";
    EXPECT_EQ(env.questions.size(), 2u);
    EXPECT_EQ(body->pageCount(), 0);
    EXPECT_EQ(body->leftBar()->dialogCount(), 0);
    EXPECT_EQ(handles.chat.closedAll, 1);

    // The next opening (the tray's click, then a conversation) shows only
    // the new conversation.
    CYnChatForm::showChatForm();
    ASSERT_TRUE(lctest::pumpUntil([this] { return form->isVisible(); }, 10000));
    EXPECT_EQ(body->pageCount(), 0);
    form->openDialog(update(c));
    EXPECT_EQ(body->pageCount(), 1);
    EXPECT_NE(body->findPage(c), nullptr);
    EXPECT_EQ(body->findPage(a), nullptr);
    EXPECT_EQ(body->findPage(b), nullptr);

    // One conversation: Alt+F4 closes it without a question.
    pressAltF4();
    ASSERT_TRUE(lctest::pumpUntil([this] { return !form->isVisible(); }, 10000)) << "Alt+F4 did not close";
    EXPECT_EQ(env.questions.size(), 2u);
    EXPECT_EQ(body->pageCount(), 0);
    EXPECT_EQ(handles.chat.closedAll, 2);
}

// The program's own closeForm hides the window and keeps its conversations
// for the next showing.
TEST_F(ChatX11Test, ProgramsCloseKeepsTheConversations)
{
    form->show();
    form->openDialog(update(a));
    form->openDialog(update(b));
    ASSERT_TRUE(lctest::pumpUntil([this] { return form->isVisible(); }, 10000));
    form->closeForm();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(env.questions.empty());
    EXPECT_EQ(handles.chat.closedAll, 0);
    CYnChatForm::showChatForm();
    EXPECT_EQ(body->pageCount(), 2);
}

// The chat window's notice bubble, with the program's fonts and style sheet
// set as the application sets them, on a display without a compositor: the
// window's shape is the bubble's outline and holds the whole text in the
// font it is drawn with, and the icon; the transparent corner is left out.
TEST(ChatX11BubbleTest, NoticeBubbleShowsItsWholeText)
{
    if (!g_skip.empty()) GTEST_SKIP() << g_skip;
    ASSERT_FALSE(ynCompositorRunning()) << "the test desktop runs no compositor";
    const QFont oldFont = QApplication::font();
    ynres::loadApplicationFonts();
    QFont font(defaultFontFamily());
    font.setPixelSize(defaultFontPixelSize());
    QApplication::setFont(font);
    qApp->setStyleSheet(readTextFile(defaultStyleSheetPath()));
    const QString text = QString::fromUtf8("网络不正常，不能发送信息!");
    struct Case
    {
        const char* name;
        std::function<void()> show;
    } cases[] = {
        {"below the point", [&] { CYnBalloonTip::showTip(QPoint(600, 400), text, 2, 0); }},
        {"above the point", [&] { CYnBalloonTip::showTip(QPoint(600, 400), text, 2, 1); }},
        {"toast", [&] { CYnBalloonTip::showToast(QPoint(600, 400), text); }},
    };
    for (const Case& c : cases) {
        c.show();
        CYnBalloonTip* tip = nullptr;
        ASSERT_TRUE(lctest::pumpUntil(
            [&tip] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* t = qobject_cast<CYnBalloonTip*>(w))
                        if (t->isVisible()) tip = t;
                return tip != nullptr;
            },
            10000))
            << c.name;
        QLabel* label = tip->textLabel();
        const QFontMetrics drawn = label->fontMetrics();
        EXPECT_EQ(label->font().pixelSize(), defaultFontPixelSize()) << c.name;
        const QRect textRect(label->mapTo(tip, label->contentsRect().topLeft()),
                             QSize(drawn.horizontalAdvance(text), drawn.height()));
        EXPECT_GE(label->contentsRect().width(), drawn.horizontalAdvance(text)) << c.name;
        const QRegion shape = tip->mask();
        EXPECT_FALSE(shape.isEmpty()) << c.name;
        EXPECT_EQ(shape.intersected(textRect), QRegion(textRect))
            << c.name << ": text at " << textRect.x() << "," << textRect.y() << " " << textRect.width() << "x"
            << textRect.height() << " outside the window's shape " << shape.boundingRect().x() << ","
            << shape.boundingRect().y() << " " << shape.boundingRect().width() << "x"
            << shape.boundingRect().height();
        const QRect icon(tip->iconLabel()->mapTo(tip, QPoint(0, 0)), tip->iconLabel()->size());
        EXPECT_EQ(shape.intersected(icon), QRegion(icon)) << c.name;
        EXPECT_FALSE(shape.contains(QPoint(0, 0))) << c.name;
        tip->close();  // it deletes itself
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    qApp->setStyleSheet(QString());
    QApplication::setFont(oldFont);
}

}  // namespace

int main(int argc, char** argv)
{
    return lctest::runX11Tests(argc, argv, "chat", g_programs, g_skip, {QSize(1280, 800), {"xdotool"}});
}
