#pragma once
#include <mycpp/myLock.h>

#include <string>

namespace mycpp {

// A configuration file of [sections] and key=value lines (UTF-8). Every read
// reads the file and every write reaches the file at once (written whole to a
// temporary file beside it and renamed over it), so several objects and
// processes see each other's changes. Section and key names are matched
// exactly and round-trip as written; other lines and comments are kept.
// The replaced file keeps its mode (a new file is 0600) and a symbolic link is
// written through to its target. Missing file or key: the default. Values holding a line break, and section
// or key names the file format cannot hold, are refused (false).
class myConfig : private noncopyable
{
public:
    explicit myConfig(const wchar_t* file = nullptr);
    ~myConfig();

    bool setFile(const wchar_t* path);

    bool read(const wchar_t* section, const wchar_t* key, bool defaultValue);
    int read(const wchar_t* section, const wchar_t* key, int defaultValue);
    std::string read(const wchar_t* section, const wchar_t* key, const std::string& defaultValue);
    std::string read(const wchar_t* section, const wchar_t* key, const char* defaultValue);
    std::wstring read(const wchar_t* section, const wchar_t* key, const std::wstring& defaultValue);
    std::wstring read(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue);

    bool write(const wchar_t* section, const wchar_t* key, bool value);
    bool write(const wchar_t* section, const wchar_t* key, int value);
    // A narrow text is stored up to its first zero character.
    bool write(const wchar_t* section, const wchar_t* key, const std::string& value);
    bool write(const wchar_t* section, const wchar_t* key, const char* value);
    bool write(const wchar_t* section, const wchar_t* key, const std::wstring& value);
    bool write(const wchar_t* section, const wchar_t* key, const wchar_t* value);

private:
    bool readRaw(const wchar_t* section, const wchar_t* key, std::string* value);
    bool writeRaw(const wchar_t* section, const wchar_t* key, const std::string& value);

    mutable myLock m_lock;
    std::string m_path;  // UTF-8
};

}  // namespace mycpp
