/*
 * Gives the interfaces of the messaging service default bodies, so that the manager and the
 * channel can call them before a real part is installed. Nearly all bodies report their name
 * through ynImMissing and then return a neutral answer: null, an empty list or text, false, 0, or
 * the value the header reserves for "not found". A few act instead: the troop cache writes into
 * the troop record it is given or clears the tables, and answerFriendRequest completes its
 * callback. The interfaces hold no data members, so what is passed to one operation cannot be read
 * back through another.
 */
#include "YnImSeams.h"

#include <string>

#include "YnDbTroop.h"
#include "YnMissing.h"

namespace {

const char* const kLogFile = "im\\YnImMgr";

}  // namespace

// Builds the logged name from both texts, so "CYnImTroopCache" and "reset" give
// "CYnImTroopCache::reset". The first text is turned into a std::string because two char pointers
// cannot be added; neither pointer may be null.
void ynImMissing(const char* part, const char* op)
{
    ynLogMissingOnce(kLogFile, std::string(part) + "::" + op);
}

// The part texts passed below name the CYn... classes rather than the IYn... interfaces declared
// in the header, so search the log for the former.
#define YN_IM_MISSING(part, op) ynImMissing(part, op)

// ---------------------------------------------------------------------------
// Troop cache
void IYnImTroopCache::reset()
{
    YN_IM_MISSING("CYnImTroopCache", "reset");
}
void IYnImTroopCache::loadLocal()
{
    YN_IM_MISSING("CYnImTroopCache", "loadLocal");
}
SharedIMTroopPtr IYnImTroopCache::getTroop(int)
{
    YN_IM_MISSING("CYnImTroopCache", "getTroop");
    return nullptr;
}
SharedIMTroopPtr IYnImTroopCache::getOrAddTroop(int troopId)
{
    YN_IM_MISSING("CYnImTroopCache", "getOrAddTroop");
    // Callers dereference the result without a check, so a record has to be made here. It is fresh
    // on each call and is not kept: two calls with the same id give two objects, and getTroop
    // still finds nothing.
    auto troop = std::make_shared<_IMTroop>();
    troop->id = troopId;
    return troop;
}
SharedIMTroopMemberPtr IYnImTroopCache::getOrAddTroopMember(int troopId, int userId)
{
    YN_IM_MISSING("CYnImTroopCache", "getOrAddTroopMember");
    // As with getOrAddTroop, the record belongs to the caller alone. The troop id goes into the
    // member's groupId.
    auto member = std::make_shared<_IMTroopMember>();
    member->groupId = troopId;
    member->userId = userId;
    return member;
}
SharedIMTroopMemberPtr IYnImTroopCache::getTroopMember(int, int)
{
    YN_IM_MISSING("CYnImTroopCache", "getTroopMember");
    return nullptr;
}
int IYnImTroopCache::getTroopMemberUserId(int, int)
{
    YN_IM_MISSING("CYnImTroopCache", "getTroopMemberUserId");
    return 0;
}
int IYnImTroopCache::getMemberVersion(int)
{
    YN_IM_MISSING("CYnImTroopCache", "getMemberVersion");
    // Must agree with getTroop, which finds no troop here: 0 would claim a cached troop that
    // merely lacks its member list.
    return -1;
}
std::vector<SharedIMTroopPtr> IYnImTroopCache::getTroops()
{
    YN_IM_MISSING("CYnImTroopCache", "getTroops");
    return {};
}
std::wstring IYnImTroopCache::getTroopVersion()
{
    YN_IM_MISSING("CYnImTroopCache", "getTroopVersion");
    return L"0";
}
bool IYnImTroopCache::getTroopMembers(int, std::vector<SharedIMTroopMemberPtr>&)
{
    YN_IM_MISSING("CYnImTroopCache", "getTroopMembers");
    // The output vector is left untouched, not cleared, so a caller that reuses one has to go by
    // the result and not by its size.
    return false;
}
int IYnImTroopCache::getTroopStatus(int troopId)
{
    // getTroop is virtual, so a cache that overrides just that lookup already gets the right
    // status from here. With the default lookup the result is null and the answer -1, and the log
    // shows getTroop rather than this operation.
    SharedIMTroopPtr troop = getTroop(troopId);
    return troop ? troop->status : -1;
}
void IYnImTroopCache::setTroopLiveCourse(const SharedIMTroopPtr& troop,
                                         const std::shared_ptr<_YnImLiveCourse>& course)
{
    // Writes through the shared pointer, so other holders of the same troop record see the course
    // too. A null troop is ignored; a null course clears the stored one.
    if (troop) troop->liveCourse = course;
}
void IYnImTroopCache::markTroopLeft(const SharedIMTroopPtr& troop)
{
    // getTroopStatus reports this 1 only if getTroop returns the same record, not a copy.
    if (troop) troop->status = 1;
}
SharedIMTroopPtr IYnImTroopCache::mergeTroop(const SharedIMTroopPtr& troop)
{
    YN_IM_MISSING("CYnImTroopCache", "mergeTroop");
    // Hands back the caller's own record in place of a cached one, so the caller can go on with
    // it; null in gives null out.
    return troop;
}
void IYnImTroopCache::applyTroops(const std::shared_ptr<_IMTroopHead>&)
{
    YN_IM_MISSING("CYnImTroopCache", "applyTroops");
}
void IYnImTroopCache::requestTroopDetails(const std::shared_ptr<_IMTroopHead>&)
{
    YN_IM_MISSING("CYnImTroopCache", "requestTroopDetails");
}
void IYnImTroopCache::applyMembers(int, const std::shared_ptr<_IMTroopMemberHead>&)
{
    YN_IM_MISSING("CYnImTroopCache", "applyMembers");
}
void IYnImTroopCache::setTroopLogo(const std::shared_ptr<_YnImg>&)
{
    YN_IM_MISSING("CYnImTroopCache", "setTroopLogo");
}
void IYnImTroopCache::forEachTroop(int, const SharedIMTroopMemberListPtr&)
{
    YN_IM_MISSING("CYnImTroopCache", "forEachTroop");
}
void IYnImTroopCache::removeInvalidSessions()
{
    YN_IM_MISSING("CYnImTroopCache", "removeInvalidSessions");
}
void IYnImTroopCache::refreshTroops()
{
    YN_IM_MISSING("CYnImTroopCache", "refreshTroops");
}
void IYnImTroopCache::refreshTroopMembers(int)
{
    YN_IM_MISSING("CYnImTroopCache", "refreshTroopMembers");
}
void IYnImTroopCache::clearTroopTable()
{
    // Works on the table directly and needs no cached troops. A cache that overrides this has to
    // clear the table itself or call this body.
    CYnDbTroop::instance().clear();
}
void IYnImTroopCache::clearTroopMemberTable()
{
    CYnDbTroopMember::instance().clear();
}
std::wstring IYnImTroopCache::dumpTroops()
{
    YN_IM_MISSING("CYnImTroopCache", "dumpTroops");
    return std::wstring();
}
std::wstring IYnImTroopCache::dumpTroopMembers(int)
{
    YN_IM_MISSING("CYnImTroopCache", "dumpTroopMembers");
    return std::wstring();
}

// ---------------------------------------------------------------------------
// Dialog registry
void IYnImDialogMap::reset()
{
    YN_IM_MISSING("CYnImDialogMap", "reset");
}
void IYnImDialogMap::addMessage(const SharedYnImIoMessageItemPtr&, const SharedIYnDialogPtr&)
{
    YN_IM_MISSING("CYnImDialogMap", "addMessage");
}
bool IYnImDialogMap::erase(const SharedIYnDialogPtr&)
{
    YN_IM_MISSING("CYnImDialogMap", "erase");
    return false;
}
void IYnImDialogMap::openDialog(const SharedIYnDialogPtr&)
{
    YN_IM_MISSING("CYnImDialogMap", "openDialog");
}
void IYnImDialogMap::closeDialog(const SharedIYnDialogPtr&)
{
    YN_IM_MISSING("CYnImDialogMap", "closeDialog");
}
void IYnImDialogMap::closeAllDialogs()
{
    YN_IM_MISSING("CYnImDialogMap", "closeAllDialogs");
}
void IYnImDialogMap::reopenDialogs()
{
    YN_IM_MISSING("CYnImDialogMap", "reopenDialogs");
}
void IYnImDialogMap::findDialog(const SharedIYnDialogPtr&)
{
    YN_IM_MISSING("CYnImDialogMap", "findDialog");
}
SharedIYnDialogPtr IYnImDialogMap::activeDialog()
{
    // No log line here, since having no current conversation is an ordinary answer.
    return nullptr;
}
// Silent as well: the default addMessage files nothing, so there is no loading picture to
// complete.
void IYnImDialogMap::pictureLoaded(const SharedYnImIoMessageItemPtr&, const SharedIYnDialogPtr&) {}

// ---------------------------------------------------------------------------
// Recent sessions
void IYnImLastSession::update(const SharedYnImIoMessageItemPtr&, const SharedIYnDialogPtr&)
{
    YN_IM_MISSING("CYnImLastSession", "update");
}
void IYnImLastSession::addRequest(const SharedYnImIoMessageFriendPtr&)
{
    YN_IM_MISSING("CYnImLastSession", "addRequest");
}
void IYnImLastSession::showRequest(const SharedIYnDialogPtr&, const SharedYnImIoMessageFriendPtr&, int)
{
    YN_IM_MISSING("CYnImLastSession", "showRequest");
}
void IYnImLastSession::fillMainForm()
{
    YN_IM_MISSING("CYnImLastSession", "fillMainForm");
}
void IYnImLastSession::removeSession(const SharedIYnDialogPtr&)
{
    YN_IM_MISSING("CYnImLastSession", "removeSession");
}
void IYnImLastSession::fileSession(const SharedIYnDialogPtr&, bool)
{
    YN_IM_MISSING("CYnImLastSession", "fileSession");
}
void IYnImLastSession::fileStoredRequests(const std::vector<SharedYnImIoMessageFriendPtr>&)
{
    YN_IM_MISSING("CYnImLastSession", "fileStoredRequests");
}
void IYnImLastSession::showFriendBox()
{
    YN_IM_MISSING("CYnImLastSession", "showFriendBox");
}
void IYnImLastSession::closeFriendBox()
{
    YN_IM_MISSING("CYnImLastSession", "closeFriendBox");
}
void IYnImLastSession::setCheckAction(int, int)
{
    YN_IM_MISSING("CYnImLastSession", "setCheckAction");
}
void IYnImLastSession::queryMoreMessage()
{
    YN_IM_MISSING("CYnImLastSession", "queryMoreMessage");
}
bool IYnImLastSession::hasMore()
{
    YN_IM_MISSING("CYnImLastSession", "hasMore");
    // False ends a loop that calls queryMoreMessage for as long as more is reported.
    return false;
}

// ---------------------------------------------------------------------------
// Live-course worker
void IYnImIoAPI::setCallback(const Callback& callback)
{
    // Taking a callback away from the stand-in is nothing missing.
    if (callback) YN_IM_MISSING("CYnImIoAPI", "setCallback");
}
void IYnImIoAPI::getLiveCourse()
{
    YN_IM_MISSING("CYnImIoAPI", "getLiveCourse");
}
void IYnImIoAPI::getLiveCourseInfo(const SharedIMTroopPtr&)
{
    YN_IM_MISSING("CYnImIoAPI", "getLiveCourseInfo");
}
void IYnImIoAPI::getLiveCourseMember(const SharedYnImLiveCourseMemberHeadPtr&)
{
    YN_IM_MISSING("CYnImIoAPI", "getLiveCourseMember");
}
void IYnImIoAPI::uploadImage(const std::wstring&, const UploadDone&)
{
    // The callback is not invoked, neither with success nor with failure, so nothing should depend
    // on it for its release.
    YN_IM_MISSING("CYnImIoAPI", "uploadImage");
}

// ---------------------------------------------------------------------------
// Channel requests
void IYnImIoRequests::getFriendGroups()
{
    YN_IM_MISSING("CYnImIoImpl", "getFriendGroups");
}
void IYnImIoRequests::getFriends(int)
{
    YN_IM_MISSING("CYnImIoImpl", "getFriends");
}
void IYnImIoRequests::getUserInfo(const std::vector<int>&, int)
{
    // The "(group)" suffix tells this overload apart from the next one in the log.
    YN_IM_MISSING("CYnImIoImpl", "getUserInfo(group)");
}
void IYnImIoRequests::getUserInfo(const std::vector<int>&)
{
    YN_IM_MISSING("CYnImIoImpl", "getUserInfo");
}
void IYnImIoRequests::getUserInfoEx(int, const std::function<void(const SharedYnUserContactPtr&)>&)
{
    YN_IM_MISSING("CYnImIoImpl", "getUserInfoEx");
}
void IYnImIoRequests::applyAddFriend(int, const std::wstring&)
{
    YN_IM_MISSING("CYnImIoImpl", "applyAddFriend");
}
void IYnImIoRequests::responseApplyAddFriend(int, const std::wstring&, int, const std::wstring&)
{
    YN_IM_MISSING("CYnImIoImpl", "responseApplyAddFriend");
}
void IYnImIoRequests::answerFriendRequest(int toUser, const std::wstring& remark, int action,
                                          const std::wstring& remarkNick,
                                          const std::function<void(int, const std::wstring&)>& done)
{
    // Goes through the virtual call, so a channel that overrides only responseApplyAddFriend still
    // sends the answer. Both texts have the same type, so swapping remark and remarkNick would
    // compile unnoticed.
    responseApplyAddFriend(toUser, remark, action, remarkNick);
    // Runs on the calling thread before this function returns, not later on the socket.io thread,
    // so the caller must not hold a plain mutex that the callback also takes. The -1 says that no
    // acknowledgement was seen, even if an override did send the answer. Calling an empty
    // std::function would throw, hence the test.
    if (done) done(-1, std::wstring());
}
void IYnImIoRequests::removeFriend(int, bool)
{
    YN_IM_MISSING("CYnImIoImpl", "removeFriend");
}
void IYnImIoRequests::updateProfile(const std::wstring&)
{
    YN_IM_MISSING("CYnImIoImpl", "updateProfile");
}
void IYnImIoRequests::updateFriendRemarkNick(int, const std::wstring&, int)
{
    YN_IM_MISSING("CYnImIoImpl", "updateFriendRemarkNick");
}
void IYnImIoRequests::createGroup(int, int, const std::wstring&, const std::wstring&, const std::vector<int>&)
{
    YN_IM_MISSING("CYnImIoImpl", "createGroup");
}
void IYnImIoRequests::removeGroup(int)
{
    YN_IM_MISSING("CYnImIoImpl", "removeGroup");
}
void IYnImIoRequests::getGroup(bool)
{
    // No eImTroops record results, so the unread counts that fetchUnreadAfter asks for after the
    // merge are not requested either.
    YN_IM_MISSING("CYnImIoImpl", "getGroup");
}
void IYnImIoRequests::getGroupMember(int, int, int, int, const std::shared_ptr<_IMTroopMemberHead>&)
{
    YN_IM_MISSING("CYnImIoImpl", "getGroupMember");
}
int IYnImIoRequests::addGroupMember(int, const std::shared_ptr<std::vector<int>>&)
{
    YN_IM_MISSING("CYnImIoImpl", "addGroupMember");
    // 0 is also the default requestId of _IMIOTroopHandle. The four troop requests here all return
    // it, so it cannot tell two calls apart, and no eImTroopHandle record follows.
    return 0;
}
int IYnImIoRequests::removeGroupMember(int, int)
{
    YN_IM_MISSING("CYnImIoImpl", "removeGroupMember");
    return 0;
}
int IYnImIoRequests::updateGroup(int, const std::wstring&, const std::wstring&, int, int)
{
    YN_IM_MISSING("CYnImIoImpl", "updateGroup");
    return 0;
}
int IYnImIoRequests::updateGroupMember(int, int, const std::wstring&, int, int)
{
    YN_IM_MISSING("CYnImIoImpl", "updateGroupMember");
    return 0;
}
void IYnImIoRequests::getAllOnlineGroupMembers()
{
    YN_IM_MISSING("CYnImIoImpl", "getAllOnlineGroupMembers");
}
void IYnImIoRequests::sendPictureMessage(bool, int, unsigned, const std::wstring&)
{
    // The timestamp is the sender's key of the message; no eImSendMessage record is produced for
    // it here.
    YN_IM_MISSING("CYnImIoImpl", "sendPictureMessage");
}
void IYnImIoRequests::onEventMemberChange(const std::string&, const sio::message::ptr&, bool)
{
    // Neither the payload nor hasAck is looked at: no acknowledgement is emitted and no
    // eImTroopMemberChange record is made.
    YN_IM_MISSING("CYnImIoImpl", "onEventMemberChange");
}
void IYnImIoRequests::onEventGroupChange()
{
    YN_IM_MISSING("CYnImIoImpl", "onEventGroupChange");
}
