#include "YnLiveFeatures.h"

void ynInstallLiveGifts()
{
    // This group's creators and makers are set here.
}
