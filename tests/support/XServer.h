#pragma once
// A bare X server for a test: Xvfb on a free display number, stopped with
// the other programs the test started. X11Desktop.h puts a window manager on
// it for the window tests.
#include <unistd.h>

#include <QFile>
#include <QSize>
#include <QStandardPaths>
#include <string>

#include "SpawnedPrograms.h"

namespace lctest {

// An X server of its own (Xvfb) on a free display number, its name (":N")
// in `display` once its socket is open. Returns why it could not be started,
// or an empty string.
inline std::string startXServer(SpawnedPrograms& programs, const QSize& screen, std::string* display)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        return "Xvfb is not installed (scripts/setup.sh installs it)";
    int number = 0;
    for (int n = 640 + (::getpid() % 60); n < 990; ++n) {
        if (!QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFile::exists(QString("/tmp/.X%1-lock").arg(n))) {
            number = n;
            break;
        }
    }
    if (!number) return "no free X display number";
    const std::string name = ":" + std::to_string(number);
    const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "x24";
    if (!programs.start({"Xvfb", name, "-screen", "0", size, "-nolisten", "tcp"}))
        return "Xvfb did not start";
    for (int waited = 0; waited < 10000 && !QFile::exists(QString("/tmp/.X11-unix/X%1").arg(number));
         waited += 20)
        ::usleep(20000);
    if (!QFile::exists(QString("/tmp/.X11-unix/X%1").arg(number))) return "Xvfb did not open its display";
    *display = name;
    return std::string();
}

}  // namespace lctest
