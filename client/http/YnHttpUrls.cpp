/*
 * Keeps a production and a test base address for the endpoints and joins them with table paths
 * into full addresses. The constructor fills in the defaults, then loadDeployment lays service.ini
 * over them and lastly the loopback port over the test column. Later changes go through setBase or
 * setLoopbackPort, which write under m_lock and raise m_generation, so a holder of a copied
 * address can notice the change. Readers get copies through base().
 */
#include "YnHttpUrls.h"

#include <QSettings>
#include <QString>
#include <QUrl>
#include <cstdlib>

#include "YnLog.h"
#include "mycpp/myFile.h"
#include "mycpp/myString.h"

namespace {

// Indexed by YnHttpEndpoint, like the two address arrays below; a new endpoint needs its entry at
// the same position in all three.
const char* const kKeys[eEndpointCount] = {"api",       "web",       "upload",   "stat",   "im_api",
                                           "im_server", "im_port80", "livechat", "message"};

const wchar_t* const kProduction[eEndpointCount] = {
    L"http://api.liveclass.example",
    L"http://www.liveclass.example",
    L"https://www.liveclass.example",
    L"http://stat.liveclass.example",
    L"http://im.liveclass.example",
    L"http://im.liveclass.example:8081",
    L"http://im.liveclass.example:80",
    L"http://chat.liveclass.example:8080",
    L"http://msg.liveclass.example:8000/message",
};

const wchar_t* const kTest[eEndpointCount] = {
    L"http://api.test.liveclass.example",      L"http://www.test.liveclass.example",
    L"https://www.test.liveclass.example",     L"http://stat.test.liveclass.example",
    L"http://im.test.liveclass.example:8081",  L"http://im.test.liveclass.example:8081",
    L"http://im.test.liveclass.example:80",    L"http://www.test.liveclass.example:8080",
    L"http://www.test.liveclass.example:8000",
};

// The check runs on a lower-case copy, so the scheme may be written in capitals; the stored value
// keeps its spelling. The length test rules out a bare https scheme, which is exactly 8
// characters.
bool isHttpAddress(const std::wstring& value)
{
    const std::wstring lower = mycpp::myString::tolower(value);
    const bool scheme = lower.rfind(L"http://", 0) == 0 || lower.rfind(L"https://", 0) == 0;
    // A base address is written in front of paths and queries: no blanks,
    // no query or fragment of its own.
    return scheme && lower.size() > 8 && lower.find_first_of(L" \t\r\n?#") == std::wstring::npos;
}

// Table paths begin with a slash, so a base ending in one would give a double slash in the joined
// address.
std::wstring withoutTrailingSlash(std::wstring value)
{
    while (!value.empty() && value.back() == L'/') value.pop_back();
    return value;
}

}  // namespace

CYnHttpUrls::CYnHttpUrls()
{
    // No lock is needed, as no other thread can know the object yet. The generation stays 0 for
    // the defaults.
    for (int e = 0; e < eEndpointCount; ++e) {
        m_base[0][e] = kProduction[e];
        m_base[1][e] = kTest[e];
    }
}

const char* CYnHttpUrls::keyOf(YnHttpEndpoint endpoint)
{
    return (endpoint >= 0 && endpoint < eEndpointCount) ? kKeys[endpoint] : "";
}

std::wstring CYnHttpUrls::settingsPath()
{
    return mycpp::myFile::getAbsCurrentPath() + L"/service.ini";
}

// The order matters: the port is applied last, so it replaces test addresses read from the file,
// while production addresses keep the file's values.
void CYnHttpUrls::loadDeployment()
{
    const std::wstring path = settingsPath();
    if (mycpp::myFile::isExist(path)) load(path);

    const char* port = std::getenv("LC_SERVICE_PORT");
    if (port && *port) {
        char* end = nullptr;
        const long value = std::strtol(port, &end, 10);
        // The whole text must be a number from 1 to 65535. For "80a" strtol stops at the "a", so
        // the value is refused and the test column stays as it was.
        if (end && *end == '\0' && value > 0 && value < 65536) {
            setLoopbackPort(static_cast<int>(value));
            YNLOG_NOTICE("http\\YnHttpUrls") << "test column on the loopback service, port " << value;
        } else {
            YNLOG_WARN("http\\YnHttpUrls") << "LC_SERVICE_PORT is no port: " << port;
        }
    }
}

bool CYnHttpUrls::load(const std::wstring& path)
{
    // QSettings reports no error for a file that does not exist, so absence has to be tested
    // separately.
    if (!mycpp::myFile::isExist(path)) return false;
    QSettings ini(QString::fromStdWString(path), QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        YNLOG_WARN("http\\YnHttpUrls") << L"cannot read " << path;
        return false;
    }
    for (int column = 0; column < 2; ++column) {
        const QString section = column ? QStringLiteral("test/") : QStringLiteral("production/");
        for (int e = 0; e < eEndpointCount; ++e) {
            const QString key = section + QString::fromLatin1(kKeys[e]);
            // A missing key keeps the current value. A key that is present but empty gets past
            // this line, is refused by setBase and logged, and also leaves the current value.
            if (!ini.contains(key)) continue;
            const std::wstring value = ini.value(key).toString().trimmed().toStdWString();
            if (!setBase(static_cast<YnHttpEndpoint>(e), column == 1, value))
                YNLOG_WARN("http\\YnHttpUrls")
                    << L"ignored, not an http address: " << key.toStdWString() << L"=" << value;
        }
    }
    return true;
}

void CYnHttpUrls::setLoopbackPort(int port)
{
    const std::wstring base = L"http://127.0.0.1:" + std::to_wstring(port);
    // The lock covers the whole loop, so base() cannot run between two endpoints of a half-changed
    // column. The generation rises once for the column, not once per endpoint.
    std::lock_guard<std::mutex> guard(m_lock);
    for (int e = 0; e < eEndpointCount; ++e) m_base[1][e] = base;
    m_generation.fetch_add(1, std::memory_order_release);
}

std::wstring CYnHttpUrls::base(YnHttpEndpoint endpoint, bool test) const
{
    if (endpoint < 0 || endpoint >= eEndpointCount) return std::wstring();
    // The return value is copied while the lock is held; a reference would let a concurrent
    // setBase change the string under the reader.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_base[test ? 1 : 0][endpoint];
}

bool CYnHttpUrls::setBase(YnHttpEndpoint endpoint, bool test, const std::wstring& value)
{
    if (endpoint < 0 || endpoint >= eEndpointCount || !isHttpAddress(value)) return false;
    std::lock_guard<std::mutex> guard(m_lock);
    m_base[test ? 1 : 0][endpoint] = withoutTrailingSlash(value);
    m_generation.fetch_add(1, std::memory_order_release);
    return true;
}

// For index 17 the result is the API base followed by /v2/member/view. base() takes the lock
// itself, so this must not be called with m_lock held.
std::wstring CYnHttpUrls::apiUrl(int index, bool test) const
{
    const YnHttpApiRow* row = ynHttpApiRow(index);
    return row ? base(row->endpoint, test) + row->path : std::wstring();
}

std::wstring CYnHttpUrls::pageUrl(int index, bool test) const
{
    const YnHttpPageRow* row = ynHttpPageRow(index);
    return row ? base(row->endpoint, test) + row->path : std::wstring();
}

// Compares scheme, host and effective port with both columns, whichever is in use; paths play no
// part. Text that strict parsing rejects, another scheme or an empty host gives false.
bool CYnHttpUrls::isServiceAddress(const std::wstring& url) const
{
    const QUrl u(QString::fromStdWString(url), QUrl::StrictMode);
    if (!u.isValid() || (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https")) ||
        u.host().isEmpty())
        return false;
    // The same host is not the same service: another port (or scheme) on it
    // is another program.
    auto portOf = [](const QUrl& url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); };
    // A missing port counts as the scheme's default, so an http address without a port matches an
    // endpoint on the same host written with port 80.
    const int port = portOf(u);
    for (bool test : {false, true}) {
        for (int e = 0; e < eEndpointCount; ++e) {
            const QUrl b(QString::fromStdWString(base(static_cast<YnHttpEndpoint>(e), test)));
            if (b.scheme() == u.scheme() && b.host().compare(u.host(), Qt::CaseInsensitive) == 0 &&
                portOf(b) == port)
                return true;
        }
    }
    return false;
}
