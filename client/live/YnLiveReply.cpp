/*
 * Reads the plain status replies of the live API and connects each live row with the function that
 * parses its record. parseStatusReply() serves several rows and picks the reply's layout by the
 * row index. The installer wraps the parsers in small lambdas of the shape the dispatcher calls,
 * so a row's record type and its parser are matched here. A new row needs its entry in the
 * installer, and a new status row also a case in parseStatusReply().
 */
#include "YnLiveReply.h"

#include <mycpp/myString.h>

#include <memory>
#include <mutex>
#include <utility>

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

std::wstring decodeBase64Text(const std::string& text)
{
    return mycpp::myString::UTF8ToWide(base64Decode(text));
}

// Works in two stages. The first switch takes the rows whose envelope code must be 200 and returns
// at once; the other rows fall through to the "status" member, where 0 means success. A row known
// to neither switch gives 1, or 13 if its reply has no status.
int parseStatusReply(const Json::Value& root, _YnBase& record, int apiIndex)
{
    switch (apiIndex) {
        case eHttpApiSetFanMedal:
            readReplyEnvelope(root, record);
            return record.code == 200 ? 0 : 3;
        case eHttpApiSendTreasure:
            readReplyEnvelope(root, record);
            // The value is written before the code is tested, so it changes on a failure too;
            // callers must go by the return code. With code 200 and data true the value is 1 and
            // the result 0.
            record.value = jsonGetBool(jsonMember(root, "data")) ? 1 : 0;
            return record.code == 200 ? 0 : 3;
        case eHttpApiDigTreasure:
            readReplyEnvelope(root, record);
            // Here the data is a number and is kept as it is: data 5 gives value 5, not the 0 or 1
            // of the row above.
            record.value = jsonGetInt(jsonMember(root, "data"), 0);
            return record.code == 200 ? 0 : 3;
        default:
            break;
    }

    // The info style reads "status" itself and leaves the record's code.
    const Json::Value& status = jsonMember(root, "status");
    // A missing status must not pass for the success value 0, so it is caught before the number is
    // read.
    if (status.isNull()) {
        record.text = CYnErrorMgr::getErrorText(13);
        return 13;
    }
    const int s = jsonGetInt(status, 0);
    // What "info" holds depends on the row and the outcome: for the flowers it is a number on
    // success and a Base64 text on failure.
    const Json::Value& info = jsonMember(root, "info");
    switch (apiIndex) {
        case eHttpApiUserUpdate:
            if (s == 0) return 0;
            // This row's message is taken as plain text, whereas the flowers, review and notice
            // rows decode theirs from Base64.
            record.text = jsonGetWString(info);
            return 8;
        case eHttpApiGetTeacherFlowers:
            if (s != 0) {
                // Tells a failed request from a teacher with 0 flowers, for a reader who looks at
                // the value alone.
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
            // Data of another kind counts as "no notice": the reply is still a success and the
            // text stays untouched. Null data passes this test and simply gives the loop nothing
            // to walk.
            if (!data.isNull() && !data.isArray()) return 0;
            for (const Json::Value& entry : data) {
                const Json::Value& notice = jsonMember(entry, "notice");
                // Each notice overwrites the one before, so the last entry that has one wins: of
                // "a", "b" and an entry without a notice, "b" remains.
                if (!notice.isNull()) record.text = decodeBase64Text(jsonGetString(notice));
            }
            return 0;
        }
        case eHttpApiShareSubject: {
            // The failure leaves the record's text as it was; no server message is read for this
            // row.
            if (s != 0) return 8;
            const Json::Value& data = jsonMember(root, "data");
            // Stricter than the notice row: data that is neither null nor an object is a failure,
            // since no link can be taken from it.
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
    // The flag lets one caller install while others arriving at the same time wait until the
    // readers are in place. If the installation throws, the flag stays unset and the next call
    // tries again.
    std::call_once(once, [] {
        // Four rows share one parser, which needs the index to tell their layouts apart. The root
        // is taken by non-const reference and moved on because the parser frees courses as it
        // reads them; nothing may read the JSON afterwards.
        for (int index :
             {eHttpApiGetMgrLive, eHttpApiLiveList, eHttpApiGetOpenLive, eHttpApiPublicChannelList})
            plugJsonReplyReader<_YnLiveItemArray>(index, [](Json::Value& root, _YnLiveItemArray& r, int i) {
                return parseLiveListReply(std::move(root), r, i);
            });
        plugJsonReplyReader<_YnLiveMgr>(eHttpApiLiveInfo, [](const Json::Value& root, _YnLiveMgr& r, int) {
            return parseLiveInfoReply(root, r);
        });
        // As with the course lists, the parser receives the root as an rvalue and may use it up.
        for (int index : {eHttpApiNewNobleList, eHttpApiLastNobleList})
            plugJsonReplyReader<YnVipDataArrayWrap>(index, [](Json::Value& root, YnVipDataArrayWrap& r, int) {
                return parseNobleListReply(std::move(root), r);
            });
        plugJsonReplyReader<YNUserDigInfo>(
            eHttpApiTreasureDigInfo,
            [](const Json::Value& root, YNUserDigInfo& r, int) { return parseTreasureDigReply(root, r); });
        plugJsonReplyReader<YnFansMedalDataArray>(eHttpApiFetchFanMedal,
                                                  [](const Json::Value& root, YnFansMedalDataArray& r, int) {
                                                      return parseFansMedalReply(root, r);
                                                  });
        plugJsonReplyReader<YnLiveAdsDataWrap>(
            eHttpApiFrontCover,
            [](const Json::Value& root, YnLiveAdsDataWrap& r, int) { return parseFrontCoverReply(root, r); });
        plugJsonReplyReader<_YnUserRoles>(
            eHttpApiGetUserRbac,
            [](const Json::Value& root, _YnUserRoles& r, int) { return parseUserRbacReply(root, r); });
        plugJsonReplyReader<_YnUserScore>(
            eHttpApiUserExchangeGiftScore,
            [](const Json::Value& root, _YnUserScore& r, int) { return parseGiftScoreReply(root, r); });
        plugJsonReplyReader<_YnLiveChatFlowerResultMessage>(
            eHttpApiSendFlowers, [](const Json::Value& root, _YnLiveChatFlowerResultMessage& r, int) {
                return parseSendFlowersReply(root, r);
            });
        plugJsonReplyReader<YnLiveChatGiftExchange>(
            eHttpApiLiveExchange, [](const Json::Value& root, YnLiveChatGiftExchange& r, int) {
                return parseLiveExchangeReply(root, r);
            });
        plugJsonReplyReader<YnLiveVoteListMsg>(
            eHttpApiPollInstanceList,
            [](const Json::Value& root, YnLiveVoteListMsg& r, int) { return parsePollListReply(root, r); });
        plugJsonReplyReader<YnLiveVoteMsg>(
            eHttpApiPollInstanceLastPoll,
            [](const Json::Value& root, YnLiveVoteMsg& r, int) { return parseLastPollReply(root, r); });
        // Rows 2 and 21 are read with the account's and the profile's readers.
        for (int index :
             {eHttpApiSetFanMedal, eHttpApiSendTreasure, eHttpApiDigTreasure, eHttpApiGetTeacherFlowers,
              eHttpApiReview, eHttpApiLiveNotice, eHttpApiShareSubject})
            plugJsonReplyReader<_YnBase>(index, [](const Json::Value& root, _YnBase& r, int i) {
                // The index must be passed on: the record type is the same for all these rows, and
                // parseStatusReply() can tell them apart by nothing else.
                return parseStatusReply(root, r, i);
            });
        // Runs inside the same once-block, so the profile readers are also installed a single time
        // through this function.
        ynInstallProfileReplyReaders();
    });
}
