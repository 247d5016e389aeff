/*
 * Turns service calls into journal lines and answers them from public fields or fixed values: a
 * test sets the fields, runs the code under test, then compares the lines. Fakes given the same
 * Journal write to it in call order, so one test can check a sequence that crosses services.
 * FakeLive owns the chat and media fakes of its room and hands them out as raw pointers, null
 * until the test creates them. Some queries, such as lookupContact and isCameraOpen, leave no
 * line. The Journal is held by reference and must outlive the fakes.
 */
#pragma once
// Recording stand-ins of the services the core calls (YnServices.h), for the
// tests of the handles and the live main object. Each writes its calls into
// a journal as "<service>.<operation>(<arguments>)"; answers are fields the
// test sets. Install them with ynInstall...Service and put the program's own
// back (or null) when done.
#include <atomic>
#include <map>
#include <mutex>

#include "YnFakeForms.h"
#include "YnServices.h"

namespace lctest {

// The two callbacks are treated differently: login keeps its callback for the test to call later,
// uploadImage calls its own at once. Bool arguments go through std::to_string, which promotes them
// to int, so setForce(true) is journaled as im.setForce(1).
class RecordingIm : public IYnImService
{
public:
    explicit RecordingIm(Journal& j) : m_j(j) {}

    // The second argument is ignored and stays out of the journal, so an expected line holds just
    // the account. No result is produced here; the login stays unanswered until the test calls
    // loginCallback.
    void login(const std::wstring& account, const std::wstring&, const LoginCallback& callback) override
    {
        m_j.add("im.login(" + utf8(account) + ")");
        // Protects the store against a test that reads loginCallback from another thread, provided
        // the test takes the same lock.
        std::lock_guard<std::mutex> guard(lock);
        loginCallback = callback;
    }
    void initUser(int userId) override { m_j.add("im.initUser(" + std::to_string(userId) + ")"); }
    void logout() override { m_j.add("im.logout()"); }
    void clear() override { m_j.add("im.clear()"); }
    void close() override { m_j.add("im.close()"); }
    void setForce(bool force) override { m_j.add("im.setForce(" + std::to_string(force) + ")"); }
    void connect() override { m_j.add("im.connect()"); }
    void disconnect(bool notify) override { m_j.add("im.disconnect(" + std::to_string(notify) + ")"); }
    void showContacts() override { m_j.add("im.showContacts()"); }
    // The silent form of findContact: the same lookup without a journal line, so expected
    // sequences must not list it. An id that is not in contacts gives null.
    SharedYnUserContactPtr lookupContact(int userId) override
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = contacts.find(userId);
        return it == contacts.end() ? nullptr : it->second;
    }
    SharedYnUserContactPtr findContact(int userId) override
    {
        m_j.add("im.findContact(" + std::to_string(userId) + ")");
        // lookupContact takes the lock itself and std::mutex is not recursive, so the lock must
        // not be held at this point.
        return lookupContact(userId);
    }
    // Contacts double as dialogs here. isTroop is journaled but does not steer the lookup:
    // getDialog(true, 5) writes im.getDialog(1,5) and returns the contact stored under 5, or null
    // if there is none.
    SharedIYnDialogPtr getDialog(bool isTroop, int id) override
    {
        m_j.add("im.getDialog(" + std::to_string(isTroop) + "," + std::to_string(id) + ")");
        return lookupContact(id);
    }
    void openDialog(const SharedIYnDialogPtr& dialog) override
    {
        // A null dialog is journaled as id 0 instead of being dereferenced; addFriendToGroup
        // treats a null contact the same way.
        m_j.add("im.openDialog(" + std::to_string(dialog ? dialog->getId() : 0) + ")");
    }
    void addFriendToGroup(int groupId, const SharedYnUserContactPtr& c) override
    {
        m_j.add("im.addFriendToGroup(" + std::to_string(groupId) + "," + std::to_string(c ? c->id : 0) + ")");
    }
    void responseApplyAddFriend(int toUser, const std::wstring& remark, int action,
                                const std::wstring& remarkNick) override
    {
        m_j.add("im.responseApplyAddFriend(" + std::to_string(toUser) + "," + utf8(remark) + "," +
                std::to_string(action) + "," + utf8(remarkNick) + ")");
    }
    int updateGroup(int groupId, const std::wstring& name, const std::wstring& logo, int autoJoin,
                    int tempChat) override
    {
        m_j.add("im.updateGroup(" + std::to_string(groupId) + "," + utf8(name) + "," + utf8(logo) + "," +
                std::to_string(autoJoin) + "," + std::to_string(tempChat) + ")");
        // The same answer whatever the arguments, so a test can check that its caller hands on the
        // service's result.
        return 4242;
    }
    void downloadTroopLogo(const SharedIMTroopPtr&) override { m_j.add("im.downloadTroopLogo()"); }
    // Answers before it returns and on the caller's thread, so the callback runs inside the
    // caller's own uploadImage call. It is invoked without a check and must be callable. With
    // uploadOk false it receives false and an empty string.
    void uploadImage(const std::wstring& path, const UploadCallback& callback) override
    {
        m_j.add("im.uploadImage(" + utf8(path) + ")");
        callback(uploadOk, uploadOk ? L"http://127.0.0.1/logo.png" : std::wstring());
    }
    void clearTroopTable() override { m_j.add("im.clearTroopTable()"); }
    void clearTroopMemberTable() override { m_j.add("im.clearTroopMemberTable()"); }

    // Guards loginCallback and contacts, but not uploadOk. A test may hold it while it fills
    // contacts or reads loginCallback, but must release it before calling login, lookupContact,
    // findContact or getDialog on the same thread, since those lock it themselves.
    std::mutex lock;
    LoginCallback loginCallback;
    std::map<int, SharedYnUserContactPtr> contacts;
    bool uploadOk = true;

private:
    Journal& m_j;
};

// Has no fields to set: sendReward answers true and rewardTargetId 77 whatever was called before.
class FakeChat : public IYnLiveChat
{
public:
    explicit FakeChat(Journal& j) : m_j(j) {}
    void sendReview() override { m_j.add("chat.sendReview()"); }
    void requestVoteList() override { m_j.add("chat.requestVoteList()"); }
    // The callback is dropped without being called, so a caller waiting for a score gets none from
    // this fake.
    void getUserScore(const ReplyCallback&) override { m_j.add("chat.getUserScore()"); }
    bool sendReward(const std::wstring& s, double a) override
    {
        // The amount is journaled in hundredths and the cast cuts towards zero: 1.5 is written as
        // 150, and 2.349 as 234.
        m_j.add("chat.sendReward(" + utf8(s) + "," + std::to_string(int(a * 100)) + ")");
        return true;
    }
    void SendGiftExchange(int c, int t) override
    {
        m_j.add("chat.SendGiftExchange(" + std::to_string(c) + "," + std::to_string(t) + ")");
    }
    void postReview(int u, int s, const std::wstring& r) override
    {
        m_j.add("chat.postReview(" + std::to_string(u) + "," + std::to_string(s) + "," + utf8(r) + ")");
    }
    void sendFlowers() override { m_j.add("chat.sendFlowers()"); }
    void sendLiveNotice(const std::wstring& t) override { m_j.add("chat.sendLiveNotice(" + utf8(t) + ")"); }
    void sendMessage(const std::wstring& t) override { m_j.add("chat.sendMessage(" + utf8(t) + ")"); }
    void sendImage(const std::wstring& k, const std::wstring& p) override
    {
        m_j.add("chat.sendImage(" + utf8(k) + "," + utf8(p) + ")");
    }
    void showImageMessage(const std::wstring& k) override
    {
        m_j.add("chat.showImageMessage(" + utf8(k) + ")");
    }
    void sendDuang(int c) override { m_j.add("chat.sendDuang(" + std::to_string(c) + ")"); }
    void sendDismiss() override { m_j.add("chat.sendDismiss()"); }
    void sendDuangReplyOne() override { m_j.add("chat.sendDuangReplyOne()"); }
    void sendDuangReplyTwo() override { m_j.add("chat.sendDuangReplyTwo()"); }
    void sendDuangFlower() override { m_j.add("chat.sendDuangFlower()"); }
    void sendDuangRedPacket() override { m_j.add("chat.sendDuangRedPacket()"); }
    void sendDuangGoldMic() override { m_j.add("chat.sendDuangGoldMic()"); }
    void sendDuangEmoticon() override { m_j.add("chat.sendDuangEmoticon()"); }
    void sendDuangReply(const std::wstring& c) override { m_j.add("chat.sendDuangReply(" + utf8(c) + ")"); }
    void customReply(int a, int i, const std::wstring& t) override
    {
        m_j.add("chat.customReply(" + std::to_string(a) + "," + std::to_string(i) + "," + utf8(t) + ")");
    }
    void sendControlLive(bool on) override { m_j.add("chat.sendControlLive(" + std::to_string(on) + ")"); }
    void sendControlHandsUp(bool on) override
    {
        m_j.add("chat.sendControlHandsUp(" + std::to_string(on) + ")");
    }
    void sendControlCamera(bool on) override
    {
        m_j.add("chat.sendControlCamera(" + std::to_string(on) + ")");
    }
    void sendHandsUp() override { m_j.add("chat.sendHandsUp()"); }
    void sendCancelHandsUp() override { m_j.add("chat.sendCancelHandsUp()"); }
    void sendForbid(int u, bool f) override
    {
        m_j.add("chat.sendForbid(" + std::to_string(u) + "," + std::to_string(f) + ")");
    }
    void sendSpeak(int u, bool a) override
    {
        m_j.add("chat.sendSpeak(" + std::to_string(u) + "," + std::to_string(a) + ")");
    }
    int rewardTargetId() override { return 77; }

private:
    Journal& m_j;
};

// Opening and closing the player, microphone or camera changes `state` as well as the journal, so
// later queries and setAudioEnabled see the effect. The openTest... calls only record.
class FakeMedia : public IYnLiveMedia
{
public:
    // The state bytes the fake keeps, as the media controller does.
    struct State
    {
        // Written by setAudioEnabled alone. The open methods do not consult it, so openMic still
        // succeeds while audio is off.
        bool audioEnabled = true;
        // For the test to set: startScreenShare and stopScreenShare write their lines but leave
        // this flag as it is.
        bool screenSharing = false;
        bool cameraOpen = false;
        bool micOpen = false;
        // Together with playerWanted, remembers what was open when audio was switched off, for
        // setAudioEnabled(true) to reopen.
        bool micWanted = false;
        bool playerOpen = false;
        bool playerWanted = false;
    };

    explicit FakeMedia(Journal& j) : m_j(j) {}
    bool openPlayer() override
    {
        m_j.add("media.openPlayer()");
        state.playerOpen = true;
        return true;
    }
    void closePlayer() override
    {
        m_j.add("media.closePlayer()");
        state.playerOpen = false;
    }
    bool openMic() override
    {
        m_j.add("media.openMic()");
        state.micOpen = true;
        return true;
    }
    void closeMic() override
    {
        m_j.add("media.closeMic()");
        state.micOpen = false;
    }
    bool startAccompany(const std::wstring&, const std::wstring&) override
    {
        m_j.add("media.startAccompany()");
        return true;
    }
    void stopAccompany() override { m_j.add("media.stopAccompany()"); }
    bool openCamera() override
    {
        m_j.add("media.openCamera()");
        // The flag takes the answer itself, so a refused open leaves the camera marked closed even
        // if it was open before.
        state.cameraOpen = cameraOk;
        return cameraOk;
    }
    void closeCamera() override
    {
        m_j.add("media.closeCamera()");
        state.cameraOpen = false;
    }
    bool startVideoPush() override
    {
        m_j.add("media.startVideoPush()");
        return pushOk;
    }
    void stopVideo() override { m_j.add("media.stopVideo()"); }
    bool startScreenShare(const YnRect& r) override
    {
        m_j.add("media.startScreenShare(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                std::to_string(r.right) + "," + std::to_string(r.bottom) + ")");
        return true;
    }
    void stopScreenShare() override { m_j.add("media.stopScreenShare()"); }
    bool startScreenPush() override
    {
        m_j.add("media.startScreenPush()");
        return pushOk;
    }
    // The callback is not called; the journal line is the only trace of the stop.
    void stopScreenPush(const std::function<void(int)>&) override { m_j.add("media.stopScreenPush()"); }
    void addShareSize(int w, int h) override
    {
        m_j.add("media.addShareSize(" + std::to_string(w) + "," + std::to_string(h) + ")");
    }
    void removeShareSize(int id) override { m_j.add("media.removeShareSize(" + std::to_string(id) + ")"); }
    void loadShareSizes() override { m_j.add("media.loadShareSizes()"); }
    bool openTestMic(const std::string& id) override
    {
        m_j.add("media.openTestMic(" + id + ")");
        return true;
    }
    bool openTestPlayer(const std::string& id) override
    {
        m_j.add("media.openTestPlayer(" + id + ")");
        return true;
    }
    bool openTestCamera(const std::string& id) override
    {
        m_j.add("media.openTestCamera(" + id + ")");
        return true;
    }

    // Writes no line of its own; it shows through the open and close calls it makes. With the
    // player open and the microphone closed, switching off writes media.closePlayer() and
    // media.closeMic(), and switching on again writes media.openPlayer() alone.
    void setAudioEnabled(bool on) override
    {
        if (on) {
            state.audioEnabled = true;
            // The wanted flags are not cleared after use, so a second setAudioEnabled(true) opens
            // the same devices again and repeats their lines.
            if (state.playerWanted) openPlayer();
            if (state.micWanted) openMic();
        } else {
            // Must come before the closes, which clear the open flags; saved afterwards, both
            // would be false and nothing would reopen. For the same reason a second switch-off in
            // a row saves false for both.
            state.playerWanted = state.playerOpen;
            state.micWanted = state.micOpen;
            // Both closes run even for a device that is not open, so each switch-off adds two
            // lines.
            closePlayer();
            closeMic();
            state.audioEnabled = false;
        }
    }
    bool isCameraOpen() override { return state.cameraOpen; }
    bool isScreenSharing() override { return state.screenSharing; }

    State state;
    bool cameraOk = true;
    // Answers startVideoPush and startScreenPush alike; to fail just one of them, change it
    // between the calls.
    bool pushOk = true;

private:
    Journal& m_j;
};

// A live service whose room the test opens and closes.
class FakeLive : public IYnLiveService
{
public:
    explicit FakeLive(Journal& j) : m_j(j) {}

    // Null stands for no open chat room. FakeLive keeps ownership, so a pointer obtained here
    // dangles once the test resets or replaces chatRoom; the same goes for media().
    IYnLiveChat* chat() override { return chatRoom.get(); }
    IYnLiveMedia* media() override { return mediaRoom.get(); }
    SharedYnLiveItemPtr currentItem() override { return item; }
    int roomTeacherId() override { return teacherId; }
    void setLoginUser(int userId) override { m_j.add("live.setLoginUser(" + std::to_string(userId) + ")"); }
    void startLiveList() override { m_j.add("live.startLiveList()"); }
    void openHyperLink() override { m_j.add("live.openHyperLink()"); }
    bool openMic() override
    {
        m_j.add("live.openMic()");
        // With a media room the journal gets live.openMic() and then media.openMic(). Without one
        // it gets the first line alone and the answer is false.
        return mediaRoom && mediaRoom->openMic();
    }
    int getDeviceState(int code) override
    {
        m_j.add("live.getDeviceState(" + std::to_string(code) + ")");
        // Echoes the code, so getDeviceState(3) returns 3 and a test can see which code was asked
        // for from the result too.
        return code;
    }
    // The argument is left out of the line, here and in the three requests that follow;
    // requestVipList does record its arguments.
    void requestMgrLive(int) override { m_j.add("live.requestMgrLive()"); }
    void requestVipLive(int) override { m_j.add("live.requestVipLive()"); }
    void requestOpenLive(int) override { m_j.add("live.requestOpenLive()"); }
    void requestPublicChannel(int) override { m_j.add("live.requestPublicChannel()"); }
    void requestVipList(int t, bool w) override
    {
        m_j.add("live.requestVipList(" + std::to_string(t) + "," + std::to_string(w) + ")");
    }
    void updateUserInfo(const std::shared_ptr<_YnUser>& u) override
    {
        m_j.add("live.updateUserInfo(" + std::to_string(u ? u->id : 0) + ")");
    }
    SharedYnUserLivePtr findUser(int userId) override
    {
        // There is no lock here, unlike in RecordingIm, so fill roomUsers before another thread
        // can call this. An unknown id gives null, and no line is written.
        auto it = roomUsers.find(userId);
        return it == roomUsers.end() ? nullptr : it->second;
    }

    // Held by concrete type, so a test can reach FakeMedia's state and cameraOk through mediaRoom.
    // Chat and media are separate: one can exist without the other.
    std::unique_ptr<FakeChat> chatRoom;
    std::unique_ptr<FakeMedia> mediaRoom;
    SharedYnLiveItemPtr item;
    int teacherId = 0;
    std::map<int, SharedYnUserLivePtr> roomUsers;

private:
    Journal& m_j;
};

// Login state and exit polling are independent. isLoggedIn looks at the identifier stored by
// login, loginUser at the sdkChecks countdown. logout and sdkLogout only record: they change
// neither.
class RecordingSdk : public IYnSdkService
{
public:
    explicit RecordingSdk(Journal& j) : m_j(j) {}
    void login(const std::wstring& identifier, const std::wstring& sig) override
    {
        // Of sig, the journal shows only whether it was non-empty: identifier "7" with some sig
        // gives sdk.login(7,1), with an empty one sdk.login(7,0).
        m_j.add("sdk.login(" + utf8(identifier) + "," + std::to_string(!sig.empty()) + ")");
        std::lock_guard<std::mutex> guard(m_lock);
        m_user = identifier;
    }
    void logout(bool force) override { m_j.add("sdk.logout(" + std::to_string(force) + ")"); }
    bool isLoggedIn() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return !m_user.empty();
    }
    // The room is left after `roomChecks` more checks, the IM SDK logged out
    // after `sdkChecks` more (each check of an exit waiter is one poll).
    bool hasRoom() override { return roomChecks.fetch_sub(1) > 0; }
    void stopRetryTimer() override { m_j.add("sdk.stopRetryTimer()"); }
    std::wstring loginUser() override
    {
        // fetch_sub returns the count from before the subtraction, so sdkChecks = 2 gives "10001"
        // twice and an empty string from the third call on. The identifier given to login plays no
        // part.
        if (sdkChecks.fetch_sub(1) > 0) return L"10001";
        return std::wstring();
    }
    // The callback is not called; a caller sees the logout complete when loginUser comes back
    // empty.
    void sdkLogout(const std::function<void()>&) override { m_j.add("sdk.sdkLogout()"); }
    void setDeviceVolume(const std::wstring& id, int volume) override
    {
        m_j.add("sdk.setDeviceVolume(" + utf8(id) + "," + std::to_string(volume) + ")");
    }
    void setAccompanyVolume(int volume) override
    {
        m_j.add("sdk.setAccompanyVolume(" + std::to_string(volume) + ")");
    }
    bool changeScreenShareSize(const YnRect& r) override
    {
        m_j.add("sdk.changeScreenShareSize(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                std::to_string(r.right) + "," + std::to_string(r.bottom) + ")");
        return true;
    }

    // Set this before the exit begins. At the default 0 the first hasRoom() is already false; at 2
    // it is true twice. Later checks count on below zero, which still reads as left. Being atomic,
    // it can be polled from several threads without losing a count.
    std::atomic<int> roomChecks{0};
    std::atomic<int> sdkChecks{0};

private:
    Journal& m_j;
    // Guards m_user, which login writes and isLoggedIn reads.
    std::mutex m_lock;
    std::wstring m_user;
};

// Keeps no running state: a second start() simply adds a second line.
class RecordingAds : public IYnAdsService
{
public:
    explicit RecordingAds(Journal& j) : m_j(j) {}
    void start() override { m_j.add("ads.start()"); }
    void stop() override { m_j.add("ads.stop()"); }

private:
    Journal& m_j;
};

}  // namespace lctest
