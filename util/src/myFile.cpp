/*
 * Wraps Boost.Filesystem for callers that hold wide paths. Each path is converted to UTF-8 on the
 * way in and back to wide text on the way out. Errors do not reach the caller as error codes or
 * filesystem exceptions: they become false, an empty string or a shorter list. The A and W
 * variants convert where needed and lead to the same work as the plain methods.
 */
#include <mycpp/myFile.h>
#include <mycpp/myString.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <climits>
#include <string>

namespace fs = boost::filesystem;

namespace mycpp {

namespace {

// Paths are built from UTF-8 bytes ourselves: Boost's own wide conversion
// depends on the process locale.
fs::path toPath(const std::wstring& path)
{
    return fs::path(myString::WideToUTF8(path));
}

std::wstring fromPath(const fs::path& path)
{
    return myString::UTF8ToWide(path.string());
}

std::string exePath()
{
    std::string buffer(PATH_MAX, '\0');
    // readlink writes no terminator; its return value is the length, and the resize below cuts the
    // buffer to it.
    const ssize_t n = ::readlink("/proc/self/exe", &buffer[0], buffer.size());
    if (n <= 0) return std::string();
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

std::string exeFolder()
{
    try {
        return fs::path(exePath()).parent_path().string();
    } catch (...) {
        return std::string();
    }
}

// A path whose status cannot be read counts as not existing.
bool existsNoThrow(const fs::path& path)
{
    boost::system::error_code ec;
    return fs::exists(path, ec) && !ec;
}

// Creates the folder and its missing parents. True means that a folder was really created, so one
// that already exists gives false.
bool createDirectoriesUtf8(const std::string& path)
{
    if (path.empty()) return false;
    // The error_code covers filesystem errors, but building the path can still throw, for instance
    // when memory runs out.
    try {
        boost::system::error_code ec;
        const bool created = fs::create_directories(fs::path(path), ec);
        return !ec && created;
    } catch (...) {
        return false;
    }
}

}  // namespace

std::wstring myFile::getAbsFileName()
{
    return myString::UTF8ToWide(exePath());
}

std::wstring myFile::getAbsFileNameW()
{
    return getAbsFileName();
}

// The folder that holds the executable, not the working directory of the process.
std::wstring myFile::getAbsCurrentPath()
{
    return myString::UTF8ToWide(exeFolder());
}

std::wstring myFile::getAbsCurrentPathW()
{
    return getAbsCurrentPath();
}

std::string myFile::getAbsCurrentPathA()
{
    return myString::WideToMBCP(getAbsCurrentPath(), kCodePageAnsi);
}

// Works on the text alone, without looking at the disk: /a/b.txt gives /a, and a bare b.txt gives
// an empty string.
std::wstring myFile::getDirectory(const std::wstring& path)
{
    try {
        return fromPath(toPath(path).parent_path());
    } catch (...) {
        return std::wstring();
    }
}

std::wstring myFile::getFileName(const std::wstring& path)
{
    try {
        return fromPath(toPath(path).filename());
    } catch (...) {
        return std::wstring();
    }
}

// Only the last extension is dropped: a.tar.gz gives a.tar.
std::wstring myFile::getBaseName(const std::wstring& path)
{
    try {
        // The stem passes through the ANSI code page, which is UTF-8 here.
        const std::string stem = toPath(path).stem().string();
        return myString::MBCPToWide(stem, kCodePageAnsi);
    } catch (...) {
        return std::wstring();
    }
}

// The result keeps its dot: a.tar.gz gives .gz.
std::wstring myFile::getExtension(const std::wstring& path)
{
    try {
        return fromPath(toPath(path).extension());
    } catch (...) {
        return std::wstring();
    }
}

bool myFile::isExist(const std::wstring& path)
{
    try {
        return !path.empty() && existsNoThrow(toPath(path));
    } catch (...) {
        return false;
    }
}

bool myFile::isExistA(const std::string& path)
{
    return isExist(myString::MBCPToWide(path, kCodePageAnsi));
}

// Symbolic links are followed, so a link to a folder counts as a folder.
bool myFile::isDirectory(const std::wstring& path)
{
    try {
        boost::system::error_code ec;
        return !path.empty() && fs::is_directory(toPath(path), ec) && !ec;
    } catch (...) {
        return false;
    }
}

// Creates the last level only: a missing parent gives false, and so does a folder that already
// exists.
bool myFile::createDirectory(const std::wstring& path)
{
    if (path.empty()) return false;
    try {
        boost::system::error_code ec;
        const bool created = fs::create_directory(toPath(path), ec);
        return !ec && created;
    } catch (...) {
        return false;
    }
}

bool myFile::createDirectories(const std::wstring& path)
{
    return createDirectoriesUtf8(myString::WideToUTF8(path));
}

bool myFile::createDirectoriesA(const std::string& path)
{
    return createDirectoriesUtf8(myString::WideToUTF8(myString::MBCPToWide(path, kCodePageAnsi)));
}

bool myFile::createDirectoriesW(const std::wstring& path)
{
    return createDirectories(path);
}

// Deletes a file, or a folder with everything in it. False when nothing was there to delete.
bool myFile::remove(const std::wstring& path)
{
    if (path.empty()) return false;
    try {
        boost::system::error_code ec;
        const boost::uintmax_t removed = fs::remove_all(toPath(path), ec);
        // remove_all returns the number of entries deleted; the largest value of the type is its
        // mark for an error.
        return !ec && removed > 0 && removed != static_cast<boost::uintmax_t>(-1);
    } catch (...) {
        return false;
    }
}

// Lists the direct entries of folder, without descending into subfolders, as folder joined with
// the entry name. type picks the kind of entry and extensions are given without a dot. The order
// is whatever the directory yields.
std::vector<std::wstring> myFile::getFileList(const std::wstring& folder,
                                              const std::vector<std::wstring>& extensions,
                                              const std::wstring& type)
{
    // Declared outside the try block so that entries found before an exception are still returned.
    std::vector<std::wstring> result;
    try {
        const fs::path dir = toPath(folder);
        boost::system::error_code ec;
        if (folder.empty() || !fs::is_directory(dir, ec) || ec) return result;

        const std::wstring kind = myString::tolower(type);
        std::vector<std::wstring> wanted;
        wanted.reserve(extensions.size());
        // TXT becomes .txt, the form that extension() yields. Since each wanted text starts with a
        // dot, files without an extension match none, and an empty list matches nothing.
        for (const std::wstring& ext : extensions) wanted.push_back(L"." + myString::tolower(ext));

        fs::directory_iterator it(dir, ec);
        if (ec) return result;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            // A failure partway ends the listing and keeps what was found so far.
            if (ec) break;
            const fs::path entry = it->path();
            boost::system::error_code statEc;
            // For dir the extensions are not considered at all.
            if (kind == L"dir") {
                if (fs::is_directory(entry, statEc)) result.push_back(fromPath(entry));
                continue;
            }
            const std::wstring ext = myString::tolower(fromPath(entry.extension()));
            bool qualifies = false;
            for (const std::wstring& w : wanted) {
                if (ext == w) {
                    qualifies = true;
                    break;
                }
            }
            if (!qualifies) continue;
            bool add = false;
            if (kind == L"all") {
                // Includes folders whose name ends in a wanted extension.
                add = true;
            } else if (kind == L"file") {
                // The check follows links, so a link to a regular file is listed as a file too.
                add = fs::is_regular_file(entry, statEc);
            } else if (kind == L"symlink") {
                // Looks at the link itself, so a link whose target is gone is still listed.
                add = fs::is_symlink(entry, statEc);
            } else {
                // Any other word: devices, pipes, sockets and unknown kinds.
                const fs::file_status st = fs::status(entry, statEc);
                // status follows links, so a link to a device would pass the first three tests;
                // symlink_status looks at the entry itself and excludes it.
                add = fs::exists(st) && !fs::is_regular_file(st) && !fs::is_directory(st) &&
                      !fs::is_symlink(fs::symlink_status(entry, statEc));
            }
            if (add) result.push_back(fromPath(entry));
        }
    } catch (...) {
        return result;
    }
    return result;
}

}  // namespace mycpp
