// End to end: a demo user signs in at the stand-in service over loopback (the
// IM server's "login" event), and the SDK signature of the reply takes the
// SDK manager through the IM SDK and the AV SDK to ready, with the device
// lists in the configuration; the logout undoes it.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include "SdkTestKit.h"
#include "ServiceProcess.h"
#include "YnCfg.h"
#include "YnSdkMgr.h"

namespace {

// The sign-in as the IM server takes it, by the service's own socket.io
// client package; the acknowledgement as JSON.
QJsonObject signIn(int port, const QString& username, const QString& password)
{
    const QString script = QStringLiteral(
        "const { io } = require('socket.io-client');"
        "const s = io('http://127.0.0.1:' + process.env.SIGNIN_PORT, { transports: ['websocket'],"
        "  reconnection: false });"
        "s.on('connect', () => s.emit('login', { authType: 'basic', username: process.env.SIGNIN_USER,"
        "  password: process.env.SIGNIN_PASSWORD, force: true },"
        "  (ack) => { process.stdout.write(JSON.stringify(ack)); s.close(); process.exit(0); }));"
        "s.on('connect_error', (e) => { process.stderr.write(String(e)); process.exit(2); });"
        "setTimeout(() => process.exit(3), 15000);");
    QProcess node;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SIGNIN_PORT", QString::number(port));
    env.insert("SIGNIN_USER", username);
    env.insert("SIGNIN_PASSWORD", password);
    node.setProcessEnvironment(env);
    node.setWorkingDirectory(lctest::sourceDir() + "/service");
    node.start("node", {"-e", script});
    if (!node.waitForFinished(20000) || node.exitCode() != 0) return QJsonObject();
    return QJsonDocument::fromJson(node.readAllStandardOutput()).object();
}

}  // namespace

TEST(SdkEndToEnd, ADemoUserSignedInAtTheServiceReachesReadyAndLogsOut)
{
    lctest::ServiceProcess service;
    ASSERT_TRUE(service.isRunning()) << service.errorString().toStdString();
    const QJsonObject ack = signIn(service.port(), "alice", "liveclass-demo");
    ASSERT_EQ(0, ack.value("status").toInt(-1)) << QJsonDocument(ack).toJson().toStdString();
    const QJsonObject data = ack.value("data").toObject();
    const QString id = QString::number(data.value("id").toInt());
    const QString sig = data.value("qcloudSign").toString();
    ASSERT_EQ("10001", id);
    if (sig.startsWith("demo-sign-") || !sig.contains('.'))
        GTEST_SKIP() << "the service's sign-in does not issue signed SDK signatures yet";

    avkit::control().Reset();
    imcore::test::reset();
    sdkkit::LogTap::get().mark();
    lctest::TempHome home;
    CYnCfg cfg;
    int hooks = 0;
    cfg.setDeviceListsChanged([&hooks] { ++hooks; });
    CYnSdkMgr::Options options;
    options.cfg = &cfg;
    {
        CYnSdkMgr mgr(options);
        mgr.login(id.toStdWString(), sig.toStdWString());
        ASSERT_TRUE(
            lctest::pumpUntil([&] { return mgr.m_bDeviceReady.load() && !mgr.m_sdkImpl.hasRoom(); }, 15000))
            << sdkkit::LogTap::get().since().toStdString();
        EXPECT_EQ(CYnSdkMgr::eSdkChainReady, mgr.chainState());
        EXPECT_EQ(1, hooks);
        EXPECT_EQ(2u, cfg.getSdkConfig()->micList.size());
        EXPECT_EQ(2u, cfg.getSdkConfig()->cameraList.size());

        mgr.logout(true);
        ASSERT_TRUE(
            lctest::pumpUntil([&] { return !mgr.isLoggedIn() && !mgr.m_bDeviceReady.load(); }, 10000));
        EXPECT_EQ(0, avkit::control().LiveContexts());
        EXPECT_FALSE(sdkkit::LogTap::get().since().contains(sig));
    }
    imcore::test::reset();
    avkit::control().Reset();
}
