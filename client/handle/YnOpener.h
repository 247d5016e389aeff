#pragma once
// The one road by which the client opens a web page or a file in the user's
// programs (QDesktopServices by default). Tests put a spy in its place.
//
// Pages of the service that need the sign-in carried over go through the
// cookie-verification page: ynCookiePageUrl builds that address, and only
// for the configured service hosts, because it carries the session token.
// Neither the address nor the token is ever written to a log.
#include <QUrl>
#include <functional>
#include <string>

typedef std::function<bool(const QUrl& url)> YnUrlOpener;

// Installs the opener; an empty one puts QDesktopServices::openUrl back.
void ynSetUrlOpener(const YnUrlOpener& opener);
bool ynOpenUrl(const QUrl& url);

// "<page row 0>?cookies=<token>&url=<target>": the token as stored (it was
// URL-encoded once when it was stored), the target percent-encoded. An empty
// URL when the target or the verification page is not on a configured
// service host, or when nobody is signed in.
QUrl ynCookiePageUrl(const std::wstring& target);
// True when the address is http(s) on a host of the current column of the
// service addresses.
bool ynIsServiceUrl(const QUrl& url);
// A page of the service's web site: its base address followed by the path.
std::wstring ynWebPageUrl(const std::wstring& path);

// Opens a folder, or a file that is neither executable nor a desktop entry;
// anything else is refused with a log line. False when refused or failed.
bool ynOpenLocalPath(const std::wstring& path);
