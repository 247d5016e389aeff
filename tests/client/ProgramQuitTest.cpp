// The client program started for real, signed in to the stand-in with a
// remembered account, and ended by SIGTERM as a desktop's log-out ends it:
// it quits as the tray's menu does, so its session ends cleanly and the next
// start does not take it for one that was cut off.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <chrono>
#include <csignal>

#include "PeerProgram.h"
#include "ServiceProcess.h"
#include "TestEnv.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"
#include "YnUser.h"

namespace {

const int kAlice = 10001;

// Alice remembered on this computer, with her password, signing in by
// herself when the program starts.
bool rememberAlice(const QString& dataFolder)
{
    CYnDbMgr& db = CYnDbMgr::instance();
    db.openShared((dataFolder + "/All Users/db/").toStdWString());
    db.initGlobalTables();
    auto row = std::make_shared<_YnUserConfig>();
    row->userId = kAlice;
    row->username = L"alice";
    row->password = L"liveclass-demo";
    row->isRemember = 1;
    row->isAutoLogin = 1;
    db.saveUser(row);
    db.saveUsername(L"alice");
    const bool written = CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(30));
    // Let go of the file before the program takes it.
    db.openShared((dataFolder + "/test-side/").toStdWString());
    return written;
}

QString logText(const QString& folder)
{
    QString text;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) text += QString::fromUtf8(lctest::readFile(it.next()));
    return text;
}

}  // namespace

TEST(ProgramQuit, SigtermEndsTheProgramByItsNormalQuit)
{
    lctest::ServiceProcess svc;
    ASSERT_TRUE(svc.isRunning()) << svc.errorString().toStdString();
    lctest::TempHome home;
    const QString data = home.documents() + "/LiveClass File";
    ASSERT_TRUE(rememberAlice(data));
    // The test column of the service addresses: the loopback stand-in.
    ASSERT_TRUE(lctest::writeFile(data + "/All Users/config.ini", "[liveclass]\nis_test=1\n"));
    const QString gaps = data + "/" + QString::number(kAlice) + "/db/ynlive.history";

    lctest::PeerProgram client("liveclass");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LC_SERVICE_PORT", QString::number(svc.port()));
    client.start(lctest::binDir() + "/liveclass", {"slient"}, env);
    // Signed in: the session is marked open in her gap file.
    const bool signedIn = lctest::pumpUntil(
        [&] { return lctest::readFile(gaps).contains("open ") || !client.isRunning(); }, 90000);
    ASSERT_TRUE(signedIn && client.isRunning())
        << client.standardError().toStdString() << logText(data + "/All Users/log").toStdString();

    ASSERT_TRUE(client.terminate(60000)) << client.fault().toStdString();
    EXPECT_EQ(client.process().exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
    EXPECT_EQ(client.process().exitCode(), 0);
    // Ended cleanly: the session's mark is gone.
    EXPECT_FALSE(lctest::readFile(gaps).contains("open ")) << lctest::readFile(gaps).toStdString();
    EXPECT_TRUE(logText(data + "/All Users/log").contains("SIGTERM: the program quits"));
}
