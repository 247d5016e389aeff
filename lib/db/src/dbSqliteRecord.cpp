/*
 * Runs one prepared SQLite statement: steps it, reads columns and binds parameters, converting
 * between UTF-8 and wide text. The public get and bind templates resolve a name to an index where
 * needed, then pass to the typed accessor, which picks the SQLite call from the type at compile
 * time. Accessor and record share the same statement, which the record owns. Stepping drops the
 * wide texts cached for the row, and binding first resets a statement that has been stepped. Most
 * SQLite failures are written to the owning connection's error text.
 */
#include "dbSqliteRecord.h"

#include <mycpp/myString.h>
#include <sqlite3.h>

#include <cwchar>
#include <type_traits>

#include "dbSqlite.h"

IDbRecord::IDbRecord() : impl(nullptr) {}
// The accessor belongs to the record that made it; a copy gets none.
IDbRecord::IDbRecord(const IDbRecord&) : impl(nullptr) {}
// The target keeps its own accessor; taking over the other's would leave two records deleting the
// same one.
IDbRecord& IDbRecord::operator=(const IDbRecord&)
{
    return *this;
}
IDbRecord::~IDbRecord() = default;

// Takes over stmt, which the destructor finalises. The text cache gets one slot per result column;
// a statement without results, such as an insert, has none.
dbSqliteRecord::dbSqliteRecord(dbSqlite* owner, sqlite3* db, sqlite3_stmt* stmt)
    : m_owner(owner), m_db(db), m_stmt(stmt)
{
    impl = new dbSqliteRecordImpl(this, stmt);
    const int columns = stmt ? sqlite3_column_count(stmt) : 0;
    m_texts.resize(columns);
    m_textRead.assign(columns, 0);
}

dbSqliteRecord::~dbSqliteRecord()
{
    sqlite3_finalize(m_stmt);
    delete impl;
    impl = nullptr;
}

// Marks the statement as stepped even when the step fails, so the next bind resets it in that case
// too. The flags are cleared first because the cached texts belong to the row being left.
int dbSqliteRecord::step()
{
    if (!m_stmt) return SQLITE_MISUSE;
    std::fill(m_textRead.begin(), m_textRead.end(), 0);
    m_stepped = true;
    return sqlite3_step(m_stmt);
}

void dbSqliteRecord::reset()
{
    // The result is ignored: sqlite3_reset repeats the error of the last step, which was reported
    // when that step ran.
    sqlite3_reset(m_stmt);
    std::fill(m_textRead.begin(), m_textRead.end(), 0);
    m_stepped = false;
}

// False means either the end of the rows or a failure; only a failure sets the connection's error
// text.
bool dbSqliteRecord::next()
{
    if (!m_stmt) return false;
    const int rc = step();
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE && m_owner) m_owner->setError(mycpp::myString::UTF8ToWide(sqlite3_errmsg(m_db)));
    return false;
}

int dbSqliteRecord::getColumnCount()
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

const wchar_t* dbSqliteRecord::getColumnName(int index)
{
    if (!m_stmt) return nullptr;
    // All names are converted once and kept for the record's life, so the returned pointers
    // survive later steps, unlike column texts.
    if (!m_namesRead) {
        const int columns = sqlite3_column_count(m_stmt);
        m_names.resize(columns);
        for (int i = 0; i < columns; ++i) {
            const char* name = sqlite3_column_name(m_stmt, i);
            m_names[i] = name ? mycpp::myString::UTF8ToWide(name) : std::wstring();
        }
        m_namesRead = true;
    }
    if (index < 0 || index >= static_cast<int>(m_names.size())) return nullptr;
    return m_names[index].c_str();
}

// The first match wins: for "select 1 as id, 2 as id" the name "ID" gives column 0, and the second
// is reachable by index only.
int dbSqliteRecord::columnIndex(const wchar_t* name)
{
    if (!m_stmt || !name) return -1;
    const int columns = getColumnCount();
    for (int i = 0; i < columns; ++i) {
        const wchar_t* column = getColumnName(i);
        if (column && ::wcscasecmp(column, name) == 0) return i;
    }
    return -1;
}

// The name is tried as given, then with each prefix in turn. For "where id = :id" the name "id"
// finds nothing at first and then matches ":id". A name that has a prefix is not retried with
// another, so "@id" does not find ":id". Zero can mean "not found" because SQLite counts
// parameters from 1.
int dbSqliteRecord::parameterIndex(const wchar_t* name)
{
    if (!m_stmt || !name || !*name) return 0;
    const std::string text = mycpp::myString::WideToUTF8(name);
    int index = sqlite3_bind_parameter_index(m_stmt, text.c_str());
    if (index == 0 && text[0] != ':' && text[0] != '@' && text[0] != '$') {
        for (const char* prefix : {":", "@", "$"}) {
            index = sqlite3_bind_parameter_index(m_stmt, (prefix + text).c_str());
            if (index != 0) break;
        }
    }
    return index;
}

const wchar_t* dbSqliteRecord::wideText(int column)
{
    if (!m_stmt || column < 0 || column >= static_cast<int>(m_texts.size())) return nullptr;
    // Asked for even when the text is cached, since a null result is how an SQL NULL is
    // recognised. It must also come before sqlite3_column_bytes, so that the size is that of the
    // UTF-8 text; a number 42 is turned into "42" here.
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    if (!text) return nullptr;
    // Converted once per row: repeated reads of a column return the same pointer, and an earlier
    // one is not invalidated.
    if (!m_textRead[column]) {
        const int size = sqlite3_column_bytes(m_stmt, column);
        m_texts[column] = mycpp::myString::UTF8ToWide(std::string(reinterpret_cast<const char*>(text), size));
        m_textRead[column] = 1;
    }
    return m_texts[column].c_str();
}

const void* dbSqliteRecord::getBlob(int column, int* size)
{
    if (!m_stmt) {
        if (size) *size = 0;
        return nullptr;
    }
    // The memory belongs to SQLite and must not be freed or kept past the next step. A zero-length
    // blob also gives a null pointer, so null alone does not prove an SQL NULL.
    const void* data = sqlite3_column_blob(m_stmt, column);
    if (size) *size = sqlite3_column_bytes(m_stmt, column);
    return data;
}

const void* dbSqliteRecord::getBlob(const wchar_t* column, int* size)
{
    const int index = columnIndex(column);
    if (index < 0) {
        if (size) *size = 0;
        return nullptr;
    }
    return getBlob(index, size);
}

bool dbSqliteRecord::bindBlob(int index, const void* data, int size)
{
    // Null data is refused before the reset, so the statement and its earlier binding stay as they
    // were.
    if (!m_stmt || !data) return false;
    resetIfStepped();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller may reuse its buffer at once.
    const int rc = sqlite3_bind_blob(m_stmt, index, data, size, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK && m_owner) m_owner->setError(mycpp::myString::UTF8ToWide(sqlite3_errmsg(m_db)));
    return rc == SQLITE_OK;
}

bool dbSqliteRecord::bindBlob(const wchar_t* name, const void* data, int size)
{
    const int index = parameterIndex(name);
    if (index <= 0) return false;
    return bindBlob(index, data, size);
}

// ---- typed access ----

template <typename T>
T dbSqliteRecordImpl::get(int column, T def)
{
    // The default covers a missing statement only. An SQL NULL comes back as SQLite converts it:
    // 0, 0.0, false or a null pointer.
    if (!m_stmt) return def;
    if constexpr (std::is_same_v<T, bool>) {
        return sqlite3_column_int(m_stmt, column) != 0;
    } else if constexpr (std::is_integral_v<T> && (sizeof(T) < 4 || std::is_same_v<T, int>)) {
        // Types narrower than int are cut down by the cast: 300 read as unsigned char gives 44.
        return static_cast<T>(sqlite3_column_int(m_stmt, column));
    } else if constexpr (std::is_integral_v<T>) {
        // unsigned int and the 64-bit types: long is 64 bits here.
        return static_cast<T>(sqlite3_column_int64(m_stmt, column));
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(sqlite3_column_double(m_stmt, column));
    } else if constexpr (std::is_same_v<std::remove_const_t<std::remove_pointer_t<T>>, char>) {
        // This is SQLite's own UTF-8 buffer, not a copy; the const is cast away only to fit char*,
        // and the text must not be written to.
        return reinterpret_cast<T>(const_cast<unsigned char*>(sqlite3_column_text(m_stmt, column)));
    } else {
        static_assert(std::is_same_v<std::remove_const_t<std::remove_pointer_t<T>>, wchar_t>);
        return const_cast<T>(m_record->wideText(column));
    }
}

// Unsigned 64-bit values above the signed range are stored as negative numbers: 2^64-1 becomes -1,
// and get casts it back to 2^64-1.
template <typename T>
bool dbSqliteRecordImpl::bind(int index, T value)
{
    if (!m_stmt) return false;
    // SQLite refuses to bind to a statement that has been stepped and not reset, so running an
    // insert again with new values depends on this.
    m_record->resetIfStepped();
    int rc = SQLITE_MISUSE;
    if constexpr (std::is_same_v<T, bool>) {
        rc = sqlite3_bind_int(m_stmt, index, value ? 1 : 0);
    } else if constexpr (std::is_integral_v<T> && (sizeof(T) < 4 || std::is_same_v<T, int>)) {
        rc = sqlite3_bind_int(m_stmt, index, static_cast<int>(value));
    } else if constexpr (std::is_integral_v<T>) {
        // unsigned int keeps its value above 2^31 this way.
        rc = sqlite3_bind_int64(m_stmt, index, static_cast<sqlite3_int64>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        rc = sqlite3_bind_double(m_stmt, index, static_cast<double>(value));
    } else if constexpr (std::is_same_v<std::remove_const_t<std::remove_pointer_t<T>>, char>) {
        // A null pointer binds SQL NULL. The length -1 makes SQLite read up to the terminating
        // zero.
        rc = value ? sqlite3_bind_text(m_stmt, index, value, -1, SQLITE_TRANSIENT)
                   : sqlite3_bind_null(m_stmt, index);
    } else {
        static_assert(std::is_same_v<std::remove_const_t<std::remove_pointer_t<T>>, wchar_t>);
        if (value) {
            // The converted text dies at the end of this block, so SQLite has to take its own
            // copy.
            const std::string text = mycpp::myString::WideToUTF8(value);
            rc = sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_null(m_stmt, index);
        }
    }
    // An index beyond the statement's parameters ends here with SQLITE_RANGE, giving false and an
    // error text.
    if (rc != SQLITE_OK && m_record->owner())
        m_record->owner()->setError(mycpp::myString::UTF8ToWide(sqlite3_errstr(rc)));
    return rc == SQLITE_OK;
}

template <typename T>
T IDbRecord::get(int column, T def)
{
    return impl ? impl->get<T>(column, def) : def;
}

template <typename T>
T IDbRecord::get(const wchar_t* column, T def)
{
    if (!impl) return def;
    // A name that matches no column gives the caller's default, not whatever
    // SQLite makes of column -1.
    const int index = impl->record()->columnIndex(column);
    if (index < 0) return def;
    return impl->get<T>(index, def);
}

template <typename T>
bool IDbRecord::bind(int index, T value)
{
    return impl ? impl->bind<T>(index, value) : false;
}

template <typename T>
bool IDbRecord::bind(const wchar_t* name, T value)
{
    if (!impl) return false;
    const int index = impl->record()->parameterIndex(name);
    // An unknown name returns before the statement is reset and sets no error text.
    if (index <= 0) return false;
    return impl->bind<T>(index, value);
}

// The template bodies are visible in this file only, so callers link against the versions made
// here. A type without a line below compiles for them but fails to link.
#define YNDB_INSTANTIATE(T)                                    \
    template YNDBW_API T IDbRecord::get<T>(int, T);            \
    template YNDBW_API T IDbRecord::get<T>(const wchar_t*, T); \
    template YNDBW_API bool IDbRecord::bind<T>(int, T);        \
    template YNDBW_API bool IDbRecord::bind<T>(const wchar_t*, T);

YNDB_INSTANTIATE(bool)
YNDB_INSTANTIATE(char)
YNDB_INSTANTIATE(unsigned char)
YNDB_INSTANTIATE(short)
YNDB_INSTANTIATE(unsigned short)
YNDB_INSTANTIATE(int)
YNDB_INSTANTIATE(unsigned int)
YNDB_INSTANTIATE(long)
YNDB_INSTANTIATE(unsigned long)
YNDB_INSTANTIATE(long long)
YNDB_INSTANTIATE(unsigned long long)
YNDB_INSTANTIATE(float)
YNDB_INSTANTIATE(double)
YNDB_INSTANTIATE(char*)
YNDB_INSTANTIATE(wchar_t*)
YNDB_INSTANTIATE(const char*)
YNDB_INSTANTIATE(const wchar_t*)
