#include "YnLiveRewardBase.h"

#include <YnLog.h>

#include "YnHandles.h"
#include "YnLiveForm.h"

CYnLiveRewardBase::CYnLiveRewardBase(QWidget* parent) : CYnPopupBase(parent, true, false) {}

void CYnLiveRewardBase::resetState() {}

void CYnLiveRewardBase::dismiss()
{
    resetState();
    hide();
}

void CYnLiveRewardBase::popupAt(const QPoint& p)
{
    move(p);
    showWindow();
    activateWindow();
    requestScore();
}

void CYnLiveRewardBase::requestScore()
{
    IYnLiveHandle* handle = liveHandle();
    if (!handle) {
        YNLOG_WARN("ui\\livefeatures\\YnLiveReward") << "no live window to ask for the gift score";
        return;
    }
    // The answer arrives as the user-score event; the gift bar hands it on.
    handle->getUserScore([](const SharedYnBasePtr&) {});
}

IYnLiveHandle* CYnLiveRewardBase::liveHandle()
{
    auto* form = qobject_cast<CYnLiveForm*>(CYnLiveForm::liveWidget());
    return form ? form->liveHandle() : nullptr;
}
