#pragma once
// Readers of the replies behind the live room's features: the front cover
// pictures (row 15), the user's role codes (18), the gift score (20), the
// flower (22), the gift exchange (23), the polls (24, 25) and the fan medals
// (8).
//
// Replies without an envelope on success may still come back as the
// service's refusal {status, message}: such a reply is a failure whose
// message stays in the record's text, never an empty success.
#include <json/json.h>

#include <cstdint>

struct YnLiveAdsDataWrap;
struct _YnUserRoles;
struct _YnUserScore;
struct _YnLiveChatFlowerResultMessage;
struct YnLiveChatGiftExchange;
struct YnLiveVoteListMsg;
struct YnLiveVoteMsg;
struct YnFansMedalDataArray;

int parseFrontCoverReply(const Json::Value& root, YnLiveAdsDataWrap& record);
int parseUserRbacReply(const Json::Value& root, _YnUserRoles& record);
int parseGiftScoreReply(const Json::Value& root, _YnUserScore& record);
int parseSendFlowersReply(const Json::Value& root, _YnLiveChatFlowerResultMessage& record);
int parseLiveExchangeReply(const Json::Value& root, YnLiveChatGiftExchange& record);
int parsePollListReply(const Json::Value& root, YnLiveVoteListMsg& record);
// nowSeconds: the local clock in seconds since 1970, the base of endTime.
int parseLastPollReply(const Json::Value& root, YnLiveVoteMsg& record, std::int64_t nowSeconds);
int parseLastPollReply(const Json::Value& root, YnLiveVoteMsg& record);
int parseFansMedalReply(const Json::Value& root, YnFansMedalDataArray& record);
