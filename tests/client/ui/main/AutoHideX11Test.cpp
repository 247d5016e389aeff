// Edge auto-hide of the main window on a real X server (Xvfb with the
// openbox window manager) and the real pointer: leaving the docked window
// slides it up to its 10-pixel strip, the strip brings it back, the timer
// hides it without a leave event, an undocked or maximised window never
// slides, and showForm brings a hidden one back. The binary starts its own X
// server and window manager; where they cannot be started it says why and
// skips.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <csignal>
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
        form = new CYnMainForm;
        form->setFormGeometry(300, 120, 312, 756);
        // The window manager has placed and mapped it.
        ASSERT_TRUE(lctest::pumpUntil([this] { return form->isVisible() && top() == 120; }, 10000)) << top();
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
    // Drags nothing: docks the window by moving it to the top edge.
    void dock()
    {
        form->move(300, 0);
        ASSERT_TRUE(staysAt(0)) << top();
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
    dock();
    QCursor::setPos(form->frameGeometry().center());
    ASSERT_TRUE(lctest::pumpUntil([this] { return form->ui()->autoHide->isInside(); }, 5000));
    EXPECT_TRUE(form->ui()->autoHide->isDocked());

    QCursor::setPos(QPoint(1100, 850));
    ASSERT_TRUE(settlesHidden()) << top();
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

    dock();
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

int main(int argc, char** argv)
{
    return lctest::runX11Tests(argc, argv, "auto-hide", g_programs, g_skip, {QSize(1280, 900)});
}
