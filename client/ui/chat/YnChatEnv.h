#pragma once
// What the chat window needs of the program around it, as one table of small
// functions: who is signed in, the user's settings, the messaging manager's
// look-ups and the outside effects (opening a web page, starting the picture
// viewer, the file dialogs, flashing the task bar). The program installs the
// real ones (YnChatOpeners.h); tests put their own in. A function that is not
// installed answers with an empty value and does nothing.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>

#include "YnDbPeers.h"
#include "YnPeerRecords.h"
#include "YnUser.h"

class QWidget;

struct YnChatEnv
{
    // The signed-in user.
    std::function<int()> myUserId;
    std::function<SharedYnUserContactPtr()> myUser;
    std::function<QString()> myAvatarPath;  // local file, empty when none
    std::function<bool()> isLogin;
    // Settings of the signed-in user: 0 Enter sends, else Ctrl+Enter; the
    // screenshot hides the chat window when not 0.
    std::function<int()> sendType;
    std::function<void(int)> setSendType;
    std::function<int()> shotType;
    std::function<void(int)> setShotType;
    // The maintenance commands are served only with the debug switch on.
    std::function<bool()> isDebug;
    // Folder of the user's picture copies (pasted, chosen and received
    // pictures); the picture viewer program.
    std::function<QString()> pictureFolder;
    std::function<QString()> viewerPath;

    // The messaging manager's look-ups.
    std::function<QString(int userId)> avatarPath;                  // local avatar file of a user
    std::function<SharedYnUserContactPtr(int userId)> contact;      // a known contact, no request
    std::function<SharedYnUserContactPtr(int userId)> findContact;  // asks the service for an unknown one
    std::function<QString()> groupInfo;
    std::function<QString(int troopId)> groupMemberInfo;
    std::function<QString(int userId)> userInfo;
    // Fetches a received picture that has no file yet (byUser: the user
    // asked, so an address outside the service is fetched too); its state
    // comes back to the page as a refresh. False when it cannot be asked.
    std::function<bool(const std::shared_ptr<_YnImIoMessageImage>& picture, const SharedIYnDialogPtr& dialog,
                       bool byUser)>
        loadPicture;

    // Outside effects.
    std::function<bool(const QUrl& url)> openUrl;
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
    std::function<void(QWidget* window)> alert;
    std::function<QString(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)>
        openFileName;
    std::function<QString(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)>
        saveFileName;
    // A yes/no question (true: confirmed); a CYnAskBox by default.
    std::function<bool(QWidget* parent, const QString& question)> ask;
    // The friend-request window (mode 0: ask the contact to become a friend).
    std::function<void(int mode, const SharedYnUserContactPtr& contact, const QString& text)>
        showInviteFriend;
};

// The installed table (empty functions until something is installed).
YnChatEnv& ynChatEnv();
// Replaces the functions that are set in `env`; the others stay.
void ynSetChatEnv(const YnChatEnv& env);
// Back to nothing installed (tests).
void ynClearChatEnv();

// Calls with their fallbacks.
namespace chatenv {
int myUserId();
SharedYnUserContactPtr myUser();
QString myAvatarPath();
bool isLogin();
int sendType();
void setSendType(int type);
int shotType();
void setShotType(int type);
bool isDebug();
QString pictureFolder();
QString viewerPath();
QString avatarPath(int userId);
SharedYnUserContactPtr contact(int userId);
SharedYnUserContactPtr findContact(int userId);
QString groupInfo();
QString groupMemberInfo(int troopId);
QString userInfo(int userId);
bool loadPicture(const std::shared_ptr<_YnImIoMessageImage>& picture, const SharedIYnDialogPtr& dialog,
                 bool byUser);
// Only http and https addresses leave the program; anything else (script,
// file and other schemes, relative addresses) is refused with a log line.
bool openWebUrl(const QUrl& url);
bool startDetached(const QString& program, const QStringList& arguments);
void alert(QWidget* window);
QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
void showInviteFriend(int mode, const SharedYnUserContactPtr& contact, const QString& text);
bool ask(QWidget* parent, const QString& question);
// The user's Documents folder (created when missing): where the file
// dialogs start.
QString documentsFolder();
// A new unique local message id: the current second, or one more than the
// last id handed out when that is later, so two sends in one second keep
// apart.
unsigned nextMessageId();
// Forgets the last id (tests).
void resetMessageIds(unsigned last = 0);
}  // namespace chatenv
