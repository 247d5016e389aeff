/*
 * Builds the chat's settings once per process and hands out the same object from then on. Built-in
 * defaults come first, then the INI section is laid over them; a key replaces its default only
 * after passing its own check, so one bad entry does not affect the others. A changed file
 * therefore takes effect at the next start. The placeholder picture's address is instead worked
 * out anew at each call.
 */
#include "YnLiveChatSettings.h"

#include <YnLog.h>

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <mutex>

#include "YnHttpMgr.h"
#include "YnHttpUrls.h"

namespace {

const char* const kLogFile = "live\\YnLiveChatImpl";

}  // namespace

std::string YnLiveChatSettings::placeholderUrl() const
{
    std::string host = placeholderHost;
    if (host.empty()) {
        // Without a setting the web site of the service in use serves it.
        CYnHttpMgr& http = CYnHttpMgr::instance();
        host = QString::fromStdWString(http.urls().base(eEndpointWeb, http.isTest())).toStdString();
    }
    while (!host.empty() && host.back() == '/') host.pop_back();
    // The path starts with a slash, so those at the end of the host are cut first; a host ending
    // in two loses both.
    return host + "/static/images/sendingBmp.gif";
}

YnLiveChatSettings ynDefaultLiveChatSettings()
{
    YnLiveChatSettings s;
    // One popular teacher, two superfine, seven five-star: the service's
    // seeded teachers.
    s.teacherBadges = {{10002, 3}, {10007, 1}, {10008, 1}, {10009, 2}, {10010, 2},
                       {10011, 2}, {10012, 2}, {10013, 2}, {10014, 2}, {10015, 2}};
    return s;
}

bool ynLoadLiveChatSettings(const std::wstring& path, YnLiveChatSettings& s)
{
    const QString file = QString::fromStdWString(path);
    // False means that the file does not exist, and `s` is then untouched; refused keys still give
    // true.
    if (!QFile::exists(file)) return false;
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("chat"));
    if (ini.contains(QStringLiteral("engine_io"))) {
        const int v = ini.value(QStringLiteral("engine_io")).toInt();
        if (v == 3 || v == 4)
            s.engineIo = v;
        else
            YNLOG_WARN(kLogFile) << "service.ini: chat/engine_io is neither 3 nor 4; 4 stays";
    }
    if (ini.contains(QStringLiteral("placeholder_host"))) {
        const QString v = ini.value(QStringLiteral("placeholder_host")).toString().trimmed();
        static const QRegularExpression kHost(QStringLiteral("^https?://[A-Za-z0-9.:\\[\\]_-]+/?$"));
        if (kHost.match(v).hasMatch())
            s.placeholderHost = v.toStdString();
        else
            YNLOG_WARN(kLogFile)
                << "service.ini: chat/placeholder_host is no http(s) host; the default stays";
    }
    if (ini.contains(QStringLiteral("teacher_badges"))) {
        // QSettings splits a comma list into a string list.
        QStringList parts = ini.value(QStringLiteral("teacher_badges")).toStringList();
        // A value that arrives as one string, such as a single pair, is split here. An empty value
        // gives no parts and so clears the badges.
        if (parts.size() == 1) parts = parts[0].split(QLatin1Char(','), Qt::SkipEmptyParts);
        std::vector<std::pair<int, int>> badges;
        bool ok = true;
        for (const QString& part : parts) {
            const QStringList pair = part.trimmed().split(QLatin1Char(':'));
            bool okId = false, okBadge = false;
            const int id = pair.size() == 2 ? pair[0].toInt(&okId) : 0;
            const int badge = pair.size() == 2 ? pair[1].toInt(&okBadge) : 0;
            // One bad pair drops the whole list: 10002:3,10007:4 fails on badge 4, and the list
            // already in `s` stays as it was.
            if (!okId || !okBadge || id <= 0 || badge < 1 || badge > 3) {
                ok = false;
                break;
            }
            badges.emplace_back(id, badge);
        }
        if (ok)
            s.teacherBadges = badges;
        else
            YNLOG_WARN(kLogFile)
                << "service.ini: chat/teacher_badges is not a list of id:badge; the default stays";
    }
    if (ini.contains(QStringLiteral("service_utc_offset"))) {
        const QString v = ini.value(QStringLiteral("service_utc_offset")).toString().trimmed();
        bool okOffset = false;
        const int minutes = v.toInt(&okOffset);
        // Tested first, because an empty text also fails toInt. The flag is separate since 0 is a
        // valid offset; 840 is still accepted, 841 is refused.
        if (v.isEmpty()) {
            s.hasServiceOffset = false;
        } else if (okOffset && minutes >= -14 * 60 && minutes <= 14 * 60) {
            s.hasServiceOffset = true;
            s.serviceOffsetMinutes = minutes;
        } else {
            YNLOG_WARN(kLogFile)
                << "service.ini: chat/service_utc_offset is no offset in minutes; local time stays";
        }
    }
    ini.endGroup();
    return true;
}

const YnLiveChatSettings& ynLiveChatSettings()
{
    // Never deleted, so the reference stays valid even while other statics are destroyed at exit.
    static const YnLiveChatSettings* s = [] {
        auto* settings = new YnLiveChatSettings(ynDefaultLiveChatSettings());
        ynLoadLiveChatSettings(CYnHttpUrls::settingsPath(), *settings);
        return settings;
    }();
    return *s;
}
