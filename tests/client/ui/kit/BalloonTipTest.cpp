// The balloon tip: size, placement, icon, and its fade that waits while
// the tip is hovered.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <functional>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "KitTestUtil.h"
#include "YnBalloonTip.h"

using namespace kittest;

namespace {

// Counts tips and toasts alike, as both are CYnBalloonTip. Hidden ones are left out because a
// closed tip may still exist for a while.
int visibleTips()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += qobject_cast<CYnBalloonTip*>(w) && w->isVisible() ? 1 : 0;
    return n;
}

// Speeds a tip up: the show period and the fade ticks become 10 ms.
void hurry(CYnBalloonTip* tip)
{
    tip->showTimer()->start(10);
    // There is no fade timer until the show period ends, so it has to be waited for before its
    // interval can be set. A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_TRUE(waitFor([&] { return tip->fadeTimer() != nullptr; }, 1000));
    tip->fadeTimer()->setInterval(10);
}

}  // namespace

TEST(BalloonTip, SizeAndPlacementFollowTheDirection)
{
    // Keeps the mouse off the tip at (300, 200), since a hovered tip behaves differently.
    QCursor::setPos(0, 0);
    const QString text = "Account or password is empty";
    struct Case
    {
        int direction;
        QPoint expectedTopLeftOffset;  // relative to pos, given the size
    };
    for (int direction : {0, 1, 2}) {
        auto* tip =
            qobject_cast<CYnBalloonTip*>(CYnBalloonTip::showTip(QPoint(300, 200), text, 2, direction));
        ASSERT_NE(tip, nullptr);
        const QSize textSize = QFontMetrics(tip->textLabel()->font()).boundingRect(text).size();
        // The tip is the text's bounding box plus a fixed 40 by 36 pixels, so a 150 by 14 text
        // gives 190 by 50.
        EXPECT_EQ(tip->size(), textSize + QSize(40, 36));
        // Direction 1 puts the tip above the point: its lower edge lies on y = 200 and its right
        // edge 15 pixels past x = 300. QRect's bottom() and right() name the last pixel inside,
        // hence the + 1. Directions 0 and 2 use the point as the top left corner.
        if (direction == 1) {
            EXPECT_EQ(tip->geometry().bottom() + 1, 200);
            EXPECT_EQ(tip->geometry().right() + 1, 300 + 15);
        } else {
            EXPECT_EQ(tip->pos(), QPoint(300, 200));
        }
        EXPECT_TRUE(tip->isVisible());
        EXPECT_TRUE(tip->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(tip->showTimer()->interval(), 1500);
        EXPECT_TRUE(tip->showTimer()->isActive());
        EXPECT_EQ(tip->textLabel()->styleSheet(), "color:#e58f32;");
        EXPECT_FALSE(tip->iconLabel()->pixmap(Qt::ReturnByValue).isNull());
        shot(tip, QString("balloon_dir%1").arg(direction));
        tip->close();
    }
}

TEST(BalloonTip, IconsEmptyTextAndToasts)
{
    QCursor::setPos(0, 0);
    // Type 7 has no icon, but the tip is shown all the same.
    auto* noIcon = qobject_cast<CYnBalloonTip*>(CYnBalloonTip::showTip(QPoint(300, 300), "x", 7, 0));
    EXPECT_TRUE(noIcon->iconLabel()->pixmap(Qt::ReturnByValue).isNull());
    noIcon->close();

    // A tip with empty text still appears, while an empty toast further down shows nothing.
    auto* empty = qobject_cast<CYnBalloonTip*>(CYnBalloonTip::showTip(QPoint(300, 300), "", 0, 0));
    EXPECT_TRUE(empty->isVisible());
    empty->close();
    // Lets pending events of the closed tips run before the visible ones are counted.
    QApplication::processEvents();

    const int before = visibleTips();
    CYnBalloonTip::showToast(QPoint(500, 300), "");
    EXPECT_EQ(visibleTips(), before);
    CYnBalloonTip::showToast(QPoint(500, 300), "Sent");
    EXPECT_EQ(visibleTips(), before + 1);
    // The toast is looked up among the top-level widgets, because the call is not used for a
    // pointer to it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* toast = qobject_cast<CYnBalloonTip*>(w);
        if (!toast || !toast->isVisible()) continue;
        EXPECT_EQ(toast->textLabel()->styleSheet(), "color:white;");
        // A toast is centred on the given x, where a tip starts or ends near it. Its margin is
        // larger too: 60 by 40.
        EXPECT_EQ(toast->pos().x(), 500 - toast->width() / 2);
        const QSize textSize = QFontMetrics(toast->textLabel()->font()).boundingRect("Sent").size();
        EXPECT_EQ(toast->size(), textSize + QSize(60, 40));
        shot(toast, "toast");
        toast->close();
    }
}

TEST(BalloonTip, OffScreenTipIsPushedBackInside)
{
    QCursor::setPos(0, 0);
    const QRect area = screensAvailableRect();
    // The point lies 5 pixels from the corner and the margins alone are 40 by 36, so the tip
    // cannot fit without being moved.
    QWidget* tip = CYnBalloonTip::showTip(area.bottomRight() - QPoint(5, 5), "far corner", 2, 0);
    EXPECT_TRUE(area.contains(tip->geometry()));
    tip->close();
}

TEST(BalloonTip, FadesAwayAndPausesWhileHovered)
{
    QCursor::setPos(0, 0);
    // QPointer turns null when the tip is deleted, which is how the test sees that it removed
    // itself.
    QPointer<CYnBalloonTip> tip =
        qobject_cast<CYnBalloonTip*>(CYnBalloonTip::showTip(QPoint(300, 300), "fading", 0, 0));
    QPointer<CYnBalloonTip> other =
        qobject_cast<CYnBalloonTip*>(CYnBalloonTip::showTip(QPoint(300, 450), "other", 0, 0));
    other->showTimer()->stop();  // held back until the first one is gone
    EXPECT_EQ(tip->alpha(), 255);
    hurry(tip);
    // Waits until the fade is well under way, at least 80 steps of alpha below 255, so that a
    // pause can be told from a fade that never began.
    EXPECT_TRUE(waitFor([&] { return tip->alpha() <= 175; }, 2000));

    // Hovered: the fade stops where it is.
    QCursor::setPos(tip->geometry().center());
    // Gives a tick or more time to notice the cursor before the held value is read.
    QTest::qWait(30);
    const int held = tip->alpha();
    // About eight ticks of 10 ms; a fade still running would have lowered alpha by now.
    QTest::qWait(80);
    ASSERT_FALSE(tip.isNull());
    EXPECT_EQ(tip->alpha(), held);
    EXPECT_TRUE(tip->isVisible());

    // Away again: it fades on, closes and deletes itself.
    QCursor::setPos(0, 0);
    EXPECT_TRUE(waitFor([&] { return tip.isNull(); }, 2000));

    // The second tip fades on its own clock: untouched by the first one's fade.
    ASSERT_FALSE(other.isNull());
    EXPECT_EQ(other->alpha(), 255);
    // Starts the show timer that was stopped above, so this tip goes through its whole life after
    // the first is gone.
    hurry(other);
    EXPECT_TRUE(waitFor([&] { return other.isNull(); }, 2000));
}

TEST(BalloonTip, TextIsNeverReadAsMarkup)
{
    QCursor::setPos(0, 0);
    const QString hostile = "<b>x</b><img src='file:///etc/passwd'>&amp;";
    // The three ways to show a tip, brought to one signature so that the same checks run on each.
    const std::function<QWidget*()> shows[] = {
        [&] { return CYnBalloonTip::showTip(QPoint(300, 200), hostile, 2, 0); },
        [&] { return CYnBalloonTip::popupTip(QPoint(300, 200), hostile, 2, 1); },
        [&] {
            CYnBalloonTip::showToast(QPoint(300, 200), hostile);
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<CYnBalloonTip*>(w) && w->isVisible()) return w;
            // The cast gives both returns the type QWidget*; a bare nullptr would make the
            // lambda's return type ambiguous.
            return static_cast<QWidget*>(nullptr);
        },
    };
    for (const auto& show : shows) {
        auto* tip = qobject_cast<CYnBalloonTip*>(show());
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(Qt::PlainText, tip->textLabel()->textFormat());
        EXPECT_EQ(hostile, tip->textLabel()->text());
        tip->close();
        // Deleted at once, so no earlier tip is around when the toast is searched for.
        delete tip;
    }
}
