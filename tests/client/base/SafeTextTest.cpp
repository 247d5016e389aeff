// Secrets never reach a log in the clear; outside names never pick a path.
#include <gtest/gtest.h>

#include "YnSafeText.h"

// Feeds fixed inputs through the two text filters and compares the whole output. ynRedactSecrets
// must mask secret values in query strings, cookies, headers and JSON, and leave all other text
// unchanged. ynSafeFileName must turn any account name into a single path component.
TEST(YnRedact, SecretValuesAreMasked)
{
    // Keys match whole and in any letter case, so "designer" and "signature" stay. A bare number
    // such as 123 becomes a quoted "***", and a value cut off before its closing quote gets one
    // added.
    const std::pair<const char*, const char*> rows[] = {
        {"user=a&password=p4ss&x=1", "user=a&password=***&x=1"},
        {"?pwd=1&PassWord=2", "?pwd=***&PassWord=***"},
        {"{\"sign\":\"abc\",\"name\":\"n\"}", "{\"sign\":\"***\",\"name\":\"n\"}"},
        {"{\"qcloudSign\": \"a\\\"b\", \"token\": 123}", "{\"qcloudSign\": \"***\", \"token\": \"***\"}"},
        {"{\"signature\":\"keep me\"}", "{\"signature\":\"keep me\"}"},
        {"designer=x&sign=s", "designer=x&sign=***"},
        {"__ynk__=TOKEN; other=1", "__ynk__=***; other=1"},
        {"a=1; __ynkn__=TOKEN", "a=1; __ynkn__=***"},
        {"GET /x HTTP/1.1\r\nCookie: __ynk__=abc; b=2\r\nHost: h\r\n",
         "GET /x HTTP/1.1\r\nCookie: ***\r\nHost: h\r\n"},
        {"set-cookie: s=1\nauthorization: Bearer x", "set-cookie: ***\nauthorization: ***"},
        {"42[\"login\",{\"password\":\"pw\",\"userName\":\"u\"}]",
         "42[\"login\",{\"password\":\"***\",\"userName\":\"u\"}]"},
        {"{\"data\":\"{\\\"sign\\\":\\\"inner\\\"}\"}", "{\"data\":\"{\\\"sign\\\":\\\"***\\\"}\"}"},
        {"nothing secret here", "nothing secret here"},
        {"{\"body\":\"password=pw&x=1\"}", "{\"body\":\"password=***&x=1\"}"},
        {"{\"sign\":\"unterminated", "{\"sign\":\"***\""},
        {"{\"data\":\"{\\\"sign\\\":\\\"cut", "{\"data\":\"{\\\"sign\\\":\\\"***\\\""},
        {"\"sign\"", "\"sign\""},
        {"sign", "sign"},
        {"", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(ynRedactSecrets(std::string(r.first)), r.second) << r.first;
    // The wide overload follows the same rules.
    EXPECT_EQ(ynRedactSecrets(std::wstring(L"名字=张三&password=密码")), L"名字=张三&password=***");
}

TEST(YnRedact, LargeAndMalformedRepliesStayLinear)
{
    // A huge unterminated secret value, and a huge body without secrets.
    const std::string open = "{\"token\":\"" + std::string(2 << 20, 'a');
    // About two million characters must collapse into one mask. The test sets no time limit, so
    // repeated rescanning would show up as a very long run.
    EXPECT_EQ(ynRedactSecrets(open), "{\"token\":\"***\"");
    const std::string plain(4 << 20, '\\');
    EXPECT_EQ(ynRedactSecrets(plain), plain);
}

TEST(YnSafeFileName, MapsOutsideNamesIntoOneComponent)
{
    // A dot followed by another dot becomes "_", so "..." turns into "__.", while a lone dot
    // inside a name stays. Slashes, backslashes and newlines become "_" too. Names that are empty
    // or just "." or ".." become a single "_".
    const std::pair<const wchar_t*, const wchar_t*> rows[] = {
        {L"alice", L"alice"},
        {L"张三@example.com", L"张三@example.com"},
        {L"../../etc/passwd", L"_.__._etc_passwd"},
        {L"..", L"_"},
        {L".", L"_"},
        {L"", L"_"},
        {L"a\\b", L"a_b"},
        {L"a\nb", L"a_b"},
        {L"a..b", L"a_.b"},
        {L"...", L"__."},
    };
    for (const auto& r : rows) {
        const std::wstring out = ynSafeFileName(r.first);
        EXPECT_EQ(out, r.second);
        EXPECT_EQ(out.find(L'/'), std::wstring::npos);
        EXPECT_EQ(out.find(L".."), std::wstring::npos);
    }
    // At three UTF-8 bytes per character, 40 of these need 120 bytes, well under the usual limit
    // of 255 for a file name.
    EXPECT_LE(ynSafeFileName(std::wstring(500, L'名')).size(), 40u);
}
