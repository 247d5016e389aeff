#pragma once
// The client's log set-up: log files in the shared log folder, the console
// for debugging, and per account the request/reply dump and the socket.io
// client's own log file. Both per-account files pass through ynRedactSecrets
// (YnSafeText.h) and are created readable by the user only.
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

class CYnCfg;

class CYnLogCfg
{
public:
    // Receives the socket.io client's log switch and log file (an empty path
    // before the first sign-in). The socket.io layer installs it; it is called
    // at once with the current state and again on every change.
    typedef std::function<void(bool enabled, const std::wstring& path)> SioLogHook;

    // The process's log set-up on CYnCfg::instance(), built on first use
    // (the start-up builds it before main).
    static CYnLogCfg& instance();

    explicit CYnLogCfg(CYnCfg& cfg);
    ~CYnLogCfg();
    CYnLogCfg(const CYnLogCfg&) = delete;
    CYnLogCfg& operator=(const CYnLogCfg&) = delete;

    // "<system>/LiveClass File/All Users/log/" and its "data/" sub-folder.
    std::wstring getLogFolder() const { return m_logFolder; }
    std::wstring getDataFolder() const { return m_logFolder + L"data/"; }

    // At each sign-in attempt: opens "<account> <n>.txt" in the data folder
    // (n the first free index of 1..count, else 1) and points the socket.io
    // log at "<account> <n>.log". The account is mapped to a safe file name.
    void openDataDump(const std::wstring& account, int count);
    // Any thread: one request/reply record, whole, with secrets redacted;
    // nothing unless a dump is open and test logging is on.
    void writeData(const std::wstring& title, const std::string& request, const std::string& reply);
    void closeDataDump();

    void setLogTest(bool on);
    bool isLogTest() const;

    std::wstring getDumpPath() const;
    std::wstring getSioLogPath() const;

    static void setSioLogHook(const SioLogHook& hook);

private:
    void announceSioLog();

    std::wstring m_logFolder;
    // Written under m_lock, read without it: every HTTP request asks, from
    // whichever worker, and a lock taken by all of them moves between their
    // CPUs on each request.
    std::atomic<bool> m_logTest{false};
    mutable std::mutex m_lock;  // guards everything below
    std::FILE* m_dump = nullptr;
    std::wstring m_dumpPath;
    std::wstring m_sioLogPath;
};
