/*
 * Reads a member's extended data into its record and registers the readers of both profile rows,
 * each through a lambda that fits the reader to the dispatcher's signature.
 */
#include "YnLiveReplyProfile.h"

#include "YnHttpTable.h"
#include "YnLiveReply.h"
#include "YnUser.h"

int parseMemberReply(const Json::Value& root, _YnUserExtend& record)
{
    if (jsonIsEmpty(root)) return 2;
    const Json::Value& data = jsonMember(root, "data");
    // A refusal carries no "data" (or an empty one): nothing of it is shown.
    if (jsonIsEmpty(data) || !data.isObject()) return 2;
    record.qq = jsonGetWString(jsonMember(data, "qq"));
    record.email = jsonGetWString(jsonMember(data, "email"));
    record.mobile = jsonGetWString(jsonMember(data, "mobile"));
    const Json::Value& inviter = jsonMember(data, "invite_user");
    // The inviter is optional: without one the name stays as it was and the reply still succeeds.
    if (!inviter.isNull()) record.inviteUserName = jsonGetWString(jsonMember(inviter, "name"));
    return 0;
}

void ynInstallProfileReplyReaders()
{
    plugJsonReplyReader<_YnUserExtend>(eHttpApiMember, [](const Json::Value& root, _YnUserExtend& r, int) {
        return parseMemberReply(root, r);
    });
    // The update's reply needs no record type of its own, so a plain _YnBase takes its status.
    plugJsonReplyReader<_YnBase>(eHttpApiUserUpdate, [](const Json::Value& root, _YnBase& r, int index) {
        return parseStatusReply(root, r, index);
    });
}
