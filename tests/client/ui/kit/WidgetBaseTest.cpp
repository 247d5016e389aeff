// The re-emitting widget family, the window base's placement and attached
// windows, the shadowed window's nine-patch and the form frame.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItem>
#include <QVariantAnimation>
#include <QWheelEvent>

#include "KitTestUtil.h"
#include "TestEnv.h"
#include "YnCloseAnimation.h"
#include "YnDragWidget.h"
#include "YnFormObject.h"
#include "YnWidgetBase.h"
#include "YnUiUtils.h"
#include "YnWindowBase.h"

using namespace kittest;

namespace {

// Counts emissions of a signal whose argument is an event pointer.
struct Count
{
    int n = 0;
    // The generic lambda takes a pointer to any event type, so one constructor serves every
    // signal. It captures this, so a counter must stay where it was constructed and not be copied
    // or moved.
    template <class Sender, class Signal>
    Count(Sender* s, Signal sig)
    {
        QObject::connect(s, sig, s, [this](auto*) { ++n; });
    }
};

// Sends one event of each kind to the widget and checks the matching signal. The widget must
// arrive hidden, since the first show() has to count exactly once. A class that lacks one of the
// signals does not compile here.
template <class W>
void expectReemits(W* w)
{
    w->resize(120, 40);
    Count press(w, &W::signalMousePress), release(w, &W::signalMouseRelease),
        dbl(w, &W::signalMouseDoubleClick), wheel(w, &W::signalWheel), show(w, &W::signalShow),
        hide(w, &W::signalHide), resize(w, &W::signalResize), move(w, &W::signalMove),
        key(w, &W::signalKeyPress), enter(w, &W::signalEnter), leave(w, &W::signalLeave),
        close(w, &W::signalClose);

    w->show();
    EXPECT_EQ(show.n, 1);
    QTest::mousePress(w, Qt::LeftButton);
    QTest::mouseRelease(w, Qt::LeftButton);
    EXPECT_EQ(press.n, 1);
    EXPECT_EQ(release.n, 1);
    QTest::mouseDClick(w, Qt::LeftButton);
    EXPECT_EQ(dbl.n, 1);
    QTest::keyClick(w, Qt::Key_A);
    EXPECT_EQ(key.n, 1);
    // Enter and leave are built by hand, so the result does not depend on where the real cursor
    // is.
    QEvent enterEv(QEvent::Enter), leaveEv(QEvent::Leave);
    QApplication::sendEvent(w, &enterEv);
    QApplication::sendEvent(w, &leaveEv);
    EXPECT_EQ(enter.n, 1);
    EXPECT_EQ(leave.n, 1);
    w->resize(140, 50);
    w->move(w->pos() + QPoint(5, 5));
    QApplication::processEvents();
    // Size and position changes may be delivered more than once, for example when pending ones
    // arrive with the first show, so a lower bound is checked instead of an exact count.
    EXPECT_GE(resize.n, 1);
    EXPECT_GE(move.n, 1);

    // Wheel events keep their plain handling: signalWheel never fires.
    QWheelEvent wheelEv(QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, 120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // The event goes straight to the widget, so the zero below means that the widget kept quiet,
    // not that the event got lost.
    QApplication::sendEvent(w, &wheelEv);
    EXPECT_EQ(wheel.n, 0);

    w->hide();
    EXPECT_EQ(hide.n, 1);
    // close() sends its close event to a hidden widget too, so the hide count can be checked first
    // and the two signals stay apart.
    w->close();
    EXPECT_EQ(close.n, 1);
}

}  // namespace

// The plain widget, the frame and the label are given a focus policy before the key event is
// tried; the button and the edit run with the policy they come with.
TEST(WidgetFamily, EveryMemberReemitsItsEvents)
{
    CYnWidgetBase widget;
    widget.setFocusPolicy(Qt::StrongFocus);
    expectReemits(&widget);
    CYnFrame frame;
    frame.setFocusPolicy(Qt::StrongFocus);
    expectReemits(&frame);
    CYnPushButton button;
    expectReemits(&button);
    CYnlabelBase label;
    label.setFocusPolicy(Qt::StrongFocus);
    expectReemits(&label);
    CYnButtonEdit edit;
    expectReemits(&edit);
}

// A button is down only after its own press handling has run. Reading isDown() inside the slot
// therefore tells the order: a signal emitted before the handling would see false.
TEST(WidgetFamily, SignalComesAfterTheWidgetHandledTheEvent)
{
    CYnPushButton button;
    button.setCursor(Qt::ArrowCursor);
    CYnPushButton pointing;
    // The pointing hand is the cursor a button has from construction; the other button above shows
    // that it can still be replaced.
    EXPECT_EQ(pointing.cursor().shape(), Qt::PointingHandCursor);

    button.resize(80, 30);
    button.show();
    bool downWhenSignalled = false;
    QObject::connect(&button, &CYnPushButton::signalMousePress,
                     [&](QMouseEvent*) { downWhenSignalled = button.isDown(); });
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_TRUE(downWhenSignalled);
    QTest::mouseRelease(&button, Qt::LeftButton);
}

// Both right() values are inclusive and in the edit's coordinates, because the button is its
// direct child. In an edit 300 wide the right end is 299, so the button of 64 starts at 236.
TEST(WidgetFamily, ButtonEditShowsItsButtonAtTheRightEnd)
{
    CYnButtonEdit edit;
    edit.resize(300, 32);
    edit.show();
    QApplication::processEvents();
    ASSERT_NE(edit.m_button, nullptr);
    EXPECT_EQ(edit.m_button->parentWidget(), &edit);
    EXPECT_EQ(edit.m_button->size(), QSize(64, 28));
    EXPECT_EQ(edit.m_button->geometry().right(), edit.rect().right());
    EXPECT_EQ(edit.m_button->text(), QString::fromUtf8("添加"));
}

// Ordinary Qt layouts take spacing and margins from the style. These must report zero both when
// created on a widget and when created without one.
TEST(WidgetFamily, ZeroMarginLayouts)
{
    QWidget w;
    auto* h = new QHBoxLayoutE(&w);
    EXPECT_EQ(h->spacing(), 0);
    EXPECT_EQ(h->contentsMargins(), QMargins(0, 0, 0, 0));
    QVBoxLayoutE v;
    EXPECT_EQ(v.spacing(), 0);
    EXPECT_EQ(v.contentsMargins(), QMargins(0, 0, 0, 0));
}

TEST(WindowBase, ShowCenterUsesTheParentOrTheOwnScreen)
{
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    CYnWidgetBase top;
    top.resize(200, 100);
    Count shown(&top, &CYnWidgetBase::signalShow);
    top.showCenter();
    EXPECT_TRUE(top.isVisible());
    // Centres are compared instead of corners, so the check needs no arithmetic with the window
    // size.
    EXPECT_EQ(top.geometry().center(), avail.center());
    top.showCenter();  // already visible: not shown again
    EXPECT_EQ(shown.n, 1);

    QWidget parent;
    parent.setGeometry(100, 100, 400, 300);
    parent.show();
    // A plain child has its position in the parent's coordinates, so both centres are mapped to
    // the screen before they are compared.
    auto* child = new CYnWidgetBase(&parent);
    child->resize(100, 50);
    child->showCenter();
    EXPECT_EQ(child->mapToGlobal(child->rect().center()), parent.mapToGlobal(parent.rect().center()));
    // The Tool flag makes this a window of its own although it has a parent. Its geometry is
    // already in screen coordinates, so it must be centred on the parent's place on the screen and
    // not on the parent's own rectangle.
    auto* dialog = new CYnWidgetBase(&parent, Qt::Tool | Qt::FramelessWindowHint);
    dialog->resize(100, 50);
    dialog->showCenter();
    EXPECT_EQ(dialog->geometry().center(), parent.mapToGlobal(parent.rect().center()));
}

// QRect's right() and bottom() are the last column and row inside. On a screen of 1920 x 1080 at
// the origin, a window at (1919, 1079) still shares one pixel and stays, while one starting at x
// 1920 shares none and is moved to the centre.
TEST(WindowBase, ShowWindowBringsBackOnlyAWindowOffEveryScreen)
{
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        QRect geometry;
        bool recentred;
    };
    const Case cases[] = {
        {QRect(avail.right(), avail.bottom(), 200, 100), false},  // one shared pixel
        {QRect(avail.right() + 1, avail.top(), 200, 100), true},
        {QRect(-5000, -5000, 200, 100), true},
        {QRect(avail.left() + 10, avail.top() + 10, 200, 100), false},
    };
    for (const Case& c : cases) {
        CYnWindowBase w;
        w.setGeometry(c.geometry);
        w.showWindow();
        EXPECT_TRUE(w.isVisible());
        // For a recentred window only the size of this rectangle is used; its position is a
        // filler, and the centre is checked on its own.
        const QRect expected = c.recentred ? QRect(QPoint(), c.geometry.size()) : c.geometry;
        if (c.recentred) {
            EXPECT_EQ(w.geometry().center(), avail.center());
        }
        EXPECT_EQ(w.size(), expected.size());
        // Ties both directions together: the geometry differs from the requested one exactly when
        // the case expects a move.
        EXPECT_EQ(c.recentred, w.geometry() != c.geometry);
    }
}

TEST(WindowBase, AttachedWindowsFollowMovesBeforeSignalMove)
{
    CYnWindowBase main;
    // Without a window frame, pos() and the top left of geometry() are the same point, which keeps
    // the expected numbers simple.
    main.setWindowFlags(Qt::FramelessWindowHint);
    main.setGeometry(100, 100, 300, 200);
    main.show();
    QWidget a, b;
    a.setWindowFlags(Qt::FramelessWindowHint);
    b.setWindowFlags(Qt::FramelessWindowHint);
    a.setGeometry(420, 100, 50, 50);
    b.setGeometry(100, 320, 80, 40);
    a.show();
    b.show();
    // The distance to the main window at this moment is what later moves preserve: a is (320, 0)
    // away and b is (0, 220). With main at (130, 80) this gives (450, 80) and (130, 300).
    main.attachWindow(&a);
    main.attachWindow(&b);

    QPoint aWhenSignalled;
    // Reads a's position while the signal is being emitted. If the attached windows were moved
    // after the signal, this would record the old (420, 100).
    QObject::connect(&main, &CYnWindowBase::signalMove, [&](QMoveEvent*) { aWhenSignalled = a.pos(); });
    main.move(130, 80);
    QApplication::processEvents();
    EXPECT_EQ(a.pos(), QPoint(450, 80));
    EXPECT_EQ(b.pos(), QPoint(130, 300));
    EXPECT_EQ(aWhenSignalled, QPoint(450, 80));

    // A hand move of an attached window does not update its stored place.
    a.move(600, 600);
    // The place follows from the distance held since attaching: 140 + 320 = 460. The hand move to
    // (600, 600) is overwritten.
    main.move(140, 80);
    QApplication::processEvents();
    EXPECT_EQ(a.pos(), QPoint(460, 80));

    // The return value tells whether the window was attached, so a second call gives false. From
    // then on a stays at (460, 80) while b goes on following.
    EXPECT_TRUE(main.detachWindow(&a));
    EXPECT_FALSE(main.detachWindow(&a));
    main.move(150, 80);
    QApplication::processEvents();
    EXPECT_EQ(a.pos(), QPoint(460, 80));
    EXPECT_EQ(b.pos(), QPoint(150, 300));
    main.clearAttachedWindows();
    // Detaching b fails because the list has been cleared; this is how the test sees that clearing
    // worked.
    EXPECT_FALSE(main.detachWindow(&b));
}

// Each zone of the picture has its own colour, so a single pixel tells which zone was painted
// there. The samples sit directly on both sides of the corner borders, where a split that is off
// by one would show.
TEST(ShadowedWindow, NinePatchKeepsCornersAndStretchesTheRest)
{
    // A 32 x 32 image with 8-pixel margins: red corners, green edges, blue centre.
    QImage img(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Columns 0 to 7 and 24 to 31 count as edge, and likewise for rows. Both together make
            // a corner, one alone an edge, and neither the centre.
            const bool ex = x < 8 || x >= 24, ey = y < 8 || y >= 24;
            img.setPixelColor(x, y, ex && ey ? Qt::red : (ex || ey) ? Qt::green : Qt::blue);
        }
    CYNWidget w;
    w.resize(32, 32);
    // The margins match the colour zones, so the picture is cut at 8 and 24 in both directions.
    w.setBackgroundImage(QPixmap::fromImage(img), QMargins(8, 8, 8, 8));
    QImage same = w.grab().toImage();
    EXPECT_EQ(same.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(same.pixelColor(16, 16), QColor(Qt::blue));

    w.resize(100, 60);
    QApplication::processEvents();
    const QImage big = w.grab().toImage();
    // Corners keep their 8 pixels at any size. At 100 x 60 the bottom right corner starts at 100 -
    // 8 = 92 and 60 - 8 = 52, so (92, 52) is red and (91, 51) is already the stretched blue
    // centre.
    EXPECT_EQ(big.pixelColor(7, 7), QColor(Qt::red));
    EXPECT_EQ(big.pixelColor(8, 8), QColor(Qt::blue));
    EXPECT_EQ(big.pixelColor(92, 52), QColor(Qt::red));
    EXPECT_EQ(big.pixelColor(91, 51), QColor(Qt::blue));
    EXPECT_EQ(big.pixelColor(50, 3), QColor(Qt::green));
    EXPECT_EQ(big.pixelColor(50, 30), QColor(Qt::blue));

    // A null picture keeps the previous background.
    w.setBackgroundImage(QPixmap(), QMargins(1, 1, 1, 1));
    EXPECT_EQ(w.grab().toImage().pixelColor(50, 30), QColor(Qt::blue));
}

TEST(ShadowedWindow, ScreenHelpersKeepABalloonInside)
{
    const QRect area = screensAvailableRect();
    EXPECT_TRUE(isPointOnScreens(area.topLeft(), false));
    // bottomRight() is still inside the area, so one more pixel in both directions is the first
    // point outside.
    EXPECT_FALSE(isPointOnScreens(area.bottomRight() + QPoint(1, 1), false));

    QWidget w;
    w.setWindowFlags(Qt::FramelessWindowHint);
    // Reaches past the area by 149 pixels on the right (-50 + 199) and by 79 at the bottom (-20 +
    // 99). It has to be shifted back by just that much, without being made smaller.
    w.setGeometry(area.right() - 50, area.bottom() - 20, 200, 100);
    keepOnScreen(&w, false);
    EXPECT_EQ(w.geometry().bottomRight(), area.bottomRight());
    EXPECT_EQ(w.size(), QSize(200, 100));

    w.setGeometry(area.left() - 30, area.top() - 40, 200, 100);
    keepOnScreen(&w, false);
    EXPECT_EQ(w.geometry().topLeft(), area.topLeft());

    // A window that already fits must not move at all, not even to an edge.
    const QRect inside(area.left() + 5, area.top() + 5, 100, 50);
    w.setGeometry(inside);
    keepOnScreen(&w, false);
    EXPECT_EQ(w.geometry(), inside);
}

TEST(ShadowedWindow, CoveredOnlyByOurOwnWindowsAbove)
{
    QWidget target;
    target.setWindowFlags(Qt::FramelessWindowHint);
    target.setGeometry(100, 100, 200, 200);
    target.show();
    EXPECT_FALSE(isWindowCovered(&target));

    QWidget onTop;
    onTop.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The target covers columns 100 to 299, so a window at x 300 overlaps none of them and still
    // counts as covering. At x 310, with a gap of ten columns, it no longer does.
    onTop.setGeometry(300, 100, 50, 50);  // touches the right border only
    onTop.show();
    EXPECT_TRUE(isWindowCovered(&target));
    onTop.move(310, 100);
    EXPECT_FALSE(isWindowCovered(&target));
}

TEST(ShadowedWindow, RestoreRepaintsAtOnce)
{
    // Counts the paints and then passes the event on, so the window still draws as usual.
    struct Counting : CYNWidget
    {
        int paints = 0;
        void paintEvent(QPaintEvent* ev) override
        {
            ++paints;
            CYNWidget::paintEvent(ev);
        }
    } w;
    w.resize(100, 100);
    w.show();
    QApplication::processEvents();
    // Taken after the first show has been painted, so that the comparison below sees the paints of
    // the restore alone.
    const int before = w.paints;
    w.setWindowState(Qt::WindowMinimized);
    // No events are processed between here and the check. A repaint that was merely queued would
    // not have run yet, so the window has to paint itself inside the state change.
    w.setWindowState(Qt::WindowNoState);
    EXPECT_GT(w.paints, before);
}

TEST(CloseAnimation, HidesTheTargetAfterTheFirstPaintAndEndsOnItsOwn)
{
    CYNDragWidget target(nullptr, true, false);
    target.setGeometry(200, 200, 300, 200);
    target.show();
    QApplication::processEvents();

    // Held by a QPointer because the animation deletes itself when it closes.
    QPointer<CYnCloseAnimation> anim = new CYnCloseAnimation(&target);
    QSignalSpy ended(anim.data(), &CYnCloseAnimation::animationEnd);
    anim->start(300);
    EXPECT_EQ(anim->geometry(), target.frameGeometry());
    EXPECT_TRUE(anim->isVisible());
    EXPECT_TRUE(target.isVisible());  // not before the animation has painted
    // The target goes away once the animation has painted over the same rectangle. Hidden earlier,
    // it would leave a moment with neither of them on the screen.
    ASSERT_TRUE(waitFor([&] { return !target.isVisible(); }, 2000));
    shot(anim, "closeanimation");
    ASSERT_TRUE(waitFor([&] { return ended.count() == 1; }, 3000));
    // The end signal comes before the deletion, so the two are waited for one after the other.
    EXPECT_TRUE(waitFor([&] { return anim.isNull(); }, 2000));  // deleted on close
}

// Its target deleted while it runs, before its first picture and after it:
// the animation stops there, without its end, and goes; nothing reads the
// target afterwards.
TEST(CloseAnimation, EndsWithItsTarget)
{
    // The two runs delete the target on either side of the first paint: while it is still visible,
    // and after the animation has hidden it.
    for (const bool painted : {false, true}) {
        SCOPED_TRACE(painted ? "after the first picture" : "at once");
        auto* target = new CYNDragWidget(nullptr, true, false);
        target->setGeometry(200, 200, 300, 200);
        target->show();
        QApplication::processEvents();
        QPointer<CYnCloseAnimation> anim = new CYnCloseAnimation(target);
        // The spy outlives the animation, so its count can still be read when the sender is gone.
        QSignalSpy ended(anim.data(), &CYnCloseAnimation::animationEnd);
        anim->start(300);
        if (painted) {
            // The target is hidden after the first paint, so its disappearing marks that the
            // picture has been shown.
            ASSERT_TRUE(lctest::pumpUntil([&] { return !target->isVisible(); }, 2000));
        }
        // A clock for the test: it runs 500 against the 300 of the close animation. While the loop
        // pumps until it stops, any step still scheduled for the deleted animation would come due.
        QVariantAnimation witness;
        witness.setStartValue(0);
        witness.setEndValue(1);
        witness.setDuration(500);
        witness.start();
        delete target;
        // The animation is removed through a posted deletion, which is delivered here at once
        // instead of on return to the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(anim.isNull());
        EXPECT_TRUE(lctest::pumpUntil([&] { return witness.state() == QAbstractAnimation::Stopped; }, 10000));
        EXPECT_TRUE(anim.isNull());
        // Stopping with the target is not a normal end, so nobody is told that the animation has
        // finished.
        EXPECT_EQ(ended.count(), 0);
    }
}

TEST(FormObject, BuildsTheStandardFrame)
{
    struct Case
    {
        bool shadow, title, minimise, maximise;
    };
    // The two cases are opposites, so each of the four flags is tried both on and off.
    const Case cases[] = {{true, true, true, false}, {false, false, false, true}};
    for (const Case& c : cases) {
        QWidget window;
        auto* form = new CYnFormObject(&window);
        // The flags must be set before setupUi(), which decides from them which label and buttons
        // are created. What is switched off stays a null pointer, so callers have to check before
        // use.
        form->m_showTitleLabel = c.title;
        form->m_hasMinimizeButton = c.minimise;
        form->m_hasMaximizeButton = c.maximise;
        form->setupUi(&window, c.shadow);
        const int m = c.shadow ? 16 : 0;
        EXPECT_EQ(window.layout()->contentsMargins(), QMargins(m, m, m, m));
        EXPECT_EQ(form->m_mainWidget->objectName(), "global_widgetMain");
        EXPECT_EQ(form->m_titleWidget->objectName(), "global_widgetTitle");
        EXPECT_EQ(form->m_titleWidget->maximumHeight(), 30);
        EXPECT_EQ(form->m_titleLabel != nullptr, c.title);
        EXPECT_EQ(form->m_minimizeButton != nullptr, c.minimise);
        EXPECT_EQ(form->m_maximizeButton != nullptr, c.maximise);
        // There is no separate flag for the restore button; it comes with the maximise button.
        EXPECT_EQ(form->m_restoreButton != nullptr, c.maximise);
        ASSERT_NE(form->m_closeButton, nullptr);
        EXPECT_EQ(form->m_closeButton->objectName(), "closeButton");
        EXPECT_FALSE(form->m_closeButton->toolTip().isEmpty());
        if (c.maximise) {
            // The pair shares one job, so a new form shows maximise and keeps restore hidden.
            EXPECT_TRUE(form->m_restoreButton->isHidden());
            EXPECT_FALSE(form->m_maximizeButton->isHidden());
            EXPECT_EQ(form->m_maximizeButton->toolTip(), "Maximize");
        }
        // Has to work without a title label too; the window title is set in both cases.
        form->setTitle("hello");
        EXPECT_EQ(window.windowTitle(), "hello");
        if (form->m_titleLabel) {
            EXPECT_EQ(form->m_titleLabel->text(), "hello");
        }
        form->setTitleHeight(40);
        EXPECT_EQ(form->m_titleWidget->maximumHeight(), 40);
        if (c.shadow) {
            window.resize(300, 200);
            window.show();
            QApplication::processEvents();
            // The shadow margin of 16 is taken off on both sides: 300 - 32 = 268 and 200 - 32 =
            // 168.
            EXPECT_EQ(form->m_mainWidget->geometry(), QRect(16, 16, 268, 168));
        }
    }
}

TEST(FormObject, StandardFrameUnderTheApplicationSheet)
{
    CYNDragWidget window(nullptr, true, false);
    window.setStyleSheet(readTextFile(defaultStyleSheetPath()));
    auto* form = new CYnFormObject(&window);
    form->m_hasMaximizeButton = true;
    form->setupUi(&window, true);
    // The sheet picks its rules by object name. The name is changed after setupUi(), which sets
    // the standard one, and before the window is first shown.
    form->m_mainWidget->setObjectName("global_widgetMain_white");
    form->setTitle(QString::fromUtf8("直播课堂 Live class"));
    window.resize(360, 220);
    window.show();
    QApplication::processEvents();
    // The title bar takes its colour from the sheet.
    const QImage img = window.grab().toImage();
    // The title bar begins below the shadow margin of 16, so this is its fourth row. The next
    // sample is far below it, in the white body.
    EXPECT_EQ(img.pixelColor(60, 16 + 3), QColor("#45A1FA"));
    EXPECT_EQ(img.pixelColor(180, 150), QColor(Qt::white));
    shot(&window, "formframe");
}

TEST(FormObject, ItemSharedDataKeepsTheRecordAlive)
{
    // The toolkit only carries the record; any payload stands in for it.
    std::weak_ptr<int> weak;
    // A weak pointer watches the record without keeping it alive, so expired() reports whether the
    // items still hold it.
    auto* a = new QStandardItem;
    auto* b = new QStandardItem;
    {
        auto payload = std::make_shared<int>(7);
        weak = payload;
        // This constructor shares ownership with payload but hands out another pointer type. The
        // test uses it as an address and casts back before reading the value.
        std::shared_ptr<_YnBase> record(payload, reinterpret_cast<_YnBase*>(payload.get()));
        setItemSharedData(a, record);
        setItemSharedData(b, record);
        // The role holds the address as an int, so the expected address is cut to int in the same
        // way.
        EXPECT_EQ(a->data(Qt::UserRole + 1).toInt(), int(reinterpret_cast<quintptr>(record.get())));
        EXPECT_EQ(itemSharedData(b), record);
    }
    // Both local owners ended with the block above, so the value is now alive through the two
    // items alone.
    EXPECT_EQ(*reinterpret_cast<int*>(itemSharedData(a).get()), 7);
    // Each item holds its own share: deleting the first leaves the record in place, and deleting
    // the second frees it.
    delete a;
    EXPECT_FALSE(weak.expired());
    delete b;
    EXPECT_TRUE(weak.expired());
}

// Each event must give exactly one signal. Both are sent directly, so the widget need not be
// shown.
TEST(FormObject, MouseEventWidgetReportsEnterAndLeave)
{
    CYnMouseEventWidget w;
    QSignalSpy enter(&w, &CYnMouseEventWidget::signalMouseEnter);
    QSignalSpy leave(&w, &CYnMouseEventWidget::signalMouseLeave);
    QEvent e(QEvent::Enter), l(QEvent::Leave);
    QApplication::sendEvent(&w, &e);
    QApplication::sendEvent(&w, &l);
    EXPECT_EQ(enter.count(), 1);
    EXPECT_EQ(leave.count(), 1);
}
