#pragma once
// Readers of the course replies: the four course lists of the main window
// (rows 3 to 6) and a room's information (row 7).
#include <json/json.h>

struct _YnLiveItemArray;
struct _YnLiveMgr;

// Rows 3, 4, 5, 6 (the index chooses the format): always 0, "数据为空。" in
// the text when there is no list; 13 when a row other than 4 gets an array as
// its root. Uses up the reply.
int parseLiveListReply(Json::Value&& root, _YnLiveItemArray& record, int apiIndex);
// Row 7, {status 0, message, data}: 2 for an empty reply, 13 without
// "status" or with "data" that is no object, 3 for a failure status (its
// message in the text), else 0 ("数据为空。" in the text without "data").
int parseLiveInfoReply(const Json::Value& root, _YnLiveMgr& record);
