#pragma once
// What the web views may trust, injected by the program once the service
// addresses are known (kept out of the toolkit so that it does not depend on
// the URL tables): the hosts of the class service, and the signed-in
// session whose cookie they receive.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

struct CYnWebSessionInfo
{
    bool isTest = false;  // the test service names its cookie differently
    QString token;        // empty while nobody is signed in
};

using CYnWebSessionProvider = std::function<CYnWebSessionInfo()>;

// Hosts as "host" (any port) or "host:port"; compared without case.
void setWebServiceHosts(const QStringList& hosts);
QStringList webServiceHosts();
// An http(s) address on one of the service hosts.
bool isWebServiceUrl(const QUrl& url);
// Our own pages (compiled resources) or a service page: only these get the
// script bridge.
bool isWebBridgeAllowed(const QUrl& url);

void setWebSessionProvider(CYnWebSessionProvider provider);
CYnWebSessionInfo webSessionInfo();
// "__ynkn__" for the test service, "__ynk__" otherwise.
QString webSessionCookieName(bool isTest);
// The page address cut to scheme and host (see the web view form).
QString webCookieUrl(const QString& url);
