#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace lctest {

QString sourceDir()
{
    const QByteArray env = qgetenv("LC_SOURCE_DIR");
    return env.isEmpty() ? QString::fromUtf8(LC_SOURCE_DIR) : QString::fromLocal8Bit(env);
}

QString binaryDir()
{
    const QByteArray env = qgetenv("LC_BINARY_DIR");
    return env.isEmpty() ? QString::fromUtf8(LC_BINARY_DIR) : QString::fromLocal8Bit(env);
}

QString binDir() { return binaryDir() + "/bin"; }

TempHome::TempHome()
    : m_oldHome(qgetenv("HOME"))
    , m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    , m_oldData(qgetenv("XDG_DATA_HOME"))
    , m_oldDocs(qgetenv("XDG_DOCUMENTS_DIR"))
{
    QDir(m_dir.path()).mkpath("Documents");
    QDir(m_dir.path()).mkpath(".config");
    QDir(m_dir.path()).mkpath(".local/share");
    qputenv("HOME", m_dir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/.config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (m_dir.path() + "/.local/share").toLocal8Bit());
    qputenv("XDG_DOCUMENTS_DIR", documents().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(false);
}

static void restore(const char* name, const QByteArray& value)
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

TempHome::~TempHome()
{
    restore("HOME", m_oldHome);
    restore("XDG_CONFIG_HOME", m_oldConfig);
    restore("XDG_DATA_HOME", m_oldData);
    restore("XDG_DOCUMENTS_DIR", m_oldDocs);
}

bool pumpUntil(const std::function<bool()>& done, int boundMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void pumpFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

}  // namespace lctest
