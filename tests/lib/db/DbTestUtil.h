#pragma once
// A pool on a real SQLite file in a temporary folder.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>

#include "YnDbW.h"

namespace dbtest {

class TempDb : public ::testing::Test
{
public:
    static std::string error(const wchar_t* text)
    {
        return text ? QString::fromWCharArray(text).toStdString() : std::string("(null)");
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = (dir.path() + "/ynlive.db").toStdWString();
        pool = CreateDbPoolLibrary(L"sqlite");
        ASSERT_NE(pool, nullptr);
        ASSERT_TRUE(pool->open(nullptr, file.c_str(), nullptr, nullptr, 0, 1, 10)) << error(pool->getError());
        db = pool->getConnection();
        ASSERT_NE(db, nullptr);
    }
    void TearDown() override
    {
        if (pool && db) pool->releaseConnection(&db);
        DestroyDbPoolLibrary(&pool);
    }

    // Runs sql and fails the test when it does not succeed.
    int exec(const wchar_t* sql)
    {
        const int n = db->execute(sql);
        EXPECT_GE(n, 0) << QString::fromWCharArray(sql).toStdString() << ": " << error(db->getError());
        return n;
    }

    QTemporaryDir dir;
    std::wstring file;
    IDbPoolLibrary* pool = nullptr;
    IDbLibrary* db = nullptr;
};

}  // namespace dbtest
