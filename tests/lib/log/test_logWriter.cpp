// The writer: level filter, line composition, the console sink and the worker
// with its queue.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "LogTestUtil.h"
#include "logModeLevel.h"
#include "logThread.h"

using logtest::localTime;
using logtest::readAll;
using logtest::record;

namespace {

// A sink that only composes, to look at the lines.
class ComposeOnly : public logModeLevel
{
public:
    // Mask 0x6F lets every level through, so only the format varies between tests.
    explicit ComposeOnly(int format) : logModeLevel(0x6F, format) {}
    void write(const _logData&) override {}
    // Makes the composed line available to the tests without a file or console behind it.
    std::string line(const _logData& r) { return compose(r); }
};

// A plain bit test would not meet these rows. 0x07 & 0x03 is not zero, yet level 0x03 is refused
// because it is more than one bit; it passes only when the mask is exactly 0x03. And 0x6F lets
// 0x10 through although that bit is not in it.
TEST(LogFilter, Masks)
{
    const struct
    {
        int mask;
        int level;
        bool passes;
    } cases[] = {
        {0, 0x01, false},    {0, 0x04, false},    {0, 0x40, false},    // 0 drops everything
        {0x03, 0x03, true},  {0x03, 0x01, true},  {0x03, 0x02, true},  // a level equal to the mask
        {0x03, 0x04, false}, {0x07, 0x03, false},                      // 0x03 is no single bit of 0x07
        {0x6F, 0x01, true},  {0x6F, 0x40, true},  {0x6F, 0x10, true},  // 0x6F passes all
        {0x6C, 0x02, false}, {0x6C, 0x04, true},  {0x6C, 0x20, true}, {0x6C, 0x01, false},
        {0x6E, 0x01, false}, {0x6E, 0x02, true},  {0x20, 0x20, true}, {0x20, 0x08, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logModeLevel::passes(c.mask, c.level), c.passes) << std::hex << c.mask << " " << c.level;
}

TEST(LogCompose, LineParts)
{
    // Hour, minute and second have one digit each, so the rows also check that they are filled up
    // to two.
    const long long t = localTime(2018, 7, 4, 9, 5, 7);
    // In the format, 4 adds the time, 8 the level, and 3 the file with its line number, so 12 is
    // time and level and 15 is everything. Parts left out leave the space before the next one in
    // place, which is why lines without a time begin with a blank. An empty file name with line -1
    // drops the file part even when the format asks for it.
    const struct
    {
        int format;
        int level;
        const char* file;
        int line;
        const char* text;
        const char* expected;
    } cases[] = {
        {12, 0x04, "a.cpp", 10, "hello", "2018-07-04 09:05:07 [NOTICE] : hello\r\n"},
        {15, 0x08, "a.cpp", 10, "hello", "2018-07-04 09:05:07 a.cpp(10) [WARN] : hello\r\n"},
        {15, 0x20, "", -1, "x", "2018-07-04 09:05:07 [ERROR] : x\r\n"},
        {3, 0x40, "b", 7, "y", " b(7) : y\r\n"},
        {8, 0x03, "", -1, "z", " [DEBUG] : z\r\n"},  // not a single level: named DEBUG
        {8, 0x02, "", -1, "z", " [INFO] : z\r\n"},
        {8, 0x01, "", -1, "z", " [DEBUG] : z\r\n"},
        {0, 0x04, "", -1, "bare", " : bare\r\n"},
        // An empty text still ends its line, so the next line is not swallowed.
        {12, 0x04, "", -1, "", "2018-07-04 09:05:07 [NOTICE]\r\n"},
        // Line breaks inside a text cannot start a line of their own.
        {12, 0x08, "", -1, "refused: x\r\n2018-07-04 09:05:07 [NOTICE] : forged",
         "2018-07-04 09:05:07 [WARN] : refused: x\\r\\n2018-07-04 09:05:07 [NOTICE] : forged\r\n"},
        {0, 0x04, "", -1, "\n\n\r", " : \\n\\n\\r\r\n"},
    };
    // The format is fixed when the sink is built, so each row needs its own.
    for (const auto& c : cases) {
        ComposeOnly sink(c.format);
        EXPECT_EQ(sink.line(record(c.level, c.text, t, c.file, c.line)), c.expected) << c.expected;
    }
}

// The record can hold all 1023 characters, so here it is the composed line that has to be cut. The
// prefix takes 31 bytes and the CR LF 2, which leaves 1023 - 31 - 2 = 990 for the text.
TEST(LogCompose, LongTextIsCutToFitAndKeepsLineEnd)
{
    ComposeOnly sink(12);
    const long long t = localTime(2018, 7, 4);
    const std::string prefix = "2018-07-04 12:00:00 [NOTICE] : ";
    const std::string text(1023, 'x');
    const std::string line = sink.line(record(0x04, text, t));
    ASSERT_EQ(line.size(), 1023u);  // the whole 1024-byte buffer with its NUL
    EXPECT_EQ(line.substr(0, prefix.size()), prefix);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    EXPECT_EQ(line.substr(prefix.size(), line.size() - prefix.size() - 2),
              std::string(1023 - 2 - prefix.size(), 'x'));
}

TEST(LogCompose, CutNeverSplitsCharacter)
{
    ComposeOnly sink(12);
    std::string text;
    while (text.size() < 1000) text += "字";  // three bytes each
    const std::string line = sink.line(record(0x04, text, localTime(2018, 7, 4)));
    const std::string body = line.substr(std::string("2018-07-04 12:00:00 [NOTICE] : ").size());
    ASSERT_GE(body.size(), 2u);
    EXPECT_EQ(body.substr(body.size() - 2), "\r\n");
    // Each character has three bytes, so once the CR LF is taken off, any remainder would mean a
    // character cut in two.
    EXPECT_EQ((body.size() - 2) % 3, 0u);
    EXPECT_GT(body.size(), 900u);
}

// The cut steps back only over a character it would split (at most 3 bytes);
// bytes that are no valid UTF-8 are cut where they are, never dropped whole.
TEST(LogCompose, Utf8CutStepsBackOnlyOverACutCharacter)
{
    // Each row gives a text, the most bytes allowed, and how many must be kept. In
    // threeByteCutAfterTwo a limit of 4 falls inside the character that starts at byte 2, so the
    // cut goes back to 2. In strayContinuation no lead byte is found within reach and the cut
    // stays at 1023. In overlongSequence the character is complete after byte 4, so the extra
    // bytes behind it do not move the cut.
    const struct
    {
        const char* name;
        std::string text;
        std::size_t limit;
        std::size_t expected;
    } cases[] = {
        {"fits", "abc", 5, 3},
        {"betweenCharacters", "ab\xE5\xAD\x97", 2, 2},
        {"threeByteCutAfterOne", "ab\xE5\xAD\x97", 3, 2},
        {"threeByteCutAfterTwo", "ab\xE5\xAD\x97", 4, 2},
        {"fourByteCutAfterThree", "a\xF0\x9F\x98\x80", 4, 1},
        {"twoByteWhole", "a\xC3\xA9b", 3, 3},
        {"strayContinuation", std::string(2000, '\x80'), 1023, 1023},
        {"overlongSequence", "a\xE5\xAD\x97\x97\x97\x97", 5, 5},
        {"loneLead", "ab\xFF\x80", 3, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ynlog::utf8Fit(c.text.data(), c.text.size(), c.limit)) << c.name;

    // An over-long text of bytes that are no UTF-8 keeps what fits.
    const std::string invalid(5000, '\xA0');
    // Building the record already cuts the text, by the same rule. 0xA0 is a continuation byte
    // without a lead, so the cut stays at the full 1023.
    const _logData r = record(0x04, invalid, 1);
    EXPECT_EQ(std::string(r.text), std::string(1023, '\xA0'));
}

// Escaped line breaks take two bytes: a long text full of them is still cut
// to fit, and still ends with the line's own CR LF only.
TEST(LogCompose, EscapedLineBreaksAreCutToFit)
{
    // The text is 334 times "ab" and a line feed, 1002 bytes, which the record still holds whole.
    // Escaping turns each group into four bytes, 1336 in all, more than the 990 the line has left,
    // so the limit has to be applied to the escaped length.
    ComposeOnly sink(12);
    std::string text;
    while (text.size() < 1000) text += "ab\n";
    const std::string line = sink.line(record(0x04, text, localTime(2018, 7, 4)));
    EXPECT_LE(line.size(), 1023u);
    // find returns the first match, so this also proves that there is no earlier line feed in the
    // text.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(line.find('\r'), line.size() - 2);
    EXPECT_GT(line.size(), 1000u);
}

// Both fields have a fixed size: 1023 bytes of text and 255 of file name remain, each followed by
// its NUL.
TEST(LogRecord, TextAndFileAreCut)
{
    const std::string text(5000, 't');
    const std::string file(400, 'f');
    const _logData r = record(0x04, text, 1, file.c_str());
    EXPECT_EQ(std::string(r.text), std::string(1023, 't'));
    EXPECT_EQ(std::string(r.file), std::string(255, 'f'));
}

// Gives the console sink a temporary file in place of standard output, so a test can compare the
// exact bytes, colour codes included. The sinks are locals of the test bodies and are gone before
// TearDown closes the file.
class ConsoleSink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        out = std::tmpfile();
        ASSERT_NE(out, nullptr);
    }
    void TearDown() override { std::fclose(out); }

    std::string written()
    {
        // The stream was last used for writing, and C requires a flush or a repositioning before
        // it may be read. The rewind then starts at the first byte.
        std::fflush(out);
        std::rewind(out);
        std::string text;
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), out)) > 0) text.append(buf, n);
        return text;
    }

    std::FILE* out = nullptr;
};

TEST_F(ConsoleSink, PlainColouredAndOff)
{
    // The argument says whether a standard output was present at the start; with true the sink
    // begins with its output on and colour off.
    logModeLevelConsole sink(true);
    sink.setStream(out);
    EXPECT_EQ(sink.filter(), 0x6E);
    const long long t = localTime(2018, 7, 4);
    sink.write(record(0x01, "debug is filtered", t));
    sink.write(record(0x02, "plain", t));
    // From here NOTICE, WARN, ERROR and FATAL are coloured, while INFO stays plain. The code that
    // ends the colour comes before the CR LF, so the colour does not run on into the next line.
    sink.setColor(true);
    sink.write(record(0x02, "info", t));
    sink.write(record(0x04, "notice", t));
    sink.write(record(0x08, "warn", t));
    sink.write(record(0x20, "error", t));
    sink.write(record(0x40, "fatal", t));
    sink.setOutput(false);
    sink.write(record(0x20, "dropped", t));
    EXPECT_EQ(written(),
              "2018-07-04 12:00:00 [INFO] : plain\r\n"
              "2018-07-04 12:00:00 [INFO] : info\r\n"
              "\033[36m2018-07-04 12:00:00 [NOTICE] : notice\033[0m\r\n"
              "\033[33m2018-07-04 12:00:00 [WARN] : warn\033[0m\r\n"
              "\033[31m2018-07-04 12:00:00 [ERROR] : error\033[0m\r\n"
              "\033[35m2018-07-04 12:00:00 [FATAL] : fatal\033[0m\r\n");
}

TEST_F(ConsoleSink, MaskZeroWritesNothing)
{
    logModeLevelConsole sink(true);
    sink.setStream(out);
    sink.setFilter(0, 12);
    for (int level : {0x01, 0x02, 0x04, 0x08, 0x20, 0x40})
        sink.write(record(level, "x", localTime(2018, 7, 4)));
    EXPECT_EQ(written(), "");
}

// Without a standard output at the start the sink begins switched off, but it can be switched on
// later. The line written before that is dropped, not kept back and printed afterwards.
TEST_F(ConsoleSink, SwitchedOnWithoutStandardOutputAtStart)
{
    logModeLevelConsole sink(false);
    sink.setStream(out);
    EXPECT_FALSE(sink.output());
    EXPECT_FALSE(sink.existed());
    sink.write(record(0x04, "before", localTime(2018, 7, 4)));
    sink.setOutput(true);
    sink.setColor(true);
    sink.write(record(0x04, "after", localTime(2018, 7, 4)));
    EXPECT_EQ(written(), "\033[36m2018-07-04 12:00:00 [NOTICE] : after\033[0m\r\n");
}

// ---- the worker ----

std::atomic<long long> g_now{0};
// Stands in for the real clock, so dates in file names and lines are known in advance. The value
// is atomic because a test may change it while the worker thread is running.
long long testClock()
{
    return g_now.load();
}

// Clock, console and path are set before start, so the worker does not run before its
// configuration is complete. The console output is off to keep the test output free of log lines.
class Writer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        g_now = localTime(2018, 7, 4, 10, 0, 0);
        writer.setClock(&testClock);
        writer.consoleSink().setOutput(false);
        ASSERT_TRUE(writer.fileSink().setPath(logtest::wide(dir.path()).c_str(), L"app", nullptr));
        ASSERT_TRUE(writer.start());
    }

    // The default date is the day SetUp puts into g_now; a test that moves the clock to another
    // day has to pass its own.
    std::string file(const char* date = "2018-07-04", int index = 0)
    {
        char name[64];
        std::snprintf(name, sizeof(name), "/app.%s_%03d.log", date, index);
        return dir.path().toStdString() + name;
    }

    QTemporaryDir dir;
    // Declared after dir and so destroyed before it: the writer is gone by the time the folder is
    // removed.
    logThread writer;
};

TEST_F(Writer, QueuedLinesAreAllWrittenWhenStopping)
{
    const int n = 2000;
    // The text is a temporary that ends with this statement, so the queue depends on write having
    // taken its own copy. The last argument, false, queues the line instead of writing it at once.
    for (int i = 0; i < n; ++i) writer.write(0x04, ("line " + std::to_string(i)).c_str(), i, "w.cpp", false);
    // Has to write out what is still queued before it returns; the file is read straight
    // afterwards, without waiting.
    writer.shutdown();
    EXPECT_FALSE(writer.running());
    const std::string text = readAll(file());
    EXPECT_EQ(logtest::countLines(text), n);
    // In order, last one included.
    EXPECT_LT(text.find("line 0\r\n"), text.find("line 1\r\n"));
    EXPECT_NE(text.find("[NOTICE] : line 1999\r\n"), std::string::npos);
    // Records are counted while they are in use; zero shows that each one was given back after
    // writing.
    EXPECT_EQ(writer.inUse(), 0);

    // Stopped: later messages are dropped, a second stop does nothing.
    writer.write(0x04, "after", 1, "w.cpp", false);
    writer.shutdown();
    EXPECT_EQ(readAll(file()).find("after"), std::string::npos);
}

// The worker sleeps until a record is queued: a queued line reaches the
// file while the writer goes on running, the wake-up of every push heard.
TEST_F(Writer, QueuedLinesAreWrittenWhileRunning)
{
    // Each round waits for its line before sending the next, so the queue runs empty and the
    // worker can fall asleep again 50 times. A single missed wake-up would leave a line lying
    // there and end in the failure below.
    for (int round = 0; round < 50; ++round) {
        const std::string text = "round " + std::to_string(round);
        writer.write(0x04, text.c_str(), round, "w.cpp", false);
        // Uses the real clock, since testClock stands still and would never reach the deadline.
        // The ten seconds only bound a failing run; normally the loop ends as soon as the line is
        // there.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (readAll(file()).find(text + "\r\n") == std::string::npos &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_NE(readAll(file()).find(text + "\r\n"), std::string::npos) << text;
    }
    EXPECT_TRUE(writer.running());
}

TEST_F(Writer, ManyThreadsLoseNothing)
{
    const int threads = 4, each = 2500;
    // Every hundredth message is written at once and the others are queued, so both ways into the
    // file run against each other from four threads. Of the 10000 lines, 100 take the direct way.
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int i = 0; i < each; ++i)
                writer.write(0x20, ("t" + std::to_string(t) + " " + std::to_string(i)).c_str(), i, "",
                             i % 100 == 0);
        });
    // All threads must be finished before stop, because messages that arrive at a stopped writer
    // are dropped and the count would come out short.
    for (auto& th : pool) th.join();
    writer.stop();
    const std::string text = readAll(file());
    EXPECT_EQ(logtest::countLines(text), threads * each);
    EXPECT_EQ(writer.inUse(), 0);
}

TEST_F(Writer, ImmediateWriteIsInTheFileAtOnce)
{
    writer.write(0x08, "now", 3, "w.cpp", true);
    // There is no wait or stop before the file is read: write with true may return only when the
    // line can be read back from the file.
    EXPECT_EQ(readAll(file()), "2018-07-04 10:00:00 [WARN] : now\r\n");
    EXPECT_EQ(writer.inUse(), 0);
}

TEST_F(Writer, RecordTimeComesFromClock)
{
    // Changed after start, so the time must be fetched for each message and not once at the
    // beginning. The file name follows the same time, which is why the line is looked for under
    // 2019-01-02.
    g_now = localTime(2019, 1, 2, 3, 4, 5);
    writer.write(0x04, "dated", -1, "", true);
    EXPECT_EQ(readAll(file("2019-01-02")), "2019-01-02 03:04:05 [NOTICE] : dated\r\n");
}

}  // namespace
