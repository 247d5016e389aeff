#pragma once
#include "YnDbW.h"
#include "dbError.h"

struct sqlite3;
struct sqlite3_stmt;

// One SQLite connection.
class dbSqlite : public dbError, public IDbLibrary
{
public:
    dbSqlite();
    ~dbSqlite() override;

    // Opens (creating when missing) the file; false with SQLite's reason in
    // the error text when it cannot be opened.
    bool open(const std::wstring& path);
    sqlite3* handle() const { return m_db; }

    IDbRecord* queryPage(const wchar_t* sql, int offset, int count) override;
    IDbRecord* query(const wchar_t* sql) override;
    IDbRecord* prepare(const wchar_t* sql) override;
    int execute(IDbRecord* record) override;
    int execute(const wchar_t* sql) override;
    bool reserved(const wchar_t* first, const wchar_t* second) override;
    int begin() override;
    int rollback() override;
    int commit() override;
    void release(IDbRecord** record) override;
    const wchar_t* getError() override { return errorText().c_str(); }

    // SQLite's current message for this connection, as wide text.
    std::wstring sqliteMessage() const;

private:
    // False (with SQLite's reason) when sql does not compile; *stmt stays
    // null for a text without a statement.
    bool compile(const wchar_t* sql, sqlite3_stmt** stmt);

    sqlite3* m_db = nullptr;
};
