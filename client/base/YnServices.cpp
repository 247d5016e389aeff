#include "YnServices.h"

#include <mutex>
#include <string>

#include "YnMissing.h"

namespace {

// Also part of what tells repeats apart: ynLogMissingOnce remembers the pair of log and text, so
// the same text under another log name would be written again.
const char* const kLogFile = "base\\YnServices";

// One line per operation of a stand-in, the first time it is used.
void missing(const char* service, const char* op)
{
    // For "IYnImService" and "login" the log reads "IYnImService::login is not available". The
    // first operand has to be a std::string, because two plain char pointers cannot be joined with
    // +.
    ynLogMissingOnce(kLogFile, std::string(service) + "::" + op);
}

template <class T>
struct Slot
{
    std::mutex lock;
    std::shared_ptr<T> installed;
    // Made together with the slot and not replaced afterwards, so get() has something to return
    // before the first install and after a service was taken out.
    std::shared_ptr<T> standIn = std::make_shared<T>();

    void install(const std::shared_ptr<T>& service)
    {
        // The old service goes outside the lock: its teardown may wait for
        // its threads, which look services up.
        std::shared_ptr<T> old;
        {
            std::lock_guard<std::mutex> guard(lock);
            // Moving only hands over the reference. `old` is declared outside the inner block, so
            // it is released after the guard has unlocked; declared inside, after the guard, it
            // would be released with the lock still held.
            old = std::move(installed);
            installed = service;
        }
    }
    // Returns a counted copy, so a service replaced by another thread stays alive until the caller
    // lets go of it. The last holder runs the destructor, which can then be the caller's thread
    // and not the one that installed the successor.
    std::shared_ptr<T> get()
    {
        std::lock_guard<std::mutex> guard(lock);
        return installed ? installed : standIn;
    }
};

// Built on first use; also reachable during the static teardown of objects
// built after it.
template <class T>
Slot<T>& slot()
{
    // One static per T, so each service has its own lock and replacing one does not hold up
    // look-ups of the others. The language makes the first initialisation happen once even when
    // several threads arrive together.
    static Slot<T> s;
    return s;
}

}  // namespace

// The four install functions differ only in the slot they pick. Callers that already hold a
// pointer keep using the service they got; only later look-ups see the new one.
void ynInstallImService(const std::shared_ptr<IYnImService>& service)
{
    slot<IYnImService>().install(service);
}
void ynInstallLiveService(const std::shared_ptr<IYnLiveService>& service)
{
    slot<IYnLiveService>().install(service);
}
void ynInstallSdkService(const std::shared_ptr<IYnSdkService>& service)
{
    slot<IYnSdkService>().install(service);
}
void ynInstallAdsService(const std::shared_ptr<IYnAdsService>& service)
{
    slot<IYnAdsService>().install(service);
}

std::shared_ptr<IYnImService> ynIm()
{
    return slot<IYnImService>().get();
}
std::shared_ptr<IYnLiveService> ynLive()
{
    return slot<IYnLiveService>().get();
}
std::shared_ptr<IYnSdkService> ynSdk()
{
    return slot<IYnSdkService>().get();
}
std::shared_ptr<IYnAdsService> ynAds()
{
    return slot<IYnAdsService>().get();
}

// ---------------------------------------------------------------------------
// Stand-in of IYnImService
bool IYnImService::hasChannel()
{
    missing("IYnImService", "hasChannel");
    return false;
}

void IYnImService::setChannel(const std::shared_ptr<CYnImIoImpl>&)
{
    missing("IYnImService", "setChannel");
}

void IYnImService::setConnection(const std::wstring&, const std::wstring&, const std::wstring&)
{
    missing("IYnImService", "setConnection");
}

void IYnImService::login(const std::wstring&, const std::wstring&, const LoginCallback&)
{
    missing("IYnImService", "login");
}

void IYnImService::initUser(int)
{
    missing("IYnImService", "initUser");
}

void IYnImService::logout()
{
    missing("IYnImService", "logout");
}

void IYnImService::clear()
{
    missing("IYnImService", "clear");
}

void IYnImService::close()
{
    missing("IYnImService", "close");
}

void IYnImService::setForce(bool)
{
    missing("IYnImService", "setForce");
}

void IYnImService::connect()
{
    missing("IYnImService", "connect");
}

void IYnImService::disconnect(bool)
{
    missing("IYnImService", "disconnect");
}

void IYnImService::showContacts()
{
    missing("IYnImService", "showContacts");
}

void IYnImService::reloadFailedLists(bool)
{
    missing("IYnImService", "reloadFailedLists");
}

// Null means "no such contact" here, so the result needs a check even though the service pointer
// itself does not.
SharedYnUserContactPtr IYnImService::lookupContact(int)
{
    missing("IYnImService", "lookupContact");
    return nullptr;
}

// Without the messaging manager nothing else writes a contact: no lock.
void IYnImService::withContactFields(const std::function<void()>& work)
{
    // Runs in the caller's thread before this returns, and without a log line, because the work
    // really is done. Skipping it would lose the caller's change. The test is needed because
    // calling an empty std::function throws.
    if (work) work();
}

SharedYnUserContactPtr IYnImService::findContact(int)
{
    missing("IYnImService", "findContact");
    return nullptr;
}

SharedIYnDialogPtr IYnImService::getDialog(bool, int)
{
    missing("IYnImService", "getDialog");
    return nullptr;
}

SharedIYnDialogPtr IYnImService::getSelfDialog()
{
    missing("IYnImService", "getSelfDialog");
    return nullptr;
}

// An empty list and not a null one, so a caller can loop over the result without a check.
std::vector<SharedYnImGroupPtr> IYnImService::getFriendGroups()
{
    missing("IYnImService", "getFriendGroups");
    return {};
}

void IYnImService::addFriendToGroup(int, const SharedYnUserContactPtr&)
{
    missing("IYnImService", "addFriendToGroup");
}

void IYnImService::removeFriend(int, int, bool)
{
    missing("IYnImService", "removeFriend");
}

void IYnImService::setFriendRemark(const std::wstring&, int)
{
    missing("IYnImService", "setFriendRemark");
}

void IYnImService::updateFriend(int, int, const std::wstring&)
{
    missing("IYnImService", "updateFriend");
}

void IYnImService::sendTextMessage(unsigned, const std::wstring&, int, bool)
{
    missing("IYnImService", "sendTextMessage");
}

void IYnImService::sendImageMessage(bool, const std::wstring&, unsigned, int)
{
    missing("IYnImService", "sendImageMessage");
}

int IYnImService::countHistoryMessages(const SharedIYnDialogPtr&)
{
    missing("IYnImService", "countHistoryMessages");
    return 0;
}

// The caller's list is left as it was. The 0 agrees with the 0 of countHistoryMessages.
int IYnImService::loadHistoryMessages(Messages&, const SharedIYnDialogPtr&)
{
    missing("IYnImService", "loadHistoryMessages");
    return 0;
}

void IYnImService::readHistory(const SharedIYnDialogPtr&, const YnHistoryRead&, const YnHistoryDone&,
                               const std::function<void()>&)
{
    missing("IYnImService", "readHistory");
}

void IYnImService::openDialog(const SharedIYnDialogPtr&)
{
    missing("IYnImService", "openDialog");
}

void IYnImService::reopenDialogs()
{
    missing("IYnImService", "reopenDialogs");
}

void IYnImService::closeDialog(const SharedIYnDialogPtr&)
{
    missing("IYnImService", "closeDialog");
}

void IYnImService::closeAllDialogs()
{
    missing("IYnImService", "closeAllDialogs");
}

void IYnImService::findDialog(const SharedIYnDialogPtr&)
{
    missing("IYnImService", "findDialog");
}

void IYnImService::applyAddFriend(int, const std::wstring&)
{
    missing("IYnImService", "applyAddFriend");
}

void IYnImService::responseApplyAddFriend(int, const std::wstring&, int, const std::wstring&)
{
    missing("IYnImService", "responseApplyAddFriend");
}

void IYnImService::answerFriendRequest(int toUser, const std::wstring& remark, int action,
                                       const std::wstring& remarkNick,
                                       const std::function<void(int, const std::wstring&)>& done)
{
    // The log line comes from this call, so it names responseApplyAddFriend and not
    // answerFriendRequest.
    responseApplyAddFriend(toUser, remark, action, remarkNick);
    // No reply can arrive, so the caller is told at once with -1 and an empty text; otherwise it
    // would wait for an answer that does not come.
    if (done) done(-1, std::wstring());
}

void IYnImService::updateProfile(const std::wstring&)
{
    missing("IYnImService", "updateProfile");
}

void IYnImService::createGroup(const std::wstring&, const std::wstring&, int, int,
                               const std::shared_ptr<std::vector<int>>&)
{
    missing("IYnImService", "createGroup");
}

// This and the next four group operations return 0 and change nothing.
int IYnImService::addGroupMember(int, const std::vector<int>&)
{
    missing("IYnImService", "addGroupMember");
    return 0;
}

int IYnImService::removeGroupMember(int, int)
{
    missing("IYnImService", "removeGroupMember");
    return 0;
}

int IYnImService::removeGroup(int)
{
    missing("IYnImService", "removeGroup");
    return 0;
}

int IYnImService::updateGroup(int, const std::wstring&, const std::wstring&, int, int)
{
    missing("IYnImService", "updateGroup");
    return 0;
}

int IYnImService::updateGroupMember(int, int, const std::wstring&, int, int)
{
    missing("IYnImService", "updateGroupMember");
    return 0;
}

void IYnImService::mergeTroop(const SharedIMTroopPtr&)
{
    missing("IYnImService", "mergeTroop");
}

void IYnImService::refreshTroops()
{
    missing("IYnImService", "refreshTroops");
}

void IYnImService::refreshTroopMembers(int)
{
    missing("IYnImService", "refreshTroopMembers");
}

void IYnImService::downloadTroopLogo(const SharedIMTroopPtr&)
{
    missing("IYnImService", "downloadTroopLogo");
}

void IYnImService::clearTroopTable()
{
    missing("IYnImService", "clearTroopTable");
}

void IYnImService::clearTroopMemberTable()
{
    missing("IYnImService", "clearTroopMemberTable");
}

void IYnImService::showFriendBox()
{
    missing("IYnImService", "showFriendBox");
}

void IYnImService::clearBoxOpen()
{
    missing("IYnImService", "clearBoxOpen");
}

void IYnImService::setCheckAction(int, int)
{
    missing("IYnImService", "setCheckAction");
}

void IYnImService::queryMoreMessage()
{
    missing("IYnImService", "queryMoreMessage");
}

// With false, a loop that fetches while there is more ends at once.
bool IYnImService::hasMoreRequests()
{
    missing("IYnImService", "hasMoreRequests");
    return false;
}

void IYnImService::getLiveCourse()
{
    missing("IYnImService", "getLiveCourse");
}

void IYnImService::getLiveCourseInfo(const SharedIMTroopPtr&)
{
    missing("IYnImService", "getLiveCourseInfo");
}

void IYnImService::getLiveCourseMember(const SharedYnImLiveCourseMemberHeadPtr&)
{
    missing("IYnImService", "getLiveCourseMember");
}

// The callback runs inside this call, in the caller's thread. Whatever it relies on must be set up
// before uploadImage is called, and the caller must not hold a non-recursive lock that the
// callback takes.
void IYnImService::uploadImage(const std::wstring&, const UploadCallback& callback)
{
    missing("IYnImService", "uploadImage");
    // Every request answers once: here at once, as a failure.
    if (callback) callback(false, std::wstring());
}

// ---------------------------------------------------------------------------
// Stand-in of IYnLiveService
mycpp::myLock& IYnLiveService::lock()
{
    return m_lock;
}

// A raw pointer that is null here, as is media(): check it before each use, since only the service
// pointer is sure to be set.
IYnLiveChat* IYnLiveService::chat()
{
    missing("IYnLiveService", "chat");
    return nullptr;
}

IYnLiveMedia* IYnLiveService::media()
{
    missing("IYnLiveService", "media");
    return nullptr;
}

SharedYnLiveItemPtr IYnLiveService::currentItem()
{
    missing("IYnLiveService", "currentItem");
    return nullptr;
}

int IYnLiveService::roomTeacherId()
{
    missing("IYnLiveService", "roomTeacherId");
    return 0;
}

void IYnLiveService::setLoginUser(int)
{
    missing("IYnLiveService", "setLoginUser");
}

void IYnLiveService::startLiveList()
{
    missing("IYnLiveService", "startLiveList");
}

void IYnLiveService::enterLiveCourse(int)
{
    missing("IYnLiveService", "enterLiveCourse");
}

bool IYnLiveService::openLiveCourse(int, int)
{
    missing("IYnLiveService", "openLiveCourse");
    return false;
}

void IYnLiveService::closeLiveCourse()
{
    missing("IYnLiveService", "closeLiveCourse");
}

void IYnLiveService::openHyperLink()
{
    missing("IYnLiveService", "openHyperLink");
}

bool IYnLiveService::openMic()
{
    missing("IYnLiveService", "openMic");
    return false;
}

int IYnLiveService::getDeviceState(int)
{
    missing("IYnLiveService", "getDeviceState");
    return 0;
}

// This and the three address getters after it give an empty string, so test for that before
// opening or joining the result.
std::wstring IYnLiveService::getLiveName()
{
    missing("IYnLiveService", "getLiveName");
    return std::wstring();
}

std::wstring IYnLiveService::getLiveViewUrl()
{
    missing("IYnLiveService", "getLiveViewUrl");
    return std::wstring();
}

std::wstring IYnLiveService::getCoursewareUrl()
{
    missing("IYnLiveService", "getCoursewareUrl");
    return std::wstring();
}

std::wstring IYnLiveService::getTeacherCountUrl()
{
    missing("IYnLiveService", "getTeacherCountUrl");
    return std::wstring();
}

void IYnLiveService::requestMgrLive(int)
{
    missing("IYnLiveService", "requestMgrLive");
}

void IYnLiveService::requestVipLive(int)
{
    missing("IYnLiveService", "requestVipLive");
}

void IYnLiveService::requestOpenLive(int)
{
    missing("IYnLiveService", "requestOpenLive");
}

void IYnLiveService::requestPublicChannel(int)
{
    missing("IYnLiveService", "requestPublicChannel");
}

void IYnLiveService::requestVipList(int, bool)
{
    missing("IYnLiveService", "requestVipList");
}

void IYnLiveService::sendTreasure(const SharedYnBasePtr&)
{
    missing("IYnLiveService", "sendTreasure");
}

void IYnLiveService::digTreasure()
{
    missing("IYnLiveService", "digTreasure");
}

void IYnLiveService::digTreasureInfo()
{
    missing("IYnLiveService", "digTreasureInfo");
}

void IYnLiveService::updateUserInfo(const std::shared_ptr<_YnUser>&)
{
    missing("IYnLiveService", "updateUserInfo");
}

SharedYnUserLivePtr IYnLiveService::findUser(int)
{
    missing("IYnLiveService", "findUser");
    return nullptr;
}

bool IYnLiveService::isForbid(int)
{
    missing("IYnLiveService", "isForbid");
    return false;
}

// The three room flags report under their own names, so each can add one line to the log.
bool IYnLiveService::roomFlagFirst()
{
    missing("IYnLiveService", "roomFlagFirst");
    return false;
}

bool IYnLiveService::roomFlagSecond()
{
    missing("IYnLiveService", "roomFlagSecond");
    return false;
}

bool IYnLiveService::roomFlagFourth()
{
    missing("IYnLiveService", "roomFlagFourth");
    return false;
}

void IYnLiveService::requestFansMedal()
{
    missing("IYnLiveService", "requestFansMedal");
}

void IYnLiveService::selectFansMedal(int)
{
    missing("IYnLiveService", "selectFansMedal");
}

// ---------------------------------------------------------------------------
// Stand-in of IYnSdkService
void IYnSdkService::login(const std::wstring&, const std::wstring&)
{
    missing("IYnSdkService", "login");
}

void IYnSdkService::logout(bool)
{
    missing("IYnSdkService", "logout");
}

// False here and in hasRoom, and an empty name from loginUser, so the three answers agree that
// there is no session.
bool IYnSdkService::isLoggedIn()
{
    missing("IYnSdkService", "isLoggedIn");
    return false;
}

bool IYnSdkService::hasRoom()
{
    missing("IYnSdkService", "hasRoom");
    return false;
}

void IYnSdkService::stopRetryTimer()
{
    missing("IYnSdkService", "stopRetryTimer");
}

std::wstring IYnSdkService::loginUser()
{
    missing("IYnSdkService", "loginUser");
    return std::wstring();
}

void IYnSdkService::sdkLogout(const std::function<void()>& done)
{
    missing("IYnSdkService", "sdkLogout");
    // Called at once, with nothing to log out of, so that steps the caller has put behind the
    // logout still run. It happens before sdkLogout returns.
    if (done) done();
}

void IYnSdkService::initDevice()
{
    missing("IYnSdkService", "initDevice");
}

void IYnSdkService::setDeviceVolume(const std::wstring&, int)
{
    missing("IYnSdkService", "setDeviceVolume");
}

void IYnSdkService::setAccompanyVolume(int)
{
    missing("IYnSdkService", "setAccompanyVolume");
}

bool IYnSdkService::changeScreenShareSize(const YnRect&)
{
    missing("IYnSdkService", "changeScreenShareSize");
    return false;
}

// ---------------------------------------------------------------------------
// Stand-in of IYnAdsService
void IYnAdsService::start()
{
    missing("IYnAdsService", "start");
}

void IYnAdsService::stop()
{
    missing("IYnAdsService", "stop");
}
