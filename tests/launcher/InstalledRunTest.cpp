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

}  // namespace

TEST(InstalledRun, LastsThroughTheHandoverOfASwitchOfAccount)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The physical path, as /proc shows the programs.
    const QString install = QFileInfo(dir.path()).canonicalFilePath();
    const QString stub = lctest::binDir() + "/launcher_handover_stub";
    const QString launcher = install + "/launcher";
    const QString client = install + "/3.2.0.0/liveclass";
    ASSERT_TRUE(copyExecutable(stub, launcher));
    ASSERT_TRUE(copyExecutable(stub, client));
    const QString marker = install + "/next-client-runs";
    const QString release = install + "/release";

    // The old client starts the launcher and ends; the launcher takes longer
    // than one look of the watch before it starts the next client.
    QProcess old;
    old.start(client,
              {"spawn-and-exit", launcher, "exec-after", "2500", client, "mark-and-wait", marker, release});
    ASSERT_TRUE(old.waitForStarted(10000));
    QProcess watch;
    watch.setProcessChannelMode(QProcess::ForwardedChannels);
    const QString ended = dir.path() + "/run-ended";
    watch.start("bash", {"-c", ". \"$1\" && wait_for_installed \"$2\"; : > \"$3\"", "watch",
                         lctest::sourceDir() + "/scripts/installed.sh", install, ended});
    ASSERT_TRUE(watch.waitForStarted(10000));
    ASSERT_TRUE(old.waitForFinished(10000));

    ASSERT_TRUE(lctest::pumpUntil([&] { return QFileInfo::exists(marker); }, 30000))
        << "the next client never ran";
    EXPECT_FALSE(QFileInfo::exists(ended)) << "the run ended before the next client ran";

    // The last client ends: so does the run.
    ASSERT_TRUE(lctest::writeFile(release, "go"));
    EXPECT_TRUE(lctest::pumpUntil([&] { return QFileInfo::exists(ended); }, 20000));
    watch.waitForFinished(10000);
    if (watch.state() != QProcess::NotRunning) {
        watch.kill();
        watch.waitForFinished();
    }
}
