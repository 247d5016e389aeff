// The share area end to end: the selector confirmed through the live window's
// holder starts the share of exactly that rectangle at the AV stand-in's
// screen device, and moving or resizing the frame while sharing moves the
// running capture with it (real live handle, media controller, SDK manager).
#include <gtest/gtest.h>

#include "../../live/LiveSdkTestKit.h"
#include "LiveHandleAvKit.h"
#include "LiveShareTestKit.h"
#include "YnChoiceShareRect.h"
#include "YnFormRegistry.h"
#include "YnLiveHandle.h"
#include "YnSdkService.h"
#include "YnServices.h"
#include "YnShareAreaHolder.h"

using namespace livekit;
using namespace sharekit;

namespace {

class RoomLive : public IYnLiveService
{
public:
    explicit RoomLive(CYnLiveSdkImpl* media) : m_media(media) {}
    IYnLiveMedia* media() override { return m_media; }

private:
    CYnLiveSdkImpl* m_media;
};

class LiveShareAv : public LiveHandleAvTest
{
protected:
    void TearDown() override
    {
        holder.reset();
        LiveHandleAvTest::TearDown();
    }
    void enter()
    {
        enterRoom();
        goOnStage();
        ynInstallLiveService(std::make_shared<RoomLive>(controller));
        holder = std::make_unique<CYnShareAreaHolder>(nullptr);
    }
    // The stand-in's capture as a rectangle; empty while none runs.
    static QRect capture()
    {
        int l = 0, t = 0, r = 0, b = 0;
        if (!control().ScreenCapture(l, t, r, b)) return QRect();
        return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
    }

    std::unique_ptr<CYnShareAreaHolder> holder;
};

}  // namespace

TEST_F(LiveShareAv, TheConfirmedFrameIsWhatTheScreenDeviceCapturesAndFollows)
{
    struct Case
    {
        const char* name;
        QVector<YnScreenInfo> screens;
        QRect desktop;  // the stand-in's screen area
        QRect start;
        QRect capture;
    };
    const std::vector<Case> cases = {
        {"one screen", oneScreen(), QRect(0, 0, 1920, 1080), QRect(100, 100, 1000, 600),
         QRect(108, 108, 976, 584)},
        {"on the second screen", twoScreens(), QRect(0, 0, 3200, 1080), QRect(2000, 300, 1001, 603),
         QRect(2008, 308, 976, 586)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout(c.screens);
        control().SetScreenArea(c.desktop.left(), c.desktop.top(), c.desktop.right() + 1,
                                c.desktop.bottom() + 1);
        enter();
        holder->showShareArea();
        CYnChoiceShareRect* area = holder->shareArea();
        ASSERT_NE(nullptr, area);
        EXPECT_TRUE(area->isVisible());
        area->setGeometry(c.start);
        QApplication::processEvents();
        area->finishSelect();
        ASSERT_TRUE(lctest::pumpUntil([&] { return controller->flags().screenShareOpen; }))
            << LogTap::get().since().toStdString();
        EXPECT_EQ(c.capture, capture());
        ASSERT_TRUE(waitRecord(eLiveEventScreenPush, 0));

        // The band moves the capture with the frame.
        const QRect g = area->geometry();
        drag(area, QPoint(g.x() + 200, g.y() + 14), QPoint(g.x() + 260, g.y() + 54));
        EXPECT_EQ(c.capture.translated(60, 40), capture());
        EXPECT_EQ(area->captureRect(), capture());
        // A corner resizes it: the device takes the new size.
        const QRect m = area->geometry();
        drag(area, m.bottomRight() - QPoint(2, 2), m.bottomRight() + QPoint(-150, -70));
        const QRect now = capture();
        EXPECT_EQ(area->captureRect(), now);
        EXPECT_LT(now.width(), c.capture.width());
        EXPECT_EQ(0, now.width() % 16);
        EXPECT_EQ(0, now.height() % 2);
        EXPECT_TRUE(ynscreen::isRectOnScreens(now, true));

        // Stopping the share and selecting again does not report changes.
        ASSERT_TRUE(handle.setScreenShare(false, 0, 0, 0, 0, true));
        EXPECT_TRUE(capture().isNull());
        holder->showShareArea();
        EXPECT_FALSE(area->isSharing());
        EXPECT_EQ(area, holder->shareArea()) << "one selector for the window's lifetime";
        holder->hideShareArea();
        EXPECT_FALSE(area->isVisible());
        holder.reset();
        ASSERT_TRUE(closeController());
        mgr.reset();
        control().Reset();
        mgr = std::make_unique<CYnSdkMgr>(options);
        ynInstallSdkService(std::make_shared<CYnSdkService>(*mgr));
        receiver.clear();
    }
}

TEST_F(LiveShareAv, WithoutAHandleOrARoomNothingIsShared)
{
    Layout layout(oneScreen());
    enter();
    unregisterHandle(eIdLive);
    holder->showShareArea();
    holder->shareArea()->finishSelect();
    lctest::pumpFor(200);
    EXPECT_FALSE(controller->flags().screenShareOpen);
    EXPECT_TRUE(capture().isNull());
}

// The holder's own refusal: a confirmed area that the presenter does not
// share {off stage, without a live handle, the capture device refusing}
// goes back to its selection look (no band, the area where it was), the
// window hears of it once, nothing is captured; a retry once the cause is
// gone shares.
TEST_F(LiveShareAv, ARefusedAreaGoesBackToItsSelectionLook)
{
    Layout layout(oneScreen());
    enterRoom();  // not on stage yet
    ynInstallLiveService(std::make_shared<RoomLive>(controller));
    holder = std::make_unique<CYnShareAreaHolder>(nullptr);
    int refused = 0;
    holder->setRefusedHandler([&] { ++refused; });
    const QRect start(100, 100, 1000, 600);
    enum Cause { OffStage, NoHandle, DeviceRefuses, None };
    for (Cause cause : {OffStage, NoHandle, DeviceRefuses, None}) {
        const char* names[] = {"off stage", "no live handle", "the capture device refuses",
                               "nothing refuses"};
        SCOPED_TRACE(names[cause]);
        if (cause == NoHandle) {
            goOnStage();
            unregisterHandle(eIdLive);
        }
        if (cause == DeviceRefuses) {
            registerHandle(eIdLive, &handle);
            control().SetResult("EnableDevice", tencent::av::AV_ERR_FAILED, 1);
        }
        holder->showShareArea();
        CYnChoiceShareRect* area = holder->shareArea();
        ASSERT_NE(nullptr, area);
        area->setGeometry(start);
        QApplication::processEvents();
        const QRect selected = area->geometry();
        const int before = refused;
        area->finishSelect();
        if (cause == None) {
            EXPECT_TRUE(area->isSharing());
            EXPECT_EQ(before, refused);
            ASSERT_TRUE(lctest::pumpUntil([&] { return controller->flags().screenShareOpen; }));
            EXPECT_EQ(area->captureRect(), capture());
            // The band stands above the shared area.
            EXPECT_EQ(area->geometry().top(), selected.top() - CYnChoiceShareRect::kBandHeight);
            break;
        }
        EXPECT_FALSE(area->isSharing());
        EXPECT_EQ(before + 1, refused);
        // No band above the area: it stays where it was selected.
        EXPECT_EQ(selected.top(), area->geometry().top());
        EXPECT_EQ(selected.height(), area->geometry().height());
        EXPECT_TRUE(area->isVisible()) << "the selector stays for another try";
        EXPECT_FALSE(controller->flags().screenShareOpen);
        EXPECT_TRUE(capture().isNull());
    }
}
