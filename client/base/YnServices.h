#pragma once
// The services the core and the handles call: the messaging manager, the
// live-course manager with the open room's chat and media, the audio/video
// SDK manager and the global message channel. Each is reached through a small
// interface holding just the operations the core and the handles use; the
// subsystem that builds the service implements it and the start-up installs
// it (ynInstallServices).
//
// Until a service is installed, its accessor answers with a stand-in in the
// least form the callers can live with: no room, nothing signed in, empty
// lists. The first call of each operation of a stand-in writes one log line
// ("<service>::<op> is not available"), so a missing service shows in the
// log instead of failing silently.
//
// The accessors may be called from any thread and return a shared pointer
// that keeps the service alive for the caller.
#include <mycpp/myLock.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "YnBase.h"
#include "YnPeerRecords.h"
#include "YnUser.h"

class CYnImIoImpl;

// A rectangle by its edges, as the screen share takes it.
struct YnRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// ---------------------------------------------------------------------------
// Messaging manager (CYnImMgr and the parts it owns: the channel, the dialog
// registry, the troop cache, the recent sessions and the course worker).
class IYnImService
{
public:
    typedef std::function<void(const SharedYnBasePtr& record)> LoginCallback;
    typedef std::function<void(bool ok, const std::wstring& url)> UploadCallback;
    typedef std::vector<SharedYnImIoMessageItemPtr> Messages;

    virtual ~IYnImService() = default;

    // Start-up: the channel (owned from then on) and its connection settings.
    virtual bool hasChannel();
    virtual void setChannel(const std::shared_ptr<CYnImIoImpl>& channel);
    virtual void setConnection(const std::wstring& serverUrl, const std::wstring& baseUrl,
                               const std::wstring& userAgent);

    // Sign-in and sign-out. The login result (record type 1, value 0 with the
    // _YnUserLogin on success) reaches `callback` on the channel's thread.
    virtual void login(const std::wstring& account, const std::wstring& password,
                       const LoginCallback& callback);
    virtual void initUser(int userId);
    virtual void logout();
    virtual void clear();
    virtual void close();
    // The channel's force flag, connection and disconnection (tray online /
    // offline).
    virtual void setForce(bool force);
    virtual void connect();
    virtual void disconnect(bool notify);

    // Contacts and dialogs.
    virtual void showContacts();
    // Asks at once for the friend lists (troops false) or the troop list
    // that could not be loaded.
    virtual void reloadFailedLists(bool troops);
    // A plain look-up in the contact map: no request, nothing added.
    virtual SharedYnUserContactPtr lookupContact(int userId);
    // Runs `work` while the fields of the shared contacts are guarded. The
    // channel's network thread merges replies into those records under the
    // contact map's lock, so code on any other thread (the UI thread too)
    // reads or changes a shared contact's fields only in here.
    virtual void withContactFields(const std::function<void()>& work);
    // The known contact; for an unknown user the service is asked and the
    // result is empty.
    virtual SharedYnUserContactPtr findContact(int userId);
    virtual SharedIYnDialogPtr getDialog(bool isTroop, int id);
    virtual SharedIYnDialogPtr getSelfDialog();
    virtual std::vector<SharedYnImGroupPtr> getFriendGroups();
    virtual void addFriendToGroup(int groupId, const SharedYnUserContactPtr& contact);
    virtual void removeFriend(int groupId, int friendId, bool removeMyself);
    virtual void setFriendRemark(const std::wstring& remark, int userId);
    virtual void updateFriend(int userId, int groupId, const std::wstring& remark);

    // Messages.
    virtual void sendTextMessage(unsigned timestamp, const std::wstring& text, int destId, bool isTroop);
    virtual void sendImageMessage(bool isTroop, const std::wstring& path, unsigned timestamp, int destId);
    virtual int countHistoryMessages(const SharedIYnDialogPtr& dialog);
    virtual int loadHistoryMessages(Messages& out, const SharedIYnDialogPtr& dialog);
    // A page of stored history read off the calling (UI) thread; done and
    // stalled run on the UI thread.
    virtual void readHistory(const SharedIYnDialogPtr& dialog, const YnHistoryRead& read,
                             const YnHistoryDone& done, const std::function<void()>& stalled);

    // The chat dialog registry.
    virtual void openDialog(const SharedIYnDialogPtr& dialog);
    virtual void reopenDialogs();
    virtual void closeDialog(const SharedIYnDialogPtr& dialog);
    virtual void closeAllDialogs();
    virtual void findDialog(const SharedIYnDialogPtr& dialog);

    // Channel requests. The troop requests return their request id.
    virtual void applyAddFriend(int toUser, const std::wstring& remark);
    // action 3 "Agree", 4 "AgreeAndAdd", anything else "Deny".
    virtual void responseApplyAddFriend(int toUser, const std::wstring& remark, int action,
                                        const std::wstring& remarkNick);
    // The same, with the service's answer for `done` on the UI thread: status
    // 0 when it took the answer, else its status (-1: no answer) and message.
    // A service without acknowledgements reports -1.
    virtual void answerFriendRequest(
        int toUser, const std::wstring& remark, int action, const std::wstring& remarkNick,
        const std::function<void(int status, const std::wstring& message)>& done);
    virtual void updateProfile(const std::wstring& signature);
    virtual void createGroup(const std::wstring& name, const std::wstring& avatarLocal, int autoJoin,
                             int liveCourseId, const std::shared_ptr<std::vector<int>>& members);
    virtual int addGroupMember(int groupId, const std::vector<int>& userIds);
    virtual int removeGroupMember(int groupId, int memberId);
    virtual int removeGroup(int groupId);
    // -9999 leaves a switch unchanged; empty texts are left out.
    virtual int updateGroup(int groupId, const std::wstring& name, const std::wstring& logo, int autoJoin,
                            int tempChat);
    virtual int updateGroupMember(int groupId, int memberId, const std::wstring& classNick, int forbid,
                                  int role);

    // The troop cache and the troop tables.
    virtual void mergeTroop(const SharedIMTroopPtr& troop);
    virtual void refreshTroops();
    virtual void refreshTroopMembers(int troopId);
    virtual void downloadTroopLogo(const SharedIMTroopPtr& troop);
    virtual void clearTroopTable();
    virtual void clearTroopMemberTable();

    // Recent sessions and friend requests.
    virtual void showFriendBox();
    virtual void clearBoxOpen();
    virtual void setCheckAction(int userId, int action);
    virtual void queryMoreMessage();
    virtual bool hasMoreRequests();

    // The course worker. `uploadImage` calls back on the UI thread.
    virtual void getLiveCourse();
    virtual void getLiveCourseInfo(const SharedIMTroopPtr& troop);
    virtual void getLiveCourseMember(const SharedYnImLiveCourseMemberHeadPtr& query);
    virtual void uploadImage(const std::wstring& path, const UploadCallback& callback);
};

// ---------------------------------------------------------------------------
// The open room's chat service (CYnLiveChatImpl); exists while a room is open.
class IYnLiveChat
{
public:
    typedef std::function<void(const SharedYnBasePtr& reply)> ReplyCallback;

    virtual ~IYnLiveChat() = default;

    virtual void sendReview() = 0;
    virtual void requestVoteList() = 0;
    virtual void getUserScore(const ReplyCallback& callback) = 0;
    // False when the order was not sent (the room takes no rewards, or its
    // information has not come): no answer will come.
    virtual bool sendReward(const std::wstring& serial, double amount) = 0;
    virtual void SendGiftExchange(int count, int giftType) = 0;
    virtual void postReview(int teacherUid, int score, const std::wstring& review) = 0;
    virtual void sendFlowers() = 0;
    virtual void sendLiveNotice(const std::wstring& text) = 0;
    virtual void sendMessage(const std::wstring& text) = 0;
    virtual void sendImage(const std::wstring& key, const std::wstring& path) = 0;
    virtual void showImageMessage(const std::wstring& key) = 0;
    virtual void sendDuang(int count) = 0;
    virtual void sendDismiss() = 0;
    virtual void sendDuangReplyOne() = 0;
    virtual void sendDuangReplyTwo() = 0;
    virtual void sendDuangFlower() = 0;
    virtual void sendDuangRedPacket() = 0;
    virtual void sendDuangGoldMic() = 0;
    virtual void sendDuangEmoticon() = 0;
    virtual void sendDuangReply(const std::wstring& content) = 0;
    virtual void customReply(int action, int id, const std::wstring& text) = 0;
    virtual void sendControlLive(bool on) = 0;
    virtual void sendControlHandsUp(bool on) = 0;
    virtual void sendControlCamera(bool on) = 0;
    virtual void sendHandsUp() = 0;
    virtual void sendCancelHandsUp() = 0;
    virtual void sendForbid(int userId, bool forbid) = 0;
    virtual void sendSpeak(int userId, bool allow) = 0;
    // The user id the cash reward orders carry (the teacher who is live).
    virtual int rewardTargetId() = 0;
};

// The open room's media controller (CYnLiveSdkImpl); exists while a room is
// open. Called on the UI thread under the live lock.
class IYnLiveMedia
{
public:
    virtual ~IYnLiveMedia() = default;

    virtual bool openPlayer() = 0;
    virtual void closePlayer() = 0;
    virtual bool openMic() = 0;
    virtual void closeMic() = 0;
    virtual bool startAccompany(const std::wstring& a, const std::wstring& b) = 0;
    virtual void stopAccompany() = 0;
    virtual bool openCamera() = 0;
    virtual void closeCamera() = 0;
    virtual bool startVideoPush() = 0;
    virtual void stopVideo() = 0;
    virtual bool startScreenShare(const YnRect& rect) = 0;
    virtual void stopScreenShare() = 0;
    virtual bool startScreenPush() = 0;
    virtual void stopScreenPush(const std::function<void(int code)>& done) = 0;
    virtual void addShareSize(int width, int height) = 0;
    virtual void removeShareSize(int id) = 0;
    virtual void loadShareSizes() = 0;
    // Switch the open room to the device chosen in the settings (its id).
    virtual bool openTestMic(const std::string& id) = 0;
    virtual bool openTestPlayer(const std::string& id) = 0;
    virtual bool openTestCamera(const std::string& id) = 0;
    // The room's sound switch: off closes speaker and microphone (and stops
    // the video frames), on reopens exactly what was open.
    virtual void setAudioEnabled(bool on) = 0;
    virtual bool isCameraOpen() = 0;
    virtual bool isScreenSharing() = 0;
};

// The live-course manager (CYnLiveMgr with its room-user map and the fan
// medal service).
class IYnLiveService
{
public:
    virtual ~IYnLiveService() = default;

    // Guards the open room's chat and media and the current course: hold it
    // while calling chat() or media() and their operations.
    virtual mycpp::myLock& lock();
    virtual IYnLiveChat* chat();
    virtual IYnLiveMedia* media();
    // The current course, empty when none; the room's teacher id, 0 when the
    // course has no room information.
    virtual SharedYnLiveItemPtr currentItem();
    virtual int roomTeacherId();

    virtual void setLoginUser(int userId);
    virtual void startLiveList();
    virtual void enterLiveCourse(int liveId);
    virtual bool openLiveCourse(int groupId, int liveId);
    virtual void closeLiveCourse();
    virtual void openHyperLink();
    virtual bool openMic();
    // Device codes 1032 microphone, 1033 speaker, 1036 accompaniment.
    virtual int getDeviceState(int code);
    virtual std::wstring getLiveName();
    virtual std::wstring getLiveViewUrl();
    virtual std::wstring getCoursewareUrl();
    virtual std::wstring getTeacherCountUrl();
    virtual void requestMgrLive(int arg);
    virtual void requestVipLive(int arg);
    virtual void requestOpenLive(int arg);
    virtual void requestPublicChannel(int arg);
    // Last week's ranking when the flag is set, this week's otherwise.
    virtual void requestVipList(int teacherUid, bool lastWeek);
    virtual void sendTreasure(const SharedYnBasePtr& treasure);
    virtual void digTreasure();
    virtual void digTreasureInfo();
    virtual void updateUserInfo(const std::shared_ptr<_YnUser>& user);

    // The room-user map.
    virtual SharedYnUserLivePtr findUser(int userId);
    virtual bool isForbid(int userId);
    // Room flags read without the lock: speaking open to all, somebody holds
    // the control state, the fifth control byte.
    virtual bool roomFlagFirst();
    virtual bool roomFlagSecond();
    virtual bool roomFlagFourth();

    // The fan medal service.
    virtual void requestFansMedal();
    virtual void selectFansMedal(int medalId);

private:
    mycpp::myLock m_lock;
};

// ---------------------------------------------------------------------------
// The audio/video SDK manager (CYnSdkMgr and CYnSdkImpl).
class IYnSdkService
{
public:
    virtual ~IYnSdkService() = default;

    // On the UI thread, with the decimal user id and the user signature.
    virtual void login(const std::wstring& identifier, const std::wstring& userSig);
    virtual void logout(bool force);
    // True once the IM SDK login succeeded (any thread).
    virtual bool isLoggedIn();
    // True while an audio/video room is held (any thread).
    virtual bool hasRoom();
    // Kills the login retry timer and clears its id.
    virtual void stopRetryTimer();
    // The IM SDK's logged-in user, empty once it has logged out (any thread).
    virtual std::wstring loginUser();
    // Stops the AV context and logs out of the IM SDK (shutdown).
    virtual void sdkLogout(const std::function<void()>& done);
    virtual void initDevice();
    // Device ids "\audio\player" and "\audio\mic" of the AV context.
    virtual void setDeviceVolume(const std::wstring& deviceId, int volume);
    virtual void setAccompanyVolume(int volume);
    virtual bool changeScreenShareSize(const YnRect& rect);
};

// ---------------------------------------------------------------------------
// The global message channel (CYnAdsMgr).
class IYnAdsService
{
public:
    virtual ~IYnAdsService() = default;

    // (Re)creates the channel; once per sign-in.
    virtual void start();
    // Disconnects and deletes the channel and clears the started flag.
    virtual void stop();
};

// ---------------------------------------------------------------------------
// Installation and access. Installing null puts the stand-in back.
void ynInstallImService(const std::shared_ptr<IYnImService>& service);
void ynInstallLiveService(const std::shared_ptr<IYnLiveService>& service);
void ynInstallSdkService(const std::shared_ptr<IYnSdkService>& service);
void ynInstallAdsService(const std::shared_ptr<IYnAdsService>& service);

std::shared_ptr<IYnImService> ynIm();
std::shared_ptr<IYnLiveService> ynLive();
std::shared_ptr<IYnSdkService> ynSdk();
std::shared_ptr<IYnAdsService> ynAds();
