#pragma once
// Readers of the noble rankings (rows 10 and 11) and of a treasure draw's
// details (row 14), both {status 200, message, data}.
#include <json/json.h>

struct YnVipDataArrayWrap;
struct YNUserDigInfo;

// Uses up the reply it reads.
int parseNobleListReply(Json::Value&& root, YnVipDataArrayWrap& record);
int parseTreasureDigReply(const Json::Value& root, YNUserDigInfo& record);
