#pragma once
#include <string>
#include <vector>

#include "YnDbW.h"

struct sqlite3;
struct sqlite3_stmt;
class dbSqlite;

// A prepared statement of one connection.
class dbSqliteRecord : public IDbRecord
{
public:
    dbSqliteRecord(dbSqlite* owner, sqlite3* db, sqlite3_stmt* stmt);
    ~dbSqliteRecord() override;

    const void* getBlob(const wchar_t* column, int* size) override;
    const void* getBlob(int column, int* size) override;
    bool bindBlob(const wchar_t* name, const void* data, int size) override;
    bool bindBlob(int index, const void* data, int size) override;
    bool next() override;
    bool first() override { return false; }
    bool previous() override { return false; }
    bool last() override { return false; }
    int getRowCount() override { return 0; }
    int getColumnCount() override;
    const wchar_t* getColumnName(int index) override;
    void setData(int value) override { m_data = value; }
    int getData() override { return m_data; }

    dbSqlite* owner() const { return m_owner; }
    sqlite3_stmt* statement() const { return m_stmt; }

    // One step: SQLite's result code. Text values read before it are gone.
    int step();
    // Makes a stepped statement ready for new bindings (they are kept).
    void resetIfStepped()
    {
        if (m_stepped) reset();
    }

    // The column whose name matches (without regard to case), or -1.
    int columnIndex(const wchar_t* name);
    // The bind parameter of that name (with or without its prefix), or 0.
    int parameterIndex(const wchar_t* name);
    // The column's text as wide text, kept until the next step; null for NULL.
    const wchar_t* wideText(int column);

private:
    void reset();

    dbSqlite* m_owner;
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
    int m_data = 0;
    bool m_stepped = false;
    std::vector<std::wstring> m_names;
    bool m_namesRead = false;
    std::vector<std::wstring> m_texts;
    std::vector<char> m_textRead;
};

// The typed accessor behind IDbRecord::get and IDbRecord::bind.
class dbSqliteRecordImpl
{
public:
    dbSqliteRecordImpl(dbSqliteRecord* record, sqlite3_stmt* stmt) : m_record(record), m_stmt(stmt) {}

    template <typename T>
    T get(int column, T def);
    template <typename T>
    bool bind(int index, T value);

    dbSqliteRecord* record() const { return m_record; }
    sqlite3_stmt* statement() const { return m_stmt; }

private:
    dbSqliteRecord* m_record;
    sqlite3_stmt* m_stmt;
};
