// The chat window on a real X server (Xvfb with openbox): closed by the
// window manager (Alt+F4, the key openbox binds to its close), it closes
// every conversation as its own close button does, asking first when there
// are several; a later opening shows no old conversation. The program's own
// closeForm only hides it. Its notice bubble keeps its whole text inside its
// shape. The binary starts its own X server and window
// manager; where they cannot be started it says why and skips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ChatTestUtil.h"
#include "SanitizerSlowdown.h"
#include "SpawnedPrograms.h"
#include "TestEnv.h"
#include "X11Desktop.h"
#include "YnAskBox.h"
#include "YnBalloonTip.h"
#include "YnChatEnv.h"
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

namespace {

// Whether the X server still has the window.
bool windowExists(xcb_window_t window)
{
    static const lctest::x11detail::Connection c(xcb_connect(nullptr, nullptr), &xcb_disconnect);
    std::unique_ptr<xcb_get_window_attributes_reply_t, void (*)(void*)> reply(
        xcb_get_window_attributes_reply(c.get(), xcb_get_window_attributes(c.get(), window), nullptr),
        &std::free);
    return reply != nullptr;
}

// The windows of this process that the X server shows now: mapped and
// viewable, the program's own top-level windows inside the window manager's
// frames and any unframed one, found by their _NET_WM_PID.
std::set<xcb_window_t> shownWindowsOfThisProcess()
{
    static const lctest::x11detail::Connection c(xcb_connect(nullptr, nullptr), &xcb_disconnect);
    static const xcb_atom_t pidAtom = lctest::x11detail::atom(c.get(), "_NET_WM_PID");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data->root;
    auto children = [&](xcb_window_t w) {
        std::vector<xcb_window_t> out;
        std::unique_ptr<xcb_query_tree_reply_t, void (*)(void*)> tree(
            xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), w), nullptr), &std::free);
        if (!tree) return out;
        const xcb_window_t* ids = xcb_query_tree_children(tree.get());
        out.assign(ids, ids + xcb_query_tree_children_length(tree.get()));
        return out;
    };
    auto viewable = [&](xcb_window_t w) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, void (*)(void*)> a(
            xcb_get_window_attributes_reply(c.get(), xcb_get_window_attributes(c.get(), w), nullptr),
            &std::free);
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    };
    auto ours = [&](xcb_window_t w) {
        std::unique_ptr<xcb_get_property_reply_t, void (*)(void*)> p(
            xcb_get_property_reply(c.get(), xcb_get_property(c.get(), 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                                   nullptr),
            &std::free);
        return p && p->format == 32 && xcb_get_property_value_length(p.get()) == 4 &&
               *static_cast<uint32_t*>(xcb_get_property_value(p.get())) == uint32_t(::getpid());
    };
    std::set<xcb_window_t> shown;
    for (xcb_window_t top : children(root)) {
        if (!viewable(top)) continue;
        if (ours(top)) shown.insert(top);
        for (xcb_window_t inner : children(top))
            if (viewable(inner) && ours(inner)) shown.insert(inner);
    }
    return shown;
}

}  // namespace

// The question before every conversation closes, in the program's own box,
// answered as a user does (a click on either button, Escape, or the window
// manager's close): once it is answered, the box's window is gone from the X
// server and nothing of this process stays shown but the chat window when it
// stays open.
// The user's click in the middle of that button.
static std::vector<std::string> clickAt(const QWidget* button)
{
    const QPoint at = button->mapToGlobal(button->rect().center());
    return {"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"};
}

TEST_F(ChatX11Test, TheQuestionLeavesNoWindowBehind)
{
    ynChatEnv().ask = nullptr;  // the program's question box
    struct Case
    {
        const char* name;
        std::vector<std::string> (*answer)(CYnAskBox* box);
        bool closes;
    } cases[] = {
        {"确认", [](CYnAskBox* box) { return clickAt(box->ui()->buttonOk); }, true},
        {"取消", [](CYnAskBox* box) { return clickAt(box->ui()->buttonCancel); }, false},
        {"Escape",
         [](CYnAskBox*) {
             return std::vector<std::string>{"xdotool", "key", "Escape"};
         },
         false},
        {"the window manager's close",
         [](CYnAskBox*) {
             return std::vector<std::string>{"xdotool", "key", "alt+F4"};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->show();
        form->openDialog(update(a));
        form->openDialog(update(b));
        ASSERT_EQ(body->pageCount(), 2);
        // The user answers once the box is on the screen, has the focus and
        // stays where the window manager put it (a click is aimed at where
        // the button is then). The question waits in its own event loop, so
        // this loop's bound cannot end it: an answer that did not reach the
        // box (the box moved on a busy machine) is given again, and a box
        // that no answer ends is closed here, failing the case instead of
        // waiting for ever.
        xcb_window_t boxWindow = XCB_WINDOW_NONE;
        bool answered = false;
        bool gaveUp = false;
        QElapsedTimer asked, lastAnswer, held;
        QRect heldAt;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<CYnAskBox*>(w);
                if (!box || !box->isVisible()) continue;
                if (!asked.isValid()) asked.start();
                if (asked.elapsed() > lctest::scaledMs(30000)) {
                    gaveUp = true;
                    box->close();
                    return;
                }
                const xcb_window_t id = xcb_window_t(box->winId());
                const QRect at = lctest::serverGeometry(box);
                if (lctest::activeWindow() != id || !at.isValid() || at != box->geometry() || at != heldAt) {
                    heldAt = at;
                    held.invalidate();
                    return;
                }
                if (!held.isValid()) held.start();
                if (held.elapsed() < 150) return;
                if (answered && lastAnswer.elapsed() < lctest::scaledMs(2000)) return;
                boxWindow = id;
                answered = true;
                lastAnswer.start();
                g_programs.run(c.answer(box));
            }
        });
        user.start(20);
        pressAltF4();
        auto boxShown = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<CYnAskBox*>(w) && w->isVisible()) return true;
            return false;
        };
        ASSERT_TRUE(lctest::pumpUntil([&] { return (answered || gaveUp) && !boxShown(); }, 20000))
            << "no question, or it stayed";
        user.stop();
        ASSERT_FALSE(gaveUp) << "no answer ended the question";
        ASSERT_NE(boxWindow, xcb_window_t(XCB_WINDOW_NONE));
        EXPECT_TRUE(lctest::pumpUntil([&] { return form->isVisible() != c.closes; }, 10000));
        const std::set<xcb_window_t> expected =
            c.closes ? std::set<xcb_window_t>() : std::set<xcb_window_t>{xcb_window_t(form->winId())};
        EXPECT_TRUE(lctest::pumpUntil([&] { return shownWindowsOfThisProcess() == expected; }, 10000))
            << shownWindowsOfThisProcess().size() << " windows of this process shown";
        EXPECT_TRUE(lctest::pumpUntil([&] { return !windowExists(boxWindow); }, 10000))
            << "the question's box is still a window of the X server";
        EXPECT_EQ(body->pageCount(), c.closes ? 0 : 2);
    }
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
