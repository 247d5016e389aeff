// Crashes real child processes in every way the handler catches and reads
// the dumps back.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "MinidumpReader.h"
#include "TestEnv.h"

extern char** environ;

namespace {

const QString kServer = "service=127.0.0.1,username=tester,password=s3cret word";
const QString kVersion = YN_PRODUCT_VERSION;

struct CrashRun
{
    int status = -1;
    QString folder;
    QStringList dumps;                  // full paths
    std::vector<QStringList> reporter;  // arguments of each report tool run
    bool timedOut = false;
};

bool copyExecutable(const QString& from, const QString& to)
{
    if (!QFile::copy(from, to)) return false;
    return QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

int waitBounded(pid_t pid, int seconds, bool* timedOut)
{
    int status = 0;
    for (int i = 0; i < seconds * 50; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        QThread::msleep(20);
    }
    *timedOut = true;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return status;
}

QStringList reporterFiles(const QString& folder)
{
    return QDir(folder + "/reporter-runs").entryList({"*.txt"}, QDir::Files, QDir::Name);
}

// Copies the crashing program (and, when asked, the stand-in report tool)
// into `dir`, runs it with `mode` and collects what it left behind.
// A run that should not start the report tool waits only briefly for one.
CrashRun runChild(const QString& folder, const QString& mode, bool withReporter = true, bool expectRun = true)
{
    CrashRun run;
    run.folder = folder;
    const QString program = folder + "/crashy";
    if (!copyExecutable(lctest::binDir() + "/yndump_crash_child", program)) return run;
    if (withReporter && !copyExecutable(lctest::binDir() + "/yndump_fake_reporter", folder + "/reporter"))
        return run;
    const QByteArray path = program.toLocal8Bit();
    const QByteArray arg = mode.toLocal8Bit();
    char* argv[] = {const_cast<char*>(path.constData()), const_cast<char*>(arg.constData()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return run;
    run.status = waitBounded(pid, 60, &run.timedOut);

    // The report tool is started before the crashed process ends; give its
    // stand-in a moment to write, then make sure no second run follows.
    if (withReporter) {
        for (int i = 0; i < (expectRun ? 500 : 25) && reporterFiles(folder).isEmpty(); ++i)
            QThread::msleep(20);
        if (!reporterFiles(folder).isEmpty()) QThread::msleep(300);
        for (const QString& name : reporterFiles(folder)) {
            QString text = QString::fromUtf8(lctest::readFile(folder + "/reporter-runs/" + name));
            if (text.endsWith('\n')) text.chop(1);
            run.reporter.push_back(text.split('\n'));
        }
    }
    for (const QString& name : QDir(folder + "/dumps").entryList(QDir::Files))
        run.dumps << folder + "/dumps/" + name;
    return run;
}

struct CrashCase
{
    const char* mode;
    int signal;
    uint32_t code;
    bool assertion;         // pure virtual calls carry the assertion stream (type 2)
    bool marker;            // the crashing frame holds a known text
    bool otherThread;       // the crash happens off the main thread
    bool overflow = false;  // the stack ran out: it starts just above the stack pointer
};

class CrashKinds : public ::testing::TestWithParam<CrashCase>
{
};

TEST_P(CrashKinds, leavesOneReadableDumpAndOneReporterRun)
{
    const CrashCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const CrashRun run = runChild(dir.path(), c.mode);
    ASSERT_FALSE(run.timedOut) << "the crashed child hung";

    // The process dies of its original signal.
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "exit status " << run.status;
    EXPECT_EQ(c.signal, WTERMSIG(run.status));

    // Exactly one dump, named by a GUID and the product version.
    ASSERT_EQ(1, run.dumps.size());
    const QString name = QFileInfo(run.dumps[0]).fileName();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}_" +
                                   QRegularExpression::escape(kVersion) + "\\.dmp$")
                    .match(name)
                    .hasMatch())
        << name.toStdString();

    // Exactly one report tool run, with the five options and their values
    // as single arguments (the server text holds a blank).
    ASSERT_EQ(1u, run.reporter.size());
    const QStringList expected{"-project", run.folder + "/crashy",
                               "-version", kVersion,
                               "-dump",    run.dumps[0],
                               "-mode",    "ftp",
                               "-server",  kServer};
    EXPECT_EQ(expected, run.reporter[0]);

    dumptest::MinidumpReader dump(lctest::readFile(run.dumps[0]));
    ASSERT_TRUE(dump.valid()) << dump.error().toStdString();
    for (uint32_t stream : {3u, 4u, 5u, 6u, 7u, 0x47670001u})
        EXPECT_TRUE(dump.hasStream(stream)) << "stream " << stream;
    EXPECT_EQ(c.assertion, dump.hasStream(0x47670002));
    if (c.assertion) {
        EXPECT_TRUE(dump.hasAssertion);
        EXPECT_EQ(2u, dump.assertionType);
    }
    EXPECT_EQ(9, dump.architecture);
    EXPECT_EQ(0x8201u, dump.platform);
    EXPECT_EQ(c.code, dump.exceptionCode);

    // The info stream names the handler thread and the crashed thread.
    EXPECT_EQ(3u, dump.infoValidity);
    EXPECT_EQ(dump.exceptionThread, dump.infoRequestingThread);
    EXPECT_NE(dump.infoDumpThread, dump.infoRequestingThread);
    if (c.otherThread) {
        EXPECT_NE(dump.exceptionThread, dump.threads.empty() ? 0u : dump.threads.front().id);
    }

    // The crashed thread: full context, stack captured from its stack
    // pointer, and that stack inside the memory list.
    const dumptest::Thread* crashed = nullptr;
    for (const auto& t : dump.threads)
        if (t.id == dump.exceptionThread) crashed = &t;
    ASSERT_NE(nullptr, crashed);
    EXPECT_EQ(0x10000Fu, crashed->contextFlags);
    ASSERT_GT(crashed->stack.size, 0u);
    if (c.overflow) {
        // at most the kernel's gap below the stack away
        EXPECT_LT(crashed->rsp - crashed->stack.start + 1100u * 1024u, 2200u * 1024u);
    } else {
        EXPECT_LE(crashed->stack.start, crashed->rsp);
        EXPECT_GT(crashed->stack.start + crashed->stack.size, crashed->rsp);
    }
    EXPECT_NE(nullptr, dump.memoryHolding(crashed->stack.start, crashed->stack.size));
    EXPECT_EQ(crashed->rip, dump.exceptionRip);
    if (c.marker) {
        EXPECT_TRUE(dump.bytes(crashed->stack).contains("YNDUMP-STACK-MARKER"));
    }

    // The bytes around the faulting instruction, and the modules.
    EXPECT_NE(nullptr, dump.memoryHolding(crashed->rip, 1));
    bool program = false, library = false;
    for (const auto& m : dump.modules) {
        program = program || m.name == run.folder + "/crashy";
        library = library || m.name.endsWith("/libYnDumpW.so");
    }
    EXPECT_TRUE(program);
    EXPECT_TRUE(library);
}

INSTANTIATE_TEST_SUITE_P(Dump, CrashKinds,
                         ::testing::Values(CrashCase{"null", SIGSEGV, 11, false, true, false},
                                           CrashCase{"abort", SIGABRT, 6, false, false, false},
                                           CrashCase{"pure", SIGABRT, 0xC0000025u, true, false, false},
                                           CrashCase{"throw", SIGABRT, 6, false, false, false},
                                           CrashCase{"divzero", SIGFPE, 8, false, true, false},
                                           CrashCase{"thread", SIGSEGV, 11, false, true, true},
                                           // stack overflows, on the installing thread and on the
                                           // threads the utility library starts
                                           CrashCase{"overflow", SIGSEGV, 11, false, false, false, true},
                                           CrashCase{"overflow-worker", SIGSEGV, 11, false, false, true,
                                                     true},
                                           CrashCase{"overflow-timer", SIGSEGV, 11, false, false, true, true},
                                           // later installs change nothing: still FTP mode, first server text
                                           CrashCase{"twice", SIGSEGV, 11, false, true, false}),
                         [](const ::testing::TestParamInfo<CrashCase>& info) {
                             std::string name = info.param.mode;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

TEST(DumpModes, localModeWritesTheDumpWithoutReportTool)
{
    QTemporaryDir dir;
    const CrashRun run = runChild(dir.path(), "local", true, false);
    ASSERT_TRUE(WIFSIGNALED(run.status));
    EXPECT_EQ(SIGSEGV, WTERMSIG(run.status));
    EXPECT_EQ(1, run.dumps.size());
    EXPECT_TRUE(run.reporter.empty());
}

TEST(DumpModes, noCrashLeavesNothing)
{
    QTemporaryDir dir;
    const CrashRun run = runChild(dir.path(), "none", true, false);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(0, WEXITSTATUS(run.status));
    EXPECT_TRUE(run.dumps.isEmpty());
    EXPECT_TRUE(run.reporter.empty());
    EXPECT_TRUE(QFileInfo(dir.path() + "/dumps").isDir());
}

TEST(DumpModes, aDeeplyPlacedProgramIsNamedWhole)
{
    QTemporaryDir dir;
    QString folder = dir.path();
    while (folder.size() < 400) folder += "/a-rather-long-folder-name";
    ASSERT_TRUE(QDir().mkpath(folder));
    const CrashRun run = runChild(folder, "null");
    ASSERT_EQ(1u, run.reporter.size());
    ASSERT_EQ(10, run.reporter[0].size());
    EXPECT_EQ(folder + "/crashy", run.reporter[0][1]);
    EXPECT_EQ(1, run.dumps.size());
}

TEST(DumpModes, breakpointWritesNoDump)
{
    QTemporaryDir dir;
    const CrashRun run = runChild(dir.path(), "trap", true, false);
    ASSERT_TRUE(WIFSIGNALED(run.status));
    EXPECT_EQ(SIGTRAP, WTERMSIG(run.status));
    EXPECT_TRUE(run.dumps.isEmpty());
    EXPECT_TRUE(run.reporter.empty());
}

TEST(DumpModes, reportToolStartsEvenWhenNoDumpCanBeWritten)
{
    QTemporaryDir dir;
    // A file where the dumps folder should be: no dump can be created.
    ASSERT_TRUE(lctest::writeFile(dir.path() + "/dumps", "not a folder"));
    const CrashRun run = runChild(dir.path(), "null");
    ASSERT_TRUE(WIFSIGNALED(run.status));
    EXPECT_EQ(SIGSEGV, WTERMSIG(run.status));
    ASSERT_EQ(1u, run.reporter.size());
    const QStringList& args = run.reporter[0];
    ASSERT_EQ(10, args.size());
    EXPECT_EQ("-dump", args[4]);
    EXPECT_TRUE(args[5].startsWith(dir.path() + "/dumps/"));
    EXPECT_FALSE(QFileInfo::exists(args[5]));
}

TEST(DumpModes, missingReportToolStillDiesOfTheSignal)
{
    QTemporaryDir dir;
    const CrashRun run = runChild(dir.path(), "null", false);
    ASSERT_TRUE(WIFSIGNALED(run.status));
    EXPECT_EQ(SIGSEGV, WTERMSIG(run.status));
    EXPECT_EQ(1, run.dumps.size());
}

}  // namespace
