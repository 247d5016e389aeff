// The client's log set-up: dump file naming per account, private files,
// secrets never written in the clear, and the socket.io log hand-over.
#include <YnLogW.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>

#include "TestEnv.h"
#include "YnCfg.h"
#include "YnLogCfg.h"

namespace {

// Every fixture case works in a temporary home, so real log files are neither read nor changed.
// Switches go into config.ini first, a CYnCfg is built from it, and a CYnLogCfg is built on that.
// The tests then open a dump for an account, write records, close it and read the files back from
// disk. The last two cases form a pair: the parent starts this binary again and the child writes
// to its redirected streams.
class LogCfg : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    QString allUsers() const { return home.documents() + "/LiveClass File/All Users/"; }
    QString dataFolder() const { return allUsers() + "log/data/"; }
    // Has to run before the CYnCfg is built in a test. A failed ASSERT here returns only from this
    // helper, but it still marks the test as failed.
    void setKeys(const QByteArray& body)
    {
        ASSERT_TRUE(lctest::writeFile(allUsers() + "config.ini", "[liveclass]\n" + body));
    }
    // Returns only the permission bits. A file that can't be read by stat gives 0, so comparing
    // with 0600 also proves that the file exists.
    static unsigned modeOf(const QString& path)
    {
        struct stat st;
        return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }

    lctest::TempHome home;
};

}  // namespace

TEST_F(LogCfg, LogFolderIsHandedToTheLogLibrary)
{
    CYnCfg cfg;
    CYnLogCfg log(cfg);
    EXPECT_EQ(QString::fromStdWString(log.getLogFolder()), allUsers() + "log/");
    EXPECT_TRUE(QDir(allUsers() + "log").exists());
    const QString dir = QString::fromWCharArray(GetLogLibrary()->getDir());
    // cleanPath drops a trailing slash, so the two spellings of the folder compare equal.
    EXPECT_EQ(QDir::cleanPath(dir), QDir::cleanPath(allUsers() + "log"));
}

TEST_F(LogCfg, DumpIndexIsTheFirstFreeOne)
{
    CYnCfg cfg;
    CYnLogCfg log(cfg);
    QDir().mkpath(dataFolder());
    // Numbers 1 to 3 are taken, so with a limit of 5 the next dump must get number 4.
    for (int n = 1; n <= 3; ++n) lctest::writeFile(dataFolder() + QString("alice %1.txt").arg(n), "old");
    log.openDataDump(L"alice", 5);
    EXPECT_EQ(QString::fromStdWString(log.getDumpPath()), dataFolder() + "alice 4.txt");
    EXPECT_EQ(QString::fromStdWString(log.getSioLogPath()), dataFolder() + "alice 4.log");
    EXPECT_TRUE(QFile::exists(dataFolder() + "alice 4.txt"));

    log.openDataDump(L"alice", 5);  // now 5
    log.openDataDump(L"alice", 5);  // all taken: number 1, truncated
    EXPECT_EQ(QString::fromStdWString(log.getDumpPath()), dataFolder() + "alice 1.txt");
    // The file held "old" before, so empty content shows that reuse truncates it.
    EXPECT_EQ(lctest::readFile(dataFolder() + "alice 1.txt"), QByteArray());

    // A limit of 0 still yields number 1, and the second call reuses that file because no higher
    // number is allowed.
    log.openDataDump(L"bob", 0);
    EXPECT_EQ(QString::fromStdWString(log.getDumpPath()), dataFolder() + "bob 1.txt");
    log.openDataDump(L"bob", 0);
    EXPECT_EQ(QString::fromStdWString(log.getDumpPath()), dataFolder() + "bob 1.txt");
}

TEST_F(LogCfg, WithoutTestLoggingTheDumpStaysEmpty)
{
    CYnCfg cfg;
    CYnLogCfg log(cfg);
    EXPECT_FALSE(log.isLogTest());
    log.openDataDump(L"carol", 5);
    log.writeData(L"title", "request", "reply");
    log.closeDataDump();
    // Opening creates the file even with the switch off; only the record itself is held back.
    EXPECT_TRUE(QFile::exists(dataFolder() + "carol 1.txt"));
    EXPECT_EQ(lctest::readFile(dataFolder() + "carol 1.txt"), QByteArray());
}

TEST_F(LogCfg, RecordsAreWholeRedactedAndPrivate)
{
    setKeys("is_log_test=1\n");
    CYnCfg cfg;
    CYnLogCfg log(cfg);
    EXPECT_TRUE(log.isLogTest());
    log.writeData(L"before open", "x", "y");  // no dump yet: nothing, no crash
    log.openDataDump(L"dave", 5);
    // The secrets sit in both a query string and a JSON reply. "signature" must survive because
    // keys are matched whole, not by their beginning.
    log.writeData(
        L"登录", "username=dave&password=hunter2&sign=abc",
        "{\"status\":0,\"data\":{\"sign\":\"SESSION123\",\"qcloudSign\":\"QC456\",\"signature\":\"hi\"}}");
    log.writeData(L"empty", "", "");
    log.closeDataDump();
    const QString path = dataFolder() + "dave 1.txt";
    const QByteArray text = lctest::readFile(path);
    // A record is two newlines, the title, two newlines, the request, one newline and the reply.
    // With both texts empty, the second record therefore ends in three newlines.
    EXPECT_EQ(
        text,
        QByteArray("\n\n登录\n\nusername=dave&password=***&sign=***\n"
                   "{\"status\":0,\"data\":{\"sign\":\"***\",\"qcloudSign\":\"***\",\"signature\":\"hi\"}}"
                   "\n\nempty\n\n\n"));
    EXPECT_FALSE(text.contains("hunter2"));
    EXPECT_FALSE(text.contains("SESSION123"));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(dataFolder() + "dave 1.log"), 0600u);
}

TEST_F(LogCfg, AccountNamesCannotLeaveTheDataFolder)
{
    CYnCfg cfg;
    CYnLogCfg log(cfg);
    // Taken literally from log/data/, this name would climb two levels and land beside the log
    // folder, which is the place the last check looks at.
    log.openDataDump(L"../../evil/name", 5);
    const QFileInfo dump(QString::fromStdWString(log.getDumpPath()));
    EXPECT_EQ(dump.absolutePath() + "/", dataFolder());
    EXPECT_TRUE(dump.exists());
    EXPECT_FALSE(QDir(allUsers() + "log/evil").exists());
    EXPECT_FALSE(QFile::exists(allUsers() + "evil"));
}

TEST_F(LogCfg, SocketIoLogFollowsTheSwitchAndTheAccount)
{
    std::vector<std::pair<bool, std::wstring>> calls;
    // The hook is static and holds a reference to the local vector, so it is replaced by an empty
    // one before the vector goes away.
    CYnLogCfg::setSioLogHook([&](bool on, const std::wstring& path) { calls.push_back({on, path}); });
    {
        CYnCfg cfg;
        CYnLogCfg log(cfg);
        ASSERT_EQ(calls.size(), 1u);  // construction passes the switch
        EXPECT_FALSE(calls[0].first);
        EXPECT_TRUE(calls[0].second.empty());
        log.openDataDump(L"erin", 5);
        // Construction, opening a dump and changing the switch each add exactly one call, so the
        // sizes run 1, 2, 3.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(QString::fromStdWString(calls[1].second), dataFolder() + "erin 1.log");
        log.setLogTest(true);
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_TRUE(calls[2].first);
    }
    CYnLogCfg::setSioLogHook(CYnLogCfg::SioLogHook());
}

// With is_debug_file the process's standard output and error go to a private
// "debug.log" in the log folder. That changes the whole process, so it runs
// in a child: this same binary, filtered to the child case below.
TEST_F(LogCfg, DebugFileTakesStandardOutputAndError)
{
    setKeys("is_debug_file=1\n");
    // The link gives the full path of the running binary, whatever the working directory is.
    const QString self = QFileInfo("/proc/self/exe").symLinkTarget();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_BASE_DEBUG_FILE_CHILD", "1");
    child.setProcessEnvironment(env);  // HOME is already the temporary one
    // The filter matches only the LogCfgChild suite, so the child can't start this parent case
    // again.
    child.start(self, {"--gtest_filter=LogCfgChild.*"});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0);
    const QString debugLog = allUsers() + "log/debug.log";
    const QByteArray text = lctest::readFile(debugLog);
    EXPECT_TRUE(text.contains("to stdout")) << text.constData();
    EXPECT_TRUE(text.contains("to stderr"));
    EXPECT_EQ(modeOf(debugLog), 0600u);
    EXPECT_FALSE(QFile::exists(allUsers() + "log/data/debug.log"));
}

TEST(LogCfgChild, WritesThroughRedirectedStreams)
{
    // In an ordinary full run the variable is not set and the case skips itself, which keeps the
    // main test process's output where it was.
    if (qgetenv("LC_BASE_DEBUG_FILE_CHILD") != "1")
        GTEST_SKIP() << "runs only as the child of DebugFileTakesStandardOutputAndError";
    CYnCfg cfg;
    CYnLogCfg log(cfg);
    std::printf("to stdout\n");
    // Standard output is block buffered when it goes to a file, so the flush writes this line out
    // before the one to standard error.
    std::fflush(stdout);
    std::fprintf(stderr, "to stderr\n");
}
