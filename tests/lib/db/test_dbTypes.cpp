// Every get/bind type, by index and by name, written and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <limits>
#include <string>

#include "DbTestUtil.h"

namespace {

// Only the specialisations made by SAMPLE below are defined, so a type listed in AllTypes without
// one fails to compile.
template <typename T>
struct Sample;

// The values are variadic because they contain commas; the array takes its length from them, so
// the loops below visit exactly what is listed.
#define SAMPLE(T, ...)     \
    template <>            \
    struct Sample<T>       \
    {                      \
        static T values[]; \
    };                     \
    T Sample<T>::values[] = {__VA_ARGS__};

// Writable arrays, because a char* or wchar_t* sample may not point at a string literal.
char g_narrow[] = "héllo";
wchar_t g_wide[] = L"宽字符 text";

// Several samples sit at or beyond a limit: 65000 and 4000000000u do not fit the signed type of
// their width, so range lost on the way changes the value read back.
SAMPLE(bool, true, false)
SAMPLE(char, 'a', static_cast<char>(-5))
SAMPLE(unsigned char, 0, 250)
SAMPLE(short, -30000, 12345)
SAMPLE(unsigned short, 65000, 1)
SAMPLE(int, std::numeric_limits<int>::min(), 2000000000)
SAMPLE(unsigned int, 4000000000u, 0u)
SAMPLE(long, std::numeric_limits<long>::min(), 9000000000000000000L)
SAMPLE(unsigned long, std::numeric_limits<unsigned long>::max(), 42UL)
SAMPLE(long long, -9000000000LL, std::numeric_limits<long long>::max())
SAMPLE(unsigned long long, 18000000000000000000ULL, 7ULL)
SAMPLE(float, 1.25f, -3.5e10f)
SAMPLE(double, 3.141592653589793, -1e-300)
SAMPLE(const char*, "plain", "中文")
SAMPLE(char*, g_narrow, g_narrow)
SAMPLE(const wchar_t*, L"wide", L"中文 ü")
SAMPLE(wchar_t*, g_wide, g_wide)

template <typename T>
bool same(T a, T b)
{
    // Text is compared by content, since the pointer read back need not be the sample's. Stripping
    // const sends char* and const char* down the same branch, and a null on either side is a
    // mismatch.
    if constexpr (std::is_pointer_v<T> && std::is_same_v<std::remove_const_t<std::remove_pointer_t<T>>, char>)
        return a && b && std::strcmp(a, b) == 0;
    else if constexpr (std::is_pointer_v<T> &&
                       std::is_same_v<std::remove_const_t<std::remove_pointer_t<T>>, wchar_t>)
        return a && b && std::wcscmp(a, b) == 0;
    else
        return a == b;
}

template <typename T>
T fallback()
{
    if constexpr (std::is_pointer_v<T>)
        return nullptr;
    else
        return T{};
}

template <typename T>
class DbTypes : public dbtest::TempDb
{
};

using AllTypes = ::testing::Types<bool, char, unsigned char, short, unsigned short, int, unsigned int, long,
                                  unsigned long, long long, unsigned long long, float, double, const char*,
                                  char*, const wchar_t*, wchar_t*>;
TYPED_TEST_SUITE(DbTypes, AllTypes);

TYPED_TEST(DbTypes, RoundTripByIndexAndByName)
{
    using T = TypeParam;
    this->exec(L"create table v(k integer, x)");
    IDbRecord* ins = this->db->prepare(L"insert into v values(:k, :x)");
    ASSERT_NE(ins, nullptr);
    int k = 0;
    for (T value : Sample<T>::values) {
        // By index, then the same value by name.
        ASSERT_TRUE(ins->bind(1, k));
        ASSERT_TRUE(ins->bind(2, value));
        ASSERT_EQ(this->db->execute(ins), 1);
        // The parameter name must work both without its colon, as here, and with it, as in the
        // next bind.
        ASSERT_TRUE(ins->bind(L"k", k + 1));
        ASSERT_TRUE(ins->bind(L":x", value));
        ASSERT_EQ(this->db->execute(ins), 1);
        // Each value fills two rows: k is 0 and 1 for the first, 2 and 3 for the second. Even rows
        // were bound by index, odd ones by name.
        k += 2;
    }
    this->db->release(&ins);

    // The paired reads below rely on this order matching the order of writing.
    IDbRecord* rec = this->db->query(L"select k, x from v order by k");
    ASSERT_NE(rec, nullptr);
    for (T value : Sample<T>::values) {
        ASSERT_TRUE(rec->next());
        // Columns count from 0 but parameters from 1, so x is column 1 here and was parameter 2
        // above.
        EXPECT_TRUE(same<T>(rec->get(1, fallback<T>()), value)) << "by index, row " << rec->get(0, -1);
        ASSERT_TRUE(rec->next());
        EXPECT_TRUE(same<T>(rec->get(L"X", fallback<T>()), value)) << "by name, row " << rec->get(0, -1);
    }
    EXPECT_FALSE(rec->next());
    this->db->release(&rec);
}

class DbConversions : public dbtest::TempDb
{
};

TEST_F(DbConversions, IntegerReadsCutToWidth)
{
    exec(L"create table c(i integer, r real)");
    exec(L"insert into c values(65537, 2.75)");
    IDbRecord* rec = db->query(L"select i, r, i, i from c");
    ASSERT_TRUE(rec->next());
    EXPECT_EQ(rec->get(0, static_cast<short>(0)), 1);  // 0x10001 cut to 16 bits
    EXPECT_EQ(rec->get(0, static_cast<unsigned char>(0)), 1);
    EXPECT_EQ(rec->get(0, false), true);
    // The fraction is dropped: rounding 2.75 would give 3.
    EXPECT_EQ(rec->get(1, 0), 2);  // real read as integer
    EXPECT_FLOAT_EQ(rec->get(1, 0.0f), 2.75f);
    EXPECT_STREQ(rec->get(0, ""), "65537");  // integer read as text
    db->release(&rec);
}

}  // namespace
