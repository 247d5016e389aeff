/*
 * Keeps the service host list and the session callback for the whole process and answers trust
 * questions from them. Both start empty, so until the setters have run no http(s) address counts
 * as a service page and webSessionInfo() returns a default session with an empty token.
 */
#include "YnWebSession.h"

namespace {
QStringList& hostList()
{
    static QStringList hosts;
    return hosts;
}

CYnWebSessionProvider& provider()
{
    static CYnWebSessionProvider p;
    return p;
}
}  // namespace

void setWebServiceHosts(const QStringList& hosts)
{
    QStringList& list = hostList();
    list.clear();
    for (const QString& h : hosts) {
        const QString t = h.trimmed().toLower();
        if (!t.isEmpty()) list << t;
    }
}

QStringList webServiceHosts()
{
    return hostList();
}

bool isWebServiceUrl(const QUrl& url)
{
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != "http" && scheme != "https") return false;
    const QString host = url.host().toLower();
    if (host.isEmpty()) return false;
    // The scheme's default port fills in a missing one, so an entry "h:443" matches an https
    // address of host h that names no port.
    const int port = url.port(scheme == "https" ? 443 : 80);
    for (const QString& entry : qAsConst(hostList())) {
        const int colon = entry.lastIndexOf(':');
        if (colon > 0 && !entry.contains(']')) {
            if (entry.left(colon) == host && entry.mid(colon + 1).toInt() == port) return true;
        } else if (entry == host) {
            return true;
        }
    }
    return false;
}

bool isWebBridgeAllowed(const QUrl& url)
{
    return url.scheme().compare("qrc", Qt::CaseInsensitive) == 0 || isWebServiceUrl(url);
}

void setWebSessionProvider(CYnWebSessionProvider p)
{
    // Replaces the previous callback; it is called anew on each webSessionInfo(), so a changed
    // token shows at once.
    provider() = std::move(p);
}

CYnWebSessionInfo webSessionInfo()
{
    return provider() ? provider()() : CYnWebSessionInfo();
}

QString webSessionCookieName(bool isTest)
{
    return isTest ? QStringLiteral("__ynkn__") : QStringLiteral("__ynk__");
}

QString webCookieUrl(const QString& url)
{
    // The search for the closing slash must start behind the scheme's own slashes. With scheme
    // http and host h, the host starts at 7 and the cut falls at 8.
    int from = url.indexOf("///");
    if (from >= 0) {
        from += 3;
    } else {
        from = url.indexOf("//");
        from = from >= 0 ? from + 2 : 0;
    }
    const int slash = url.indexOf('/', from);
    return slash >= 0 ? url.left(slash) : url;
}
