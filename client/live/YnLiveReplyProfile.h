#pragma once
// Readers of the profile rows: the extended data of a member (row 19, no
// envelope: "data" {qq, email, mobile, invite_user {name}}) and the profile
// update (row 21, info style, read by parseStatusReply).
#include <json/json.h>

struct _YnUserExtend;

// 2 when the root or its "data" is empty; the record is then left as made.
int parseMemberReply(const Json::Value& root, _YnUserExtend& record);

// Plugs rows 19 and 21 into the HTTP result dispatcher; part of
// ynInstallLiveReplyReaders.
void ynInstallProfileReplyReaders();
