#include "YnLiveFeatures.h"

void ynInstallLiveVotes()
{
    // This group's creators and makers are set here.
}
