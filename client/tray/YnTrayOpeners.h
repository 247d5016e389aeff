#pragma once
// The windows the tray opens but does not own: the settings and verification
// windows of the login side, the chat window and the friend windows. Each is
// reached through one opener, installed by whoever builds that window; an
// opener that is missing writes one log line and opens nothing.
#include <QString>
#include <functional>

struct YnTrayOpeners
{
    std::function<void()> showSettingForm;
    std::function<void()> showVerifyForm;
    std::function<void()> closeVerifyForm;
    std::function<void()> showChatForm;
    std::function<void()> showFriendBox;
    std::function<void(const QString& name)> showInviteFriendFail;
    std::function<void(int userId, int secondId, const QString& name)> showInviteFriendSuccess;
};

// Replaces the openers that are set in `openers`; the others stay.
void ynSetTrayOpeners(const YnTrayOpeners& openers);
// Clears every opener (tests).
void ynClearTrayOpeners();

// A modal message with one button; the text is shown as plain text.
void ynTellUser(const QString& tip, const QString& text);

void ynOpenSettingForm();
void ynOpenVerifyForm();
void ynCloseVerifyForm();
void ynOpenChatForm();
void ynOpenFriendBox();
void ynOpenInviteFriendFail(const QString& name);
void ynOpenInviteFriendSuccess(int userId, int secondId, const QString& name);
