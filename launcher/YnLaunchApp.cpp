#include "YnLaunchApp.h"

#include <YnLog.h>
#include <YnLogW.h>
#include <fcntl.h>
#include <limits.h>
#include <mycpp/myFile.h>
#include <mycpp/myString.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <boost/regex.hpp>
#include <cerrno>
#include <cstring>
#include <filesystem>

extern char** environ;

using mycpp::myFile;
using mycpp::myString;

namespace {

const char kTag[] = "YnLaunchApp";
// Launcher.xml holds one element in another: these leave room to spare.
const off_t kMaxConfigBytes = 64 * 1024;
const int kMaxConfigDepth = 32;
const wchar_t kDefaultProgram[] = L"liveclass";

// Destroyed at exit in reverse order, after the log instance was made.
std::wstring g_version;
std::wstring g_path;
std::wstring g_file;

#define LAUNCH_LOG YNLOG_NOW(ILogLibrary::LEVEL_NOTICE, kTag)

std::string utf8(const std::wstring& text)
{
    return myString::WideToUTF8(text);
}

}  // namespace

const std::wstring& launcherVersion()
{
    return g_version;
}
const std::wstring& launcherPath()
{
    return g_path;
}
const std::wstring& launcherFile()
{
    return g_file;
}

bool isPlainName(const std::wstring& name)
{
    return !name.empty() && name.find(L'/') == std::wstring::npos && name.find(L'\\') == std::wstring::npos &&
           name.find(L"..") == std::wstring::npos && name != L"." && name.find(L'\0') == std::wstring::npos;
}

bool staysInside(const std::string& folder, const std::string& path)
{
    char realFolder[PATH_MAX];
    char realPath[PATH_MAX];
    if (!::realpath(folder.c_str(), realFolder) || !::realpath(path.c_str(), realPath)) return false;
    const std::string inside = std::string(realFolder) + "/";
    return std::string(realPath).compare(0, inside.size(), inside) == 0;
}

bool isVersionFolderName(const std::string& name)
{
    static const boost::regex pattern("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+");
    return boost::regex_match(name, pattern);
}

void initLauncherLog()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QDir().mkpath(documents)) {
        YNLOG(ILogLibrary::LEVEL_ERROR, kTag)
            << "获取系统路径失败:" << static_cast<unsigned long>(errno) << "，使用系统盘根目录";
        documents = "";  // the root of the system disk
    }
    const std::wstring folder = documents.toStdWString() + L"/LiveClass File/All Users/log/";
    myFile::createDirectories(folder);
    GetLogLibrary()->setPath(folder.c_str(), nullptr, nullptr);
}

bool readBoundedConfig(const std::string& path, std::string* text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxConfigBytes;
    if (ok) {
        // Read one byte past the bound, so a file that grew meanwhile is refused too.
        text->resize(static_cast<std::size_t>(kMaxConfigBytes) + 1);
        std::size_t got = 0;
        for (;;) {
            const ssize_t n = ::read(fd, &(*text)[got], text->size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            got += static_cast<std::size_t>(n);
            if (got == text->size()) break;
        }
        ok = ok && got <= static_cast<std::size_t>(kMaxConfigBytes);
        text->resize(got);
    }
    ::close(fd);
    return ok;
}

int xmlNestingDepth(const std::string& text)
{
    int depth = 0;
    int deepest = 0;
    for (std::size_t i = text.find('<'); i != std::string::npos; i = text.find('<', i + 1)) {
        // Comments, character data, declarations and processing
        // instructions nest nothing.
        const char* const skips[][2] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};
        bool skipped = false;
        for (const auto& skip : skips) {
            if (text.compare(i, std::strlen(skip[0]), skip[0]) != 0) continue;
            const std::size_t end = text.find(skip[1], i + std::strlen(skip[0]));
            if (end == std::string::npos) return deepest;
            i = end;
            skipped = true;
            break;
        }
        if (skipped) continue;
        if (i + 1 < text.size() && text[i + 1] == '/') {
            --depth;
            continue;
        }
        const std::size_t close = text.find('>', i);
        if (close == std::string::npos) break;
        if (text[close - 1] != '/') deepest = std::max(deepest, ++depth);
        i = close;
    }
    return deepest;
}

bool loadLauncherConfig()
{
    const std::wstring file = myFile::getAbsCurrentPath() + L"/Launcher.xml";
    // The file is written by others: a huge or deeply nested one is refused
    // before the XML reader (which recurses once per level) sees it.
    std::string text;
    TiXmlDocument doc;
    if (!readBoundedConfig(myString::WideToMBCP(file, mycpp::kCodePageAnsi), &text) ||
        xmlNestingDepth(text) > kMaxConfigDepth) {
        LAUNCH_LOG << "Load Launcher Config File Fail!";
        return false;
    }
    doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (doc.Error()) {
        LAUNCH_LOG << "Load Launcher Config File Fail!";
        return false;
    }
    TiXmlElement* root = doc.RootElement();
    if (!root || std::string(root->Value()) != "LauncherInfo") {
        LAUNCH_LOG << "Root Element Error.";
        return false;
    }
    TiXmlElement* info = root->FirstChildElement("VersionInfo");
    if (!info) {
        LAUNCH_LOG << "XML Tag Error...";
        return false;
    }
    const char* no = info->Attribute("No");
    const char* path = info->Attribute("ynPath");
    const char* program = info->Attribute("ynFile");
    if (!path || !*path) {
        LAUNCH_LOG << "Path Attribute Not Exists.";
        return false;
    }
    if (!no || !*no) {
        LAUNCH_LOG << "Version Attribute Not Exists.";
        return false;
    }
    const std::wstring widePath = myString::MBCPToWide(path, mycpp::kCodePageAnsi);
    const std::wstring wideFile =
        program ? myString::MBCPToWide(program, mycpp::kCodePageAnsi) : std::wstring();
    // The folder and file come from a file others write: they must name
    // something inside the launcher's folder, or nothing is touched.
    if (!isPlainName(widePath)) {
        LAUNCH_LOG << "Path Attribute Not A Plain Name : " << widePath;
        return false;
    }
    if (!wideFile.empty() && !isPlainName(wideFile)) {
        LAUNCH_LOG << "File Attribute Not A Plain Name : " << wideFile;
        return false;
    }
    if (!wideFile.empty()) g_file = wideFile;
    g_path = widePath;
    g_version = myString::MBCPToWide(no, mycpp::kCodePageAnsi);
    return true;
}

void removeOldVersionDirs()
{
    namespace fs = std::filesystem;
    const fs::path folder(utf8(myFile::getAbsCurrentPath()));
    const std::string current = utf8(g_path);
    std::vector<fs::path> dirs;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        // The entry itself, not what a link points to.
        if (fs::is_directory(it->symlink_status(statusError)) && !statusError) dirs.push_back(it->path());
    }
    if (dirs.empty()) {
        LAUNCH_LOG << "I Can't Find Any Thing!!!So Return!!!";
        return;
    }
    for (const fs::path& dir : dirs) {
        const std::string name = dir.filename().string();
        if (!isVersionFolderName(name)) continue;
        if (name != current) {
            LAUNCH_LOG << "Remove:" << dir.string();
            std::error_code removeError;
            fs::remove_all(dir, removeError);  // a failed deletion does not stop the launcher
        } else {
            LAUNCH_LOG << "I Found New App Dir,Ignore...";
        }
    }
}

bool runCurrentVersion()
{
    if (!loadLauncherConfig()) return false;
    if (g_path.empty()) {
        LAUNCH_LOG << "AppInfo Path Not Exists.";
        return false;
    }
    const std::wstring folder = myFile::getAbsCurrentPath() + L"/" + g_path;
    const std::wstring program = folder + L"/" + (g_file.empty() ? kDefaultProgram : g_file);
    struct stat info;
    if (stat(utf8(program).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        LAUNCH_LOG << "New App Full Path Not Exists : " << program;
        return false;
    }
    // The program file may be a link, but only to a file of its own version
    // folder: anything else would start what the link's maker chose.
    if (!staysInside(utf8(folder), utf8(program))) {
        LAUNCH_LOG << "New App Outside Its Folder : " << program;
        return false;
    }
    // Old versions go only once the new program is there and can be run, so
    // that something which can start is always left.
    if (::access(utf8(program).c_str(), X_OK) == 0) removeOldVersionDirs();

    const std::string path = utf8(program);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        LAUNCH_LOG << "Run Error:" << static_cast<unsigned long>(rc);
        return false;
    }
    LAUNCH_LOG << "Congratulations..Run....";
    return true;
}
