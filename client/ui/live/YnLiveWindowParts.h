#pragma once
// Installs the live window's own parts that the control bar and the window
// make through creators (the download popup, the ads label). Called once at
// start-up, before the live window is first opened.
void ynInstallLiveWindowParts();
