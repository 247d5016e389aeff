/*
 * Sets up the log folder and debug output, and manages each account's dump file and socket.io log
 * path. The constructor prepares the folder first, then openDataDump picks the files at sign-in
 * and writeData appends records while the switch is on. Changes to the switch or path reach the
 * socket.io layer through one process-wide hook, which may be installed before or after the set-up
 * is built. m_lock guards the dump and paths, while a separate lock guards the hook.
 */
#include "YnLogCfg.h"

#include <YnLog.h>
#include <fcntl.h>
#include <mycpp/myFile.h>
#include <mycpp/myString.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "YnCfg.h"
#include "YnSafeText.h"

namespace {

const char* const kLogFile = "base\\YnLogCfg";

// A function-local static is built on first use, so the hook can be set during static
// initialisation, whatever the order of the source files.
std::mutex& hookLock()
{
    static std::mutex m;
    return m;
}

CYnLogCfg::SioLogHook& hookSlot()
{
    static CYnLogCfg::SioLogHook hook;
    return hook;
}

std::string utf8(const std::wstring& s)
{
    return mycpp::myString::WideToUTF8(s);
}

// Opens (creating or truncating) a file only its owner may read.
int openPrivate(const std::wstring& path, bool truncate)
{
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
    const int fd = ::open(utf8(path).c_str(), flags, 0600);
    if (fd >= 0) ::fchmod(fd, 0600);  // an older file may have been wider open
    return fd;
}

}  // namespace

namespace {
// Lets setSioLogHook see whether the set-up exists without calling instance(), which would build
// it.
std::atomic<CYnLogCfg*> s_process{nullptr};
}  // namespace

CYnLogCfg& CYnLogCfg::instance()
{
    // Published once, as it is built: a store on every call made every
    // thread that asks (each HTTP request does) take this line from the CPU
    // of the one that asked last.
    static CYnLogCfg* const logCfg = [] {
        static CYnLogCfg process(CYnCfg::instance());
        s_process.store(&process);
        return &process;
    }();
    return *logCfg;
}

CYnLogCfg::CYnLogCfg(CYnCfg& cfg)
{
    // The folder is joined without a separator, so getAllUsersFolder() has to end with one.
    m_logFolder = cfg.getAllUsersFolder() + L"log/";
    mycpp::myFile::createDirectories(m_logFolder);
    ILogLibrary* log = GetLogLibrary();
    log->setPath(m_logFolder.c_str(), nullptr, nullptr);
    if (cfg.documentsError() != 0)
        YNLOG_ERROR("base\\YnCfg") << L"获取系统路径失败:" << cfg.documentsError() << L"，使用系统盘根目录";

    m_logTest = cfg.isLogTest();
    announceSioLog();

    if (cfg.isDebug()) log->setConsoleOutput(true);
    if (cfg.isDebugFile()) {
        log->setConsoleOutput(true);
        const int fd = openPrivate(m_logFolder + L"debug.log", true);
        if (fd >= 0) {
            // Text still buffered belongs to the old output; without the flush it would land in
            // debug.log after dup2.
            std::fflush(stdout);
            std::fflush(stderr);
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
            ::close(fd);
        } else {
            YNLOG_WARN(kLogFile) << L"debug.log open failed";
        }
    }
}

CYnLogCfg::~CYnLogCfg()
{
    CYnLogCfg* self = this;
    // Clears the pointer only if it names this object, so destroying a separately built one leaves
    // the process's set-up published.
    s_process.compare_exchange_strong(self, nullptr);
    closeDataDump();
}

void CYnLogCfg::openDataDump(const std::wstring& account, int count)
{
    closeDataDump();
    const std::wstring folder = getDataFolder();
    mycpp::myFile::createDirectories(folder);
    const std::wstring prefix = folder + ynSafeFileName(account) + L" ";

    // With count 3 and files 1 and 2 present, index becomes 3. If all three exist it stays 1, and
    // that dump is truncated while its .log is appended to.
    int index = 1;
    for (int n = 1; n <= count; ++n) {
        if (!mycpp::myFile::isExist(prefix + std::to_wstring(n) + L".txt")) {
            index = n;
            break;
        }
    }
    const std::wstring dumpPath = prefix + std::to_wstring(index) + L".txt";
    const std::wstring sioPath = prefix + std::to_wstring(index) + L".log";

    std::FILE* dump = nullptr;
    const int fd = openPrivate(dumpPath, true);
    if (fd >= 0) {
        dump = ::fdopen(fd, "w");
        // fdopen takes over the descriptor only on success; after a failure it must be closed
        // here.
        if (!dump) ::close(fd);
    }
    if (!dump) YNLOG_WARN(kLogFile) << L"dump file open failed: " << dumpPath;
    // The socket.io layer appends to its file; it is created private here.
    const int sioFd = openPrivate(sioPath, false);
    if (sioFd >= 0) ::close(sioFd);

    {
        // The files are opened before taking the lock, so writers don't wait for the disk. dump
        // may be null here, which makes writeData do nothing.
        std::lock_guard<std::mutex> guard(m_lock);
        m_dump = dump;
        m_dumpPath = dumpPath;
        m_sioLogPath = sioPath;
    }
    // Called after the lock is released, because announceSioLog takes m_lock itself and std::mutex
    // is not re-entrant.
    announceSioLog();
}

void CYnLogCfg::writeData(const std::wstring& title, const std::string& request, const std::string& reply)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Checked under the lock that closeDataDump also takes, so the file can't be closed during the
    // write.
    if (!m_dump || !m_logTest) return;
    std::string record = "\n\n" + ynRedactSecrets(utf8(title)) + "\n\n";
    if (!request.empty()) record += ynRedactSecrets(request);
    record += "\n";
    if (!reply.empty()) record += ynRedactSecrets(reply);
    std::fwrite(record.data(), 1, record.size(), m_dump);
    std::fflush(m_dump);
}

void CYnLogCfg::closeDataDump()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_dump) {
        std::fflush(m_dump);
        std::fclose(m_dump);
        m_dump = nullptr;
    }
}

void CYnLogCfg::setLogTest(bool on)
{
    {
        // The flag is atomic, but taking the lock waits for a record in progress: once switched
        // off, no further record is written.
        std::lock_guard<std::mutex> guard(m_lock);
        m_logTest = on;
    }
    announceSioLog();
}

bool CYnLogCfg::isLogTest() const
{
    return m_logTest.load();
}

std::wstring CYnLogCfg::getDumpPath() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_dumpPath;
}

std::wstring CYnLogCfg::getSioLogPath() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sioLogPath;
}

// Copies the state under m_lock and releases it before calling the hook, so the hook may use the
// getters. It runs under hookLock, so it must not call setSioLogHook or anything else that
// announces.
void CYnLogCfg::announceSioLog()
{
    bool on;
    std::wstring path;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        on = m_logTest;
        path = m_sioLogPath;
    }
    std::lock_guard<std::mutex> guard(hookLock());
    if (hookSlot()) hookSlot()(on, path);
}

void CYnLogCfg::setSioLogHook(const SioLogHook& hook)
{
    {
        // Released before the announcement below, which takes the same lock.
        std::lock_guard<std::mutex> guard(hookLock());
        hookSlot() = hook;
    }
    // The process's set-up may exist already: hand over its current state
    // (without building it).
    if (CYnLogCfg* process = s_process.load()) process->announceSioLog();
}
