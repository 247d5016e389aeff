/*
 * Covers text helpers for both wide and narrow strings: formatting, trimming, splitting,
 * conversion between encodings, numbers and URL encoding. Tables of input and expected output
 * drive much of it, with the narrow variants checked against the same rows where they exist.
 * Failed or malformed conversions are expected to give empty or replaced text, so callers get no
 * exception to handle.
 */
#include <gtest/gtest.h>
#include <mycpp/myString.h>
#include <mycpp/myUtf8.h>

#include <climits>
#include <string>
#include <vector>

using mycpp::myString;
using mycpp::utf8ToWide;

TEST(MyStringFormat, KeepsResultsUpTo2047CharactersWhole)
{
    const std::wstring fits(2047, L'x');
    EXPECT_EQ(myString::format(L"%ls", fits.c_str()), fits);
    EXPECT_EQ(myString::formatW(L"%ls", fits.c_str()), fits);

    const std::wstring tooLong(2048, L'x');
    // One character over the limit empties the result instead of cutting it, so a half-finished
    // statement can't be passed on.
    EXPECT_EQ(myString::format(L"%ls", tooLong.c_str()), L"");
    const std::wstring muchTooLong(3000, L'x');
    EXPECT_EQ(myString::format(L"%ls", muchTooLong.c_str()), L"");
    // The limit counts the whole result, not one argument.
    const std::wstring half(1024, L'y');
    // Each argument is far below the limit, but 1024 + 1024 = 2048 is one too many.
    EXPECT_EQ(myString::format(L"%ls%ls", half.c_str(), half.c_str()), L"");
}

TEST(MyStringFormat, FormatsStatementTemplates)
{
    EXPECT_EQ(myString::format(L"select * from t where id=%d and ts=%lld and name='%ls'", 42, 1234567890123LL,
                               L"张三"),
              L"select * from t where id=42 and ts=1234567890123 and name='张三'");
    // The first dash belongs to the format and the second is the sign of -7.
    EXPECT_EQ(myString::formatA("%s-%d", "a", -7), "a--7");
    EXPECT_EQ(myString::formatA("%s", std::string(2047, 'z').c_str()).size(), 2047u);
    EXPECT_EQ(myString::formatA("%s", std::string(2048, 'z').c_str()), "");
}

TEST(MyStringText, TrimAndLower)
{
    EXPECT_EQ(myString::trim(L" \t\r\n\v\fab c\t \n"), L"ab c");
    EXPECT_EQ(myString::trim(L"   "), L"");
    // U+3000 is the ideographic space, which a locale-aware trim might remove.
    EXPECT_EQ(myString::trim(L"\x3000x"), L"\x3000x");  // only ASCII white space
    // Only A to Z change; Ä and É keep their case.
    EXPECT_EQ(myString::tolower(L"AbZ-ÄÉ中"), L"abz-ÄÉ中");
}

struct SplitCase
{
    std::wstring text;
    wchar_t separator;
    std::vector<std::wstring> parts;
};

TEST(MyStringSplit, FollowsGetlineRules)
{
    // A separator ends a part rather than standing between two. So "a;b;" has two parts, not
    // three, ";;" has two empty ones, and an empty text has none.
    const std::vector<SplitCase> cases = {
        {L"", L';', {}},
        {L"a", L';', {L"a"}},
        {L"a;b", L';', {L"a", L"b"}},
        {L"a;;b", L';', {L"a", L"", L"b"}},
        {L"a;b;", L';', {L"a", L"b"}},
        {L";a", L';', {L"", L"a"}},
        {L";", L';', {L""}},
        {L";;", L';', {L"", L""}},
        {L"token=abc; path=/", L';', {L"token=abc", L" path=/"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(myString::split(c.text, c.separator), c.parts) << "text: " << myString::WideToUTF8(c.text);
        // The same rows serve splitA. The separator is ASCII, so the cast loses nothing, and its
        // byte cannot occur inside a multi-byte UTF-8 character.
        std::vector<std::string> narrow;
        for (const std::wstring& p : c.parts) narrow.push_back(myString::WideToUTF8(p));
        EXPECT_EQ(myString::splitA(myString::WideToUTF8(c.text), static_cast<char>(c.separator)), narrow);
    }
}

TEST(MyStringSplit, ByWordAndReplace)
{
    // Starts with an old entry to show that the output is replaced, not appended to.
    std::vector<std::wstring> out = {L"stale"};
    myString::splitByWord(L"/a/b.png\r\n/c d.jpg\r\n", L"\r\n", &out);
    EXPECT_EQ(out, (std::vector<std::wstring>{L"/a/b.png", L"/c d.jpg"}));
    myString::splitByWord(L"", L"\n", &out);
    EXPECT_TRUE(out.empty());
    // An empty word matches nowhere, so the whole text comes back as one part.
    myString::splitByWord(L"abc", L"", &out);
    EXPECT_EQ(out, (std::vector<std::wstring>{L"abc"}));
    myString::splitByWord(L"x", L"\n", nullptr);  // no crash

    EXPECT_EQ(myString::replaceAll(L"file:///a file:///b", L"file:///", L""), L"a b");
    // Inserted text is not searched again: three letters become six. Rescanning would find a new
    // "a" each time and not end.
    EXPECT_EQ(myString::replaceAll(L"aaa", L"a", L"aa"), L"aaaaaa");
    EXPECT_EQ(myString::replaceAll(L"abc", L"", L"x"), L"abc");
}

TEST(MyStringConvert, Utf8RoundTrip)
{
    const std::wstring wide = L"Hello, 世界! \U0001F600 é";
    const std::string utf8 = "Hello, \xE4\xB8\x96\xE7\x95\x8C! \xF0\x9F\x98\x80 \xC3\xA9";
    EXPECT_EQ(myString::WideToUTF8(wide), utf8);
    EXPECT_EQ(myString::UTF8ToWide(utf8), wide);
    // The argument type decides the direction: a wide string is encoded, while a narrow one is
    // decoded to wide text.
    EXPECT_EQ(myString::WideToUTF8(utf8), wide);  // the overload taking UTF-8
    EXPECT_EQ(myString::toString(utf8), wide);
    EXPECT_EQ(myString::toStringA(wide, 0), utf8);
    EXPECT_EQ(myString::UTF8ToAnsi(utf8), utf8);
    EXPECT_EQ(myString::MBCPToWide(myString::WideToMBCP(wide, 0), 0), wide);
}

TEST(MyStringConvert, MalformedInputNeverThrows)
{
    // The literal is split because a hex escape takes in every hex digit that follows, and 'b' is
    // one. The bad byte becomes a single U+FFFD and decoding resumes at the next byte.
    EXPECT_EQ(myString::UTF8ToWide("a\xFF"
                                   "b"),
              L"a\xFFFD"
              L"b");
    EXPECT_EQ(myString::UTF8ToWide("\xE4\xB8"), L"\xFFFD");      // cut short
    EXPECT_EQ(myString::UTF8ToWide("\xC0\xAF"), L"\xFFFD");      // overlong
    // These three bytes would spell U+D800. The whole sequence gives one replacement character,
    // not one for each byte.
    EXPECT_EQ(myString::UTF8ToWide("\xED\xA0\x80"), L"\xFFFD");  // surrogate
    EXPECT_EQ(myString::UTF8ToWide(""), L"");
    // The encoder treats a lone surrogate the same way: EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(myString::WideToUTF8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
    // The input counts up to its first NUL.
    EXPECT_EQ(myString::WideToMBCP(std::wstring(L"ab\0cd", 5), 0), "ab");
    // The length 5 is passed explicitly, since a string built from the literal alone would already
    // end at the zero.
    EXPECT_EQ(myString::MBCPToWide(std::string("ab\0cd", 5), 0), L"ab");
    // A code page iconv does not know is a failed conversion.
    EXPECT_EQ(myString::WideToMBCP(L"abc", 4242), "");
    EXPECT_EQ(myString::MBCPToWide("abc", 4242), L"");
}

// The decoder of bytes in place reads exactly what the one of a string
// reads: the bytes up to the first NUL among them, malformed ones replaced,
// nothing past the size.
TEST(MyStringConvert, BytesInPlaceDecodeAsTheString)
{
    const std::string cases[] = {
        "",
        "plain ascii",
        "\xE5\xAD\xA6\xE7\x94\x9F"
        "42",
        std::string("ab\0cd", 5),
        "a\xFF"
        "b",
        "\xE4\xB8",
        "\xC0\xAF",
        "\xED\xA0\x80",
        "\xF0\x9F\x98\x80 emoji",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // Compares the two decoders with each other; the right values for malformed bytes are
        // fixed by the test above.
        EXPECT_EQ(utf8ToWide(text.data(), text.size()), myString::UTF8ToWide(text));
    }
    // Only size bytes are read: a text cut in the middle of a character.
    const std::string whole = "\xE5\xAD\xA6x";
    // The first character takes three bytes. With size 2 it is cut short and gives one U+FFFD, and
    // the 'x' behind it must stay unread.
    EXPECT_EQ(utf8ToWide(whole.data(), 2), L"\xFFFD");
    EXPECT_EQ(utf8ToWide(nullptr, 0), L"");
}

TEST(MyStringConvert, GbkRoundTripOfChineseText)
{
    const std::wstring text = L"liveclass.exe遇到错误退出，给您带来不便，我们深表歉意！";
    const std::string gbk = myString::WideToMBCP(text, 936);
    ASSERT_FALSE(gbk.empty());
    // 遇 is D3 F6 in GBK.
    EXPECT_EQ(gbk.substr(13, 2), "\xD3\xF6");
    // Guards against a conversion that ignores the code page and returns UTF-8, which could still
    // pass the round trip below.
    EXPECT_NE(gbk, myString::WideToUTF8(text));
    EXPECT_EQ(myString::MBCPToWide(gbk, 936), text);
    // A character GBK cannot hold becomes one '?'.
    EXPECT_EQ(myString::WideToMBCP(L"a\U0001F600b", 936), "a?b");
}

TEST(MyStringNumbers, DecimalTexts)
{
    EXPECT_EQ(myString::toString(1234L), L"1234");
    EXPECT_EQ(myString::toString(-5), L"-5");
    EXPECT_EQ(myString::toStringW(7L), L"7");
    EXPECT_EQ(myString::toStringW(2.5), L"2.5");
    EXPECT_EQ(myString::toStringA(-42L), "-42");
    // This is 2^53 + 1, which a double cannot hold, so a detour through floating point would print
    // another last digit.
    EXPECT_EQ(myString::toStringA(9007199254740993LL), "9007199254740993");
    EXPECT_EQ(myString::toStringA(0.25), "0.25");
    EXPECT_EQ(myString::toStringA(12), "12");
}

TEST(MyStringNumbers, ReadsTextAsAtoiButOutOfRangeGivesTheDefault)
{
    // Every call passes -1 as the default, which separates the two outcomes: text without digits
    // gives 0, while a number outside int gives -1. 2147483648 is one past the largest int, and
    // the last row exceeds 64 bits as well.
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},
        {"  -7x", -7},
        {"+3", 3},
        {"", 0},
        {"abc", 0},
        {"2147483647", 2147483647},
        {"-2147483648", INT_MIN},
        {"2147483648", -1},
        {"-2147483649", -1},
        {"99999999999999999999999", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(myString::toInt(c.text, -1), c.expected) << c.text;
    EXPECT_EQ(myString::toInt("abc", 9), 0);  // no digits read as 0, as atoi
}

TEST(MyStringUrl, PercentEncodesUtf8Bytes)
{
    EXPECT_EQ(myString::urlEncode(L"AZaz09-_.~"), L"AZaz09-_.~");
    // A space becomes %20, not '+', and a literal '+' becomes %2B, so the two stay distinct when
    // decoded.
    EXPECT_EQ(myString::urlEncode(L"a b&c=d/e?f+g%"), L"a%20b%26c%3Dd%2Fe%3Ff%2Bg%25");
    // One character gives three escapes because its UTF-8 form has three bytes, E5 BC A0.
    EXPECT_EQ(myString::urlEncode(L"张"), L"%E5%BC%A0");
    EXPECT_EQ(myString::urlEncode(L""), L"");
}
