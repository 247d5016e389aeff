// The readers of the live room's feature replies (front cover, roles, gift
// score, flowers, gift exchange, polls, fan medals), one table per row: a
// good reply, each key missing, each key of a wrong kind, the service's
// refusal with its message, and replies that are no reply at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "YnHttpParse.h"
#include "YnHttpTable.h"
#include "YnLiveApiRecords.h"
#include "YnLiveReply.h"
#include "YnLiveReplyFeatures.h"

namespace {

// Each reader's code for the replies no row may take as a success.
struct Broken
{
    const char* text;
    const char* name;
};
// The empty text and the two truncated ones are not valid JSON, while null, [] and {} are valid
// but carry nothing. Readers may answer the two groups with different codes, but not with 0.
const Broken kBroken[] = {
    {"", "empty"},
    {"null", "null"},
    {"[]", "array"},
    {"{}", "object"},
    {"{\"status\":", "truncated"},
    {"{\"status\":200,\"data\":[", "truncated list"},
};

// deep(3) gives [[[]]]. The depth must not be negative, since it is converted to an unsigned
// length.
std::string deep(int depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

// Runs a reply through the dispatcher's entry of the row: the record type
// the row makes and the reader plugged in for it.
template <class Record>
int readRow(int row, const std::string& text, std::shared_ptr<Record>* out = nullptr)
{
    // Done on each call so that a test works when run alone or in another order.
    ynInstallLiveReplyReaders();
    std::shared_ptr<_YnBase> record = makeHttpRecord(row);
    // The cast checks that the row makes the record type the test names. The parser still gets the
    // base pointer, as it would from the dispatcher.
    auto typed = std::dynamic_pointer_cast<Record>(record);
    EXPECT_NE(typed, nullptr) << "row " << row << " makes another record";
    const int code = parseHttpResult(record, text, row);
    // Handed out whatever the code was, because the tests also look at the text and status a
    // refusal leaves in the record. The pointer shares ownership, so the record outlives this
    // call.
    if (out) *out = typed;
    return code;
}

// allowed lists the codes the row may answer with. A code of 0 is checked on its own, so a success
// is reported as such.
template <class Record>
void expectNoSuccessOnBrokenReplies(int row, std::initializer_list<int> allowed)
{
    for (const Broken& b : kBroken) {
        const int code = readRow<Record>(row, b.text);
        EXPECT_NE(code, 0) << "row " << row << ", " << b.name;
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), code), allowed.end())
            << "row " << row << ", " << b.name << ": " << code;
    }
    // Too much nesting must give exactly 12; another code from allowed is not good enough here.
    EXPECT_EQ(readRow<Record>(row, deep(100000)), 12) << "row " << row;
}

// The wrong kinds a key may come in.
const char* const kWrongKinds[] = {"\"12abc\"", "true", "null", "{}", "[]", "1e300", "4294967295"};

// Separates three outcomes that all leave nothing to show: an object without a list gives 0 and a
// notice, an empty list gives 2, and a refusal gives 3 with the service's message.
TEST(LiveFeatureReplies, FrontCover)
{
    std::shared_ptr<YnLiveAdsDataWrap> r;
    // The second item has a number as its title and no image. The number comes out as the text 5
    // and the absent key as an empty string, and the item still counts.
    ASSERT_EQ(readRow(eHttpApiFrontCover,
                      R"([{"image_url":"http://h/a.png","title":"春","link":"http://h/l"},{"title":5}])", &r),
              0);
    ASSERT_EQ(r->items.size(), 2u);
    EXPECT_EQ(r->items[0]->imageUrl, L"http://h/a.png");
    EXPECT_EQ(r->items[0]->title, L"春");
    EXPECT_EQ(r->items[0]->link, L"http://h/l");
    EXPECT_EQ(r->items[1]->title, L"5");
    EXPECT_EQ(r->items[1]->imageUrl, L"");

    // A wrong kind in one key must cost neither the item nor its neighbour: the title next to the
    // bad image_url still reads as t.
    for (const char* kind : kWrongKinds) {
        const std::string reply = std::string(R"([{"image_url":)") + kind + R"(,"title":"t"}])";
        ASSERT_EQ(readRow(eHttpApiFrontCover, reply, &r), 0) << reply;
        EXPECT_EQ(r->items.at(0)->title, L"t");
    }
    // An object is no list: nothing to show, and said so.
    EXPECT_EQ(readRow(eHttpApiFrontCover, R"({"items":[1]})", &r), 0);
    EXPECT_EQ(r->text, L"数据为空。");
    EXPECT_TRUE(r->items.empty());
    // The service's refusal keeps its message and is no success.
    EXPECT_EQ(readRow(eHttpApiFrontCover, R"({"status":401,"message":"请先登录"})", &r), 3);
    EXPECT_EQ(r->text, L"请先登录");
    EXPECT_EQ(readRow(eHttpApiFrontCover, "[]", &r), 2);
    expectNoSuccessOnBrokenReplies<YnLiveAdsDataWrap>(eHttpApiFrontCover, {2, 3, 12});
}

// An absent identify means a user without roles and succeeds, but an identify that is present and
// no list gives 13. Without a usable data the code is 2, even when identify stands at the top
// level.
TEST(LiveFeatureReplies, Roles)
{
    std::shared_ptr<_YnUserRoles> r;
    // Null entries are skipped and numbers become text, so four entries give three roles.
    ASSERT_EQ(readRow(eHttpApiGetUserRbac, R"({"data":{"identify":["t",null,"s",7]}})", &r), 0);
    EXPECT_EQ(r->roles, (std::vector<std::string>{"t", "s", "7"}));
    EXPECT_EQ(readRow(eHttpApiGetUserRbac, R"({"data":{}})", &r), 0);
    EXPECT_TRUE(r->roles.empty());
    EXPECT_EQ(readRow(eHttpApiGetUserRbac, R"({"data":{"identify":"t"}})", &r), 13);
    EXPECT_EQ(readRow(eHttpApiGetUserRbac, R"({"data":null})", &r), 2);
    EXPECT_EQ(readRow(eHttpApiGetUserRbac, R"({"identify":["t"]})", &r), 2);
    for (const char* kind : kWrongKinds) {
        const std::string reply = std::string(R"({"data":{"identify":[)") + kind + "]}}";
        // The code is left unchecked because the kinds need not agree on one. What must hold is
        // that a single entry gives at most one role.
        readRow(eHttpApiGetUserRbac, reply, &r);
        EXPECT_LE(r->roles.size(), 1u) << reply;
    }
    EXPECT_EQ(readRow(eHttpApiGetUserRbac, R"({"status":403,"message":"无权"})", &r), 3);
    EXPECT_EQ(r->text, L"无权");
    expectNoSuccessOnBrokenReplies<_YnUserRoles>(eHttpApiGetUserRbac, {2, 3, 12, 13});
}

// A per-gift score of 0 counts as no answer and gives 2, whereas an available score of 0 is
// acceptable. That is why 1e300 as the per-gift score, read as 0, ends in 2, while true, read as
// 1, succeeds.
TEST(LiveFeatureReplies, GiftScore)
{
    const struct
    {
        const char* reply;
        // Refusals become 1 whatever status the service sent: 5 and 401 end alike. A reply with no
        // status at all also gives 1, so its score of 10 is not taken over.
        int result;
        int per;
        // Filled in even when the code is 2: with a per-gift score of 0 the record still holds the
        // 95 from the reply.
        int available;
        const wchar_t* text;
    } rows[] = {
        {R"({"status":0,"message":"","data":{"per_gift_score":10,"available_score":95}})", 0, 10, 95, L""},
        {R"({"status":0,"data":{"per_gift_score":"10","available_score":"95"}})", 0, 10, 95, L""},
        {R"({"status":0,"data":{"per_gift_score":0,"available_score":95}})", 2, 0, 95, L""},
        {R"({"status":0,"data":{"available_score":95}})", 2, 0, 95, L""},
        {R"({"status":0,"data":{"per_gift_score":10}})", 0, 10, 0, L""},
        {R"({"status":0,"data":{"per_gift_score":1e300,"available_score":4294967295}})", 2, 0, 0, L""},
        {R"({"status":0,"data":{"per_gift_score":true,"available_score":null}})", 0, 1, 0, L""},
        {R"({"status":0,"data":{"per_gift_score":{},"available_score":[]}})", 2, 0, 0, L""},
        {R"({"status":0,"data":{}})", 2, 0, 0, L""},
        {R"({"status":0})", 2, 0, 0, L""},
        {R"({"status":5,"message":"积分不足"})", 1, 0, 0, L"积分不足"},
        {R"({"status":401,"message":"请先登录"})", 1, 0, 0, L"请先登录"},
        {R"({"data":{"per_gift_score":10}})", 1, 0, 0, L""},
    };
    for (const auto& row : rows) {
        std::shared_ptr<_YnUserScore> r;
        EXPECT_EQ(readRow(eHttpApiUserExchangeGiftScore, row.reply, &r), row.result) << row.reply;
        EXPECT_EQ(r->perGiftScore, row.per) << row.reply;
        EXPECT_EQ(r->availableScore, row.available) << row.reply;
        EXPECT_EQ(r->text, row.text) << row.reply;
    }
    expectNoSuccessOnBrokenReplies<_YnUserScore>(eHttpApiUserExchangeGiftScore, {1, 2, 12});
}

// result decides the outcome: 1 is success, 0 gives 10 with a time to wait, and an absent or null
// result gives 9. An empty object is treated like 0, so it gives 10 as well.
TEST(LiveFeatureReplies, Flowers)
{
    const struct
    {
        const char* reply;
        int code;
        // The record keeps the outcome too. It equals the returned code in each row, and both are
        // checked so that they can't drift apart.
        int result;
        // -1 marks replies without a usable result. A refusal that names no time gives 0 instead,
        // and the text 12abc gives 12, its leading digits.
        int wait;
        // A count outside the int range, such as 4294967295, becomes 0 and the sending still
        // counts as a success.
        int flowers;
        const wchar_t* text;
    } rows[] = {
        {R"({"result":1,"flowers":120})", 0, 0, 0, 120, L""},
        {R"({"result":"1","flowers":"120"})", 0, 0, 0, 120, L""},
        {R"({"result":true,"flowers":4294967295})", 0, 0, 0, 0, L""},
        {R"({"result":1})", 0, 0, 0, 0, L""},
        {R"({"result":0,"time":30})", 10, 10, 30, 0, L""},
        {R"({"result":0,"time":"12abc"})", 10, 10, 12, 0, L""},
        {R"({"result":0,"time":1e300})", 10, 10, 0, 0, L""},
        {R"({"result":0})", 10, 10, 0, 0, L""},
        {R"({"result":{},"time":5})", 10, 10, 5, 0, L""},
        {R"({"result":null,"time":5})", 9, 9, -1, 0, L""},
        {R"({"flowers":3})", 9, 9, -1, 0, L""},
        {R"({"status":401,"message":"请先登录"})", 9, 9, -1, 0, L"请先登录"},
    };
    for (const auto& row : rows) {
        std::shared_ptr<_YnLiveChatFlowerResultMessage> r;
        EXPECT_EQ(readRow(eHttpApiSendFlowers, row.reply, &r), row.code) << row.reply;
        EXPECT_EQ(r->result, row.result) << row.reply;
        EXPECT_EQ(r->waitTime, row.wait) << row.reply;
        EXPECT_EQ(r->flowerCount, row.flowers) << row.reply;
        EXPECT_EQ(r->text, row.text) << row.reply;
    }
    expectNoSuccessOnBrokenReplies<_YnLiveChatFlowerResultMessage>(eHttpApiSendFlowers, {9, 12});
}

// Success needs a status of 0 and a data object that isn't empty. With {"x":1} the exchange
// succeeds and the score is 0, while {} gives 2. The last row has no status, which must not pass
// for a status of 0, so it gives 13 and its score of 40 is ignored.
TEST(LiveFeatureReplies, GiftExchange)
{
    const struct
    {
        const char* reply;
        int code;
        int available;
        const wchar_t* text;
    } rows[] = {
        {R"({"status":0,"data":{"more":{"available_score":40}}})", 0, 40, L""},
        {R"({"status":"0","data":{"more":{"available_score":"40"}}})", 0, 40, L""},
        {R"({"status":0,"data":{"more":{}}})", 0, 0, L""},
        {R"({"status":0,"data":{"more":[40]}})", 0, 0, L""},
        {R"({"status":0,"data":{"x":1}})", 0, 0, L""},
        {R"({"status":0,"data":{"more":{"available_score":1e300}}})", 0, 0, L""},
        {R"({"status":0,"data":{}})", 2, 0, L""},
        {R"({"status":0})", 2, 0, L""},
        {R"({"status":3,"message":"积分不足"})", 13, 0, L"积分不足"},
        {R"({"data":{"more":{"available_score":40}}})", 13, 0, L""},
    };
    for (const auto& row : rows) {
        std::shared_ptr<YnLiveChatGiftExchange> r;
        EXPECT_EQ(readRow(eHttpApiLiveExchange, row.reply, &r), row.code) << row.reply;
        EXPECT_EQ(r->availableScore, row.available) << row.reply;
        // The reply carries no gift type, so the reader must leave the initial -1 alone on success
        // and on refusal.
        EXPECT_EQ(r->giftType, -1) << "the requester sets it";
        EXPECT_EQ(r->text, row.text) << row.reply;
    }
    expectNoSuccessOnBrokenReplies<YnLiveChatGiftExchange>(eHttpApiLiveExchange, {2, 12, 13});
}

TEST(LiveFeatureReplies, PollList)
{
    std::shared_ptr<YnLiveVoteListMsg> r;
    // The second poll sends its values in other kinds: the text 4 becomes the id 4, the text 0
    // becomes 0, true becomes 1, and the number 7 becomes a title.
    ASSERT_EQ(readRow(eHttpApiPollInstanceList,
                      R"({"status":200,"data":{"_items":[
                          {"id":3,"is_on_poll":1,"select_type":2,"status":1,"title":"选哪个"},
                          {"id":"4","is_on_poll":"0","select_type":true,"status":null,"title":7}]}})",
                      &r),
              0);
    ASSERT_EQ(r->items.size(), 2u);
    EXPECT_EQ(r->items[0]->pollId, 3);
    EXPECT_EQ(r->items[0]->isOnPoll, 1);
    EXPECT_EQ(r->items[0]->selectType, 2);
    EXPECT_EQ(r->items[0]->pollStatus, 1);
    EXPECT_EQ(r->items[0]->title, L"选哪个");
    EXPECT_EQ(r->items[1]->pollId, 4);
    EXPECT_EQ(r->items[1]->isOnPoll, 0);
    EXPECT_EQ(r->items[1]->selectType, 1);
    EXPECT_EQ(r->items[1]->title, L"7");

    // Three keys of the same poll are wrong at once, and the poll must still stay in the list
    // rather than be dropped.
    for (const char* kind : kWrongKinds) {
        const std::string reply = std::string(R"({"status":200,"data":{"_items":[{"id":)") + kind +
                                  R"(,"is_on_poll":)" + kind + R"(,"title":)" + kind + "}]}}";
        ASSERT_EQ(readRow(eHttpApiPollInstanceList, reply, &r), 0) << reply;
        EXPECT_EQ(r->items.size(), 1u);
    }
    // An _items that is no list is a success with a notice, but a data without _items gives 2.
    EXPECT_EQ(readRow(eHttpApiPollInstanceList, R"({"status":200,"data":{"_items":{}}})", &r), 0);
    EXPECT_EQ(r->text, L"数据为空。");
    EXPECT_EQ(readRow(eHttpApiPollInstanceList, R"({"status":200,"data":{}})", &r), 2);
    EXPECT_EQ(readRow(eHttpApiPollInstanceList, R"({"status":200})", &r), 2);
    // The returned 13 is the reader's own code; the service's status, 403, is kept in the record's
    // code field.
    EXPECT_EQ(readRow(eHttpApiPollInstanceList, R"({"status":403,"message":"无权"})", &r), 13);
    EXPECT_EQ(r->text, L"无权");
    EXPECT_EQ(r->code, 403);
    expectNoSuccessOnBrokenReplies<YnLiveVoteListMsg>(eHttpApiPollInstanceList, {2, 12, 13});
}

TEST(LiveFeatureReplies, LastPoll)
{
    // Built as a tree instead of text because parseLastPollReply is called directly, which lets
    // the test choose the current time.
    const Json::Value good = [] {
        Json::Value v;
        v["status"] = 200;
        v["data"]["poll_id"] = 9;
        v["data"]["is_on_poll"] = true;
        v["data"]["user_has_poll"] = 0;
        v["data"]["title"] = "今天";
        v["data"]["remain_time"] = 60;
        return v;
    }();
    YnLiveVoteMsg r;
    // The third argument is the time now, in the same unit as remain_time: 1000 + 60 gives the end
    // time 1060 checked below.
    ASSERT_EQ(parseLastPollReply(good, r, 1000), 0);
    EXPECT_EQ(r.pollId, 9);
    EXPECT_EQ(r.isOnPoll, 1);
    EXPECT_EQ(r.userHasPoll, 0);
    EXPECT_EQ(r.title, L"今天");
    EXPECT_EQ(r.remainTime, 60);
    EXPECT_EQ(r.endTime, 1060);

    Json::Value past = good;
    // A negative remainder is not raised to 0: 1000 - 5 gives 995, an end that already lies in the
    // past.
    past["data"]["remain_time"] = -5;
    YnLiveVoteMsg p;
    ASSERT_EQ(parseLastPollReply(past, p, 1000), 0);
    EXPECT_EQ(p.endTime, 995);

    // Each key missing, then each of a wrong kind: read with its default.
    for (const char* key : {"poll_id", "is_on_poll", "user_has_poll", "title", "remain_time"}) {
        // A new copy for each key, so only the key under test differs from the good reply.
        Json::Value v = good;
        v["data"].removeMember(key);
        YnLiveVoteMsg m;
        EXPECT_EQ(parseLastPollReply(v, m, 0), 0) << key;
        for (Json::Value wrong :
             {Json::Value("12abc"), Json::Value(Json::objectValue), Json::Value(Json::arrayValue),
              Json::Value(1e300), Json::Value(4294967295u)}) {
            // Puts back the key removed above, now with a wrong value, and each kind overwrites
            // the one before.
            v["data"][key] = wrong;
            YnLiveVoteMsg w;
            EXPECT_EQ(parseLastPollReply(v, w, 0), 0) << key;
        }
    }
    std::shared_ptr<YnLiveVoteMsg> d;
    // This path goes through the dispatcher, where the test can't set the time, so it checks the
    // remaining time and not the end time. 1e300 reads as 0.
    EXPECT_EQ(readRow(eHttpApiPollInstanceLastPoll, R"({"status":200,"data":{"remain_time":1e300}})", &d), 0);
    EXPECT_EQ(d->remainTime, 0);
    EXPECT_EQ(readRow(eHttpApiPollInstanceLastPoll, R"({"status":200,"data":[]})", &d), 2);
    EXPECT_EQ(readRow(eHttpApiPollInstanceLastPoll, R"({"status":401,"message":"请先登录"})", &d), 13);
    EXPECT_EQ(d->text, L"请先登录");
    expectNoSuccessOnBrokenReplies<YnLiveVoteMsg>(eHttpApiPollInstanceLastPoll, {2, 12, 13});
}

// A status must be present: {"data":[]} gives 13. A refusal gives 3 here, unlike in the poll
// readers, where it gives 13.
TEST(LiveFeatureReplies, FanMedals)
{
    std::shared_ptr<YnFansMedalDataArray> r;
    ASSERT_EQ(readRow(eHttpApiFetchFanMedal,
                      R"({"status":200,"data":[{"fan_medal":"铁粉","level":3,"value":120,"medal_id":5,
                          "teacher_name":"王老师","selected":1,"user_id":7},{"level":"2","selected":"0"}]})",
                      &r),
              0);
    ASSERT_EQ(r->items.size(), 2u);
    // The list holds its items by a more general type, so the medal fields need a cast. The null
    // check after it stops the test before the pointer is used.
    auto first = std::dynamic_pointer_cast<YnFansMedalData>(r->items[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->medalName, L"铁粉");
    EXPECT_EQ(first->level, 3);
    EXPECT_EQ(first->medalValue, 120);
    EXPECT_EQ(first->medalId, 5);
    EXPECT_EQ(first->teacherName, L"王老师");
    EXPECT_TRUE(first->isSelected());
    EXPECT_EQ(first->userId, 7);
    auto second = std::dynamic_pointer_cast<YnFansMedalData>(r->items[1]);
    // The second medal sends its numbers as text: 2 is read as the level, and a selected of 0 must
    // mean not selected rather than count as true for being a non-empty string.
    EXPECT_EQ(second->level, 2);
    EXPECT_FALSE(second->isSelected());
    EXPECT_EQ(second->medalId, 0) << "a missing key reads as 0, not the initial -1";

    for (const char* kind : kWrongKinds) {
        const std::string reply = std::string(R"({"status":200,"data":[{"level":)") + kind +
                                  R"(,"selected":)" + kind + R"(,"fan_medal":)" + kind + "}]}";
        ASSERT_EQ(readRow(eHttpApiFetchFanMedal, reply, &r), 0) << reply;
        EXPECT_EQ(r->items.size(), 1u);
    }
    // A data that is an object and no list succeeds with a notice and no medals, the same answer
    // the poll list gives for such an _items.
    EXPECT_EQ(readRow(eHttpApiFetchFanMedal, R"({"status":200,"data":{"a":1}})", &r), 0);
    EXPECT_EQ(r->text, L"数据为空。");
    EXPECT_TRUE(r->items.empty());
    EXPECT_EQ(readRow(eHttpApiFetchFanMedal, R"({"data":[]})", &r), 13);
    EXPECT_EQ(readRow(eHttpApiFetchFanMedal, R"({"status":401,"message":"请先登录"})", &r), 3);
    EXPECT_EQ(r->code, 401);
    EXPECT_EQ(r->text, L"请先登录");
    expectNoSuccessOnBrokenReplies<YnFansMedalDataArray>(eHttpApiFetchFanMedal, {2, 3, 12, 13});
}

// The default is -9, a value none of these inputs holds, so a result of -9 can only be the default
// and not a clamped or wrapped number. 99999999999 lies above 2147483647, and -3e9 lies below
// -2147483648.
TEST(LiveFeatureReplies, GetIntOutsideTheIntRangeGivesTheDefault)
{
    Json::Value v;
    v["bigText"] = "99999999999";
    v["smallText"] = "-99999999999";
    v["edge"] = "2147483647";
    v["real"] = 1e300;
    v["negReal"] = -3e9;
    v["nan"] = std::nan("");
    v["blank"] = "  42";
    for (const char* key : {"bigText", "smallText", "real", "negReal"})
        EXPECT_EQ(jsonGetInt(v[key], -9), -9) << key;
    // The largest int must still be read as itself: the range check has to include its upper end.
    EXPECT_EQ(jsonGetInt(v["edge"], -9), 2147483647);
    EXPECT_EQ(jsonGetInt(v["blank"], -9), 42);
    // Text too large for an int reads as false, although the number it spells is not zero.
    EXPECT_FALSE(jsonGetBool(v["bigText"]));
}

// Uses the base record, since text and value are all these rows need, and so one loop can serve
// four different endpoints.
TEST(LiveFeatureReplies, StatusRowsArePluggedIn)
{
    const struct
    {
        int row;
        const char* reply;
        int code;
        // Where the reply uses info or notice, the text arrives as Base64 and is decoded: 5Lit5paH
        // becomes 中文. A message is taken as it stands. In the last row the reader's own notice is
        // shown and not the x from the reply.
        const wchar_t* text;
        // The flower count of 37 is sent as text. When that request is refused the value is -1,
        // which keeps a refusal apart from a teacher with 0 flowers.
        int value;
    } rows[] = {
        {eHttpApiSetFanMedal, R"({"status":200,"message":"ok"})", 0, L"ok", 0},
        {eHttpApiSetFanMedal, R"({"status":401,"message":"请先登录"})", 3, L"请先登录", 0},
        {eHttpApiGetTeacherFlowers, R"({"status":0,"info":"37"})", 0, L"", 37},
        {eHttpApiGetTeacherFlowers, R"({"status":1,"info":"5Lit5paH"})", 8, L"中文", -1},
        {eHttpApiReview, R"({"status":0,"info":""})", 0, L"", 0},
        {eHttpApiReview, R"({"status":2,"info":"5Lit5paH"})", 8, L"中文", 0},
        {eHttpApiLiveNotice, R"({"status":0,"data":[{"notice":"5Lit5paH"}]})", 0, L"中文", 0},
        {eHttpApiLiveNotice, R"({"status":401,"info":"5Lit5paH"})", 8, L"中文", 0},
        {eHttpApiLiveNotice, R"({"message":"x"})", 13, L"数据解析异常。", 0},
    };
    for (const auto& row : rows) {
        std::shared_ptr<_YnBase> r;
        EXPECT_EQ(readRow(row.row, row.reply, &r), row.code) << row.reply;
        EXPECT_EQ(r->text, row.text) << row.reply;
        EXPECT_EQ(r->value, row.value) << row.reply;
    }
}

}  // namespace
