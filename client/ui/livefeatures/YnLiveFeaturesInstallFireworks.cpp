/*
 * Sets the live window's fireworks maker; a call to it builds a new CYnFireworkLiveForm.
 */
#include "YnFireworkLiveForm.h"
#include "YnLiveFeatures.h"
#include "YnLiveForm.h"

void ynInstallLiveFireworks()
{
    CYnLiveForm::makers().fireworks = [](QWidget* parent, CYnLiveForm* form) -> CYnLiveFormUiItem* {
        return new CYnFireworkLiveForm(parent, form);
    };
}
