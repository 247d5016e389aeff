#pragma once
// A private X server (Xvfb) with openbox for the window tests that need a
// real display, and the main() of those test programs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindow>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SpawnedPrograms.h"
#include "TestEnv.h"
#include "XServer.h"
// A program with a desktop is a window program (its ThreadSanitizer options).
#include "TsanWindowOptions.h"

namespace lctest {

// How long the window manager and the tray host may take to take the
// screen once started.
constexpr int kDesktopBoundMs = 30000;

// Seconds by which the desktop starts its window manager late (the
// environment's LC_TEST_OPENBOX_DELAY, 0 to 60, fractions allowed): the
// programs then race a manager still starting, as on a slow session
// start, and the desktop must still wait for it.
inline double openboxDelaySeconds()
{
    bool ok = false;
    const double s = qEnvironmentVariable("LC_TEST_OPENBOX_DELAY").toDouble(&ok);
    return ok && s > 0 && s <= 60 ? s : 0;
}

namespace x11detail {

using Connection = std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)>;

inline xcb_atom_t atom(xcb_connection_t* c, const std::string& name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, void (*)(void*)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window a WINDOW property of `window` names; none when it is unset or
// `window` does not exist.
inline xcb_window_t windowProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    std::unique_ptr<xcb_get_property_reply_t, void (*)(void*)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// Whether a program started beside the test has ended (it is not reaped
// here: the programs' owner waits for it).
inline bool ended(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Waits within `boundMs` until `ready` holds; why not otherwise.
inline std::string waitFor(const std::function<bool()>& ready, pid_t program, const std::string& name,
                           const std::string& what, int boundMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (ended(program)) return name + " ended before it could " + what;
        if (clock.elapsed() > boundMs)
            return name + " did not " + what + " within " + QString::number(boundMs / 1000.0).toStdString() +
                   " s";
        ::usleep(20000);
    }
    return std::string();
}

}  // namespace x11detail

// The window manager of the desktop this process started (0 before).
inline pid_t& desktopWindowManager()
{
    static pid_t pid = 0;
    return pid;
}

// The desktop's window manager stopped for the object's lifetime: a manager
// slow to frame, place or move windows. What the program asks of it waits
// until it goes on; the pointer and the program's own drawing do not.
// Nothing may press a button meanwhile: the manager's grabs hold the
// pointer until it answers.
class PausedWindowManager
{
public:
    PausedWindowManager() : m_pid(desktopWindowManager())
    {
        if (m_pid && ::kill(m_pid, SIGSTOP) != 0) m_pid = 0;
        // Stopped once the process says so (the signal is delivered on its
        // way back from the kernel).
        QElapsedTimer clock;
        clock.start();
        while (m_pid && !stopped() && clock.elapsed() < 5000) ::usleep(2000);
    }
    ~PausedWindowManager() { resume(); }
    PausedWindowManager(const PausedWindowManager&) = delete;
    PausedWindowManager& operator=(const PausedWindowManager&) = delete;

    bool isPaused() const { return m_pid && stopped(); }
    void resume()
    {
        if (m_pid) ::kill(m_pid, SIGCONT);
        m_pid = 0;
    }

private:
    bool stopped() const
    {
        QFile stat(QString("/proc/%1/stat").arg(m_pid));
        if (!stat.open(QIODevice::ReadOnly)) return false;
        // "pid (name) S ...": the state follows the name's closing bracket.
        const QByteArray line = stat.readAll();
        const int at = line.lastIndexOf(')');
        return at > 0 && line.size() > at + 2 && line.at(at + 2) == 'T';
    }

    pid_t m_pid;
};

// Whether a window manager owns the screen: the root window's
// _NET_SUPPORTING_WM_CHECK names a live window, which names itself the same
// way (one left behind by a manager that has gone names nothing).
inline bool windowManagerOwnsScreen(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_atom_t check = x11detail::atom(c, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE) return false;
    const xcb_window_t named = x11detail::windowProperty(c, root, check);
    return named != XCB_WINDOW_NONE && x11detail::windowProperty(c, named, check) == named;
}

// A window manager's answer: asked for the frame extents of a window of
// ours not yet shown (_NET_REQUEST_FRAME_EXTENTS), it sets
// _NET_FRAME_EXTENTS on the window. It answers from its event loop, where it
// also manages, places and activates the windows mapped. openbox names its
// check window before it gets there and drops what was asked of it
// meanwhile (a window mapped then is never shown, a panel's place never
// taken): the question is asked again until an answer comes.
class WindowManagerAnswer
{
public:
    WindowManagerAnswer(xcb_connection_t* c, xcb_window_t root) : m_c(c), m_root(root)
    {
        m_extents = x11detail::atom(c, "_NET_FRAME_EXTENTS");
        m_request = x11detail::atom(c, "_NET_REQUEST_FRAME_EXTENTS");
        if (m_extents == XCB_ATOM_NONE || m_request == XCB_ATOM_NONE) return;
        m_window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    ~WindowManagerAnswer()
    {
        if (m_window) xcb_destroy_window(m_c, m_window);
        xcb_flush(m_c);
    }
    WindowManagerAnswer(const WindowManagerAnswer&) = delete;
    WindowManagerAnswer& operator=(const WindowManagerAnswer&) = delete;

    // Whether the answer has come; asks (again) when the last question has
    // gone unanswered for a while.
    bool arrived()
    {
        if (!m_window) return false;
        std::unique_ptr<xcb_get_property_reply_t, void (*)(void*)> reply(
            xcb_get_property_reply(
                m_c, xcb_get_property(m_c, 0, m_window, m_extents, XCB_ATOM_CARDINAL, 0, 4), nullptr),
            &std::free);
        if (reply && reply->type == XCB_ATOM_CARDINAL && xcb_get_property_value_length(reply.get()) == 16)
            return true;
        if (!m_asked.isValid() || m_asked.elapsed() > 100) ask();
        return false;
    }

private:
    void ask()
    {
        xcb_client_message_event_t ask{};
        ask.response_type = XCB_CLIENT_MESSAGE;
        ask.format = 32;
        ask.window = m_window;
        ask.type = m_request;
        xcb_send_event(m_c, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ask));
        xcb_flush(m_c);
        m_asked.start();
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root;
    xcb_atom_t m_extents = XCB_ATOM_NONE;
    xcb_atom_t m_request = XCB_ATOM_NONE;
    xcb_window_t m_window = 0;
    QElapsedTimer m_asked;
};

namespace x11detail {

// Whether the selection `name` has an owner.
inline bool selectionOwned(xcb_connection_t* c, const std::string& name)
{
    const xcb_atom_t selection = atom(c, name);
    if (selection == XCB_ATOM_NONE) return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, void (*)(void*)> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
    return reply && reply->owner != XCB_WINDOW_NONE;
}

}  // namespace x11detail

// Whether the screen's notification area (XEmbed) has a host: its
// selection has an owner.
inline bool trayHostOwnsSelection(xcb_connection_t* c, int screen)
{
    return x11detail::selectionOwned(c, "_NET_SYSTEM_TRAY_S" + std::to_string(screen));
}

// Whether a window manager owns the screen of the display this process
// uses ($DISPLAY), asked now on a connection of its own: the screen's
// manager selection (WM_S<screen>) has an owner and the root window's check
// names a live window.
inline bool windowManagerOwnsDisplay()
{
    int screenNumber = 0;
    const x11detail::Connection c(xcb_connect(nullptr, &screenNumber), &xcb_disconnect);
    if (xcb_connection_has_error(c.get())) return false;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return false;
    return x11detail::selectionOwned(c.get(), "WM_S" + std::to_string(screenNumber)) &&
           windowManagerOwnsScreen(c.get(), it.data->root);
}

// The desktop: started before the QApplication, the process's DISPLAY and Qt
// platform pointed at it, returning once openbox owns the screen (and, with
// `trayHost`, once trayer hosts the notification area: XEmbed, where Qt
// docks when no session bus is named). Returns why it could not be had, or
// an empty string; `notInstalled` tells whether that is only a program
// missing here. `alsoNeeded` names further programs the test runs itself,
// checked with the others.
inline std::string startX11Desktop(SpawnedPrograms& programs, const QSize& screen = QSize(1920, 1080),
                                   const std::vector<const char*>& alsoNeeded = {}, bool trayHost = false,
                                   bool* notInstalled = nullptr, int boundMs = kDesktopBoundMs)
{
    if (notInstalled) *notInstalled = false;
    std::vector<const char*> needed{"Xvfb", "openbox"};
    if (trayHost) needed.push_back("trayer");
    needed.insert(needed.end(), alsoNeeded.begin(), alsoNeeded.end());
    for (const char* program : needed)
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            if (notInstalled) *notInstalled = true;
            return std::string(program) + " is not installed (scripts/setup.sh installs it)";
        }
    std::string display;
    const std::string why = startXServer(programs, screen, &display);
    if (!why.empty()) return why;
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The programs on this desktop draw no GL. Left to itself, Qt's xcb
    // platform loads its GLX integration and through it Mesa's GLX driver,
    // which keeps an allocation to the end that LeakSanitizer reports in
    // every program that shows a window (as the client itself does, see
    // CYnApplication::preferRasterWindows).
    ::setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    int screenNumber = 0;
    x11detail::Connection c(xcb_connect(display.c_str(), &screenNumber), &xcb_disconnect);
    if (xcb_connection_has_error(c.get())) return "cannot connect to the X server on " + display;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return "the X server on " + display + " has no screen " + std::to_string(screenNumber);
    const xcb_window_t root = it.data->root;

    pid_t openbox = 0;
    const double delay = openboxDelaySeconds();
    if (delay > 0)
        openbox = programs.start({"sh", "-c", "sleep \"$1\" && exec openbox", "sh", std::to_string(delay)});
    else
        openbox = programs.start({"openbox"});
    if (!openbox) return "openbox did not start";
    desktopWindowManager() = openbox;
    std::string late = x11detail::waitFor([&] { return windowManagerOwnsScreen(c.get(), root); }, openbox,
                                          "openbox", "take the screen", boundMs);
    if (!late.empty()) return late + " (the root window's _NET_SUPPORTING_WM_CHECK names no live window)";
    {
        WindowManagerAnswer answer(c.get(), root);
        late = x11detail::waitFor([&] { return answer.arrived(); }, openbox, "openbox",
                                  "answer a request for frame extents", boundMs);
        if (!late.empty()) return late;
    }

    if (trayHost) {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // A panel of a fixed width: one that grows for each icon (its
        // width "request") places itself at the screen's right edge first
        // and, on a busy machine, sometimes stays there, partly off the
        // screen.
        const pid_t trayer =
            programs.start({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                            "--width", "120", "--height", "32", "--SetDockType", "true", "--SetPartialStrut",
                            "true", "--expand", "true", "--transparent", "false"});
        if (!trayer) return "trayer did not start";
        late = x11detail::waitFor([&] { return trayHostOwnsSelection(c.get(), screenNumber); }, trayer,
                                  "trayer", "take the notification area's selection", boundMs);
        if (!late.empty()) return late;
    }
    return std::string();
}

// Where the X server has w's window now: its inside, in the root window's
// coordinates; invalid before the window exists. Qt's own idea may be a
// place it has asked for and the window manager has not carried out yet, or
// one a late answer of the manager to an earlier move gave it.
inline QRect serverGeometry(const QWidget* w)
{
    static const x11detail::Connection c(xcb_connect(nullptr, nullptr), &xcb_disconnect);
    const QWindow* handle = w && w->testAttribute(Qt::WA_WState_Created) ? w->windowHandle() : nullptr;
    if (!handle || !handle->handle() || xcb_connection_has_error(c.get())) return QRect();
    const xcb_window_t id = xcb_window_t(handle->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data->root;
    const xcb_get_geometry_cookie_t g = xcb_get_geometry(c.get(), id);
    const xcb_translate_coordinates_cookie_t t = xcb_translate_coordinates(c.get(), id, root, 0, 0);
    std::unique_ptr<xcb_get_geometry_reply_t, void (*)(void*)> size(
        xcb_get_geometry_reply(c.get(), g, nullptr), &std::free);
    std::unique_ptr<xcb_translate_coordinates_reply_t, void (*)(void*)> origin(
        xcb_translate_coordinates_reply(c.get(), t, nullptr), &std::free);
    return size && origin ? QRect(origin->dst_x, origin->dst_y, size->width, size->height) : QRect();
}

// The window the window manager has focused, asked now: the root window's
// _NET_ACTIVE_WINDOW (none when it names none). Qt's own idea of the active
// window may still be one the manager has not focused (yet, or again).
inline xcb_window_t activeWindow()
{
    static const x11detail::Connection c(xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(c.get())) return XCB_WINDOW_NONE;
    static const xcb_atom_t active = x11detail::atom(c.get(), "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE) return XCB_WINDOW_NONE;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data->root;
    return x11detail::windowProperty(c.get(), root, active);
}

// Until w's window is at `g` (its inside) as Qt has it and as the X server
// has it, and stays so a moment: the window manager has carried out what was
// asked of it and Qt has heard its answers to earlier moves.
inline bool settlesAt(const QWidget* w, const QRect& g, int boundMs = 10000)
{
    QElapsedTimer held;
    return pumpUntil(
        [&] {
            if (!w->isVisible() || w->geometry() != g || serverGeometry(w) != g) {
                held.invalidate();
                return false;
            }
            if (!held.isValid()) held.start();
            return held.elapsed() >= 150;
        },
        boundMs);
}

// Until w's window stays where it is a moment, as Qt has it and as the X
// server has it: wherever its owner and the window manager put it, they have
// done so (a window placed by the program itself, whose place the test then
// checks).
inline bool settles(const QWidget* w, int boundMs = 10000)
{
    QElapsedTimer held;
    QRect last;
    return pumpUntil(
        [&] {
            const QRect g = w->geometry();
            if (!w->isVisible() || serverGeometry(w) != g || g != last) {
                last = g;
                held.invalidate();
                return false;
            }
            if (!held.isValid()) held.start();
            return held.elapsed() >= 150;
        },
        boundMs);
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
// QApplication on it. Where a program the desktop needs is not installed
// `skip` says so, the tests skip with it and the application runs
// offscreen. A desktop that was started but never became ready (no window
// manager on the screen, no notification area) fails the run with the
// reason. The desktop's programs end with the run.
inline int runX11Tests(int argc, char** argv, const char* what, SpawnedPrograms& programs, std::string& skip,
                       const X11DesktopOptions& options = X11DesktopOptions())
{
    ::testing::InitGoogleTest(&argc, argv);
    bool notInstalled = false;
    skip = startX11Desktop(programs, options.screen, options.alsoNeeded, options.trayHost, &notInstalled);
    if (!skip.empty() && !notInstalled) {
        std::fprintf(stderr, "%s X11 tests cannot run: %s\n", what, skip.c_str());
        programs.stopAll();
        return 1;
    }
    if (!skip.empty()) {
        std::fprintf(stderr, "%s X11 tests skipped: %s\n", what, skip.c_str());
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // A window manager started late must own the screen before the
    // application's first window can come: the desktop waited for it. Were
    // the wait lost, a busy machine could still hide it (the manager up
    // before the first window anyway); this says so at once on any machine.
    if (skip.empty() && openboxDelaySeconds() > 0 && !windowManagerOwnsDisplay()) {
        std::fprintf(stderr,
                     "%s X11 tests cannot run: the window manager started %g s late did not own the screen "
                     "before the application was made (the desktop did not wait for it)\n",
                     what, openboxDelaySeconds());
        programs.stopAll();
        return 1;
    }
    int rc = 0;
    {
        QApplication app(argc, argv);
        if (skip.empty() && options.trayHost &&
            !pumpUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 15000)) {
            std::fprintf(stderr, "%s X11 tests cannot run: Qt sees no notification area on the desktop\n",
                         what);
            rc = 1;
        } else {
            rc = RUN_ALL_TESTS();
        }
    }
    programs.stopAll();
    return rc;
}

}  // namespace lctest
