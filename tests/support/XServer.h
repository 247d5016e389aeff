#pragma once
// A bare X server for a test: Xvfb on a display number it picks itself,
// stopped with the other programs the test started. X11Desktop.h puts a
// window manager on it for the window tests.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QSize>
#include <QStandardPaths>
#include <cctype>
#include <string>

#include "SpawnedPrograms.h"

namespace lctest {

// How long Xvfb may take to open its display.
constexpr int kXServerBoundMs = 30000;

// An X server of its own (Xvfb), its name (":N") in `display` once it
// accepts connections. Xvfb chooses the number (-displayfd): two programs
// starting at once never share a display. Returns why it could not be
// started, or an empty string.
inline std::string startXServer(SpawnedPrograms& programs, const QSize& screen, std::string* display)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        return "Xvfb is not installed (scripts/setup.sh installs it)";
    // Xvfb writes the number it took to the pipe's write end, which it
    // inherits; the read end stays here.
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe for Xvfb's display number";
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "x24";
    const pid_t pid = programs.start(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size, "-nolisten", "tcp"});
    ::close(fds[1]);
    if (!pid) {
        ::close(fds[0]);
        return "Xvfb did not start";
    }
    std::string number;
    bool complete = false;
    QElapsedTimer clock;
    clock.start();
    while (!complete && clock.elapsed() < kXServerBoundMs) {
        pollfd p{fds[0], POLLIN, 0};
        const int left = int(kXServerBoundMs - clock.elapsed());
        if (::poll(&p, 1, left > 0 ? left : 0) <= 0) continue;
        char c = 0;
        const ssize_t n = ::read(fds[0], &c, 1);
        if (n <= 0) break;  // Xvfb ended without a display
        if (c == '\n')
            complete = !number.empty();
        else if (std::isdigit(static_cast<unsigned char>(c)) && number.size() < 6)
            number += c;
        else
            break;
    }
    ::close(fds[0]);
    if (!complete)
        return "Xvfb did not open a display within " + std::to_string(kXServerBoundMs / 1000) + " s";
    *display = ":" + number;
    return std::string();
}

}  // namespace lctest
