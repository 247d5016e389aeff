// Two clients talk: two im_peer processes (each a real IM manager in a HOME
// of its own) through the stand-in service.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <map>

#include "ImPeerProcess.h"

namespace {

using imtest::PeerProcess;

// Alice is Bob's and Carol's friend (private messages go to friends).
QJsonObject friendsSeed()
{
    QJsonArray friends;
    for (int other : {10002, 10003}) {
        friends.append(QJsonObject{{"user", 10001}, {"friend", other}, {"group", 0}});
        friends.append(QJsonObject{{"user", other}, {"friend", 10001}, {"group", 0}});
    }
    return QJsonObject{{"friends", friends}, {"messages", QJsonArray{}}, {"requests", QJsonArray{}}};
}

QString textOf(int n)
{
    // Chinese, emoji, quotes, a backslash, and every 50th one 1000 characters
    // with the one-letter prefix of its sender.
    if (n % 50 == 7) return QString(999, QChar(0x5B57));
    return QString("第%1条 \"引号\" 'single' \\ 😀🎉 %1").arg(n);
}

}  // namespace

TEST(ImPeers, TwoClientsExchangeMessages)
{
    imtest::Seed seed(friendsSeed());
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seed));
    ASSERT_TRUE(svc.isRunning());

    PeerProcess alice(svc.port(), "alice", "liveclass-demo");
    PeerProcess bob(svc.port(), "bob", "bob-teacher");
    ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("ready "); }));
    ASSERT_TRUE(bob.waitFor([&] { return bob.hasLine("ready "); }));

    constexpr int kEach = 200;
    for (int i = 0; i < kEach; ++i) {
        alice.sendText(false, 10002, "a" + textOf(i));
        bob.sendText(false, 10001, "b" + textOf(i));
    }
    ASSERT_TRUE(alice.waitFor(
        [&] { return alice.count("recv ") >= kEach && alice.count("result ") >= kEach; }, 60000));
    ASSERT_TRUE(
        bob.waitFor([&] { return bob.count("recv ") >= kEach && bob.count("result ") >= kEach; }, 60000));
    bob.waitFor([] { return false; }, 300);  // nothing more arrives

    for (auto* peer : {&alice, &bob}) {
        const bool isAlice = peer == &alice;
        const auto got = peer->received();
        ASSERT_EQ(got.size(), static_cast<std::size_t>(kEach));
        for (int i = 0; i < kEach; ++i) {
            EXPECT_EQ(got[i].from, isAlice ? 10002 : 10001);
            EXPECT_EQ(got[i].text, (isAlice ? "b" : "a") + textOf(i)) << i;
            if (i > 0) EXPECT_GT(got[i].id, got[i - 1].id);
        }
        const auto results = peer->results();
        ASSERT_EQ(results.size(), static_cast<std::size_t>(kEach));
        for (const auto& r : results) EXPECT_EQ(r.second, 0);
    }
}

TEST(ImPeers, OfflineMessageAndForcedSignIn)
{
    imtest::Seed seed(friendsSeed());
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seed));
    ASSERT_TRUE(svc.isRunning());

    PeerProcess alice(svc.port(), "alice", "liveclass-demo");
    ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("ready "); }));
    alice.sendText(false, 10003, "while you were away");
    ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("result "); }));
    EXPECT_EQ(alice.results().begin()->second, 0);

    // Carol signs in later and gets it through the unread counts.
    PeerProcess carol(svc.port(), "carol", "carol-student");
    ASSERT_TRUE(carol.waitFor([&] { return carol.count("recv ") >= 1; }));
    ASSERT_EQ(carol.received().size(), 1u);
    EXPECT_EQ(carol.received()[0].text, "while you were away");
    EXPECT_EQ(carol.received()[0].from, 10001);

    // Alice signs in elsewhere: the first one hears it is signed out.
    PeerProcess elsewhere(svc.port(), "alice", "liveclass-demo");
    ASSERT_TRUE(elsewhere.waitFor([&] { return elsewhere.hasLine("ready "); }));
    ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("signedout"); }));
}
