/*
 * Fills the records of the live room's feature requests from their parsed JSON replies. Each
 * reader checks for a failure first and copies fields only afterwards, so a non-zero code usually
 * means a record without payload. The failure check follows the reply's form: isRefusal for
 * replies without an envelope, readReplyEnvelope followed by a test of record.code, or
 * readStatus200. Lists are appended to the record and not cleared first, so a reader expects a
 * fresh record.
 */
#include "YnLiveReplyFeatures.h"

#include <ctime>
#include <memory>
#include <string>

#include "YnErrorMgr.h"
#include "YnLiveApiRecords.h"
#include "YnLiveReply.h"

namespace {

using ynjson::intOf;
using ynjson::textOf;

// Sets the text only. The caller picks the code, so the same text goes with 2 for an empty root
// and with 0 for a missing list.
void setEmptyText(_YnBase& record)
{
    record.text = CYnErrorMgr::getErrorText(2);
}

// A row that answers without an envelope may still answer a refusal
// {status, message} (an expired session, a missing right): true when the
// root carries a status that is neither 0 nor 200; the message is kept.
bool isRefusal(const Json::Value& root, _YnBase& record)
{
    const Json::Value& status = jsonMember(root, "status");
    if (status.isNull()) return false;
    // The fallback -1 is neither 0 nor 200, so a status that yields no number counts as a refusal.
    const int s = jsonGetInt(status, -1);
    if (s == 0 || s == 200) return false;
    readReplyEnvelope(root, record);
    return true;
}

using ynjson::readStatus200;

}  // namespace

int parseFrontCoverReply(const Json::Value& root, YnLiveAdsDataWrap& record)
{
    if (jsonIsEmpty(root)) {
        setEmptyText(record);
        return 2;
    }
    if (!root.isArray()) {
        // An object as root is either a refusal or a reply without pictures: {status 403, message}
        // gives 3 and keeps the message, {status 200} gives 0 with the empty text.
        if (isRefusal(root, record)) return 3;
        setEmptyText(record);
        return 0;
    }
    for (const Json::Value& e : root) {
        auto entry = std::make_shared<YnLiveAdsData>();
        entry->imageUrl = textOf(e, "image_url");
        entry->title = textOf(e, "title");
        entry->link = textOf(e, "link");
        record.items.push_back(entry);
    }
    return 0;
}

int parseUserRbacReply(const Json::Value& root, _YnUserRoles& record)
{
    // Must come before the look at "data": a refusal has none and would end as 2, its message
    // lost.
    if (isRefusal(root, record)) return 3;
    const Json::Value& data = jsonMember(root, "data");
    if (data.isNull()) return 2;
    const Json::Value& identify = jsonMember(data, "identify");
    if (!identify.isNull() && !identify.isArray()) return 13;
    // A missing "identify" is a null value and loops zero times, which gives 0 and no roles.
    for (const Json::Value& e : identify) {
        if (!e.isNull()) record.roles.push_back(jsonGetString(e));
    }
    return 0;
}

int parseGiftScoreReply(const Json::Value& root, _YnUserScore& record)
{
    readReplyEnvelope(root, record);
    // Success is 0 in this envelope, while the poll readers below expect 200.
    if (record.code != 0) return 1;
    const Json::Value& data = jsonMember(root, "data");
    if (jsonIsEmpty(data)) return 2;
    record.perGiftScore = intOf(data, "per_gift_score");
    record.availableScore = intOf(data, "available_score");
    // A price of 0 per gift counts as no data, though both scores are already in the record by
    // then.
    return record.perGiftScore == 0 ? 2 : 0;
}

int parseSendFlowersReply(const Json::Value& root, _YnLiveChatFlowerResultMessage& record)
{
    record.result = 0;
    record.waitTime = 0;
    record.flowerCount = 0;
    const Json::Value& result = jsonMember(root, "result");
    // Three outcomes: {result 1, flowers 3} returns 0 with flowerCount 3, {result 0, time 20}
    // returns 10 with waitTime 20, and a reply without "result" returns 9 with waitTime -1.
    if (result.isNull()) {
        record.waitTime = -1;
        record.result = 9;
        // A refusal's own message says more than the generic failure.
        record.text = textOf(root, "message");
        return 9;
    }
    if (jsonGetInt(result, 0) == 1) {
        record.flowerCount = intOf(root, "flowers");
        return 0;
    }
    record.result = 10;
    record.waitTime = intOf(root, "time");
    return 10;
}

int parseLiveExchangeReply(const Json::Value& root, YnLiveChatGiftExchange& record)
{
    readReplyEnvelope(root, record);
    if (record.code != 0) return 13;
    const Json::Value& data = jsonMember(root, "data");
    if (jsonIsEmpty(data)) return 2;
    // The score sits one level deeper than in the gift score reply, under "more".
    record.availableScore = intOf(jsonMember(data, "more"), "available_score");
    return 0;
}

int parsePollListReply(const Json::Value& root, YnLiveVoteListMsg& record)
{
    readReplyEnvelope(root, record);
    if (record.code != 200) return 13;
    const Json::Value& data = jsonMember(root, "data");
    if (jsonIsEmpty(data)) return 2;
    const Json::Value& items = jsonMember(data, "_items");
    // Only a missing or malformed list sets the empty text; an empty array returns 0 with no items
    // and the text untouched.
    if (!items.isArray()) {
        setEmptyText(record);
        return 0;
    }
    for (const Json::Value& e : items) {
        auto vote = std::make_shared<YnLiveVoteMsg>();
        vote->pollId = intOf(e, "id");
        vote->isOnPoll = jsonGetBool(jsonMember(e, "is_on_poll")) ? 1 : 0;
        vote->selectType = intOf(e, "select_type");
        vote->pollStatus = intOf(e, "status");
        vote->title = textOf(e, "title");
        record.items.push_back(vote);
    }
    return 0;
}

int parseLastPollReply(const Json::Value& root, YnLiveVoteMsg& record, std::int64_t nowSeconds)
{
    readReplyEnvelope(root, record);
    if (record.code != 200) return 13;
    const Json::Value& data = jsonMember(root, "data");
    if (jsonIsEmpty(data)) return 2;
    record.pollId = intOf(data, "poll_id");
    record.isOnPoll = jsonGetBool(jsonMember(data, "is_on_poll")) ? 1 : 0;
    record.userHasPoll = jsonGetBool(jsonMember(data, "user_has_poll")) ? 1 : 0;
    record.title = textOf(data, "title");
    record.remainTime = intOf(data, "remain_time");
    // The reply gives a remaining span, not a moment, so the end is counted on the caller's clock:
    // 1000 with 30 seconds left gives 1030.
    record.endTime = nowSeconds + record.remainTime;
    return 0;
}

int parseLastPollReply(const Json::Value& root, YnLiveVoteMsg& record)
{
    return parseLastPollReply(root, record, static_cast<std::int64_t>(std::time(nullptr)));
}

int parseFansMedalReply(const Json::Value& root, YnFansMedalDataArray& record)
{
    const int envelope = readStatus200(root, record);
    // A negative value means the envelope is fine and reading goes on; anything from 0 up is
    // already the final result.
    if (envelope >= 0) return envelope;
    const Json::Value& data = jsonMember(root, "data");
    if (!data.isArray()) {
        setEmptyText(record);
        return 0;
    }
    for (const Json::Value& e : data) {
        auto medal = std::make_shared<YnFansMedalData>();
        medal->medalName = textOf(e, "fan_medal");
        medal->level = intOf(e, "level");
        medal->medalValue = intOf(e, "value");
        medal->medalId = intOf(e, "medal_id");
        medal->teacherName = textOf(e, "teacher_name");
        medal->selected = jsonGetBool(jsonMember(e, "selected")) ? 1 : 0;
        medal->userId = intOf(e, "user_id");
        record.items.push_back(medal);
    }
    return 0;
}
