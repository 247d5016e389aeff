#include "YnHttpUserReply.h"

#include <mycpp/datetime.h>
#include <mycpp/myString.h>

#include <cstdlib>
#include <memory>

#include "YnHttpParse.h"
#include "YnHttpTable.h"
#include "YnUserRole.h"

int ynJsonInt(const Json::Value& v, int def)
{
    switch (v.type()) {
        case Json::intValue:
            // A number that does not fit 32 bits is another kind for the reply.
            return v.isInt() ? v.asInt() : def;
        case Json::realValue:
            return (v.asDouble() > -2147483648.0 && v.asDouble() < 2147483648.0)
                       ? static_cast<int>(v.asDouble())
                       : def;
        case Json::stringValue:
            return mycpp::myString::toInt(v.asString(), def);
        case Json::booleanValue:
            return v.asBool() ? 1 : 0;
        default:
            return def;
    }
}

bool ynJsonBool(const Json::Value& v)
{
    switch (v.type()) {
        case Json::intValue:
            return v.asInt64() != 0;
        case Json::stringValue:
            return mycpp::myString::toInt(v.asString(), 0) != 0;
        case Json::booleanValue:
            return v.asBool();
        default:
            return false;
    }
}

std::string ynJsonString(const Json::Value& v, const std::string& def)
{
    switch (v.type()) {
        case Json::intValue:
            return std::to_string(v.asInt64());
        case Json::uintValue:
            return std::to_string(v.asUInt64());
        case Json::realValue:
            return mycpp::myString::toStringA(v.asDouble());
        case Json::stringValue:
            return v.asString();
        default:
            return def;
    }
}

std::wstring ynJsonWString(const Json::Value& v, const std::wstring& def)
{
    if (v.type() == Json::nullValue || v.type() == Json::booleanValue || v.type() == Json::arrayValue ||
        v.type() == Json::objectValue)
        return def;
    return mycpp::myString::UTF8ToWide(ynJsonString(v));
}

int parseUserReply(const Json::Value& root, _YnUserLogin& user)
{
    if (!root.isObject() || root.empty()) return 6;
    const Json::Value& id = root["id"];
    if (id.isNull()) return 6;

    user.id = ynJsonInt(id);
    user.roleId = getUserRoleByCode(ynJsonString(root["role"]));
    user.gender = getGenderByCode(ynJsonString(root["gender"]));
    // The keys carry what their names say; the sign-in reply of the
    // messaging service fills the same three fields the same way.
    user.name = ynJsonWString(root["name"]);
    user.nickname = ynJsonWString(root["live_user_nickname"]);
    user.username = ynJsonWString(root["username"]);
    user.avatarUrl = ynJsonWString(root["avatar"]);
    user.qcloudSign = ynJsonWString(root["qcloudSign"]);
    user.inviteUserId = ynJsonInt(root["invite_user_id"]);
    user.registerDate = mycpp::datetime(static_cast<long long>(ynJsonInt(root["register_dt"]))).toYmdString();
    user.signature = ynJsonWString(root["live_user_signature"]);
    return 0;
}

int parseRealNameReply(const Json::Value& root, _YnBase& record)
{
    const Json::Value status = root.isObject() ? root.get("status", Json::Value(-1)) : Json::Value(-1);
    record.code = ynJsonInt(status, 0);
    record.text =
        root.isObject() ? mycpp::myString::UTF8ToWide(ynJsonString(root["message"])) : std::wstring();
    if (record.code != 200) return 13;
    const Json::Value& data = root["data"];
    if (data.isNull() || ((data.isObject() || data.isArray()) && data.empty())) return 2;
    record.value = ynJsonBool(data["is_real_name"]) ? 1 : 0;
    return 0;
}

namespace {

// Parse entry shared by the readers: 12 when the body is no JSON.
template <class Read>
int readJsonBody(const std::string& body, Read read)
{
    Json::Value root;
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = 200;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(body.data(), body.data() + body.size(), &root, &errors)) return 12;
    return read(root);
}

int readUser(const std::shared_ptr<_YnBase>& record, const std::string& body, int)
{
    auto user = std::dynamic_pointer_cast<_YnUserLogin>(record);
    if (!user) return 13;
    return readJsonBody(body, [&](const Json::Value& root) { return parseUserReply(root, *user); });
}

int readRealName(const std::shared_ptr<_YnBase>& record, const std::string& body, int)
{
    if (!record) return 13;
    return readJsonBody(body, [&](const Json::Value& root) { return parseRealNameReply(root, *record); });
}

}  // namespace

void ynInstallUserReplyReaders()
{
    setHttpReplyReader(eHttpApiSession, nullptr, readUser);
    setHttpReplyReader(eHttpApiMemberView, nullptr, readUser);
    setHttpReplyReader(eHttpApiRealNameStatus, nullptr, readRealName);
}
