#pragma once
// The room's chat records that the live manager reads or makes: user lists
// (online, refresh, names, VIP rankings), users who left, a switch about one
// user (bans, hands, speech, control), a gift, and a picture with its
// placeholder (the picture record is also the upload reply's, which the
// messaging service reads too). The chat service builds the others; all of
// them are _YnBase records held by shared pointer, complete before they are
// handed on (a picture's download result and local file excepted).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "YnBase.h"
#include "YnLiveEventType.h"
#include "YnPeerRecords.h"

// The sender part of every room message the chat shows.
struct YnLiveChatBaseMessage : public _YnBase
{
    std::int32_t userId = 0;
    std::int32_t roleId = 0;
    std::wstring fanMedal;
    std::int32_t fanMedalLevel = 0;
    std::int32_t vipRank = 0;
};

// eLiveEventGift. giftType: 1 gold microphone, 2 small fireworks, 3 big
// fireworks, 4 flowers.
struct _YnLiveChatGiftMessage : public YnLiveChatBaseMessage
{
    std::int32_t giftType = -1;
    std::int32_t courseId = -1;
    std::int32_t rid = -1;
    std::int32_t number = 0;
    std::wstring sender;
    std::wstring receiver;
    std::wstring date;
};

// A list of room users, in the order received (codes 25, 26, 27, 29, 64, 65).
struct _YnLiveChatOnlineMessage : public _YnBase
{
    std::vector<SharedYnUserLivePtr> users;
};

// eLiveEventUsersOffline.
struct _YnLiveChatOfflineMessage : public _YnBase
{
    std::vector<std::int32_t> userIds;
};

// A switch about one user (codes 30 to 34, 54, 55, 56).
struct _YnLiveOneControlMessage : public _YnBase
{
    std::int32_t userId = 0;
    bool on = false;
};

// eLiveEventImageLoading: the placeholder of a picture in the chat.
struct _YnLiveChatLoadingImageMessage : public YnLiveChatBaseMessage
{
    std::wstring identity;
    std::wstring rndId;
    std::wstring name;
    std::wstring date;
};

// eLiveEventImage: the picture itself. downloadResult and originPath are
// written by the download before the record is handed on. The reply of the
// picture upload is one too, with its two addresses (thumb, origin) only.
struct _YnLiveChatImageMessage : public _YnLiveChatLoadingImageMessage
{
    std::int32_t downloadResult = 0;
    std::wstring thumb;
    std::wstring origin;
    std::wstring originPath;
};

typedef std::shared_ptr<_YnLiveChatGiftMessage> SharedYnLiveChatGiftMessagePtr;
typedef std::shared_ptr<_YnLiveChatImageMessage> SharedYnLiveChatImageMessagePtr;
typedef std::shared_ptr<_YnLiveChatLoadingImageMessage> SharedYnLiveChatLoadingImageMessagePtr;
typedef std::shared_ptr<_YnLiveChatOnlineMessage> SharedYnLiveChatOnlineMessagePtr;
typedef std::shared_ptr<_YnLiveChatOfflineMessage> SharedYnLiveChatOfflineMessagePtr;
typedef std::shared_ptr<_YnLiveOneControlMessage> SharedYnLiveOneControlMessagePtr;

// A record of type T in its initial state, stamped with the event code and
// the text (value 0).
template <class T>
std::shared_ptr<T> createLiveMessage(int type, const std::wstring& text = std::wstring())
{
    auto record = std::make_shared<T>();
    record->type = type;
    record->value = 0;
    record->text = text;
    return record;
}
