#pragma once
// The members of a room across the programs of this machine. The vendor's
// cloud tells every member of a room who else is in it and what they send;
// the stand-in has no cloud, so the programs that run against one class
// service (the same LC_SERVICE_PORT) meet in a folder of their own: each
// member in a room keeps one small entry there (its media and its screen
// size) and reads the others'. Their pictures are then drawn here, as for
// any remote member. Without LC_SERVICE_PORT there is no shared folder and a
// program sees only the members its tests script.
#include <cstdint>
#include <string>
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

// Tells whether the other members of a room may have changed since they were
// last read, so that a reader asking often reads the folder only when it
// has to: a change in the room's folder (inotify) or the end of a program
// whose entry was read. With no watch on the folder it always says yes.
// Used from one thread.
class Watch
{
public:
    Watch() = default;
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

private:
    void stop();

    int m_fd = -1;
    std::string m_folder;
    uint32_t m_room = 0;
    uint64_t m_stay = 0;
    std::vector<long> m_pids;
};

}  // namespace sharedroom
}  // namespace qav
