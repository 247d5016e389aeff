// Where this computer's copy of the conversations may lack messages: the gap
// file beside the user's database (what it takes from the file whatever is
// in its place, and when a gap is closed), and what counts as an answer of
// the history request.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <thread>

#include "ImSio.h"
#include "ImTestKit.h"
#include "SanitizerSlowdown.h"
#include "YnImHistory.h"
#include "YnImIoImpl.h"
#include "YnImRecords.h"
#include "YnLog.h"

namespace {

// The lines this binary logs go to a folder of its own, from the first one
// (a log file once open keeps its folder until the day changes).
QTemporaryDir& logFolder()
{
    static QTemporaryDir dir;
    return dir;
}
const bool kLogPointed =
    GetLogLibrary()->setPath(logFolder().path().toStdWString().c_str(), L"historytest", nullptr);

QString logText()
{
    QString text;
    QDirIterator it(logFolder().path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) text += QString::fromUtf8(lctest::readFile(it.next()));
    return text;
}

std::wstring folderOf(const QTemporaryDir& dir)
{
    return (dir.path() + "/").toStdWString();
}

QString gapFile(const QTemporaryDir& dir)
{
    return dir.path() + "/ynlive.history";
}

// Runs open() on a thread of its own: a file that holds it up fails the
// test, and the binary ends (the thread cannot be taken back).
void openWithin(CYnImHistoryGaps& gaps, const std::wstring& folder, bool rebuilt, long long now)
{
    auto done = std::async(std::launch::async, [&] { gaps.open(folder, rebuilt, now); });
    if (done.wait_for(std::chrono::milliseconds(lctest::scaledMs(10000))) != std::future_status::ready) {
        std::cerr << "the gap file's reading did not end: the test binary ends here" << std::endl;
        std::_Exit(1);
    }
}

}  // namespace

// Whatever is in the gap file's place, the sign-in reads at most a bounded
// regular file: a FIFO, a link (to a device, to a file) or a folder is
// ignored with a log line, and the session is marked in a regular file of
// its own that then takes the place.
TEST(ImHistoryGaps, OnlyABoundedRegularFileIsRead)
{
    ASSERT_TRUE(kLogPointed);
    const struct
    {
        const char* what;
        std::function<void(const QString& file, const QString& beside)> place;
        const char* logged;  // empty: nothing
        bool readAsAGap;     // its "since" line is taken
    } cases[] = {
        {"a FIFO",
         [](const QString& file, const QString&) { ASSERT_EQ(::mkfifo(QFile::encodeName(file), 0600), 0); },
         "ignored, not a regular file", false},
        {"a link to /dev/zero",
         [](const QString& file, const QString&) { ASSERT_TRUE(QFile::link("/dev/zero", file)); },
         "ignored, a link and not a file", false},
        {"a link to a file with a gap",
         [](const QString& file, const QString& beside) {
             ASSERT_TRUE(lctest::writeFile(beside, "since 1000\n"));
             ASSERT_TRUE(QFile::link(beside, file));
         },
         "ignored, a link and not a file", false},
        {"a folder", [](const QString& file, const QString&) { ASSERT_TRUE(QDir().mkpath(file)); },
         "ignored, not a regular file", false},
        {"a file larger than a megabyte",
         [](const QString& file, const QString&) {
             ASSERT_TRUE(lctest::writeFile(file, "since 1000\n" + QByteArray(2 * 1024 * 1024, '#')));
         },
         "ignored, larger than", false},
        {"a file of its own",
         [](const QString& file, const QString&) { ASSERT_TRUE(lctest::writeFile(file, "since 1000\n")); },
         "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        c.place(gapFile(dir), dir.path() + "/elsewhere");
        const QString before = logText();

        CYnImHistoryGaps gaps;
        openWithin(gaps, folderOf(dir), false, 5000);
        long long since = -1;
        EXPECT_EQ(gaps.needs(false, 7, &since), c.readAsAGap);
        if (c.readAsAGap) {
            EXPECT_EQ(since, 1000);
        }
        if (*c.logged) {
            EXPECT_TRUE(lctest::pumpUntil([&] { return logText().mid(before.size()).contains(c.logged); }))
                << logText().mid(before.size()).toStdString();
        }
        // Where a folder is, nothing can be put; anywhere else this session
        // is marked in a regular owner-only file.
        if (QFileInfo(gapFile(dir)).isDir()) continue;
        struct stat info
        {
        };
        ASSERT_EQ(::lstat(QFile::encodeName(gapFile(dir)), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_TRUE(lctest::readFile(gapFile(dir)).startsWith("open 5000\n"));
        if (QFileInfo::exists(dir.path() + "/elsewhere")) {
            EXPECT_EQ(lctest::readFile(dir.path() + "/elsewhere"), "since 1000\n")
                << "a link's target is left alone";
        }
    }
}

// The file is written beside itself ("ynlive.history.new") and then put in
// its place. Whatever is left at that name, the file that results is a new
// regular owner-only file with the text: a link is not followed (its target,
// or where it points to, is left alone), a FIFO is not opened (nothing waits
// for a reader), and a folder that cannot be removed is written around.
TEST(ImHistoryGaps, TheFileIsWrittenAsANewFileWhateverIsAtItsTemporaryName)
{
    const struct
    {
        const char* what;
        std::function<void(const QString& temporary, const QString& elsewhere)> place;
        std::function<void(const QString& temporary, const QString& elsewhere)> leftAlone;
    } cases[] = {
        {"a link to a file elsewhere",
         [](const QString& temporary, const QString& elsewhere) {
             ASSERT_TRUE(lctest::writeFile(elsewhere, "theirs\n"));
             ASSERT_EQ(::chmod(QFile::encodeName(elsewhere), 0644), 0);
             ASSERT_TRUE(QFile::link(elsewhere, temporary));
         },
         [](const QString&, const QString& elsewhere) {
             EXPECT_EQ(lctest::readFile(elsewhere), "theirs\n");
             struct stat info
             {
             };
             ASSERT_EQ(::stat(QFile::encodeName(elsewhere), &info), 0);
             EXPECT_EQ(info.st_mode & 0777, 0644u);
         }},
        {"a link to nothing yet",
         [](const QString& temporary, const QString& elsewhere) {
             ASSERT_TRUE(QFile::link(elsewhere, temporary));
         },
         [](const QString&, const QString& elsewhere) {
             EXPECT_FALSE(QFileInfo::exists(elsewhere)) << "nothing made where the link points";
         }},
        {"a FIFO",
         [](const QString& temporary, const QString&) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(temporary), 0600), 0);
         },
         [](const QString&, const QString&) {}},
        {"a folder with a file in it",
         [](const QString& temporary, const QString&) {
             ASSERT_TRUE(QDir().mkpath(temporary));
             ASSERT_TRUE(lctest::writeFile(temporary + "/x", "x"));
         },
         [](const QString& temporary, const QString&) {
             EXPECT_EQ(lctest::readFile(temporary + "/x"), "x");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString temporary = gapFile(dir) + ".new", elsewhere = dir.path() + "/elsewhere";
        ASSERT_TRUE(lctest::writeFile(gapFile(dir), "since 1000\n"));
        c.place(temporary, elsewhere);

        CYnImHistoryGaps gaps;
        openWithin(gaps, folderOf(dir), false, 5000);
        gaps.fetched(false, 7);  // and written once more
        struct stat info
        {
        };
        ASSERT_EQ(::lstat(QFile::encodeName(gapFile(dir)), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(lctest::readFile(gapFile(dir)), "open 5000\nsince 1000\nfetched P7\n");
        c.leftAlone(temporary, elsewhere);
        // Nothing of the writes is left beside it.
        QStringList left = QDir(dir.path()).entryList({"ynlive.history.*"}, QDir::AllEntries | QDir::System);
        if (QFileInfo(temporary).isDir()) left.removeAll("ynlive.history.new");
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();

        // A clean end is written too, and the next session reads it.
        gaps.closeClean();
        EXPECT_EQ(lctest::readFile(gapFile(dir)), "since 1000\nfetched P7\n");
        CYnImHistoryGaps next;
        openWithin(next, folderOf(dir), false, 6000);
        EXPECT_FALSE(next.needs(false, 7, nullptr));
        EXPECT_TRUE(next.needs(false, 8, nullptr));
    }
}

// A gap (a database started afresh, a session that ended unclean) is closed
// once every conversation has been fetched; until then the file names those
// fetched. A list not known yet closes nothing.
TEST(ImHistoryGaps, AGapIsClosedOnceEveryConversationHasBeenFetched)
{
    using C = CYnImHistoryGaps::Conversation;
    const std::vector<C> every{{false, 7}, {false, 8}, {true, 301}};
    const struct
    {
        const char* what;
        const char* before;  // the file from the last session
        bool rebuilt;
    } cases[] = {
        {"database started afresh", "", true},
        {"a session that ended unclean", "open 5000\n", false},
        {"a gap left from an earlier session", "since 1000\nfetched P9\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        if (*c.before) ASSERT_TRUE(lctest::writeFile(gapFile(dir), c.before));
        CYnImHistoryGaps gaps;
        gaps.open(folderOf(dir), c.rebuilt, 9000);
        for (const C& conversation : every) {
            EXPECT_TRUE(gaps.needs(conversation.first, conversation.second, nullptr));
        }

        EXPECT_FALSE(gaps.fetched(false, 7, every));
        EXPECT_FALSE(gaps.fetched(false, 8, {})) << "the lists are not all in";
        EXPECT_TRUE(lctest::readFile(gapFile(dir)).contains("fetched P8\n"));
        EXPECT_FALSE(gaps.needs(false, 8, nullptr));
        EXPECT_TRUE(gaps.needs(true, 301, nullptr));
        EXPECT_TRUE(gaps.fetched(true, 301, every));
        // Closed: nothing is missing any more, and the file says so.
        for (const C& conversation : every) {
            EXPECT_FALSE(gaps.needs(conversation.first, conversation.second, nullptr));
        }
        EXPECT_FALSE(gaps.needs(false, 99, nullptr)) << "a conversation not listed is not fetched either";
        EXPECT_EQ(lctest::readFile(gapFile(dir)), "open 9000\n");
        gaps.closeClean();
        EXPECT_EQ(lctest::readFile(gapFile(dir)), "");
        gaps.reset();

        // The next session finds nothing missing.
        CYnImHistoryGaps next;
        next.open(folderOf(dir), false, 9100);
        EXPECT_FALSE(next.needs(false, 7, nullptr));
        EXPECT_FALSE(next.fetched(false, 7, every));
        EXPECT_EQ(lctest::readFile(gapFile(dir)), "open 9100\n");
    }
}

// Only status 0 with a list of messages is a page (an empty list: the end
// of the history); anything else is a failure, asked again later, not an
// empty history.
TEST(ImHistoryAnswer, OnlyAStatusZeroWithAListIsAPage)
{
    const struct
    {
        const char* args;
        bool ok;
        int elements;
    } cases[] = {
        {"[]", false, 0},
        {"[\"x\"]", false, 0},
        {"[null]", false, 0},
        {"[{\"status\":0,\"data\":\"x\"}]", false, 0},
        {"[{\"status\":0,\"data\":{}}]", false, 0},
        {"[{\"status\":0,\"data\":null}]", false, 0},
        {"[{\"status\":0}]", false, 0},
        {"[{\"data\":[]}]", false, 0},
        {"[{\"status\":1,\"messages\":\"用户不存在\",\"data\":[]}]", false, 0},
        {"[[]]", false, 0},
        {"[{\"status\":0,\"data\":[]}]", true, 0},
        {"[{\"status\":0,\"messages\":\"\",\"data\":[{\"id\":41,\"type\":\"T\",\"date\":100,"
         "\"session\":{\"sid\":10002,\"rid\":10001,\"type\":\"P\"},\"content\":{\"text\":\"hi\"}},"
         "{\"id\":40,\"type\":\"T\",\"date\":90,\"session\":{\"sid\":10001,\"rid\":10002,\"type\":\"P\"},"
         "\"content\":{\"text\":\"yo\"}}]}]",
         true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CYnImIoImpl::HistoryPage page = CYnImIoImpl::readHistoryAck(imtest::ack(c.args));
        EXPECT_EQ(page.ok, c.ok);
        EXPECT_EQ(page.elements, c.elements);
        if (c.elements == 2) {
            EXPECT_EQ(page.lastId, 40);
            ASSERT_EQ(page.items.size(), 2u);
            auto first = std::dynamic_pointer_cast<_YnImIoMessageText>(page.items[0]);
            ASSERT_TRUE(first);
            EXPECT_EQ(first->text, L"hi");
        }
    }
}
