#pragma once
// Installs the room's feature windows into the live window: the control
// bar's gift bar and vote parts, the window's makers (barrage, user panel,
// desks, fireworks, treasure and vote windows). Called once at start-up,
// before the live window is first opened; each group installs its own.
void ynInstallLiveFeatures();

void ynInstallLiveGifts();
void ynInstallLiveFireworks();
void ynInstallLiveVotes();
void ynInstallLiveDesksAndTreasure();
void ynInstallLiveUserPanel();
