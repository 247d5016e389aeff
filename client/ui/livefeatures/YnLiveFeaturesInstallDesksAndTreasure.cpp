#include "YnLiveFeatures.h"

void ynInstallLiveDesksAndTreasure()
{
    // This group's creators and makers are set here.
}
