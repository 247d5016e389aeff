// The tagged value is the contract between every handle and every form: the
// codes, the ok flag and the string ownership must hold exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "YnValue.h"

namespace {

// Checks CYnValue by building one value through each constructor, then asking every getter about
// it. The case table pairs a factory with the type code it must yield, and matchingGetter reduces
// the ok flags of all seventeen getters to a single code to compare. The later tests cover what
// that flag check leaves out: the stored values, reads through a getter of another code, and the
// state after clear().
struct Case
{
    const char* name;
    std::function<CYnValue*()> make;
    std::uint32_t code;
};

// Every getter; `ok` must be set only by the getter of the value's own code.
std::uint32_t matchingGetter(const CYnValue& v)
{
    std::uint32_t hit = 0;
    int hits = 0;
    bool ok = false;
    // Reads the ok left by the call just before it, so each probe must directly follow its getter.
    // A getter that left ok untouched would inherit an earlier true and be counted as a second
    // hit.
    auto probe = [&](std::uint32_t code) {
        if (ok) {
            hit = code;
            ++hits;
        }
    };
    v.toChar(&ok);
    probe(1);
    v.toSChar(&ok);
    probe(2);
    v.toShort(&ok);
    probe(3);
    v.toUShort(&ok);
    probe(4);
    v.toWChar(&ok);
    probe(5);
    v.toInt(&ok);
    probe(6);
    v.toUInt(&ok);
    probe(7);
    v.toLong(&ok);
    probe(8);
    v.toULong(&ok);
    probe(9);
    v.toInt64(&ok);
    probe(10);
    v.toUInt64(&ok);
    probe(11);
    v.toByte(&ok);
    probe(12);
    v.toFloat(&ok);
    probe(13);
    v.toDouble(&ok);
    probe(14);
    v.toString(&ok);
    probe(15);
    v.toWString(&ok);
    probe(16);
    v.toPointer(&ok);
    probe(17);
    return hits == 1 ? hit : 1000 + hits;
}

}  // namespace

TEST(YnValue, EveryTypeCodeHasItsGetter)
{
    // Static, so the captureless lambda of the pointer row can take its address.
    static int anchor = 0;
    // The casts pick the constructor: a bare -1234 is an int and would give code 6 instead of 3.
    const Case cases[] = {
        {"char", [] { return new CYnValue('x'); }, 1},
        {"schar", [] { return new CYnValue(static_cast<signed char>(-5)); }, 2},
        {"short", [] { return new CYnValue(static_cast<short>(-1234)); }, 3},
        {"ushort", [] { return new CYnValue(static_cast<unsigned short>(65000)); }, 4},
        {"wchar", [] { return new CYnValue(u'中'); }, 5},
        {"int", [] { return new CYnValue(-7); }, 6},
        {"uint", [] { return new CYnValue(4000000000u); }, 7},
        {"long", [] { return new CYnValue(CYnValue::Long32{-99}); }, 8},
        {"ulong", [] { return new CYnValue(CYnValue::ULong32{4294967295u}); }, 9},
        {"int64", [] { return new CYnValue(-5000000000LL); }, 10},
        {"uint64", [] { return new CYnValue(18000000000000000000ULL); }, 11},
        {"byte", [] { return new CYnValue(static_cast<unsigned char>(1)); }, 12},
        {"float", [] { return new CYnValue(0.5f); }, 13},
        {"double", [] { return new CYnValue(2.25); }, 14},
        {"string", [] { return new CYnValue(std::string("abc")); }, 15},
        {"wstring", [] { return new CYnValue(std::wstring(L"名字")); }, 16},
        {"pointer", [] { return new CYnValue(static_cast<const void*>(&anchor)); }, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // make() hands over a new object, freed here at the end of each round.
        std::unique_ptr<CYnValue> v(c.make());
        EXPECT_EQ(v->type(), c.code);
        EXPECT_FALSE(v->isEmpty());
        EXPECT_EQ(matchingGetter(*v), c.code);
    }
}

TEST(YnValue, GettersReturnTheStoredValue)
{
    EXPECT_EQ(CYnValue(static_cast<short>(-1234)).toShort(), -1234);
    // 65000 is above 32767, so a signed 16-bit read would give -536.
    EXPECT_EQ(CYnValue(static_cast<unsigned short>(65000)).toUShort(), 65000);
    EXPECT_EQ(CYnValue(u'中').toWChar(), u'中');
    EXPECT_EQ(CYnValue(4000000000u).toUInt(), 4000000000u);
    EXPECT_EQ(CYnValue(CYnValue::Long32{-99}).toLong(), -99);
    EXPECT_EQ(CYnValue(-5000000000LL).toInt64(), -5000000000LL);
    EXPECT_EQ(CYnValue(18000000000000000000ULL).toUInt64(), 18000000000000000000ULL);
    EXPECT_FLOAT_EQ(CYnValue(0.5f).toFloat(), 0.5f);
    EXPECT_DOUBLE_EQ(CYnValue(2.25).toDouble(), 2.25);
    EXPECT_EQ(CYnValue(std::string("abc")).toString(), "abc");
    EXPECT_EQ(CYnValue(std::wstring(L"名字")).toWString(), L"名字");
}

TEST(YnValue, NumericGetterReadsPayloadWhateverTheCode)
{
    // Starts true, so the false below proves that the getter wrote it.
    bool ok = true;
    CYnValue byte(static_cast<unsigned char>(1));
    EXPECT_EQ(byte.toInt(&ok), 1);
    EXPECT_FALSE(ok);
    CYnValue i(42);
    EXPECT_EQ(i.toInt(&ok), 42);
    EXPECT_TRUE(ok);
    // Small values sit in the low word with the high word 0.
    CYnValue neg(-1);
    // The sign is not extended: -1 reads as 4294967295, not as 18446744073709551615.
    EXPECT_EQ(neg.toUInt64(), 0xFFFFFFFFull);
}

TEST(YnValue, StringGetterOnOtherCodesIsEmpty)
{
    bool ok = true;
    CYnValue empty;
    EXPECT_EQ(empty.toWString(&ok), L"");
    EXPECT_FALSE(ok);
    ok = true;
    CYnValue i(6);
    EXPECT_EQ(i.toWString(&ok), L"");
    EXPECT_FALSE(ok);
    // Narrow and wide strings have separate codes, and neither getter converts the other's text.
    EXPECT_EQ(CYnValue(std::wstring(L"w")).toString(&ok), "");
    EXPECT_FALSE(ok);
}

TEST(YnValue, DefaultAndClear)
{
    CYnValue v;
    EXPECT_EQ(v.type(), 0u);
    EXPECT_TRUE(v.isEmpty());

    CYnValue s(std::wstring(L"text"));
    s.clear();
    EXPECT_EQ(s.type(), 0u);
    EXPECT_TRUE(s.isEmpty());
    s.clear();  // a second clear frees nothing twice (ASan would report it)
    EXPECT_EQ(s.toWString(), L"");
    // Compares the code bits alone, leaving out the rest of the word.
    EXPECT_EQ(s.typeWord() & CYnValue::kTypeMask, 0u);
}
