/*
 * Takes the benchmarks' measurements and runs their helper work: clocks, CPU time, memory and
 * threads read from /proc, pinning threads to cores, starting helper processes and waiting for
 * answers. CPU counters are running totals, so a caller reads them before and after an interval
 * and takes the difference. The /proc readers give zero or an empty result when the process or
 * thread can't be read, rather than an error. No state is kept between calls, apart from the
 * environment that the rerun in a temporary home changes.
 */
#include "BenchSupport.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

namespace lcbench {

uint64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ULL + uint64_t(ts.tv_nsec);
}

double ownCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double cpuSecondsOf(pid_t pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold blanks: utime and
    // stime are the 12th and 13th of them.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // The list begins after the closing bracket of the name, so the 12th and 13th fields sit at
    // indexes 11 and 12.
    if (fields.size() < 13) return 0;
    // User plus system time: at 100 ticks a second, 150 and 50 ticks give 2.0 s.
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

std::map<long, uint64_t> threadCpuNs(pid_t pid)
{
    std::map<long, uint64_t> cpu;
    const QString tasks = QString("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + "/" + tid + "/schedstat");
        if (!stat.open(QIODevice::ReadOnly)) continue;  // ended meanwhile
        bool ok = false;
        // The first number of schedstat is the thread's time on a CPU in nanoseconds, much finer
        // than the clock ticks of stat.
        const uint64_t ns = stat.readAll().split(' ').value(0).toULongLong(&ok);
        if (ok) cpu[tid.toLong()] = ns;
    }
    return cpu;
}

// A thread found only in `after` counts from zero, and one that ended in between is left out. With
// {1: 5 ms} before and {1: 8 ms, 2: 1 ms} after, the result is 0.004 s.
double cpuSecondsBetween(const std::map<long, uint64_t>& before, const std::map<long, uint64_t>& after)
{
    uint64_t ns = 0;
    for (const auto& t : after) {
        const auto was = before.find(t.first);
        const uint64_t from = was == before.end() ? 0 : was->second;
        // The counts are unsigned: a smaller later value, as when a thread id is reused, would
        // wrap to a huge number.
        if (t.second >= from) ns += t.second - from;
    }
    return double(ns) / 1e9;
}

namespace {

QByteArray statusField(pid_t pid, const char* name)
{
    QFile status(pid ? QString("/proc/%1/status").arg(pid) : QString("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return QByteArray();
    // The colon keeps a name from matching a longer field that starts with it.
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed();
    return QByteArray();
}

}  // namespace

double residentMiB(pid_t pid)
{
    // Read without allocating, so that measuring does not change what it reads.
    char path[64];
    // A pid of 0 means this process; its path has no placeholder, so the extra argument is
    // ignored.
    std::snprintf(path, sizeof(path), pid ? "/proc/%d/statm" : "/proc/self/statm", int(pid));
    long pages = 0, resident = 0;
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    // statm counts pages: 25600 resident pages of 4096 bytes are 100 MiB.
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::vector<int> allowedCpus()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
    return cpus;
}

bool placeOnCpu(pid_t tid, size_t turn)
{
    const std::vector<int> cpus = allowedCpus();
    // The kernel takes thread id 0 as the calling thread, so it is refused here.
    if (cpus.empty() || tid <= 0) return false;
    cpu_set_t one;
    CPU_ZERO(&one);
    // Turns wrap around the allowed CPUs: with {2, 3, 6}, turn 4 picks index 1, CPU 3.
    CPU_SET(cpus[turn % cpus.size()], &one);
    return sched_setaffinity(tid, sizeof(one), &one) == 0;
}

std::vector<pid_t> threadsNamed(const std::vector<std::string>& names)
{
    std::vector<pid_t> found;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& entry : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const int tid = entry.toInt();
        if (tid <= 0) continue;
        QFile comm(tasks.filePath(entry) + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly)) continue;
        // The kernel keeps only 15 characters of a thread's name, so a longer one in `names` never
        // matches.
        const std::string name = comm.readAll().trimmed().toStdString();
        if (std::find(names.begin(), names.end(), name) != names.end()) found.push_back(tid);
    }
    // The directory lists ids as text, "10" before "9"; this puts them in numeric order.
    std::sort(found.begin(), found.end());
    return found;
}

int threadsOf(pid_t pid)
{
    return statusField(pid, "Threads").toInt();
}

double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // For an even count this is the upper of the two middle values: {1, 2, 3, 4} gives 3.
    return values[values.size() / 2];
}

int rerunInTemporaryHome(char** argv, const char* marker)
{
    // The marker is inherited by the rerun program, where -1 tells the caller to carry on; in the
    // first process the result is the exit code to end with.
    if (std::getenv(marker)) return -1;
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv(marker, "1", 1);
    const pid_t pid = fork();
    if (pid == 0) {
        execv("/proc/self/exe", argv);
        _exit(127);
    }
    int status = 0;
    // The wait also keeps `home` alive, since its directory is removed when this function returns.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int startListeningHelper(QProcess& process, const QString& program, const QStringList& args)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, args);
    if (!process.waitForStarted(10000)) return 0;
    // The line may arrive in pieces, and each wait for more has its own 10 s limit.
    while (!process.canReadLine())
        if (!process.waitForReadyRead(10000)) return 0;
    const QByteArray line = process.readLine().trimmed();
    // "listening 40123" gives 40123; 0 means failure, also when the rest is not a number.
    return line.startsWith("listening ") ? line.mid(10).toInt() : 0;
}

bool pumpUntil(const std::function<bool()>& done, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the time, so one that already holds succeeds even with `ms`
    // at 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool answered(const std::function<bool(std::function<void(int)>)>& request)
{
    // Shared with the callback, so an answer that comes after the timeout still finds its mutex
    // and result alive.
    auto state = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    auto result = std::make_shared<int>(-1);
    const bool asked = request([state, result](int r) {
        std::lock_guard<std::mutex> guard(state->first);
        *result = r;
        state->second.notify_all();
    });
    if (!asked) return false;
    // Locked only after the request returns, so a callback made within the request itself does not
    // deadlock.
    std::unique_lock<std::mutex> guard(state->first);
    // -1 stands for no answer yet; the predicate also catches an answer that came before the wait
    // began.
    state->second.wait_for(guard, std::chrono::seconds(5), [&] { return *result != -1; });
    return *result == 0;
}

}  // namespace lcbench
