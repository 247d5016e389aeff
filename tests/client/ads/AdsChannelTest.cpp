// The global message channel: payload tables through its handlers, and the
// channel against the stand-in's message server (sessions, pushes, nothing
// after disconnect).
#include "AdsTestKit.h"

namespace {

using namespace adstest;

// Builds an object payload from brace pairs. Members are stored by key, so a repeated key would
// keep its last value, and a member may itself be an object, as in the nested data rows.
sio::message::ptr object(std::initializer_list<std::pair<const char*, sio::message::ptr>> members)
{
    auto o = sio::object_message::create();
    for (const auto& m : members) o->get_map()[m.first] = m.second;
    return o;
}
// Text and number messages are separate kinds: text("3021") and number(3021) carry the same value
// but let the tables check how a handler converts each kind.
sio::message::ptr text(const char* t)
{
    return sio::string_message::create(t);
}
sio::message::ptr number(long long n)
{
    return sio::int_message::create(n);
}

// The dynamic cast gives null when the record is of another class, so tests check the pointer
// before they read through it.
std::shared_ptr<_YnPopupLiveImpl> popupOf(const SharedYnBasePtr& r)
{
    return std::dynamic_pointer_cast<_YnPopupLiveImpl>(r);
}
std::shared_ptr<YNTeasureMsg> treasureOf(const SharedYnBasePtr& r)
{
    return std::dynamic_pointer_cast<YNTeasureMsg>(r);
}

// The factory values matter to the payload tables below: they are what a record shows for a field
// its handler does not write.
TEST(AdsChannel, RecordFactoriesGiveTheirTypes)
{
    auto p = makePopupLiveRecord(L"x");
    EXPECT_EQ(p->type, 57);
    EXPECT_EQ(p->text, L"x");
    EXPECT_EQ(p->code, 0);
    EXPECT_NE(popupOf(p), nullptr);
    auto t = treasureOf(makeTreasureRecord(L""));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type, 70);
    EXPECT_EQ(t->courseId, 0);
    // 30 and 10 also remain when a payload has a data member without durations. The ids and the
    // kind do not: they become -1 in that case.
    EXPECT_EQ(t->expireDuration, 30);
    EXPECT_EQ(t->delayDuration, 10);
    EXPECT_EQ(t->treasureId, 0);
    EXPECT_EQ(t->teacherUid, 0);
    EXPECT_EQ(t->kind, 1);
}

// Calls the popup handler directly, without connect(), so no server is involved. Null and absent
// payloads give no record; a payload of any other kind in the table gives one, with defaults where
// nothing usable was found.
TEST(AdsChannel, PopupPayloads)
{
    const struct
    {
        const char* name;
        sio::message::ptr payload;
        // When false, the handler must deliver nothing and the remaining columns of the row are
        // not read.
        bool record;
        // Text is converted, so "3021" gives 3021, while an object in this place gives 0.
        int channelId;
        // Stricter than the channel id: integers 1 and 2 and the boolean true count as force, but
        // the text "1" and the real 1.0 do not.
        bool force;
        // A number is turned into text here: courseName 7 is expected as L"7".
        const wchar_t* courseName;
    } rows[] = {
        {"null", sio::null_message::create(), false, 0, false, L""},
        {"absent", nullptr, false, 0, false, L""},
        {"full",
         object({{"type", text("live")},
                 {"url", text("/live/course/view?id=3021")},
                 {"channelId", number(3021)},
                 {"courseName", text("数学课")},
                 {"subject", text("s")},
                 {"summary", text("m")},
                 {"imageUrl", text("http://h/p.png")},
                 {"force", number(1)}}),
         true, 3021, true, L"数学课"},
        {"channel id as text", object({{"channelId", text("3021")}}), true, 3021, false, L""},
        {"force as text", object({{"force", text("1")}}), true, 0, false, L""},
        {"force 2", object({{"force", number(2)}}), true, 0, true, L""},
        {"force true", object({{"force", sio::bool_message::create(true)}}), true, 0, true, L""},
        {"force real", object({{"force", sio::double_message::create(1.0)}}), true, 0, false, L""},
        {"empty object", sio::object_message::create(), true, 0, false, L""},
        {"a number", number(5), true, 0, false, L""},
        {"an array", sio::array_message::create(), true, 0, false, L""},
        {"wrong kinds", object({{"courseName", number(7)}, {"channelId", sio::object_message::create()}}),
         true, 0, false, L"7"},
    };
    for (const auto& row : rows) {
        // A new inbox and channel for each row keep the count at 0 or 1, independent of earlier
        // rows.
        Inbox inbox;
        CYnAdsImpl channel(std::string("http://127.0.0.1:9"), inbox.receiver());
        sio::message::list ack;
        channel.onMessage("message", row.payload, false, ack);
        // Read straight after the call with no event pumping, so the handler has to deliver its
        // record before it returns. A failure here ends the whole test, and the row name tells
        // which payload caused it.
        ASSERT_EQ(inbox.size(), row.record ? 1u : 0u) << row.name;
        if (!row.record) continue;
        auto p = popupOf(inbox.records()[0]);
        ASSERT_NE(p, nullptr) << row.name;
        EXPECT_EQ(p->type, 57);
        EXPECT_EQ(p->getChannelId(), row.channelId) << row.name;
        EXPECT_EQ(p->isForce(), row.force) << row.name;
        EXPECT_EQ(p->getCourseName(), row.courseName) << row.name;
        // These two are not taken from the payload: even the full row, which has an imageUrl,
        // leaves the local image path empty. The manager's tests cover how they get filled.
        EXPECT_FALSE(p->isManagedRoomOpen());
        EXPECT_EQ(p->getImagePath(), L"");
    }
}

// The outer type must be exactly "treasure"; "Treasure" gives no record. Without a data member the
// factory values stay, but with data of any kind, even null or a text, missing ids and kind become
// -1 while the durations stay 30 and 10. The partial row shows the mix: course 3021, expiry 60,
// delay still 10, the rest -1.
TEST(AdsChannel, TreasurePayloads)
{
    const struct
    {
        const char* name;
        sio::message::ptr payload;
        bool record;
        // The kind comes from the type inside data, not from the outer type that selects the
        // message. Its 1 in the full row is really read, since empty data would give -1.
        int courseId, expire, delay, treasureId, teacher, kind;
        const wchar_t* teacherName;
    } rows[] = {
        {"null", sio::null_message::create(), false, 0, 0, 0, 0, 0, 0, L""},
        {"other type", object({{"type", text("notice")}, {"data", sio::object_message::create()}}), false, 0,
         0, 0, 0, 0, 0, L""},
        {"capital T", object({{"type", text("Treasure")}}), false, 0, 0, 0, 0, 0, 0, L""},
        {"no type", object({{"data", sio::object_message::create()}}), false, 0, 0, 0, 0, 0, 0, L""},
        {"no data", object({{"type", text("treasure")}}), true, 0, 30, 10, 0, 0, 1, L""},
        {"empty data", object({{"type", text("treasure")}, {"data", sio::object_message::create()}}), true,
         -1, 30, 10, -1, -1, -1, L""},
        {"null data", object({{"type", text("treasure")}, {"data", sio::null_message::create()}}), true, -1,
         30, 10, -1, -1, -1, L""},
        {"data a text", object({{"type", text("treasure")}, {"data", text("x")}}), true, -1, 30, 10, -1, -1,
         -1, L""},
        {"partial",
         object({{"type", text("treasure")},
                 {"data", object({{"course_id", number(3021)}, {"expire_duration", number(60)}})}}),
         true, 3021, 60, 10, -1, -1, -1, L""},
        {"full",
         object({{"type", text("treasure")},
                 {"data", object({{"type", number(1)},
                                  {"course_id", text("3021")},
                                  {"expire_duration", number(45)},
                                  {"delay_duration", number(5)},
                                  {"treasure_id", number(88)},
                                  {"teacher_uid", number(10002)},
                                  {"teacher_name", text("Bob Li")},
                                  {"signal", text("芝麻开门")}})}}),
         true, 3021, 45, 5, 88, 10002, 1, L"Bob Li"},
    };
    for (const auto& row : rows) {
        Inbox inbox;
        CYnAdsImpl channel(std::string("http://127.0.0.1:9"), inbox.receiver());
        sio::message::list ack;
        channel.onGlobalMessage("global_message", row.payload, false, ack);
        ASSERT_EQ(inbox.size(), row.record ? 1u : 0u) << row.name;
        if (!row.record) continue;
        auto t = treasureOf(inbox.records()[0]);
        ASSERT_NE(t, nullptr) << row.name;
        EXPECT_EQ(t->type, 70);
        EXPECT_EQ(t->courseId, row.courseId) << row.name;
        EXPECT_EQ(t->expireDuration, row.expire) << row.name;
        EXPECT_EQ(t->delayDuration, row.delay) << row.name;
        EXPECT_EQ(t->treasureId, row.treasureId) << row.name;
        EXPECT_EQ(t->teacherUid, row.teacher) << row.name;
        EXPECT_EQ(t->kind, row.kind) << row.name;
        EXPECT_EQ(t->teacherName, row.teacherName) << row.name;
    }
}

// Both payloads would give a record on a live channel, as the tables above show, so an empty inbox
// can only come from the disconnect. The channel was never connected, which disconnect() must
// accept too.
TEST(AdsChannel, NothingAfterDisconnect)
{
    Inbox inbox;
    CYnAdsImpl channel(std::string("http://127.0.0.1:9"), inbox.receiver());
    channel.disconnect();
    sio::message::list ack;
    channel.onMessage("message", object({{"channelId", number(1)}}), false, ack);
    channel.onGlobalMessage("global_message", object({{"type", text("treasure")}}), false, ack);
    EXPECT_EQ(inbox.size(), 0u);
    channel.disconnect();  // twice is harmless
}

// Only the scheme is tested: wss and https both mean TLS, http does not. Nothing connects, so the
// host names need not resolve.
TEST(AdsChannel, TlsFollowsTheAddress)
{
    Inbox inbox;
    EXPECT_TRUE(CYnAdsImpl(std::string("wss://messages.example.invalid"), inbox.receiver()).isTls());
    EXPECT_TRUE(CYnAdsImpl(std::string("https://messages.example.invalid"), inbox.receiver()).isTls());
    EXPECT_FALSE(CYnAdsImpl(std::string("http://127.0.0.1:9"), inbox.receiver()).isTls());
}

// ---------------------------------------------------------------------------
// Against the stand-in

class AdsChannelService : public ::testing::Test
{
protected:
    // A failed assertion in SetUp keeps the test body from running. Signing in before each test
    // also replaces any session an earlier test left behind.
    void SetUp() override
    {
        ASSERT_TRUE(service().isRunning()) << service().errorString().toStdString();
        ASSERT_TRUE(signIn(kAlice, home.path()));
    }
    // The same id is written as "user":10001 in the pushes below, so the two must change together.
    static constexpr int kAlice = 10001;
    lctest::TempHome home;
};

TEST_F(AdsChannelService, WithoutASessionThereIsNoConnection)
{
    // Overwrites the session that SetUp obtained with a cookie the service does not know.
    ASSERT_TRUE(CYnHttpMgr::instance().setCookie(L"not-a-session-token"));
    Inbox inbox;
    {
        CYnAdsImpl channel(SharedYnLiveItemPtr(), inbox.receiver());
        channel.connect();
        // An absence cannot be waited for with a condition, so a fixed time is given in which a
        // wrong connection would show up.
        lctest::pumpFor(1500);
        const QJsonObject counts =
            QJsonDocument::fromJson(http("GET", "/_test/message/connections").second).object();
        EXPECT_TRUE(counts.isEmpty()) << QJsonDocument(counts).toJson().toStdString();
        EXPECT_EQ(push(R"({"event":"message","payload":{"channelId":1}})"), 0);
        lctest::pumpFor(300);
        EXPECT_EQ(inbox.size(), 0u);
        channel.disconnect();
    }
    // The cookie sits in the shared CYnHttpMgr instance and would outlast this test, so a valid
    // session is put back.
    ASSERT_TRUE(signIn(kAlice, home.path()));
}

// Every push goes through one channel and one inbox, so the totals add up over the rows and the
// order of the rows matters.
TEST_F(AdsChannelService, PushesBecomeRecordsUntilDisconnect)
{
    Inbox inbox;
    auto channel = std::make_unique<CYnAdsImpl>(SharedYnLiveItemPtr(), inbox.receiver());
    channel->connect();
    // The pushes must wait for this: before the connection is counted there is nobody to receive
    // them.
    ASSERT_TRUE(lctest::pumpUntil([] { return connectionsOf(kAlice) == 1; }, 10000));

    const struct
    {
        const char* push;
        // A running total, not a count for the row: 0, 1, 2, 3, 3, 3, 4, 5, 5. A repeated total
        // means that the push must add nothing.
        int records;  // after this push
    } rows[] = {
        {R"({"event":"message","payload":null,"user":10001})", 0},
        {R"({"event":"message","payload":{"channelId":"3021","courseName":"课","force":"1"},"user":10001})",
         1},
        {R"({"event":"message","payload":[1,2],"user":10001})", 2},
        {R"({"event":"message","payload":"text","user":10001})", 3},
        {R"({"event":"global_message","payload":null,"user":10001})", 3},
        {R"({"event":"global_message","payload":{"type":"Treasure","data":{}},"user":10001})", 3},
        {R"({"event":"global_message","payload":{"type":"treasure","data":{"course_id":3021}},"user":10001})",
         4},
        {R"({"event":"global_message","payload":{"type":"treasure","data":7},"user":10001})", 5},
        {R"({"event":"message","payload":{"channelId":1},"user":10003})", 5},  // another user's
    };
    for (const auto& row : rows) {
        push(row.push);
        // Where the total is unchanged this returns at once, so the pump after it is what gives an
        // unwanted record time to arrive. It also catches a push that is delivered twice.
        lctest::pumpUntil([&] { return static_cast<int>(inbox.size()) >= row.records; }, 3000);
        lctest::pumpFor(200);
        EXPECT_EQ(static_cast<int>(inbox.size()), row.records) << row.push;
    }
    auto records = inbox.records();
    // Index 3 is read below. Records 0 to 2 come from the object, array and text popups, and
    // record 3 is the treasure with course 3021.
    ASSERT_GE(records.size(), 4u);
    auto p = popupOf(records[0]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getChannelId(), 3021);
    EXPECT_EQ(p->getCourseName(), L"课");
    EXPECT_FALSE(p->isForce());
    auto t = treasureOf(records[3]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->courseId, 3021);
    EXPECT_EQ(t->treasureId, -1);

    channel->disconnect();
    // Drops the five earlier records, so the final count shows only what arrives after the
    // disconnect.
    inbox.clear();
    push(R"({"event":"message","payload":{"channelId":2}})");
    push(R"({"event":"global_message","payload":{"type":"treasure"}})");
    lctest::pumpFor(500);
    EXPECT_EQ(inbox.size(), 0u);
    channel.reset();
    // The service notices a closed connection with some delay, hence a wait rather than a single
    // check.
    EXPECT_TRUE(lctest::pumpUntil([] { return connectionsOf(kAlice) == 0; }, 10000));
}

}  // namespace
