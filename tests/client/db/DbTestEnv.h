#pragma once
// A fresh pair of databases in a temporary HOME for each test.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "SanitizerSlowdown.h"
#include "TestEnv.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"

namespace dbtest {

class DbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_shared = m_home.path().toStdWString() + L"/All Users/db/";
        CYnDbMgr::instance().openUserDbAt(0, L"");
        CYnDbMgr::instance().openShared(m_shared);
        CYnDbMgr::instance().initGlobalTables();
        flush();
    }

    void TearDown() override
    {
        flush();
        CYnDbMgr::instance().openUserDbAt(0, L"");
    }

    // Everything queued is written: a step of 20,000 rows takes a sanitizer
    // build on a busy machine well over the plain build's bound.
    static void flush()
    {
        ASSERT_TRUE(CYnDbWriteBackMgr::instance().flush(std::chrono::milliseconds(lctest::scaledMs(20000))));
    }

    std::wstring userFolder(int userId) const
    {
        return m_home.path().toStdWString() + L"/" + std::to_wstring(userId) + L"/db/";
    }

    void signIn(int userId)
    {
        CYnDbMgr::instance().openUserDbAt(userId, userFolder(userId));
        flush();
    }

    std::string sharedFile() const { return toUtf8(m_shared + L"ynlive.db"); }
    std::string userFile(int userId) const { return toUtf8(userFolder(userId) + L"ynlive.db"); }

    static std::string toUtf8(const std::wstring& text)
    {
        return QString::fromStdWString(text).toStdString();
    }

    lctest::TempHome m_home;
    std::wstring m_shared;
};

// Direct access to a database file, beside the library, for checking what
// was stored.
class RawDb
{
public:
    explicit RawDb(const std::string& file)
    {
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
        if (m_db) sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawDb() { sqlite3_close(m_db); }
    bool ok() const { return m_db != nullptr; }

    // First column of the first row as text ("" when none, "NULL" for null).
    std::string scalar(const std::string& sql)
    {
        std::string out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            return "ERROR: " + std::string(sqlite3_errmsg(m_db));
        }
        if (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(st, 0);
            out = text ? reinterpret_cast<const char*>(text) : "NULL";
        }
        sqlite3_finalize(st);
        return out;
    }
    long long count(const std::string& table) { return std::stoll(scalar("select count(*) from " + table)); }
    bool exec(const std::string& sql)
    {
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    bool hasObject(const std::string& type, const std::string& name)
    {
        return scalar("select count(*) from sqlite_master where type='" + type + "' and name='" + name +
                      "'") == "1";
    }

private:
    sqlite3* m_db = nullptr;
};

}  // namespace dbtest
