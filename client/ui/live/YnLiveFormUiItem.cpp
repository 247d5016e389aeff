/*
 * Gives the live window's parts their default operations, which do nothing except setItemMode: it
 * stores the process-wide mode, so an override that skips it leaves that value unchanged.
 */
#include "YnLiveFormUiItem.h"

#include "YnBase.h"

int liveItemMode = 0;

CYnLiveFormUiItem::CYnLiveFormUiItem(CYnLiveForm* liveForm, QWidget* parent)
    : CYnWidgetBase(parent), m_liveForm(liveForm)
{
}

void CYnLiveFormUiItem::initItem() {}

void CYnLiveFormUiItem::setItemMode(int mode)
{
    liveItemMode = mode;
}

void CYnLiveFormUiItem::setItemRoomKind(int) {}

void CYnLiveFormUiItem::onItemEvent(const std::shared_ptr<_YnBase>&) {}
