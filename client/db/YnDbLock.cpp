#include "YnDbLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

typedef std::chrono::steady_clock Clock;

// The quit's limit on every wait, in the steady clock's nanoseconds; 0 while
// there is none. A plain atomic: it is set from any thread and read by every
// wait while it waits.
std::atomic<long long> g_waitLimit{0};

// A wait that begins once the limit has passed still gets this long: a
// quit's last writes are not given up for another process's short step.
constexpr auto kLateWait = std::chrono::milliseconds(250);

}  // namespace

void CYnDbLock::limitWaits(std::chrono::milliseconds bound)
{
    const long long until =
        std::chrono::duration_cast<std::chrono::nanoseconds>((Clock::now() + bound).time_since_epoch())
            .count();
    long long current = g_waitLimit.load();
    while ((current == 0 || until < current) && !g_waitLimit.compare_exchange_weak(current, until)) {
    }
}

Clock::time_point CYnDbLock::waitEnd(Clock::time_point start, Clock::time_point deadline)
{
    const long long limit = g_waitLimit.load();
    if (limit == 0) {
        return deadline;
    }
    const Clock::time_point until(std::chrono::nanoseconds{limit});
    // Late waits end with the quit's last waits: a quit that reads or
    // writes many times after the limit does not wait a quarter of a
    // second each time.
    return std::min(deadline, std::max(until, std::min(start + kLateWait, until + kLastWaits)));
}

void CYnDbLock::liftWaitLimit()
{
    g_waitLimit = 0;
}

bool CYnDbLock::waitsLimited()
{
    return g_waitLimit.load() != 0;
}

CYnDbLock::~CYnDbLock()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void CYnDbLock::setFile(const std::string& path)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (path == m_path) {
        return;
    }
    m_path = path;
    // The descriptor belongs to the holder while the lock is held; a file
    // that is not held by anybody is closed now, else at the release.
    if (m_fd >= 0 && m_depth == 0 && !m_fileHeld) {
        ::close(m_fd);
        m_fd = -1;
    } else if (m_fd >= 0) {
        m_reopen = true;
    }
}

std::string CYnDbLock::file() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_path;
}

bool CYnDbLock::lock(std::chrono::milliseconds timeout, bool priority, int* fileError)
{
    if (fileError) {
        *fileError = 0;
    }
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + timeout;
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(m_mutex);
    if (m_depth > 0 && m_owner == self) {
        ++m_depth;
        return true;
    }
    const bool mine = priority && m_priority == std::thread::id();
    if (mine) {
        m_priority = self;
    }
    // Another thread of this process may hold it while it waits for the
    // file: this wait keeps the quit's limit as well.
    const bool got = waitFor(m_cond, guard, timeout, [this, self] {
        return m_depth == 0 && (m_priority == std::thread::id() || m_priority == self);
    });
    if (mine) {
        m_priority = std::thread::id();
        m_cond.notify_all();
    }
    if (!got) {
        return false;
    }
    ++m_grants;
    m_cond.notify_all();  // a worker that yields waits for this grant
    // Owned in-process from here; the file lock is taken without m_mutex so
    // that other threads are not blocked on it while another process holds
    // the file.
    m_owner = self;
    m_depth = 1;
    if (m_fileHeld) {
        return true;
    }
    guard.unlock();
    int error = 0;
    const bool ok = lockFile(start, deadline, &error);
    guard.lock();
    if (!ok) {
        m_depth = 0;
        m_owner = std::thread::id();
        m_cond.notify_all();
        if (fileError) {
            *fileError = error;
        }
        return false;
    }
    m_fileHeld = true;
    return true;
}

void CYnDbLock::unlock()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_depth == 0 || m_owner != std::this_thread::get_id()) {
        return;
    }
    if (--m_depth > 0) {
        return;
    }
    m_owner = std::thread::id();
    if (m_fileHeld && !m_keepFile) {
        unlockFile();
        m_fileHeld = false;
        if (m_reopen && m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
            m_reopen = false;
        }
    }
    m_cond.notify_all();
}

void CYnDbLock::yieldTo(const std::atomic<int>& readers, std::chrono::milliseconds maxWait)
{
    if (readers.load() == 0) {
        return;
    }
    int depth = 0;
    unsigned long long before = 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_depth == 0 || m_owner != std::this_thread::get_id()) {
            return;
        }
        before = m_grants;
        depth = m_depth;
        m_depth = 0;
        m_owner = std::thread::id();
        m_keepFile = true;
        m_cond.notify_all();
    }
    // The readers of this process that wait get a turn (one at least), the
    // file staying locked; then the worker goes on.
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(m_mutex);
    // A reader that gives up lowers the count without a word: the wait is
    // bounded all the same.
    m_cond.wait_until(guard, std::chrono::steady_clock::now() + maxWait,
                      [&] { return readers.load() == 0 || m_grants != before; });
    const bool mine = m_priority == std::thread::id();
    if (mine) {
        m_priority = self;
    }
    m_cond.wait(guard, [this, self] {
        return m_depth == 0 && (m_priority == std::thread::id() || m_priority == self);
    });
    if (mine) {
        m_priority = std::thread::id();
        m_cond.notify_all();
    }
    m_owner = self;
    m_depth = depth;
    m_keepFile = false;
}

unsigned long long CYnDbLock::grants() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_grants;
}

bool CYnDbLock::lockFile(std::chrono::steady_clock::time_point start,
                         std::chrono::steady_clock::time_point deadline, int* error)
{
    *error = 0;
    std::string path;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        path = m_path;
    }
    if (path.empty()) {
        return true;  // no file yet: the process is alone with its databases
    }
    if (m_fd < 0) {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            *error = errno != 0 ? errno : EIO;
            return false;
        }
    }
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            *error = errno;
            return false;
        }
        if (Clock::now() >= waitEnd(start, deadline)) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void CYnDbLock::unlockFile()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
    }
}
