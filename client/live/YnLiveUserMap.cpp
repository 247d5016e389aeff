/*
 * Answers yes-or-no questions about the room's users from the control flags kept with each map
 * entry. The tests by user id share one path: take the live lock, find the control record, read
 * one flag. The tests without an id look up the signed-in user in the same map.
 */
#include "YnLiveUserMap.h"

#include "YnCurrentUser.h"

int CYnLiveUserMapImpl::myUserId()
{
    return CYnCurrentUser::instance().userId();
}

void CYnLiveUserMapImpl::clear()
{
    // The qualified name reaches the map's own clear; the plain name would call this function
    // again.
    CYnMap<int, SharedYnUserLivePtr>::clear();
    mycpp::myAutoLock guard(m_lock);
    myLiveControl = false;
    roomLiveControl = false;
    myHandsUpControl = false;
    roomHandsUpControl = false;
}

// An entry with a null user counts as absent. The caller does not own the pointer and uses it only
// while holding the lock.
_YnUserControl* CYnLiveUserMapImpl::controlOf(int userId)
{
    auto it = m_map.find(userId);
    if (it == m_map.end() || !it->second) return nullptr;
    return it->second->userControl.get();
}

// field runs under the lock and only when a record exists, so the lambdas need no null check.
template <class F>
bool CYnLiveUserMapImpl::testFlag(int userId, F field)
{
    mycpp::myAutoLock guard(m_lock);
    const _YnUserControl* control = controlOf(userId);
    return control && field(*control) != 0;
}

bool CYnLiveUserMapImpl::isHandsUp(int userId)
{
    return testFlag(userId, [](const _YnUserControl& c) { return c.handsUp; });
}

bool CYnLiveUserMapImpl::isSpeaking(int userId)
{
    return testFlag(userId, [](const _YnUserControl& c) { return c.speaking; });
}

bool CYnLiveUserMapImpl::isForbid(int userId)
{
    return testFlag(userId, [](const _YnUserControl& c) { return c.forbid; });
}

bool CYnLiveUserMapImpl::isLiveControl(int userId)
{
    return testFlag(userId, [](const _YnUserControl& c) { return c.liveControl; });
}

bool CYnLiveUserMapImpl::isHandsUpControl(int userId)
{
    return testFlag(userId, [](const _YnUserControl& c) { return c.handsUpControl; });
}

bool CYnLiveUserMapImpl::hasAudioStream(int userId)
{
    return testFlag(userId, [](const _YnUserControl& c) { return c.audioStream; });
}

bool CYnLiveUserMapImpl::hasCameraStream(int userId)
{
    return testFlag(userId, [](const _YnUserControl& c) { return c.cameraStream; });
}

bool CYnLiveUserMapImpl::hasScreenStream(int userId)
{
    return testFlag(userId, [](const _YnUserControl& c) { return c.screenStream; });
}

// Reads the signed-in user's map entry, not the atomic own flags, so it is false until that user
// is in the map.
bool CYnLiveUserMapImpl::isHandsUp()
{
    return isHandsUp(myUserId());
}

bool CYnLiveUserMapImpl::isSpeaking()
{
    return isSpeaking(myUserId());
}

bool CYnLiveUserMapImpl::isForbid()
{
    return isForbid(myUserId());
}

// Changes the given user object whether or not it is in the map; without a control record nothing
// happens.
void CYnLiveUserMapImpl::setUserFlag(const SharedYnUserLivePtr& user, int index, bool value)
{
    if (!user || !user->userControl) return;
    _YnUserControl& c = *user->userControl;
    const std::uint8_t v = value ? 1 : 0;
    switch (index) {
        case _YnUserControl::eLiveControl:
            c.liveControl = v;
            break;
        case _YnUserControl::eHandsUpControl:
            c.handsUpControl = v;
            break;
        case _YnUserControl::eSpeaking:
            c.speaking = v;
            break;
        case _YnUserControl::eHandsUp:
            c.handsUp = v;
            break;
        case _YnUserControl::eForbid:
            c.forbid = v;
            break;
        case _YnUserControl::eAudio:
            c.audioStream = v;
            break;
        case _YnUserControl::eCamera:
            c.cameraStream = v;
            break;
        case _YnUserControl::eScreen:
            c.screenStream = v;
            break;
        // An unknown index changes nothing.
        default:
            break;
    }
}
