// What a user feels from the program's start to a live room, on a private X
// server (Xvfb with openbox), against the stand-in service and its demo
// account:
//   - start to the login window mapped, on a fresh HOME (first) and again
//     on the same HOME (warm, three times a round; the median is of all of
//     them);
//   - sign-in (Return in the password field) to the main window mapped;
//   - a double-click on a course of the main window to the live room mapped;
//   - resident memory and threads at each point;
//   - CPU while idle in the room (no teacher, no stream: only the "starting
//     soon" ring turns), once the room has finished entering.
// The anchor is a bare QtWebKit window in its own process (bench_bare_webkit),
// painting in software as the program does:
// start to mapped, first and warm (three times a round too), and its
// resident memory once mapped.
// Rounds alternate which side starts first. Every start is a new process;
// "mapped" is the X MapNotify of its top-level window, taken by this
// program's own X connection.
//
// Targets: start (warm) at most 1.5x the bare window's, resident memory at
// the login window at most 1.5x the bare window's, idle CPU in the room at
// most 1 % of one core. Prints each round, the medians and the ratios; exits
// 2 when a target is missed, 1 when a run failed.
//
//   bench_startup [rounds, default 9] [idle seconds, default 10]
// Nine rounds: every start is a process of its own, and on a shared machine
// a start that lands on a slowed core moves the median of five.
// LC_BENCH_DEBUG=1 prints every mapped window and saves a picture of the
// screen (in the temporary folder) when the sign-in shows no main window.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ServiceProcess.h"
#include "SpawnedPrograms.h"
#include "X11Desktop.h"
// Xlib's macros (Bool, Status, ...) clash with Qt's names: after Qt.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using lcbench::monotonicNs;

// A top-level window that was mapped: when, of which process, how large.
struct Mapped
{
    Window window = 0;
    long pid = 0;
    QSize size;
    uint64_t atNs = 0;
};

int ignoreXErrors(Display*, XErrorEvent*)
{
    return 0;  // a window gone between its creation and our question
}

// Watches the X server for top-level windows being mapped: every window
// created on the root is asked for its own map events.
class MapWatch
{
public:
    MapWatch()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display) return;
        XSetErrorHandler(ignoreXErrors);
        m_root = DefaultRootWindow(m_display);
        m_pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        XSelectInput(m_display, m_root, SubstructureNotifyMask);
        XSync(m_display, False);
    }
    ~MapWatch()
    {
        if (m_display) XCloseDisplay(m_display);
    }
    bool ok() const { return m_display != nullptr; }

    // Waits for a window of `pid` not returned before, at least w x h.
    bool waitMapped(long pid, int w, int h, int timeoutMs, Mapped& out)
    {
        const uint64_t end = monotonicNs() + uint64_t(timeoutMs) * 1000000ULL;
        for (;;) {
            drain();
            for (auto it = m_mapped.begin(); it != m_mapped.end(); ++it) {
                if (it->pid == pid && it->size.width() >= w && it->size.height() >= h) {
                    out = *it;
                    m_mapped.erase(it);
                    return true;
                }
            }
            const uint64_t now = monotonicNs();
            if (now >= end) return false;
            pollfd p{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&p, 1, int(std::min<uint64_t>((end - now) / 1000000ULL + 1, 100)));
        }
    }
    // Forgets what was mapped so far.
    void clear()
    {
        drain();
        m_mapped.clear();
    }

private:
    void drain()
    {
        while (XPending(m_display)) {
            XEvent e;
            XNextEvent(m_display, &e);
            if (e.type == CreateNotify && e.xcreatewindow.parent == m_root) {
                const Window w = e.xcreatewindow.window;
                XSelectInput(m_display, w, StructureNotifyMask);
                XWindowAttributes a;
                if (XGetWindowAttributes(m_display, w, &a) && a.map_state == IsViewable) record(w);
            } else if (e.type == MapNotify && e.xmap.event == e.xmap.window) {
                record(e.xmap.window);
            } else if (e.type == DestroyNotify) {
                // The server hands its id out again to a later client.
                m_seen.erase(e.xdestroywindow.window);
            }
        }
    }
    void record(Window w)
    {
        const uint64_t at = monotonicNs();
        if (!m_seen.insert(w).second) return;
        Mapped m;
        m.window = w;
        m.atNs = at;
        XWindowAttributes a;
        if (XGetWindowAttributes(m_display, w, &a)) m.size = QSize(a.width, a.height);
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, w, m_pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success &&
            data) {
            if (items == 1 && format == 32) m.pid = long(*reinterpret_cast<unsigned long*>(data));
            XFree(data);
        }
        if (std::getenv("LC_BENCH_DEBUG"))
            std::fprintf(stderr, "mapped 0x%lx pid %ld %dx%d\n", m.window, m.pid, m.size.width(),
                         m.size.height());
        m_mapped.push_back(m);
    }

    Display* m_display = nullptr;
    Window m_root = 0;
    Atom m_pidAtom = 0;
    std::set<Window> m_seen;
    std::vector<Mapped> m_mapped;
};

// A program of the benchmark, its output kept in a file of its HOME.
class Program
{
public:
    Program(const QString& program, const QStringList& args, const QString& home,
            const QMap<QString, QString>& env)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", home);
        for (auto it = env.begin(); it != env.end(); ++it) e.insert(it.key(), it.value());
        e.remove("XDG_CONFIG_HOME");
        e.remove("XDG_DATA_HOME");
        e.remove("DBUS_SESSION_BUS_ADDRESS");
        m_process.setProcessEnvironment(e);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(home + "/program.out", QIODevice::Append);
        startNs = monotonicNs();
        m_process.start(program, args);
        m_process.waitForStarted(10000);
    }
    ~Program() { stop(); }
    long pid() const { return long(m_process.processId()); }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    uint64_t startNs = 0;

private:
    QProcess m_process;
};

double ms(uint64_t ns)
{
    return double(ns) / 1e6;
}

// Waits (at most `maxMs`) until the process used less than `under` of a
// core in `slices` slices of `sliceMs` in a row, with no thread started or
// ended in them when `steadyThreads`. Once a window shows, one quiet 250 ms
// slice means it is loaded and nothing more happens. Before idle is
// measured, the room must have finished entering: it starts some of its
// workers a moment after its window shows, and their start (some 30 ms of
// CPU) must not count as idle.
void settle(long pid, int sliceMs = 250, double under = 0.05, int slices = 1, bool steadyThreads = false,
            int maxMs = 10000)
{
    const uint64_t end = monotonicNs() + uint64_t(maxMs) * 1000000ULL;
    int quiet = 0;
    int threads = lcbench::threadsOf(pid);
    while (quiet < slices && monotonicNs() < end) {
        const double c0 = lcbench::cpuSecondsOf(pid);
        const uint64_t t0 = monotonicNs();
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, sliceMs);
        const double used = (lcbench::cpuSecondsOf(pid) - c0) / (double(monotonicNs() - t0) / 1e9);
        const int now = lcbench::threadsOf(pid);
        quiet = used < under && (!steadyThreads || now == threads) ? quiet + 1 : 0;
        threads = now;
    }
}

// xdotool with its arguments; false when it failed.
bool xdotool(const QStringList& args)
{
    QProcess p;
    p.start("xdotool", args);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

// Warm starts per side and round: one start is a single process's luck on a
// shared machine (the same program's warm start moved from 150 to 210 ms
// between rounds), and a start costs a fraction of a second beside the
// round's idle measurement.
constexpr int kWarmStarts = 3;

struct BareRun
{
    double firstMs = 0, rssMiB = 0;
    std::vector<double> warmMs;
    int threads = 0;
};

struct OursRun
{
    double firstMs = 0;
    std::vector<double> warmMs;
    double loginRssMiB = 0, mainRssMiB = 0, roomRssMiB = 0;
    int loginThreads = 0, mainThreads = 0, roomThreads = 0;
    double signInMs = 0, roomMs = 0, idleCpuPct = 0;
};

void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_startup: %s\n", what.c_str());
    std::fflush(stderr);
}

class Bench
{
public:
    Bench(MapWatch& watch, int servicePort, int idleSeconds)
        : m_watch(watch), m_port(servicePort), m_idleSeconds(idleSeconds)
    {
    }

    bool bare(BareRun& out)
    {
        QTemporaryDir home;
        // The first start, then the warm ones; the last is kept for its memory.
        for (int pass = 0; pass <= kWarmStarts; ++pass) {
            m_watch.clear();
            Program p(QCoreApplication::applicationDirPath() + "/bench_bare_webkit", {}, home.path(), {});
            Mapped m;
            if (!m_watch.waitMapped(p.pid(), 300, 300, 30000, m))
                return fail("the bare window was not mapped"), false;
            if (pass == 0)
                out.firstMs = ms(m.atNs - p.startNs);
            else
                out.warmMs.push_back(ms(m.atNs - p.startNs));
            if (pass == kWarmStarts) {
                settle(p.pid());
                out.rssMiB = lcbench::residentMiB(p.pid());
                out.threads = lcbench::threadsOf(p.pid());
            }
        }
        return true;
    }

    bool ours(OursRun& out)
    {
        QTemporaryDir home;
        // The test column of the service addresses, as scripts/run.sh sets it.
        const QString cfgDir = home.path() + "/Documents/LiveClass File/All Users";
        QDir().mkpath(cfgDir);
        QFile cfg(cfgDir + "/config.ini");
        if (!cfg.open(QIODevice::WriteOnly)) return fail("cannot write config.ini"), false;
        cfg.write("[liveclass]\nis_test=1\n");
        cfg.close();
        cfg.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const QMap<QString, QString> env{{"LC_SERVICE_PORT", QString::number(m_port)}};
        const QString client = QStringLiteral(LC_BINARY_DIR "/bin/liveclass");
        {
            m_watch.clear();
            Program p(client, {}, home.path(), env);
            Mapped m;
            if (!m_watch.waitMapped(p.pid(), 300, 300, 30000, m)) return fail(outputOf(home)), false;
            out.firstMs = ms(m.atNs - p.startNs);
        }
        // Warm starts ended at the login window; the last one goes on.
        for (int pass = 1; pass < kWarmStarts; ++pass) {
            m_watch.clear();
            Program p(client, {}, home.path(), env);
            Mapped m;
            if (!m_watch.waitMapped(p.pid(), 300, 300, 30000, m)) return fail(outputOf(home)), false;
            out.warmMs.push_back(ms(m.atNs - p.startNs));
        }
        m_watch.clear();
        Program p(client, {}, home.path(), env);
        Mapped login;
        if (!m_watch.waitMapped(p.pid(), 300, 300, 30000, login)) return fail(outputOf(home)), false;
        out.warmMs.push_back(ms(login.atNs - p.startNs));
        settle(p.pid());
        out.loginRssMiB = lcbench::residentMiB(p.pid());
        out.loginThreads = lcbench::threadsOf(p.pid());

        // The name (its field at 176, 277 of the 352 x 492 window) and the
        // password typed, then Return.
        const QString win = QString::number(login.window);
        if (!xdotool({"mousemove", "--window", win, "176", "277", "click", "1"}) ||
            !xdotool({"key", "--clearmodifiers", "ctrl+a"}) || !xdotool({"type", "--delay", "0", "alice"}) ||
            !xdotool({"key", "Tab"}) || !xdotool({"type", "--delay", "0", "liveclass-demo"}))
            return fail("xdotool could not type"), false;
        const uint64_t pressed = monotonicNs();
        if (!xdotool({"key", "Return"})) return fail("xdotool could not press Return"), false;
        Mapped main;
        if (!m_watch.waitMapped(p.pid(), 250, 500, 30000, main) && std::getenv("LC_BENCH_DEBUG"))
            QProcess::execute("import", {"-window", "root", QDir::tempPath() + "/bench_startup_signin.png"});
        if (main.window == 0) return fail("no main window\n" + outputOf(home)), false;
        out.signInMs = ms(main.atNs - pressed);
        settle(p.pid());
        out.mainRssMiB = lcbench::residentMiB(p.pid());
        out.mainThreads = lcbench::threadsOf(p.pid());

        // The first course of the main window's course list (the demo
        // account's "Bob的直播课", on air), which the main window opens on.
        const QString mainWin = QString::number(main.window);
        if (!xdotool({"mousemove", "--window", mainWin, kCourseX, kCourseY}))
            return fail("xdotool could not move"), false;
        const uint64_t clicked = monotonicNs();
        if (!xdotool({"click", "--repeat", "2", "--delay", "40", "1"})) return fail("no double-click"), false;
        Mapped room;
        // The room's window (1282 x 758), not the vote that may pop up in it.
        if (!m_watch.waitMapped(p.pid(), 1000, 600, 30000, room))
            return fail("no live room\n" + outputOf(home)), false;
        out.roomMs = ms(room.atNs - clicked);
        settle(p.pid());
        out.roomRssMiB = lcbench::residentMiB(p.pid());
        out.roomThreads = lcbench::threadsOf(p.pid());

        settle(p.pid(), 500, 0.03, 2, true, 15000);
        // Each thread's own CPU time: the process's clock ticks step by
        // 10 ms, a tenth of the whole target over 10 s.
        const auto c0 = lcbench::threadCpuNs(p.pid());
        const uint64_t t0 = monotonicNs();
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, m_idleSeconds * 1000);
        const auto c1 = lcbench::threadCpuNs(p.pid());
        out.idleCpuPct = 100.0 * lcbench::cpuSecondsBetween(c0, c1) / (double(monotonicNs() - t0) / 1e9);
        if (std::getenv("LC_BENCH_DETAIL")) {
            // Where the idle CPU went, thread by thread.
            for (const auto& t : c1) {
                const auto before = c0.find(t.first);
                const uint64_t used = t.second - (before == c0.end() ? 0 : before->second);
                if (used < 1000000) continue;
                QFile comm(QString("/proc/%1/task/%2/comm").arg(p.pid()).arg(t.first));
                comm.open(QIODevice::ReadOnly);
                std::printf("  idle: thread %ld %-16s %.2f ms\n", t.first,
                            comm.readAll().trimmed().constData(), used / 1e6);
            }
        }
        return true;
    }

    static const char* kCourseX;
    static const char* kCourseY;

private:
    static std::string outputOf(const QTemporaryDir& home)
    {
        QFile f(home.path() + "/program.out");
        f.open(QIODevice::ReadOnly);
        return f.readAll().right(4000).toStdString();
    }

    MapWatch& m_watch;
    int m_port;
    int m_idleSeconds;
};

const char* Bench::kCourseX = "128";
const char* Bench::kCourseY = "281";

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const int idleSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    lctest::SpawnedPrograms desktop;
    const std::string why = lctest::startX11Desktop(desktop, QSize(1600, 1000), {"xdotool"});
    if (!why.empty()) return fail(why), 1;
    // The stand-in as users meet it: no test routes.
    lctest::ServiceProcess service({{"LC_SERVICE_TEST_HOOKS", "0"}});
    if (!service.isRunning())
        return fail("the stand-in did not start: " + service.errorString().toStdString()), 1;
    MapWatch watch;
    if (!watch.ok()) return fail("cannot open the X display"), 1;
    Bench bench(watch, service.port(), idleSeconds);

    std::vector<double> bareFirst, bareWarm, bareRss, first, warm, loginRss, mainRss, roomRss, signIn, room,
        idle;
    for (int r = 0; r < rounds; ++r) {
        BareRun b;
        OursRun o;
        // The bare window first in even rounds, ours first in odd ones.
        bool ok = true;
        if (r % 2 == 0)
            ok = bench.bare(b) && bench.ours(o);
        else
            ok = bench.ours(o) && bench.bare(b);
        if (!ok) return 1;
        std::printf(
            "round %d: bare first %.0f warm %.0f ms, %.1f MiB %d threads | ours first %.0f warm %.0f ms, "
            "login "
            "%.1f MiB %d thr, sign-in %.0f ms main %.1f MiB %d thr, room %.0f ms %.1f MiB %d thr, idle CPU "
            "%.2f %%\n",
            r + 1, b.firstMs, lcbench::median(b.warmMs), b.rssMiB, b.threads, o.firstMs, lcbench::median(o.warmMs),
            o.loginRssMiB,
            o.loginThreads, o.signInMs, o.mainRssMiB, o.mainThreads, o.roomMs, o.roomRssMiB, o.roomThreads,
            o.idleCpuPct);
        std::fflush(stdout);
        bareFirst.push_back(b.firstMs);
        bareWarm.insert(bareWarm.end(), b.warmMs.begin(), b.warmMs.end());
        bareRss.push_back(b.rssMiB);
        first.push_back(o.firstMs);
        warm.insert(warm.end(), o.warmMs.begin(), o.warmMs.end());
        loginRss.push_back(o.loginRssMiB);
        mainRss.push_back(o.mainRssMiB);
        roomRss.push_back(o.roomRssMiB);
        signIn.push_back(o.signInMs);
        room.push_back(o.roomMs);
        idle.push_back(o.idleCpuPct);
    }
    using lcbench::median;
    const double startRatio = median(warm) / median(bareWarm);
    const double firstRatio = median(first) / median(bareFirst);
    const double rssRatio = median(loginRss) / median(bareRss);
    const double idleCpu = median(idle);
    std::printf("medians of %d rounds, sides alternating\n", rounds);
    std::printf("  bare QtWebKit window: first %.0f ms, warm %.0f ms, %.1f MiB\n", median(bareFirst),
                median(bareWarm), median(bareRss));
    std::printf(
        "  ours: first %.0f ms, warm %.0f ms, login %.1f MiB; sign-in %.0f ms, main %.1f MiB; room %.0f ms, "
        "%.1f MiB; idle CPU in the room %.2f %%\n",
        median(first), median(warm), median(loginRss), median(signIn), median(mainRss), median(room),
        median(roomRss), idleCpu);
    std::printf(
        "ratios ours/bare: start (warm) %.2f (target <= 1.5), start (first) %.2f, RSS at the login window "
        "%.2f "
        "(target <= 1.5); idle CPU %.2f %% (target <= 1 %%)\n",
        startRatio, firstRatio, rssRatio, idleCpu);
    const bool met = startRatio <= 1.5 && rssRatio <= 1.5 && idleCpu <= 1.0;
    std::printf("targets %s\n", met ? "met" : "NOT met");
    return met ? 0 : 2;
}
