#pragma once
// One account must not be signed in twice on one machine. Each running client
// keeps "<pid>.txt" in the shared folder "account" with the account it signed
// in last; a sign-in is refused when another live client lists the account.
// Files of clients that no longer run are deleted on the way.
#include <string>

class CYnCfg;

class CYnAccountFiles
{
public:
    enum ProcessState {
        eProcessClient,   // a running client (same program as this one)
        eProcessGone,     // no such process, or another program
        eProcessUnknown,  // the process list cannot be read
    };

    // The process's account files on CYnCfg::instance(), built on first use.
    static CYnAccountFiles& instance();

    explicit CYnAccountFiles(CYnCfg& cfg);
    // Deletes this process's own file.
    ~CYnAccountFiles();
    CYnAccountFiles(const CYnAccountFiles&) = delete;
    CYnAccountFiles& operator=(const CYnAccountFiles&) = delete;

    // After a successful sign-in: the own file holds just this account.
    void addAccount(const std::wstring& account);
    // Before a sign-in: true when another running client lists the account.
    // This process's own file does not count: whoever it names has signed
    // out of this client before its login window could ask.
    bool isSignedIn(const std::wstring& account);
    bool isClientProcess(int pid);
    ProcessState processState(int pid);
    // At every sign-out and at the end: this client lists nobody.
    void removeOwnFile();

    // Where the process list is read ("/proc"); tests point it elsewhere to
    // see the behaviour without a readable process list.
    void setProcRoot(const std::string& root) { m_procRoot = root; }

    std::wstring getFolder() const { return m_folder; }
    std::wstring getOwnFile() const { return m_ownFile; }

private:
    std::wstring m_folder;
    std::wstring m_ownFile;
    std::string m_procRoot = "/proc";
};
