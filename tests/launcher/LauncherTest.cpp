// The launcher program on a temporary installation folder: what it prunes,
// what it starts, what it logs and how it exits.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "TestEnv.h"
#include "YnLaunchApp.h"

namespace {

// Creates the target's parent folder first, so copying a client also makes its version folder.
// QFile::copy does not overwrite, so a second copy to the same path returns false. The permissions
// are set explicitly to let the owner run the copy.
bool copyExecutable(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(from, to) &&
           QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The attributes go in as raw text: the caller supplies names, quotes and any escaping. The rest
// of the document is well formed, so a test varies only what VersionInfo says.
QString launcherXml(const QString& attributes)
{
    return "<?xml version=\"1.0\"?>\n<LauncherInfo>\n  <VersionInfo " + attributes + " />\n</LauncherInfo>\n";
}

// Each test gets a new home and a new installation folder holding a copy of the built launcher. A
// test lays out version folders and Launcher.xml, calls run(), then judges by the exit code,
// log(), the folders left and the marker. The marker lies in the home, outside the folder being
// pruned.
class Launcher : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a half-made
    // installation.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(install.isValid());
        ASSERT_TRUE(copyExecutable(lctest::binDir() + "/launcher", install.path() + "/launcher"));
        marker = home.path() + "/started.txt";
    }

    // An ASSERT in a helper returns from the helper alone: the test is marked failed, but its body
    // goes on. The same holds for mkdir and writeConfig.
    void addClient(const QString& folder, const QString& name = "liveclass")
    {
        ASSERT_TRUE(copyExecutable(lctest::binDir() + "/launcher_stub_client",
                                   install.path() + "/" + folder + "/" + name));
    }
    void mkdir(const QString& relative) { ASSERT_TRUE(QDir(install.path()).mkpath(relative)); }
    // QFileInfo::exists follows links, so for a link this is true only while its target is there
    // too.
    bool exists(const QString& relative) const { return QFileInfo::exists(install.path() + "/" + relative); }
    void writeConfig(const QString& text)
    {
        ASSERT_TRUE(lctest::writeFile(install.path() + "/Launcher.xml", text.toUtf8()));
    }

    // Runs the launcher from another working folder; its exit code, as the
    // shell sees it (-1 reads 255).
    int run()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The copied launcher runs outside the build's folder, so the loader is told to look there
        // for shared libraries. This replaces any value inherited from the environment.
        env.insert("LD_LIBRARY_PATH", lctest::binDir());
        env.insert("LC_STUB_MARKER", marker);
        p.setProcessEnvironment(env);
        // The home holds no Launcher.xml, so a launcher that looked for its files in the working
        // folder would not find them.
        p.setWorkingDirectory(home.path());
        p.start(install.path() + "/launcher", QStringList());
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            // This and -2000 lie outside the 0 to 255 range of an exit code, so a launcher that
            // hangs for 30 s or crashes can match neither expected result, 0 or 255.
            return -1000;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2000;
    }

    // Every log line the launcher wrote.
    QString log() const
    {
        QString text;
        // The walk covers subfolders and joins the files in no set order, so tests look for texts
        // or count them and do not rely on the order between files.
        QDirIterator it(home.documents() + "/LiveClass File/All Users/log", QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) text += QString::fromUtf8(lctest::readFile(it.next()));
        return text;
    }

    // The client may still be starting when the launcher has already exited, so this polls for its
    // file: 500 tries of 20 ms, about 10 s. An empty result is how the tests recognise a client
    // that never ran.
    QString waitForMarker() const
    {
        for (int i = 0; i < 500 && !QFileInfo::exists(marker); ++i) QThread::msleep(20);
        return QString::fromUtf8(lctest::readFile(marker));
    }

    lctest::TempHome home;
    QTemporaryDir install;
    QString marker;
};

TEST_F(Launcher, prunesOnlyOtherVersionFoldersAndStartsTheClient)
{
    addClient("1.0.0.6");
    // The nested file makes the old version a tree that is not empty, so its removal has to be
    // recursive.
    mkdir("1.0.0.5/sub");
    ASSERT_TRUE(lctest::writeFile(install.path() + "/1.0.0.5/sub/file", "old"));
    for (const char* keep : {"logs", "1.2.345", "1.2.3", "1.2.3.4.5", "a.1.2.3", "1.0.0.6x"}) mkdir(keep);
    ASSERT_TRUE(lctest::writeFile(install.path() + "/1.0.0.7", "a file that looks like a version"));
    // A link named like a version folder, to a folder outside: neither goes.
    QTemporaryDir outside;
    ASSERT_TRUE(lctest::writeFile(outside.path() + "/precious", "keep me"));
    ASSERT_TRUE(QFile::link(outside.path(), install.path() + "/1.0.0.8"));
    writeConfig(launcherXml("No=\"1.0.0.6\" ynPath=\"1.0.0.6\" ynFile=\"liveclass\""));

    EXPECT_EQ(0, run());
    const QString started = waitForMarker();
    EXPECT_TRUE(started.startsWith(install.path() + "/1.0.0.6/liveclass\n1\n" + home.path()))
        << started.toStdString();

    EXPECT_FALSE(exists("1.0.0.5"));
    for (const char* keep : {"1.0.0.6/liveclass", "logs", "1.2.345", "1.2.3", "1.2.3.4.5", "a.1.2.3",
                             "1.0.0.6x", "1.0.0.7", "1.0.0.8"})
        EXPECT_TRUE(exists(keep)) << keep;
    EXPECT_TRUE(QFileInfo::exists(outside.path() + "/precious"));

    const QString text = log();
    EXPECT_TRUE(text.contains("Remove:" + install.path() + "/1.0.0.5")) << text.toStdString();
    // Exactly one removal is logged, so no near miss was even tried.
    EXPECT_EQ(1, text.count("Remove:"));
    EXPECT_TRUE(text.contains("I Found New App Dir,Ignore..."));
    EXPECT_TRUE(text.contains("Congratulations..Run...."));
}

TEST_F(Launcher, emptyProgramFileMeansLiveclass)
{
    addClient("2.0.0.1");
    writeConfig(launcherXml("No=\"2.0.0.1\" ynPath=\"2.0.0.1\" ynFile=\"\""));
    EXPECT_EQ(0, run());
    EXPECT_TRUE(waitForMarker().startsWith(install.path() + "/2.0.0.1/liveclass\n"));
}

// The only version folder is a link, so the installation has no real subfolder to look through.
// That is logged but is no failure: the exit code stays 0 and the client starts through the link.
// Leaving out ynFile also selects liveclass here.
TEST_F(Launcher, noRealSubFolderIsLoggedAndTheClientStillStarts)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(copyExecutable(lctest::binDir() + "/launcher_stub_client", elsewhere.path() + "/liveclass"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), install.path() + "/3.0.0.1"));
    writeConfig(launcherXml("No=\"3.0.0.1\" ynPath=\"3.0.0.1\""));
    EXPECT_EQ(0, run());
    EXPECT_FALSE(waitForMarker().isEmpty());
    EXPECT_TRUE(log().contains("I Can't Find Any Thing!!!So Return!!!"));
}

struct FailureCase
{
    // Also the last part of the test's name, so it must be unique and made of letters, digits or
    // underscores. The test body compares it to build the two configurations that are too long to
    // write out.
    const char* name;
    // The deeplyNested and oversized cases leave this null as well, but the test body writes a
    // file for them.
    const char* config;  // nullptr: no Launcher.xml at all
    // Matched as a substring, so a case may give only the fixed beginning of a message that ends
    // in a path.
    const char* logText;
    const char* absent;  // a text that must not be logged
};

class LauncherFailure : public Launcher, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(LauncherFailure, logsExitsMinusOneAndTouchesNothing)
{
    const FailureCase& c = GetParam();
    addClient("1.0.0.6");
    mkdir("1.0.0.5");
    const QString good = launcherXml("No=\"1.0.0.6\" ynPath=\"1.0.0.6\"");
    if (c.config) writeConfig(c.config);
    if (std::string(c.name) == "deeplyNested")
        writeConfig("<LauncherInfo>" + QString("<a>").repeated(50000) + QString("</a>").repeated(50000) +
                    "<VersionInfo No=\"1\" ynPath=\"1.0.0.6\"/></LauncherInfo>");
    // The padding is an XML comment after the root element, so the document stays well formed and
    // names an existing client. Its size, over 71,680 characters, is the only reason to refuse it.
    if (std::string(c.name) == "oversized")
        writeConfig(good.left(good.size() - 1) + "<!--" + QString(70 * 1024, 'x') + "-->\n");
    EXPECT_EQ(255, run());
    const QString text = log();
    EXPECT_TRUE(text.contains(c.logText)) << text.toStdString();
    // With both attributes missing only the path is reported, which fixes the order of the checks:
    // path first, then stop.
    if (c.absent) {
        EXPECT_FALSE(text.contains(c.absent));
    }
    EXPECT_FALSE(text.contains("Remove:"));
    EXPECT_TRUE(exists("1.0.0.5"));
    EXPECT_TRUE(exists("1.0.0.6/liveclass"));
    EXPECT_FALSE(QFileInfo::exists(marker));
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, LauncherFailure,
    ::testing::Values(
        FailureCase{"missingFile", nullptr, "Load Launcher Config File Fail!", nullptr},
        FailureCase{"malformed", "<LauncherInfo><VersionInfo No=\"1\" ynPath=\"1.0.0.6\">",
                    "Load Launcher Config File Fail!", nullptr},
        FailureCase{"wrongRoot", "<Launcher><VersionInfo No=\"1\" ynPath=\"1.0.0.6\"/></Launcher>",
                    "Root Element Error.", nullptr},
        FailureCase{"noVersionInfo",
                    "<LauncherInfo><versioninfo No=\"1\" ynPath=\"1.0.0.6\"/></LauncherInfo>",
                    "XML Tag Error...", nullptr},
        FailureCase{"pathAndNoMissing", "<LauncherInfo><VersionInfo ynFile=\"liveclass\"/></LauncherInfo>",
                    "Path Attribute Not Exists.", "Version Attribute Not Exists."},
        FailureCase{"emptyPath", "<LauncherInfo><VersionInfo No=\"1\" ynPath=\"\"/></LauncherInfo>",
                    "Path Attribute Not Exists.", nullptr},
        FailureCase{"noVersion", "<LauncherInfo><VersionInfo ynPath=\"1.0.0.6\"/></LauncherInfo>",
                    "Version Attribute Not Exists.", nullptr},
        FailureCase{"pathUpwards", "<LauncherInfo><VersionInfo No=\"1\" ynPath=\"..\"/></LauncherInfo>",
                    "Path Attribute Not A Plain Name : ..", nullptr},
        FailureCase{"pathWithSeparator",
                    "<LauncherInfo><VersionInfo No=\"1\" ynPath=\"1.0.0.6/../1.0.0.6\"/></LauncherInfo>",
                    "Path Attribute Not A Plain Name", nullptr},
        FailureCase{"fileWithSeparator",
                    "<LauncherInfo><VersionInfo No=\"1\" ynPath=\"1.0.0.6\" "
                    "ynFile=\"../1.0.0.6/liveclass\"/></LauncherInfo>",
                    "File Attribute Not A Plain Name", nullptr},
        // The current folder is missing: nothing is pruned (the old
        // versions are all that is left).
        FailureCase{"folderMissing",
                    "<LauncherInfo><VersionInfo No=\"1\" ynPath=\"1.0.0.9\"/></LauncherInfo>",
                    "New App Full Path Not Exists : ", nullptr},
        // Refused before the XML reader sees them: no crash, no pruning.
        FailureCase{"deeplyNested", nullptr, "Load Launcher Config File Fail!", nullptr},
        FailureCase{"oversized", nullptr, "Load Launcher Config File Fail!", nullptr},
        FailureCase{
            "programMissing",
            "<LauncherInfo><VersionInfo No=\"1\" ynPath=\"1.0.0.6\" ynFile=\"other\"/></LauncherInfo>",
            "New App Full Path Not Exists : ", nullptr}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Unlike the programMissing case, the file exists here, so the failure comes from running it and
// not from the path check.
TEST_F(Launcher, aProgramThatCannotRunIsARunError)
{
    mkdir("1.0.0.6");
    ASSERT_TRUE(lctest::writeFile(install.path() + "/1.0.0.6/liveclass", "not a program"));
    mkdir("1.0.0.4");
    writeConfig(launcherXml("No=\"1.0.0.6\" ynPath=\"1.0.0.6\""));
    EXPECT_EQ(255, run());
    EXPECT_TRUE(log().contains("Run Error:13"));
    // It cannot start, so the old version is kept.
    EXPECT_TRUE(exists("1.0.0.4"));
    EXPECT_FALSE(log().contains("Remove:"));
}

// The program file may be a link within its version folder, never one that
// leads out of it.
struct LinkCase
{
    const char* name;
    const char* target;  // the link's text, relative to the version folder
    bool starts;
};

class LauncherLink : public Launcher, public ::testing::WithParamInterface<LinkCase>
{
};

TEST_P(LauncherLink, programLinkMustStayInItsFolder)
{
    const LinkCase& c = GetParam();
    addClient("1.0.0.6", "real");
    addClient("1.0.0.5", "liveclass");
    // The link keeps the target text as given, and a relative one is resolved from the folder
    // holding the link, 1.0.0.6.
    ASSERT_TRUE(QFile::link(c.target, install.path() + "/1.0.0.6/liveclass"));
    writeConfig(launcherXml("No=\"1.0.0.6\" ynPath=\"1.0.0.6\""));
    if (c.starts) {
        EXPECT_EQ(0, run());
        EXPECT_FALSE(waitForMarker().isEmpty());
        EXPECT_FALSE(exists("1.0.0.5"));
    } else {
        EXPECT_EQ(255, run());
        EXPECT_TRUE(log().contains("New App Outside Its Folder : " + install.path() + "/1.0.0.6/liveclass"))
            << log().toStdString();
        EXPECT_TRUE(exists("1.0.0.5/liveclass"));
        // Gives a client started by mistake time to write its marker before its absence is
        // checked. /bin/true writes none, so for that case the exit code and the log carry the
        // proof.
        QThread::msleep(200);
        EXPECT_FALSE(QFileInfo::exists(marker));
    }
}

INSTANTIATE_TEST_SUITE_P(Launcher, LauncherLink,
                         ::testing::Values(LinkCase{"inside", "real", true},
                                           LinkCase{"insideByDetour", "../1.0.0.6/real", true},
                                           LinkCase{"otherVersion", "../1.0.0.5/liveclass", false},
                                           LinkCase{"outsideTheInstallation", "/bin/true", false}),
                         [](const ::testing::TestParamInfo<LinkCase>& info) {
                             return std::string(info.param.name);
                         });

// Calls the launcher's name and nesting checks directly, without a process or an installation. It
// needs its own suite name because GoogleTest does not allow TEST and TEST_F in the same suite.
TEST(LauncherNames, plainNamesAndVersionFolders)
{
    EXPECT_TRUE(isPlainName(L"1.0.0.6"));
    EXPECT_TRUE(isPlainName(L"liveclass"));
    for (const wchar_t* bad : {L"", L".", L"..", L"a/b", L"a\\b", L"/abs", L"x..y"})
        EXPECT_FALSE(isPlainName(bad)) << bad;
    EXPECT_EQ(0, xmlNestingDepth("<?xml version=\"1.0\"?><!-- <a> -->"));
    // Open elements are counted, and self-closing ones add no level: a gives 1, c gives 2 and
    // closes back to 1, d gives 2 again. Counting e inside d would have made it 3.
    EXPECT_EQ(2, xmlNestingDepth("<a x=\"1\"><b/><c></c><d><e/></d></a>"));
    EXPECT_TRUE(isVersionFolderName("1.0.0.5"));
    EXPECT_TRUE(isVersionFolderName("10.20.300.4000"));
    // A version name is four non-empty groups of digits joined by dots and nothing else; even a
    // trailing space disqualifies it, which keeps such a folder from being pruned.
    for (const char* bad :
         {"1.2.345", "1.2.3", "1.2.3.4.5", "1-2-3-4", "1.2.3.4 ", "a.1.2.3", "", "1..2.3.4"})
        EXPECT_FALSE(isVersionFolderName(bad)) << bad;
}

}  // namespace
