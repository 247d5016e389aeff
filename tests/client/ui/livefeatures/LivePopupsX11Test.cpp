// "Owner in front" on a real X server (Xvfb with openbox): another
// program's window over the live window counts, although Qt does not know
// it, and a forced announcement then gets the small rocket. The binary
// starts its own X server and window manager; where they cannot be started
// it says why and skips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QWidget>

#include "TestEnv.h"
#include "X11Desktop.h"
#include "YnDragWidget.h"
#include "YnLivePopupForms.h"
#include "YnLivePopupManager.h"
#include "YnPopupLive.h"

namespace {

std::string g_skip;
lctest::SpawnedPrograms g_programs;

std::shared_ptr<_YnPopupLiveImpl> forced(int channelId)
{
    auto r = std::make_shared<_YnPopupLiveImpl>();
    r->channelId = channelId;
    r->force = 1;
    r->courseName = L"化学";
    return r;
}

class LivePopupsX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!g_skip.empty()) GTEST_SKIP() << g_skip;
        CYnLivePopupFormBase::enterLiveFunction() = [](int) {};
    }
};

}  // namespace

TEST_F(LivePopupsX11, AnotherProgramsWindowOverTheLiveWindowGivesTheSmallRocket)
{
    QWidget live;
    live.setWindowTitle("live");
    live.setGeometry(100, 100, 600, 400);
    live.show();
    // Mapped and known to the window manager's stacking list, on top: on a
    // busy machine the manager may list it well after it is active.
    ASSERT_TRUE(lctest::pumpUntil([&] { return live.isVisible() && live.isActiveWindow(); }, 10000));
    EXPECT_TRUE(lctest::pumpUntil([&] { return CYnLivePopupManager::isWindowInFront(&live); }, 10000));
    EXPECT_FALSE(CYnLivePopupManager::isCoveredOnX11(&live));

    // xmessage opens over it (the window manager raises the new window).
    ASSERT_NE(g_programs.start({"xmessage", "-geometry", "300x200+200+200", "cover"}), 0);
    ASSERT_TRUE(lctest::pumpUntil([&] { return CYnLivePopupManager::isCoveredOnX11(&live); }, 10000));
    // The kit's own rule sees only this program's windows.
    EXPECT_FALSE(isWindowCovered(&live));
    EXPECT_FALSE(CYnLivePopupManager::isWindowInFront(&live));

    CYnLivePopupManager::instance()->showPopup(forced(77), &live);
    CYnLivePopupFormBase* popup = nullptr;
    for (const auto& entry : CYnLivePopupManager::instance()->openPopups())
        if (entry.second->popupId() == 77) popup = entry.second;
    ASSERT_NE(popup, nullptr);
    EXPECT_STREQ(popup->metaObject()->className(), "CYnLivePopupSmallRocket");
    popup->close();
}

int main(int argc, char** argv)
{
    return lctest::runX11Tests(argc, argv, "room popup", g_programs, g_skip,
                               {QSize(1280, 1024), {"xmessage"}});
}
