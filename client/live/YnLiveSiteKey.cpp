/*
 * Holds the two site keys in one process-wide record and hands out the one asked for. The first
 * request reads the settings file; an explicit load marks the record as loaded too, so a later
 * request does not read the settings over it. One mutex covers loading and reading.
 */
#include "YnLiveSiteKey.h"

#include <YnLog.h>

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <mutex>

#include "YnHttpUrls.h"

namespace {

const char* const kLogFile = "live\\YnLiveMgr";

struct SiteKeys
{
    std::mutex lock;
    bool loaded = false;
    std::wstring production = L"f27b292306739a91d47bcf10a1c5e6b2";
    std::wstring test = L"0e20bd5ba296aee13cccf2617700a2bd";
};

SiteKeys& keys()
{
    // Never deleted, so the lock and the strings outlast the destructors of static objects.
    static SiteKeys* s = new SiteKeys;  // read by beacons while the process ends
    return *s;
}

// Call with k.lock held; a bad value for one key does not hold back the other.
void readInto(SiteKeys& k, const std::wstring& path)
{
    const QString file = QString::fromStdWString(path);
    if (!QFile::exists(file)) return;
    QSettings ini(file, QSettings::IniFormat);
    static const QRegularExpression kHex(QStringLiteral("^[0-9a-fA-F]{32}$"));
    const struct
    {
        const char* key;
        std::wstring* target;
    } entries[] = {{"stat/site_key", &k.production}, {"stat/test_site_key", &k.test}};
    for (const auto& e : entries) {
        if (!ini.contains(QLatin1String(e.key))) continue;
        const QString value = ini.value(QLatin1String(e.key)).toString().trimmed();
        if (kHex.match(value).hasMatch())
            *e.target = value.toLower().toStdWString();
        else
            YNLOG_WARN(kLogFile) << "service.ini: " << e.key
                                 << " is not 32 hexadecimal digits; the default stays";
    }
}

}  // namespace

std::wstring ynLiveSiteKey(bool test)
{
    SiteKeys& k = keys();
    std::lock_guard<std::mutex> guard(k.lock);
    if (!k.loaded) {
        // Set before the read, so a missing file is not looked for again on later calls.
        k.loaded = true;
        readInto(k, CYnHttpUrls::settingsPath());
    }
    return test ? k.test : k.production;
}

void ynLoadLiveSiteKeys(const std::wstring& path)
{
    SiteKeys& k = keys();
    std::lock_guard<std::mutex> guard(k.lock);
    k.loaded = true;
    readInto(k, path);
}
