#pragma once
// The live window's makers of this group (the barrage layer, the vote
// pages), set apart from the control bar's creators: the two headers do not
// meet in one file.
void ynInstallVoteWindowMakers();
// Makes the service's vote pages trusted web pages (host and session) when
// the program did not say so already.
void ynTrustVotePages();
