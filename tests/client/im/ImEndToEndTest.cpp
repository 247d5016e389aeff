// Three clients (three im_peer processes, one HOME each) through the
// stand-in service: a friend request is accepted, the two new friends write
// to each other, a troop is created with the third, a troop message reaches
// every member, and a removed member hears no more of the troop.
#include <gtest/gtest.h>

#include "ImPeerProcess.h"

using imtest::PeerProcess;

namespace {

bool receivedText(PeerProcess& peer, const QString& text)
{
    for (const auto& r : peer.received())
        if (r.text == text) return true;
    return false;
}

// The troop entry "<id>:<status>:<members>" of the peer's "troops" line.
QByteArray troopEntry(PeerProcess& peer, int troopId)
{
    const QByteArray line = peer.query("troops", "troops ");
    for (const QByteArray& entry : line.mid(7).split(','))
        if (entry.startsWith(QByteArray::number(troopId) + ":")) return entry;
    return {};
}

}  // namespace

TEST(ImEndToEnd, FriendsTroopAndARemovedMember)
{
    // Alice and Carol are friends; Dave knows nobody yet.
    QJsonArray none;
    imtest::Seed seed(
        QJsonObject{{"friendGroups", none},
                    {"friends", QJsonArray{QJsonObject{{"user", 10001}, {"friend", 10003}, {"group", 0}},
                                           QJsonObject{{"user", 10003}, {"friend", 10001}, {"group", 0}}}},
                    {"teachers", none},
                    {"troops", none},
                    {"requests", none},
                    {"messages", none}});
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seed));
    ASSERT_TRUE(svc.isRunning());

    PeerProcess alice(svc.port(), "alice", "liveclass-demo");
    PeerProcess carol(svc.port(), "carol", "carol-student");
    PeerProcess dave(svc.port(), "dave", "dave-unverified");
    for (auto* peer : {&alice, &carol, &dave})
        ASSERT_TRUE(peer->waitFor([&] { return peer->hasLine("ready "); }));

    // Dave asks, Alice sees the request and accepts; Dave hears the answer.
    dave.send("apply 10001 \"我是戴夫\"");
    ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("request 10004 7 1"); }));
    alice.send("accept 10004");
    ASSERT_TRUE(dave.waitFor([&] { return dave.hasLine("request 10001 8 4"); }));
    EXPECT_TRUE(alice.waitFor([&] { return alice.query("friends -1", "friends -1").contains("10004,"); }));

    // Messages both ways between the new friends.
    alice.sendText(false, 10004, "欢迎, Dave");
    dave.sendText(false, 10001, "谢谢 Alice");
    ASSERT_TRUE(dave.waitFor([&] { return receivedText(dave, "欢迎, Dave"); }));
    ASSERT_TRUE(alice.waitFor([&] { return receivedText(alice, "谢谢 Alice"); }));

    // Alice creates a troop with Carol and Dave.
    alice.sendText(false, 10004, "warm-up");
    alice.send("troop \"三人组\" 10003,10004");
    ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("created 0 "); }));
    const int troopId = alice.lastLine("created 0 ").split(' ').at(2).toInt();
    ASSERT_GT(troopId, 0);
    ASSERT_TRUE(
        alice.waitFor([&] { return troopEntry(alice, troopId) == QByteArray::number(troopId) + ":0:3"; }));
    for (auto* member : {&carol, &dave})
        ASSERT_TRUE(member->waitFor([&] {
            return troopEntry(*member, troopId).startsWith(QByteArray::number(troopId) + ":0:");
        })) << "the troop reached every member";

    // A troop message reaches every other member.
    alice.sendText(true, troopId, "第一次班会");
    ASSERT_TRUE(carol.waitFor([&] { return receivedText(carol, "第一次班会"); }));
    ASSERT_TRUE(dave.waitFor([&] { return receivedText(dave, "第一次班会"); }));

    // Dave is removed: his troop goes to status 1, and he gets no more of it.
    ASSERT_TRUE(alice.waitFor([&] {
        return alice.query("members " + QByteArray::number(troopId), "members ").contains("10004:");
    }));
    alice.send("kick " + QByteArray::number(troopId) + " 10004");
    ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("handled 4 0 " + QByteArray::number(troopId)); }));
    ASSERT_TRUE(dave.waitFor(
        [&] { return troopEntry(dave, troopId).startsWith(QByteArray::number(troopId) + ":1:"); }));
    alice.sendText(true, troopId, "第二次班会");
    ASSERT_TRUE(carol.waitFor([&] { return receivedText(carol, "第二次班会"); }));
    dave.waitFor([] { return false; }, 1500);
    EXPECT_FALSE(receivedText(dave, "第二次班会"));
    // Each message arrived once.
    for (auto* peer : {&alice, &carol, &dave}) {
        std::map<int, int> seen;
        for (const auto& r : peer->received()) ++seen[r.id];
        for (const auto& s : seen) EXPECT_EQ(s.second, 1) << s.first;
    }
}
