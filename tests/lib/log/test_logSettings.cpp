// The settings behind ILogLibrary and the option parser.
#include <gtest/gtest.h>

#include <string>

#include "YnLogW.h"
#include "logInstance.h"

namespace {

// Every test works on the object GetLogLibrary hands out, and its settings outlast a single test.
// reset therefore runs both before and after each one: the first call gives the test known values
// to compare against, the second keeps its changes from reaching tests that run later in the same
// binary.
class LogSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        log = GetLogLibrary();
        ASSERT_NE(log, nullptr);
        reset();
    }
    void TearDown() override { reset(); }

    // Restores the starting values the expectations below rely on. The path and the user data are
    // not restored, so a test that changes those leaves its change behind.
    void reset()
    {
        // Target 0 is the file and target 1 the console. 0x6C is 0x04 + 0x08 + 0x20 + 0x40, that
        // is NOTICE, WARN, ERROR and FATAL; the console's 0x6E adds 0x02 for INFO. Format 12
        // stands for time and level.
        log->setFilter(0, 0x6C, 12);
        log->setFilter(1, 0x6E, 12);
        log->setTimeDir(false);
        log->setColor(false);
        log->setConsoleOutput(false);
        log->setOn(false);
        log->setSizeMode(1, 5242880);
    }

    ILogLibrary* log = nullptr;
};

// The rows run in order on the same object with no reset between them, so a row can depend on the
// one before. Moving {0, 0} away from the 2097152 row, for example, would change the limit it has
// to find.
TEST_F(LogSettings, SizeMode)
{
    const struct
    {
        int mode, limit;
        bool result;
        int storedMode, storedLimit;
    } cases[] = {
        {1, 1000000, true, 1, 5242880},  // below 2 MiB becomes 5 MiB
        {1, -5, true, 1, 5242880},        {1, 2097152, true, 1, 2097152},
        {0, 0, true, 0, 2097152},   // the limit of the row before stays
        {2, 0, false, 0, 2097152},  // refused: nothing changes
        {1, 10485760, true, 1, 10485760},
    };
    for (const auto& c : cases) {
        // The return value alone is not enough: a limit of 1000000 is accepted with true and yet
        // stored as 5242880, so both getters are read back after each call.
        EXPECT_EQ(log->setSizeMode(c.mode, c.limit), c.result) << c.mode << "," << c.limit;
        EXPECT_EQ(log->getSizeMode(), c.storedMode) << c.mode << "," << c.limit;
        EXPECT_EQ(log->getSizeLimit(), c.storedLimit) << c.mode << "," << c.limit;
    }
}

// Target 2 sets file and console together. It works for writing only: the two may differ, so the
// getters answer -1 for it.
TEST_F(LogSettings, FilterTargets)
{
    EXPECT_FALSE(log->setFilter(3, 1, 1));
    EXPECT_FALSE(log->setFilter(-1, 1, 1));
    // The two refused calls above must have left the values from reset untouched.
    EXPECT_EQ(log->getFilter(0), 0x6C);
    EXPECT_EQ(log->getFilter(1), 0x6E);
    EXPECT_EQ(log->getFilter(2), -1);
    EXPECT_EQ(log->getFormat(2), -1);

    EXPECT_TRUE(log->setFilter(0, 0x03, 0x0F));
    EXPECT_EQ(log->getFilter(0), 0x03);
    EXPECT_EQ(log->getFormat(0), 0x0F);
    // Setting the file target must not spill over to the console.
    EXPECT_EQ(log->getFilter(1), 0x6E);

    EXPECT_TRUE(log->setFilter(2, 0x20, 4));
    EXPECT_EQ(log->getFilter(0), 0x20);
    EXPECT_EQ(log->getFilter(1), 0x20);
    EXPECT_EQ(log->getFormat(0), 4);
    EXPECT_EQ(log->getFormat(1), 4);
}

TEST_F(LogSettings, OnSwitchReturnsPreviousValue)
{
    // The result of this first call is not checked; it only makes sure the switch is on, so that
    // the next call has true to return.
    log->setOn(true);
    EXPECT_TRUE(log->setOn(false));
    EXPECT_FALSE(log->setOn(false));
    EXPECT_FALSE(log->isOn());
    EXPECT_FALSE(log->setOn(true));
    EXPECT_TRUE(log->isOn());
}

TEST_F(LogSettings, SwitchesAndUserData)
{
    log->setTimeDir(true);
    log->setColor(true);
    log->setConsoleOutput(true);
    EXPECT_TRUE(log->isTimeDir());
    EXPECT_TRUE(log->isColor());
    EXPECT_TRUE(log->isConsoleOutput());
    int a = 0, b = 0;
    EXPECT_TRUE(log->setUserData(&a, &b));
    EXPECT_FALSE(log->setPath(nullptr, nullptr, nullptr));
}

// One option line and the complete state expected after it. The single format value is checked for
// file and console alike.
struct ParserCase
{
    const wchar_t* line;
    int fileMask, consoleMask, format;
    bool on, console, color, timeDir;
};

TEST_F(LogSettings, OptionParser)
{
    // Starting point of every row: masks 0x6C/0x6E, format 12, everything off.
    const ParserCase cases[] = {
        {L"-L E", 0x20, 0x20, 12, false, false, false, false},
        {L"-l a", 0x6F, 0x6F, 12, false, false, false, false},
        {L"-l n", 0, 0, 12, false, false, false, false},
        {L"-l d", 0x01, 0x01, 12, false, false, false, false},
        {L"-l i", 0x02, 0x02, 12, false, false, false, false},
        {L"-l r", 0x04, 0x04, 12, false, false, false, false},
        {L"-l w", 0x08, 0x08, 12, false, false, false, false},
        {L"-l u", 0x6E, 0x6E, 12, false, false, false, false},
        {L"-l x", 0x6C, 0x6E, 12, false, false, false, false},
        {L"-l", 0x6C, 0x6E, 12, false, false, false, false},
        {L"-on", 0x6C, 0x6E, 12, true, false, false, false},
        {L"-on -off", 0x6C, 0x6E, 12, false, false, false, false},
        {L"-p -on", 0x6C, 0x6E, 12, true, false, false, false},  // -on is no argument of -p
        {L"-t", 0x6C, 0x6E, 12, false, false, false, false},
        {L"-t x -on", 0x6C, 0x6E, 12, true, false, false, false},  // x is taken, no effect
        {L"-p y -c Yes -t yes", 0x6C, 0x6E, 12, false, true, true, true},
        {L"  -P   Y  ", 0x6C, 0x6E, 12, false, true, false, false},
        {L"unknown -on words", 0x6C, 0x6E, 12, true, false, false, false},
        {L"-t y -t n", 0x6C, 0x6E, 12, false, false, false, false},
        {L"", 0x6C, 0x6E, 12, false, false, false, false},
    };
    for (const auto& c : cases) {
        // Without this, rows would add up: "-l u" leaves both masks at 0x6E, and the following "-l
        // x", which changes nothing, would then miss its expected file mask 0x6C.
        reset();
        log->command(c.line);
        const std::wstring line = c.line;
        // Copying wide characters one by one into a narrow string works here because the option
        // lines are plain ASCII. The trace names the failing row for each check up to the end of
        // the loop body.
        SCOPED_TRACE(std::string(line.begin(), line.end()));
        EXPECT_EQ(log->getFilter(0), c.fileMask);
        EXPECT_EQ(log->getFilter(1), c.consoleMask);
        EXPECT_EQ(log->getFormat(0), c.format);
        EXPECT_EQ(log->getFormat(1), c.format);
        EXPECT_EQ(log->isOn(), c.on);
        EXPECT_EQ(log->isConsoleOutput(), c.console);
        EXPECT_EQ(log->isColor(), c.color);
        EXPECT_EQ(log->isTimeDir(), c.timeDir);
    }
    log->command(nullptr);  // nothing happens
}

// The -l option sets the format as well as the masks. The table above cannot show this, since its
// rows start with format 12 already; here the format is 0x0F first and must come back as 12.
TEST_F(LogSettings, ParserFormatIsTimeAndLevel)
{
    log->setFilter(2, 0x6F, 0x0F);
    log->command(L"-l e");
    EXPECT_EQ(log->getFormat(0), 12);
    EXPECT_EQ(log->getFormat(1), 12);
}

TEST_F(LogSettings, StatusBlock)
{
    log->setOn(true);
    log->setFilter(0, 0x6C, 12);
    log->setFilter(1, 0x6F, 0x0F);
    log->setConsoleOutput(true);
    log->setColor(true);
    // infoText belongs to logInstance, hence the cast, which is valid only as long as
    // GetLogLibrary returns an object of that class.
    const std::string info = static_cast<logInstance*>(log)->infoText();
    const std::string stars(50, '*');
    // Labels fill 30 columns (a Chinese character takes two), values 16.
    const std::string expected =
        stars + "\n" + "日志状态信息\n" + stars + "\n" + "日志开关状态:" + std::string(17, ' ') + "开" +
        std::string(14, ' ') + "\n\n" + "文件过滤:" + std::string(21, ' ') +
        "[NOTICE][WARN][ERROR][FATAL]\n" + "文件格式:" + std::string(21, ' ') + "[TIME][LEVEL]   \n\n" +
        "是否日志创建日期文件夹:" + std::string(7, ' ') + "否" + std::string(14, ' ') + "\n" +
        "控制台过滤:" + std::string(19, ' ') + "[DEBUG][INFO][NOTICE][WARN][ERROR][FATAL]\n" +
        "控制台格式:" + std::string(19, ' ') + "[TIME][FILE][LINE][LEVEL]\n\n" +
        "是否开启控制台输出:" + std::string(11, ' ') + "是" + std::string(14, ' ') + "\n" +
        "是否控制台输出颜色:" + std::string(11, ' ') + "是" + std::string(14, ' ') + "\n" + stars + "\n\n";
    // The padding counts columns, not bytes: "日志开关状态:" takes 6 * 2 + 1 = 13 columns, so 17 spaces
    // follow, and "开" takes 2, so 14 follow. A value wider than 16 columns, such as the list of
    // levels, gets no padding and is not cut.
    EXPECT_EQ(info, expected);

    log->setConsoleOutput(false);
    const std::string quiet = static_cast<logInstance*>(log)->infoText();
    // Colour is still switched on at this point; its line disappears because the console output is
    // off.
    EXPECT_EQ(quiet.find("是否控制台输出颜色:"), std::string::npos);
}

// The log and its console output are both off after reset, and the texts must still be printed, in
// the order the options were given. No setting changes after the command, so infoText called
// afterwards gives the same text.
TEST_F(LogSettings, InfoAndHelpOptionsPrintToStandardOutput)
{
    testing::internal::CaptureStdout();
    log->command(L"-help -info");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string help = logInstance::helpText();
    const std::string info = static_cast<logInstance*>(log)->infoText();
    EXPECT_EQ(out, help + info);
}

TEST_F(LogSettings, HelpText)
{
    const std::string help = logInstance::helpText();
    EXPECT_NE(help.find("Usage: log -info -help -on -off [-p args] [-c args] [-t args] [-l args]\n\n"),
              std::string::npos);
    EXPECT_NE(help.find("-info       日志配置信息.\n"), std::string::npos);
    EXPECT_NE(
        help.find(
            "-l args     console args:(A)ll,(N)one,(D)ebug,(I)nfo,(R)Notice,(W)arn,(E)rror,(U)Debug.\n"),
        std::string::npos);
}

}  // namespace
