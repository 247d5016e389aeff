#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include "SanitizerSlowdown.h"

#if defined(__SANITIZE_THREAD__)
#include <QMetaType>
#include <QtDBus/QDBusMetaType>
#endif

namespace lctest {

// Qt's own threads (the D-Bus connection of the tray icon and the platform
// theme, the bearer thread, the X event reader) hand data to the UI thread
// under Qt's futex locks and lock-free queues, which ThreadSanitizer cannot
// see (Debian's Qt is not instrumented). Two of those hand-overs are made
// real orderings here, before any such thread exists, instead of being
// hidden:
//  - the D-Bus types: the D-Bus thread registers them in Qt's type registry
//    on its first connection while the UI thread looks types up there; they
//    are registered now, on the main thread, so that thread only finds them;
//  - glib's wake-ups: with the glib event loop a thread wakes another's
//    context through an eventfd the other created, inside glib where no
//    function has a name; Qt's own loop is used instead, whose wake-up is a
//    named point in scripts/tsan.supp.
// The hand-overs left are named there, one Qt function each.
void prepareQtThreads()
{
#if defined(__SANITIZE_THREAD__)
    static const bool once = [] {
        if (qEnvironmentVariableIsEmpty("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
        // A type the switch of static types does not know: the D-Bus type
        // table is built on this call.
        QDBusMetaType::typeToSignature(QMetaType::User + 1000);
        return true;
    }();
    (void)once;
#endif
}

namespace {
#if defined(__SANITIZE_THREAD__)
const bool g_qtPrepared = (prepareQtThreads(), true);
#endif
}  // namespace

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

QString binDir()
{
    return binaryDir() + "/bin";
}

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

// The bound grows under a sanitizer (SanitizerSlowdown.h).
bool pumpUntil(const std::function<bool()>& done, int boundMs)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 bound = qint64(scaledMs(boundMs));
    while (!done()) {
        if (clock.elapsed() > bound) return false;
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
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(data) == data.size();
}

}  // namespace lctest
