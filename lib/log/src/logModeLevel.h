#pragma once
#include <atomic>
#include <cstdio>
#include <string>

#include "logData.h"

// A sink: filters records by level and composes each into one line.
class logModeLevel
{
public:
    enum { LINE_SIZE = 1024 };

    logModeLevel(int filter, int format);
    virtual ~logModeLevel();
    logModeLevel(const logModeLevel&) = delete;
    logModeLevel& operator=(const logModeLevel&) = delete;

    virtual void write(const _logData& record) = 0;

    int filter() const { return m_filter.load(std::memory_order_relaxed); }
    int format() const { return m_format.load(std::memory_order_relaxed); }
    void setFilter(int mask, int format);

    // The level filter shared by both sinks.
    static bool passes(int mask, int level);
    // The name a line shows for a level ("DEBUG" for anything unknown).
    static const char* levelName(int level);

    // Composes the record's line into the sink's buffer and returns its start;
    // size (when given) receives its length. The line always ends with CR LF:
    // a text too long for the room left after the prefix is cut to fit, and
    // CR or LF inside the text are written as the two characters \r and \n.
    const char* compose(const _logData& record, std::size_t* size = nullptr);

private:
    bool put(const char* text, std::size_t size);
    // Appends at most room bytes of the message text, line breaks escaped.
    void putText(const char* text, std::size_t size, std::size_t room);

    std::atomic<int> m_filter;
    std::atomic<int> m_format;
    char m_line[LINE_SIZE];
    std::size_t m_used = 0;
    // The time text changes once a second; lines in between reuse it.
    long long m_timeCached = -1;
    std::string m_timeText;
};

// Log files: <dir>/<name>.<date>_<index>.<ext>, or with the date sub-folder
// <dir>/<date>/<name>.<date>_<index>.<ext>. Split by size (a new index once
// more than the limit was written) or one file per day.
class logModeLevelFile : public logModeLevel
{
public:
    enum { DEFAULT_LIMIT = 5242880, MIN_LIMIT = 2097152 };

    logModeLevelFile();
    ~logModeLevelFile() override;

    void write(const _logData& record) override;

    // See ILogLibrary::setPath.
    bool setPath(const wchar_t* dir, const wchar_t* name, const wchar_t* ext);
    bool isPathSet() const { return m_pathSet; }
    const std::wstring& dir() const { return m_dir; }
    const std::wstring& name() const { return m_name; }
    const std::wstring& ext() const { return m_ext; }

    int sizeMode() const { return m_sizeMode.load(std::memory_order_relaxed); }
    int sizeLimit() const { return m_sizeLimit.load(std::memory_order_relaxed); }
    // Stores mode and limit as given; the checks live in ILogLibrary::setSizeMode.
    void setSizeMode(int mode) { m_sizeMode = mode; }
    void setSizeLimit(int limit) { m_sizeLimit = limit; }
    bool timeDir() const { return m_timeDir.load(std::memory_order_relaxed); }
    void setTimeDir(bool on) { m_timeDir = on; }

    // The open file (empty when none), its index and the bytes written to it.
    const std::wstring& currentPath() const { return m_path; }
    int index() const { return m_index; }
    int bytes() const { return m_bytes; }
    void close();

    // Files opened (or tried) so far, and the lines lost since the file
    // last failed; for diagnostics and tests.
    long long opens() const { return m_opens; }
    long long dropped() const { return m_dropped; }

private:
    bool openFile();
    // Gives the file up after a failed open or write (written: bytes of the
    // line that still reached it) until the records' clock shows a new second.
    void fail(long long time, std::size_t written);
    // On the file reopened after a failure: ends a line cut short and notes
    // how many lines were lost. False when that write fails too.
    bool resume(long long time);
    // Whether t falls on the open file's local day; the day's bounds are
    // worked out once per file instead of once per line.
    bool onFileDay(long long t);
    bool writeAll(const char* data, std::size_t size, std::size_t* written);

    int m_fd = -1;  // the open file; each line goes to it in one write, so nothing waits in a buffer
    std::wstring m_dir;
    std::wstring m_name;
    std::wstring m_ext;
    std::wstring m_path;
    bool m_pathSet = false;
    std::atomic<int> m_sizeMode{1};
    std::atomic<int> m_sizeLimit{DEFAULT_LIMIT};
    std::atomic<bool> m_timeDir{false};
    long long m_fileTime = 0;
    long long m_dayStart = 0;
    long long m_dayEnd = 0;
    int m_index = 0;
    int m_bytes = 0;
    bool m_failed = false;     // the last open or write failed
    long long m_failTime = 0;  // the record time of that failure
    bool m_partial = false;    // a line was cut short in m_partialPath
    std::wstring m_partialPath;
    long long m_dropped = 0;
    long long m_opens = 0;
};

// Standard output, optionally coloured with ANSI escapes by level.
class logModeLevelConsole : public logModeLevel
{
public:
    // hasOutput: whether the process had a standard output when the library
    // was created.
    explicit logModeLevelConsole(bool hasOutput);
    ~logModeLevelConsole() override;

    void write(const _logData& record) override;

    void setOutput(bool on);
    bool output() const { return m_output.load(std::memory_order_relaxed); }
    bool color() const { return m_color.load(std::memory_order_relaxed); }
    void setColor(bool on) { m_color = on; }
    bool existed() const { return m_existed; }

    // Where lines go; standard output unless a test redirects it.
    void setStream(std::FILE* stream) { m_stream = stream; }

    // Whether the process has a standard output to write to.
    static bool hasStandardOutput();

private:
    std::atomic<bool> m_output;
    std::atomic<bool> m_color{false};
    std::atomic<bool> m_handle;
    const bool m_existed;
    std::FILE* m_stream = nullptr;
};
