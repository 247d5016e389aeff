// The two waited shutdown steps and the final step, with a room and an IM SDK
// that let go after a number of checks. Each check of an exit waiter stands
// for one second of the program's own rhythm; the tests poll every 10 ms.
// The final step stops the process-wide workers, so this binary holds only
// shutdown tests.
#include "AppTestKit.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnLoginHandle.h"

using namespace lctest;
using apptest::LogTail;

const bool g_ownHome = (::testing::AddGlobalTestEnvironment(new apptest::OwnHome), true);

namespace {

class ShutdownTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        apptest::LogFolder::get();
        ynInstallImService(std::make_shared<RecordingIm>(j));
        ynInstallLiveService(std::make_shared<FakeLive>(j));
        ynInstallSdkService(sdk);
        ynInstallAdsService(std::make_shared<RecordingAds>(j));
        main = std::make_unique<CYnLiveMain>();
        main->setExitPollMs(10);
        main->createHandles();
        j.clear();
    }
    void TearDown() override
    {
        main.reset();
        ynInstallImService(nullptr);
        ynInstallLiveService(nullptr);
        ynInstallSdkService(nullptr);
        ynInstallAdsService(nullptr);
    }
    // Quits through the tray handle, as the tray menu does, and waits for the
    // event loop to be asked to end.
    bool quit()
    {
        auto* trayHandle = dynamic_cast<IYnSystemTrayHandle*>(getHandle(eIdTray));
        if (!trayHandle) return false;
        trayHandle->quit();
        return pumpUntil([&] { return j.contains("tray.doAction(1)"); }, 10000);
    }

    Journal j;
    std::shared_ptr<RecordingSdk> sdk = std::make_shared<RecordingSdk>(j);
    FakeTray tray{j};
    FakeLoginForm login{j};
    FakeMainForm mainForm{j};
    std::unique_ptr<CYnLiveMain> main;
};

TEST_F(ShutdownTest, RoomAndSdkLetGoAtOnce)
{
    LogTail log;
    ASSERT_TRUE(quit()) << j.text();
    // Hidden, signed out, IM closed, then the SDK step and the end.
    for (const char* step : {"tray.hideForm()", "login.hideForm()", "main.hideForm()", "im.logout()",
                             "im.close()", "sdk.stopRetryTimer()", "tray.doAction(1)"})
        EXPECT_TRUE(j.contains(step)) << step;
    EXPECT_LT(j.indexOf("im.close()"), j.indexOf("sdk.stopRetryTimer()"));
    EXPECT_FALSE(j.contains("sdk.sdkLogout()")) << "nobody was logged in";
    ASSERT_TRUE(log.waitFor("exit SDK finish..."));
    EXPECT_EQ(log.count("waiting for exit..."), 0);
    EXPECT_EQ(j.count("tray.doAction(1)"), 1);
}

TEST_F(ShutdownTest, RoomTakesThreeChecksAndTheSdkFour)
{
    sdk->roomChecks = 3;
    sdk->sdkChecks = 5;  // the SDK step's own look, then four failed checks
    LogTail log;
    ASSERT_TRUE(quit()) << j.text();
    ASSERT_TRUE(log.waitFor("exit SDK finish..."));
    const QString text = log.text();
    const int roomDone = text.indexOf("exit Room finish...");
    ASSERT_GE(roomDone, 0);
    EXPECT_EQ(text.left(roomDone).count("waiting for exit..."), 3);
    EXPECT_EQ(text.mid(roomDone).count("waiting for exit..."), 4);
    EXPECT_TRUE(j.contains("sdk.sdkLogout()")) << "the IM SDK had a user when the room was left";
    EXPECT_EQ(main->exitCounter(), 7000);
    EXPECT_EQ(log.count("Wait Exceed Max Time!!!"), 0);
}

// A room left, and an IM SDK logged out, just after a failed check: the
// quit goes on soon after, not at the waiter's next check (a check a minute
// here, where the program's own is a check a second: only the looks between
// two checks can end these waits in time).
TEST_F(ShutdownTest, AWaiterGoesOnSoonAfterTheRoomAndTheSdkLetGo)
{
    main->setExitPollMs(60000);
    sdk->roomChecks = 1;
    sdk->sdkChecks = 2;  // the SDK step's own look, then one failed check
    LogTail log;
    ASSERT_TRUE(quit()) << "the waiters waited for their next check\n" << log.text().toStdString();
    ASSERT_TRUE(log.waitFor("exit SDK finish..."));
    const QString text = log.text();
    const int roomDone = text.indexOf("exit Room finish...");
    ASSERT_GE(roomDone, 0);
    EXPECT_EQ(text.left(roomDone).count("waiting for exit..."), 1);
    EXPECT_EQ(text.mid(roomDone).count("waiting for exit..."), 1);
    EXPECT_EQ(log.count("Wait Exceed Max Time!!!"), 0);
}

TEST_F(ShutdownTest, WaiterThatGivesUpStillEndsTheProgram)
{
    sdk->roomChecks = 1000;  // the room never lets go
    sdk->sdkChecks = 1000;
    LogTail log;
    ASSERT_TRUE(quit()) << j.text();
    ASSERT_TRUE(log.waitFor("Wait Exceed Max Time!!!", 2));
    // Both steps share one budget: eleven failed checks for the room, then
    // the SDK step gives up at its first.
    const QString text = log.text();
    EXPECT_EQ(text.count("waiting for exit..."), 12);
    EXPECT_EQ(j.count("tray.doAction(1)"), 1);
}

// Quitting while the verification prompt of a sign-in is up: the prompt
// closes with the program (tray action 10), and its close finishes nothing.
TEST_F(ShutdownTest, AVerificationPromptOpenAtQuitClosesWithTheProgram)
{
    auto* loginHandle = dynamic_cast<CYnLoginHandle*>(getHandle(eIdLogin));
    ASSERT_TRUE(loginHandle);
    loginHandle->login(L"dave", L"dave-unverified", false, false);
    main->postMessage(0, CYnLiveMain::eMsgSignInReady);  // unverified: the prompt
    ASSERT_TRUE(pumpUntil([&] { return j.contains("tray.doAction(3)"); }, 5000)) << j.text();
    ASSERT_TRUE(quit()) << j.text();
    EXPECT_EQ(j.count("tray.doAction(10)"), 1) << j.text();
    EXPECT_LT(j.indexOf("tray.doAction(10)"), j.indexOf("tray.doAction(1)"));
    loginHandle->doAction(6);  // the prompt's close, late
    EXPECT_FALSE(j.contains("login.doAction(4)")) << j.text();
    EXPECT_FALSE(j.contains("tray.doAction(8)")) << j.text();
    EXPECT_FALSE(main->isLogin());
}

}  // namespace
