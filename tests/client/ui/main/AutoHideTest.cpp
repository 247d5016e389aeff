// Edge auto-hide without a window manager: a window on the offscreen
// platform with the cursor injected, so every step is exact. Only the user's
// drag docks a window: one the program puts at the top edge stays.
#include <gtest/gtest.h>

#include <QEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "MainWindowTestUtil.h"
#include "TestEnv.h"
#include "YnAutoHide.h"
#include "YnFormRegistry.h"
#include "YnMainForm.h"
#include "YnMainFormUi.h"

namespace {

// The user drags w by its body to `to`: the left button goes down on it, it
// moves, the button comes up.
void dragByUser(QWidget* w, const QPoint& to)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    w->move(to);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
}

class AutoHideLogic : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Frameless like the main window: the frame is the geometry.
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setGeometry(200, 40, 300, 600);
        window.show();
        hide.setCursorSource([this] { return cursor; });
    }
    // The user docks it: dragged against the top edge.
    void dock() { dragByUser(&window, QPoint(200, 0)); }
    int y() const { return window.frameGeometry().top(); }
    void at(const QPoint& p) { cursor = p; }

    QWidget window;
    CYnAutoHide hide{&window};
    QPoint cursor{250, 300};
};

}  // namespace

TEST_F(AutoHideLogic, DockedWindowSlidesUpOnLeaveAndBackThroughTheStrip)
{
    dock();
    hide.onHoverEvent(QEvent::Enter);
    EXPECT_TRUE(hide.isDocked());
    EXPECT_TRUE(hide.isInside());
    EXPECT_TRUE(hide.timer()->isActive());
    EXPECT_EQ(hide.timer()->interval(), CYnAutoHide::kTimerMs);

    at(QPoint(260, 300));
    hide.onHoverEvent(QEvent::Leave);  // into a child: still over the window
    EXPECT_EQ(y(), 0);

    at(QPoint(800, 700));
    hide.onHoverEvent(QEvent::Leave);
    EXPECT_EQ(y(), CYnAutoHide::kStripHeight - 600);
    EXPECT_EQ(window.frameGeometry().left(), 200) << "x stays";
    EXPECT_FALSE(hide.timer()->isActive());

    at(QPoint(250, 5));  // the visible strip
    hide.onHoverEvent(QEvent::Enter);
    EXPECT_EQ(y(), 0);
    EXPECT_TRUE(hide.timer()->isActive());

    // The timer hides it when the cursor is gone, without a leave.
    at(QPoint(900, 700));
    ASSERT_TRUE(lctest::pumpUntil([this] { return y() < 0; }, 2000));
    EXPECT_EQ(y(), CYnAutoHide::kStripHeight - 600);
    EXPECT_FALSE(hide.isInside());
}

TEST_F(AutoHideLogic, UndockedMaximisedHiddenOrAlreadyInsideNeverSlides)
{
    window.move(200, 50);
    at(QPoint(250, 300));
    hide.onHoverEvent(QEvent::Enter);
    at(QPoint(900, 700));
    hide.onHoverEvent(QEvent::Leave);
    EXPECT_FALSE(hide.isDocked());
    EXPECT_EQ(y(), 50);
    hide.slide(true, true);  // no edge: nothing
    EXPECT_EQ(y(), 50);

    dock();
    window.showMaximized();
    const int maximised = y();
    hide.onHoverEvent(QEvent::Leave);
    EXPECT_EQ(y(), maximised);
    window.showNormal();
    window.setGeometry(200, 0, 300, 600);

    window.hide();
    hide.onHoverEvent(QEvent::Leave);
    EXPECT_EQ(y(), 0);
    window.show();

    // An enter with the cursor outside the window is no enter.
    hide.onHoverEvent(QEvent::Enter);
    EXPECT_FALSE(hide.isInside());
}

// The program puts the window at the top edge (a screen too short for it:
// its body fitted to the screen, its shadow above it) or the user only
// clicks it there: neither docks it, however often the mouse comes and goes.
// The user's drag to the edge does; a drag away from it undocks it again.
TEST_F(AutoHideLogic, OnlyTheUsersDragToTheEdgeDocksTheWindow)
{
    const auto enterAndLeave = [this] {
        at(window.frameGeometry().center());
        hide.onHoverEvent(QEvent::Enter);
        at(QPoint(900, 700));
        hide.onHoverEvent(QEvent::Leave);
    };
    for (const int top : {0, -15}) {
        SCOPED_TRACE(top);
        window.move(200, top);
        enterAndLeave();
        EXPECT_FALSE(hide.isDocked());
        EXPECT_EQ(y(), top);
        // A click that moves nothing is no drag.
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
        enterAndLeave();
        EXPECT_FALSE(hide.isMovedByUser());
        EXPECT_EQ(y(), top);
    }

    dragByUser(&window, QPoint(200, -5));
    EXPECT_TRUE(hide.isMovedByUser());
    enterAndLeave();
    EXPECT_TRUE(hide.isDocked());
    EXPECT_EQ(y(), CYnAutoHide::kStripHeight - 600);

    at(QPoint(250, 5));
    hide.onHoverEvent(QEvent::Enter);
    ASSERT_EQ(y(), 0);
    dragByUser(&window, QPoint(200, 80));
    at(QPoint(900, 700));
    hide.onHoverEvent(QEvent::Leave);
    EXPECT_FALSE(hide.isDocked());
    EXPECT_EQ(y(), 80);
}

// The user drags the window up by its body faster than the window manager
// follows: the pointer is at the edge while the window is not there yet, and
// the manager carries out the last move while the leave is being judged.
// The leave must not hide the window that has just come under the pointer;
// the enter that follows docks it, and a real leave then hides it.
TEST_F(AutoHideLogic, ALeaveJudgesThePointerAndTheEdgeOnOneReadingOfTheWindowsPlace)
{
    window.move(200, 60);
    dragByUser(&window, QPoint(200, 40));
    ASSERT_TRUE(hide.isMovedByUser());
    bool managerLate = true;
    hide.setCursorSource([&] {
        if (managerLate) {
            managerLate = false;
            window.move(200, 0);
        }
        return QPoint(250, 20);
    });
    hide.onHoverEvent(QEvent::Leave);
    EXPECT_EQ(y(), 0) << "slid away from under the pointer";
    EXPECT_FALSE(hide.isDocked());

    hide.onHoverEvent(QEvent::Enter);
    EXPECT_TRUE(hide.isInside());
    EXPECT_TRUE(hide.isDocked());
    EXPECT_EQ(y(), 0);

    hide.setCursorSource([this] { return cursor; });
    at(QPoint(800, 700));
    hide.onHoverEvent(QEvent::Leave);
    EXPECT_EQ(y(), CYnAutoHide::kStripHeight - 600);
}

TEST(AutoHideForm, ShowFormBringsADockedHiddenWindowBackWithoutTheTimer)
{
    mwtest::RecordingMainHandle handle;
    handle.autoHide = true;
    registerHandle(eIdMain, &handle);
    auto* form = new CYnMainForm;
    CYnAutoHide* hide = form->ui()->autoHide;
    QPoint cursor(-500, -500);
    hide->setCursorSource([&cursor] { return cursor; });
    dragByUser(form, QPoint(100, 0));
    const int h = form->frameGeometry().height();
    hide->detectEdge();
    hide->slide(true, true);
    EXPECT_EQ(form->frameGeometry().top(), CYnAutoHide::kStripHeight - h);
    form->hideForm();
    form->showForm();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->frameGeometry().top(), 0);
    EXPECT_FALSE(hide->timer()->isActive());

    // With the switch off the window's hover does nothing.
    handle.autoHide = false;
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form, &leave);
    EXPECT_EQ(form->frameGeometry().top(), 0);
    handle.autoHide = true;
    QApplication::sendEvent(form, &leave);
    EXPECT_EQ(form->frameGeometry().top(), CYnAutoHide::kStripHeight - h);
    delete form;
    unregisterHandle(eIdMain);
}
