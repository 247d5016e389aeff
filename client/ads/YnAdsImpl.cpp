/*
 * Turns socket.io events into records for a receiver. The constructor prepares the client and its
 * connection listeners, and connect() opens the session and binds two events. Each event then
 * passes the life gate, is read by its handler into a fresh record and leaves through notify().
 * The gate rests on the shared Life block: listeners hold it weakly, and its self pointer decides
 * whether the object may still be touched. After disconnect() self stays null, so a new connection
 * needs a new object.
 */
#include "YnAdsImpl.h"

#include <YnLog.h>
#include <mycpp/myString.h>

#include <functional>

#include "YnHttpMgr.h"
#include "YnHttpTable.h"
#include "YnLiveApiRecords.h"
#include "YnLiveEventType.h"
#include "YnLiveSioFields.h"
#include "YnPopupLive.h"

namespace {

const char* const kLogFile = "ads\\YnAdsImpl";

std::string narrow(const std::wstring& text)
{
    return mycpp::myString::toStringA(text, 0);
}

std::wstring textOf(const sio::message::ptr& object, const char* key)
{
    return sioMessageToWString(ynSioMember(object, key));
}

// The empty pointer is tested first, so get_flag() is never called on nothing; both forms count as
// no payload.
bool isNull(const sio::message::ptr& message)
{
    return !message || message->get_flag() == sio::message::flag_null;
}

}  // namespace

SharedYnBasePtr makePopupLiveRecord(const std::wstring& text)
{
    auto record = std::make_shared<_YnPopupLiveImpl>();
    // CYnAdsMgr::onAdsNotify() picks its branch by this type and the branch then casts the record,
    // so the type and the class made here must stay a matching pair.
    record->type = eLiveEventPopupLive;
    record->text = text;
    return record;
}

SharedYnBasePtr makeTreasureRecord(const std::wstring& text)
{
    auto record = std::make_shared<YNTeasureMsg>();
    record->type = eLiveEventTreasure;
    record->text = text;
    return record;
}

CYnAdsImpl::CYnAdsImpl(const SharedYnLiveItemPtr&, const Receiver& receiver)
    : CYnAdsImpl(narrow(CYnHttpMgr::instance().getPageUrl(eHttpUrlMessageServer)), receiver)
{
}

// m_client is built from m_tls, which works because members are initialised in declaration order
// and the header declares m_tls first.
CYnAdsImpl::CYnAdsImpl(const std::string& url, const Receiver& receiver)
    : CYnLiveNotify(receiver, nullptr)
    , m_life(std::make_shared<Life>())
    , m_url(url)
    , m_tls(sio::client::isTls(url))
    , m_client(std::make_shared<sio::client>(m_tls))
{
    m_life->self = this;
    // Every listener goes through the life gate: none runs on a channel
    // that was disconnected, whatever thread destroys it.
    std::weak_ptr<Life> weak = m_life;
    // The listeners capture a weak pointer to Life instead of this, so one that outlives the
    // object finds nothing to call. life is declared before guard, which keeps the mutex in
    // existence until guard has unlocked it.
    auto gate = [weak](const std::function<void(CYnAdsImpl&)>& f) {
        const std::shared_ptr<Life> life = weak.lock();
        if (!life) return;
        std::lock_guard<std::mutex> guard(life->lock);
        if (life->self) f(*life->self);
    };
    m_client->set_socket_open_listener(
        [gate](const std::string& nsp) { gate([&](CYnAdsImpl& c) { c.onSocketOpen(nsp); }); });
    m_client->set_reconnect_listener(
        [gate](unsigned a, unsigned d) { gate([&](CYnAdsImpl& c) { c.onReConnect(a, d); }); });
    m_client->set_fail_listener([gate] { gate([](CYnAdsImpl& c) { c.onFail(); }); });
    m_client->set_close_listener(
        [gate](sio::client::close_reason r) { gate([&](CYnAdsImpl& c) { c.onClose(r); }); });
}

CYnAdsImpl::~CYnAdsImpl()
{
    disconnect();
    // Destroying the client ends the connection; nothing of it calls back
    // into this object afterwards.
    m_client.reset();
}

template <class F>
void CYnAdsImpl::whileAlive(F f)
{
    // The mutex is not recursive: f must not call disconnect(), onMessage() or onGlobalMessage(),
    // as each would lock it again on the same thread.
    std::lock_guard<std::mutex> guard(m_life->lock);
    if (m_life->self) f();
}

void CYnAdsImpl::connect()
{
    const std::map<std::string, std::string> query;
    const std::map<std::string, std::string> headers = {
        {"user-agent", narrow(CYnHttpMgr::instance().getUserAgent())},
        {"cookie", narrow(CYnHttpMgr::instance().getCookie())},
    };
    m_client->connect(m_url, query, headers, std::string());
    std::shared_ptr<sio::socket> socket = m_client->socket("message");
    std::weak_ptr<Life> weak = m_life;
    // One wrapper serves both events because the handler is passed as a member pointer. It locks
    // and checks as the constructor's gate does, then calls the handler directly; going through
    // onMessage() would lock the held mutex again.
    auto listener = [weak](void (CYnAdsImpl::*handler)(const sio::message::ptr&)) {
        return
            [weak, handler](const std::string&, const sio::message::ptr& message, bool, sio::message::list&) {
                const std::shared_ptr<Life> life = weak.lock();
                if (!life) return;
                std::lock_guard<std::mutex> guard(life->lock);
                if (life->self) (life->self->*handler)(message);
            };
    };
    socket->on("message", sio::socket::event_listener_aux(listener(&CYnAdsImpl::handleMessage)));
    socket->on("global_message", sio::socket::event_listener_aux(listener(&CYnAdsImpl::handleGlobalMessage)));
    // The lock covers just the assignment, because disconnect() swaps m_socket out under the same
    // mutex.
    std::lock_guard<std::mutex> guard(m_life->lock);
    m_socket = socket;
}

void CYnAdsImpl::disconnect()
{
    stop();
    std::shared_ptr<sio::socket> socket;
    {
        // Waits for a listener that is running now; none runs afterwards.
        std::lock_guard<std::mutex> guard(m_life->lock);
        m_life->self = nullptr;
        // Moving the socket out lets the listener removal below run without the life lock. A
        // second call finds m_socket empty and skips that step, which matters because CYnAdsMgr
        // disconnects explicitly and the destructor then does so again.
        socket.swap(m_socket);
    }
    if (socket) {
        socket->off_all();
        socket->off_error();
    }
    if (m_client) {
        m_client->clear_con_listeners();
        m_client->clear_socket_listeners();
    }
}

void CYnAdsImpl::onSocketOpen(const std::string&)
{
    // The channel is enabled from its construction until disconnect; an
    // opened namespace or a reconnection changes nothing, so a late one
    // cannot undo a disconnect.
}

void CYnAdsImpl::onReConnect(unsigned, unsigned) {}

void CYnAdsImpl::onFail() {}

void CYnAdsImpl::onClose(sio::client::close_reason) {}

void CYnAdsImpl::onMessage(const std::string&, const sio::message::ptr& message, bool, sio::message::list&)
{
    whileAlive([&] { handleMessage(message); });
}

void CYnAdsImpl::onGlobalMessage(const std::string&, const sio::message::ptr& message, bool,
                                 sio::message::list&)
{
    whileAlive([&] { handleGlobalMessage(message); });
}

// Under the life lock.
void CYnAdsImpl::handleMessage(const sio::message::ptr& message)
{
    if (isNull(message)) {
        YNLOG_NOTICE(kLogFile) << "onMessage flag_null";
        return;
    }
    auto record = std::static_pointer_cast<_YnPopupLiveImpl>(makePopupLiveRecord(std::wstring()));
    record->setPopupType(textOf(message, "type"));
    record->setUrl(textOf(message, "url"));
    // A channel id of 0 equals the live id of no open course, so OnPopupLive() drops such a notice
    // when no course is open.
    record->setChannelId(sioMessageToInt(ynSioMember(message, "channelId"), 0));
    record->setCourseName(textOf(message, "courseName"));
    record->setSubject(textOf(message, "subject"));
    record->setSummary(textOf(message, "summary"));
    record->setImageUrl(textOf(message, "imageUrl"));
    // Only a number or a boolean forces; a text "1" does not.
    const sio::message::ptr& force = ynSioMember(message, "force");
    record->setForce(force &&
                     (force->get_flag() == sio::message::flag_integer ||
                      force->get_flag() == sio::message::flag_boolean) &&
                     sioMessageToBool(force));
    notify(record);
}

// Under the life lock.
void CYnAdsImpl::handleGlobalMessage(const sio::message::ptr& message)
{
    if (isNull(message)) {
        YNLOG_NOTICE(kLogFile) << "onMessage flag_null";
        return;
    }
    // Other types are dropped without a log entry. This outer "type" is compared as text; the
    // "type" inside "data" is read as a number into kind.
    if (textOf(message, "type") != L"treasure") return;
    auto record = std::static_pointer_cast<YNTeasureMsg>(makeTreasureRecord(std::wstring()));
    // The flag is checked before get_map(), which is meant for object messages. Without "data" the
    // record is still sent, with the field values it was constructed with.
    const bool hasData = message->get_flag() == sio::message::flag_object && message->get_map().count("data");
    if (hasData) {
        // A "data" that is no object reads as one without members.
        const sio::message::ptr& data = ynSioMember(message, "data");
        record->kind = sioMessageToInt(ynSioMember(data, "type"), -1);
        record->courseId = sioMessageToInt(ynSioMember(data, "course_id"), -1);
        record->expireDuration = sioMessageToInt(ynSioMember(data, "expire_duration"), 30);
        record->delayDuration = sioMessageToInt(ynSioMember(data, "delay_duration"), 10);
        record->treasureId = sioMessageToInt(ynSioMember(data, "treasure_id"), -1);
        record->teacherUid = sioMessageToInt(ynSioMember(data, "teacher_uid"), -1);
        record->teacherName = textOf(data, "teacher_name");
        record->signal = textOf(data, "signal");
    }
    notify(record);
}
