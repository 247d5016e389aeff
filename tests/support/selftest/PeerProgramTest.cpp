// A peer program's end is checked: a crash, a sanitizer's exit code or
// report file, or a peer that does not go when told, fails the test that
// started it and shows what the peer wrote on standard error; a clean end,
// and an end the test brought about itself, do not.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "PeerProgram.h"
#include "TestEnv.h"

namespace {

// A shell standing in for a peer: `script` is what it does.
void runPeer(lctest::PeerProgram& peer, const QString& script,
             QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
{
    peer.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, env);
}

}  // namespace

TEST(PeerProgram, ACleanEndPasses)
{
    lctest::PeerProgram peer(QStringLiteral("clean"));
    runPeer(peer, QStringLiteral("read line; echo noise >&2; exit 0"));
    peer.process().write("quit\n");
    EXPECT_TRUE(peer.finish(10000));
    EXPECT_EQ(QByteArray("noise\n"), peer.standardError());
}

TEST(PeerProgram, FaultyEndsFailTheTestAndShowStandardError)
{
    struct Case
    {
        const char* name;
        QString script;
        int finishMs;
        const char* message;
    };
    const Case cases[] = {
        {"crash", QStringLiteral("echo last words >&2; kill -SEGV $$"), 10000, "ended by signal 11"},
        {"abort", QStringLiteral("echo last words >&2; kill -ABRT $$"), 10000, "ended by signal 6"},
        {"sanitizer exit", QStringLiteral("echo last words >&2; exit %1").arg(lctest::kPeerSanitizerExitCode),
         10000, "sanitizer's exit code"},
        {"no end", QStringLiteral("echo last words >&2; exec sleep 60"), 300, "did not end within"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lctest::PeerProgram peer(QString::fromLatin1(c.name));
        runPeer(peer, c.script);
        EXPECT_NONFATAL_FAILURE(peer.finish(c.finishMs), c.message);
        EXPECT_FALSE(peer.isRunning());
        EXPECT_EQ(QByteArray("last words\n"), peer.standardError());
    }
    // The failure message carries the standard error.
    lctest::PeerProgram peer(QStringLiteral("crash"));
    runPeer(peer, QStringLiteral("echo the peer said this >&2; kill -SEGV $$"));
    EXPECT_NONFATAL_FAILURE(peer.finish(10000), "the peer said this");
}

TEST(PeerProgram, AnEndTheTestBroughtAboutPasses)
{
    lctest::PeerProgram killed(QStringLiteral("killed"));
    runPeer(killed, QStringLiteral("exec sleep 60"));
    killed.kill();
    EXPECT_FALSE(killed.isRunning());
    EXPECT_TRUE(killed.finish(10000));

    // Still running when its driver goes: ended with the test, no fault.
    {
        lctest::PeerProgram left(QStringLiteral("left"));
        runPeer(left, QStringLiteral("exec sleep 60"));
    }
}

// With log_path the sanitizer's report goes to a file of the process's own,
// not to its standard error: the file fails the test, and is shown.
TEST(PeerProgram, AReportFileOfThePeerFailsTheTestAndIsShown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"ASAN_OPTIONS", "TSAN_OPTIONS"})
        env.insert(name, "log_path=" + dir.path() + "/report:log_exe_name=1");
    // A report of another process is not this peer's.
    ASSERT_TRUE(lctest::writeFile(dir.path() + "/report.other.1", "ERROR: not mine"));
    lctest::PeerProgram clean(QStringLiteral("clean"));
    runPeer(clean, QStringLiteral("exit 0"), env);
    EXPECT_TRUE(clean.finish(10000));

    lctest::PeerProgram peer(QStringLiteral("reporting"));
    runPeer(
        peer,
        QStringLiteral("echo 'ERROR: a report of the peer' > \"%1/report.sh.$$\"; exit 0").arg(dir.path()),
        env);
    EXPECT_NONFATAL_FAILURE(peer.finish(10000), "ERROR: a report of the peer");
}

// A peer of this build that overflows a signed integer: in a build with
// UndefinedBehaviorSanitizer (the address one) the finding fails the test
// and is shown, whether the sanitizer writes it to standard error (a plain
// run of the test) or to a report file (scripts/sanitize.sh, which gives
// UndefinedBehaviorSanitizer a log_path as it gives the others); with a
// log_path, the report is in the file and not on standard error.
TEST(PeerProgram, UndefinedBehaviourOfThePeerFailsTheTest)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "built without UndefinedBehaviorSanitizer";
#else
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const auto logPath = [&](const char* name) { return lctest::PeerProgram::logPath(env, name); };
    if (!logPath("ASAN_OPTIONS").isEmpty()) {
        EXPECT_EQ(logPath("ASAN_OPTIONS"), logPath("UBSAN_OPTIONS"));
    }

    lctest::PeerProgram peer(QStringLiteral("overflow"));
    peer.start(lctest::binDir() + "/ubsan_overflow_peer", {QStringLiteral("2")}, env);
    const qint64 pid = peer.process().processId();
    ASSERT_GT(pid, 0);
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter catcher(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        peer.finish(10000);
    }
    ASSERT_EQ(failures.size(), 1);
    const std::string message = failures.GetTestPartResult(0).message();
    EXPECT_NE(message.find("sanitizer's exit code"), std::string::npos) << message;
    EXPECT_NE(message.find("signed integer overflow"), std::string::npos) << message;

    const QString path = logPath("UBSAN_OPTIONS");
    if (lctest::PeerProgram::namesReportFile(path)) {
        const QStringList files = lctest::PeerProgram::reportFilesOf(path, pid);
        EXPECT_EQ(files.size(), 1) << "no report file beside " << path.toStdString() << "\n" << message;
        for (const QString& file : files)
            EXPECT_TRUE(lctest::readFile(file).contains("signed integer overflow")) << file.toStdString();
        EXPECT_FALSE(peer.standardError().contains("runtime error")) << peer.standardError().toStdString();
        // The report was asked for: it is no finding of the run's.
        for (const QString& file : files) QFile::remove(file);
    }
#endif
}

// Programs that are no peers (the client, the launcher, the report and
// screenshot tools) are started through a plain QProcess, and a finding of
// UndefinedBehaviorSanitizer halts them with an exit code that may be their
// own: only the report file tells the run. With a log_path in the options
// (named there, or in a file they include, as scripts/sanitize.sh names each
// test's), the finding is in the file named and not on standard error.
TEST(UndefinedBehaviourReport, GoesToTheFileTheOptionsNameForAProgramStartedPlainly)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "built without UndefinedBehaviorSanitizer";
#else
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString included = dir.filePath("options");
    ASSERT_TRUE(lctest::writeFile(included, "log_path=" + dir.filePath("included").toUtf8() + "\n"));
    struct Case
    {
        const char* name;
        QString options;
        QString reportPath;
    };
    const Case cases[] = {
        {"named in the options", "log_path=" + dir.filePath("named") + ":log_exe_name=1",
         dir.filePath("named")},
        {"named in an included file", "log_path=" + dir.filePath("named") + ":include_if_exists=" + included,
         dir.filePath("included")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString inherited = env.value("UBSAN_OPTIONS");
        env.insert("UBSAN_OPTIONS",
                   (inherited.isEmpty() ? QString() : inherited + ':') + "halt_on_error=1:" + c.options);
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(lctest::binDir() + "/ubsan_overflow_peer", {QStringLiteral("2")});
        ASSERT_TRUE(tool.waitForStarted(lctest::scaledMs(10000))) << tool.errorString().toStdString();
        const qint64 pid = tool.processId();
        ASSERT_TRUE(tool.waitForFinished(lctest::scaledMs(10000)));
        const QByteArray err = tool.readAllStandardError();
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(tool.exitCode(), 0) << "the finding did not halt the program";
        const QStringList files = lctest::PeerProgram::reportFilesOf(c.reportPath, pid);
        ASSERT_EQ(files.size(), 1) << "no report file beside " << c.reportPath.toStdString()
                                   << "; its standard error:\n"
                                   << err.toStdString();
        EXPECT_TRUE(lctest::readFile(files.first()).contains("signed integer overflow"))
            << lctest::readFile(files.first()).toStdString();
        EXPECT_FALSE(err.contains("runtime error")) << err.toStdString();
    }
#endif
}
