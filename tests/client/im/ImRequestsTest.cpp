// The channel's friend, user and troop requests against the stand-in
// service: what each sends (the service's record of received events), and
// what each makes of the acknowledgement a test arms (no argument, null,
// refused, accepted) or of the service's own answer: records, codes, pages
// and versions.
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "ImTestKit.h"
#include "YnImIoRequests.h"

using imtest::Collector;

namespace {

const wchar_t* const kUa = L"LiveClass/3.0 (Linux; test) DeroVovero/3.2.0";

// The function-local static is created by the first call and then shared by the tests in this
// process. Its record of events therefore carries over from one test to the next, which is why
// several tests take a count first and compare against it instead of against zero.
lctest::ServiceProcess& service()
{
    static lctest::ServiceProcess s;
    return s;
}

// One user's connection for the length of a test. The constructor blocks until the login record
// arrives, so a test checks signedIn first and only then uses requests. Members are destroyed in
// reverse order, records before io, and the destructor body runs before either.
struct Channel
{
    Channel(const std::wstring& user, const std::wstring& password, int port = service().port())
    {
        const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(port);
        io.resetClient(url);
        // The receiver is set before connect(), so the login record that the constructor waits for
        // below cannot be missed.
        io.setCallback(records.receiver());
        io.setConnection(url, kUa);
        io.setCredentials(user, password);
        io.setForce(true);
        io.connect();
        // Both halves count: a login record also has to leave the channel signed in, and a wait
        // that runs out gives false.
        signedIn = records.waitFor(eImLoginState, 1) && io.isSignedIn();
        // The cast reaches the concrete class, whose own calls such as setUploader the tests need.
        // It gives null if io hands out some other implementation.
        requests = std::dynamic_pointer_cast<CYnImIoRequests>(io.requests());
    }
    // Disconnects while records still exists, since the callback given to io delivers into it.
    ~Channel() { io.disconnect(false); }
    CYnImIoImpl io;
    Collector records;
    std::shared_ptr<CYnImIoRequests> requests;
    bool signedIn = false;
};

// Arms the next acknowledgement of `event` from the user.
void arm(int user, const char* event, const QJsonArray& args, int port = service().port())
{
    // args is the whole argument list of the reply, not one argument: an empty array acknowledges
    // with no argument, while an array holding Null acknowledges with one null argument.
    imtest::http(port, "POST", "/_test/im/ack",
                 QJsonDocument(QJsonObject{{"event", event}, {"user", user}, {"args", args}}).toJson());
}

// The arguments of the last `event` the service received from the user.
QJsonValue lastSent(int user, const QString& event, int port = service().port())
{
    // Later matches overwrite earlier ones, so the newest event wins. With no match the value
    // stays null, and toObject() on it gives an empty object.
    QJsonValue found;
    for (const auto& e : imtest::events(port, user))
        if (e.toObject()["event"].toString() == event) found = e.toObject()["args"];
    return found;
}

// Polls the service's record for up to 10 seconds. count is the total for this user since the
// service started, not the number of new events, so callers add to an earlier count when other
// events may precede theirs.
bool waitSent(int user, const QString& event, int count, int port = service().port())
{
    return lctest::pumpUntil([&] { return imtest::countEvents(port, user, event) >= count; }, 10000);
}

}  // namespace

TEST(ImRequests, UpdatesAcknowledgedEveryWay)
{
    ASSERT_TRUE(service().isRunning());
    Channel bob(L"bob", L"bob-teacher");
    ASSERT_TRUE(bob.signedIn);
    // One way of answering, with the value that the resulting record must carry.
    struct Case
    {
        QJsonArray args;
        int value;
    };
    // A reply without a usable argument gives 2, a refusal passes its own status on (3 here), and
    // acceptance gives 0.
    const Case cases[] = {{QJsonArray{}, 2},
                          {QJsonArray{QJsonValue::Null}, 2},
                          {QJsonArray{QJsonObject{{"status", 3}, {"messages", "拒绝"}}}, 3},
                          {QJsonArray{QJsonObject{{"status", 0}}}, 0}};
    // waitFor takes the total number of records of a type, so n grows by one per case: the third
    // case waits for the third eImSignature and the third eImRemark.
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        // Armed before the request goes out, because the service would otherwise give its own
        // answer.
        arm(10002, "updateProfile", c.args);
        bob.requests->updateProfile(L"新签名");
        ASSERT_TRUE(bob.records.waitFor(eImSignature, n));
        EXPECT_EQ(bob.records.ofType(eImSignature).back()->value, c.value);
        arm(10002, "updateFriend", c.args);
        // The local group -1 goes out as groupId 0, as checked after the loop.
        bob.requests->updateFriendRemarkNick(10001, L"老友", -1);
        ASSERT_TRUE(bob.records.waitFor(eImRemark, n));
        EXPECT_EQ(bob.records.ofType(eImRemark).back()->value, c.value);
    }
    // What went out: the remark, and the server group (0 for the default one).
    const QJsonObject sent = lastSent(10002, "updateFriend").toObject();
    EXPECT_EQ(sent["friendId"].toInt(), 10001);
    EXPECT_EQ(sent["remarkNick"].toString(), "老友");
    EXPECT_EQ(sent["groupId"].toInt(), 0);
    EXPECT_EQ(lastSent(10002, "updateProfile").toObject()["signature"].toString(), "新签名");
}

TEST(ImRequests, FriendRequestPayloads)
{
    Channel alice(L"alice", L"liveclass-demo");
    ASSERT_TRUE(alice.signedIn);
    // Codes 5 and 2 both go out as "Deny"; only 3 and 4 tell plain agreement from agreeing and
    // adding in return.
    const std::pair<int, const char*> actions[] = {
        {5, "Deny"}, {2, "Deny"}, {3, "Agree"}, {4, "AgreeAndAdd"}};
    // Starts from what the service has already recorded for this user, so that ++n in the loop
    // waits for exactly one further event.
    int n = imtest::countEvents(service().port(), 10001, "responseApplyAddFriend");
    for (const auto& a : actions) {
        alice.requests->responseApplyAddFriend(10004, L"", a.first, L"");
        ASSERT_TRUE(waitSent(10001, "responseApplyAddFriend", ++n));
        const QJsonObject sent = lastSent(10001, "responseApplyAddFriend").toObject();
        EXPECT_EQ(sent["action"].toString(), a.second) << a.first;
        EXPECT_EQ(sent["remark_nick"].toString(), "");
        EXPECT_EQ(sent["toUser"].toInt(), 10004);
    }
    // An answer naming no known action is never filed as accepted.
    arm(10001, "getPendency",
        QJsonArray{QJsonObject{
            {"status", 0},
            {"data", QJsonArray{QJsonObject{{"userId", 10004}, {"action", "Maybe"}, {"responseTime", 9}},
                                QJsonObject{{"userId", 10003}, {"responseTime", 8}},
                                QJsonObject{{"userId", 10002}, {"action", "Agree"}, {"responseTime", 7}}}}}});
    // Consumes the answer armed above. Of its three entries, the one with "Maybe" and the one with
    // no action are dropped, which leaves user 10002, whose "Agree" becomes action 3, the same
    // code that sends "Agree".
    alice.io.getResponseAddFriend();
    ASSERT_TRUE(alice.records.waitFor(eImMessages, 1));
    auto answers = std::dynamic_pointer_cast<_YnImIoMessages>(alice.records.ofType(eImMessages)[0]);
    ASSERT_EQ(answers->items.size(), 1u);
    EXPECT_EQ(answers->items[0]->id, 10002);
    EXPECT_EQ(std::dynamic_pointer_cast<_YnImIoMessageFriend>(answers->items[0])->action, 3);

    // Group -4 sends nothing; the others their own events and payloads.
    const int before = imtest::events(service().port(), 10001).size();
    alice.requests->getFriends(-4);
    alice.requests->getFriends(-1);
    alice.requests->getFriends(201);
    // Waiting for both answers ensures that both requests are in the service's record before it is
    // fetched. Had -4 sent anything, the size would be before + 3.
    ASSERT_TRUE(alice.records.waitFor(eImFriends, 2));
    const QJsonArray all = imtest::events(service().port(), 10001);
    ASSERT_EQ(all.size(), before + 2);
    EXPECT_EQ(all[before].toObject()["args"].toObject()["groupId"].toInt(), 0);
    EXPECT_EQ(all[before + 1].toObject()["args"].toObject()["groupId"].toInt(), 201);
    // The class teacher by id: a record 14, then the same users as group -3.
    alice.requests->getUserInfo(std::vector<int>{10002}, -3);
    ASSERT_TRUE(alice.records.waitFor(eImFriends, 3));
    ASSERT_EQ(alice.records.ofType(eImUsers).size(), 1u);
    auto teacher = std::dynamic_pointer_cast<_YnImIoFriends>(alice.records.ofType(eImFriends).back());
    EXPECT_EQ(teacher->groupId, -3);
    ASSERT_EQ(teacher->friends.size(), 1u);
    EXPECT_EQ(teacher->friends[0]->id, 10002);
    // A refused removal gives no record, an accepted one the friend's id.
    arm(10001, "removeFriend", QJsonArray{QJsonObject{{"status", 3}, {"messages", "x"}}});
    alice.requests->removeFriend(10002, false);
    arm(10001, "removeFriend", QJsonArray{QJsonObject{{"status", 0}}});
    alice.requests->removeFriend(10002, false);
    ASSERT_TRUE(alice.records.waitFor(eImFriendRemove, 1));
    // Leaves time for a second record to turn up, since waitFor alone would be content with the
    // first.
    lctest::pumpFor(200);
    ASSERT_EQ(alice.records.ofType(eImFriendRemove).size(), 1u);
    // For a removal, value holds the friend's id and not a status.
    EXPECT_EQ(alice.records.ofType(eImFriendRemove)[0]->value, 10002);
}

TEST(ImRequests, TroopOperations)
{
    Channel bob(L"bob", L"bob-teacher");
    ASSERT_TRUE(bob.signedIn);
    const int port = service().port();

    // updateGroup: only what is given; a refusal is a record without reload.
    const int gets = imtest::countEvents(port, 10002, "getGroup");
    arm(10002, "updateGroup", QJsonArray{QJsonObject{{"status", 5}}});
    // Empty strings and kImNotGiven both mean "leave unchanged" and stay out of the payload. The
    // returned id is the one that the record brings back, so a caller can match the two.
    const int requestId = bob.requests->updateGroup(301, L"", L"", kImNotGiven, kImNotGiven);
    ASSERT_TRUE(bob.records.waitFor(eImTroopHandle, 1));
    auto handled = std::dynamic_pointer_cast<_IMIOTroopHandle>(bob.records.ofType(eImTroopHandle)[0]);
    EXPECT_EQ(handled->status, 5);
    EXPECT_EQ(handled->operation, 5);
    EXPECT_EQ(handled->requestId, requestId);
    EXPECT_EQ(lastSent(10002, "updateGroup").toObject(), (QJsonObject{{"groupId", 301}}));
    // A logo that is no web address is left out.
    arm(10002, "updateGroup", QJsonArray{QJsonObject{{"status", 5}}});
    bob.requests->updateGroup(301, L"N", L"file:///etc/passwd", 1, 0);
    ASSERT_TRUE(bob.records.waitFor(eImTroopHandle, 2));
    // Compares the whole object, so an extra key such as the logo would fail the test. The 0 for
    // tempChat must be present, as it is a given value and not kImNotGiven.
    EXPECT_EQ(lastSent(10002, "updateGroup").toObject(),
              (QJsonObject{{"groupId", 301}, {"name", "N"}, {"autoJoin", 1}, {"tempChat", 0}}));
    // A reload would follow the record, so the count is read only after a pause.
    lctest::pumpFor(200);
    EXPECT_EQ(imtest::countEvents(port, 10002, "getGroup"), gets);

    // updateGroupMember: forbid 0 is sent, -9999 is not.
    arm(10002, "updateGroupMember", QJsonArray{QJsonObject{{"status", 0}}});
    bob.requests->updateGroupMember(301, 301002, L"", 0, kImNotGiven);
    ASSERT_TRUE(bob.records.waitFor(eImTroopHandle, 3));
    EXPECT_EQ(lastSent(10002, "updateGroupMember").toObject(),
              (QJsonObject{{"groupId", 301}, {"memberId", 301002}, {"forbid", 0}}));

    // removeGroup refused: a record with the status and the service's text
    // (the user is told), no reload; an empty reply gives nothing.
    arm(10002, "removeGroup", QJsonArray{QJsonObject{{"status", 5}, {"messages", "没有权限"}}});
    bob.requests->removeGroup(301);
    arm(10002, "removeGroup", QJsonArray{});
    bob.requests->removeGroup(301);
    ASSERT_TRUE(waitSent(10002, "removeGroup", 2));
    // Four in all: two from updateGroup, one from updateGroupMember and one from the refused
    // removal. The pause below then shows that the empty reply adds no fifth.
    ASSERT_TRUE(bob.records.waitFor(eImTroopHandle, 4));
    lctest::pumpFor(300);
    EXPECT_EQ(bob.records.ofType(eImTroopHandle).size(), 4u);
    auto refused = std::dynamic_pointer_cast<_IMIOTroopHandle>(bob.records.ofType(eImTroopHandle)[3]);
    EXPECT_EQ(refused->operation, 2);
    EXPECT_EQ(refused->status, 5);
    EXPECT_EQ(refused->message, L"没有权限");
    // Still the count from the start of the test, so the accepted member update has not reloaded
    // the list either.
    EXPECT_EQ(imtest::countEvents(port, 10002, "getGroup"), gets);

    // createGroup without members and logo: record 19 with the new id, and
    // the troop list is asked for again.
    // No logo, nothing to upload.
    std::atomic<int> uploads{0};
    // The lambda holds uploads by reference, so the uploader is taken out again before that local
    // goes away. It would report failure with an empty address, but here it must not be called at
    // all.
    bob.requests->setUploader(
        [&](const std::wstring&, const std::function<void(bool, const std::wstring&)>& done) {
            ++uploads;
            done(false, std::wstring());
        });
    bob.requests->createGroup(0, 1, L"新群", L"", {});
    ASSERT_TRUE(bob.records.waitFor(eImCreateTroop, 1));
    auto created = std::dynamic_pointer_cast<_IMIOCreateTroop>(bob.records.ofType(eImCreateTroop)[0]);
    EXPECT_EQ(created->status, 0);
    EXPECT_GT(created->troopId, 0);
    // The list arrives as a record of its own after the creation record, so it needs a separate
    // wait.
    ASSERT_TRUE(bob.records.waitFor(eImTroops, 1));
    auto troops = std::dynamic_pointer_cast<_IMIOTroop>(bob.records.ofType(eImTroops)[0]);
    bool found = false;
    // Id and name must match in the same entry; a troop with the right name but another id does
    // not count.
    for (const auto& t : troops->head->troops) found |= t->id == created->troopId && t->name == L"新群";
    EXPECT_TRUE(found);
    // The version travels as a string: toString() on a JSON number would give an empty string and
    // fail here.
    EXPECT_EQ(lastSent(10002, "getGroup").toObject()["version"].toString(), "0");
    EXPECT_EQ(uploads.load(), 0);
    bob.requests->setUploader(nullptr);

    // A memberChange pushed with an acknowledgement is logged and read.
    imtest::push(port, 10002,
                 {{"event", "memberChange"}, {"args", QJsonArray{QJsonObject{{"groupId", 301}}}}});
    ASSERT_TRUE(bob.records.waitFor(eImTroopMemberChange, 1));
    EXPECT_EQ(std::dynamic_pointer_cast<_IMIOTroopMemberChange>(bob.records.ofType(eImTroopMemberChange)[0])
                  ->troopId,
              301);
}

TEST(ImRequests, MemberPagesAndVersions)
{
    // A troop of 400: pages of 200, 200 and 0, one record 13 holding all.
    const QJsonObject seeded =
        QJsonDocument::fromJson(
            imtest::http(service().port(), "POST", "/_test/im/seedTroop",
                         R"({"size":400,"prefix":"pager","password":"pager-pass","name":"四百"})"))
            .object();
    const int troopId = seeded["troopId"].toInt();
    // The first seeded user is the one who signs in below as pager1. The service's events are
    // therefore read under this id, and the made-up members further down count up from it.
    const int owner = seeded["users"].toArray().at(0).toObject()["id"].toInt();
    ASSERT_GT(troopId, 0);
    Channel member(L"pager1", L"pager-pass");
    ASSERT_TRUE(member.signedIn);
    member.requests->getGroupMember(0, 0, troopId, 1, nullptr);
    // Allows 20 seconds, because the single record comes only after three requests in a row.
    ASSERT_TRUE(member.records.waitFor(eImTroopMembers, 1, 20000));
    auto record = std::dynamic_pointer_cast<_IMIOTroopMember>(member.records.ofType(eImTroopMembers)[0]);
    EXPECT_EQ(record->troopId, troopId);
    EXPECT_EQ(record->head->members->size(), 400u);
    // Three pages are asked for but only two of these records come, matching the two pages that
    // hold members.
    EXPECT_EQ(member.records.ofType(eImUsersKeep).size(), 2u);
    std::vector<QString> versions;
    for (const auto& e : imtest::events(service().port(), owner))
        if (e.toObject()["event"].toString() == "getGroupMember")
            versions.push_back(e.toObject()["args"].toObject()["version"].toString());
    // The first request sends "0". Later pages send "0." followed by the part after the dot in the
    // version just received, so both repeat "0.1".
    EXPECT_EQ(versions, (std::vector<QString>{"0", "0.1", "0.1"}));

    // "7.12" on page 1 gives version 12 and asks page 2 with "0.12"; a
    // version without a dot stops the reload without a record.
    member.records.clear();
    // 200 entries make a full page, which is what causes the channel to ask for another one.
    QJsonArray full;
    for (int i = 0; i < 200; ++i)
        full.append(QJsonObject{{"groupId", troopId}, {"userId", owner + i}, {"id", i + 1}});
    // Two replies are armed ahead for the same event and are used in order: "7.12" answers page 1
    // and the dotless "12" answers page 2.
    arm(owner, "getGroupMember",
        QJsonArray{
            QJsonObject{{"status", 0}, {"data", QJsonObject{{"version", "7.12"}, {"members", full}}}}});
    arm(owner, "getGroupMember",
        QJsonArray{
            QJsonObject{{"status", 0}, {"data", QJsonObject{{"version", "12"}, {"members", QJsonArray{}}}}}});
    member.requests->getGroupMember(0, 0, troopId, 1, nullptr);
    // No record is expected, so the wait is for the second request itself. The pause after it
    // gives a wrong record time to show up.
    ASSERT_TRUE(
        lctest::pumpUntil([&] { return lastSent(owner, "getGroupMember").toObject()["version"] == "0.12"; }));
    lctest::pumpFor(300);
    EXPECT_TRUE(member.records.ofType(eImTroopMembers).empty());

    // Elements naming another troop are not filed under this one.
    arm(owner, "getGroupMember",
        QJsonArray{QJsonObject{
            {"status", 0},
            {"data",
             QJsonObject{{"version", "1.3"},
                         {"members", QJsonArray{QJsonObject{{"groupId", troopId}, {"userId", owner}},
                                                QJsonObject{{"groupId", 1}, {"userId", owner + 1}}}}}}}});
    // Two entries are fewer than a full page, so the reload ends after one request. The entry for
    // troop 1 is dropped, and "1.3" is kept as version "3".
    member.requests->getGroupMember(0, 0, troopId, 1, nullptr);
    ASSERT_TRUE(member.records.waitFor(eImTroopMembers, 1));
    auto one = std::dynamic_pointer_cast<_IMIOTroopMember>(member.records.ofType(eImTroopMembers)[0]);
    ASSERT_EQ(one->head->members->size(), 1u);
    EXPECT_EQ(one->head->members->at(0)->userId, owner);
    EXPECT_EQ(one->head->version, L"3");
}

// A list request that fails in any way (refused, a malformed answer, a null
// one, none in time) hands on one record that says so, never an empty list;
// the next answer is the list.
TEST(ImRequests, ListsThatDoNotComeSaySo)
{
    Channel alice(L"alice", L"liveclass-demo");
    ASSERT_TRUE(alice.signedIn);
    // The limit is static and so outlives this channel. One second keeps the unanswered cases
    // short.
    CYnImIoRequests::setListTimeoutMs(1000);
    // Puts the default limit back from a destructor, because a failing ASSERT returns from the
    // middle of the test.
    struct Restore
    {
        ~Restore() { CYnImIoRequests::setListTimeoutMs(CYnImIoRequests::kListTimeoutMs); }
    } restore;
    // One way for a list to fail, with the value its record must carry: the service's own status
    // when refused, otherwise 2.
    struct Fault
    {
        const char* name;
        QJsonArray args;  // empty with silent
        bool silent;
        int value;
    };
    const Fault faults[] = {
        {"refused", QJsonArray{QJsonObject{{"status", 4}, {"messages", "忙"}}}, false, 4},
        {"malformed", QJsonArray{QJsonValue("garbage")}, false, 2},
        {"null", QJsonArray{QJsonValue::Null}, false, 2},
        {"noAnswer", QJsonArray{}, true, 2},
    };
    struct List
    {
        const char* event;
        int type;
        std::function<void()> ask;
    };
    // The request name and the record type do not map one to one: group -2 goes out as
    // getMyTeachers, yet its answer is an eImFriends record like those of the other groups.
    const List lists[] = {
        {"getFriendGroups", eImFriendGroups, [&] { alice.requests->getFriendGroups(); }},
        {"getFriends", eImFriends, [&] { alice.requests->getFriends(-1); }},
        {"getFriends", eImFriends, [&] { alice.requests->getFriends(201); }},
        {"getMyTeachers", eImFriends, [&] { alice.requests->getFriends(-2); }},
        {"getGroup", eImTroops, [&] { alice.requests->getGroup(false); }},
    };
    // Kept by record type, since three of the lists share eImFriends. Each fault adds one failure
    // and one list, so that type grows by 3 * 4 * 2 = 24 and the other two by 8 each. Counting
    // starts from the records already there.
    std::map<int, size_t> expected;
    for (const List& list : lists) expected[list.type] = alice.records.ofType(list.type).size();
    for (const List& list : lists) {
        for (const Fault& fault : faults) {
            expected[list.type] += 2;
            SCOPED_TRACE(std::string(list.event) + " " + fault.name);
            QJsonObject body{{"event", list.event}, {"user", 10001}};
            // silent takes the place of args: the service then does not reply, and the time-out
            // has to produce the record.
            if (fault.silent)
                body["silent"] = true;
            else
                body["args"] = fault.args;
            imtest::http(service().port(), "POST", "/_test/im/ack", QJsonDocument(body).toJson());
            // Read before asking, so the failure is record before + 1 and the list that follows is
            // before + 2.
            const size_t before = alice.records.ofType(list.type).size();
            list.ask();
            ASSERT_TRUE(alice.records.waitFor(list.type, static_cast<int>(before) + 1));
            const SharedYnBasePtr failed = alice.records.ofType(list.type).back();
            EXPECT_EQ(failed->value, fault.value);
            // The casts choose the check that fits the record's type; those that do not fit give
            // null and are skipped.
            if (auto f = std::dynamic_pointer_cast<_YnImIoFriends>(failed)) EXPECT_TRUE(f->friends.empty());
            if (auto g = std::dynamic_pointer_cast<_YnImIoFriendGroups>(failed))
                EXPECT_TRUE(g->groups.empty());
            // A failed troop record has no head at all, unlike the friend records with their empty
            // lists, so head may be read only after checking it.
            if (auto t = std::dynamic_pointer_cast<_IMIOTroop>(failed)) EXPECT_FALSE(t->head);

            // The service answers the next request with the list.
            list.ask();
            ASSERT_TRUE(alice.records.waitFor(list.type, static_cast<int>(before) + 2));
            const SharedYnBasePtr came = alice.records.ofType(list.type).back();
            EXPECT_EQ(came->value, 0);
            if (auto g = std::dynamic_pointer_cast<_YnImIoFriendGroups>(came))
                EXPECT_FALSE(g->groups.empty());
            if (auto t = std::dynamic_pointer_cast<_IMIOTroop>(came)) {
                ASSERT_TRUE(t->head);
                EXPECT_FALSE(t->head->troops.empty());
            }
        }
    }
    // Exactly one record per request, also once every time-out is over.
    lctest::pumpFor(1500);
    for (const auto& e : expected) EXPECT_EQ(alice.records.ofType(e.first).size(), e.second) << e.first;
}
