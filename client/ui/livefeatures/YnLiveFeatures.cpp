/*
 * Runs the five group installers one after another and does nothing else.
 */
#include "YnLiveFeatures.h"

void ynInstallLiveFeatures()
{
    ynInstallLiveGifts();
    ynInstallLiveFireworks();
    ynInstallLiveVotes();
    ynInstallLiveDesksAndTreasure();
    ynInstallLiveUserPanel();
}
