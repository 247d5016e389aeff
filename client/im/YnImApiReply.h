#pragma once
// Readers of the API replies the messaging views use: the picture upload
// (row 28), the peer's course lists (35, 36), the signed-in user's live
// courses (37), a troop's live course (38) and a page of a course's students
// (39). ynInstallImApiReplyReaders plugs them into the HTTP result
// dispatcher the way the user rows are plugged in; the messaging manager
// calls it when it is built.
//
// A reader returns a code of the error-text table (0 read, 1 the service
// refused, 2 empty or malformed, 12 no JSON, 13 unreadable) and never keeps
// more than kImReplyMaxElements entries.
#include <json/json.h>

#include <string>

#include "YnBase.h"
#include "YnImRecords.h"
#include "YnLiveChatRecords.h"  // _YnLiveChatImageMessage: the upload reply is a chat picture record

constexpr std::size_t kImReplyMaxElements = 1000;

// Rows 35 to 38 (the index decides the shape).
int parseLiveCourseReply(const Json::Value& root, _YnImLiveCourseArray& record, int apiIndex);
// Row 39: 1 with the status in `code` and "messages" in `text` when the
// service refused.
int parseCourseStudentsReply(const Json::Value& root, _YnImLiveCourseMemberHead& record);
// Row 28: 13 unless "status" is true (or a non-zero number or text).
int parseCourseUploadReply(const Json::Value& root, _YnLiveChatImageMessage& record);

void ynInstallImApiReplyReaders();
