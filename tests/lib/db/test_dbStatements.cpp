// Statements on a connection: queries, paging, execute's results and errors,
// transactions, prepared statements, columns and blobs.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "DbTestUtil.h"

namespace {

// Runs statements on a connection that the base fixture borrows from a pool on a new database file
// for each test. SQL goes in as text or as a prepared record; rows come back through records that
// are stepped with next and read by column index or name. Records are given back with release
// before TearDown returns the connection. Failures show as -1, null or false, and for statements
// the reason is read from the connection's getError, which a later success empties. Many tests
// start from fill, which makes table t, and use exec for steps that must succeed.
class DbStatements : public dbtest::TempDb
{
protected:
    // Table t with ids 0..n-1, name "n<id>".
    void fill(int n)
    {
        // The primary key makes a second row with the same id fail, which the test of failures
        // relies on.
        exec(L"create table t(id integer primary key, name text, score real)");
        // One transaction around the inserts spares a separate commit to disk for each row.
        exec(L"begin");
        for (int i = 0; i < n; ++i) {
            // For i = 3 the text is insert into t values(3, 'n3', 3.5). With n = 0 the table is
            // made and stays empty.
            const std::wstring sql = L"insert into t values(" + std::to_wstring(i) + L", 'n" +
                                     std::to_wstring(i) + L"', " + std::to_wstring(i) + L".5)";
            exec(sql.c_str());
        }
        exec(L"commit");
    }

    std::vector<int> ids(IDbRecord* rec)
    {
        // Steps the record to its end but leaves it for the caller to release. A null record gives
        // an empty list, so only a test that also checks for null can tell a failed query from an
        // empty result.
        std::vector<int> out;
        while (rec && rec->next()) out.push_back(rec->get(L"id", -1));
        return out;
    }
};

TEST_F(DbStatements, QueryPageAppendsLimit)
{
    // The ids run from 0 to 39. The arguments are offset, then count: 20 and 10 give ids 20 to 29,
    // offset 35 leaves five rows, and offset 40 is just past the end.
    fill(40);
    IDbRecord* rec = db->queryPage(L"select id from t order by id", 20, 10);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(ids(rec), (std::vector<int>{20, 21, 22, 23, 24, 25, 26, 27, 28, 29}));
    db->release(&rec);
    EXPECT_EQ(rec, nullptr);

    rec = db->queryPage(L"select id from t order by id", 35, 10);  // a short last page
    EXPECT_EQ(ids(rec).size(), 5u);
    db->release(&rec);
    rec = db->queryPage(L"select id from t order by id", 40, 10);
    EXPECT_TRUE(ids(rec).empty());
    db->release(&rec);
    EXPECT_EQ(db->queryPage(nullptr, 0, 10), nullptr);
}

TEST_F(DbStatements, ExecuteResults)
{
    fill(5);
    // A change returns the number of rows it touched, here ids 0, 1 and 2.
    EXPECT_EQ(db->execute(L"update t set name='x' where id < 3"), 3);
    // CREATE changes no row: the count of the last change before it.
    EXPECT_EQ(db->execute(L"create table other(a)"), 3);
    EXPECT_EQ(db->execute(L"delete from t where id = 4"), 1);
    EXPECT_EQ(db->execute(L"select * from t"), 0);  // a row, not a change
    EXPECT_STREQ(db->getError(), L"");
    // An empty text succeeds with 0, whereas a null text fails with -1, as the next test shows.
    EXPECT_EQ(db->execute(L""), 0);  // nothing to run
}

TEST_F(DbStatements, ExecuteFailuresAreFailuresWithSqliteText)
{
    // The single row has id 0: the 'dup' insert collides with it, and the update after each
    // failure touches exactly this row and returns 1.
    fill(1);
    const struct
    {
        const wchar_t* sql;
        const char* error;
    } cases[] = {
        {L"insert into missing values(1)", "no such table: missing"},
        {L"selec nonsense", "syntax error"},
        {L"insert into t values(0, 'dup', 1)", "UNIQUE constraint failed: t.id"},
        {nullptr, "参数无效."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db->execute(c.sql), -1);
        EXPECT_NE(error(db->getError()).find(c.error), std::string::npos) << error(db->getError());
        // A success afterwards empties the text.
        EXPECT_EQ(db->execute(L"update t set name = name"), 1);
        EXPECT_STREQ(db->getError(), L"");
    }
    // The cast picks the overload that takes a record; a bare nullptr would fit the text overload
    // as well.
    EXPECT_EQ(db->execute(static_cast<IDbRecord*>(nullptr)), -1);
    EXPECT_EQ(error(db->getError()), "参数无效.");
}

TEST_F(DbStatements, QueryFailureKeepsReason)
{
    EXPECT_EQ(db->query(L"select * from nowhere"), nullptr);
    EXPECT_NE(error(db->getError()).find("no such table: nowhere"), std::string::npos);
    EXPECT_EQ(db->query(nullptr), nullptr);
    // A text that holds no statement: no record, and the text says why
    // rather than repeating the failure before it.
    EXPECT_EQ(db->query(L"  -- only a comment"), nullptr);
    EXPECT_EQ(error(db->getError()), "参数无效.");
    IDbRecord* rec = db->query(L"select 1");
    ASSERT_NE(rec, nullptr);
    EXPECT_STREQ(db->getError(), L"");
    db->release(&rec);
}

TEST_F(DbStatements, NextOnEmptyResultIsFalseAtOnce)
{
    fill(3);
    IDbRecord* rec = db->query(L"select * from t where id > 100");
    // A query without rows still gives a record; null is kept for failure, so callers can tell the
    // two apart.
    ASSERT_NE(rec, nullptr);
    EXPECT_FALSE(rec->next());
    db->release(&rec);
    db->release(&rec);  // already null: nothing
    db->release(nullptr);
}

TEST_F(DbStatements, Transactions)
{
    fill(0);
    IDbLibrary* other = pool->getConnection();
    ASSERT_NE(other, nullptr);
    // Counts through the given connection, so the test sees what each side sees. A result of -1
    // means the query failed, which differs from 0 rows. The record is released before returning,
    // because an unfinished select can keep a read lock that holds up a commit elsewhere.
    auto count = [&](IDbLibrary* c) {
        IDbRecord* rec = c->query(L"select count(*) from t");
        int n = -1;
        if (rec && rec->next()) n = rec->get(0, -1);
        c->release(&rec);
        return n;
    };

    // Exactly 0, as this connection has not changed a row yet; the later begin, rollback and
    // commit are only checked for not failing.
    EXPECT_EQ(db->begin(), 0);
    EXPECT_EQ(db->execute(L"insert into t values(1, 'a', 0)"), 1);
    // The connection sees its own insert before any commit; the rollback then takes it back to 0.
    EXPECT_EQ(count(db), 1);
    EXPECT_GE(db->rollback(), 0);
    EXPECT_EQ(count(db), 0);

    EXPECT_GE(db->begin(), 0);
    EXPECT_EQ(db->execute(L"insert into t values(2, 'b', 0)"), 1);
    EXPECT_GE(db->commit(), 0);
    EXPECT_EQ(count(other), 1);  // visible to another connection of the pool

    EXPECT_EQ(db->commit(), -1);  // no transaction is open
    EXPECT_NE(error(db->getError()).find("no transaction is active"), std::string::npos);
    pool->releaseConnection(&other);
}

TEST_F(DbStatements, PreparedStatementRunsAgainWithNewValues)
{
    fill(0);
    // The plain ? is parameter 1 and :name is parameter 2, so one statement is filled both by
    // index and by name.
    IDbRecord* insert = db->prepare(L"insert into t(id, name) values(?, :name)");
    ASSERT_NE(insert, nullptr);
    for (int i = 0; i < 5; ++i) {
        // SQLite refuses a bind on a statement that was stepped and not reset, so success from the
        // second round on also shows that the run before it was ended.
        ASSERT_TRUE(insert->bind(1, i));
        const std::wstring name = L"p" + std::to_wstring(i);
        ASSERT_TRUE(insert->bind(L"name", name.c_str()));
        EXPECT_EQ(db->execute(insert), 1);
    }
    db->release(&insert);

    IDbRecord* select = db->prepare(L"select name from t where id = @id");
    ASSERT_NE(select, nullptr);
    // The ids are out of order so that each name must come from the new value, not from stepping
    // on through earlier results.
    for (int i : {3, 0, 4}) {
        ASSERT_TRUE(select->bind(L"@id", i));
        ASSERT_TRUE(select->next());
        EXPECT_EQ(std::wstring(select->get(0, L"")), L"p" + std::to_wstring(i));
        // The id is unique, so the second step finds no row and finishes this run before the next
        // bind.
        EXPECT_FALSE(select->next());
    }
    db->release(&select);
}

TEST_F(DbStatements, BindByNameUsesParameterNames)
{
    fill(0);
    IDbRecord* rec = db->prepare(L"insert into t(id, name, score) values(:id, @name, $score)");
    ASSERT_NE(rec, nullptr);
    // A statement without result columns: names are the parameters'.
    EXPECT_EQ(rec->getColumnCount(), 0);
    EXPECT_TRUE(rec->bind(L":id", 7));
    // The prefix may be given or left out: "name" finds @name, just as ":id" finds :id. An unknown
    // or null name returns false and leaves the other values usable.
    EXPECT_TRUE(rec->bind(L"name", "seven"));
    EXPECT_TRUE(rec->bind(L"score", 7.25));
    EXPECT_FALSE(rec->bind(L"nope", 1));
    EXPECT_FALSE(rec->bind(static_cast<const wchar_t*>(nullptr), 1));
    // Parameter indexes start at 1, unlike column indexes, which start at 0. Index 3 is $score, so
    // 7.5 replaces the 7.25 bound by name, and 7.5 is what is read back.
    EXPECT_TRUE(rec->bind(3, 7.5));
    EXPECT_EQ(db->execute(rec), 1);
    db->release(&rec);

    rec = db->query(L"select * from t");
    ASSERT_TRUE(rec->next());
    EXPECT_EQ(rec->get(L"ID", 0), 7);  // names compared without regard to case
    EXPECT_STREQ(rec->get(L"Name", ""), "seven");
    EXPECT_DOUBLE_EQ(rec->get(L"score", 0.0), 7.5);
    db->release(&rec);
}

TEST_F(DbStatements, GetByMissingNameGivesDefault)
{
    fill(2);
    IDbRecord* rec = db->query(L"select id, name from t order by id");
    ASSERT_TRUE(rec->next());
    EXPECT_EQ(rec->get(L"missing", 42), 42);
    EXPECT_STREQ(rec->get(L"missing", L"dflt"), L"dflt");
    // The default is returned as given, even when it is null.
    EXPECT_EQ(rec->get(L"missing", static_cast<const wchar_t*>(nullptr)), nullptr);
    EXPECT_EQ(rec->get(static_cast<const wchar_t*>(nullptr), 5), 5);
    // Starts at -1 so that the 0 below proves that getBlob sets the size even when it finds no
    // column.
    int size = -1;
    EXPECT_EQ(rec->getBlob(L"missing", &size), nullptr);
    EXPECT_EQ(size, 0);
    // By index, a column that exists.
    EXPECT_EQ(rec->get(0, -1), 0);
    EXPECT_STREQ(rec->get(1, L""), L"n0");
    db->release(&rec);
}

TEST_F(DbStatements, ColumnsAndCallerData)
{
    fill(1);
    IDbRecord* rec = db->query(L"select id, name as title, score from t");
    EXPECT_EQ(rec->getColumnCount(), 3);
    EXPECT_STREQ(rec->getColumnName(0), L"id");
    // An alias replaces the column's own name, so lookups by name have to use title.
    EXPECT_STREQ(rec->getColumnName(1), L"title");
    EXPECT_EQ(rec->getColumnName(3), nullptr);
    EXPECT_EQ(rec->getColumnName(-1), nullptr);
    EXPECT_EQ(rec->getData(), 0);
    rec->setData(99);
    EXPECT_EQ(rec->getData(), 99);
    // Records only move forward: these moves report false, and the row count is 0 although the
    // query has a row. Rows have to be counted by stepping with next.
    EXPECT_FALSE(rec->first());
    EXPECT_FALSE(rec->previous());
    EXPECT_FALSE(rec->last());
    EXPECT_EQ(rec->getRowCount(), 0);
    EXPECT_FALSE(db->reserved(L"a", L"b"));
    db->release(&rec);
}

TEST_F(DbStatements, BlobRoundTrip)
{
    exec(L"create table b(k text, v blob)");
    // The zero bytes at the start and in the middle would cut the data short if it were handled as
    // a C string.
    const unsigned char bytes[] = {0, 1, 2, 0xFF, 0, 7};
    IDbRecord* rec = db->prepare(L"insert into b values(:k, :v)");
    EXPECT_TRUE(rec->bind(L"k", "key"));
    // Null data with a length of 3 is refused, and neither failed bind stops the valid one below.
    EXPECT_FALSE(rec->bindBlob(2, nullptr, 3));
    EXPECT_FALSE(rec->bindBlob(L"none", bytes, sizeof(bytes)));
    EXPECT_TRUE(rec->bindBlob(L"v", bytes, sizeof(bytes)));
    EXPECT_EQ(db->execute(rec), 1);
    db->release(&rec);

    rec = db->query(L"select v, k from b");
    ASSERT_TRUE(rec->next());
    int size = 0;
    const void* data = rec->getBlob(L"V", &size);
    // An assertion that ends the test, because the comparison below reads this many bytes from
    // data.
    ASSERT_EQ(size, static_cast<int>(sizeof(bytes)));
    EXPECT_EQ(std::memcmp(data, bytes, sizeof(bytes)), 0);
    data = rec->getBlob(0, &size);
    EXPECT_EQ(size, static_cast<int>(sizeof(bytes)));
    db->release(&rec);
}

TEST_F(DbStatements, WideTextIsUtf8InTheFile)
{
    exec(L"create table w(s text)");
    IDbRecord* rec = db->prepare(L"insert into w values(?)");
    // The emoji lies outside the 16-bit range and takes four bytes in UTF-8, so a conversion that
    // handles only short characters would fail here.
    ASSERT_TRUE(rec->bind(1, L"中文 ünï 😀"));
    EXPECT_EQ(db->execute(rec), 1);
    db->release(&rec);
    // This text is part of the SQL itself, so the conversion of statements is checked as well as
    // that of bound values.
    EXPECT_EQ(db->execute(L"insert into w values('直接')"), 1);

    // Read back by another client of the file, byte for byte.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QString::fromStdWString(file).toUtf8().constData(), &raw), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "select s from w order by rowid", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "中文 ünï 😀");
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "直接");
    // Finalized first, as sqlite3_close refuses to close a connection that still has statements.
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
}

TEST_F(DbStatements, TextPointerStaysValidUntilNextStep)
{
    fill(2);
    IDbRecord* rec = db->query(L"select name from t order by id");
    ASSERT_TRUE(rec->next());
    const wchar_t* first = rec->get(0, L"");
    const wchar_t* again = rec->get(L"name", L"");
    // Compares the pointers, not the text: reading the column again by name must not replace the
    // buffer that the first read returned.
    EXPECT_EQ(first, again);  // the same text, read twice
    EXPECT_STREQ(first, L"n0");
    // After this step the earlier pointers must not be used any more, so the text is read again.
    ASSERT_TRUE(rec->next());
    EXPECT_STREQ(rec->get(0, L""), L"n1");
    db->release(&rec);
}

TEST_F(DbStatements, NullTextIsNullPointer)
{
    exec(L"create table n(s text)");
    exec(L"insert into n values(null)");
    IDbRecord* rec = db->query(L"select s from n");
    ASSERT_TRUE(rec->next());
    // The default covers only a missing column. A stored NULL comes back as a null pointer, so
    // callers must check for it even when they pass a default; read as a number it is 0, not the
    // default 5.
    EXPECT_EQ(rec->get(0, L"default"), nullptr);
    EXPECT_EQ(rec->get(0, "default"), nullptr);
    EXPECT_EQ(rec->get(0, 5), 0);
    db->release(&rec);
}

}  // namespace
