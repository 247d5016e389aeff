// The live handle's device, sound and screen-share calls on the real media
// controller (installed behind a live service that holds it).
#include "LiveSdkTestKit.h"
#include "YnLiveHandle.h"
#include "YnServices.h"

using namespace livekit;

namespace {

// The live service as far as the handle reaches the open room's media.
class RoomLive : public IYnLiveService
{
public:
    explicit RoomLive(CYnLiveSdkImpl* media) : m_media(media) {}
    IYnLiveMedia* media() override { return m_media; }
    bool openMic() override
    {
        mycpp::myAutoLock guard(lock());
        return m_media && m_media->openMic();
    }

private:
    CYnLiveSdkImpl* m_media;
};

class LiveSdkHandle : public LiveSdkTest
{
protected:
    void TearDown() override
    {
        ynInstallLiveService(nullptr);
        LiveSdkTest::TearDown();
    }
};

}  // namespace

TEST_F(LiveSdkHandle, TheLiveHandlesCallsWorkOnTheController)
{
    enterRoom();
    goOnStage();
    ynInstallLiveService(std::make_shared<RoomLive>(controller));
    CYnLiveHandle handle;

    EXPECT_TRUE(handle.setDevice(2, true));  // through the live service
    EXPECT_TRUE(controller->flags().micOpen);
    EXPECT_TRUE(handle.setDevice(1, false));
    EXPECT_FALSE(controller->flags().playerOpen);
    EXPECT_TRUE(handle.setAudioEnabled(false));
    EXPECT_FALSE(controller->flags().micOpen);
    EXPECT_TRUE(controller->flags().micReopen);
    EXPECT_FALSE(controller->flags().playerReopen);
    EXPECT_TRUE(handle.setAudioEnabled(true));
    EXPECT_TRUE(controller->flags().micOpen);
    EXPECT_FALSE(controller->flags().playerOpen);

    control().ClearCalls();
    EXPECT_TRUE(handle.setScreenShare(true, 10, 20, 300, 200, true));
    EXPECT_EQ(1, countOf(control().Calls(), "SetScreenCapture 10 20 310 220 10"));
    EXPECT_TRUE(handle.getSdkFlagSecond());
    ASSERT_TRUE(waitRecord(eLiveEventScreenPush, 0));
    EXPECT_TRUE(handle.setScreenShare(false, 0, 0, 0, 0, true));
    EXPECT_FALSE(handle.getSdkFlagSecond());
    ASSERT_TRUE(lctest::pumpUntil([] { return imcore::test::runningChannels().empty(); }));

    EXPECT_FALSE(handle.getSdkFlagFirst());
    ASSERT_TRUE(controller->openCamera());
    EXPECT_TRUE(handle.getSdkFlagFirst());
    EXPECT_TRUE(handle.setDevice(3, true));
    EXPECT_TRUE(controller->flags().accompanyOn);
}
