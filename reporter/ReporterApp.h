#pragma once
// The report tool without its window: the command line, the report file and
// the work of the OK button. The dialog (CreporterDlg) only collects the
// user's choices and hands them to `finish`.
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CrashSender.h"

// Writes the five report lines (file, version, time, dump, reason) appended
// to `path` in code page 936 (GBK) with CR LF line ends. False when the file
// cannot be opened or written.
bool writeReportFile(const std::wstring& path, const std::wstring& project, const std::wstring& version,
                     const std::wstring& dumpFile, const std::wstring& reason, long long now);

// Wide text to GBK; characters GBK cannot hold become '?'.
std::string toGbk(const std::wstring& text);

class CreporterApp
{
public:
    // Starts a program by its absolute path with no arguments; true when it
    // was started. Tests replace it.
    using StartProgram = std::function<bool(const std::wstring& path)>;

    CreporterApp();

    // Reads "-mode", "-server", "-version", "-project" and "-dump" (case does
    // not matter) from args[1] on; true when a sender exists, accepts the
    // connection string and the dump file exists.
    bool parseCommandLine(const std::vector<std::wstring>& args);

    CrashSenderRemote* sender() const { return m_sender.get(); }
    const std::wstring& server() const { return m_server; }

    // The folder of the report files: "log" under the report tool's folder.
    void setReportFolder(const std::wstring& folder) { m_reportFolder = folder; }
    const std::wstring& reportFolder() const { return m_reportFolder; }
    void setStartProgram(StartProgram start) { m_start = std::move(start); }
    void setClock(std::function<long long()> now) { m_now = std::move(now); }

    struct Outcome
    {
        std::wstring reportFile;  // empty when no report was asked for
        bool reportWritten = false;
        bool uploaded = false;
        bool restarted = false;
    };
    // The OK button: with `send`, write the report (the prompt counts as no
    // reason) and upload report and dump; with `restart`, start the crashed
    // program again.
    Outcome finish(bool send, bool restart, const std::wstring& reason);

    static const wchar_t* prompt();

private:
    bool setDumpFile(const std::wstring& path);

    std::unique_ptr<CrashSenderRemote> m_sender;
    std::wstring m_server;
    std::wstring m_reportFolder;
    StartProgram m_start;
    std::function<long long()> m_now;
};
