#include "YnLiveFeatures.h"

void ynInstallLiveFeatures()
{
    ynInstallLiveRewardForms();
    ynInstallLiveGiftBar();
    ynInstallLiveVotes();
    ynInstallLiveDesksAndTreasure();
    ynInstallLiveUserPanel();
}
