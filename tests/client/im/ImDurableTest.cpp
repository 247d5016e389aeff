// A message the user saw is kept: the receiving client (an im_peer process,
// a real IM manager with its own databases) is killed during a burst, its
// disk fills up, its database is damaged, and afterwards every message is in
// its database exactly once.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AccountDatabase.h"
#include "ImPeerProcess.h"
#include "YnImMgr.h"

namespace {

using imtest::PeerProcess;

const int kAlice = 10001;
const int kBob = 10002;

QJsonObject friendsSeed(const QJsonArray& messages = QJsonArray{})
{
    QJsonArray friends;
    friends.append(QJsonObject{{"user", kAlice}, {"friend", kBob}, {"group", 0}});
    friends.append(QJsonObject{{"user", kBob}, {"friend", kAlice}, {"group", 0}});
    return QJsonObject{{"friends", friends}, {"messages", messages}, {"requests", QJsonArray{}}};
}

QString aliceDb(const QString& home)
{
    return home + "/" + QString::number(kAlice) + "/db/ynlive.db";
}

// Texts of one sender to one receiver in a private conversation, in alice's
// database (plain texts only, or every row): text -> rows.
std::map<std::string, int> storedBetween(const QString& home, int from, int to,
                                         lctest::StoredRows rows = lctest::StoredRows::TextsOnly)
{
    std::map<std::string, int> out;
    for (const auto& row : lctest::storedPayloads(aliceDb(home), from, to, rows))
        out[row.first.toStdString()] += row.second;
    return out;
}

// Bob's texts in Alice's database: text -> how many rows hold it.
std::map<std::string, int> storedFromBob(const QString& home)
{
    return storedBetween(home, kBob, kAlice, lctest::StoredRows::Any);
}

// The bench's texts are "b:<n>:<send time>": n -> rows.
std::map<int, int> benchNumbers(const std::map<std::string, int>& stored)
{
    std::map<int, int> out;
    for (const auto& row : stored) {
        const QList<QByteArray> parts = QByteArray::fromStdString(row.first).split(':');
        if (parts.size() == 3 && parts[0] == "b") out[parts[1].toInt()] += row.second;
    }
    return out;
}

}  // namespace

// kill -9 while a burst comes in: whatever was shown and fetched but not yet
// stored is fetched again after the restart; nothing is lost, nothing doubled.
TEST(ImDurable, KilledDuringABurstEveryMessageIsStoredOnceAfterTheRestart)
{
    constexpr int kBurst = 1200;
    const struct
    {
        const char* what;
        bool holdDatabase;  // the client cannot write while it shows
        bool diskFull;      // the client's files cannot grow
        int shownBeforeKill;
    } points[] = {
        {"shown, none stored yet", true, false, 30},       {"many shown, none stored yet", true, false, 300},
        {"shown on a full disk", false, true, 200},        {"at the start of the burst", false, false, 1},
        {"in the middle of the burst", false, false, 500},
    };
    for (const auto& point : points) {
        SCOPED_TRACE(point.what);
        imtest::Seed seed(friendsSeed());
        lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seed));
        ASSERT_TRUE(svc.isRunning());
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());

        PeerProcess bob(svc.port(), "bob", "bob-teacher");
        ASSERT_TRUE(bob.waitFor([&] { return bob.hasLine("ready "); }));
        lctest::HeldDatabaseLock lock(home.path());
        {
            PeerProcess alice(svc.port(), "alice", "liveclass-demo", home.path());
            ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("ready "); }));
            if (point.diskFull) {
                alice.send("disk full");
                ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("disk full"); }));
            }
            if (point.holdDatabase) ASSERT_TRUE(lock.take());
            bob.send("bench " + QByteArray::number(kAlice) + " " + QByteArray::number(kBurst) + " 40");
            ASSERT_TRUE(alice.waitFor([&] { return alice.count("recv ") >= point.shownBeforeKill; }, 90000));
            if (point.diskFull) {
                ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("notice 1"); }));
            }
            alice.kill();
            if (point.holdDatabase) {
                // What she showed was not written: the kill point is the one meant.
                EXPECT_LT(benchNumbers(storedFromBob(home.path())).size(),
                          static_cast<std::size_t>(point.shownBeforeKill));
            }
        }
        lock.release();
        ASSERT_TRUE(bob.waitFor([&] { return bob.hasLine("bench-done"); }, 120000));

        // Started again (with space): every message arrives and is stored.
        PeerProcess again(svc.port(), "alice", "liveclass-demo", home.path());
        ASSERT_TRUE(again.waitFor([&] { return again.hasLine("ready "); }, 60000));
        const bool all = again.waitFor(
            [&] { return benchNumbers(storedFromBob(home.path())).size() >= std::size_t(kBurst); }, 90000);
        again.send("quit");
        again.waitFor([&] { return !again.isRunning(); }, 20000);
        const std::map<int, int> stored = benchNumbers(storedFromBob(home.path()));
        EXPECT_TRUE(all) << stored.size() << " of " << kBurst << " stored, " << again.count("recv ")
                         << " shown after the restart; sign-in " << again.lastLine("login").toStdString();
        std::vector<int> missing, doubled;
        for (int n = 0; n < kBurst; ++n) {
            auto it = stored.find(n);
            if (it == stored.end())
                missing.push_back(n);
            else if (it->second != 1)
                doubled.push_back(n);
        }
        EXPECT_TRUE(missing.empty()) << missing.size() << " missing, the first " << missing.front();
        EXPECT_TRUE(doubled.empty()) << doubled.size() << " stored more than once";
        EXPECT_EQ(stored.size(), std::size_t(kBurst));
    }
}

// A full disk: the messages are shown, the user is told once that the
// history cannot be saved, and once there is space again every one of them
// is stored, once.
TEST(ImDurable, OnAFullDiskMessagesAreKeptToldOnceAndStoredWhenThereIsSpace)
{
    imtest::Seed seed(friendsSeed());
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seed));
    ASSERT_TRUE(svc.isRunning());
    QTemporaryDir home;
    PeerProcess alice(svc.port(), "alice", "liveclass-demo", home.path());
    PeerProcess bob(svc.port(), "bob", "bob-teacher");
    ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("ready "); }));
    ASSERT_TRUE(bob.waitFor([&] { return bob.hasLine("ready "); }));

    alice.send("disk full");
    ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("disk full"); }));
    const std::wstring longText(300, L'长');
    auto textOf = [&](int n) { return QString::fromStdWString(longText) + QString::number(n); };
    for (int n = 0; n < 60; ++n) bob.sendText(false, kAlice, textOf(n));
    ASSERT_TRUE(alice.waitFor([&] { return alice.count("recv ") >= 60; }, 60000));
    ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("notice 1"); }));
    EXPECT_LT(storedFromBob(home.path()).size(), 60u);
    // Still full: more come, no second notice.
    for (int n = 60; n < 80; ++n) bob.sendText(false, kAlice, textOf(n));
    ASSERT_TRUE(alice.waitFor([&] { return alice.count("recv ") >= 80; }, 60000));
    EXPECT_EQ(alice.count("notice "), 1);

    alice.send("disk free");
    ASSERT_TRUE(alice.waitFor([&] { return storedFromBob(home.path()).size() >= 80u; }, 30000))
        << storedFromBob(home.path()).size();
    bob.sendText(false, kAlice, "after");
    ASSERT_TRUE(alice.waitFor([&] { return storedFromBob(home.path()).size() >= 81u; }, 30000));
    // The database worker stores the text and the peer prints it as shown:
    // either may come first.
    ASSERT_TRUE(alice.waitFor([&] { return alice.count("recv ") >= 81; }, 30000)) << alice.count("recv ");
    for (const auto& row : storedFromBob(home.path())) EXPECT_EQ(row.second, 1);
    EXPECT_EQ(alice.count("notice "), 1);
    EXPECT_EQ(alice.count("recv "), 81);
}

// Texts written while alice's disk is full, her own and bob's: she keeps
// running until there is space, or ends (SIGTERM, kill -9) while it is full
// and starts again with space. Her own texts of that session (one sent
// shortly before the disk filled among them) are in her history once
// opening the conversation has fetched it, bob's come again as unconfirmed;
// every text is stored once.
TEST(ImDurable, TextsOfAFullDiskAreStoredOnceWhetherTheClientKeepsRunningOrEnds)
{
    enum End { KeepsRunning, Terminated, Killed };
    const struct
    {
        const char* what;
        End end;
        bool own;
    } cases[] = {
        {"keeps running, own text", KeepsRunning, true},
        {"keeps running, received text", KeepsRunning, false},
        {"SIGTERM while full, own text", Terminated, true},
        {"SIGTERM while full, received text", Terminated, false},
        {"kill -9 while full, own text", Killed, true},
        {"kill -9 while full, received text", Killed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        imtest::Seed seed(friendsSeed());
        lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seed));
        ASSERT_TRUE(svc.isRunning());
        QTemporaryDir home;
        PeerProcess bob(svc.port(), "bob", "bob-teacher");
        ASSERT_TRUE(bob.waitFor([&] { return bob.hasLine("ready "); }));
        const int from = c.own ? kAlice : kBob, to = c.own ? kBob : kAlice;
        std::vector<std::string> texts;
        auto stored = [&] {
            const std::map<std::string, int> rows = storedBetween(home.path(), from, to);
            int found = 0;
            for (const std::string& t : texts) found += rows.count(t) ? 1 : 0;
            return found;
        };
        {
            auto alice = std::make_unique<PeerProcess>(svc.port(), "alice", "liveclass-demo", home.path());
            ASSERT_TRUE(alice->waitFor([&] { return alice->hasLine("ready "); }));
            PeerProcess& sender = c.own ? *alice : bob;
            auto send = [&](const std::string& text) {
                const int before = sender.count("result ");
                texts.push_back(text);
                sender.sendText(false, to, QString::fromStdString(text));
                ASSERT_TRUE(sender.waitFor([&] { return sender.count("result ") > before; }));
                ASSERT_EQ(sender.lastLine("result ").split(' ').value(3).toInt(), 0) << "the service took it";
                if (!c.own)
                    ASSERT_TRUE(alice->waitFor([&] { return alice->count("recv ") >= int(texts.size()); }));
            };
            send("before the disk filled");
            alice->send("disk full");
            ASSERT_TRUE(alice->waitFor([&] { return alice->hasLine("disk full"); }));
            // Enough that the file has to grow.
            for (int n = 0; n < 30; ++n)
                send("while full " + std::to_string(n) + " " + std::string(900, 'x'));
            ASSERT_TRUE(alice->waitFor([&] { return alice->hasLine("notice 1"); }));
            EXPECT_LT(stored(), int(texts.size())) << "the disk is full: not everything is written";
            switch (c.end) {
                case KeepsRunning:
                    alice->send("disk free");
                    ASSERT_TRUE(alice->waitFor([&] { return stored() == int(texts.size()); }, 30000));
                    alice->send("quit");
                    ASSERT_TRUE(alice->waitFor([&] { return !alice->isRunning(); }, 20000));
                    break;
                case Terminated:
                    alice->terminate();
                    break;
                case Killed:
                    alice->kill();
                    break;
            }
        }
        // Started again, with space: the conversation opened.
        PeerProcess alice(svc.port(), "alice", "liveclass-demo", home.path());
        ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("ready "); }));
        alice.send("open P " + QByteArray::number(kBob));
        const bool all = alice.waitFor([&] { return stored() == int(texts.size()); }, 30000);
        alice.send("quit");
        alice.waitFor([&] { return !alice.isRunning(); }, 20000);
        EXPECT_TRUE(all) << stored() << " of " << texts.size() << " stored";
        const std::map<std::string, int> rows = storedBetween(home.path(), from, to);
        for (const std::string& t : texts) EXPECT_EQ(rows.count(t) ? rows.at(t) : 0, 1) << t.substr(0, 20);
        EXPECT_EQ(rows.size(), texts.size()) << "nothing else, nothing twice";
    }
}

// Alice's database keeps its tables, without anything in them.
void dropEveryTable(const QString& file)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toStdString().c_str(), &db), SQLITE_OK);
    for (;;) {
        sqlite3_stmt* st = nullptr;
        std::string name;
        if (sqlite3_prepare_v2(db, "select name from sqlite_master where type='table'", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        if (name.empty()) break;
        ASSERT_EQ(sqlite3_exec(db, ("drop table [" + name + "]").c_str(), nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    sqlite3_exec(db, "vacuum", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A damaged per-user database (after a clean quit, or after a session that
// ended unclean): moved aside at sign-in, a fresh one started, the user told
// once, and what the service holds for her comes again.
TEST(ImDurable, ADamagedDatabaseIsMovedAsideRebuiltAndFilledAgain)
{
    const struct
    {
        const char* what;
        std::function<void(const QString& file)> damage;
        bool unclean = false;  // the session before was killed
    } cases[] = {
        {"truncated to half",
         [](const QString& file) {
             QFile f(file);
             f.resize(f.size() / 2);
         }},
        {"first 4 KB garbage",
         [](const QString& file) {
             QFile f(file);
             if (!f.open(QIODevice::ReadWrite)) return;
             QByteArray junk(4096, '\0');
             for (int i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 37 + 11) & 0xff);
             f.write(junk);
         }},
        {"a folder in its place",
         [](const QString& file) {
             QFile::remove(file);
             QDir().mkpath(file + "/x");
         }},
        {"cut to 0 bytes after a clean quit", [](const QString& file) { QFile(file).resize(0); }},
        {"cut to 0 bytes after an unclean end", [](const QString& file) { QFile(file).resize(0); }, true},
        {"without its tables after a clean quit", dropEveryTable},
        {"without its tables after an unclean end", dropEveryTable, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        imtest::Seed seed(friendsSeed());
        lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seed));
        ASSERT_TRUE(svc.isRunning());
        QTemporaryDir home;
        PeerProcess bob(svc.port(), "bob", "bob-teacher");
        ASSERT_TRUE(bob.waitFor([&] { return bob.hasLine("ready "); }));
        {
            PeerProcess alice(svc.port(), "alice", "liveclass-demo", home.path());
            ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("ready "); }));
            for (int n = 0; n < 100; ++n)
                bob.sendText(false, kAlice, QString("before %1 ").arg(n) + QString(200, 'x'));
            ASSERT_TRUE(alice.waitFor([&] { return storedFromBob(home.path()).size() >= 100u; }, 60000));
            alice.sendText(false, kBob, "hers, before");
            ASSERT_TRUE(alice.waitFor(
                [&] { return storedBetween(home.path(), kAlice, kBob).count("hers, before") == 1; }, 30000));
            if (c.unclean) {
                alice.kill();
            } else {
                alice.send("quit");
                ASSERT_TRUE(alice.waitFor([&] { return !alice.isRunning(); }, 20000));
            }
        }
        const QString gaps = QFileInfo(aliceDb(home.path())).absolutePath() + "/ynlive.history";
        EXPECT_EQ(lctest::readFile(gaps).startsWith("open "), c.unclean)
            << lctest::readFile(gaps).toStdString();
        // Everything in the file itself (not in its write-ahead log), then damaged.
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(aliceDb(home.path()).toStdString().c_str(), &db), SQLITE_OK);
            sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        c.damage(aliceDb(home.path()));
        // Sent while she is away: the service holds it for her.
        bob.sendText(false, kAlice, "while away");
        ASSERT_TRUE(bob.waitFor([&] { return bob.count("result ") >= 101; }));

        PeerProcess alice(svc.port(), "alice", "liveclass-demo", home.path());
        ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("ready "); }));
        ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("notice 2"); }));
        ASSERT_TRUE(
            alice.waitFor([&] { return storedFromBob(home.path()).count("while away") == 1; }, 30000));
        EXPECT_EQ(alice.count("notice "), 1);
        // The conversation opened: its history from before comes from the
        // service, each text once, hers too.
        alice.send("open P " + QByteArray::number(kBob));
        ASSERT_TRUE(alice.waitFor(
            [&] {
                return storedFromBob(home.path()).size() >= 101u &&
                       storedBetween(home.path(), kAlice, kBob).count("hers, before") == 1;
            },
            30000))
            << storedFromBob(home.path()).size() << " of bob's texts";
        for (const auto& row : storedFromBob(home.path()))
            EXPECT_EQ(row.second, 1) << row.first.substr(0, 12);
        EXPECT_EQ(storedBetween(home.path(), kAlice, kBob).size(), 1u);
        // Kept beside it (with its journal files, when it had any).
        QStringList aside = QDir(QFileInfo(aliceDb(home.path())).absolutePath())
                                .entryList({"ynlive.db.damaged-*"}, QDir::AllEntries);
        aside = aside.filter(QRegularExpression("^ynlive\\.db\\.damaged-\\d{8}-\\d{6}$"));
        EXPECT_EQ(aside.size(), 1);
    }
}

// After a rebuild, the history request of a conversation answered with
// something that is no page ("x", null, a status 0 without a message list)
// or not answered at all (past the request's time-out): the gap stays, the
// next opening asks again, and that answer brings the history back. Once
// it is stored, the conversation is not asked again (the gap stays for the
// conversations not fetched yet).
TEST(ImDurable, AHistoryAnswerThatIsNoPageLeavesTheGapAndIsAskedAgain)
{
    const struct
    {
        const char* what;
        QJsonObject armed;  // the first "getHistory" answer
    } cases[] = {
        {"a text", QJsonObject{{"args", QJsonArray{"x"}}}},
        {"null", QJsonObject{{"args", QJsonArray{QJsonValue::Null}}}},
        {"data a text", QJsonObject{{"args", QJsonArray{QJsonObject{{"status", 0}, {"data", "x"}}}}}},
        {"no answer", QJsonObject{{"silent", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        imtest::Seed seed(friendsSeed());
        lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seed));
        ASSERT_TRUE(svc.isRunning());
        QTemporaryDir home;
        PeerProcess bob(svc.port(), "bob", "bob-teacher");
        ASSERT_TRUE(bob.waitFor([&] { return bob.hasLine("ready "); }));
        {
            PeerProcess alice(svc.port(), "alice", "liveclass-demo", home.path());
            ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("ready "); }));
            for (int n = 0; n < 5; ++n) bob.sendText(false, kAlice, QString("before %1").arg(n));
            ASSERT_TRUE(alice.waitFor([&] { return storedFromBob(home.path()).size() >= 5u; }, 30000));
            alice.send("quit");
            ASSERT_TRUE(alice.waitFor([&] { return !alice.isRunning(); }, 20000));
        }
        ASSERT_TRUE(QFile(aliceDb(home.path())).resize(0));
        // A text she stored but had not yet confirmed when she quit (a busy
        // machine) comes again with the next sign-in's unread fetch, not
        // through the history.
        const int fetchesBefore = imtest::countEvents(svc.port(), kAlice, "getMessages");

        PeerProcess alice(svc.port(), "alice", "liveclass-demo", home.path(), "im_peer",
                          {"IM_PEER_LIST_TIMEOUT_MS=" + QString::number(lctest::scaledMs(1500))});
        ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("ready "); }));
        ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("notice 2"); }));
        QJsonObject armed = c.armed;
        armed["event"] = "getHistory";
        armed["user"] = kAlice;
        imtest::http(svc.port(), "POST", "/_test/im/ack", QJsonDocument(armed).toJson());
        auto asked = [&] { return imtest::countEvents(svc.port(), kAlice, "getHistory"); };
        const QByteArray open = "open P " + QByteArray::number(kBob);
        alice.send(open);
        ASSERT_TRUE(alice.waitFor([&] { return asked() == 1; }));
        if (imtest::countEvents(svc.port(), kAlice, "getMessages") == fetchesBefore)
            EXPECT_EQ(storedFromBob(home.path()).size(), 0u);
        const QString gaps = QFileInfo(aliceDb(home.path())).absolutePath() + "/ynlive.history";
        EXPECT_TRUE(lctest::readFile(gaps).contains("all 1")) << lctest::readFile(gaps).toStdString();
        EXPECT_FALSE(lctest::readFile(gaps).contains("fetched P")) << lctest::readFile(gaps).toStdString();
        // Closed and opened again (as the user would, now and then) until
        // it is asked again: at once for a malformed answer, after the
        // time-out for none.
        const QByteArray close = "close P " + QByteArray::number(kBob);
        QElapsedTimer since;
        since.start();
        ASSERT_TRUE(alice.waitFor(
            [&] {
                if (since.elapsed() > 300) {
                    alice.send(close);
                    alice.send(open);
                    since.restart();
                }
                return asked() >= 2;
            },
            30000));
        ASSERT_TRUE(alice.waitFor([&] { return storedFromBob(home.path()).size() >= 5u; }, 30000))
            << "the history came with the second answer";
        // Her conversation fetched: opening it asks nothing more.
        ASSERT_TRUE(alice.waitFor([&] { return lctest::readFile(gaps).contains("fetched P10002\n"); }))
            << lctest::readFile(gaps).toStdString();
        const int before = asked(), opened = alice.count("opened P");
        alice.send(close);
        alice.send(open);
        ASSERT_TRUE(alice.waitFor([&] { return alice.count("opened P") > opened; }));
        lctest::pumpFor(lctest::scaledMs(1000));
        EXPECT_EQ(asked(), before);
        for (const auto& row : storedFromBob(home.path())) EXPECT_EQ(row.second, 1) << row.first;
        alice.send("quit");
        ASSERT_TRUE(alice.waitFor([&] { return !alice.isRunning(); }, 20000));
        EXPECT_EQ(lctest::readFile(gaps), "all 1\nfetched P10002\n") << "a clean end";
    }
}

// A conversation longer than a history fetch takes, after the database was
// started afresh: the fetch stores the newest texts, up to its bound, and
// the rest stays askable: paging back past what is stored ("查看更多") asks
// the service, page by page, to the conversation's beginning, also after a
// restart. The conversation with somebody who is no friend (met in a live
// room) keeps its gap once every friend's conversation has been fetched, and
// across a restart: opening it brings its history.
TEST(ImDurable, WhatLiesBeyondAFetchsBoundIsAskableAndAStrangersGapIsKept)
{
    constexpr int kBound = CYnImMgr::kHistoryPages * CYnImMgr::kHistoryPageSize;
    constexpr int kBeyond = 230, kCarol = 10003, kCarols = 3;
    const int firstDate = 1700000000;
    QJsonArray messages;
    auto text = [](const char* who, int n) { return QString("%1 %2").arg(who).arg(n, 5, 10, QChar('0')); };
    for (int n = 0; n < kBound + kBeyond; ++n)
        messages.append(QJsonObject{{"from", kBob},
                                    {"to", kAlice},
                                    {"type", "P"},
                                    {"text", text("bob", n)},
                                    {"date", firstDate + n},
                                    {"delivered", QJsonArray{kAlice}}});
    for (int n = 0; n < kCarols; ++n)
        messages.append(QJsonObject{{"from", kCarol},
                                    {"to", kAlice},
                                    {"type", "P"},
                                    {"text", text("carol", n)},
                                    {"date", firstDate + n},
                                    {"delivered", QJsonArray{kAlice}}});
    imtest::Seed seed(friendsSeed(messages));
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seed));
    ASSERT_TRUE(svc.isRunning());
    const int port = svc.port();
    QTemporaryDir home;
    const QString gaps = QFileInfo(aliceDb(home.path())).absolutePath() + "/ynlive.history";
    auto start = [&] {
        auto alice = std::make_unique<PeerProcess>(port, "alice", "liveclass-demo", home.path());
        EXPECT_TRUE(alice->waitFor([&] { return alice->hasLine("ready "); }, lctest::scaledMs(30000)));
        return alice;
    };
    auto quit = [](std::unique_ptr<PeerProcess>& alice) {
        alice->send("quit");
        EXPECT_TRUE(alice->waitFor([&] { return !alice->isRunning(); }, 20000));
        alice.reset();
    };
    auto historyAsked = [&](int destId) {
        int n = 0;
        for (const auto& e : imtest::events(port, kAlice)) {
            const QJsonObject o = e.toObject();
            n += o["event"].toString() == "getHistory" && o["args"].toObject()["destId"].toInt() == destId;
        }
        return n;
    };
    // Her texts from bob as numbers; each stored once.
    auto storedNumbers = [&] {
        std::set<int> out;
        for (const auto& row : storedFromBob(home.path())) {
            EXPECT_EQ(row.second, 1) << row.first;
            out.insert(QByteArray::fromStdString(row.first).mid(4).toInt());
        }
        return out;
    };

    auto alice = start();
    quit(alice);
    ASSERT_TRUE(QFile(aliceDb(home.path())).resize(0));

    // Started afresh: bob's conversation brings its newest texts, up to the
    // bound.
    alice = start();
    ASSERT_TRUE(alice->waitFor([&] { return alice->hasLine("notice 2"); }));
    EXPECT_EQ(historyAsked(kBob), 0);
    alice->send("open P " + QByteArray::number(kBob));
    ASSERT_TRUE(alice->waitFor([&] { return storedFromBob(home.path()).size() >= std::size_t(kBound); },
                               lctest::scaledMs(120000)))
        << storedFromBob(home.path()).size();
    // The fetch's end is in the file (as the conversation fetched, or, as
    // before, as a gap closed).
    ASSERT_TRUE(alice->waitFor(
        [&] {
            const QByteArray file = lctest::readFile(gaps);
            return file.contains("fetched P10002\n") || !file.contains("all 1\n");
        },
        lctest::scaledMs(30000)))
        << lctest::readFile(gaps).toStdString();
    const std::set<int> fetched = storedNumbers();
    ASSERT_EQ(fetched.size(), std::size_t(kBound));
    EXPECT_EQ(*fetched.begin(), kBeyond) << "the newest";
    EXPECT_EQ(historyAsked(kBob), CYnImMgr::kHistoryPages);
    // What lies beyond is offered. Bob is her only friend, and she has no
    // troop: every conversation of her lists is fetched; carol's is not.
    EXPECT_TRUE(lctest::readFile(gaps).contains("older P10002 ")) << lctest::readFile(gaps).toStdString();
    EXPECT_TRUE(lctest::readFile(gaps).contains("all 1\n")) << lctest::readFile(gaps).toStdString();
    quit(alice);

    alice = start();
    alice->send("open P " + QByteArray::number(kCarol));
    EXPECT_TRUE(alice->waitFor([&] { return storedBetween(home.path(), kCarol, kAlice).size() == kCarols; },
                               lctest::scaledMs(30000)))
        << "carol's history, asked " << historyAsked(kCarol) << " times";

    // Bob's conversation paged back: what is stored, then the service's
    // pages, each asked for when the stored ones ran out.
    std::size_t shown = 0;
    bool offered = true;
    QElapsedTimer paging;
    paging.start();
    while (offered && paging.elapsed() < lctest::scaledMs(60000)) {
        const QList<QByteArray> answer =
            alice->query("more P " + QByteArray::number(kBob) + " 1000", "more P ", lctest::scaledMs(20000))
                .split(' ');
        ASSERT_EQ(answer.size(), 5) << answer.join(' ').toStdString();
        const std::size_t taken = answer[3].toULongLong();
        shown += taken;
        offered = answer[4] == "1";
        if (offered && taken == 0) {
            const std::size_t before = storedFromBob(home.path()).size();
            alice->waitFor([&] { return storedFromBob(home.path()).size() > before; },
                           lctest::scaledMs(2000));
        }
    }
    EXPECT_FALSE(offered) << "nothing more is offered at the beginning";
    EXPECT_EQ(shown, std::size_t(kBound + kBeyond));
    EXPECT_EQ(storedNumbers().size(), std::size_t(kBound + kBeyond));
    EXPECT_EQ(historyAsked(kBob), CYnImMgr::kHistoryPages + (kBeyond + CYnImMgr::kHistoryPageSize - 1) /
                                                                CYnImMgr::kHistoryPageSize);
    EXPECT_FALSE(lctest::readFile(gaps).contains("older")) << lctest::readFile(gaps).toStdString();
    quit(alice);
}
