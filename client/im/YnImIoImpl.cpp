/*
 * Runs the sign-in life of one socket.io connection: clients are created and replaced, the user is
 * signed in when the socket opens, and the outcome goes as a record to a single callback.
 * resetClient has to come before connect, which does nothing without a client; from there control
 * moves to the network thread through onConnect and loginAck. A lost connection ends in
 * connectionLost, whose timer calls connect again, while disconnect breaks that cycle and writes
 * the fetch positions to the database. Pointers and texts are copied out under m_lock and used
 * after it is released, because several of the methods called next lock it themselves.
 */
#include "YnImIoImpl.h"

#include <YnLog.h>
#include <mycpp/datetime.h>
#include <mycpp/myString.h>

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "YnDbLastMessage.h"
#include "YnImIoRequests.h"
#include "YnImSeams.h"
#include "YnThreadMgr.h"
#include "YnUserRole.h"

namespace {

const char* const kLogFile = "im\\YnImIoImpl";

std::string narrow(const std::wstring& text)
{
    return mycpp::myString::toStringA(text, 0);
}

}  // namespace

namespace {

const auto& member = ynSioMember;
const auto& wideOf = ynSioWide;

}  // namespace

// Two separate sources: the single "role" text gives roleId, the "roles" array gives the bits of
// roleFlags. Both fields are set before the array is checked, so a record used again keeps no old
// rights when "roles" is missing. For example ["leader", "admin"] gives 0x40 | 0x400 = 0x440.
void CYnImIoImpl::_getRoles(_YnUser& user, const sio::message::ptr& object)
{
    const std::string role = sioMessageToString(member(object, "role"), std::string());
    user.roleId = role.empty() ? 0 : getUserRoleByCode(role);
    user.roleFlags = 0;
    const sio::message::ptr& roles = member(object, "roles");
    if (!roles || roles->get_flag() != sio::message::flag_array) return;
    // "assistant" and "teacher" share 0x200, so the flags alone cannot tell them apart. A word
    // that is not in the table sets no bit.
    static const std::pair<const char*, unsigned> kBits[] = {
        {"leader", 0x40},     {"head-teacher", 0x100}, {"monitor", 0x80},    {"admin", 0x400},
        {"assistant", 0x200}, {"teacher", 0x200},      {"vip-student", 0x4},
    };
    for (const auto& element : roles->get_vector()) {
        // A null or non-string element becomes an empty word, which matches no entry, so one bad
        // element does not spoil the rest.
        const std::string word = element && element->get_flag() == sio::message::flag_string
                                     ? element->get_string()
                                     : std::string();
        for (const auto& bit : kBits) {
            if (word == bit.first) {
                user.roleFlags |= bit.second;
                break;
            }
        }
    }
}

// The last known badge wins; none keeps the value.
void CYnImIoImpl::_getMedals(const sio::message::ptr& object, _YnUser& user)
{
    const sio::message::ptr& medals = member(object, "medals");
    if (!medals || medals->get_flag() != sio::message::flag_array) return;
    for (const auto& element : medals->get_vector()) {
        if (!element || element->get_flag() != sio::message::flag_string) continue;
        // Each match overwrites the one before: rank20 followed by rank500 leaves 3, the reverse
        // order leaves 2.
        if (element->get_string() == "year2016.rank20") user.ident = 2;
        if (element->get_string() == "year2016.rank500") user.ident = 3;
    }
}

// The life record points at the channel before the requests object is built, since that object
// reaches the channel through it. The timer gets only its period here; its action comes with
// resetClient.
CYnImIoImpl::CYnImIoImpl() : m_life(std::make_shared<Life>())
{
    m_life->self = this;
    m_requests = std::make_shared<CYnImIoRequests>(*this);
    m_reconnectTimer.period = kReconnectPeriodMs;
}

// The cut to 32 bits wraps about every 49.7 days, and the upper half of the range comes out
// negative: 3000000000 ms gives -1294967296. Callers must not rely on the sign or on growing
// values.
int CYnImIoImpl::newRequestId()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<int>(static_cast<std::uint32_t>(ms.count()));
}

CYnImIoImpl::~CYnImIoImpl()
{
    {
        // Taking the lock waits for a listener running on another thread; one that comes later
        // finds a null pointer and returns. The lock is recursive, so the same thread may enter it
        // again from inside a listener.
        std::lock_guard<std::recursive_mutex> guard(m_life->lock);
        m_life->self = nullptr;
    }
    // Stopped outside the life lock, which the timer's action takes as well. A tick already under
    // way finds the cleared pointer.
    m_reconnectTimer.stop();
    std::shared_ptr<sio::client> client;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        client = m_client;
        m_socket.reset();
        m_client.reset();
    }
    setCallback(Callback());
    wipePassword();
    if (client) {
        client->set_reconnect_attempts(0);
        client->clear_con_listeners();
        client->clear_socket_listeners();
    }
    std::vector<std::shared_ptr<sio::client>> release;
    {
        // Swapped out under the lock, so the clients are destroyed when `release` leaves scope and
        // not while the lock is held.
        std::lock_guard<std::mutex> guard(m_retired->lock);
        release.swap(m_retired->clients);
    }
    if (client) release.push_back(client);
    // A socket.io client stops its network thread through the application's
    // event queue. In static teardown (the singleton manager's channel) that
    // queue is gone and the client's destructor would wait for ever: the
    // process is ending, so the clients are left to it.
    if (!QCoreApplication::instance()) {
        // Allocated and never deleted, so no static destructor runs the clients' destructors after
        // all.
        static auto* const leftAtExit = new std::vector<std::shared_ptr<sio::client>>;
        for (auto& c : release) leftAtExit->push_back(std::move(c));
    }
}

void CYnImIoImpl::resetClient(const std::wstring& url)
{
    m_signedIn.store(false);
    const std::weak_ptr<Life> life = m_life;
    // The action holds only a weak reference and runs connect() under the life lock, so the
    // channel cannot be destroyed in the middle of it.
    m_reconnectTimer.setCallback(
        [life](int, int) {
            std::shared_ptr<Life> l = life.lock();
            if (!l) return;
            std::lock_guard<std::recursive_mutex> guard(l->lock);
            if (l->self) l->self->connect();
        },
        0);
    m_reconnectTimer.period = kReconnectPeriodMs;

    std::shared_ptr<sio::client> old;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        old = m_client;
    }
    // The listeners go before close(): otherwise closing the old client could reach onClosed,
    // which would report a lost connection and start the reconnect timer during a new sign-in.
    if (old) {
        old->set_reconnect_attempts(0);
        old->clear_con_listeners();
        old->clear_socket_listeners();
        old->close();
        // The old client may still be inside one of its own callbacks: it is
        // released later on the UI thread, never within this call.
        {
            std::lock_guard<std::mutex> guard(m_retired->lock);
            m_retired->clients.push_back(old);
        }
        old.reset();
        // Weak, because the channel may be gone when the task runs; its destructor has then
        // already emptied the list.
        const std::weak_ptr<Retired> retired = m_retired;
        CYnThreadMgr::instance().postUiCallback(
            [retired] {
                // Declared outside the locked block, so the clients are destroyed only after the
                // lock is released.
                std::vector<std::shared_ptr<sio::client>> release;
                if (auto r = retired.lock()) {
                    std::lock_guard<std::mutex> guard(r->lock);
                    release.swap(r->clients);
                }
            },
            100);
    }
    auto fresh = std::make_shared<sio::client>(sio::client::isTls(narrow(url)));
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_client = fresh;
        m_socket.reset();
    }
    // A new sign-in: nothing of the earlier session waits for it.
    {
        std::lock_guard<std::mutex> guard(m_holdLock);
        m_everSignedIn = false;
    }
    failHeld();
    {
        std::lock_guard<std::mutex> guard(m_pendencyLock);
        // Friend requests handed on in the earlier session count as new again.
        m_pendencySeen.clear();
    }
    {
        mycpp::myAutoLock guard(m_lastMessageLock);
        m_receipts.clear();
    }
    // Has to follow the assignment of m_client: the socket is kept only if its client is still the
    // current one.
    registerListeners(fresh);
}

void CYnImIoImpl::setCallback(const Callback& callback)
{
    // When the callback is empty the flag drops first, so new notify calls turn back before the
    // slot is emptied.
    m_deliverEnabled.store(static_cast<bool>(callback));
    m_callback.set(callback);
}

void CYnImIoImpl::setConnection(const std::wstring& url, const std::wstring& userAgent)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_url = url;
    m_userAgent = userAgent;
}

void CYnImIoImpl::setCredentials(const std::wstring& userName, const std::wstring& password)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_userName = userName;
    m_password = password;
}

std::shared_ptr<sio::client> CYnImIoImpl::client() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_client;
}

// Called by resetClient and again by every connect(), because disconnect clears the listeners of a
// client that stays in use.
void CYnImIoImpl::registerListeners(const std::shared_ptr<sio::client>& client)
{
    if (!client) return;
    const std::weak_ptr<Life> life = m_life;
    client->set_socket_open_listener(
        guarded(life, [](CYnImIoImpl* self, const std::string& nsp) { self->onConnect(nsp); }));
    client->set_reconnect_listener(guarded(life, [](CYnImIoImpl* self, unsigned attempt, unsigned delay) {
        self->onReConnect(attempt, delay);
    }));
    client->set_fail_listener(guarded(life, [](CYnImIoImpl* self) { self->onFailed(); }));
    client->set_close_listener(
        guarded(life, [](CYnImIoImpl* self, sio::client::close_reason reason) { self->onClosed(reason); }));
    sio::socket::ptr socket = client->socket("");
    registerEvents(socket);
    std::lock_guard<std::mutex> guard(m_lock);
    // resetClient may have replaced the client meanwhile; the socket of an outdated client must
    // not become the channel's.
    if (m_client == client) m_socket = socket;
}

sio::socket::ptr CYnImIoImpl::socket() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_socket;
}

void CYnImIoImpl::setRequests(const std::shared_ptr<IYnImIoRequests>& requests)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Neither the constructor nor this method leaves the pointer empty, so users of requests() get
    // an object to call.
    m_requests = requests ? requests : std::make_shared<IYnImIoRequests>();
}

std::shared_ptr<IYnImIoRequests> CYnImIoImpl::requests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

void CYnImIoImpl::setContactWriter(const ContactWriter& writer)
{
    m_contactWriter.set(writer);
}

std::shared_ptr<_YnUserContact> CYnImIoImpl::writeContact(int userId,
                                                          const std::function<void(_YnUserContact&)>& fill)
{
    std::shared_ptr<_YnUserContact> contact;
    // With a writer installed its result is final. Without one the shared contact is filled
    // directly below, outside any lock of the manager.
    if (m_contactWriter.with([&](const ContactWriter& writer) { contact = writer(userId, fill); }))
        return contact;
    contact = CYnDbPeers::contact(userId);
    if (fill) fill(*contact);
    return contact;
}

void CYnImIoImpl::wipePassword()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Overwritten before it is released, so no copy of it lingers in freed
    // memory.
    std::fill(m_password.begin(), m_password.end(), L'\0');
    m_password.clear();
    m_password.shrink_to_fit();
}

void CYnImIoImpl::connect()
{
    // Delivery was turned off by disconnect and has to be on before the first result can arrive.
    m_deliverEnabled.store(true);
    std::shared_ptr<sio::client> client;
    std::wstring url, extra, userAgent;
    {
        // Copied in a block of its own: registerListeners locks m_lock too, and this mutex is not
        // recursive, so holding it any longer would deadlock.
        std::lock_guard<std::mutex> guard(m_lock);
        client = m_client;
        url = m_url;
        extra = m_extra;
        userAgent = m_userAgent;
    }
    if (!client) return;
    registerListeners(client);
    // disconnect sets the attempts to 0 on the same client, so the unlimited setting is restored
    // at each connect.
    client->set_reconnect_attempts(-1);
    client->connect(narrow(url), {}, {{"user-agent", narrow(userAgent)}}, narrow(extra));
    YNLOG_NOTICE(kLogFile) << "connect im : " << url;
}

void CYnImIoImpl::closeClient()
{
    // Unlike disconnect, this leaves the listeners registered and the reconnect attempts as they
    // are.
    if (std::shared_ptr<sio::client> c = client()) c->close();
}

void CYnImIoImpl::syncCloseClient()
{
    if (std::shared_ptr<sio::client> c = client()) {
        c->set_reconnect_attempts(0);
        c->clear_con_listeners();
        c->clear_socket_listeners();
        c->sync_close();
    }
}

// The client is taken out under the lock and let go on return. Afterwards connect() does nothing
// until resetClient makes a new client.
void CYnImIoImpl::releaseClient()
{
    std::shared_ptr<sio::client> released;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        released.swap(m_client);
        m_socket.reset();
    }
    if (released) {
        released->set_reconnect_attempts(0);
        released->clear_con_listeners();
        released->clear_socket_listeners();
    }
}

// An open socket is not yet a session: the flags change only in loginAck. A connection that opens
// again signs in again with the stored name and password.
void CYnImIoImpl::onConnect(const std::string&)
{
    YNLOG_NOTICE(kLogFile) << "onConnect";
    sio::socket::ptr socket;
    std::wstring userName, password;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        socket = m_socket;
        userName = m_userName;
        password = m_password;
    }
    if (!socket) return;
    auto request = sio::object_message::create();
    auto& map = request->get_map();
    map["authType"] = sio::string_message::create("basic");
    map["username"] = sio::string_message::create(mycpp::myString::WideToUTF8(userName));
    std::string secret = mycpp::myString::WideToUTF8(password);
    map["password"] = sio::string_message::create(std::move(secret));
    std::fill(password.begin(), password.end(), L'\0');
    // Present only while set: the server reads a missing key as "no".
    if (m_force.load()) map["force"] = sio::bool_message::create(true);
    const std::weak_ptr<Life> life = m_life;
    // The guarded wrapper drops an acknowledgement that arrives after the channel is gone.
    socket->emit("login", request, guarded(life, [](CYnImIoImpl* self, const sio::message::list& ack) {
                     self->loginAck(ack);
                 }));
}

void CYnImIoImpl::loginAck(const sio::message::list& ack)
{
    YNLOG_NOTICE(kLogFile) << "kApiLogin back";
    if (ack.empty() || !ack[0] || ack[0]->get_flag() == sio::message::flag_null) {
        notifyLogin(eLoginLost, std::wstring());
        return;
    }
    const sio::message::ptr& first = ack[0];
    // Read whole: a status cut to an int could come out 0 (a success) or
    // near the int's end, where adding the refusal base overflows.
    const long long status = sioMessageToInt64(member(first, "status"), 0);
    if (status != 0) {
        // A refused password is not tried again by a later reconnection, and
        // nothing held for the session goes out any more.
        wipePassword();
        {
            // Cleared before failHeld, so that no further request is held for a session that will
            // not come back.
            std::lock_guard<std::mutex> guard(m_holdLock);
            m_everSignedIn = false;
        }
        failHeld();
        // Every refusal stays a refusal (above the codes of a lost or closed
        // connection) and fits the record's int.
        const long long bounded =
            std::min<long long>(std::max<long long>(status, 1), INT_MAX - eLoginRefusedBase);
        notifyLogin(static_cast<int>(bounded) + eLoginRefusedBase, wideOf(first, "messages"));
        return;
    }
    // A success without the user (no object, no user id) signed nobody in:
    // it is reported as the empty reply it amounts to.
    const sio::message::ptr& data = member(first, "data");
    if (!data || data->get_flag() != sio::message::flag_object ||
        sioMessageToInt(member(data, "id"), 0) <= 0) {
        YNLOG_ERROR(kLogFile) << "kApiLogin back without a user";
        notifyLogin(eLoginLost, std::wstring());
        return;
    }
    auto login = std::make_shared<_YnUserLogin>();
    login->type = eImLoginState;
    login->value = eLoginOk;
    login->id = sioMessageToInt(member(data, "id"), 0);
    login->name = wideOf(data, "name");
    login->username = wideOf(data, "username");
    login->nickname = wideOf(data, "nick");
    login->avatarUrl = wideOf(data, "avatar");
    login->sessionToken = wideOf(data, "sign");
    login->signature = wideOf(data, "signature");
    login->qcloudSign = wideOf(data, "qcloudSign");
    login->gender = getGenderByCode(sioMessageToString(member(data, "gender"), std::string()));
    login->inviteUserId = sioMessageToInt(member(data, "inviterId"), 0);
    login->registerDate = mycpp::datetime(sioMessageToInt64(member(data, "registerDate"))).toYmdString();
    _getRoles(*login, data);
    _getMedals(data, *login);
    // Signed in before anybody hears of it: a receiver that asks at once
    // finds the channel up. The requests made while the session reconnected
    // go out first: they are sent from this (the network) thread now, and a
    // request made meanwhile on another thread is queued to it behind them.
    {
        // Both flags change under the lock that also guards the held requests, so holding or
        // sending is decided on a consistent state.
        std::lock_guard<std::mutex> guard(m_holdLock);
        m_signedIn.store(true);
        m_everSignedIn = true;
    }
    std::function<void()> observer;
    {
        // Copied out, so the observer may call methods that take m_lock.
        std::lock_guard<std::mutex> guard(m_lock);
        observer = m_signedInObserver;
    }
    if (observer) observer();
    flushHeld();
    notify(login);
}

// The client is already retrying by itself, so no timer is started. Held requests stay for the
// next sign-in, but sends awaiting an acknowledgement are reported as failed, as it went with the
// old connection.
void CYnImIoImpl::onReConnect(unsigned, unsigned)
{
    YNLOG_NOTICE(kLogFile) << "onReConnect";
    m_signedIn.store(false);
    if (std::shared_ptr<sio::client> c = client())
        YNLOG_NOTICE(kLogFile) << "reconnect im : " << c->get_url();
    notifyLogin(eLoginLost, std::wstring());
    failPendingSends();
}

void CYnImIoImpl::onFailed()
{
    YNLOG_NOTICE(kLogFile) << "onFailed";
    connectionLost();
}

void CYnImIoImpl::onClosed(sio::client::close_reason)
{
    YNLOG_NOTICE(kLogFile) << "onClosed";
    connectionLost();
}

// The flag drops before the notice, so a receiver that asks at once finds the channel down.
// m_everSignedIn stays as it is, which keeps held requests for the sign-in that follows the
// timer's connect().
void CYnImIoImpl::connectionLost()
{
    m_signedIn.store(false);
    notifyLogin(eLoginLost, std::wstring());
    failPendingSends();
    // Keeps its action and period; a running timer is left as it is.
    m_reconnectTimer.start();
}

// The order matters: listeners go before close() so that onClosed cannot start the timer again,
// and delivery is switched off only after the closing notice and the failed requests had their
// chance to reach the callback. Without a client nothing is reported or stored.
void CYnImIoImpl::disconnect(bool notifyClosing)
{
    std::shared_ptr<sio::client> client = this->client();
    if (!client) return;
    m_signedIn.store(false);
    client->set_reconnect_attempts(0);
    client->clear_con_listeners();
    client->clear_socket_listeners();
    client->close();
    m_reconnectTimer.stop();
    if (notifyClosing) notifyLogin(eLoginClosed, std::wstring());
    {
        std::lock_guard<std::mutex> guard(m_holdLock);
        m_everSignedIn = false;
    }
    failHeld();
    failPendingSends();
    m_deliverEnabled.store(false);

    mycpp::myAutoLock guard(m_lastMessageLock);
    CYnDbLastMessage table;
    for (const auto& entry : m_lastMessageIds) {
        // A conversation with fetched messages not stored yet is taken up at
        // the next sign-in from the last one stored, not the last fetched.
        int msgId = entry.second;
        // `pending` is sorted, so its first element is the oldest message not yet stored. With 120
        // fetched last and 95 and 110 pending, min(120, 94) stores 94, and the next fetch brings
        // 95 again.
        auto receipt = m_receipts.find(entry.first);
        if (receipt != m_receipts.end() && !receipt->second.pending.empty())
            msgId = std::min(msgId, *receipt->second.pending.begin() - 1);
        table.set(entry.first.first, entry.first.second, msgId);
    }
}

void CYnImIoImpl::setLastMessageId(int id, int type, int msgId)
{
    mycpp::myAutoLock guard(m_lastMessageLock);
    // Overwrites without comparing, so a smaller id moves the fetch point back.
    m_lastMessageIds[{id, type}] = msgId;
}

void CYnImIoImpl::notify(const std::shared_ptr<_YnBase>& record)
{
    // Records made while delivery is off are dropped, not queued. Otherwise the callback runs on
    // the calling thread before this returns.
    if (!m_deliverEnabled.load()) return;
    m_callback.with([&](const Callback& callback) { callback(record); });
}

void CYnImIoImpl::notifyLogin(int code, const std::wstring& text)
{
    notify(std::make_shared<_YnBase>(eImLoginState, code, text));
}

sio::message::ptr CYnImIoImpl::_getAckHeader(const sio::message::list& ack)
{
    YNLOG_NOTICE(kLogFile) << "_getAckHeader : [ ]";
    if (ack.empty() || !ack[0] || ack[0]->get_flag() == sio::message::flag_null) return nullptr;
    // A missing status counts as 0, so a result is no proof of content: callers have to check the
    // returned pointer and its type.
    if (sioMessageToInt(member(ack[0], "status"), 0) != 0) return nullptr;
    return member(ack[0], "data");
}
