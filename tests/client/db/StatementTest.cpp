// Statements keep their values packed as the UTF-8 and integers that SQLite
// stores; these cases pin that the packing stores exactly what the utility
// library's conversion gives and survives copies and threads.
#include <gtest/gtest.h>
#include <mycpp/myString.h>

#include <string>
#include <thread>
#include <vector>

#include "YnDbStatement.h"

namespace {

struct Value
{
    CYnDbParam::Kind kind;
    long long number;
    std::string text;
    bool operator==(const Value& o) const { return kind == o.kind && number == o.number && text == o.text; }
};

std::vector<Value> valuesOf(const CYnDbStatement& statement)
{
    std::vector<Value> out;
    int expected = 1;
    statement.forEachValue([&](int index, CYnDbParam::Kind kind, std::int64_t number, const char* text) {
        EXPECT_EQ(expected++, index);
        out.push_back({kind, number, text ? std::string(text) : std::string()});
        return true;
    });
    return out;
}

TEST(StatementValues, TextIsTheUtilityLibrarysUtf8)
{
    const std::wstring cases[] = {
        L"",
        L"plain ascii with a quote ' and \"",
        L"中文的联系人",
        std::wstring(L"emoji \U0001F600 past the first plane"),
        std::wstring(L"before") + L'\0' + L"after the NUL",
        std::wstring(1, static_cast<wchar_t>(0xD800)) + L"lone surrogate",
        std::wstring(1, static_cast<wchar_t>(0x110000)) + L"past U+10FFFF",
        std::wstring(300, L'长'),  // past one stock block
        // ASCII up to a last character that is not, or that is no code point
        std::wstring(L"ascii up to \x7F then \x80"),
        std::wstring(L"ascii then 中"),
        std::wstring(L"ascii then ") + static_cast<wchar_t>(-1),
        std::wstring(L"ascii then ") + static_cast<wchar_t>(0xDFFF),
        std::wstring(300, L'a'),  // past one stock block
    };
    for (const std::wstring& text : cases) {
        const std::string expected = mycpp::myString::WideToUTF8(text);
        EXPECT_EQ(expected, ynDbToUtf8(text.data(), text.size()));
        EXPECT_EQ(expected, CYnDbParam(text).utf8());
        const auto values = valuesOf(CYnDbStatement::make(ynDbSqlText(L"?"), text));
        ASSERT_EQ(1u, values.size());
        EXPECT_EQ(expected, values[0].text);
    }
}

TEST(StatementValues, EveryKindComesBackInOrderThroughCopiesAndMoves)
{
    const std::wstring longText(1000, L'x');
    CYnDbStatement built = CYnDbStatement::make(ynDbSqlText(L"?,?,?,?,?,?"), 7, -5000000000LL, true,
                                                std::wstring(L"名字"), longText, 0u);
    built.add(static_cast<const wchar_t*>(nullptr));
    built.add(CYnDbParam(L"param"));
    const std::vector<Value> expected = {
        {CYnDbParam::eInt, 7, ""},
        {CYnDbParam::eInt, -5000000000LL, ""},
        {CYnDbParam::eInt, 1, ""},
        {CYnDbParam::eText, 0, "\xE5\x90\x8D\xE5\xAD\x97"},
        {CYnDbParam::eText, 0, std::string(1000, 'x')},
        {CYnDbParam::eInt, 0, ""},
        {CYnDbParam::eNull, 0, ""},
        {CYnDbParam::eText, 0, "param"},
    };
    EXPECT_EQ(expected.size(), built.valueCount());
    EXPECT_EQ(expected, valuesOf(built));

    CYnDbStatement copy = built;
    CYnDbStatement moved = std::move(built);
    built = CYnDbStatement(L"other", {1});  // the moved-from one is usable again
    EXPECT_EQ(expected, valuesOf(copy));
    EXPECT_EQ(expected, valuesOf(moved));
    EXPECT_EQ(1u, built.valueCount());
    copy = moved;
    moved = CYnDbStatement();
    EXPECT_EQ(expected, valuesOf(copy));
    EXPECT_EQ(0u, moved.valueCount());
}

TEST(StatementValues, BuiltOnOneThreadAndFreedOnAnother)
{
    // What the worker does with every queued row, many times over, so that
    // the reused buffers are seen by both threads.
    for (int round = 0; round < 20; ++round) {
        std::vector<CYnDbStatement> batch;
        std::thread builder([&] {
            for (int i = 0; i < 2000; ++i) {
                batch.push_back(CYnDbStatement::make(ynDbSqlText(L"?,?"), round * 10000 + i,
                                                     L"row " + std::to_wstring(i)));
            }
        });
        builder.join();
        std::thread consumer([&] {
            for (int i = 0; i < 2000; ++i) {
                const auto values = valuesOf(batch[i]);
                ASSERT_EQ(2u, values.size());
                EXPECT_EQ(round * 10000 + i, values[0].number);
                EXPECT_EQ("row " + std::to_string(i), values[1].text);
            }
            std::vector<CYnDbStatement>().swap(batch);
        });
        consumer.join();
    }
}

}  // namespace
