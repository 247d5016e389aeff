// The desktop every X11 test program runs on, and the one scripts/run.sh
// gives the client without a display: an X server whose display number no
// other program shares, and a window manager (and tray host) that has taken
// the screen before the first window comes, however late it starts; a
// desktop whose window manager never takes the screen is an error with its
// reason, not a pass.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SanitizerSlowdown.h"
#include "SpawnedPrograms.h"
#include "TestEnv.h"
#include "X11Desktop.h"
#include "XServer.h"

namespace {

// An environment variable set for the lifetime of the object.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// What the display says about its screen's owners, asked afresh.
struct Owners
{
    bool windowManager = false;
    bool trayHost = false;
};

// Whether a window mapped on the display now is shown within the bound: the
// window manager has taken the map request and shown the window in its
// frame.
bool aWindowMappedNowIsShown(const std::string& display, int boundMs = lctest::scaledMs(10000))
{
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display.c_str(), &screen);
    bool shown = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 50, 50, 100, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c, w);
        xcb_flush(c);
        QElapsedTimer clock;
        clock.start();
        while (!shown && clock.elapsed() < boundMs) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, void (*)(void*)> a(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr), &std::free);
            shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            if (!shown) ::usleep(20000);
        }
    }
    xcb_disconnect(c);
    return shown;
}

Owners ownersOf(const std::string& display)
{
    Owners owners;
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display.c_str(), &screen);
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        owners.windowManager = lctest::windowManagerOwnsScreen(c, root);
        owners.trayHost = lctest::trayHostOwnsSelection(c, screen);
    }
    xcb_disconnect(c);
    return owners;
}

bool installed(const char* program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// A stand-in for openbox on PATH, written as the body of a shell script.
class FakeOpenbox
{
public:
    explicit FakeOpenbox(const QByteArray& script)
    {
        QFile fake(m_bin.filePath("openbox"));
        if (!fake.open(QIODevice::WriteOnly)) return;
        fake.write("#!/bin/sh\n" + script);
        fake.close();
        fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_path = m_bin.path().toUtf8() + ":" + qgetenv("PATH");
    }
    // PATH with the stand-in first; empty when it could not be written.
    const QByteArray& path() const { return m_path; }

private:
    QTemporaryDir m_bin;
    QByteArray m_path;
};

// scripts/run.sh's desktop, started by its own shell function in a bash of
// its own, which keeps it until its standard input closes.
class RunScriptDesktop
{
public:
    explicit RunScriptDesktop(const QByteArray& path = qgetenv("PATH"), int boundSeconds = 30)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.insert("PATH", QString::fromUtf8(path));
        m_shell.setProcessEnvironment(env);
        m_shell.start("bash", {"-c",
                               "PIDS=()\n"
                               "trap 'kill \"${PIDS[@]}\" 2>/dev/null' EXIT\n"
                               "source \"$0\" || exit 1\n"
                               "start_virtual_desktop \"$1\" || exit 1\n"
                               "echo \"$DISPLAY\"\n"
                               "read -r _ || true\n",
                               lctest::sourceDir() + "/scripts/desktop.sh", QString::number(boundSeconds)});
    }
    ~RunScriptDesktop()
    {
        m_shell.closeWriteChannel();
        if (!m_shell.waitForFinished(10000)) m_shell.kill();
        m_shell.waitForFinished(5000);
    }
    // The display once the desktop is ready; empty when it failed
    // (`error` then says why).
    std::string waitReady(int boundMs = lctest::scaledMs(60000))
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_shell.canReadLine() && m_shell.state() != QProcess::NotRunning && clock.elapsed() < boundMs)
            m_shell.waitForReadyRead(100);
        m_error += m_shell.readAllStandardError().toStdString();
        return m_shell.canReadLine() ? m_shell.readLine().trimmed().toStdString() : std::string();
    }
    bool failed(int boundMs = lctest::scaledMs(60000))
    {
        const bool ended = m_shell.waitForFinished(boundMs);
        m_error += m_shell.readAllStandardError().toStdString();
        return ended && m_shell.exitCode() != 0;
    }
    const std::string& error() const { return m_error; }

private:
    QProcess m_shell;
    std::string m_error;
};

}  // namespace

TEST(XServer, ServersStartedAtOnceEachGetADisplayOfTheirOwn)
{
    if (!installed("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    constexpr int kServers = 4;
    lctest::SpawnedPrograms programs[kServers];
    std::string displays[kServers], why[kServers];
    std::vector<std::thread> starts;
    for (int i = 0; i < kServers; ++i)
        starts.emplace_back(
            [&, i] { why[i] = lctest::startXServer(programs[i], QSize(320, 240), &displays[i]); });
    for (std::thread& t : starts) t.join();
    std::set<std::string> distinct;
    for (int i = 0; i < kServers; ++i) {
        ASSERT_EQ(why[i], "") << "server " << i;
        distinct.insert(displays[i]);
    }
    EXPECT_EQ(int(distinct.size()), kServers);
}

// With a tray host and without: the window manager has taken the screen and
// shows the first window mapped (openbox drops what is asked of it while it
// starts), the tray host has taken its selection.
TEST(X11Desktop, ALateWindowManagerAndTrayHostHaveTakenTheScreenWhenTheDesktopIsReady)
{
    const ScopedEnv late("LC_TEST_OPENBOX_DELAY", "1.5");
    for (const bool trayHost : {false, true}) {
        SCOPED_TRACE(trayHost ? "with a tray host" : "without a tray host");
        const ScopedEnv noDisplay("DISPLAY", "");
        lctest::SpawnedPrograms programs;
        bool notInstalled = false;
        const std::string why =
            lctest::startX11Desktop(programs, QSize(640, 480), {}, trayHost, &notInstalled);
        if (notInstalled) GTEST_SKIP() << why;
        ASSERT_EQ(why, "");
        const std::string display = qgetenv("DISPLAY").toStdString();
        EXPECT_TRUE(aWindowMappedNowIsShown(display)) << "openbox dropped the first window's map request";
        const Owners owners = ownersOf(display);
        EXPECT_TRUE(owners.windowManager) << "the desktop was ready before openbox had taken the screen";
        EXPECT_EQ(owners.trayHost, trayHost)
            << "the desktop was ready before trayer hosted the notification area";
    }
}

// Stand-ins for openbox on PATH that never take the screen: the desktop
// fails within its bound and says why.
TEST(X11Desktop, AWindowManagerThatNeverTakesTheScreenFailsWithTheReason)
{
    if (!installed("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    struct Case
    {
        const char* what;
        const char* script;
        const char* reason;
    };
    const Case cases[] = {
        {"one that hangs", "exec sleep 600\n", "openbox did not take the screen within 1.5 s"},
        {"one that ends", "exit 3\n", "openbox ended before it could take the screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FakeOpenbox openbox(c.script);
        ASSERT_FALSE(openbox.path().isEmpty());
        const ScopedEnv path("PATH", openbox.path());
        lctest::SpawnedPrograms programs;
        bool notInstalled = true;
        const std::string why =
            lctest::startX11Desktop(programs, QSize(320, 240), {}, false, &notInstalled, 1500);
        EXPECT_FALSE(notInstalled);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

// A window shown on the desktop loads no GL: the programs on it draw none,
// and Mesa's GLX driver, which Qt's GLX integration would load, keeps an
// allocation to the end that LeakSanitizer reports in each of them.
TEST(X11Desktop, AWindowOnItLoadsNoGlDriver)
{
    const ScopedEnv noDisplay("DISPLAY", "");
    lctest::SpawnedPrograms programs;
    bool notInstalled = false;
    const std::string why = lctest::startX11Desktop(programs, QSize(640, 480), {}, false, &notInstalled);
    if (notInstalled) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    QByteArray maps;
    {
        int argc = 1;
        char name[] = "x11_desktop_test";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        QWidget window;
        window.resize(200, 100);
        window.show();
        ASSERT_TRUE(lctest::pumpUntil(
            [&] { return window.isVisible() && lctest::serverGeometry(&window).isValid(); }, 10000));
        QFile self("/proc/self/maps");
        ASSERT_TRUE(self.open(QIODevice::ReadOnly));
        maps = self.readAll();
    }
    for (const char* library : {"xcbglintegrations/", "libGLX_mesa", "_dri.so"})
        EXPECT_FALSE(maps.contains(library)) << library << " is loaded";
}

// Two runs of scripts/run.sh side by side each get a desktop of their own,
// and each is ready only once its window manager (however late it starts)
// and its tray host have taken the screen.
TEST(RunScriptDesktop, RunsSideBySideEachGetAReadyDesktopOfTheirOwn)
{
    for (const char* program : {"Xvfb", "openbox", "trayer", "python3"})
        if (!installed(program))
            GTEST_SKIP() << program << " is not installed (scripts/setup.sh installs it)";
    const QString realOpenbox = QStandardPaths::findExecutable("openbox");
    const FakeOpenbox late("sleep 1.5\nexec '" + realOpenbox.toUtf8() + "' \"$@\"\n");
    ASSERT_FALSE(late.path().isEmpty());
    RunScriptDesktop first(late.path()), second(late.path());
    const std::string a = first.waitReady(), b = second.waitReady();
    ASSERT_NE(a, "") << first.error();
    ASSERT_NE(b, "") << second.error();
    EXPECT_NE(a, b);
    for (const std::string& display : {a, b}) {
        SCOPED_TRACE(display);
        const Owners owners = ownersOf(display);
        EXPECT_TRUE(owners.windowManager) << "the client would have started before openbox took the screen";
        EXPECT_TRUE(owners.trayHost)
            << "the client would have started before trayer hosted the notification area";
        EXPECT_TRUE(aWindowMappedNowIsShown(display)) << "openbox dropped the client's first map request";
    }
}

TEST(RunScriptDesktop, AWindowManagerThatNeverTakesTheScreenStopsTheRunWithTheReason)
{
    for (const char* program : {"Xvfb", "python3"})
        if (!installed(program))
            GTEST_SKIP() << program << " is not installed (scripts/setup.sh installs it)";
    const FakeOpenbox hangs("exec sleep 600\n");
    ASSERT_FALSE(hangs.path().isEmpty());
    RunScriptDesktop desktop(hangs.path(), 2);
    ASSERT_TRUE(desktop.failed());
    EXPECT_NE(desktop.error().find("the window manager did not take the screen within 2 s"),
              std::string::npos)
        << desktop.error();
}
