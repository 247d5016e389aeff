/*
 * Fills the slot edge to edge with the in-window player and passes calls down to it: initItem
 * resets the player's room and setCameraMain goes straight through, while item modes and item
 * events are ignored.
 */
#include "YnLiveFormPlayer.h"

#include <QVBoxLayout>

#include "YnLiveFormBuiltinPlayer.h"

CYnLiveFormPlayer::CYnLiveFormPlayer(CYnLiveForm* liveForm, QWidget* parent)
    : CYnLiveFormUiItem(liveForm, parent)
{
    setObjectName("livePlayer");
    auto* box = new QVBoxLayout(this);
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    m_builtinPlayer = new CYnLiveFormBuiltinPlayer(this, nullptr);
    box->addWidget(m_builtinPlayer);
}

void CYnLiveFormPlayer::initItem()
{
    m_builtinPlayer->resetRoom();
}

void CYnLiveFormPlayer::setItemMode(int) {}

void CYnLiveFormPlayer::onItemEvent(const std::shared_ptr<_YnBase>&) {}

void CYnLiveFormPlayer::setCameraMain(bool on)
{
    m_builtinPlayer->setCameraMain(on);
}
