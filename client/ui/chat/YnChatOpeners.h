#pragma once
// Joins the chat window to the program: the table of YnChatEnv.h filled from
// the live main object, the configuration and the messaging manager, and the
// tray's chat opener. Called once at start-up, on the UI thread.
void ynInstallChatOpeners();
