#pragma once
// A private X server (Xvfb) with openbox for the window tests that need a
// real display, and the main() of those test programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QSize>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <cstdio>
#include <string>
#include <vector>

#include "SpawnedPrograms.h"
#include "TestEnv.h"
#include "XServer.h"
// A program with a desktop is a window program (its ThreadSanitizer options).
#include "TsanWindowOptions.h"

namespace lctest {

// The desktop: started before the QApplication, the process's DISPLAY and Qt
// platform pointed at it. Returns why it could not be started (the caller
// skips), or an empty string. `alsoNeeded` names further programs the test
// runs itself, checked with the others; with `trayHost` trayer runs as the
// notification area (XEmbed: Qt docks there when no session bus is named).
inline std::string startX11Desktop(SpawnedPrograms& programs, const QSize& screen = QSize(1920, 1080),
                                   const std::vector<const char*>& alsoNeeded = {}, bool trayHost = false)
{
    std::vector<const char*> needed{"Xvfb", "openbox"};
    if (trayHost) needed.push_back("trayer");
    needed.insert(needed.end(), alsoNeeded.begin(), alsoNeeded.end());
    for (const char* program : needed)
        if (QStandardPaths::findExecutable(program).isEmpty())
            return std::string(program) + " is not installed (scripts/setup.sh installs it)";
    std::string display;
    const std::string why = startXServer(programs, screen, &display);
    if (!why.empty()) return why;
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (!programs.start({"openbox"})) return "openbox did not start";
    if (trayHost) {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // A panel of a fixed width: one that grows for each icon (its
        // width "request") places itself at the screen's right edge first
        // and, on a busy machine, sometimes stays there, partly off the
        // screen.
        if (!programs.start({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                             "--width", "120", "--height", "32", "--SetDockType", "true", "--SetPartialStrut",
                             "true", "--expand", "true", "--transparent", "false"}))
            return "trayer did not start";
    }
    return std::string();
}

// What an X11 test program's desktop is: its screen, the programs its tests
// run themselves, and whether it has a notification area.
struct X11DesktopOptions
{
    QSize screen{1920, 1080};
    std::vector<const char*> alsoNeeded;
    bool trayHost = false;
};

// The main() of an X11 test program: the desktop, then the tests in a
// QApplication on it. Where the desktop cannot be had (or its tray host
// offers no notification area) `skip` says why, the tests skip with it and
// the application runs offscreen. The desktop's programs end with the run.
inline int runX11Tests(int argc, char** argv, const char* what, SpawnedPrograms& programs, std::string& skip,
                       const X11DesktopOptions& options = X11DesktopOptions())
{
    ::testing::InitGoogleTest(&argc, argv);
    skip = startX11Desktop(programs, options.screen, options.alsoNeeded, options.trayHost);
    if (!skip.empty()) {
        std::fprintf(stderr, "%s X11 tests skipped: %s\n", what, skip.c_str());
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int rc = 0;
    {
        QApplication app(argc, argv);
        if (skip.empty() && options.trayHost &&
            !pumpUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 15000))
            skip = "the tray host did not offer a notification area";
        rc = RUN_ALL_TESTS();
    }
    programs.stopAll();
    return rc;
}

}  // namespace lctest
