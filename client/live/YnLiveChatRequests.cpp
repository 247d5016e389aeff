// The chat client's HTTP requests for the open room: cash rewards, gift
// exchange, flowers, the room notice, ratings, votes, the user's score, the
// ads and the teacher's avatar. Every value is percent-encoded
// (ynHttpParams); every reply runs on an HTTP worker and leaves through
// postNotify, or not at all once the object is gone.
#include <YnLog.h>
#include <mycpp/myGlobal.h>
#include <mycpp/myString.h>

#include <ctime>

#include "YnCurrentUser.h"
#include "YnHttpMgr.h"
#include "YnHttpParams.h"
#include "YnImgMgr.h"
#include "YnLiveApiRecords.h"
#include "YnLiveChatImpl.h"
#include "YnLiveSioFields.h"
#include "YnLiveSiteKey.h"

namespace {

const char* const kLogFile = "live\\YnLiveChatImpl";

// Sends a request whose reply goes to `reply` on the worker while the chat
// object lives. A request that could not be queued gets its reply at once
// with code 1 and no record, so that every request is answered once.
template <class F>
void requestFor(const std::weak_ptr<void>&, int apiIndex, const std::wstring& params, F reply)
{
    // The check for a closed room lies in the callers' replies (withLife), not here: the reply
    // itself runs in any case, which getUserScore relies on. It sits behind a shared pointer
    // because it is moved in once and then needed by both the HTTP callback and the failure branch
    // below.
    auto shared = std::make_shared<F>(std::move(reply));
    const int sent = CYnHttpMgr::instance().request(
        apiIndex, params.c_str(), 0, false, true,
        [shared](const std::shared_ptr<_YnHttpResult>& result) { (*shared)(result); });
    // A refused request is answered in the caller's own thread, before requestFor returns, and
    // with a null result->data. Replies must therefore test the record, and a caller must not hold
    // a lock that its reply needs.
    if (sent != 0) {
        auto failed = std::make_shared<_YnHttpResult>();
        failed->apiIndex = apiIndex;
        failed->code = sent;
        (*shared)(failed);
    }
}

// Reads a null result as failure 12, so that callers can test for 0 without looking at the
// pointer. A code of 0 still does not say that a record came.
int resultCode(const std::shared_ptr<_YnHttpResult>& result)
{
    return result ? result->code : 12;
}

}  // namespace

// Asks for two payment codes at once and does not wait for them. True means that both requests
// were handed over, not that a code exists: the replies come separately, in no fixed order, as
// eLiveEventRewardQRCode records told apart by payKind. False means that nothing was sent and no
// event will follow.
bool CYnLiveChatImpl::sendReward(const std::wstring& text, double amount)
{
    YNLOG_NOTICE(kLogFile) << "sendReward";
    SharedYnLiveMgrPtr info = roomInfo();
    if (!info || !info->rewardEnable) {
        YNLOG_WARN(kLogFile) << "sendReward: the room takes no rewards (or its information has not come)";
        return false;
    }
    const int teacher = m_livingTeacherId.load();
    const int course = courseId();
    const bool open = isOpenClass();
    // These ids go to the service only. The `random` member of the posted record carries the
    // caller's text instead.
    const std::wstring randomWeChat = mycpp::myGlobal::getGuid(false);
    const std::wstring randomAli = mycpp::myGlobal::getGuid(false);
    // %.2f fixes two decimals, so an amount of 5 goes out as 5.00. An open class adds source=2, as
    // in the flower and notice requests.
    const std::wstring weChat =
        open
            ? ynHttpParams(L"payment_platform=20&user_id=%d&amount=%.2f&live_course_id=%d&source=2&random=%s",
                           teacher, amount, course, randomWeChat)
            : ynHttpParams(L"payment_platform=20&user_id=%d&amount=%.2f&live_course_id=%d&random=%s", teacher,
                           amount, course, randomWeChat);
    const std::wstring ali =
        open ? ynHttpParams(L"user_id=%d&amount=%.2f&live_course_id=%d&source=2&random=%s", teacher, amount,
                            course, randomAli)
             : ynHttpParams(L"user_id=%d&amount=%.2f&live_course_id=%d&random=%s", teacher, amount, course,
                            randomAli);
    const std::weak_ptr<Life> life = m_life;
    // The rows refer to the two strings above, which holds because the loop ends before they go
    // out of scope. The reply may run later, so it takes `kind` by value and must not capture
    // `row`.
    const struct
    {
        int api;
        int kind;
        const std::wstring& params;
    } rows[] = {{eHttpApiRewardQrcode, 1, weChat}, {eHttpApiRewardAlipayQrcode, 0, ali}};
    for (const auto& row : rows) {
        const int kind = row.kind;
        requestFor(life, row.api, row.params,
                   [life, kind, text](const std::shared_ptr<_YnHttpResult>& result) {
                       withLife(life, [&](CYnLiveChatImpl& c) {
                           auto image = std::make_shared<_YnLiveChatRewardImage>();
                           image->type = eLiveEventRewardQRCode;
                           image->payKind = kind;
                           // Failures are posted too, so a listener can stop waiting for that way
                           // of paying. It has to test qrCode as well: a reply with code 0 but no
                           // data leaves it unfilled.
                           image->resultCode = resultCode(result);
                           image->random = text;
                           if (image->resultCode == 0 && result && result->data) {
                               // Kind 1 delivers its text ready for use; kind 0 delivers it in
                               // Base64.
                               if (kind == 1) {
                                   image->qrCode = result->data->text;
                               } else {
                                   const std::string decoded =
                                       base64Decode(mycpp::myString::WideToUTF8(result->data->text));
                                   image->qrCode = mycpp::myString::toString(decoded);
                               }
                           }
                           c.postNotify(image);
                       });
                   });
    }
    return true;
}

void CYnLiveChatImpl::SendGiftExchange(int count, int giftType)
{
    YNLOG_NOTICE(kLogFile) << "SendGiftExchange "
                           << " nCount  " << count << " giftType " << giftType;
    const bool open = isOpenClass();
    // m_item is read without a test, so a room item must be set before this is called.
    const std::wstring params =
        ynHttpParams(L"course_id=%d&public=%d&more=score&number=%d&type=%d",
                     open ? m_item->realId : m_item->liveId, open ? 1 : 0, count, giftType);
    const std::weak_ptr<Life> life = m_life;
    requestFor(life, eHttpApiLiveExchange, params,
               [life, giftType](const std::shared_ptr<_YnHttpResult>& result) {
                   withLife(life, [&](CYnLiveChatImpl& c) {
                       auto exchange = castHttpResult<YnLiveChatGiftExchange>(result);
                       exchange->type = eLiveEventGiftResult;
                       // Copied from the request, so a listener knows which gift the result is
                       // about whatever the reply holds.
                       exchange->giftType = giftType;
                       c.postNotify(exchange);
                   });
               });
}

void CYnLiveChatImpl::sendFlowers()
{
    const std::wstring params =
        isOpenClass() ? ynHttpParams(L"id=%d&source=2", courseId()) : ynHttpParams(L"id=%d", courseId());
    const std::weak_ptr<Life> life = m_life;
    requestFor(life, eHttpApiSendFlowers, params, [life](const std::shared_ptr<_YnHttpResult>& result) {
        withLife(life, [&](CYnLiveChatImpl& c) {
            // The event is emitted only after the service has accepted the flower, so a refused
            // one is not announced. Success posts no record from here; a failure posts
            // eLiveEventFlowerResult if the reply has a record, and nothing otherwise.
            if (resultCode(result) == 0) {
                c.emit("send flower");
                return;
            }
            if (result && result->data) {
                result->data->type = eLiveEventFlowerResult;
                c.postNotify(result->data);
            }
        });
    });
}

void CYnLiveChatImpl::sendReview()
{
    YNLOG_NOTICE(kLogFile) << "sendReview";
    emit("review");
    // The event goes out for both kinds of course, the beacon only outside open classes. The
    // rating with its score is sent by postReview.
    if (isOpenClass()) return;
    sendBeacon("cm");
}

void CYnLiveChatImpl::sendLiveNotice(const std::wstring& notice)
{
    // type=1 stores a notice, while requestRoomNotice sends type=0 to read it. Both answer with
    // eLiveEventRoomNotice, so the type does not tell a saved notice from a fetched one.
    const std::wstring params = isOpenClass()
                                    ? ynHttpParams(L"id=%d&type=1&source=2&notice=%s", courseId(), notice)
                                    : ynHttpParams(L"id=%d&type=1&notice=%s", courseId(), notice);
    const std::weak_ptr<Life> life = m_life;
    requestFor(
        life, eHttpApiLiveNotice, params, [life, notice](const std::shared_ptr<_YnHttpResult>& result) {
            withLife(life, [&](CYnLiveChatImpl& c) {
                // Without a record the failure number is the reply's code, or 13 when that is 0,
                // since 0 would read as success: 12 stays 12, 0 becomes 13.
                const int code = resultCode(result);
                SharedYnBasePtr record = result ? result->data : nullptr;
                if (!record) {
                    // The editor waits for an answer: a reply without a record
                    // still gets one, as a failure.
                    record =
                        std::make_shared<_YnBase>(eLiveEventRoomNotice, code != 0 ? code : 13, L"请求失败");
                    c.postNotify(record);
                    return;
                }
                record->type = eLiveEventRoomNotice;
                record->value = code;
                // The notice just sent becomes the record's text, so listeners can show it without
                // another request.
                if (code == 0) record->text = notice;
                c.postNotify(record);
            });
        });
}

void CYnLiveChatImpl::requestRoomNotice()
{
    const std::wstring params = isOpenClass() ? ynHttpParams(L"id=%d&type=0&source=2", courseId())
                                              : ynHttpParams(L"id=%d&type=0", courseId());
    const std::weak_ptr<Life> life = m_life;
    requestFor(life, eHttpApiLiveNotice, params, [life](const std::shared_ptr<_YnHttpResult>& result) {
        withLife(life, [&](CYnLiveChatImpl& c) {
            // A reply without a record is dropped, unlike in sendLiveNotice. One with a record is
            // posted even if it failed, so the value must be checked before its text is taken for
            // a notice.
            if (!result || !result->data) return;
            result->data->type = eLiveEventRoomNotice;
            result->data->value = result->code;
            c.postNotify(result->data);
        });
    });
}

void CYnLiveChatImpl::postReview(int teacherUid, int score, const std::wstring& review)
{
    const std::wstring params =
        ynHttpParams(L"id=%d&form_uid=%d&teacher_uid=%d&score=%d&source=%d&review=%s", courseId(),
                     CYnCurrentUser::instance().userId(), teacherUid, score, isOpenClass() ? 2 : 1, review);
    const std::weak_ptr<Life> life = m_life;
    // The event type is settled from the score before sending: 5 gives eLiveEventMarkResult, 4 or
    // any other value gives eLiveEventMarkResultSilent. The score is not range-checked here.
    const int type = score == 5 ? eLiveEventMarkResult : eLiveEventMarkResultSilent;
    requestFor(life, eHttpApiReview, params, [life, type](const std::shared_ptr<_YnHttpResult>& result) {
        withLife(life, [&](CYnLiveChatImpl& c) {
            const int code = resultCode(result);
            SharedYnBasePtr record = result ? result->data : nullptr;
            if (!record) {
                c.postNotify(std::make_shared<_YnBase>(type, code != 0 ? code : 13, L"请求失败"));
                return;
            }
            record->type = type;
            record->value = code;
            c.postNotify(record);
        });
    });
}

void CYnLiveChatImpl::requestVoteList()
{
    YNLOG_NOTICE(kLogFile) << "requestVoteList";
    const std::weak_ptr<Life> life = m_life;
    requestFor(life, eHttpApiPollInstanceList, ynHttpParams(L"res_id=%d", courseId()),
               [life](const std::shared_ptr<_YnHttpResult>& result) {
                   withLife(life, [&](CYnLiveChatImpl& c) {
                       // Holding a list here is not taken as proof that the service sent one; the
                       // cast of result->data below decides. A code of 5 stays 5, while a null
                       // result, or code 0 without a list, becomes 12.
                       auto list = castHttpResult<YnLiveVoteListMsg>(result);
                       list->type = eLiveEventVoteList;
                       // The window reads code 0 as a list that came; a list
                       // that did not come is no empty list, and the popup
                       // must not read "no vote" for it.
                       if (result && result->code == 0 &&
                           std::dynamic_pointer_cast<YnLiveVoteListMsg>(result->data)) {
                           list->code = 0;
                       } else {
                           list->code = result && result->code != 0 ? result->code : 12;
                           if (list->text.empty()) list->text = L"请求失败";
                       }
                       c.postNotify(list);
                   });
               });
}

void CYnLiveChatImpl::requestLatestVote()
{
    YNLOG_NOTICE(kLogFile) << "requestLatestVote";
    const std::weak_ptr<Life> life = m_life;
    requestFor(life, eHttpApiPollInstanceLastPoll, ynHttpParams(L"res_id=%d", courseId()),
               [life](const std::shared_ptr<_YnHttpResult>& result) {
                   withLife(life, [&](CYnLiveChatImpl& c) {
                       auto vote = castHttpResult<YnLiveVoteMsg>(result);
                       vote->type = eLiveEventVote;
                       // Only a poll marked as running, with a nonzero id, is posted. Otherwise
                       // there is no event at all, so a caller must not wait for one.
                       if (vote->isOnPoll && vote->pollId != 0) c.postNotify(vote);
                   });
               });
}

// Answers twice with the same record object: as an event while the room lives, then through
// `callback`, which may be empty. The callback runs on the HTTP worker, or inside this call if the
// request could not be queued, so it must not count on a particular thread.
void CYnLiveChatImpl::getUserScore(const ReplyCallback& callback)
{
    YNLOG_NOTICE(kLogFile) << "getUserScore";
    const std::wstring params = ynHttpParams(L"is_gkk=%d&type=1&uid=%d", m_item->isVip() ? 1 : 0,
                                             CYnCurrentUser::instance().userId());
    const std::weak_ptr<Life> life = m_life;
    requestFor(life, eHttpApiUserExchangeGiftScore, params,
               [life, callback](const std::shared_ptr<_YnHttpResult>& result) {
                   SharedYnBasePtr record = result ? result->data : nullptr;
                   if (!std::dynamic_pointer_cast<_YnUserScore>(record))
                       record = std::make_shared<_YnUserScore>();
                   record->type = eLiveEventUserScore;
                   // A code the record already carries wins. With HTTP code 7, a record code of 0
                   // becomes 7 and one of 3 stays 3.
                   if (result && result->code != 0 && record->code == 0) record->code = result->code;
                   withLife(life, [&](CYnLiveChatImpl& c) { c.postNotify(record); });
                   // The asker hears once, whether the room is still open or not.
                   if (callback) callback(record);
               });
}

void CYnLiveChatImpl::requestLiveAds()
{
    YNLOG_NOTICE(kLogFile) << "requestLiveAds";
    const std::weak_ptr<Life> life = m_life;
    requestFor(life, eHttpApiFrontCover, ynHttpParams(L"&tag=%ls", std::wstring(L"rec_mall_ad")),
               [life](const std::shared_ptr<_YnHttpResult>& result) {
                   withLife(life, [&](CYnLiveChatImpl& c) {
                       const int code = resultCode(result);
                       auto wrap =
                           result ? std::dynamic_pointer_cast<YnLiveAdsDataWrap>(result->data) : nullptr;
                       // A reply without an ad list counts as a failure even with code 0, and then
                       // gets code -1.
                       if (code != 0 || !wrap) {
                           std::wstring text = result && result->data ? result->data->text : std::wstring();
                           if (text.empty()) text = L"请求失败";
                           auto failed = std::make_shared<_YnBase>(eLiveEventAds, 0, text);
                           failed->code = code != 0 ? code : -1;
                           c.postNotify(failed);
                           return;
                       }
                       wrap->type = eLiveEventAds;
                       wrap->code = 0;
                       // The list itself causes no event: the wrap is posted after each picture
                       // that arrives. Three ads of which one fails to download give two events,
                       // and an empty list gives none. They all carry the same wrap object, so a
                       // later event also holds the local paths stored before it.
                       for (const auto& ad : wrap->items) {
                           if (!ad) continue;
                           CYnImgMgr::instance().download(
                               ad->imageUrl, std::wstring(),
                               [life, wrap, ad](int status, const std::shared_ptr<_YnImg>& image) {
                                   withLife(life, [&](CYnLiveChatImpl& chat) {
                                       if (status != 0 || !image) {
                                           YNLOG_WARN(kLogFile)
                                               << "ads download pic "
                                               << mycpp::myString::WideToUTF8(ad->title) << "  fail!!";
                                           return;
                                       }
                                       // The ad's local picture travels as its text.
                                       ad->text = image->localPath;
                                       chat.postNotify(wrap);
                                   });
                               });
                       }
                   });
               });
}

// Tries the room's data, the image cache and a download, in that order. Value 2 says that there is
// no avatar address, a cached picture gives 0 with its local path, and a download passes on its
// own status. Without room information nothing is posted, so call this after it has arrived.
void CYnLiveChatImpl::requestTeacherAvatar()
{
    SharedYnLiveMgrPtr info = roomInfo();
    if (!info) return;
    if (info->teacherAvatar.empty()) {
        postPlain(eLiveEventTeacherAvatar, 2);
        return;
    }
    std::shared_ptr<_YnImg> cached = CYnImgMgr::instance().findImage(info->teacherId, CYnImgMgr::eImgUser);
    // The cache is searched by teacher id, so a hit may be an older picture; only an equal address
    // shows that it is the current one.
    if (cached && cached->url == info->teacherAvatar) {
        postPlain(eLiveEventTeacherAvatar, 0, cached->localPath);
        return;
    }
    const std::weak_ptr<Life> life = m_life;
    CYnImgMgr::instance().getImage(info->teacherAvatar, info->teacherId, CYnImgMgr::eImgUser, std::wstring(),
                                   [life](int status, const std::shared_ptr<_YnImg>& image) {
                                       withLife(life, [&](CYnLiveChatImpl& c) {
                                           c.postPlain(eLiveEventTeacherAvatar, status,
                                                       image ? image->localPath : std::wstring());
                                       });
                                   });
}
