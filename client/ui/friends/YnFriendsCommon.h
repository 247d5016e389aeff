#pragma once
// What the friend and troop windows share: the button and title style
// templates, safe ways to show peer text, the user-id rule, the message
// length rule, and the outside effects every window reaches through one
// injectable function (the millisecond tick clock, the open-file dialog).
// UI thread only.
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QWidget;
class QPoint;
struct _YnUserContact;
class IYnChatHandle;
class IYnFriendBoxHandle;

// Style templates put in front of a window's own sheet; `name` is the push
// button's object name.
QString buttonStyleFilled(const QString& name);
QString buttonStyleOutlined(const QString& name);
QString titleLabelStyle();

// A tool-tip that shows `text` exactly as typed: peer texts never become
// markup in a tool-tip.
QString ynPlainToolTip(const QString& text);
// Sets a label to show `text` as plain text (names, remarks, signatures and
// messages of other users).
void ynSetPlainText(QLabel* label, const QString& text);
// "<display name elided to `width` px> (<id>)" in the label, as plain text,
// with the whole name and id as tool-tip.
void ynSetNameWithId(QLabel* label, const QString& name, int userId, int width);
QString ynElideRight(const QLabel* label, const QString& text, int width);

// The local file of a user's avatar picture, empty when there is none.
QString ynAvatarPath(const std::shared_ptr<_YnUserContact>& user);

// A user id as typed: surrounding blanks ignored, then decimal digits only,
// 1 to 2^31-1. False for anything else.
bool ynParseUid(const QString& text, int* uid);

// Cuts `text` to at most `max` UTF-16 units by removing what ends at the
// cursor (what was just typed or pasted), never splitting a surrogate pair.
// Returns the new cursor position; `text` is changed in place.
int ynCutToLength(QString& text, int cursor, int max);

// The milliseconds of a monotonic clock (double clicks of the student
// picker). Tests install their own; an empty function restores the default.
void ynSetFriendsTickClock(const std::function<quint64()>& clock);
quint64 ynFriendsTick();

// The open-file dialog of the logo choice: (caption, start folder, filter)
// -> the chosen path, empty when cancelled. Tests install their own.
void ynSetFriendsFileDialog(
    const std::function<QString(const QString&, const QString&, const QString&)>& dialog);
QString ynFriendsOpenFile(const QString& caption, const QString& folder, const QString& filter);
// The user's Pictures folder, or the home folder when there is none.
QString ynPicturesFolder();

// The presenters, looked up at the moment of each action; null when missing
// (with one log line naming the action).
IYnChatHandle* ynChatHandle(const char* action);
IYnFriendBoxHandle* ynFriendBoxHandle(const char* action);
// The signed-in user's id.
int ynMyUserId();

// A balloon (CYnBalloonTip::showTip) whose text is shown as plain text: the
// services' messages and peer texts never become markup.
QWidget* ynShowPlainTip(const QPoint& pos, const QString& text, int iconType, int direction);
