/*
 * Forwards each call from the event side straight to the chat view or the input, unpacking the
 * records into separate arguments and converting their wide strings to QString on the way. It
 * keeps no state beyond the two pointers, which it neither checks nor deletes, so both objects
 * must exist whenever a call arrives.
 */
#include "YnLiveFormChatSeams.h"

#include "YnLiveFormChat.h"
#include "YnLiveFormInput.h"

namespace {

QString q(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

}  // namespace

// The medal picture goes by the medal's level: the records carry no medal id.
void CYnLiveFormChatSeams::addChatMessage(const _YnLiveChatMessage& m)
{
    m_chat->addChatMessage(m.userId, m.roleId, q(m.name), m.fanMedalLevel, m.fanMedalLevel, q(m.fanMedal),
                           q(m.date), q(m.message));
}

// The displayed name comes from the caller, not from the sender record. The view takes a single
// medal number here, and the level fills it: level 5 arrives as medalId 5.
void CYnLiveFormChatSeams::addFlower(const YnLiveChatBaseMessage& s, const QString& name, int count)
{
    m_chat->addFlower(s.userId, s.roleId, name, s.fanMedalLevel, q(s.fanMedal), count);
}

void CYnLiveFormChatSeams::addGoldMic(const YnLiveChatBaseMessage& s, const QString& name, int count)
{
    m_chat->addGoldMic(s.userId, s.roleId, name, s.fanMedalLevel, q(s.fanMedal), count);
}

void CYnLiveFormChatSeams::addFirework(const YnLiveChatBaseMessage& s, const QString& name, bool big)
{
    m_chat->addFirework(s.userId, s.roleId, name, s.fanMedalLevel, q(s.fanMedal), big);
}

void CYnLiveFormChatSeams::addRedPacket(const YnLiveChatBaseMessage& s, const QString& name,
                                        const QString& receiver, double amount)
{
    m_chat->addRedPacket(s.userId, s.roleId, name, s.fanMedalLevel, q(s.fanMedal), receiver, amount);
}

void CYnLiveFormChatSeams::addLoadingImage(const _YnLiveChatLoadingImageMessage& m)
{
    // rndId is the key that ties the later setImagePath or setImageError call to this placeholder,
    // so it has to be passed on unchanged.
    m_chat->addLoadingImage(m.userId, m.roleId, q(m.name), m.fanMedalLevel, m.fanMedalLevel, q(m.fanMedal),
                            q(m.date), q(m.rndId));
}

void CYnLiveFormChatSeams::setImageError(const QString& rndId)
{
    m_chat->setImageError(rndId);
}

void CYnLiveFormChatSeams::setImagePath(const QString& rndId, const QString& path)
{
    m_chat->setImagePath(rndId, path);
}

void CYnLiveFormChatSeams::addEntrance(const QString& name, bool special)
{
    m_chat->addEntrance(name, special);
}

void CYnLiveFormChatSeams::addSpeechAppliedTip()
{
    m_chat->addSpeechAppliedTip();
}

void CYnLiveFormChatSeams::addHandUpModeTip()
{
    m_chat->addHandUpModeTip();
}

void CYnLiveFormChatSeams::addTreasureResult(int score)
{
    m_chat->addTreasureResult(score);
}

void CYnLiveFormChatSeams::onFansMedalWorn(int medalId, int level, const QString& name)
{
    // Here the id and the level arrive separately and stay so, unlike in the record-based calls
    // above.
    m_chat->onFansMedalWorn(medalId, level, name);
}

void CYnLiveFormChatSeams::setNoticeText(const QString& text)
{
    m_chat->setNoticeText(text);
}

void CYnLiveFormChatSeams::setInputDisabled(bool disabled)
{
    // From here on the calls go to the input, not to the chat view.
    m_input->setInputDisabled(disabled);
}

void CYnLiveFormChatSeams::pictureNotSent(const QString& rndId, const QString& text)
{
    m_input->onPictureNotSent(rndId, text);
}
