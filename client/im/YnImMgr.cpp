// The manager's state, its installation, sign-in and shutdown.
#include "YnImMgr.h"

#include <YnLog.h>

#include <QObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include "YnCurrentUser.h"
#include "YnDbContactCheckImpl.h"
#include "YnDbContactImpl.h"
#include "YnDbContactTroopImpl.h"
#include "YnDbLock.h"
#include "YnDbMessage.h"
#include "YnDbMgr.h"
#include "YnDbPeers.h"
#include "YnDbRefuse.h"
#include "YnDbWriteBack.h"
#include "YnImDialogMap.h"
#include "YnImGroup.h"
#include "YnImIoAPI.h"
#include "YnImIoRequests.h"
#include "YnImLastSession.h"

namespace {

const char* const kLogFile = "im\\YnImMgr";

}  // namespace

CYnImMgr::CYnImMgr()
    : m_signIn(std::make_unique<_YnSignIn>())
    , m_dialogs(std::make_shared<CYnImDialogMap>(*this))
    , m_troops(std::make_shared<CYnImTroopCache>(*this))
    , m_api(std::make_shared<IYnImIoAPI>())
    , m_lastSessions(std::make_shared<CYnImLastSession>(*this))
{
    m_readLife->self = this;
    setCallback([this](const SharedYnBasePtr& record, void* user) { onNotify(record, user); }, this);
    setApi(std::make_shared<CYnImIoAPI>());
}

CYnImMgr::~CYnImMgr()
{
    {
        std::lock_guard<std::mutex> guard(m_readLife->lock);
        m_readLife->self = nullptr;
    }
    // Nothing reaches this object from the UI queue any more.
    setEnabled(false);
    clear();
    // The channel's and the course worker's threads call into this object:
    // removing the callbacks waits for the calls under way, outside the
    // contact lock those calls may take.
    std::shared_ptr<CYnImIoImpl> channel = io();
    if (channel) {
        channel->setCallback(nullptr);
        channel->setContactWriter(nullptr);
        // Outside the contact lock: the disconnect answers the requests it
        // held back under the channel's own lock, which a reply under way
        // holds while it takes the contact lock.
        channel->disconnect(true);
        channel->wipePassword();
    }
    if (std::shared_ptr<IYnImIoAPI> courses = api()) courses->setCallback(nullptr);
    if (m_peersInstalled) {
        // The hooks reach this object; they go with it.
        CYnDbPeers& peers = CYnDbPeers::instance();
        peers.getContact = nullptr;
        peers.getOrAddTroop = nullptr;
        peers.getOrAddTroopMember = nullptr;
        peers.notifyContactChanged = nullptr;
        peers.signedInUserId = nullptr;
        CYnDbWriteBackMgr::instance().setSpaceHandler(nullptr);
    }
    std::lock_guard<std::mutex> guard(m_partsLock);
    m_io.reset();
}

// ---------------------------------------------------------------------------
// Installation

void CYnImMgr::setTroopCache(const std::shared_ptr<IYnImTroopCache>& troops)
{
    std::lock_guard<std::mutex> guard(m_partsLock);
    m_troops = troops ? troops : std::make_shared<IYnImTroopCache>();
}

void CYnImMgr::setDialogMap(const std::shared_ptr<IYnImDialogMap>& dialogs)
{
    std::lock_guard<std::mutex> guard(m_partsLock);
    m_dialogs = dialogs ? dialogs : std::make_shared<IYnImDialogMap>();
}

void CYnImMgr::setLastSession(const std::shared_ptr<IYnImLastSession>& sessions)
{
    std::lock_guard<std::mutex> guard(m_partsLock);
    m_lastSessions = sessions ? sessions : std::make_shared<IYnImLastSession>();
}

void CYnImMgr::setApi(const std::shared_ptr<IYnImIoAPI>& api)
{
    std::shared_ptr<IYnImIoAPI> installed = api ? api : std::make_shared<IYnImIoAPI>();
    {
        std::lock_guard<std::mutex> guard(m_partsLock);
        m_api = installed;
    }
    if (api) api->setCallback([this](const SharedYnBasePtr& record) { onIoNotify(record); });
}

void CYnImMgr::setLiveRoomContact(const LiveRoomContact& lookup)
{
    std::lock_guard<std::mutex> guard(m_partsLock);
    m_liveRoomContact = lookup;
}

void CYnImMgr::setLoginStateHandler(const LoginStateHandler& handler)
{
    std::lock_guard<std::mutex> guard(m_partsLock);
    m_loginState = handler;
}

void CYnImMgr::setSignedOutHandler(const SignedOutHandler& handler)
{
    std::lock_guard<std::mutex> guard(m_partsLock);
    m_signedOut = handler;
}

void CYnImMgr::setObserver(const Observer& observer)
{
    std::lock_guard<std::mutex> guard(m_partsLock);
    m_observer = observer;
}

void CYnImMgr::installPeers()
{
    CYnDbPeers& peers = CYnDbPeers::instance();
    peers.getContact = [this](int userId) { return getContact(userId); };
    peers.getOrAddTroop = [this](int troopId) { return getOrAddTroop(troopId); };
    peers.getOrAddTroopMember = [this](int troopId, int userId) {
        return getOrAddTroopMember(troopId, userId);
    };
    peers.notifyContactChanged = [this](const std::shared_ptr<_IYnDialog>& dialog) {
        notifyContactChanged(dialog);
    };
    peers.signedInUserId = [this] { return m_signIn->userId.load(); };
    // Messages that cannot be written for lack of space are kept and written
    // later; the user hears once that the history is not being saved.
    CYnDbWriteBackMgr::instance().setSpaceHandler([this](bool full) {
        if (full) tellStorage(eImNoticeNoSpace);
    });
    m_peersInstalled = true;
}

void CYnImMgr::tellStorage(int kind)
{
    if (m_storageTold.fetch_or(1 << kind) & (1 << kind)) return;
    const wchar_t* text = kind == eImNoticeNoSpace
                              ? L"磁盘空间不足，聊天记录暂时无法保存；空间恢复后会自动补存。"
                              : L"本地数据已损坏，已另存备份并重新建立，数据将从服务器重新获取。";
    notify(std::make_shared<_YnBase>(eImStorageNotice, kind, text));
}

std::shared_ptr<CYnImIoImpl> CYnImMgr::io() const
{
    std::lock_guard<std::mutex> guard(m_partsLock);
    return m_io;
}

std::shared_ptr<IYnImTroopCache> CYnImMgr::troops() const
{
    std::lock_guard<std::mutex> guard(m_partsLock);
    return m_troops;
}

std::shared_ptr<IYnImDialogMap> CYnImMgr::dialogs() const
{
    std::lock_guard<std::mutex> guard(m_partsLock);
    return m_dialogs;
}

std::shared_ptr<IYnImLastSession> CYnImMgr::lastSessions() const
{
    std::lock_guard<std::mutex> guard(m_partsLock);
    return m_lastSessions;
}

std::shared_ptr<IYnImIoAPI> CYnImMgr::api() const
{
    std::lock_guard<std::mutex> guard(m_partsLock);
    return m_api;
}

bool CYnImMgr::isUiThread() const
{
    QObject* window = windowObject();
    return window && window->thread() == QThread::currentThread();
}

void CYnImMgr::runOnUi(const std::function<void()>& job)
{
    if (isUiThread())
        job();
    else
        postUiCallback(job, 0);
}

// ---------------------------------------------------------------------------
// Channel and connection

bool CYnImMgr::hasChannel()
{
    return io() != nullptr;
}

void CYnImMgr::setChannel(const std::shared_ptr<CYnImIoImpl>& channel)
{
    if (channel) {
        // The channel's own requests send the troop cache's version and
        // upload a new troop's logo through the course worker.
        if (auto requests = std::dynamic_pointer_cast<CYnImIoRequests>(channel->requests())) {
            requests->setTroopVersion([this] { return troops()->getTroopVersion(); });
            requests->setUploader(
                [this](const std::wstring& path, const std::function<void(bool, const std::wstring&)>& done) {
                    api()->uploadImage(path, done);
                });
        }
        // The channel fills shared contacts only under the contact lock.
        channel->setContactWriter([this](int userId, const std::function<void(_YnUserContact&)>& fill) {
            mycpp::myAutoLock guard(contactLock());
            SharedYnUserContactPtr contact = getContact(userId);
            // The signed-in user's own entry is the held login record. Its
            // profile comes from the sign-in and the profile reads and edits,
            // never from a friend or member list, which may have been asked
            // for before an edit.
            const bool own = userId > 0 && userId == CYnCurrentUser::instance().userId();
            if (fill && !own) fill(*contact);
            return contact;
        });
    }
    std::lock_guard<std::mutex> guard(m_partsLock);
    m_io = channel;
}

void CYnImMgr::setConnection(const std::wstring& serverUrl, const std::wstring& baseUrl,
                             const std::wstring& userAgent)
{
    mycpp::myAutoLock guard(contactLock());
    m_signIn->serverUrl = serverUrl;
    m_signIn->baseUrl = baseUrl;
    m_signIn->userAgent = userAgent;
}

void CYnImMgr::setForce(bool force)
{
    if (auto channel = io()) channel->setForce(force);
}

void CYnImMgr::connect()
{
    if (auto channel = io()) channel->connect();
}

void CYnImMgr::disconnect(bool notify)
{
    if (auto channel = io()) channel->disconnect(notify);
}

// ---------------------------------------------------------------------------
// Sign-in

void CYnImMgr::login(const std::wstring& username, const std::wstring& password,
                     const LoginCallback& callback)
{
    std::shared_ptr<CYnImIoImpl> channel = io();
    if (!channel) {
        // Every sign-in hears an answer: without a channel it fails at once.
        YNLOG_ERROR(kLogFile) << "no messaging channel: the sign-in cannot start";
        if (callback) callback(std::make_shared<_YnBase>(eImLoginState, eImConnectFailed));
        return;
    }
    std::wstring url, userAgent;
    {
        mycpp::myAutoLock guard(contactLock());
        url = m_signIn->serverUrl;
        userAgent = m_signIn->userAgent;
    }
    channel->resetClient(url);
    channel->setCallback(callback);
    channel->setConnection(url, userAgent);
    channel->setCredentials(username, password);
    channel->closeClient();
    channel->setForce(true);
    channel->connect();
}

void CYnImMgr::initUser(int userId)
{
    std::shared_ptr<CYnImIoImpl> channel = io();
    if (!channel || userId == m_signIn->userId.load() || !channel->isSignedIn()) return;
    clear();
    // The dialog registry takes the contact lock inside its own: it is reset
    // before the contact lock is taken (the contact lock comes first).
    dialogs()->reset();

    // A damaged database was moved aside when it was opened: the user hears
    // it once, and the lists and messages come from the service again (the
    // history of each conversation when it is opened).
    const bool rebuilt = !CYnDbMgr::instance().takeMovedAside().empty();
    if (rebuilt) tellStorage(eImNoticeRebuilt);
    std::wstring folder = CYnDbMgr::instance().userFolder();
    if (!folder.empty() && folder.back() != L'/') folder += L'/';
    m_history.open(folder, rebuilt, static_cast<long long>(std::time(nullptr)));

    bool askInviter = false, askTeachers = false;
    {
        mycpp::myAutoLock guard(contactLock());
        // Bound before any request goes out: a fast reply must reach this
        // manager, not the login presenter. Records that come meanwhile wait
        // for the contact lock until the maps are filled.
        channel->setCallback([this](const SharedYnBasePtr& record) { onIoNotify(record); });
        loadLocalData(userId);
        const int inviter = CYnCurrentUser::instance().loginSnapshot()->inviteUserId;
        for (const SharedYnImGroupPtr& group : m_friendGroups.values()) {
            if (group->id == -3) askInviter = inviter > 0 && inviter != userId;
            if (group->id == -2) askTeachers = true;
        }
        // Each awaited list is counted before it is asked for: its reply may
        // come back on the channel's thread before the request call returns.
        m_signIn->pendingLists += 1 + (askInviter ? 1 : 0) + (askTeachers ? 1 : 0);
    }
    // The requests go out after the lock is released: the channel's thread
    // holds its own lock while it hands a record here, and that record waits
    // for the contact lock.
    channel->getGroup(true);
    channel->getAllOnlineGroupMembers();
    channel->getFriendGroups();
    if (askInviter) channel->getUserInfo(CYnCurrentUser::instance().loginSnapshot()->inviteUserId, -3);
    if (askTeachers) askGroupList(channel, -2);
}

void CYnImMgr::loadLocalData(int userId)
{
    std::shared_ptr<CYnImIoImpl> channel = io();
    if (channel) channel->resetUnreadGate();
    troops()->reset();

    auto me = CYnCurrentUser::instance().loginSnapshot();
    if (me && me->id > 0) {
        if (SharedYnUserContactPtr known = find(me->id)) {
            auto copy = std::make_shared<_YnUserLogin>();
            CYnCurrentUser::assignLogin(*copy, *me);
            known->copyFrom(std::static_pointer_cast<_YnUserContact>(copy));
        } else {
            insert(me->id, CYnCurrentUser::instance().login(), false);
        }
    }

    api()->getLiveCourse();
    m_signIn->userId.store(userId);

    std::shared_ptr<std::vector<int>> refused;
    CYnDbRefuse::instance().getAll(refused);
    if (refused) {
        for (int id : *refused) getContact(id)->refused = 1;
    }

    troops()->loadLocal();

    // The four fixed groups are written by the database worker when the
    // user's database is new; the read waits for them, but not for ever, and
    // not once the program quits (a lock that another process keeps fails
    // every read then, and this thread holds the contact lock the quit needs).
    CYnDbContactImpl contacts;
    std::vector<SharedYnImGroupPtr> groups;
    for (int attempt = 0;; ++attempt) {
        groups.clear();
        contacts.getGroups(groups);
        if (groups.size() >= 4) break;
        if (CYnDbLock::waitsLimited()) {
            YNLOG_NOTICE(kLogFile) << "the program quits: the contact groups are not read again";
            break;
        }
        if (attempt + 1 >= kGroupReadAttempts) {
            YNLOG_ERROR(kLogFile) << "ynContactGroup holds " << static_cast<unsigned>(groups.size())
                                  << " groups, the fixed four are missing";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    for (const SharedYnImGroupPtr& group : groups) {
        std::vector<SharedYnUserContactPtr> rows;
        if (group->id == -4) {
            contacts.getItems(-4, rows);
            for (const SharedYnUserContactPtr& row : rows) fileRecentContact(row);
            continue;
        }
        m_friendGroups.insert(group->id, group, true);
        auto members = std::make_shared<MemberMap>();
        m_groupMembers.insert(group->id, members, true);
        contacts.getItems(group->id, rows);
        for (const SharedYnUserContactPtr& row : rows) mergeIntoGroup(row, group, members);
    }

    std::vector<SharedYnImIoMessageFriendPtr> requests;
    CYnDbContactCheckImpl().getItems(-1, requests);
    if (!requests.empty()) lastSessions()->fileStoredRequests(requests);

    std::shared_ptr<std::vector<SharedIMTroopPtr>> troopRows;
    CYnDbContactTroopImpl::instance().getItems(troopRows);
    if (troopRows) {
        for (const SharedIMTroopPtr& row : *troopRows) {
            SharedIYnDialogPtr dialog = getDialog(true, row->id);
            if (!dialog) continue;
            *dialog->getLastMessage() = CYnDbMessageMgr::instance().getLastMessage(0, row->id);
            lastSessions()->fileSession(dialog, true);
        }
    }
}

// One row of the recent contacts (group -4) read at sign-in.
void CYnImMgr::fileRecentContact(const SharedYnUserContactPtr& read)
{
    if (!read) return;
    insert(read->id, read, false);
    read->lastMessage = CYnDbMessageMgr::instance().getLastMessage(m_signIn->userId.load(), read->id);
    mergeUsers({read}, false);
    SharedYnUserContactPtr known = find(read->id);
    if (!known) return;
    if (known != read) {
        known->groupIds.insert(-4);
        known->name = read->name;
        known->gender = read->gender;
        known->remark = read->remark;
        known->roleId = read->roleId;
        known->signature = read->signature;
    }
    lastSessions()->fileSession(known, false);
}

void CYnImMgr::mergeIntoGroup(const SharedYnUserContactPtr& contact, const SharedYnImGroupPtr& group,
                              const std::shared_ptr<MemberMap>& members)
{
    if (!group || !contact || !members) return;
    SharedYnUserContactPtr joined;
    {
        mycpp::myAutoLock guard(contactLock());
        SharedYnUserContactPtr known = find(contact->id);
        if (known) {
            known->groupIds.insert(group->id);
            if (known != contact) {
                known->copyFrom(contact);
                if (!known->confirmedFriend) known->confirmedFriend = contact->confirmedFriend;
            }
            joined = known;
        } else {
            insert(contact->id, contact, false);
            contact->groupIds.insert(group->id);
            joined = contact;
        }
        setDisplayFlags(*joined);
    }
    members->insert(joined->id, joined, false);
    recount(group, members);
    refreshDialogAvatar(joined, true);
}

void CYnImMgr::setDisplayFlags(_YnUserContact& contact)
{
    int flags = contact.online == 1 ? 4 : 1;
    if (contact.roleId == 7 || (contact.roleFlags & 0x4) != 0) flags += 2;
    contact.stateFlags = flags;
}

void CYnImMgr::recount(const SharedYnImGroupPtr& group, const std::shared_ptr<MemberMap>& members)
{
    if (!group || !members) return;
    mycpp::myAutoLock guard(contactLock());
    int online = 0;
    for (const SharedYnUserContactPtr& member : members->values()) {
        if (member && member->online == 1) ++online;
    }
    group->count = online;
}

std::set<int> CYnImMgr::groupIdsOf(const SharedYnUserContactPtr& contact)
{
    if (!contact) return {};
    mycpp::myAutoLock guard(contactLock());
    return std::set<int>(contact->groupIds.begin(), contact->groupIds.end());
}

bool CYnImMgr::isServerGroup(const SharedYnImGroupPtr& group)
{
    return group && (group->type != 0 || group->id == -1);
}

// ---------------------------------------------------------------------------
// Shutdown

void CYnImMgr::clear()
{
    ContactMap::clear();
    dialogs()->reset();
    mycpp::myAutoLock guard(contactLock());
    m_signIn->userId.store(0);
    m_signIn->pendingLists.store(0);
    m_mainFormMissing.store(false);
    m_friendGroups.clear();
    m_groupMembers.clear();
    {
        std::lock_guard<std::mutex> guard(m_listSyncLock);
        m_listSync.clear();
        m_unreadTroops.clear();
    }
    // The lists of the user who goes are not asked for again.
    m_listRetries.reset(++m_listSerial);
}

void CYnImMgr::logout()
{
    clear();
    std::shared_ptr<CYnImIoImpl> channel = io();
    if (!channel) return;
    channel->setCallback(nullptr);  // waits for deliveries under way: outside the contact lock
    // Outside the contact lock too (see the destructor).
    channel->disconnect(true);
    // Signed out: going online again needs a new sign-in.
    channel->wipePassword();
    endHistorySession();
}

void CYnImMgr::endHistorySession()
{
    if (m_history.file().empty()) return;
    // Everything the session queued is in the file: it leaves no gap. A
    // write that waits for space (or is given up) leaves the session open,
    // and the next sign-in fetches what it may have lost.
    struct Written
    {
        std::mutex lock;
        std::condition_variable done;
        int result = -1;
    };
    auto written = std::make_shared<Written>();
    CYnDbWriteBackMgr::instance().whenWritten(eYnDbUser, [written](bool ok) {
        std::lock_guard<std::mutex> guard(written->lock);
        written->result = ok ? 1 : 0;
        written->done.notify_all();
    });
    bool clean = false;
    {
        std::unique_lock<std::mutex> guard(written->lock);
        // Another process may keep the database lock: a quit does not wait
        // for the writes past its limit (the session then stays open).
        CYnDbLock::waitFor(written->done, guard, std::chrono::milliseconds(kCleanEndWaitMs),
                           [&] { return written->result >= 0; });
        clean = written->result == 1;
    }
    if (clean) m_history.closeClean();
    m_history.reset();
}

void CYnImMgr::close()
{
    logout();
    std::shared_ptr<CYnImIoImpl> channel = io();
    if (!channel) return;
    channel->disconnect(false);
    channel->syncCloseClient();
    channel->releaseClient();
}
