#include "YnImHistory.h"

#include <YnLog.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>

namespace {

const char* const kLogFile = "im\\YnImHistory";
const wchar_t* const kFileName = L"ynlive.history";
// A file of a few lines; anything larger is not ours.
constexpr qint64 kMaxFileBytes = 1024 * 1024;

}  // namespace

std::string CYnImHistoryGaps::keyOf(bool isTroop, int id)
{
    return (isTroop ? "G" : "P") + std::to_string(id);
}

void CYnImHistoryGaps::open(const std::wstring& folder, bool rebuilt, long long now)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_file = folder.empty() ? std::wstring() : folder + kFileName;
    m_openedAt = 0;
    m_all = false;
    m_since = -1;
    m_fetched.clear();
    if (m_file.empty()) return;

    // "open <t>": a session began at t and has not ended cleanly;
    // "since <t>" / "all": what is missing; "fetched <key>": fetched since.
    long long unclean = 0;
    QFile in(QString::fromStdWString(m_file));
    if (in.exists() && in.size() <= kMaxFileBytes && in.open(QIODevice::ReadOnly)) {
        const QStringList lines =
            QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const QString word = line.section(QLatin1Char(' '), 0, 0);
            const QString value = line.section(QLatin1Char(' '), 1).trimmed();
            if (word == QLatin1String("open"))
                unclean = value.toLongLong();
            else if (word == QLatin1String("since"))
                m_since = value.toLongLong();
            else if (word == QLatin1String("all"))
                m_all = value == QLatin1String("1");
            else if (word == QLatin1String("fetched") && !value.isEmpty())
                m_fetched.insert(value.toStdString());
        }
    }
    bool grown = false;
    if (unclean > 0) {
        const long long since = std::max(0LL, unclean - kClockMarginSeconds);
        YNLOG_NOTICE(kLogFile)
            << "the last session did not end cleanly: conversations are fetched again from " << since;
        if (m_since < 0 || since < m_since) m_since = since;
        grown = true;
    }
    if (rebuilt) {
        YNLOG_NOTICE(kLogFile) << "the database was started afresh: conversations are fetched again";
        m_all = true;
        grown = true;
    }
    // A conversation fetched for an earlier gap misses what the new one adds.
    if (grown) m_fetched.clear();
    m_openedAt = now > 0 ? now : 1;
    saveLocked();
}

void CYnImHistoryGaps::closeClean()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_file.empty() || m_openedAt == 0) return;
    m_openedAt = 0;
    saveLocked();
}

void CYnImHistoryGaps::reset()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_file.clear();
    m_openedAt = 0;
    m_all = false;
    m_since = -1;
    m_fetched.clear();
}

bool CYnImHistoryGaps::needs(bool isTroop, int id, long long* since) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_all && m_since < 0) return false;
    if (m_fetched.count(keyOf(isTroop, id))) return false;
    if (since) *since = m_all ? 0 : m_since;
    return true;
}

void CYnImHistoryGaps::fetched(bool isTroop, int id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_all && m_since < 0) return;
    if (!m_fetched.insert(keyOf(isTroop, id)).second) return;
    saveLocked();
}

std::wstring CYnImHistoryGaps::file() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_file;
}

void CYnImHistoryGaps::saveLocked() const
{
    if (m_file.empty()) return;
    QString text;
    if (m_openedAt > 0) text += QStringLiteral("open %1\n").arg(m_openedAt);
    if (m_all) text += QStringLiteral("all 1\n");
    if (m_since >= 0) text += QStringLiteral("since %1\n").arg(m_since);
    if (m_all || m_since >= 0)
        for (const std::string& key : m_fetched)
            text += QStringLiteral("fetched %1\n").arg(QString::fromStdString(key));
    // Written beside it, then put in its place: a half-written file is
    // never read.
    const QString path = QString::fromStdWString(m_file);
    const QString temporary = path + QStringLiteral(".new");
    QFile out(temporary);
    bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                   out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                   out.write(text.toUtf8()) >= 0 && out.flush();
    out.close();
    written = written && ::rename(temporary.toLocal8Bit().constData(), path.toLocal8Bit().constData()) == 0;
    if (!written) QFile::remove(temporary);
    if (!written) YNLOG_WARN(kLogFile) << L"cannot write " << m_file;
}
