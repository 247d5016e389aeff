#pragma once
// The live API's own part of the reply readers (the getters, envelopes and
// parse entry every JSON reader shares are in YnHttpJson.h): the reader of
// the replies that carry only a status, a flag, a number or a text, and the
// plug-in of the live rows into the HTTP result dispatcher.
//
// A reader returns a code of the error-text table (0 read, 2 empty, 3
// failure status, 8 failure of the info style, 12 no valid JSON, 13
// unreadable) and keeps the server's message in the record's text. The
// requester sets the record's type code.
#include <json/json.h>

#include <string>

#include "YnBase.h"
#include "YnHttpJson.h"

// Standard Base64 of UTF-8 text, decoded to wide text ("" when it is no
// Base64).
std::wstring decodeBase64Text(const std::string& text);

// The replies of rows 9, 12, 13 (status-200 style) and 21, 29, 30, 32, 33
// (info style): fills code, text and value of a plain record.
int parseStatusReply(const Json::Value& root, _YnBase& record, int apiIndex);

// Plugs the live rows' readers into the HTTP result dispatcher (the course
// lists, the room information, the fan medals, the rankings, the treasure
// rows, the front cover, roles, gift score, flowers, gift exchange, polls,
// the status rows 9, 12, 13, 29, 30, 32 and the share link). Call once
// before the first request; calling again is harmless.
void ynInstallLiveReplyReaders();
