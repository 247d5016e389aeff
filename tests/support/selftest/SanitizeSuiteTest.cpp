// How scripts/sanitize-suite.sh judges a sanitizer run: with a stand-in
// for ctest on PATH that plays a planned suite in a build folder of its own.
// A failure of the first run stands unless that very test left nothing but
// leak reports and its run again with full stacks passed clean; reports
// left by the last run of a test fail the run.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include "SanitizerSlowdown.h"
#include "TestEnv.h"

namespace {

struct Outcome
{
    int exitCode = -1;
    QSet<QString> failed;       // the tests the script names as failed
    QSet<QString> reportsLeft;  // the tests whose reports are left in the run's folder
    QString output;
};

QSet<QString> setOf(const QStringList& list)
{
    return QSet<QString>(list.begin(), list.end());
}

Outcome runSuite(const char* kind, const QStringList& plan)
{
    Outcome out;
    QTemporaryDir dir;
    if (!dir.isValid()) return out;
    const QString bin = dir.filePath("bin"), build = dir.filePath("build");
    QDir().mkpath(bin);
    QDir().mkpath(build);
    if (!QFile::link(lctest::sourceDir() + "/tests/support/selftest/fake_ctest.sh", bin + "/ctest"))
        return out;
    if (!lctest::writeFile(dir.filePath("plan"), plan.join('\n').toUtf8() + '\n')) return out;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", bin + ':' + env.value("PATH"));
    env.insert("FAKE_CTEST_PLAN", dir.filePath("plan"));
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
        env.remove(name);
    QProcess script;
    script.setProcessEnvironment(env);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start("bash", {lctest::sourceDir() + "/scripts/sanitize-suite.sh", kind, build});
    if (!script.waitForFinished(lctest::scaledMs(60000))) {
        script.kill();
        script.waitForFinished();
        return out;
    }
    out.output = QString::fromUtf8(script.readAll());
    out.exitCode = script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
    static const QRegularExpression failedLine("^sanitize: failed tests: (.*)$",
                                               QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = failedLine.match(out.output);
    if (m.hasMatch()) out.failed = setOf(m.captured(1).split(' ', Qt::SkipEmptyParts));
    for (const QString& f : QDir(build + "/sanitizer-reports").entryList({"*.report.*"}, QDir::Files))
        out.reportsLeft.insert(f.left(f.indexOf(".report.")));
    return out;
}

}  // namespace

TEST(SanitizeSuite, AFirstRunFailureStandsUnlessItsOnlyReportsWereLeaksTheRerunCleared)
{
    // A plan line: <test> <run with the fast unwinder> <run with full stacks>;
    // a run is pass or fail, +leak when a process of it left a leak report
    // (and nothing else), +error when one left an AddressSanitizer error.
    struct Case
    {
        const char* name;
        const char* kind;
        QStringList plan;
        QStringList failed;
        QStringList reportsLeft;
    };
    const Case cases[] = {
        {"an assertion beside another test's leaks",
         "address",
         {"asserts fail pass", "leaky pass+leak pass"},
         {"asserts"},
         {}},
        {"an assertion and nothing else",
         "address",
         {"asserts fail pass", "clean pass pass"},
         {"asserts"},
         {}},
        {"leaks alone, which full stacks show to be Qt's",
         "address",
         {"failsOnLeaks fail+leak pass", "peerLeaks pass+leak pass", "clean pass pass"},
         {},
         {}},
        {"leaks of ours", "address", {"ours fail+leak fail+leak", "clean pass pass"}, {"ours"}, {"ours"}},
        {"leaks, then an assertion in the run again",
         "address",
         {"flaky fail+leak fail", "clean pass pass"},
         {"flaky"},
         {}},
        {"an error report beside another test's leaks",
         "address",
         {"broken fail+error pass", "leaky pass+leak pass"},
         {"broken"},
         {"broken"}},
        {"an error report beside leaks of the same test",
         "address",
         {"broken fail+error+leak pass"},
         {"broken"},
         {"broken"}},
        {"a clean run", "address", {"a pass pass", "b pass pass"}, {}, {}},
        {"a race", "thread", {"racy fail+error pass", "clean pass pass"}, {"racy"}, {"racy"}},
        {"an assertion under ThreadSanitizer", "thread", {"asserts fail pass"}, {"asserts"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = runSuite(c.kind, c.plan);
        ASSERT_NE(out.exitCode, -1) << "the script did not end\n" << out.output.toStdString();
        EXPECT_EQ(out.failed, setOf(c.failed)) << out.output.toStdString();
        EXPECT_EQ(out.reportsLeft, setOf(c.reportsLeft)) << out.output.toStdString();
        if (c.failed.isEmpty() && c.reportsLeft.isEmpty())
            EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
        else
            EXPECT_NE(out.exitCode, 0) << out.output.toStdString();
    }
}
