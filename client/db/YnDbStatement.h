#pragma once
// A statement with its values bound as parameters. Values never become part
// of the SQL text, so a quote or any other character in a name, a remark or
// a path is stored as it stands and can never end a literal early.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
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
    // Texts are kept as the UTF-8 that SQLite stores.
    CYnDbParam(const std::wstring& v);
    CYnDbParam(const wchar_t* v);

    Kind kind() const { return m_kind; }
    std::int64_t toInt() const { return m_int; }
    const std::string& utf8() const { return m_text; }

private:
    Kind m_kind = eNull;
    std::int64_t m_int = 0;
    std::string m_text;
};

// The text of a statement, shared between the statements built from one
// template so that a burst of rows does not copy it for each row.
typedef std::shared_ptr<const std::wstring> YnDbSqlText;
inline YnDbSqlText ynDbSqlText(std::wstring text)
{
    return std::make_shared<const std::wstring>(std::move(text));
}

struct CYnDbStatement
{
    CYnDbStatement() : m_text(ynDbSqlText(std::wstring())) {}
    CYnDbStatement(const wchar_t* text) : m_text(ynDbSqlText(text ? text : L"")) {}
    CYnDbStatement(std::wstring text) : m_text(ynDbSqlText(std::move(text))) {}
    CYnDbStatement(std::wstring text, std::initializer_list<CYnDbParam> values)
        : params(values), m_text(ynDbSqlText(std::move(text)))
    {
    }
    CYnDbStatement(YnDbSqlText text, std::initializer_list<CYnDbParam> values)
        : params(values), m_text(text ? std::move(text) : ynDbSqlText(std::wstring()))
    {
    }

    explicit CYnDbStatement(YnDbSqlText text) : m_text(text ? std::move(text) : ynDbSqlText(std::wstring()))
    {
    }
    // The values as they come, without the copies of an initializer list.
    template <typename... Values>
    static CYnDbStatement make(YnDbSqlText text, Values&&... values)
    {
        CYnDbStatement statement(std::move(text));
        statement.params.reserve(sizeof...(Values));
        (statement.params.emplace_back(std::forward<Values>(values)), ...);
        return statement;
    }

    // The SQL, with one '?' per parameter.
    const std::wstring& text() const { return *m_text; }
    const YnDbSqlText& sharedText() const { return m_text; }
    void setText(std::wstring text) { m_text = ynDbSqlText(std::move(text)); }

    std::vector<CYnDbParam> params;

private:
    YnDbSqlText m_text;
};

// Runs a statement that returns no rows on the connection. Returns the rows
// changed (>= 0) or -1 on failure; *error then holds SQLite's message.
int ynDbExecute(IDbLibrary* conn, const CYnDbStatement& statement, std::wstring* error);
// Prepares a statement that returns rows and binds its values; null on
// failure (*error then holds SQLite's message).
IDbRecord* ynDbQuery(IDbLibrary* conn, const CYnDbStatement& statement, std::wstring* error);
// A statement as text for log lines: the SQL and the number of its values.
std::wstring ynDbDescribe(const CYnDbStatement& statement);

// Prepared statements of one connection kept for reuse while a batch runs:
// the same text is prepared once and then only bound and stepped again.
// Release it before the connection goes back to its pool.
class CYnDbStatementCache
{
public:
    explicit CYnDbStatementCache(IDbLibrary* conn) : m_conn(conn) {}
    ~CYnDbStatementCache() { clear(); }
    CYnDbStatementCache(const CYnDbStatementCache&) = delete;
    CYnDbStatementCache& operator=(const CYnDbStatementCache&) = delete;

    // As ynDbExecute.
    int execute(const CYnDbStatement& statement, std::wstring* error);
    void clear();

private:
    IDbLibrary* m_conn;
    std::vector<std::pair<YnDbSqlText, IDbRecord*>> m_records;
};
