// The control overlay of the video area, offscreen: what it shows for each
// stream status, role and main stream, what a detached window's overlay is
// told, and the seventeen actions of its controls and of the floating
// window against a recording presenter, selector and start list. Also the
// detached window's full screen and the fireworks over the player.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <array>
#include <functional>

#include "LivePlayerWindowKit.h"
#include "TestEnv.h"
#include "YnLiveFormBuiltinPlayer.h"
#include "YnLiveFormFloatPlayer.h"
#include "YnLiveFormOutlayPlayer.h"
#include "YnLiveFormPlayer.h"
#include "YnLiveFormPlayerControlEx.h"
#include "YnLiveSdkRecords.h"
#include "YnPlayerManager.h"
#include "YnPlayerWidget.h"
#include "YnWidgetBase.h"

using namespace playerkit;

namespace {

class LivePlayerOverlay : public PlayerWindowTest
{
protected:
    void SetUp() override { ASSERT_TRUE(openWindow(5000)); }
    CYnLiveFormFloatPlayer* floating() { return overlay->floatPlayer(); }
    int mainStream() { return overlay->mainPlayer()->streamId(); }
    int floatStream() { return floating()->playerWidget()->streamId(); }
    RecordingStartList* list() { return static_cast<RecordingStartList*>(overlay->startList()); }
    static int detachedWindows()
    {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CYnLiveFormOutlayPlayer*>(w) && w->isVisible()) ++n;
        return n;
    }
};

QMovie* startSoonMovie(CYnLiveFormPlayerControlEx* o)
{
    for (QMovie* m : o->findChildren<QMovie*>())
        if (m->fileName().contains("startsoon")) return m;
    return nullptr;
}

// What the video area shows, as one line: the visible parts and the two
// stream ids.
QString look(CYnLiveFormPlayerControlEx* o)
{
    QStringList parts;
    if (o->statusStack()->isVisibleTo(o)) parts << QString("page%1").arg(o->statusStack()->currentIndex());
    if (o->startSoonPlaying()) parts << "anim";
    if (o->pushArea()->isVisibleTo(o)) parts << "push";
    if (o->startList()->widget()->isVisibleTo(o)) parts << "start";
    if (o->buttonStopPush()->isVisibleTo(o)) parts << "stop";
    if (o->shareSwitchRow()->isVisibleTo(o)) parts << "switch";
    if (o->widgetTool()->isVisibleTo(o)) parts << "tool";
    if (o->buttonStartOrPause()->isVisibleTo(o->widgetTool()) && o->widgetTool()->isVisibleTo(o))
        parts << "pause";
    if (o->labelLiveTip()->isVisibleTo(o->widgetTool()) && o->widgetTool()->isVisibleTo(o)) parts << "Live";
    if (o->mainPlayer() && o->mainPlayer()->isHidden()) parts << "mainHidden";
    if (o->floatPlayer()->isVisible()) parts << "float";
    if (o->floatPlayer()->switchButton()->isVisibleTo(o->floatPlayer())) parts << "swap";
    parts << QString("main%1").arg(o->mainPlayer() ? o->mainPlayer()->streamId() : 0);
    parts << QString("float%1").arg(o->floatPlayer()->playerWidget()->streamId());
    return parts.join(' ');
}

}  // namespace

TEST_F(LivePlayerOverlay, StatusesGiveTheirPagesForEachRoleAndMainStream)
{
    struct Case
    {
        const char* what;
        bool push;
        bool cameraMain;                            // the room's player state 2 first
        std::vector<std::pair<int, int>> statuses;  // (type, status), in order
        const char* expected;
    } cases[] = {
        {"watcher, nothing yet (the live switch shows the swap to a watcher)",
         false,
         false,
         {},
         "page0 swap main1 float2"},
        {"screen starts soon", false, false, {{2, 1}}, "page1 anim main1 float2"},
        {"screen live: the video with the tool bar, no animation",
         false,
         false,
         {{2, 1}, {2, 4}},
         "tool pause main1 float2"},
        {"screen interrupted", false, false, {{2, 4}, {2, 3}}, "page2 main1 float2"},
        {"screen not started again", false, false, {{2, 4}, {2, 0}}, "page0 main1 float2"},
        {"an unknown status changes no page", false, false, {{2, 1}, {2, 7}}, "page1 main1 float2"},
        {"an unknown type changes nothing", false, false, {{3, 4}}, "page0 swap main1 float2"},
        {"camera live beside the screen: floating window",
         false,
         false,
         {{1, 4}},
         "page0 float main1 float2"},
        {"both live: the swap button shows",
         false,
         false,
         {{2, 4}, {1, 4}},
         "tool pause float swap main1 float2"},
        {"camera gone again", false, false, {{2, 4}, {1, 4}, {1, 0}}, "tool pause main1 float2"},
        {"presenter: statuses 0..3 change nothing",
         true,
         false,
         {{2, 0}, {2, 1}, {2, 2}, {2, 3}},
         "push start main1 float2"},
        {"presenter live: push controls, stop, switch row",
         true,
         false,
         {{2, 4}},
         "push stop switch mainHidden main1 float2"},
        {"presenter: no swap button with both live",
         true,
         false,
         {{2, 4}, {1, 4}},
         "push stop switch mainHidden float main1 float2"},
        {"camera main: streams changed over, float hidden", false, true, {}, "page0 swap main2 float1"},
        {"camera main, camera live alone: no floating window",
         false,
         true,
         {{1, 4}},
         "tool pause main2 float1"},
        {"camera main, screen live too: floating window",
         false,
         true,
         {{1, 4}, {2, 4}},
         "tool pause float swap main2 float1"},
        {"camera main, camera gone, screen live: swapped back",
         false,
         true,
         {{1, 4}, {2, 4}, {1, 0}},
         "tool pause main1 float2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        slot->initItem();
        slot->builtinPlayer()->setPlayState(true, c.push);
        if (c.cameraMain) slot->setCameraMain(true);
        for (const auto& s : c.statuses) {
            if (s.first == 1)
                CYnPlayerManager::instance()->setCameraStatus(s.second);
            else if (s.first == 2)
                CYnPlayerManager::instance()->setScreenStatus(s.second);
            else
                overlay->onStreamStatus(s.first, s.second);
        }
        EXPECT_EQ(QString(c.expected), look(overlay));
    }
    // The live switch off resets everything.
    slot->builtinPlayer()->setPlayState(false, false);
    EXPECT_EQ(QString("page0 main1 float2"), look(overlay));
}

// A turn of the ring repaints only what changed since the frame before: the
// window's own picture (what the screen is given) must still hold each frame
// whole over the player's backdrop, with nothing of the frames before left.
TEST_F(LivePlayerOverlay, EachTurnOfTheStartingSoonRingReachesTheWindowWhole)
{
    slot->builtinPlayer()->setPlayState(true, false);
    CYnPlayerManager::instance()->setScreenStatus(1);
    QMovie* movie = startSoonMovie(overlay);
    ASSERT_NE(nullptr, movie);
    QLabel* label = overlay->labelStartSoon();
    ASSERT_TRUE(lctest::pumpUntil([&] { return label->isVisible() && label->size() == QSize(144, 144); }));
    movie->setPaused(true);  // the test turns it
    const QPoint at = label->mapTo(window, QPoint(0, 0));
    const auto expected = [&] {
        QImage want(label->size(), QImage::Format_RGB32);
        want.fill(QColor("#1c1f26"));
        QPainter p(&want);
        const QPixmap frame = movie->currentPixmap();
        p.drawPixmap((want.width() - frame.width()) / 2, (want.height() - frame.height()) / 2, frame);
        return want;
    };
    const auto shown = [&] {
        return window->screen()
            ->grabWindow(window->winId(), at.x(), at.y(), label->width(), label->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    ASSERT_TRUE(lctest::pumpUntil([&] { return shown() == expected(); }))
        << "the first frame over the backdrop";
    // Part of a turn, a start from the first frame again (as a new status
    // restarts it), then two whole turns: the last one repaints only from
    // what the turns before learnt.
    std::vector<int> steps(5, 1);
    steps.push_back(0);
    steps.insert(steps.end(), 2 * movie->frameCount(), 1);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(steps[i] ? movie->jumpToNextFrame() : movie->jumpToFrame(0));
        EXPECT_TRUE(lctest::pumpUntil([&] { return shown() == expected(); }, 2000))
            << "frame " << movie->currentFrameNumber();
    }
}

// The ring turns only while it can be seen: its movie's timer stops while
// its window is hidden or minimised (or its page gone), and starts again
// when the window shows again.
TEST_F(LivePlayerOverlay, TheStartingSoonRingTurnsOnlyWhileItsWindowIsShown)
{
    slot->builtinPlayer()->setPlayState(true, false);
    QMovie* movie = startSoonMovie(overlay);
    ASSERT_NE(nullptr, movie);
    int turns = 0;
    QObject::connect(movie, &QMovie::frameChanged, [&] { ++turns; });
    const auto turning = [&] {
        const int from = turns;
        return movie->state() == QMovie::Running &&
               lctest::pumpUntil([&] { return turns >= from + 2; }, 5000);
    };
    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool turns;
    } steps[] = {
        {"starting soon", [] { CYnPlayerManager::instance()->setScreenStatus(1); }, true},
        {"the window hidden", [&] { window->hide(); }, false},
        {"shown again", [&] { window->show(); }, true},
        {"minimised", [&] { window->showMinimized(); }, false},
        {"restored", [&] { window->showNormal(); }, true},
        {"hidden, then the status again while hidden",
         [&] {
             window->hide();
             CYnPlayerManager::instance()->setScreenStatus(1);
         },
         false},
        {"shown again", [&] { window->show(); }, true},
        {"the stream live: the page goes", [] { CYnPlayerManager::instance()->setScreenStatus(4); }, false},
        {"the window hidden and shown with the page gone",
         [&] {
             window->hide();
             window->show();
         },
         false},
        {"starting soon again", [] { CYnPlayerManager::instance()->setScreenStatus(1); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        if (step.turns) {
            EXPECT_TRUE(turning()) << "the ring does not turn";
            EXPECT_TRUE(overlay->startSoonPlaying());
        } else {
            EXPECT_NE(QMovie::Running, movie->state()) << "the ring's timer still runs";
            EXPECT_FALSE(overlay->startSoonPlaying());
        }
    }
}

TEST_F(LivePlayerOverlay, ADetachedOverlayFollowsOnlyWhatWentThroughThePageStep)
{
    slot->builtinPlayer()->setPlayState(true, false);
    overlay->buttonXWindow()->click();
    CYnLiveFormOutlayPlayer* detached = overlay->detachedPlayer();
    ASSERT_NE(nullptr, detached);
    CYnLiveFormPlayerControlEx* inner = detached->player()->control();
    EXPECT_TRUE(detached->isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(inner->buttonXWindow()->isVisibleTo(inner->widgetTool()));
    EXPECT_TRUE(inner->buttonXWindowRestore()->isVisibleTo(inner->widgetTool()));
    EXPECT_EQ(QString("数学课 第1讲"), detached->windowTitle());

    CYnPlayerManager::instance()->setScreenStatus(1);
    EXPECT_TRUE(inner->startSoonPlaying());
    // "Starting soon" is an animation of its own, not a still picture.
    QMovie* startSoon = startSoonMovie(inner);
    ASSERT_NE(nullptr, startSoon);
    EXPECT_EQ(12, startSoon->frameCount());
    EXPECT_EQ(QSize(144, 144), startSoon->currentImage().size());
    EXPECT_EQ(QMovie::CacheAll, startSoon->cacheMode()) << "its frames are decoded once, not on every turn";
    CYnPlayerManager::instance()->setScreenStatus(4);
    EXPECT_TRUE(inner->screenLive());
    EXPECT_EQ(look(overlay).section(" float", 0, 0).replace("mainHidden ", ""),
              look(inner).section(" float", 0, 0).replace("mainHidden ", ""));
    // A camera status with the screen in the main area stops before the
    // page step: not forwarded, but the detached overlay knows both streams
    // live, so the shared floating window keeps its swap button.
    CYnPlayerManager::instance()->setCameraStatus(4);
    EXPECT_TRUE(overlay->cameraLive());
    EXPECT_TRUE(inner->cameraLive());
    EXPECT_TRUE(inner->screenLive());
    EXPECT_TRUE(floating()->isVisible());
    EXPECT_TRUE(floating()->switchButton()->isVisibleTo(floating()));

    // Closing shows the live window again and forgets the window.
    inner->buttonXWindowRestore()->click();
    ASSERT_TRUE(lctest::pumpUntil([&] { return detachedWindows() == 0; }));
    EXPECT_EQ(nullptr, overlay->detachedPlayer());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(LivePlayerOverlay, TheFloatingWindowKeepsTheOtherStreamThroughSwapsDetachAndReattach)
{
    // A watcher with both streams live: the screen in the main area, the
    // camera floating with its swap button.
    slot->builtinPlayer()->setPlayState(true, false);
    CYnPlayerManager::instance()->setScreenStatus(4);
    CYnPlayerManager::instance()->setCameraStatus(4);
    ASSERT_EQ("main1 float2", look(overlay).section(" ", -2));
    floating()->switchButton()->click();
    ASSERT_EQ(std::make_pair(2, 1), std::make_pair(mainStream(), floatStream()));

    // Detached: the detached window shows the camera, the floating window
    // still the screen.
    overlay->buttonXWindow()->click();
    CYnLiveFormOutlayPlayer* detached = overlay->detachedPlayer();
    ASSERT_NE(nullptr, detached);
    CYnLiveFormPlayerControlEx* inner = detached->player()->control();
    EXPECT_EQ(2, inner->mainPlayer()->streamId());
    EXPECT_EQ(1, floatStream()) << "both areas show the camera";
    // Swapped while detached: the detached window and the floating window
    // change over, and so does the hidden main area.
    floating()->switchButton()->click();
    EXPECT_EQ(1, inner->mainPlayer()->streamId());
    EXPECT_EQ(2, floatStream());
    EXPECT_EQ(1, mainStream());
    floating()->switchButton()->click();

    // Re-attached: what the live window shows is what it showed.
    inner->buttonXWindowRestore()->click();
    ASSERT_TRUE(lctest::pumpUntil([&] { return detachedWindows() == 0; }));
    EXPECT_EQ(std::make_pair(2, 1), std::make_pair(mainStream(), floatStream()));
}

TEST_F(LivePlayerOverlay, TheSeventeenActions)
{
    RecordingHandle& handle = host.handle;
    RecordingArea& area = host.area;
    slot->builtinPlayer()->setPlayState(true, true);  // the presenter

    // 2: the first start only opens the selector; later ones size and confirm it.
    list()->start(false, 800, 600);
    EXPECT_EQ(1, host.areaShown);
    EXPECT_TRUE(area.calls.isEmpty());
    list()->start(false, 800, 600);
    EXPECT_EQ(QStringList({"resize 816x616", "showWindow", "finishSelect"}), area.calls);
    area.calls.clear();
    list()->start(false, 0, 600);  // a zero side keeps the selector's size
    EXPECT_EQ(QStringList({"showWindow", "finishSelect"}), area.calls);
    area.calls.clear();
    list()->start(true, 0, 0);
    EXPECT_EQ(QStringList({"setFullScreen 1", "showWindow", "finishSelect"}), area.calls);
    EXPECT_TRUE(overlay->buttonCancelFull()->isVisibleTo(overlay));
    area.calls.clear();
    // 4: leaving the full-screen selection.
    overlay->buttonCancelFull()->click();
    EXPECT_EQ(QStringList({"setFullScreen 0", "resize 736x496"}), area.calls);
    EXPECT_FALSE(overlay->buttonCancelFull()->isVisibleTo(overlay));
    area.calls.clear();
    // A selector that does not show returns to the start list.
    area.showable = false;
    area.visible = false;
    overlay->showPushing(false);
    list()->start(false, 0, 0);
    EXPECT_EQ(QStringList({"showWindow"}), area.calls);
    EXPECT_TRUE(look(overlay).contains("start"));
    area.calls.clear();
    area.showable = true;

    // 3: stop sharing.
    CYnPlayerManager::instance()->setScreenStatus(4);
    EXPECT_TRUE(look(overlay).contains("stop"));
    overlay->buttonStopPush()->click();
    EXPECT_EQ(QStringList({"setScreenShare 0 0 0 0 0 1"}), handle.calls);
    EXPECT_EQ(QStringList({"setSharing 0", "showWindow"}), area.calls);
    EXPECT_TRUE(look(overlay).contains("start"));
    EXPECT_FALSE(look(overlay).contains("stop"));
    handle.calls.clear();

    // 5: the presenter's switch between own video and push controls.
    CYnPlayerManager::instance()->setScreenStatus(4);
    overlay->buttonShareSwith()->click();
    EXPECT_TRUE(overlay->buttonShareSwith()->isChecked());
    EXPECT_TRUE(look(overlay).contains("tool"));
    EXPECT_TRUE(look(overlay).contains("Live"));
    EXPECT_EQ(QString::fromUtf8("切换控制"), overlay->buttonShareSwith()->toolTip());
    overlay->buttonShareSwith()->click();
    EXPECT_TRUE(look(overlay).contains("mainHidden"));
    EXPECT_EQ(QString("switch screen"), overlay->buttonShareSwith()->toolTip());

    // 10 to 13: pause and play.
    slot->builtinPlayer()->setPlayState(true, false);
    CYnPlayerManager::instance()->setScreenStatus(4);
    overlay->buttonStartOrPause()->setChecked(true);
    EXPECT_EQ(QStringList({"setAudioEnabled 0"}), handle.calls);
    EXPECT_TRUE(overlay->buttonBigPlay()->isVisibleTo(overlay));
    EXPECT_TRUE(overlay->widgetBigPlay()->isVisibleTo(overlay));
    overlay->buttonBigPlay()->click();
    EXPECT_EQ(QStringList({"setAudioEnabled 0", "setAudioEnabled 1"}), handle.calls);
    EXPECT_FALSE(overlay->buttonStartOrPause()->isChecked());
    EXPECT_FALSE(overlay->buttonBigPlay()->isVisibleTo(overlay));
    overlay->widgetBigPlay()->show();  // 12
    EXPECT_TRUE(overlay->buttonBigPlay()->isVisibleTo(overlay));
    overlay->widgetBigPlay()->hide();  // 13
    EXPECT_FALSE(overlay->buttonBigPlay()->isVisibleTo(overlay));

    // 14 to 16: the floating window and the camera row.
    CYnPlayerManager::instance()->setCameraStatus(4);
    EXPECT_TRUE(floating()->isVisible());
    floating()->closeButton()->click();
    EXPECT_FALSE(floating()->isVisible());
    EXPECT_TRUE(overlay->cameraRow()->isVisibleTo(overlay));  // wanted, closed by the user
    overlay->buttonCamera()->click();                         // 1
    EXPECT_TRUE(floating()->isVisible());
    EXPECT_FALSE(overlay->cameraRow()->isVisibleTo(overlay));

    // 17: the swap.
    ASSERT_TRUE(floating()->switchButton()->isVisibleTo(floating()));
    floating()->switchButton()->click();
    EXPECT_EQ(2, mainStream());
    EXPECT_EQ(1, floatStream());
    floating()->switchButton()->click();
    EXPECT_EQ(1, mainStream());

    // 6 and 7: one detached window at most, closing brings the live window back.
    overlay->buttonXWindow()->click();
    CYnLiveFormOutlayPlayer* detached = overlay->detachedPlayer();
    ASSERT_NE(nullptr, detached);
    overlay->buttonXWindow()->click();
    detached->player()->control()->buttonXWindow()->click();
    EXPECT_EQ(detached, overlay->detachedPlayer());
    EXPECT_EQ(1, detachedWindows());
    // 8 and 9: with a detached window, full screen is that window's.
    detached->player()->control()->buttonFullScreen()->click();
    EXPECT_TRUE(detached->ui()->isFullScreen);
    EXPECT_TRUE(detached->player()->control()->buttonFullScreenRestore()->isVisibleTo(
        detached->player()->control()->widgetTool()));
    detached->player()->control()->buttonFullScreenRestore()->click();
    EXPECT_FALSE(detached->ui()->isFullScreen);
    EXPECT_TRUE(detached->isVisible());
    detached->player()->control()->buttonXWindowRestore()->click();  // 7
    ASSERT_TRUE(lctest::pumpUntil([&] { return detachedWindows() == 0; }));
    EXPECT_TRUE(window->isVisible());

    // 8 without a detached window: a window for full-screen play only,
    // which Esc closes.
    overlay->buttonFullScreen()->click();
    detached = overlay->detachedPlayer();
    ASSERT_NE(nullptr, detached);
    EXPECT_FALSE(detached->isDetached());
    EXPECT_TRUE(detached->ui()->isFullScreen);
    EXPECT_FALSE(window->isVisible());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(detached, &esc);
    ASSERT_TRUE(lctest::pumpUntil([&] { return detachedWindows() == 0; }));
    EXPECT_EQ(nullptr, overlay->detachedPlayer());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(LivePlayerOverlay, ADetachedWindowLeavesFullScreenForItsPlaceOrTheMiddleOfTheScreen)
{
    overlay->buttonXWindow()->click();
    CYnLiveFormOutlayPlayer* detached = overlay->detachedPlayer();
    ASSERT_NE(nullptr, detached);
    // Never placed before: its minimum size in the middle of the screen.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(detached, &esc);
    EXPECT_EQ(detached->minimumSize(), detached->size());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((detached->geometry().center() - area.center()).manhattanLength(), 2);

    detached->setGeometry(100, 80, 700, 520);
    detached->setFullScreen(true);
    EXPECT_FALSE(detached->ui()->titleBar->isVisibleTo(detached));
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry().adjusted(-16, -16, 16, 16), detached->geometry());
    QApplication::sendEvent(detached, &esc);
    EXPECT_EQ(QRect(100, 80, 700, 520), detached->geometry());
    EXPECT_TRUE(detached->ui()->titleBar->isVisibleTo(detached));

    // Maximise and restore through the title bar.
    detached->ui()->buttonMaximize->click();
    EXPECT_TRUE(detached->ui()->buttonRestore->isVisibleTo(detached));
    EXPECT_EQ(QGuiApplication::primaryScreen()->availableGeometry().adjusted(-16, -16, 16, 16),
              detached->geometry());
    detached->ui()->buttonRestore->click();
    EXPECT_EQ(QRect(100, 80, 700, 520), detached->geometry());
    EXPECT_TRUE(detached->ui()->buttonMaximize->isVisibleTo(detached));
}

TEST_F(LivePlayerOverlay, ShareSizesFillTheStartListAndGiftsReachTheDetachedWindow)
{
    auto sizes = [](int op, std::vector<std::array<int, 3>> items) {
        auto r = std::make_shared<YnLiveShareSizeOpt>();
        r->operation = op;
        for (auto& i : items) {
            auto item = std::make_shared<YnLiveShareSizeItem>();
            item->id = i[0];
            item->width = i[1];
            item->height = i[2];
            r->items.push_back(item);
        }
        return r;
    };
    list()->calls.clear();
    slot->builtinPlayer()->onShareSizes(sizes(3, {{1, 800, 600}, {2, 1024, 768}}));
    slot->builtinPlayer()->onShareSizes(sizes(1, {{3, 640, 480}}));
    slot->builtinPlayer()->onShareSizes(sizes(2, {{2, 0, 0}}));
    slot->builtinPlayer()->onShareSizes(sizes(9, {{4, 1, 1}}));
    slot->builtinPlayer()->onShareSizes(std::make_shared<_YnBase>(59, 0));
    EXPECT_EQ(QStringList({"clear", "add 1 800x600", "add 2 1024x768", "add 3 640x480", "remove 2"}),
              list()->calls);

    // Big gifts: one fireworks overlay over the player, restarted by a
    // second gift, and the same gift over a detached window's player.
    auto gift = std::make_shared<_YnBase>(41, 3);
    slot->builtinPlayer()->showFireworks(gift);
    ASSERT_EQ(1u, host.fireworks.size());
    EXPECT_EQ(slot->builtinPlayer()->size(), host.fireworks[0]->size());
    overlay->buttonXWindow()->click();
    slot->builtinPlayer()->showFireworks(gift);
    EXPECT_EQ(2u, host.fireworks.size());  // the detached window's own
    EXPECT_EQ(2u, host.fireworks[0]->records.size());
    EXPECT_EQ(1u, host.fireworks[1]->records.size());
    EXPECT_FALSE(host.fireworks[0]->isHidden());
    slot->builtinPlayer()->stopFireworks();
    EXPECT_TRUE(host.fireworks[0]->isHidden());
}

TEST_F(LivePlayerOverlay, DetachingWithBothStreamsLiveKeepsTheSwapButton)
{
    // Both streams live, then the detached window opens (its overlay is set
    // up from this one's state, it hears no states of its own).
    slot->builtinPlayer()->setPlayState(true, false);
    CYnPlayerManager::instance()->setScreenStatus(4);
    CYnPlayerManager::instance()->setCameraStatus(4);
    ASSERT_TRUE(floating()->switchButton()->isVisibleTo(floating()));
    overlay->buttonXWindow()->click();
    ASSERT_NE(nullptr, overlay->detachedPlayer());
    CYnLiveFormPlayerControlEx* inner = overlay->detachedPlayer()->player()->control();
    EXPECT_TRUE(inner->cameraLive() && inner->screenLive());
    EXPECT_TRUE(floating()->isVisible());
    EXPECT_TRUE(floating()->switchButton()->isVisibleTo(floating()));
    // The camera goes: no swap; it comes back: the swap again.
    CYnPlayerManager::instance()->setCameraStatus(2);
    EXPECT_FALSE(inner->cameraLive());
    CYnPlayerManager::instance()->setCameraStatus(4);
    EXPECT_TRUE(floating()->switchButton()->isVisibleTo(floating()));
}

TEST_F(LivePlayerOverlay, ARefusedShareGoesBackToTheStartListAndTheSelectionLook)
{
    RecordingArea& area = host.area;
    slot->builtinPlayer()->setPlayState(true, true);  // the presenter
    host.areaMade = true;
    // {a sized start, a full-screen start} x {refused once, refused again
    // after a retry}: the overlay offers the start list again, the selector
    // loses its band (and full screen), and a retry starts again.
    for (bool full : {false, true})
        for (int refusals = 1; refusals <= 2; ++refusals) {
            const std::string where =
                std::string(full ? "full screen" : "sized") + ", refusals " + std::to_string(refusals);
            for (int i = 0; i < refusals; ++i) {
                area.calls.clear();
                list()->start(full, full ? 0 : 800, full ? 0 : 600);
                ASSERT_TRUE(area.calls.contains("finishSelect")) << where;
                EXPECT_EQ(full, overlay->buttonCancelFull()->isVisibleTo(overlay)) << where;
                area.calls.clear();
                overlay->onShareRefused();
                EXPECT_TRUE(area.calls.contains("setSharing 0")) << where;
                EXPECT_EQ(full, area.calls.contains("setFullScreen 0")) << where;
                EXPECT_EQ("push start main1 float2", look(overlay)) << where;
                EXPECT_FALSE(overlay->buttonCancelFull()->isVisibleTo(overlay)) << where;
            }
        }
    // A refusal while a detached window is open resets its overlay too.
    CYnPlayerManager::instance()->setScreenStatus(4);
    overlay->buttonXWindow()->click();
    ASSERT_NE(nullptr, overlay->detachedPlayer());
    CYnLiveFormPlayerControlEx* inner = overlay->detachedPlayer()->player()->control();
    inner->onShareRefused();
    EXPECT_TRUE(look(overlay).contains("start")) << look(overlay).toStdString();
    EXPECT_TRUE(look(inner).contains("start")) << look(inner).toStdString();
    EXPECT_FALSE(look(inner).contains("stop"));
}

TEST_F(LivePlayerOverlay, ShareSizesStayThroughTheLiveSwitchAndGoWithTheRoom)
{
    auto sizes = std::make_shared<YnLiveShareSizeOpt>();
    sizes->operation = YnLiveShareSizeOpt::eList;
    for (int id : {1, 2}) {
        auto item = std::make_shared<YnLiveShareSizeItem>();
        item->id = id;
        item->width = 800 * id;
        item->height = 600;
        sizes->items.push_back(item);
    }
    slot->builtinPlayer()->setPlayState(true, true);
    list()->calls.clear();
    slot->builtinPlayer()->onShareSizes(sizes);
    // Off and on again in the same room, twice: the list is never emptied.
    for (int i = 0; i < 2; ++i) {
        slot->builtinPlayer()->setPlayState(false, false);
        slot->builtinPlayer()->setPlayState(true, true);
    }
    EXPECT_EQ(QStringList({"clear", "add 1 800x600", "add 2 1600x600"}), list()->calls);
    // The room is left: its sizes go.
    slot->initItem();
    EXPECT_EQ("clear", list()->calls.last());
}

TEST_F(LivePlayerOverlay, LeavingTheRoomClosesTheDetachedWindowAndLeavesTheLiveWindowAlone)
{
    // {detached window, full-screen-only window} x {the live window hidden
    // by it, the live window shown again by its owner first}.
    for (bool windowMode : {true, false})
        for (bool shownAgain : {false, true}) {
            const std::string where = std::string(windowMode ? "detached" : "full screen only") +
                                      (shownAgain ? ", live window shown" : ", live window hidden");
            slot->builtinPlayer()->setPlayState(true, false);
            CYnPlayerManager::instance()->setScreenStatus(4);
            (windowMode ? overlay->buttonXWindow() : overlay->buttonFullScreen())->click();
            ASSERT_NE(nullptr, overlay->detachedPlayer()) << where;
            EXPECT_FALSE(window->isVisible()) << where;
            if (shownAgain) window->show();

            slot->initItem();  // the window's reset as the room is left
            EXPECT_EQ(nullptr, overlay->detachedPlayer()) << where;
            ASSERT_TRUE(lctest::pumpUntil([&] { return detachedWindows() == 0; })) << where;
            EXPECT_EQ(shownAgain, window->isVisible()) << where;
            window->show();
        }
}
