#include <gtest/gtest.h>
#include <mycpp/datetime.h>

#include <cstdlib>
#include <ctime>
#include <string>

using mycpp::datetime;

namespace {

// Local time is what the class works in: each test fixes the zone with a
// POSIX TZ text (no zone database needed) and puts the old one back.
class LocalZone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TZ");
        m_hadTz = old != nullptr;
        if (old) m_oldTz = old;
    }
    void TearDown() override
    {
        if (m_hadTz)
            ::setenv("TZ", m_oldTz.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    static void useZone(const char* tz)
    {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }

    bool m_hadTz = false;
    std::string m_oldTz;
};

}  // namespace

TEST_F(LocalZone, NoTimeFormatsAsEmpty)
{
    useZone("UTC0");
    for (long long value : {0LL, -1LL, -86400LL}) {
        const datetime t(value);
        EXPECT_EQ(t.toYmdString(), L"") << value;
        EXPECT_EQ(t.toStringA(), "") << value;
        EXPECT_EQ(t.toString(), L"") << value;
        EXPECT_EQ(t.toString2(), L"") << value;
        EXPECT_EQ(t.toString(L"%H:%M"), L"") << value;
    }
}

TEST_F(LocalZone, FormatsInLocalTime)
{
    useZone("CST-8");              // UTC+8, the client's home zone
    const datetime t(1704124799);  // 2024-01-01 15:59:59 UTC
    EXPECT_EQ(t.getTimestamp(), 1704124799);
    EXPECT_EQ(t.toStringA(), "2024-01-01 23:59:59");
    EXPECT_EQ(t.toYmdString(), L"2024-01-01");
    EXPECT_EQ(t.toString(L"%H:%M"), L"23:59");
    EXPECT_EQ(t.toString(), L"2024-01-01 23:59:59");
    const std::wstring forFile = t.toString2();
    EXPECT_EQ(forFile, L"20240101235959");
    EXPECT_EQ(forFile.find_first_of(L"/\\:*?\"<>| "), std::wstring::npos);
    // A result that does not fit the 80-character buffer gives "".
    EXPECT_EQ(t.toString(std::wstring(90, L'x')), L"");
}

TEST_F(LocalZone, SameDayMeansTheSameLocalDate)
{
    useZone("CST-8");
    const long long lastSecond = 1704124799;  // 2024-01-01 23:59:59 local
    const long long midnight = 1704124800;    // 2024-01-02 00:00:00 local
    struct Case
    {
        long long a, b;
        bool same;
    } cases[] = {
        {lastSecond, midnight, false},
        {midnight, midnight + 86399, true},
        {midnight - 86400, lastSecond, true},
        {midnight, midnight + 86400, false},
        {midnight + 86400 * 365, midnight, false},  // same month and day, other year
    };
    for (const Case& c : cases) EXPECT_EQ(datetime::isSameDay(c.a, c.b), c.same) << c.a << " " << c.b;

    useZone("UTC0");  // in UTC both seconds fall on 2024-01-01
    EXPECT_TRUE(datetime::isSameDay(lastSecond, midnight));
}

TEST_F(LocalZone, ParsesWithAScanFormat)
{
    useZone("CST-8");
    const datetime t(L"2024-01-02 00:00:00", L"%d-%d-%d %d:%d:%d");
    EXPECT_EQ(t.getTimestamp(), 1704124800);
    EXPECT_EQ(t.toStringA(), "2024-01-02 00:00:00");
    EXPECT_EQ(datetime(L"2024-01-02", L"%d-%d-%d").getTimestamp(), 1704124800);

    EXPECT_EQ(datetime(L"yesterday", L"%d-%d-%d %d:%d:%d").getTimestamp(), 0);
    EXPECT_EQ(datetime(L"2024-01", L"%d-%d-%d").getTimestamp(), 0);
    // Only int fields are scanned: anything else would write through the
    // wrong pointer.
    EXPECT_EQ(datetime(L"2024-01-02 abc", L"%d-%d-%d %ls").getTimestamp(), 0);
    EXPECT_EQ(datetime(L"1 2 3 4 5 6 7", L"%d %d %d %d %d %d %d").getTimestamp(), 0);
}
