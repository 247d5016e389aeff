// The share-area selector on injected one- and two-screen desktops: where it
// opens, what dragging and resizing do, and the capture rectangle a
// confirmation and a change in sharing report (width a multiple of 16, even
// height, on the screens, the area 8 pixels inside the frame and below the
// 28-pixel band).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "LiveShareTestKit.h"

using namespace sharekit;

namespace {

std::string rectText(const QRect& r)
{
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

}  // namespace

TEST(LiveShareSelector, OpensCentredOnTheFirstScreenOnlyWithSeveral)
{
    {
        Layout layout(twoScreens());
        CYnChoiceShareRect w;
        EXPECT_EQ(QRect(320, 180, 1280, 720), w.geometry());
        EXPECT_EQ(QSize(400, 200), w.minimumSize());
    }
    {
        Layout layout(oneScreen());
        CYnChoiceShareRect w;
        EXPECT_EQ(QSize(1280, 720), w.size());
        EXPECT_FALSE(w.isSharing());
        EXPECT_FALSE(w.fullScreenButton()->isVisible());
    }
}

TEST(LiveShareSelector, DragResizeAndConfirmGiveTheCaptureRectangle)
{
    struct Case
    {
        const char* name;
        QVector<YnScreenInfo> screens;
        QRect start;      // the window's geometry before the pointer works
        QPoint from, to;  // a drag, global (none when equal)
        QRect window;     // after the drag
        QRect capture;    // the finish signal's rectangle
    };
    const std::vector<Case> cases = {
        {"confirm as placed",
         oneScreen(),
         QRect(100, 100, 1000, 600),
         {},
         {},
         QRect(100, 100, 1000, 600),
         QRect(108, 108, 976, 584)},
        {"odd inner height",
         oneScreen(),
         QRect(0, 0, 416, 601),
         {},
         {},
         QRect(0, 0, 416, 601),
         QRect(8, 8, 400, 584)},
        {"move by the body", oneScreen(), QRect(100, 100, 1000, 600), QPoint(600, 400), QPoint(650, 430),
         QRect(150, 130, 1000, 600), QRect(158, 138, 976, 584)},
        // Steps of 225: the last would cross the right edge and is dropped.
        {"a step off the screen is dropped", oneScreen(), QRect(100, 100, 1000, 600), QPoint(600, 400),
         QPoint(1500, 400), QRect(775, 100, 1000, 600), QRect(783, 108, 976, 584)},
        {"bottom-right corner", oneScreen(), QRect(100, 100, 1000, 600), QPoint(1095, 695), QPoint(1300, 800),
         QRect(100, 100, 1201, 701), QRect(108, 108, 1184, 684)},
        {"too narrow is held at the minimum, the left edge fixed", oneScreen(), QRect(100, 100, 1000, 600),
         QPoint(1095, 695), QPoint(350, 695), QRect(100, 100, 400, 596), QRect(108, 108, 384, 580)},
        {"top-left corner keeps the bottom-right", oneScreen(), QRect(100, 100, 1000, 600), QPoint(105, 105),
         QPoint(905, 505), QRect(700, 500, 400, 200), QRect(708, 508, 384, 184)},
        {"a corner dragged off every screen is ignored", oneScreen(), QRect(1000, 500, 800, 500),
         QPoint(1795, 995), QPoint(2500, 1500), QRect(1000, 500, 800, 500), QRect(1008, 508, 784, 484)},
        {"across two screens", twoScreens(), QRect(1500, 100, 1000, 600), QPoint(2000, 400),
         QPoint(2050, 420), QRect(1550, 120, 1000, 600), QRect(1558, 128, 976, 584)},
        // Steps of 50: the third would put the corner into the gap.
        {"not into the gap below the smaller screen", twoScreens(), QRect(1500, 300, 1000, 600),
         QPoint(2000, 500), QPoint(2000, 700), QRect(1500, 400, 1000, 600), QRect(1508, 408, 976, 584)},
        {"corner onto the second screen", twoScreens(), QRect(1000, 100, 800, 500), QPoint(1795, 595),
         QPoint(2500, 900), QRect(1000, 100, 1501, 801), QRect(1008, 108, 1472, 784)},
        {"placed partly off the screens is pulled on first",
         oneScreen(),
         QRect(1500, 800, 800, 500),
         {},
         {},
         QRect(1120, 580, 800, 500),
         QRect(1128, 588, 784, 484)},
        {"placed over the gap is pulled onto one screen",
         twoScreens(),
         QRect(2200, 700, 800, 600),
         {},
         {},
         QRect(2200, 424, 800, 600),
         QRect(2208, 432, 784, 584)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout(c.screens);
        CYnChoiceShareRect w;
        Signals sig(&w);
        w.setGeometry(c.start);
        w.show();
        QApplication::processEvents();
        if (c.from != c.to) {
            drag(&w, c.from, c.to);
            EXPECT_EQ(rectText(c.window), rectText(w.geometry()));
        }
        w.finishSelect();
        ASSERT_EQ(1u, sig.finished.size());
        EXPECT_EQ(rectText(c.capture), rectText(sig.finished[0]));
        EXPECT_TRUE(encodable(sig.finished[0])) << rectText(sig.finished[0]);
        EXPECT_TRUE(sig.changed.empty())
            << "confirming reports no change: " << (sig.changed.empty() ? "" : rectText(sig.changed[0]));
        // Sharing: the frame grew the band above the same area.
        EXPECT_TRUE(w.isSharing());
        const QRect area = sig.finished[0];
        EXPECT_EQ(rectText(QRect(area.x() - 8, area.y() - 36, area.width() + 16, area.height() + 44)),
                  rectText(w.geometry()));
        EXPECT_EQ(area, w.captureRect());
    }
}

TEST(LiveShareSelector, SharingReportsEveryMoveAndResizeOfTheArea)
{
    Layout layout(twoScreens());
    CYnChoiceShareRect w;
    Signals sig(&w);
    w.setGeometry(100, 100, 1000, 600);
    w.show();
    w.finishSelect();
    const QRect first = sig.finished.at(0);
    ASSERT_EQ(QRect(108, 108, 976, 584), first);
    const QRect band = w.geometry();  // top row is the band

    // The middle of the area does not move it; the band does.
    drag(&w, QPoint(600, 400), QPoint(700, 450));
    EXPECT_TRUE(sig.changed.empty());
    drag(&w, QPoint(band.x() + 300, band.y() + 14), QPoint(band.x() + 340, band.y() + 44));
    ASSERT_FALSE(sig.changed.empty());
    // The change rectangle: the frame less 8 on every side and the band.
    const QRect g = w.geometry();
    EXPECT_EQ(QRect(g.x() + 8, g.y() + 8 + 28, g.width() - 16, g.height() - 16 - 28), sig.changed.back());
    EXPECT_EQ(first.translated(40, 30), sig.changed.back());

    // A corner drag keeps what is captured encodable and on the screens.
    const QRect before = w.geometry();
    drag(&w, before.bottomRight() - QPoint(3, 3), before.bottomRight() + QPoint(37, 23));
    ASSERT_GE(sig.changed.size(), 2u);
    for (const QRect& rc : sig.changed) EXPECT_TRUE(encodable(rc)) << rectText(rc);
    EXPECT_EQ(w.captureRect(), sig.changed.back());
    EXPECT_EQ(before.topLeft(), w.geometry().topLeft());
    // The frame shows exactly what is captured.
    EXPECT_EQ(w.geometry().adjusted(8, 36, -8, -8), w.captureRect());

    // The band may stand above the top edge; the area may not leave the screen.
    const QRect at = w.geometry();
    const QPoint grip(at.x() + 300, at.y() + 14);
    drag(&w, grip, QPoint(grip.x(), grip.y() - at.y() - 20), 1);
    EXPECT_EQ(-20, w.geometry().y());
    EXPECT_EQ(16, sig.changed.back().y());
    const size_t n = sig.changed.size();
    drag(&w, QPoint(grip.x(), -6), QPoint(grip.x(), -46), 1);
    EXPECT_EQ(-20, w.geometry().y()) << "a move that takes the area off the screens is dropped";
    EXPECT_EQ(n, sig.changed.size());

    // Escape does nothing while sharing; a second confirmation reports the
    // same area again (not one that takes the band in).
    key(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    const QRect now = w.captureRect();
    doubleClick(&w, QPoint(w.geometry().x() + 300, w.geometry().y() + 14));
    ASSERT_EQ(2u, sig.finished.size());
    EXPECT_EQ(now, sig.finished.back());
}

TEST(LiveShareSelector, ModesKeysAndFullScreen)
{
    Layout layout(twoScreens());
    CYnChoiceShareRect w;
    Signals sig(&w);
    w.setGeometry(2000, 100, 800, 500);
    w.show();
    // Hit test: corners, body; in sharing only the band moves.
    EXPECT_EQ(1, w.hitTest(QPoint(2, 2)));
    EXPECT_EQ(4, w.hitTest(QPoint(795, 3)));
    EXPECT_EQ(3, w.hitTest(QPoint(3, 495)));
    EXPECT_EQ(2, w.hitTest(QPoint(795, 495)));
    EXPECT_EQ(5, w.hitTest(QPoint(400, 250)));
    EXPECT_EQ(0, w.hitTest(QPoint(900, 250)));

    // Return confirms; the look switch moves the top by the band, both ways,
    // and reports nothing.
    key(&w, Qt::Key_Return);
    ASSERT_EQ(1u, sig.finished.size());
    EXPECT_EQ(QRect(2008, 108, 784, 484), sig.finished[0]);
    EXPECT_EQ(5, w.hitTest(QPoint(400, 10)));
    EXPECT_EQ(0, w.hitTest(QPoint(400, 250)));
    w.setSharing(false);
    EXPECT_EQ(QRect(2000, 100, 800, 500), w.geometry());
    w.setSharing(false);
    EXPECT_EQ(QRect(2000, 100, 800, 500), w.geometry());
    EXPECT_TRUE(sig.changed.empty());

    // Full screen covers the screen that holds the window, and comes back.
    w.setFullScreen(true);
    EXPECT_TRUE(w.isFullScreen());
    EXPECT_EQ(QRect(1920, 0, 1280, 1024), w.geometry());
    w.setFullScreen(false);
    EXPECT_FALSE(w.isFullScreen());
    EXPECT_EQ(QRect(2000, 100, 800, 500), w.geometry());

    // Escape hides while selecting, without a signal.
    key(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(1u, sig.finished.size());
}

TEST(LiveShareSelector, PaintsTheSizeLabelWhileSelectingAndTheRedBandWhileSharing)
{
    Layout layout(oneScreen());
    CYnChoiceShareRect w;
    w.setGeometry(100, 100, 600, 400);
    w.show();
    QImage selecting(w.size(), QImage::Format_ARGB32_Premultiplied);
    selecting.fill(Qt::transparent);
    w.render(&selecting);
    w.finishSelect();
    QImage sharing(w.size(), QImage::Format_ARGB32_Premultiplied);
    sharing.fill(Qt::transparent);
    w.render(&sharing);
    // The band's colour fills the top strip inside the 6-pixel margin.
    const QPoint inBand(w.width() - 20, 12);
    EXPECT_EQ(QColor("#e54839").rgb(), sharing.pixel(inBand));
    EXPECT_NE(QColor("#e54839").rgb(), selecting.pixel(inBand));
    // While sharing the inside of the area is left clear (see-through).
    EXPECT_EQ(0, qAlpha(sharing.pixel(w.width() / 2, w.height() / 2)));
}
