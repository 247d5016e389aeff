// The share-area selector on a real X server (Xvfb with openbox), the screen
// geometry read from Qt's screens: where a confirmed frame lands and what it
// reports, and that it stays on the real screen. Debian's Xvfb gives Qt no
// side-by-side heads, so the two-screen case runs only where Qt reports two
// (the offscreen tests cover two screens on an injected layout). The binary
// starts its own X server and window manager; where they cannot be started
// it says why and skips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

#include "LiveShareTestKit.h"
#include "SpawnedPrograms.h"
#include "TestEnv.h"
#include "X11Desktop.h"

using namespace sharekit;

namespace {

std::string g_skip;
lctest::SpawnedPrograms g_programs;

class LiveShareX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!g_skip.empty()) GTEST_SKIP() << g_skip;
    }
    // Placed by the window manager where it was asked to go, and Qt has
    // heard the manager's answers to earlier moves.
    static bool placed(QWidget* w, const QRect& g) { return lctest::settlesAt(w, g); }
};

}  // namespace

TEST_F(LiveShareX11, TheProviderReadsQtsScreens)
{
    ASSERT_GE(ynscreen::count(), 1);
    const YnScreenInfo first = ynScreenGeometry().screens().front();
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry(), first.geometry);
    EXPECT_EQ(QRect(0, 0, 1920, 1080), first.geometry);
    EXPECT_TRUE(ynscreen::isRectOnScreens(QRect(0, 0, 1920, 1080), true));
    EXPECT_FALSE(ynscreen::isRectOnScreens(QRect(1800, 0, 200, 100), true));
}

TEST_F(LiveShareX11, AConfirmedFrameOnTheRealScreen)
{
    CYnChoiceShareRect w;
    Signals sig(&w);
    w.showWindow();
    w.setGeometry(100, 100, 1000, 600);
    ASSERT_TRUE(placed(&w, QRect(100, 100, 1000, 600))) << w.geometry().x() << "," << w.geometry().y();
    // A move that would leave the screen is dropped; one that stays is made.
    drag(&w, QPoint(600, 400), QPoint(1600, 400), 1);
    EXPECT_EQ(QRect(100, 100, 1000, 600), w.geometry());
    drag(&w, QPoint(600, 400), QPoint(650, 420), 1);
    ASSERT_TRUE(placed(&w, QRect(150, 120, 1000, 600)));
    key(&w, Qt::Key_Return);
    ASSERT_EQ(1u, sig.finished.size());
    EXPECT_EQ(QRect(158, 128, 976, 584), sig.finished[0]);
    EXPECT_TRUE(encodable(sig.finished[0]));
    EXPECT_TRUE(placed(&w, QRect(150, 92, 992, 628))) << "the band above the same area";
    // Moved by its band it reports where the area went.
    drag(&w, QPoint(400, 106), QPoint(420, 136), 1);
    ASSERT_TRUE(lctest::pumpUntil([&] { return !sig.changed.empty(); }, 10000));
    EXPECT_EQ(QRect(178, 158, 976, 584), sig.changed.back());
    EXPECT_TRUE(encodable(sig.changed.back()));
}

TEST_F(LiveShareX11, WhileSharingTheAreaIsSeenAndClickedThrough)
{
    // A window under the frame, as the teacher's own programs are.
    QWidget below;
    below.setWindowFlags(Qt::FramelessWindowHint);
    below.setStyleSheet("background: rgb(0, 128, 255);");
    below.setGeometry(0, 0, 1200, 800);
    below.show();
    ASSERT_TRUE(placed(&below, QRect(0, 0, 1200, 800)));
    ASSERT_TRUE(lctest::pumpUntil(
        [] {
            return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixel(600, 400) ==
                   qRgb(0, 128, 255);
        },
        10000))
        << "the window below is painted";
    CYnChoiceShareRect w;
    w.setGeometry(100, 100, 1000, 600);
    w.showWindow();
    ASSERT_TRUE(placed(&w, QRect(100, 100, 1000, 600)));
    lctest::pumpUntil([] { return false; }, 300);  // the window manager has had its say
    ASSERT_EQ(QRect(100, 100, 1000, 600), w.geometry());
    // Selecting, the dimmed middle shows the desktop under it (no compositing
    // window manager runs here: a translucent middle would be black).
    lctest::pumpUntil([] { return false; }, 300);
    const QRgb dimmed = QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixel(600, 400);
    EXPECT_GT(qBlue(dimmed), 120) << std::hex << dimmed;
    EXPECT_GT(qGreen(dimmed), 50) << std::hex << dimmed;
    EXPECT_LT(qRed(dimmed), 40) << std::hex << dimmed;
    // Selecting, the frame takes the pointer everywhere (it is dragged by its middle).
    ASSERT_TRUE(lctest::pumpUntil([&] { return QApplication::widgetAt(600, 400) == &w; }, 10000));
    key(&w, Qt::Key_Return);
    ASSERT_TRUE(placed(&w, QRect(100, 72, 992, 628)))
        << w.geometry().x() << "," << w.geometry().y() << " " << w.width() << "x" << w.height();
    // Sharing, the area is a hole: the window below is under the pointer and on the screen.
    ASSERT_TRUE(lctest::pumpUntil([&] { return QApplication::widgetAt(600, 400) == &below; }, 10000))
        << "the shared area still takes the clicks";
    EXPECT_EQ(&w, QApplication::widgetAt(300, 85)) << "the band moves the frame";
    EXPECT_EQ(&w, QApplication::widgetAt(107, 400)) << "the frame's edge";
    EXPECT_EQ(&below, QApplication::widgetAt(102, 400)) << "outside what the frame paints";
    lctest::pumpUntil([] { return false; }, 300);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_EQ(qRgb(0, 128, 255), screen.pixel(600, 400)) << "the shared area shows what lies under it";
    // Back to selecting, the frame is whole again.
    w.setSharing(false);
    EXPECT_TRUE(lctest::pumpUntil([&] { return QApplication::widgetAt(600, 400) == &w; }, 10000));
}

TEST_F(LiveShareX11, SelectingTheMiddleShowsWhatLiesUnderItAfterAMove)
{
    // A desktop of two halves, red and blue, under the frame.
    QWidget below;
    below.setWindowFlags(Qt::FramelessWindowHint);
    below.setStyleSheet("background: rgb(220, 0, 0);");
    below.setGeometry(0, 0, 1400, 900);
    QWidget right(&below);
    right.setStyleSheet("background: rgb(0, 0, 220);");
    right.setGeometry(700, 0, 700, 900);
    below.show();
    ASSERT_TRUE(placed(&below, QRect(0, 0, 1400, 900)));
    const auto at = [](int x, int y) {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixel(x, y);
    };
    const auto reddish = [](QRgb c) { return qRed(c) > 100 && qBlue(c) < 40; };
    const auto bluish = [](QRgb c) { return qBlue(c) > 100 && qRed(c) < 40; };
    ASSERT_TRUE(lctest::pumpUntil([&] { return reddish(at(650, 400)) && bluish(at(750, 400)); }, 10000))
        << "the desktop below is painted";
    // Shown, then placed, as the live window does; then moved as a drag by
    // its middle moves it: the picture in the middle follows the frame.
    CYnChoiceShareRect w;
    w.showWindow();
    w.setGeometry(100, 100, 1000, 600);
    ASSERT_TRUE(placed(&w, QRect(100, 100, 1000, 600)));
    w.move(300, 150);
    ASSERT_TRUE(placed(&w, QRect(300, 150, 1000, 600)));
    EXPECT_TRUE(lctest::pumpUntil([&] { return reddish(at(650, 400)) && bluish(at(750, 400)); }, 10000))
        << std::hex << at(650, 400) << " " << at(750, 400)
        << ": the middle shows another part of the desktop";
}

TEST_F(LiveShareX11, TwoHeads)
{
    if (QGuiApplication::screens().size() < 2)
        GTEST_SKIP()
            << "Qt reports " << QGuiApplication::screens().size()
            << " screen on this X server (Debian's Xvfb gives no side-by-side heads); two screens are "
               "checked on an injected layout offscreen";
    CYnChoiceShareRect w;
    const QRect first = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(first.center(), w.geometry().center());
    Signals sig(&w);
    const QRect second = QGuiApplication::screens().at(1)->geometry();
    w.showWindow();
    w.setGeometry(second.x() + 50, second.y() + 50, 600, 400);
    ASSERT_TRUE(placed(&w, QRect(second.x() + 50, second.y() + 50, 600, 400)));
    w.finishSelect();
    ASSERT_EQ(1u, sig.finished.size());
    EXPECT_TRUE(second.contains(sig.finished[0]));
    EXPECT_TRUE(encodable(sig.finished[0]));
}

int main(int argc, char** argv)
{
    return lctest::runX11Tests(argc, argv, "share-area", g_programs, g_skip);
}
