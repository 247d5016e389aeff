#pragma once
// The chat client of one open live room: a socket.io connection to the live
// chat server (namespace "chat"), its nineteen room events turned into live
// records, the emits of the room (texts, pictures, hands, control, effects),
// the room's HTTP requests and the custom quick replies.
//
// Every record leaves through postNotify and the CYnLiveNotify base, whose
// receiver is the live manager. The live manager makes the object when a
// room opens and calls stop() (leaveRoom) when it closes; the object then
// falls silent, disconnects and deletes itself later (60 s, then 300 s), so
// that callbacks already under way still find it.
//
// Threads: the constructor and the senders run on the live manager's
// threads (UI thread, under the live lock); every listener, handler and
// acknowledgement on the socket.io client's thread; reply handlers on the
// HTTP workers; download completions on the UI thread; the timers on the
// utility library's timer thread. Completions hold a liveness token, not the
// object: one that arrives after the object is gone does nothing.
// `identity` and `livingTeacherName` are guarded by m_stateLock,
// `livingTeacherId`, `roleCode` and `roleBits` are atomics.
#include <sio_client.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "YnDbReplyImpl.h"
#include "YnLiveApiRecords.h"
#include "YnLiveChatMessages.h"
#include "YnLiveChatSettings.h"
#include "YnLiveLoadingImages.h"
#include "YnLiveNotify.h"
#include "YnLiveOwnSwitch.h"
#include "YnLiveRoomObjects.h"
#include "YnMap.h"
#include "YnServices.h"
#include "YnTimer.h"

struct _YnImg;
struct _YnHttpResult;
class CYnLiveMgr;

// What the chat reads of its room outside itself: the live user map and the
// own control flags (under the live lock), and the room's media controller.
class IYnLiveChatRoom
{
public:
    virtual ~IYnLiveChatRoom() = default;
    // A copy of the room user, taken under the live lock; empty when absent.
    virtual SharedYnUserLivePtr findUser(int userId) = 0;
    // The own user's flags in the map.
    virtual bool myLiveControl() = 0;
    virtual bool myHandsUpControl() = 0;
    virtual bool isHandsUp() = 0;
    virtual bool isSpeaking() = 0;
    // A media controller is in the room and pushes neither camera nor screen.
    virtual bool mediaPushesNothing() = 0;
};

// The room as the live manager keeps it (nothing once the manager is gone).
std::shared_ptr<IYnLiveChatRoom> ynLiveChatRoomOf(const std::weak_ptr<CYnLiveMgr>& mgr);

class CYnLiveChatImpl : public CYnLiveNotify, public IYnLiveRoomChat, public IYnLiveChat
{
public:
    struct Options
    {
        // Tests build a client that never connects and feed its handlers.
        bool connect = true;
        int leavePeriodMs = 60000;
        int releasePeriodMs = 300000;
        std::shared_ptr<IYnLiveChatRoom> room;
        // Engine.IO 4 or 3; 0 takes service.ini's.
        int engineIo = 0;
        // The settings in use; empty takes the program's.
        std::shared_ptr<const YnLiveChatSettings> settings;
        // A first load of the quick replies that did not answer is asked
        // once more when the user's database opens, or after this wait at
        // the latest.
        int replyRetryMs = 1000;
        // A picture whose upload has not answered within this wait is given
        // up: the sender hears of it, a later answer is dropped.
        int uploadWaitMs = 120000;
    };

    // The record that "logined", listeners and replies hand on (tests).
    CYnLiveChatImpl(const SharedYnLiveItemPtr& item, const CYnLiveNotify::Receiver& receiver,
                    const Options& options);
    CYnLiveChatImpl(const SharedYnLiveItemPtr& item, const CYnLiveNotify::Receiver& receiver);
    ~CYnLiveChatImpl() override;

    // The factory the live manager is given.
    // `options` serve every chat it makes (their room is replaced by `room`).
    static YnLiveChatFactory factory(const std::function<std::shared_ptr<IYnLiveChatRoom>()>& room,
                                     const Options& options);
    static YnLiveChatFactory factory(const std::function<std::shared_ptr<IYnLiveChatRoom>()>& room);

    // Objects that have left their room and wait for their deletion.
    static int pendingCount();
    // Deletes every object that has left its room now (at exit, before the
    // application object goes; tests).
    static void releasePending();

    // ---- life (CYnLiveNotify, IYnLiveRoomChat)
    void stop() override { leaveRoom(); }
    void close() override { releaseLater(); }
    void leaveRoom();
    void releaseLater();
    void disconnect();

    int livingTeacherId() override { return m_livingTeacherId.load(); }
    std::wstring livingTeacherName() const;
    std::string identity() const;
    int roleCode() const { return m_roleCode.load(); }
    int roleBits() const { return m_roleBits.load(); }
    std::string roomId() const { return m_roomId; }
    IYnLiveChat* handleChat() override { return this; }

    // ---- record hand-off
    void postNotify(const SharedYnBasePtr& record, const SharedYnBasePtr& teacher = nullptr);

    // ---- emits (UI thread under the live lock, unless said)
    void sendMessage(const std::wstring& text) override;
    void setPushStreamUrls(int streamType, const std::string& rtmp, const std::string& hls,
                           const std::string& flv) override;
    void refreshTeacher(int userId, bool reset);
    void sendImage(const std::wstring& rndId, const std::wstring& path) override;
    void showImageMessage(const std::wstring& rndId) override;
    void customReply(int action, int id, const std::wstring& text) override;
    void onCustomReply(const std::vector<SharedYnLiveCustomReplyItemPtr>& items, int action);
    void sendDuang(int n) override;
    void sendDismiss() override;
    void sendDuangReplyOne() override;
    void sendDuangReplyTwo() override;
    void sendDuangFlower() override;
    void sendDuangRedPacket() override;
    void sendDuangGoldMic() override;
    void sendDuangEmoticon() override;
    void sendDuangReply(const std::wstring& content) override;
    void sendHandsUp() override;
    void sendCancelHandsUp() override;
    void sendSpeak(int userId, bool allow) override;
    void sendControlLive(bool on) override;
    void sendControlHandsUp(bool on) override;
    void sendControlCamera(bool on) override;
    void sendForbid(int userId, bool forbid) override;
    void sendImageSending(const std::wstring& rndId);
    void sendImageSent(const std::wstring& rndId, const std::wstring& thumb, const std::wstring& origin);

    // ---- HTTP requests
    bool sendReward(const std::wstring& text, double amount) override;
    void SendGiftExchange(int count, int giftType) override;
    void sendFlowers() override;
    void sendReview() override;
    void sendLiveNotice(const std::wstring& notice) override;
    void requestRoomNotice();
    void postReview(int teacherUid, int score, const std::wstring& review) override;
    void requestVoteList() override;
    void requestLatestVote() override;
    void getUserScore(const ReplyCallback& callback) override;
    void requestLiveAds() override;
    void requestTeacherAvatar();
    int rewardTargetId() override { return m_livingTeacherId.load(); }

    // ---- listeners (socket.io thread; public for the tests that feed them)
    typedef sio::message::ptr Msg;
    void onSocketOpen(const std::string& nsp);
    void onReConnect(unsigned attempt, unsigned delay);
    void onEventLogined(sio::event& event);
    void onEventOnline(const std::string& name, const Msg& data, bool isAck, sio::message::list& ack);
    void onEventOffline(const std::string& name, const Msg& data, bool isAck, sio::message::list& ack);
    void onEventForbid(const std::string& name, const Msg& data, bool isAck, sio::message::list& ack);
    void onEventDismiss(const std::string& name, const Msg& data, bool isAck, sio::message::list& ack);
    void onEventMessage(const std::string& name, const Msg& data, bool isAck, sio::message::list& ack);
    void onEventRoomMessage(const std::string& name, const Msg& data, bool isAck, sio::message::list& ack);
    void onEventControl(const std::string& name, const Msg& data, bool isAck, sio::message::list& ack);
    void onEventGotControl(const std::string& name, const Msg& data, bool isAck, sio::message::list& ack);
    void onEventPaid(const std::string& name, const Msg& data, bool isAck, sio::message::list& ack);
    void onEventInfo(const std::string& name, const Msg& data, bool isAck, sio::message::list& ack);
    void onEventHandsUp(const std::string& name, const Msg& data, bool isAck, sio::message::list& ack);
    void onEventCancelHandsUp(const std::string& name, const Msg& data, bool isAck, sio::message::list& ack);
    void onEventAllowSpeak(const std::string& name, const Msg& data, bool isAck, sio::message::list& ack);
    void onEventStopSpeak(const std::string& name, const Msg& data, bool isAck, sio::message::list& ack);
    void onEventReview(const std::string& name, const Msg& data, bool isAck, sio::message::list& ack);
    void onEventLivingTeacher(const std::string& name, const Msg& data, bool isAck, sio::message::list& ack);
    void onEventChangeFanMedal(const std::string& name, const Msg& data, bool isAck, sio::message::list& ack);
    void onEventChangeNickname(const std::string& name, const Msg& data, bool isAck, sio::message::list& ack);
    void onLivingTeacherAck(const sio::message::list& values);
    void onForbidAck(const sio::message::list& values, int userId, bool forbid);

    // ---- helpers of the handlers
    void fillSenderBadge(const SharedYnBasePtr& record, const Msg& content);
    void postRoomTitle();
    void postScreenStatus(int mode);
    void replayUserFlags(const SharedYnUserLivePtr& user);
    void onChatImageLoaded(int status, const std::shared_ptr<_YnImg>& image,
                           const SharedYnLiveChatImageMessagePtr& record);
    void onLivingTeacherAvatarLoaded(int status, const std::shared_ptr<_YnImg>& image);

    // Keys waiting for their picture and failed pictures (tests).
    std::vector<std::wstring> loadingImageKeys();
    SharedYnLiveChatImageMessagePtr storedImage(const std::wstring& rndId);
    std::map<int, SharedYnLiveCustomReplyItemPtr> customReplyItems();
    bool isLeaveTimerRunning() const { return m_leaveTimer.isRunning(); }
    bool isReleaseTimerRunning() const { return m_releaseTimer.isRunning(); }
    const CYnLiveOwnSwitch& ownHandsUp() const { return m_ownHandsUp; }
    bool isUploadTimerRunning() const { return m_uploadTimer.isRunning(); }

    // The listener table: ids 0 to 18 and their event names.
    struct EventName
    {
        int id;
        const char* name;
    };
    static const EventName kEventNames[19];
    static const char* eventName(int id);

    // Role bits of the role names of "roles" (0 for other names).
    static int roleBitOfName(const std::string& name);
    static void readRoleBits(const Msg& object, int& bits);
    // The member sort key of a first role id.
    static int sortKeyOfRole(int roleId);
    // A picture key a peer may send: [A-Za-z0-9_-]{1,64}.
    static bool isValidRndId(const std::wstring& rndId);
    // A peer picture address the client may download: http(s) on a host of
    // the service's configured addresses.
    static bool isServiceAddress(const std::wstring& url);
    // A poll's end time text in the service's zone: seconds since 1970, 0
    // when it cannot be read.
    static long long pollEndTime(const std::string& text, const YnLiveChatSettings& settings);

private:
    // The token that completions and timers hold instead of the object.
    struct Life
    {
        std::recursive_mutex lock;
        CYnLiveChatImpl* self = nullptr;
    };
    template <class F>
    static void withLife(const std::weak_ptr<Life>& life, F f)
    {
        if (auto l = life.lock()) {
            std::lock_guard<std::recursive_mutex> guard(l->lock);
            if (l->self) f(*l->self);
        }
    }

    void connect(const std::string& roomId);
    void registerListeners();
    void emit(const std::string& name, const sio::message::list& args = nullptr,
              const sio::socket::ack_function& ack = nullptr);
    void sendDuangObject(const sio::message::ptr& object);
    void sendBeacon(const char* event);
    void postPlain(int type, int value, const std::wstring& text = std::wstring());
    int courseId() const;
    bool isOpenClass() const;
    SharedYnLiveMgrPtr roomInfo() const;
    std::wstring ownShowName() const;
    const YnLiveChatSettings& settings() const;
    CYnDbReplyImpl& replyTable() { return m_replyTable; }
    void customReplyNow(int action, int id, const std::wstring& text);
    // Reads the quick-reply table; true when it answered.
    bool loadReplies();
    // The retry of a first load that did not answer: once, by whichever
    // comes first, the user's database opening or the time-out.
    void retryReplyLoad();
    void handOnImage(const SharedYnLiveChatImageMessagePtr& record);
    // Own pictures being uploaded: each is answered once, by its upload or
    // by its wait running out, whichever comes first.
    bool takeUpload(const std::wstring& rndId);
    void expireUploads();
    void imageNotSent(const std::wstring& rndId, int code, const std::wstring& text);

    typedef void (CYnLiveChatImpl::*Handler)(const std::string&, const Msg&, bool, sio::message::list&);
    void onControlEvent(const Msg& data, int code, bool on);

    std::shared_ptr<sio::client> m_client;
    sio::socket::ptr m_socket;
    std::atomic<int> m_roleCode{0};
    std::atomic<int> m_roleBits{0};
    std::atomic<int> m_livingTeacherId{0};
    mutable std::mutex m_stateLock;  // identity, livingTeacherName, pendingRecord
    std::string m_identity;
    std::wstring m_livingTeacherName;
    SharedYnBasePtr m_pendingRecord;
    CYnTimer m_leaveTimer;
    CYnTimer m_releaseTimer;
    CYnLiveLoadingImages m_loadingImages;
    CYnMap<std::wstring, SharedYnLiveChatImageMessagePtr> m_imageMessages;
    CYnMap<int, SharedYnLiveCustomReplyItemPtr> m_customReplies;
    std::vector<std::pair<int, int>> m_teacherBadges;

    // Quick-reply operations wait for the first load: they are queued here
    // (under m_replyLock) until its rows arrived.
    std::mutex m_replyLock;
    bool m_repliesLoaded = false;
    bool m_repliesLoading = false;
    std::vector<std::function<void()>> m_replyQueue;
    std::chrono::steady_clock::time_point m_replyLoadStart;
    bool m_replyRetried = false;
    bool m_replyRetryArmed = false;
    // Hears the user's database open while a retry waits.
    std::shared_ptr<std::function<void()>> m_replyDbReady;
    CYnTimer m_replyRetryTimer;
    std::mutex m_replyIdLock;  // an add chooses its id and stores it as one step
    CYnDbReplyImpl m_replyTable;

    // Own pictures being uploaded, by key, with the time each is given up.
    std::mutex m_uploadLock;
    std::map<std::wstring, std::chrono::steady_clock::time_point> m_uploads;
    CYnTimer m_uploadTimer;

    SharedYnLiveItemPtr m_item;
    std::string m_roomId;
    Options m_options;
    std::shared_ptr<const YnLiveChatSettings> m_settings;
    std::shared_ptr<Life> m_life;
    std::atomic<bool> m_left{false};
    std::atomic<bool> m_releasing{false};
    // The room's hand raising as the user's own commands set it.
    CYnLiveOwnSwitch m_ownHandsUp;
};
