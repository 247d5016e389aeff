// End to end: the AV stand-in's frames through the room's media controller
// and its frame sinks into the player manager, as the live window hands them
// on (camera to stream 2, screen to stream 1), and on to the player slot's
// widgets: frames in their order, the right widget per source, a member's
// camera only after its view was asked for, the swap, the detached window
// and nothing after the room was left.
#include <QApplication>
#include <QPushButton>

#include "../../live/LiveSdkTestKit.h"
#include "LivePlayerHostKit.h"
#include "YnLiveFormBuiltinPlayer.h"
#include "YnLiveFormFloatPlayer.h"
#include "YnLiveFormOutlayPlayer.h"
#include "YnLiveFormPlayer.h"
#include "YnLiveFormPlayerControlEx.h"
#include "YnPlayerManager.h"
#include "YnPlayerWidget.h"
#include "YnWidgetBase.h"

using namespace livekit;
using namespace tencent::av;

namespace {

// The live window's two frame operations.
void cameraToPlayers(SdkVideoFrame* frame, void*)
{
    CYnPlayerManager::instance()->onFrame(2, frame);
}
void screenToPlayers(SdkVideoFrame* frame, void*)
{
    CYnPlayerManager::instance()->onFrame(1, frame);
}

// A player that keeps the stamps of the pictures it took, in order.
class Probe : public CYnPlayerWidget
{
public:
    explicit Probe(QWidget* parent) : CYnPlayerWidget(parent) {}
    void onPlayerFitted(const QImage& image) override
    {
        CYnPlayerWidget::onPlayerFitted(image);
        stamps.push_back(shownStamp());
        if (onFirst && stamps.size() == 1) onFirst();
    }
    std::vector<ynplayer::FrameStamp> stamps;
    std::function<void()> onFirst;
};

class LivePlayerRoom : public LiveSdkTest
{
protected:
    void SetUp() override
    {
        LiveSdkTest::SetUp();
        window = new CYnWidgetBase;
        host.window = window;
        window->resize(1000, 700);
        slot = new CYnLiveFormPlayer(nullptr, window);
        slot->setGeometry(0, 0, 920, 552);
        cameraProbe = new Probe(window);
        cameraProbe->setGeometry(920, 0, 80, 60);
        cameraProbe->setStreamId(2);
        screenProbe = new Probe(window);
        screenProbe->setGeometry(920, 60, 80, 60);
        screenProbe->setStreamId(1);
        window->show();
        slot->initItem();
        overlay = slot->builtinPlayer()->control();
        slot->builtinPlayer()->setPlayState(true, false);
    }
    void TearDown() override
    {
        closeController();
        delete window;
        LiveSdkTest::TearDown();
    }
    // The controller's sinks as the live window sets them.
    void bindPlayers()
    {
        YnLiveFrameSinks s;
        s.localCamera = {&cameraToPlayers, nullptr};
        s.remoteCamera = {&cameraToPlayers, nullptr};
        s.localScreen = {&screenToPlayers, nullptr};
        s.remoteScreen = {&screenToPlayers, nullptr};
        controller->setFrameSinks(s);
    }
    std::vector<std::string> viewRequests()
    {
        std::vector<std::string> out;
        for (const auto& c : control().Calls())
            if (c.compare(0, 15, "RequestViewList") == 0) out.push_back(c);
        return out;
    }
    // The stream-status records as the dispatcher hands them on.
    void dispatchStatuses()
    {
        const auto all = receiver.records();
        for (; dispatched < all.size(); ++dispatched) {
            const auto& r = all[dispatched];
            if (r->type < eLiveEventStreamStatus0 || r->type > eLiveEventStreamStatus4) continue;
            if (r->value == 1035)
                CYnPlayerManager::instance()->setScreenStatus(r->type - 6);
            else
                CYnPlayerManager::instance()->setCameraStatus(r->type - 6);
        }
    }
    bool pumpWithStatuses(const std::function<bool()>& done, int ms = 15000)
    {
        return lctest::pumpUntil(
            [&] {
                dispatchStatuses();
                return done();
            },
            ms);
    }
    static bool inOrder(const std::vector<ynplayer::FrameStamp>& stamps, uint32_t width)
    {
        uint64_t last = 0;
        bool first = true;
        for (const auto& s : stamps) {
            if (s.width != width) continue;
            if (!first && s.counter <= last) return false;
            last = s.counter;
            first = false;
        }
        return !first;
    }

    playerkit::Host host;
    CYnWidgetBase* window = nullptr;
    CYnLiveFormPlayer* slot = nullptr;
    CYnLiveFormPlayerControlEx* overlay = nullptr;
    Probe* cameraProbe = nullptr;
    Probe* screenProbe = nullptr;
    size_t dispatched = 0;
};

}  // namespace

TEST_F(LivePlayerRoom, ATeachersCameraAndScreenReachTheirPlayersUntilTheRoomIsLeft)
{
    control().SetMembers({{"100", true, false, false}});
    control().SetRoomScript({{300, "100", VIDEO_SRC_CAMERA, true}, {300, "100", VIDEO_SRC_SCREEN, true}});
    control().SetDelay("RequestViewList", 80);
    control().SetFreeRunning(false);
    signIn();
    open();
    bindPlayers();
    bool askedFirst = false;
    cameraProbe->onFirst = [&] {
        for (const auto& r : viewRequests())
            if (r.find("100:1") != std::string::npos) askedFirst = true;
    };
    post(eLiveSdkCmdEnterRoom);
    ASSERT_TRUE(waitRecord(eLiveEventRoomEntered, 0));

    // Both streams arrive, each in its players, in counter order; the camera
    // only after its view was asked for.
    CYnPlayerWidget* main = overlay->mainPlayer();
    CYnPlayerWidget* floating = overlay->floatPlayer()->playerWidget();
    ASSERT_TRUE(pumpWithStatuses([&] {
        return main->picturesShown() > 3 && floating->picturesShown() > 3 && cameraProbe->stamps.size() > 3;
    })) << LogTap::get().since().toStdString();
    EXPECT_TRUE(askedFirst);
    EXPECT_TRUE(overlay->screenLive());
    EXPECT_TRUE(overlay->cameraLive());
    EXPECT_TRUE(overlay->floatPlayer()->isVisible());
    EXPECT_EQ(1280u, main->shownStamp().width);
    EXPECT_EQ(640u, floating->shownStamp().width);
    EXPECT_EQ(ynplayer::fitSize(QSize(1280, 720), main->size()), main->pixmap().size());
    EXPECT_TRUE(inOrder(cameraProbe->stamps, 640));
    EXPECT_TRUE(inOrder(screenProbe->stamps, 1280));
    for (const auto& s : cameraProbe->stamps) EXPECT_EQ(640u, s.width);
    for (const auto& s : screenProbe->stamps) EXPECT_EQ(1280u, s.width);

    // Swap: the camera in the main area, the screen in the floating window.
    ASSERT_TRUE(overlay->floatPlayer()->switchButton()->isVisibleTo(overlay->floatPlayer()));
    overlay->floatPlayer()->switchButton()->click();
    EXPECT_TRUE(main->pixmap().isNull());  // blank until its next frame
    const quint64 mainBefore = main->picturesShown(), floatBefore = floating->picturesShown();
    ASSERT_TRUE(pumpWithStatuses([&] {
        return main->picturesShown() > mainBefore + 2 && floating->picturesShown() > floatBefore + 2;
    }));
    EXPECT_EQ(640u, main->shownStamp().width);
    EXPECT_EQ(1280u, floating->shownStamp().width);
    overlay->floatPlayer()->switchButton()->click();

    // Detached: the live window goes, the detached player and a player of the
    // same stream get the same frames; closing brings the live window back.
    overlay->buttonXWindow()->click();
    CYnLiveFormOutlayPlayer* detached = overlay->detachedPlayer();
    ASSERT_NE(nullptr, detached);
    EXPECT_FALSE(window->isVisible());
    QWidget probeWindow;  // the probes went hidden with the live window
    probeWindow.resize(200, 100);
    screenProbe->setParent(&probeWindow);
    screenProbe->show();
    probeWindow.show();
    CYnPlayerWidget* outer = detached->player()->playerWidget();
    EXPECT_EQ(1, outer->streamId());
    const size_t probeBefore = screenProbe->stamps.size();
    ASSERT_TRUE(pumpWithStatuses([&] { return outer->picturesShown() > 3; }));
    EXPECT_GT(screenProbe->stamps.size(), probeBefore);
    EXPECT_EQ(screenProbe->shownStamp().counter, outer->shownStamp().counter);
    EXPECT_EQ(1280u, outer->shownStamp().width);
    const quint64 hiddenMain = main->picturesShown();
    detached->player()->control()->buttonXWindowRestore()->click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(nullptr, overlay->detachedPlayer());
    ASSERT_TRUE(pumpWithStatuses([&] { return main->picturesShown() > hiddenMain + 2; }));
    screenProbe->setParent(window);

    // The room is left: from then on no picture reaches a player, and the
    // reset leaves them blank.
    ASSERT_TRUE(closeController());
    slot->initItem();
    const quint64 m = main->picturesShown(), f = floating->picturesShown(), c = cameraProbe->picturesShown();
    lctest::pumpFor(400);
    EXPECT_EQ(m, main->picturesShown());
    EXPECT_EQ(f, floating->picturesShown());
    EXPECT_EQ(c, cameraProbe->picturesShown());
    EXPECT_TRUE(main->pixmap().isNull());
    EXPECT_TRUE(floating->pixmap().isNull());
}

TEST_F(LivePlayerRoom, PlayersMadeRestreamedAndDestroyedUnderASixtyFrameSource)
{
    // The own camera and screen at 60 frames a second while players come and
    // go on the UI thread (meant for the sanitizer builds).
    signIn();
    open();
    bindPlayers();
    post(eLiveSdkCmdEnterRoom);
    ASSERT_TRUE(waitRecord(eLiveEventRoomEntered, 0));
    goOnStage();
    control().SetFreeRunning(true);
    ASSERT_TRUE(controller->openCamera());
    ASSERT_TRUE(controller->startScreen(YnRect{0, 0, 640, 360}));
    ASSERT_TRUE(
        lctest::pumpUntil([&] { return cameraProbe->stamps.size() > 5 && screenProbe->stamps.size() > 5; }));
    for (int round = 0; round < 40; ++round) {
        auto* p = new CYnPlayerWidget(window);
        p->setGeometry(0, 0, 100 + round, 80);
        p->show();
        p->setStreamId(1 + round % 2);
        lctest::pumpFor(5);
        p->setStreamId(2 - round % 2);
        p->resize(160, 90);
        lctest::pumpFor(5);
        if (round % 3 == 0) p->hide();
        delete p;
        if (round % 5 == 0) slot->builtinPlayer()->setCameraMain(round % 10 == 0);
    }
    control().SetFreeRunning(false);
    EXPECT_GT(CYnPlayerManager::instance()->convertedFrames(), 20u);
}
