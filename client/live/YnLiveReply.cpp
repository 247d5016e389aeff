#include "YnLiveReply.h"

#include <mycpp/myString.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "YnErrorMgr.h"
#include "YnHttpParse.h"
#include "YnHttpTable.h"
#include "YnLiveApiRecords.h"
#include "YnLiveRecords.h"
#include "YnLiveReplyCourse.h"
#include "YnLiveReplyFeatures.h"
#include "YnLiveReplyProfile.h"
#include "YnLiveReplyRanking.h"
#include "YnLiveSioFields.h"

namespace {

// atoi's reading, but a number outside the int range gives the default.
int textToInt(const Json::Value& v, int def)
{
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!v.getString(&begin, &end)) return def;
    return mycpp::myString::toInt(std::string(begin, end), def);  // the text may hold no NUL
}

}  // namespace

int jsonGetInt(const Json::Value& v, int def)
{
    switch (v.type()) {
        case Json::intValue:
            // Beyond 32 bits the value is of another kind for the readers.
            return v.isInt() ? v.asInt() : def;
        case Json::realValue: {
            const double d = v.asDouble();
            if (!(d > -2147483649.0 && d < 2147483648.0)) return def;
            return static_cast<int>(std::trunc(d));
        }
        case Json::stringValue:
            return textToInt(v, def);
        case Json::booleanValue:
            return v.asBool() ? 1 : 0;
        default:
            return def;
    }
}

bool jsonGetBool(const Json::Value& v)
{
    switch (v.type()) {
        case Json::intValue:
            return v.asInt64() != 0;
        case Json::stringValue:
            return textToInt(v, 0) != 0;
        case Json::booleanValue:
            return v.asBool();
        default:
            return false;
    }
}

double jsonGetDouble(const Json::Value& v, double def)
{
    switch (v.type()) {
        case Json::intValue:
            return static_cast<double>(v.asInt64());
        case Json::realValue:
            return v.asDouble();
        case Json::stringValue:
            return std::atof(v.asCString());
        default:
            return def;
    }
}

std::string jsonGetString(const Json::Value& v, const std::string& def)
{
    switch (v.type()) {
        case Json::intValue:
            return std::to_string(v.asInt64());
        case Json::realValue:
            return mycpp::myString::toStringA(v.asDouble());
        case Json::stringValue:
            return v.asString();
        default:
            return def;
    }
}

std::wstring jsonGetWString(const Json::Value& v, const std::wstring& def)
{
    switch (v.type()) {
        case Json::stringValue: {
            // Most texts of a reply are plain ASCII (addresses, names of the
            // seed data): those need no decoding. The first other byte hands
            // the whole text to the UTF-8 decoder; a NUL ends the text there,
            // as the decoder would.
            const char* begin = nullptr;
            const char* end = nullptr;
            if (!v.getString(&begin, &end)) return def;
            const char* p = begin;
            while (p != end && static_cast<unsigned char>(*p) - 1u < 0x7Fu) ++p;  // 0x01 .. 0x7F
            if (p != end && *p != '\0') return mycpp::myString::UTF8ToWide(std::string(begin, end));
            return std::wstring(begin, p);
        }
        case Json::intValue:
        case Json::realValue:
            return mycpp::myString::UTF8ToWide(jsonGetString(v));
        default:
            return def;
    }
}

bool jsonIsEmpty(const Json::Value& v)
{
    return v.isNull() || ((v.isArray() || v.isObject()) && v.empty());
}

const Json::Value& jsonMember(const Json::Value& v, const char* key)
{
    static const Json::Value kNull;
    if (!v.isObject()) return kNull;
    const Json::Value* found = v.find(key, key + std::char_traits<char>::length(key));
    return found ? *found : kNull;
}

void readReplyEnvelope(const Json::Value& root, _YnBase& record)
{
    const bool hasStatus = root.isObject() && root.isMember("status");
    record.code = hasStatus ? jsonGetInt(root["status"], 0) : -1;
    record.text = mycpp::myString::UTF8ToWide(jsonGetString(jsonMember(root, "message")));
}

std::wstring decodeBase64Text(const std::string& text)
{
    return mycpp::myString::UTF8ToWide(base64Decode(text));
}

int parseStatusReply(const Json::Value& root, _YnBase& record, int apiIndex)
{
    switch (apiIndex) {
        case eHttpApiRealNameStatus: {
            readReplyEnvelope(root, record);
            if (record.code != 200) return 13;
            const Json::Value& data = jsonMember(root, "data");
            if (jsonIsEmpty(data)) return 2;
            record.value = jsonGetBool(jsonMember(data, "is_real_name")) ? 1 : 0;
            return 0;
        }
        case eHttpApiSetFanMedal:
            readReplyEnvelope(root, record);
            return record.code == 200 ? 0 : 3;
        case eHttpApiSendTreasure:
            readReplyEnvelope(root, record);
            record.value = jsonGetBool(jsonMember(root, "data")) ? 1 : 0;
            return record.code == 200 ? 0 : 3;
        case eHttpApiDigTreasure:
            readReplyEnvelope(root, record);
            record.value = jsonGetInt(jsonMember(root, "data"), 0);
            return record.code == 200 ? 0 : 3;
        default:
            break;
    }

    // The info style reads "status" itself and leaves the record's code.
    const Json::Value& status = jsonMember(root, "status");
    if (status.isNull()) {
        record.text = CYnErrorMgr::getErrorText(13);
        return 13;
    }
    const int s = jsonGetInt(status, 0);
    const Json::Value& info = jsonMember(root, "info");
    switch (apiIndex) {
        case eHttpApiUserUpdate:
            if (s == 0) return 0;
            record.text = jsonGetWString(info);
            return 8;
        case eHttpApiGetTeacherFlowers:
            if (s != 0) {
                record.value = -1;
                record.text = decodeBase64Text(jsonGetString(info));
                return 8;
            }
            record.value = jsonGetInt(info, 0);
            return 0;
        case eHttpApiReview:
            if (s == 0) return 0;
            record.text = decodeBase64Text(jsonGetString(info));
            return 8;
        case eHttpApiLiveNotice: {
            if (s != 0) {
                record.text = decodeBase64Text(jsonGetString(info));
                return 8;
            }
            const Json::Value& data = jsonMember(root, "data");
            if (!data.isNull() && !data.isArray()) return 0;
            for (const Json::Value& entry : data) {
                const Json::Value& notice = jsonMember(entry, "notice");
                if (!notice.isNull()) record.text = decodeBase64Text(jsonGetString(notice));
            }
            return 0;
        }
        case eHttpApiShareSubject: {
            if (s != 0) return 8;
            const Json::Value& data = jsonMember(root, "data");
            if (!data.isNull() && !data.isObject()) return 8;
            record.text = jsonGetWString(jsonMember(data, "url"));
            return 0;
        }
        default:
            return 1;
    }
}

void ynInstallLiveReplyReaders()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int index :
             {eHttpApiGetMgrLive, eHttpApiLiveList, eHttpApiGetOpenLive, eHttpApiPublicChannelList})
            plugLiveReplyReader<_YnLiveItemArray>(index,
                                                  [](const Json::Value& root, _YnLiveItemArray& r, int i) {
                                                      return parseLiveListReply(root, r, i);
                                                  });
        plugLiveReplyReader<_YnLiveMgr>(eHttpApiLiveInfo, [](const Json::Value& root, _YnLiveMgr& r, int) {
            return parseLiveInfoReply(root, r);
        });
        for (int index : {eHttpApiNewNobleList, eHttpApiLastNobleList})
            plugLiveReplyReader<YnVipDataArrayWrap>(index, [](const Json::Value& root, YnVipDataArrayWrap& r,
                                                              int) { return parseNobleListReply(root, r); });
        plugLiveReplyReader<YNUserDigInfo>(
            eHttpApiTreasureDigInfo,
            [](const Json::Value& root, YNUserDigInfo& r, int) { return parseTreasureDigReply(root, r); });
        plugLiveReplyReader<YnFansMedalDataArray>(eHttpApiFetchFanMedal,
                                                  [](const Json::Value& root, YnFansMedalDataArray& r, int) {
                                                      return parseFansMedalReply(root, r);
                                                  });
        plugLiveReplyReader<YnLiveAdsDataWrap>(
            eHttpApiFrontCover,
            [](const Json::Value& root, YnLiveAdsDataWrap& r, int) { return parseFrontCoverReply(root, r); });
        plugLiveReplyReader<_YnUserRoles>(
            eHttpApiGetUserRbac,
            [](const Json::Value& root, _YnUserRoles& r, int) { return parseUserRbacReply(root, r); });
        plugLiveReplyReader<_YnUserScore>(
            eHttpApiUserExchangeGiftScore,
            [](const Json::Value& root, _YnUserScore& r, int) { return parseGiftScoreReply(root, r); });
        plugLiveReplyReader<_YnLiveChatFlowerResultMessage>(
            eHttpApiSendFlowers, [](const Json::Value& root, _YnLiveChatFlowerResultMessage& r, int) {
                return parseSendFlowersReply(root, r);
            });
        plugLiveReplyReader<YnLiveChatGiftExchange>(
            eHttpApiLiveExchange, [](const Json::Value& root, YnLiveChatGiftExchange& r, int) {
                return parseLiveExchangeReply(root, r);
            });
        plugLiveReplyReader<YnLiveVoteListMsg>(
            eHttpApiPollInstanceList,
            [](const Json::Value& root, YnLiveVoteListMsg& r, int) { return parsePollListReply(root, r); });
        plugLiveReplyReader<YnLiveVoteMsg>(
            eHttpApiPollInstanceLastPoll,
            [](const Json::Value& root, YnLiveVoteMsg& r, int) { return parseLastPollReply(root, r); });
        // Rows 2 and 21 are read with the account's and the profile's readers.
        for (int index :
             {eHttpApiSetFanMedal, eHttpApiSendTreasure, eHttpApiDigTreasure, eHttpApiGetTeacherFlowers,
              eHttpApiReview, eHttpApiLiveNotice, eHttpApiShareSubject})
            plugLiveReplyReader<_YnBase>(index, [](const Json::Value& root, _YnBase& r, int i) {
                return parseStatusReply(root, r, i);
            });
        ynInstallProfileReplyReaders();
    });
}
