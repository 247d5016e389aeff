#include "YnLiveDesktopView.h"
#include "YnLiveFeatures.h"
#include "YnLiveForm.h"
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
    makers.treasurePop = [](QWidget* column) -> IYnTreasurePop* { return ynCreateTreasurePop(column); };
}
