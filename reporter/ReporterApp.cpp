/*
 * Turns the command line into a configured sender, then does the work behind the OK button. A
 * successful parse leaves the sender holding version, project and dump path, and `finish` reads
 * them from there to write the report, upload and restart. Report text passes through line-end
 * normalisation and then GBK conversion on its way to the file. The program starter and the clock
 * are replaceable members, so this work can run without starting a process.
 */
#include "ReporterApp.h"

#include <YnLog.h>
#include <fcntl.h>
#include <iconv.h>
#include <mycpp/datetime.h>
#include <mycpp/myFile.h>
#include <mycpp/myString.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <cerrno>
#include <cstdio>

using mycpp::datetime;
using mycpp::myFile;
using mycpp::myString;

namespace {

const char kLogTag[] = "reporter/ReporterApp";
// The dialog shows this text through `prompt` and `finish` compares the reason with it, so both
// have to use this one constant.
const wchar_t kPrompt[] = L"这个问题是如何出现的?";

bool startDetached(const std::wstring& path)
{
    // An absolute path and an empty argument list: no shell, no search path.
    const QString program = QString::fromStdWString(path);
    // A bare name such as "liveclass" would otherwise be looked up in PATH.
    if (!program.startsWith('/')) return false;
    return QProcess::startDetached(program, QStringList());
}

// Normalises line ends to CR LF.
std::wstring crlf(const std::wstring& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r') {
            // Skips the LF of a CR LF pair so that it does not count as a second line end:
            // "a\r\nb\rc\n" becomes "a\r\nb\r\nc\r\n".
            if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
            out += L"\r\n";
        } else if (text[i] == L'\n') {
            out += L"\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string toGbk(const std::wstring& text)
{
    iconv_t cd = iconv_open("GBK", "WCHAR_T");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
    std::string out;
    char buffer[256];
    for (wchar_t c : text) {
        // One character at a time, so that one GBK cannot hold is replaced
        // instead of cutting the rest.
        char* in = reinterpret_cast<char*>(&c);
        size_t inLeft = sizeof(wchar_t);
        char* o = buffer;
        size_t oLeft = sizeof(buffer);
        if (iconv(cd, &in, &inLeft, &o, &oLeft) == static_cast<size_t>(-1)) {
            // Puts the converter back into its initial state, so the failed character does not
            // affect the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out += '?';
            continue;
        }
        // What iconv left unused tells the length: a two-byte character leaves 254 of 256, so two
        // bytes are appended.
        out.append(buffer, sizeof(buffer) - oLeft);
    }
    iconv_close(cd);
    return out;
}

bool writeReportFile(const std::wstring& path, const std::wstring& project, const std::wstring& version,
                     const std::wstring& dumpFile, const std::wstring& reason, long long now)
{
    // The user's own words: readable by the user alone, like dumps and logs.
    const int fd =
        ::open(myString::WideToUTF8(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    FILE* file = ::fdopen(fd, "ab");
    // A failed fdopen does not take over the descriptor, so it is closed here; after a success
    // fclose closes it too.
    if (!file) {
        ::close(fd);
        return false;
    }
    const std::wstring lines[] = {
        L"文件:" + project,
        L"版本:" + version,
        L"时间:" + datetime(now).toString(),
        L"dump:" + myFile::getFileName(dumpFile),
        L"原因:" + reason,
    };
    bool ok = true;
    for (const std::wstring& line : lines) {
        const std::string bytes = toGbk(crlf(line) + L"\r\n");
        // The write stands before `&& ok`, so later lines are still attempted after one has
        // failed, while `ok` stays false.
        ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && ok;
        ok = std::fflush(file) == 0 && ok;
    }
    // fclose comes first so that it runs even after a failure; its own result counts because an
    // error may show only at closing.
    return std::fclose(file) == 0 && ok;
}

CreporterApp::CreporterApp()
    : m_reportFolder(myFile::getAbsCurrentPath() + L"/log")
    , m_start(&startDetached)
    , m_now([] { return static_cast<long long>(std::time(nullptr)); })
{
}

const wchar_t* CreporterApp::prompt()
{
    return kPrompt;
}

bool CreporterApp::parseCommandLine(const std::vector<std::wstring>& args)
{
    std::wstring version, project, dump;
    bool haveServer = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::wstring option = myString::tolower(args[i]);
        const bool takesValue = option == L"-mode" || option == L"-server" || option == L"-version" ||
                                option == L"-project" || option == L"-dump";
        if (!takesValue) continue;        // unknown arguments are skipped one at a time
        if (i + 1 >= args.size()) break;  // an option as the last argument ends the reading
        const std::wstring& value = args[i + 1];
        // The mode's value is not checked for a leading '-'. An unknown one ends the reading, so
        // the options after it are ignored.
        if (option == L"-mode") {
            const std::wstring mode = myString::tolower(value);
            if (mode == L"ftp")
                m_sender.reset(new CrashSenderFtp());
            else if (mode == L"http")
                m_sender.reset(new CrashSenderHttp());
            else
                break;
            ++i;
            continue;
        }
        // In "-server -version 1.0" the server gets no value and the index stays put, so the next
        // round reads -version with 1.0.
        if (!value.empty() && value[0] == L'-') continue;  // no value: the next argument is read as an option
        if (option == L"-server") {
            m_server = value;
            haveServer = true;
        } else if (option == L"-version") {
            version = value;
        } else if (option == L"-project") {
            project = value;
        } else {
            dump = value;
        }
        ++i;
    }
    if (!m_sender) return false;
    // Without -server the sender gets an empty string, not a value `m_server` may still hold from
    // an earlier call.
    if (!m_sender->connect(haveServer ? m_server : std::wstring())) return false;
    m_sender->version = version;
    m_sender->project = project;
    return setDumpFile(dump);
}

// Needs an existing sender, which the caller has checked; the path is stored only when the file
// exists.
bool CreporterApp::setDumpFile(const std::wstring& path)
{
    if (path.empty() || !myFile::isExist(path)) return false;
    m_sender->dumpFile = path;
    return true;
}

CreporterApp::Outcome CreporterApp::finish(bool send, bool restart, const std::wstring& reason)
{
    Outcome outcome;
    if (send && m_sender) {
        const std::wstring text = reason == kPrompt ? std::wstring() : reason;
        myFile::createDirectories(m_reportFolder);
        // Read once, so the file's name and the time line inside it agree.
        const long long now = m_now();
        outcome.reportFile = m_reportFolder + L"/" + myFile::getBaseName(m_sender->project) + L"." +
                             datetime(now).toString2() + L".txt";
        outcome.reportWritten = writeReportFile(outcome.reportFile, m_sender->project, m_sender->version,
                                                m_sender->dumpFile, text, now);
        if (!outcome.reportWritten)
            YNLOG_NOW(ILogLibrary::LEVEL_ERROR, kLogTag) << "cannot write the report " << outcome.reportFile;
        // The dump goes up even when the report could not be written; what
        // fails to go up stays where it is.
        outcome.uploaded = m_sender->upload(outcome.reportWritten ? outcome.reportFile : std::wstring());
    }
    // Independent of the upload's result, but started only after the upload has returned.
    if (restart && m_sender) {
        outcome.restarted = m_start(m_sender->project);
        if (!outcome.restarted)
            YNLOG_NOW(ILogLibrary::LEVEL_ERROR, kLogTag) << "cannot restart " << m_sender->project;
    }
    return outcome;
}
