// The socket.io value readers and the Base64 decoder the live chat, the
// global message channel and the replies read with.
#include <gtest/gtest.h>

#include <climits>

#include "YnLiveSioFields.h"

namespace {

using sio::message;

// Runs six readers over one value of each kind. The int and 64-bit readers take numbers, text and
// booleans, the double reader takes numbers and text, and the text readers take integers and text.
// A value that a reader doesn't take gives the caller's default.
TEST(SioFields, EachReaderFollowsTheValueKind)
{
    // The defaults differ from column to column, so a result shows which one was returned.
    // 0x100000005 is 4294967301: the int reader keeps the low 32 bits, 5, and the 64-bit reader
    // keeps the whole number. Text without a leading number, such as "abc", gives 0 as int or
    // double but the default as a 64-bit value.
    const struct
    {
        message::ptr value;
        // No default is passed to this reader. In these rows only a nonzero integer and a true
        // boolean give true; the text "42" and the double 3.5 give false.
        bool asBool;
        int asInt;              // default -5
        long long asInt64;      // default -6
        double asDouble;        // default -7.5
        const char* asString;   // default "d"
        const wchar_t* asWide;  // default L"d"
    } cases[] = {
        {nullptr, false, -5, -6, -7.5, "d", L"d"},
        {sio::int_message::create(42), true, 42, 42, 42.0, "42", L"42"},
        {sio::int_message::create(-7), true, -7, -7, -7.0, "-7", L"-7"},
        {sio::int_message::create(0), false, 0, 0, 0.0, "0", L"0"},
        {sio::int_message::create(0x100000005LL), true, 5, 0x100000005LL, 4294967301.0, "4294967301",
         L"4294967301"},
        {sio::string_message::create("42"), false, 42, 42, 42.0, "42", L"42"},
        {sio::string_message::create("12abc"), false, 12, 12, 12.0, "12abc", L"12abc"},
        {sio::string_message::create("abc"), false, 0, -6, 0.0, "abc", L"abc"},
        {sio::string_message::create(""), false, 0, -6, 0.0, "", L""},
        {sio::string_message::create("99999999999999999999"), false, -1, -6, 1e20, "99999999999999999999",
         L"99999999999999999999"},
        {sio::string_message::create("\xe4\xb8\xad"), false, 0, -6, 0.0, "\xe4\xb8\xad", L"\u4e2d"},
        {sio::bool_message::create(true), true, 1, 1, -7.5, "d", L"d"},
        {sio::bool_message::create(false), false, 0, 0, -7.5, "d", L"d"},
        {sio::double_message::create(3.5), false, -5, -6, 3.5, "d", L"d"},
        {sio::null_message::create(), false, -5, -6, -7.5, "d", L"d"},
        {sio::object_message::create(), false, -5, -6, -7.5, "d", L"d"},
        {sio::array_message::create(), false, -5, -6, -7.5, "d", L"d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asString);
        EXPECT_EQ(sioMessageToBool(c.value), c.asBool);
        EXPECT_EQ(sioMessageToInt(c.value, -5), c.asInt);
        EXPECT_EQ(sioMessageToInt64(c.value, -6), c.asInt64);
        EXPECT_DOUBLE_EQ(sioMessageToDouble(c.value, -7.5), c.asDouble);
        EXPECT_EQ(sioMessageToString(c.value, "d"), c.asString);
        EXPECT_EQ(sioMessageToWString(c.value, L"d"), c.asWide);
    }
}

TEST(SioFields, MembersOfAnObject)
{
    auto object = sio::object_message::create();
    object->get_map()["id"] = sio::string_message::create("17");
    object->get_map()["name"] = sio::string_message::create("bob");
    EXPECT_EQ(ynSioInt(object, "id"), 17);
    EXPECT_EQ(ynSioWide(object, "name"), L"bob");
    // A missing member comes back as a null pointer, which the value readers turn into their
    // default.
    EXPECT_FALSE(ynSioMember(object, "missing"));
    // A container that isn't an object, or is null, reads like an object without the member: 0 for
    // a number, empty for text.
    EXPECT_EQ(ynSioInt(sio::array_message::create(), "id"), 0);
    EXPECT_EQ(ynSioWide(nullptr, "name"), L"");
}

// Each character carries 6 bits and only whole bytes come out. "aGVsbG8" has 7 characters, so 42
// bits: 5 bytes and 2 bits dropped.
TEST(SioFields, Base64DecodeStopsAtPaddingOrAForeignCharacter)
{
    const struct
    {
        const char* in;
        // A std::string, so that the comparison is by content.
        std::string out;
    } cases[] = {
        {"", ""},
        {"aGVsbG8=", "hello"},
        {"aGVsbG8", "hello"},  // a trailing group of 3 gives 2 bytes
        {"aGVsbA==", "hell"},
        {"aGVsbA", "hell"},        // a trailing group of 2 gives 1 byte
        {"aGVsb", "hel"},          // a lone trailing character gives none
        {"aGVs bG8=", "hel"},      // stops at the space
        {"aGVsbA==bG8=", "hell"},  // nothing after the padding
        {"5Lit5paH", "\xe4\xb8\xad\xe6\x96\x87"},
        {"+/+/", "\xfb\xff\xbf"},
        {"-_-_", ""},  // the URL alphabet is foreign
        {"\x80\xff", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(base64Decode(c.in), c.out) << c.in;
}

}  // namespace
