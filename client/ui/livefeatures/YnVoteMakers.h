#pragma once
// The live window's makers of this group (the barrage layer, the vote
// pages), set apart from the control bar's creators: the two headers do not
// meet in one file.
void ynInstallVoteWindowMakers();
// Makes the service's pages (votes, course downloads, the ceremony, links
// in the room's chat) trusted web pages: their host gets the session cookie
// and the page bridge, no other does. Needs the service's addresses, so it
// runs once the program knows them (entering a room).
void ynTrustServicePages();
