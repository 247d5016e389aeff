#pragma once
// The messaging channel: the one socket.io connection to the IM server. It
// signs the user in with "login", keeps the connection alive, turns every
// acknowledgement and server event into a record and hands each record to
// one result callback (the login presenter while signing in, later the IM
// manager).
//
// Threads: resetClient, setCallback, connect and disconnect are called on the
// UI thread (connect also by the reconnect timer on the timer thread); the
// listeners, event handlers and acknowledgements run on the socket.io
// client's network thread, which is where the callback is called.
//
// The password lives only here, only while it may still sign in: a refused
// sign-in, a sign-out (wipePassword) and the destructor wipe it. A deliberate
// disconnect keeps it, so going online again signs the same user in. It
// never reaches a log line, the socket.io trace or an error text.
#include <mycpp/myLock.h>
#include <sio_client.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "YnCallbackSlot.h"
#include "YnBase.h"
#include "YnImRecords.h"
#include "YnLiveSioFields.h"
#include "YnTimer.h"
#include "YnUser.h"

class IYnImIoRequests;
class CYnImIoRequests;

class CYnImIoImpl
{
    // The friend, user, troop and picture requests emit on this channel and
    // reach it through its life record.
    friend class CYnImIoRequests;

public:
    typedef std::function<void(const std::shared_ptr<_YnBase>&)> Callback;
    // Fills the shared contact of a user id where readers on other threads
    // cannot see it half-written (the manager's contact lock).
    typedef std::function<std::shared_ptr<_YnUserContact>(int userId,
                                                          const std::function<void(_YnUserContact&)>& fill)>
        ContactWriter;

    // Record type of the login state and its codes.
    enum { eImLoginState = 1 };
    enum { eLoginOk = 0, eLoginLost = 12, eLoginClosed = 14, eLoginRefusedBase = 15 };
    static constexpr int kReconnectPeriodMs = 120000;
    // Page sizes of "getMessages" and "getPendency".
    static constexpr int kPageSize = 20;
    // Halves of the unread gate: the friend lists and the troop list.
    enum { eGateFriends = 0x0F, eGateTroops = 0xF0, eGateOpen = 0xFF };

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
    // Stops the connection until the next connect(); with `notify` reports
    // code 14 first. The credentials stay for that connect().
    void disconnect(bool notify);
    // Forgets the password (sign-out, forced offline).
    void wipePassword();
    // Called on the network thread the moment a sign-in is accepted (the
    // session counts as signed in), before the requests held meanwhile go
    // out and before anybody hears of it (tests: a request made at that
    // very moment).
    void setSignedInObserver(const std::function<void()>& observer)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_signedInObserver = observer;
    }
    // close() on the current client (the manager's step before connect).
    void closeClient();
    // The manager's final shutdown: no reconnects, no listeners, and a close
    // that returns once the connection is down.
    void syncCloseClient();
    // Lets the closed client go now, while the application's event loop
    // still serves its network thread; static teardown has nothing left to
    // wait for then.
    void releaseClient();

    void notify(const std::shared_ptr<_YnBase>& record);
    void notifyLogin(int code, const std::wstring& text);

    // The "data" of a successful acknowledgement, else an empty pointer.
    static sio::message::ptr _getAckHeader(const sio::message::list& ack);

    // Per conversation (id, type) the id of the last message fetched; written
    // to ynLastMessage by disconnect().
    void setLastMessageId(int id, int type, int msgId);

    // The client in use (tests and the final shutdown) and the socket of
    // the default namespace (empty until the listeners are registered).
    std::shared_ptr<sio::client> client() const;
    sio::socket::ptr socket() const;

    // The friend, user, troop and picture requests: the channel's own
    // (CYnImIoRequests) from construction; null puts the logging stand-in in
    // their place.
    void setRequests(const std::shared_ptr<IYnImIoRequests>& requests);
    std::shared_ptr<IYnImIoRequests> requests() const;
    void setContactWriter(const ContactWriter& writer);
    // The shared contact of the user id, filled through the writer.
    std::shared_ptr<_YnUserContact> writeContact(int userId,
                                                 const std::function<void(_YnUserContact&)>& fill);

    // --- fetching
    // Opens one half of the unread gate; emits "getUnread" once both are open.
    void getUnread(bool troopsReady);
    // After a re-sign-in of the same session: asks "getUnread" again, or,
    // while the gate is still shut, what the sign-in asked for and may have
    // lost with the connection (the troop list; the friend half opens).
    void fetchMissed();
    void resetUnreadGate() { m_unreadGate.store(0); }
    void getMessages(bool isTroop, int id, int currentMessageId);
    // From the newest message id known, looked up in ynLastMessage when the
    // channel has none for the conversation (from 0 when the table has none).
    void queryMessages(bool isTroop, int id);
    // The messages after the newest one handed on since the sign-in (as
    // queryMessages when none was).
    void queryNewer(bool isTroop, int id);
    void getApplyAddFriend();
    void getResponseAddFriend();
    // One page of a conversation's history as the service keeps it (both
    // sides' messages), newest first, older than the message id `before`
    // (0: from the newest), at most `size`. `done` runs once, on the
    // channel's thread: false when no page came (no connection, a refusal);
    // else the readable messages, how many elements the page had and the
    // id of its last (oldest) one, where the next page starts.
    struct HistoryPage
    {
        bool ok = false;
        std::vector<std::shared_ptr<_YnImIoMessageItem>> items;
        int elements = 0;
        int lastId = 0;
    };
    typedef std::function<void(const HistoryPage& page)> HistoryCallback;
    // One page of a conversation's history, older than the message `before`
    // (0: from the newest). `done` is called once: with the page, or with a
    // failed one (refused, malformed, nothing sent, or no answer within the
    // list time-out).
    void getHistory(bool isTroop, int id, int before, int size, const HistoryCallback& done);
    // A "getHistory" acknowledgement read: ok only for status 0 with a
    // message list.
    static HistoryPage readHistoryAck(const sio::message::list& ack);
    // One message object of a "getMessages" page; out stays empty for a kind
    // that gives no item.
    static void parseMessage(const sio::message::ptr& object, std::shared_ptr<_YnImIoMessageItem>& out);
    // The readers of one friend-request object.
    void _getApplyFriend(const std::shared_ptr<_YnImIoMessageFriend>& item, const sio::message::ptr& object);
    void _getResponseFriend(const std::shared_ptr<_YnImIoMessageFriend>& item,
                            const sio::message::ptr& object);
    static void _getRoles(_YnUser& user, const sio::message::ptr& object);
    static void _getMedals(const sio::message::ptr& object, _YnUser& user);
    int lastMessageId(int id, int type);
    // The messages of a conversation's pages that are now in the local
    // database (or were dropped on purpose). Once every message of the
    // pages handed on up to an id is, the service is told with
    // "confirmMessages": only then does it count them as delivered, so a
    // client that ends before storing what it fetched gets it again.
    void stored(bool isTroop, int conversationId, const std::vector<int>& messageIds);
    // The id up to which the conversation is confirmed (0: none yet).
    int confirmedMessageId(int id, int type);
    // A request id of the troop operations: a monotonic millisecond clock cut
    // to 32 bits.
    static int newRequestId();

    // --- sending
    void emitTextMessage(int destId, const std::wstring& text, unsigned timestamp, bool isTroop);
    void sendPictureMessage(bool isTroop, int destId, unsigned timestamp, const std::wstring& path);

    // --- requests built behind IYnImIoRequests
    void getFriendGroups();
    void getFriends(int groupId);
    void getUserInfo(int userId, int groupId);
    void getUserInfo(const std::vector<int>& userIds, int groupId);
    void getUserInfo(int userId);
    void getUserInfo(const std::vector<int>& userIds);
    void applyAddFriend(int toUser, const std::wstring& remark);
    void responseApplyAddFriend(int toUser, const std::wstring& remark, int action,
                                const std::wstring& remarkNick);
    void removeFriend(int friendId, bool removeMyself);
    void updateProfile(const std::wstring& signature);
    void updateFriendRemarkNick(int friendId, const std::wstring& remarkNick, int groupId);
    void createGroup(int liveCourseId, int autoJoin, const std::wstring& name, const std::wstring& logoPath,
                     const std::vector<int>& members);
    void removeGroup(int troopId);
    void getGroup(bool fetchUnreadAfter);
    void getGroupMember(int localVersion, int serverVersion, int troopId, int page,
                        const std::shared_ptr<_IMTroopMemberHead>& head);
    int addGroupMember(int troopId, const std::shared_ptr<std::vector<int>>& userIds);
    int removeGroupMember(int troopId, int memberId);
    int updateGroup(int troopId, const std::wstring& name, const std::wstring& logo, int autoJoin,
                    int tempChat);
    int updateGroupMember(int troopId, int memberId, const std::wstring& classNick, int forbid, int role);
    void getAllOnlineGroupMembers();

private:
    void registerListeners(const std::shared_ptr<sio::client>& client);
    void onConnect(const std::string& nsp);
    void onReConnect(unsigned attempt, unsigned delayMs);
    void onFailed();
    void onClosed(sio::client::close_reason reason);
    void loginAck(const sio::message::list& ack);
    void connectionLost();

    // Server events.
    void registerEvents(const sio::socket::ptr& socket);
    void onEventLogout();
    void onEventOnline(const sio::message::ptr& data, bool online);
    void onEventMessage(const sio::message::ptr& data, bool isTroop);
    void onEventRemoveFriend(const sio::message::ptr& data);

    // Acknowledgements.
    void getUnreadAck(const sio::message::list& ack);
    void getMessagesAck(bool isTroop, int id, int size, const sio::message::list& ack);
    void getPendencyAck(bool apply, int size, const sio::message::list& ack);
    void sendMessageAck(int destId, unsigned timestamp, bool isTroop, const sio::message::list& ack);
    void emitPendency(bool apply);
    // Emits one "sendMessage" whose result is reported exactly once.
    void emitSendMessage(const sio::message::ptr& request, int destId, unsigned timestamp, bool isTroop);
    void onSendAck(unsigned long long seq, const sio::message::list& ack);
    // False when there is no socket to emit on. While a signed-in session
    // reconnects, requests are held and go out once it is signed in again
    // (the service refuses anything before "login"); `sendSeq` names the
    // send a held "sendMessage" belongs to.
    bool emitOn(const std::string& name, const sio::message::list& args, const sio::socket::ack_function& ack,
                unsigned long long sendSeq = 0);
    void emitUnread();
    // Sends what was held, in order; called when the sign-in is accepted.
    void flushHeld();
    // Each held request's acknowledgement is called once with nothing.
    void failHeld();

    mutable std::mutex m_lock;  // guards the pointers and texts
    sio::socket::ptr m_socket;
    std::shared_ptr<sio::client> m_client;
    // Removing either waits for the deliveries under way on other threads.
    CYnCallbackSlot<Callback> m_callback;
    std::wstring m_url;
    std::wstring m_extra;  // the client's fourth connect argument: never set
    std::wstring m_userAgent;
    std::wstring m_userName;
    std::wstring m_password;  // a secret: never logged
    std::function<void()> m_signedInObserver;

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
    // Per conversation the point its messages are fetched from: the last
    // message of the latest page (never one's own sent message).
    std::map<std::pair<int, int>, int> m_lastMessageIds;

    // Per conversation the messages handed on since the sign-in, under
    // m_lastMessageLock. The service's pages overlap when a page from a
    // cursor and a page of the undelivered ones cross; a message is handed
    // on once. Kept by id with a print of its content: an id the service
    // gives again to another message (after its restart) is a new message.
    struct Receipt
    {
        std::map<int, std::size_t> handedOn;  // id -> print, the newest kHandedOnKept
        int newest = 0;                       // the largest id handed on
        std::multiset<int> pending;           // handed on, not yet stored
        int lastPage = 0;                     // the last element id of the latest page
        int confirmed = 0;                    // the id last confirmed
    };
    static constexpr std::size_t kHandedOnKept = 4096;
    static std::atomic<std::size_t> s_handedOnKept;

public:
    // How many handed-on messages each conversation remembers (tests make
    // it small; default kHandedOnKept).
    static void setHandedOnKept(std::size_t kept) { s_handedOnKept.store(kept ? kept : kHandedOnKept); }

private:
    std::map<std::pair<int, int>, Receipt> m_receipts;
    // The id to confirm: every message up to it handed on and stored.
    static int storedUpTo(const Receipt& receipt);
    void confirmMessages(bool isTroop, int id, int messageId);

    std::atomic<int> m_unreadGate{0};

    // Requests emitted while a session that was signed in reconnects.
    struct Held
    {
        std::string name;
        sio::message::list args;
        sio::socket::ack_function ack;
        unsigned long long sendSeq = 0;
    };
    static constexpr std::size_t kMaxHeld = 1000;
    std::mutex m_holdLock;  // guards the two below and the flush
    bool m_everSignedIn = false;
    std::vector<Held> m_held;
    std::shared_ptr<IYnImIoRequests> m_requests;  // guarded by m_lock
    CYnCallbackSlot<ContactWriter> m_contactWriter;

    // The friend requests already handed on, per list ("apply" true), so
    // that a full page bringing nothing new ends the paging.
    std::mutex m_pendencyLock;
    std::set<std::tuple<bool, int, int, int>> m_pendencySeen;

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
    static auto guarded(const std::weak_ptr<Life>& life, F f)
    {
        return [life, f](auto&&... args) {
            std::shared_ptr<Life> l = life.lock();
            if (!l) return;
            std::lock_guard<std::recursive_mutex> guard(l->lock);
            if (l->self) f(l->self, std::forward<decltype(args)>(args)...);
        };
    }

    // Sends whose acknowledgement is still awaited, by send number: a send
    // whose connection goes before its acknowledgement comes is reported as
    // failed, so every send gets exactly one result.
    struct PendingSend
    {
        int destId = 0;
        unsigned timestamp = 0;
        bool isTroop = false;
    };
    std::mutex m_sendLock;
    std::map<unsigned long long, PendingSend> m_sends;
    unsigned long long m_sendSeq = 0;
    void failPendingSends();
};
