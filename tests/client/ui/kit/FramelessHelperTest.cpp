// Dragging and resizing a frameless window through its helper, with mouse
// events at explicit screen positions.
#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QRubberBand>
#include <QSignalSpy>

#include "KitTestUtil.h"
#include "YnDragWidget.h"
#include "YnFramelessHelper.h"

using namespace kittest;

namespace {

// A plain frameless window managed by its own helper.
struct Managed
{
    Managed()
    {
        w.setWindowFlags(Qt::FramelessWindowHint);
        w.setMinimumSize(200, 100);
        w.setGeometry(100, 100, 300, 200);
        helper.addWidget(&w);
        w.show();
    }
    QWidget w;
    CYNNcFramelessHelper helper;
};

}  // namespace

// Runs first in this binary: no shadowed window exists yet.
TEST(FramelessHelper, BorderWidthIsFiveUntilAShadowedWindowSetsSixteen)
{
    CYNNcFramelessHelper helper;
    EXPECT_EQ(helper.borderWidth(), 5);
    helper.setBorderWidth(0);
    EXPECT_EQ(helper.borderWidth(), 5);

    {
        CYNDragWidget plain(nullptr, false, true);
    }
    EXPECT_EQ(helper.borderWidth(), 5);
    {
        CYNDragWidget shadowed(nullptr, true, true);
    }
    EXPECT_EQ(helper.borderWidth(), 16);
    EXPECT_EQ(CYNNcFramelessHelper().borderWidth(), 16);
    helper.setBorderWidth(5);  // the rest of this binary measures 5-pixel zones
}

TEST(FramelessHelper, LeftEdgeResizesWithTheRightEdgeFixedAndKeepsExtentBelowMinimum)
{
    Managed m;
    const int right = m.w.frameGeometry().right();
    press(&m.w, QPoint(103, 200));  // 3 pixels inside the left edge
    dragTo(&m.w, QPoint(53, 200));
    EXPECT_EQ(m.w.geometry().left(), 53);
    EXPECT_EQ(m.w.frameGeometry().right(), right);

    // Past the minimum the window keeps its previous extent on that axis.
    dragTo(&m.w, QPoint(250, 200));
    EXPECT_EQ(m.w.geometry().left(), 53);
    EXPECT_EQ(m.w.frameGeometry().right(), right);
    release(&m.w, QPoint(250, 200));
}

TEST(FramelessHelper, CornersResizeBothAxes)
{
    struct Case
    {
        QPoint press, to;
        QRect expected;
    };
    const Case cases[] = {
        // bottom-right corner
        {{398, 298}, {448, 338}, QRect(QPoint(100, 100), QPoint(448, 338))},
        // top-left corner
        {{101, 101}, {81, 71}, QRect(QPoint(81, 71), QPoint(399, 299))},
        // top edge only
        {{250, 102}, {250, 90}, QRect(QPoint(100, 90), QPoint(399, 299))},
    };
    for (const Case& c : cases) {
        Managed m;
        press(&m.w, c.press);
        dragTo(&m.w, c.to);
        release(&m.w, c.to);
        EXPECT_EQ(m.w.geometry(), c.expected) << c.press.x() << "," << c.press.y();
    }
}

TEST(FramelessHelper, TopLeftWinsWhenTwoCornersHold)
{
    QWidget w;
    w.setWindowFlags(Qt::FramelessWindowHint);
    w.setGeometry(100, 100, 8, 8);  // every point is within 5 pixels of two edges
    CYNNcFramelessHelper helper;
    helper.addWidget(&w);
    w.show();
    press(&w, QPoint(104, 104));
    dragTo(&w, QPoint(90, 80));
    EXPECT_EQ(w.geometry().topLeft(), QPoint(90, 80));
    release(&w, QPoint(90, 80));
}

TEST(FramelessHelper, BodyDragMovesKeepingThePressPointUnderTheCursor)
{
    Managed m;
    press(&m.w, QPoint(250, 200));
    dragTo(&m.w, QPoint(280, 240));
    EXPECT_EQ(m.w.pos(), QPoint(130, 140));
    dragTo(&m.w, QPoint(200, 150));
    EXPECT_EQ(m.w.pos(), QPoint(50, 50));
    release(&m.w, QPoint(200, 150));
    EXPECT_EQ(m.w.size(), QSize(300, 200));

    // Without the button held, moves only hover.
    hoverTo(&m.w, QPoint(300, 300));
    EXPECT_EQ(m.w.pos(), QPoint(50, 50));
}

TEST(FramelessHelper, MovableAndResizableSwitches)
{
    {
        Managed m;
        m.helper.setWidgetMovable(false);
        press(&m.w, QPoint(250, 200));
        dragTo(&m.w, QPoint(280, 240));
        release(&m.w, QPoint(280, 240));
        EXPECT_EQ(m.w.pos(), QPoint(100, 100));
    }
    {
        // An edge press on a window that is not resizable drags it.
        Managed m;
        m.helper.setWidgetResizable(false);
        press(&m.w, QPoint(102, 200));
        dragTo(&m.w, QPoint(122, 210));
        release(&m.w, QPoint(122, 210));
        EXPECT_EQ(m.w.geometry(), QRect(120, 110, 300, 200));
    }
}

TEST(FramelessHelper, RubberBandOnMoveAppliesOnRelease)
{
    Managed m;
    m.helper.useRubberBandOnMove(true);
    EXPECT_TRUE(m.helper.rubberBandOnMove());
    press(&m.w, QPoint(250, 200));
    dragTo(&m.w, QPoint(300, 260));
    EXPECT_EQ(m.w.pos(), QPoint(100, 100));
    release(&m.w, QPoint(300, 260));
    EXPECT_EQ(m.w.pos(), QPoint(150, 160));

    m.helper.useRubberBandOnMove(false);
    press(&m.w, QPoint(300, 260));
    dragTo(&m.w, QPoint(310, 260));
    EXPECT_EQ(m.w.pos(), QPoint(160, 160));
    release(&m.w, QPoint(310, 260));
}

TEST(FramelessHelper, CursorShapesFollowTheHoverAndLeaveRestoresIt)
{
    Managed m;
    struct Case
    {
        QPoint at;
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        {{102, 200}, Qt::SizeHorCursor},   {{398, 200}, Qt::SizeHorCursor},
        {{250, 102}, Qt::SizeVerCursor},   {{250, 298}, Qt::SizeVerCursor},
        {{101, 101}, Qt::SizeFDiagCursor}, {{398, 298}, Qt::SizeFDiagCursor},
        {{398, 101}, Qt::SizeBDiagCursor}, {{101, 298}, Qt::SizeBDiagCursor},
    };
    for (const Case& c : cases) {
        hoverTo(&m.w, c.at);
        EXPECT_EQ(m.w.cursor().shape(), c.shape) << c.at.x() << "," << c.at.y();
    }
    hoverTo(&m.w, QPoint(250, 200));
    EXPECT_EQ(m.w.cursor().shape(), Qt::ArrowCursor);

    hoverTo(&m.w, QPoint(102, 200));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&m.w, &leave);
    EXPECT_EQ(m.w.cursor().shape(), Qt::ArrowCursor);
}

TEST(FramelessHelper, NeverStopsAnEvent)
{
    Managed m;
    auto* button = new QPushButton("x", &m.w);
    button->setGeometry(50, 50, 80, 30);
    button->show();
    QSignalSpy clicked(button, &QPushButton::clicked);
    m.helper.addWidget(button);  // a managed child still gets its clicks
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(FramelessHelper, RemovingRestoresTheWidget)
{
    QWidget w;
    w.setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    w.show();
    auto* helper = new CYNNcFramelessHelper;
    helper->addWidget(&w);
    EXPECT_TRUE(w.hasMouseTracking());
    EXPECT_TRUE(w.testAttribute(Qt::WA_Hover));
    helper->removeWidget(&w);
    EXPECT_FALSE(w.hasMouseTracking());
    EXPECT_FALSE(w.testAttribute(Qt::WA_Hover));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowFlags(), Qt::FramelessWindowHint | Qt::Tool);

    helper->addWidget(&w);
    delete helper;  // the helper's end restores what is left
    EXPECT_FALSE(w.hasMouseTracking());
}

TEST(DragWidget, DragsByItsBodyAndResizesAtItsShadowEdge)
{
    CYNDragWidget w(nullptr, true, true);
    w.setMinimumSize(100, 100);
    w.setGeometry(200, 200, 300, 200);
    w.show();
    press(&w, QPoint(350, 300));
    dragTo(&w, QPoint(360, 320));
    release(&w, QPoint(360, 320));
    EXPECT_EQ(w.pos(), QPoint(210, 220));

    // 16-pixel edge zones now: 10 pixels in from the right edge resizes.
    const QRect before = w.geometry();
    press(&w, QPoint(before.right() - 9, 320));
    dragTo(&w, QPoint(before.right() + 41, 320));
    release(&w, QPoint(before.right() + 41, 320));
    EXPECT_EQ(w.geometry().right(), before.right() + 41);
    EXPECT_EQ(w.geometry().left(), before.left());
    shot(&w, "dragwidget");
    w.setBorderWidth(5);  // as a fresh process has it, should the suite repeat
}

// A child pop-up whose flags were changed after it was made (a tool window,
// stays on top) is deleted, on its own or by its parent: its end puts
// nothing back on the window that is going away, so its parent sees no
// events from it while either of them is being destroyed.
TEST(DragWidget, AChildWindowWithChangedFlagsEndsQuietly)
{
    struct Counter : QObject
    {
        int events = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildPolished) ++events;
            return false;
        }
    };
    for (bool shown : {false, true}) {
        QWidget parent;
        parent.resize(400, 300);
        parent.show();
        auto* child = new CYNDragWidget(&parent, true, false);
        child->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        child->resize(200, 100);
        if (shown) child->show();
        QApplication::processEvents();
        Counter counter;
        parent.installEventFilter(&counter);
        delete child;
        EXPECT_EQ(0, counter.events) << (shown ? "shown" : "hidden");
        parent.removeEventFilter(&counter);
    }
    auto* parent = new QWidget;
    auto* child = new CYNDragWidget(parent, true, false);
    child->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    child->show();
    QPointer<CYNDragWidget> watch(child);
    delete parent;
    EXPECT_TRUE(watch.isNull());
}
