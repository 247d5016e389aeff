// The teacher's camera in every window of a room, end to end on a real X
// server (Xvfb with openbox): course 3021 of the stand-in, in the AV
// stand-in's shared room. Bob, the teacher, Alice and Carol, students, each
// have the program's real live window with its audio and video in a process
// of their own (live_peer --window --media) on this desktop, side by side,
// each kept in front of other windows as the program keeps it; Erin, the
// course's assistant, is a member whose program sends a camera of its own.
// Bob goes live and opens his camera. Whatever happens in the room next
// (Alice on the microphone, Carol banned, Carol's ban lifted, Erin's camera
// coming and going), and whatever window its user then clicks into, Bob's
// picture stays on the screen in his own preview, in Alice's window and in
// Carol's, and its view never went from the screen meanwhile; when he
// closes his camera it is gone from each. The binary starts its own X server
// and window manager; where they cannot be started it says why and skips.
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <map>
#include <memory>

#include "../livefeatures/WindowPeerKit.h"
#include "SpawnedPrograms.h"
#include "X11Desktop.h"

namespace {

using liveroom::LivePeer;
using liveroom::WindowPeer;

std::string g_skip;  // why the X tests cannot run, empty when they can
lctest::SpawnedPrograms g_programs;

constexpr int kCourse = 3021;
constexpr int kAlice = 10001;
constexpr int kBob = 10002;
constexpr int kCarol = 10003;
constexpr int kErin = 10005;

// The bound grows with the build (SanitizerSlowdown.h).
bool until(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > lctest::scaledMs(ms)) return done();
        lctest::pumpFor(50);
    }
    return true;
}

QString in(const QString& part)
{
    return "CYnLiveForm/" + part;
}

QRect rectOf(const QJsonObject& o)
{
    return QRect(o.value("x").toInt(), o.value("y").toInt(), o.value("w").toInt(), o.value("h").toInt());
}

// The camera view of a window: its player of the camera stream (2) that is
// shown, if any.
struct CameraView
{
    bool shown = false;
    QRect place;    // on the screen
    int hides = 0;  // of every player of the stream, the times they went from the screen
    qint64 pictures = 0;
};

// Where the X server has a point of a window, in the root window's
// coordinates (Qt's idea of where its window is may not be the window
// system's).
QPoint onScreen(WId window, const QPoint& inWindow)
{
    static const lctest::x11detail::Connection c(xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(c.get())) return QPoint(-1, -1);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data->root;
    std::unique_ptr<xcb_translate_coordinates_reply_t, void (*)(void*)> at(
        xcb_translate_coordinates_reply(
            c.get(),
            xcb_translate_coordinates(c.get(), xcb_window_t(window), root, int16_t(inWindow.x()),
                                      int16_t(inWindow.y())),
            nullptr),
        &std::free);
    return at ? QPoint(at->dst_x, at->dst_y) : QPoint(-1, -1);
}

CameraView cameraView(WindowPeer* p)
{
    CameraView view;
    const QString line = p->ask("players", "players ");
    for (const QJsonValue& v : QJsonDocument::fromJson(line.mid(8).toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        if (o.value("stream").toInt() != 2) continue;
        view.hides += o.value("hides").toInt();
        if (!o.value("visible").toBool()) continue;
        view.shown = true;
        const QPoint at = onScreen(o.value("window").toString().toULongLong(),
                                   QPoint(o.value("wx").toInt(), o.value("wy").toInt()));
        view.place = QRect(at, QSize(o.value("w").toInt(), o.value("h").toInt()));
        view.pictures = o.value("pictures").toVariant().toLongLong();
    }
    return view;
}

// Whether the screen shows the AV stand-in's test picture in the area: its
// yellow, cyan and magenta bars (darker towards the bottom).
bool testPictureOnScreen(const QRect& area)
{
    if (area.isEmpty()) return false;
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage();
    int yellow = 0, cyan = 0, magenta = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) {
            const QColor c = shot.pixelColor(x, y);
            const auto high = [](int v) { return v >= 100; };
            const auto low = [](int v) { return v <= 60; };
            if (high(c.red()) && high(c.green()) && low(c.blue())) ++yellow;
            if (low(c.red()) && high(c.green()) && high(c.blue())) ++cyan;
            if (high(c.red()) && low(c.green()) && high(c.blue())) ++magenta;
        }
    return yellow > 20 && cyan > 20 && magenta > 20;
}

// The teacher's camera as the window's user sees it: its view shown, taking
// pictures, and the picture on the screen.
bool cameraOnScreen(WindowPeer* p, int ms = 20000)
{
    qint64 first = -1;
    return until(
        [&] {
            const CameraView view = cameraView(p);
            if (!view.shown) return false;
            if (first < 0) first = view.pictures;
            return view.pictures > first + 3 && testPictureOnScreen(view.place);
        },
        ms);
}

// For a failure's message: the window's players, and the screen saved.
std::string describe(WindowPeer* p)
{
    const QString path =
        QDir::tempPath() + QStringLiteral("/camera-room-%1.png").arg(QCoreApplication::applicationPid());
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    return (p->ask("players", "players ") + "\nthe screen: " + path).toStdString();
}

bool cameraGone(WindowPeer* p, const QRect& lastPlace, int ms = 20000)
{
    return until([&] { return !cameraView(p).shown && !testPictureOnScreen(lastPlace); }, ms);
}

// A real click into the window, as its user clicks into it during a class
// (on its title): the window manager activates and raises it.
bool clickInto(WindowPeer* p)
{
    const QString line = p->ask("where " + in("labelTitle"), "where ");
    const QRect title = rectOf(QJsonDocument::fromJson(line.section(' ', 2).toUtf8()).object());
    if (title.isEmpty()) return false;
    const QPoint at = title.center();
    return QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(at.x()),
                                         QString::number(at.y()), "click", "1"}) == 0;
}

// Every record the peer's live window got, in order.
std::vector<QJsonObject> eventsOf(LivePeer* p)
{
    p->read();
    std::vector<QJsonObject> out;
    for (const QString& line : p->lines())
        if (line.startsWith("event "))
            out.push_back(QJsonDocument::fromJson(line.section(' ', 2).toUtf8()).object());
    return out;
}

// Whether the record is of the type and of the user (or member), with the
// flag when one is asked for.
bool isRecord(const QJsonObject& e, int type, int user, int on = -1)
{
    const int who = e.contains("memberId") ? e.value("memberId").toInt() : e.value("userId").toInt();
    return e.value("type").toInt() == type && who == user && (on < 0 || e.value("on").toBool() == (on != 0));
}

size_t eventsOf(LivePeer* p, int type, int user, int on = -1)
{
    size_t n = 0;
    for (const QJsonObject& e : eventsOf(p))
        if (isRecord(e, type, user, on)) ++n;
    return n;
}

class CameraRoom : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!g_skip.empty()) return;
        ASSERT_TRUE(livemgr::service().isRunning());
        livemgr::http("POST", "/_test/chat/reset");
        s_bob = new WindowPeer(kBob, {"--media"}, true);
        s_alice = new WindowPeer(kAlice, {"--media"}, true);
        s_carol = new WindowPeer(kCarol, {"--media"}, true);
        s_erin = new LivePeer(kErin, {"--media"});
        for (LivePeer* p : std::vector<LivePeer*>{s_bob, s_alice, s_carol, s_erin})
            ASSERT_TRUE(p->enter(kCourse, 90000)) << p->lastLines().join('\n').toStdString();
        // Side by side, each kept in front (as the program keeps the live
        // window in front while its main window is, which a new account
        // has).
        int left = 0;
        for (WindowPeer* p : windows()) {
            ASSERT_EQ(p->ask("move CYnLiveForm " + QString::number(left) + " 0", "moved"),
                      "moved CYnLiveForm");
            ASSERT_TRUE(until([&] {
                const QString line = p->ask("where CYnLiveForm", "where ");
                return rectOf(QJsonDocument::fromJson(line.section(' ', 2).toUtf8()).object()).topLeft() ==
                       QPoint(left, 0);
            }));
            ASSERT_EQ(p->ask("topmost on", "topmost"), "topmost");
            left += 1300;
        }
        // Bob goes live, and has the stage's rights (his camera may open).
        // He leaves the share-area selector that going live opens.
        s_bob->send("live on");
        for (WindowPeer* p : windows())
            ASSERT_TRUE(p->waitFor([&] { return eventsOf(p, eLiveEventControlLive, kBob, 1) > 0; }));
        ASSERT_TRUE(s_bob->waitFor([] {
            for (const QJsonObject& e : eventsOf(s_bob))
                if (e.value("type").toInt() == eLiveEventCameraListEmpty && e.value("value").toInt() == 0)
                    return true;
            return false;
        }));
        ASSERT_TRUE(until([] { return s_bob->visible("CYnChoiceShareRect"); }));
        ASSERT_TRUE(s_bob->invoke("CYnChoiceShareRect", "hide"));
        s_ready = true;
    }
    static void TearDownTestSuite()
    {
        // Each deleted as what it is: the peer kit's destructor is not virtual.
        delete s_erin;
        for (WindowPeer* p : std::vector<WindowPeer*>{s_carol, s_alice, s_bob}) delete p;
        s_bob = s_alice = s_carol = nullptr;
        s_erin = nullptr;
    }
    void SetUp() override
    {
        if (!g_skip.empty()) GTEST_SKIP() << g_skip;
        ASSERT_TRUE(s_ready) << "the room could not be entered";
    }

    static std::vector<WindowPeer*> windows() { return {s_bob, s_alice, s_carol}; }
    static const char* nameOf(WindowPeer* p)
    {
        return p == s_bob ? "Bob's own preview" : p == s_alice ? "Alice's window" : "Carol's window";
    }

    static WindowPeer* s_bob;
    static WindowPeer* s_alice;
    static WindowPeer* s_carol;
    static LivePeer* s_erin;
    static bool s_ready;
};

WindowPeer* CameraRoom::s_bob = nullptr;
WindowPeer* CameraRoom::s_alice = nullptr;
WindowPeer* CameraRoom::s_carol = nullptr;
LivePeer* CameraRoom::s_erin = nullptr;
bool CameraRoom::s_ready = false;

// What happens in the room while Bob's camera runs: a step, and whether
// what it sent has reached a window (given the window's records since the
// step began).
struct Step
{
    const char* name;
    std::function<void()> before;  // what the step needs (not watched)
    std::function<void()> act;
    std::function<bool(LivePeer*, const std::vector<QJsonObject>& since)> arrived;
    std::function<void()> after;  // the room as it was
};

// Sends a command and waits until the peer got one more such record.
bool sendAndSee(LivePeer* sender, const QString& command, LivePeer* watcher, int type, int user, int on = -1)
{
    const size_t before = eventsOf(watcher, type, user, on);
    sender->send(command);
    return watcher->waitFor([&] { return eventsOf(watcher, type, user, on) > before; });
}

bool has(const std::vector<QJsonObject>& events, int type, int user, int on = -1)
{
    for (const QJsonObject& e : events)
        if (isRecord(e, type, user, on)) return true;
    return false;
}

}  // namespace

TEST_F(CameraRoom, TheTeachersPictureStaysInEveryWindowUntilHisCameraCloses)
{
    const QString alice = QString::number(kAlice), carol = QString::number(kCarol);
    const Step steps[] = {
        {"Alice on the microphone",
         [&] { ASSERT_TRUE(sendAndSee(s_bob, "handsmode on", s_alice, eLiveEventControl, kBob, 1)); },
         [&] {
             ASSERT_TRUE(sendAndSee(s_alice, "hands up", s_bob, eLiveEventHandsUp, kAlice));
             s_bob->send("allow " + alice);
         },
         // In her window her microphone opened once the floor was hers.
         [&](LivePeer* p, const std::vector<QJsonObject>& since) {
             bool allowed = false;
             for (const QJsonObject& e : since) {
                 if (isRecord(e, eLiveEventAllowSpeak, kAlice, 1)) allowed = true;
                 if (allowed && (p != s_alice || (e.value("type").toInt() == eLiveEventMicOpened &&
                                                  e.value("value").toInt() == 0)))
                     return true;
             }
             return false;
         },
         [&] {
             ASSERT_TRUE(sendAndSee(s_bob, "stop " + alice, s_alice, eLiveEventStopSpeak, kAlice));
             ASSERT_TRUE(sendAndSee(s_bob, "handsmode off", s_alice, eLiveEventControl, kBob, 0));
         }},
        {"Carol banned", [] {}, [&] { s_bob->send("forbid " + carol + " 1"); },
         [&](LivePeer*, const std::vector<QJsonObject>& since) {
             return has(since, eLiveEventForbidSpeak, kCarol, 1);
         },
         [&] {
             ASSERT_TRUE(
                 sendAndSee(s_bob, "forbid " + carol + " 0", s_carol, eLiveEventForbidSpeak, kCarol, 0));
         }},
        {"Carol's ban lifted",
         [&] {
             ASSERT_TRUE(
                 sendAndSee(s_bob, "forbid " + carol + " 1", s_carol, eLiveEventForbidSpeak, kCarol, 1));
         },
         [&] { s_bob->send("forbid " + carol + " 0"); },
         [&](LivePeer*, const std::vector<QJsonObject>& since) {
             return has(since, eLiveEventForbidSpeak, kCarol, 0);
         },
         [] {}},
        {"Erin's camera on, then off", [] {},
         [&] {
             std::map<WindowPeer*, size_t> before;
             for (WindowPeer* p : windows()) before[p] = eventsOf(p, eLiveEventCameraOpened, kErin, 1);
             ASSERT_EQ(s_erin->ask("avcamera on", "avcamera"), "avcamera 1");
             for (WindowPeer* p : windows())
                 ASSERT_TRUE(p->waitFor([&] {
                     return eventsOf(p, eLiveEventCameraOpened, kErin, 1) > before[p];
                 })) << nameOf(p);
             ASSERT_EQ(s_erin->ask("avcamera off", "avcamera"), "avcamera 1");
         },
         [&](LivePeer*, const std::vector<QJsonObject>& since) {
             return has(since, eLiveEventCameraOpened, kErin, 0);
         },
         [] {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Bob's camera on: his picture in every window.
        ASSERT_TRUE(s_bob->click(in("buttonCamera")));
        for (WindowPeer* p : windows()) ASSERT_TRUE(cameraOnScreen(p)) << nameOf(p) << "\n" << describe(p);
        step.before();
        if (HasFatalFailure()) return;
        std::map<WindowPeer*, int> hides;
        std::map<WindowPeer*, size_t> from;
        for (WindowPeer* p : windows()) {
            hides[p] = cameraView(p).hides;
            from[p] = eventsOf(p).size();
        }

        step.act();
        if (HasFatalFailure()) return;
        for (WindowPeer* p : windows())
            ASSERT_TRUE(p->waitFor([&] {
                const std::vector<QJsonObject> all = eventsOf(p);
                return step.arrived(p, std::vector<QJsonObject>(all.begin() + from[p], all.end()));
            })) << nameOf(p);
        // Each user clicks into the window: the picture is still there, and
        // it never went from the screen meanwhile.
        std::map<WindowPeer*, QRect> places;
        for (WindowPeer* p : windows()) {
            EXPECT_TRUE(clickInto(p)) << nameOf(p);
            EXPECT_TRUE(cameraOnScreen(p)) << nameOf(p) << "\n" << describe(p);
            const CameraView view = cameraView(p);
            EXPECT_EQ(view.hides, hides[p]) << nameOf(p) << ": the picture went from the screen";
            places[p] = view.place;
        }

        // Bob's camera off: gone from every window.
        ASSERT_TRUE(s_bob->click(in("buttonCamera")));
        for (WindowPeer* p : windows())
            EXPECT_TRUE(cameraGone(p, places[p])) << nameOf(p) << "\n" << describe(p);
        step.after();
        if (HasFatalFailure()) return;
    }
    // The room told no window of a camera of Alice or Carol: theirs never
    // ran.
    for (WindowPeer* p : windows())
        for (int student : {kAlice, kCarol})
            EXPECT_EQ(eventsOf(p, eLiveEventCameraOpened, student), 0u)
                << nameOf(p) << ", member " << student;
}

int main(int argc, char** argv)
{
    return lctest::runX11Tests(argc, argv, "camera room", g_programs, g_skip,
                               {QSize(3900, 1080), {"xdotool"}});
}
