#include "YnLiveFeatures.h"

void ynInstallLiveGiftBar()
{
    // This group's creators and makers are set here.
}
