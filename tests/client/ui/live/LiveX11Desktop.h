#pragma once
// A private X server (Xvfb, 1920x1080) with openbox for the live window's
// tests that need a real display: started before the QApplication, the
// process's DISPLAY and Qt platform pointed at it. Returns why it could not
// be started (the caller skips), or an empty string.
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>
#include <string>

#include "SpawnedPrograms.h"

namespace livex11 {

inline std::string startDesktop(lctest::SpawnedPrograms& programs)
{
    for (const char* program : {"Xvfb", "openbox"})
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
    if (!programs.start({"Xvfb", name, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}))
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

}  // namespace livex11
