/*
 * Turns the live window's calls into operations on the live service, the room's chat and media
 * objects, and the SDK. Three small templates take the live lock, fetch the chat or media object
 * and run a lambda on it, or fall back when there is none. The lambda finishes before the lock is
 * released, which is why it may capture arguments by reference. setDevice and setCamera take the
 * lock by hand because they need the service itself or both objects at once. Numeric codes are
 * mapped by switches, and an unknown code triggers no operation.
 */
#include "YnLiveHandle.h"

#include <chrono>

#include "YnCurrentUser.h"
#include "YnDbPeers.h"
#include "YnServices.h"

namespace {

// Runs f with the open room's chat under the live lock; `def` without a room.
template <class R, class F>
R withChat(R def, F f)
{
    // Declared before the guard, so the guard is destroyed first and the lock is released while
    // this handle on the service is still alive.
    auto live = ynLive();
    mycpp::myAutoLock guard(live->lock());
    IYnLiveChat* chat = live->chat();
    return chat ? f(*chat) : def;
}

// The one-argument form is for calls with no result: without a room the lambda is skipped and the
// caller is not told.
template <class F>
void withChat(F f)
{
    auto live = ynLive();
    mycpp::myAutoLock guard(live->lock());
    if (IYnLiveChat* chat = live->chat()) f(*chat);
}

// A false result has two meanings, no media object or an operation that failed, and callers cannot
// tell them apart.
template <class F>
bool withMedia(F f)
{
    auto live = ynLive();
    mycpp::myAutoLock guard(live->lock());
    IYnLiveMedia* media = live->media();
    return media ? f(*media) : false;
}

}  // namespace

// Only action 6 needs an open room, since it goes through the chat; action 5 goes to the service
// directly. Other codes are ignored.
void CYnLiveHandle::doAction(int action)
{
    if (action == 5)
        ynLive()->openHyperLink();
    else if (action == 6)
        withChat([](IYnLiveChat& chat) { chat.sendReview(); });
}

// Looks up the signed-in user's own id; true means the service reports her as forbidden, not that
// she may chat.
bool CYnLiveHandle::getChatValue()
{
    return ynLive()->isForbid(CYnCurrentUser::instance().userId());
}

bool CYnLiveHandle::getLiveMgrFlagFirst()
{
    return ynLive()->roomFlagFirst();
}

bool CYnLiveHandle::getLiveMgrFlagSecond()
{
    return ynLive()->roomFlagSecond();
}

bool CYnLiveHandle::getLiveMgrFlagThird()
{
    return ynLive()->roomFlagFourth();
}

bool CYnLiveHandle::getSdkFlagFirst()
{
    return withMedia([](IYnLiveMedia& m) { return m.isCameraOpen(); });
}

bool CYnLiveHandle::getSdkFlagSecond()
{
    return withMedia([](IYnLiveMedia& m) { return m.isScreenSharing(); });
}

SharedYnUserLivePtr CYnLiveHandle::findUser(int userId)
{
    return ynLive()->findUser(userId);
}

// The item is fetched and read under one hold of the lock. An item with liveId 12 and realId 90
// yields 90 when its type is 4 and 12 for any other type; no current item yields 0.
int CYnLiveHandle::getLiveId()
{
    auto live = ynLive();
    mycpp::myAutoLock guard(live->lock());
    SharedYnLiveItemPtr item = live->currentItem();
    if (!item) return 0;
    return item->type == 4 ? item->realId : item->liveId;
}

std::wstring CYnLiveHandle::getCurrentLive()
{
    return ynLive()->getLiveName();
}

std::wstring CYnLiveHandle::getCourseUrl()
{
    return ynLive()->getLiveViewUrl();
}

std::wstring CYnLiveHandle::getCourseIdUrl()
{
    return ynLive()->getCoursewareUrl();
}

std::wstring CYnLiveHandle::getLiveUrl()
{
    return ynLive()->getTeacherCountUrl();
}

void CYnLiveHandle::requestUserFansMedal()
{
    ynLive()->requestFansMedal();
}

void CYnLiveHandle::selectFansMedal(int medalId)
{
    ynLive()->selectFansMedal(medalId);
}

// Asks twice for the same teacher, once with the flag true and once with it false, so two requests
// go out per call.
void CYnLiveHandle::requestVipList()
{
    auto live = ynLive();
    const int teacher = live->roomTeacherId();
    // A teacher id of 0 means there is nobody to ask about, so neither request is made.
    if (teacher == 0) return;
    live->requestVipList(teacher, true);
    live->requestVipList(teacher, false);
}

void CYnLiveHandle::requestVoteList()
{
    withChat([](IYnLiveChat& chat) { chat.requestVoteList(); });
}

void CYnLiveHandle::sendTreasure(const SharedYnBasePtr& treasure)
{
    ynLive()->sendTreasure(treasure);
}

void CYnLiveHandle::digTreasure()
{
    ynLive()->digTreasure();
}

void CYnLiveHandle::digTreasureInfo(int)
{
    ynLive()->digTreasureInfo();
}

int CYnLiveHandle::getRewardTargetId()
{
    return withChat(0, [](IYnLiveChat& chat) { return chat.rewardTargetId(); });
}

// Maps the window's numbers to the service's own, for example 2 to 1032; anything outside 1 to 3
// gives 0. setVolume and setDevice switch on 1 to 3 too, for player, microphone and accompaniment,
// so a renumbering must cover all three methods.
int CYnLiveHandle::getDeviceState(int device)
{
    switch (device) {
        case 1:
            return ynLive()->getDeviceState(1033);
        case 2:
            return ynLive()->getDeviceState(1032);
        case 3:
            return ynLive()->getDeviceState(1036);
        default:
            return 0;
    }
}

// The media object serves only as a gate here: the volume is set through the SDK, but only while a
// room has media.
void CYnLiveHandle::setVolume(int device, int volume)
{
    withMedia([device, volume](IYnLiveMedia&) {
        switch (device) {
            case 1:
                ynSdk()->setDeviceVolume(L"\\audio\\player", volume);
                break;
            case 2:
                ynSdk()->setDeviceVolume(L"\\audio\\mic", volume);
                break;
            case 3:
                ynSdk()->setAccompanyVolume(volume);
                break;
            default:
                break;
        }
        // Only satisfies the bool that withMedia expects; setVolume drops it.
        return true;
    });
}

// Without an open chat the callback is never passed on, so a caller must not depend on hearing
// back.
void CYnLiveHandle::getUserScore(const ReplyCallback& callback)
{
    withChat([&callback](IYnLiveChat& chat) { chat.getUserScore(callback); });
}

// Joins the signed-in user's id and the system clock in milliseconds with no separator: user 42 at
// 1700000000000 gives "421700000000000". Two calls for one user within the same millisecond give
// the same key.
std::wstring CYnLiveHandle::makeUniqueKey()
{
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    return std::to_wstring(CYnCurrentUser::instance().userId()) + std::to_wstring(ms);
}

// False covers both a missing room and a reward the chat did not accept.
bool CYnLiveHandle::sendReward(const std::wstring& serial, double amount)
{
    return withChat(false, [&](IYnLiveChat& chat) { return chat.sendReward(serial, amount); });
}

// The serial is accepted for the interface's sake and not forwarded; only count and giftType reach
// the chat.
void CYnLiveHandle::sendGiftExchange(const std::wstring&, int count, int giftType)
{
    withChat([&](IYnLiveChat& chat) { chat.SendGiftExchange(count, giftType); });
}

void CYnLiveHandle::commitMark(int teacherUid, int score, const std::wstring& review)
{
    withChat([&](IYnLiveChat& chat) { chat.postReview(teacherUid, score, review); });
}

// Which strings count depends on the type: 1 uses neither, 2 and 3 use text alone, and 4 passes
// extra first and text second.
void CYnLiveHandle::sendMessage(int type, const std::wstring& extra, const std::wstring& text)
{
    withChat([&](IYnLiveChat& chat) {
        switch (type) {
            case 1:
                chat.sendFlowers();
                break;
            case 2:
                chat.sendLiveNotice(text);
                break;
            case 3:
                chat.sendMessage(text);
                break;
            case 4:
                chat.sendImage(extra, text);
                break;
            default:
                break;
        }
    });
}

void CYnLiveHandle::reloadImage(const std::wstring& key)
{
    withChat([&](IYnLiveChat& chat) { chat.showImageMessage(key); });
}

// Only kind 1 uses count; kinds 2 to 8 each call a chat method without arguments.
void CYnLiveHandle::sendDuang(int kind, int count)
{
    withChat([&](IYnLiveChat& chat) {
        switch (kind) {
            case 1:
                chat.sendDuang(count);
                break;
            case 2:
                chat.sendDismiss();
                break;
            case 3:
                chat.sendDuangReplyOne();
                break;
            case 4:
                chat.sendDuangReplyTwo();
                break;
            case 5:
                chat.sendDuangFlower();
                break;
            case 6:
                chat.sendDuangRedPacket();
                break;
            case 7:
                chat.sendDuangGoldMic();
                break;
            case 8:
                chat.sendDuangEmoticon();
                break;
            default:
                break;
        }
    });
}

void CYnLiveHandle::sendReply(int, const std::wstring& content)
{
    withChat([&](IYnLiveChat& chat) { chat.sendDuangReply(content); });
}

void CYnLiveHandle::customReply(int action, int id, const std::wstring& text)
{
    withChat([&](IYnLiveChat& chat) { chat.customReply(action, id, text); });
}

// Each op reads its own arguments: 1 takes width and height, 2 takes id, and 3 takes none. The
// outcome is not reported.
void CYnLiveHandle::setShareScreen(int op, int id, int width, int height)
{
    withMedia([&](IYnLiveMedia& media) {
        switch (op) {
            case 1:
                media.addShareSize(width, height);
                break;
            case 2:
                media.removeShareSize(id);
                break;
            case 3:
                media.loadShareSizes();
                break;
            default:
                break;
        }
        return true;
    });
}

void CYnLiveHandle::closeLiveCourse()
{
    ynLive()->closeLiveCourse();
}

void CYnLiveHandle::controlLive(bool on)
{
    withChat([on](IYnLiveChat& chat) { chat.sendControlLive(on); });
}

void CYnLiveHandle::controlHandsUp(bool on)
{
    withChat([on](IYnLiveChat& chat) { chat.sendControlHandsUp(on); });
}

void CYnLiveHandle::handsUp(bool raise)
{
    withChat([raise](IYnLiveChat& chat) {
        if (raise)
            chat.sendHandsUp();
        else
            chat.sendCancelHandsUp();
    });
}

void CYnLiveHandle::forbid(int userId, bool on)
{
    withChat([userId, on](IYnLiveChat& chat) { chat.sendForbid(userId, on); });
}

void CYnLiveHandle::allowSpeak(int userId, bool allow)
{
    withChat([userId, allow](IYnLiveChat& chat) { chat.sendSpeak(userId, allow); });
}

// Opening returns what the open call reports, while closing returns true whenever a media object
// exists. The lock is taken by hand because the microphone is opened through the service but
// closed through the media object, both within one hold.
bool CYnLiveHandle::setDevice(int device, bool on)
{
    auto live = ynLive();
    mycpp::myAutoLock guard(live->lock());
    IYnLiveMedia* media = live->media();
    if (!media) return false;
    switch (device) {
        case 1:
            if (on) return media->openPlayer();
            media->closePlayer();
            return true;
        case 2:
            // Opens only when the user may speak; the live service decides.
            if (on) return live->openMic();
            media->closeMic();
            return true;
        case 3:
            if (on) return media->startAccompany(std::wstring(), std::wstring());
            media->stopAccompany();
            return true;
        default:
            return false;
    }
}

bool CYnLiveHandle::setAudioEnabled(bool on)
{
    return withMedia([on](IYnLiveMedia& media) {
        media.setAudioEnabled(on);
        return true;
    });
}

// Switching on is two steps, opening the camera and then starting the push, and the room is told
// only once both have worked. Chat and media must both exist before anything is touched, so the
// camera never changes without a chat to announce it.
bool CYnLiveHandle::setCamera(bool on, bool withPush)
{
    auto live = ynLive();
    mycpp::myAutoLock guard(live->lock());
    IYnLiveMedia* media = live->media();
    IYnLiveChat* chat = live->chat();
    if (!media || !chat) return false;
    if (on) {
        if (!media->openCamera()) return false;
        if (!media->startVideoPush()) {
            // Undoes the first step, so a failed push does not leave the camera open.
            media->closeCamera();
            return false;
        }
        chat->sendControlCamera(true);
        return true;
    }
    // Switching off makes one of two media calls, stopVideo with withPush and closeCamera without
    // it; the chat message and the true result are the same either way.
    if (withPush)
        media->stopVideo();
    else
        media->closeCamera();
    chat->sendControlCamera(false);
    return true;
}

// withPush matters only when stopping; starting always tries both the share and its push.
bool CYnLiveHandle::setScreenShare(bool on, int x, int y, int width, int height, bool withPush)
{
    return withMedia([&](IYnLiveMedia& media) {
        if (on) {
            // The rectangle holds edges, not a size: x 100, y 50, width 800 and height 600 become
            // {100, 50, 900, 650}.
            const YnRect rect{x, y, x + width, y + height};
            if (!media.startScreenShare(rect)) return false;
            if (media.startScreenPush()) return true;
            // A share whose push did not start is taken down again, so false means that nothing
            // was left sharing by this call.
            media.stopScreenShare();
            return false;
        }
        media.stopScreenShare();
        if (withPush) media.stopScreenPush(nullptr);
        return true;
    });
}

// Goes to the SDK with the same edge conversion as setScreenShare; the media object is only
// required to exist.
bool CYnLiveHandle::changeScreenShareSize(int x, int y, int width, int height)
{
    return withMedia([&](IYnLiveMedia&) {
        return ynSdk()->changeScreenShareSize(YnRect{x, y, x + width, y + height});
    });
}
