#pragma once
// The records the live manager keeps about courses and room users: the course
// list of a reply, the change of one course group for the main window, and the
// control flags of a room user. The course (_YnLiveItem), the group
// (_YnLiveGroup) and the room user (_YnUserLive) are shared with the tables
// and the core and are defined there; the course's room tests are defined here
// because they read the room information.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "YnBase.h"
#include "YnDbPeers.h"
#include "YnLiveEventType.h"
#include "YnPeerRecords.h"

// One control flag of a room user, 0 or 1. The live manager changes it on the
// socket thread under the live lock; the windows read it on the UI thread
// without that lock (a member menu, the desks), so each flag is an atomic byte
// of its own. The flags are independent: relaxed order is enough, and the
// windows learn of a change from the event that follows it.
class YnControlFlag
{
public:
    YnControlFlag(std::uint8_t value = 0) : m_value(value) {}
    YnControlFlag(const YnControlFlag& other) : m_value(other.load()) {}
    YnControlFlag& operator=(const YnControlFlag& other)
    {
        store(other.load());
        return *this;
    }
    YnControlFlag& operator=(int value)
    {
        store(value ? 1 : 0);
        return *this;
    }
    operator std::uint8_t() const { return load(); }

private:
    std::uint8_t load() const { return m_value.load(std::memory_order_relaxed); }
    void store(std::uint8_t value) { m_value.store(value, std::memory_order_relaxed); }

    std::atomic<std::uint8_t> m_value;
};

// The eight control flags of a room user.
struct _YnUserControl
{
    // Indexes of setUserFlag.
    enum Flag {
        eLiveControl = 0,
        eHandsUpControl = 1,
        eSpeaking = 2,
        eHandsUp = 3,
        eForbid = 4,
        eAudio = 5,
        eCamera = 6,
        eScreen = 7,
    };

    YnControlFlag handsUp;
    YnControlFlag speaking;
    YnControlFlag forbid;
    YnControlFlag liveControl;
    YnControlFlag handsUpControl;
    YnControlFlag audioStream;
    YnControlFlag cameraStream;
    YnControlFlag screenStream;
};

typedef std::shared_ptr<_YnUserControl> SharedYnUserControlPtr;

// The courses of one list reply, in reply order.
struct _YnLiveItemArray : public _YnBase
{
    std::vector<SharedYnLiveItemPtr> items;
};

typedef std::shared_ptr<_YnLiveItemArray> SharedYnLiveItemArrayPtr;

// One course group's change, carried to the UI thread (type
// eLiveEventCourseList): the first reply after the sign-in, an emptied group,
// or the courses removed, added and updated by a refresh; or a list that
// could not be loaded (failed), and the first reply after such a failure
// (recovered).
struct _YnItemNotify : public _YnBase
{
    _YnItemNotify() { type = eLiveEventCourseList; }

    bool first = false;
    bool cleared = false;
    bool failed = false;
    bool recovered = false;
    int groupId = 0;
    std::vector<SharedYnLiveItemPtr> removed;
    std::vector<SharedYnLiveItemPtr> added;
    std::vector<SharedYnLiveItemPtr> updated;
};

typedef std::shared_ptr<_YnItemNotify> SharedYnItemNotifyPtr;

// A course whose live id is -1: the row an empty group shows.
SharedYnLiveItemPtr makePlaceholderItem(int groupId);

// The colour (ARGB) of a VIP place: 1, 2, 3, 4 to 10, 11 to 20, any other.
std::uint32_t vipColourOfPlace(int place);
