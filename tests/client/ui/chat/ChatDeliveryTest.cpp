// What a conversation page shows of what arrives, through the real channel
// and the stand-in service: alice is a chat_peer process (a signed-in client
// with its chat window, restarted where a test needs it), bob an im_peer
// process. A received picture is kept and shown whatever becomes of its
// file; each message shows once in the page and counts once as unread,
// however often the channel fetches it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <ctime>
#include <functional>
#include <map>

#include "AccountDatabase.h"
#include "ImPeerProcess.h"

namespace {

using imtest::PeerProcess;

constexpr int kAlice = 10001, kBob = 10002;
constexpr int kTroop = 960;
constexpr int kBound = 40000;  // ms for each step to show, on a busy machine

QJsonObject seed(const QJsonArray& messages = {})
{
    QJsonArray members;
    members.append(QJsonObject{{"userId", kAlice}, {"grole", 2}});
    members.append(QJsonObject{{"userId", kBob}, {"grole", 0}});
    const QJsonObject troop{{"id", kTroop},      {"name", "图片班"},  {"logo", ""},
                            {"courseId", 0},     {"creator", kAlice}, {"autoJoin", 0},
                            {"tempChat", 0},     {"forbid", 0},       {"createTime", 1546300800},
                            {"members", members}};
    return QJsonObject{{"friendGroups", QJsonArray{}},
                       {"friends", QJsonArray{QJsonObject{{"user", kAlice}, {"friend", kBob}, {"group", 0}},
                                              QJsonObject{{"user", kBob}, {"friend", kAlice}, {"group", 0}}}},
                       {"teachers", QJsonArray{}},
                       {"troops", QJsonArray{troop}},
                       {"requests", QJsonArray{}},
                       {"messages", messages}};
}

// A conversation as alice names it: "P 10002" (bob) or "G 960" (the troop).
struct Conversation
{
    const char* kind;
    int id;    // alice's dialog
    int dest;  // where bob sends
    bool troop;
    QByteArray name() const { return QByteArray(kind) + " " + QByteArray::number(id); }
};
const Conversation kPrivate{"P", kBob, kAlice, false};
const Conversation kGroup{"G", kTroop, kTroop, true};

struct Page
{
    bool present = false;
    bool link = false;
    bool current = false;
    QStringList entries;  // "T:<text>", "P:loaded|loading|failed", top to bottom
    int count(const QString& entry) const { return entries.count(entry); }
    // The entries that start with `prefix`.
    QStringList with(const QString& prefix) const
    {
        return entries.filter(QRegularExpression("^" + QRegularExpression::escape(prefix)));
    }
};

Page readPage(PeerProcess& alice, const Conversation& c)
{
    const QByteArray start = "page " + c.name() + " ";
    const QByteArray line = alice.query("page " + c.name(), start, kBound);
    Page page;
    const QJsonObject o = QJsonDocument::fromJson(line.mid(start.size())).object();
    if (o.isEmpty()) return page;
    page.present = true;
    page.link = o["link"].toBool();
    page.current = o["current"].toBool();
    for (const auto& e : o["entries"].toArray()) {
        const QString entry = e.toString();
        if (entry.startsWith("T:") || entry.startsWith("P:")) page.entries << entry;
    }
    return page;
}

int unread(PeerProcess& alice, const Conversation& c)
{
    const QByteArray start = "unread " + c.name() + " ";
    return alice.query("unread " + c.name(), start, kBound).mid(start.size()).toInt();
}

bool waitPage(PeerProcess& alice, const Conversation& c, const std::function<bool(const Page&)>& done,
              int ms = kBound)
{
    return alice.waitFor([&] { return done(readPage(alice, c)); }, ms);
}

void hook(int port, const QByteArray& what, int user)
{
    imtest::http(port, "POST", "/_test/im/" + what + "?user=" + QByteArray::number(user));
}

// Alice's connection goes and comes back by itself; true once she is
// signed in again.
bool reconnect(int port, PeerProcess& alice)
{
    const int lost = alice.count("state 12"), back = alice.count("state 0");
    hook(port, "drop", kAlice);
    return alice.waitFor([&] { return alice.count("state 12") > lost; }, kBound) &&
           alice.waitFor([&] { return alice.count("state 0") > back; }, kBound);
}

// Bob's received pictures in alice's database: (file, address) -> rows.
std::map<std::pair<QString, QString>, int> storedPictures(const QString& home, const Conversation& c)
{
    std::map<std::pair<QString, QString>, int> out;
    const QByteArray file = (home + "/" + QString::number(kAlice) + "/db/ynlive.db").toUtf8();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "select payload, url from ynMessages where msgType=5 and sid=?1 and rid=?2 and "
                           "type=?3",
                           -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_int(st, 1, kBob);
        sqlite3_bind_int(st, 2, c.dest);
        sqlite3_bind_int(st, 3, c.troop ? 0 : 1);
        auto column = [st](int i) {
            const unsigned char* text = sqlite3_column_text(st, i);
            return QString::fromUtf8(text ? reinterpret_cast<const char*>(text) : "");
        };
        while (sqlite3_step(st) == SQLITE_ROW) ++out[{column(0), column(1)}];
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// The highest message id of the private texts from `from` to `to` in a
// database file (0: none).
int newestStoredId(const QString& file, int from, int to)
{
    int newest = 0;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "select max(msgId) from ynMessages where sid=?1 and rid=?2 and type=1", -1,
                               &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int(st, 1, from);
            sqlite3_bind_int(st, 2, to);
            if (sqlite3_step(st) == SQLITE_ROW) newest = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return newest;
}

// How often the service was asked for a path.
int requestsFor(int port, const QString& path)
{
    int n = 0;
    for (const auto& r : QJsonDocument::fromJson(imtest::http(port, "GET", "/_test/requests")).array())
        n += r.toObject()["path"].toString() == path;
    return n;
}

}  // namespace

// A received picture whose file cannot be had at first (the service's host
// answers 503 once, resets the connection, answers too late, sends no
// picture; or the address is outside the service: another program on this
// host, written in full or without its scheme): the message is stored and
// shown once, as a picture that could not be loaded with a way to try
// again, never as one loading for ever. A click fetches it (an address
// outside the service only then); after a restart it is there once, its
// address still beside it, and opening the conversation fetches what is
// still missing.
TEST(ChatDelivery, AReceivedPictureIsKeptWhateverBecomesOfItsFile)
{
    imtest::Seed seedFile(seed());
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seedFile));
    ASSERT_TRUE(svc.isRunning());
    lctest::ServiceProcess elsewhere({}, 20000);  // another program on this host
    ASSERT_TRUE(elsewhere.isRunning());
    const int port = svc.port();
    const QStringList settings{"IM_PEER_DOWNLOAD_SECONDS=3"};
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());

    struct Case
    {
        const char* name;
        QJsonObject fault;  // armed on the picture's path; empty: none
        bool outside;       // the address is not the service's
        bool noScheme;      // "//host:port/path"
    };
    const std::vector<Case> cases{
        {"status503", QJsonObject{{"kind", "status"}, {"status", 503}, {"times", 1}}, false, false},
        {"reset", QJsonObject{{"kind", "cut"}, {"times", 1}}, false, false},
        {"timeout", QJsonObject{{"kind", "slow"}, {"ms", 8000}, {"times", 1}}, false, false},
        {"notpicture", QJsonObject{{"kind", "body"}, {"body", "this is not a picture"}, {"times", 1}}, false,
         false},
        {"outside", QJsonObject{}, true, false},
        {"noscheme", QJsonObject{}, true, true},
    };
    auto pathOf = [](const Case& k, const Conversation& c) {
        return QString("/img/pic/%1-%2.png").arg(k.name, c.kind);
    };
    auto textOf = [](const Case& k, const Conversation& c) {
        return QString("after %1 %2").arg(k.name, c.kind);
    };
    auto urlOf = [&](const Case& k, const Conversation& c) {
        const QString url = (k.outside ? elsewhere.httpUrl() : svc.httpUrl()) + pathOf(k, c);
        return k.noScheme ? url.mid(url.indexOf("//")) : url;
    };
    // What a page of the conversation must hold: each picture, then its text.
    auto expected = [&](const Conversation& c, const QString& state) {
        QStringList out;
        for (const Case& k : cases) out << "P:" + state << "T:" + textOf(k, c);
        return out;
    };

    PeerProcess bob(port, "bob", "bob-teacher");
    ASSERT_TRUE(bob.waitFor([&] { return bob.hasLine("ready "); }, kBound));
    {
        PeerProcess alice(port, "alice", "liveclass-demo", home.path(), "chat_peer", settings);
        ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("ready "); }, kBound)) << alice.transcript();
        for (const Conversation& c : {kPrivate, kGroup}) {
            alice.send("open " + c.name());
            ASSERT_TRUE(waitPage(alice, c, [](const Page& p) { return p.present; }));
        }
        for (const Conversation& c : {kPrivate, kGroup}) {
            for (const Case& k : cases) {
                SCOPED_TRACE(std::string(k.name) + " " + c.kind);
                const QString path = pathOf(k, c);
                if (!k.fault.isEmpty()) {
                    QJsonObject fault = k.fault;
                    fault["path"] = path;
                    imtest::http(port, "POST", "/_test/fault", QJsonDocument(fault).toJson());
                }
                bob.send("pictureurl " + QByteArray(c.kind) + " " + QByteArray::number(c.dest) + " " +
                         urlOf(k, c).toUtf8());
                bob.sendText(c.troop, c.dest, textOf(k, c));
                // Shown, and settled as one that could not be had: not a
                // spinner for ever.
                ASSERT_TRUE(waitPage(alice, c, [&](const Page& p) {
                    const int at = p.entries.indexOf("T:" + textOf(k, c));
                    return at > 0 && p.entries[at - 1] == "P:failed";
                })) << readPage(alice, c).entries.join(" | ").toStdString();
            }
            EXPECT_EQ(readPage(alice, c).entries, expected(c, "failed"));
        }
        // Nothing outside the service was fetched without the user.
        for (const Conversation& c : {kPrivate, kGroup})
            for (const Case& k : cases)
                if (k.outside) EXPECT_EQ(requestsFor(elsewhere.port(), pathOf(k, c)), 0) << k.name;
        // Stored as messages at once, whatever became of their files.
        for (const Conversation& c : {kPrivate, kGroup}) {
            auto rows = [&] {
                int all = 0;
                for (const auto& row : storedPictures(home.path(), c)) all += row.second;
                return all;
            };
            EXPECT_TRUE(alice.waitFor([&] { return rows() >= static_cast<int>(cases.size()); }, kBound))
                << c.kind;
            EXPECT_EQ(rows(), static_cast<int>(cases.size())) << c.kind;
        }

        // A click on each of the private conversation's pictures fetches it:
        // every one is there now, the one outside the service too.
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const int failed = readPage(alice, kPrivate).count("P:failed");
            ASSERT_EQ(
                alice.query("reload " + kPrivate.name(), "reloaded " + kPrivate.name()).split(' ').value(3),
                "1");
            ASSERT_TRUE(
                waitPage(alice, kPrivate, [&](const Page& p) { return p.count("P:failed") < failed; }));
        }
        ASSERT_TRUE(waitPage(alice, kPrivate, [&](const Page& p) {
            return p.entries == expected(kPrivate, "loaded");
        })) << readPage(alice, kPrivate).entries.join(" | ").toStdString();
        for (const Case& k : cases)
            if (k.outside) EXPECT_EQ(requestsFor(elsewhere.port(), pathOf(k, kPrivate)), 1) << k.name;
        alice.send("quit");
        ASSERT_TRUE(alice.waitFor([&] { return !alice.isRunning(); }, kBound));
    }
    // Each picture is one row with its address: the private ones with their
    // files, the troop's without.
    auto addresses = [&](const Conversation& c) {
        QStringList out;
        for (const Case& k : cases) out << urlOf(k, c);
        out.sort();
        return out;
    };
    auto checkRows = [&](const Conversation& c, bool withFiles) {
        const auto rows = storedPictures(home.path(), c);
        QStringList stored;
        for (const auto& row : rows) {
            const QString& file = row.first.first;
            EXPECT_EQ(row.second, 1) << file.toStdString();
            EXPECT_EQ(!file.isEmpty(), withFiles) << file.toStdString();
            if (!file.isEmpty()) EXPECT_TRUE(file.startsWith("/")) << "a file: " << file.toStdString();
            stored << row.first.second;
        }
        stored.sort();
        EXPECT_EQ(stored, addresses(c)) << c.kind;
    };
    for (const Conversation& c : {kPrivate, kGroup}) checkRows(c, !c.troop);

    // Restarted: the stored history shows each once; opening the troop's
    // conversation fetches what the service has, and a click the rest.
    PeerProcess alice(port, "alice", "liveclass-demo", home.path(), "chat_peer", settings);
    ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("ready "); }, kBound)) << alice.transcript();
    for (const Conversation& c : {kPrivate, kGroup}) {
        SCOPED_TRACE(c.kind);
        alice.send("open " + c.name());
        ASSERT_TRUE(waitPage(alice, c, [](const Page& p) { return p.present && p.link; }));
        while (readPage(alice, c).link) alice.query("more " + c.name(), "more " + c.name());
        QStringList outsideFirst = expected(c, "loaded");
        for (std::size_t i = 0; i < cases.size(); ++i)
            if (c.troop && cases[i].outside) outsideFirst[2 * i] = "P:failed";
        ASSERT_TRUE(waitPage(alice, c, [&](const Page& p) { return p.entries == outsideFirst; }))
            << readPage(alice, c).entries.join(" | ").toStdString();
        if (c.troop) {
            for (const Case& k : cases)
                if (k.outside) EXPECT_EQ(requestsFor(elsewhere.port(), pathOf(k, c)), 0) << k.name;
            for (int failed = readPage(alice, c).count("P:failed"); failed > 0; --failed) {
                alice.query("reload " + c.name(), "reloaded " + c.name());
                ASSERT_TRUE(waitPage(alice, c, [&](const Page& p) { return p.count("P:failed") < failed; }));
            }
            ASSERT_TRUE(waitPage(alice, c, [&](const Page& p) { return p.entries == expected(c, "loaded"); }))
                << readPage(alice, c).entries.join(" | ").toStdString();
            for (const Case& k : cases)
                if (k.outside) EXPECT_EQ(requestsFor(elsewhere.port(), pathOf(k, c)), 1) << k.name;
        }
    }
    alice.send("quit");
    ASSERT_TRUE(alice.waitFor([&] { return !alice.isRunning(); }, kBound));
    for (const Conversation& c : {kPrivate, kGroup}) checkRows(c, true);
}

// A page fetched again before its confirmation (the confirmations held,
// then the connection gone and back; or gone in the middle of the pages):
// the channel, which remembers only a few of the messages it handed on
// (IM_PEER_HANDED_ON_KEPT), hands them on again. Each shows once in the
// page and counts once as unread, the conversation open or closed, private
// or a troop's.
TEST(ChatDelivery, EachMessageShowsOnceWhateverTheChannelFetchesTwice)
{
    imtest::Seed seedFile(seed());
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seedFile));
    ASSERT_TRUE(svc.isRunning());
    const int port = svc.port();
    PeerProcess bob(port, "bob", "bob-teacher");
    PeerProcess alice(port, "alice", "liveclass-demo", QString(), "chat_peer", {"IM_PEER_HANDED_ON_KEPT=5"});
    for (auto* peer : {&alice, &bob})
        ASSERT_TRUE(peer->waitFor([&] { return peer->hasLine("ready "); }, kBound)) << peer->transcript();

    constexpr int kTexts = 30;
    const QJsonObject swallow{
        {"event", "confirmMessages"},
        {"user", kAlice},
        {"times", 1000},
        {"args", QJsonArray{QJsonObject{{"status", 0}, {"messages", ""}, {"data", QJsonObject()}}}}};
    for (const char* how : {"held", "midpage"}) {
        for (bool open : {true, false}) {
            for (const Conversation& c : {kPrivate, kGroup}) {
                const QString name = QString("%1-%2-%3").arg(how, open ? "open" : "closed", c.kind);
                SCOPED_TRACE(name.toStdString());
                auto texts = [&](const Page& p) { return p.with("T:" + name + " "); };
                // The conversation starts read; then open, or closed.
                alice.send("open " + c.name());
                ASSERT_TRUE(waitPage(alice, c, [](const Page& p) { return p.current; }));
                if (!open) ASSERT_FALSE(alice.query("closeall", "closed").isEmpty());
                ASSERT_EQ(unread(alice, c), 0);
                // Nothing alice stores is confirmed for now.
                imtest::http(port, "POST", "/_test/im/ack", QJsonDocument(swallow).toJson());
                for (int i = 0; i < kTexts; ++i)
                    bob.sendText(c.troop, c.dest, QString("%1 %2").arg(name).arg(i));
                auto arrived = [&](int n) {
                    return alice.waitFor(
                        [&] { return open ? texts(readPage(alice, c)).size() >= n : unread(alice, c) >= n; },
                        kBound);
                };
                ASSERT_TRUE(arrived(std::string(how) == "held" ? kTexts : 20));
                ASSERT_TRUE(reconnect(port, alice));
                // A fetch of what is not confirmed on the new connection.
                const int fetches = imtest::countEvents(port, kAlice, "getMessages");
                imtest::push(
                    port, kAlice,
                    QJsonObject{{"event", c.troop ? "gmessage" : "message"},
                                {"args", QJsonArray{QJsonObject{{"sid", c.troop ? kTroop : kBob}}}}});
                ASSERT_TRUE(alice.waitFor(
                    [&] { return imtest::countEvents(port, kAlice, "getMessages") > fetches; }, kBound));
                bob.sendText(c.troop, c.dest, name + " last");
                ASSERT_TRUE(arrived(kTexts + 1));
                const int counted = unread(alice, c);
                if (!open) {
                    EXPECT_EQ(counted, kTexts + 1) << "each unread message counts once";
                    alice.send("open " + c.name());
                }
                ASSERT_TRUE(
                    waitPage(alice, c, [&](const Page& p) { return p.count("T:" + name + " last") > 0; }));
                // Confirmations go through again; one more text settles them.
                imtest::http(port, "POST", "/_test/im/ack/clear");
                const int confirms = imtest::countEvents(port, kAlice, "confirmMessages");
                bob.sendText(c.troop, c.dest, name + " settle");
                ASSERT_TRUE(
                    waitPage(alice, c, [&](const Page& p) { return p.count("T:" + name + " settle") > 0; }));
                ASSERT_TRUE(alice.waitFor(
                    [&] { return imtest::countEvents(port, kAlice, "confirmMessages") > confirms; }, kBound));
                const Page page = readPage(alice, c);
                QStringList want;
                for (int i = 0; i < kTexts; ++i) want << QString("T:%1 %2").arg(name).arg(i);
                want << "T:" + name + " last"
                     << "T:" + name + " settle";
                EXPECT_EQ(texts(page), want) << "each once, in order";
                if (open) EXPECT_EQ(counted, 0);
            }
        }
    }
}

// The tray's click with the chat window closed: bob's private text and the
// troop's line (with an older line that waited since the sign-in) come as
// unread; the click opens bob's conversation and the troop's in the
// background; picking the troop shows each of its lines once, in order.
TEST(ChatDelivery, ATroopPickedAfterTheTrayClickShowsEachLineOnce)
{
    const QJsonArray messages{QJsonObject{
        {"from", kBob}, {"to", kTroop}, {"type", "G"}, {"text", "seed line"}, {"date", 1546300800}}};
    imtest::Seed seedFile(seed(messages));
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seedFile));
    ASSERT_TRUE(svc.isRunning());
    const int port = svc.port();
    PeerProcess bob(port, "bob", "bob-teacher");
    PeerProcess alice(port, "alice", "liveclass-demo", QString(), "chat_peer");
    for (auto* peer : {&alice, &bob})
        ASSERT_TRUE(peer->waitFor([&] { return peer->hasLine("ready "); }, kBound)) << peer->transcript();
    ASSERT_TRUE(alice.waitFor([&] { return unread(alice, kGroup) == 1; }, kBound)) << "the seed line waits";

    bob.sendText(false, kAlice, "from bob");
    bob.sendText(true, kTroop, "troop line");
    ASSERT_TRUE(
        alice.waitFor([&] { return unread(alice, kPrivate) == 1 && unread(alice, kGroup) == 2; }, kBound));

    ASSERT_FALSE(alice.query("reopen", "reopened").isEmpty());
    ASSERT_TRUE(waitPage(alice, kPrivate, [](const Page& p) { return p.current && p.entries.size() == 1; }));
    ASSERT_TRUE(waitPage(alice, kGroup, [](const Page& p) { return p.present; }));
    ASSERT_FALSE(alice.query("select " + kGroup.name(), "selected").isEmpty());
    ASSERT_TRUE(waitPage(alice, kGroup, [](const Page& p) { return p.current; }));
    EXPECT_EQ(readPage(alice, kGroup).entries, QStringList({"T:seed line", "T:troop line"}))
        << alice.query("dump " + kGroup.name(), "dump ").toStdString() << "\n"
        << alice.transcript();
    EXPECT_EQ(readPage(alice, kPrivate).entries, QStringList({"T:from bob"}));
    EXPECT_EQ(unread(alice, kGroup), 0);
    // The stored history brings nothing the page shows a second time.
    for (int i = 0; i < 3 && readPage(alice, kGroup).link; ++i) alice.query("more " + kGroup.name(), "more ");
    EXPECT_EQ(readPage(alice, kGroup).entries, QStringList({"T:seed line", "T:troop line"}));
}

// Bob's conversation is longer than a history fetch takes (bound here to two
// pages of 100), and alice's database was started afresh: the fetch stores
// the newest texts; "查看更多" shows them and, once they run out, asks the
// service for what lies beyond, page by page, and shows it too, without a
// second click; at the conversation's beginning the link goes. Every text
// shows once, in order.
TEST(ChatDelivery, ViewMoreBringsWhatTheHistoryFetchLeftWithTheService)
{
    constexpr int kPages = 2, kTexts = kPages * 100 + 60;
    QJsonArray messages;
    for (int i = 0; i < kTexts; ++i)
        messages.append(QJsonObject{{"from", kBob},
                                    {"to", kAlice},
                                    {"type", "P"},
                                    {"text", QString("h %1").arg(i, 3, 10, QChar('0'))},
                                    {"date", 1700000000 + i},
                                    {"delivered", QJsonArray{kAlice}}});
    imtest::Seed seedFile(seed(messages));
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seedFile));
    ASSERT_TRUE(svc.isRunning());
    const int port = svc.port();
    QTemporaryDir home;
    {
        PeerProcess alice(port, "alice", "liveclass-demo", home.path(), "chat_peer");
        ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("ready "); }, kBound)) << alice.transcript();
        alice.send("quit");
        ASSERT_TRUE(alice.waitFor([&] { return !alice.isRunning(); }, kBound));
    }
    ASSERT_TRUE(QFile(home.path() + "/" + QString::number(kAlice) + "/db/ynlive.db").resize(0));

    PeerProcess alice(port, "alice", "liveclass-demo", home.path(), "chat_peer",
                      {"IM_PEER_HISTORY_PAGES=" + QString::number(kPages)});
    ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("ready "); }, kBound)) << alice.transcript();
    ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("notice 2"); }, kBound));
    alice.send("open " + kPrivate.name());
    ASSERT_TRUE(waitPage(alice, kPrivate, [](const Page& p) { return p.current && p.link; }))
        << "the fetched history is offered";
    // Clicked while the link is there: each click shows more, or ends it.
    int clicks = 0;
    for (Page page = readPage(alice, kPrivate); page.link && clicks < kTexts;) {
        const int shown = page.with("T:h ").size();
        alice.query("more " + kPrivate.name(), "more " + kPrivate.name() + " ", kBound);
        ++clicks;
        ASSERT_TRUE(waitPage(alice, kPrivate,
                             [&](const Page& p) {
                                 page = p;
                                 return p.with("T:h ").size() > shown || !p.link;
                             }))
            << "click " << clicks << " brought nothing";
    }
    QStringList want;
    for (int i = 0; i < kTexts; ++i) want << QString("T:h %1").arg(i, 3, 10, QChar('0'));
    const Page page = readPage(alice, kPrivate);
    EXPECT_EQ(page.with("T:h "), want) << "each once, in order, after " << clicks << " clicks";
    EXPECT_FALSE(page.link);
    EXPECT_EQ(imtest::countEvents(port, kAlice, "getHistory"), kPages + 1);
}

// After a session that ended uncleanly, with more texts since its sign-in
// than a history fetch takes (bound here to one page of 100: 250 since, 30
// stored from before): the fetch stores the newest 100 and leaves the rest
// of the 250 with the service. Paged back, the page shows the fetched
// texts, then, reaching what the fetch left, asks the service for it and
// shows it, and only then the texts stored before: every text once, in
// order, and the link goes at the conversation's beginning.
TEST(ChatDelivery, PagingBackAfterAnUncleanEndShowsWhatTheFetchLeftInOrder)
{
    constexpr int kBefore = 30, kSince = 250, kTexts = kBefore + kSince;
    const int now = static_cast<int>(std::time(nullptr));
    // Those before: ten days ago; those since: the last minutes, had by the
    // session that ends uncleanly (delivered) and lost with it.
    auto texts = [&](int from, int to, bool delivered) {
        QJsonArray out;
        for (int i = from; i < to; ++i) {
            QJsonObject m{{"from", kBob},
                          {"to", kAlice},
                          {"type", "P"},
                          {"text", QString("u %1").arg(i, 3, 10, QChar('0'))},
                          {"date", i < kBefore ? now - 10 * 86400 + i : now - 300 + (i - kBefore)}};
            if (delivered) m["delivered"] = QJsonArray{kAlice};
            out.append(m);
        }
        return out;
    };
    QTemporaryDir home;
    const QString db = home.path() + "/" + QString::number(kAlice) + "/db/ynlive.db";
    const QString gaps = QFileInfo(db).absolutePath() + "/ynlive.history";
    {
        // The texts before come as unread, are stored and confirmed; then
        // the session ends uncleanly.
        imtest::Seed seedFile(seed(texts(0, kBefore, false)));
        lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seedFile));
        ASSERT_TRUE(svc.isRunning());
        const int port = svc.port();
        PeerProcess alice(port, "alice", "liveclass-demo", home.path(), "chat_peer");
        ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("ready "); }, kBound)) << alice.transcript();
        ASSERT_TRUE(alice.waitFor(
            [&] { return lctest::storedPayloads(db, kBob, kAlice).size() == std::size_t(kBefore); }, kBound));
        const int newest = newestStoredId(db, kBob, kAlice);
        ASSERT_TRUE(alice.waitFor(
            [&] {
                for (const auto& e : imtest::events(port, kAlice)) {
                    const QJsonObject o = e.toObject();
                    if (o["event"].toString() == "confirmMessages" &&
                        o["args"].toObject()["messageId"].toInt() >= newest)
                        return true;
                }
                return false;
            },
            kBound));
        alice.kill();
    }
    ASSERT_TRUE(lctest::readFile(gaps).startsWith("open ")) << lctest::readFile(gaps).toStdString();

    // The service holds the whole conversation, every text had already.
    QJsonArray all = texts(0, kBefore, true);
    for (const auto& m : texts(kBefore, kTexts, true)) all.append(m);
    imtest::Seed seedFile(seed(all));
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seedFile));
    ASSERT_TRUE(svc.isRunning());
    PeerProcess alice(svc.port(), "alice", "liveclass-demo", home.path(), "chat_peer",
                      {"IM_PEER_HISTORY_PAGES=1"});
    ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("ready "); }, kBound)) << alice.transcript();
    alice.send("open " + kPrivate.name());
    // The fetch took its bound and left the rest with the service.
    ASSERT_TRUE(alice.waitFor([&] { return lctest::readFile(gaps).contains("older P10002 "); }, kBound))
        << lctest::readFile(gaps).toStdString();
    ASSERT_EQ(lctest::storedPayloads(db, kBob, kAlice).size(), std::size_t(kBefore + 100));
    ASSERT_TRUE(waitPage(alice, kPrivate, [](const Page& p) { return p.current && p.link; }));
    int clicks = 0;
    for (Page page = readPage(alice, kPrivate); page.link && clicks < kTexts;) {
        const int shown = page.with("T:u ").size();
        alice.query("more " + kPrivate.name(), "more " + kPrivate.name() + " ", kBound);
        ++clicks;
        ASSERT_TRUE(waitPage(alice, kPrivate,
                             [&](const Page& p) {
                                 page = p;
                                 return p.with("T:u ").size() > shown || !p.link;
                             }))
            << "click " << clicks << " brought nothing";
    }
    QStringList want;
    for (int i = 0; i < kTexts; ++i) want << QString("T:u %1").arg(i, 3, 10, QChar('0'));
    const Page page = readPage(alice, kPrivate);
    EXPECT_EQ(page.with("T:u ").size(), kTexts);
    EXPECT_EQ(page.with("T:u "), want) << "each once, in order, after " << clicks << " clicks";
    EXPECT_FALSE(page.link);
    EXPECT_EQ(lctest::storedPayloads(db, kBob, kAlice).size(), std::size_t(kTexts));
    EXPECT_FALSE(lctest::readFile(gaps).contains("older")) << lctest::readFile(gaps).toStdString();
}
