// The detached player window on a real X server (Xvfb with openbox): it
// stays above a window activated after it, as the window manager reads its
// state, and full screen covers the whole real screen and gives the place
// back. The starting-soon ring stands still while it cannot be seen. The
// binary starts its own X server and window manager; where they cannot be
// started it says why and skips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <functional>

#include "LivePlayerWindowKit.h"
#include "TestEnv.h"
#include "X11Desktop.h"
#include "YnLiveFormBuiltinPlayer.h"
#include "YnLiveFormFloatPlayer.h"
#include "YnLiveFormOutlayPlayer.h"
#include "YnLiveFormPlayer.h"
#include "YnLiveFormPlayerControlEx.h"
#include "YnPlayerManager.h"
#include "YnWidgetBase.h"
#include "YnWindowCover.h"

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
        return lctest::pumpUntil([&] { return w->isVisible() && stacking().contains(nativeId(w)); }, 10000);
    }
    // The window's native window now. Qt may give a window a new one when it
    // is shown again (a window kept on top through its platform window, as
    // the live window is): the widget's own id can be the old one's.
    static WId nativeId(QWidget* w) { return w->windowHandle() ? w->windowHandle()->winId() : w->winId(); }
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

// The floating camera window stays in front of the live window when the
// user clicks into the live window, also while both are kept on top (as the
// live window is by its play-window setting, or beside a main window kept
// on top): the window manager knows it as the live window's own.
TEST_F(LivePlayerX11, TheFloatingCameraWindowStaysInFrontOfTheLiveWindowClickedInto)
{
    window->setGeometry(100, 100, 920, 552);
    ASSERT_TRUE(lctest::settlesAt(window, QRect(100, 100, 920, 552)));
    window->windowHandle()->setFlag(Qt::WindowStaysOnTopHint, true);
    overlay->onStreamStatus(1, 4);  // a camera of the room runs
    CYnLiveFormFloatPlayer* floating = overlay->floatPlayer();
    ASSERT_TRUE(managed(floating));
    // Another program's window kept on top comes over both; then the user
    // clicks into the live window, which comes over it.
    QWidget other(nullptr, Qt::WindowStaysOnTopHint);
    other.setWindowTitle("another program");
    other.setGeometry(600, 60, 600, 700);  // over the floating window, not the live window's left part
    other.show();
    ASSERT_TRUE(managed(&other));
    const auto above = [](WId upper, WId lower) {
        const QList<WId> ids = stacking();
        return ids.indexOf(lower) >= 0 && ids.indexOf(upper) > ids.indexOf(lower);
    };
    ASSERT_TRUE(lctest::pumpUntil([&] { return above(other.winId(), window->winId()); }, 5000));
    const QPoint inside = window->mapToGlobal(QPoint(40, 300));
    QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(inside.x()),
                                  QString::number(inside.y()), "click", "1"});
    ASSERT_TRUE(lctest::pumpUntil([&] { return above(window->winId(), other.winId()); }, 5000))
        << "the click did not raise the live window";
    EXPECT_TRUE(lctest::pumpUntil([&] { return above(floating->winId(), window->winId()); }, 5000))
        << "the floating camera window went below the live window clicked into";
}

// The floating camera window goes with the player: while the detached window
// shows it, the floating window belongs to the detached window and stays in
// front of it, also when the user clicks into it; after 还原 it belongs to
// the live window again and stays in front of that. Every window is kept on
// top, as the live window is by its play-window setting.
TEST_F(LivePlayerX11, TheFloatingCameraWindowGoesWithThePlayerIntoTheDetachedWindowAndBack)
{
    window->setGeometry(100, 100, 920, 552);
    ASSERT_TRUE(lctest::settlesAt(window, QRect(100, 100, 920, 552)));
    window->windowHandle()->setFlag(Qt::WindowStaysOnTopHint, true);
    overlay->onStreamStatus(1, 4);  // a camera of the room runs
    CYnLiveFormFloatPlayer* floating = overlay->floatPlayer();
    ASSERT_TRUE(managed(floating));
    const QRect floatPlace = floating->frameGeometry();
    const auto clickAt = [](const QPoint& at) {
        return QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(at.x()),
                                             QString::number(at.y()), "click", "1"}) == 0;
    };
    // Whether the floating window lies above the window, as the window
    // manager stacks them.
    const auto inFront = [&](QWidget* of) {
        return lctest::pumpUntil(
            [&] {
                const QList<WId> ids = stacking();
                return ids.indexOf(nativeId(of)) >= 0 &&
                       ids.indexOf(nativeId(floating)) > ids.indexOf(nativeId(of));
            },
            5000);
    };
    QPointer<CYnLiveFormOutlayPlayer> detached;
    const struct
    {
        const char* what;
        std::function<void()> act;
        bool inDetached;  // the detached window shows the player
    } steps[] = {
        {"窗口播放",
         [&] {
             overlay->buttonXWindow()->click();
             detached = overlay->detachedPlayer();
             ASSERT_NE(nullptr, detached.data());
             ASSERT_TRUE(managed(detached));
             // Over the floating window's place, as it may open.
             const QRect over(floatPlace.left() - 300, floatPlace.top() - 20, 700, 520);
             detached->setGeometry(over);
             ASSERT_TRUE(lctest::settlesAt(detached, over));
         },
         true},
        {"a click into the detached window",
         [&] { ASSERT_TRUE(clickAt(detached->ui()->titleBar->mapToGlobal(QPoint(40, 18)))); }, true},
        {"还原",
         [&] {
             detached->player()->control()->buttonXWindowRestore()->click();
             ASSERT_TRUE(lctest::pumpUntil([&] { return overlay->detachedPlayer() == nullptr; }, 10000));
             ASSERT_TRUE(managed(window));
         },
         false},
        {"a click into the live window", [&] { ASSERT_TRUE(clickAt(window->mapToGlobal(QPoint(40, 300)))); },
         false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(floating->isVisible());
        QWidget* shows = step.inDetached ? static_cast<QWidget*>(detached.data()) : window;
        EXPECT_TRUE(inFront(shows)) << "the floating camera window is not in front of the "
                                    << (step.inDetached ? "detached window" : "live window");
    }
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

// The starting-soon ring turns exactly while it can be seen: another window
// wholly over the live window, or the live window minimised, stops its
// movie's timer; it turns again as soon as the window shows.
TEST_F(LivePlayerX11, TheStartingSoonRingStandsStillWhileItsWindowIsCoveredOrMinimised)
{
    ASSERT_TRUE(managed(window));
    slot->builtinPlayer()->setPlayState(true, false);
    CYnPlayerManager::instance()->setScreenStatus(1);
    QMovie* movie = nullptr;
    for (QMovie* m : overlay->findChildren<QMovie*>())
        if (m->fileName().contains("startsoon")) movie = m;
    ASSERT_NE(nullptr, movie);
    // The live window where the window manager has put it, as the server
    // has it.
    const QRect live(100, 100, 920, 552);
    window->setGeometry(live);
    ASSERT_TRUE(lctest::settlesAt(window, live));
    QWidget cover;
    cover.setWindowTitle("another program");
    const auto coverAt = [&](const QRect& r) {
        cover.setGeometry(r);
        cover.show();
        cover.raise();
        for (int attempt = 0; attempt < 3 && !lctest::settlesAt(&cover, r, 3000); ++attempt) {
            // A move to where Qt believes the window already is is dropped.
            cover.setGeometry(r.translated(0, 1));
            cover.setGeometry(r);
        }
    };
    const auto viewable = [&](bool wanted) {
        return lctest::pumpUntil(
            [&] {
                QRect place;
                bool mapped = false;
                return ynScreenRectOf(window, place, &mapped) && mapped == wanted;
            },
            10000);
    };
    int turns = 0;
    QObject::connect(movie, &QMovie::frameChanged, [&] { ++turns; });
    const auto becomes = [&](bool running) {
        return lctest::pumpUntil(
            [&] {
                return (movie->state() == QMovie::Running) == running &&
                       overlay->startSoonPlaying() == running;
            },
            10000);
    };
    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool running;
    } steps[] = {
        {"starting soon", [] {}, true},
        {"another window wholly over the live window", [&] { coverAt(live.adjusted(-60, -60, 60, 60)); },
         false},
        {"that window moved aside", [&] { coverAt(QRect(live.right() + 40, live.top(), 200, 200)); }, true},
        {"over the ring only",
         [&] { coverAt(QRect(overlay->labelStartSoon()->mapToGlobal(QPoint(-30, -30)), QSize(210, 210))); },
         false},
        {"that window closed", [&] { cover.hide(); }, true},
        {"the live window minimised",
         [&] {
             window->showMinimized();
             // Until the window manager has put it away, so that the
             // restore is not undone by its late answer.
             EXPECT_TRUE(viewable(false));
         },
         false},
        {"the live window restored",
         [&] {
             window->showNormal();
             EXPECT_TRUE(viewable(true));
         },
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        ASSERT_TRUE(becomes(step.running)) << "the ring should " << (step.running ? "" : "not ") << "turn";
        if (step.running) {
            const int from = turns;
            EXPECT_TRUE(lctest::pumpUntil([&] { return turns >= from + 2; }, 10000)) << "no turn came";
        }
    }
}

int main(int argc, char** argv)
{
    return lctest::runX11Tests(argc, argv, "player", g_programs, g_skip, {QSize(1920, 1080), {"xdotool"}});
}
