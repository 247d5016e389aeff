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

// The sound switch through the handle, on the real controller and the AV
// stand-in's devices: {microphone, speaker} each open or closed before the
// switch goes off; on again, exactly those open, nothing else. A microphone
// asked for while the sound is off opens with it, unless it was closed in
// between.
TEST_F(LiveSdkHandle, TheSoundSwitchReopensExactlyWhatWasOpen)
{
    enterRoom();
    goOnStage();
    ynInstallLiveService(std::make_shared<RoomLive>(controller));
    CYnLiveHandle handle;
    const auto enables = [] {
        std::vector<std::string> out;
        for (const auto& c : control().Calls())
            if (c.compare(0, 13, "EnableDevice ") == 0) out.push_back(c.substr(13));
        return out;
    };
    struct Case
    {
        bool mic, player;
    };
    for (const Case& c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(std::string("microphone ") + (c.mic ? "open" : "closed") + ", speaker " +
                     (c.player ? "open" : "closed"));
        ASSERT_TRUE(handle.setDevice(2, c.mic));
        ASSERT_TRUE(handle.setDevice(1, c.player));
        ASSERT_EQ(c.mic, controller->flags().micOpen);
        ASSERT_EQ(c.player, controller->flags().playerOpen);
        control().ClearCalls();
        EXPECT_TRUE(handle.setAudioEnabled(false));
        std::vector<std::string> closed;
        if (c.player) closed.push_back("spk-builtin 0");
        if (c.mic) closed.push_back("mic-builtin 0");
        EXPECT_EQ(closed, enables());
        EXPECT_FALSE(controller->flags().micOpen);
        EXPECT_FALSE(controller->flags().playerOpen);
        control().ClearCalls();
        EXPECT_TRUE(handle.setAudioEnabled(true));
        std::vector<std::string> opened;
        if (c.player) opened.push_back("spk-builtin 1");
        if (c.mic) opened.push_back("mic-builtin 1");
        EXPECT_EQ(opened, enables());
        EXPECT_EQ(c.mic, controller->flags().micOpen);
        EXPECT_EQ(c.player, controller->flags().playerOpen);
    }
    // Asked for while off: opens with the sound; closed again meanwhile: not.
    for (bool closedMeanwhile : {false, true}) {
        SCOPED_TRACE(closedMeanwhile ? "closed again while off" : "asked for while off");
        ASSERT_TRUE(handle.setDevice(2, false));
        EXPECT_TRUE(handle.setAudioEnabled(false));
        control().ClearCalls();
        EXPECT_TRUE(handle.setDevice(2, true));
        if (closedMeanwhile) EXPECT_TRUE(handle.setDevice(2, false));
        EXPECT_TRUE(enables().empty());
        EXPECT_TRUE(handle.setAudioEnabled(true));
        EXPECT_EQ(closedMeanwhile ? std::vector<std::string>{} : std::vector<std::string>{"mic-builtin 1"},
                  enables());
        EXPECT_EQ(!closedMeanwhile, controller->flags().micOpen);
    }
}
