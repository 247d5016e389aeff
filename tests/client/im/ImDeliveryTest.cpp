// Nothing sent to a user stays undelivered: four im_peer processes (each a
// real IM manager in a HOME of its own) through the stand-in service, whose
// test hooks drop a connection, keep its sign-in waiting while the other side
// acts, and refuse a troop list. After the automatic re-sign-in every item is
// there once, in the order it was sent.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <map>

#include "ImPeerProcess.h"

using imtest::PeerProcess;

namespace {

constexpr int kAlice = 10001, kBob = 10002, kCarol = 10003, kDave = 10004;
constexpr int kTroop = 950;
constexpr int kBound = 30000;  // ms for each step to show, on a busy machine

// A 1 x 1 PNG.
const char kPng[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

QJsonObject seed()
{
    QJsonArray none;
    QJsonArray members;
    members.append(QJsonObject{{"userId", kAlice}, {"grole", 2}});
    for (int id : {kBob, kCarol, kDave}) members.append(QJsonObject{{"userId", id}, {"grole", 0}});
    QJsonObject troop{{"id", kTroop},      {"name", "送达班"},  {"logo", ""},
                      {"courseId", 0},     {"creator", kAlice}, {"autoJoin", 0},
                      {"tempChat", 0},     {"forbid", 0},       {"createTime", 1546300800},
                      {"members", members}};
    return QJsonObject{{"friendGroups", none},
                       {"friends", QJsonArray{QJsonObject{{"user", kAlice}, {"friend", kBob}, {"group", 0}},
                                              QJsonObject{{"user", kBob}, {"friend", kAlice}, {"group", 0}}}},
                       {"teachers", none},
                       {"troops", QJsonArray{troop}},
                       {"requests", none},
                       {"messages", none}};
}

// Where an item shows in a peer's received list (-1: not there) and how often.
int indexOf(PeerProcess& peer, const std::function<bool(const imtest::Received&)>& match,
            int* count = nullptr)
{
    const auto got = peer.received();
    int at = -1, n = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (!match(got[i])) continue;
        if (at < 0) at = static_cast<int>(i);
        ++n;
    }
    if (count) *count = n;
    return at;
}

std::function<bool(const imtest::Received&)> text(const QString& t)
{
    return [t](const imtest::Received& r) { return r.text == t; };
}

std::function<bool(const imtest::Received&)> pictureFrom(int from, int after)
{
    return [from, after](const imtest::Received& r) {
        return r.from == from && !r.url.isEmpty() && r.id > after;
    };
}

}  // namespace

TEST(ImDelivery, EverythingSentAcrossAReconnectArrivesOnce)
{
    imtest::Seed seedFile(seed());
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seedFile));
    ASSERT_TRUE(svc.isRunning());
    const int port = svc.port();
    auto hook = [&](const char* what, int user) {
        imtest::http(port, "POST", QByteArray("/_test/im/") + what + "?user=" + QByteArray::number(user));
    };

    QTemporaryDir files;
    const QString picturePath = files.path() + "/dot.png";
    {
        QFile f(picturePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromBase64(kPng));
    }

    PeerProcess alice(port, "alice", "liveclass-demo");
    PeerProcess carol(port, "carol", "carol-student");
    PeerProcess dave(port, "dave", "dave-unverified");
    for (auto* peer : {&alice, &carol, &dave})
        ASSERT_TRUE(peer->waitFor([&] { return peer->hasLine("ready "); }, kBound));

    // A refused troop list at bob's sign-in: what waited for him comes all
    // the same, the troop's text once its list is asked again.
    imtest::http(
        port, "POST", "/_test/im/ack",
        QJsonDocument(QJsonObject{{"event", "getGroup"},
                                  {"user", kBob},
                                  {"args", QJsonArray{QJsonObject{{"status", 5}, {"messages", "忙"}}}}})
            .toJson());
    alice.sendText(false, kBob, "while you were away");
    alice.sendText(true, kTroop, "troop while you were away");
    ASSERT_TRUE(alice.waitFor([&] { return alice.count("result ") >= 2; }, kBound));
    PeerProcess bob(port, "bob", "bob-teacher");
    ASSERT_TRUE(bob.waitFor([&] { return bob.hasLine("ready "); }, kBound));
    ASSERT_TRUE(bob.waitFor(
        [&] {
            return indexOf(bob, text("while you were away")) >= 0 &&
                   indexOf(bob, text("troop while you were away")) >= 0;
        },
        kBound))
        << "refused troop list: bob has " << bob.received().size() << " messages";

    std::map<int, PeerProcess*> peers{{kAlice, &alice}, {kBob, &bob}, {kCarol, &carol}, {kDave, &dave}};

    struct Row
    {
        const char* name;
        int dropped;  // whose connection goes (and whose sign-in waits)
        int sender;
        int receiver;  // who must get the item
        std::function<void()> act;
        std::function<bool()> stored;  // the service has taken what was sent
        std::function<bool()> done;    // the item (and what followed it) is there
        std::function<void()> check;
        // Sent once the item is with the service (a picture's text after it).
        std::function<void()> follow = nullptr;
    };
    int lastPicture = 0;
    int results = 0;
    auto textRow = [&](const char* name, int dropped, bool troop) {
        const QString item = QString("%1 item").arg(name), after = QString("%1 after").arg(name);
        return Row{
            name,
            dropped,
            kAlice,
            kBob,
            [&, troop, item, after] {
                results = alice.count("result ");
                alice.sendText(troop, troop ? kTroop : kBob, item);
                alice.sendText(troop, troop ? kTroop : kBob, after);
            },
            [&] { return alice.count("result ") >= results + 2; },
            [&, item, after] { return indexOf(bob, text(item)) >= 0 && indexOf(bob, text(after)) >= 0; },
            [&, name, item, after] {
                int n1 = 0, n2 = 0;
                const int a = indexOf(bob, text(item), &n1), b = indexOf(bob, text(after), &n2);
                EXPECT_EQ(n1, 1) << name;
                EXPECT_EQ(n2, 1) << name;
                EXPECT_LT(a, b) << name << ": in the order sent";
            }};
    };
    auto pictureRow = [&](const char* name, int dropped) {
        const QString after = QString("%1 after").arg(name);
        return Row{name,
                   dropped,
                   kAlice,
                   kBob,
                   [&] {
                       results = alice.count("result ");
                       alice.send("picture P " + QByteArray::number(kBob) + " " + picturePath.toUtf8());
                   },
                   [&] { return alice.count("result ") >= results + 1; },
                   [&, after] {
                       return indexOf(bob, pictureFrom(kAlice, lastPicture)) >= 0 &&
                              indexOf(bob, text(after)) >= 0;
                   },
                   [&, name, after] {
                       int n1 = 0, n2 = 0;
                       const int a = indexOf(bob, pictureFrom(kAlice, lastPicture), &n1);
                       const int b = indexOf(bob, text(after), &n2);
                       EXPECT_EQ(n1, 1) << name;
                       EXPECT_EQ(n2, 1) << name;
                       EXPECT_LT(a, b) << name << ": the picture keeps its place before the text after it";
                       if (a >= 0) lastPicture = bob.received()[a].id;
                   },
                   [&, after] {
                       const int before = alice.count("result ");
                       alice.sendText(false, kBob, after);
                       ASSERT_TRUE(alice.waitFor([&] { return alice.count("result ") > before; }, kBound));
                   }};
    };
    // A friend request of `fromId` to `toId`, or (answer) `fromId`'s
    // acceptance of the request `toId` made.
    auto requestRow = [&](const char* name, int dropped, int fromId, int toId, bool answer) {
        const QByteArray line = "request " + QByteArray::number(fromId) + (answer ? " 8 4" : " 7 1");
        const QString event = answer ? "responseApplyAddFriend" : "applyAddFriend";
        auto asked = std::make_shared<int>(0);
        return Row{name,
                   dropped,
                   fromId,
                   toId,
                   [&, fromId, toId, answer, event, asked] {
                       *asked = imtest::countEvents(port, fromId, event);
                       peers[fromId]->send(answer ? "accept " + QByteArray::number(toId)
                                                  : "apply " + QByteArray::number(toId) + " \"hello\"");
                   },
                   [&, fromId, event, asked] { return imtest::countEvents(port, fromId, event) > *asked; },
                   [&, toId, line] { return peers[toId]->hasLine(line); },
                   [&, toId, line, name] { EXPECT_EQ(peers[toId]->count(line), 1) << name; }};
    };

    std::vector<Row> rows;
    rows.push_back(textRow("receiver dropped, private text", kBob, false));
    rows.push_back(textRow("receiver dropped, troop text", kBob, true));
    rows.push_back(pictureRow("receiver dropped, picture", kBob));
    rows.push_back(requestRow("receiver dropped, friend request", kBob, kCarol, kBob, false));
    rows.push_back(requestRow("receiver dropped, request answer", kCarol, kBob, kCarol, true));
    rows.push_back(textRow("sender dropped, private text", kAlice, false));
    rows.push_back(textRow("sender dropped, troop text", kAlice, true));
    rows.push_back(pictureRow("sender dropped, picture", kAlice));
    rows.push_back(requestRow("sender dropped, friend request", kDave, kDave, kBob, false));
    rows.push_back(requestRow("sender dropped, request answer", kBob, kBob, kDave, true));

    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        PeerProcess& dropped = *peers[row.dropped];
        PeerProcess& sender = *peers[row.sender];
        PeerProcess& receiver = *peers[row.receiver];
        const int lost = dropped.count("state 12"), back = dropped.count("state 0");
        // The dropped side's sign-in waits until the other side has acted.
        hook("hold", row.dropped);
        hook("drop", row.dropped);
        ASSERT_TRUE(dropped.waitFor([&] { return dropped.count("state 12") > lost; }, kBound));
        row.act();
        // The peer handles its commands in order: once it answers this one,
        // it has sent (or, signed out, kept) what it was told to.
        ASSERT_FALSE(sender.query("troops", "troops ", kBound).isEmpty());
        if (row.dropped == row.receiver) {
            ASSERT_TRUE(sender.waitFor(row.stored, kBound)) << "the service took what was sent";
            if (row.follow) row.follow();
            EXPECT_FALSE(row.done()) << "nothing reaches a receiver that is away";
        } else {
            EXPECT_FALSE(row.stored()) << "a sender that is away sends nothing yet";
        }
        hook("release", row.dropped);
        ASSERT_TRUE(dropped.waitFor([&] { return dropped.count("state 0") > back; }, kBound));
        if (row.dropped != row.receiver && row.follow) {
            ASSERT_TRUE(sender.waitFor(row.stored, kBound));
            row.follow();
        }
        ASSERT_TRUE(receiver.waitFor(row.done, kBound)) << "not received after the re-sign-in\n"
                                                        << receiver.transcript() << "--- sender\n"
                                                        << sender.transcript();
        // Nothing more arrives: the service counts the conversation as read.
        ASSERT_TRUE(sender.waitFor(row.stored, kBound));
        receiver.waitFor([&] { return receiver.query("troops", "troops ").size() > 0; }, kBound);
        row.check();
    }

    // Each message arrived once.
    for (auto& p : peers) {
        std::map<int, int> seen;
        for (const auto& r : p.second->received()) ++seen[r.id];
        for (const auto& s : seen) EXPECT_EQ(s.second, 1) << p.first << " message " << s.first;
    }
}

// A send to a conversation the cache does not hold yet (here a troop whose
// list the service refused at sign-in and again when it was asked once more)
// is still sent, and its sender hears its one result.
TEST(ImDelivery, ASendToATroopNotListedYetGetsItsOneResult)
{
    imtest::Seed seedFile(seed());
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seedFile));
    ASSERT_TRUE(svc.isRunning());
    const int port = svc.port();
    for (int i = 0; i < 2; ++i)
        imtest::http(
            port, "POST", "/_test/im/ack",
            QJsonDocument(QJsonObject{{"event", "getGroup"},
                                      {"user", kAlice},
                                      {"args", QJsonArray{QJsonObject{{"status", 5}, {"messages", "忙"}}}}})
                .toJson());
    QTemporaryDir files;
    const QString picturePath = files.path() + "/dot.png";
    {
        QFile f(picturePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromBase64(kPng));
    }

    PeerProcess alice(port, "alice", "liveclass-demo");
    ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("ready "); }, kBound));
    // Both refusals are answered: the troop list will not come.
    ASSERT_TRUE(alice.waitFor([&] { return imtest::countEvents(port, kAlice, "getGroup") >= 2; }, kBound));
    ASSERT_FALSE(alice.query("troops", "troops ", kBound).contains(QByteArray::number(kTroop) + ":"));

    struct Case
    {
        const char* name;
        QByteArray command;
    };
    const std::vector<Case> cases{
        {"text", "send G " + QByteArray::number(kTroop) + " \"to a troop not listed yet\""},
        {"picture", "picture G " + QByteArray::number(kTroop) + " " + picturePath.toUtf8()},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        alice.send(cases[i].command);
        ASSERT_TRUE(alice.waitFor([&] { return alice.count("result ") > static_cast<int>(i); }, kBound))
            << alice.transcript();
        const QList<QByteArray> result = alice.lastLine("result ").split(' ');
        ASSERT_GE(result.size(), 5);
        EXPECT_EQ(result[2].toInt(), static_cast<int>(i) + 1) << "the send's own key";
        EXPECT_EQ(result[3].toInt(), 0) << "accepted";
        EXPECT_GT(result[4].toInt(), 0) << "the stored message's id";
    }
    // Nothing more comes for them: one result each.
    ASSERT_FALSE(alice.query("troops", "troops ", kBound).isEmpty());
    EXPECT_EQ(alice.count("result "), 2);
}

// A message of one's own does not move the point a conversation is fetched
// from past a message still waiting for one: bob's answer, made while his
// connection came back, goes out before he asks what he missed, and alice's
// message sent meanwhile (an older id) still reaches him, once.
TEST(ImDelivery, OnesOwnMessageSkipsNoWaitingOne)
{
    imtest::Seed seedFile(seed());
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seedFile));
    ASSERT_TRUE(svc.isRunning());
    const int port = svc.port();
    auto hook = [&](const char* what, int user) {
        imtest::http(port, "POST", QByteArray("/_test/im/") + what + "?user=" + QByteArray::number(user));
    };
    PeerProcess alice(port, "alice", "liveclass-demo");
    PeerProcess bob(port, "bob", "bob-teacher");
    for (auto* peer : {&alice, &bob})
        ASSERT_TRUE(peer->waitFor([&] { return peer->hasLine("ready "); }, kBound));
    // A first exchange: each side has fetched from the other before.
    alice.sendText(false, kBob, "hello bob");
    ASSERT_TRUE(bob.waitFor([&] { return indexOf(bob, text("hello bob")) >= 0; }, kBound));
    bob.sendText(false, kAlice, "hello alice");
    ASSERT_TRUE(alice.waitFor([&] { return indexOf(alice, text("hello alice")) >= 0; }, kBound));

    const int lost = bob.count("state 12"), back = bob.count("state 0");
    hook("hold", kBob);
    hook("drop", kBob);
    ASSERT_TRUE(bob.waitFor([&] { return bob.count("state 12") > lost; }, kBound));
    const int aliceResults = alice.count("result ");
    alice.sendText(false, kBob, "while you came back");
    ASSERT_TRUE(alice.waitFor([&] { return alice.count("result ") > aliceResults; }, kBound));
    // bob answers while his sign-in waits: it goes out first when it is
    // accepted, and takes a newer id than alice's message.
    const int bobResults = bob.count("result ");
    bob.sendText(false, kAlice, "my answer");
    ASSERT_FALSE(bob.query("troops", "troops ", kBound).isEmpty());
    hook("release", kBob);
    ASSERT_TRUE(bob.waitFor([&] { return bob.count("state 0") > back; }, kBound));
    ASSERT_TRUE(bob.waitFor([&] { return bob.count("result ") > bobResults; }, kBound));
    EXPECT_EQ(bob.lastLine("result ").split(' ').value(3).toInt(), 0) << "bob's answer was taken";
    ASSERT_TRUE(alice.waitFor([&] { return indexOf(alice, text("my answer")) >= 0; }, kBound));
    ASSERT_TRUE(bob.waitFor([&] { return indexOf(bob, text("while you came back")) >= 0; }, kBound))
        << bob.transcript();
    // Both settled: nothing comes twice.
    ASSERT_FALSE(bob.query("troops", "troops ", kBound).isEmpty());
    ASSERT_FALSE(alice.query("troops", "troops ", kBound).isEmpty());
    for (auto* peer : {&alice, &bob}) {
        std::map<int, int> seen;
        for (const auto& r : peer->received()) ++seen[r.id];
        for (const auto& s : seen) EXPECT_EQ(s.second, 1) << "message " << s.first;
    }
}
