#pragma once
// A statement with its values bound as parameters. Values never become part
// of the SQL text, so a quote or any other character in a name, a remark or
// a path is stored as it stands and can never end a literal early.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class IDbLibrary;
class IDbRecord;

// The UTF-8 that SQLite stores for a wide text, as the utility library
// converts it: the text ends at its first NUL, and a value that is no code
// point (a surrogate, or past U+10FFFF) becomes U+FFFD.
std::size_t ynDbUtf8Size(const wchar_t* text, std::size_t size);
// Writes the UTF-8 of text (whose size ynDbUtf8Size gave) to out.
void ynDbWriteUtf8(char* out, const wchar_t* text, std::size_t size);
std::string ynDbToUtf8(const wchar_t* text, std::size_t size);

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
// A text that lives as long as the process (a table's statement, built once
// and never destroyed): its copies share it without a count, so queueing a
// row of it and the worker's freeing of that row touch no common counter.
inline YnDbSqlText ynDbLastingSqlText(const wchar_t* text)
{
    return YnDbSqlText(YnDbSqlText(), new const std::wstring(text));
}

// The values of one statement, one after another in one buffer. A buffer
// that fits a row (nearly all do) is taken from a process-wide stock and
// given back when the statement goes, so a burst of rows reuses the memory
// of the previous burst instead of touching fresh pages, which is what
// queueing a burst costs most.
class CYnDbValues
{
public:
    CYnDbValues() = default;
    CYnDbValues(const CYnDbValues& other);
    CYnDbValues(CYnDbValues&& other) noexcept
        : m_data(other.m_data), m_size(other.m_size), m_capacity(other.m_capacity)
    {
        other.m_data = nullptr;
        other.m_size = other.m_capacity = 0;
    }
    CYnDbValues& operator=(CYnDbValues other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        return *this;
    }
    ~CYnDbValues() { release(); }

    void reserve(std::size_t size);
    // Makes room for size more bytes at the end and returns them.
    char* append(std::size_t size)
    {
        if (m_size + size > m_capacity) reserve(m_size + size);
        char* out = m_data + m_size;
        m_size += static_cast<std::uint32_t>(size);
        return out;
    }
    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    void release();

    char* m_data = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = 0;
};

class CYnDbStatement
{
public:
    // Without a text (a task that holds no single statement): nothing is
    // allocated for it.
    CYnDbStatement() : m_text(emptyText()) {}
    CYnDbStatement(const wchar_t* text) : m_text(ynDbSqlText(text ? text : L"")) {}
    CYnDbStatement(std::wstring text) : m_text(ynDbSqlText(std::move(text))) {}
    CYnDbStatement(std::wstring text, std::initializer_list<CYnDbParam> values)
        : m_text(ynDbSqlText(std::move(text)))
    {
        for (const CYnDbParam& value : values) add(value);
    }
    CYnDbStatement(std::wstring text, const std::vector<CYnDbParam>& values)
        : m_text(ynDbSqlText(std::move(text)))
    {
        add(values);
    }
    CYnDbStatement(YnDbSqlText text, std::initializer_list<CYnDbParam> values)
        : m_text(text ? std::move(text) : emptyText())
    {
        for (const CYnDbParam& value : values) add(value);
    }
    explicit CYnDbStatement(YnDbSqlText text) : m_text(text ? std::move(text) : emptyText()) {}

    // The statement of one row: the values go straight into the statement's
    // one buffer, texts converted to UTF-8 once, without a value object each.
    template <typename... Values>
    static CYnDbStatement make(YnDbSqlText text, const Values&... values)
    {
        CYnDbStatement statement(std::move(text));
        statement.m_values.reserve((packedSize(values) + ... + 0));
        (statement.add(values), ...);
        return statement;
    }

    // The SQL, with one '?' per value.
    const std::wstring& text() const { return *m_text; }
    const YnDbSqlText& sharedText() const { return m_text; }
    void setText(std::wstring text) { m_text = ynDbSqlText(std::move(text)); }

    // Values, bound in the order they are added.
    template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
    void add(T value)
    {
        addInt(static_cast<std::int64_t>(value));
    }
    void add(const std::wstring& value) { addText(value.data(), value.size()); }
    void add(const wchar_t* value);  // null: NULL
    void add(const CYnDbParam& value);
    void add(const std::vector<CYnDbParam>& values);
    void addNull();
    std::size_t valueCount() const { return m_count; }

    // Calls f(index, kind, integer, utf8 text) for each value in order
    // (indexes from 1; the text is NUL-terminated, null unless a text); stops
    // and returns false when f does.
    template <typename F>
    bool forEachValue(F&& f) const;

private:
    enum : char { eTagNull = 'n', eTagInt = 'i', eTagText = 't' };

    void addInt(std::int64_t value);
    void addText(const wchar_t* text, std::size_t size);
    static const YnDbSqlText& emptyText();

    template <typename T>
    static std::size_t packedSize(const T& value)
    {
        if constexpr (std::is_integral_v<T>) {
            return 1 + sizeof(std::int64_t);
        } else if constexpr (std::is_same_v<T, std::wstring>) {
            return 1 + sizeof(std::uint32_t) + value.size() + 1;  // a first guess, right for ASCII
        } else {
            return 1 + sizeof(std::int64_t);
        }
    }

    YnDbSqlText m_text;
    // Each value is a tag, then 8 bytes of integer, or the text's byte count
    // (4 bytes), its UTF-8 and a NUL.
    CYnDbValues m_values;
    std::uint32_t m_count = 0;
};

template <typename F>
bool CYnDbStatement::forEachValue(F&& f) const
{
    const char* p = m_values.data();
    const char* const end = p + m_values.size();
    int index = 1;
    while (p < end) {
        const char tag = *p++;
        if (tag == eTagInt) {
            std::int64_t value;
            std::memcpy(&value, p, sizeof value);
            p += sizeof value;
            if (!f(index, CYnDbParam::eInt, value, static_cast<const char*>(nullptr))) return false;
        } else if (tag == eTagText) {
            std::uint32_t size;
            std::memcpy(&size, p, sizeof size);
            p += sizeof size;
            if (!f(index, CYnDbParam::eText, std::int64_t(0), p)) return false;
            p += size + 1;
        } else {
            if (!f(index, CYnDbParam::eNull, std::int64_t(0), static_cast<const char*>(nullptr)))
                return false;
        }
        ++index;
    }
    return true;
}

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

    // As ynDbExecute. *upsert (when given) tells whether the text is an
    // "INSERT OR REPLACE", found once per text rather than once per row.
    // With text, that text runs in place of the statement's, with its values.
    int execute(const CYnDbStatement& statement, std::wstring* error, bool* upsert = nullptr,
                const YnDbSqlText* text = nullptr);
    void clear();

private:
    struct Entry
    {
        YnDbSqlText text;
        IDbRecord* record;
        bool upsert;
    };

    IDbLibrary* m_conn;
    std::vector<Entry> m_records;
};

// True when the text holds "INSERT OR REPLACE" (exactly, anywhere).
bool ynDbIsUpsert(const std::wstring& sql);
