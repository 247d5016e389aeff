#include "YnControlBarParts.h"
#include "YnLiveFeatures.h"
#include "YnLiveFormRewards.h"

void ynInstallLiveGifts()
{
    // The control bar's gift bar: flowers, gold microphones, fireworks and
    // the cash reward.
    ynControlBarParts().giftBar = [](QWidget* parent, CYnLiveForm* liveForm) -> IYnLiveFormRewards* {
        return new CYnLiveFormRewards(parent, liveForm);
    };
}
