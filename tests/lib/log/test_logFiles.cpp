// Log files: names, size and day rotation, the date sub-folder, restarts,
// and where files go when no path was set.
#include <gtest/gtest.h>
#include <mycpp/myFile.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>

#include "LogTestUtil.h"
#include "logModeLevel.h"

using logtest::localTime;
using logtest::readAll;
using logtest::record;

namespace {

class LogFiles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    std::string path(const char* date, int index, const char* sub = nullptr)
    {
        char name[128];
        std::snprintf(name, sizeof(name), "%s%s/app.%s_%03d.log", sub ? "/" : "", sub ? sub : "", date,
                      index);
        return dir.path().toStdString() + name;
    }
    bool exists(const std::string& p) { return QFileInfo::exists(QString::fromStdString(p)); }
    QStringList entries(const QString& sub = QString())
    {
        return QDir(dir.path() + sub).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    void open(logModeLevelFile& sink)
    {
        ASSERT_TRUE(sink.setPath(logtest::wide(dir.path()).c_str(), L"app", nullptr));
    }

    QTemporaryDir dir;
};

TEST_F(LogFiles, NameCarriesDateAndIndex)
{
    logModeLevelFile sink;
    open(sink);
    EXPECT_EQ(sink.ext(), L"log");
    sink.write(record(0x04, "first", localTime(2018, 7, 4)));
    EXPECT_EQ(entries(), QStringList{"app.2018-07-04_000.log"});
    EXPECT_EQ(readAll(path("2018-07-04", 0)), "2018-07-04 12:00:00 [NOTICE] : first\r\n");

    struct stat st
    {
    };
    ASSERT_EQ(::stat(path("2018-07-04", 0).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogFiles, DateSubFolder)
{
    logModeLevelFile sink;
    open(sink);
    sink.setTimeDir(true);
    sink.write(record(0x04, "in folder", localTime(2018, 7, 4)));
    EXPECT_TRUE(exists(path("2018-07-04", 0, "2018-07-04")));
    EXPECT_EQ(entries(), QStringList{"2018-07-04"});
}

TEST_F(LogFiles, NameAndExtensionGiven)
{
    logModeLevelFile sink;
    ASSERT_TRUE(sink.setPath(logtest::wide(dir.path() + "/").c_str(), L"srv", L"txt"));
    sink.write(record(0x04, "x", localTime(2018, 7, 4)));
    EXPECT_EQ(entries(), QStringList{"srv.2018-07-04_000.txt"});
}

TEST_F(LogFiles, SizeModeRotatesOverTheLimit)
{
    logModeLevelFile sink;
    open(sink);
    const std::string line = "2018-07-04 12:00:00 [NOTICE] : 0123456789\r\n";  // 43 bytes
    sink.setSizeLimit(100);
    const long long t = localTime(2018, 7, 4);
    for (int i = 0; i < 7; ++i) sink.write(record(0x04, "0123456789", t));
    // The check runs before each write: a file takes lines until it holds
    // more than the limit, so it passes the limit by up to one line.
    EXPECT_EQ(readAll(path("2018-07-04", 0)).size(), 3 * line.size());
    EXPECT_EQ(readAll(path("2018-07-04", 1)).size(), 3 * line.size());
    EXPECT_EQ(readAll(path("2018-07-04", 2)).size(), 1 * line.size());
    EXPECT_EQ(sink.index(), 2);
}

TEST_F(LogFiles, SizeModeIgnoresTheDayUntilTheLimit)
{
    logModeLevelFile sink;
    open(sink);
    sink.setSizeLimit(100);
    const long long day1 = localTime(2018, 7, 4, 23, 59, 59);
    const long long day2 = localTime(2018, 7, 5, 0, 0, 0);
    for (int i = 0; i < 6; ++i) sink.write(record(0x04, "0123456789", day1));  // _000 and _001 full
    // _001 is over the limit: the new file carries the new date and the next index.
    sink.write(record(0x04, "after midnight", day2));
    EXPECT_TRUE(exists(path("2018-07-04", 0)));
    EXPECT_TRUE(exists(path("2018-07-04", 1)));
    EXPECT_TRUE(exists(path("2018-07-05", 2)));
    EXPECT_FALSE(exists(path("2018-07-05", 0)));

    // Below the limit a new day writes on in the same file.
    logModeLevelFile other;
    QTemporaryDir second;
    ASSERT_TRUE(other.setPath(logtest::wide(second.path()).c_str(), L"app", nullptr));
    other.write(record(0x04, "a", day1));
    other.write(record(0x04, "b", day2));
    EXPECT_EQ(QDir(second.path()).entryList(QDir::Files), QStringList{"app.2018-07-04_000.log"});
}

TEST_F(LogFiles, DayModeStartsIndexZeroAtMidnight)
{
    logModeLevelFile sink;
    open(sink);
    sink.setSizeMode(0);
    sink.setSizeLimit(10);  // no part in day mode
    sink.write(record(0x04, "late", localTime(2018, 7, 4, 23, 59, 59)));
    sink.write(record(0x04, "later", localTime(2018, 7, 4, 23, 59, 59)));
    sink.write(record(0x04, "early", localTime(2018, 7, 5, 0, 0, 0)));
    EXPECT_EQ(logtest::countLines(readAll(path("2018-07-04", 0))), 2);
    EXPECT_EQ(readAll(path("2018-07-05", 0)), "2018-07-05 00:00:00 [NOTICE] : early\r\n");
    EXPECT_EQ(entries().size(), 2);
}

TEST_F(LogFiles, RestartOnTheSameDayAppendsToIndexZero)
{
    const long long t = localTime(2018, 7, 4);
    {
        logModeLevelFile sink;
        open(sink);
        sink.setSizeLimit(50);
        sink.write(record(0x04, "0123456789", t));
        sink.write(record(0x04, "0123456789", t));  // _000 is now over the limit
    }
    logModeLevelFile restarted;
    open(restarted);
    restarted.setSizeLimit(50);
    restarted.write(record(0x04, "again", t));
    // Appended to _000, counted from 0 although the file is over the limit.
    EXPECT_EQ(logtest::countLines(readAll(path("2018-07-04", 0))), 3);
    EXPECT_EQ(restarted.bytes(), 38);
    EXPECT_FALSE(exists(path("2018-07-04", 1)));
}

TEST_F(LogFiles, FilteredRecordsOpenNoFile)
{
    logModeLevelFile sink;
    open(sink);
    sink.write(record(0x02, "info is not in 0x6C", localTime(2018, 7, 4)));
    EXPECT_TRUE(entries().isEmpty());
    sink.setFilter(0, 12);
    sink.write(record(0x40, "nothing passes mask 0", localTime(2018, 7, 4)));
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(LogFiles, NewPathTakesEffectAtNextFile)
{
    logModeLevelFile sink;
    open(sink);
    sink.setSizeLimit(50);
    const long long t = localTime(2018, 7, 4);
    sink.write(record(0x04, "0123456789", t));
    QTemporaryDir moved;
    ASSERT_TRUE(sink.setPath(logtest::wide(moved.path()).c_str(), L"app", nullptr));
    sink.write(record(0x04, "0123456789", t));  // still the open file
    sink.write(record(0x04, "0123456789", t));  // rotation: the new folder
    EXPECT_EQ(logtest::countLines(readAll(path("2018-07-04", 0))), 2);
    EXPECT_TRUE(QFileInfo::exists(moved.path() + "/app.2018-07-04_001.log"));
}

TEST_F(LogFiles, UnopenableFileIsReportedAndRetried)
{
    logModeLevelFile sink;
    open(sink);
    // A folder where the file should be: it cannot be opened.
    ASSERT_TRUE(QDir(dir.path()).mkpath("app.2018-07-04_000.log"));
    testing::internal::CaptureStderr();
    sink.write(record(0x04, "lost", localTime(2018, 7, 4)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "open file false!\n");
    ASSERT_TRUE(QDir(dir.path()).rmdir("app.2018-07-04_000.log"));
    // Within the second of the failure the file is not tried again.
    sink.write(record(0x04, "lost too", localTime(2018, 7, 4)));
    EXPECT_EQ(1, sink.opens());
    sink.write(record(0x04, "kept", localTime(2018, 7, 4, 12, 0, 1)));
    EXPECT_EQ(readAll(path("2018-07-04", 0)),
              "2018-07-04 12:00:01 [WARN] : 2 log lines lost: the log file could not be written\r\n"
              "2018-07-04 12:00:01 [NOTICE] : kept\r\n");
}

// A full disk: the file is opened at most once a second (by the records'
// clock) instead of once a line, the lines lost are counted, and once the
// file can be written again the count is noted there.
TEST_F(LogFiles, FullDiskBacksOffAndCountsWhatWasLost)
{
    logModeLevelFile sink;
    open(sink);
    ASSERT_TRUE(QFile::link("/dev/full", QString::fromStdString(path("2018-07-04", 0))));
    testing::internal::CaptureStderr();
    const long long t = localTime(2018, 7, 4);
    for (int i = 0; i < 1000; ++i) sink.write(record(0x04, "line " + std::to_string(i), t));
    EXPECT_EQ(1, sink.opens());
    EXPECT_EQ(1000, sink.dropped());
    for (int i = 0; i < 1000; ++i) sink.write(record(0x04, "later", t + 1));
    EXPECT_EQ(2, sink.opens());
    testing::internal::GetCapturedStderr();

    ASSERT_TRUE(QFile::remove(QString::fromStdString(path("2018-07-04", 0))));
    sink.write(record(0x04, "back", t + 2));
    EXPECT_EQ(3, sink.opens());
    EXPECT_EQ(0, sink.dropped());
    EXPECT_EQ(readAll(path("2018-07-04", 0)),
              "2018-07-04 12:00:02 [WARN] : 2000 log lines lost: the log file could not be written\r\n"
              "2018-07-04 12:00:02 [NOTICE] : back\r\n");
}

// A line cut short by a failing write is ended before the next line, so no
// two lines run into one.
TEST_F(LogFiles, PartlyWrittenLineIsEndedBeforeTheNext)
{
    logModeLevelFile sink;
    open(sink);
    const long long t = localTime(2018, 7, 4);
    sink.write(record(0x04, "first", t));
    const std::string file = path("2018-07-04", 0);
    const std::string first = "2018-07-04 12:00:00 [NOTICE] : first\r\n";
    ASSERT_EQ(readAll(file), first);

    // The file may grow by 12 bytes only: the next line is cut there.
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(0, sigaction(SIGXFSZ, &ignore, &old));
    rlimit limit{}, saved{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    limit = saved;
    limit.rlim_cur = first.size() + 12;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    sink.write(record(0x04, "second", t));
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &saved));
    sigaction(SIGXFSZ, &old, nullptr);

    sink.write(record(0x04, "third", t + 1));
    EXPECT_EQ(readAll(file),
              first + "2018-07-04 1\r\n" +
                  "2018-07-04 12:00:01 [WARN] : 1 log lines lost: the log file could not be written\r\n"
                  "2018-07-04 12:00:01 [NOTICE] : third\r\n");
}

TEST_F(LogFiles, SetPathResolvesFolders)
{
    logModeLevelFile sink;
    EXPECT_FALSE(sink.setPath(nullptr, nullptr, nullptr));
    EXPECT_FALSE(sink.isPathSet());

    // An existing folder is kept as given; the name defaults to the program's.
    ASSERT_TRUE(sink.setPath(logtest::wide(dir.path()).c_str(), nullptr, nullptr));
    EXPECT_EQ(sink.dir(), logtest::wide(dir.path()));
    EXPECT_EQ(sink.name(), L"test_lib_log");
    EXPECT_EQ(sink.ext(), L"log");

    // A missing absolute folder is created (one level); two missing levels fail.
    const QString fresh = dir.path() + "/fresh";
    ASSERT_TRUE(sink.setPath(logtest::wide(fresh).c_str(), L"app", nullptr));
    EXPECT_TRUE(QFileInfo(fresh).isDir());
    EXPECT_FALSE(sink.setPath(logtest::wide(dir.path() + "/a/b").c_str(), L"x", nullptr));
    EXPECT_EQ(sink.dir(), logtest::wide(fresh));
    EXPECT_EQ(sink.name(), L"app");
}

TEST_F(LogFiles, WithoutPathTheFolderLogBesideTheProgram)
{
    const std::wstring beside = mycpp::myFile::getAbsCurrentPath() + L"/log";
    const QString folder = QString::fromStdWString(beside);
    const bool existed = QFileInfo(folder).isDir();
    logModeLevelFile sink;
    const long long t = localTime(2001, 2, 3);
    sink.write(record(0x04, "no path", t));
    EXPECT_TRUE(sink.isPathSet());
    EXPECT_EQ(sink.dir(), beside);
    const QString file = folder + "/test_lib_log.2001-02-03_000.log";
    EXPECT_TRUE(QFileInfo::exists(file));
    sink.close();
    QFile::remove(file);
    if (!existed) QDir().rmdir(folder);
}

}  // namespace
