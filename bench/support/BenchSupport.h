#pragma once
// What the benchmark programs share: clocks and CPU time, another process's
// resident memory and threads, medians and percentiles, running the program
// again with HOME in a temporary folder, and starting a helper server that
// prints "listening <port>".
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QProcess;
class QString;
class QStringList;

namespace lcbench {

// CLOCK_MONOTONIC in nanoseconds (libuv's clock on Linux, so node's
// process.hrtime reads the same).
uint64_t monotonicNs();
// CPU seconds (user + system) of this process, all threads.
double ownCpuSeconds();
// CPU seconds (user + system) of the calling thread.
double threadCpuSeconds();
// CPU seconds (user + system) of another process so far; 0 when it is gone.
double cpuSecondsOf(pid_t pid);
// The CPU time of each thread of a process, in nanoseconds, by thread id
// (from the scheduler's statistics: no clock-tick steps).
std::map<long, uint64_t> threadCpuNs(pid_t pid);
// The CPU seconds a process's threads used between two readings: a thread
// that started in between counts whole; one that ended took its time with it.
double cpuSecondsBetween(const std::map<long, uint64_t>& before, const std::map<long, uint64_t>& after);
// Resident memory in MiB of a process (0: this one).
double residentMiB(pid_t pid = 0);
// Threads of a process (0: this one).
int threadsOf(pid_t pid = 0);
// The CPUs this process may run on, in order (empty when unknown).
std::vector<int> allowedCpus();
// Keeps one thread (a process id: its main thread) on the turn-th of those
// CPUs, counting round; false when it could not.
bool placeOnCpu(pid_t tid, size_t turn);
// This process's threads whose name is one of `names`, by thread id.
std::vector<pid_t> threadsNamed(const std::vector<std::string>& names);

// The median of a few figures; 0 when there are none.
double median(std::vector<double> values);
// The q-th quantile (0..1) by the nearest rank below; 0 when there are none.
template <class T>
double percentile(std::vector<T> values, double q)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return double(values[std::min(values.size() - 1, size_t(double(values.size()) * q))]);
}

// Runs this program again as a child with HOME in a fresh temporary folder
// (removed afterwards) and the environment variable `marker` set. Returns
// -1 in the child, which goes on; in the parent, the child's exit code.
int rerunInTemporaryHome(char** argv, const char* marker);

// Starts a helper program that prints "listening <port>" first; its port,
// or 0 when it did not start.
int startListeningHelper(QProcess& process, const QString& program, const QStringList& args);

// Spins the Qt event loop (2 ms naps) until `done` or `ms` passed.
bool pumpUntil(const std::function<bool()>& done, int ms = 10000);

// Asks once through `request` (false: not asked) and waits, at most 5 s, for
// its completion on another thread; true when it completed with 0.
bool answered(const std::function<bool(std::function<void(int)>)>& request);

}  // namespace lcbench
