#pragma once
// What the room's chat parts (history, notice, mention bar, input, quick
// replies, rating and notice windows, treasure banner) need of the program
// around them, as one table of small functions: the signed-in user's name,
// the outside effects (opening a web page, starting the picture viewer, the
// file dialogs) and where the helper programs lie. Each has a working
// default; the program may replace them and tests put their own in.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;
class IYnLiveHandle;
class IYnMainHandle;

struct YnLiveChatEnv
{
    // The name the room knows the signed-in user by (name, else nick name).
    std::function<QString()> myName;
    std::function<bool()> isLogin;
    // The handles of the live window (id 4) and the main window (id 3).
    std::function<IYnLiveHandle*()> liveHandle;
    std::function<IYnMainHandle*()> mainHandle;
    // Opens an address in the desktop's browser (only http and https reach it).
    std::function<void(const QUrl&)> openBrowser;
    // Starts a program detached with an argument array (no shell).
    std::function<bool(const QString& program, const QStringList& args)> startDetached;
    std::function<QString()> viewerPath;
    // Folder where pasted and captured pictures are kept.
    std::function<QString()> pictureFolder;
    std::function<QString(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)>
        saveFileName;
    std::function<QString(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)>
        openFileName;
    // The signed-in user's chat settings: 0 Enter sends, else Ctrl+Enter;
    // the screenshot hides the live window when not 0. The setters save.
    std::function<int()> sendType;
    std::function<void(int)> setSendType;
    std::function<int()> shotType;
    std::function<void(int)> setShotType;
};

// The table in use (defaults filled in on first use).
YnLiveChatEnv& liveChatEnv();
// Replaces the whole table; functions left empty keep their defaults.
void setLiveChatEnv(const YnLiveChatEnv& env);

// An address a room page or the notice may open: http and https as they
// are, "www." as https; anything else gives an empty URL (and is logged).
QUrl liveChatOpenableUrl(const QString& text);
// A picture key of the chat: [A-Za-z0-9_-]{1,64}.
bool isLiveChatPictureKey(const QString& key);
