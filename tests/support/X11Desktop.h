#pragma once
// A private X server (Xvfb) with openbox for the window tests that need a
// real display: started before the QApplication, the process's DISPLAY and
// Qt platform pointed at it. Returns why it could not be started (the caller
// skips), or an empty string. `alsoNeeded` names further programs the test
// runs itself, checked with the others.
#include <unistd.h>

#include <QFile>
#include <QSize>
#include <QStandardPaths>
#include <string>
#include <vector>

#include "SpawnedPrograms.h"
// A program with a desktop is a window program (its ThreadSanitizer options).
#include "TsanWindowOptions.h"

namespace lctest {

inline std::string startX11Desktop(SpawnedPrograms& programs, const QSize& screen = QSize(1920, 1080),
                                   const std::vector<const char*>& alsoNeeded = {})
{
    std::vector<const char*> needed{"Xvfb", "openbox"};
    needed.insert(needed.end(), alsoNeeded.begin(), alsoNeeded.end());
    for (const char* program : needed)
        if (QStandardPaths::findExecutable(program).isEmpty())
            return std::string(program) + " is not installed (scripts/setup.sh installs it)";
    int display = 0;
    for (int n = 640 + (::getpid() % 60); n < 990; ++n) {
        if (!QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFile::exists(QString("/tmp/.X%1-lock").arg(n))) {
            display = n;
            break;
        }
    }
    if (!display) return "no free X display number";
    const std::string name = ":" + std::to_string(display);
    const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "x24";
    if (!programs.start({"Xvfb", name, "-screen", "0", size, "-nolisten", "tcp"}))
        return "Xvfb did not start";
    for (int waited = 0; waited < 10000 && !QFile::exists(QString("/tmp/.X11-unix/X%1").arg(display));
         waited += 20)
        ::usleep(20000);
    if (!QFile::exists(QString("/tmp/.X11-unix/X%1").arg(display))) return "Xvfb did not open its display";
    ::setenv("DISPLAY", name.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (!programs.start({"openbox"})) return "openbox did not start";
    return std::string();
}

}  // namespace lctest
