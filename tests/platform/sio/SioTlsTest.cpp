// wss: the client checks the server's certificate. The peer is a socket.io
// server over TLS with a certificate made for the test.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "ServiceProcess.h"
#include "SioTestUtil.h"
#include "TestEnv.h"
#include "sio_client.h"

using namespace siotest;

namespace {

// Each test gets its own key, self-signed certificate and server process. The certificates a
// client trusts come from Qt's process-wide default configuration, so that is saved in SetUp() and
// restored in TearDown() to keep one test's trust out of the next.
class SioTlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString openssl = QStandardPaths::findExecutable("openssl");
        if (openssl.isEmpty()) GTEST_SKIP() << "openssl not installed";
        ASSERT_TRUE(m_dir.isValid());
        m_cert = m_dir.path() + "/cert.pem";
        const QString key = m_dir.path() + "/key.pem";
        QProcess p;
        // The client connects by IP address, so the address is also given as an IP entry in
        // subjectAltName, where host checks look for it. -nodes leaves the key unencrypted, so no
        // passphrase is asked for.
        p.start(openssl,
                {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                 "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", m_cert});
        ASSERT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
        m_server = std::make_unique<lctest::ServiceProcess>(
            lctest::sourceDir() + "/tests/platform/sio/tls_server.js", QStringList{m_cert, key});
        ASSERT_TRUE(m_server->isRunning()) << m_server->errorString().toStdString();
        m_saved = QSslConfiguration::defaultConfiguration();
    }

    void TearDown() override { QSslConfiguration::setDefaultConfiguration(m_saved); }

    // The certificate is self-signed and therefore serves as its own authority. It replaces the
    // whole CA list of the default configuration, so this has to run before the client connects.
    void trustTestCertificate()
    {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setCaCertificates(QSslCertificate::fromPath(m_cert));
        QSslConfiguration::setDefaultConfiguration(conf);
    }

    std::string url(const char* scheme) const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_server->port());
    }

    QTemporaryDir m_dir;
    QString m_cert;
    std::unique_ptr<lctest::ServiceProcess> m_server;
    QSslConfiguration m_saved;
};

TEST_F(SioTlsTest, UnknownCertificateIsRefused)
{
    Journal j;
    sio::client c;
    // With no reconnect attempts, the first refused connection is expected to reach the fail
    // listener instead of starting another round.
    c.set_reconnect_attempts(0);
    c.set_socket_open_listener([&j](const std::string& nsp) { j.add("open " + nsp); });
    c.set_fail_listener([&j] { j.add("fail"); });
    c.socket("");
    c.connect(url("https"));
    ASSERT_TRUE(j.waitForLine("fail", 10000));
    // The whole journal is compared, so an "open" seen before the failure breaks the test as well.
    EXPECT_EQ(j.lines(), std::vector<std::string>{"fail"});
}

TEST_F(SioTlsTest, TrustedCertificateConnects)
{
    trustTestCertificate();
    // TLS can be asked for by the URL scheme, https or wss, or by the constructor flag, which has
    // to win over a plain http scheme.
    for (auto [tlsFlag, scheme] :
         {std::pair<bool, const char*>{false, "https"}, {false, "wss"}, {true, "http"}}) {
        // The journal is declared before the client so that it is destroyed after it: the
        // listeners hold a reference to j and may run until the client is gone.
        Journal j;
        sio::client c(tlsFlag);
        c.set_reconnect_attempts(0);
        c.set_socket_open_listener([&j](const std::string& nsp) { j.add("open " + nsp); });
        c.set_fail_listener([&j] { j.add("fail"); });
        auto s = c.socket("");
        c.connect(url(scheme));
        ASSERT_TRUE(j.waitForLine("open /", 10000)) << scheme << ::testing::PrintToString(j.lines());
        sio::message::list ack;
        ASSERT_TRUE(emitWithAck(s, "test:echo", str("over tls"), &ack));
        EXPECT_EQ(show(ack), "(\"over tls\")");
    }
}

TEST_F(SioTlsTest, PlainClientCannotTalkToATlsServer)
{
    Journal j;
    // Neither the flag nor the scheme asks for TLS here, so the client speaks plain HTTP to a TLS
    // port. That has to end in one failure and no open.
    sio::client c(false);
    c.set_reconnect_attempts(0);
    c.set_fail_listener([&j] { j.add("fail"); });
    c.set_socket_open_listener([&j](const std::string& nsp) { j.add("open " + nsp); });
    c.socket("");
    c.connect(url("http"));
    ASSERT_TRUE(j.waitForLine("fail", 10000));
    EXPECT_EQ(j.lines(), std::vector<std::string>{"fail"});
}

}  // namespace
