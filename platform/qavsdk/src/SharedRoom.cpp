#include "SharedRoom.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

bool alive(long pid)
{
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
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

Watch::~Watch()
{
    stop();
}

void Watch::stop()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_folder.clear();
    m_room = 0;
    m_stay = 0;
    m_pids.clear();
}

void Watch::end(uint64_t stay)
{
    if (stay == m_stay) stop();
}

bool Watch::changed(const std::string& folder, uint32_t room, uint64_t stay)
{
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
    for (long pid : m_pids)
        if (!alive(pid)) return true;
    return false;
}

void Watch::remember(const std::vector<SharedMember>& members)
{
    m_pids.clear();
    for (const auto& m : members) m_pids.push_back(m.pid);
}

}  // namespace sharedroom
}  // namespace qav
