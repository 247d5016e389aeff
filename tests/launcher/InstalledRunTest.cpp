// The run command's watch over an installation (scripts/installed.sh): a
// switch of account hands the client over to the launcher, which starts the
// next client a moment later; the run must last through that moment, or it
// ends and takes the display (and the service) away from the next client.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

#include "TestEnv.h"

namespace {

bool copyExecutable(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(from, to) &&
           QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A test installation (the stub under the launcher's and the client's
// names) and the run command's watch over it.
class InstalledRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The physical path, as /proc shows the programs.
        install = QFileInfo(dir.path()).canonicalFilePath();
        launcher = install + "/launcher";
        client = install + "/3.2.0.0/liveclass";
        marker = install + "/next-client-runs";
        release = install + "/release";
        ended = install + "/run-ended";
        const QString stub = lctest::binDir() + "/launcher_handover_stub";
        ASSERT_TRUE(copyExecutable(stub, launcher));
        ASSERT_TRUE(copyExecutable(stub, client));
    }

    void TearDown() override
    {
        lctest::writeFile(release, "go");
        watch.waitForFinished(10000);
        if (watch.state() != QProcess::NotRunning) {
            watch.kill();
            watch.waitForFinished();
        }
    }

    void startWatch()
    {
        watch.setProcessChannelMode(QProcess::ForwardedChannels);
        watch.start("bash", {"-c", ". \"$1\" && wait_for_installed \"$2\"; : > \"$3\"", "watch",
                             lctest::sourceDir() + "/scripts/installed.sh", install, ended});
        ASSERT_TRUE(watch.waitForStarted(10000));
    }

    // The last client runs (it made the marker) and the run goes on; once
    // it ends, so does the run.
    void expectTheRunLastsUntilTheLastClientEnds()
    {
        ASSERT_TRUE(lctest::pumpUntil([&] { return QFileInfo::exists(marker); }, 30000))
            << "the next client never ran";
        EXPECT_FALSE(QFileInfo::exists(ended)) << "the run ended before the next client ran";
        ASSERT_TRUE(lctest::writeFile(release, "go"));
        EXPECT_TRUE(lctest::pumpUntil([&] { return QFileInfo::exists(ended); }, 20000));
    }

    QTemporaryDir dir;
    QString install, launcher, client, marker, release, ended;
    QProcess watch;
};

// A busy machine beside the test for the object's lifetime: a loop that
// burns a core for each core, and one that starts short processes all the
// time (so every listing of /proc shows some not seen before).
class BusyMachine
{
public:
    explicit BusyMachine(const QString& started)
    {
        for (int i = 0; i < QThread::idealThreadCount(); ++i) start({"-c", "while :; do :; done"});
        start({"-c", "/bin/true && : > \"$1\"; while :; do /bin/true; done", "starter", started});
    }
    ~BusyMachine()
    {
        for (auto& p : m_loops) {
            p->kill();
            p->waitForFinished();
        }
    }
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

private:
    void start(const QStringList& args)
    {
        m_loops.push_back(std::make_unique<QProcess>());
        m_loops.back()->start("bash", args);
        m_loops.back()->waitForStarted(10000);
    }

    std::vector<std::unique_ptr<QProcess>> m_loops;
};

}  // namespace

// One look of the watch (installed_running) on a busy machine: it ends
// within 5 s, whether or not a program of the installation runs, and sees
// the one that does.
TEST_F(InstalledRun, OneLookOnABusyMachineIsQuickAndSeesWhatRuns)
{
    const QString loaded = install + "/load-started";
    BusyMachine busy(loaded);
    ASSERT_TRUE(lctest::pumpUntil([&] { return QFileInfo::exists(loaded); }, 30000))
        << "the loop starting processes never ran";

    struct Case
    {
        const char* what;
        bool clientRuns;
    };
    const Case cases[] = {
        {"nothing of the installation runs", false},
        {"the client of the installation runs", true},
    };
    QProcess running;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.clientRuns) {
            running.start(client, {"mark-and-wait", marker, release});
            ASSERT_TRUE(running.waitForStarted(10000));
            ASSERT_TRUE(lctest::pumpUntil([&] { return QFileInfo::exists(marker); }, 30000))
                << "the client never ran";
        }
        QProcess look;
        look.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer clock;
        clock.start();
        look.start("bash", {"-c", ". \"$1\" && installed_running \"$2\"", "look",
                            lctest::sourceDir() + "/scripts/installed.sh", install});
        const bool ended = look.waitForFinished(5000);
        const qint64 took = clock.elapsed();
        if (!ended) {
            look.kill();
            look.waitForFinished();
        }
        ASSERT_TRUE(ended) << "one look took more than 5 s";
        EXPECT_LE(took, 5000);
        EXPECT_EQ(look.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(look.exitCode(), c.clientRuns ? 0 : 1) << "took " << took << " ms";
    }
    ASSERT_TRUE(lctest::writeFile(release, "go"));
    EXPECT_TRUE(running.waitForFinished(10000));
}

TEST_F(InstalledRun, LastsThroughTheHandoverOfASwitchOfAccount)
{
    // The old client starts the launcher and ends; the launcher takes longer
    // than one look of the watch before it starts the next client.
    QProcess old;
    old.start(client,
              {"spawn-and-exit", launcher, "exec-after", "2500", client, "mark-and-wait", marker, release});
    ASSERT_TRUE(old.waitForStarted(10000));
    startWatch();
    ASSERT_TRUE(old.waitForFinished(10000));
    expectTheRunLastsUntilTheLastClientEnds();
}

// Programs that hand over faster than the watch looks through /proc: the one
// listed when a look starts has often ended before its turn, and the one it
// started was not listed.
TEST_F(InstalledRun, LastsThroughHandoversFasterThanOneLook)
{
    QProcess first;
    first.start(client, {"hop", "40", "50", marker, release});
    ASSERT_TRUE(first.waitForStarted(10000));
    startWatch();
    ASSERT_TRUE(first.waitForFinished(10000));
    expectTheRunLastsUntilTheLastClientEnds();
}
