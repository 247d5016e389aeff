#include "SharedRoom.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace qav {
namespace sharedroom {

namespace {

// Enough for any real class; a folder with more is not read further.
const int kMaxEntries = 256;
const size_t kMaxEntrySize = 128;

// A folder that is ours alone: made if missing, refused when it is a link,
// somebody else's or open to others.
bool privateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

std::string roomFolder(const std::string& folder, uint32_t room)
{
    return folder + "/" + std::to_string(room);
}

// Tests only (setEndedProgramsSeemRunning).
std::atomic<bool> g_endedSeemRunning{false};

// Whether the program still runs: it exists and has not ended (one that
// ended stays a zombie until its parent reaps it).
bool alive(long pid)
{
    if (pid <= 0) return false;
    if (g_endedSeemRunning.load()) return true;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // not shown to us: the signal's answer stands
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return true;
    text[n] = 0;
    // "pid (name) state ...": the name may hold anything, the state follows
    // its last parenthesis.
    const char* close = std::strrchr(text, ')');
    if (!close || close[1] != ' ') return true;
    return close[2] != 'Z' && close[2] != 'X' && close[2] != 'x';
}

// A descriptor that becomes readable when the program ends; -1 when the
// system cannot give one.
int pidFd(long pid)
{
#ifdef SYS_pidfd_open
    if (pid <= 0) return -1;
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
    (void)pid;
    return -1;
#endif
}

// Whether the program a pidfd stands for has ended (readable from then on).
bool hasEnded(int pidfd)
{
    pollfd p{pidfd, POLLIN, 0};
    int n = ::poll(&p, 1, 0);
    while (n < 0 && errno == EINTR) n = ::poll(&p, 1, 0);
    return n > 0 && (p.revents & POLLIN);
}

bool readEntry(const std::string& path, long* pid, SharedMember* m)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    char text[kMaxEntrySize + 1];
    const ssize_t n = ::read(fd, text, kMaxEntrySize);
    ::close(fd);
    if (n <= 0) return false;
    text[n] = 0;
    int audio = 0, camera = 0, screen = 0;
    unsigned width = 0, height = 0;
    if (std::sscanf(text, "%ld %d %d %d %u %u", pid, &audio, &camera, &screen, &width, &height) != 6)
        return false;
    m->audio = audio != 0;
    m->camera = camera != 0;
    m->screen = screen != 0;
    // A screen is drawn at most at the size the player takes.
    m->screenWidth = width <= 8192 ? width : 0;
    m->screenHeight = height <= 8192 ? height : 0;
    return true;
}

}  // namespace

bool usableId(const std::string& id)
{
    if (id.empty() || id.size() > 64) return false;
    for (char c : id) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string folder()
{
    const char* port = std::getenv("LC_SERVICE_PORT");
    if (!port || !*port || std::strlen(port) > 5 || std::strspn(port, "0123456789") != std::strlen(port))
        return std::string();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string base = runtime && runtime[0] == '/' ? runtime : "/tmp";
    const std::string mine = base + "/qavsdk-rooms-" + std::to_string(::getuid());
    if (!privateFolder(mine)) return std::string();
    const std::string path = mine + "/" + port;
    if (!privateFolder(path)) return std::string();
    return path;
}

void publish(const std::string& folder, uint32_t room, const SharedMember& me)
{
    if (folder.empty() || !usableId(me.id)) return;
    const std::string dir = roomFolder(folder, room);
    if (!privateFolder(dir)) return;
    char text[kMaxEntrySize];
    const int n = std::snprintf(text, sizeof text, "%ld %d %d %d %u %u\n", static_cast<long>(::getpid()),
                                me.audio ? 1 : 0, me.camera ? 1 : 0, me.screen ? 1 : 0, me.screenWidth,
                                me.screenHeight);
    // Written beside and renamed over: a reader never sees half an entry.
    const std::string path = dir + "/" + me.id;
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool written = ::write(fd, text, static_cast<size_t>(n)) == n;
    ::close(fd);
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) ::unlink(temp.c_str());
}

void withdraw(const std::string& folder, uint32_t room, const std::string& id)
{
    if (folder.empty() || !usableId(id)) return;
    const std::string path = roomFolder(folder, room) + "/" + id;
    // Only this program's own entry: the same user may have entered from
    // another program since.
    long pid = 0;
    SharedMember m;
    if (readEntry(path, &pid, &m) && pid == static_cast<long>(::getpid())) ::unlink(path.c_str());
}

std::vector<SharedMember> others(const std::string& folder, uint32_t room, const std::string& self)
{
    std::vector<SharedMember> found;
    if (folder.empty()) return found;
    const std::string dir = roomFolder(folder, room);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return found;
    int seen = 0;
    while (struct dirent* e = ::readdir(d)) {
        if (++seen > kMaxEntries) break;
        const std::string name = e->d_name;
        if (name == self || !usableId(name)) continue;  // also skips "." and half-written entries
        SharedMember m;
        long pid = 0;
        if (!readEntry(dir + "/" + name, &pid, &m)) continue;
        if (!alive(pid)) {
            // Left behind by a program that ended without leaving.
            ::unlink((dir + "/" + name).c_str());
            continue;
        }
        m.id = name;
        m.pid = pid;
        found.push_back(m);
    }
    ::closedir(d);
    return found;
}

void setEndedProgramsSeemRunning(bool on)
{
    g_endedSeemRunning = on;
}

Watch::Watch() = default;

Watch::~Watch()
{
    stop();
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_quit = true;
        }
        const uint64_t one = 1;
        (void)!::write(m_poke, &one, sizeof one);
        m_thread.join();
    }
    if (m_poke >= 0) ::close(m_poke);
}

void Watch::disarm()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_wake = nullptr;
    if (!m_watching) return;
    const uint64_t one = 1;
    (void)!::write(m_poke, &one, sizeof one);
    m_left.wait(lock, [this] { return !m_watching; });
}

void Watch::stop()
{
    disarm();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_folder.clear();
    m_room = 0;
    m_stay = 0;
    m_pids.clear();
    for (int fd : m_pidFds)
        if (fd >= 0) ::close(fd);
    m_pidFds.clear();
}

void Watch::end(uint64_t stay)
{
    if (stay == m_stay) stop();
}

bool Watch::changed(const std::string& folder, uint32_t room, uint64_t stay)
{
    disarm();
    if (folder.empty()) return true;
    if (m_fd < 0 || folder != m_folder || room != m_room || stay != m_stay) {
        stop();
        const std::string dir = roomFolder(folder, room);
        if (!privateFolder(dir)) return true;
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0) return true;
        const uint32_t mask = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                              IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
        if (::inotify_add_watch(m_fd, dir.c_str(), mask) < 0) {
            stop();
            return true;
        }
        m_folder = folder;
        m_room = room;
        m_stay = stay;
        return true;  // read once from the watch's start on
    }
    bool any = false;
    alignas(struct inotify_event) char events[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, events, sizeof events);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            stop();  // watched again at the next question
            return true;
        }
        break;
    }
    if (any) return true;
    // A program seen to end is a change even when its pid, read again,
    // seems to run (taken by another program, or its /proc entry hidden):
    // left as it is, its readable pidfd would wake the watch at once after
    // every arming.
    for (int fd : m_pidFds)
        if (fd >= 0 && hasEnded(fd)) return true;
    for (long pid : m_pids)
        if (!alive(pid)) return true;
    return false;
}

void Watch::remember(const std::vector<SharedMember>& members)
{
    disarm();
    for (int fd : m_pidFds)
        if (fd >= 0) ::close(fd);
    m_pidFds.clear();
    m_pids.clear();
    for (const auto& m : members) {
        int fd = pidFd(m.pid);
        // Ended already, though the read kept its entry: not a program to
        // wait for (its pidfd is readable for good). Without a pidfd the
        // watch does not arm, and the room is asked about again after a
        // while.
        if (fd >= 0 && hasEnded(fd)) {
            ::close(fd);
            fd = -1;
        }
        m_pids.push_back(m.pid);
        m_pidFds.push_back(fd);
    }
}

bool Watch::arm(std::function<void()> wake)
{
    if (m_fd < 0) return false;
    for (int fd : m_pidFds)
        if (fd < 0) return false;
    if (m_poke < 0) {
        m_poke = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_poke < 0) return false;
    }
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_wake = std::move(wake);
    }
    const uint64_t one = 1;
    (void)!::write(m_poke, &one, sizeof one);
    return true;
}

void Watch::run()
{
    pthread_setname_np(pthread_self(), "qav-room-watch");
    std::unique_lock<std::mutex> lock(m_lock);
    std::vector<pollfd> fds;
    while (!m_quit) {
        // The folder and the programs are waited on only while armed: a
        // change stays readable until the asking thread reads the folder.
        fds.assign(1, pollfd{m_poke, POLLIN, 0});
        if (m_wake) {
            fds.push_back(pollfd{m_fd, POLLIN, 0});
            for (int fd : m_pidFds) fds.push_back(pollfd{fd, POLLIN, 0});
        }
        m_watching = fds.size() > 1;
        lock.unlock();
        int n = ::poll(fds.data(), fds.size(), -1);
        while (n < 0 && errno == EINTR) n = ::poll(fds.data(), fds.size(), -1);
        lock.lock();
        m_watching = false;
        m_left.notify_all();
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            (void)!::read(m_poke, &count, sizeof count);
        }
        bool fired = n < 0;  // a wait that fails is told as a change: the caller reads again
        for (size_t i = 1; i < fds.size(); ++i)
            if (fds[i].revents) fired = true;
        if (fired && m_wake) {
            std::function<void()> wake = std::move(m_wake);
            m_wake = nullptr;
            lock.unlock();
            wake();
            lock.lock();
        }
        if (n < 0) {
            // Not a thing a wait on valid descriptors does; not in a tight loop.
            lock.unlock();
            ::poll(nullptr, 0, 100);
            lock.lock();
        }
    }
}

}  // namespace sharedroom
}  // namespace qav
