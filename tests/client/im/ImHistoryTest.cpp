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

// A gap (a database started afresh, a session that ended unclean) stays for
// each conversation until that one has been fetched, across sessions; the
// file names those fetched. Fetching every friend and troop ends nothing for
// a conversation that is none of them (somebody met in a live room).
TEST(ImHistoryGaps, EachConversationKeepsItsGapUntilItIsFetched)
{
    const std::vector<std::pair<bool, int>> listed{{false, 7}, {false, 8}, {true, 301}};
    const int stranger = 99;
    const struct
    {
        const char* what;
        const char* before;  // the file from the last session
        bool rebuilt;
        const char* kept;  // what the file says is missing
    } cases[] = {
        {"database started afresh", "", true, "all 1\n"},
        {"a session that ended unclean", "open 5000\n", false, "since 4400\n"},
        {"a gap left from an earlier session", "since 1000\nfetched P9\n", false, "since 1000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        if (*c.before) ASSERT_TRUE(lctest::writeFile(gapFile(dir), c.before));
        {
            CYnImHistoryGaps gaps;
            gaps.open(folderOf(dir), c.rebuilt, 9000);
            for (const auto& conversation : listed) {
                EXPECT_TRUE(gaps.needs(conversation.first, conversation.second, nullptr));
            }
            for (const auto& conversation : listed) gaps.fetched(conversation.first, conversation.second);
            for (const auto& conversation : listed) {
                EXPECT_FALSE(gaps.needs(conversation.first, conversation.second, nullptr));
            }
            EXPECT_TRUE(gaps.needs(false, stranger, nullptr)) << "every friend and troop fetched";
            const QByteArray file = lctest::readFile(gapFile(dir));
            EXPECT_TRUE(file.startsWith(QByteArray("open 9000\n") + c.kept)) << file.toStdString();
            EXPECT_TRUE(file.contains("fetched P7\nfetched P8\n")) << file.toStdString();
            EXPECT_TRUE(file.contains("fetched G301\n")) << file.toStdString();
            gaps.closeClean();
            EXPECT_FALSE(lctest::readFile(gapFile(dir)).contains("open ")) << "a clean end";
            gaps.reset();
        }
        // The next session: the stranger's conversation is still to be
        // fetched, the others are not; once it is, neither is it.
        CYnImHistoryGaps next;
        next.open(folderOf(dir), false, 9100);
        EXPECT_FALSE(next.needs(false, 7, nullptr));
        EXPECT_FALSE(next.needs(true, 301, nullptr));
        long long since = -1;
        EXPECT_TRUE(next.needs(false, stranger, &since));
        EXPECT_EQ(since, c.rebuilt ? 0 : QByteArray(c.kept).mid(6).trimmed().toLongLong());
        next.fetched(false, stranger);
        EXPECT_FALSE(next.needs(false, stranger, nullptr));
        EXPECT_TRUE(lctest::readFile(gapFile(dir)).contains("fetched P99\n"));
    }
}

// Nothing missing: the file keeps only this session's mark, whatever is
// fetched.
TEST(ImHistoryGaps, WithoutAGapNothingIsToBeFetched)
{
    QTemporaryDir dir;
    CYnImHistoryGaps gaps;
    gaps.open(folderOf(dir), false, 9000);
    EXPECT_FALSE(gaps.needs(false, 7, nullptr));
    gaps.fetched(false, 7);
    EXPECT_EQ(lctest::readFile(gapFile(dir)), "open 9000\n");
    gaps.closeClean();
    EXPECT_EQ(lctest::readFile(gapFile(dir)), "");
}

// What a fetch that stopped at its bound left with the service stays
// askable across sessions and new gaps, goes down page by page as it is
// fetched, and ends at the conversation's beginning; a page answered for a
// mark that has moved since changes nothing.
TEST(ImHistoryGaps, WhatABoundedFetchLeftStaysAskableUntilTheBeginning)
{
    using Older = CYnImHistoryGaps::Older;
    QTemporaryDir dir;
    auto olderOf = [](const CYnImHistoryGaps& gaps, bool isTroop, int id) {
        Older older{-1, -1};
        return gaps.older(isTroop, id, &older) ? std::make_pair(older.before, older.floor)
                                               : std::make_pair(-1, -1LL);
    };
    auto session = [&](bool rebuilt, long long now) {
        auto gaps = std::make_unique<CYnImHistoryGaps>();
        gaps->open(folderOf(dir), rebuilt, now);
        return gaps;
    };
    auto gaps = session(true, 9000);
    EXPECT_FALSE(gaps->older(false, 7, nullptr));
    gaps->addOlder(false, 7, Older{500, 0});
    gaps->addOlder(true, 301, Older{60, 1000});
    EXPECT_TRUE(lctest::readFile(gapFile(dir)).contains("older P7 500 0\n"));

    // Kept by a clean end, a kill, and a gap that grows.
    gaps->closeClean();
    gaps = session(false, 9100);
    EXPECT_EQ(olderOf(*gaps, false, 7), std::make_pair(500, 0LL));
    gaps = session(false, 9200);  // the last one was not closed
    gaps = session(true, 9300);
    EXPECT_EQ(olderOf(*gaps, false, 7), std::make_pair(500, 0LL));
    EXPECT_EQ(olderOf(*gaps, true, 301), std::make_pair(60, 1000LL));

    // A second bounded fetch: both stretches, from the newer mark to the
    // lower floor.
    gaps->addOlder(false, 7, Older{800, 1000});
    EXPECT_EQ(olderOf(*gaps, false, 7), std::make_pair(800, 0LL));
    const struct
    {
        const char* what;
        Older from;
        int next;
        std::pair<int, long long> after;
    } steps[] = {
        {"a page for a mark that moved", Older{500, 0}, 300, {800, 0}},
        {"a page for another floor", Older{800, 1000}, 300, {800, 0}},
        {"a page", Older{800, 0}, 600, {600, 0}},
        {"a page", Older{600, 0}, 400, {400, 0}},
        {"a page that does not go further back", Older{400, 0}, 400, {-1, -1}},
        {"after the end", Older{400, 0}, 200, {-1, -1}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        gaps->olderFetched(false, 7, step.from, step.next);
        EXPECT_EQ(olderOf(*gaps, false, 7), step.after);
    }
    gaps->dropOlder(true, 301);
    EXPECT_FALSE(gaps->older(true, 301, nullptr));
    gaps->addOlder(false, 8, Older{900, 0});
    gaps->olderFetched(false, 8, Older{900, 0}, 0);
    EXPECT_FALSE(gaps->older(false, 8, nullptr)) << "the beginning";
    EXPECT_FALSE(lctest::readFile(gapFile(dir)).contains("older"))
        << lctest::readFile(gapFile(dir)).toStdString();
    EXPECT_FALSE(gaps->older(false, 7, nullptr));
    gaps->closeClean();
    EXPECT_FALSE(session(false, 9400)->older(false, 7, nullptr));
}

// A line of the file that names no conversation, no message or no date is
// skipped with a log line; the others are read.
TEST(ImHistoryGaps, AMalformedOlderLineIsSkipped)
{
    ASSERT_TRUE(kLogPointed);
    const char* const lines[] = {
        "older P7 x 0",  "older Q7 5 0",   "older P7 5", "older P0 5 0", "older P7 -5 0",
        "older P7 5 -1", "older P7 5 0 9", "older",      "older P 5 0",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        QTemporaryDir dir;
        ASSERT_TRUE(lctest::writeFile(gapFile(dir), QByteArray(line) + "\nolder G301 40 1000\n"));
        const QString before = logText();
        CYnImHistoryGaps gaps;
        gaps.open(folderOf(dir), false, 9000);
        EXPECT_FALSE(gaps.older(false, 7, nullptr));
        CYnImHistoryGaps::Older older;
        ASSERT_TRUE(gaps.older(true, 301, &older));
        EXPECT_EQ(older.before, 40);
        EXPECT_EQ(older.floor, 1000);
        EXPECT_TRUE(lctest::pumpUntil([&] { return logText().mid(before.size()).contains("malformed"); }));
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
