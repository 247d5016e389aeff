/*
 * Builds time-stamped trace lines and appends them to one process-wide output. The on/off switch
 * is an atomic, read without the lock, while the path and the open file change only under one
 * mutex. Setting a path closes the old file; the next line written opens the new one.
 */
#include "sio_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace sio {
namespace detail {

std::atomic<bool> g_logOn{false};

namespace {

std::mutex& logMutex()
{
    static std::mutex m;
    return m;
}

std::string& logPath()
{
    static std::string p;
    return p;
}

FILE*& logFile()
{
    static FILE* f = nullptr;
    return f;
}

}  // namespace

void setLogOn(bool on)
{
    g_logOn.store(on);
}

void setLogFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(logMutex());
    if (logFile()) {
        std::fclose(logFile());
        logFile() = nullptr;
    }
    logPath() = path;
}

void writeLog(const std::string& line)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    const int ms = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);

    // Held across all four writes, so lines from different threads do not mix and setLogFile
    // cannot close the file midway.
    std::lock_guard<std::mutex> lock(logMutex());
    FILE* out = stderr;
    if (!logPath().empty()) {
        // A failed open leaves the pointer null: this line goes to stderr and the next one tries
        // again.
        if (!logFile()) logFile() = std::fopen(logPath().c_str(), "a");
        if (logFile()) out = logFile();
    }
    std::fputs(stamp, out);
    std::fputs("[sio] ", out);
    std::fputs(line.c_str(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

}  // namespace detail
}  // namespace sio
