// The pop-up base hides itself when the mouse leaves it (at the next
// 500 ms check) or another window is activated, unless its owner vetoes.
#include <gtest/gtest.h>

#include <QTimer>

#include "KitTestUtil.h"
#include "YnPopupBase.h"

using namespace kittest;

namespace {

struct Popup
{
    Popup()
    {
        p.setGeometry(100, 100, 200, 150);
        p.showWindow();
        QObject::connect(&p, QOverload<bool*>::of(&CYnPopupBase::signalHide), [this](bool* canHide) {
            ++asked;
            if (veto) *canHide = false;
        });
    }
    void leave()
    {
        QEvent ev(QEvent::Leave);
        QApplication::sendEvent(&p, &ev);
    }
    CYnPopupBase p{nullptr, true, false};
    bool veto = false;
    int asked = 0;
};

}  // namespace

TEST(PopupBase, LeavingHidesAtTheNextCheckNotAtOnce)
{
    Popup pop;
    QCursor::setPos(500, 500);
    pop.leave();
    EXPECT_TRUE(pop.p.isVisible());
    EXPECT_TRUE(pop.p.hideTimer()->isActive());
    EXPECT_EQ(pop.p.hideTimer()->interval(), 500);
    QApplication::processEvents();
    EXPECT_TRUE(pop.p.isVisible());  // not at once: at the next tick
    EXPECT_EQ(pop.asked, 0);
    EXPECT_TRUE(waitFor([&] { return !pop.p.isVisible(); }, 1000));
    EXPECT_GE(pop.asked, 1);
    EXPECT_FALSE(pop.p.hideTimer()->isActive());  // hiding stops the check
}

TEST(PopupBase, CursorBackInsideKeepsItAndTheCheckRepeats)
{
    Popup pop;
    pop.p.hideTimer()->setInterval(40);
    QCursor::setPos(500, 500);
    pop.leave();
    QCursor::setPos(150, 150);
    QTest::qWait(150);
    EXPECT_TRUE(pop.p.isVisible());
    EXPECT_EQ(pop.asked, 0);
    EXPECT_TRUE(pop.p.hideTimer()->isActive());
    QCursor::setPos(500, 500);
    EXPECT_TRUE(waitFor([&] { return !pop.p.isVisible(); }, 1000));
}

TEST(PopupBase, VetoKeepsItOpenAndAsksAgainEveryTick)
{
    Popup pop;
    pop.p.hideTimer()->setInterval(40);
    pop.veto = true;
    QCursor::setPos(500, 500);
    pop.leave();
    EXPECT_TRUE(waitFor([&] { return pop.asked >= 3; }, 2000));
    EXPECT_TRUE(pop.p.isVisible());
    EXPECT_TRUE(pop.p.hideTimer()->isActive());
    pop.veto = false;
    EXPECT_TRUE(waitFor([&] { return !pop.p.isVisible(); }, 1000));
}

TEST(PopupBase, DeactivationHidesAtOnceWithTheSameVeto)
{
    Popup pop;
    pop.veto = true;
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&pop.p, &deactivate);
    EXPECT_TRUE(pop.p.isVisible());
    EXPECT_EQ(pop.asked, 1);
    pop.veto = false;
    QApplication::sendEvent(&pop.p, &deactivate);
    EXPECT_FALSE(pop.p.isVisible());
}

TEST(PopupBase, WithBothRulesOffItStaysUntilClosed)
{
    Popup pop;
    pop.p.setHideOnLeave(false);
    pop.p.setHideOnDeactivate(false);
    QCursor::setPos(500, 500);
    pop.leave();
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&pop.p, &deactivate);
    EXPECT_FALSE(pop.p.hideTimer()->isActive());
    EXPECT_TRUE(pop.p.isVisible());
    EXPECT_EQ(pop.asked, 0);

    // The owner can still ask for a check.
    pop.p.hideTimer()->setInterval(40);
    pop.p.startHideCheck();
    EXPECT_TRUE(waitFor([&] { return !pop.p.isVisible(); }, 1000));
    pop.p.startHideCheck();  // not while hidden
    EXPECT_FALSE(pop.p.hideTimer()->isActive());
}

// The check belongs to one showing. A popup closed by its own button under
// the pointer is told by the window system that the pointer left it after
// it went; that starts nothing, and its next showing (the pointer
// elsewhere) stays until the pointer has been in it and left. A check
// found running on a hidden popup ends.
TEST(PopupBase, ACheckEndsWithItsShowingAndTheNextShowingStays)
{
    Popup pop;
    pop.p.hideTimer()->setInterval(40);
    QCursor::setPos(150, 150);
    pop.p.hide();  // its close button, under the pointer
    pop.leave();   // the window system: the pointer has left it
    EXPECT_FALSE(pop.p.hideTimer()->isActive());

    QCursor::setPos(500, 500);
    pop.p.showWindow();
    QTest::qWait(200);  // five ticks of a check, had one run
    EXPECT_TRUE(pop.p.isVisible());
    EXPECT_EQ(pop.asked, 0);

    // Left from this showing: hidden at the next tick.
    pop.leave();
    EXPECT_TRUE(waitFor([&] { return !pop.p.isVisible(); }, 1000));

    pop.p.hideTimer()->start();
    EXPECT_TRUE(waitFor([&] { return !pop.p.hideTimer()->isActive(); }, 1000));
    pop.p.showWindow();
    QTest::qWait(200);
    EXPECT_TRUE(pop.p.isVisible());
}
