// Three people in one room, each a live_peer process of its own (the live
// manager, the live handle and the chat client behind a printing live
// window): Bob teaches, alice and carol learn. Lists, chat both ways with
// emoticons and a mention, mute, hands up, speech, the live control, and a
// student's attempt at the teacher's rights; on Engine.IO 4 and 3. Then the
// rooms of an open course and of a public channel, as the client names them.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <functional>
#include <initializer_list>

#include "LiveMgrTestKit.h"
#include "PeerCourseLists.h"
#include "PeerProgram.h"

using livemgr::service;

namespace {

constexpr int kAlice = 10001;
constexpr int kBob = 10002;
constexpr int kCarol = 10003;
constexpr int kDave = 10004;

class LivePeer
{
public:
    LivePeer(int uid, int eio)
        : m_uid(uid), m_peer(QStringLiteral("live_peer %1").arg(uid)), m_process(m_peer.process())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        m_peer.start(QStringLiteral(LC_BINARY_DIR "/bin/live_peer"),
                     {"--port", QString::number(service().port()), "--uid", QString::number(uid), "--eio",
                      QString::number(eio)},
                     env);
    }
    ~LivePeer()
    {
        if (m_peer.isRunning()) send("quit");
        m_peer.finish(10000);
    }

    void send(const std::string& line)
    {
        m_process.write((line + "\n").c_str());
        m_process.waitForBytesWritten(1000);
    }
    // Waits (reading the peer's output) until `done` holds for its events.
    bool waitFor(const std::function<bool(const std::vector<QJsonObject>&)>& done, int ms = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (true) {
            read();
            if (done(m_events)) return true;
            if (t.elapsed() > lctest::scaledMs(ms) || m_process.state() == QProcess::NotRunning) return false;
            m_process.waitForReadyRead(100);
        }
    }
    bool waitForLine(const std::string& prefix, int ms = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < lctest::scaledMs(ms)) {
            read();
            for (const auto& l : m_lines)
                if (l.rfind(prefix, 0) == 0) return true;
            m_process.waitForReadyRead(100);
        }
        return false;
    }
    // Sends `command` and returns the first line from then on that starts
    // with `prefix`, or an error line; empty when neither came in time.
    QString ask(const QString& command, const QString& prefix, int ms = 15000)
    {
        read();
        const size_t from = m_lines.size();
        send(command.toStdString());
        QString found;
        waitFor(
            [&](const std::vector<QJsonObject>&) {
                for (size_t i = from; i < m_lines.size(); ++i) {
                    const QString line = QString::fromStdString(m_lines[i]);
                    if (line.startsWith(prefix) || line.startsWith("error")) {
                        found = line;
                        return true;
                    }
                }
                return false;
            },
            ms);
        return found;
    }
    // Waits for "ready", then opens the course's room once the peer's course
    // lists hold it, as a user finds it (PeerCourseLists.h), and waits until
    // the peer says the room is open.
    bool enter(int liveId, int ms = 60000)
    {
        if (!waitForLine("ready", ms)) return false;
        if (!lctest::waitPeerListsCourse(
                liveId,
                [this](const QString& command, const QString& prefix) { return ask(command, prefix); }, ms))
            return false;
        const QString entered = QStringLiteral("entered %1").arg(liveId);
        return ask(QStringLiteral("enter %1").arg(liveId), entered, ms) == entered;
    }
    // Events of one type matching a field, seen so far.
    int count(int type, const std::function<bool(const QJsonObject&)>& match = nullptr)
    {
        read();
        int n = 0;
        for (const auto& e : m_events)
            if (e.value("type").toInt() == type && (!match || match(e))) ++n;
        return n;
    }
    bool waitCount(int type, int n, const std::function<bool(const QJsonObject&)>& match = nullptr)
    {
        return waitFor([&](const std::vector<QJsonObject>&) { return count(type, match) >= n; });
    }
    std::string lines()
    {
        std::string all;
        for (const auto& l : m_lines) all += l + "\n";
        return all + m_peer.standardError().toStdString();
    }
    int uid() const { return m_uid; }

private:
    void read()
    {
        m_buffer += m_process.readAllStandardOutput();
        int nl;
        while ((nl = m_buffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_buffer.left(nl);
            m_buffer.remove(0, nl + 1);
            m_lines.push_back(line.toStdString());
            if (line.startsWith("event ")) {
                const QByteArray json = line.mid(line.indexOf(' ', 6) + 1);
                m_events.push_back(QJsonDocument::fromJson(json).object());
            }
        }
    }

    int m_uid;
    QTemporaryDir m_home;
    lctest::PeerProgram m_peer;
    QProcess& m_process;
    QByteArray m_buffer;
    std::vector<std::string> m_lines;
    std::vector<QJsonObject> m_events;
};

auto user(int id)
{
    return [id](const QJsonObject& e) { return e.value("userId").toInt() == id; };
}

auto userOn(int id, bool on)
{
    return [id, on](const QJsonObject& e) {
        return e.value("userId").toInt() == id && e.value("on").toBool() == on;
    };
}

auto says(const QString& text)
{
    return [text](const QJsonObject& e) { return e.value("message").toString() == text; };
}

// The room a peer sees itself in: the online list that names it.
auto online(int id)
{
    return [id](const QJsonObject& e) { return e.value("users").toArray().contains(id); };
}

// Every peer ends up seeing every one of `ids` online.
void expectEachSees(std::initializer_list<LivePeer*> peers, std::initializer_list<int> ids)
{
    for (LivePeer* p : peers)
        for (int id : ids)
            EXPECT_TRUE(p->waitCount(eLiveEventUsersOnline, 1, online(id)))
                << p->uid() << " never saw " << id << "\n"
                << p->lines();
}

class LiveChatPeers : public ::testing::TestWithParam<int>
{
};

TEST_P(LiveChatPeers, ATeacherAndTwoStudentsInOneRoom)
{
    ASSERT_TRUE(service().isRunning()) << service().errorString().toStdString();
    livemgr::http("POST", "/_test/chat/reset");
    LivePeer bob(kBob, GetParam()), alice(kAlice, GetParam()), carol(kCarol, GetParam());
    LivePeer* all[] = {&bob, &alice, &carol};
    for (LivePeer* p : all) ASSERT_TRUE(p->enter(3021)) << p->lines();
    // Everybody ends up seeing the three of them.
    expectEachSees({&bob, &alice, &carol}, {kAlice, kBob, kCarol});

    // Chat both ways, emoticons, a mention and quotes.
    alice.send(R"(say "你好 [微笑] (@Bob Li@) \"q\"")");
    for (LivePeer* p : {&bob, &carol})
        EXPECT_TRUE(p->waitCount(eLiveEventChatMessage, 1, says(R"(你好 [微笑] (@Bob Li@) "q")")))
            << p->lines();
    bob.send(R"(say "今天讲第三章")");
    EXPECT_TRUE(alice.waitCount(eLiveEventChatMessage, 1, says("今天讲第三章"))) << alice.lines();

    // A student's forbid or allow changes nothing.
    carol.send("forbid 10001 1");
    carol.send("allow 10001");
    // Mute: 30 everywhere; a muted text reaches nobody.
    bob.send("forbid 10001 1");
    for (LivePeer* p : all)
        EXPECT_TRUE(p->waitCount(eLiveEventForbidSpeak, 1, userOn(kAlice, true))) << p->lines();
    alice.send(R"(say "muted")");
    bob.send(R"(say "after the mute")");
    EXPECT_TRUE(carol.waitCount(eLiveEventChatMessage, 1, says("after the mute")));
    EXPECT_EQ(carol.count(eLiveEventChatMessage, says("muted")), 0);
    EXPECT_EQ(bob.count(eLiveEventChatMessage, says("muted")), 0);
    EXPECT_EQ(carol.count(eLiveEventAllowSpeak, user(kAlice)), 0);
    EXPECT_EQ(carol.count(eLiveEventForbidSpeak, userOn(kAlice, true)), 1);

    // Live on and off. The students push nothing (neither camera nor
    // screen, as their rooms' media report): their rooms switch to the
    // teacher's stream (status 1 with 1035) when he takes the stage.
    auto pushesNothing = [](const QJsonObject& e) { return e.value("value").toInt() == 1035; };
    const int aliceBefore = alice.count(eLiveEventStreamStatus1, pushesNothing);
    const int carolBefore = carol.count(eLiveEventStreamStatus1, pushesNothing);
    bob.send("live on");
    for (LivePeer* p : all)
        EXPECT_TRUE(p->waitCount(eLiveEventControlLive, 1, userOn(kBob, true))) << p->lines();
    EXPECT_TRUE(alice.waitCount(eLiveEventStreamStatus1, aliceBefore + 1, pushesNothing)) << alice.lines();
    EXPECT_TRUE(carol.waitCount(eLiveEventStreamStatus1, carolBefore + 1, pushesNothing)) << carol.lines();
    EXPECT_TRUE(alice.waitCount(eLiveEventTeacherInfo, 1, [](const QJsonObject& e) {
        return e.value("text").toString() == "Bob Li";
    })) << alice.lines();
    // While he is live: hands up, allowed to speak, stops speaking.
    bob.send("handsmode on");
    EXPECT_TRUE(carol.waitCount(eLiveEventControl, 1, userOn(kBob, true))) << carol.lines();
    carol.send("hands up");
    for (LivePeer* p : all) EXPECT_TRUE(p->waitCount(eLiveEventHandsUp, 1, user(kCarol))) << p->lines();
    bob.send("allow 10003");
    for (LivePeer* p : all) EXPECT_TRUE(p->waitCount(eLiveEventAllowSpeak, 1, user(kCarol))) << p->lines();
    carol.send("stop 10003");
    for (LivePeer* p : all) EXPECT_TRUE(p->waitCount(eLiveEventStopSpeak, 1, user(kCarol))) << p->lines();

    bob.send("live off");
    for (LivePeer* p : all)
        EXPECT_TRUE(p->waitCount(eLiveEventControlLive, 1, userOn(kBob, false))) << p->lines();

    // Carol leaves: the others see her go.
    carol.send("leave");
    for (LivePeer* p : {&bob, &alice})
        EXPECT_TRUE(p->waitCount(eLiveEventUsersOffline, 1, [](const QJsonObject& e) {
            return e.value("users").toArray().contains(kCarol);
        })) << p->lines();
}

// Malformed and hostile events pushed at one member: wrong kinds, missing
// fields, a 1 MB text, markup, other people's ids, deep nesting. The member
// keeps working with the readers' defaults, and the others see nothing of it.
TEST(LiveChatHostile, MalformedEventsLeaveThePeerWorking)
{
    ASSERT_TRUE(service().isRunning()) << service().errorString().toStdString();
    livemgr::http("POST", "/_test/chat/reset");
    LivePeer bob(kBob, 4), alice(kAlice, 4);
    for (LivePeer* p : {&bob, &alice}) ASSERT_TRUE(p->enter(3021)) << p->lines();
    ASSERT_TRUE(alice.waitCount(eLiveEventUsersOnline, 1, [](const QJsonObject& e) {
        return e.value("users").toArray().contains(kBob);
    })) << alice.lines();

    QJsonArray deep;
    for (int i = 0; i < 200; ++i) deep = QJsonArray{deep};
    const QString huge(1024 * 1024, QChar('x'));
    const QJsonArray pushes[] = {
        {"message", QJsonArray{"not an array"}},
        {"message", QJsonArray{QJsonArray{1, "x", QJsonValue(), QJsonObject{{"type", 5}}}}},
        {"message", QJsonArray{QJsonArray{QJsonObject{{"type", "C"}, {"content", "text"}}}}},
        {"message",
         QJsonArray{QJsonArray{QJsonObject{{"type", "C"},
                                           {"date", "soon"},
                                           {"content", QJsonObject{{"id", "10002"}, {"message", huge}}}}}}},
        {"message", QJsonArray{QJsonArray{QJsonObject{
                        {"type", "I"},
                        {"content", QJsonObject{{"rndId", "../../x"}, {"origin", "file:///etc/passwd"}}}}}}},
        {"online", QJsonArray{QJsonObject{{"id", 1}}}},
        {"online",
         QJsonArray{QJsonArray{QJsonObject{{"id", "abc"}, {"roles", "admin"}, {"control", "yes"}}}}},
        {"offline", QJsonArray{QJsonArray{1, 2}}},
        {"control", QJsonArray{QJsonObject{{"action", QJsonArray{}}, {"uid", QJsonObject{}}}}},
        {"room_message", QJsonArray{QJsonArray{QJsonObject{{"type", "live_poll"}, {"content", 7}}}}},
        {"info", QJsonArray{QJsonArray{QJsonObject{{"key", "reward"}, {"data", "x"}}}}},
        {"forbid", QJsonArray{"10001"}},
        {"allow speak", QJsonArray{10001}},
        {"change fan medal", QJsonArray{deep}},
        {"logined", QJsonArray{}},
        {"logined", QJsonArray{QJsonObject{{"id", 1}}, 5}},
    };
    for (const auto& p : pushes) {
        QJsonObject push{{"uid", kAlice}, {"event", p.at(0)}, {"args", p.at(1)}};
        livemgr::http("POST", "/_test/chat/push", QJsonDocument(push).toJson(QJsonDocument::Compact));
    }
    // The markup of a peer's text stays text; the member still works.
    bob.send(R"(say "<script>alert(1)</script>")");
    EXPECT_TRUE(alice.waitCount(eLiveEventChatMessage, 1, says("<script>alert(1)</script>")))
        << alice.lines();
    EXPECT_TRUE(alice.waitCount(eLiveEventChatMessage, 1, [](const QJsonObject& e) {
        return e.value("message").toString().size() == 1024 * 1024 && e.value("userId").toInt() == kBob;
    }));
    EXPECT_EQ(alice.count(eLiveEventImage), 0);
    alice.send(R"(say "still here")");
    EXPECT_TRUE(bob.waitCount(eLiveEventChatMessage, 1, says("still here"))) << bob.lines();
    EXPECT_EQ(bob.count(eLiveEventForbidSpeak), 0);
    EXPECT_EQ(bob.count(eLiveEventAllowSpeak), 0);
}

// Enters a public channel's room (by the channel's room number); its title
// names the channel, as the channel list gives it.
bool enterChannel(LivePeer& p, int liveId, const QString& name)
{
    const auto named = [&](const QJsonObject& e) { return e.value("text").toString().startsWith(name); };
    const int titles = p.count(eLiveEventRoomTitle);
    return p.enter(liveId) && p.waitCount(eLiveEventRoomTitle, titles + 1) &&
           p.count(eLiveEventRoomTitle, named) > 0;
}

// An open course is entered by its plain id, so anybody signed in chats
// there; a public channel's room is its own, where its teacher and members
// chat and a stranger is kept out.
TEST(LiveChatRooms, AnOpenCourseAndAPublicChannel)
{
    ASSERT_TRUE(service().isRunning()) << service().errorString().toStdString();
    livemgr::http("POST", "/_test/chat/reset");
    {
        // Bob teaches the open course 3024; Dave is enrolled nowhere.
        LivePeer bob(kBob, 4), dave(kDave, 4);
        for (LivePeer* p : {&bob, &dave}) ASSERT_TRUE(p->enter(3024)) << p->lines();
        expectEachSees({&bob, &dave}, {kBob, kDave});
        dave.send(R"(say "路过听课")");
        EXPECT_TRUE(bob.waitCount(eLiveEventChatMessage, 1, says("路过听课"))) << bob.lines();
    }

    // The channel 501 (room number 8001): Bob teaches, Alice is a member,
    // Carol is neither.
    livemgr::http("POST", "/_test/chat/reset");
    LivePeer bob(kBob, 4), alice(kAlice, 4), carol(kCarol, 4);
    LivePeer* all[] = {&bob, &alice, &carol};
    for (LivePeer* p : all) ASSERT_TRUE(enterChannel(*p, 8001, QStringLiteral("公共频道一"))) << p->lines();
    expectEachSees({&bob, &alice}, {kBob, kAlice});
    alice.send(R"(say "频道里好")");
    EXPECT_TRUE(bob.waitCount(eLiveEventChatMessage, 1, says("频道里好"))) << bob.lines();
    bob.send(R"(say "欢迎")");
    EXPECT_TRUE(alice.waitCount(eLiveEventChatMessage, 1, says("欢迎"))) << alice.lines();
    // The stranger was refused: nobody saw her, she heard nothing.
    EXPECT_EQ(bob.count(eLiveEventUsersOnline, online(kCarol)), 0);
    EXPECT_EQ(alice.count(eLiveEventUsersOnline, online(kCarol)), 0);
    EXPECT_EQ(carol.count(eLiveEventChatMessage), 0) << carol.lines();
}

INSTANTIATE_TEST_SUITE_P(EngineIo, LiveChatPeers, ::testing::Values(4, 3),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return "Eio" + std::to_string(i.param);
                         });

}  // namespace
