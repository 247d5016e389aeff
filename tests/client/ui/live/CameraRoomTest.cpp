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
// closes his camera it is gone from each. When Alice plays the video in its
// own window (窗口播放) and comes back (还原), Bob's picture stays in front of
// whichever of her windows shows the player. All the other members' cameras
// share one view: with Bob's camera off while another member's runs, the
// view stays and shows that member's picture, and a member who leaves the
// room with its camera on takes its picture with it. The AV stand-in draws
// each member's picture in its own colours, so the screen tells whose it is.
// The binary starts its own X server and window manager; where they cannot
// be started it says why and skips.
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <algorithm>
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
constexpr int kDave = 10004;  // a member only the AV stand-in's script brings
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

// The AV stand-in's picture of a member: eight upright bars, darker towards
// the bottom, the seven coloured ones (white, yellow, cyan, green, magenta,
// red, blue, in that order round) starting at the member's own colour, the
// id modulo 7, and a black one last.
int firstBarOf(int member)
{
    return member % 7;
}

// Whose picture the screen shows in the area, as the first bar of its
// colours; -1 when it shows none whole. Each row across the picture is read
// as runs of one colour (a channel at least 100 is on, at most 60 off):
// rows that cross the whole picture (its moving block and counter aside)
// show the coloured bars in their order round from the first.
int pictureOnScreen(const QRect& area)
{
    if (area.isEmpty()) return -1;
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage();
    // Colour codes (red 4, green 2, blue 1) of the coloured bars in order.
    static const int order[7] = {7, 6, 3, 2, 5, 4, 1};
    std::map<int, int> votes;
    int rows = 0;
    const int minRun = std::max(3, shot.width() / 40);
    for (int y = shot.height() / 10; y < shot.height() * 9 / 10; y += 2) {
        std::vector<int> runs;
        int code = -1, length = 0;
        const auto endRun = [&] {
            if (code > 0 && length >= minRun && (runs.empty() || runs.back() != code)) runs.push_back(code);
        };
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            int now = 0;
            for (const int v : {c.red(), c.green(), c.blue()}) {
                if (v > 60 && v < 100) now = -1;
                if (now >= 0) now = now * 2 + (v >= 100 ? 1 : 0);
            }
            if (now == code) {
                ++length;
                continue;
            }
            endRun();
            code = now;
            length = 1;
        }
        endRun();
        if (runs.size() < 6) continue;
        const int first = int(std::find(order, order + 7, runs[0]) - order);
        if (first >= 7) continue;
        bool inOrder = true;
        for (size_t i = 0; i < runs.size() && inOrder; ++i)
            inOrder = i < 7 && runs[i] == order[(first + i) % 7];
        if (!inOrder) continue;
        ++votes[first];
        ++rows;
    }
    for (const auto& v : votes)
        if (v.second * 2 > rows && v.second >= 3) return v.first;
    return -1;
}

// The member's camera as the window's user sees it: its view shown, taking
// pictures, and the member's picture on the screen.
bool cameraOnScreen(WindowPeer* p, int member = kBob, int ms = 20000)
{
    qint64 first = -1;
    return until(
        [&] {
            const CameraView view = cameraView(p);
            if (!view.shown) return false;
            if (first < 0) first = view.pictures;
            return view.pictures > first + 3 && pictureOnScreen(view.place) == firstBarOf(member);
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
    return until([&] { return !cameraView(p).shown && pictureOnScreen(lastPlace) < 0; }, ms);
}

// A real click into the window, as its user clicks into it during a class
// (on its title): the window manager activates and raises it.
bool clickInto(WindowPeer* p, const QString& titleLabel = in("labelTitle"))
{
    const QString line = p->ask("where " + titleLabel, "where ");
    const QRect title = rectOf(QJsonDocument::fromJson(line.section(' ', 2).toUtf8()).object());
    if (title.isEmpty()) return false;
    const QPoint at = title.center();
    return QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(at.x()),
                                         QString::number(at.y()), "click", "1"}) == 0;
}

// The client windows from bottom to top, as the window manager keeps them.
QList<WId> stacking()
{
    QProcess xprop;
    xprop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    xprop.waitForFinished(10000);
    const QString line = QString::fromLatin1(xprop.readAllStandardOutput());
    QList<WId> ids;
    const int hash = line.indexOf('#');
    if (hash < 0) return ids;
    for (const QString& part : line.mid(hash + 1).split(',', Qt::SkipEmptyParts))
        ids << part.trimmed().toULong(nullptr, 16);
    return ids;
}

// The native window of the peer's shown top-level window of that name (or
// class), 0 when it has none.
WId windowOf(WindowPeer* p, const QString& name)
{
    const QString line = p->ask("windows", "windows ");
    for (const QJsonValue& v : QJsonDocument::fromJson(line.mid(8).toUtf8()).array()) {
        const QJsonObject w = v.toObject();
        if (w.value("name").toString() == name || w.value("class").toString() == name)
            return w.value("id").toString().toULong();
    }
    return 0;
}

// Whether the camera view's window lies above the window (named) that shows
// the player, as the window manager stacks them.
bool cameraInFront(WindowPeer* p, const QString& playerWindow)
{
    const QString line = p->ask("players", "players ");
    WId camera = 0;
    for (const QJsonValue& v : QJsonDocument::fromJson(line.mid(8).toUtf8()).array())
        if (v.toObject().value("stream").toInt() == 2 && v.toObject().value("visible").toBool())
            camera = v.toObject().value("window").toString().toULong();
    const WId player = windowOf(p, playerWindow);
    const QList<WId> ids = stacking();
    return camera && player && ids.indexOf(player) >= 0 && ids.indexOf(camera) > ids.indexOf(player);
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
        // Alice has the program's main window too (her tray's way to it).
        s_alice = new WindowPeer(kAlice, {"--media", "--main"}, true);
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
    // A test that stopped half-way leaves the room as the next one needs it:
    // Bob's camera off, Alice's player back in her live window.
    void TearDown() override
    {
        if (!g_skip.empty() || !s_ready) return;
        if (windowOf(s_alice, "outlayPlayer"))
            s_alice->click("outlayPlayer/playerControl_buttonXWindowRestore");
        if (m_bobCamera) clickBobCamera();
    }

    // Bob clicks his camera's button: on, or off again.
    bool clickBobCamera()
    {
        if (!s_bob->click(in("buttonCamera"))) return false;
        m_bobCamera = !m_bobCamera;
        return true;
    }
    bool m_bobCamera = false;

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
        ASSERT_TRUE(clickBobCamera());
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
        ASSERT_TRUE(clickBobCamera());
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

// Alice plays the video in a window of its own (窗口播放) while Bob's camera
// runs, clicks into that window, goes back to the live window (还原), clicks
// into it, and opens the main window and comes back: after each step Bob's
// picture is in front of the window that shows her player, on the screen.
TEST_F(CameraRoom, TheTeachersPictureStaysInFrontOfTheWindowThatShowsThePlayer)
{
    ASSERT_TRUE(clickBobCamera());
    for (WindowPeer* p : windows()) ASSERT_TRUE(cameraOnScreen(p)) << nameOf(p) << "\n" << describe(p);
    const QString detached = "outlayPlayer";
    const QString live = "CYnLiveForm";
    const struct
    {
        const char* name;
        std::function<void()> act;
        QString showsPlayer;  // the window that shows the player then
    } steps[] = {
        {"窗口播放",
         [&] {
             ASSERT_TRUE(s_alice->click(in("playerControl_buttonXWindow")));
             ASSERT_TRUE(until([&] { return windowOf(s_alice, detached) != 0; }));
             // Over the camera's place, as it may open there.
             const QRect camera = cameraView(s_alice).place;
             ASSERT_FALSE(camera.isEmpty());
             const QPoint at = camera.topLeft() - QPoint(300, 80);
             ASSERT_EQ(s_alice->ask(QString("move %1 %2 %3").arg(detached).arg(at.x()).arg(at.y()), "moved"),
                       "moved " + detached);
         },
         detached},
        {"a click into the detached window",
         [&] { ASSERT_TRUE(clickInto(s_alice, detached + "/labelTitle")); }, detached},
        {"还原",
         [&] {
             ASSERT_TRUE(s_alice->click(detached + "/playerControl_buttonXWindowRestore"));
             ASSERT_TRUE(
                 until([&] { return windowOf(s_alice, detached) == 0 && windowOf(s_alice, live) != 0; }));
         },
         live},
        {"a click into the live window", [&] { ASSERT_TRUE(clickInto(s_alice)); }, live},
        {"the main window and back",
         [&] {
             ASSERT_EQ(s_alice->ask("mainwindow", "mainwindow"), "mainwindow 1");
             ASSERT_TRUE(until([&] { return windowOf(s_alice, "CYnMainForm") != 0; }));
             ASSERT_TRUE(clickInto(s_alice));
         },
         live},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        if (HasFatalFailure()) return;
        EXPECT_TRUE(until([&] { return cameraInFront(s_alice, step.showsPlayer); }, 10000))
            << "the camera's window is not in front of " << step.showsPlayer.toStdString() << "\n"
            << describe(s_alice);
        EXPECT_TRUE(cameraOnScreen(s_alice)) << describe(s_alice);
    }

    const QRect last = cameraView(s_alice).place;
    ASSERT_TRUE(clickBobCamera());
    EXPECT_TRUE(cameraGone(s_alice, last)) << describe(s_alice);
    for (WindowPeer* p : {s_bob, s_carol})
        EXPECT_TRUE(cameraGone(p, QRect())) << nameOf(p) << "\n" << describe(p);
}

// All the other members' cameras share one view. Bob's camera goes off
// while Erin's runs: the view stays in every window and shows Erin's
// picture. Then Dave, a member of each program's room that only the AV
// stand-in's script brings, comes with his camera while Bob's runs; Bob's
// camera goes off, and Dave's picture is there; then Dave leaves the room
// with his camera on (the room tells nothing but his leave): his picture
// goes with him from every window.
TEST_F(CameraRoom, TheCameraViewFollowsTheOtherMembersCameras)
{
    const QString dave = QString::number(kDave);
    std::map<WindowPeer*, int> hides;
    std::map<WindowPeer*, QRect> places;
    const auto seeRecord = [&](int member, bool on, const std::map<WindowPeer*, size_t>& before) {
        for (WindowPeer* p : windows())
            EXPECT_TRUE(p->waitFor([&] {
                return eventsOf(p, eLiveEventCameraOpened, member, on) > before.at(p);
            })) << nameOf(p)
                << ": member " << member << (on ? " on" : " off");
    };
    const auto counts = [&](int member, bool on) {
        std::map<WindowPeer*, size_t> n;
        for (WindowPeer* p : windows()) n[p] = eventsOf(p, eLiveEventCameraOpened, member, on);
        return n;
    };
    // Bob's camera on, then the other member's; Bob's off: the other's
    // picture in every window, and the view never went from the screen.
    const auto bobOffWhileOtherRuns = [&](int other, const std::function<void()>& otherOn) {
        ASSERT_TRUE(clickBobCamera());
        for (WindowPeer* p : windows()) ASSERT_TRUE(cameraOnScreen(p)) << nameOf(p) << "\n" << describe(p);
        const auto before = counts(other, true);
        otherOn();
        if (HasFatalFailure()) return;
        seeRecord(other, true, before);
        for (WindowPeer* p : windows()) hides[p] = cameraView(p).hides;
        ASSERT_TRUE(clickBobCamera());
        for (WindowPeer* p : windows()) {
            EXPECT_TRUE(cameraOnScreen(p, other)) << nameOf(p) << ": member " << other << "\n" << describe(p);
            const CameraView view = cameraView(p);
            EXPECT_EQ(view.hides, hides[p]) << nameOf(p) << ": the view went from the screen";
            places[p] = view.place;
        }
    };

    {
        SCOPED_TRACE("Bob's camera off while Erin's runs");
        bobOffWhileOtherRuns(kErin, [] { ASSERT_EQ(s_erin->ask("avcamera on", "avcamera"), "avcamera 1"); });
        if (HasFatalFailure()) return;
        ASSERT_EQ(s_erin->ask("avcamera off", "avcamera"), "avcamera 1");
        for (WindowPeer* p : windows())
            EXPECT_TRUE(cameraGone(p, places[p])) << nameOf(p) << "\n" << describe(p);
    }
    {
        SCOPED_TRACE("Dave leaves with his camera on");
        bobOffWhileOtherRuns(kDave, [&] {
            for (WindowPeer* p : windows())
                ASSERT_EQ(p->ask("avmember " + dave + " camera", "avmember"), "avmember 1") << nameOf(p);
        });
        if (HasFatalFailure()) return;
        const auto before = counts(kDave, false);
        for (WindowPeer* p : windows())
            ASSERT_EQ(p->ask("avmember " + dave + " leave", "avmember"), "avmember 1") << nameOf(p);
        for (WindowPeer* p : windows())
            EXPECT_TRUE(cameraGone(p, places[p])) << nameOf(p) << "\n" << describe(p);
        // Each window heard that his camera went.
        seeRecord(kDave, false, before);
    }
}

int main(int argc, char** argv)
{
    return lctest::runX11Tests(argc, argv, "camera room", g_programs, g_skip,
                               {QSize(3900, 1080), {"xdotool"}});
}
