#include "dbSqlite.h"

#include <fcntl.h>
#include <mycpp/myString.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>
#include <typeinfo>

#include "dbSqliteRecord.h"

dbSqlite::dbSqlite() = default;

dbSqlite::~dbSqlite()
{
    // close_v2 defers the close until statements a caller forgot are finalised.
    if (m_db) sqlite3_close_v2(m_db);
}

std::wstring dbSqlite::sqliteMessage() const
{
    if (!m_db) return YNDB_ERR_UNKNOWN;
    return mycpp::myString::UTF8ToWide(sqlite3_errmsg(m_db));
}

bool dbSqlite::open(const std::wstring& path)
{
    const std::string file = mycpp::myString::WideToUTF8(path);
    // A file SQLite makes would take the process's default mode: a missing
    // one (its folder could not be written when the pool was opened, say) is
    // made owner-only first. SQLite gives its journals the file's mode.
    if (!file.empty() && file[0] != ':' && file.compare(0, 5, "file:") != 0) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const char* why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        setError(mycpp::myString::UTF8ToWide(why) + L": " + path);
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    clearError();
    return true;
}

bool dbSqlite::compile(const wchar_t* sql, sqlite3_stmt** stmt)
{
    const std::string text = mycpp::myString::WideToUTF8(sql);
    *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, text.c_str(), static_cast<int>(text.size() + 1), stmt, nullptr);
    if (rc != SQLITE_OK) {
        setError(sqliteMessage());
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
        return false;
    }
    return true;
}

IDbRecord* dbSqlite::queryPage(const wchar_t* sql, int offset, int count)
{
    if (!m_db || !sql) return nullptr;
    const std::wstring text =
        std::wstring(sql) + L" LIMIT " + std::to_wstring(offset) + L"," + std::to_wstring(count);
    return query(text.c_str());
}

IDbRecord* dbSqlite::query(const wchar_t* sql)
{
    IDbRecord* record = prepare(sql);
    if (record) clearError();
    return record;
}

IDbRecord* dbSqlite::prepare(const wchar_t* sql)
{
    if (!m_db || !sql) return nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (!compile(sql, &stmt)) return nullptr;
    if (!stmt) {
        // A text without a statement (empty, only a comment) prepares to nothing.
        setError(YNDB_ERR_INVALID);
        return nullptr;
    }
    return new dbSqliteRecord(this, m_db, stmt);
}

int dbSqlite::execute(IDbRecord* record)
{
    if (!record) {
        setError(YNDB_ERR_INVALID);
        return -1;
    }
    // Records come only from this library; the type check is a cheap guard
    // against anything else.
    dbSqliteRecord* rec =
        typeid(*record) == typeid(dbSqliteRecord) ? static_cast<dbSqliteRecord*>(record) : nullptr;
    if (!rec || !rec->statement()) {
        setError(YNDB_ERR_UNKNOWN);
        return -1;
    }
    const int rc = rec->step();
    if (rc == SQLITE_DONE) {
        clearError();
        return sqlite3_changes(sqlite3_db_handle(rec->statement()));
    }
    if (rc == SQLITE_ROW) {
        clearError();
        return 0;
    }
    setError(mycpp::myString::UTF8ToWide(sqlite3_errmsg(sqlite3_db_handle(rec->statement()))));
    return -1;
}

int dbSqlite::execute(const wchar_t* sql)
{
    if (!m_db || !sql) {
        setError(YNDB_ERR_INVALID);
        return -1;
    }
    clearError();
    sqlite3_stmt* stmt = nullptr;
    if (!compile(sql, &stmt)) return -1;
    if (!stmt) return 0;  // nothing to run
    const int rc = sqlite3_step(stmt);
    int result = 0;
    if (rc == SQLITE_DONE) {
        result = sqlite3_changes(m_db);
    } else if (rc != SQLITE_ROW) {
        // A failure is reported as one, with SQLite's reason.
        setError(sqliteMessage());
        result = -1;
    }
    sqlite3_finalize(stmt);
    return result;
}

bool dbSqlite::reserved(const wchar_t*, const wchar_t*)
{
    return false;
}

int dbSqlite::begin()
{
    return execute(L"begin");
}

int dbSqlite::rollback()
{
    return execute(L"rollback");
}

int dbSqlite::commit()
{
    return execute(L"commit");
}

void dbSqlite::release(IDbRecord** record)
{
    if (!record) return;
    delete *record;
    *record = nullptr;
}
