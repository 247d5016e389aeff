/*
 * Starts the capture program as a child process and polls it on the worker thread until it ends or
 * the timeout passes. run() gets the path from programPath(), which prefers the provider shared by
 * all instances. Success is signalled only for a normal exit with code 0; a failed start, another
 * exit code or the timeout ends the thread silently.
 */
#include "YnScreenshotThread.h"

#include <mycpp/myThread.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
std::function<QString()>& provider()
{
    static std::function<QString()> p;
    return p;
}
}  // namespace

CYnScreenshotThread::CYnScreenshotThread(QObject* parent)
    : QThread(parent)
{
}

void CYnScreenshotThread::setProgramPathProvider(std::function<QString()> p)
{
    provider() = std::move(p);
}

QString CYnScreenshotThread::programPath()
{
    if (provider())
        return provider()();
    // The executable's link is resolved and its last path section dropped: /opt/app/client gives
    // /opt/app/screenshot.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2) +
           QStringLiteral("/screenshot");
}

void CYnScreenshotThread::run()
{
    mycpp::myThread::installSignalStack();
    const QString path = programPath();
    if (path.isEmpty())
        return;
    const QByteArray program = QFile::encodeName(path);
    char* const argv[] = {const_cast<char*>(program.constData()), nullptr};
    pid_t pid = 0;
    // No shell and no arguments: the program is started by its full path.
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) != 0)
        return;

    const int stepMs = 10;
    // With the default timeout of 60000 this polls up to 6001 times, the first time before any
    // sleep.
    for (int waited = 0; waited <= m_timeoutMs; waited += stepMs) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                emit signalScreenShotSuccess();
            return;
        }
        if (r < 0)
            return;
        QThread::msleep(stepMs);
    }
    // Still open: leave it running, but reap it whenever it ends.
    std::thread([pid] {
        mycpp::myThread::installSignalStack();
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}
