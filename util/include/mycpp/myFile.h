#pragma once
#include <string>
#include <vector>

namespace mycpp {

// File-system helpers. Paths use '/'. Every failure (missing path, access
// refused, invalid name) comes back as false or an empty result; nothing
// throws. Path components follow Boost.Filesystem version 3.
class myFile
{
public:
    // Full path of the running program (/proc/self/exe).
    static std::wstring getAbsFileName();
    static std::wstring getAbsFileNameW();
    // Folder of the running program, without a trailing '/'; not the
    // process's current directory.
    static std::wstring getAbsCurrentPath();
    static std::wstring getAbsCurrentPathW();
    static std::string getAbsCurrentPathA();

    static std::wstring getDirectory(const std::wstring& path);
    static std::wstring getFileName(const std::wstring& path);
    // The last component without its last extension.
    static std::wstring getBaseName(const std::wstring& path);
    // The last extension with its dot; empty when there is none.
    static std::wstring getExtension(const std::wstring& path);

    static bool isExist(const std::wstring& path);
    static bool isExistA(const std::string& path);
    static bool isDirectory(const std::wstring& path);

    // True only when the folder was created now (false when it already
    // existed or on any failure).
    static bool createDirectory(const std::wstring& path);
    static bool createDirectories(const std::wstring& path);
    static bool createDirectoriesA(const std::string& path);
    static bool createDirectoriesW(const std::wstring& path);

    // Deletes the file, or the folder with everything under it; true when at
    // least one entry was deleted.
    static bool remove(const std::wstring& path);

    // Entries of one folder (not recursive, file-system order, full paths).
    // type "dir": the sub-folders, whatever the extensions. Otherwise only
    // entries whose extension (case-insensitive) is "." + one of extensions:
    // "all" every such entry, "file" regular files, "symlink" symbolic links,
    // any other word the entries that are none of those kinds.
    static std::vector<std::wstring> getFileList(const std::wstring& folder,
                                                 const std::vector<std::wstring>& extensions,
                                                 const std::wstring& type);
};

}  // namespace mycpp
