#include "YnHttpUserReply.h"

#include <mycpp/datetime.h>
#include <mycpp/myString.h>

#include "YnHttpJson.h"
#include "YnHttpTable.h"
#include "YnUserRole.h"

int parseUserReply(const Json::Value& root, _YnUserLogin& user)
{
    if (!root.isObject() || root.empty()) return 6;
    const Json::Value& id = root["id"];
    if (id.isNull()) return 6;

    user.id = jsonGetInt(id);
    user.roleId = getUserRoleByCode(jsonGetString(root["role"]));
    user.gender = getGenderByCode(jsonGetString(root["gender"]));
    // The keys carry what their names say; the sign-in reply of the
    // messaging service fills the same three fields the same way.
    user.name = jsonGetWString(root["name"]);
    user.nickname = jsonGetWString(root["live_user_nickname"]);
    user.username = jsonGetWString(root["username"]);
    user.avatarUrl = jsonGetWString(root["avatar"]);
    user.qcloudSign = jsonGetWString(root["qcloudSign"]);
    user.inviteUserId = jsonGetInt(root["invite_user_id"]);
    user.registerDate =
        mycpp::datetime(static_cast<long long>(jsonGetInt(root["register_dt"]))).toYmdString();
    user.signature = jsonGetWString(root["live_user_signature"]);
    return 0;
}

int parseRealNameReply(const Json::Value& root, _YnBase& record)
{
    readReplyEnvelope(root, record);
    if (record.code != 200) return 13;
    const Json::Value& data = jsonMember(root, "data");
    if (jsonIsEmpty(data)) return 2;
    record.value = jsonGetBool(jsonMember(data, "is_real_name")) ? 1 : 0;
    return 0;
}

void ynInstallUserReplyReaders()
{
    // The requester hands the record: the session's and the member view's
    // user, the verification prompt's plain record.
    const auto readUser = [](const Json::Value& root, _YnUserLogin& user, int) {
        return parseUserReply(root, user);
    };
    plugJsonReplyReader<_YnUserLogin>(eHttpApiSession, readUser, false);
    plugJsonReplyReader<_YnUserLogin>(eHttpApiMemberView, readUser, false);
    plugJsonReplyReader<_YnBase>(
        eHttpApiRealNameStatus,
        [](const Json::Value& root, _YnBase& record, int) { return parseRealNameReply(root, record); },
        false);
}
