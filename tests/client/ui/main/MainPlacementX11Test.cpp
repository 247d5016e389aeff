// Where the main window comes up on a real X server (Xvfb with the openbox
// window manager), with the placement the program installs: the first main
// window of a fresh home, made as the login window makes it once the sign-in
// went through (the login window hidden first), lies centred on the
// screen's available area. On a screen lower than the window (it is at
// least 756 high) it is centred across, and its top lies at the top of the
// area, so that its title bar stays on the screen: on 512 x 512 that is
// (100, -15), its 15-pixel shadow margin above the screen. The binary starts
// its own X server and window manager (LC_TEST_SCREEN, e.g. "512x512",
// chooses its size); where they cannot be started it says why and skips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <string>

#include "MainWindowTestUtil.h"
#include "SpawnedPrograms.h"
#include "TestEnv.h"
#include "X11Desktop.h"
#include "YnFormRegistry.h"
#include "YnMainForm.h"
#include "YnWindowCover.h"
#include "YnWindowPlacement.h"

namespace {

std::string g_skip;  // why the X tests cannot run, empty when they can
lctest::SpawnedPrograms g_programs;

std::string text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

TEST(MainPlacementX11, TheFirstMainWindowComesUpCentredOnTheScreen)
{
    if (!g_skip.empty()) GTEST_SKIP() << g_skip;
    lctest::TempHome home;
    ynInstallWindowPlacement();
    mwtest::RecordingMainHandle handle;
    registerHandle(eIdMain, &handle);

    // The login window: up and active, then hidden as the sign-in ends.
    QWidget login;
    login.resize(430, 330);
    login.show();
    login.activateWindow();
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return login.windowHandle() && login.windowHandle()->isExposed() && login.isActiveWindow(); },
        10000));
    login.hide();

    auto* form = new CYnMainForm;
    ASSERT_TRUE(
        lctest::pumpUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }, 10000));
    // Where the X server has it, once the window manager is done with it.
    QRect shown;
    for (int held = 0, turns = 0; held < 4 && turns < 200; ++turns) {
        lctest::pumpFor(50);
        QRect r;
        if (!ynScreenRectOf(form, r)) continue;
        held = r == shown ? held + 1 : 0;
        shown = r;
    }
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(std::abs(shown.center().x() - area.center().x()), 1) << text(shown) << " in " << text(area);
    // The shadow margin that does not show (no compositor here): all but
    // its one-pixel edge.
    const int hidden = 16 - 1;
    if (shown.height() - 2 * hidden <= area.height())
        EXPECT_LE(std::abs(shown.center().y() - area.center().y()), 1) << text(shown) << " in " << text(area);
    else
        EXPECT_EQ(shown.top() + hidden, area.top()) << text(shown) << " in " << text(area);
    delete form;
    unregisterHandle(eIdMain);
}

}  // namespace

int main(int argc, char** argv)
{
    QSize screen(1280, 900);
    const QList<QByteArray> asked = qgetenv("LC_TEST_SCREEN").split('x');
    if (asked.size() == 2 && asked[0].toInt() > 0 && asked[1].toInt() > 0)
        screen = QSize(asked[0].toInt(), asked[1].toInt());
    return lctest::runX11Tests(argc, argv, "main placement", g_programs, g_skip, {screen, {"xdotool"}});
}
