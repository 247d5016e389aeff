// Floods of texts and a database another client holds, against a signed-in
// client with its real chat window (a chat_peer process) and the stand-in
// service: a burst into an open page, a large backlog opened, a large
// fetched history paged back, and the page of a conversation opened while
// the database lock is held elsewhere. Throughout, the window answers (a
// command goes through its event loop within a bound), the page shows the
// newest texts and "查看更多" brings the next page; each case ends with a
// SIGTERM, which the client answers within a few seconds, and every text is
// stored once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <functional>
#include <map>

#include "AccountDatabase.h"
#include "ImPeerProcess.h"

namespace {

using imtest::PeerProcess;

constexpr int kAlice = 10001, kBob = 10002;
const QByteArray kBobPage = "P " + QByteArray::number(kBob);

// How long the window may take to answer a command at any time, and a
// SIGTERM to end the client (its data written).
int answerBound()
{
    return lctest::scaledMs(2500);
}
int endBound()
{
    return lctest::scaledMs(8000);
}
// A bound on waiting for a step on a busy machine.
const int kBound = lctest::scaledMs(120000);

QJsonObject seed(const QJsonArray& messages = {})
{
    return QJsonObject{{"friendGroups", QJsonArray{}},
                       {"friends", QJsonArray{QJsonObject{{"user", kAlice}, {"friend", kBob}, {"group", 0}},
                                              QJsonObject{{"user", kBob}, {"friend", kAlice}, {"group", 0}}}},
                       {"teachers", QJsonArray{}},
                       {"troops", QJsonArray{}},
                       {"requests", QJsonArray{}},
                       {"messages", messages}};
}

// `count` texts "<prefix><n>" from one to the other, `perSecond` to a
// second, the last second a day ago.
QJsonArray seedTexts(int from, int to, const QString& prefix, int count, int perSecond)
{
    const int last = static_cast<int>(std::time(nullptr)) - 86400;
    const int first = last - (count - 1) / perSecond;
    QJsonArray out;
    for (int n = 0; n < count; ++n)
        out.append(QJsonObject{{"from", from},
                               {"to", to},
                               {"type", "P"},
                               {"text", prefix + QString::number(n)},
                               {"date", first + n / perSecond}});
    return out;
}

QString aliceDb(const QString& home)
{
    return home + "/" + QString::number(kAlice) + "/db/ynlive.db";
}

// The texts of one sender to the other in alice's database: text -> rows.
std::map<QString, int> stored(const QString& home, int from, int to)
{
    std::map<QString, int> out;
    for (const auto& row : lctest::storedPayloads(aliceDb(home), from, to))
        out[QString::fromUtf8(row.first)] += row.second;
    return out;
}

// The numbers of the texts "<prefix><n>[:...]" among `texts`: n -> how many.
std::map<int, int> numbers(const QStringList& texts, const QString& prefix)
{
    std::map<int, int> out;
    for (const QString& t : texts)
        if (t.startsWith(prefix)) ++out[t.mid(prefix.size()).section(':', 0, 0).toInt()];
    return out;
}
std::map<int, int> numbers(const std::map<QString, int>& rows, const QString& prefix)
{
    std::map<int, int> out;
    for (const auto& row : rows)
        if (row.first.startsWith(prefix))
            out[row.first.mid(prefix.size()).section(':', 0, 0).toInt()] += row.second;
    return out;
}

// What each of 0 .. count-1 is missing or has twice; empty when each is
// there once.
std::string onceEach(const std::map<int, int>& found, int count)
{
    int missing = 0, twice = 0, first = -1;
    for (int n = 0; n < count; ++n) {
        auto it = found.find(n);
        if (it == found.end()) {
            if (missing++ == 0) first = n;
        } else if (it->second != 1) {
            ++twice;
        }
    }
    if (missing == 0 && twice == 0 && found.size() == std::size_t(count)) return std::string();
    return std::to_string(missing) + " missing (the first " + std::to_string(first) + "), " +
           std::to_string(twice) + " more than once, " + std::to_string(found.size()) + " in all";
}

struct Page
{
    bool present = false;
    bool link = false;
    bool behind = false;
    QStringList texts;  // top to bottom
    QStringList lines;  // the page's own lines (time lines, banners, notices)
};

// The window answers within the bound: the time it took, -1 when it did not.
int answerMs(PeerProcess& alice)
{
    QElapsedTimer t;
    t.start();
    const int before = alice.count("pong");
    alice.send("ping");
    if (!alice.waitFor([&] { return alice.count("pong") > before; }, kBound)) return -1;
    return static_cast<int>(t.elapsed());
}

// Asks the window once and keeps its slowest answer in *slowest (the bound
// when it did not answer).
void noteAnswer(PeerProcess& alice, int* slowest)
{
    const int ms = answerMs(alice);
    *slowest = std::max(*slowest, ms < 0 ? kBound : ms);
}

Page readPage(PeerProcess& alice, const QByteArray& name = kBobPage)
{
    const QByteArray start = "page " + name + " ";
    const QByteArray line = alice.query("page " + name, start, kBound);
    Page page;
    const QJsonObject o = QJsonDocument::fromJson(line.mid(start.size())).object();
    if (o.isEmpty()) return page;
    page.present = true;
    page.link = o["link"].toBool();
    page.behind = o["behind"].toBool();
    for (const auto& e : o["entries"].toArray()) {
        const QString entry = e.toString();
        if (entry.startsWith("T:")) page.texts << entry.mid(2);
        if (entry.startsWith("H:")) page.lines << entry.mid(2);
    }
    return page;
}

bool waitPage(PeerProcess& alice, const std::function<bool(const Page&)>& done, int ms = kBound)
{
    return alice.waitFor([&] { return done(readPage(alice)); }, ms);
}

// The texts among `texts` that start with `prefix`, in order.
QStringList with(const QStringList& texts, const QString& prefix)
{
    QStringList out;
    for (const QString& t : texts)
        if (t.startsWith(prefix)) out << t;
    return out;
}

// "查看更多" once: the slowest answer of the window while the page came
// goes to *slowest; false when it did not come.
bool clickMore(PeerProcess& alice, int* slowest)
{
    const int before = alice.count("more " + kBobPage);
    alice.send("more " + kBobPage);
    return alice.waitFor(
        [&] {
            noteAnswer(alice, slowest);
            return alice.count("more " + kBobPage) > before;
        },
        kBound);
}

// "查看更多" `clicks` times over a page that shows `want`: each click brings
// the page of 15 texts <prefix><n> just older than those shown (the oldest
// shown is `oldestShown`), on top and in order, with the link still offered,
// while the window keeps answering.
void pageBack(PeerProcess& alice, const QString& prefix, int oldestShown, int clicks, QStringList want)
{
    constexpr int kPage = 15;
    for (int click = 1; click <= clicks; ++click) {
        SCOPED_TRACE(click);
        int slowest = 0;
        ASSERT_TRUE(clickMore(alice, &slowest));
        EXPECT_LE(slowest, answerBound());
        QStringList older;
        for (int n = oldestShown - click * kPage; n < oldestShown - (click - 1) * kPage; ++n)
            older << prefix + QString::number(n);
        want = older + want;
        const Page page = readPage(alice);
        ASSERT_EQ(page.texts, want);
        EXPECT_TRUE(page.link);
    }
}

// Ends alice with a SIGTERM: she goes by her own quit, within the bound.
void endBySigterm(PeerProcess& alice)
{
    QElapsedTimer t;
    t.start();
    const bool ended = alice.terminate(8000);
    const qint64 took = t.elapsed();
    EXPECT_TRUE(ended) << alice.fault().toStdString();
    EXPECT_TRUE(alice.hasLine("sigterm")) << "the signal reached her event loop";
    EXPECT_LE(took, endBound()) << "ms from the SIGTERM to her end";
}

}  // namespace

// bob's conversation open, thousands of texts from bob in a burst: the
// window answers throughout, the page shows every text once, in order, the
// newest last, soon after the last is stored.
TEST(ChatFlood, ABurstIntoAnOpenPageKeepsTheWindowAnswering)
{
    constexpr int kBurst = 5000;
    imtest::Seed seedFile(seed());
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seedFile));
    ASSERT_TRUE(svc.isRunning());
    QTemporaryDir home;
    PeerProcess bob(svc.port(), "bob", "bob-teacher", QString(), "im_peer", {"IM_PEER_NO_STORE=1"});
    PeerProcess alice(svc.port(), "alice", "liveclass-demo", home.path(), "chat_peer");
    for (auto* peer : {&alice, &bob})
        ASSERT_TRUE(peer->waitFor([&] { return peer->hasLine("ready "); }, kBound)) << peer->transcript();
    alice.send("open " + kBobPage);
    ASSERT_TRUE(waitPage(alice, [](const Page& p) { return p.present; }));

    bob.send("bench " + QByteArray::number(kAlice) + " " + QByteArray::number(kBurst) + " 400");
    int slowest = 0;
    auto storedAll = [&] {
        return numbers(stored(home.path(), kBob, kAlice), "b:").size() >= std::size_t(kBurst);
    };
    ASSERT_TRUE(alice.waitFor(
        [&] {
            noteAnswer(alice, &slowest);
            return storedAll();
        },
        kBound))
        << numbers(stored(home.path(), kBob, kAlice), "b:").size() << " stored";
    EXPECT_LE(slowest, answerBound()) << "ms the window took to answer during the burst";
    ASSERT_TRUE(bob.waitFor([&] { return bob.hasLine("bench-done"); }, kBound));

    // The page catches up soon, the window still answering.
    slowest = 0;
    Page page;
    ASSERT_TRUE(alice.waitFor(
        [&] {
            noteAnswer(alice, &slowest);
            page = readPage(alice);
            return !page.behind && with(page.texts, "b:").size() >= kBurst;
        },
        lctest::scaledMs(20000)))
        << with(page.texts, "b:").size() << " of " << kBurst << " shown once all were stored";
    EXPECT_LE(slowest, answerBound());
    const QStringList shown = with(page.texts, "b:");
    EXPECT_EQ(onceEach(numbers(shown, "b:"), kBurst), "");
    bool inOrder = true;
    for (int i = 0; i < shown.size() && inOrder; ++i) inOrder = shown[i].startsWith(QString("b:%1:").arg(i));
    EXPECT_TRUE(inOrder) << "in the order bob sent them";

    endBySigterm(alice);
    EXPECT_EQ(onceEach(numbers(stored(home.path(), kBob, kAlice), "b:"), kBurst), "");
}

// 20,000 unread texts from bob wait when alice signs in: opening his
// conversation shows the newest at once and the window keeps answering;
// "查看更多" brings the older ones, a page at a time, none twice, none
// skipped, also within one second that holds thousands.
TEST(ChatFlood, ALargeBacklogOpensOnItsNewestTexts)
{
    constexpr int kBacklog = 20000;
    constexpr int kShown = 200;  // what the page shows at first
    imtest::Seed seedFile(seed(seedTexts(kBob, kAlice, "u:", kBacklog, 2000)));
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seedFile));
    ASSERT_TRUE(svc.isRunning());
    QTemporaryDir home;
    PeerProcess alice(svc.port(), "alice", "liveclass-demo", home.path(), "chat_peer");
    ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("ready "); }, kBound)) << alice.transcript();
    const QByteArray unread = "unread " + kBobPage;
    ASSERT_TRUE(alice.waitFor(
        [&] { return alice.query(unread, unread + " ").mid(unread.size() + 1).toInt() >= kBacklog; }, kBound))
        << alice.lastLine(unread).toStdString();
    ASSERT_TRUE(alice.waitFor(
        [&] { return numbers(stored(home.path(), kBob, kAlice), "u:").size() >= std::size_t(kBacklog); },
        kBound));

    alice.send("open " + kBobPage);
    int slowest = 0;
    Page page;
    ASSERT_TRUE(alice.waitFor(
        [&] {
            noteAnswer(alice, &slowest);
            page = readPage(alice);
            return page.present && !page.behind && page.link && page.texts.size() >= kShown;
        },
        kBound))
        << page.texts.size() << " shown";
    EXPECT_LE(slowest, answerBound()) << "ms the window took to answer while the page opened";
    QStringList want;
    for (int n = kBacklog - kShown; n < kBacklog; ++n) want << QString("u:%1").arg(n);
    EXPECT_EQ(page.texts, want) << "the newest, in order";

    // Older pages, each of its own 15, in order above the rest.
    pageBack(alice, "u:", kBacklog - kShown, 4, want);
    if (HasFatalFailure()) return;

    endBySigterm(alice);
    EXPECT_EQ(onceEach(numbers(stored(home.path(), kBob, kAlice), "u:"), kBacklog), "");
}

// alice's database is started afresh (it was damaged); opening bob's
// conversation fetches her history, thousands of texts of one second from
// the service: "查看更多" brings them back a page at a time, each in its
// place, while the window keeps answering.
TEST(ChatFlood, ALargeFetchedHistoryIsPagedBack)
{
    constexpr int kHistory = 4500;
    imtest::Seed seedFile(seed(seedTexts(kAlice, kBob, "h:", kHistory, kHistory)));
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seedFile));
    ASSERT_TRUE(svc.isRunning());
    QTemporaryDir home;
    {
        PeerProcess alice(svc.port(), "alice", "liveclass-demo", home.path(), "chat_peer");
        ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("ready "); }, kBound)) << alice.transcript();
        alice.send("quit");
        ASSERT_TRUE(alice.waitFor([&] { return !alice.isRunning(); }, kBound));
    }
    ASSERT_TRUE(QFile(aliceDb(home.path())).resize(0));

    PeerProcess alice(svc.port(), "alice", "liveclass-demo", home.path(), "chat_peer");
    ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("ready "); }, kBound)) << alice.transcript();
    ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("notice 2"); }, kBound)) << "started afresh";
    alice.send("open " + kBobPage);
    int slowest = 0;
    ASSERT_TRUE(alice.waitFor(
        [&] {
            noteAnswer(alice, &slowest);
            return numbers(stored(home.path(), kAlice, kBob), "h:").size() >= std::size_t(kHistory);
        },
        kBound));
    ASSERT_TRUE(waitPage(alice, [](const Page& p) { return p.link; })) << "the history is offered";
    EXPECT_LE(slowest, answerBound()) << "ms the window took to answer while the history came";

    pageBack(alice, "h:", kHistory, 5, QStringList());
    if (HasFatalFailure()) return;

    endBySigterm(alice);
    EXPECT_EQ(onceEach(numbers(stored(home.path(), kAlice, kBob), "h:"), kHistory), "");
}

// Another client of the account hangs holding the database lock: a
// conversation opened meanwhile opens at once, the window answers, and the
// page says once that the history cannot be read; a text that comes is
// shown. When the lock comes back the page offers the earlier texts and
// brings them, each once; what came meanwhile is stored.
TEST(ChatFlood, APageOpenedWhileTheDatabaseIsHeldElsewhereFillsWhenItIsBack)
{
    constexpr int kEarlier = 40;
    const QString notice = QString::fromUtf8("聊天记录暂时无法读取，稍后自动重试");
    imtest::Seed seedFile(seed());
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seedFile));
    ASSERT_TRUE(svc.isRunning());
    QTemporaryDir home;
    PeerProcess bob(svc.port(), "bob", "bob-teacher");
    PeerProcess alice(svc.port(), "alice", "liveclass-demo", home.path(), "chat_peer");
    for (auto* peer : {&alice, &bob})
        ASSERT_TRUE(peer->waitFor([&] { return peer->hasLine("ready "); }, kBound)) << peer->transcript();
    // Earlier texts, read and stored; the page closed.
    alice.send("open " + kBobPage);
    ASSERT_TRUE(waitPage(alice, [](const Page& p) { return p.present; }));
    for (int n = 0; n < kEarlier; ++n) bob.sendText(false, kAlice, QString("e:%1").arg(n));
    ASSERT_TRUE(alice.waitFor(
        [&] { return numbers(stored(home.path(), kBob, kAlice), "e:").size() >= std::size_t(kEarlier); },
        kBound));
    ASSERT_FALSE(alice.query("closeall", "closed").isEmpty());

    lctest::HeldDatabaseLock lock(home.path());
    ASSERT_TRUE(lock.take());
    alice.send("open " + kBobPage);
    int slowest = 0;
    auto answering = [&] { noteAnswer(alice, &slowest); };
    ASSERT_TRUE(alice.waitFor(
        [&] {
            answering();
            return readPage(alice).present;
        },
        kBound));
    EXPECT_LE(slowest, answerBound()) << "ms the window took to answer while the page opened";
    ASSERT_TRUE(alice.waitFor(
        [&] {
            answering();
            return readPage(alice).lines.contains(notice);
        },
        kBound))
        << "the page says it cannot read the history";
    EXPECT_LE(slowest, answerBound()) << "ms the window took to answer while the lock was held";
    bob.sendText(false, kAlice, "while held");
    ASSERT_TRUE(waitPage(alice, [](const Page& p) { return p.texts.contains("while held"); }));
    Page page = readPage(alice);
    EXPECT_EQ(page.lines.count(notice), 1) << "said once";
    EXPECT_FALSE(page.link);
    EXPECT_EQ(stored(home.path(), kBob, kAlice).count("while held"), 0u) << "the lock is held: not yet";

    lock.release();
    ASSERT_TRUE(waitPage(alice, [&](const Page& p) { return p.link && !p.lines.contains(notice); }))
        << readPage(alice).lines.join(" | ").toStdString();
    for (int click = 0; click < 4 && readPage(alice).link; ++click) {
        slowest = 0;
        ASSERT_TRUE(clickMore(alice, &slowest));
        EXPECT_LE(slowest, answerBound());
    }
    page = readPage(alice);
    QStringList want;
    for (int n = 0; n < kEarlier; ++n) want << QString("e:%1").arg(n);
    want << "while held";
    EXPECT_EQ(page.texts, want);
    EXPECT_FALSE(page.link);
    ASSERT_TRUE(
        alice.waitFor([&] { return stored(home.path(), kBob, kAlice).count("while held") == 1; }, kBound));

    endBySigterm(alice);
    EXPECT_EQ(onceEach(numbers(stored(home.path(), kBob, kAlice), "e:"), kEarlier), "");
    EXPECT_EQ(stored(home.path(), kBob, kAlice).at("while held"), 1);
}
