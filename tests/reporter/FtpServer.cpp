/*
 * Runs a Python FTP server as a child process for upload tests. start() passes it the folder and
 * the login, then reads the port from the first line it prints, so port() is meaningful only after
 * start() has returned true. The destructor stops the process.
 */
#include "FtpServer.h"

#include "TestEnv.h"

FtpServer::FtpServer(const QString& user, const QString& password) : m_user(user), m_password(password) {}

FtpServer::~FtpServer()
{
    stop();
}

bool FtpServer::start()
{
    // Debian's interpreter: that is where python3-pyftpdlib is installed.
    const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(
        python, {QString(LC_FTP_SERVER_SCRIPT), m_root.path(), m_user, m_password});
    if (!m_process.waitForStarted(10000)) return false;
    // Waits up to about ten seconds, in steps of 100 ms, for one complete line.
    for (int i = 0; i < 100 && !m_process.canReadLine(); ++i) m_process.waitForReadyRead(100);
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    if (!line.startsWith("listening ")) return false;
    // "listening " is ten characters long, so "listening 2121" gives 2121. Text that is no number
    // gives 0 and makes start() fail.
    m_port = line.mid(10).toInt();
    return m_port > 0;
}

void FtpServer::stop()
{
    if (m_process.state() == QProcess::NotRunning) return;
    // The end of its input is the request to quit; kill() follows only if that has no effect
    // within five seconds.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
