// The live records and the readers of the live API replies the live manager
// uses: value getters, envelope, status replies, course lists, room
// information, rankings and treasure details.
#include <gtest/gtest.h>

#include <string>

#include "YnHttpParse.h"
#include "YnHttpTable.h"
#include "YnLiveApiRecords.h"
#include "YnLiveChatRecords.h"
#include "YnLiveRecords.h"
#include "YnLiveReply.h"
#include "YnLiveReplyCourse.h"
#include "YnLiveReplyRanking.h"
#include "YnLiveUserMap.h"

namespace {

// Parses a fixture text. The check is an EXPECT because gtest's ASSERT macros need a void
// function; a broken fixture is printed and the test goes on with whatever was read.
Json::Value parse(const std::string& text)
{
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << text;
    return root;
}

}  // namespace

TEST(LiveRecords, CourseTestsNeedTheRoomInformation)
{
    _YnLiveItem item;
    item.liveId = 7;
    // Status 1 is what isLiving() looks for, and type 4 counts as an open class but neither as
    // managed nor as VIP.
    item.status = 1;
    item.type = 4;
    EXPECT_TRUE(item.isLiving());
    EXPECT_TRUE(item.isOpenClass());
    EXPECT_FALSE(item.isManaged() || item.isVip());
    // Without room information nobody is a channel, normal or room user.
    EXPECT_FALSE(item.isChannelUser(5) || item.isNormalUser(5) || item.isRoomUser(5));

    // The three groups are kept apart: 9 teaches, 5 is a channel user, 6 a normal user.
    // isRoomUser() accepts the members of all three, so 10 is the one refused.
    item.roomInfo = std::make_shared<_YnLiveMgr>();
    item.roomInfo->teacherId = 9;
    item.roomInfo->channelUsers = {5};
    item.roomInfo->normalUsers = {6};
    EXPECT_TRUE(item.isChannelUser(5));
    EXPECT_FALSE(item.isChannelUser(6));
    EXPECT_TRUE(item.isNormalUser(6));
    for (int id : {5, 6, 9}) EXPECT_TRUE(item.isRoomUser(id)) << id;
    EXPECT_FALSE(item.isRoomUser(10));

    // A placeholder carries just its group and the liveId -1. It must fail every course test, even
    // isRoomUser(0), where the id 0 could match an unset teacher.
    SharedYnLiveItemPtr placeholder = makePlaceholderItem(3);
    EXPECT_EQ(placeholder->liveId, -1);
    EXPECT_EQ(placeholder->groupId, 3);
    EXPECT_FALSE(placeholder->isLiving() || placeholder->isManaged() || placeholder->isVip() ||
                 placeholder->isOpenClass() || placeholder->isRoomUser(0));
}

TEST(LiveRecords, InitialValues)
{
    _YnLiveMgr room;
    // An ASSERT, since the next lines dereference the treasure; a new room record must already own
    // one.
    ASSERT_NE(room.treasure, nullptr);
    EXPECT_EQ(room.treasure->expireDuration, 30);
    EXPECT_EQ(room.treasure->delayDuration, 10);
    EXPECT_EQ(room.treasure->treasureId, 0);
    EXPECT_EQ(room.treasure->kind, 1);
    _YnVipData vip;
    // -1 marks a value that has not been read yet. The reply readers store 0 for a missing key
    // instead, so the two states can be told apart.
    EXPECT_EQ(vip.rankNo, -1);
    EXPECT_EQ(vip.userId, -1);
    EXPECT_EQ(vip.rankValue, -1);
    YNUserDigInfo dig;
    EXPECT_EQ(dig.restCount, -1);
    EXPECT_EQ(dig.spendTime2, -1);
    _YnLiveChatGiftMessage gift;
    EXPECT_EQ(gift.giftType, -1);
    EXPECT_EQ(gift.rid, -1);
    _YnItemNotify change;
    EXPECT_EQ(change.type, eLiveEventCourseList);
    // The template argument picks the record class, while the event and the text are passed in;
    // the value stays 0.
    auto online = createLiveMessage<_YnLiveChatOnlineMessage>(eLiveEventUsersRefresh, L"t");
    EXPECT_EQ(online->type, eLiveEventUsersRefresh);
    EXPECT_EQ(online->value, 0);
    EXPECT_EQ(online->text, L"t");
}

// The rows sit on the borders of the bands: places 1, 2 and 3 have their own colours, 4 to 10 and
// 11 to 20 share one each, and everything else, 0 and -1 included, gets the last colour.
TEST(LiveRecords, VipColoursByPlace)
{
    const struct
    {
        int place;
        std::uint32_t colour;
    } rows[] = {{1, 0xFFB121FF},  {2, 0xFFFA6555},  {3, 0xFFF59B52},  {4, 0xFF31AFFF}, {10, 0xFF31AFFF},
                {11, 0xFF22BF1F}, {20, 0xFF22BF1F}, {21, 0xFF575E65}, {0, 0xFF575E65}, {-1, 0xFF575E65}};
    for (const auto& r : rows) EXPECT_EQ(vipColourOfPlace(r.place), r.colour) << r.place;
}

TEST(LiveRecords, UserFlagsByIndex)
{
    auto user = std::make_shared<_YnUserLive>();
    CYnLiveUserMapImpl::setUserFlag(user, _YnUserControl::eSpeaking, true);  // no control record: nothing
    user->userControl = std::make_shared<_YnUserControl>();
    // The indices 0 to 7 must reach all eight flags checked below; two indices writing the same
    // flag would leave another one unset.
    for (int i = 0; i < 8; ++i) CYnLiveUserMapImpl::setUserFlag(user, i, true);
    // A reference to the live control record, not a copy, so the checks after the next
    // setUserFlag() see its change.
    const _YnUserControl& c = *user->userControl;
    EXPECT_TRUE(c.liveControl && c.handsUpControl && c.speaking && c.handsUp && c.forbid && c.audioStream &&
                c.cameraStream && c.screenStream);
    CYnLiveUserMapImpl::setUserFlag(user, _YnUserControl::eForbid, false);
    EXPECT_EQ(c.forbid, 0);
    EXPECT_EQ(c.speaking, 1);

    _YnUserLive a, b;
    b.vipGiftCount = 2;
    b.vipPlace = 3;
    // Larger than a 32-bit integer can hold, so a narrowing on the way through copyVipFrom() would
    // change the number.
    b.vipContribution = 5000000000LL;
    b.vipColour = 7;
    a.copyVipFrom(b);
    EXPECT_EQ(a.vipGiftCount, 2);
    EXPECT_EQ(a.vipPlace, 3);
    EXPECT_EQ(a.vipContribution, 5000000000LL);
    EXPECT_EQ(a.vipColour, 7u);
}

// ---------------------------------------------------------------------------
// Getters and envelope

TEST(LiveReply, ValueGettersByKind)
{
    // The value is const on purpose of the lookups below: the const operator[] of jsoncpp returns
    // null for a missing key, while the non-const one would add the key. The number under "big" is
    // 4294967295, above the int limit of 2147483647.
    const Json::Value v = parse(R"({"i":25,"r":3.9,"n":-3.9,"s":"12abc","t":true,"f":false,"big":4294967295,
        "null":null,"a":[1],"o":{},"w":"中文","neg":-7})");
    EXPECT_EQ(jsonGetInt(v["i"]), 25);
    EXPECT_EQ(jsonGetInt(v["r"]), 3);
    // Reals are cut towards zero, so -3.9 gives -3 and not -4.
    EXPECT_EQ(jsonGetInt(v["n"]), -3);
    // A text is read as far as its leading digits go: "12abc" gives 12.
    EXPECT_EQ(jsonGetInt(v["s"]), 12);
    EXPECT_EQ(jsonGetInt(v["t"]), 1);
    // A number outside the int range yields the caller's default; it is neither wrapped nor
    // clamped.
    EXPECT_EQ(jsonGetInt(v["big"], 5), 5);
    EXPECT_EQ(jsonGetInt(v["null"], 4), 4);
    EXPECT_EQ(jsonGetInt(v["a"], 4), 4);
    EXPECT_EQ(jsonGetInt(v["missing"], 4), 4);

    EXPECT_TRUE(jsonGetBool(v["i"]));
    EXPECT_FALSE(jsonGetBool(v["r"]));  // a real is no flag
    EXPECT_TRUE(jsonGetBool(v["s"]));
    EXPECT_FALSE(jsonGetBool(v["f"]));
    EXPECT_FALSE(jsonGetBool(v["o"]));

    EXPECT_DOUBLE_EQ(jsonGetDouble(v["r"]), 3.9);
    EXPECT_DOUBLE_EQ(jsonGetDouble(v["i"]), 25.0);
    // The getters differ on booleans: jsonGetInt() turns true into 1, but here the default comes
    // back, as it does from jsonGetString() below.
    EXPECT_DOUBLE_EQ(jsonGetDouble(v["t"], 2.5), 2.5);

    EXPECT_EQ(jsonGetString(v["neg"]), "-7");
    EXPECT_EQ(jsonGetString(v["t"], "d"), "d");
    EXPECT_EQ(jsonGetWString(v["i"]), L"25");
    EXPECT_EQ(jsonGetWString(v["w"]), L"中文");
    EXPECT_EQ(jsonGetWString(v["null"], L"x"), L"x");

    // An empty object counts as empty just like null and a missing key; an array with one element
    // does not.
    EXPECT_TRUE(jsonIsEmpty(v["null"]) && jsonIsEmpty(v["o"]) && jsonIsEmpty(v["missing"]));
    EXPECT_FALSE(jsonIsEmpty(v["a"]));
    // Looking into a value that is no object gives null.
    EXPECT_TRUE(jsonMember(v["a"], "x").isNull());
}

TEST(LiveReply, EnvelopeAndStatusReplies)
{
    // The same record is read twice. A reply without "status" gives the code -1, while a status
    // that is present but null overwrites it with 0.
    _YnBase r;
    readReplyEnvelope(parse(R"({"message":"m"})"), r);
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.text, L"m");
    readReplyEnvelope(parse(R"({"status":null})"), r);
    EXPECT_EQ(r.code, 0);

    // Each row is one reply sent through parseStatusReply() under its index. The index decides
    // which keys are read and which rules for failure apply, so the same shape of reply can end
    // differently in two rows.
    const struct
    {
        int index;
        const char* reply;
        // What the parser returns. For the medal and treasure rows a status other than 200 gives
        // 3. For the others 0 is the good status; 8 stands for a refused or unusable reply and 13
        // for a review reply with no status at all.
        int result;
        // Only the medal and treasure rows store the status here, so 409 arrives as 409 and the
        // text "200" as 200. An array as root has no status and leaves -1. The remaining rows keep
        // 0, even when the reply has status 1.
        int code;
        // Taken from "data" for the treasure rows, where true becomes 1 and 15 stays 15, and from
        // "info" for the flowers. A refused treasure reply gives 0.
        int value;
        // Review and notice texts arrive in Base64: "5Lit5paH" decodes to 中文. Of several notices
        // the last one that is not null wins, so "YQ==" (a), "Yg==" (b) and null leave b. A
        // refused share reply does not pass its "info" on.
        const wchar_t* text;
    } rows[] = {
        {eHttpApiSetFanMedal, R"([1,2])", 3, -1, 0, L""},
        {eHttpApiSetFanMedal, R"({"status":"200"})", 0, 200, 0, L""},
        {eHttpApiSendTreasure, R"({"status":200,"message":"","data":true})", 0, 200, 1, L""},
        {eHttpApiSendTreasure, R"({"status":409,"message":"已有","data":{"code":409}})", 3, 409, 0, L"已有"},
        {eHttpApiDigTreasure, R"({"status":200,"data":15})", 0, 200, 15, L""},
        {eHttpApiDigTreasure, R"({"status":403,"message":"no","data":false})", 3, 403, 0, L"no"},
        {eHttpApiReview, R"({"status":1,"info":"5Lit5paH"})", 8, 0, 0, L"中文"},
        {eHttpApiReview, R"({"status":0})", 0, 0, 0, L""},
        {eHttpApiReview, R"({"info":"x"})", 13, 0, 0, L"数据解析异常。"},
        {eHttpApiLiveNotice, R"({"status":0,"data":[{"notice":"YQ=="},{"notice":"Yg=="},{"notice":null}]})",
         0, 0, 0, L"b"},
        {eHttpApiShareSubject, R"({"status":0,"data":{"url":"http://h/p"}})", 0, 0, 0, L"http://h/p"},
        {eHttpApiShareSubject, R"({"status":0,"data":[1]})", 8, 0, 0, L""},
        {eHttpApiShareSubject, R"({"status":1,"info":"x"})", 8, 0, 0, L""},
        {eHttpApiGetTeacherFlowers, R"({"status":0,"info":12})", 0, 0, 12, L""},
    };
    for (const auto& row : rows) {
        // A fresh record for each row, so that a field the reply does not touch shows its initial
        // value and not that of the row before.
        _YnBase record;
        EXPECT_EQ(parseStatusReply(parse(row.reply), record, row.index), row.result) << row.reply;
        EXPECT_EQ(record.code, row.code) << row.reply;
        EXPECT_EQ(record.value, row.value) << row.reply;
        EXPECT_EQ(record.text, row.text) << row.reply;
    }
}

TEST(LiveReply, ParseEntryLimits)
{
    // This reader accepts anything, so every 12 below comes from parseJsonReply() itself, before
    // the reader has a say.
    auto read = [](const Json::Value&) { return 0; };
    EXPECT_EQ(parseJsonReply("{\"status\": [1, 2", read), 12);
    EXPECT_EQ(parseJsonReply("", read), 12);
    // The brackets are balanced and the text is valid JSON; it is refused for its depth of 200
    // alone.
    EXPECT_EQ(parseJsonReply(std::string(200, '[') + std::string(200, ']'), read), 12);
    EXPECT_EQ(parseJsonReply(std::string(kJsonReplyMaxBytes + 1, ' '), read), 12);
    // The text parses well, then the reader throws. The exception must not leave parseJsonReply()
    // but come back as 13, distinct from the 12 for unreadable text.
    EXPECT_EQ(parseJsonReply("{}", [](const Json::Value&) -> int { throw std::bad_alloc(); }), 13);
    EXPECT_EQ(parseJsonReply("[1]", read), 0);
}

// ---------------------------------------------------------------------------
// Course lists and room information

TEST(LiveReply, CourseListsByRow)
{
    {
        // In this list "live_type" decides both fields: 2 gives type 2 and V, 1 gives type 3 and
        // L, and 3 gives Q. An unknown 7 is kept as the type with no course letter.
        _YnLiveItemArray r;
        EXPECT_EQ(parseLiveListReply(parse(R"({"data":[
            {"id":1,"live_type":2,"sort":4,"category_id":5,"live_schedule_id":6,"living_status":1,
             "name":"甲","image_url":"u","teacher_name":"t","start_time":-5,"end_time":2000000000},
            {"id":2,"live_type":7},
            {"id":3,"live_type":1,"status":1},
            {"id":4,"live_type":3}]})"),
                                     r, eHttpApiGetMgrLive),
                  0);
        // Stops the test here if entries are lost, since the checks below index into the list.
        ASSERT_EQ(r.items.size(), 4u);
        EXPECT_EQ(r.items[0]->type, 2);
        EXPECT_EQ(r.items[0]->courseType, 'V');
        EXPECT_EQ(r.items[0]->status, 3);  // the default
        EXPECT_EQ(r.items[0]->scheduleId, 6);
        EXPECT_EQ(r.items[0]->liveName, L"甲");
        EXPECT_EQ(r.items[0]->startTime, -5);
        EXPECT_EQ(r.items[1]->type, 7);
        EXPECT_EQ(r.items[1]->courseType, 0);
        EXPECT_EQ(r.items[2]->type, 3);
        EXPECT_EQ(r.items[2]->courseType, 'L');
        EXPECT_EQ(r.items[2]->status, 1);
        EXPECT_EQ(r.items[3]->courseType, 'Q');
    }
    {
        // Row 4: the list is the root; withdrawn entries are skipped.
        _YnLiveItemArray r;
        EXPECT_EQ(parseLiveListReply(parse(R"([{"id":1,"status":0,"course_type":"Rx","play_status":1},
                                               {"id":2,"status":1}])"),
                                     r, eHttpApiLiveList),
                  0);
        // Only the entry with status 0 is left; the one with status 1 counts as withdrawn.
        ASSERT_EQ(r.items.size(), 1u);
        EXPECT_EQ(r.items[0]->type, 2);
        // Only the first letter of "course_type" is used, so "Rx" gives R.
        EXPECT_EQ(r.items[0]->courseType, 'R');
        // In this list the course's status comes from "play_status"; the "status" key only decides
        // whether the entry is kept.
        EXPECT_EQ(r.items[0]->status, 1);

        // Every key of a course in any order, beside keys that only look
        // like them, and values of other kinds read by the getters' rules.
        _YnLiveItemArray all;
        // The near misses are "names", "sort " with a trailing blank, and "id2". Were keys
        // compared by prefix or trimmed, the name would become "no", the sort 99 or the id 8.
        EXPECT_EQ(parseLiveListReply(parse(R"([{"end_time":4102444800,"start_time":"17","teacher_name":"老师",
                                                "image_url":"http://x/c.png","name":"课 1","names":"no",
                                                "living_status":true,"live_schedule_id":6.9,"category_id":"5",
                                                "sort":4,"sort ":99,"play_status":2,"course_type":"Qz","status":0,
                                                "id2":8,"id":31}])"),
                                     all, eHttpApiLiveList),
                  0);
        ASSERT_EQ(all.items.size(), 1u);
        const _YnLiveItem& c = *all.items[0];
        EXPECT_EQ(c.liveId, 31);
        EXPECT_EQ(c.sort, 4);
        EXPECT_EQ(c.categoryId, 5);
        // 6.9 is cut to 6; likewise true becomes 1 for livingStatus and the text "17" becomes 17
        // for startTime.
        EXPECT_EQ(c.scheduleId, 6);
        EXPECT_EQ(c.livingStatus, 1);
        EXPECT_EQ(c.liveName, L"课 1");
        EXPECT_EQ(c.imageUrl, L"http://x/c.png");
        EXPECT_EQ(c.teacher, L"老师");
        EXPECT_EQ(c.startTime, 17);
        // Above 2147483647, so times need more than a signed 32-bit field.
        EXPECT_EQ(c.endTime, 4102444800LL);
        EXPECT_EQ(c.courseType, 'Q');
        EXPECT_EQ(c.status, 2);

        // A root of the wrong shape is no error for this list: the entries under "data" are
        // ignored, and the result is 0 with the text for no data.
        _YnLiveItemArray wrapped;
        EXPECT_EQ(parseLiveListReply(parse(R"({"data":[{"id":1}]})"), wrapped, eHttpApiLiveList), 0);
        EXPECT_TRUE(wrapped.items.empty());
        EXPECT_EQ(wrapped.text, L"数据为空。");
    }
    {
        // Here the rule is the other way round: the list must be under "data". A bare array gives
        // 13, while an empty object in place of the list gives 0 and the text for no data.
        _YnLiveItemArray r;
        EXPECT_EQ(parseLiveListReply(parse(R"([1])"), r, eHttpApiGetOpenLive), 13);
        _YnLiveItemArray empty;
        EXPECT_EQ(parseLiveListReply(parse(R"({"data":{}})"), empty, eHttpApiGetOpenLive), 0);
        EXPECT_EQ(empty.text, L"数据为空。");
        _YnLiveItemArray open;
        EXPECT_EQ(parseLiveListReply(parse(R"({"data":[{"id":9}]})"), open, eHttpApiGetOpenLive), 0);
        ASSERT_EQ(open.items.size(), 1u);
        // The entry names no type, so type 3 and the letter L are what this list fills in.
        EXPECT_EQ(open.items[0]->type, 3);
        EXPECT_EQ(open.items[0]->courseType, 'L');
    }
    {
        // Of the three channels 502 has status 1 and is left out, so items[1] is the channel 503.
        _YnLiveItemArray r;
        EXPECT_EQ(parseLiveListReply(parse(R"({"data":[
            {"id":501,"room_id":8001,"sort":2,"status":0,"living_status":0,"name":"频道","icon":"i",
             "teacher_name":"t","channel_password":"pw","password_status":1,"flowers":5,"teacher_id":10002,
             "teacher_avatar":"a","normal_user":[10001,"10003"],"channel_user":[10002]},
            {"id":502,"status":1},
            {"id":503,"room_id":8003,"status":0,"living_status":2,"name":"直播中的频道"}]})"),
                                     r, eHttpApiPublicChannelList),
                  0);
        ASSERT_EQ(r.items.size(), 2u);
        // A streaming channel is on air in the list.
        EXPECT_EQ(r.items[1]->status, 1);
        EXPECT_EQ(r.items[1]->livingStatus, 2);
        EXPECT_EQ(r.items[0]->livingStatus, 0);
        const _YnLiveItem& c = *r.items[0];
        EXPECT_EQ(c.type, 4);
        // For channels the liveId is taken from "room_id", and the channel's own "id" goes to
        // realId. Mixing them up would address the wrong room.
        EXPECT_EQ(c.liveId, 8001);
        EXPECT_EQ(c.realId, 501);
        // With "living_status" 0 the channel keeps status 3, although its "status" key says 0;
        // compare the 1 of the streaming channel above.
        EXPECT_EQ(c.status, 3);
        EXPECT_EQ(c.livePass, L"pw");
        EXPECT_EQ(c.imageUrl, L"i");
        ASSERT_NE(c.roomInfo, nullptr);
        // Ids may come as numbers or as texts; "10003" is read like 10003.
        EXPECT_EQ(c.roomInfo->normalUsers, (std::vector<int>{10001, 10003}));
        EXPECT_EQ(c.roomInfo->channelUsers, (std::vector<int>{10002}));
        // The reply has no key for rewards or gifts, so a channel's room information must have
        // them switched on by the list reader or by default.
        EXPECT_TRUE(c.roomInfo->rewardEnable && c.roomInfo->giftType1 && c.roomInfo->giftType4);
    }
}

TEST(LiveReply, RoomInformation)
{
    {
        _YnLiveMgr r;
        EXPECT_EQ(parseLiveInfoReply(parse(R"({"status":0,"message":"","data":{
            "flowers":3,"teacher_id":5,"reward_enable":"1","live_gift_enable":{"gift_type_1":1,"gift_type_3":true},
            "live_treasure":{"treasure_id":77,"signal":"s"},"teacher":{"name":"Bob","avatar":"a","user_id":9},
            "course_name":"课","course_type":"Rx","channel_user":[9],"normal_user":[1,2]}})"),
                                     r),
                  0);
        EXPECT_EQ(r.flowers, 3);
        // The "user_id" inside "teacher" takes precedence over the outer "teacher_id", which is 5
        // here.
        EXPECT_EQ(r.teacherId, 9);
        EXPECT_EQ(r.teacherName, L"Bob");
        EXPECT_EQ(r.rewardEnable, 1);
        // Gift types missing from "live_gift_enable" are off; the present ones may be given as 1
        // or as true.
        EXPECT_TRUE(r.giftType1 && !r.giftType2 && r.giftType3 && !r.giftType4);
        EXPECT_EQ(r.treasure->treasureId, 77);
        EXPECT_EQ(r.treasure->expireDuration, 0);  // a missing key replaces the initial 30
        EXPECT_EQ(r.treasure->signal, L"s");
        EXPECT_EQ(r.courseName, L"课");
        EXPECT_EQ(r.courseType, 'R');
        EXPECT_EQ(r.normalUsers, (std::vector<int>{1, 2}));
    }
    // An empty object gives 2, one without a status 13, and a refusal 3 with the server's message
    // as text. Status 0 without "data" still counts as success, but "data" that is an array gives
    // 13.
    const struct
    {
        const char* reply;
        int result;
        const wchar_t* text;
    } failures[] = {
        {R"({})", 2, L"数据为空。"},
        {R"({"message":"x"})", 13, L""},
        {R"({"status":2,"message":"您没有报名此课程"})", 3, L"您没有报名此课程"},
        {R"({"status":0})", 0, L"数据为空。"},
        {R"({"status":0,"data":[1,2]})", 13, L""},
    };
    for (const auto& f : failures) {
        _YnLiveMgr r;
        EXPECT_EQ(parseLiveInfoReply(parse(f.reply), r), f.result) << f.reply;
        EXPECT_EQ(r.text, f.text) << f.reply;
    }
    _YnLiveMgr noUser;
    parseLiveInfoReply(parse(R"({"status":0,"data":{"teacher_id":5,"teacher":{"name":"x"}}})"), noUser);
    // A teacher object without "user_id" gives 0; the outer 5 is not used as a fallback.
    EXPECT_EQ(noUser.teacherId, 0);
}

// ---------------------------------------------------------------------------
// Rankings and treasure

TEST(LiveReply, NobleRankings)
{
    // Entries of "_items" fill the list in their order, and the object under "user" becomes mine,
    // the caller's own place.
    YnVipDataArrayWrap r;
    EXPECT_EQ(parseNobleListReply(parse(R"({"status":200,"data":{"_items":[
        {"avatar_url":"a","nickname":"小爱","rank":1,"user_id":7,"username":"u","value":99},{"user_id":8}],
        "user":{"rank":2,"value":50}}})"),
                                  r),
              0);
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[0]->userName, L"u");
    EXPECT_EQ(r.items[0]->nickName, L"小爱");
    EXPECT_EQ(r.items[0]->rankValue, 99);
    EXPECT_EQ(r.items[1]->nickName, L"");
    EXPECT_EQ(r.items[1]->rankNo, 0);  // the reading default, not the initial -1
    EXPECT_EQ(r.items[1]->userId, 8);
    EXPECT_EQ(r.items[1]->avatarUrl, L"");

    // An entry that is no object reads as all defaults; unknown keys and
    // members of another kind change nothing; texts end at a NUL.
    YnVipDataArrayWrap odd;
    EXPECT_EQ(parseNobleListReply(parse(R"({"status":200,"data":{"_items":[
        7,{"rank":"3","extra":1,"username":"\u5b66\u751f\u0000x","avatar_url":"a\u0000\u5b66"},
        {"user_id":[1],"value":true}]}})"),
                                  odd),
              0);
    ASSERT_EQ(odd.items.size(), 3u);
    EXPECT_EQ(odd.items[0]->rankNo, 0);
    EXPECT_EQ(odd.items[0]->userId, 0);
    EXPECT_EQ(odd.items[0]->rankValue, 0);
    EXPECT_EQ(odd.items[0]->userName, L"");
    EXPECT_EQ(odd.items[1]->rankNo, 3);
    EXPECT_EQ(odd.items[1]->userName, L"学生");
    EXPECT_EQ(odd.items[1]->avatarUrl, L"a");
    // An array under "user_id" cannot be read as a number and gives 0, whereas true under "value"
    // gives 1.
    EXPECT_EQ(odd.items[2]->userId, 0);
    EXPECT_EQ(odd.items[2]->rankValue, 1);
    // Without a "user" object mine stays null, so callers must test it before use.
    EXPECT_EQ(odd.mine, nullptr);
    ASSERT_NE(r.mine, nullptr);
    EXPECT_EQ(r.mine->rankNo, 2);

    // An entry kept on its own outlives the ranking it came in, values and all.
    std::shared_ptr<_YnVipData> kept;
    {
        YnVipDataArrayWrap ranking;
        ASSERT_EQ(parseNobleListReply(parse(R"({"status":200,"data":{"_items":[
            {"user_id":1,"username":"first"},{"user_id":2,"username":"second user","value":5}]}})"),
                                      ranking),
                  0);
        // Copies the shared pointer only. The ranking is destroyed at the end of this block, and
        // the checks after it would read freed memory if the entry merely pointed into the list.
        kept = ranking.items[1];
    }
    EXPECT_EQ(kept->userId, 2);
    EXPECT_EQ(kept->userName, L"second user");
    EXPECT_EQ(kept->rankValue, 5);

    // A ranking of hundreds: every entry is read in its place, and one kept
    // from far down outlives the ranking too.
    std::shared_ptr<_YnVipData> far;
    {
        // Builds 300 entries in which everything follows from the index i: rank i + 1, user id 100
        // + i, and i within the name and the picture address. A shifted or repeated entry
        // therefore shows at once.
        std::string many = R"({"status":200,"data":{"_items":[)";
        for (int i = 0; i < 300; ++i)
            many += (i ? "," : "") + std::string(R"({"rank":)") + std::to_string(i + 1) + R"(,"user_id":)" +
                    std::to_string(100 + i) + R"(,"username":"学生)" + std::to_string(i) +
                    R"(","avatar_url":"http://127.0.0.1/a/)" + std::to_string(i) + R"(.png"})";
        many += "]}}";
        YnVipDataArrayWrap ranking;
        ASSERT_EQ(parseNobleListReply(parse(many), ranking), 0);
        ASSERT_EQ(ranking.items.size(), 300u);
        // The first and last entry, and the neighbours on both sides of 128 and 256, where storage
        // that grows in blocks would change over.
        for (int i : {0, 127, 128, 255, 256, 299}) {
            EXPECT_EQ(ranking.items[i]->rankNo, i + 1) << i;
            EXPECT_EQ(ranking.items[i]->userId, 100 + i) << i;
            EXPECT_EQ(ranking.items[i]->userName, L"学生" + std::to_wstring(i)) << i;
            EXPECT_EQ(ranking.items[i]->avatarUrl, L"http://127.0.0.1/a/" + std::to_wstring(i) + L".png")
                << i;
        }
        far = ranking.items[290];
    }
    // Index 290 was built with the user id 100 + 290 = 390.
    EXPECT_EQ(far->userId, 390);
    EXPECT_EQ(far->userName, L"学生290");

    YnVipDataArrayWrap noItems;
    EXPECT_EQ(
        parseNobleListReply(parse(R"({"status":200,"data":{"_items":null,"user":{"rank":1}}})"), noItems), 0);
    // With "_items" null the reading ends early but still successfully, so the "user" object in
    // the reply is not taken over.
    EXPECT_EQ(noItems.mine, nullptr);

    const struct
    {
        const char* reply;
        int result;
        int code;
    } failures[] = {{R"({"status":500,"message":"down"})", 3, 500},
                    {R"([1,2])", 13, 0},
                    {R"({})", 2, 0},
                    {R"({"status":200})", 3, 200}};
    for (const auto& f : failures) {
        YnVipDataArrayWrap w;
        EXPECT_EQ(parseNobleListReply(parse(f.reply), w), f.result) << f.reply;
        EXPECT_EQ(w.code, f.code) << f.reply;
    }
}

TEST(LiveReply, TreasureDetails)
{
    YNUserDigInfo r;
    EXPECT_EQ(parseTreasureDigReply(parse(R"({"status":200,"data":{"info":{"rest_count":3,"rest_time":9,
        "spend_time":40},"_items":[{"avatar_url":"a","score":15,"time":"t","user_id":7,"username":"u"}]}})"),
                                    r),
              0);
    EXPECT_EQ(r.restCount, 3);
    EXPECT_EQ(r.spendTime, 40);
    // The single key "spend_time" fills both fields; spendTime2 would otherwise keep its initial
    // -1.
    EXPECT_EQ(r.spendTime2, 40);
    ASSERT_EQ(r.digPersons.size(), 1u);
    // The score and the user id are numbers in the reply but are held as texts in the record.
    EXPECT_EQ(r.digPersons[0]->score, L"15");
    EXPECT_EQ(r.digPersons[0]->userId, L"7");
    // The record keeps the reply as indented JSON, written anew: the fixture has no blanks around
    // the colon, yet they are found here.
    EXPECT_NE(r.replyJson.find("   \"status\" : 200"), std::string::npos) << r.replyJson;

    // "info" is required and its absence gives 13. The list of diggers is optional: without it the
    // result is 0 and the text says that there is no data.
    YNUserDigInfo noInfo;
    EXPECT_EQ(parseTreasureDigReply(parse(R"({"status":200,"data":{}})"), noInfo), 13);
    YNUserDigInfo noList;
    EXPECT_EQ(parseTreasureDigReply(parse(R"({"status":200,"data":{"info":{}}})"), noList), 0);
    EXPECT_EQ(noList.text, L"数据为空。");
    YNUserDigInfo refused;
    EXPECT_EQ(parseTreasureDigReply(parse(R"({"status":403,"message":"老师"})"), refused), 3);
    EXPECT_EQ(refused.text, L"老师");
}

// The rows are plugged into the HTTP dispatcher with their record types.
TEST(LiveReply, DispatcherRowsAndRecordTypes)
{
    // Installed before the first record is made, so that the checks below run against the live
    // rows.
    ynInstallLiveReplyReaders();
    // dynamic_pointer_cast yields null for any other class, so each of these lines checks the real
    // type behind the base pointer.
    EXPECT_NE(std::dynamic_pointer_cast<_YnLiveItemArray>(makeHttpRecord(eHttpApiPublicChannelList)),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<_YnLiveMgr>(makeHttpRecord(eHttpApiLiveInfo)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<YnVipDataArrayWrap>(makeHttpRecord(eHttpApiLastNobleList)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<YNUserDigInfo>(makeHttpRecord(eHttpApiTreasureDigInfo)), nullptr);

    // The record must be made for the same index that is given to parseHttpResult(), since the
    // row's reader fills that row's record class.
    auto list = makeHttpRecord(eHttpApiLiveList);
    EXPECT_EQ(parseHttpResult(list, R"([{"id":4,"status":0}])", eHttpApiLiveList), 0);
    EXPECT_EQ(std::dynamic_pointer_cast<_YnLiveItemArray>(list)->items.size(), 1u);
    // A reply cut off in the middle of a key gives the same 12 through the dispatcher as from
    // parseJsonReply() directly.
    EXPECT_EQ(parseHttpResult(makeHttpRecord(eHttpApiLiveInfo), "{\"status\": 0, \"da", eHttpApiLiveInfo),
              12);
    auto share = makeHttpRecord(eHttpApiShareSubject);
    EXPECT_EQ(parseHttpResult(share, R"({"status":0,"data":{"url":"http://x/"}})", eHttpApiShareSubject), 0);
    EXPECT_EQ(share->text, L"http://x/");
}
