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

}  // namespace sharedroom
}  // namespace qav
