// How scripts/sanitize-suite.sh judges a sanitizer run: with a stand-in
// for ctest on PATH that plays a planned suite in a build folder of its own,
// and with the real ctest running a real GoogleTest program built with
// AddressSanitizer. A failure of the first run stands unless that very test
// left nothing but leak reports, every case of it passed (it failed at its
// end) and its run again with full stacks passed clean; reports left by the
// last run of a test fail the run, and so does a run that finds no test.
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

enum class Ctest {
    StandIn,  // fake_ctest.sh plays the plan
    Real,     // ctest runs sanitize_suite_case once for each planned test
};

// The real ctest's list of tests, as a build writes it: each planned test is
// the AddressSanitizer program playing its runs, its options file named in
// its environment as the build names it (cmake/LcHelpers.cmake).
QByteArray ctestFile(const QString& build, const QStringList& plan)
{
    QByteArray out;
    const QString program = lctest::binDir() + "/sanitize_suite_case";
    for (const QString& line : plan) {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        if (words.size() != 3) continue;
        const QString& test = words[0];
        out += QStringLiteral(
                   "add_test(%1 \"%2\" \"--gtest_color=no\")\n"
                   "set_tests_properties(%1 PROPERTIES ENVIRONMENT \"SANITIZE_CASE_RUNS=%3 %4\" "
                   "ENVIRONMENT_MODIFICATION "
                   "\"ASAN_OPTIONS=string_append::include_if_exists=%5/sanitizer-reports/options/%1\")\n")
                   .arg(test, program, words[1], words[2], build)
                   .toUtf8();
    }
    return out;
}

Outcome runSuite(const char* kind, const QStringList& plan, Ctest ctest = Ctest::StandIn,
                 const QStringList& ctestArgs = {})
{
    Outcome out;
    QTemporaryDir dir;
    if (!dir.isValid()) return out;
    const QString bin = dir.filePath("bin"), build = dir.filePath("build");
    QDir().mkpath(bin);
    QDir().mkpath(build);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (ctest == Ctest::StandIn) {
        if (!QFile::link(lctest::sourceDir() + "/tests/support/selftest/fake_ctest.sh", bin + "/ctest"))
            return out;
        if (!lctest::writeFile(dir.filePath("plan"), plan.join('\n').toUtf8() + '\n')) return out;
        env.insert("PATH", bin + ':' + env.value("PATH"));
        env.insert("FAKE_CTEST_PLAN", dir.filePath("plan"));
    } else if (!lctest::writeFile(build + "/CTestTestfile.cmake", ctestFile(build, plan))) {
        return out;
    }
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
        env.remove(name);
    QProcess script;
    script.setProcessEnvironment(env);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start("bash",
                 QStringList{lctest::sourceDir() + "/scripts/sanitize-suite.sh", kind, build} + ctestArgs);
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
    // A plan line: <test> <run with the fast unwinder> <run with full stacks>.
    // Played by the stand-in, a run is pass, fail (a case failed), exit (its
    // cases passed, it failed at its end) or crash (it ended before its
    // cases' close), +leak when a process of it left a leak report (and
    // nothing else), +error when one left an AddressSanitizer error.
    // Played by the real program, a run is pass, leak (its case passes and
    // leaves a block unfreed, so it ends with the leak check's failure) or
    // fail (an assertion returns from its body, leaving unfreed what the
    // body had allocated).
    struct Case
    {
        const char* name;
        const char* kind;
        QStringList plan;
        QStringList failed;
        QStringList reportsLeft;
        Ctest ctest = Ctest::StandIn;
        QStringList ctestArgs = {};
        bool findsNoTest = false;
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
        {"an assertion beside leaks of the same test",
         "address",
         {"asserts fail+leak pass", "clean pass pass"},
         {"asserts"},
         {}},
        {"an end before its cases' close beside leaks of the same test",
         "address",
         {"crashes crash+leak pass", "clean pass pass"},
         {"crashes"},
         {}},
        {"leaks alone, which full stacks show to be Qt's",
         "address",
         {"failsOnLeaks exit+leak pass", "peerLeaks pass+leak pass", "clean pass pass"},
         {},
         {}},
        {"leaks of ours", "address", {"ours exit+leak exit+leak", "clean pass pass"}, {"ours"}, {"ours"}},
        {"leaks, then an assertion in the run again",
         "address",
         {"flaky exit+leak fail", "clean pass pass"},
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
        {"a real assertion that left what its body had allocated",
         "address",
         {"asserts fail pass", "clean pass pass"},
         {"asserts"},
         {},
         Ctest::Real},
        {"a real program's own leak, gone with full stacks",
         "address",
         {"leaky leak pass", "clean pass pass"},
         {},
         {},
         Ctest::Real},
        {"a real program's own leak, there with full stacks too",
         "address",
         {"leaky leak leak", "clean pass pass"},
         {"leaky"},
         {"leaky"},
         Ctest::Real},
        {"no test at all", "address", {}, {}, {}, Ctest::Real, {}, true},
        {"a pattern that picks no test",
         "address",
         {"clean pass pass"},
         {},
         {},
         Ctest::Real,
         {"-R", "^nothing$"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = runSuite(c.kind, c.plan, c.ctest, c.ctestArgs);
        ASSERT_NE(out.exitCode, -1) << "the script did not end\n" << out.output.toStdString();
        EXPECT_EQ(out.failed, setOf(c.failed)) << out.output.toStdString();
        EXPECT_EQ(out.reportsLeft, setOf(c.reportsLeft)) << out.output.toStdString();
        if (c.failed.isEmpty() && c.reportsLeft.isEmpty() && !c.findsNoTest)
            EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
        else
            EXPECT_NE(out.exitCode, 0) << out.output.toStdString();
    }
}
