// The log stream: formatting of each value type, the fixed buffer's overflow
// rule and the base name of the source path.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <string>

#include "YnLog.h"
#include "YnLogW.h"

namespace {

// Streams queue their text when they end; these tests only look at the text,
// so the library is switched off for the whole binary (tests that write turn
// it on for themselves) and pointed away from the build tree.
class QuietLibrary : public ::testing::Environment
{
public:
    // Runs once, before the first test of the binary, whichever file that test is in.
    void SetUp() override
    {
        ILogLibrary* log = GetLogLibrary();
        ASSERT_NE(log, nullptr);
        log->setOn(false);
        log->setConsoleOutput(false);
        log->setPath(m_dir.path().toStdWString().c_str(), L"test", nullptr);
    }

private:
    // The folder is deleted together with this object, so it has to be a member: a local in SetUp
    // would be gone before the first test.
    QTemporaryDir m_dir;
};

// The variable exists only so that the call runs during static initialisation, before the tests
// start. GoogleTest takes ownership of the environment and deletes it.
const auto* const kQuiet = ::testing::AddGlobalTestEnvironment(new QuietLibrary);

// Returns a copy of the text, because the stream ends with this function and its buffer with it.
std::string streamed(const std::function<void(ILogLibrary::logStream&)>& fill)
{
    ILogLibrary::logStream s(ILogLibrary::LEVEL_INFO, 1, "test", false);
    fill(s);
    return std::string(s.str());
}

struct FormatCase
{
    const char* name;
    std::function<void(ILogLibrary::logStream&)> fill;
    const char* expected;
};

TEST(LogStream, FormatsEachValueType)
{
    // The static type of each value picks the operator, hence the casts: a plain -3 would test int
    // again instead of short. An unsigned char prints as a number while a char prints as a
    // character, floating values get four decimals (3.14159 gives 3.1416), and a pointer is padded
    // with zeros to eight hex digits.
    const FormatCase cases[] = {
        {"char", [](auto& s) { s << 'x'; }, "x"},
        {"unsigned char", [](auto& s) { s << static_cast<unsigned char>(200); }, "200"},
        {"short", [](auto& s) { s << static_cast<short>(-3); }, "-3"},
        {"unsigned short", [](auto& s) { s << static_cast<unsigned short>(65535); }, "65535"},
        {"int", [](auto& s) { s << -42; }, "-42"},
        {"unsigned int", [](auto& s) { s << 4294967295u; }, "4294967295"},
        {"long -1", [](auto& s) { s << -1L; }, "-1"},
        {"unsigned long", [](auto& s) { s << 4294967295UL; }, "4294967295"},
        {"long long", [](auto& s) { s << -9000000000LL; }, "-9000000000"},
        {"unsigned long long", [](auto& s) { s << 18446744073709551615ULL; }, "18446744073709551615"},
        {"float", [](auto& s) { s << 0.5f; }, "0.5000"},
        {"double", [](auto& s) { s << 3.14159; }, "3.1416"},
        {"bool false", [](auto& s) { s << false; }, "false"},
        {"bool true", [](auto& s) { s << true; }, "true"},
        {"pointer", [](auto& s) { s << reinterpret_cast<const void*>(0x1234); }, "00001234"},
        {"narrow text", [](auto& s) { s << "abc"; }, "abc"},
        {"null text", [](auto& s) { s << static_cast<const char*>(nullptr); }, "(null)"},
        {"wide text", [](auto& s) { s << L"进入房间"; }, "进入房间"},
        {"std::string", [](auto& s) { s << std::string("std"); }, "std"},
        {"std::wstring", [](auto& s) { s << std::wstring(L"宽"); }, "宽"},
        {"chain", [](auto& s) { s << "id=" << 7 << ' ' << L"名" << 1.5; }, "id=7 名1.5000"},
    };
    for (const auto& c : cases) EXPECT_EQ(streamed(c.fill), c.expected) << c.name;
}

// The buffer has 2048 bytes and one is kept for the NUL, so 2047 characters are the most it can
// hold.
TEST(LogStream, FullBufferTakesNothingMore)
{
    ILogLibrary::logStream s(ILogLibrary::LEVEL_INFO, 1, "test");
    const std::string text(2047, 'a');
    s << text.c_str();
    EXPECT_EQ(s.size(), 2047);
    EXPECT_EQ(std::string(s.str()), text);
    s << 'b';
    s << 1;
    s << "c";
    EXPECT_EQ(std::string(s.str()), text);
    EXPECT_EQ(s.size(), 2048);  // full: every later append does nothing
}

TEST(LogStream, ValueThatDoesNotFitIsLeftOutWhole)
{
    ILogLibrary::logStream s(ILogLibrary::LEVEL_INFO, 1, "test");
    const std::string text(2046, 'a');  // 2 bytes left: one character and the NUL
    s << text.c_str();
    // Three characters and the NUL do not fit in the two bytes left. Nothing of "xyz" is stored,
    // but the size jumps to 2048, which marks the stream as full; from here on the size is no
    // longer the length of the text, which stays 2046.
    s << "xyz";
    EXPECT_EQ(std::string(s.str()), text);
    EXPECT_EQ(s.size(), 2048);
    EXPECT_EQ(s.length(), 2048);
    // This one character would fit, but the stream already counts as full and refuses it, so no
    // text appears with a gap before it.
    s << "z";
    EXPECT_EQ(std::string(s.str()), text);
}

TEST(LogStream, ClearStartsAgain)
{
    ILogLibrary::logStream s(ILogLibrary::LEVEL_INFO, 1, "test");
    s << "abc";
    s.clear();
    EXPECT_EQ(s.size(), 0);
    EXPECT_STREQ(s.str(), "");
    EXPECT_EQ(s.data(), s.str());
    s << "d";
    EXPECT_STREQ(s.str(), "d");
}

TEST(LogStream, BaseNameOfSourcePath)
{
    // The name starts after the last forward slash if there is one, and only otherwise after a
    // backslash. That is why the first path keeps its "live\\" part while the second loses it.
    const struct
    {
        const char* path;
        const char* base;
    } cases[] = {
        {"C:/src/live\\a.cpp", "live\\a.cpp"}, {"live\\a.cpp", "a.cpp"},     {"base\\YnCfg", "YnCfg"},
        {"YnLiveMain", "YnLiveMain"},          {"/work/src/x.cpp", "x.cpp"}, {"", ""},
    };
    for (const auto& c : cases) {
        ILogLibrary::logStream s(ILogLibrary::LEVEL_INFO, 1, c.path);
        EXPECT_STREQ(s.file(), c.base) << c.path;
    }
}

TEST(LogStream, MacrosBuildStreamWithLevelAndLine)
{
    int line = 0;
    auto check = [&](ILogLibrary::logStream& s) {
        EXPECT_EQ(s.level(), ILogLibrary::LEVEL_WARN);
        EXPECT_EQ(s.line(), line);
        EXPECT_STREQ(s.file(), "YnCfg");
        EXPECT_STREQ(s.str(), "x");
    };
    // This must stay directly above the call of check: the macro records the line it stands on,
    // and any line put between the two, even a comment, makes the numbers differ.
    line = __LINE__ + 1;
    check(YNLOG_WARN("base\\YnCfg") << "x");
}

}  // namespace
