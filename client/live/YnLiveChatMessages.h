#pragma once
// The records of the room's chat: what the chat shows (texts, flowers,
// rewards; the pictures are with the records the messaging service shares),
// the results of the chat's own
// requests (a picture that could not be uploaded, a reward's payment code,
// the teacher's reward total, the quick replies) and the reading of an HTTP
// result as the record a reply handler expects.
//
// Like every live record they are complete before they are handed on; the
// one exception is a picture, whose download result and local file are
// written before the live manager sees it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "YnBase.h"
#include "YnDbReplyImpl.h"
#include "YnHttpResult.h"
#include "YnLiveChatRecords.h"
#include "YnLiveEventType.h"

// eLiveEventChatMessage.
struct _YnLiveChatMessage : public YnLiveChatBaseMessage
{
    std::wstring name;
    std::wstring date;  // "%H:%M" of the sending time
    std::wstring message;
    std::wstring identity;
};

// eLiveEventFlower.
struct _YnLiveChatFlowerMessage : public YnLiveChatBaseMessage
{
    std::int32_t score = 0;
    std::wstring date;
    std::wstring name;
    std::wstring targetUsername;
};

// eLiveEventReward (shown in the chat) and eLiveEventRewardPaid (one's own
// payment confirmed).
struct _YnLiveChatRewardMessage : public YnLiveChatBaseMessage
{
    std::int32_t courseId = 0;
    std::int32_t rid = 0;
    double amount = 0;
    std::wstring sender;
    std::wstring receiver;
};

// eLiveEventImageSendFailed: the upload of a picture to send failed.
struct _YnLiveChatImageResultMessage : public _YnBase
{
    std::int32_t resultCode = 0;
    std::wstring rndId;
};

// eLiveEventRewardQRCode: the payment code of a cash reward. payKind 0
// AliPay (qrCode is the decoded reply text), 1 WeChat (qrCode is the local
// file of the code picture).
struct _YnLiveChatRewardImage : public _YnBase
{
    std::int32_t payKind = 0;
    std::int32_t resultCode = 0;
    std::wstring random;
    std::wstring qrCode;
};

// eLiveEventRewardInfo: the teacher's reward total.
struct _YnLiveChatRewardInfoMessage : public _YnBase
{
    std::int32_t userId = 0;
    double reward = 0;
};

// eLiveEventCustomReply: action 1 add, 2 delete, 3 load all, 4 update.
struct YnLiveCustomReplyOpt : public _YnBase
{
    std::int32_t action = 0;
    std::vector<SharedYnLiveCustomReplyItemPtr> items;
};

typedef std::shared_ptr<_YnLiveChatMessage> SharedYnLiveChatMessagePtr;

// The record of type T that an HTTP result carries, shared; without one (or
// with one of another type) a new T in its initial state with code -1 and
// the text "请求失败".
template <class T>
std::shared_ptr<T> castHttpResult(const std::shared_ptr<_YnHttpResult>& result)
{
    if (result)
        if (auto typed = std::dynamic_pointer_cast<T>(result->data)) return typed;
    auto fresh = std::make_shared<T>();
    fresh->code = -1;
    fresh->text = L"请求失败";
    return fresh;
}
