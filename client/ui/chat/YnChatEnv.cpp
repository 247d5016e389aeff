/*
 * Holds one process-wide table of functions and looks it up afresh on every chatenv call, so a
 * newly installed function serves the very next one. Where an entry is empty, the wrapper answers
 * with an empty value, logs the gap, or falls back on Qt or the program's own question box. The
 * table has no lock, so installing must not overlap with calls from other threads. Message ids
 * come from a separate atomic counter that clearing the table leaves alone.
 */
#include "YnChatEnv.h"

#include <YnLog.h>

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QStandardPaths>
#include <atomic>
#include <string>

#include "YnAskBox.h"
#include "YnMissing.h"

namespace {

const char* const kLogFile = "ui\\chat\\YnChatEnv";

YnChatEnv& table()
{
    static YnChatEnv env;
    return env;
}

// One line per missing function and process, not one per click.
void reportMissing(const char* name)
{
    ynLogMissingOnce(kLogFile, name);
}

std::atomic<unsigned> g_lastMessageId{0};

}  // namespace

YnChatEnv& ynChatEnv()
{
    // The reference is to the live table: a field written through it takes effect at once and,
    // unlike in ynSetChatEnv, can also be emptied.
    return table();
}

void ynSetChatEnv(const YnChatEnv& e)
{
    YnChatEnv& t = table();
// Copies a field only when it holds a function, so several installers can each bring a part: a
// table with just ask set leaves openUrl as it was. A new field of YnChatEnv needs its own line
// below, or installing it has no effect.
#define YN_TAKE(f) \
    if (e.f) t.f = e.f
    YN_TAKE(myUserId);
    YN_TAKE(myUser);
    YN_TAKE(myAvatarPath);
    YN_TAKE(isLogin);
    YN_TAKE(sendType);
    YN_TAKE(setSendType);
    YN_TAKE(shotType);
    YN_TAKE(setShotType);
    YN_TAKE(isDebug);
    YN_TAKE(pictureFolder);
    YN_TAKE(viewerPath);
    YN_TAKE(avatarPath);
    YN_TAKE(contact);
    YN_TAKE(findContact);
    YN_TAKE(groupInfo);
    YN_TAKE(groupMemberInfo);
    YN_TAKE(userInfo);
    YN_TAKE(loadPicture);
    YN_TAKE(openUrl);
    YN_TAKE(startDetached);
    YN_TAKE(alert);
    YN_TAKE(openFileName);
    YN_TAKE(saveFileName);
    YN_TAKE(ask);
    YN_TAKE(showInviteFriend);
#undef YN_TAKE
}

void ynClearChatEnv()
{
    // Assigns into the same object, so references handed out by ynChatEnv stay valid.
    table() = YnChatEnv();
}

namespace chatenv {

int myUserId()
{
    // Calling an empty std::function throws std::bad_function_call, hence the test before the call
    // here and in the wrappers below.
    return table().myUserId ? table().myUserId() : 0;
}

SharedYnUserContactPtr myUser()
{
    return table().myUser ? table().myUser() : SharedYnUserContactPtr();
}

QString myAvatarPath()
{
    return table().myAvatarPath ? table().myAvatarPath() : QString();
}

bool isLogin()
{
    return table().isLogin ? table().isLogin() : false;
}

int sendType()
{
    return table().sendType ? table().sendType() : 0;
}

void setSendType(int type)
{
    if (table().setSendType) table().setSendType(type);
}

int shotType()
{
    return table().shotType ? table().shotType() : 0;
}

void setShotType(int type)
{
    if (table().setShotType) table().setShotType(type);
}

bool isDebug()
{
    return table().isDebug ? table().isDebug() : false;
}

QString pictureFolder()
{
    return table().pictureFolder ? table().pictureFolder() : QString();
}

QString viewerPath()
{
    return table().viewerPath ? table().viewerPath() : QString();
}

QString avatarPath(int userId)
{
    return table().avatarPath ? table().avatarPath(userId) : QString();
}

SharedYnUserContactPtr contact(int userId)
{
    return table().contact ? table().contact(userId) : SharedYnUserContactPtr();
}

SharedYnUserContactPtr findContact(int userId)
{
    // Without its own function this settles for the contacts already known, and gives null when
    // contact is not installed either.
    return table().findContact ? table().findContact(userId) : contact(userId);
}

QString groupInfo()
{
    return table().groupInfo ? table().groupInfo() : QString();
}

QString groupMemberInfo(int troopId)
{
    return table().groupMemberInfo ? table().groupMemberInfo(troopId) : QString();
}

QString userInfo(int userId)
{
    return table().userInfo ? table().userInfo(userId) : QString();
}

bool loadPicture(const std::shared_ptr<_YnImIoMessageImage>& picture, const SharedIYnDialogPtr& dialog,
                 bool byUser)
{
    if (!table().loadPicture) {
        reportMissing("loadPicture");
        return false;
    }
    return table().loadPicture(picture, dialog, byUser);
}

bool openWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
        // The address came from a message: its text is not written out.
        YNLOG_WARN(kLogFile) << "refused to open an address with the scheme \""
                             << scheme.left(16).toStdString() << "\"";
        return false;
    }
    if (table().openUrl) return table().openUrl(url);
    return QDesktopServices::openUrl(url);
}

bool startDetached(const QString& program, const QStringList& arguments)
{
    if (table().startDetached) return table().startDetached(program, arguments);
    // The arguments go over as a list without a shell, so a path with spaces needs no quoting by
    // the caller.
    return QProcess::startDetached(program, arguments);
}

void alert(QWidget* window)
{
    if (table().alert) {
        table().alert(window);
        return;
    }
    // Qt shows the alert for 600 milliseconds, and only if the window is not the active one.
    QApplication::alert(window, 600);
}

QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    if (table().openFileName) return table().openFileName(parent, caption, dir, filter);
    // An empty string means the user cancelled; the same holds for the save dialog below.
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    if (table().saveFileName) return table().saveFileName(parent, caption, dir, filter);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

void showInviteFriend(int mode, const SharedYnUserContactPtr& contact, const QString& text)
{
    if (!table().showInviteFriend) {
        reportMissing("the friend-request window");
        return;
    }
    table().showInviteFriend(mode, contact, text);
}

bool ask(QWidget* parent, const QString& question)
{
    if (table().ask) return table().ask(parent, question);
    // Only the result 1 counts as a yes; every other value reads as a no.
    return CYnAskBox::ask(parent, question) == 1;
}

QString documentsFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation returns an empty string when it cannot determine the place.
    if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/Documents");
    QDir().mkpath(folder);
    return folder;
}

unsigned nextMessageId()
{
    const unsigned now = static_cast<unsigned>(QDateTime::currentSecsSinceEpoch());
    unsigned last = g_lastMessageId.load();
    for (;;) {
        // With last at 1000, two calls in second 1000 give 1001 and 1002, a call in second 1001
        // gives 1003, and one in second 1005 gives 1005. Ids keep rising even when the clock is
        // set back.
        const unsigned next = now > last ? now : last + 1;
        // When another thread took an id in between, the exchange fails and loads the newer value
        // into last, so the next round computes from that.
        if (g_lastMessageId.compare_exchange_weak(last, next)) return next;
    }
}

void resetMessageIds(unsigned last)
{
    // A value ahead of the clock makes the next id exactly one more than it, which gives
    // predictable ids.
    g_lastMessageId.store(last);
}

}  // namespace chatenv
