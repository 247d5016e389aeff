#include "YnProgramStart.h"

#include <mycpp/myThread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::mutex g_lock;
YnProgramFolderFunction g_folder;

QString defaultProgramFolder()
{
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QString target = exe.symLinkTarget();
    return target.isEmpty() ? QString() : QFileInfo(target).absolutePath();
}

}  // namespace

void ynSetProgramFolderFunction(const YnProgramFolderFunction& function)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_folder = function;
}

QString ynProgramFolder()
{
    YnProgramFolderFunction f;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        f = g_folder;
    }
    QString folder = f ? f() : defaultProgramFolder();
    while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
    return folder;
}

QString ynClientProgramPath()
{
    return ynProgramFolder() + QStringLiteral("/liveclass");
}

QString ynLauncherProgramPath()
{
    // The launcher lies one folder up, beside the version folders.
    const QString folder = ynProgramFolder();
    const int slash = folder.lastIndexOf('/');
    return (slash > 0 ? folder.left(slash) : QString()) + QStringLiteral("/launcher");
}

bool ynIsStartableProgram(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::access(native.constData(), X_OK) == 0;
}

bool ynStartProgram(const QString& path, const QStringList& arguments, QString* error)
{
    if (!ynIsStartableProgram(path)) {
        if (error) *error = QStringLiteral("not an executable program: ") + path;
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    std::vector<QByteArray> args;
    args.push_back(native);
    for (const QString& a : arguments) args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // Only the standard streams go across; the new process gets its own
    // session and the default signal handling and mask.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    const int rc = posix_spawn(&pid, native.constData(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(rc));
        return false;
    }
    // Not waited for, but reaped when it ends so that it leaves no zombie.
    std::thread([pid] {
        mycpp::myThread::installSignalStack();
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
