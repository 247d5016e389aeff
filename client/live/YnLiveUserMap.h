#pragma once
// The open room's user map: every user the chat reported online and every
// user the audio/video room reported with a stream, by user id, each with its
// control flags, plus four flags about the room and the signed-in user.
//
// The map's lock is the live lock: the live manager guards its room objects
// and the open course with it, the handles hold it around every call that
// reaches the room's chat or media, and the chat reads the map under it. It
// is re-entrant. The own flags are also atomics, so the handles' tests read
// them without the lock.
//
// The fourteen operations are the live manager's (it knows the room's media
// and chat objects and the SDK); this class holds the map, the flags and the
// read-only tests.
#include <atomic>
#include <memory>
#include <vector>

#include "YnLiveRecords.h"
#include "YnMap.h"
#include "YnPeerRecords.h"

class CYnLiveUserMapImpl : public CYnMap<int, SharedYnUserLivePtr>
{
public:
    CYnLiveUserMapImpl() = default;
    ~CYnLiveUserMapImpl() override = default;

    virtual void setSpeaking(int userId, bool on) = 0;
    virtual void setForbid(int userId, bool on) = 0;
    virtual void setHandsUp(int userId, bool on) = 0;
    virtual void setMyLiveControl(bool on) = 0;
    virtual void setRoomLiveControl(bool on) = 0;
    virtual void setLiveControl(int userId, bool on) = 0;
    virtual void setHandsUpControl(int userId, bool on) = 0;
    virtual void setMyHandsUpControl(bool on) = 0;
    virtual void setAudioStream(int userId, bool on) = 0;
    virtual void setCameraStream(int userId, bool on) = 0;
    virtual void setScreenStream(int userId, bool on) = 0;
    virtual void addUsers(const std::vector<SharedYnUserLivePtr>& users) = 0;
    virtual void removeUsers(const std::vector<int>& userIds) = 0;
    virtual bool updateUser(const SharedYnUserLivePtr& user) = 0;

    // Empties the map, then sets the four own flags to 0.
    void clear();

    // false when the user is absent or has no control record.
    bool isHandsUp(int userId);
    bool isSpeaking(int userId);
    bool isForbid(int userId);
    bool isLiveControl(int userId);
    bool isHandsUpControl(int userId);
    bool hasAudioStream(int userId);
    bool hasCameraStream(int userId);
    bool hasScreenStream(int userId);
    // The same for the signed-in user.
    bool isHandsUp();
    bool isSpeaking();
    bool isForbid();

    // Index 0 live control, 1 hand-up control, 2 speaking, 3 hand raised,
    // 4 forbidden, 5 audio, 6 camera, 7 screen. Call under the live lock.
    static void setUserFlag(const SharedYnUserLivePtr& user, int index, bool value);

    mycpp::myLock& liveLock() { return m_lock; }

    // The own flags; written under the live lock.
    std::atomic<bool> myLiveControl{false};
    std::atomic<bool> roomLiveControl{false};
    std::atomic<bool> myHandsUpControl{false};
    std::atomic<bool> roomHandsUpControl{false};

protected:
    // The user's control record, or null (caller holds the live lock).
    _YnUserControl* controlOf(int userId);
    static int myUserId();

private:
    template <class F>
    bool testFlag(int userId, F field);
};
