#include "YnLiveFeatures.h"

void ynInstallLiveRewardForms()
{
    // This group's creators and makers are set here.
}
