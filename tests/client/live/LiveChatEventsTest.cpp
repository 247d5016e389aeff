// The room chat's handlers fed directly (no connection): the login road with
// its role rules, the online list and its replay, chat messages and
// pictures, the floor, polls, control, rewards, review, fan medals and
// nicknames; the record hand-off; leaving and the delayed release; the
// settings. Peer values are read leniently and hostile ones are skipped.
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>
#include <thread>

#include "LiveChatTestKit.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"
#include "YnLiveApiRecords.h"
#include "YnLiveChatMessages.h"

using namespace livechat;

namespace {

// Feeds JSON straight into the room chat's event handlers and checks the records that come out, so
// no server is needed. In most tests an offline chat parses the text, hands it to a handler and
// leaves its records in a recorder, from which codes and typed records are read back. State
// carries over between events on one chat: the login answer fixes the own roles and may hold back
// a hand-up mode, which the next online list then uses. Tests therefore feed events in the order a
// real session would, and take a new chat for each independent case. Later tests cover release,
// settings and the quick replies, which also need the user database.
constexpr int kMe = 10001;

// The own user is set anew before each test, since handlers treat entries with this id
// differently. The temporary home is a member, so it exists before SetUp runs and until the test
// is over.
class LiveChatEvents : public ::testing::Test
{
protected:
    void SetUp() override { setOwnUser(kMe, L"Alice Zhang", L"小爱"); }
    lctest::TempHome home;
};

sio::event loginedEvent(const std::string& first, const std::string& second = std::string())
{
    // An empty string leaves the argument out instead of sending an empty one, so two empty
    // strings give an event with no arguments at all.
    sio::message::list args;
    if (!first.empty()) args.push(js(first));
    if (!second.empty()) args.push(js(second));
    return sio::event("/chat", "logined", args, false);
}

TEST_F(LiveChatEvents, LoginedSetsRolesAndHoldsTheHandUpModeUntilTheFirstList)
{
    // Value and role bits are separate results. In the first case 0x440 is 0x400 with 0x40, while
    // 0xC0 is 0x80 with 0x40. In the fourth, "assistant" sets the role code to 15 although "admin"
    // is present too, yet the value remains 0x400. Entries of "roles" that are no strings are
    // passed over, as the last case shows.
    const struct
    {
        const char* element;
        int value;  // of the code-72 record
        int roleCode;
        int roleBits;
    } cases[] = {
        {R"({"id":7,"admin":true,"roles":["monitor","leader"]})", 0x440, 3, 0xC0},
        {R"({"id":7,"roles":["monitor","head-teacher"]})", 0x80, 0, 0x180},
        {R"({"id":7,"roles":["student"]})", 0, 0, 0},
        {R"({"id":7,"admin":true,"assistant":true,"roles":["vip-student"]})", 0x400, 15, 0x4},
        {R"({"id":7,"assistant":true})", 0x200, 15, 0},
        // "roles" of another kind is no list at all.
        {R"({"id":7,"roles":"leader"})", 0, 0, 0},
        {R"({"id":7,"roles":[1,null,"teacher"]})", 0, 0, 0x200},
    };
    for (const auto& c : cases) {
        OfflineChat t;
        sio::event ev = loginedEvent(std::string("[") + c.element + "]", R"({"allowHandsUp":true})");
        t.chat->onEventLogined(ev);
        // Only the role record may appear at this point. The hand-up mode from the second argument
        // is known but held back, because receivers have no user list yet.
        ASSERT_EQ(t.codes(), std::vector<int>{eLiveEventMyRole}) << c.element;
        EXPECT_EQ(t.recorder.records().back()->value, c.value) << c.element;
        EXPECT_EQ(t.chat->roleCode(), c.roleCode) << c.element;
        EXPECT_EQ(t.chat->roleBits(), c.roleBits) << c.element;

        // The held hand-up mode follows the first online list.
        t.feed(&CYnLiveChatImpl::onEventOnline, "[]");
        // The order matters: the list first, then the control record. An empty list is enough to
        // let the held mode go.
        EXPECT_EQ(t.codes(), (std::vector<int>{eLiveEventMyRole, eLiveEventUsersOnline, eLiveEventControl}));
        auto mode = t.recorder.of<_YnLiveOneControlMessage>(eLiveEventControl);
        ASSERT_EQ(mode.size(), 1u);
        EXPECT_EQ(mode[0]->userId, 7);
        EXPECT_TRUE(mode[0]->on);
        // A second list must not repeat the mode, otherwise each refresh of the list would put
        // back a hand-up setting that may have been changed since.
        t.feed(&CYnLiveChatImpl::onEventOnline, "[]");
        EXPECT_EQ(t.recorder.of<_YnLiveOneControlMessage>(eLiveEventControl).size(), 1u) << "held once";
    }
}

TEST_F(LiveChatEvents, LoginedThatCannotBeReadStopsTheRoad)
{
    // The two arguments fail separately. A bad first argument ends the handling without a record,
    // while a bad second one costs only the hand-up mode. In the last case the number and the
    // string are skipped and the object after them is still used.
    const struct
    {
        const char* first;
        const char* second;
        std::vector<int> codes;
    } cases[] = {
        {"", "", {}},                                  // no argument: the error line only
        {R"({"id":7})", "", {}},                       // first argument no array
        {R"([{"id":7}])", "[1]", {eLiveEventMyRole}},  // second no object: roles, nothing held
        {R"([5, "x", {"id":7}])", "", {eLiveEventMyRole}},
    };
    for (const auto& c : cases) {
        OfflineChat t;
        sio::event ev = loginedEvent(c.first, c.second);
        t.chat->onEventLogined(ev);
        EXPECT_EQ(t.codes(), c.codes) << c.first << " " << c.second;
        // The online list would release a held mode, so feeding one shows that nothing was held in
        // these cases.
        t.feed(&CYnLiveChatImpl::onEventOnline, "[]");
        EXPECT_TRUE(t.recorder.of<_YnLiveOneControlMessage>(eLiveEventControl).empty());
    }
}

TEST_F(LiveChatEvents, OnlineListReadsEveryKeySortsAndReplaysFlags)
{
    OfflineChat t;
    sio::event ev = loginedEvent(R"([{"id":10001,"roles":["vip-student"]}])");
    t.chat->onEventLogined(ev);
    t.recorder.clear();
    // The index of the first record that codes() reports has to go back to 0 together with the
    // cleared recorder. Otherwise the first records of the list below would be left out.
    t.initial = 0;
    t.feed(&CYnLiveChatImpl::onEventOnline, R"([
        {"id":10002,"username":"bob","nickname":"","avatar":"http://x/a.png","role":"教师","admin":true,
         "fanMedal":"粉丝","fanMedalLevel":"3","iid":4,"lid":5,"iname":"i"},
        {"id":10003,"username":"carol","nickname":"卡罗","handsUp":true,"forbid":1},
        {"id":10005,"username":"erin","speaking":true,"assistant":true,"admin":true},
        "not an object",
        {"id":10001,"username":"alice","nickname":"小爱"},
        {"id":10006,"username":"frank","leng":1,"role":"学员","control":true}
    ])");
    // One list yields the list record first and then a replay of the flags found in it. The replay
    // goes by kind and not by position: the control flag of 10006, the last entry, is reported
    // before the raised hand of 10003, the second one.
    EXPECT_EQ(t.codes(), (std::vector<int>{eLiveEventUsersOnline, eLiveEventRoomTitle, eLiveEventControlLive,
                                           eLiveEventHandsUp, eLiveEventForbidSpeak, eLiveEventAllowSpeak}));
    auto online = t.recorder.of<_YnLiveChatOnlineMessage>(eLiveEventUsersOnline);
    ASSERT_EQ(online.size(), 1u);
    const auto& users = online[0]->users;
    ASSERT_EQ(users.size(), 5u);
    // Users stay in the order of the incoming list, with the entry that is no object left out. The
    // sort key is stored with each user, so whoever shows the list does the ordering: here the
    // keys run 0x400, 1, 0x200, 0x800, 0.
    EXPECT_EQ(users[0]->name, L"bob");  // empty nickname: the user name
    EXPECT_EQ(users[0]->username, L"bob");
    EXPECT_EQ(users[0]->avatarUrl, L"http://x/a.png");
    EXPECT_EQ(users[0]->fanMedal, L"粉丝");
    EXPECT_EQ(users[0]->fanMedalLevel, 3);
    EXPECT_EQ(users[0]->iid, 4);
    EXPECT_EQ(users[0]->roleId, 3);
    EXPECT_EQ(users[0]->sortKey, 0x400);
    EXPECT_EQ(users[1]->name, L"卡罗");
    EXPECT_EQ(users[1]->sortKey, 1);
    EXPECT_TRUE(users[1]->userControl->handsUp && users[1]->userControl->forbid);
    EXPECT_EQ(users[2]->liveRoleId, 512);  // "assistant" read after "admin"
    EXPECT_EQ(users[2]->sortKey, 0x200);
    // The own entry without a managing role sorts above everybody.
    EXPECT_EQ(users[3]->sortKey, 0x800);
    EXPECT_EQ(users[3]->roleFlags, 0x4u);
    EXPECT_EQ(users[4]->sortKey, 0);  // hidden
    auto live = t.recorder.of<_YnLiveOneControlMessage>(eLiveEventControlLive);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->userId, 10006);
    EXPECT_TRUE(live[0]->on);
    auto hands = t.recorder.of<_YnLiveOneControlMessage>(eLiveEventHandsUp);
    ASSERT_EQ(hands.size(), 1u);
    EXPECT_EQ(hands[0]->userId, 10003);

    // Not an array: nothing.
    t.recorder.clear();
    // The two events expect opposite shapes: the online list has to be an array and the offline
    // notice a single object. Each is given the other's shape here and must stay silent.
    t.feed(&CYnLiveChatImpl::onEventOnline, R"({"id":1})");
    t.feed(&CYnLiveChatImpl::onEventOffline, R"([{"id":1}])");
    EXPECT_TRUE(t.recorder.codes().empty());
    // The id arrives as text and is still read as a number, because peers send both forms.
    t.feed(&CYnLiveChatImpl::onEventOffline, R"({"id":"10003"})");
    auto off = t.recorder.of<_YnLiveChatOfflineMessage>(eLiveEventUsersOffline);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0]->userIds, std::vector<int>{10003});
}

TEST_F(LiveChatEvents, OwnIdentityIsTheRoleNameOfTheOwnEntry)
{
    OfflineChat t;
    sio::event ev = loginedEvent(R"([{"id":10001,"admin":true}])");
    t.chat->onEventLogined(ev);
    t.feed(&CYnLiveChatImpl::onEventOnline, R"([{"id":10001,"username":"alice"}])");
    // The list entry itself carries no role, so role 3 must have been kept from the "admin" of the
    // login answer.
    EXPECT_EQ(t.chat->identity(), mycpp::myString::WideToUTF8(getUserRoleName(3)));
    // Without this check the comparison above would also pass if both names were empty.
    EXPECT_FALSE(t.chat->identity().empty());
}

TEST_F(LiveChatEvents, MessagesBecomeRecordsByKind)
{
    auto room = std::make_shared<FakeRoom>();
    room->addUser(10003, L"Carol", 7);
    OfflineChat t(makeItem(2, 3021), room);
    const long long ms = 1700000000123LL;
    // The expected time is made with the same date class and the same whole seconds, 1700000000123
    // / 1000 = 1700000000, so the test holds in any time zone.
    const std::wstring hhmm = mycpp::datetime(ms / 1000).toString(L"%H:%M");
    // The raw string that starts after the date uses the delimiter js because the message text
    // contains )" and would end a plain raw string early. The batch mixes good items with an
    // unknown type, a bare number, missing content and content that is no object.
    t.feed(&CYnLiveChatImpl::onEventMessage, std::string(R"([
        {"type":"C","date":)") + std::to_string(ms) +
                                                 R"js(,"content":{"name":"","userName":"carol","id":10003,
            "message":"<b>hi</b> [微笑] (@Bob@)","identity":"学员","role":"教师","fanMedal":"星","fanMedalLevel":2}},
        {"type":"X","content":{}},
        {"type":"F","date":"soon","content":{"name":"Carol","userId":"10003"}},
        {"type":"GF","content":{"sid":10003,"number":2}},
        {"type":"G","content":{"sid":10003,"gift_type":3,"course_id":3021,"rid":10002,"receiver":"Bob"}},
        {"type":"R","content":{"sid":10003,"amount":"12.5","receiver":""}},
        7,
        {"type":"C"},
        {"type":"C","content":[1]}
    ])js");
    // Five of the nine items become records, in the order they were sent. The four bad ones are
    // skipped one by one and do not stop the items after them.
    EXPECT_EQ(t.codes(), (std::vector<int>{eLiveEventChatMessage, eLiveEventFlower, eLiveEventGift,
                                           eLiveEventGift, eLiveEventReward}));
    auto chat = t.recorder.of<_YnLiveChatMessage>(eLiveEventChatMessage)[0];
    // An empty "name" falls back to "userName". The room knows this user as "Carol", so the
    // lower-case name shows where it came from.
    EXPECT_EQ(chat->name, L"carol");
    EXPECT_EQ(chat->userId, 10003);
    EXPECT_EQ(chat->message, L"<b>hi</b> [微笑] (@Bob@)");  // data: the page escapes
    EXPECT_EQ(chat->date, hhmm);
    EXPECT_EQ(chat->identity, L"学员");
    EXPECT_EQ(chat->roleId, getUserRoleByName(L"教师"));
    EXPECT_EQ(chat->fanMedal, L"星");
    EXPECT_EQ(chat->fanMedalLevel, 2);
    // The rank is not in the message; it comes from the room's user 10003 that was added above.
    EXPECT_EQ(chat->vipRank, 7);
    auto flower = t.recorder.of<_YnLiveChatFlowerMessage>(eLiveEventFlower)[0];
    EXPECT_EQ(flower->score, 1);
    // "soon" is no timestamp. The flower is still shown, just without a time, so an unreadable
    // date does not cost the message.
    EXPECT_TRUE(flower->date.empty());
    EXPECT_TRUE(flower->targetUsername.empty());  // no stage teacher known yet
    EXPECT_EQ(flower->userId, 10003);
    auto gifts = t.recorder.of<_YnLiveChatGiftMessage>(eLiveEventGift);
    // "GF" and "G" share one record class. "GF" names neither a gift type nor a course, and the
    // receiver can tell it by type -1 and course 0.
    EXPECT_EQ(gifts[0]->giftType, -1);
    EXPECT_EQ(gifts[0]->courseId, 0);
    EXPECT_EQ(gifts[0]->number, 2);
    EXPECT_EQ(gifts[1]->giftType, 3);
    EXPECT_EQ(gifts[1]->rid, 10002);
    auto reward = t.recorder.of<_YnLiveChatRewardMessage>(eLiveEventReward)[0];
    EXPECT_DOUBLE_EQ(reward->amount, 12.5);
    EXPECT_EQ(reward->userId, 10003);

    // Not an array: nothing at all.
    t.recorder.clear();
    t.feed(&CYnLiveChatImpl::onEventMessage, R"({"type":"C"})");
    EXPECT_TRUE(t.recorder.codes().empty());
}

TEST_F(LiveChatEvents, PictureAnnouncedThenDeliveredAndPeerAddressesChecked)
{
    OfflineChat t;
    // An announcement produces no record; it just notes the key of a picture that is still to
    // come. Of the four keys, the path and the empty one are refused.
    t.feed(&CYnLiveChatImpl::onEventMessage,
           R"([{"type":"P","content":{"rndId":"k_1-A","userId":"10003"}},
               {"type":"P","content":{"rndId":"two"}},
               {"type":"P","content":{"rndId":"../etc/passwd"}},
               {"type":"P","content":{"rndId":""}}])");
    EXPECT_TRUE(t.codes().empty());
    EXPECT_EQ(t.chat->loadingImageKeys(), (std::vector<std::wstring>{L"k_1-A", L"two"}));

    // An address on no host of the service is never fetched: it counts as
    // a failed download and is kept for a reload.
    t.feed(&CYnLiveChatImpl::onEventMessage,
           R"([{"type":"I","content":{"rndId":"k_1-A","userId":10003,"name":"Carol",
               "thumb":"http://evil.example/t.png","origin":"file:///etc/passwd"}},
               {"type":"I","content":{"rndId":"bad key","origin":"http://evil.example/o.png"}}])");
    // The item whose key contains a space yields no record at all. The valid one gives a loading
    // record first, so that there is something for the picture record to replace.
    EXPECT_EQ(t.codes(), (std::vector<int>{eLiveEventImageLoading, eLiveEventImage}));
    EXPECT_EQ(t.chat->loadingImageKeys(), std::vector<std::wstring>{L"two"});
    auto image = t.recorder.of<_YnLiveChatImageMessage>(eLiveEventImage)[0];
    EXPECT_NE(image->downloadResult, 0);
    EXPECT_TRUE(image->originPath.empty());
    auto loading = t.recorder.of<_YnLiveChatLoadingImageMessage>(eLiveEventImageLoading)[0];
    EXPECT_EQ(loading->rndId, L"k_1-A");
    EXPECT_EQ(loading->name, L"Carol");
    EXPECT_EQ(loading->userId, 10003);
    // The failed picture is kept as the very object that was reported, so a later reload finds it
    // under its key.
    EXPECT_EQ(t.chat->storedImage(L"k_1-A"), image);

    // A reload hands the stored picture on again; an unknown key does nothing.
    t.chat->showImageMessage(L"k_1-A");
    t.chat->showImageMessage(L"nope");
    EXPECT_EQ(t.recorder.of<_YnLiveChatImageMessage>(eLiveEventImage).size(), 2u);
}

// Announcements cost the announcer nothing: the keys awaiting their picture
// are bounded per sender and in all (the oldest go first), and a key whose
// picture never comes expires.
TEST_F(LiveChatEvents, AnnouncedPictureKeysAreBoundedPerSenderInAllAndInTime)
{
    OfflineChat t;
    // Builds one message array with count announcements, keyed k<sender>_<number>. The numbers
    // rise, so later checks can tell from the key which ones are the oldest.
    auto announce = [&](int sender, int from, int count) {
        std::string json = "[";
        for (int i = from; i < from + count; ++i) {
            if (i > from) json += ",";
            json += R"({"type":"P","content":{"rndId":"k)" + std::to_string(sender) + "_" + std::to_string(i) +
                    R"(","userId":")" + std::to_string(sender) + R"("}})";
        }
        t.feed(&CYnLiveChatImpl::onEventMessage, json + "]");
    };
    // One classmate announcing thousands: only his newest are kept.
    announce(10003, 0, 3000);
    std::vector<std::wstring> keys = t.chat->loadingImageKeys();
    // Of 3000 keys exactly kPerSender remain. The loop then checks that they are the highest
    // numbers: the newest push out the oldest, and new announcements are not refused.
    ASSERT_EQ(keys.size(), CYnLiveLoadingImages::kPerSender);
    for (int i = 3000 - int(CYnLiveLoadingImages::kPerSender); i < 3000; ++i)
        EXPECT_TRUE(std::count(keys.begin(), keys.end(), L"k10003_" + std::to_wstring(i))) << i;
    // Delivering one takes it out as before.
    t.feed(&CYnLiveChatImpl::onEventMessage,
           R"([{"type":"I","content":{"rndId":"k10003_2999","userId":10003,"origin":"http://evil.example/o.png"}}])");
    EXPECT_EQ(t.chat->loadingImageKeys().size(), CYnLiveLoadingImages::kPerSender - 1);
    // Many classmates (or one under many ids): the total is bounded, oldest first.
    for (int sender = 1; sender <= 400; ++sender) announce(sender, 0, 2);
    // 400 senders with two keys each make 800 announcements. None of the senders exceeds the bound
    // per sender, so it is the total that limits them. The missing k1_0 shows that keys are
    // dropped by age across senders.
    keys = t.chat->loadingImageKeys();
    EXPECT_EQ(keys.size(), CYnLiveLoadingImages::kTotal);
    EXPECT_TRUE(std::count(keys.begin(), keys.end(), L"k400_1"));
    EXPECT_FALSE(std::count(keys.begin(), keys.end(), L"k1_0"));
    EXPECT_FALSE(std::count(keys.begin(), keys.end(), L"k10003_2998"));

    // In time: a key older than the time-out is gone at the next look.
    CYnLiveLoadingImages map;
    // The map is given the current time by its caller, so minutes can pass here without waiting.
    // All times below are offsets from this one start.
    const auto start = CYnLiveLoadingImages::Clock::now();
    map.insert(L"old", 1, start);
    map.insert(L"newer", 2, start + std::chrono::seconds(60));
    EXPECT_EQ(map.keys(start + std::chrono::seconds(61)), (std::vector<std::wstring>{L"newer", L"old"}));
    // One second past the time-out for "old", while "newer" was announced 60 seconds later and
    // still has time left.
    EXPECT_EQ(map.keys(start + CYnLiveLoadingImages::kTimeout + std::chrono::seconds(1)),
              std::vector<std::wstring>{L"newer"});
    // Announced again: a fresh announcement, kept from then on.
    map.insert(L"newer", 2, start + std::chrono::seconds(170));
    // At 200 the key is 30 seconds old by its second announcement but 140 by its first. At 300 it
    // is 130 seconds old and gone, so the second announcement restarts the time but does not make
    // the key permanent.
    EXPECT_EQ(map.keys(start + std::chrono::seconds(200)), std::vector<std::wstring>{L"newer"});
    EXPECT_TRUE(map.keys(start + std::chrono::seconds(300)).empty());
}

TEST_F(LiveChatEvents, FloorEventsNeedTheirKindOfValue)
{
    using H =
        void (CYnLiveChatImpl::*)(const std::string&, const sio::message::ptr&, bool, sio::message::list&);
    // Hand and speak events want the id as a JSON string: "10003" works and the bare number 10003
    // yields nothing. Text that is no number, like "abc", still gives a record with id 0. Forbid,
    // review and control want an object, where missing fields read as 0 and off.
    const struct
    {
        H handler;
        const char* data;
        std::vector<int> codes;
        int userId;
        bool on;
    } cases[] = {
        {&CYnLiveChatImpl::onEventHandsUp, R"("10003")", {eLiveEventHandsUp}, 10003, true},
        {&CYnLiveChatImpl::onEventCancelHandsUp, R"("10003")", {eLiveEventCancelHandsUp}, 10003, false},
        {&CYnLiveChatImpl::onEventAllowSpeak, R"("abc")", {eLiveEventAllowSpeak}, 0, true},
        {&CYnLiveChatImpl::onEventStopSpeak, R"("1234")", {eLiveEventStopSpeak}, 1234, false},
        {&CYnLiveChatImpl::onEventAllowSpeak, "10003", {}, 0, false},
        {&CYnLiveChatImpl::onEventForbid, R"({"id":"55","forbid":true})", {eLiveEventForbidSpeak}, 55, true},
        {&CYnLiveChatImpl::onEventForbid, R"({})", {eLiveEventForbidSpeak}, 0, false},
        {&CYnLiveChatImpl::onEventForbid, R"("55")", {}, 0, false},
        {&CYnLiveChatImpl::onEventReview, R"({"teacher_uid":10002})", {eLiveEventReview}, 10002, false},
        {&CYnLiveChatImpl::onEventReview, R"([1])", {}, 0, false},
        {&CYnLiveChatImpl::onEventControl,
         R"({"action":"handsUp","value":"on","uid":10002})",
         {eLiveEventControl},
         10002,
         true},
        {&CYnLiveChatImpl::onEventControl,
         R"({"action":"live","value":"ON","uid":10002})",
         {eLiveEventRoomTitle, eLiveEventStreamStatus0, eLiveEventTeacherAvatar, eLiveEventTeacherInfo,
          eLiveEventRewardInfo, eLiveEventTeacherGoldMic, eLiveEventControlLive},
         10002,
         false},
        {&CYnLiveChatImpl::onEventControl, R"({"action":"camera","value":"on"})", {}, 0, false},
        {&CYnLiveChatImpl::onEventControl, R"({"action":"warp","value":"on"})", {}, 0, false},
    };
    // A new chat for each case keeps the state set by one control event from changing the records
    // of the next.
    for (const auto& c : cases) {
        // The course has room information without a teacher's avatar: the
        // live control's teacher reset says so (79 with value 2) in its place.
        SharedYnLiveItemPtr item = makeItem(2, 3021);
        item->roomInfo = std::make_shared<_YnLiveMgr>();
        item->roomInfo->teacherId = 10002;
        OfflineChat t(item);
        t.feed(c.handler, c.data);
        const std::vector<int> codes = t.codes();
        const std::vector<int>& expected = c.codes;
        ASSERT_EQ(codes, expected) << c.data;
        for (const auto& r : t.recorder.records())
            if (r && r->type == eLiveEventTeacherAvatar) EXPECT_EQ(r->value, 2) << c.data;
        if (expected.empty()) continue;
        // Where one event gives several records, the one that carries the user and the on flag
        // comes last. For "live" with the value "ON" it says off, since the comparison is
        // case-sensitive and only "on" switches on.
        auto r = std::dynamic_pointer_cast<_YnLiveOneControlMessage>(t.recorder.records().back());
        ASSERT_TRUE(r) << c.data;
        EXPECT_EQ(r->userId, c.userId) << c.data;
        EXPECT_EQ(r->on, c.on) << c.data;
    }
}

TEST_F(LiveChatEvents, LiveControlWithDeviceTypeAndForbidAcknowledgement)
{
    OfflineChat t;
    t.feed(&CYnLiveChatImpl::onEventControl,
           R"({"action":"live","value":"on","uid":10002,"deviceType":"2"})");
    auto codes = t.codes();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes.front(), eLiveEventPlayerState);
    // The records before index t.initial were made while the chat was being set up. The first one
    // after them carries the device type 2, read from the string "2".
    EXPECT_EQ(t.recorder.records()[t.initial]->value, 2);
    EXPECT_EQ(codes.back(), eLiveEventControlLive);

    // The service accepts by answering null and refuses by giving a reason. An answer without any
    // value counts as no confirmation, so it must not report the user as silenced either.
    const struct
    {
        const char* ack;
        std::size_t records;
    } acks[] = {{"[null]", 1}, {R"(["denied"])", 0}, {"[]", 0}};
    for (const auto& a : acks) {
        OfflineChat f;
        sio::message::list values;
        auto array = js(a.ack);
        for (const auto& v : array->get_vector()) values.push(v);
        f.chat->onForbidAck(values, 55, true);
        EXPECT_EQ(f.codes().size(), a.records) << a.ack;
    }
}

TEST_F(LiveChatEvents, PollsInfoPaidFanMedalsAndNicknames)
{
    YnLiveChatSettings utc;
    utc.hasServiceOffset = true;
    utc.serviceOffsetMinutes = 0;
    // 1700000000 is 2023-11-14 22:13:20 UTC. The text without seconds means 22:13:00, hence 20
    // less. A date without a time and a month of 99 cannot be read and give 0.
    EXPECT_EQ(CYnLiveChatImpl::pollEndTime("2023-11-14 22:13", utc), 1700000000LL - 20);
    EXPECT_EQ(CYnLiveChatImpl::pollEndTime("2023-11-14 22:13:20", utc), 1700000000LL);
    EXPECT_EQ(CYnLiveChatImpl::pollEndTime("2023-11-14", utc), 0);
    EXPECT_EQ(CYnLiveChatImpl::pollEndTime("2023-99-14 22:13:20", utc), 0);
    YnLiveChatSettings east;
    east.hasServiceOffset = true;
    east.serviceOffsetMinutes = 480;
    // The service's clock is 480 minutes, or eight hours, ahead of UTC, so 06:13:20 on the 15th is
    // the same moment as 22:13:20 on the 14th.
    EXPECT_EQ(CYnLiveChatImpl::pollEndTime("2023-11-15 06:13:20", east), 1700000000LL);

    OfflineChat t;
    const long long now = static_cast<long long>(std::time(nullptr));
    const std::string end = mycpp::myString::WideToUTF8(mycpp::datetime(now + 90).toString());
    // Ids are accepted as text or number, but the date must be an integer and the end time
    // readable. Each of the later polls breaks or bends a single one of these rules.
    t.feed(&CYnLiveChatImpl::onEventRoomMessage,
           std::string(R"([{"type":"other"},{"type":"live_poll","date":)") + std::to_string(now * 1000) +
               R"(,"content":{"poll_id":"701","end_time":")" + end +
               R"(","is_on_poll":1,"select_type":2,"title":"哪个好"}},
               {"type":"live_poll","date":"x","content":{"poll_id":702,"end_time":")" +
               end + R"("}},
               {"type":"live_poll","date":1,"content":{"poll_id":703,"end_time":"2023-11"}},
               {"type":"live_poll","date":1,"content":{"poll_id":704,"is_on_poll":"1",
                "end_time":"2023-11-14 22:13:20"}}])");
    auto votes = t.recorder.of<YnLiveVoteMsg>(eLiveEventVote);
    // 702 without an integer date and 703 without a readable end are not
    // shown with a made-up countdown.
    ASSERT_EQ(votes.size(), 2u);
    EXPECT_EQ(votes[0]->pollId, 701);
    // The remaining time is counted from the date in the message, now * 1000 ms, to its end time.
    // It is therefore exactly 90 however slowly the test runs, while the absolute end below gets
    // two seconds of room.
    EXPECT_EQ(votes[0]->remainTime, 90);
    EXPECT_NEAR(static_cast<double>(votes[0]->endTime), static_cast<double>(now + 90), 2.0);
    EXPECT_TRUE(votes[0]->isOnPoll);
    EXPECT_EQ(votes[0]->selectType, 2);
    EXPECT_EQ(votes[0]->title, L"哪个好");
    EXPECT_FALSE(votes[1]->isOnPoll);  // only integers and booleans count

    t.recorder.clear();
    t.feed(
        &CYnLiveChatImpl::onEventInfo,
        R"([{"key":"reward","data":{"uid":10002,"reward":"3.5"}},{"key":"other"},{"key":"reward","data":{}}])");
    auto info = t.recorder.of<_YnLiveChatRewardInfoMessage>(eLiveEventRewardInfo);
    // Three entries give one record: another key is ignored, and a reward whose data is empty is
    // skipped rather than reported as user 0.
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0]->userId, 10002);
    EXPECT_DOUBLE_EQ(info[0]->reward, 3.5);

    t.recorder.clear();
    t.feed(&CYnLiveChatImpl::onEventPaid, R"({"sid":10001,"rid":10002,"amount":8,"receiver":""})");
    t.feed(&CYnLiveChatImpl::onEventChangeFanMedal,
           R"({"userId":10003,"medal_id":5,"fanMedal":"星","fanMedalLevel":4})");
    t.feed(&CYnLiveChatImpl::onEventChangeFanMedal, R"({"medal_id":5})");
    t.feed(&CYnLiveChatImpl::onEventChangeNickname, R"({"id":10003,"nickname":"新名字"})");
    t.feed(&CYnLiveChatImpl::onEventGotControl, "null");
    auto codes = t.recorder.codes();
    // The nickname change may bring further records with it, so the test asks for at least four
    // and finds the last one through back().
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ(codes[0], eLiveEventRewardPaid);
    EXPECT_EQ(codes[1], eLiveEventFansMedalWorn);
    // The medal event without a user id left no record, so the nickname's update follows the first
    // medal directly.
    EXPECT_EQ(codes[2], eLiveEventUsersUpdate);
    EXPECT_EQ(codes.back(), eLiveEventGotControl);
    auto paid = t.recorder.of<_YnLiveChatRewardMessage>(eLiveEventRewardPaid)[0];
    EXPECT_TRUE(paid->receiver.empty());
    EXPECT_DOUBLE_EQ(paid->amount, 8);
    auto medal = t.recorder.of<YnFansMedalDataArray>(eLiveEventFansMedalWorn)[0];
    ASSERT_EQ(medal->items.size(), 1u);
    EXPECT_EQ(medal->items[0]->getUserId(), 10003);
    EXPECT_EQ(medal->items[0]->getLevel(), 4);
    auto nick = t.recorder.of<_YnLiveChatOnlineMessage>(eLiveEventUsersUpdate)[0];
    EXPECT_EQ(nick->users[0]->name, L"新名字");
}

TEST_F(LiveChatEvents, HandOffPathsAndOtherCodesPassThrough)
{
    OfflineChat t;
    // Codes outside the four paths pass unchanged.
    for (int code : {25, 27, 45, 47, 54, 56, 1032}) t.chat->postNotify(std::make_shared<_YnBase>(code, 0));
    // These records are plain _YnBase objects. Codes that need no particular class must come
    // through in the same order, with nothing added or held back.
    EXPECT_EQ(t.codes(), (std::vector<int>{25, 27, 45, 47, 54, 56, 1032}));
    // A record of a path's code but of another class is dropped.
    t.recorder.clear();
    // The receiver of such a code would cast the record to the class belonging to it. A plain base
    // object under the code is therefore stopped here, as is a null record.
    t.chat->postNotify(std::make_shared<_YnBase>(eLiveEventUsersOnline, 0));
    t.chat->postNotify(std::make_shared<_YnBase>(eLiveEventImage, 0));
    t.chat->postNotify(std::make_shared<_YnBase>(eLiveEventControlLive, 0));
    t.chat->postNotify(nullptr);
    EXPECT_TRUE(t.recorder.codes().empty());
}

TEST_F(LiveChatEvents, LeavingSilencesAndTheObjectGoesAfterBothPeriods)
{
    lctest::TempHome h;
    Recorder recorder;
    CYnLiveChatImpl::Options options;
    options.connect = false;
    options.leavePeriodMs = 100;
    options.releasePeriodMs = 150;
    // The test owns a bare pointer and does not delete it: after stop() the object releases
    // itself. The recorder is declared earlier and has to outlive it.
    auto* chat = new CYnLiveChatImpl(makeItem(2, 3021), recorder.receiver(), options);
    sio::message::list ack;
    chat->onEventMessage("message",
                         js(R"([{"type":"P","content":{"rndId":"a"}},{"type":"P","content":{"rndId":"b"}}])"),
                         false, ack);
    // Whatever was recorded up to here stays as it is. After stop() neither an event from the
    // connection nor a record posted directly may add to it.
    const std::size_t before = recorder.size();
    chat->stop();
    chat->onEventDismiss("dismiss", nullptr, false, ack);
    chat->postNotify(std::make_shared<_YnBase>(eLiveEventDismiss, 0));
    EXPECT_EQ(recorder.size(), before);
    // The count is kept for the class and not for one object, so 1 also means that no chat of an
    // earlier test is still waiting for its release.
    EXPECT_EQ(CYnLiveChatImpl::pendingCount(), 1);
    EXPECT_TRUE(chat->isLeaveTimerRunning());
    // The two periods of 100 and 150 ms have to run out while events are pumped. Once the count is
    // 0 the object is gone, so the pointer must not be used after this line.
    ASSERT_TRUE(lctest::pumpUntil([&] { return CYnLiveChatImpl::pendingCount() == 0; }, 20000));
}

TEST(LiveChatSettings, DefaultsAndServiceIni)
{
    const YnLiveChatSettings d = ynDefaultLiveChatSettings();
    EXPECT_EQ(d.engineIo, 4);
    ASSERT_EQ(d.teacherBadges.size(), 10u);
    // Indexed by badge kind, so the kinds in the defaults have to lie between 0 and 3. The
    // expected 2, 7 and 1 add up to the ten badges.
    int counts[4] = {0, 0, 0, 0};
    for (const auto& b : d.teacherBadges) ++counts[b.second];
    EXPECT_EQ(counts[1], 2);
    EXPECT_EQ(counts[2], 7);
    EXPECT_EQ(counts[3], 1);
    EXPECT_EQ(d.teacherBadges[0].second, 3);

    QTemporaryDir dir;
    const QString path = dir.filePath("service.ini");
    // In the second file each value is unusable. Loading still succeeds, and each setting keeps
    // its default on its own: engine 4, ten badges, no host, no offset.
    const struct
    {
        const char* body;
        int engineIo;
        std::size_t badges;
        const char* host;
        bool offset;
    } cases[] = {
        {"[chat]\nengine_io=3\nteacher_badges=\"1:3,2:1\"\nplaceholder_host=http://dev.example:81\n"
         "service_utc_offset=480\n",
         3, 2, "http://dev.example:81", true},
        {"[chat]\nengine_io=7\nteacher_badges=\"1:9\"\nplaceholder_host=ftp://x\nservice_utc_offset=abc\n", 4,
         10, "", false},
    };
    for (const auto& c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.body);
        f.close();
        // Loading changes an existing settings object, so each round starts from fresh defaults
        // and takes over nothing from the file before.
        YnLiveChatSettings s = ynDefaultLiveChatSettings();
        ASSERT_TRUE(ynLoadLiveChatSettings(path.toStdWString(), s));
        EXPECT_EQ(s.engineIo, c.engineIo) << c.body;
        EXPECT_EQ(s.teacherBadges.size(), c.badges) << c.body;
        EXPECT_EQ(s.placeholderHost, c.host) << c.body;
        EXPECT_EQ(s.hasServiceOffset, c.offset) << c.body;
    }
    YnLiveChatSettings s;
    s.placeholderHost = "http://dev.example:81/";
    // The slash at the end of the host and the one that starts the path become a single one.
    EXPECT_EQ(s.placeholderUrl(), "http://dev.example:81/static/images/sendingBmp.gif");
}

TEST(LiveChatChecks, PictureKeysAndAddresses)
{
    // Letters, digits, underscore and hyphen are accepted. Excluding dots and slashes keeps a key
    // from a peer from naming another folder.
    const struct
    {
        const wchar_t* key;
        bool ok;
    } keys[] = {{L"abc_DEF-09", true}, {L"", false}, {L"a b", false}, {L"../x", false}, {L"好", false}};
    for (const auto& k : keys) EXPECT_EQ(CYnLiveChatImpl::isValidRndId(k.key), k.ok) << k.key;
    // The longest accepted key has 64 characters; 65 is one too many.
    EXPECT_TRUE(CYnLiveChatImpl::isValidRndId(std::wstring(64, L'a')));
    EXPECT_FALSE(CYnLiveChatImpl::isValidRndId(std::wstring(65, L'a')));

    const std::wstring web = CYnHttpMgr::instance().urls().base(eEndpointWeb, false);
    EXPECT_TRUE(CYnLiveChatImpl::isServiceAddress(web + L"/upload/1/a.png"));
    EXPECT_FALSE(CYnLiveChatImpl::isServiceAddress(L"http://evil.example/a.png"));
    EXPECT_FALSE(CYnLiveChatImpl::isServiceAddress(L"file:///etc/passwd"));
    EXPECT_FALSE(CYnLiveChatImpl::isServiceAddress(L"ftp://" + web.substr(7) + L"/a.png"));
}

TEST(LiveChatTable, NineteenListenersWithTheirNames)
{
    std::set<int> ids;
    for (const auto& e : CYnLiveChatImpl::kEventNames) ids.insert(e.id);
    // The ids go into a set, so two entries sharing an id would make the count fall short of 19.
    EXPECT_EQ(ids.size(), 19u);
    EXPECT_STREQ(CYnLiveChatImpl::eventName(16), "get living teacher");
    EXPECT_STREQ(CYnLiveChatImpl::eventName(3), "forbid");
    EXPECT_EQ(CYnLiveChatImpl::roleBitOfName("teacher"), 0x200);
    // Names are compared with regard to case, and a name without a bit of its own gives 0 rather
    // than an error.
    EXPECT_EQ(CYnLiveChatImpl::roleBitOfName("Teacher"), 0);
    EXPECT_EQ(CYnLiveChatImpl::roleBitOfName("leader"), 0);
    // Pairs of role id and sort key. Different roles may share a key, as 9 and 512 do, and role 0
    // still gets key 1 because 0 marks a hidden user.
    const int keys[][2] = {{0, 1},    {3, 0x400}, {4, 0x100}, {5, 16}, {6, 0x40}, {7, 4},
                           {8, 0x20}, {12, 8},    {13, 0x80}, {9, 2},  {512, 2}};
    for (const auto& k : keys) EXPECT_EQ(CYnLiveChatImpl::sortKeyOfRole(k[0]), k[1]) << k[0];
}

// A quick reply added while the first load of the table has not answered
// (no user database yet): the load is asked once more, as soon as the
// user's database opens or after a wait at the latest. When the table
// answers then, the list comes first and the add after it; when it still
// does not, the add goes ahead without it. Either way it is not lost.
TEST_F(LiveChatEvents, QuickRepliesWaitingForAFirstLoadThatDidNotAnswerAreNotLost)
{
    // In the first case the wait is ten minutes while the test gives up after ten seconds, so only
    // the opening of the database can bring the answer in time. In the second no database is
    // opened, and the wait of 300 ms has to end by itself.
    const struct Case
    {
        const char* name;
        bool tableBeforeTheRetry;
        int retryMs;  // the opening asks again long before this wait ends
    } cases[] = {{"the retry answers", true, 600000}, {"the retry does not answer either", false, 300}};
    int user = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pending writes are finished before the database is closed, so they cannot end up in the
        // next one. User 0 with an empty folder leaves no database open.
        ASSERT_TRUE(CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20)));
        CYnDbMgr::instance().openUserDbAt(0, std::wstring());
        CYnLiveChatImpl::Options options;
        options.connect = false;
        options.room = std::make_shared<FakeRoom>();
        options.replyRetryMs = c.retryMs;
        Recorder recorder;
        auto chat = std::make_unique<CYnLiveChatImpl>(makeItem(2, 3021), recorder.receiver(), options);
        // Action 3 asks for the stored list and action 1 adds a reply. Neither can be answered
        // yet, so no record may appear; the add waits behind the load.
        chat->customReply(3, 0, std::wstring());
        chat->customReply(1, 0, L"早上好");
        EXPECT_TRUE(recorder.of<YnLiveCustomReplyOpt>(eLiveEventCustomReply).empty());
        if (c.tableBeforeTheRetry) {
            CYnDbMgr::instance().openUserDbAt(
                ++user, (home.path() + "/db-" + QString::number(user) + "/").toStdWString());
            ASSERT_TRUE(CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20)));
        }
        auto opts = [&] { return recorder.of<YnLiveCustomReplyOpt>(eLiveEventCustomReply); };
        // The add is the last record to come in both cases, so once it is there the list has
        // either arrived before it or will not be sent.
        ASSERT_TRUE(lctest::pumpUntil(
            [&] {
                for (const auto& o : opts())
                    if (o->action == 1) return true;
                return false;
            },
            10000));
        std::vector<int> actions;
        for (const auto& o : opts()) actions.push_back(o->action);
        if (c.tableBeforeTheRetry) {
            // The load is reported before the add. The list holds the two read-only replies, so
            // the new one gets id 3; adding first could have given it an id that is already in
            // use.
            EXPECT_EQ(actions, (std::vector<int>{3, 1}));
            EXPECT_EQ(opts().front()->items.size(), 2u) << "the two read-only replies";
            EXPECT_EQ(opts().back()->items.front()->id, 3) << "after the stored ones";
        } else {
            EXPECT_EQ(actions, (std::vector<int>{1}));
        }
        EXPECT_EQ(opts().back()->items.front()->text, L"早上好");
        // The chat goes first and then whatever is still waiting for release, so nothing is left
        // that could reach the recorder when it goes out of scope at the end of this round.
        chat.reset();
        CYnLiveChatImpl::releasePending();
    }
    // The database lies in the fixture's temporary home. It is flushed and closed here, before
    // that folder is removed with the fixture.
    ASSERT_TRUE(CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20)));
    CYnDbMgr::instance().openUserDbAt(0, std::wstring());
}

}  // namespace
