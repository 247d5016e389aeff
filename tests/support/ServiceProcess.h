#pragma once
// The loopback stand-in of the class service (service/server.js) as a test
// fixture: started on a free port with chosen environment variables, stopped
// when the object goes away. Needs only Qt5::Core and no event loop, so it
// works in plain gtest binaries and in GUI ones alike.
#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace lctest {

class ServiceProcess
{
public:
    // Starts `node <source>/service/server.js --port 0` with `env` added to
    // the current environment and waits (at most `startTimeoutMs`) for its
    // "listening <port>" line. Check isRunning() / errorString() afterwards.
    // The test hooks are on (LC_SERVICE_TEST_HOOKS=1) unless `env` says "0".
    explicit ServiceProcess(const QMap<QString, QString>& env = {}, int startTimeoutMs = 20000,
                            const QStringList& extraArgs = {});
    // Another Node script with the same contract (prints "listening <port>",
    // ends when its standard input closes), e.g. a TLS peer of a test.
    ServiceProcess(const QString& script, const QStringList& args, const QMap<QString, QString>& env = {},
                   int startTimeoutMs = 20000);
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    bool isRunning() const;
    int port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    QString httpUrl() const;  // "http://127.0.0.1:<port>"
    QString errorString() const { return m_error; }
    // The service's process id (for the benchmarks' CPU figures).
    qint64 processId() const { return m_process.processId(); }

    // What the service wrote so far (for failure messages).
    QByteArray output();

    // Closes the service's standard input (it exits on that), then kills it
    // when it does not go within a short while. Safe to call twice.
    void stop();

private:
    void start(const QString& script, const QStringList& args, const QMap<QString, QString>& env,
               int startTimeoutMs);

    QProcess m_process;
    int m_port = 0;
    QString m_error;
    QByteArray m_stdout;
    QByteArray m_stderr;
};

}  // namespace lctest
