// The run command's watch over an installation (scripts/installed.sh): a
// switch of account hands the client over to the launcher, which starts the
// next client a moment later; the run must last through that moment, or it
// ends and takes the display (and the service) away from the next client.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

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

}  // namespace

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
