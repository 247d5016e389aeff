#include "YnAccountFiles.h"

#include <YnLog.h>
#include <fcntl.h>
#include <mycpp/myFile.h>
#include <mycpp/myString.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "YnCfg.h"

namespace {

const char* const kLogFile = "base\\YnAccountFiles";

std::string utf8(const std::wstring& s)
{
    return mycpp::myString::WideToUTF8(s);
}

// The target of a /proc/<pid>/exe link; errno is kept for the caller.
bool readExe(const std::string& link, std::string* target)
{
    char buf[PATH_MAX + 1];
    const ssize_t n = ::readlink(link.c_str(), buf, PATH_MAX);
    if (n < 0) return false;
    target->assign(buf, static_cast<size_t>(n));
    // A replaced binary reads "<path> (deleted)"; it is still the same program.
    const std::string deleted = " (deleted)";
    if (target->size() > deleted.size() &&
        target->compare(target->size() - deleted.size(), deleted.size(), deleted) == 0)
        target->resize(target->size() - deleted.size());
    return true;
}

std::string fileNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process a /proc entry belongs to ("Tgid:" of its status), 0 when it
// cannot be read. /proc/<n> answers for a thread id too, as the thread's
// process: only an entry whose Tgid is n itself is a process.
int threadGroupOf(const std::string& procDir)
{
    std::ifstream status(procDir + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 5, "Tgid:") != 0) continue;
        char* end = nullptr;
        const long tgid = std::strtol(line.c_str() + 5, &end, 10);
        return tgid > 0 && tgid <= INT_MAX ? static_cast<int>(tgid) : 0;
    }
    return 0;
}

// Strict decimal pid; 0 for anything else.
int pidFromName(const std::wstring& base)
{
    if (base.empty() || base.size() > 9) return 0;
    int pid = 0;
    for (wchar_t c : base) {
        if (c < L'0' || c > L'9') return 0;
        pid = pid * 10 + (c - L'0');
    }
    return pid;
}

}  // namespace

CYnAccountFiles& CYnAccountFiles::instance()
{
    static CYnAccountFiles files(CYnCfg::instance());
    return files;
}

CYnAccountFiles::CYnAccountFiles(CYnCfg& cfg)
{
    m_folder = cfg.getAllUsersFolder() + L"account/";
    mycpp::myFile::createDirectories(m_folder);
    m_ownFile = m_folder + std::to_wstring(::getpid()) + L".txt";
}

CYnAccountFiles::~CYnAccountFiles()
{
    removeOwnFile();
}

void CYnAccountFiles::addAccount(const std::wstring& account)
{
    const int fd = ::open(utf8(m_ownFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        YNLOG_WARN(kLogFile) << L"account file open failed: " << m_ownFile;
        return;
    }
    const std::string line = utf8(account) + "\n";
    const ssize_t written = ::write(fd, line.data(), line.size());
    if (written != static_cast<ssize_t>(line.size()))
        YNLOG_WARN(kLogFile) << L"account file write failed: " << m_ownFile;
    ::close(fd);
}

CYnAccountFiles::ProcessState CYnAccountFiles::processState(int pid)
{
    std::string self;
    if (!readExe(m_procRoot + "/self/exe", &self)) return eProcessUnknown;  // no readable process list at all
    if (pid <= 0) return eProcessGone;
    const std::string procDir = m_procRoot + "/" + std::to_string(pid);
    std::string exe;
    if (readExe(procDir + "/exe", &exe)) {
        if (fileNameOf(exe) != fileNameOf(self)) return eProcessGone;
        // A thread of a running client (this one's too) is no client: the
        // file is one a killed client left.
        return threadGroupOf(procDir) == pid ? eProcessClient : eProcessGone;
    }
    struct stat st;
    if (::stat(procDir.c_str(), &st) != 0) return errno == ENOENT ? eProcessGone : eProcessUnknown;
    // The process exists but its program cannot be read: a process of another
    // user (which cannot write this user's folder) or a zombie.
    return eProcessGone;
}

bool CYnAccountFiles::isClientProcess(int pid)
{
    return processState(pid) == eProcessClient;
}

bool CYnAccountFiles::isSignedIn(const std::wstring& account)
{
    const std::string wanted = utf8(account);
    const auto files = mycpp::myFile::getFileList(m_folder, {L"txt"}, L"all");
    for (const std::wstring& file : files) {
        const int pid = pidFromName(mycpp::myFile::getBaseName(file));
        if (pid == ::getpid()) continue;
        const ProcessState state = processState(pid);
        if (state == eProcessGone) {
            mycpp::myFile::remove(file);
            continue;
        }
        // A client that is running, or one we cannot tell about: its file
        // counts and is kept.
        std::ifstream in(utf8(file), std::ios::in | std::ios::binary);
        if (!in) {
            if (state == eProcessClient) mycpp::myFile::remove(file);
            continue;
        }
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line != wanted) continue;
            YNLOG_NOTICE(kLogFile) << L"account refused as signed in: listed by "
                                   << (state == eProcessClient ? L"running client " : L"unknown process ")
                                   << pid << L" in " << file;
            return true;
        }
    }
    return false;
}

void CYnAccountFiles::removeOwnFile()
{
    ::unlink(utf8(m_ownFile).c_str());
}
