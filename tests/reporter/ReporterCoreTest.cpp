// The report tool without its window: connection string, command line,
// report file, and the upload against a real FTP server on loopback.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>

#include "CrashSender.h"
#include "FtpServer.h"
#include "ReporterApp.h"
#include "TestEnv.h"

namespace {

std::wstring w(const QString& s)
{
    return s.toStdWString();
}

// ---- connection string ----------------------------------------------------

struct ConnCase
{
    const wchar_t* text;
    const wchar_t* service;
    const wchar_t* username;
    const wchar_t* password;
    int port;
    const wchar_t* path;
};

class ConnectionString : public ::testing::TestWithParam<ConnCase>
{
};

TEST_P(ConnectionString, parsesAsTheUploaderReadsIt)
{
    const ConnCase& c = GetParam();
    const FtpSettings s = parseConnectionString(c.text);
    EXPECT_EQ(std::wstring(c.service), s.service);
    EXPECT_EQ(std::wstring(c.username), s.username);
    EXPECT_EQ(std::wstring(c.password), s.password);
    EXPECT_EQ(c.port, s.port);
    EXPECT_EQ(std::wstring(c.path), s.path);
}

// A key that is absent leaves an empty text, or 0 for the port, and "port=abc" ends at 0 too.
// "password=x=y" splits into three parts and is dropped as a whole, so the password stays empty
// instead of becoming "x" or "x=y".
INSTANTIATE_TEST_SUITE_P(
    Reporter, ConnectionString,
    ::testing::Values(
        ConnCase{L"service=ftp.example.org,username=u,password=p", L"ftp.example.org", L"u", L"p", 0, L""},
        // blanks around keys and values are dropped
        ConnCase{L" service = 10.0.0.1 , username= u ,password =p ", L"10.0.0.1", L"u", L"p", 0, L""},
        // keys are case-sensitive: "Port" is not the port
        ConnCase{L"service=h,Port=2121,path=up/dumps", L"h", L"", L"", 0, L"up/dumps"},
        ConnCase{L"service=h,port=2121", L"h", L"", L"", 2121, L""},
        ConnCase{L"service=h,port=abc", L"h", L"", L"", 0, L""},
        // a repeated key keeps its last value; items without exactly one "=" are ignored
        ConnCase{L"service=a,service=b,junk,password=x=y", L"b", L"", L"", 0, L""},
        // "service=" splits into one part: ignored, so the earlier value stays
        ConnCase{L"service=h,service=,username=u", L"h", L"u", L"", 0, L""},
        ConnCase{L"", L"", L"", L"", 0, L""}));

// No server is started here, so a true result says only that the text was accepted as a host, not
// that a connection was made. The second text is refused because it carries a path, a query and a
// user part.
TEST(ConnectionString, uploaderRefusesAServerTextThatIsNoHost)
{
    CrashSenderFtp sender;
    EXPECT_FALSE(sender.connect(L"username=u,password=p"));
    EXPECT_FALSE(sender.connect(L"service=evil.org/x?y@z"));
    EXPECT_TRUE(sender.connect(L"service=127.0.0.1"));
}

// ---- command line ---------------------------------------------------------

class CommandLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dump = dir.path() + "/dumps/0a1b_3.2.0.dmp";
        // The file has to exist, because the command line is refused when the dump it names is
        // missing.
        ASSERT_TRUE(lctest::writeFile(dump, "MDMP dump bytes"));
    }
    bool parse(std::vector<std::wstring> args)
    {
        // The parser expects the program's name as the first argument, as in argv.
        args.insert(args.begin(), L"reporter");
        return app.parseCommandLine(args);
    }
    QTemporaryDir dir;
    QString dump;
    CreporterApp app;
};

TEST_F(CommandLine, readsTheFiveOptionsInAnyOrderAndCase)
{
    // Both -MODE and its value FTP are in capitals, and the stray word at the end must not make
    // the parser fail. The type of the sender shows which mode was chosen.
    ASSERT_TRUE(parse({L"-MODE", L"FTP", L"-dump", w(dump), L"-Server", L"service=127.0.0.1,password=p",
                       L"-version", L"3.2.0", L"-project", L"/opt/app/liveclass", L"extra"}));
    ASSERT_NE(nullptr, dynamic_cast<CrashSenderFtp*>(app.sender()));
    EXPECT_EQ(L"3.2.0", app.sender()->version);
    EXPECT_EQ(L"/opt/app/liveclass", app.sender()->project);
    EXPECT_EQ(w(dump), app.sender()->dumpFile);
    EXPECT_EQ(L"service=127.0.0.1,password=p", app.server());
}

TEST_F(CommandLine, refusesWhatCannotBeReported)
{
    // A dump that exists, so that the cases using it fail for the reason they are meant to show
    // and not for a missing file.
    const std::wstring d = w(dump);
    const std::wstring missing = w(dir.path() + "/nothing.dmp");
    const std::vector<std::vector<std::wstring>> cases = {
        {},                                                          // nothing at all
        {L"-server", L"service=h", L"-dump", d},                     // no mode
        {L"-mode", L"smtp", L"-server", L"service=h", L"-dump", d},  // unknown mode stops the reading
        {L"-server", L"-dump", d, L"-mode", L"ftp"},                 // -server left empty
        {L"-mode", L"ftp", L"-server", L"service=h", L"-dump", missing},
        {L"-mode", L"ftp", L"-server", L"service=h"},            // no dump
        {L"-mode", L"ftp", L"-server", L"service=h", L"-dump"},  // option as last argument
    };
    for (const auto& args : cases) {
        // A new application object for each case, so that a mode or server read by an earlier one
        // cannot complete a later one.
        CreporterApp fresh;
        std::vector<std::wstring> full = args;
        full.insert(full.begin(), L"reporter");
        EXPECT_FALSE(fresh.parseCommandLine(full)) << "case with " << args.size() << " arguments";
    }
}

TEST_F(CommandLine, httpModeNeedsNoServerAndALaterModeWins)
{
    // The ftp sender chosen first has to be replaced by the second -mode. With http in force, the
    // missing -server is no longer a reason to refuse.
    ASSERT_TRUE(parse({L"-mode", L"ftp", L"-mode", L"http", L"-dump", w(dump)}));
    EXPECT_NE(nullptr, dynamic_cast<CrashSenderHttp*>(app.sender()));
}

// ---- report file ----------------------------------------------------------

QStringList gbkLines(const QByteArray& bytes)
{
    const QString text = QTextCodec::codecForName("GBK")->toUnicode(bytes);
    QStringList lines = text.split("\r\n");
    // Text that ends in CR LF leaves an empty piece behind the last separator: "a", CR LF, "b", CR
    // LF splits into three. Removing that piece makes the size equal the number of lines.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

TEST(ReportFile, fiveGbkLinesWithCrLfAppended)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/r.txt";
    const long long now = 1700000000;
    ASSERT_TRUE(writeReportFile(w(path), L"/opt/app/liveclass", L"3.2.0", L"/opt/app/dumps/abc_3.2.0.dmp",
                                L"点了按钮\n然后崩溃", now));
    // A second report goes into the same file, to show that writing appends and does not replace.
    ASSERT_TRUE(writeReportFile(w(path), L"/opt/app/liveclass", L"3.2.0", L"/x/second.dmp", L"", now));
    const QByteArray bytes = lctest::readFile(path);
    // The user's own words: 0600 like dumps and logs.
    EXPECT_EQ(QFile::ReadOwner | QFile::WriteOwner,
              QFile::permissions(path) &
                  (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                   QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    // The file is GBK, so it must not begin with the UTF-8 byte order mark.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(0, bytes.count('\n') - bytes.count("\r\n"));  // every line end is CR LF
    const QStringList lines = gbkLines(bytes);
    // The line break inside the first reason makes that report six lines long, and the second has
    // five. The second report therefore starts at index 6, which puts its dump at 9 and its empty
    // reason at 10.
    ASSERT_EQ(11, lines.size());
    EXPECT_EQ(QString::fromWCharArray(L"文件:/opt/app/liveclass"), lines[0]);
    EXPECT_EQ(QString::fromWCharArray(L"版本:3.2.0"), lines[1]);
    // Only the start of the year is checked, which holds in every time zone: 1700000000 is a
    // moment in November 2023.
    EXPECT_TRUE(lines[2].startsWith(QString::fromWCharArray(L"时间:20")));
    // The report names the dump by its file name alone, without the folder it was given with.
    EXPECT_EQ("dump:abc_3.2.0.dmp", lines[3]);
    EXPECT_EQ(QString::fromWCharArray(L"原因:点了按钮"), lines[4]);
    EXPECT_EQ(QString::fromWCharArray(L"然后崩溃"), lines[5]);
    EXPECT_EQ("dump:second.dmp", lines[9]);
    EXPECT_EQ(QString::fromWCharArray(L"原因:"), lines[10]);
}

TEST(ReportFile, charactersGbkCannotHoldBecomeQuestionMarks)
{
    // The emoji takes two UTF-16 units in a QString but must still become a single question mark.
    EXPECT_EQ(std::string("a?b"), toGbk(L"a\U0001F600b"));
    // D6 D0 are the two GBK bytes of this character.
    EXPECT_EQ(std::string("\xD6\xD0"), toGbk(L"中"));
}

// ---- the OK button's work against a real FTP server -----------------------

class Upload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dump = dir.path() + "/dumps/0a1b-2c3d_3.2.0.dmp";
        QByteArray bytes;
        // Seven is odd, so the pattern runs through all 256 byte values before repeating. Zero, CR
        // and LF are among them, and a transfer that treated the dump as text would not bring it
        // back unchanged.
        for (int i = 0; i < 200000; ++i) bytes.append(char(i * 7));
        dumpBytes = bytes;
        ASSERT_TRUE(lctest::writeFile(dump, dumpBytes));
        // This folder does not exist yet, so a test can tell from its presence whether a report
        // was written.
        app.setReportFolder(w(dir.path() + "/log"));
        // Stands in for launching the program: the path is recorded and the start is reported as
        // successful, so no process is created by these tests.
        app.setStartProgram([this](const std::wstring& p) {
            started.push_back(p);
            return true;
        });
    }
    bool parse(const QString& server)
    {
        return app.parseCommandLine({L"reporter", L"-mode", L"ftp", L"-server", w(server), L"-project",
                                     L"/opt/app/liveclass", L"-version", L"3.2.0", L"-dump", w(dump)});
    }
    QTemporaryDir dir;
    QString dump;
    QByteArray dumpBytes;
    CreporterApp app;
    std::vector<std::wstring> started;
};

TEST_F(Upload, reportAndDumpArriveWholeInThePathFolder)
{
    FtpServer server("crash", "pa ss");
    ASSERT_TRUE(server.start());
    // The target folder is made before the upload, as the path in the connection string names it.
    ASSERT_TRUE(QDir(server.root()).mkpath("incoming/dumps"));
    // Blanks around "=" are dropped, but the one inside the password "pa ss" has to survive or the
    // login fails.
    ASSERT_TRUE(parse(QString("service = 127.0.0.1,username=crash,password=pa ss,port=%1,path=incoming/dumps")
                          .arg(server.port())));

    // The first flag is the user's consent to send, the second asks for a restart.
    const CreporterApp::Outcome out = app.finish(true, false, L"it froze");
    EXPECT_TRUE(out.reportWritten);
    EXPECT_TRUE(out.uploaded) << static_cast<CrashSenderFtp*>(app.sender())->lastError();
    EXPECT_FALSE(out.restarted);
    EXPECT_TRUE(started.empty());

    const QString remote = server.root() + "/incoming/dumps/";
    EXPECT_EQ(dumpBytes, lctest::readFile(remote + "0a1b-2c3d_3.2.0.dmp"));
    const QString reportName = QFileInfo(QString::fromStdWString(out.reportFile)).fileName();
    // The report is named after the last part of the project path.
    EXPECT_TRUE(reportName.startsWith("liveclass.")) << reportName.toStdString();
    EXPECT_EQ(lctest::readFile(QString::fromStdWString(out.reportFile)),
              lctest::readFile(remote + reportName));
    // Uploaded files stay where they are.
    EXPECT_TRUE(QFile::exists(dump));
}

TEST_F(Upload, refusedLoginIsReportedAndKeepsTheFiles)
{
    FtpServer server("crash", "right");
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(
        parse(QString("service=127.0.0.1,username=crash,password=wrong-secret,port=%1").arg(server.port())));
    const CreporterApp::Outcome out = app.finish(true, true, L"");
    EXPECT_FALSE(out.uploaded);
    const std::string error = static_cast<CrashSenderFtp*>(app.sender())->lastError();
    EXPECT_FALSE(error.empty());
    // The error text may be shown or logged, so the password from the connection string must not
    // appear in it.
    EXPECT_EQ(std::string::npos, error.find("wrong-secret"));
    EXPECT_TRUE(QFile::exists(dump));
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(out.reportFile)));
    // Nothing may have reached the server's folder, not even the report.
    EXPECT_TRUE(QDir(server.root()).entryList(QDir::Files).isEmpty());
    // The restart does not depend on the upload.
    ASSERT_EQ(1u, started.size());
    EXPECT_EQ(L"/opt/app/liveclass", started[0]);
}

TEST_F(Upload, aServerThatWentAwayFailsQuicklyAndKeepsTheFiles)
{
    FtpServer server("crash", "pw");
    ASSERT_TRUE(server.start());
    // The dialog waits with no connection open; the server goes away meanwhile.
    ASSERT_TRUE(parse(QString("service=127.0.0.1,username=crash,password=pw,port=%1").arg(server.port())));
    // Stopped only after parsing has succeeded, so the upload is the first step that meets a port
    // where nobody listens.
    server.stop();
    QElapsedTimer timer;
    timer.start();
    const CreporterApp::Outcome out = app.finish(true, false, L"");
    EXPECT_FALSE(out.uploaded);
    // A generous limit that only tells a prompt failure from an upload that hangs.
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_TRUE(QFile::exists(dump));
    EXPECT_TRUE(out.reportWritten);
}

TEST_F(Upload, nothingIsSentWhenTheUserSaysNo)
{
    FtpServer server("crash", "pw");
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(parse(QString("service=127.0.0.1,username=crash,password=pw,port=%1").arg(server.port())));
    // Without consent no report is written either: its name stays empty and the log folder is not
    // even created.
    const CreporterApp::Outcome out = app.finish(false, false, L"");
    EXPECT_TRUE(out.reportFile.empty());
    EXPECT_FALSE(QDir(dir.path() + "/log").exists());
    EXPECT_TRUE(QDir(server.root()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(started.empty());
}

TEST(ReporterProgram, endsWithoutAWindowWhenItCannotProceed)
{
    QProcess p;
    // -server is followed directly by another option and so stays empty, which makes the command
    // line unusable for ftp. The program has to quit by itself with code 0; if it waited for a
    // user, the wait below would time out.
    p.start(lctest::binDir() + "/reporter", {"-server", "-dump", "/nonexistent.dmp", "-mode", "ftp"});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(QProcess::NormalExit, p.exitStatus());
    EXPECT_EQ(0, p.exitCode());
}

}  // namespace

namespace {

TEST(Restart, startsOnlyAnAbsoluteProgramPath)
{
    QTemporaryDir dir;
    const QString dump = dir.path() + "/d.dmp";
    ASSERT_TRUE(lctest::writeFile(dump, "dump"));
    // make_pair turns both literals into plain pointers, so the two pairs share one type although
    // the texts differ in length. The bare name must not be started, while the absolute path must.
    for (const auto& c : {std::make_pair(L"liveclass", false), std::make_pair(L"/bin/true", true)}) {
        CreporterApp app;
        app.setReportFolder(w(dir.path() + "/log"));
        ASSERT_TRUE(
            app.parseCommandLine({L"reporter", L"-mode", L"http", L"-project", c.first, L"-dump", w(dump)}));
        // Sending is declined, so the outcome depends on the restart alone. No start function is
        // set here, so /bin/true goes through the application's own way of starting a program.
        EXPECT_EQ(c.second, app.finish(false, true, L"").restarted)
            << QString::fromWCharArray(c.first).toStdString();
    }
}

}  // namespace
