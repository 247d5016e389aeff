#pragma once
// What the live window's event entry asks of the chat side of the room:
// the chat view, the chat input, the room-notice editor and the quick-reply
// editor. One small interface each, with the chat records as they arrive.
#include <QString>

#include "YnBase.h"
#include "YnLiveChatMessages.h"

class IYnLiveFormChat
{
public:
    virtual ~IYnLiveFormChat() = default;

    virtual void addChatMessage(const _YnLiveChatMessage& message) = 0;
    virtual void addFlower(const YnLiveChatBaseMessage& sender, const QString& name, int count) = 0;
    virtual void addGoldMic(const YnLiveChatBaseMessage& sender, const QString& name, int count) = 0;
    virtual void addFirework(const YnLiveChatBaseMessage& sender, const QString& name, bool big) = 0;
    virtual void addRedPacket(const YnLiveChatBaseMessage& sender, const QString& name,
                              const QString& receiver, double amount) = 0;
    virtual void addLoadingImage(const _YnLiveChatLoadingImageMessage& image) = 0;
    virtual void setImageError(const QString& rndId) = 0;
    virtual void setImagePath(const QString& rndId, const QString& path) = 0;
    virtual void addEntrance(const QString& name, bool special) = 0;
    virtual void addSpeechAppliedTip() = 0;
    virtual void addHandUpModeTip() = 0;
    virtual void addTreasureResult(int score) = 0;
    virtual void onFansMedalWorn(int medalId, int level, const QString& name) = 0;
    virtual void setNoticeText(const QString& text) = 0;
};

class IYnLiveFormInput
{
public:
    virtual ~IYnLiveFormInput() = default;

    virtual void setInputDisabled(bool disabled) = 0;
    // An own picture that did not go (its upload refused or failed), with
    // what to tell the user.
    virtual void pictureNotSent(const QString& rndId, const QString& text) = 0;
};

// The room-notice editor of the title bar.
class IYnLiveFormNotice
{
public:
    virtual ~IYnLiveFormNotice() = default;

    virtual bool isEditorVisible() = 0;
    virtual void setSaveResult(bool success) = 0;
};

// The quick-reply editor.
class IYnCustomReplyView
{
public:
    virtual ~IYnCustomReplyView() = default;

    // YnLiveCustomReplyOpt.
    virtual void applyReplyOpt(const SharedYnBasePtr& record) = 0;
};
