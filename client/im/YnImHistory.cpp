#include "YnImHistory.h"

#include <YnLog.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

const char* const kLogFile = "im\\YnImHistory";
const wchar_t* const kFileName = L"ynlive.history";
// A file of a few lines; anything larger is not ours.
constexpr qint64 kMaxFileBytes = 1024 * 1024;

// The file's text: only a regular file (a link is not followed), at most
// kMaxFileBytes of it. False when there is none to read.
bool readBounded(const std::wstring& file, QByteArray* text)
{
    const std::string path = QFile::encodeName(QString::fromStdWString(file)).toStdString();
    // Without blocking: a FIFO in its place must not hold the sign-in up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            YNLOG_WARN(kLogFile) << L"ignored, a link and not a file: " << file;
        else if (errno != ENOENT)
            YNLOG_WARN(kLogFile) << L"cannot read " << file << L": " << errno;
        return false;
    }
    struct stat info
    {
    };
    bool ok = ::fstat(fd, &info) == 0;
    if (ok && !S_ISREG(info.st_mode)) {
        YNLOG_WARN(kLogFile) << L"ignored, not a regular file: " << file;
        ok = false;
    }
    if (ok) {
        text->resize(static_cast<int>(kMaxFileBytes) + 1);
        qint64 got = 0;
        while (got < text->size()) {
            const ssize_t n = ::read(fd, text->data() + got, static_cast<size_t>(text->size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            got += n;
        }
        if (ok && got > kMaxFileBytes) {
            YNLOG_WARN(kLogFile) << L"ignored, larger than " << kMaxFileBytes << L" bytes: " << file;
            ok = false;
        }
        text->resize(ok ? static_cast<int>(got) : 0);
    }
    ::close(fd);
    return ok;
}

// A new owner-only file to write the next text in, beside `path`: its
// ".new", whatever was left under that name (a file, a link or a FIFO is
// removed, never followed or opened; an empty folder too), or, when
// something that is not ours holds that name, a name of its own. -1 when
// none can be made.
int createTemporary(const std::string& path, std::string* name)
{
    *name = path + ".new";
    if (::unlink(name->c_str()) != 0 && (errno == EISDIR || errno == EPERM)) ::rmdir(name->c_str());
    int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
    YNLOG_WARN(kLogFile) << "cannot replace what is at " << *name << ", written beside it";
    std::string unique = path + ".XXXXXX";
    fd = ::mkostemp(&unique[0], O_CLOEXEC);  // made new, 0600
    if (fd >= 0) *name = unique;
    return fd;
}

bool writeAll(int fd, const QByteArray& data)
{
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

}  // namespace

std::string CYnImHistoryGaps::keyOf(bool isTroop, int id)
{
    return (isTroop ? "G" : "P") + std::to_string(id);
}

void CYnImHistoryGaps::readOlderLocked(const QString& value)
{
    const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool idOk = false, floorOk = false;
    Older older;
    if (parts.size() == 3) {
        older.before = parts[1].toInt(&idOk);
        older.floor = parts[2].toLongLong(&floorOk);
    }
    const QString key = parts.value(0);
    const bool isTroop = key.startsWith(QLatin1Char('G'));
    const int id = key.size() > 1 && (isTroop || key.startsWith(QLatin1Char('P'))) ? key.mid(1).toInt() : 0;
    if (!idOk || !floorOk || id <= 0 || older.before <= 0 || older.floor < 0) {
        YNLOG_WARN(kLogFile) << L"ignored a malformed line: older " << value.left(80).toStdWString();
        return;
    }
    m_older[keyOf(isTroop, id)] = older;
}

void CYnImHistoryGaps::open(const std::wstring& folder, bool rebuilt, long long now)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_file = folder.empty() ? std::wstring() : folder + kFileName;
    m_openedAt = 0;
    m_all = false;
    m_since = -1;
    m_fetched.clear();
    m_older.clear();
    if (m_file.empty()) return;

    // "open <t>": a session began at t and has not ended cleanly;
    // "since <t>" / "all": what is missing; "fetched <key>": fetched since;
    // "older <key> <before> <floor>": left with the service by a bounded
    // fetch.
    long long unclean = 0;
    QByteArray text;
    if (readBounded(m_file, &text)) {
        const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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
            else if (word == QLatin1String("older"))
                readOlderLocked(value);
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
    m_older.clear();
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
    if (m_fetched.insert(keyOf(isTroop, id)).second) saveLocked();
}

bool CYnImHistoryGaps::older(bool isTroop, int id, Older* out) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_older.find(keyOf(isTroop, id));
    if (it == m_older.end()) return false;
    if (out) *out = it->second;
    return true;
}

void CYnImHistoryGaps::addOlder(bool isTroop, int id, const Older& older)
{
    if (older.before <= 0) return;
    std::lock_guard<std::mutex> guard(m_lock);
    auto inserted = m_older.emplace(keyOf(isTroop, id), older);
    Older& kept = inserted.first->second;
    if (!inserted.second) {
        // Both stretches are missing: asked from the newer mark down to the
        // lower floor (what lies between and is here already is not stored
        // twice).
        kept.before = std::max(kept.before, older.before);
        kept.floor = std::min(kept.floor, older.floor);
    }
    saveLocked();
}

void CYnImHistoryGaps::olderFetched(bool isTroop, int id, const Older& from, int next)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_older.find(keyOf(isTroop, id));
    if (it == m_older.end() || it->second.before != from.before || it->second.floor != from.floor) return;
    // A mark that does not go down is the service's end (or its fault).
    if (next > 0 && next < from.before)
        it->second.before = next;
    else
        m_older.erase(it);
    saveLocked();
}

void CYnImHistoryGaps::dropOlder(bool isTroop, int id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_older.erase(keyOf(isTroop, id))) saveLocked();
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
    for (const auto& entry : m_older)
        text += QStringLiteral("older %1 %2 %3\n")
                    .arg(QString::fromStdString(entry.first))
                    .arg(entry.second.before)
                    .arg(entry.second.floor);
    // Written beside it, then put in its place: a half-written file is
    // never read.
    const std::string path = QFile::encodeName(QString::fromStdWString(m_file)).toStdString();
    std::string temporary;
    const int fd = createTemporary(path, &temporary);
    bool written = fd >= 0 && writeAll(fd, text.toUtf8());
    if (fd >= 0 && ::close(fd) != 0) written = false;
    written = written && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!written && fd >= 0) ::unlink(temporary.c_str());
    if (!written) YNLOG_WARN(kLogFile) << L"cannot write " << m_file;
}
