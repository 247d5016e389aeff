// A peer program's end is checked: a crash, a sanitizer's exit code or
// report file, or a peer that does not go when told, fails the test that
// started it and shows what the peer wrote on standard error; a clean end,
// and an end the test brought about itself, do not.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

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
// UndefinedBehaviorSanitizer a log_path as it gives the others).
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

    // The report was asked for: it is no finding of the run's.
    const QString path = logPath("UBSAN_OPTIONS");
    if (!path.isEmpty() && path != QLatin1String("stderr") && path != QLatin1String("stdout")) {
        const QFileInfo base(path);
        for (const QFileInfo& f :
             QDir(base.absolutePath()).entryInfoList({base.fileName() + ".*"}, QDir::Files))
            if (f.fileName().endsWith('.' + QString::number(pid))) QFile::remove(f.absoluteFilePath());
    }
#endif
}
