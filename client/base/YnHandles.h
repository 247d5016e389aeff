#pragma once
// The handle interfaces: what the windows may ask of their presenters. The
// start-up creates one handle per id and registers it (YnFormRegistry.h); a
// window reaches its own handle through CYnObjectUi::getHandle() and others
// through getHandle(id), and casts to the interface with dynamic_cast.
//
// Every interface begins with the three virtual operations of CYnObject
// (destructor, setValue, doAction); the numbers in the comments are the
// positions of the further operations in the virtual order. Never reorder
// them, never insert one in between.
//
// A few operations are also known to the windows under a second name; those
// names are plain inline forwarders below the virtual operations and take no
// place in the virtual order.
//
// Everything here is called on the UI thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "YnCfg.h"
#include "YnObject.h"
#include "YnPeerRecords.h"
#include "YnUser.h"

// ---------------------------------------------------------------------------
// Login handle (id 2)
//  doAction 1: quit; 2: cancel the sign-in under way; 3, 4, 5: open the
//           password-recovery, password-change and registration pages;
//           6: continue after the verification prompt; 7: sign-in time-out.
class IYnLoginHandle : public CYnObjectHandle
{
public:
    virtual void login(const std::wstring& account, const std::wstring& password, bool remember,
                       bool autoLogin) = 0;                          // 3
    virtual void onAccountChanged(const std::wstring& account) = 0;  // 4
};

// ---------------------------------------------------------------------------
// Main handle (id 3)
//  doAction 0: open the VIP course page; 1: refresh the four course lists;
//  2: ask again for the friend lists, 3 for the troop list, that could not
//  be loaded.
class IYnMainHandle : public CYnObjectHandle
{
public:
    virtual bool isAutoHide() = 0;                                   // 3
    virtual bool isHideTray() = 0;                                   // 4
    virtual void reserved(int x, int y, int width, int height) = 0;  // 5
    virtual bool enterLive(int liveId) = 0;                          // 6
    virtual bool openLiveCourse(int groupId, int liveId) = 0;        // 7
    // Bit 9 (0x200) of the signed-in user's role flags: teacher or assistant.
    virtual bool hasRoleFlag9() = 0;  // 8
    // 3 the vote list, 4 a vote, 5 the students' vote list; else "".
    virtual std::wstring getVoteUrl(int kind) = 0;  // 9
    // 0 the forum topic, 1 the mobile verification page, 2 the user page.
    virtual void openUrl(int which) = 0;  // 10
    // Kind 6 opens a folder or a document, or an http(s) page in the
    // browser (without the session); other kinds nothing.
    virtual void openFile(int kind, const std::wstring& path) = 0;  // 11
    virtual void checkVerification(int openPage) = 0;               // 12
    // The signed-in user's verification flag.
    virtual bool getUserFlag() = 0;  // 13

    bool isTeacher() { return hasRoleFlag9(); }
    void checkRealName(bool openPage) { checkVerification(openPage ? 1 : 0); }
};

// ---------------------------------------------------------------------------
// Setting handle (id 8)

// Everything the settings window edits. The account switches and the SDK
// configuration are the live records themselves, so an edit is visible at
// once; saveSettings writes them back.
struct _YnSetting
{
    bool isStartup = false;     // start the program at sign-in to the desktop
    bool isAutoUpdate = false;  // update_type 1: no update check at start, a silent one after sign-in
    std::shared_ptr<_YnUserConfig> userConfig;
    std::shared_ptr<_YnSdkConfig> sdkConfig;
};
typedef std::shared_ptr<_YnSetting> SharedYnSettingPtr;

class IYnSettingHandle : public CYnObjectHandle
{
public:
    // The same record on every call.
    virtual SharedYnSettingPtr loadSettings() = 0;                     // 3
    virtual void saveSettings(const SharedYnSettingPtr& setting) = 0;  // 4
};

// ---------------------------------------------------------------------------
// Live handle (id 4)
//  doAction 5: request the open course's share link; 6: send the rating
//           invitation ("review") of the open room.
// Operations on the open room's chat or media do nothing (false, 0, "")
// while no room is open.
class IYnLiveHandle : public CYnObjectHandle
{
public:
    typedef std::function<void(const SharedYnBasePtr& reply)> ReplyCallback;

    virtual bool getChatValue() = 0;                       // 3: the signed-in user may not speak
    virtual bool getLiveMgrFlagFirst() = 0;                // 4
    virtual bool getLiveMgrFlagSecond() = 0;               // 5
    virtual bool getLiveMgrFlagThird() = 0;                // 6
    virtual bool getSdkFlagFirst() = 0;                    // 7: the own camera is open
    virtual bool getSdkFlagSecond() = 0;                   // 8: the own screen is shared
    virtual SharedYnUserLivePtr findUser(int userId) = 0;  // 9
    virtual int getLiveId() = 0;                           // 10
    virtual std::wstring getCurrentLive() = 0;             // 11: the course name
    virtual std::wstring getCourseUrl() = 0;               // 12
    virtual std::wstring getCourseIdUrl() = 0;             // 13
    virtual std::wstring getLiveUrl() = 0;                 // 14
    virtual void requestUserFansMedal() = 0;               // 15
    virtual void selectFansMedal(int medalId) = 0;         // 16
    virtual void requestVipList() = 0;                     // 17
    virtual void requestVoteList() = 0;                    // 18
    // The record is a treasure request (YnTreasureSend), passed on untouched.
    virtual void sendTreasure(const SharedYnBasePtr& treasure) = 0;  // 19
    virtual void digTreasure() = 0;                                  // 20
    virtual void digTreasureInfo(int unused) = 0;                    // 21
    virtual int getRewardTargetId() = 0;                             // 22
    // Device 1 speaker, 2 microphone, 3 accompaniment.
    virtual int getDeviceState(int device) = 0;                    // 23
    virtual void setVolume(int device, int volume) = 0;            // 24
    virtual void getUserScore(const ReplyCallback& callback) = 0;  // 25
    // The signed-in user id followed by the milliseconds since 1970.
    virtual std::wstring makeUniqueKey() = 0;  // 26
    // False when no order went out (no room chat yet, or the room takes no
    // rewards): no payment code will come for it.
    virtual bool sendReward(const std::wstring& serial, double amount) = 0;                  // 27
    virtual void sendGiftExchange(const std::wstring& serial, int count, int giftType) = 0;  // 28
    virtual void commitMark(int teacherUid, int score, const std::wstring& review) = 0;      // 29
    // 1 flowers, 2 room notice, 3 chat line, 4 picture (extra = its key,
    // text = its file path).
    virtual void sendMessage(int type, const std::wstring& extra, const std::wstring& text) = 0;  // 30
    virtual void reloadImage(const std::wstring& key) = 0;                                        // 31
    // 1 duang, 2 dismiss, 3 reply "1", 4 reply "2", 5 flower, 6 red packet,
    // 7 gold microphone, 8 emoticon.
    virtual void sendDuang(int kind, int count) = 0;                      // 32
    virtual void sendReply(int unused, const std::wstring& content) = 0;  // 33
    // Custom quick replies: 1 add, 2 delete, 3 load all, 4 update.
    virtual void customReply(int action, int id, const std::wstring& text) = 0;  // 34
    // 1 add a size, 2 remove the size `id`, 3 load the sizes.
    virtual void setShareScreen(int op, int id, int width, int height) = 0;                        // 35
    virtual void closeLiveCourse() = 0;                                                            // 36
    virtual void controlLive(bool on) = 0;                                                         // 37
    virtual void controlHandsUp(bool on) = 0;                                                      // 38
    virtual void handsUp(bool raise) = 0;                                                          // 39
    virtual void forbid(int userId, bool on) = 0;                                                  // 40
    virtual void allowSpeak(int userId, bool allow) = 0;                                           // 41
    virtual bool setDevice(int device, bool on) = 0;                                               // 42
    virtual bool setAudioEnabled(bool on) = 0;                                                     // 43
    virtual bool setCamera(bool on, bool withPush) = 0;                                            // 44
    virtual bool setScreenShare(bool on, int x, int y, int width, int height, bool withPush) = 0;  // 45
    virtual bool changeScreenShareSize(int x, int y, int width, int height) = 0;                   // 46

    std::wstring getLiveName() { return getCurrentLive(); }
    int getLivingTeacherId() { return getRewardTargetId(); }
    int getDeviceVolume(int device) { return getDeviceState(device); }
    void setDeviceVolume(int device, int volume) { setVolume(device, volume); }
    std::wstring newRequestSerial() { return makeUniqueKey(); }
    void sendChatCommand(int action, int id, const std::wstring& text) { customReply(action, id, text); }
    bool setScreenShareArea(int x, int y, int width, int height)
    {
        return changeScreenShareSize(x, y, width, height);
    }
};

// ---------------------------------------------------------------------------
// Chat handle (id 9)
//  setValue 0 (int course id): open that course's page in the browser.
class IYnChatHandle : public CYnObjectHandle
{
public:
    typedef std::function<void(const SharedYnUserContactPtr& user)> UserCallback;
    typedef std::vector<SharedYnImIoMessageItemPtr> Messages;
    typedef std::shared_ptr<std::vector<int>> SharedIds;

    // A confirmed contact at once; otherwise (unless localOnly) a room user,
    // or an empty pointer now and the service's answer later at `callback`.
    virtual SharedYnUserContactPtr resolveUser(int userId, const UserCallback& callback,
                                               bool localOnly) = 0;          // 3
    virtual int countHistoryMessages(const SharedIYnDialogPtr& dialog) = 0;  // 4
    virtual std::vector<SharedYnImGroupPtr> getFriendGroups() = 0;           // 5
    // The message id is the chat window's key of the message (its send time
    // in seconds); the result comes back through IYnChatForm::setMessageState.
    virtual void sendImageMessage(int messageId, int destId, const std::wstring& path,
                                  bool isTroop) = 0;                                                      // 6
    virtual void reservedNotify(int, int, int, int, int, int) = 0;                                        // 7
    virtual void reservedRequest(int, int, int, int, int, int) = 0;                                       // 8
    virtual void sendTextMessage(int messageId, int destId, const std::wstring& text, bool isTroop) = 0;  // 9
    virtual void openUserDialog(int userId) = 0;                                  // 10
    virtual void openDialog(const SharedIYnDialogPtr& dialog) = 0;                // 11
    virtual void reopenDialogs() = 0;                                             // 12
    virtual void closeDialog(const SharedIYnDialogPtr& dialog) = 0;               // 13
    virtual void closeAllDialogs() = 0;                                           // 14
    virtual void applyAddFriend(int toUser, const std::wstring& remark) = 0;      // 15
    virtual void removeFriend(int groupId, int friendId, bool removeMyself) = 0;  // 16
    virtual void findDialog(const SharedIYnDialogPtr& dialog) = 0;                // 17
    // Refuses the contact's friend request ("Deny").
    virtual void responseApplyAddFriend(const SharedYnUserContactPtr& contact,
                                        const std::wstring& remark) = 0;  // 18
    // Accepts it into a friend group ("AgreeAndAdd").
    virtual void responseApplyAddFriendToGroup(int groupId, const SharedYnUserContactPtr& contact) = 0;  // 19
    virtual void updateProfile(const std::wstring& signature) = 0;                                       // 20
    virtual void setFriendRemark(const std::wstring& remark, int userId) = 0;                            // 21
    virtual void updateFriend(int userId, int groupId, const std::wstring& remark) = 0;                  // 22
    // One page of older stored messages, newest first; the table read's result.
    virtual int loadHistoryMessages(Messages& out, const SharedIYnDialogPtr& dialog) = 0;  // 23
    virtual void createGroup(const std::wstring& name, const std::wstring& avatarLocal, int autoJoin,
                             int liveCourseId, const SharedIds& members) = 0;  // 24
    // The troop requests return their request id (the tick count when sent).
    virtual int addGroupMember(int groupId, int userId) = 0;                               // 25
    virtual int addGroupMembers(int groupId, const SharedIds& userIds) = 0;                // 26
    virtual int removeGroupMember(int groupId, int memberId) = 0;                          // 27
    virtual void removeGroup(int groupId) = 0;                                             // 28
    virtual void getLiveCourse() = 0;                                                      // 29
    virtual void getLiveCourseInfo(const SharedIMTroopPtr& troop) = 0;                     // 30
    virtual void getLiveCourseMember(const SharedYnImLiveCourseMemberHeadPtr& query) = 0;  // 31
    virtual int updateGroup(int groupId, const std::wstring& name, const std::wstring& logo, int autoJoin,
                            int tempChat) = 0;  // 32
    virtual int updateGroupMember(int groupId, int memberId, const std::wstring& classNick, int forbid,
                                  int role) = 0;                                            // 33
    virtual void uploadImage(const SharedIMTroopPtr& troop, const std::wstring& path) = 0;  // 34
    virtual SharedIYnDialogPtr getSelfDialog() = 0;                                         // 35
    virtual void mergeTroop(const SharedIMTroopPtr& troop) = 0;                             // 36
    virtual void setRefuse(const SharedYnUserContactPtr& contact) = 0;                      // 37
    // Slot 19 with a completion: the contact is filed as a friend only once
    // the service took the answer; `done` gets the status (0 accepted) and the
    // service's message, on the UI thread, once. Without an override it runs
    // slot 19 and reports 0.
    typedef std::function<void(int status, const std::wstring& message)> AnswerDone;
    virtual void responseApplyAddFriendToGroupThen(int groupId, const SharedYnUserContactPtr& contact,
                                                   const AnswerDone& done)  // 38
    {
        responseApplyAddFriendToGroup(groupId, contact);
        if (done) done(0, std::wstring());
    }
    // Slot 18 with a completion: the refusal counts only once the service took
    // it; `done` as for slot 38. Without an override it runs slot 18 and
    // reports 0.
    virtual void responseApplyAddFriendThen(const SharedYnUserContactPtr& contact, const std::wstring& remark,
                                            const AnswerDone& done)  // 39
    {
        responseApplyAddFriend(contact, remark);
        if (done) done(0, std::wstring());
    }
    // Slots 23 and 4 without waiting on the UI thread for the database: the
    // page of stored history that `read` asks for comes to `done` on the UI
    // thread, once; `stalled` hears, at most once, that the database cannot
    // be read for now (done follows when it can). The caller keeps its own
    // place in the history. Without an override it runs slots 23 and 4 at
    // once.
    virtual void readHistoryThen(const SharedIYnDialogPtr& dialog, const YnHistoryRead& read,
                                 const YnHistoryDone& done, const std::function<void()>& stalled)  // 40
    {
        (void)stalled;
        YnHistoryPage page;
        if (read.limit > 0) loadHistoryMessages(page.messages, dialog);
        page.more = countHistoryMessages(dialog) > 0;
        if (done) done(page);
    }

    SharedYnUserContactPtr findUser(int userId, const UserCallback& callback, bool heldOnly)
    {
        return resolveUser(userId, callback, heldOnly);
    }
    void findContact(SharedYnUserContactPtr& out, int userId, const UserCallback& callback, bool cachedOnly)
    {
        out = resolveUser(userId, callback, cachedOnly);
    }
    // The list form is also known as addGroupMember, the one-user form as
    // addGroupMembers.
    int addGroupMember(int groupId, const SharedIds& userIds) { return addGroupMembers(groupId, userIds); }
    int addGroupMembers(int groupId, int userId) { return addGroupMember(groupId, userId); }
};

// ---------------------------------------------------------------------------
// Data handle (ids 5 and 6), one per profile card.
class IYnDataHandle : public CYnObjectHandle
{
public:
    virtual void openUserPage() = 0;  // 3
    // 0 means the signed-in user.
    virtual void showUser(int userId) = 0;                             // 4
    virtual void saveProfile(const SharedYnUserLoginPtr& record) = 0;  // 5
};

// ---------------------------------------------------------------------------
// Friend-box handle (id 10)
class IYnFriendBoxHandle : public CYnObjectHandle
{
public:
    virtual void loadRequests() = 0;                          // 3
    virtual void clearBoxOpen() = 0;                          // 4
    virtual void setCheckAction(int userId, int action) = 0;  // 5
    virtual void queryMoreRequests() = 0;                     // 6
    virtual bool hasMoreRequests() = 0;                       // 7

    void closeBox() { clearBoxOpen(); }
    void clearRequests() { clearBoxOpen(); }
    void recordAnswer(int userId, int action) { setCheckAction(userId, action); }
    void getRequests(int userId, int action) { setCheckAction(userId, action); }
    bool closeRequests() { return hasMoreRequests(); }
};

// ---------------------------------------------------------------------------
// IM handle (id 16, no form): the chat input's maintenance commands.
class IYnImHandle : public CYnObjectHandle
{
public:
    virtual void refreshTroops() = 0;                   // 3
    virtual void refreshTroopMembers(int troopId) = 0;  // 4
    virtual void clearTroops() = 0;                     // 5
    virtual void clearTroopMembers() = 0;               // 6
};

// ---------------------------------------------------------------------------
// Tray handle (id 1)
//  doAction 0: go online again; 1: go offline.
class IYnSystemTrayHandle : public CYnObjectHandle
{
public:
    virtual void quit() = 0;             // 3
    virtual void showMainOrLogin() = 0;  // 4
};
