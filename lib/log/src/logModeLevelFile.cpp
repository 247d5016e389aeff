/*
 * Appends composed log lines to a dated, numbered file and moves on to another file when the day
 * changes or the size limit is passed. Each record goes through write, which settles the folder,
 * filters, picks or reopens the file, and then sends the line out. After a failed open or write
 * the file is closed and lines are only counted until a record with another time arrives; the
 * reopened file first gets a note of the loss. The descriptor, index and byte count are plain
 * fields: logThread calls write with its sink lock held, and other callers need that lock too.
 */
#include <errno.h>
#include <fcntl.h>
#include <mycpp/datetime.h>
#include <mycpp/myFile.h>
#include <mycpp/myString.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <cwchar>

#include "logModeLevel.h"

// Mask 0x6C lets 0x04, 0x08, 0x20 and 0x40 through and leaves out 0x01 and 0x02. Format 12 is 0x04
// + 0x08: time and level, without source file or line number.
logModeLevelFile::logModeLevelFile() : logModeLevel(0x6C, 12) {}

logModeLevelFile::~logModeLevelFile()
{
    close();
}

void logModeLevelFile::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Makes a repeated close harmless; openFile, fail and the destructor all call it without
        // checking.
        m_fd = -1;
    }
}

bool logModeLevelFile::setPath(const wchar_t* dir, const wchar_t* name, const wchar_t* ext)
{
    if (!dir) return false;
    std::wstring folder = dir;
    if (folder.empty() || !mycpp::myFile::isDirectory(folder)) {
        // A relative folder lives beside the program; an absolute one is
        // taken as it is. Either is created when missing (one level).
        if (folder.empty() || folder[0] != L'/') folder = mycpp::myFile::getAbsCurrentPath() + L"/" + folder;
        if (!mycpp::myFile::isDirectory(folder) && !mycpp::myFile::createDirectory(folder)) return false;
    }
    // Nothing is assigned before the folder exists, so a failed call leaves the former path in
    // force. A file already open stays open; the new parts count from the next openFile.
    m_dir = folder;
    m_ext = (ext && *ext) ? std::wstring(ext) : std::wstring(L"log");
    m_name =
        (name && *name) ? std::wstring(name) : mycpp::myFile::getBaseName(mycpp::myFile::getAbsFileName());
    m_pathSet = true;
    return true;
}

bool logModeLevelFile::openFile()
{
    const std::wstring date = mycpp::datetime(m_fileTime).toYmdString();
    wchar_t index[16];
    // Three digits are a minimum width: 7 gives 007, 1000 stays 1000.
    std::swprintf(index, 16, L"%03d", m_index);
    std::wstring folder = m_dir;
    if (timeDir()) folder += L"/" + date;
    const std::wstring path = folder + L"/" + m_name + L"." + date + L"_" + index + L"." + m_ext;

    // setPath creates just the base folder, so the date sub-folder is made here. A failure shows
    // up as a failed open below.
    mycpp::myFile::createDirectories(folder);
    close();
    // Log lines can carry personal data: the files are the user's alone.
    const std::string native = mycpp::myString::WideToUTF8(path);
    // O_APPEND keeps what an existing file of that name holds, for instance after a restart on the
    // same day.
    m_fd = ::open(native.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) return false;
    m_path = path;
    return true;
}

bool logModeLevelFile::writeAll(const char* data, std::size_t size, std::size_t* written)
{
    std::size_t done = 0;
    while (done < size) {
        // The system may accept only part of the data, so the loop goes on from the first
        // unwritten byte.
        const ssize_t n = ::write(m_fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (written) *written = done;
    return done == size;
}

void logModeLevelFile::fail(long long time, std::size_t written)
{
    // The file is given up and tried again at the next second at most: on a
    // full disk every line would otherwise open it anew. A line cut short is
    // ended before the next one is written there.
    if (written > 0) {
        // Raised here but not cleared when written is 0: a failed reopening must not forget a line
        // cut short earlier.
        m_partial = true;
        m_partialPath = m_path;
    }
    close();
    m_failed = true;
    m_failTime = time;
}

bool logModeLevelFile::resume(long long time)
{
    // After a move to another file the cut line is not in the open one, so no line end is needed
    // and the mark is just dropped.
    if (m_partial && m_partialPath == m_path) {
        std::size_t written = 0;
        if (!writeAll("\r\n", 2, &written)) {
            fail(time, 0);
            return false;
        }
        m_bytes += 2;
    }
    m_partial = false;
    if (m_dropped > 0) {
        _logData note{};
        note.line = -1;
        note.level = 0x08;
        note.time = time;
        std::snprintf(note.text, sizeof(note.text), "%lld log lines lost: the log file could not be written",
                      m_dropped);
        std::size_t size = 0;
        // The note bypasses the level filter, so the loss is reported whatever mask is set.
        const char* line = compose(note, &size);
        std::size_t written = 0;
        if (!writeAll(line, size, &written)) {
            m_bytes += static_cast<int>(written);
            fail(time, written);
            return false;
        }
        m_bytes += static_cast<int>(size);
        m_dropped = 0;
    }
    m_failed = false;
    return true;
}

bool logModeLevelFile::onFileDay(long long t)
{
    // Equal bounds mean not worked out yet; write resets both to 0 when the file's time changes.
    if (m_dayEnd <= m_dayStart || m_dayStart == 0) {
        std::time_t start = static_cast<std::time_t>(m_fileTime);
        std::tm tm{};
        if (m_fileTime <= 0 || !::localtime_r(&start, &tm)) return mycpp::datetime::isSameDay(t, m_fileTime);
        tm.tm_hour = 0;
        tm.tm_min = 0;
        tm.tm_sec = 0;
        tm.tm_isdst = -1;
        std::tm next = tm;
        // mktime normalises the date, so 31 January + 1 becomes 1 February, and days of 23 or 25
        // hours get their true end.
        next.tm_mday += 1;
        m_dayStart = static_cast<long long>(std::mktime(&tm));
        m_dayEnd = static_cast<long long>(std::mktime(&next));
        if (m_dayStart <= 0 || m_dayEnd <= m_dayStart) {
            m_dayStart = m_dayEnd = 0;
            return mycpp::datetime::isSameDay(t, m_fileTime);
        }
    }
    return t >= m_dayStart && t < m_dayEnd;
}

void logModeLevelFile::write(const _logData& record)
{
    if (!m_pathSet && !setPath(L"log", nullptr, nullptr)) {
        std::fputs("open file false!\n", stderr);
        return;
    }
    if (!passes(filter(), record.level)) return;

    const int mode = sizeMode();
    const bool newDay = mode == 0 && !onFileDay(record.time);
    // Tested before the line is written, so a file may pass the limit by its last line: at exactly
    // 5242880 bytes it still takes one more.
    const bool overLimit = mode == 1 && m_bytes > sizeLimit();
    if (m_fd < 0 && m_failed && record.time == m_failTime) {
        ++m_dropped;  // still in the second of the last failure
        return;
    }
    if (m_fd < 0 || newDay || overLimit) {
        if (newDay) {
            m_index = 0;
            m_bytes = 0;
        } else if (overLimit) {
            ++m_index;
            // Index and count change before the open is tried, so a retry after a failure uses the
            // same index instead of skipping one.
            m_bytes = 0;
        }
        if (m_fileTime != record.time) m_dayStart = m_dayEnd = 0;
        m_fileTime = record.time;
        ++m_opens;
        if (!openFile()) {
            std::fputs("open file false!\n", stderr);
            fail(record.time, 0);
            ++m_dropped;
            return;
        }
    }
    if (m_failed && !resume(record.time)) {
        ++m_dropped;
        return;
    }

    // Composed only after resume, whose note uses the same line buffer.
    std::size_t size = 0;
    const char* line = compose(record, &size);
    std::size_t written = 0;
    if (writeAll(line, size, &written)) {
        m_bytes += static_cast<int>(size);
    } else {
        m_bytes += static_cast<int>(written);
        fail(record.time, written);
        ++m_dropped;
    }
}
