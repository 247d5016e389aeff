// The chat client's life: construction with the listener table, connecting,
// leaving the room and the delayed deletion; the record hand-off (postNotify)
// with its online-list, picture and live-control paths; the stage teacher.
#include "YnLiveChatImpl.h"

#include <YnLog.h>
#include <mycpp/myString.h>

#include <QCoreApplication>
#include <QUrl>
#include <algorithm>
#include <ctime>
#include <set>

#include "YnCfg.h"
#include "YnCurrentUser.h"
#include "YnHttpMgr.h"
#include "YnHttpParams.h"
#include "YnImgMgr.h"
#include "YnLiveApiRecords.h"
#include "YnLiveMgr.h"
#include "YnLiveSiteKey.h"
#include "YnThreadMgr.h"

namespace {

const char* const kLogFile = "live\\YnLiveChatImpl";

std::string narrow(const std::wstring& text)
{
    return mycpp::myString::WideToUTF8(text);
}

// Objects that have left their room and wait for their deletion.
struct Pending
{
    // Guards the set, which is reached from leaveRoom, from the release posted to the UI thread,
    // from destructors and from releasePending.
    std::mutex lock;
    std::set<CYnLiveChatImpl*> objects;
};

Pending& pending()
{
    // Allocated once and not freed, so the set outlives static destruction and a late destructor
    // can still call takePending.
    static Pending* p = new Pending;  // used while the process ends
    return *p;
}

// Decides who may delete a chat: erase succeeds for one caller only, and the caller that gets true
// owns the deletion. The pointer serves merely as a key here, so passing one whose object is
// already gone does no harm.
bool takePending(CYnLiveChatImpl* chat)
{
    Pending& p = pending();
    std::lock_guard<std::mutex> guard(p.lock);
    return p.objects.erase(chat) != 0;
}

// The live manager's view of the room for the chat.
class ChatRoomOfMgr : public IYnLiveChatRoom
{
public:
    // The weak pointer keeps the chat from holding the live manager alive. Once the manager is
    // gone, findUser answers null and the other queries answer false.
    explicit ChatRoomOfMgr(std::weak_ptr<CYnLiveMgr> mgr) : m_mgr(std::move(mgr)) {}

    SharedYnUserLivePtr findUser(int userId) override
    {
        auto mgr = m_mgr.lock();
        if (!mgr) return nullptr;
        mycpp::myAutoLock guard(mgr->liveLock());
        SharedYnUserLivePtr user = mgr->find(userId);
        // Copied while the live lock is held, so the caller can read the user after the lock is
        // released. Assigning to the copy's own fields does not reach the manager's object.
        return user ? std::make_shared<_YnUserLive>(*user) : nullptr;
    }
    bool myLiveControl() override
    {
        auto mgr = m_mgr.lock();
        return mgr && mgr->myLiveControl.load();
    }
    bool myHandsUpControl() override
    {
        auto mgr = m_mgr.lock();
        return mgr && mgr->myHandsUpControl.load();
    }
    bool isHandsUp() override
    {
        auto mgr = m_mgr.lock();
        return mgr && mgr->isHandsUp();
    }
    bool isSpeaking() override
    {
        auto mgr = m_mgr.lock();
        return mgr && mgr->isSpeaking();
    }
    bool mediaPushesNothing() override
    {
        auto mgr = m_mgr.lock();
        if (!mgr) return false;
        mycpp::myAutoLock guard(mgr->liveLock());
        IYnLiveRoomMedia* media = mgr->liveSdk();
        // A room without a media object answers false, the same as one that is pushing, so true
        // means that media exists and both camera and screen sharing are off.
        return media && !media->isCameraOpen() && !media->isScreenSharing();
    }

private:
    std::weak_ptr<CYnLiveMgr> m_mgr;
};

// The room without a live manager: nobody in it (tests of single parts).
class EmptyChatRoom : public IYnLiveChatRoom
{
public:
    SharedYnUserLivePtr findUser(int) override { return nullptr; }
    bool myLiveControl() override { return false; }
    bool myHandsUpControl() override { return false; }
    bool isHandsUp() override { return false; }
    bool isSpeaking() override { return false; }
    bool mediaPushesNothing() override { return false; }
};

}  // namespace

std::shared_ptr<IYnLiveChatRoom> ynLiveChatRoomOf(const std::weak_ptr<CYnLiveMgr>& mgr)
{
    return std::make_shared<ChatRoomOfMgr>(mgr);
}

// The strings are the event names on the wire and must match the service exactly. Lookup goes by
// id and not by position, but the array size has to grow with a new row.
const CYnLiveChatImpl::EventName CYnLiveChatImpl::kEventNames[19] = {
    {0, "online"},
    {1, "offline"},
    {2, "logined"},
    {3, "forbid"},
    {4, "dismiss"},
    {5, "message"},
    {6, "room_message"},
    {7, "paid"},
    {8, "hands up"},
    {9, "cancel hands up"},
    {10, "allow speak"},
    {11, "stop speak"},
    {12, "info"},
    {13, "review"},
    {14, "control"},
    {15, "got control"},
    {16, "get living teacher"},
    {17, "change fan medal"},
    {18, "change nickname"},
};

const char* CYnLiveChatImpl::eventName(int id)
{
    for (const auto& e : kEventNames)
        if (e.id == id) return e.name;
    // An unknown id gives an empty string rather than null, because callers turn the result into a
    // std::string, which must not be built from a null pointer.
    return "";
}

CYnLiveChatImpl::CYnLiveChatImpl(const SharedYnLiveItemPtr& item, const CYnLiveNotify::Receiver& receiver)
    : CYnLiveChatImpl(item, receiver, Options())
{
}

CYnLiveChatImpl::CYnLiveChatImpl(const SharedYnLiveItemPtr& item, const CYnLiveNotify::Receiver& receiver,
                                 const Options& options)
    : CYnLiveNotify(receiver, nullptr)
    , m_item(item ? item : std::make_shared<_YnLiveItem>())
    , m_options(options)
    , m_life(std::make_shared<Life>())
{
    // Guarantees a room object, so leaveRoom and postScreenStatus can dereference m_options.room
    // without a check.
    if (!m_options.room) m_options.room = std::make_shared<EmptyChatRoom>();
    // Without settings of its own the chat points at the global ones. The empty deleter keeps the
    // shared pointer from deleting an object it does not own.
    m_settings = m_options.settings ? m_options.settings
                                    : std::shared_ptr<const YnLiveChatSettings>(
                                          &ynLiveChatSettings(), [](const YnLiveChatSettings*) {});
    // Callbacks hold a weak pointer to this Life instead of a bare pointer to the chat. The
    // destructor clears self under Life's lock, which cuts them off from an object being torn
    // down.
    m_life->self = this;
    const std::weak_ptr<Life> life = m_life;
    m_leaveTimer.period = m_options.leavePeriodMs;
    m_releaseTimer.period = m_options.releasePeriodMs;
    // The tick only posts. By the time the posted call runs, releasePending may already have
    // deleted the chat, so self must not be dereferenced before takePending has confirmed that it
    // is still waiting.
    m_releaseTimer.setCallback(
        [life, this](int, int) {
            // Deleted on the UI thread, never inside the timer's own tick.
            CYnLiveChatImpl* self = this;
            if (!life.lock()) return;
            CYnThreadMgr::instance().post(0, [self] {
                if (takePending(self)) delete self;
            });
        },
        0);

    const std::string url = narrow(CYnHttpMgr::instance().getPageUrl(eHttpUrlLiveChatServer));
    // With connect off there is neither client nor socket: emit then drops what it is given, and
    // disconnect returns early.
    if (m_options.connect) {
        m_client = std::make_shared<sio::client>(sio::client::isTls(url));
        // A zero in the options means "take the value from the settings". Of the result only 3
        // selects Engine.IO 3; every other value selects 4.
        const int eio = m_options.engineIo ? m_options.engineIo : settings().engineIo;
        m_client->set_protocol(eio == 3 ? sio::client::protocol_eio3 : sio::client::protocol_eio4);
        m_client->set_socket_open_listener([life](const std::string& nsp) {
            withLife(life, [&](CYnLiveChatImpl& c) { c.onSocketOpen(nsp); });
        });
        m_client->set_reconnect_listener([life](unsigned attempt, unsigned delay) {
            withLife(life, [&](CYnLiveChatImpl& c) { c.onReConnect(attempt, delay); });
        });
    }
    // Open classes use their real id with a "p" behind it, so realId 123 joins room "123p"; other
    // lessons join under the plain liveId.
    if (m_item->isOpenClass())
        m_roomId = std::to_string(m_item->realId) + "p";
    else
        m_roomId = std::to_string(m_item->liveId);
    if (m_client) {
        // The namespace's socket first, so that "login" finds it when the
        // namespace opens.
        m_socket = m_client->socket("chat");
        registerListeners();
        connect(m_roomId);
    } else {
        // connect() ends with this same call. Without a client it is made here, so the receiver
        // gets its first title, stream status and teacher records either way.
        refreshTeacher(0, true);
    }
    requestRoomNotice();
    m_teacherBadges = settings().teacherBadges;
}

CYnLiveChatImpl::~CYnLiveChatImpl()
{
    {
        // This comes first: timers and the socket client may still fire while the lines below stop
        // them, and from here on Life no longer leads to this object.
        std::lock_guard<std::recursive_mutex> guard(m_life->lock);
        m_life->self = nullptr;
    }
    // Covers a chat that is deleted directly while it still waits: with its entry gone, neither
    // the posted release nor releasePending deletes it a second time.
    takePending(this);
    m_releaseTimer.stop();
    m_leaveTimer.stop();
    m_replyRetryTimer.stop();
    m_uploadTimer.stop();
    if (m_client) {
        // Reconnecting is switched off and the listeners are removed before the close, so that
        // closing neither starts a new attempt nor calls back into this object.
        m_client->set_reconnect_attempts(0);
        m_client->clear_con_listeners();
        m_client->clear_socket_listeners();
        m_client->close();
        m_socket.reset();
        // Without the application object the client's thread cannot be
        // stopped through its event queue: the ending process keeps it.
        if (!QCoreApplication::instance()) {
            // The vector is itself allocated and not freed, since a static vector would destroy
            // the clients during exit, which is just what must not happen. After the move m_client
            // is empty, so the reset below does nothing.
            static auto* const leftAtExit = new std::vector<std::shared_ptr<sio::client>>;
            leftAtExit->push_back(std::move(m_client));
        }
        m_client.reset();
    }
}

YnLiveChatFactory CYnLiveChatImpl::factory(const std::function<std::shared_ptr<IYnLiveChatRoom>()>& room,
                                           const Options& options)
{
    // The room function is called for each new chat, not once when the factory is made, so every
    // chat gets the room current at that time. An empty function yields null, which the
    // constructor replaces with the empty room.
    return [room, options](const SharedYnLiveItemPtr& item,
                           const CYnLiveNotify::Receiver& receiver) -> IYnLiveRoomChat* {
        Options o = options;
        o.room = room ? room() : nullptr;
        return new CYnLiveChatImpl(item, receiver, o);
    };
}

YnLiveChatFactory CYnLiveChatImpl::factory(const std::function<std::shared_ptr<IYnLiveChatRoom>()>& room)
{
    return factory(room, Options());
}

int CYnLiveChatImpl::pendingCount()
{
    Pending& p = pending();
    std::lock_guard<std::mutex> guard(p.lock);
    return static_cast<int>(p.objects.size());
}

// Deletes the waiting chats at once instead of letting their timers run out. A release that was
// already posted finds its entry gone and does nothing.
void CYnLiveChatImpl::releasePending()
{
    std::set<CYnLiveChatImpl*> objects;
    {
        Pending& p = pending();
        std::lock_guard<std::mutex> guard(p.lock);
        // The set is emptied under the lock but the chats are deleted outside it: each destructor
        // calls takePending, which locks the same non-recursive mutex and would deadlock.
        objects.swap(p.objects);
    }
    for (CYnLiveChatImpl* chat : objects) delete chat;
}

const YnLiveChatSettings& CYnLiveChatImpl::settings() const
{
    return *m_settings;
}

void CYnLiveChatImpl::registerListeners()
{
    const std::weak_ptr<Life> life = m_life;
    // "logined" takes the event itself; every other event the name, the
    // first argument and the acknowledgement.
    m_socket->on("logined", [life](sio::event& ev) {
        withLife(life, [&](CYnLiveChatImpl& c) { c.onEventLogined(ev); });
    });
    const struct
    {
        int id;
        Handler handler;
    } table[] = {
        {0, &CYnLiveChatImpl::onEventOnline},
        {1, &CYnLiveChatImpl::onEventOffline},
        {3, &CYnLiveChatImpl::onEventForbid},
        {4, &CYnLiveChatImpl::onEventDismiss},
        {5, &CYnLiveChatImpl::onEventMessage},
        {6, &CYnLiveChatImpl::onEventRoomMessage},
        {14, &CYnLiveChatImpl::onEventControl},
        {15, &CYnLiveChatImpl::onEventGotControl},
        {7, &CYnLiveChatImpl::onEventPaid},
        {12, &CYnLiveChatImpl::onEventInfo},
        {8, &CYnLiveChatImpl::onEventHandsUp},
        {9, &CYnLiveChatImpl::onEventCancelHandsUp},
        {10, &CYnLiveChatImpl::onEventAllowSpeak},
        {11, &CYnLiveChatImpl::onEventStopSpeak},
        {13, &CYnLiveChatImpl::onEventReview},
        {16, &CYnLiveChatImpl::onEventLivingTeacher},
        {17, &CYnLiveChatImpl::onEventChangeFanMedal},
        {18, &CYnLiveChatImpl::onEventChangeNickname},
    };
    for (const auto& row : table) {
        // Copied because the table is a local that ends with this function, while the listener
        // lives on in the socket.
        const Handler handler = row.handler;
        m_socket->on(eventName(row.id),
                     [life, handler](const std::string& name, const sio::message::ptr& data, bool isAck,
                                     sio::message::list& ack) {
                         withLife(life, [&](CYnLiveChatImpl& c) { (c.*handler)(name, data, isAck, ack); });
                     });
    }
}

void CYnLiveChatImpl::connect(const std::string& roomId)
{
    CYnHttpMgr& http = CYnHttpMgr::instance();
    const std::string url = narrow(http.getPageUrl(eHttpUrlLiveChatServer));
    // The cookie carries the session: never logged. Over a plain http row it
    // travels unencrypted, as the service's address asks.
    m_client->connect(url, {{"room_id", roomId}},
                      {{"user-agent", narrow(http.getUserAgent())}, {"cookie", narrow(http.getCookie())}},
                      std::string());
    // No teacher is known yet, so the receiver starts with the lesson's own teacher name and a
    // stream status taken from the item.
    refreshTeacher(0, true);
}

void CYnLiveChatImpl::disconnect()
{
    YNLOG_NOTICE(kLogFile) << "disconnect";
    // Client and socket objects are kept after the close; the destructor releases them.
    if (!m_client) return;
    m_client->set_reconnect_attempts(0);
    m_client->clear_con_listeners();
    m_client->clear_socket_listeners();
    m_client->close();
}

void CYnLiveChatImpl::emit(const std::string& name, const sio::message::list& args,
                           const sio::socket::ack_function& ack)
{
    // Without a socket the message is dropped silently and its acknowledgement does not come, so
    // callers must not wait for one.
    if (m_socket) m_socket->emit(name, args, ack);
}

void CYnLiveChatImpl::leaveRoom()
{
    // Only the first call does the work; a second would say goodbye twice and restart the timer.
    if (m_left.exchange(true)) return;
    const int me = CYnCurrentUser::instance().userId();
    // An m_livingTeacherId of 0 means that nobody is on stage. Without the test for 0, a user who
    // is not logged in would match it and send a dismissal.
    if (me != 0 && me == m_livingTeacherId.load()) sendDismiss();
    IYnLiveChatRoom& room = *m_options.room;
    // All goodbyes must go out before disconnect() below. Whoever holds live control gives back
    // hand raising first and then the live itself; anybody else withdraws a raised hand and stops
    // speaking.
    if (room.myLiveControl()) {
        // Hand raising as she switched it, also when the room's echo of her
        // last switch has not reached the live manager yet (she switched it
        // on and left at once): what she did before she left reaches the
        // room.
        if (room.myHandsUpControl() || m_ownHandsUp.isOn()) sendControlHandsUp(false);
        emit("control",
             sio::message::list{sio::string_message::create("live"), sio::string_message::create("off")});
    } else {
        if (room.isHandsUp()) sendCancelHandsUp();
        if (room.isSpeaking()) sendSpeak(me, false);
    }
    CYnLiveNotify::stop();
    disconnect();
    // Pictures still loading are only logged; they do not hold up the leaving.
    const std::vector<std::wstring> keys = loadingImageKeys();
    if (!keys.empty()) {
        YNLOG_WARN(kLogFile) << "no matching image loading and download! :";
        for (const auto& key : keys) YNLOG_WARN(kLogFile) << "   rndId: " << narrow(key);
    }
    {
        Pending& p = pending();
        std::lock_guard<std::mutex> guard(p.lock);
        // Entered before the timer starts, because the release deletes only a chat it finds in
        // this set. From here on releasePending may delete the object too.
        p.objects.insert(this);
    }
    const std::weak_ptr<Life> life = m_life;
    // Deletion takes stages: this timer calls releaseLater, that starts the release timer, and its
    // tick posts the delete to the UI thread.
    m_leaveTimer.start([life](int, int) { withLife(life, [](CYnLiveChatImpl& c) { c.releaseLater(); }); }, 0,
                       m_options.leavePeriodMs);
}

void CYnLiveChatImpl::releaseLater()
{
    // Keeps the release timer from being started again, however often the leave timer ticks.
    if (m_releasing.exchange(true)) return;
    m_releaseTimer.start(CYnTimer::Callback(), 0, m_options.releasePeriodMs);
}

std::wstring CYnLiveChatImpl::livingTeacherName() const
{
    // Returned by value, so the caller's string stays valid when another thread changes the name
    // after the lock is released.
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_livingTeacherName;
}

std::string CYnLiveChatImpl::identity() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_identity;
}

std::vector<std::wstring> CYnLiveChatImpl::loadingImageKeys()
{
    return m_loadingImages.keys();
}

SharedYnLiveChatImageMessagePtr CYnLiveChatImpl::storedImage(const std::wstring& rndId)
{
    // onChatImageLoaded files a record here when its download has failed.
    return m_imageMessages.find(rndId);
}

std::map<int, SharedYnLiveCustomReplyItemPtr> CYnLiveChatImpl::customReplyItems()
{
    return m_customReplies.copy();
}

int CYnLiveChatImpl::courseId() const
{
    // The same choice of id as for the room in the constructor, but as a number and without the
    // "p".
    return m_item->isOpenClass() ? m_item->realId : m_item->liveId;
}

bool CYnLiveChatImpl::isOpenClass() const
{
    return m_item->isOpenClass();
}

SharedYnLiveMgrPtr CYnLiveChatImpl::roomInfo() const
{
    return m_item->roomInfo;
}

std::wstring CYnLiveChatImpl::ownShowName() const
{
    // The room names everybody by the live nickname (the online list, the
    // lines the service hands on): her own texts carry the same. Her
    // account name stays `name` and is the fallback.
    auto login = CYnCurrentUser::instance().loginSnapshot();
    if (!login) return std::wstring();
    if (!login->nickname.empty()) return login->nickname;
    // The last fallback is the login name, used when both nickname and account name are empty.
    return login->name.empty() ? login->username : login->name;
}

void CYnLiveChatImpl::postPlain(int type, int value, const std::wstring& text)
{
    // Not for the types UsersOnline, Image or ControlLive: postNotify casts those to their own
    // classes, which a plain _YnBase fails, so the record would be dropped.
    postNotify(std::make_shared<_YnBase>(type, value, text));
}

// ---------------------------------------------------------------------------
// Record hand-off

void CYnLiveChatImpl::postNotify(const SharedYnBasePtr& record, const SharedYnBasePtr& teacher)
{
    // The record's type picks the path. Types with a path of their own need the matching class, as
    // type and class are set independently; the rest go straight to notify. The teacher argument
    // is read only for an online list.
    if (!record) return;
    const int me = CYnCurrentUser::instance().userId();
    switch (record->type) {
        case eLiveEventUsersOnline: {
            auto online = std::dynamic_pointer_cast<_YnLiveChatOnlineMessage>(record);
            if (!online) {
                YNLOG_WARN(kLogFile) << "an online list of another class: dropped";
                return;
            }
            // The list goes first, so the receiver knows the users before the teacher and flag
            // records refer to them by id.
            notify(record);
            if (auto stage = std::dynamic_pointer_cast<_YnUserLive>(teacher)) {
                refreshTeacher(stage->id, false);
                auto live = createLiveMessage<_YnLiveOneControlMessage>(eLiveEventControlLive);
                live->userId = stage->id;
                live->on = true;
                // Uses notify and not postNotify, which would refresh the teacher a second time
                // and, if the stage user is oneself, send an "ls" beacon although no live has just
                // begun.
                notify(live);
            }
            for (const auto& user : online->users) replayUserFlags(user);
            return;
        }
        case eLiveEventImage: {
            auto image = std::dynamic_pointer_cast<_YnLiveChatImageMessage>(record);
            if (!image) {
                YNLOG_WARN(kLogFile) << "a picture record of another class: dropped";
                return;
            }
            // Nothing is notified yet: onChatImageLoaded hands the record on once the download has
            // succeeded or failed.
            handOnImage(image);
            return;
        }
        case eLiveEventGotControl:
            refreshTeacher(me, false);
            break;
        case eLiveEventControlLive: {
            auto control = std::dynamic_pointer_cast<_YnLiveOneControlMessage>(record);
            if (!control) {
                YNLOG_WARN(kLogFile) << "a live control record of another class: dropped";
                return;
            }
            // Switching on makes the named user the stage teacher; switching off passes 0, which
            // brings back the lesson's default teacher data.
            refreshTeacher(control->on ? control->userId : 0, false);
            // Only one's own live is reported, and not in open classes: "ls" when it goes on, "le"
            // when it goes off.
            if (control->userId == me && me != 0 && !isOpenClass()) sendBeacon(control->on ? "ls" : "le");
            break;
        }
        default:
            break;
    }
    notify(record);
}

void CYnLiveChatImpl::replayUserFlags(const SharedYnUserLivePtr& user)
{
    // The online list carries states, whereas the receiver works with events, so each flag that is
    // set is replayed as an "on" record. A user with handsUp 1, speaking 0 and forbid 1 yields
    // HandsUp and then ForbidSpeak; cleared flags yield nothing.
    if (!user || !user->userControl) return;
    const _YnUserControl& flags = *user->userControl;
    const struct
    {
        bool set;
        int code;
    } rows[] = {{flags.handsUp != 0, eLiveEventHandsUp},
                {flags.speaking != 0, eLiveEventAllowSpeak},
                {flags.forbid != 0, eLiveEventForbidSpeak}};
    for (const auto& row : rows) {
        if (!row.set) continue;
        auto record = createLiveMessage<_YnLiveOneControlMessage>(row.code);
        record->userId = user->id;
        record->on = true;
        notify(record);
    }
}

void CYnLiveChatImpl::handOnImage(const SharedYnLiveChatImageMessagePtr& record)
{
    // Only pictures on the service's own hosts are fetched; any other address
    // counts as a failed download.
    if (!isServiceAddress(record->origin)) {
        YNLOG_NOTICE(kLogFile) << "a picture address outside the service: not downloaded";
        // Runs the ordinary failure path at once, with the same status that a download without a
        // picture gets.
        onChatImageLoaded(12, nullptr, record);
        return;
    }
    const std::weak_ptr<Life> life = m_life;
    CYnImgMgr::instance().download(
        record->origin, std::wstring(), [life, record](int status, const std::shared_ptr<_YnImg>& image) {
            withLife(life, [&](CYnLiveChatImpl& c) { c.onChatImageLoaded(status, image, record); });
        });
}

void CYnLiveChatImpl::onChatImageLoaded(int status, const std::shared_ptr<_YnImg>& image,
                                        const SharedYnLiveChatImageMessagePtr& record)
{
    // A success without a picture counts as a failure, because the success branch reads
    // image->localPath.
    if (status == 0 && !image) status = 12;
    record->downloadResult = status;
    if (status == 0) {
        m_imageMessages.find(record->rndId, true);
        record->originPath = image->localPath;
        notify(record);
        return;
    }
    // The path is emptied so that a failed record cannot point to a file. It is still handed on,
    // with the status in downloadResult, and then filed by rndId for storedImage.
    record->originPath.clear();
    notify(record);
    YNLOG_NOTICE(kLogFile) << narrow(record->origin) << "  downlaod fail!!";
    m_imageMessages.insert(record->rndId, record);
}

void CYnLiveChatImpl::sendBeacon(const char* event)
{
    CYnHttpMgr& http = CYnHttpMgr::instance();
    const std::wstring key = ynLiveSiteKey(http.isTest());
    // Unix time in seconds, sent as tm.
    const long long now = static_cast<long long>(std::time(nullptr));
    const std::wstring params =
        ynHttpParams(L"sh=%s&ass=l&et=%s&tid=%d&cid=%d&sid=%d&tm=%lld", key, std::string(event),
                     CYnCurrentUser::instance().userId(), m_item->liveId, m_item->scheduleId, now);
    // No callback is passed, so the result of the report is not looked at.
    http.request(eHttpApiS, params.c_str(), 0, false, true, nullptr);
}

// ---------------------------------------------------------------------------
// The stage teacher

void CYnLiveChatImpl::refreshTeacher(int userId, bool reset)
{
    postRoomTitle();
    // The id serves only as a yes or no and is not sent: the service is asked who is on stage, and
    // onLivingTeacherAck takes its answer.
    if (userId != 0) {
        postScreenStatus(1);
        const std::weak_ptr<Life> life = m_life;
        emit(eventName(16), sio::message::list(), [life](const sio::message::list& values) {
            withLife(life, [&](CYnLiveChatImpl& c) { c.onLivingTeacherAck(values); });
        });
        return;
    }
    // A reset takes the status from the lesson item, as at the start; otherwise a live has just
    // ended and the status is set to StreamStatus0 whatever the item says.
    postScreenStatus(reset ? 0 : 2);
    // Cleared so that leaveRoom does not send a dismissal for a live that is over.
    m_livingTeacherId.store(0);
    requestTeacherAvatar();
    postPlain(eLiveEventTeacherInfo, 0, m_item->teacher);
    // A freshly made reward record and a gold mic value of 0 replace what was shown for the
    // previous stage teacher.
    auto reward = createLiveMessage<_YnLiveChatRewardInfoMessage>(eLiveEventRewardInfo);
    postNotify(reward);
    postPlain(eLiveEventTeacherGoldMic, 0);
}

void CYnLiveChatImpl::postRoomTitle()
{
    const bool hd = CYnCfg::instance().isScreenHd();
    // A lesson named "Math" gives "Math  [超清直播]" with the HD setting on. The setting is read at
    // each refresh, so a change shows with the next one.
    const std::wstring title = m_item->liveName + L"  [" + (hd ? L"超清直播" : L"流畅直播") + L"]";
    postPlain(eLiveEventRoomTitle, 0, title);
}

void CYnLiveChatImpl::postScreenStatus(int mode)
{
    int code = 0;
    switch (mode) {
        case 0:
            code = m_item->status == 1 ? eLiveEventStreamStatus1 : eLiveEventStreamStatus0;
            break;
        case 1:
            // Somebody is on stage, but while one's own camera or screen is pushing the status
            // stays as it is. The empty room answers false, so there this mode posts nothing.
            if (!m_options.room->mediaPushesNothing()) return;
            code = eLiveEventStreamStatus1;
            break;
        case 2:
            code = eLiveEventStreamStatus0;
            break;
        default:
            return;
    }
    postPlain(code, 1035);
}

void CYnLiveChatImpl::onLivingTeacherAvatarLoaded(int status, const std::shared_ptr<_YnImg>& image)
{
    // Posted even when the loading failed: the receiver then gets the status with an empty path.
    postPlain(eLiveEventTeacherAvatar, status, image ? image->localPath : std::wstring());
}

// ---------------------------------------------------------------------------
// Checks of peer values

bool CYnLiveChatImpl::isValidRndId(const std::wstring& rndId)
{
    // The id comes from a peer, so it is held to 1 to 64 ASCII letters, digits, "_" and "-".
    // "a_1-B" passes, while "a/b" and ".." are refused. The spelled-out ranges make the result
    // independent of the locale.
    if (rndId.empty() || rndId.size() > 64) return false;
    return std::all_of(rndId.begin(), rndId.end(), [](wchar_t c) {
        return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
               c == L'_' || c == L'-';
    });
}

bool CYnLiveChatImpl::isServiceAddress(const std::wstring& url)
{
    return CYnHttpMgr::instance().urls().isServiceAddress(url);
}

long long CYnLiveChatImpl::pollEndTime(const std::string& text, const YnLiveChatSettings& settings)
{
    // Returns Unix seconds, or 0 for text that cannot be used. The bounds fit "2024-05-01 20:30"
    // with 16 characters and "2024-05-01 20:30:15" with 19.
    if (text.size() < 16 || text.size() > 19) return 0;
    std::string full = text;
    // Adds the seconds that the scan below requires. A short text that already has them, such as
    // "2024-5-1 8:30:15", also has 16 characters; its surplus ":0" is ignored after the sixth
    // number.
    if (full.size() == 16) full += ":0";
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (std::sscanf(full.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return 0;
    // Checked before the conversion because timegm and mktime do not refuse values out of range
    // but carry them over, so hour 25 would become 1 o'clock on the next day. Second 60 is let
    // through for leap seconds.
    if (y < 1970 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 ||
        mi > 59 || s < 0 || s > 60)
        return 0;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    if (settings.hasServiceOffset) {
        const long long utc = static_cast<long long>(timegm(&tm));
        // The text is the service's local time, read as if it were UTC and then corrected. With an
        // offset of 480 minutes, "1970-01-01 09:00" gives 32400 - 28800 = 3600.
        return utc - static_cast<long long>(settings.serviceOffsetMinutes) * 60;
    }
    // Without a service offset the text counts as this computer's local time. The -1 lets mktime
    // find out whether daylight saving applies; the 0 left by the initialisation would claim that
    // it does not.
    tm.tm_isdst = -1;
    const std::time_t local = std::mktime(&tm);
    return local == static_cast<std::time_t>(-1) ? 0 : static_cast<long long>(local);
}
