#pragma once
// The members of a room across the programs of this machine. The vendor's
// cloud tells every member of a room who else is in it and what they send;
// the stand-in has no cloud, so the programs that run against one class
// service (the same LC_SERVICE_PORT) meet in a folder of their own: each
// member in a room keeps one small entry there (its media and its screen
// size) and reads the others'. Their pictures are then drawn here, as for
// any remote member. Without LC_SERVICE_PORT there is no shared folder and a
// program sees only the members its tests script.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qav {

struct SharedMember
{
    std::string id;
    bool audio = false;
    bool camera = false;
    bool screen = false;
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    long pid = 0;  // of the program that wrote the entry, as read
};

namespace sharedroom {

// The folder of the shared rooms for this program's class service, created
// private to the user; "" when there is none or it is not safe to use.
std::string folder();
// Whether an identifier can name an entry (decimal digits, letters, '_' and
// '-', at most 64).
bool usableId(const std::string& id);
// Writes this program's entry for the member (replacing the last one).
void publish(const std::string& folder, uint32_t room, const SharedMember& me);
// Takes the member's entry out of the room.
void withdraw(const std::string& folder, uint32_t room, const std::string& id);
// The other members of the room whose programs still run.
std::vector<SharedMember> others(const std::string& folder, uint32_t room, const std::string& self);
// Tests: whether a program an entry names counts as running whatever it
// does, as an ended one may when its pid is taken again (see av_test.h).
void setEndedProgramsSeemRunning(bool on);

// Tells whether the other members of a room may have changed since they were
// last read, so that the folder is read only when it has to be: a change in
// the room's folder (inotify) or the end of a program whose entry was read
// (a pidfd each). With no watch on the folder it always says yes. Armed after
// a read, it calls back once on its own thread when one of them changes, so
// that a member who stays still costs no wake-up at all. A program seen to
// end is a change whatever the room's entries say: the room is read again
// and the program is not waited for again. The questions come from one
// thread.
class Watch
{
public:
    Watch();
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // True when the room or the stay in it (another one than last asked, or
    // the first time), its folder or a remembered program changed, or when
    // it cannot tell.
    bool changed(const std::string& folder, uint32_t room, uint64_t stay);
    // The members just read: their programs are watched until the next read.
    void remember(const std::vector<SharedMember>& members);
    // The stay ended: its watch is closed (a later stay's is kept).
    void end(uint64_t stay);
    // Calls wake once, from the watch's thread, at the first change after
    // now (at once when one came since the folder was last asked about).
    // False when it cannot watch (no folder watched, a program it cannot
    // follow): the caller then asks again after a while.
    bool arm(std::function<void()> wake);

private:
    void stop();
    // Takes the watch's thread off the folder and the programs (it waits
    // for the thread to leave them), so that they can be changed or closed.
    void disarm();
    void run();

    // Used by the asking thread only.
    int m_fd = -1;
    std::string m_folder;
    uint32_t m_room = 0;
    uint64_t m_stay = 0;
    std::vector<long> m_pids;
    std::vector<int> m_pidFds;  // one for each of m_pids, -1 when it could not be had

    // Shared with the watch's thread.
    std::mutex m_lock;
    std::condition_variable m_left;
    std::function<void()> m_wake;  // set while armed
    bool m_watching = false;       // the thread waits on the folder and the programs
    bool m_quit = false;
    int m_poke = -1;  // eventfd: wakes the thread to look at the state again
    std::thread m_thread;
};

}  // namespace sharedroom
}  // namespace qav
