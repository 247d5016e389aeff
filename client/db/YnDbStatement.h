#pragma once
// A statement with its values bound as parameters. Values never become part
// of the SQL text, so a quote or any other character in a name, a remark or
// a path is stored as it stands and can never end a literal early.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class IDbLibrary;
class IDbRecord;

class CYnDbParam
{
public:
    enum Kind { eNull, eInt, eText };

    CYnDbParam() = default;
    CYnDbParam(int v) : m_kind(eInt), m_int(v) {}
    CYnDbParam(unsigned int v) : m_kind(eInt), m_int(v) {}
    CYnDbParam(long v) : m_kind(eInt), m_int(v) {}
    CYnDbParam(long long v) : m_kind(eInt), m_int(v) {}
    CYnDbParam(bool v) : m_kind(eInt), m_int(v ? 1 : 0) {}
    CYnDbParam(const std::wstring& v) : m_kind(eText), m_text(v) {}
    CYnDbParam(const wchar_t* v) : m_kind(v ? eText : eNull), m_text(v ? v : L"") {}

    Kind kind() const { return m_kind; }
    std::int64_t toInt() const { return m_int; }
    const std::wstring& toText() const { return m_text; }

private:
    Kind m_kind = eNull;
    std::int64_t m_int = 0;
    std::wstring m_text;
};

struct CYnDbStatement
{
    CYnDbStatement() = default;
    CYnDbStatement(const wchar_t* text) : sql(text) {}
    CYnDbStatement(std::wstring text) : sql(std::move(text)) {}
    CYnDbStatement(std::wstring text, std::initializer_list<CYnDbParam> values)
        : sql(std::move(text)), params(values)
    {
    }

    std::wstring sql;  // with one '?' per parameter
    std::vector<CYnDbParam> params;
};

// Runs a statement that returns no rows on the connection. Returns the rows
// changed (>= 0) or -1 on failure; *error then holds SQLite's message.
int ynDbExecute(IDbLibrary* conn, const CYnDbStatement& statement, std::wstring* error);
// Prepares a statement that returns rows and binds its values; null on
// failure (*error then holds SQLite's message).
IDbRecord* ynDbQuery(IDbLibrary* conn, const CYnDbStatement& statement, std::wstring* error);
// A statement as text for log lines: the SQL and the number of its values.
std::wstring ynDbDescribe(const CYnDbStatement& statement);
