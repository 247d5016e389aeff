/*
 * Builds the default table of outside effects and lets a caller replace single entries. The table
 * lives in one static object, made on first use, and callers reach it through liveChatEnv, so a
 * replacement is seen at their next call. Two checks on text from the room, for addresses and for
 * picture keys, stand beside it.
 */
#include "YnLiveChatEnv.h"

#include <YnLog.h>

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "YnCfg.h"
#include "YnCurrentUser.h"
#include "YnDbMgr.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"

namespace {

const char* const kLogFile = "ui\\live\\YnLiveChatEnv";

// Resolves the Linux link to the running binary, so the folder does not depend on the working
// directory.
QString programFolder()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

YnLiveChatEnv defaults()
{
    YnLiveChatEnv env;
    env.myName = [] {
        const auto login = CYnCurrentUser::instance().loginSnapshot();
        return login ? QString::fromStdWString(login->getNameOrNick()) : QString();
    };
    env.isLogin = [] { return CYnCurrentUser::instance().userId() != 0; };
    // The cast gives null when there is no such handle or it has another type, so callers must
    // check.
    env.liveHandle = [] { return dynamic_cast<IYnLiveHandle*>(getHandle(eIdLive)); };
    env.mainHandle = [] { return dynamic_cast<IYnMainHandle*>(getHandle(eIdMain)); };
    env.openBrowser = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    env.startDetached = [](const QString& program, const QStringList& args) {
        return QProcess::startDetached(program, args);
    };
    env.viewerPath = [] { return programFolder() + QStringLiteral("/viewer"); };
    env.pictureFolder = [] {
        QString path =
            QDir::fromNativeSeparators(QString::fromStdWString(CYnCfg::instance().getSystemPath()));
        // The documents folder is the fallback when no path is configured. The folder is only
        // named here, not created.
        if (path.isEmpty())
            path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                   QStringLiteral("/LiveClass File");
        return path;
    };
    env.saveFileName = [](QWidget* parent, const QString& caption, const QString& dir,
                          const QString& filter) {
        return QFileDialog::getSaveFileName(parent, caption, dir, filter);
    };
    env.openFileName = [](QWidget* parent, const QString& caption, const QString& dir,
                          const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    };
    env.sendType = [] { return int(CYnCurrentUser::instance().configSnapshot().sendType); };
    env.setSendType = [](int type) {
        CYnCurrentUser::instance().updateConfig(
            [type](_YnUserConfig& c) { c.sendType = std::uint8_t(type); });
        // The database call stores both settings together, so a fresh snapshot supplies the
        // screenshot setting that this setter leaves alone.
        const _YnUserConfig c = CYnCurrentUser::instance().configSnapshot();
        CYnDbMgr::instance().saveSendShotType(c.sendType, c.shotType);
    };
    env.shotType = [] { return int(CYnCurrentUser::instance().configSnapshot().shotType); };
    env.setShotType = [](int type) {
        CYnCurrentUser::instance().updateConfig(
            [type](_YnUserConfig& c) { c.shotType = std::uint8_t(type); });
        const _YnUserConfig c = CYnCurrentUser::instance().configSnapshot();
        CYnDbMgr::instance().saveSendShotType(c.sendType, c.shotType);
    };
    return env;
}

// An empty std::function tests as false, and then the default stays.
template <class F>
void keep(F& target, const F& given)
{
    if (given) target = given;
}

}  // namespace

YnLiveChatEnv& liveChatEnv()
{
    static YnLiveChatEnv env = defaults();
    return env;
}

void setLiveChatEnv(const YnLiveChatEnv& given)
{
    YnLiveChatEnv& env = liveChatEnv();
    // Starting from the defaults drops what an earlier call had put in. The argument must not be
    // the table liveChatEnv returns, since this line would wipe it before it is read. A function
    // added to the struct needs its own keep line below, or replacements for it are ignored.
    env = defaults();
    keep(env.myName, given.myName);
    keep(env.isLogin, given.isLogin);
    keep(env.liveHandle, given.liveHandle);
    keep(env.mainHandle, given.mainHandle);
    keep(env.openBrowser, given.openBrowser);
    keep(env.startDetached, given.startDetached);
    keep(env.viewerPath, given.viewerPath);
    keep(env.pictureFolder, given.pictureFolder);
    keep(env.saveFileName, given.saveFileName);
    keep(env.openFileName, given.openFileName);
    keep(env.sendType, given.sendType);
    keep(env.setSendType, given.setSendType);
    keep(env.shotType, given.shotType);
    keep(env.setShotType, given.setShotType);
}

QUrl liveChatOpenableUrl(const QString& text)
{
    QString s = text.trimmed();
    // Only this prefix, in upper or lower case, gets a scheme. Other text without one fails the
    // scheme check below and is refused.
    if (s.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) s.prepend(QStringLiteral("https://"));
    const QUrl url(s, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() &&
        (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return url;
    YNLOG_WARN(kLogFile) << "refused to open an address that is not http or https";
    return {};
}

bool isLiveChatPictureKey(const QString& key)
{
    // Anchored with \A and \z, so the whole key must match; a $ at the end would also accept a
    // trailing line break. 64 characters pass, while 65 or none fail.
    static const QRegularExpression re(QStringLiteral("\\A[A-Za-z0-9_-]{1,64}\\z"));
    return re.match(key).hasMatch();
}
