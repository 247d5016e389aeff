#pragma once
// The live window's makers of this group (the barrage layer, the vote
// pages), set apart from the control bar's creators: the two headers do not
// meet in one file.
void ynInstallVoteWindowMakers();
