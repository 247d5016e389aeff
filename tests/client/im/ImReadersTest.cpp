// The channel's readers and acknowledgement handlers fed directly: the user
// object reader's table (roles, medals, online, gender, ids as text, absent
// keys clearing), each handler's table (no argument, null, refused,
// accepted), a malformed-reply corpus that must change nothing, and the API
// reply readers of the course rows and the upload.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>

#include "ImSio.h"
#include "ImTestKit.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"
#include "YnHttpTable.h"
#include "YnImApiReply.h"
#include "YnImIoRequests.h"
#include "YnImMgr.h"
#include "YnUserRole.h"

using imtest::ack;
using imtest::Collector;

namespace {

// A channel without a connection whose records go to a collector and whose
// contacts are a manager's.
struct Handlers
{
    // The default initializers of the members below run before this body, so the manager, the
    // channel and the collector already exist when they are wired together here.
    Handlers()
    {
        im->setMainFormWait(0);
        im->setChannel(io);
        io->setCallback(records.receiver());
        // The tests hand ready-made replies straight to the Ack handlers, which belong to the
        // concrete request class, hence the cast from what the channel gives out.
        requests = std::dynamic_pointer_cast<CYnImIoRequests>(io->requests());
    }
    std::shared_ptr<CYnImMgr> im = std::make_shared<CYnImMgr>();
    std::shared_ptr<CYnImIoImpl> io = std::make_shared<CYnImIoImpl>();
    std::shared_ptr<CYnImIoRequests> requests;
    Collector records;
};

// Reads one JSON object into a fresh contact. The result of readUser is dropped here: the rows
// check fields, and the refusal of something that is no object is checked after the table.
std::shared_ptr<_YnUserContact> readOne(const char* json)
{
    auto c = std::make_shared<_YnUserContact>();
    c->ident = 1;
    CYnImIoRequests::readUser(imtest::value(json), *c);
    return c;
}

}  // namespace

TEST(ImReaders, UserObjectTable)
{
    // The rows fix how loosely a value may be written. An id may be text; online takes true, 1 or
    // "1", while 2 and "yes" count as offline. Names in the roles list are matched by exact case
    // and must stand in a list, but the single-letter role and gender codes are accepted in lower
    // case too. The two teacher rows share 0x200, and the one with leader has 0x40 on top: 0x200 +
    // 0x40 = 0x240.
    struct Case
    {
        const char* json;
        std::function<void(const _YnUserContact&)> check;
    } cases[] = {
        {R"({"id":"15"})", [](const _YnUserContact& c) { EXPECT_EQ(c.id, 15); }},
        {R"({"online":true})", [](const _YnUserContact& c) { EXPECT_EQ(c.online, 1); }},
        {R"({"online":1})", [](const _YnUserContact& c) { EXPECT_EQ(c.online, 1); }},
        {R"({"online":"1"})", [](const _YnUserContact& c) { EXPECT_EQ(c.online, 1); }},
        {R"({"online":2})", [](const _YnUserContact& c) { EXPECT_EQ(c.online, 0); }},
        {R"({"online":"yes"})", [](const _YnUserContact& c) { EXPECT_EQ(c.online, 0); }},
        {R"({})", [](const _YnUserContact& c) { EXPECT_EQ(c.online, 0); }},
        {R"({"roles":["teacher","leader"]})",
         [](const _YnUserContact& c) { EXPECT_EQ(c.roleFlags, 0x240u); }},
        {R"({"roles":["assistant","teacher"]})",
         [](const _YnUserContact& c) { EXPECT_EQ(c.roleFlags, 0x200u); }},
        {R"({"roles":["Teacher"]})", [](const _YnUserContact& c) { EXPECT_EQ(c.roleFlags, 0u); }},
        {R"({"roles":"teacher"})", [](const _YnUserContact& c) { EXPECT_EQ(c.roleFlags, 0u); }},
        {R"({"role":"t"})", [](const _YnUserContact& c) { EXPECT_EQ(c.roleId, getUserRoleByCode("T")); }},
        {R"({"role":""})", [](const _YnUserContact& c) { EXPECT_EQ(c.roleId, 0); }},
        {R"({"gender":"W"})", [](const _YnUserContact& c) { EXPECT_EQ(c.gender, 1); }},
        {R"({"gender":"f"})", [](const _YnUserContact& c) { EXPECT_EQ(c.gender, 2); }},
        {R"({"gender":7})", [](const _YnUserContact& c) { EXPECT_EQ(c.gender, 0); }},
        {R"({"nick":"小爱","username":"alice","remarkNick":"A","signature":"s","avatar":"http://x/a.png"})",
         [](const _YnUserContact& c) {
             // The keys and the fields do not all share a name: nick lands in name, remarkNick in
             // remark and avatar in avatarUrl. The non-ASCII nick also shows that the text is
             // decoded into wide characters.
             EXPECT_EQ(c.name, L"小爱");
             EXPECT_EQ(c.username, L"alice");
             EXPECT_EQ(c.remark, L"A");
             EXPECT_EQ(c.signature, L"s");
             EXPECT_EQ(c.avatarUrl, L"http://x/a.png");
         }},
    };
    for (const Case& c : cases) {
        // The expectations sit inside the lambdas, where a failure would not say which row it
        // belongs to; the trace adds the row's JSON.
        SCOPED_TRACE(c.json);
        c.check(*readOne(c.json));
    }
    EXPECT_EQ(getUserRoleByCode("t"), getUserRoleByCode("T"));
    // Without this, the "role":"t" row would prove nothing: a reader that left roleId at 0 would
    // also match a lookup that returned 0.
    EXPECT_NE(getUserRoleByCode("T"), 0);
    // An array is not a user object, and readUser reports that by returning false.
    EXPECT_FALSE(CYnImIoRequests::readUser(imtest::value("[1]"), *std::make_shared<_YnUserContact>()));

    // Medals: the last known badge wins, an unknown one changes nothing.
    struct Medal
    {
        // The list is walked in order and a later known badge replaces an earlier one: rank500
        // then rank20 ends at 2, the reverse order at 3. An unknown badge, or a string where the
        // list should be, leaves the value alone.
        const char* json;
        int medal;
    } medals[] = {
        {R"({"medals":["year2016.rank500","year2016.rank20"]})", 2},
        {R"({"medals":["year2016.rank20","year2016.rank500"]})", 3},
        {R"({"medals":["gold"]})", 9},
        {R"({"medals":"year2016.rank20"})", 9},
    };
    for (const Medal& m : medals) {
        _YnUser user;
        // 9 is a marker that neither known badge produces, so the last two rows can tell "left
        // alone" from "reset to 0".
        user.ident = 9;
        CYnImIoImpl::_getMedals(imtest::value(m.json), user);
        EXPECT_EQ(user.ident, m.medal) << m.json;
    }
}

TEST(ImReaders, FriendListsFillTheSharedContact)
{
    // Four replies go through one manager and one collector, so the records pile up in the order
    // of the calls and are picked apart by index below.
    Handlers h;
    // A known contact with a signature: the reply without one clears it, and
    // the record carries the same object the manager holds.
    SharedYnUserContactPtr known = h.im->getContact(7);
    // This pointer is kept across the reply. The later checks read the contact through it, which
    // works because the handler updates the manager's object in place.
    known->signature = L"old";
    // Of the three elements only id 7 survives; ids 0 and -3 are dropped without spoiling the rest
    // of the list.
    h.requests->getFriendsAck(
        -1,
        ack(R"([{"status":0,"data":[{"id":7,"nick":"N","medals":["year2016.rank20"]},{"id":0},{"id":-3}]}])"));
    // Here data is one object instead of a list: {"id":8} counts as a list of one, and the empty
    // object in the next call as an empty list.
    h.requests->getFriendsAck(-2, ack(R"([{"status":0,"data":{"id":8}}])"));
    h.requests->getFriendsAck(-2, ack(R"([{"status":0,"data":{}}])"));
    // Group 5 is read by another rule than -1 and -2: its list is under "friends", and it is kept
    // although the status is 1. The status is passed on in the record's value.
    h.requests->getFriendsAck(5, ack(R"([{"status":1,"friends":[{"id":9}]}])"));
    auto four = h.records.ofType(eImFriends);
    // A fatal check, because the indexes 0 to 3 used below need all four records.
    ASSERT_EQ(four.size(), 4u);
    auto first = std::dynamic_pointer_cast<_YnImIoFriends>(four[0]);
    ASSERT_EQ(first->friends.size(), 1u);
    // This compares pointers, not contents: the record must hold the very object the manager gave
    // out before the reply.
    EXPECT_EQ(first->friends[0], known);
    EXPECT_EQ(known->signature, L"");
    EXPECT_EQ(known->name, L"N");
    // 2 is the value of the rank20 medal in the reply, so the friend reader applies medals as
    // well.
    EXPECT_EQ(known->ident, 2);
    EXPECT_EQ(known->isFriend, 1);
    auto teachers = std::dynamic_pointer_cast<_YnImIoFriends>(four[1]);
    EXPECT_EQ(teachers->groupId, -2);
    ASSERT_EQ(teachers->friends.size(), 1u);
    EXPECT_EQ(teachers->friends[0]->id, 8);
    EXPECT_TRUE(std::dynamic_pointer_cast<_YnImIoFriends>(four[2])->friends.empty());
    auto server = std::dynamic_pointer_cast<_YnImIoFriends>(four[3]);
    EXPECT_EQ(server->value, 1);
    ASSERT_EQ(server->friends.size(), 1u);
    EXPECT_EQ(server->friends[0]->id, 9);
}

TEST(ImReaders, AcknowledgementTables)
{
    struct Case
    {
        const char* ack;
        int value;  // -1: no record
    };
    {
        SCOPED_TRACE("updateProfile");
        // Two kinds of failure are told apart: no argument or a null one gives 2, while a refusal
        // hands on the server's own status, here 3.
        const Case cases[] = {
            {"[]", 2}, {"[null]", 2}, {R"([{"status":3,"messages":"x"}])", 3}, {R"([{"status":0}])", 0}};
        for (const Case& c : cases) {
            // A new set of handlers for each row keeps the collector empty at the start, so the
            // size check counts this row's record alone.
            Handlers h;
            h.requests->updateProfileAck(L"签名", ack(c.ack));
            auto records = h.records.ofType(eImSignature);
            ASSERT_EQ(records.size(), 1u) << c.ack;
            EXPECT_EQ(records[0]->value, c.value) << c.ack;
            // The record carries the signature that was asked for whatever the outcome, including
            // the failed rows.
            EXPECT_EQ(records[0]->text, L"签名");
        }
    }
    {
        SCOPED_TRACE("updateFriendRemarkNick");
        const Case cases[] = {{"[]", 2}, {"[null]", 2}, {R"([{"status":3}])", 3}, {R"([{"status":0}])", 0}};
        for (const Case& c : cases) {
            Handlers h;
            // The reply itself names neither group nor user; both come from the arguments of the
            // call and must reach the record, group 201 and user 7, on failure too.
            h.requests->updateFriendRemarkNickAck(201, 7, L"R", ack(c.ack));
            auto records = h.records.ofType(eImRemark);
            ASSERT_EQ(records.size(), 1u) << c.ack;
            auto remark = std::dynamic_pointer_cast<_YnImIoUpdateRemark>(records[0]);
            EXPECT_EQ(remark->value, c.value) << c.ack;
            EXPECT_EQ(remark->userId, 7);
            EXPECT_EQ(remark->groupId, 201);
        }
    }
    {
        SCOPED_TRACE("removeFriend");
        // Removal reports differently from the handlers above: a failure makes no record at all,
        // and on success value is the id of the removed friend, 7, not the status 0.
        const Case cases[] = {
            {"[]", -1}, {"[null]", -1}, {R"([{"status":3,"messages":"x"}])", -1}, {R"([{"status":0}])", 7}};
        for (const Case& c : cases) {
            Handlers h;
            h.requests->removeFriendAck(7, ack(c.ack));
            auto records = h.records.ofType(eImFriendRemove);
            ASSERT_EQ(records.size(), c.value < 0 ? 0u : 1u) << c.ack;
            // The rows with -1 have no record, so records[0] may be touched for the accepted row
            // alone.
            if (c.value >= 0) {
                EXPECT_EQ(records[0]->value, c.value);
            }
        }
    }
    {
        SCOPED_TRACE("getFriends(-1)");
        // A null answer is no list, as no answer is.
        const Case cases[] = {{"[]", 2},
                              {"[null]", 2},
                              {R"([{"status":4,"data":[{"id":7}]}])", 4},
                              {R"([{"status":0,"data":[{"id":7}]}])", 0},
                              {R"([{"status":0,"data":"x"}])", 2}};
        // Status 0 is not enough for success: data must also have the right shape, so "x" in its
        // place turns into 2.
        for (const Case& c : cases) {
            Handlers h;
            h.requests->getFriendsAck(-1, ack(c.ack));
            auto records = h.records.ofType(eImFriends);
            ASSERT_EQ(records.size(), 1u) << c.ack;
            auto friends = std::dynamic_pointer_cast<_YnImIoFriends>(records[0]);
            EXPECT_EQ(friends->value, c.value) << c.ack;
            // The expected count is worked out from the row: one friend if the value is 0 and the
            // JSON has an id. The status 4 row also contains id 7, but a refused list must arrive
            // empty.
            EXPECT_EQ(friends->friends.size(),
                      c.value == 0 && std::string(c.ack).find("id") != std::string::npos ? 1u : 0u)
                << c.ack;
        }
    }
    {
        SCOPED_TRACE("getFriendGroups");
        Handlers h;
        h.requests->getFriendGroupsAck(
            ack(R"([{"status":0,"data":[{"id":0,"name":"A"},{"id":12,"name":"B"}]}])"));
        auto records = h.records.ofType(eImFriendGroups);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]->value, 0);
        auto groups = std::dynamic_pointer_cast<_YnImIoFriendGroups>(records[0])->groups;
        ASSERT_EQ(groups.size(), 2u);
        // The server's group 0 becomes -1 with type 0, whereas an ordinary group such as 12 keeps
        // its id and gets type 1.
        EXPECT_EQ(groups[0]->id, -1);
        EXPECT_EQ(groups[0]->type, 0);
        EXPECT_EQ(groups[0]->name, L"A");
        EXPECT_EQ(groups[1]->id, 12);
        EXPECT_EQ(groups[1]->type, 1);
        // A list that did not come says so; an empty one is value 0.
        const Case failures[] = {{"[]", 2},
                                 {"[null]", 2},
                                 {"[7]", 2},
                                 {R"([{"status":1,"messages":"no"}])", 1},
                                 {R"([{"status":0,"data":"x"}])", 2},
                                 {R"([{"status":0,"data":[3]}])", 2},
                                 {R"([{"status":0,"data":[]}])", 0},
                                 {R"([{"status":0}])", 0}};
        // One element that is no object, as in [3], fails the whole list with 2. A missing data
        // key under status 0 is accepted as an empty list, so its value is 0.
        for (const Case& c : failures) {
            // The outer handlers already hold the record of the good reply, so the failures need a
            // collector of their own.
            Handlers each;
            each.requests->getFriendGroupsAck(ack(c.ack));
            auto one = each.records.ofType(eImFriendGroups);
            ASSERT_EQ(one.size(), 1u) << c.ack;
            EXPECT_EQ(one[0]->value, c.value) << c.ack;
            EXPECT_TRUE(std::dynamic_pointer_cast<_YnImIoFriendGroups>(one[0])->groups.empty()) << c.ack;
        }
    }
    {
        SCOPED_TRACE("getGroup");
        // Without a try left, a troop list that did not come is handed on
        // as a failure: no troops, and a value that says why.
        const Case cases[] = {{"[]", 2},
                              {"[null]", 2},
                              {R"([{"status":5,"messages":"busy"}])", 5},
                              {R"([{"status":0,"data":"x"}])", 2},
                              {R"([{"status":0,"data":{"groups":[3]}}])", 2},
                              {R"([{"status":0,"data":{"version":"4","groups":[]}}])", 0}};
        for (const Case& c : cases) {
            Handlers h;
            h.requests->getGroupAck(false, ack(c.ack));
            auto records = h.records.ofType(eImTroops);
            ASSERT_EQ(records.size(), 1u) << c.ack;
            auto troops = std::dynamic_pointer_cast<_IMIOTroop>(records[0]);
            EXPECT_EQ(troops->value, c.value) << c.ack;
            // The head is what separates "no troops" from "no answer": the last row has an empty
            // list and still gets a head, the failures get none.
            EXPECT_EQ(troops->head != nullptr, c.value == 0) << c.ack;
            EXPECT_FALSE(troops->fetchUnreadAfter);
        }
    }
    {
        SCOPED_TRACE("getUserInfo");
        Handlers h;
        // A refused reply returns false and leaves no record, even though it carries a user with a
        // valid id.
        EXPECT_FALSE(h.requests->_getUserAck(ack(R"([{"status":1,"data":[{"id":9}]}])")));
        EXPECT_TRUE(h.records.records().empty());
        EXPECT_TRUE(
            h.requests->_getUserAck(ack(R"([{"status":0,"data":[{"id":9,"nick":"n","username":"u"}]}])")));
        // This record is looked at again after the second reply. Its entry is the shared contact
        // of user 9, so changes made by the member reader show through it.
        auto users = std::dynamic_pointer_cast<_IMIOUser>(h.records.ofType(eImUsers).at(0));
        ASSERT_EQ(users->users.size(), 1u);
        EXPECT_EQ(users->users[0]->name, L"n");
        // With no separate nickname in the reply, this reader fills the nickname from username.
        EXPECT_EQ(users->users[0]->nickname, L"u");
        // The member reader puts "nick" into the nickname and leaves the name.
        h.requests->_getUserAckGroup(imtest::value(R"([{"userId":9,"nick":"班长","username":"u2"}])"));
        EXPECT_EQ(users->users[0]->name, L"n");
        EXPECT_EQ(users->users[0]->nickname, L"班长");
        EXPECT_EQ(users->users[0]->username, L"u2");
    }
    {
        SCOPED_TRACE("getUserInfoEx");
        Handlers h;
        // The callback runs for an accepted reply with exactly one user. Two users, a refusal and
        // a null answer must all leave the counter at 0.
        int calls = 0;
        SharedYnUserContactPtr got;
        auto done = [&](const SharedYnUserContactPtr& c) {
            ++calls;
            got = c;
        };
        h.requests->getUserInfoExAck(done, ack(R"([{"status":0,"data":[{"id":5},{"id":6}]}])"));
        h.requests->getUserInfoExAck(done, ack(R"([{"status":2,"data":[{"id":5}]}])"));
        h.requests->getUserInfoExAck(done, ack("[null]"));
        EXPECT_EQ(calls, 0);
        h.requests->getUserInfoExAck(
            done, ack(R"([{"status":0,"data":[{"id":5,"remarkNick":"R","medals":["year2016.rank500"]}]}])"));
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(got->remark, L"R");
        EXPECT_EQ(got->ident, 3);
        // The callback gets the object the manager keeps for id 5, not a copy of it.
        EXPECT_EQ(got, h.im->lookupContact(5));
    }
}

namespace {

// Counts the rows of a table over a connection of its own, apart from the database manager. The
// result is -1 if the file cannot be opened or the query fails.
int rowCount(const std::string& dbFile, const char* table)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand out a connection even when opening fails, and it has to be closed then
        // as well; closing a null one does nothing.
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt* st = nullptr;
    int n = -1;
    // A table name cannot be bound as a parameter, so it is pasted into the SQL; the callers pass
    // names from a fixed list.
    const std::string sql = std::string("select count(*) from ") + table;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
    // The statement goes first: sqlite3_close refuses to close a connection that still has an
    // unfinalized statement.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

}  // namespace

// Replies of every wrong shape, through every reader, into the manager with
// a real database: nothing crashes, no user, troop or member is recorded,
// and the tables stay as they were.
TEST(ImReaders, MalformedRepliesChangeNothing)
{
    lctest::TempHome home;
    const std::wstring dir = home.path().toStdWString() + L"/10001/db/";
    CYnDbMgr::instance().openShared(home.path().toStdWString() + L"/All Users/db/");
    CYnDbMgr::instance().initGlobalTables();
    CYnDbMgr::instance().openUserDbAt(10001, dir);
    // rowCount reads the file itself, so writes still waiting in the queue have to land before the
    // starting counts are taken.
    ASSERT_TRUE(CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20)));
    const std::string file = QString::fromStdWString(dir + L"ynlive.db").toStdString();
    const char* tables[] = {"ynContactItem", "ynContactCheckItem", "ynTroop", "ynTroopMember", "ynMessages"};
    std::map<std::string, int> before;
    for (const char* t : tables) before[t] = rowCount(file, t);

    Handlers h;
    // This replaces the callback set by Handlers. A record is first collected and then also passed
    // to the manager, as a bad one could do its damage to contacts and tables only there.
    h.io->setCallback([&](const SharedYnBasePtr& r) {
        h.records.receiver()(r);
        h.im->onIoNotify(r);
    });
    const std::size_t contacts = h.im->size();
    // 500 nested lists, and the corpus wraps them in one more pair, so the reply is 501 levels
    // deep: a test of the recursion in the parser and the readers.
    std::string deep;
    for (int i = 0; i < 500; ++i) deep += "[";
    for (int i = 0; i < 500; ++i) deep += "]";
    const std::string corpus[] = {
        "[]",
        "[null]",
        "[5]",
        R"(["x"])",
        "[[]]",
        "[{}]",
        R"([{"status":"x"}])",
        R"([{"status":1e300}])",
        R"([{"status":0,"data":5}])",
        R"([{"status":0,"data":"x"}])",
        R"([{"status":0,"data":[1,2]}])",
        R"([{"status":0,"data":[{"id":7},"x"]}])",
        R"([{"status":0,"data":[{"id":"abc"},{"id":-5},{"userId":0}]}])",
        R"([{"status":0,"data":{"groups":5,"version":[]}}])",
        R"([{"status":0,"data":{"groups":[{"id":3},7]}}])",
        R"([{"status":0,"data":{"version":"1.2","members":"x"}}])",
        R"([{"status":0,"data":{"version":"1.2","members":[1]}}])",
        R"([{"status":0,"data":{"version":"12","members":[{"userId":4}]}}])",
        R"([{"status":0,"friends":{}}])",
        R"([{"status":0,"friends":[{"id":4},null]}])",
        R"([{"status":0,"data":[{"uid":"x"},5]}])",
        "[" + deep + "]",
    };
    // One member head serves all the replies, so a single member let in by any of them would still
    // be there at the check after the loop.
    auto head = std::make_shared<_IMTroopMemberHead>();
    for (const std::string& text : corpus) {
        SCOPED_TRACE(text);
        // The checks at the end of the round look at whatever was collected, so the records of the
        // previous text must be gone.
        h.records.clear();
        // The same reply goes to all the handlers. Text that is well formed for one of them, such
        // as a members object, is then also tried on those that expect a different shape.
        const sio::message::list a = ack(text.c_str());
        h.requests->getFriendGroupsAck(a);
        // The group number chooses the path through the handler: as the friend list test shows, -1
        // and -2 read "data" and 5 reads "friends", so both keys of the corpus get used.
        for (int group : {-1, -2, -3, 5}) h.requests->getFriendsAck(group, a);
        h.requests->_getUserAck(a);
        // This reader takes one message rather than the argument list. For "[]" there is no a[0]
        // to pass, so it gets null.
        h.requests->_getUserAckGroup(a.empty() ? nullptr : a[0]);
        h.requests->getUserInfoExAck([](const SharedYnUserContactPtr&) { FAIL() << "no user"; }, a);
        h.requests->getGroupAck(false, a);
        h.requests->getGroupMemberAck(31, head, 1, 0, a);
        h.requests->getAllOnlineGroupMembersAck(a);
        h.requests->createGroupAck(L"", nullptr, nullptr, a);
        for (const auto& r : h.records.records()) {
            if (auto f = std::dynamic_pointer_cast<_YnImIoFriends>(r)) {
                // One broken element drops the whole list: for [{"id":7},"x"] or [{"id":4},null]
                // not even the friend with the good id may come through.
                EXPECT_TRUE(f->friends.empty());
            }
            if (auto g = std::dynamic_pointer_cast<_YnImIoFriendGroups>(r)) {
                EXPECT_TRUE(g->groups.empty());
            }
            // A well-formed list whose elements all lack an id is an empty one.
            if (auto u = std::dynamic_pointer_cast<_IMIOUser>(r)) {
                EXPECT_TRUE(u->users.empty());
            }
            // A troop list from a broken reply is only ever its failure.
            if (auto t = std::dynamic_pointer_cast<_IMIOTroop>(r)) {
                EXPECT_NE(t->value, 0);
                EXPECT_FALSE(t->head);
            }
            // Records of these two types announce members or a new troop, and no reply in the
            // corpus may lead to one, not even to an empty one.
            EXPECT_NE(r->type, eImTroopMembers);
            EXPECT_NE(r->type, eImCreateTroop);
            if (auto s = std::dynamic_pointer_cast<_YnImIoFriendStatus>(r)) {
                EXPECT_TRUE(s->userIds.empty());
            }
        }
    }
    // Contacts are created on demand, so an unchanged size shows that ids such as 7 and 4 in
    // half-good replies did not leave a contact behind.
    EXPECT_EQ(h.im->size(), contacts);
    EXPECT_TRUE(head->members->empty());
    // A wrong write could still be sitting in the queue; without this flush the counts below might
    // be taken before it reached the file.
    ASSERT_TRUE(CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20)));
    for (const char* t : tables) EXPECT_EQ(rowCount(file, t), before[t]) << t;
    // The database manager is shared by the whole process, so it is moved off user 10001's
    // database before the temporary home is destroyed at the end of the test.
    CYnDbMgr::instance().openUserDbAt(0, L"");
}

TEST(ImReaders, CourseReplies)
{
    // The row number tells the parser which request the reply belongs to, and with it which JSON
    // shape to expect.
    auto parse = [](int row, const char* json, _YnImLiveCourseArray& out) {
        Json::Value root;
        Json::Reader().parse(json, root);
        return parseLiveCourseReply(root, out, row);
    };
    // code is the parser's result, kind the sort of list it recognised. An empty admin list counts
    // as a failure, 2, yet a refused "my courses" reply gives 0 with no courses, and one without a
    // status gives 2. The type "recommend" is matched by exact case: it gives kind 2, "Recommend"
    // gives 1. For course info, broken data still sets kind 4, but a root that is no object leaves
    // it at 0.
    struct Case
    {
        int row;
        const char* json;
        int code;
        int kind;
        std::size_t courses;
    } cases[] = {
        {eHttpApiGetAdminMgrLive, R"({"status":0,"data":[{"id":5,"name":"A","course_type":"VIP"}]})", 0, 0,
         1},
        {eHttpApiGetAdminMgrLive, R"({"status":0,"data":[]})", 2, 0, 0},
        {eHttpApiGetAdminMgrLive, R"({"status":0,"data":{"id":5}})", 2, 0, 0},
        {eHttpApiGetAdminMgrLive, R"({"status":0,"data":[5]})", 2, 0, 0},
        {eHttpApiGetRecommendByUser, R"({"data":{"type":"recommend","courseList":[{"id":1},{"id":2}]}})", 0,
         2, 2},
        {eHttpApiGetRecommendByUser, R"({"data":{"type":"Recommend","courseList":[{"id":1}]}})", 0, 1, 1},
        {eHttpApiGetRecommendByUser, R"({"data":{"type":"recommend","courseList":"x"}})", 2, 2, 0},
        {eHttpApiLiveCourseMy, R"({"status":0,"data":[{"id":4,"courseId":5,"name":"N","userId":6}]})", 0, 3,
         1},
        {eHttpApiLiveCourseMy, R"({"status":1,"data":[{"id":4}]})", 0, 3, 0},
        {eHttpApiLiveCourseMy, R"({"data":[{"id":4}]})", 2, 3, 0},
        {eHttpApiLiveCourseInfo,
         R"({"status":0,"data":{"id":4,"courseId":5,"courseType":"L","name":"N","userId":6}})", 0, 4, 1},
        {eHttpApiLiveCourseInfo, R"({"status":0,"data":[]})", 2, 4, 0},
        {eHttpApiLiveCourseInfo, R"([1,2])", 2, 0, 0},
    };
    for (const Case& c : cases) {
        _YnImLiveCourseArray out;
        EXPECT_EQ(parse(c.row, c.json, out), c.code) << c.json;
        EXPECT_EQ(out.kind, c.kind) << c.json;
        EXPECT_EQ(out.courses.size(), c.courses) << c.json;
    }
    _YnImLiveCourseArray info;
    // Index 10 is the complete course info row of the table above; a row added before it shifts
    // the index.
    parse(eHttpApiLiveCourseInfo, cases[10].json, info);
    EXPECT_EQ(info.courses[0]->courseType, 'L');
    EXPECT_EQ(info.courses[0]->name, L"N");
    EXPECT_FALSE(info.courses[0]->isVip());

    Json::Value students;
    Json::Reader().parse(R"({"status":3,"messages":"无权限"})", students);
    _YnImLiveCourseMemberHead head;
    // The return value and the server's status are kept apart: the function returns 1 for a
    // refusal, while head.code holds the status 3 and head.text the server's message.
    EXPECT_EQ(parseCourseStudentsReply(students, head), 1);
    EXPECT_EQ(head.code, 3);
    EXPECT_EQ(head.text, L"无权限");
    Json::Reader().parse(R"({"status":0,"data":[{"userId":"7","username":"a","createTime":9},{"userId":0}]})",
                         students);
    // A new head, so that the code and text of the refused reply cannot carry over into this one.
    _YnImLiveCourseMemberHead page;
    EXPECT_EQ(parseCourseStudentsReply(students, page), 0);
    // The userId "7" is accepted as text and read as 7; the entry with userId 0 is dropped, which
    // leaves one member of two.
    ASSERT_EQ(page.members->size(), 1u);
    EXPECT_EQ(page.members->at(0)->userId, 7);

    // In an upload reply, status is a yes-or-no value, unlike the replies above where 0 means
    // success: true and "1" give 0. A false or missing status, or a root that is no object, gives
    // 13.
    struct Upload
    {
        const char* json;
        int code;
    } uploads[] = {{R"({"status":true,"origin":"http://h/p.png"})", 0},
                   {R"({"status":"1","origin":"o"})", 0},
                   {R"({"status":false})", 13},
                   {R"({"origin":"o"})", 13},
                   {R"([true])", 13}};
    for (const Upload& u : uploads) {
        Json::Value root;
        Json::Reader().parse(u.json, root);
        _YnLiveChatImageMessage picture;
        EXPECT_EQ(parseCourseUploadReply(root, picture), u.code) << u.json;
    }
}
