#include "YnLiveFeatures.h"
#include "YnLiveForm.h"
#include "YnLiveFormUi.h"
#include "YnLiveFormUserList.h"

void ynInstallLiveUserPanel()
{
    CYnLiveForm::makers().userPanel = [](QWidget* parent, CYnLiveForm* form, YnLiveFormSeams& seams) {
        auto* panel = new CYnLiveFormUserList(form, parent);
        panel->fillSeams(seams);
        return static_cast<CYnLiveFormUiItem*>(panel);
    };
}
