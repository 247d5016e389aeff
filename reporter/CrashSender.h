#pragma once
// Uploaders of the report tool: the FTP one over libcurl, and the HTTP one
// that is accepted but sends nothing.
#include <map>
#include <string>

// The "-server" connection string: comma-separated key=value pairs with the
// keys service, username, password, port and path. A deployment setting: it
// is never logged or shown.
struct FtpSettings
{
    std::wstring service;
    std::wstring username;
    std::wstring password;
    int port = 0;  // 0: the protocol's default (21)
    std::wstring path;
};

// Items that do not split into exactly two parts at "=" are ignored; keys
// and values are trimmed; keys are case-sensitive; a repeated key keeps its
// last value; a port that is not a number is 0.
FtpSettings parseConnectionString(const std::wstring& text);

class CrashSenderRemote
{
public:
    virtual ~CrashSenderRemote() = default;
    // Sends the report file (when given) and the dump; true when every
    // transfer succeeded.
    virtual bool upload(const std::wstring& reportFile) = 0;
    // Takes the connection string; false when it cannot name a server.
    virtual bool connect(const std::wstring& server) = 0;

    std::wstring version;
    std::wstring project;
    std::wstring dumpFile;
};

// The connection to the server is made by `upload`, after the user has
// answered the dialog, not held open while it waits.
class CrashSenderFtp : public CrashSenderRemote
{
public:
    CrashSenderFtp();
    ~CrashSenderFtp() override;

    bool upload(const std::wstring& reportFile) override;
    bool connect(const std::wstring& server) override;

    const FtpSettings& settings() const { return m_settings; }
    // Why the last upload failed (never holds the password); empty after a
    // success.
    const std::string& lastError() const { return m_lastError; }

private:
    FtpSettings m_settings;
    bool m_prepared = false;
    std::string m_lastError;
};

class CrashSenderHttp : public CrashSenderRemote
{
public:
    bool upload(const std::wstring&) override { return true; }
    bool connect(const std::wstring&) override { return true; }
};
