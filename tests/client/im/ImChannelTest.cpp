// The messaging channel against real peers: the stand-in service (sign-in,
// reconnection, server events, fetching, friend requests, sending) and a
// small peer that answers "login" badly on purpose.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "ImTestKit.h"
#include "SanitizerSlowdown.h"
#include "YnDbLastMessage.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"
#include "YnImIoImpl.h"
#include "YnImIoRequests.h"

using imtest::Collector;

namespace {

const wchar_t* const kUa = L"LiveClass/3.0 (Linux; test) DeroVovero/3.2.0";

// One client with a collector for the records it reports. The constructor sets up the client, the
// receiver and the address but does not connect, so a test can also use a channel that was never
// opened.
struct Channel
{
    explicit Channel(int port)
    {
        url = L"http://127.0.0.1:" + std::to_wstring(port);
        io.resetClient(url);
        io.setCallback(records.receiver());
        io.setConnection(url, kUa);
    }
    // Returns without waiting for the answer. The outcome arrives later as an eImLoginState
    // record, which callers wait for before they go on. The credentials and the force flag are set
    // before connect() because the login request carries them.
    void signIn(const std::wstring& user, const std::wstring& password)
    {
        io.setCredentials(user, password);
        io.setForce(true);
        io.connect();
    }
    std::wstring url;
    CYnImIoImpl io;
    Collector records;
};

// Started on first use and then shared by the tests that call it, so its event log keeps what
// earlier tests did. Tests either look at the last entry or count from a starting figure. Tests
// that need their own data or exact counts from zero start a service of their own.
lctest::ServiceProcess& service()
{
    static lctest::ServiceProcess s;
    return s;
}

}  // namespace

TEST(ImChannel, SignInRepliesBecomeLoginStates)
{
    lctest::ServiceProcess peer(lctest::sourceDir() + "/tests/client/im/login_peer.js", {});
    ASSERT_TRUE(peer.isRunning()) << peer.errorString().toStdString();
    // A status of any size is a refusal: the base plus 1 at least, the int's
    // end at most.
    struct Case
    {
        const wchar_t* account;
        // 0 is a sign-in and 12 an answer without a usable user. A refusal is 15 plus the status,
        // so status 3 gives 18. The sum is kept between 16 and INT_MAX, so that no status can wrap
        // round into 0 or another state's value.
        int value;
        bool signedIn;
    } cases[] = {
        {L"ok", 0, true},           {L"status0text", 0, true},       {L"nostatus", 0, true},
        {L"status3", 18, false},    {L"empty", 12, false},           {L"null", 12, false},
        {L"nodata", 12, false},     {L"zeroid", 12, false},          {L"arraydata", 12, false},
        {L"hugestatus", 16, false}, {L"wrapstatus", INT_MAX, false}, {L"maxstatus", INT_MAX, false},
        {L"negstatus", 16, false},
    };
    for (const Case& c : cases) {
        // A new channel for each account, so neither the records nor the signed-in state of the
        // case before can satisfy the checks.
        Channel ch(peer.port());
        ch.signIn(c.account, L"pw");
        ASSERT_TRUE(ch.records.waitFor(eImLoginState, 1)) << c.account;
        SharedYnBasePtr state = ch.records.ofType(eImLoginState).front();
        EXPECT_EQ(state->value, c.value) << c.account;
        EXPECT_EQ(ch.io.isSignedIn(), c.signedIn) << c.account;
        if (c.value == 18) EXPECT_EQ(state->text, L"账号被冻结");
        if (c.value == 0) {
            // A successful state is itself the login record, so the user's data comes with it and
            // needs no second request.
            auto login = std::dynamic_pointer_cast<_YnUserLogin>(state);
            ASSERT_TRUE(login);
            EXPECT_GT(login->id, 0);
        }
        ch.io.disconnect(false);
    }
}

TEST(ImChannel, PasswordsAndTheServiceSignIn)
{
    ASSERT_TRUE(service().isRunning());
    {
        // The block ends this channel before the next one signs in as the same user. A wrong
        // password is reported as 16.
        Channel ch(service().port());
        ch.signIn(L"alice", L"wrong");
        ASSERT_TRUE(ch.records.waitFor(eImLoginState, 1));
        EXPECT_EQ(ch.records.ofType(eImLoginState).front()->value, 16);
        ch.io.disconnect(false);
    }
    Channel ch(service().port());
    ch.signIn(L"alice", L"liveclass-demo");
    ASSERT_TRUE(ch.records.waitFor(eImLoginState, 1));
    auto login = std::dynamic_pointer_cast<_YnUserLogin>(ch.records.ofType(eImLoginState).front());
    ASSERT_TRUE(login);
    EXPECT_EQ(login->id, 10001);
    EXPECT_EQ(login->nickname, L"小爱");
    EXPECT_EQ(login->sessionToken.size(), 32u);
    EXPECT_TRUE(ch.io.isSignedIn());

    // The service saw "force": true and never a password in its record.
    const QJsonArray seen = imtest::events(service().port(), 10001);
    // The last entry is the one to read: the service is shared, and earlier sign-ins of this user
    // may stand before it.
    ASSERT_FALSE(seen.isEmpty());
    const QJsonObject last = seen.last().toObject()["args"].toObject();
    EXPECT_TRUE(last["force"].toBool());
    EXPECT_EQ(last["password"].toString(), "<redacted>");

    // A dropped connection signs in again by itself.
    imtest::http(service().port(), "POST", "/_test/im/drop?user=10001");
    // Three states are needed because the first sign-in already left a 0: that one, at least one
    // reported for the break, and the new 0. Checking just the last value would pass before the
    // drop was even noticed.
    ASSERT_TRUE(lctest::pumpUntil(
        [&] {
            auto states = ch.records.ofType(eImLoginState);
            return states.size() >= 3 && states.back()->value == 0;
        },
        15000));
    EXPECT_TRUE(ch.io.isSignedIn());

    // disconnect(true): value 14 once, then nothing. The password stays for
    // going online again: connect() signs the same user in.
    ch.io.disconnect(true);
    ch.io.disconnect(true);
    EXPECT_EQ(ch.records.ofType(eImLoginState).back()->value, 14);
    int closed = 0;
    for (const auto& r : ch.records.ofType(eImLoginState)) closed += r->value == 14;
    EXPECT_EQ(closed, 1);
    // Looks through all states since the last clear, because others may arrive before or after the
    // wanted one.
    auto stateSeen = [&](int value) {
        for (const auto& r : ch.records.ofType(eImLoginState))
            if (r->value == value) return true;
        return false;
    };
    ch.records.clear();
    ch.io.setCallback(ch.records.receiver());
    ch.io.connect();
    ASSERT_TRUE(lctest::pumpUntil([&] { return stateSeen(0); }, 10000));
    EXPECT_TRUE(ch.io.isSignedIn());

    // Signed out (the password wiped): a later opening cannot sign in.
    ch.io.disconnect(true);
    // The wipe has to come before connect(). The client still tries to sign in, and the refusal
    // shows as 16, the same value as for a wrong password.
    ch.io.wipePassword();
    ch.records.clear();
    ch.io.connect();
    ASSERT_TRUE(lctest::pumpUntil([&] { return stateSeen(16); }, 10000));
    EXPECT_FALSE(stateSeen(0));
    EXPECT_FALSE(ch.io.isSignedIn());
    ch.io.disconnect(false);
}

TEST(ImChannel, ResetClientTwiceLeavesOneClient)
{
    Channel ch(service().port());
    // Weak pointers watch the clients without owning them. A shared pointer kept here would hold
    // the client alive, and the wait below could not succeed.
    std::weak_ptr<sio::client> first = ch.io.client();
    ch.io.resetClient(ch.url);
    std::weak_ptr<sio::client> second = ch.io.client();
    ch.io.resetClient(ch.url);
    // Released on the UI thread about 100 ms later, never inside the call.
    EXPECT_FALSE(first.expired());
    EXPECT_TRUE(lctest::pumpUntil([&] { return first.expired() && second.expired(); }, 5000));
    // Both replaced clients are gone, while the one made by the last reset is still held by the
    // channel.
    EXPECT_TRUE(ch.io.client());
}

TEST(ImChannel, ServerEventsBecomeRecords)
{
    Channel ch(service().port());
    ch.signIn(L"bob", L"bob-teacher");
    ASSERT_TRUE(ch.records.waitFor(eImLoginState, 1));
    const int port = service().port();
    // The outer array is the event's argument list and the inner one its first argument. The ids
    // 1, "17" and "x" are read as 1, 17 and 0: a numeric string counts as its number, other text
    // as 0.
    imtest::push(port, 10002, {{"event", "online"}, {"args", QJsonArray{QJsonArray{1, "17", "x"}}}});
    // An object where the id list belongs yields no record, which is why three status pushes leave
    // two records.
    imtest::push(port, 10002, {{"event", "online"}, {"args", QJsonArray{QJsonObject{}}}});
    imtest::push(port, 10002, {{"event", "offline"}, {"args", QJsonArray{QJsonArray{}}}});
    imtest::push(port, 10002, {{"event", "removeFriend"}, {"args", QJsonArray{QJsonObject{}}}});
    imtest::push(port, 10002, {{"event", "removeFriend"}, {"args", QJsonArray{QJsonObject{{"userId", 5}}}}});
    // A bare number is not a message notice and must not start a fetch. The object with a sid in
    // the next push does.
    imtest::push(port, 10002, {{"event", "message"}, {"args", QJsonArray{7}}});
    imtest::push(port, 10002, {{"event", "message"}, {"args", QJsonArray{QJsonObject{{"sid", 10001}}}}});
    imtest::push(port, 10002, {{"event", "logout"}, {"args", QJsonArray{}}});
    // The logout was pushed last on the same connection, so once its record is here the earlier
    // events have been handled and the counts below are final.
    ASSERT_TRUE(ch.records.waitFor(eImSignedOut, 1));

    auto status = ch.records.ofType(eImFriendStatus);
    ASSERT_EQ(status.size(), 2u);
    auto online = std::dynamic_pointer_cast<_YnImIoFriendStatus>(status[0]);
    EXPECT_EQ(online->online, 1);
    EXPECT_EQ(online->userIds, (std::vector<int>{1, 17, 0}));
    auto offline = std::dynamic_pointer_cast<_YnImIoFriendStatus>(status[1]);
    EXPECT_EQ(offline->online, 0);
    EXPECT_TRUE(offline->userIds.empty());
    auto removed = ch.records.ofType(eImFriendRemove);
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0]->value, 0);
    EXPECT_EQ(removed[1]->value, 5);
    // Only the object form asked for messages.
    EXPECT_TRUE(lctest::pumpUntil([&] { return imtest::countEvents(port, 10002, "getMessages") == 1; }));
    ch.io.disconnect(false);
}

// Gives the channel real databases in a temporary home, with user 10003's opened. Fetching reads
// its starting point from there, and disconnecting writes the newest ids back.
class ImChannelFetch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CYnDbMgr::instance().openShared(m_home.path().toStdWString() + L"/All Users/db/");
        CYnDbMgr::instance().initGlobalTables();
        CYnDbMgr::instance().openUserDbAt(10003, m_home.path().toStdWString() + L"/10003/db/");
        // Database work runs through a write-back queue. Waiting for it here means the test starts
        // with that work finished.
        ASSERT_TRUE(CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20)));
    }
    void TearDown() override
    {
        // Flushing comes before the user database is switched, so writes still queued for 10003
        // are done while that database is open.
        CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20));
        CYnDbMgr::instance().openUserDbAt(0, L"");
    }
    // Destroyed after TearDown, so the directory is still there during the last flush.
    lctest::TempHome m_home;
};

TEST_F(ImChannelFetch, WaitingMessagesPagesAndRequestPaging)
{
    QJsonArray messages, requests;
    // 45 messages make two full pages of 20 and a short one of 5.
    for (int i = 0; i < 45; ++i)
        messages.append(QJsonObject{{"from", 10002}, {"to", 10003}, {"text", QString("m%1").arg(i)}});
    // 25 requests are more than one page of 20, and their times run from 1000 to 1024.
    for (int i = 0; i < 25; ++i)
        requests.append(
            QJsonObject{{"from", 10004}, {"to", 10003}, {"applyTime", 1000 + i}, {"remark", "r"}});
    imtest::Seed seed(QJsonObject{{"messages", messages}, {"requests", requests}});
    // A service of its own: its log starts empty, so the event counts below can be exact.
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seed));
    ASSERT_TRUE(svc.isRunning());

    Channel ch(svc.port());
    ch.signIn(L"carol", L"carol-student");
    ASSERT_TRUE(ch.records.waitFor(eImLoginState, 1));

    // The gate: the troop half twice emits nothing; both halves emit.
    ch.io.getUnread(true);
    ch.io.getUnread(true);
    // Gives a request sent by mistake time to reach the service. Without the pause the count of 0
    // would prove nothing.
    lctest::pumpFor(300);
    EXPECT_EQ(imtest::countEvents(svc.port(), 10003, "getUnread"), 0);
    ch.io.getUnread(false);
    ASSERT_TRUE(ch.records.waitFor(eImUnread, 1));
    auto unread = std::dynamic_pointer_cast<_YnImIoUnreadMessage>(ch.records.ofType(eImUnread).front());
    // The pairs hold the sender's id and the number of messages waiting from that sender.
    EXPECT_EQ(unread->privateUnread, (std::vector<std::pair<int, int>>{{10002, 45}}));

    // No ynLastMessage row: asked from 0, pages of 20, 20 and 5, in order.
    ch.io.queryMessages(false, 10002);
    ASSERT_TRUE(ch.records.waitFor(eImMessages, 3));
    // Waits on after the third page, so that a fourth one would show up in the size check.
    lctest::pumpFor(300);
    auto pages = ch.records.ofType(eImMessages);
    ASSERT_EQ(pages.size(), 3u);
    std::vector<std::wstring> texts;
    std::vector<std::size_t> sizes;
    for (const auto& p : pages) {
        auto page = std::dynamic_pointer_cast<_YnImIoMessages>(p);
        sizes.push_back(page->items.size());
        for (const auto& item : page->items)
            texts.push_back(std::dynamic_pointer_cast<_YnImIoMessageText>(item)->text);
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{20, 20, 5}));
    ASSERT_EQ(texts.size(), 45u);
    for (int i = 0; i < 45; ++i) EXPECT_EQ(texts[i], L"m" + std::to_wstring(i));

    // A repeated full page of requests: two asks, then the paging stops.
    ch.io.getApplyAddFriend();
    // The collector was not cleared, so the three message pages still count and the fourth record
    // is the request page.
    ASSERT_TRUE(ch.records.waitFor(eImMessages, 4));
    // The second ask goes out as the first page comes; it reaches the
    // service in its own time. No third follows.
    EXPECT_TRUE(
        lctest::pumpUntil([&] { return imtest::countEvents(svc.port(), 10003, "getPendency") >= 2; }, 10000));
    lctest::pumpFor(500);
    EXPECT_EQ(imtest::countEvents(svc.port(), 10003, "getPendency"), 2);
    auto requestPage = std::dynamic_pointer_cast<_YnImIoMessages>(ch.records.ofType(eImMessages).back());
    ASSERT_EQ(requestPage->items.size(), 20u);
    auto first = std::dynamic_pointer_cast<_YnImIoMessageFriend>(requestPage->items.front());
    EXPECT_EQ(first->id, 10004);
    // Requests come newest first: the last one seeded has time 1000 + 24 = 1024.
    EXPECT_EQ(first->date, 1024);
    EXPECT_EQ(first->contentType, eImContentApply);
    ASSERT_TRUE(first->user);
    EXPECT_EQ(first->user->username, L"dave");

    // Nothing is stored yet (no manager here): nothing confirmed, and the
    // service still counts all 45 as undelivered.
    const int last = ch.io.lastMessageId(10002, eImConversationPrivate);
    EXPECT_GT(last, 0);
    EXPECT_EQ(imtest::countEvents(svc.port(), 10003, "confirmMessages"), 0);
    // Stored: confirmed up to the last one.
    std::vector<int> ids;
    // Collects the ids from the pages themselves, because the service assigns them and the seed
    // does not name them.
    for (const auto& p : pages)
        for (const auto& item : std::dynamic_pointer_cast<_YnImIoMessages>(p)->items) ids.push_back(item->id);
    // Plays the part of the manager, which reports ids once they are in the database. This report,
    // not the arrival of a page, lets the channel confirm to the service.
    ch.io.stored(false, 10002, ids);
    EXPECT_EQ(ch.io.confirmedMessageId(10002, eImConversationPrivate), last);
    ASSERT_TRUE(
        lctest::pumpUntil([&] { return imtest::countEvents(svc.port(), 10003, "confirmMessages") == 1; }));

    // disconnect writes the newest ids of every conversation.
    ch.io.disconnect(true);
    // The ids are written through the queue, so it must be empty before the row is read back.
    ASSERT_TRUE(CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20)));
    // Stays -1 if no id is delivered, which cannot be mistaken for a stored one.
    int stored = -1;
    CYnDbLastMessage().getMsgId(10002, eImConversationPrivate, [&](int id) { stored = id; });
    EXPECT_EQ(stored, last);
}

TEST(ImChannel, SendResultsAndTexts)
{
    Channel alice(service().port());
    alice.signIn(L"alice", L"liveclass-demo");
    ASSERT_TRUE(alice.records.waitFor(eImLoginState, 1));
    // The limit counts characters, not bytes: 1000 of these take 3000 bytes in UTF-8 and are
    // accepted, while one character more is refused with 11.
    const std::wstring long1000(1000, L'字');
    struct Case
    {
        std::wstring text;
        int dest;
        bool troop;
        int value;
    } cases[] = {
        {L"你好 \"引号\" \\ 😀", 10002, false, 0},
        {long1000, 10002, false, 0},
        {long1000 + L"!", 10002, false, 11},
        {L"", 10002, false, 11},
        {L"troop", 301, true, 0},
        {L"x", 424242, false, 11},
    };
    // Raised before each use, so the six texts carry the keys 101 to 106.
    unsigned key = 100;
    for (const Case& c : cases) alice.io.emitTextMessage(c.dest, c.text, ++key, c.troop);
    ASSERT_TRUE(alice.records.waitFor(eImSendMessage, std::size(cases)));
    auto results = alice.records.ofType(eImSendMessage);
    // Results are matched to cases by position. The timestamp must equal 101 + i, which also shows
    // that refused texts are reported in their turn and not ahead of the others.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto r = std::dynamic_pointer_cast<_YnImIoSendMessage>(results[i]);
        EXPECT_EQ(r->timestamp, 101 + i);
        EXPECT_EQ(r->value, cases[i].value) << i;
        EXPECT_EQ(r->destId, cases[i].dest);
        EXPECT_EQ(r->isTroop, cases[i].troop);
        // A message id is expected just for accepted texts, since a refused one was not stored by
        // the service.
        if (r->value == 0) EXPECT_GT(r->messageId, 0);
    }
    alice.io.disconnect(false);
}

TEST(ImChannel, ParseMessageTable)
{
    // Turns JSON text into the socket.io message tree, so that parseMessage can be called
    // directly, without a connection.
    auto obj = [](const char* json) {
        // A message object built the way the socket.io decoder builds it.
        std::function<sio::message::ptr(const QJsonValue&)> build =
            [&](const QJsonValue& v) -> sio::message::ptr {
            if (v.isObject()) {
                auto o = sio::object_message::create();
                const QJsonObject jo = v.toObject();
                for (auto it = jo.begin(); it != jo.end(); ++it)
                    o->get_map()[it.key().toStdString()] = build(it.value());
                return o;
            }
            if (v.isString()) return sio::string_message::create(v.toString().toStdString());
            // The rows use whole numbers, and a fraction would be cut off here. Arrays and
            // booleans have no branch and would turn into null.
            if (v.isDouble()) return sio::int_message::create(static_cast<int64_t>(v.toDouble()));
            return sio::null_message::create();
        };
        return build(QJsonDocument::fromJson(json).object());
    };
    struct Case
    {
        const char* json;
        // 1 is a text, 5 and 6 are the two image kinds. Type letters count in either case ("t",
        // "I"), and "C" leaves the choice to the type inside content, so "p" there gives 6 and "X"
        // gives no item.
        int contentType;  // 0: no item
        // Session type "P" gives 1, "g" gives 0 and an empty type -1.
        int session;
        bool uploading;
    } cases[] = {
        {R"({"id":3,"type":"t","date":9,"session":{"sid":1,"rid":2,"type":"P"},"content":{"text":"hi"}})", 1,
         1, false},
        {R"({"id":3,"type":"I","session":{"sid":1,"rid":2,"type":"g"},"content":{"url":"http://x/a.png","timestamp":5}})",
         5, 0, false},
        {R"({"id":3,"type":"C","session":{"type":""},"content":{"type":"p","timestamp":5}})", 6, -1, true},
        {R"({"id":3,"type":"C","content":{"type":"X"}})", 0, 0, false},
        {R"({"id":3,"type":"X"})", 0, 0, false},
        {R"({"id":3})", 0, 0, false},
    };
    for (const Case& c : cases) {
        // Starts out null, and parseMessage must leave it so when the type is unknown or absent.
        std::shared_ptr<_YnImIoMessageItem> item;
        CYnImIoImpl::parseMessage(obj(c.json), item);
        if (c.contentType == 0) {
            EXPECT_FALSE(item) << c.json;
            continue;
        }
        ASSERT_TRUE(item) << c.json;
        EXPECT_EQ(item->contentType, c.contentType);
        auto content = std::dynamic_pointer_cast<_YnImIoMessageContent>(item);
        EXPECT_EQ(content->session, c.session) << c.json;
        if (auto image = std::dynamic_pointer_cast<_YnImIoMessageImage>(item)) {
            EXPECT_EQ(image->uploading, c.uploading);
            EXPECT_EQ(image->timestamp, 5u);
            // An image without a url is one still uploading. The two must agree, so the flag also
            // tells whether a url is expected.
            EXPECT_EQ(image->url.empty(), c.uploading);
        } else {
            EXPECT_EQ(std::dynamic_pointer_cast<_YnImIoMessageText>(item)->text, L"hi");
            EXPECT_EQ(item->date, 9);
        }
    }
}

// Pages that cross are handed on once; an id the service gives again to
// another message (after a restart of the service) is a new message; and
// the service hears, for each conversation, up to which message everything
// handed on is stored.
TEST_F(ImChannelFetch, MessagesAreHandedOnOnceAndConfirmedOnceStored)
{
    // Seeded without messages, so the pages handed on below come from the prepared answers alone.
    imtest::Seed seed(QJsonObject{{"messages", QJsonArray{}}});
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seed));
    ASSERT_TRUE(svc.isRunning());
    Channel ch(svc.port());
    ch.signIn(L"carol", L"carol-student");
    ASSERT_TRUE(ch.records.waitFor(eImLoginState, 1));

    auto message = [](int id, const char* text, int date) {
        return QJsonObject{{"id", id},
                           {"type", "T"},
                           {"date", date},
                           {"session", QJsonObject{{"sid", 10002}, {"rid", 10003}, {"type", "P"}}},
                           {"content", QJsonObject{{"text", text}}}};
    };
    const struct
    {
        const char* what;
        QJsonArray page;
        // The texts expected from this page after the earlier cases have run. The cases build on
        // one another: id 3 with text "a" and date 100 is already known when id 3 comes back with
        // text "c" and date 200, so comparing ids alone would lose the new message.
        std::vector<std::wstring> handedOn;
    } cases[] = {
        {"a first page", {message(3, "a", 100), message(4, "b", 101)}, {L"a", L"b"}},
        {"the same page again", {message(3, "a", 100), message(4, "b", 101)}, {}},
        {"id 3 again, another message", {message(3, "c", 200)}, {L"c"}},
        {"that one again", {message(3, "c", 200)}, {}},
    };
    int asked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ch.records.clear();
        const QJsonObject reply{{"status", 0}, {"messages", ""}, {"data", c.page}};
        // The answer has to be in place before getMessages goes out, or the service would reply
        // from its own empty store.
        imtest::http(
            svc.port(), "POST", "/_test/im/ack",
            QJsonDocument(QJsonObject{{"event", "getMessages"}, {"user", 10003}, {"args", QJsonArray{reply}}})
                .toJson());
        ch.io.getMessages(false, 10002, 0);
        // The unread counts come back after the page: the page was read.
        ch.io.resetUnreadGate();
        // Both halves are needed to open the gate again. The reply serves as the end mark: a
        // repeated page produces no record of its own to wait for.
        ch.io.getUnread(true);
        ch.io.getUnread(false);
        ASSERT_TRUE(ch.records.waitFor(eImUnread, 1));
        // The count grows with each case, also where nothing is handed on: a repeated page is
        // still fetched and then dropped by the channel.
        EXPECT_EQ(imtest::countEvents(svc.port(), 10003, "getMessages"), ++asked);
        std::vector<std::wstring> texts;
        for (const auto& r : ch.records.ofType(eImMessages))
            for (const auto& item : std::dynamic_pointer_cast<_YnImIoMessages>(r)->items)
                texts.push_back(std::dynamic_pointer_cast<_YnImIoMessageText>(item)->text);
        EXPECT_EQ(texts, c.handedOn);
    }

    // Confirmed only as far as everything handed on is stored.
    auto confirmed = [&] {
        // Lists the confirmed ids in the order in which the service received them.
        std::vector<int> out;
        for (const auto& e : imtest::events(svc.port(), 10003))
            if (e.toObject()["event"].toString() == "confirmMessages")
                out.push_back(e.toObject()["args"].toObject()["messageId"].toInt());
        return out;
    };
    // Handed on so far are 3 ("a"), 4 ("b") and 3 ("c"). Storing 4 confirms nothing while the
    // first 3 is open, and one report of 3 covers just one of the two. After the second report all
    // are stored, and the mark is 3, the id handed on last, not 4.
    ch.io.stored(false, 10002, {4});
    ch.io.stored(false, 10002, {3});  // one of the two messages 3
    EXPECT_LT(ch.io.confirmedMessageId(10002, eImConversationPrivate), 3);
    ch.io.stored(false, 10002, {3});
    EXPECT_EQ(ch.io.confirmedMessageId(10002, eImConversationPrivate), 3);
    ASSERT_TRUE(lctest::pumpUntil([&] { return !confirmed().empty() && confirmed().back() == 3; }));
    // No earlier confirmation may reach 3, which rules out one sent too soon and one for 4.
    // Writing i + 1 on the left avoids the unsigned wrap that size() - 1 would have on an empty
    // list.
    for (std::size_t i = 0; i + 1 < confirmed().size(); ++i) EXPECT_LT(confirmed()[i], 3);
}

// A text sent the very moment the re-sign-in is accepted goes out after the
// requests held while the session reconnected, never before them.
TEST(ImChannel, ATextSentAsTheSignInReturnsGoesAfterTheHeldOnes)
{
    ASSERT_TRUE(service().isRunning());
    const int port = service().port();
    Channel alice(port);
    alice.signIn(L"alice", L"liveclass-demo");
    ASSERT_TRUE(alice.records.waitFor(eImLoginState, 1));
    // The shared service may already hold texts this user sent in other tests. They are skipped by
    // this count further down.
    const int before = imtest::countEvents(port, 10001, "sendMessage");

    // The hold must be set before the drop. The other way round, the client could be signed in
    // again before the hold took effect, and no text would have to wait.
    imtest::http(port, "POST", "/_test/im/hold?user=10001");
    imtest::http(port, "POST", "/_test/im/drop?user=10001");
    // Texts sent while the channel still counts as signed in would go straight out instead of
    // being held.
    ASSERT_TRUE(lctest::pumpUntil([&] { return !alice.io.isSignedIn(); }, 15000));
    for (unsigned key = 1; key <= 3; ++key)
        alice.io.emitTextMessage(10002, L"held " + std::to_wstring(key), key, false);

    // The moment the sign-in is accepted, another thread sends a text (as a
    // window would); the observer gives it time to go out first if it can.
    std::thread typed;
    std::mutex typedLock;
    std::condition_variable typedDone;
    bool sent = false;
    alice.io.setSignedInObserver([&] {
        // The observer may be called again after a further sign-in. Assigning to a thread that is
        // still joinable would end the program.
        if (typed.joinable()) return;
        typed = std::thread([&] {
            alice.io.emitTextMessage(10002, L"typed at once", 4, false);
            std::lock_guard<std::mutex> guard(typedLock);
            sent = true;
            typedDone.notify_all();
        });
        std::unique_lock<std::mutex> guard(typedLock);
        // The predicate covers a send that finished before this wait began. The limit of 500 ms
        // matters when the text is made to wait for the sign-in to complete: the observer would
        // then be waiting for a thread that is waiting for it.
        typedDone.wait_for(guard, std::chrono::milliseconds(500), [&] { return sent; });
    });
    imtest::http(port, "POST", "/_test/im/release?user=10001");
    ASSERT_TRUE(alice.records.waitFor(eImSendMessage, 4));
    // The thread uses locals of this test by reference and must be finished before they go. It is
    // not joinable if the observer was never called.
    if (typed.joinable()) typed.join();
    // The observer refers to the same locals, so it is removed before the channel goes on without
    // them.
    alice.io.setSignedInObserver(nullptr);

    std::vector<QString> order;
    const QJsonArray seen = imtest::events(port, 10001);
    int n = 0;
    for (const auto& e : seen) {
        const QJsonObject o = e.toObject();
        // The counter moves just for sendMessage entries, because the first condition
        // short-circuits. With before at 6, the seventh such entry is the first one kept.
        if (o["event"].toString() != "sendMessage" || ++n <= before) continue;
        order.push_back(o["args"].toObject()["content"].toObject()["text"].toString());
    }
    EXPECT_EQ(order, (std::vector<QString>{"held 1", "held 2", "held 3", "typed at once"}));
    for (const auto& r : alice.records.ofType(eImSendMessage)) EXPECT_EQ(r->value, 0);
    alice.io.disconnect(false);
}

// A history request is answered to its caller exactly once: with the page,
// with a failure for a refusal or a malformed answer, after the list
// time-out when no answer comes (and no sooner), or at once when there is
// no connection to send it on.
TEST(ImChannel, AHistoryRequestIsAnsweredOnceWhateverComes)
{
    // Alice and Bob are friends in both directions and share one message, which is the single
    // element the first case expects.
    imtest::Seed seed(
        QJsonObject{{"friends", QJsonArray{QJsonObject{{"user", 10001}, {"friend", 10002}, {"group", 0}},
                                           QJsonObject{{"user", 10002}, {"friend", 10001}, {"group", 0}}}},
                    {"messages", QJsonArray{QJsonObject{{"from", 10002}, {"to", 10001}, {"text", "kept"}}}},
                    {"requests", QJsonArray{}}});
    lctest::ServiceProcess svc({}, 20000, imtest::seedArgs(seed));
    ASSERT_TRUE(svc.isRunning());
    // Stretched for slow builds, so that a normal answer is not overtaken by the time-out.
    const int waitMs = lctest::scaledMs(1500);
    // The setting is static and applies beyond a single channel, so it is set before the first one
    // is made and set again when the test is over.
    CYnImIoRequests::setListTimeoutMs(waitMs);
    // None lets the service answer by itself, Silent makes it withhold the answer, and Malformed
    // sends status 0 with a string where the list belongs.
    enum Arm { None, Silent, Malformed };
    const struct
    {
        const char* what;
        Arm arm;
        int dest;
        bool connected;
        bool ok;
        int elements;
    } cases[] = {
        {"a page", None, 10002, true, true, 1},
        {"refused: no such user", None, 424242, true, false, 0},
        {"malformed", Malformed, 10002, true, false, 0},
        {"no answer", Silent, 10002, true, false, 0},
        {"no connection", None, 10002, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Channel alice(svc.port());
        // The unconnected case skips the sign-in altogether, so its request meets a channel that
        // was never opened.
        if (c.connected) {
            alice.signIn(L"alice", L"liveclass-demo");
            ASSERT_TRUE(alice.records.waitFor(eImLoginState, 1));
            ASSERT_TRUE(lctest::pumpUntil([&] { return alice.io.isSignedIn(); }));
        }
        if (c.arm != None) {
            QJsonObject armed{{"event", "getHistory"}, {"user", 10001}};
            if (c.arm == Silent)
                armed["silent"] = true;
            else
                armed["args"] = QJsonArray{QJsonObject{{"status", 0}, {"data", "x"}}};
            imtest::http(svc.port(), "POST", "/_test/im/ack", QJsonDocument(armed).toJson());
        }
        // Atomic, so that the values can be read here whichever thread runs the callback.
        std::atomic<int> calls{0};
        std::atomic<bool> ok{false};
        // -1 differs from the expected 0, so a 0 can only have come from the callback.
        std::atomic<int> elements{-1};
        QElapsedTimer took;
        took.start();
        std::atomic<qint64> answeredAfter{-1};
        alice.io.getHistory(false, c.dest, 0, 20, [&](const CYnImIoImpl::HistoryPage& page) {
            ok = page.ok;
            elements = page.elements;
            answeredAfter = took.elapsed();
            // Raised last: the wait below watches this counter, and the other values must be in
            // place when it moves.
            ++calls;
        });
        ASSERT_TRUE(lctest::pumpUntil([&] { return calls.load() > 0; }, waitMs * 4));
        EXPECT_EQ(ok.load(), c.ok);
        EXPECT_EQ(elements.load(), c.elements);
        // The 50 ms allow for coarse timers. With an unscaled wait of 1500 ms, an answer before
        // 1450 ms fails.
        if (c.arm == Silent) EXPECT_GE(answeredAfter.load(), waitMs - 50) << "not before the time-out";
        // Past the time-out too: nothing more.
        lctest::pumpFor(waitMs + 500);
        // A time-out left running after a page or a refusal would have made a second call by now.
        // The callback also refers to locals of this round, so the round must outlast any late
        // call.
        EXPECT_EQ(calls.load(), 1);
        alice.io.disconnect(false);
    }
    CYnImIoRequests::setListTimeoutMs(0);
}
