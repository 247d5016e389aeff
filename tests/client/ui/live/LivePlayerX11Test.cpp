// The detached player window on a real X server (Xvfb with openbox): it
// stays above a window activated after it, as the window manager reads its
// state, and full screen covers the whole real screen and gives the place
// back. The binary starts its own X server and window manager; where they
// cannot be started it says why and skips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>

#include "LivePlayerWindowKit.h"
#include "TestEnv.h"
#include "X11Desktop.h"
#include "YnLiveFormBuiltinPlayer.h"
#include "YnLiveFormOutlayPlayer.h"
#include "YnLiveFormPlayer.h"
#include "YnLiveFormPlayerControlEx.h"
#include "YnWidgetBase.h"

using namespace playerkit;

namespace {

std::string g_skip;
lctest::SpawnedPrograms g_programs;

// A property of a window (or of the root window for 0) as xprop prints it.
QString xprop(WId window, const char* property)
{
    QProcess p;
    QStringList args;
    if (window)
        args << "-id" << QString::number(window);
    else
        args << "-root";
    args << property;
    p.start("xprop", args);
    p.waitForFinished(10000);
    return QString::fromLatin1(p.readAllStandardOutput());
}

// The client windows from bottom to top, as the window manager keeps them.
QList<WId> stacking()
{
    QList<WId> ids;
    const QString line = xprop(0, "_NET_CLIENT_LIST_STACKING");
    const int hash = line.indexOf('#');
    if (hash < 0) return ids;
    for (const QString& part : line.mid(hash + 1).split(',', Qt::SkipEmptyParts))
        ids << part.trimmed().toULong(nullptr, 16);
    return ids;
}

class LivePlayerX11 : public PlayerWindowTest
{
protected:
    void SetUp() override
    {
        if (!g_skip.empty()) GTEST_SKIP() << g_skip;
        ASSERT_TRUE(openWindow(10000));
    }

    // Mapped and known to the window manager.
    static bool managed(QWidget* w)
    {
        return lctest::pumpUntil([&] { return w->isVisible() && stacking().contains(w->winId()); }, 10000);
    }
};

}  // namespace

TEST_F(LivePlayerX11, TheDetachedWindowStaysAboveAWindowActivatedAfterIt)
{
    overlay->buttonXWindow()->click();
    CYnLiveFormOutlayPlayer* detached = overlay->detachedPlayer();
    ASSERT_NE(nullptr, detached);
    ASSERT_TRUE(managed(detached));
    EXPECT_TRUE(xprop(detached->winId(), "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"));

    QWidget other;
    other.setWindowTitle("another program");
    other.setGeometry(200, 200, 800, 600);
    other.show();
    ASSERT_TRUE(managed(&other));
    other.raise();
    other.activateWindow();
    EXPECT_TRUE(lctest::pumpUntil(
        [&] {
            const QList<WId> ids = stacking();
            return ids.indexOf(other.winId()) >= 0 &&
                   ids.indexOf(detached->winId()) > ids.indexOf(other.winId());
        },
        5000))
        << "the detached player went below a window activated after it";
}

TEST_F(LivePlayerX11, FullScreenCoversTheRealScreenAndGivesThePlaceBack)
{
    overlay->buttonXWindow()->click();
    CYnLiveFormOutlayPlayer* detached = overlay->detachedPlayer();
    ASSERT_NE(nullptr, detached);
    ASSERT_TRUE(managed(detached));
    detached->setGeometry(100, 80, 700, 520);
    ASSERT_TRUE(lctest::pumpUntil([&] { return detached->geometry() == QRect(100, 80, 700, 520); }, 10000));

    detached->player()->control()->buttonFullScreen()->click();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(lctest::pumpUntil([&] { return detached->geometry().contains(screen); }, 10000))
        << "full screen left part of the screen uncovered: " << detached->geometry().x() << ","
        << detached->geometry().y() << " " << detached->geometry().width() << "x"
        << detached->geometry().height();
    EXPECT_FALSE(detached->ui()->titleBar->isVisibleTo(detached));

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(detached, &esc);
    EXPECT_TRUE(lctest::pumpUntil([&] { return detached->geometry() == QRect(100, 80, 700, 520); }, 10000));
    EXPECT_TRUE(detached->ui()->titleBar->isVisibleTo(detached));
}

TEST_F(LivePlayerX11, AFullScreenOnlyWindowClosesWithEscapeAndTheLiveWindowComesBack)
{
    overlay->buttonFullScreen()->click();
    CYnLiveFormOutlayPlayer* player = overlay->detachedPlayer();
    ASSERT_NE(nullptr, player);
    ASSERT_TRUE(managed(player));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(lctest::pumpUntil([&] { return player->geometry().contains(screen); }, 10000));
    EXPECT_FALSE(window->isVisible());
    // As a user would, after the window manager has put the live window
    // away: a hide and a show faster than it reads them can leave the window
    // mapped by Qt but never managed (a race between Qt and the manager).
    EXPECT_TRUE(lctest::pumpUntil([&] { return !stacking().contains(window->winId()); }, 10000));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(player, &esc);
    EXPECT_TRUE(lctest::pumpUntil([&] { return overlay->detachedPlayer() == nullptr; }, 10000));
    EXPECT_TRUE(managed(window)) << "visible " << window->isVisible() << " state "
                                 << xprop(window->winId(), "WM_STATE").toStdString() << " map "
                                 << xprop(window->winId(), "_NET_WM_STATE").toStdString();
}

int main(int argc, char** argv)
{
    return lctest::runX11Tests(argc, argv, "player", g_programs, g_skip);
}
