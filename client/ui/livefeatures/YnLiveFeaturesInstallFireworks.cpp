#include "YnLiveFeatures.h"

void ynInstallLiveFireworks()
{
    // This group's creators and makers are set here.
}
