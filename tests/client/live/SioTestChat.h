/*
 * The constructor registers every handler and then connects, so from there on the work is driven
 * by socket.io callbacks. Each step waits for the server's answer to the one before, and incoming
 * events become records handed to a notifier that the handlers share with the object. Shutdown has
 * two stages: stop() ends delivery and begins closing, and the destructor, queued on the
 * application's thread, waits for the close to finish.
 */
#pragma once
// A room's chat object for the end-to-end test, over our socket.io client:
// it joins the stand-in's "chat" namespace with the session cookie, logs in,
// asks for the online users and turns "online" and "offline" into the live
// records the live manager receives. The real chat client is a subsystem of
// its own; this one does only what the test needs of a room's user list.
#include <sio_client.h>

#include <QCoreApplication>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "YnHttpMgr.h"
#include "YnLiveChatRecords.h"
#include "YnLiveNotify.h"
#include "YnLiveRoomObjects.h"
#include "YnUserRole.h"

namespace livemgr {

// Must be created with new and stopped at most once, because stop() queues a delete of the object
// itself.
class SioTestChat : public IYnLiveRoomChat
{
public:
    // Counts living objects. The destructor lowers it last, after the client is destroyed, so zero
    // means that no connection is left either.
    static std::atomic<int>& instances()
    {
        static std::atomic<int> n{0};
        return n;
    }

    SioTestChat(const SharedYnLiveItemPtr& item, const CYnLiveNotify::Receiver& receiver)
        : m_holder(std::make_shared<CYnLiveNotify>(receiver, nullptr))
        , m_client(std::make_unique<sio::client>())
    {
        ++instances();
        CYnHttpMgr& http = CYnHttpMgr::instance();
        const std::string url = narrow(http.getPageUrl(eHttpUrlLiveChatServer));
        // An open class is keyed by realId with a "p" suffix, any other by the plain liveId: 52
        // gives "52p" or "52".
        const std::string room = std::to_string(item->isOpenClass() ? item->realId : item->liveId) +
                                 (item->isOpenClass() ? "p" : "");
        // The handlers hold their own reference to the notifier instead of this, so an event that
        // arrives during teardown still finds it alive.
        std::shared_ptr<CYnLiveNotify> holder = m_holder;
        sio::socket::ptr socket = m_client->socket("/chat");
        socket->on("logined", [socket](sio::event&) { socket->emit("get online users"); });
        socket->on("online", [holder](sio::event& ev) {
            auto message = createLiveMessage<_YnLiveChatOnlineMessage>(eLiveEventUsersOnline);
            const sio::message::ptr& list = ev.get_message();
            // A payload that is not an array still notifies, with an empty user list.
            if (list && list->get_flag() == sio::message::flag_array)
                for (const auto& entry : list->get_vector()) message->users.push_back(userOf(entry));
            holder->notify(message);
        });
        socket->on("offline", [holder](sio::event& ev) {
            auto message = createLiveMessage<_YnLiveChatOfflineMessage>(eLiveEventUsersOffline);
            const sio::message::ptr& left = ev.get_message();
            if (left && left->get_flag() == sio::message::flag_object)
                message->userIds.push_back(userOf(left)->id);
            holder->notify(message);
        });
        // The listener is told of each namespace that opens, hence the check before logging in.
        m_client->set_socket_open_listener([socket](const std::string& nsp) {
            if (nsp == "/chat") socket->emit("login");
        });
        // A lost connection stays lost rather than joining and logging in again.
        m_client->set_reconnect_attempts(0);
        m_client->connect(
            url, {{"room_id", room}},
            {{"user-agent", narrow(http.getUserAgent())}, {"cookie", narrow(http.getCookie())}});
    }

    ~SioTestChat() override
    {
        m_client->clear_socket_listeners();
        m_client->clear_con_listeners();
        // Blocks until the client's network thread has ended, so no callback can be running when
        // the members go.
        m_client->sync_close();
        m_client.reset();
        --instances();
    }

    // Leaves the room; the object goes on the UI thread's next turn, as the
    // real one goes from its own timer.
    void stop() override
    {
        m_holder->stop();
        m_client->close();
        // Queued so that the caller's stack unwinds before the object goes; it needs a running
        // event loop.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this] { delete this; }, Qt::QueuedConnection);
    }
    int livingTeacherId() override { return 0; }
    void sendSpeak(int, bool) override {}
    void sendCancelHandsUp() override {}
    void sendControlHandsUp(bool) override {}
    void setPushStreamUrls(int, const std::string&, const std::string&, const std::string&) override {}
    void requestLiveAds() override {}
    void requestLatestVote() override {}

private:
    static std::string narrow(const std::wstring& text)
    {
        return QString::fromStdWString(text).toStdString();
    }

    // A missing key, a null value and a non-string all give an empty string.
    static std::wstring text(const sio::message::ptr& object, const char* key)
    {
        if (!object || object->get_flag() != sio::message::flag_object) return std::wstring();
        auto it = object->get_map().find(key);
        if (it == object->get_map().end() || !it->second ||
            it->second->get_flag() != sio::message::flag_string)
            return std::wstring();
        return QString::fromStdString(it->second->get_string()).toStdWString();
    }

    // Never returns null: an absent or non-integer id leaves the record's default in place.
    static SharedYnUserLivePtr userOf(const sio::message::ptr& entry)
    {
        auto user = std::make_shared<_YnUserLive>();
        if (entry && entry->get_flag() == sio::message::flag_object) {
            auto it = entry->get_map().find("id");
            if (it != entry->get_map().end() && it->second &&
                it->second->get_flag() == sio::message::flag_integer)
                user->id = static_cast<int>(it->second->get_int());
        }
        user->username = text(entry, "username");
        user->nickname = text(entry, "nickname");
        user->avatarUrl = text(entry, "avatar");
        return user;
    }

    std::shared_ptr<CYnLiveNotify> m_holder;
    std::unique_ptr<sio::client> m_client;
};

}  // namespace livemgr
