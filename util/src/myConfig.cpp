/*
 * Reads and writes single values of an INI file, addressed by section and key. The typed read and
 * write overloads convert to and from text and meet in readRaw and writeRaw, which load the whole
 * file again on each call, so changes made by others are seen at the next read. A write edits one
 * line in memory and replaces the file through saveIni. m_lock guards just the path of one object,
 * while fileMutex covers the file work of the whole process.
 */
#include <fcntl.h>
#include <mycpp/myConfig.h>
#include <mycpp/myString.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace mycpp {

namespace {

// Every object of the process goes through one mutex for its read-modify-write
// of a file, so that two objects on the same file never lose a write.
std::mutex& fileMutex()
{
    // A function-local static is built on first use, so it is ready even for a caller that runs
    // during static initialisation.
    static std::mutex m;
    return m;
}

// The lines of a file without their line ends. crlf is set as soon as one line ended in CR LF, and
// saveIni then ends every line that way.
struct IniText
{
    std::vector<std::string> lines;
    bool crlf = false;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string trimBlank(const std::string& s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The text of a line as the parsers need it. A UTF-8 byte order mark is dropped from the copy of
// the first line only, so a header there is recognised while the stored line keeps the mark for
// the next save.
std::string lineBody(const std::vector<std::string>& lines, std::size_t i)
{
    std::string s = lines[i];
    if (i == 0 && s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
    return trimBlank(s);
}

bool loadIni(const std::string& path, IniText* ini)
{
    ini->lines.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    // getline also returns a last line that has no line end; saveIni then writes one after it.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            ini->crlf = true;
        }
        ini->lines.push_back(line);
    }
    return true;
}

// The file a write must replace: a symbolic link is followed to its target
// (also one that does not exist yet), so the link itself stays a link.
std::string writeTarget(const std::string& path)
{
    std::string target = path;
    // The limit of 40 ends the walk when links point at each other in a circle.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
        // One byte more than the link's stated length: a result that fills the buffer means the
        // link grew since lstat and may be cut, so the walk stops there. A stated size of 0 falls
        // back to PATH_MAX.
        std::vector<char> buf(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(target.c_str(), buf.data(), buf.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return target;
        std::string next(buf.data(), static_cast<std::size_t>(n));
        if (next[0] != '/') {
            const std::size_t slash = target.rfind('/');
            next = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + next;
        }
        target = next;
    }
    return target;  // a loop of links: the rename fails on it like on any bad path
}

bool saveIni(const std::string& path, const IniText& ini)
{
    // Written whole beside the file and renamed over it: a reader never sees
    // half a file and a failed write leaves the old one intact. The new file
    // takes the old one's mode (a new file is the user's alone), and a link
    // is written through to its target.
    const std::string target = writeTarget(path);
    struct stat old;
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0600;
    // The temporary file sits in the target's folder because rename cannot cross file systems. The
    // process id keeps two processes from sharing one temporary name.
    const std::string tmp = target + ".tmp" + std::to_string(::getpid());
    // O_NOFOLLOW makes the open fail if the temporary name is a symbolic link. The file starts as
    // 0600, so the content is not exposed before the final mode is set.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    std::string text;
    const char* eol = ini.crlf ? "\r\n" : "\n";
    for (const std::string& line : ini.lines) text.append(line).append(eol);
    // fchmod, unlike the mode given to open, is not reduced by the umask.
    bool ok = ::fchmod(fd, mode) == 0;
    // write may take only part of the data, so the loop continues from done. An interrupted call
    // is repeated; a result of 0 counts as failure, which keeps the loop from spinning.
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    // close can report a write error that came late, so it must succeed before the rename replaces
    // the old file.
    if (::close(fd) != 0) ok = false;
    if (!ok || std::rename(tmp.c_str(), target.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// Returns the section name when the line is a section header.
bool sectionOf(const std::string& body, std::string* name)
{
    // The name ends at the first closing bracket and later text is ignored: "[net] note" gives
    // net. Blanks inside the brackets belong to the name.
    if (body.size() < 2 || body[0] != '[') return false;
    const std::size_t close = body.find(']', 1);
    if (close == std::string::npos) return false;
    *name = body.substr(1, close - 1);
    return true;
}

// Splits a line at its first equals sign, so a=b=c gives key a and value b=c. Comment lines and
// lines without an equals sign give false. value may be null when only the key matters.
bool keyOf(const std::string& body, std::string* key, std::string* value)
{
    if (body.empty() || body[0] == ';' || body[0] == '#') return false;
    const std::size_t eq = body.find('=');
    if (eq == std::string::npos) return false;
    *key = trimBlank(body.substr(0, eq));
    if (value) *value = trimBlank(body.substr(eq + 1));
    return true;
}

// Removes one pair of surrounding quotes, undoing quoteIfNeeded.
std::string unquote(const std::string& value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// Quotes a value that would not survive reading: keyOf trims outer blanks and unquote strips a
// pair of quotes. A value that already has quotes gets a second pair, so "x" is stored as ""x""
// and comes back as "x".
std::string quoteIfNeeded(const std::string& value)
{
    const bool edges = !value.empty() && (isBlank(value.front()) || isBlank(value.back()));
    const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    return (edges || quoted) ? "\"" + value + "\"" : value;
}

bool validSection(const std::string& s)
{
    return !s.empty() && s.find_first_of("]\r\n") == std::string::npos && trimBlank(s) == s && s[0] != '[';
}

// Refuses keys that would not be read back as the same key, such as one holding an equals sign or
// starting like a comment.
bool validKey(const std::string& k)
{
    return !k.empty() && k.find_first_of("=\r\n") == std::string::npos && trimBlank(k) == k && k[0] != '[' &&
           k[0] != ';' && k[0] != '#';
}

std::string utf8(const wchar_t* text)
{
    return text ? myString::WideToUTF8(std::wstring(text)) : std::string();
}

// Reads the leading decimal number and ignores what follows, so "12 ms" gives 12. No digits, or a
// number outside the long long range, gives false and leaves out untouched.
bool parseLong(const std::string& text, long long* out)
{
    const std::string t = trimBlank(text);
    if (t.empty()) return false;
    // strtoll sets errno only on failure, so an older ERANGE must be cleared first.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (end == t.c_str()) return false;
    if (errno == ERANGE) return false;
    *out = v;
    return true;
}

}  // namespace

myConfig::myConfig(const wchar_t* file)
{
    if (file) setFile(file);
}

myConfig::~myConfig() = default;

// Stores the path without touching the file. While the path is empty, reads give their defaults
// and writes return false.
bool myConfig::setFile(const wchar_t* path)
{
    myAutoLock guard(m_lock);
    m_path = utf8(path);
    return !m_path.empty();
}

bool myConfig::readRaw(const wchar_t* section, const wchar_t* key, std::string* value)
{
    std::string path;
    {
        // The path is copied so that m_lock is not held during file access.
        myAutoLock guard(m_lock);
        path = m_path;
    }
    const std::string sec = utf8(section);
    const std::string k = utf8(key);
    if (path.empty() || sec.empty() || k.empty()) return false;
    IniText ini;
    {
        std::lock_guard<std::mutex> guard(fileMutex());
        if (!loadIni(path, &ini)) return false;
    }
    bool inSection = false;
    for (std::size_t i = 0; i < ini.lines.size(); ++i) {
        const std::string body = lineBody(ini.lines, i);
        std::string name;
        if (sectionOf(body, &name)) {
            if (inSection) return false;  // only the first section of that name counts
            inSection = (name == sec);
            continue;
        }
        std::string lineKey;
        std::string lineValue;
        // Names are compared exactly, including case, and the first matching key wins.
        if (inSection && keyOf(body, &lineKey, &lineValue) && lineKey == k) {
            *value = unquote(lineValue);
            return true;
        }
    }
    return false;
}

bool myConfig::writeRaw(const wchar_t* section, const wchar_t* key, const std::string& value)
{
    std::string path;
    {
        myAutoLock guard(m_lock);
        path = m_path;
    }
    const std::string sec = utf8(section);
    const std::string k = utf8(key);
    // A line break in the value would split the entry into two lines.
    if (path.empty() || !validSection(sec) || !validKey(k) ||
        value.find_first_of("\r\n") != std::string::npos)
        return false;

    std::lock_guard<std::mutex> guard(fileMutex());
    IniText ini;
    loadIni(path, &ini);  // a missing file starts empty

    const std::string line = k + "=" + quoteIfNeeded(value);
    bool inSection = false;
    bool sectionFound = false;
    std::size_t insertAt = 0;  // after the last key line of the section
    for (std::size_t i = 0; i < ini.lines.size(); ++i) {
        const std::string body = lineBody(ini.lines, i);
        std::string name;
        if (sectionOf(body, &name)) {
            if (sectionFound && inSection) break;  // only the first section of that name counts
            inSection = (name == sec);
            if (inSection) {
                sectionFound = true;
                // A section without keys takes the new entry directly under its header.
                insertAt = i + 1;
            }
            continue;
        }
        if (!inSection) continue;
        std::string lineKey;
        if (keyOf(body, &lineKey, nullptr)) {
            if (lineKey == k) {
                // The whole line is replaced, including any spacing around the old equals sign.
                ini.lines[i] = line;
                return saveIni(path, ini);
            }
            // With [a], x=1, a blank line and [b], a new key goes to index 2, so it stays above
            // the blank line.
            insertAt = i + 1;
        }
    }
    if (sectionFound) {
        ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
    } else {
        // A blank line separates the new section from the text before it.
        if (!ini.lines.empty() && !trimBlank(ini.lines.back()).empty()) ini.lines.push_back(std::string());
        ini.lines.push_back("[" + sec + "]");
        ini.lines.push_back(line);
    }
    return saveIni(path, ini);
}

// A number is tried first and anything but 0 is true; then the words are compared without regard
// to case. Other text gives the default.
bool myConfig::read(const wchar_t* section, const wchar_t* key, bool defaultValue)
{
    std::string raw;
    if (!readRaw(section, key, &raw)) return defaultValue;
    long long v = 0;
    if (parseLong(raw, &v)) return v != 0;
    const std::wstring word = myString::tolower(myString::UTF8ToWide(raw));
    if (word == L"true" || word == L"yes" || word == L"on") return true;
    if (word == L"false" || word == L"no" || word == L"off") return false;
    return defaultValue;
}

int myConfig::read(const wchar_t* section, const wchar_t* key, int defaultValue)
{
    std::string raw;
    long long v = 0;
    // A number outside the int range gives the default and is not clamped.
    if (!readRaw(section, key, &raw) || !parseLong(raw, &v) || v < INT_MIN || v > INT_MAX)
        return defaultValue;
    return static_cast<int>(v);
}

std::string myConfig::read(const wchar_t* section, const wchar_t* key, const std::string& defaultValue)
{
    std::string raw;
    // A key that is present with an empty value gives the empty string, not the default.
    return readRaw(section, key, &raw) ? raw : defaultValue;
}

std::string myConfig::read(const wchar_t* section, const wchar_t* key, const char* defaultValue)
{
    return read(section, key, std::string(defaultValue ? defaultValue : ""));
}

std::wstring myConfig::read(const wchar_t* section, const wchar_t* key, const std::wstring& defaultValue)
{
    std::string raw;
    return readRaw(section, key, &raw) ? myString::UTF8ToWide(raw) : defaultValue;
}

std::wstring myConfig::read(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue)
{
    return read(section, key, std::wstring(defaultValue ? defaultValue : L""));
}

bool myConfig::write(const wchar_t* section, const wchar_t* key, bool value)
{
    return writeRaw(section, key, value ? "1" : "0");
}

bool myConfig::write(const wchar_t* section, const wchar_t* key, int value)
{
    return writeRaw(section, key, std::to_string(value));
}

bool myConfig::write(const wchar_t* section, const wchar_t* key, const std::string& value)
{
    // Stored up to the first zero character, so a terminator kept inside the
    // string never reaches the file.
    const std::size_t nul = value.find('\0');
    return writeRaw(section, key, nul == std::string::npos ? value : value.substr(0, nul));
}

// Without an overload for pointers, a string literal would convert to bool and be stored as 1.
// Null is stored as an empty value.
bool myConfig::write(const wchar_t* section, const wchar_t* key, const char* value)
{
    return write(section, key, std::string(value ? value : ""));
}

bool myConfig::write(const wchar_t* section, const wchar_t* key, const std::wstring& value)
{
    return writeRaw(section, key, myString::WideToUTF8(value));
}

bool myConfig::write(const wchar_t* section, const wchar_t* key, const wchar_t* value)
{
    return write(section, key, std::wstring(value ? value : L""));
}

}  // namespace mycpp
