#pragma once
// YnLogW: the process-wide logging library.
//
// A caller builds one ILogLibrary::logStream per message (level, source line,
// source file path), appends values with <<, and lets the stream go out of
// scope; the stream's destructor queues the text for the library's worker,
// which writes rotating log files and, when asked, standard output.
// YnLog.h adds the short macros the client uses to build streams.

#include <string>

#if defined(YNLOGW_BUILD)
#define YNLOGW_API __attribute__((visibility("default")))
#else
#define YNLOGW_API
#endif

class YNLOGW_API ILogLibrary
{
public:
    // Levels are single bits; a filter mask is an OR of them (0x10 is no level).
    enum Level {
        LEVEL_DEBUG = 0x01,
        LEVEL_INFO = 0x02,
        LEVEL_NOTICE = 0x04,
        LEVEL_WARN = 0x08,
        LEVEL_ERROR = 0x20,
        LEVEL_FATAL = 0x40,
        LEVEL_ALL = 0x6F,
    };

    // Parts of a line.
    enum Format {
        FORMAT_FILE = 0x01,
        FORMAT_LINE = 0x02,
        FORMAT_TIME = 0x04,
        FORMAT_LEVEL = 0x08,
    };

    // Targets of getFilter/getFormat/setFilter.
    enum Target {
        TARGET_FILE = 0,
        TARGET_CONSOLE = 1,
        TARGET_BOTH = 2,  // setFilter only
    };

    // One message. Appends go into a fixed buffer (no allocation); a value that
    // does not fit is dropped and the stream takes nothing more.
    class YNLOGW_API logStream
    {
    public:
        enum { BUFFER_SIZE = 2048 };

        // file: the caller's source path; only a pointer to its base name is
        // kept, so it must outlive the stream (a string literal does).
        // flag: write at once on this thread instead of queuing.
        logStream(int level, int line, const char* file, bool flag = false);
        virtual ~logStream();

        logStream(const logStream&) = delete;
        logStream& operator=(const logStream&) = delete;

        void clear();
        const char* str() const { return m_begin; }
        const char* data() const { return m_begin; }
        int size() const { return static_cast<int>(m_pos - m_begin); }
        int length() const { return size(); }

        int level() const { return m_level; }
        int line() const { return m_line; }
        const char* file() const { return m_file; }

        logStream& operator<<(char value);
        logStream& operator<<(unsigned char value);
        logStream& operator<<(short value);
        logStream& operator<<(unsigned short value);
        logStream& operator<<(int value);
        logStream& operator<<(unsigned int value);
        logStream& operator<<(long value);
        logStream& operator<<(unsigned long value);
        logStream& operator<<(long long value);
        logStream& operator<<(unsigned long long value);
        logStream& operator<<(float value);
        logStream& operator<<(double value);
        logStream& operator<<(bool value);
        logStream& operator<<(const char* value);
        logStream& operator<<(const wchar_t* value);  // as UTF-8
        logStream& operator<<(const void* value);
        logStream& operator<<(const std::string& value);
        logStream& operator<<(const std::wstring& value);  // as UTF-8

    private:
        void append(const char* format, ...) __attribute__((format(printf, 2, 3)));
        template <typename T>
        void appendNumber(T value);
        void appendFixed(double value);
        void appendText(const char* text, std::size_t size);

        char m_buffer[BUFFER_SIZE];
        char* m_begin;
        char* m_end;
        char* m_pos;
        int m_level;
        int m_line;
        const char* m_file;
        bool m_flag;
    };

    ILogLibrary();
    ILogLibrary(const ILogLibrary&);
    ILogLibrary& operator=(const ILogLibrary&);
    virtual ~ILogLibrary();

    virtual void printInfo() = 0;
    virtual void printHelp() = 0;
    // Options: -info -help -on -off [-p y|n] [-c y|n] [-t y|n] [-l a|n|d|i|r|w|e|u]
    virtual void command(const wchar_t* line) = 0;
    virtual bool isOn() = 0;
    virtual bool isTimeDir() = 0;
    virtual bool isColor() = 0;
    virtual bool isConsoleOutput() = 0;
    virtual const wchar_t* getDir() = 0;
    virtual const wchar_t* getName() = 0;
    virtual const wchar_t* getExt() = 0;
    virtual int getSizeMode() = 0;          // 0 one file per day, 1 split by size
    virtual int getSizeLimit() = 0;         // bytes
    virtual int getFilter(int target) = 0;  // -1 for a target other than 0 or 1
    virtual int getFormat(int target) = 0;  // -1 for a target other than 0 or 1
    virtual bool setFilter(int target, int mask, int format) = 0;
    virtual bool setSizeMode(int mode, int limit) = 0;
    // dir: an existing folder, or a folder beside the program (created);
    // name: base name of the files (the program's name when null);
    // ext: extension ("log" when null).
    virtual bool setPath(const wchar_t* dir, const wchar_t* name, const wchar_t* ext) = 0;
    virtual bool setUserData(void* first, void* second) = 0;
    virtual bool setOn(bool on) = 0;  // returns the previous value
    virtual void setTimeDir(bool on) = 0;
    virtual void setColor(bool on) = 0;
    virtual void setConsoleOutput(bool on) = 0;
};

// The one instance, created on first use (also by the first finished stream).
YNLOGW_API ILogLibrary* GetLogLibrary();

// Stops the writer: lines still queued are written, every later stream is
// dropped. A second call does nothing. (The export's name is historic.)
YNLOGW_API void DestoryLogLibrary();
