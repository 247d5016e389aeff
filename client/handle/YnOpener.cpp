/*
 * Sends web addresses and local files to one replaceable opener, after checking what may go there.
 * ynOpenUrl is the common last step: ynOpenLocalPath ends in it, and callers pass it the result of
 * ynCookiePageUrl. The installed opener is shared by the process and is read and written under one
 * lock.
 */
#include "YnOpener.h"

#include <YnLog.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrlQuery>
#include <mutex>
#include <set>

#include "YnHttpMgr.h"

namespace {

const char* const kLogFile = "handle\\YnOpener";

std::mutex& openerLock()
{
    static std::mutex lock;
    return lock;
}

YnUrlOpener& opener()
{
    static YnUrlOpener o;
    return o;
}

}  // namespace

void ynSetUrlOpener(const YnUrlOpener& o)
{
    std::lock_guard<std::mutex> guard(openerLock());
    opener() = o;
}

bool ynOpenUrl(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty()) return false;
    // The opener is copied under the lock and called after its release. The mutex is not
    // recursive, so an opener that itself called ynOpenUrl or ynSetUrlOpener would otherwise lock
    // up.
    YnUrlOpener o;
    {
        std::lock_guard<std::mutex> guard(openerLock());
        o = opener();
    }
    return o ? o(url) : QDesktopServices::openUrl(url);
}

bool ynIsServiceUrl(const QUrl& url)
{
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    CYnHttpMgr& mgr = CYnHttpMgr::instance();
    const bool test = mgr.isTest();
    const QString host = url.host().toLower();
    // The whole host name must equal that of one endpoint's base address, in the test or the live
    // column, whichever is current; a subdomain of a service host does not match.
    for (int e = 0; e < eEndpointCount; ++e) {
        const QUrl base(QString::fromStdWString(mgr.urls().base(static_cast<YnHttpEndpoint>(e), test)));
        if (!host.isEmpty() && base.host().toLower() == host) return true;
    }
    return false;
}

std::wstring ynWebPageUrl(const std::wstring& path)
{
    CYnHttpMgr& mgr = CYnHttpMgr::instance();
    return mgr.urls().base(eEndpointWeb, mgr.isTest()) + path;
}

QUrl ynCookiePageUrl(const std::wstring& target)
{
    CYnHttpMgr& mgr = CYnHttpMgr::instance();
    const std::wstring token = mgr.getToken();
    QUrl page(QString::fromStdWString(mgr.getPageUrl(eHttpUrlVerifyCookies)));
    const QUrl targetUrl(QString::fromStdWString(target));
    // Both addresses are checked: the page because it receives the token, the target because the
    // page is told to go on to it.
    if (token.empty() || !ynIsServiceUrl(page) || !ynIsServiceUrl(targetUrl)) {
        YNLOG_WARN(kLogFile) << "a signed-in page was not opened: no session, or not a service page";
        return QUrl();
    }
    QUrlQuery query;
    // The token was percent-encoded when it was stored and goes as it is;
    // the target is encoded here, so its own query cannot add keys.
    query.addQueryItem(QStringLiteral("cookies"), QString::fromStdWString(token));
    // A target ending in "?a=1&b=2" is added as "%3Fa%3D1%26b%3D2", so its "&" does not split the
    // outer query.
    query.addQueryItem(QStringLiteral("url"),
                       QString::fromLatin1(QUrl::toPercentEncoding(targetUrl.toString(QUrl::FullyEncoded))));
    // setQuery replaces the whole query, so parameters already in the page's address are dropped.
    page.setQuery(query);
    return page;
}

bool ynOpenLocalPath(const std::wstring& path)
{
    const QFileInfo info(QString::fromStdWString(path));
    if (path.empty() || !info.exists()) {
        YNLOG_WARN(kLogFile) << "not opened, no such file or folder";
        return false;
    }
    // The canonical path follows symbolic links, so a link is judged by what it points to: one
    // named notes.txt that leads to a program is refused.
    const QFileInfo target(info.canonicalFilePath());
    const bool folder = target.isDir();
    // Folders are tested apart because a directory normally counts as executable too. The suffix
    // is compared without regard to case, so "Tool.DESKTOP" is refused as well.
    const bool plainFile = target.isFile() && !target.isExecutable() &&
                           target.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) != 0;
    if (!folder && !plainFile) {
        YNLOG_WARN(kLogFile) << "refused to open a program or desktop entry: " << path;
        return false;
    }
    return ynOpenUrl(QUrl::fromLocalFile(target.absoluteFilePath()));
}
