/*
 * Opens, runs and closes the one live room. An open request first waits for the audio/video
 * devices if need be, then beginRoom gives the room its serial number and RoomLink, createMedia
 * and createChat build the room's objects around that link, and the enter command starts the
 * media. Whatever those objects send back passes through the Gate, which teardown can shut, and is
 * measured against the current serial, so closing a room amounts to zeroing the serial before the
 * objects are stopped. The live lock is taken again by methods called while it is held, so it has
 * to stay recursive. Neighbour factories and callbacks are copied under their own lock and called
 * after it is released.
 */
#include "YnLiveMgr.h"

#include <YnLog.h>

#include <QObject>
#include <QThread>
#include <chrono>
#include <ctime>
#include <thread>

#include "YnCfg.h"
#include "YnCurrentUser.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnHttpMgr.h"
#include "YnHttpParams.h"
#include "YnLiveChatImpl.h"
#include "YnLiveReply.h"
#include "YnLiveSdkRecords.h"

namespace {

const char* const kLogFile = "live\\YnLiveMgr";

// Milliseconds of the monotonic clock, for measuring waits: setting the system time neither
// shortens nor prolongs them. The value means nothing as a date; m_openTime uses the wall clock
// for that.
std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::mutex s_instanceLock;
std::shared_ptr<CYnLiveMgr> s_instance;

}  // namespace

// The order pairs with Gate::enter, which counts itself in before it loads the pointer. A caller
// therefore either reads null and does nothing, or has already raised busy and is waited for here.
// Calling this from inside an enter callback would spin for ever, as that call's own count could
// not drop.
void CYnLiveMgr::Gate::close()
{
    mgr.store(nullptr);
    while (busy.load() != 0) std::this_thread::yield();
}

// One room's binding: its serial number, the media setters the media object
// calls and the frame sinks. The room's objects keep it alive through their
// receivers for as long as they live.
class CYnLiveMgr::RoomLink : public IYnLiveUserMedia
{
public:
    RoomLink(std::shared_ptr<Gate> gate, std::uint64_t room) : m_gate(std::move(gate)), m_room(room) {}

    std::uint64_t room() const { return m_room; }

    void record(const SharedYnBasePtr& record)
    {
        // No check here: the serial travels with the record and the manager decides with it.
        m_gate->enter([&](CYnLiveMgr& mgr) { mgr.onRoomRecord(record, m_room); });
    }

    void setUserAudio(int memberId, bool on) override
    {
        media([=](CYnLiveMgr& mgr) { mgr.setAudioStream(memberId, on); });
    }
    void setUserCamera(int memberId, bool on) override
    {
        media([=](CYnLiveMgr& mgr) { mgr.setCameraStream(memberId, on); });
    }
    void setUserScreen(int memberId, bool on) override
    {
        media([=](CYnLiveMgr& mgr) { mgr.setScreenStream(memberId, on); });
    }

    static void cameraFrame(SdkVideoFrame* frame, void* data)
    {
        // The data word is the raw link pointer given in createMedia. It holds no reference; the
        // link lives as long as a receiver made by receiver() does.
        static_cast<RoomLink*>(data)->frame(true, frame);
    }
    static void screenFrame(SdkVideoFrame* frame, void* data)
    {
        static_cast<RoomLink*>(data)->frame(false, frame);
    }

    CYnLiveNotify::Receiver receiver()
    {
        // m_self must be set before this runs, or the receiver would hold a null link. beginRoom
        // sets it right after making the link. The strong reference in the returned function is
        // what keeps the link alive once the manager has dropped its own.
        std::shared_ptr<RoomLink> keep = m_self.lock();
        return [keep](const SharedYnBasePtr& r) { keep->record(r); };
    }

    // Weak, because a strong reference to itself would keep the link alive for ever.
    std::weak_ptr<RoomLink> m_self;

private:
    // Runs a user-map setter for this room. The gate is entered first and the live lock taken
    // inside it; code that closes the gate must therefore not hold the live lock.
    template <class F>
    void media(F f)
    {
        m_gate->enter([&](CYnLiveMgr& mgr) {
            mycpp::myAutoLock guard(mgr.liveLock());
            // Compared under the live lock, which closeLiveCourse also holds while it zeroes the
            // serial. The room cannot close between the check and the setter, so a late flag
            // cannot land in the next room's map.
            if (mgr.m_roomSerial.load() == m_room) f(mgr);
        });
    }

    void frame(bool camera, SdkVideoFrame* frame)
    {
        m_gate->enter([&](CYnLiveMgr& mgr) { mgr.forwardFrame(m_room, camera, frame); });
    }

    const std::shared_ptr<Gate> m_gate;
    const std::uint64_t m_room;
};

// ---------------------------------------------------------------------------

CYnLiveMgr::CYnLiveMgr(CYnCfg* cfg) : m_cfg(cfg ? *cfg : CYnCfg::instance()), m_gate(std::make_shared<Gate>())
{
    m_refreshTimer.period = kRefreshPeriodMs;
    m_refreshTimer.setCallback([this](int, int) { requestLiveLists(false); }, 0);
    // One record is made here and reused by each room: beginRoom and closeLiveCourse empty its
    // user list rather than replace it.
    m_onlineCache = createLiveMessage<_YnLiveChatOnlineMessage>(eLiveEventUsersRefresh);
    m_onlineCache->code = 0;
    setCallback([this](const SharedYnBasePtr& record, void* user) { onLiveNotify(record, user); }, this);
    m_gate->mgr.store(this);
    ynInstallLiveReplyReaders();
}

// Teardown goes from the outside in: notifications and the timer stop, the gate closes, and then
// the room objects are stopped and the caches emptied.
CYnLiveMgr::~CYnLiveMgr()
{
    setEnabled(false);
    m_refreshTimer.stop();
    // Nothing of a room object's reaches the manager from here on.
    m_gate->close();
    {
        // Taken only after the gate has closed. A media thread inside the gate may be waiting for
        // this lock, and close() waits for that thread, so holding the lock across close() would
        // deadlock.
        mycpp::myAutoLock guard(liveLock());
        m_roomSerial = 0;
        stopRoomObjects();
        m_liveItem.reset();
    }
    resetCourseCache();
    m_vipLastWeek.clear();
    {
        std::lock_guard<std::mutex> guard(m_vipLock);
        m_vipWeek.clear();
    }
    destroy();
}

CYnLiveMgr& CYnLiveMgr::instance()
{
    return *sharedInstance();
}

// The manager is built while the instance lock is held, and that lock is not recursive: nothing
// the constructor calls may ask for the instance.
std::shared_ptr<CYnLiveMgr> CYnLiveMgr::sharedInstance()
{
    std::lock_guard<std::mutex> guard(s_instanceLock);
    if (!s_instance) s_instance = std::make_shared<CYnLiveMgr>();
    return s_instance;
}

void CYnLiveMgr::releaseInstance()
{
    // The pointer is swapped out under the lock and released after it, so the destructor does not
    // run with the instance lock held. If someone else still holds a shared pointer, the manager
    // lives until that one goes.
    std::shared_ptr<CYnLiveMgr> gone;
    {
        std::lock_guard<std::mutex> guard(s_instanceLock);
        gone.swap(s_instance);
    }
    // The room objects stop with the manager. A chat client that left its
    // room deletes itself only after its release periods, which a program
    // that ends never sees out: it goes now, with its connection.
    gone.reset();
    CYnLiveChatImpl::releasePending();
}

void CYnLiveMgr::setNeighbours(const YnLiveNeighbours& neighbours)
{
    YnLiveFansMedalFactory fansFactory;
    {
        std::lock_guard<std::mutex> guard(m_neighboursLock);
        m_neighbours = neighbours;
        fansFactory = m_neighbours.fansMedal;
    }
    // The medal service is made once. Later calls replace the other neighbours but leave the
    // existing service in place, even if they bring another factory.
    if (!m_fansMedal && fansFactory) {
        // The receiver holds the gate, not the manager, so a medal record that comes after
        // teardown finds a null manager and is dropped.
        std::shared_ptr<Gate> keep = m_gate;
        m_fansMedal = fansFactory([keep](const SharedYnBasePtr& record) {
            keep->enter([&](CYnLiveMgr& mgr) { mgr.onLiveRecord(record); });
        });
    }
}

void CYnLiveMgr::logMissing(int which, const char* text)
{
    // One bit for each missing neighbour, so that each is reported once per manager. For which = 2
    // the bit is 4: the first fetch_or returns a value without it and logs, later ones return it
    // set and stay silent. A new kind of neighbour needs a number of its own.
    const unsigned bit = 1u << which;
    if ((m_missingLogged.fetch_or(bit) & bit) == 0) YNLOG_WARN(kLogFile) << text << " is not available";
}

IYnLiveForm* CYnLiveMgr::liveForm()
{
    IYnLiveForm* form = dynamic_cast<IYnLiveForm*>(getForm(eIdLive));
    // Looking up the form also sets where video frames go, and a null result stops them. A call
    // made after stopRoomObjects would set the target again.
    m_frameForm.store(form);
    return form;
}

IYnMainForm* CYnLiveMgr::mainForm()
{
    return dynamic_cast<IYnMainForm*>(getForm(eIdMain));
}

void CYnLiveMgr::postMedia(int command)
{
    mycpp::myAutoLock guard(liveLock());
    if (m_liveSdk) m_liveSdk->postCommand(command);
}

// Queues a job for the UI thread after delayMs. Room 0 means the job belongs to no room: it runs
// whatever is open and closing a room does not cancel it.
void CYnLiveMgr::postRoomJob(std::uint64_t room, const std::function<void()>& job, int delayMs)
{
    const int id = postUiCallback(
        [this, room, job] {
            // Checked when the job runs, not when it is queued, since the room may have closed or
            // been replaced during the delay.
            if (room == 0 || room == m_roomSerial.load()) job();
        },
        delayMs);
    if (room == 0) return;
    std::lock_guard<std::mutex> guard(m_roomJobsLock);
    m_roomJobs.push_back(id);
}

// Cancels what postRoomJob queued for the closing room. The ids are taken out under the lock and
// cancelled outside it; both the stored callback and its timer have to go.
void CYnLiveMgr::dropRoomJobs()
{
    std::vector<int> ids;
    {
        std::lock_guard<std::mutex> guard(m_roomJobsLock);
        ids.swap(m_roomJobs);
    }
    for (int id : ids) {
        m_uiCallbacks.erase(id);
        killTimer(static_cast<UINT>(id));
    }
}

// ---------------------------------------------------------------------------
// Life

void CYnLiveMgr::setLoginUser(int userId)
{
    // The exchange makes a repeated sign-in of the same user a no-op, so the caches are not thrown
    // away and loaded again.
    const int previous = m_currentUserId.exchange(userId);
    if (previous == userId) return;
    {
        std::lock_guard<std::mutex> guard(m_listRetryLock);
        // The serial rises and the retries are emptied in one step under the lock, so no retry of
        // the former user can be entered between the two.
        m_listRetries.reset(++m_loginSerial);
    }
    resetCourseCache();
    if (userId == 0) {
        m_refreshTimer.stop();
        // The sign-in may call from its own thread; the room and the waits
        // belong to the UI thread.
        auto leave = [this] {
            // Raising the tokens is what cancels the waits: a tick or delayed entry already queued
            // still fires, but finds its token outdated and returns.
            ++m_pendingOpen.token;
            m_pendingOpen.active = false;
            ++m_enterToken;
            m_enterPending = false;
            closeLiveCourse();
        };
        if (QThread::currentThread() == windowObject()->thread())
            leave();
        else
            postUiCallback(leave, 0);
        return;
    }
    loadCourseCache();
}

// ---------------------------------------------------------------------------
// Opening

bool CYnLiveMgr::openLiveCourse(int groupId, int liveId)
{
    // Returns true also when the open has only been put off until the devices are ready, so true
    // does not mean that a room exists. Without an SDK state there is nothing to wait for and the
    // open goes ahead at once.
    std::shared_ptr<IYnLiveSdkState> sdk;
    {
        std::lock_guard<std::mutex> guard(m_neighboursLock);
        sdk = m_neighbours.sdk;
    }
    if (!sdk) logMissing(0, "the SDK manager's state");
    if (sdk && !sdk->devicesReady()) {
        openWhenReady(groupId, liveId);
        return true;
    }
    // An open on its way replaces a pending one.
    ++m_pendingOpen.token;
    m_pendingOpen.active = false;

    IYnLiveForm* form = liveForm();
    if (!form) return false;

    YNLOG_NOTICE(kLogFile) << "openLiveCourse nGroupId=" << groupId << "  nLiveId" << liveId;
    mycpp::myAutoLock guard(liveLock());
    setEnabled(true);

    if (m_liveSdk) {
        // Asking for the open course again just brings its window forward. Another course is
        // refused here; enterLiveCourse is the way to change courses.
        if (m_liveSdk->getLiveId() == liveId) {
            form->showForm();
            return true;
        }
        form->remindAlreadyOpened();
        return false;
    }

    std::shared_ptr<ItemMap> items = m_liveGroupItems.find(groupId);
    SharedYnLiveItemPtr item = items ? items->find(liveId) : nullptr;
    if (!item) {
        form->closeForm();
        return false;
    }

    // The room must begin before its media is made: the factory is given the course item and a
    // receiver from the new link.
    const std::uint64_t room = beginRoom(item);
    if (!createMedia(room)) {
        // Undoes beginRoom. m_liveSdk needs no reset, as createMedia sets it only on success.
        m_roomSerial = 0;
        m_roomLink.reset();
        m_liveItem.reset();
        form->closeForm();
        return false;
    }

    // An open class already has what it needs and enters at once. Other courses first ask the
    // service for their room information, and onRoomInfo finishes the opening.
    if (item->isOpenClass()) {
        m_liveSdk->setChannelUser(item->isChannelUser(CYnCurrentUser::instance().userId()));
        m_liveSdk->postCommand(eLiveSdkCmdEnterRoom);
        createChat(room);
        if (item->roomInfo) {
            item->roomInfo->rewardEnable = 1;
            item->roomInfo->giftType1 = 1;
        }
        handOn(makeLiveRecord(eLiveEventRoomOpened, 0), room);
    } else {
        const std::wstring params = ynHttpParams(L"id=%d", item->liveId);
        // A weak reference, so a reply still under way does not keep the gate alive; if the gate
        // is gone the reply is ignored.
        const std::weak_ptr<Gate> gate = m_gate;
        const int sent = CYnHttpMgr::instance().request(
            eHttpApiLiveInfo, params.c_str(), 0, false, true,
            [gate, room](const std::shared_ptr<_YnHttpResult>& r) {
                // The room goes on on the UI thread, where rooms open and close.
                if (auto g = gate.lock())
                    g->enter([&](CYnLiveMgr& mgr) {
                        // 12 stands in for a missing result. onRoomInfo treats every code but 0
                        // alike.
                        const int code = r ? r->code : 12;
                        SharedYnBasePtr data = r ? r->data : nullptr;
                        mgr.postRoomJob(
                            room, [&mgr, room, code, data] { mgr.onRoomInfo(room, code, data); }, 0);
                    });
            });
        // A request that could not be sent is finished right here as a failed one, so the room
        // still opens. The live lock is already held and onRoomInfo takes it again.
        if (sent != 0) onRoomInfo(room, 12, nullptr);
    }

    form->setRoomInfo(m_liveItem);
    form->showForm();
    m_openTime = static_cast<std::int64_t>(std::time(nullptr));
    return true;
}

std::uint64_t CYnLiveMgr::beginRoom(const SharedYnLiveItemPtr& item)
{
    m_liveItem = item;
    // Remembered for the room because the signed-in user may change while it is open.
    m_roomUserId = m_currentUserId.load();
    // The new room's window has no medal list yet.
    if (m_fansMedal) m_fansMedal->clearLastList();
    // Counted up before use: the first room is 1, and 0 stays free to mean that no room is open.
    // Numbers are not reused when a room closes, so an old record cannot match a later room.
    const std::uint64_t room = ++m_nextRoom;
    m_roomSerial = room;
    m_roomLink = std::make_shared<RoomLink>(m_gate, room);
    m_roomLink->m_self = m_roomLink;
    m_onlineFlushed = false;
    // The index holds positions in this list, so the two must be emptied together.
    m_onlineCache->users.clear();
    m_onlineCacheIndex.clear();
    {
        std::lock_guard<std::mutex> guard(m_vipRequestLock);
        // Both slots start afresh, so an in-flight or queued mark of the last room cannot hold
        // over into this one.
        m_vipRequests[0] = VipRequests();
        m_vipRequests[1] = VipRequests();
    }
    return room;
}

// Needs beginRoom to have run and the live lock to be held. On false nothing of the media is kept
// and the caller undoes the room.
bool CYnLiveMgr::createMedia(std::uint64_t room)
{
    YnLiveMediaFactory factory;
    {
        std::lock_guard<std::mutex> guard(m_neighboursLock);
        factory = m_neighbours.media;
    }
    if (!factory) {
        logMissing(1, "the room's media controller");
        return false;
    }
    IYnLiveRoomMedia* media = factory(m_liveItem, m_roomLink->receiver());
    if (!media) {
        YNLOG_ERROR(kLogFile) << "the room's media controller could not be made for room " << room;
        return false;
    }
    m_liveSdk = media;
    YnLiveFrameSinks sinks;
    // Own and received pictures share a function: both camera sinks end in the form's
    // onVideoFrame2 and both screen sinks in onVideoFrame1. The raw link pointers rely on the
    // receiver passed to the factory above to keep the link alive.
    sinks.localCamera = {&RoomLink::cameraFrame, m_roomLink.get()};
    sinks.localScreen = {&RoomLink::screenFrame, m_roomLink.get()};
    sinks.remoteCamera = {&RoomLink::cameraFrame, m_roomLink.get()};
    sinks.remoteScreen = {&RoomLink::screenFrame, m_roomLink.get()};
    media->setFrameSinks(sinks);
    media->setUserMedia(m_roomLink.get());
    return true;
}

// Unlike the media, the chat is optional: without a factory the room opens with m_liveChat null,
// and its users check for that.
void CYnLiveMgr::createChat(std::uint64_t)
{
    YnLiveChatFactory factory;
    {
        std::lock_guard<std::mutex> guard(m_neighboursLock);
        factory = m_neighbours.chat;
    }
    if (!factory) {
        logMissing(2, "the room's chat");
        return;
    }
    m_liveChat = factory(m_liveItem, m_roomLink->receiver());
}

// Second half of opening a course that is not an open class. It runs as a job on the UI thread, or
// directly from openLiveCourse when the request could not be sent.
void CYnLiveMgr::onRoomInfo(std::uint64_t room, int code, const SharedYnBasePtr& record)
{
    mycpp::myAutoLock guard(liveLock());
    // The room may have closed while the reply was on its way; a newer room has another serial and
    // must not get this one's teacher and name.
    if (room != m_roomSerial.load() || !m_liveItem || !m_liveSdk) {
        YNLOG_NOTICE(kLogFile) << "room information of a course that is no longer open: dropped";
        return;
    }
    auto info = std::dynamic_pointer_cast<_YnLiveMgr>(record);
    if (code != 0 || !info) {
        // Without usable information the room opens all the same, but the user does not count as a
        // channel user.
        m_liveSdk->setChannelUser(false);
    } else {
        // The item is shared with the course list and was handed to the form, so these changes
        // show there too.
        m_liveItem->roomInfo = info;
        m_liveItem->teacher = info->teacherName;
        m_liveItem->liveName = info->courseName;
        m_liveItem->courseType = static_cast<char>(info->courseType);
        // Settled before the enter command is posted, as on the other two opening paths.
        m_liveSdk->setChannelUser(m_liveItem->isChannelUser(CYnCurrentUser::instance().userId()));
    }
    createChat(room);
    handOn(makeLiveRecord(eLiveEventRoomOpened, 0), room);
    m_liveSdk->postCommand(eLiveSdkCmdEnterRoom);
}

// Builds the course item itself, with the configured teacher as its only channel user, so neither
// a course list nor a request for room information is needed. Any open room makes it refuse, even
// one with the same id.
bool CYnLiveMgr::openConfiguredRoom()
{
    IYnLiveForm* form = liveForm();
    if (!form) return false;
    mycpp::myAutoLock guard(liveLock());
    if (m_liveSdk) {
        form->remindAlreadyOpened();
        return false;
    }
    setEnabled(true);
    auto item = std::make_shared<_YnLiveItem>();
    item->liveId = m_cfg.getMyRoomId();
    item->roomInfo = std::make_shared<_YnLiveMgr>();
    item->roomInfo->channelUsers.push_back(m_cfg.getTeacherId());
    const std::uint64_t room = beginRoom(item);
    if (!createMedia(room)) {
        m_roomSerial = 0;
        m_roomLink.reset();
        m_liveItem.reset();
        return false;
    }
    m_liveSdk->setChannelUser(item->isChannelUser(CYnCurrentUser::instance().userId()));
    createChat(room);
    handOn(makeLiveRecord(eLiveEventRoomOpened, 0), room);
    m_liveSdk->postCommand(eLiveSdkCmdEnterRoom);
    form->setRoomInfo(m_liveItem);
    form->showForm();
    m_openTime = static_cast<std::int64_t>(std::time(nullptr));
    return true;
}

void CYnLiveMgr::openWhenReady(int groupId, int liveId)
{
    // One pending open; the latest asked for wins and its wait starts anew.
    const bool ticking = m_pendingOpen.active;
    m_pendingOpen.active = true;
    m_pendingOpen.groupId = groupId;
    m_pendingOpen.liveId = liveId;
    m_pendingOpen.since = steadyMs();
    // A tick is already queued and will read the new fields; posting another would start a second
    // chain. Example: course A asked for at 0 s and B at 20 s leaves one chain, which opens B or
    // gives up about 50 s after the start with the default limit.
    if (ticking) return;
    const unsigned token = ++m_pendingOpen.token;
    postUiCallback([this, token] { onOpenTick(token); }, kOpenRetryMs);
}

void CYnLiveMgr::onOpenTick(unsigned token)
{
    if (!m_pendingOpen.active || token != m_pendingOpen.token) return;
    std::shared_ptr<IYnLiveSdkState> sdk;
    std::function<void(const std::wstring&)> tell;
    {
        std::lock_guard<std::mutex> guard(m_neighboursLock);
        sdk = m_neighbours.sdk;
        tell = m_neighbours.tellUser;
    }
    if (!sdk || sdk->devicesReady()) {
        // Cleared before the call: should the devices be gone again, openLiveCourse comes back to
        // openWhenReady, which posts a new tick only if no wait is marked active. Left set, the
        // wait would never be looked at again.
        m_pendingOpen.active = false;
        openLiveCourse(m_pendingOpen.groupId, m_pendingOpen.liveId);
        return;
    }
    if (steadyMs() - m_pendingOpen.since >= m_openGiveUpMs) {
        m_pendingOpen.active = false;
        YNLOG_WARN(kLogFile) << "the audio/video devices were not ready within 30 s: live "
                             << m_pendingOpen.liveId << " not opened";
        if (tell)
            tell(L"音视频设备尚未就绪，暂时无法进入直播间，请稍后再试。");
        else
            logMissing(3, "the message to the user");
        return;
    }
    postUiCallback([this, token] { onOpenTick(token); }, kOpenRetryMs);
}

// Opens a course known only by its id, replacing an open room if there is one.
void CYnLiveMgr::enterLiveCourse(int liveId)
{
    int groupId = 0;
    // The first group that has the course wins. For a course in group 3 the loop passes 1 and 2,
    // sets groupId to 3 and ends.
    for (int g = 1; g <= 4 && groupId == 0; ++g) {
        std::shared_ptr<ItemMap> items = m_liveGroupItems.find(g);
        if (items && items->contains(liveId)) groupId = g;
    }
    if (groupId == 0) {
        auto item = std::make_shared<_YnLiveItem>();
        item->liveId = liveId;
        // A course in none of the four groups gets a bare item in group 6, so that openLiveCourse
        // can find it. The insert puts in a map with this one item, and group 6 is not among those
        // searched above.
        item->status = 2;
        item->groupId = 6;
        auto items = std::make_shared<ItemMap>();
        items->insert(liveId, item);
        m_liveGroupItems.insert(6, items);
        groupId = 6;
    }

    bool roomOpen = false;
    {
        // The lock covers just this look at the room and is released before the form is closed or
        // a course opened.
        mycpp::myAutoLock guard(liveLock());
        roomOpen = m_liveSdk != nullptr;
    }
    if (!roomOpen) {
        ++m_enterToken;
        m_enterPending = false;
        openLiveCourse(groupId, liveId);
        return;
    }
    if (IYnLiveForm* form = liveForm()) form->closeForm();
    // Each call takes a new token, so of several entries asked for within the delay only the last
    // one opens. If the old room is still there by then, openLiveCourse refuses the new course.
    const unsigned token = ++m_enterToken;
    m_enterPending = true;
    postUiCallback(
        [this, token, groupId, liveId] {
            if (token != m_enterToken) return;
            m_enterPending = false;
            openLiveCourse(groupId, liveId);
        },
        kEnterDelayMs);
}

// ---------------------------------------------------------------------------
// Closing

void CYnLiveMgr::stopRoomObjects()
{
    // Each ends its own life once stopped; the manager only forgets them.
    IYnLiveRoomMedia* media = m_liveSdk;
    IYnLiveRoomChat* chat = m_liveChat;
    m_liveSdk = nullptr;
    m_liveChat = nullptr;
    if (media) media->stop();
    if (chat) chat->stop();
    // Gives up only the manager's reference; the link itself goes with the last receiver that
    // holds it.
    m_roomLink.reset();
    m_frameForm.store(nullptr);
}

// Can be called with no room open: the form is then left alone and the remaining state is emptied
// again.
void CYnLiveMgr::closeLiveCourse()
{
    YNLOG_NOTICE(kLogFile) << "closeLiveCourse";
    mycpp::myAutoLock guard(liveLock());
    // Goes first, while the course item and the serial still describe the room being left.
    sendBeacons();
    m_liveItem.reset();
    const bool hadRoom = m_liveSdk || m_liveChat;
    // Records of this room are dropped from here on, on every thread.
    m_roomSerial = 0;
    if (hadRoom) {
        // liveForm() sets the frame target as a side effect, so it has to come before
        // stopRoomObjects, which clears that target.
        if (IYnLiveForm* form = liveForm()) form->hideForm();
    }
    stopRoomObjects();
    dropRoomJobs();
    clear();
    m_vipLastWeek.clear();
    {
        std::lock_guard<std::mutex> vipGuard(m_vipLock);
        m_vipWeek.clear();
    }
    m_onlineFlushed = false;
    m_onlineCache->users.clear();
    m_onlineCacheIndex.clear();
}

// ---------------------------------------------------------------------------
// Room state and devices

int CYnLiveMgr::courseIdOf(const SharedYnLiveItemPtr& item) const
{
    if (!item) return 0;
    return item->isOpenClass() ? item->realId : item->liveId;
}

int CYnLiveMgr::getLiveId()
{
    mycpp::myAutoLock guard(liveLock());
    return courseIdOf(m_liveItem);
}

std::wstring CYnLiveMgr::getLiveName()
{
    mycpp::myAutoLock guard(liveLock());
    return m_liveItem ? m_liveItem->liveName : std::wstring();
}

bool CYnLiveMgr::isManagedCourse()
{
    mycpp::myAutoLock guard(liveLock());
    return m_liveItem && m_liveItem->isManaged();
}

// 0 is also the answer when no room is open, so it cannot be told from a volume of 0.
int CYnLiveMgr::getDeviceState(int device)
{
    mycpp::myAutoLock guard(liveLock());
    return m_liveSdk ? m_liveSdk->getVolume(device) : 0;
}

void CYnLiveMgr::setDeviceVolume(int device, int value)
{
    mycpp::myAutoLock guard(liveLock());
    if (m_liveSdk) m_liveSdk->setVolume(device, value);
}

bool CYnLiveMgr::isCameraOpen()
{
    mycpp::myAutoLock guard(liveLock());
    return m_liveSdk && m_liveSdk->isCameraOpen();
}

bool CYnLiveMgr::isScreenSharing()
{
    mycpp::myAutoLock guard(liveLock());
    return m_liveSdk && m_liveSdk->isScreenSharing();
}

// The user may talk when on the speaking list and not forbidden, or when holding live control,
// which outweighs a ban. False means not allowed, no room, or a failure of the media itself.
bool CYnLiveMgr::openMic()
{
    mycpp::myAutoLock guard(liveLock());
    if (!m_liveSdk) return false;
    const int me = CYnCurrentUser::instance().userId();
    const bool mayTalk =
        (CYnLiveUserMapImpl::isSpeaking(me) && !CYnLiveUserMapImpl::isForbid(me)) || myLiveControl.load();
    return mayTalk && m_liveSdk->openMic();
}

// Called on the thread that delivers the frame, so it reads just the two atomics and does not take
// the live lock, which could hold up the media.
void CYnLiveMgr::forwardFrame(std::uint64_t room, bool camera, SdkVideoFrame* frame)
{
    if (room != m_roomSerial.load()) return;
    IYnLiveForm* form = m_frameForm.load();
    if (!form) return;
    if (camera)
        form->onVideoFrame2(frame);
    else
        form->onVideoFrame1(frame);
}

// ---------------------------------------------------------------------------
// IYnLiveService

IYnLiveChat* CYnLiveMgr::chat()
{
    mycpp::myAutoLock guard(liveLock());
    return m_liveChat ? m_liveChat->handleChat() : nullptr;
}

IYnLiveMedia* CYnLiveMgr::media()
{
    mycpp::myAutoLock guard(liveLock());
    return m_liveSdk ? m_liveSdk->handleMedia() : nullptr;
}

SharedYnLiveItemPtr CYnLiveMgr::currentItem()
{
    mycpp::myAutoLock guard(liveLock());
    return m_liveItem;
}

// 0 until the room information is there, not only when no room is open.
int CYnLiveMgr::roomTeacherId()
{
    mycpp::myAutoLock guard(liveLock());
    return m_liveItem && m_liveItem->roomInfo ? m_liveItem->roomInfo->teacherId : 0;
}

void CYnLiveMgr::requestVipList(int teacherUid, bool lastWeek)
{
    // The swapped arguments choose the other overload, (bool, int). Since int and bool convert to
    // each other, the order and exact types at a call decide which one runs; passing them in the
    // same order here would call this method again without end.
    requestVipList(lastWeek, teacherUid);
}

void CYnLiveMgr::sendTreasure(const SharedYnBasePtr& treasure)
{
    // A record of another type goes on as a null pointer.
    sendTreasure(std::dynamic_pointer_cast<YnTreasureSend>(treasure));
}

void CYnLiveMgr::updateUserInfo(const std::shared_ptr<_YnUser>& user)
{
    if (!user) return;
    // A live user is passed on as the same object; a plain user is copied into a new live record
    // first. The type of this variable also selects the overload called at the end, as a plain
    // user pointer would lead back here.
    auto live = std::dynamic_pointer_cast<_YnUserLive>(user);
    if (!live) {
        live = std::make_shared<_YnUserLive>();
        live->copyFrom(user);
    }
    updateUserInfo(live);
}

SharedYnUserLivePtr CYnLiveMgr::findUser(int userId)
{
    return find(userId);
}

void CYnLiveMgr::requestFansMedal()
{
    // Null until setNeighbours has been given a factory. Both medal methods share number 4, so the
    // missing service is logged once for the two.
    if (m_fansMedal)
        m_fansMedal->requestFansMedal();
    else
        logMissing(4, "the fan-medal service");
}

void CYnLiveMgr::selectFansMedal(int medalId)
{
    if (m_fansMedal)
        m_fansMedal->selectFansMedal(medalId);
    else
        logMissing(4, "the fan-medal service");
}
