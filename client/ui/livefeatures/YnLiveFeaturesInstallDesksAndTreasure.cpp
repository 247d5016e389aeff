#include "YnLiveDesktopView.h"
#include "YnLiveFeatures.h"
#include "YnLiveForm.h"
#include "YnLiveFormUserList.h"
#include "YnTreasureForm.h"
#include "YnTreasurePop.h"

void ynInstallLiveDesksAndTreasure()
{
    YnLiveFormMakers& makers = CYnLiveForm::makers();
    makers.deskList = [](QWidget* parent) { return ynCreateLiveDeskList(parent); };
    makers.treasurePublishForm = [](QWidget* parent) -> QWidget* { return new CYnTreasureForm(parent); };
    makers.treasureInfoForm = [](QWidget* parent, const SharedYnBasePtr& record) -> QWidget* {
        auto* form = new CYnTreasureInfoForm(parent);
        form->setTreasureInfo(record);
        return form;
    };
    // The chest in the user panel, or in the right-hand column the window
    // keeps when there is no panel.
    CYnLiveFormUserList::treasurePopMaker() = [](QWidget* panel) -> IYnUserPanelTreasurePop* {
        return ynCreateTreasurePop(panel);
    };
    makers.treasurePop = [](QWidget* column) -> IYnTreasurePop* { return ynCreateTreasurePop(column); };
}
