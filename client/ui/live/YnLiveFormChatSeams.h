#pragma once
// The chat side of the room as the live window's event entry meets it: the
// chat view and the input, behind the small interfaces the event table
// calls. The records carry the sender as the service sent it; the view
// takes it field by field.
#include "IYnLiveFormChat.h"

class CYnLiveFormChat;
class CYnLiveFormInput;

class CYnLiveFormChatSeams : public IYnLiveFormChat, public IYnLiveFormInput
{
public:
    CYnLiveFormChatSeams(CYnLiveFormChat* chat, CYnLiveFormInput* input) : m_chat(chat), m_input(input) {}

    void addChatMessage(const _YnLiveChatMessage& message) override;
    void addFlower(const YnLiveChatBaseMessage& sender, const QString& name, int count) override;
    void addGoldMic(const YnLiveChatBaseMessage& sender, const QString& name, int count) override;
    void addFirework(const YnLiveChatBaseMessage& sender, const QString& name, bool big) override;
    void addRedPacket(const YnLiveChatBaseMessage& sender, const QString& name, const QString& receiver,
                      double amount) override;
    void addLoadingImage(const _YnLiveChatLoadingImageMessage& image) override;
    void setImageError(const QString& rndId) override;
    void setImagePath(const QString& rndId, const QString& path) override;
    void addEntrance(const QString& name, bool special) override;
    void addSpeechAppliedTip() override;
    void addHandUpModeTip() override;
    void addTreasureResult(int score) override;
    void onFansMedalWorn(int medalId, int level, const QString& name) override;
    void setNoticeText(const QString& text) override;
    void setInputDisabled(bool disabled) override;
    void pictureNotSent(const QString& rndId, const QString& text) override;

private:
    CYnLiveFormChat* m_chat;
    CYnLiveFormInput* m_input;
};
