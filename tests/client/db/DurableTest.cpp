// What the local databases keep when things go wrong: a message id given
// again to another message, a disk (or file size limit) that is full, a
// per-user file that is damaged, and a data folder that takes no file.
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>

#include "DbTestEnv.h"
#include "YnDbMessage.h"
#include "YnLog.h"

using namespace dbtest;

namespace {

const int kSelf = 610;

std::shared_ptr<_YnImIoMessageText> text(int id, int session, int from, int to, int date, const std::wstring& body)
{
    auto m = std::make_shared<_YnImIoMessageText>();
    m->id = id;
    m->session = session;
    m->contentType = 1;
    m->fromId = from;
    m->toId = to;
    m->date = date;
    m->text = body;
    return m;
}

class DurableTest : public DbTest
{
protected:
    void TearDown() override
    {
        CYnDbWriteBackMgr::setPageLimit(0);
        CYnDbWriteBackMgr::instance().setSpaceHandler(nullptr);
        CYnDbWriteBackMgr::instance().setRetryPeriod(std::chrono::milliseconds(5000));
        DbTest::TearDown();
    }

    // "msgId|sid|rid|payload" of every stored message, in id order.
    std::vector<std::string> rows()
    {
        RawDb db(userFile(kSelf));
        std::vector<std::string> out;
        const long long n = db.count("ynMessages");
        for (long long i = 0; i < n; ++i) {
            out.push_back(db.scalar("select msgId||'|'||sid||'|'||rid||'|'||payload from ynMessages order by msgId "
                                    "desc, rowid limit 1 offset " +
                                    std::to_string(i)));
        }
        return out;
    }
};

}  // namespace

// A stored message is never replaced by another of the same id: the same
// message again changes nothing, another one (the service gave the id again
// after a restart) is kept beside it, once, under an id of its own.
TEST_F(DurableTest, AMessageIdGivenAgainKeepsBothMessages)
{
    signIn(kSelf);
    CYnDbMessageImpl table;
    table.addMessage(text(3, 1, 7, kSelf, 100, L"first three"));
    flush();
    struct Case
    {
        const char* what;
        std::shared_ptr<_YnImIoMessageText> message;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"the same message again", text(3, 1, 7, kSelf, 100, L"first three"), {"3|7|610|first three"}},
        {"another text under the id", text(3, 1, 7, kSelf, 200, L"second three"),
         {"3|7|610|first three", "-1|7|610|second three"}},
        {"that one again", text(3, 1, 7, kSelf, 200, L"second three"),
         {"3|7|610|first three", "-1|7|610|second three"}},
        {"a third one", text(3, 1, 7, kSelf, 300, L"third three"),
         {"3|7|610|first three", "-1|7|610|second three", "-2|7|610|third three"}},
        {"the id from the other sender", text(3, 1, kSelf, 7, 300, L"mine"),
         {"3|7|610|first three", "3|610|7|mine", "-1|7|610|second three", "-2|7|610|third three"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table.addMessage(c.message);
        flush();
        std::vector<std::string> got = rows();
        std::sort(got.begin(), got.end());
        std::vector<std::string> want = c.after;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
    // The history page of the conversation shows all three of user 7's.
    auto dialog = std::make_shared<_YnUserContact>();
    dialog->id = 7;
    auto page = std::make_shared<YnDbMessageList>();
    EXPECT_EQ(table.getMessages(dialog, page, 0), 4);
}

// A full file loses no write: what finds no space waits, in order, and is
// written once there is space; whoever waits for it hears only then; the
// handler hears once that writes are kept back and once that they went in.
TEST_F(DurableTest, WritesThatFindNoSpaceWaitAndLandWhenThereIsSpace)
{
    signIn(kSelf);
    CYnDbMessageImpl table;
    CYnDbWriteBackMgr& worker = CYnDbWriteBackMgr::instance();
    worker.setRetryPeriod(std::chrono::milliseconds(50));
    std::mutex lock;
    std::vector<bool> space;
    worker.setSpaceHandler([&](bool full) {
        std::lock_guard<std::mutex> guard(lock);
        space.push_back(full);
    });
    auto heard = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return space;
    };

    CYnDbWriteBackMgr::setPageLimit(1);  // no file may grow
    const std::wstring body(400, L'x');  // ten of them fill a page
    std::atomic<int> confirmed{0};
    constexpr int kCount = 300;
    for (int i = 1; i <= kCount; ++i) {
        table.addMessage(text(i, 1, 7, kSelf, 1000 + i, body + std::to_wstring(i)));
        if (i % 50 == 0) worker.whenWritten(eYnDbUser, [&, i](bool written) {
            if (written) confirmed = i;
        });
    }
    flush();
    ASSERT_TRUE(lctest::pumpUntil([&] { return worker.heldStatements() > 0; }, 10000));
    const long long before = RawDb(userFile(kSelf)).count("ynMessages");
    EXPECT_LT(before, kCount);
    // Nothing after the first kept write is reported as written.
    EXPECT_LT(confirmed.load(), kCount);
    EXPECT_EQ(heard(), std::vector<bool>{true});
    // More writes while full: kept behind the others, no second notice.
    table.addMessage(text(kCount + 1, 1, 7, kSelf, 5000, L"while full"));
    flush();
    ASSERT_TRUE(lctest::pumpUntil([&] { return worker.heldStatements() > 0; }, 10000));
    EXPECT_EQ(heard(), std::vector<bool>{true});

    CYnDbWriteBackMgr::setPageLimit(0);  // space again
    ASSERT_TRUE(lctest::pumpUntil([&] { return worker.heldStatements() == 0 && confirmed.load() == kCount; },
                                  20000));
    EXPECT_EQ(RawDb(userFile(kSelf)).count("ynMessages"), kCount + 1);
    EXPECT_EQ(RawDb(userFile(kSelf)).scalar("select count(distinct msgId) from ynMessages"),
              std::to_string(kCount + 1));
    EXPECT_EQ(heard(), (std::vector<bool>{true, false}));
}

// A per-user file that is damaged is moved aside (kept, owner-only, dated)
// and a fresh one started, which the next sign-in fills; a sound one is
// left alone.
TEST_F(DurableTest, ADamagedUserDatabaseIsMovedAsideAndStartedAfresh)
{
    struct Case
    {
        const char* what;
        std::function<void(const QString& file)> damage;
        bool movedAside;
    };
    const Case cases[] = {
        {"sound", [](const QString&) {}, false},
        {"truncated to half",
         [](const QString& file) {
             QFile f(file);
             ASSERT_TRUE(f.resize(f.size() / 2));
         },
         true},
        {"first 4 KB garbage",
         [](const QString& file) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             QByteArray junk(4096, '\0');
             for (int i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 131 + 7) & 0xff);
             f.write(junk);
         },
         true},
        {"a folder in its place",
         [](const QString& file) {
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_TRUE(QDir().mkpath(file + "/inside"));
         },
         true},
        {"cut to 0 bytes",
         [](const QString& file) {
             QFile f(file);
             ASSERT_TRUE(f.resize(0));
         },
         true},
        {"a sound database without the client's tables",
         [](const QString& file) {
             RawDb db(file.toStdString());
             ASSERT_TRUE(db.ok());
             for (;;) {
                 const std::string name = db.scalar("select name from sqlite_master where type='table'");
                 if (name.empty()) break;
                 ASSERT_TRUE(db.exec("drop table [" + name + "]")) << name;
             }
             ASSERT_TRUE(db.exec("vacuum"));
         },
         true},
    };
    int userId = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++userId;
        signIn(userId);
        CYnDbMessageImpl table;
        for (int i = 1; i <= 200; ++i) table.addMessage(text(i, 1, 7, userId, 1000 + i, std::wstring(300, L'y')));
        flush();
        CYnDbMgr::instance().openUserDbAt(0, L"");  // signed out: the file is closed
        const QString file = QString::fromStdString(userFile(userId));
        const QString folder = QFileInfo(file).absolutePath();
        c.damage(file);
        EXPECT_TRUE(CYnDbMgr::instance().takeMovedAside().empty());

        signIn(userId);
        const std::wstring moved = CYnDbMgr::instance().takeMovedAside();
        EXPECT_TRUE(CYnDbMgr::instance().takeMovedAside().empty()) << "told once";
        const QStringList aside = QDir(folder).entryList({"ynlive.db.damaged-*"}, QDir::AllEntries | QDir::Hidden);
        if (!c.movedAside) {
            EXPECT_TRUE(moved.empty());
            EXPECT_TRUE(aside.isEmpty());
            EXPECT_EQ(RawDb(userFile(userId)).count("ynMessages"), 200);
            continue;
        }
        ASSERT_FALSE(moved.empty());
        ASSERT_EQ(aside.size(), 1) << aside.join(",").toStdString();
        EXPECT_EQ(folder + "/" + aside.front(), QString::fromStdWString(moved));
        EXPECT_TRUE(QRegularExpression("^ynlive\\.db\\.damaged-\\d{8}-\\d{6}$").match(aside.front()).hasMatch());
        struct stat info{};
        ASSERT_EQ(::stat(QString::fromStdWString(moved).toStdString().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, S_ISDIR(info.st_mode) ? 0700u : 0600u);
        // The fresh file: sound, every table there, and it takes messages.
        RawDb fresh(userFile(userId));
        ASSERT_TRUE(fresh.ok());
        EXPECT_EQ(fresh.scalar("pragma quick_check"), "ok");
        EXPECT_TRUE(fresh.hasObject("table", "ynMessages"));
        EXPECT_EQ(fresh.count("ynMessages"), 0);
        table.addMessage(text(1, 1, 7, userId, 1, L"after"));
        flush();
        EXPECT_EQ(RawDb(userFile(userId)).count("ynMessages"), 1);
        // Signing in again finds it sound.
        CYnDbMgr::instance().openUserDbAt(0, L"");
        signIn(userId);
        EXPECT_TRUE(CYnDbMgr::instance().takeMovedAside().empty());
    }
}

namespace {

// The lines this binary logs go to a folder of its own, from the first one
// (a log file once open keeps its folder until the day changes).
QTemporaryDir& logFolder()
{
    static QTemporaryDir dir;
    return dir;
}
const bool kLogPointed =
    GetLogLibrary()->setPath(logFolder().path().toStdWString().c_str(), L"dbtest", nullptr);

QString logText()
{
    EXPECT_TRUE(kLogPointed);
    const QTemporaryDir& dir = logFolder();
    // One file a day, in a folder of the day.
    QStringList files;
    for (QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files << it.next();
    files.sort();
    QString all;
    for (const QString& name : files) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly)) all += QString::fromUtf8(file.readAll());
    }
    return all;
}

}  // namespace

// A data folder that takes no file keeps the worker from the database lock
// for as long as it lasts: the worker keeps what is queued, tries again less
// and less often and says so once, not at every try; readers give up without
// a line each. Once the folder takes files again everything queued is
// written, in order, into an owner-only file.
TEST_F(DurableTest, AFolderThatTakesNoFileForAWhileLosesNothingAndIsToldOnce)
{
    const QString home = m_home.path() + "/";
    struct Case
    {
        const char* what;
        QString folder;                     // the shared database's
        std::function<void()> block, free;  // what keeps it from taking files: put there, taken away
    };
    const QString missing = home + "blocked/db/";
    const QString lockFile = QString::fromStdWString(m_shared) + "ynlive.lock";
    const Case cases[] = {
        {"a file where its folder should be", missing,
         [&] {
             QFile f(home + "blocked");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         [&] {
             ASSERT_TRUE(QFile::remove(home + "blocked"));
             ASSERT_TRUE(QDir().mkpath(missing));
         }},
        {"a folder where its lock file should be", QString::fromStdWString(m_shared),
         [&] {
             QFile::remove(lockFile);
             ASSERT_TRUE(QDir().mkpath(lockFile + "/inside"));
         },
         [&] { ASSERT_TRUE(QDir(lockFile).removeRecursively()); }},
    };
    CYnDbWriteBackMgr& worker = CYnDbWriteBackMgr::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // What the log says from here on: the lines after a mark of this case.
        const QString mark = QStringLiteral("lock outage case: ") + c.what;
        YNLOG_NOTICE("tests\\DurableTest") << mark.toStdString();
        ASSERT_TRUE(lctest::pumpUntil([&] { return logText().contains(mark); }, 10000));
        const auto since = [&] {
            const QString all = logText();
            return all.mid(all.indexOf(mark));
        };
        c.block();
        // As at a start with the folder so: the lock file is opened afresh.
        CYnDbMgr::instance().dbLock().setFile(std::string());
        CYnDbMgr::instance().openShared(c.folder.toStdWString());

        const long long failuresBefore = worker.lockFailures();
        std::atomic<int> written{-1};
        worker.put(CYnDbStatement(L"CREATE TABLE IF NOT EXISTS kept(n INTEGER)"), eYnDbShared);
        for (int i = 1; i <= 100; ++i)
            worker.put(CYnDbStatement(L"INSERT INTO kept(n) VALUES(?)", {i}), eYnDbShared);
        worker.whenWritten(eYnDbShared, [&](bool ok) { written = ok ? 1 : 0; });
        // Kept out for a while: several tries, each further apart.
        ASSERT_TRUE(lctest::pumpUntil([&] { return worker.lockFailures() >= failuresBefore + 6; }, 20000));
        bool read = false;
        for (int i = 0; i < 3; ++i) {
            worker.get(eYnDbShared, CYnDbStatement(L"select 1"), false, [&](IDbRecord*) { read = true; });
        }
        EXPECT_FALSE(read);
        EXPECT_EQ(written.load(), -1);

        c.free();
        ASSERT_TRUE(lctest::pumpUntil([&] { return written.load() != -1; }, 20000));
        EXPECT_EQ(written.load(), 1);
        const std::string file = (c.folder + "ynlive.db").toStdString();
        RawDb db(file);
        ASSERT_TRUE(db.ok());
        EXPECT_EQ(db.count("kept"), 100);
        EXPECT_EQ(db.scalar("select group_concat(n) from (select n from kept order by rowid limit 3)"),
                  "1,2,3");
        struct stat info
        {
        };
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        worker.get(eYnDbShared, CYnDbStatement(L"select 1"), false, [&](IDbRecord*) { read = true; });
        EXPECT_TRUE(read);

        // Told when it began and when it ended; nothing in between.
        ASSERT_TRUE(
            lctest::pumpUntil([&] { return since().contains(QStringLiteral("数据库锁恢复可用")); }, 10000))
            << since().toStdString();
        const int lines = since().count(QStringLiteral("数据库锁"));
        EXPECT_EQ(lines, 2) << since().toStdString();
        QFile::remove(home + "blocked");
        QDir(home + "blocked").removeRecursively();
        CYnDbMgr::instance().openShared(m_shared);
    }
}
