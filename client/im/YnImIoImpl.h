#pragma once
// The messaging channel: the one socket.io connection to the IM server. It
// signs the user in with "login", keeps the connection alive, turns every
// acknowledgement and server event into a record and hands each record to
// one result callback (the login presenter while signing in, later the IM
// manager).
//
// Threads: resetClient, setCallback, connect and disconnect are called on the
// UI thread (connect also by the reconnect timer on the timer thread); the
// listeners and acknowledgements run on the socket.io client's network
// thread, which is where the callback is called.
#include <mycpp/myLock.h>
#include <sio_client.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "YnBase.h"
#include "YnTimer.h"
#include "YnUser.h"

// The readers of socket.io values the IM channel and the global message
// channel share: a value of another kind, or none, gives the fallback.
int sioMessageToInt(const sio::message::ptr& value, int fallback);
long long sioMessageToInt64(const sio::message::ptr& value);
std::string sioMessageToString(const sio::message::ptr& value, const std::string& fallback);

class CYnImIoImpl
{
public:
    typedef std::function<void(const std::shared_ptr<_YnBase>&)> Callback;

    // Record type of the login state and its codes.
    enum { eImLoginState = 1 };
    enum { eLoginOk = 0, eLoginLost = 12, eLoginClosed = 14, eLoginRefusedBase = 15 };
    static constexpr int kReconnectPeriodMs = 120000;

    CYnImIoImpl();
    virtual ~CYnImIoImpl();
    CYnImIoImpl(const CYnImIoImpl&) = delete;
    CYnImIoImpl& operator=(const CYnImIoImpl&) = delete;

    // A fresh client for the URL with the listeners registered; an earlier
    // client is closed and released about 100 ms later on the UI thread.
    void resetClient(const std::wstring& url);
    // An empty callback stops delivery.
    void setCallback(const Callback& callback);
    // Written by the manager before connect().
    void setConnection(const std::wstring& url, const std::wstring& userAgent);
    void setCredentials(const std::wstring& userName, const std::wstring& password);
    void setForce(bool force) { m_force.store(force); }
    bool isForce() const { return m_force.load(); }
    bool isSignedIn() const { return m_signedIn.load(); }
    bool isDeliverEnabled() const { return m_deliverEnabled.load(); }

    // Registers the listeners and starts connecting (unlimited reconnects).
    void connect();
    // Stops the connection for good; with `notify` reports code 14 first.
    void disconnect(bool notify);
    // close() on the current client (the manager's step before connect).
    void closeClient();
    // The manager's final shutdown: no reconnects, no listeners, and a close
    // that returns once the connection is down.
    void syncCloseClient();

    void notify(const std::shared_ptr<_YnBase>& record);
    void notifyLogin(int code, const std::wstring& text);

    // The "data" of a successful acknowledgement, else an empty pointer.
    static sio::message::ptr _getAckHeader(const sio::message::list& ack);

    // Per conversation (id, type) the id of the last message fetched; written
    // to ynLastMessage by disconnect().
    void setLastMessageId(int id, int type, int msgId);

    // The client in use (tests and the final shutdown).
    std::shared_ptr<sio::client> client() const;

private:
    void registerListeners(const std::shared_ptr<sio::client>& client);
    void onConnect(const std::string& nsp);
    void onReConnect(unsigned attempt, unsigned delayMs);
    void onFailed();
    void onClosed(sio::client::close_reason reason);
    void loginAck(const sio::message::list& ack);
    void connectionLost();

    mutable std::mutex m_lock;  // guards the pointers, texts and callback
    sio::socket::ptr m_socket;
    std::shared_ptr<sio::client> m_client;
    Callback m_callback;
    std::wstring m_url;
    std::wstring m_extra;  // the client's fourth connect argument: never set
    std::wstring m_userAgent;
    std::wstring m_userName;
    std::wstring m_password;  // a secret: never logged

    std::atomic<bool> m_deliverEnabled{false};
    std::atomic<bool> m_signedIn{false};
    std::atomic<bool> m_force{false};

    CYnTimer m_reconnectTimer;

    // Clients replaced by resetClient, released about 100 ms later on the UI
    // thread, or by the destructor at the latest: a socket.io client must be
    // gone before the application object is.
    struct Retired
    {
        std::mutex lock;
        std::vector<std::shared_ptr<sio::client>> clients;
    };
    std::shared_ptr<Retired> m_retired = std::make_shared<Retired>();

    mycpp::myLock m_lastMessageLock;
    std::map<std::pair<int, int>, int> m_lastMessageIds;

    // The listeners reach the channel through this record: the destructor
    // clears the pointer under the lock, so a listener either finishes
    // before the channel goes or finds nothing.
    struct Life
    {
        std::recursive_mutex lock;
        CYnImIoImpl* self = nullptr;
    };
    std::shared_ptr<Life> m_life;

    template <class F>
    static auto guarded(const std::weak_ptr<Life>& life, F f);
};
