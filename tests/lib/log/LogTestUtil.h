/*
 * Builds log records with chosen local times and reads written log files back for the tests to
 * check.
 */
#pragma once
// Helpers shared by the logging tests.
#include <QTemporaryDir>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "logData.h"

namespace logtest {

// Seconds since 1970 of a local date and time.
inline long long localTime(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value makes mktime work out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    return static_cast<long long>(std::mktime(&tm));
}

inline _logData record(int level, const std::string& text, long long time, const char* file = "",
                       int line = -1)
{
    _logData r{};
    r.level = level;
    r.time = time;
    r.line = line;
    ynlog::copyCut(r.file, sizeof(r.file), file);
    ynlog::copyCut(r.text, sizeof(r.text), text.c_str());
    return r;
}

inline std::string readAll(const std::string& path)
{
    // Binary mode keeps "\r\n" endings as written; a file that cannot be opened gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline int countLines(const std::string& text)
{
    int n = 0;
    // Counts line ends, so an unfinished last line is left out: "a\nb" gives 1.
    for (char c : text) n += c == '\n';
    return n;
}

inline std::wstring wide(const QString& s)
{
    return s.toStdWString();
}

}  // namespace logtest
