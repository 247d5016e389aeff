// The client program started for real, from a program folder of its own and
// with its update check (never skipped here), and ended by SIGTERM as a
// desktop's log-out ends it, at every stage of its life: while the updater
// runs or the start-up's message box is up, at the login window, signed in,
// while the sign-in opens the account's database and while a burst of texts
// waits to be written (the database lock held by another process, or free).
// One SIGTERM quits as the tray's menu does (before the windows' handles
// exist: the start-up ends without going on); a second one, while that quit
// is under way, ends the program at once. Either way nothing is lost: what
// was not written is stored at the next sign-in, once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <memory>

#include "AccountDatabase.h"
#include "ImPeerProcess.h"
#include "PeerProgram.h"
#include "ProgramFolderKit.h"
#include "RawHttp.h"
#include "RememberedAccount.h"
#include "SanitizerSlowdown.h"
#include "ServiceProcess.h"
#include "TestEnv.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"
#include "YnUser.h"

namespace {

const int kAlice = 10001;
const int kBob = 10002;
const char* const kStarted = "启动程序版本号:";     // the start-up's last line
const char* const kSignedIn = "main form created";  // at a program's first sign-in

// Alice remembered on this computer, with her password, signing in by
// herself when the program starts.
bool rememberAlice(const QString& dataFolder)
{
    return programtest::rememberAccount(dataFolder, kAlice, "alice", "liveclass-demo");
}

using programtest::allText;

// The sign-in's question whether the account is verified: the sign-in
// thread waits for its answer before it opens the account's database.
const char* const kVerification = "/v2/member/real-name-status";

// The service holds the next request of the path unanswered until released.
int armHold(int port, const QString& path)
{
    const QByteArray fault = R"({"path":")" + path.toUtf8() + R"(","kind":"hold","times":1})";
    return lctest::rawRequest(port, "POST", "/_test/fault", fault).status;
}
int releaseHeld(int port)
{
    return lctest::rawRequest(port, "POST", "/_test/fault/release", "{}").status;
}
QStringList heldPaths(int port)
{
    QStringList paths;
    const auto reply = lctest::rawRequest(port, "GET", "/_test/fault/held");
    for (const QJsonValue& path : QJsonDocument::fromJson(reply.body).object().value("held").toArray())
        paths << path.toString();
    return paths;
}

// Bob's texts in Alice's database: text -> how many rows hold it.
std::map<QByteArray, int> storedFromBob(const QString& dataFolder)
{
    return lctest::storedPayloads(dataFolder + "/" + QString::number(kAlice) + "/db/ynlive.db", kBob, kAlice,
                                  lctest::StoredRows::Any);
}

// The texts of im_peer's bench ("b:<n>:<send time>") among them: n -> rows.
std::map<int, int> benchNumbers(const std::map<QByteArray, int>& stored)
{
    std::map<int, int> out;
    for (const auto& row : stored) {
        const QList<QByteArray> parts = row.first.split(':');
        if (parts.size() == 3 && parts[0] == "b") out[parts[1].toInt()] += row.second;
    }
    return out;
}

// A process that has ended (or only waits to be reaped).
bool isGone(qint64 pid)
{
    if (::kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
    const QByteArray stat = lctest::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) == "Z";
}

// A program folder of the test's own: the client and its libraries (hard
// links where the file system allows), and an updater beside them, which
// the client runs at every start.
class ProgramFolder
{
public:
    enum Updater {
        eRealUpdater,  // the built one: no update, at once
        eWaiting,      // runs until it is ended
        eStubborn,     // runs until it is killed: it ignores SIGTERM
        eMissing,      // none: the start-up says so in a message box
    };

    explicit ProgramFolder(Updater updater) : m_dir(lctest::binaryDir() + "/program-quit-XXXXXX")
    {
        if (!programtest::layProgramFolder(m_dir.path(),
                                           updater == eRealUpdater ? QStringList{"ynupdate"} : QStringList()))
            return;
        if (updater == eWaiting || updater == eStubborn) {
            // Its pid written aside, then renamed: the test may look the
            // moment the file exists. exec keeps the pid (and an ignored
            // SIGTERM stays ignored).
            const QByteArray script =
                QByteArray("#!/bin/sh\n") + (updater == eStubborn ? "trap '' TERM\n" : "") +
                "d=\"$(dirname \"$0\")\"\n"
                "echo $$ > \"$d/updater.part\" && mv \"$d/updater.part\" \"$d/updater.pid\"\n"
                "exec sleep 600\n";
            if (!lctest::writeFile(updaterFile(), script) ||
                !QFile::setPermissions(updaterFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
                return;
        }
        m_ready = true;
    }
    bool isReady() const { return m_ready; }
    QString client() const { return m_dir.path() + "/liveclass"; }
    QString updaterFile() const { return m_dir.path() + "/ynupdate"; }
    // The waiting updater's pid once it runs; 0 before.
    qint64 updaterPid() const
    {
        return lctest::readFile(m_dir.path() + "/updater.pid").trimmed().toLongLong();
    }

private:
    QTemporaryDir m_dir;
    bool m_ready = false;
};

// How the program ended after the SIGTERMs a case sent.
struct End
{
    bool ended = false;
    qint64 ms = 0;        // from the first SIGTERM
    bool normal = false;  // by its own quit, with code 0
    bool atOnce = false;  // by the second SIGTERM itself
    QString fault;        // a sound end has none
};

// One start of the client in the test's HOME; ends it at the end of the test.
class Client
{
public:
    Client(const ProgramFolder& folder, int port) : m_program("liveclass")
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LC_SERVICE_PORT", QString::number(port));
        // No "slient": the update check runs.
        m_program.start(folder.client(), {}, env);
    }
    bool isRunning() const { return m_program.isRunning(); }
    QByteArray standardError() { return m_program.standardError(); }
    // Its standard output so far, which the updater's goes to. Read as the
    // test waits: a pipe nobody reads would stop the program when full.
    const QByteArray& output()
    {
        m_program.process().waitForReadyRead(0);
        m_output += m_program.process().readAllStandardOutput();
        return m_output;
    }
    // Waits (reading its output) until done() holds or it has ended.
    bool waitFor(const std::function<bool()>& done, int ms)
    {
        return programtest::waitWhileRunning(m_program, done, ms, &m_output);
    }
    lctest::PeerProgram& program() { return m_program; }

    // `sigterms` SIGTERMs: the second one once the log tells that the first
    // one's quit is under way (when the program still runs then).
    End terminate(int sigterms, const QString& logFolder, int boundMs)
    {
        End end;
        QElapsedTimer clock;
        clock.start();
        const int quitsBefore = allText(logFolder).count(QStringLiteral("SIGTERM: the program quits"));
        m_program.sendTerminate();
        if (sigterms > 1) {
            waitFor(
                [&] {
                    return allText(logFolder).count(QStringLiteral("SIGTERM: the program quits")) >
                           quitsBefore;
                },
                boundMs);
            m_program.sendTerminate();
        }
        end.ended = m_program.finish(boundMs) && !m_program.isRunning();
        end.ms = clock.elapsed();
        const QProcess& p = m_program.process();
        end.normal = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        end.atOnce = p.exitStatus() == QProcess::CrashExit && p.exitCode() == SIGTERM;
        end.fault = m_program.fault();
        return end;
    }

private:
    lctest::PeerProgram m_program;
    QByteArray m_output;
};

class ProgramQuit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(svc.isRunning()) << svc.errorString().toStdString();
        // The test column of the service addresses: the loopback stand-in.
        ASSERT_TRUE(lctest::writeFile(data + "/All Users/config.ini", "[liveclass]\nis_test=1\n"));
    }
    QString log() const { return allText(data + "/All Users/log"); }
    QString logFolder() const { return data + "/All Users/log"; }
    QString gaps() const { return data + "/" + QString::number(kAlice) + "/db/ynlive.history"; }
    bool signedIn(Client& client)
    {
        return client.waitFor([&] { return lctest::readFile(gaps()).contains("open "); }, 90000);
    }

    lctest::ServiceProcess svc;
    lctest::TempHome home;
    const QString data = home.documents() + "/LiveClass File";
};

// While the updater runs, or while the start-up's message box says that
// there is none, the windows' handles do not exist yet: the start-up ends
// there, the updater or the box with it, and the program never goes on to
// the login window. A second SIGTERM, while an updater that will not end is
// waited for, ends the program at once, the updater killed first.
TEST_F(ProgramQuit, SigtermWhileTheUpdaterRunsEndsTheStartUp)
{
    const struct
    {
        const char* name;
        ProgramFolder::Updater updater;
        int sigterms;
        int boundMs;  // from the first SIGTERM to the end
    } cases[] = {
        {"one SIGTERM", ProgramFolder::eWaiting, 1, 15000},
        {"one SIGTERM, an updater that ignores it", ProgramFolder::eStubborn, 1, 15000},
        {"two SIGTERMs", ProgramFolder::eStubborn, 2, 15000},
        {"one SIGTERM, the box saying the updater is missing", ProgramFolder::eMissing, 1, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(logFolder()).removeRecursively();
        ProgramFolder folder(c.updater);
        ASSERT_TRUE(folder.isReady());
        Client client(folder, svc.port());
        const bool missing = c.updater == ProgramFolder::eMissing;
        // The box comes right after its log line, with no event between:
        // the SIGTERM is seen once the box waits for its click.
        ASSERT_TRUE(client.waitFor(
            [&] { return missing ? log().contains("更新程序不存在:") : folder.updaterPid() > 0; }, 30000))
            << client.standardError().toStdString() << log().toStdString();
        const qint64 updater = folder.updaterPid();

        const End end = client.terminate(c.sigterms, logFolder(), lctest::scaledMs(c.boundMs) + 15000);
        ASSERT_TRUE(end.ended) << end.fault.toStdString() << "\n" << log().toStdString();
        EXPECT_TRUE(end.fault.isEmpty()) << end.fault.toStdString();
        EXPECT_LT(end.ms, lctest::scaledMs(c.boundMs)) << log().toStdString();
        if (missing) {
            // The start-up had failed already: its code stays.
            const QProcess& p = client.program().process();
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), 1);
            EXPECT_TRUE(log().contains("the start-up ends before the program has started"))
                << log().toStdString();
        } else if (c.sigterms == 1) {
            EXPECT_TRUE(end.normal) << "exit " << client.program().process().exitCode();
        } else {
            EXPECT_TRUE(end.atOnce) << "it should end by the second SIGTERM itself";
            EXPECT_TRUE(log().contains("SIGTERM again")) << log().toStdString();
        }
        if (updater > 0) {
            EXPECT_TRUE(lctest::pumpUntil([&] { return isGone(updater); }, 10000))
                << "the updater still runs";
        }
        EXPECT_FALSE(log().contains(kStarted)) << "the start-up went on:\n" << log().toStdString();
        EXPECT_FALSE(log().contains("already quitting")) << log().toStdString();
    }
}

// At the login window and signed in: the first SIGTERM quits as the tray's
// menu does (the session's mark in the gap file is gone: it ended cleanly);
// the second, while that quit is under way, ends the program at once.
TEST_F(ProgramQuit, SigtermAtTheLoginWindowAndSignedInQuits)
{
    ProgramFolder folder(ProgramFolder::eRealUpdater);
    ASSERT_TRUE(folder.isReady());
    const struct
    {
        const char* name;
        bool signIn;
        int sigterms;
    } cases[] = {
        {"at the login window, one SIGTERM", false, 1},
        {"at the login window, two SIGTERMs", false, 2},
        {"signed in, one SIGTERM", true, 1},
        {"signed in, two SIGTERMs", true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(logFolder()).removeRecursively();
        if (c.signIn) {
            ASSERT_TRUE(rememberAlice(data));
        }
        Client client(folder, svc.port());
        if (c.signIn) {
            ASSERT_TRUE(signedIn(client)) << client.standardError().toStdString() << log().toStdString();
        } else {
            ASSERT_TRUE(client.waitFor([&] { return log().contains(kStarted); }, 60000))
                << client.standardError().toStdString() << log().toStdString();
        }
        EXPECT_TRUE(client.output().contains("ynupdate: version")) << "the update check did not run";

        const End end = client.terminate(c.sigterms, logFolder(), 60000);
        ASSERT_TRUE(end.ended) << end.fault.toStdString() << "\n" << log().toStdString();
        EXPECT_TRUE(end.fault.isEmpty()) << end.fault.toStdString();
        EXPECT_TRUE(log().contains("SIGTERM: the program quits")) << log().toStdString();
        if (c.sigterms == 1 || end.normal) {
            // One SIGTERM, or a quit that ended before the second came.
            EXPECT_TRUE(end.normal) << "exit " << client.program().process().exitCode();
            if (c.signIn) {
                EXPECT_FALSE(lctest::readFile(gaps()).contains("open "))
                    << lctest::readFile(gaps()).toStdString();
            }
        } else {
            EXPECT_TRUE(end.atOnce);
            EXPECT_TRUE(log().contains("SIGTERM again")) << log().toStdString();
        }
        EXPECT_FALSE(log().contains("already quitting")) << log().toStdString();
    }
}

// A burst of texts from Bob waits for Alice's client: fetched and waiting to
// be written while another process holds the database lock or while the
// worker is still writing them, or left with the service while her sign-in
// opens her database and another process holds the lock. A quit gives up on
// a held lock: one SIGTERM ends the program within 3 s, wherever it waits,
// and a second one ends it at once; what was not written is fetched and
// stored at the next sign-in, every text once.
TEST_F(ProgramQuit, SigtermDuringAWriteBackLosesNothing)
{
    constexpr int kBurst = 2000;
    constexpr int kHeldLockEndMs = 3000;
    ProgramFolder folder(ProgramFolder::eRealUpdater);
    ASSERT_TRUE(folder.isReady());
    const struct
    {
        const char* name;
        bool opening;  // the SIGTERM comes while the sign-in opens the database
        bool lockHeld;
        int sigterms;
        int boundMs;  // from the first SIGTERM to the end
    } cases[] = {
        {"the sign-in opening the database, the lock held elsewhere, one SIGTERM", true, true, 1,
         kHeldLockEndMs},
        {"the lock held elsewhere, one SIGTERM", false, true, 1, kHeldLockEndMs},
        {"the lock held elsewhere, two SIGTERMs", false, true, 2, kHeldLockEndMs},
        {"a large write-back, one SIGTERM", false, false, 1, 60000},
        {"a large write-back, two SIGTERMs", false, false, 2, 60000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lctest::TempHome caseHome;  // Alice's database starts empty
        const QString caseData = caseHome.documents() + "/LiveClass File";
        const QString caseLog = caseData + "/All Users/log";
        ASSERT_TRUE(lctest::writeFile(caseData + "/All Users/config.ini", "[liveclass]\nis_test=1\n"));
        ASSERT_TRUE(rememberAlice(caseData));
        const QString caseGaps = caseData + "/" + QString::number(kAlice) + "/db/ynlive.history";
        // A fresh service: Bob's texts of an earlier case are not Alice's to fetch.
        lctest::ServiceProcess service;
        ASSERT_TRUE(service.isRunning()) << service.errorString().toStdString();
        imtest::PeerProcess bob(service.port(), "bob", "bob-teacher");
        ASSERT_TRUE(bob.waitFor([&] { return bob.hasLine("ready "); }));

        lctest::HeldDatabaseLock lock(caseData);
        if (c.opening) {
            // Sent while Alice is away: the service keeps them for her.
            bob.send("bench " + QByteArray::number(kAlice) + " " + QByteArray::number(kBurst) + " 40");
            ASSERT_TRUE(bob.waitFor([&] { return bob.hasLine("bench-done"); }, 120000));
            // Her sign-in waits for its verification answer until the lock
            // is held, so that it opens her database with the lock held.
            ASSERT_EQ(armHold(service.port(), kVerification), 200);
        }
        {
            Client client(folder, service.port());
            if (c.opening) {
                ASSERT_TRUE(
                    client.waitFor([&] { return heldPaths(service.port()).contains(kVerification); }, 90000))
                    << client.standardError().toStdString() << allText(caseLog).toStdString();
                ASSERT_TRUE(lock.take());
                ASSERT_EQ(releaseHeld(service.port()), 200);
                // The sign-in makes the account's folders right before it
                // opens the database, which it cannot finish without the lock.
                const QString accountDb = caseData + "/" + QString::number(kAlice) + "/db";
                ASSERT_TRUE(client.waitFor([&] { return QFileInfo(accountDb).isDir(); }, 60000))
                    << client.standardError().toStdString() << allText(caseLog).toStdString();
            } else {
                ASSERT_TRUE(
                    client.waitFor([&] { return lctest::readFile(caseGaps).contains("open "); }, 90000))
                    << client.standardError().toStdString();
                if (c.lockHeld) {
                    ASSERT_TRUE(lock.take());
                }
                const int fetches = imtest::countEvents(service.port(), kAlice, "getMessages");
                bob.send("bench " + QByteArray::number(kAlice) + " " + QByteArray::number(kBurst) + " 40");
                // Alice's client has fetched texts of the burst: they wait to
                // be written (the lock held), or are being written.
                ASSERT_TRUE(client.waitFor(
                    [&] { return imtest::countEvents(service.port(), kAlice, "getMessages") > fetches; },
                    60000));
            }

            const End end = client.terminate(c.sigterms, caseLog, c.boundMs);
            EXPECT_TRUE(end.ended) << end.fault.toStdString() << "\n" << allText(caseLog).toStdString();
            EXPECT_TRUE(end.fault.isEmpty()) << end.fault.toStdString();
            EXPECT_LT(end.ms, lctest::scaledMs(c.boundMs)) << allText(caseLog).toStdString();
            if (c.sigterms == 1 || end.normal) {
                EXPECT_TRUE(end.normal) << "exit " << client.program().process().exitCode();
            } else {
                EXPECT_TRUE(end.atOnce);
                EXPECT_TRUE(allText(caseLog).contains("SIGTERM again")) << allText(caseLog).toStdString();
            }
            if (c.lockHeld) {
                EXPECT_LT(benchNumbers(storedFromBob(caseData)).size(), std::size_t(kBurst))
                    << "the lock held, the burst could not all be written";
            }
            std::cerr << c.name << ": ended " << end.ms << " ms after the first SIGTERM\n";
        }
        lock.release();
        ASSERT_TRUE(bob.waitFor([&] { return bob.hasLine("bench-done"); }, 120000));

        // The next sign-in stores what the quit left, every text once. The
        // quit may have stored them all: the SIGTERM still waits for the
        // sign-in (sent during the start-up, it would meet a program that
        // does not catch it yet).
        const int signIns = allText(caseLog).count(kSignedIn);
        Client again(folder, service.port());
        const bool signedInAgain =
            again.waitFor([&] { return allText(caseLog).count(kSignedIn) > signIns; }, 90000);
        EXPECT_TRUE(signedInAgain) << again.standardError().toStdString() << allText(caseLog).toStdString();
        const bool all = again.waitFor(
            [&] { return benchNumbers(storedFromBob(caseData)).size() >= std::size_t(kBurst); }, 120000);
        const End end = again.terminate(1, caseLog, 60000);
        EXPECT_TRUE(end.normal) << (end.atOnce ? "ended by SIGTERM itself" : "exit ")
                                << again.program().process().exitCode() << " " << end.fault.toStdString()
                                << "\n"
                                << again.standardError().toStdString() << allText(caseLog).toStdString();
        const std::map<int, int> stored = benchNumbers(storedFromBob(caseData));
        EXPECT_TRUE(all) << stored.size() << " of " << kBurst << " stored after the next sign-in";
        int doubled = 0;
        for (const auto& row : stored) doubled += row.second > 1;
        EXPECT_EQ(doubled, 0);
        EXPECT_EQ(stored.size(), std::size_t(kBurst));
    }
}

}  // namespace
