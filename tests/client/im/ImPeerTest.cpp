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

#include "ImTestKit.h"

namespace {

struct Received
{
    int id = 0;
    int from = 0;
    QString text;
};

class PeerProcess
{
public:
    PeerProcess(int port, const QString& user, const QString& password)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        m_process.setProcessEnvironment(env);
        m_process.start(lctest::binDir() + "/im_peer",
                        {"--url", QString("http://127.0.0.1:%1").arg(port), "--user", user, "--password",
                         password, "--home", m_home.path()});
    }
    ~PeerProcess()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) m_process.kill();
        m_process.waitForFinished(3000);
    }

    void send(const QByteArray& line)
    {
        m_process.write(line + "\n");
        m_process.waitForBytesWritten(2000);
    }
    void sendText(bool troop, int dest, const QString& text)
    {
        const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        send(QByteArray(troop ? "send G " : "send P ") + QByteArray::number(dest) + " " +
             json.mid(1, json.size() - 2));
    }

    // Reads output until `done` holds or the bound passes.
    bool waitFor(const std::function<bool()>& done, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms || m_process.state() == QProcess::NotRunning) return done();
            m_process.waitForReadyRead(100);
            read();
        }
        return true;
    }
    bool hasLine(const QByteArray& start)
    {
        for (const auto& l : m_lines)
            if (l.startsWith(start)) return true;
        return false;
    }
    int count(const QByteArray& start)
    {
        int n = 0;
        for (const auto& l : m_lines) n += l.startsWith(start);
        return n;
    }
    std::vector<Received> received()
    {
        std::vector<Received> out;
        for (const auto& l : m_lines) {
            if (!l.startsWith("recv ")) continue;
            const QJsonObject o = QJsonDocument::fromJson(l.mid(l.indexOf('{'))).object();
            out.push_back({o["id"].toInt(), o["from"].toInt(), o["text"].toString()});
        }
        return out;
    }
    std::map<int, int> results()  // key -> value
    {
        std::map<int, int> out;
        for (const auto& l : m_lines) {
            const QList<QByteArray> p = l.split(' ');
            if (p.size() >= 4 && p[0] == "result") out[p[2].toInt()] = p[3].toInt();
        }
        return out;
    }

private:
    void read()
    {
        m_buffer += m_process.readAllStandardOutput();
        int nl;
        while ((nl = m_buffer.indexOf('\n')) >= 0) {
            m_lines.push_back(m_buffer.left(nl));
            m_buffer.remove(0, nl + 1);
        }
    }

    QTemporaryDir m_home;
    QProcess m_process;
    QByteArray m_buffer;
    std::vector<QByteArray> m_lines;
};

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
    QJsonArray none;
    imtest::Seed seed(QJsonObject{{"messages", none}, {"requests", none}});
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
    QJsonArray none;
    imtest::Seed seed(QJsonObject{{"messages", none}, {"requests", none}});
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
