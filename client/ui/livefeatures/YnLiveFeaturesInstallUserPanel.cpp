#include "YnLiveFeatures.h"

void ynInstallLiveUserPanel()
{
    // This group's creators and makers are set here.
}
