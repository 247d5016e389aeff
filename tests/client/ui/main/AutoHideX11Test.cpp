// Edge auto-hide of the main window on a real X server (Xvfb with the
// openbox window manager) and the real pointer: leaving the window the user
// has dragged to the top edge slides it up to its 10-pixel strip, the strip
// brings it back, the timer hides it without a leave event, an undocked or
// maximised window never slides, and showForm brings a hidden one back. A
// window the program put at the top edge never docks, nor does a drag the
// window manager has not carried out yet (a manager slow to frame or move
// windows). The binary starts its own X server and window manager; where
// they cannot be started it says why and skips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <climits>
#include <string>
#include <vector>

#include "MainWindowTestUtil.h"
#include "SpawnedPrograms.h"
#include "TestEnv.h"
#include "X11Desktop.h"
#include "YnAutoHide.h"
#include "YnFormRegistry.h"
#include "YnMainForm.h"
#include "YnMainFormUi.h"
#include "YnWindowCover.h"

namespace {

std::string g_skip;  // why the X tests cannot run, empty when they can
lctest::SpawnedPrograms g_programs;

class AutoHideX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!g_skip.empty()) GTEST_SKIP() << g_skip;
        handle.autoHide = true;
        registerHandle(eIdMain, &handle);
        // The form shows itself as it is made, where the window manager
        // places it (the middle of the screen). It is moved once the manager
        // has shown it: a move asked for before that is carried out before
        // or after the manager's own placement (on a busy machine either),
        // and Qt hears of the placement after it has taken the move.
        form = new CYnMainForm;
        ASSERT_TRUE(lctest::pumpUntil([this] { return onServer().isValid(); }, 30000))
            << "the window manager never showed the window";
        form->setFormGeometry(300, 120, 312, 756);
        // There as the X server shows it and as Qt has it, and it stays (Qt
        // counts the window at its place as soon as it is asked for, before
        // the server shows it there).
        QElapsedTimer held;
        ASSERT_TRUE(lctest::pumpUntil(
            [&] {
                if (!form->isVisible() || top() != 120 || onServer().top() != 120) {
                    held.invalidate();
                    return false;
                }
                if (!held.isValid()) held.start();
                return held.elapsed() >= 150;
            },
            30000))
            << "Qt's top " << top() << ", the X server's " << onServer().top() << " (shown: " << onServer().isValid()
            << ")";
        QCursor::setPos(QPoint(1100, 850));
        lctest::pumpFor(200);
    }
    void TearDown() override
    {
        delete form;
        unregisterHandle(eIdMain);
        lctest::pumpFor(100);
    }
    int top() const { return form->frameGeometry().top(); }
    int height() const { return form->frameGeometry().height(); }
    bool settlesAt(int y, int ms = 5000)
    {
        return lctest::pumpUntil([this, y] { return top() == y; }, ms);
    }
    // Hidden at the top edge: 10 pixels left showing. openbox keeps a tenth
    // of a normal window on screen when the application itself moves it off
    // the top (a user's drag may go further), so there the window stops as
    // high as the manager lets it; which of the two depends on whether the
    // manager has taken the window over when the moves arrive.
    bool settlesHidden(int ms = 5000)
    {
        const int strip = CYnAutoHide::kStripHeight - height();
        const int managed = -(height() * 9 / 10);
        return lctest::pumpUntil(
            [this, strip, managed] {
                return !form->ui()->autoHide->isSliding() && (top() == strip || top() == managed);
            },
            ms);
    }
    // A point of the title bar, between the title and the buttons, where
    // the X server shows the window: a press there goes to the window, which
    // the user drags by it.
    QPoint grip() const { return onServer().topLeft() + QPoint(16 + 140, 16 + 15); }
    // The user drags the window by its title bar with the real pointer so
    // that its top left corner ends at `to`.
    void dragByUser(const QPoint& to)
    {
        const QPoint from = grip();
        const QPoint end = from + (to - onServer().topLeft());
        g_programs.run({"xdotool", "mousemove", std::to_string(from.x()), std::to_string(from.y()),
                        "mousedown", "1", "mousemove", std::to_string(end.x()), std::to_string(end.y()),
                        "mouseup", "1"});
    }
    // The user docks the window: dragged against the top edge.
    void dock()
    {
        dragByUser(QPoint(300, 0));
        ASSERT_TRUE(staysAt(0)) << top();
        ASSERT_TRUE(lctest::pumpUntil([this] { return form->ui()->autoHide->isMovedByUser(); }, 5000));
    }
    // The window as the X server shows it; invalid while it is not shown.
    QRect onServer() const
    {
        QRect r;
        bool viewable = false;
        return ynScreenRectOf(form, r, &viewable) && viewable ? r : QRect();
    }
    // The window's top as the X server has it (Qt's own idea may be a place
    // it has asked for and the window manager has not carried out).
    int serverTop() const
    {
        QRect r;
        return ynScreenRectOf(form, r) ? r.top() : INT_MIN;
    }
    // The window manager answers moves late: a position counts once it has
    // held for a few turns of the event loop.
    bool staysAt(int y, int ms = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        int held = 0;
        while (clock.elapsed() < ms) {
            held = top() == y ? held + 1 : 0;
            if (held >= 4) return true;
            lctest::pumpFor(80);
        }
        return false;
    }

    mwtest::RecordingMainHandle handle;
    CYnMainForm* form = nullptr;
};

}  // namespace

TEST_F(AutoHideX11, LeavingSlidesUpTheStripBringsItBackAndTheTimerHidesAgain)
{
    ASSERT_NO_FATAL_FAILURE(dock());
    ASSERT_TRUE(lctest::pumpUntil([this] { return form->ui()->autoHide->isInside(); }, 5000));

    QCursor::setPos(QPoint(1100, 850));
    ASSERT_TRUE(settlesHidden()) << top();
    EXPECT_TRUE(form->ui()->autoHide->isDocked());
    EXPECT_EQ(form->frameGeometry().left(), 300);

    QCursor::setPos(QPoint(400, 4));  // into the visible strip
    ASSERT_TRUE(settlesAt(0)) << top();
    EXPECT_TRUE(form->ui()->autoHide->timer()->isActive());

    // Away without passing over the window: no leave arrives, the timer
    // still hides it.
    form->ui()->autoHide->setCursorSource(nullptr);
    QCursor::setPos(QPoint(1200, 880));
    ASSERT_TRUE(settlesHidden()) << top();

    // showForm brings it back without restarting the timer.
    form->showForm();
    ASSERT_TRUE(settlesAt(0)) << top();
    EXPECT_FALSE(form->ui()->autoHide->timer()->isActive());
}

TEST_F(AutoHideX11, UndockedOrMaximisedNeverSlides)
{
    QCursor::setPos(form->frameGeometry().center());
    lctest::pumpFor(300);
    QCursor::setPos(QPoint(1100, 850));
    lctest::pumpFor(600);
    EXPECT_EQ(top(), 120);
    EXPECT_FALSE(form->ui()->autoHide->isDocked());

    ASSERT_NO_FATAL_FAILURE(dock());
    form->showMaximized();
    ASSERT_TRUE(lctest::pumpUntil([this] { return form->isMaximized(); }, 5000));
    lctest::pumpFor(300);
    const int maximised = top();
    QCursor::setPos(form->frameGeometry().center());
    lctest::pumpFor(300);
    QCursor::setPos(QPoint(5, 895));
    lctest::pumpFor(600);
    EXPECT_EQ(top(), maximised);
}

// The program puts the window at the top edge, its shadow above the screen
// (as it fits a window taller than the screen leaves room for), and shows it
// while the window manager is slow to frame it; the pointer waits where it
// comes up. The mouse comes and goes: the window stays where it came up.
TEST_F(AutoHideX11, AWindowTheProgramPutAtTheTopEdgeStaysThere)
{
    form->hideForm();
    ASSERT_TRUE(lctest::pumpUntil([this] { return !form->isVisible(); }, 5000));
    form->setFormGeometry(100, -15, 312, 756);
    QCursor::setPos(QPoint(256, 360));
    {
        lctest::PausedWindowManager slow;
        ASSERT_TRUE(slow.isPaused());
        form->showForm();
        lctest::pumpFor(300);
    }
    ASSERT_TRUE(lctest::pumpUntil([this] { return form->ui()->autoHide->isInside(); }, 10000))
        << "the pointer never entered the window";
    // Where it came up (openbox may bring the shadow down onto the screen):
    // at the top edge.
    int placed = INT_MIN;
    ASSERT_TRUE(lctest::pumpUntil(
        [&] {
            placed = top();
            return staysAt(placed, 1000);
        },
        5000));
    ASSERT_LE(placed, 0);
    QCursor::setPos(QPoint(1100, 850));
    EXPECT_TRUE(staysAt(placed)) << top();
    EXPECT_FALSE(form->ui()->autoHide->isDocked());
    // Over it and away once more: still nothing.
    QCursor::setPos(QPoint(256, 360));
    lctest::pumpUntil([this] { return form->ui()->autoHide->isInside(); }, 5000);
    QCursor::setPos(QPoint(1100, 850));
    EXPECT_TRUE(staysAt(placed)) << top();
}

// The user drags the window to the top edge while the window manager is slow
// to move it: Qt already counts the window there, the screen does not. The
// pointer leaves it meanwhile: nothing slides. Once the manager has moved
// the window, leaving it hides it.
TEST_F(AutoHideX11, ADragTheWindowManagerHasNotCarriedOutDocksNothing)
{
    const QPoint grab = grip();
    QCursor::setPos(grab);
    ASSERT_TRUE(lctest::pumpUntil([this] { return form->ui()->autoHide->isInside(); }, 5000));
    {
        lctest::PausedWindowManager slow;
        ASSERT_TRUE(slow.isPaused());
        // The press, the drag and the release as the window gets them (a
        // real press would wait for the stopped manager's grab).
        const auto send = [this](QEvent::Type type, const QPoint& global, Qt::MouseButton button,
                                 Qt::MouseButtons buttons) {
            QMouseEvent e(type, form->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
            QApplication::sendEvent(form, &e);
        };
        send(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, grab - QPoint(0, 120), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, grab - QPoint(0, 120), Qt::LeftButton, Qt::NoButton);
        ASSERT_EQ(top(), 0) << "the drag did not move the window";
        ASSERT_EQ(serverTop(), 120);
        ASSERT_TRUE(form->ui()->autoHide->isMovedByUser());

        QCursor::setPos(QPoint(1100, 850));
        ASSERT_TRUE(lctest::pumpUntil([this] { return !form->ui()->autoHide->isInside(); }, 5000))
            << "no leave arrived";
        EXPECT_FALSE(form->ui()->autoHide->isDocked());
    }
    // The manager moves it where the user dragged it, and there it stays.
    EXPECT_TRUE(staysAt(0)) << top();
    EXPECT_EQ(serverTop(), 0);

    QCursor::setPos(QPoint(460, 300));
    ASSERT_TRUE(lctest::pumpUntil([this] { return form->ui()->autoHide->isInside(); }, 5000));
    QCursor::setPos(QPoint(1100, 850));
    EXPECT_TRUE(settlesHidden()) << top();
    EXPECT_EQ(form->frameGeometry().left(), 300);
}

int main(int argc, char** argv)
{
    return lctest::runX11Tests(argc, argv, "auto-hide", g_programs, g_skip, {QSize(1280, 900), {"xdotool"}});
}
