/*
 * Uploads a crash report and a dump file by FTP through libcurl. connect() opens no connection: it
 * parses the settings text and checks the host name, and upload() refuses to work until that has
 * succeeded. upload() then builds the URL of the remote folder once and sends the files one after
 * the other over the same curl handle. The text of the latest failure stays in m_lastError, and
 * the local files are not deleted here.
 */
#include "CrashSender.h"

#include <YnLog.h>
#include <curl/curl.h>
#include <mycpp/myFile.h>
#include <mycpp/myString.h>

#include <cwctype>
#include <memory>

using mycpp::myFile;
using mycpp::myString;

namespace {

const char kLogTag[] = "reporter/CrashSender";

// A host name, an IPv4 address or an IPv6 address: nothing that could
// change the meaning of the URL it is put into.
bool isPlainHost(const std::wstring& host)
{
    if (host.empty()) return false;
    for (wchar_t c : host) {
        const bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                        c == L'.' || c == L'-' || c == L':' || c == L'_';
        if (!ok) return false;
    }
    return true;
}

struct curlFree
{
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

struct fileClose
{
    void operator()(FILE* f) const { fclose(f); }
};

// Escapes one path segment, so "a b" becomes "a%20b" and a slash inside it would not split it. The
// text from curl is copied and must be released with curl_free(), which accepts null. A failed
// escape gives an empty string.
std::string escapeSegment(CURL* curl, const std::string& segment)
{
    char* escaped = curl_easy_escape(curl, segment.data(), static_cast<int>(segment.size()));
    std::string out = escaped ? escaped : "";
    curl_free(escaped);
    return out;
}

}  // namespace

// Reads "service=host,port=2121,path=/in" style text. Blanks around keys and values are trimmed, a
// later item replaces an earlier one with the same key, and a missing key reads as empty.
FtpSettings parseConnectionString(const std::wstring& text)
{
    FtpSettings settings;
    std::map<std::wstring, std::wstring> items;
    for (const std::wstring& item : myString::split(text, L',')) {
        const std::vector<std::wstring> parts = myString::split(item, L'=');
        // Anything but exactly two parts is ignored, "service=" too (split
        // gives it one part), so it cannot blank an earlier value.
        if (parts.size() == 2) items[myString::trim(parts[0])] = myString::trim(parts[1]);
    }
    settings.service = items[L"service"];
    settings.username = items[L"username"];
    settings.password = items[L"password"];
    settings.path = items[L"path"];
    const std::wstring port = items[L"port"];
    // _wtoi: leading blanks, a sign and the digits that follow; else 0.
    settings.port = 0;
    // stol() throws when there are no digits or the number does not fit, and both end as 0.
    // "2121x" gives 2121, while 70000 is out of range and gives 0. upload() takes 0 as the
    // standard port 21.
    if (!port.empty()) {
        try {
            size_t used = 0;
            const long value = std::stol(port, &used, 10);
            settings.port = value > 0 && value <= 65535 ? static_cast<int>(value) : 0;
        } catch (...) {
            settings.port = 0;
        }
    }
    return settings;
}

CrashSenderFtp::CrashSenderFtp()
{
    // Paired with the cleanup in the destructor; libcurl counts these calls, so several senders
    // can exist.
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

CrashSenderFtp::~CrashSenderFtp()
{
    curl_global_cleanup();
}

bool CrashSenderFtp::connect(const std::wstring& server)
{
    m_settings = parseConnectionString(server);
    // True means only that the host can be put into a URL; whether the server answers shows in
    // upload().
    m_prepared = isPlainHost(m_settings.service);
    return m_prepared;
}

bool CrashSenderFtp::upload(const std::wstring& reportFile)
{
    m_lastError.clear();
    if (!m_prepared) {
        m_lastError = "no FTP server";
        return false;
    }
    std::unique_ptr<CURL, curlFree> curl(curl_easy_init());
    if (!curl) {
        m_lastError = "curl_easy_init failed";
        return false;
    }
    // The remote folder: relative to the login folder, or absolute when the
    // setting starts with "/".
    std::string base;
    {
        std::string host = myString::WideToUTF8(m_settings.service);
        if (host.find(':') != std::string::npos) host = "[" + host + "]";
        base = "ftp://" + host + ":" + std::to_string(m_settings.port > 0 ? m_settings.port : 21) + "/";
        const std::string path = myString::WideToUTF8(m_settings.path);
        // A plain leading slash would only separate host and path, so the root is written as
        // "%2F": "/in/crash" gives ".../%2Fin/crash/", "in/crash" gives ".../in/crash/".
        if (!path.empty() && path[0] == '/') base += "%2F";
        for (const std::string& segment : myString::splitA(path, '/')) {
            // Doubled, leading and trailing slashes yield empty segments, which are skipped.
            if (segment.empty()) continue;
            base += escapeSegment(curl.get(), segment) + "/";
        }
    }
    const std::string user = myString::WideToUTF8(m_settings.username);
    const std::string password = myString::WideToUTF8(m_settings.password);
    char error[CURL_ERROR_SIZE] = {};

    bool allOk = true;
    bool serverLost = false;  // no point in a second transfer
    // Sends one file and reports through allOk, serverLost and m_lastError. A file that cannot be
    // read leaves serverLost false, so the other one is still tried.
    auto transfer = [&](const std::wstring& local) {
        const std::string name = myString::WideToUTF8(myFile::getFileName(local));
        std::unique_ptr<FILE, fileClose> file(fopen(myString::WideToUTF8(local).c_str(), "rb"));
        if (!file) {
            YNLOG_NOW(ILogLibrary::LEVEL_ERROR, kLogTag) << "upload: cannot read " << local;
            m_lastError = "cannot read " + name;
            allOk = false;
            return;
        }
        // The size is found by seeking to the end; without the return to the start curl would read
        // nothing.
        fseeko(file.get(), 0, SEEK_END);
        const curl_off_t size = ftello(file.get());
        fseeko(file.get(), 0, SEEK_SET);
        CURL* c = curl.get();
        // curl copies string options, so the temporary URL may go right after the call.
        curl_easy_setopt(c, CURLOPT_URL, (base + escapeSegment(c, name)).c_str());
        curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        // Curl reads from this handle during the transfer, so the file must stay open until
        // curl_easy_perform() has returned.
        curl_easy_setopt(c, CURLOPT_READDATA, file.get());
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, size);
        curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
        // TLS whenever the server offers it; certificates are verified.
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
        // Active mode, as the upload server expects.
        curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
        // In active mode the server connects back to us; this limits the wait for that to 15
        // seconds.
        curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, 15000L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
        // A server that stops answering ends the transfer instead of hanging.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Below 1 byte per second for 30 seconds ends in CURLE_OPERATION_TIMEDOUT, which counts as
        // a lost server below.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
        // Keeps curl from using signals for its timeouts, which would affect the whole process.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
        // The buffer is shared by both transfers; clearing it keeps the first one's message out of
        // the second one's error.
        error[0] = 0;
        const CURLcode rc = curl_easy_perform(c);
        if (rc != CURLE_OK) {
            m_lastError = name + ": " + (error[0] ? error : curl_easy_strerror(rc));
            YNLOG_NOW(ILogLibrary::LEVEL_ERROR, kLogTag)
                << "upload failed, kept " << local << ": " << m_lastError;
            allOk = false;
            // These codes concern the server or the login rather than this file, so the next
            // transfer would most likely fail the same way after another wait.
            serverLost = rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST ||
                         rc == CURLE_LOGIN_DENIED || rc == CURLE_OPERATION_TIMEDOUT;
            return;
        }
        YNLOG_NOW(ILogLibrary::LEVEL_NOTICE, kLogTag) << "uploaded " << name;
    };

    // An empty report name is skipped without counting as a failure. The result is true only if no
    // attempted transfer failed.
    if (!reportFile.empty()) transfer(reportFile);
    if (!serverLost) transfer(dumpFile);
    return allOk;
}
