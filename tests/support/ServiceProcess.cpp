/*
 * Runs a Node script as a child process and learns from its standard output which port it listens
 * on. Both constructors go through start(), which blocks until a port line arrives, the child ends
 * or the time is up; a failure leaves the port at 0 and a text in m_error. Output is gathered by
 * polling with blocking waits, so no event loop is needed, and the destructor ends the child
 * through stop().
 */
#include "ServiceProcess.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "TestEnv.h"

namespace lctest {

namespace {

QString nodeProgram()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("node"));
    return found.isEmpty() ? QStringLiteral("/usr/bin/node") : found;
}

}  // namespace

ServiceProcess::ServiceProcess(const QMap<QString, QString>& env, int startTimeoutMs,
                               const QStringList& extraArgs)
{
    start(sourceDir() + QStringLiteral("/service/server.js"),
          QStringList{QStringLiteral("--port"), QStringLiteral("0")} + extraArgs, env, startTimeoutMs);
}

ServiceProcess::ServiceProcess(const QString& script, const QStringList& args,
                               const QMap<QString, QString>& env, int startTimeoutMs)
{
    start(script, args, env, startTimeoutMs);
}

void ServiceProcess::start(const QString& script, const QStringList& scriptArgs,
                           const QMap<QString, QString>& env, int startTimeoutMs)
{
    QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
    // The tests may use the service's test routes and events; a test that
    // wants the service as users meet it passes LC_SERVICE_TEST_HOOKS=0.
    pe.insert(QStringLiteral("LC_SERVICE_TEST_HOOKS"), QStringLiteral("1"));
    // Inserted last, so a caller's value replaces an inherited one or the default above.
    for (auto it = env.begin(); it != env.end(); ++it) pe.insert(it.key(), it.value());
    m_process.setProcessEnvironment(pe);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);

    const QStringList args = QStringList{script} + scriptArgs;
    m_process.start(nodeProgram(), args);
    if (!m_process.waitForStarted(startTimeoutMs)) {
        m_error = QStringLiteral("cannot start node: ") + m_process.errorString();
        return;
    }

    QElapsedTimer clock;
    // Starting the process had its own wait; the port line gets the full startTimeoutMs from here.
    clock.start();
    while (m_port == 0) {
        // Buffered lines are used up before the time and process state are checked, so a port line
        // already read still counts.
        const int newline = m_stdout.indexOf('\n');
        if (newline >= 0) {
            const QByteArray line = m_stdout.left(newline).trimmed();
            m_stdout.remove(0, newline + 1);
            if (line.startsWith("listening ")) {
                bool ok = false;
                // "listening 40123" gives 40123; a malformed or out-of-range number leaves m_port
                // at 0 and the search goes on.
                const int port = line.mid(10).trimmed().toInt(&ok);
                if (ok && port > 0 && port < 65536) m_port = port;
            }
            continue;
        }
        const qint64 left = startTimeoutMs - clock.elapsed();
        if (left <= 0 || m_process.state() != QProcess::Running) break;
        // Waits in slices of at most 200 ms, so that stderr is collected and the child's end
        // noticed even while stdout is silent.
        m_process.waitForReadyRead(int(qMin<qint64>(left, 200)));
        m_stdout += m_process.readAllStandardOutput();
        m_stderr += m_process.readAllStandardError();
    }
    if (m_port == 0) {
        m_stderr += m_process.readAllStandardError();
        m_error = QStringLiteral("the service did not report its port: ") + QString::fromUtf8(m_stderr);
        stop();
    }
}

ServiceProcess::~ServiceProcess()
{
    stop();
}

bool ServiceProcess::isRunning() const
{
    // The port stays set after stop(), so the process state must be asked too.
    return m_port != 0 && m_process.state() == QProcess::Running;
}

QString ServiceProcess::httpUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QByteArray ServiceProcess::output()
{
    // Lines that start() consumed, up to the port line, are not included.
    if (m_process.state() == QProcess::Running) {
        m_stdout += m_process.readAllStandardOutput();
        m_stderr += m_process.readAllStandardError();
    }
    return m_stdout + m_stderr;
}

void ServiceProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.closeWriteChannel();
    // The waits add up to 7 s at most: 3 s after closing the input, 2 s after terminate, 2 s after
    // kill.
    if (!m_process.waitForFinished(3000)) {
        m_process.terminate();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

}  // namespace lctest
