/*
 * These cases check which tables, indexes, versions and default rows the shared and the per-user
 * databases hold when fresh, when reopened and when upgraded from an older layout. Most work in
 * the same steps: open through CYnDbMgr, look at or alter the file through a separate RawDb
 * connection, open again and compare. To stage an older file, a case switches to user 0, rewrites
 * the tables by hand and signs in again, because the checks and upgrades of a user's tables happen
 * at sign-in. The shared tables are checked by initGlobalTables() instead.
 */
#include <sys/stat.h>

#include <map>

#include "DbTestEnv.h"
#include "YnDbMessage.h"
#include "YnDbTroop.h"
#include "YnDbVersionImpl.h"

using namespace dbtest;

namespace {

// Gives the permission bits alone, as the mask 0777 drops the file type. A failed stat gives -1,
// which equals no real mode, so a missing file fails the 0600 checks.
int modeOf(const std::string& file)
{
    struct stat st
    {
    };
    if (::stat(file.c_str(), &st) != 0) return -1;
    return st.st_mode & 0777;
}

class SchemaTest : public DbTest
{
};

// The shared database holds what is needed before anyone signs in. Messages belong to a user's own
// file, so ynMessages must be absent here.
TEST_F(SchemaTest, FreshSharedDatabaseHasItsTablesAndNoVersionRows)
{
    RawDb db(sharedFile());
    ASSERT_TRUE(db.ok());
    for (const char* table : {"ynUser", "ynImg", "ynCookie", "ynVersion"}) {
        EXPECT_TRUE(db.hasObject("table", table)) << table;
    }
    EXPECT_TRUE(db.hasObject("index", "idx_img"));
    EXPECT_EQ(0, db.count("ynVersion"));
    EXPECT_FALSE(db.hasObject("table", "ynMessages"));
    // 0600 lets the owner read and write and gives group and others nothing.
    EXPECT_EQ(0600, modeOf(sharedFile()));
    // The lock file of the cross-process lock, beside it, is the account's own.
    bool locked = false;
    // The statement itself is trivial; what counts is that a read went through the manager. Its
    // callback has to run before get() returns, since `locked` is checked right after without a
    // flush.
    CYnDbWriteBackMgr::instance().get(eYnDbShared, CYnDbStatement(L"select 1"), false,
                                      [&](IDbRecord*) { locked = true; });
    EXPECT_TRUE(locked);
    EXPECT_EQ(0600, modeOf(toUtf8(m_shared + L"ynlive.lock")));
}

TEST_F(SchemaTest, FreshUserDatabaseHasEveryTableIndexVersionAndDefaultRow)
{
    signIn(501);
    RawDb db(userFile(501));
    ASSERT_TRUE(db.ok());
    const char* tables[] = {"ynImg",         "ynLiveGroup",
                            "ynLiveItem",    "ynContactTroopItem",
                            "ynVersion",     "ynContactCheckItem",
                            "ynTroop",       "ynTroopMember",
                            "ynLastMessage", "ynReply",
                            "ynShareSize",   "ynContactGroup",
                            "ynContactItem", "ynRefuse",
                            "ynMessages"};
    for (const char* table : tables) {
        EXPECT_TRUE(db.hasObject("table", table)) << table;
    }
    // The names are compared as stored in the file, so idx_troop_memver has to keep this spelling
    // here and in the schema.
    const char* indexes[] = {"idx_img",
                             "idx_live_item",
                             "idx_contact_troop_item",
                             "idx_contact_check_item",
                             "idx_troop_memver",
                             "idx_last_message",
                             "idx_reply",
                             "idx_ShareSize",
                             "idx_contact_item",
                             "idx_message"};
    for (const char* index : indexes) {
        EXPECT_TRUE(db.hasObject("index", index)) << index;
    }
    // Ids in ynVersion stand for tables: the version mismatch case below shows 11 going with
    // ynTroopMember and 12 with ynLastMessage. Raising a table's version in the schema means
    // changing the value expected here as well.
    EXPECT_EQ("1.2", db.scalar("select version from ynVersion where id=11"));
    EXPECT_EQ("1.1", db.scalar("select version from ynVersion where id=12"));
    EXPECT_EQ("1.1", db.scalar("select version from ynVersion where id=13"));
    EXPECT_EQ(3, db.count("ynVersion"));
    // The inner select sorts the ids first, so that they are joined in a fixed order for the
    // comparison.
    EXPECT_EQ("-4,-3,-2,-1",
              db.scalar("select group_concat(id) from (select id from ynContactGroup order by id)"));
    EXPECT_EQ(4, db.count("ynLiveGroup"));
    EXPECT_EQ("我的VIP直播", db.scalar("select name from ynLiveGroup where id=2"));
    // Replies start with two default rows, while share sizes start empty.
    EXPECT_EQ(2, db.count("ynReply"));
    EXPECT_EQ(0, db.count("ynShareSize"));
    EXPECT_EQ(0600, modeOf(userFile(501)));
}

// As the program does: the databases are opened and read at once, without
// waiting for the writer; every table is there for the first read.
TEST_F(SchemaTest, TablesExistBeforeTheFirstReadOfFreshDatabases)
{
    // No flush() follows these calls, on purpose: the reads below must find the tables even though
    // nothing waited for the writer.
    CYnDbMgr::instance().openShared(m_home.path().toStdWString() + L"/fresh/db/");
    CYnDbMgr::instance().initGlobalTables();
    CYnDbMgr::instance().openUserDbAt(503, userFolder(503));
    // The database is part of each case because ynImg exists in both, and finding it in one says
    // nothing about the other.
    struct Case
    {
        int database;
        const wchar_t* table;
    };
    const Case cases[] = {
        {eYnDbShared, L"ynCookie"}, {eYnDbShared, L"ynImg"},   {eYnDbShared, L"ynUser"},
        {eYnDbUser, L"ynRefuse"},   {eYnDbUser, L"ynTroop"},   {eYnDbUser, L"ynContactGroup"},
        {eYnDbUser, L"ynImg"},      {eYnDbUser, L"ynMessages"}, {eYnDbUser, L"ynTroopMember"},
    };
    for (const Case& c : cases) {
        // COUNT(*) gives one row even for an empty table, so the callback is due each time. `ran`
        // stays false only if the statement could not be run, for example because the table is not
        // there yet.
        bool ran = false;
        CYnDbWriteBackMgr::instance().get(c.database, CYnDbStatement(std::wstring(L"SELECT COUNT(*) FROM ") + c.table),
                                          false, [&](IDbRecord*) { ran = true; });
        EXPECT_TRUE(ran) << toUtf8(c.table) << " in database " << c.database;
    }
}

// Signing in again with matching versions must leave the tables alone. The rows are put in by
// hand, in three tables, to show that none of them is recreated.
TEST_F(SchemaTest, SecondSignInKeepsEveryRow)
{
    signIn(502);
    {
        // The block ends the raw connection before the manager opens the same file again.
        RawDb db(userFile(502));
        ASSERT_TRUE(db.exec("insert into ynLastMessage(id,type,msgId) values(7,1,100)"));
        ASSERT_TRUE(db.exec("insert into ynContactCheckItem(userId,recieveDate) values(9,5)"));
        ASSERT_TRUE(db.exec("insert into ynTroopMember values(3,5,8,'','','','','',0,0,0,0,0,0)"));
    }
    // Going to user 0 first makes the next signIn() a real change of user, so the file is opened
    // and its versions are checked anew.
    CYnDbMgr::instance().openUserDbAt(0, L"");
    signIn(502);
    RawDb db(userFile(502));
    EXPECT_EQ(1, db.count("ynLastMessage"));
    EXPECT_EQ(1, db.count("ynContactCheckItem"));
    EXPECT_EQ(1, db.count("ynTroopMember"));
}

TEST_F(SchemaTest, VersionMismatchDropsAndRecreatesOnlyThatTable)
{
    signIn(503);
    {
        RawDb db(userFile(503));
        ASSERT_TRUE(db.exec("insert into ynTroopMember values(3,5,8,'','','','','',0,0,0,0,0,0)"));
        ASSERT_TRUE(db.exec("insert into ynLastMessage(id,type,msgId) values(7,1,100)"));
        ASSERT_TRUE(db.exec("update ynVersion set version='1.1' where id=11"));
        ASSERT_TRUE(db.exec("update ynVersion set version='1.0' where id=12"));
    }
    CYnDbMgr::instance().openUserDbAt(0, L"");
    signIn(503);
    RawDb db(userFile(503));
    EXPECT_EQ(0, db.count("ynTroopMember"));
    EXPECT_EQ(0, db.count("ynLastMessage"));
    // Dropping a table in SQLite drops its indexes too, so these have to be created again along
    // with it.
    EXPECT_TRUE(db.hasObject("index", "idx_troop_memver"));
    EXPECT_TRUE(db.hasObject("index", "idx_last_message"));
    // The expected version must be written back, or every later sign-in would find the mismatch
    // again and empty the table once more.
    EXPECT_EQ("1.2", db.scalar("select version from ynVersion where id=11"));
    EXPECT_EQ("1.1", db.scalar("select version from ynVersion where id=12"));
}

TEST_F(SchemaTest, VersionTableReadsAndWrites)
{
    CYnDbVersionImpl perUser(false);
    EXPECT_EQ(L"0.0", perUser.get(13));  // nobody signed in: no table to read
    signIn(504);
    // A missing row reads as 0.0, just like a missing database, so callers get a version to
    // compare in both cases.
    EXPECT_EQ(L"0.0", perUser.get(99));
    // Set twice with the same id, to show at the end that the second write replaces the row and
    // does not add another.
    perUser.set(40, L"2.5");
    perUser.set(40, L"2.5");
    flush();
    // The manager's own lookup sees what the table class wrote.
    EXPECT_EQ(L"2.5", CYnDbMgr::instance().getVersion(40));
    RawDb db(userFile(504));
    EXPECT_EQ("1", db.scalar("select count(*) from ynVersion where id=40"));
}

// Older files: ynUser without isPlayWindowTopMost, with or without rows.
class OldUserTableTest : public DbTest, public ::testing::WithParamInterface<bool>
{
};

// Puts an older ynUser in place of the current one and runs the table set-up again. The parameter
// decides whether the table holds two rows or none, as an upgrade must not depend on finding rows.
TEST_P(OldUserTableTest, IsUpgradedWhateverRowsItHolds)
{
    {
        RawDb db(sharedFile());
        ASSERT_TRUE(db.exec("drop table ynUser"));
        ASSERT_TRUE(
            db.exec("create table ynUser([userId] INTEGER PRIMARY KEY, [username] TEXT NOT NULL UNIQUE, "
                    "[password] TEXT, [avatarUrl] TEXT, [isTopmost] INTEGER DEFAULT 1, [isPrompt] INTEGER, "
                    "[isHideTray] INTEGER, [isRemember] INTEGER, [isAutoLogin] INTEGER, [isAutoHide] "
                    "INTEGER, [sendType] INTEGER, [shotType] INTEGER, [loginDt] INTEGER)"));
        if (GetParam()) {
            ASSERT_TRUE(db.exec("insert into ynUser(userId,username) values(1,'a'),(2,'b')"));
        }
    }
    CYnDbMgr::instance().initGlobalTables();
    flush();
    RawDb db(sharedFile());
    // Rows from before the upgrade must end with 0 in the new column, neither null nor another
    // value.
    EXPECT_EQ("0", db.scalar("select count(*) from ynUser where isPlayWindowTopMost is null or "
                             "isPlayWindowTopMost<>0"));
    // Without rows the count above would be 0 anyway, so the stored table definition is checked
    // for the column itself.
    EXPECT_NE(std::string::npos,
              db.scalar("select sql from sqlite_master where name='ynUser'").find("isPlayWindowTopMost"));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutRows, OldUserTableTest, ::testing::Bool());

// Older files: ynMessages without the address column, where a picture's row
// held its address until its file came, and its file after.
class OldMessageTableTest : public DbTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(OldMessageTableTest, IsUpgradedAndItsRowsReadAsBefore)
{
    // Being constexpr, it can be used inside the captureless `picture` lambda below.
    constexpr int kUser = 506;
    signIn(kUser);
    // The manager leaves the file before the table is replaced underneath it; the later signIn()
    // then meets the older layout.
    CYnDbMgr::instance().openUserDbAt(0, L"");
    {
        RawDb db(userFile(kUser));
        ASSERT_TRUE(db.exec("drop table ynMessages"));
        ASSERT_TRUE(db.exec(
            "CREATE TABLE ynMessages ([msgId] INTEGER NOT NULL, [type] INTEGER DEFAULT 0, [msgType] INTEGER "
            "DEFAULT 0, [sid] INTEGER DEFAULT 0, [rid] INTEGER DEFAULT 0, [recieveDate] INTEGER DEFAULT 0, "
            "[isRead] INTEGER DEFAULT 0, [payload] TEXT DEFAULT NULL)"));
        ASSERT_TRUE(
            db.exec("CREATE UNIQUE INDEX \"idx_message\" ON \"ynMessages\" (\"msgId\" ASC, \"type\" "
                    "ASC ,\"sid\" ASC, \"rid\" ASC)"));
        if (GetParam()) {
            // The single payload column holds text in row 1, addresses in rows 2, 4 and 5, and
            // files in rows 3 and 6. Row 6 is one this user sent, with "://" inside its path, to
            // catch a test that merely searches for that.
            ASSERT_TRUE(
                db.exec("insert into ynMessages(msgId,type,msgType,sid,rid,recieveDate,payload) values"
                        "(1,1,1,9,506,10,'hello'),"
                        "(2,1,5,9,506,11,'http://h/a.png'),"
                        "(3,1,5,9,506,12,'/home/u/pics/b.png'),"
                        "(4,1,5,9,506,13,'//h:81/c.png'),"
                        "(5,1,5,9,506,14,'ftp://h/d.png'),"
                        "(6,1,5,506,9,15,'/home/u/mine/e://.png')"));
        }
    }
    signIn(kUser);
    {
        RawDb db(userFile(kUser));
        EXPECT_NE(std::string::npos,
                  db.scalar("select sql from sqlite_master where name='ynMessages'").find("[url]"));
        EXPECT_EQ(std::to_string(GetParam() ? 6 : 0), db.scalar("select count(*) from ynMessages"));
        // The upgrade adds the column and leaves it null in old rows. Their payload is sorted into
        // address or file when they are read, so null has to stay distinguishable from an address.
        EXPECT_EQ("0", db.scalar("select count(*) from ynMessages where url is not null"));
    }
    CYnDbMessageImpl table;
    // Reads the conversation with contact 9 into a map by id, so that the comparison does not
    // depend on the order of the page.
    auto read = [&] {
        auto list = std::make_shared<YnDbMessageList>();
        table.getMessages(CYnDbPeers::contact(9), list, 0);
        std::map<int, std::pair<std::wstring, std::wstring>> out;  // id -> (address, file), text: (text, "")
        for (const auto& m : *list) {
            if (auto p = std::dynamic_pointer_cast<_YnImIoMessageImage>(m))
                out[m->id] = {p->url, p->localPath};
            else if (auto t = std::dynamic_pointer_cast<_YnImIoMessageText>(m))
                out[m->id] = {t->text, L""};
        }
        return out;
    };
    // A picture bob's client (9) sent this user in conversation 1.
    const auto picture = [](int id, int date) {
        auto p = std::make_shared<_YnImIoMessageImage>();
        p->id = id;
        p->session = 1;
        p->contentType = 5;
        p->fromId = 9;
        p->toId = kUser;
        p->date = date;
        return p;
    };
    std::map<int, std::pair<std::wstring, std::wstring>> want;
    if (GetParam()) {
        want = {
            {1, {L"hello", L""}},        {2, {L"http://h/a.png", L""}}, {3, {L"", L"/home/u/pics/b.png"}},
            {4, {L"//h:81/c.png", L""}}, {5, {L"ftp://h/d.png", L""}},  {6, {L"", L"/home/u/mine/e://.png"}}};
        EXPECT_EQ(read(), want);
        // An old row whose file comes keeps its address beside it.
        auto fetched = picture(4, 13);
        fetched->localPath = L"/home/u/pics/c.png";
        // The message is built with the id, session, sender and receiver of old row 4, the columns
        // of the unique index, so that it names that row.
        table.setPicturePath(fetched);
        want[4] = {L"//h:81/c.png", L"/home/u/pics/c.png"};
    }
    // A new row, in the new layout.
    auto received = picture(7, 16);
    received->url = L"//h:81/f.png";
    table.addMessage(received);
    want[7] = {L"//h:81/f.png", L""};
    flush();
    // Without old rows only message 7 is expected, which shows that an upgraded empty table takes
    // new rows too.
    EXPECT_EQ(read(), want);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutRows, OldMessageTableTest, ::testing::Bool());

}  // namespace
