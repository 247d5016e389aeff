#include "YnLiveFeatures.h"
#include "YnLiveForm.h"
#include "YnLiveFormUi.h"
#include "YnLiveFormUserList.h"
#include "YnLivePopupManager.h"
#include "YnMainFormOpeners.h"
#include "YnPopupLive.h"

void ynInstallLiveUserPanel()
{
    CYnLiveForm::makers().userPanel = [](QWidget* parent, CYnLiveForm* form, YnLiveFormSeams& seams) {
        auto* panel = new CYnLiveFormUserList(form, parent);
        panel->fillSeams(seams);
        return static_cast<CYnLiveFormUiItem*>(panel);
    };
    // The room popups of the global message channel: a new record, and the
    // same record again once its picture is downloaded.
    YnMainFormOpeners openers;
    openers.showPopupLive = [](const SharedYnPopupLivePtr& popup, QWidget* liveWindow) {
        CYnLivePopupManager::instance()->showPopup(popup, liveWindow);
    };
    openers.closePopupLive = [](const SharedYnPopupLivePtr& popup) {
        CYnLivePopupManager::instance()->updatePopup(popup);
    };
    ynSetMainFormOpeners(openers);
}
