#pragma once
// Readers of the replies that carry the signed-in account: the user object of
// the session row (0, behind its header block) and of the member view (17),
// and the real-name status (2). Installed into the result dispatcher by
// ynInstallUserReplyReaders; the start-up calls it before the first request.
#include <json/json.h>

#include <string>

#include "YnUser.h"

// The user object (no envelope): 6 when it is no object or has no "id".
int parseUserReply(const Json::Value& root, _YnUserLogin& user);
// {status 200, message, data {is_real_name}}: 13 when the status is not 200
// (the message stays in `text`), 2 when "data" is empty, else 0 with
// `value` 1 or 0.
int parseRealNameReply(const Json::Value& root, _YnBase& record);

void ynInstallUserReplyReaders();
