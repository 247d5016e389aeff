#include "sio_client.h"

#include <mycpp/myHandOver.h>
#include <mycpp/myThread.h>
#include <pthread.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "sio_log.h"
#include "sio_protocol.h"

namespace sio {

// ---- event -------------------------------------------------------------------

event::event(std::string nsp, std::string name, message::list messages, bool needAck)
    : m_nsp(std::move(nsp)), m_name(std::move(name)), m_messages(std::move(messages)), m_needAck(needAck)
{
}

const message::ptr& event::get_message() const
{
    static const message::ptr none = null_message::create();
    return m_messages.size() ? m_messages.at(0) : none;
}

// ---- socket handlers -----------------------------------------------------------

struct socket::Handlers
{
    struct Entry
    {
        event_listener ev;
        event_listener_aux aux;
    };
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const Entry>> events;
    std::shared_ptr<const error_listener> error;
};

namespace detail {

namespace {

using Clock = std::chrono::steady_clock;

// Receive coalescing. A server that pushes a stream of events writes each
// one on its own, and a reader that wakes for every one of them costs both
// sides a wake-up, a read and an acknowledgement per event (on loopback the
// server pays for our wake-up inside its own write). When one wake-up brought
// a burst, the thread rests a moment before it waits again, so the next
// events are taken in one read. A lone message (an acknowledgement, a chat
// line) never waits, and work handed to the thread (a send) ends the rest at
// once: the rest is there to gather what the peer writes, never to hold back
// what we write.
constexpr int kBurstFrames = 2;
constexpr auto kBurstPause = std::chrono::microseconds(300);
thread_local int t_framesSinceWait = 0;  // the network thread's own count

// Qt needs an application object before a thread may run an event loop.
void ensureCoreApplication()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (QCoreApplication::instance()) return;
        static int argc = 1;
        static char name[] = "ynio";
        static char* argv[] = {name, nullptr};
        // Kept for the life of the process: the caller has none and the
        // network threads need one for as long as any client exists.
        static QCoreApplication* app = new QCoreApplication(argc, argv);
        (void)app;
    });
}

class NetThread;

// Network threads whose client died on that very thread: they are told to
// quit there and are joined and freed here later, by another thread.
std::mutex g_reapMutex;
std::vector<NetThread*> g_reap;

void reapThreads();

struct ReapAtExit
{
    ~ReapAtExit() { reapThreads(); }
} g_reapAtExit;

// The network thread's anchor object: a plain wake-up event makes it run the
// client's task queue. The queue itself is guarded by a std::mutex, so the
// hand-over of work between threads needs nothing but that lock.
class NetContext : public QObject
{
public:
    explicit NetContext(std::function<void()> onWake) : m_onWake(std::move(onWake)) {}
    static constexpr QEvent::Type kWake = QEvent::User;

    // From any thread.
    static void wake(QObject* context)
    {
        if (QCoreApplication::instance()) {
            // Before the post: once posted, the event may end the context.
            static_cast<NetContext*>(context)->endRest();
            [[maybe_unused]] mycpp::myHandOver handOver;
            QCoreApplication::postEvent(context, new QEvent(kWake));
            return;
        }
        // Without an application object Qt delivers no events to this
        // thread's objects (a client released during static teardown): the
        // loop is woken directly and runs the queue before it blocks again.
        auto* self = static_cast<NetContext*>(context);
        self->m_forced.store(true);
        self->endRest();
        if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(context->thread())) d->wakeUp();
    }
    // On the network thread, each time its loop is about to block.
    void runForcedWake()
    {
        if (m_forced.exchange(false)) m_onWake();
    }
    // On the network thread, each time its loop is about to block: after a
    // burst it rests a moment, unless or until work is handed over.
    void restAfterBurst()
    {
        const bool burst = t_framesSinceWait >= kBurstFrames;
        t_framesSinceWait = 0;
        std::unique_lock<std::mutex> lock(m_restMutex);
        if (burst) m_restCv.wait_for(lock, kBurstPause, [this] { return m_workHanded; });
        m_workHanded = false;
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == kWake) {
            m_onWake();
            return true;
        }
        return QObject::event(e);
    }

private:
    // Only work from another thread ends the rest: the thread's own posts
    // are run before it blocks anyway.
    void endRest()
    {
        if (QThread::currentThread() == thread()) return;
        {
            std::lock_guard<std::mutex> lock(m_restMutex);
            m_workHanded = true;
        }
        m_restCv.notify_one();
    }

    std::function<void()> m_onWake;
    std::atomic<bool> m_forced{false};
    std::mutex m_restMutex;
    std::condition_variable m_restCv;
    bool m_workHanded = false;  // under m_restMutex
};

// The client's network thread: a plain thread (so that starting and joining
// it are plain to every tool) running a Qt event loop of its own.
class NetThread
{
public:
    explicit NetThread(std::function<void()> onWake) : m_onWake(std::move(onWake)) {}
    ~NetThread() { join(); }
    NetThread(const NetThread&) = delete;
    NetThread& operator=(const NetThread&) = delete;

    void start()
    {
        m_thread = std::thread([this] { run(); });
    }
    std::thread::id id() const { return m_thread.get_id(); }

    QObject* context()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_context;
    }
    void waitStarted()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_context != nullptr || m_done; });
    }
    // Returns once run() has let go of everything it made.
    void waitDone()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_done; });
    }
    // On the network thread: its event loop ends after the current event.
    void quit()
    {
        if (m_loop) m_loop->quit();
    }
    void join()
    {
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
    }

private:
    void run()
    {
        pthread_setname_np(pthread_self(), "ynio-net");
        mycpp::myThread::installSignalStack();  // a crash in a handler still gets its dump
        {
            QEventLoop loop;
            NetContext context(m_onWake);
            m_loop = &loop;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_context = &context;
            }
            m_cv.notify_all();
            QObject::connect(
                QThread::currentThread()->eventDispatcher(), &QAbstractEventDispatcher::aboutToBlock,
                &context, [&context] { context.restAfterBurst(); }, Qt::DirectConnection);
            QObject::connect(
                QThread::currentThread()->eventDispatcher(), &QAbstractEventDispatcher::aboutToBlock,
                &context, [&context] { context.runForcedWake(); }, Qt::DirectConnection);
            loop.exec();
            m_loop = nullptr;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_context = nullptr;
        }  // the connection's Qt objects are children of the context and go with it
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
    }

    std::function<void()> m_onWake;
    std::thread m_thread;
    QEventLoop* m_loop = nullptr;  // the network thread's own
    std::mutex m_mutex;
    std::condition_variable m_cv;
    QObject* m_context = nullptr;
    bool m_done = false;
};

void reapThreads()
{
    std::vector<NetThread*> list;
    {
        std::lock_guard<std::mutex> lock(g_reapMutex);
        list.swap(g_reap);
    }
    for (NetThread* t : list) {
        t->join();
        delete t;
    }
}

struct OutPacket
{
    std::string nsp;
    std::string text;  // the whole Engine.IO message, "4..."
    std::vector<Binary> binaries;
    int64_t ackId = -1;
};

struct AckEntry
{
    std::string nsp;
    socket::ack_function fn;
    bool sent = false;
};

struct NspState
{
    bool connectSent = false;
    bool connected = false;
    bool closedByServer = false;    // not opened again until the next connect
    std::deque<OutPacket> pending;  // emits waiting for the namespace to open
};

std::string urlForLog(const std::string& url)
{
    // The query may carry room ids or tokens; the trace keeps the address only.
    const size_t q = url.find('?');
    return q == std::string::npos ? url : url.substr(0, q) + "?...";
}

bool safeHeaderText(const std::string& s)
{
    return s.find_first_of("\r\n", 0) == std::string::npos && s.find('\0') == std::string::npos;
}

// The last question of a closing connection: a namespace none of ours. The
// server answers it (open or refused) only after it has read everything sent
// before it, and its handlers take what was read before anything read later.
const char kLastQuestion[] = "/ynio-close";
// How long a closing connection waits for that answer before it ends anyway.
constexpr int kLastWordsMs = 5000;

// Ends a connection whose last packets have been written once the server has
// read them. Two ways lose them otherwise:
// - a connection ended while the server still writes to it is reset by this
//   side's system as soon as the server's next packet arrives, and a busy
//   server that has not yet read what came before loses it with the reset;
// - a socket.io server hands an event to its handlers a turn after reading
//   it and drops it when its namespace was left in between: the leave read
//   in the same go as the last events (the last commands of a teacher who
//   leaves the room) ends them.
// So the last question goes out first; the server's packets are read (its
// pings answered) until its answer comes, at the latest after kLastWordsMs;
// then the namespaces are left and the WebSocket closes. Network thread; the
// socket is no longer the core's.
void endAfterLastWords(QWebSocket* ws, int proto, const std::vector<std::string>& namespaces)
{
    auto ended = std::make_shared<bool>(false);
    auto end = [ws, namespaces, ended](const char* why) {
        if (*ended) return;
        *ended = true;
        SIO_LOG(why);
        for (const auto& nsp : namespaces) ws->sendTextMessage(QString::fromStdString(encodeDisconnect(nsp)));
        ws->close(QWebSocketProtocol::CloseCodeNormal);
        ws->deleteLater();
    };
    QObject::connect(ws, &QWebSocket::textMessageReceived, ws, [ws, proto, end](const QString& qtext) {
        const QByteArray bytes = qtext.toUtf8();
        EngineType type;
        size_t at = 0;
        if (!parseEngineText(bytes.constData(), size_t(bytes.size()), &type, &at)) return;
        if (type == EngineType::Ping) {
            if (proto == 4) ws->sendTextMessage(QStringLiteral("3"));
            return;
        }
        if (type != EngineType::Message) return;
        Packet p;
        if (!decodePacket(bytes.constData() + at, size_t(bytes.size()) - at, &p)) return;
        if (p.nsp != kLastQuestion || (p.type != PacketType::Connect && p.type != PacketType::ConnectError))
            return;
        end("the server has read everything: closing");
    });
    QObject::connect(ws, &QWebSocket::disconnected, ws, [ws] { ws->deleteLater(); });
    QTimer::singleShot(kLastWordsMs, ws, [end] { end("no answer to the last question: closing"); });
    ws->sendTextMessage(QString::fromStdString(encodeConnect(kLastQuestion)));
    ws->flush();
}

}  // namespace

class ClientCore : public std::enable_shared_from_this<ClientCore>
{
public:
    explicit ClientCore(bool tls) : m_tlsFlag(tls) {}
    ~ClientCore();

    void start();
    void shutdown();
    // Returns once every task queued so far has run on the network thread.
    void barrier();

    void connect(const std::string& url, const std::map<std::string, std::string>& query,
                 const std::map<std::string, std::string>& headers);
    void close();
    void syncClose();
    bool opened() const { return m_opened.load(); }
    std::string url() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_url;
    }
    sio::socket::ptr socketFor(const std::string& nsp);
    void emitEvent(const std::string& nsp, const std::string& name, const message::list& args,
                   const socket::ack_function& ack);

    void setOpenListener(client::socket_listener l) { setLocked(m_openListener, std::move(l)); }
    void setReconnectListener(client::reconnect_listener l) { setLocked(m_reconnectListener, std::move(l)); }
    void setFailListener(client::con_listener l) { setLocked(m_failListener, std::move(l)); }
    void setCloseListener(client::close_listener l) { setLocked(m_closeListener, std::move(l)); }
    void clearConListeners();
    void clearSocketListeners();

    std::atomic<int> attempts{-1};
    std::atomic<unsigned> delay{1000};
    std::atomic<unsigned> delayMax{5000};
    std::atomic<int> protocol{4};

private:
    enum class Engine { Idle, Connecting, Open, Waiting };

    template <class T>
    void setLocked(T& field, T value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        field = std::move(value);
    }
    template <class T>
    T getLocked(const T& field) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return field;
    }

    bool onNetThread() const { return m_thread && std::this_thread::get_id() == m_threadId; }
    // Runs `fn` on the network thread while the core is alive.
    void post(std::function<void()> fn);
    void enqueue(std::function<void()> task);
    void drainTasks();

    // Network thread only.
    void doOpen(uint64_t generation);
    void doClose(bool notify);
    void teardown(bool graceful);
    void onConnected();
    void onText(const QString& text);
    void onBinary(const QByteArray& data);
    void onDrop(const std::string& why);
    void onNamespaceOpened(const std::string& nsp);
    void onServerDisconnect(const std::string& nsp);
    void openNamespaceOnWire(const std::string& nsp);
    void flushOut();
    void sendOrKeep(OutPacket&& p);
    void writePacket(const OutPacket& p);
    void writeText(const std::string& text);
    void flushNow();
    void dispatch(Packet& p);
    void handleEvent(Packet& p);
    void handleAck(Packet& p);
    void restartHeartbeat();
    void dropSentAcks();

    const bool m_tlsFlag;
    NetThread* m_thread = nullptr;
    std::thread::id m_threadId;
    QObject* m_context = nullptr;

    std::mutex m_postMutex;  // the task queue
    bool m_stopped = false;
    bool m_wakePosted = false;
    std::vector<std::function<void()>> m_tasks;
    std::shared_ptr<std::atomic<ClientCore*>> m_cell = std::make_shared<std::atomic<ClientCore*>>(this);

    mutable std::mutex m_mutex;  // everything below up to the outgoing queue
    bool m_active = false;
    uint64_t m_generation = 0;
    std::string m_url;
    std::map<std::string, std::string> m_query;
    std::map<std::string, std::string> m_headers;
    std::map<std::string, sio::socket::ptr> m_sockets;
    client::socket_listener m_openListener;
    client::reconnect_listener m_reconnectListener;
    client::con_listener m_failListener;
    client::close_listener m_closeListener;
    std::atomic<bool> m_opened{false};

    std::mutex m_outMutex;
    std::vector<OutPacket> m_out;
    bool m_flushPosted = false;

    std::mutex m_ackMutex;
    std::map<int64_t, AckEntry> m_acks;
    int64_t m_nextAckId = 0;

    // Network thread only.
    QWebSocket* m_ws = nullptr;
    QTimer* m_heartbeat = nullptr;  // Engine.IO 4: the server's pings stopped; 3: time to ping
    QTimer* m_pongTimer = nullptr;  // Engine.IO 3: the pong did not come
    QTimer* m_reconnectTimer = nullptr;
    QTimer* m_handshakeTimer = nullptr;
    Engine m_engine = Engine::Idle;
    bool m_needFlush = false;
    int m_proto = 4;
    unsigned m_made = 0;
    Handshake m_handshake;
    std::map<std::string, NspState> m_nsps;
    Clock::time_point m_lastFrame;  // Engine.IO 4: the last frame from the server
    bool m_partialActive = false;
    Packet m_partial;
    std::vector<Binary> m_partialBinaries;
};

// ---- life cycle ------------------------------------------------------------------

void ClientCore::start()
{
    ensureCoreApplication();
    reapThreads();
    // The wake-up runs whatever is queued. While the core is alive it is held
    // for the whole run (a handler may drop the last client reference); during
    // destruction from another thread the core waits for this thread, and
    // after a destruction on this thread the cell is empty.
    std::weak_ptr<ClientCore> weak = shared_from_this();
    auto cell = m_cell;
    m_thread = new NetThread([weak, cell] {
        auto self = weak.lock();
        ClientCore* core = cell->load();
        if (core) core->drainTasks();
    });
    m_thread->start();
    m_threadId = m_thread->id();
    m_thread->waitStarted();
    m_context = m_thread->context();

    auto made = std::make_shared<std::promise<void>>();
    post([this, made] {
        m_heartbeat = new QTimer(m_context);
        m_heartbeat->setSingleShot(true);
        m_pongTimer = new QTimer(m_context);
        m_pongTimer->setSingleShot(true);
        m_reconnectTimer = new QTimer(m_context);
        m_reconnectTimer->setSingleShot(true);
        m_handshakeTimer = new QTimer(m_context);
        m_handshakeTimer->setSingleShot(true);
        std::weak_ptr<ClientCore> weak = shared_from_this();
        QObject::connect(m_heartbeat, &QTimer::timeout, m_context, [this, weak] {
            auto self = weak.lock();
            if (!self || !m_ws) return;
            if (m_proto == 3) {
                writeText("2");
                // The deadline of an unanswered ping stays put: pinging again
                // must not push it back.
                if (!m_pongTimer->isActive()) m_pongTimer->start(m_handshake.pingTimeout);
                m_heartbeat->start(m_handshake.pingInterval);
            } else {
                // Armed once per silence, not once per frame: a frame only
                // notes the time, and the timer looks at it when it fires.
                const auto silence = Clock::now() - m_lastFrame;
                const auto limit =
                    std::chrono::milliseconds(m_handshake.pingInterval + m_handshake.pingTimeout);
                if (silence < limit) {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - silence);
                    m_heartbeat->start(int(std::max<long long>(1, left.count() + 1)));
                } else {
                    onDrop("ping timeout");
                }
            }
        });
        QObject::connect(m_pongTimer, &QTimer::timeout, m_context, [this, weak] {
            auto self = weak.lock();
            if (self && m_ws) onDrop("pong timeout");
        });
        QObject::connect(m_handshakeTimer, &QTimer::timeout, m_context, [this, weak] {
            auto self = weak.lock();
            if (self && m_ws) onDrop("no handshake");
        });
        made->set_value();
    });
    made->get_future().wait();
}

void ClientCore::post(std::function<void()> fn)
{
    std::weak_ptr<ClientCore> weak = shared_from_this();
    enqueue([weak, fn = std::move(fn)] {
        auto self = weak.lock();
        if (self) fn();
    });
}

void ClientCore::enqueue(std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(m_postMutex);
    if (m_stopped) return;
    m_tasks.push_back(std::move(task));
    if (!m_wakePosted) {
        m_wakePosted = true;
        NetContext::wake(m_context);
    }
}

void ClientCore::drainTasks()
{
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(m_postMutex);
        tasks.swap(m_tasks);
        m_wakePosted = false;
    }
    // No member is touched past this point: a task may end the core.
    for (auto& t : tasks) t();
}

void ClientCore::shutdown()
{
    clearConListeners();
    clearSocketListeners();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_active = false;
        ++m_generation;
    }
    if (onNetThread()) {
        doClose(false);
    } else {
        post([this] { doClose(false); });
    }
}

void ClientCore::barrier()
{
    if (onNetThread()) return;
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> f = done->get_future();
    enqueue([done] { done->set_value(); });
    // Bounded, so that a handler blocked on the caller cannot hang it forever.
    if (f.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        SIO_LOG("a handler still runs after 10 s; going on without it");
}

ClientCore::~ClientCore()
{
    if (!m_thread) return;
    if (onNetThread()) {
        // Last reference dropped by a callback: end here without waiting for
        // ourselves; the thread is joined later by someone else.
        {
            std::lock_guard<std::mutex> lock(m_postMutex);
            m_stopped = true;
            m_tasks.clear();
        }
        m_cell->store(nullptr);
        if (m_ws) QObject::disconnect(m_ws, nullptr, m_context, nullptr);
        m_ws = nullptr;
        m_thread->quit();
        std::lock_guard<std::mutex> lock(g_reapMutex);
        g_reap.push_back(m_thread);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_postMutex);
        m_tasks.clear();  // tasks of a dead core would do nothing anyway
        m_tasks.push_back([this] {
            teardown(true);
            m_thread->quit();
        });
        m_stopped = true;
        if (!m_wakePosted) {
            m_wakePosted = true;
            NetContext::wake(m_context);
        }
    }
    m_thread->waitDone();
    m_thread->join();
    delete m_thread;
}

// ---- requests from any thread -------------------------------------------------------

void ClientCore::connect(const std::string& url, const std::map<std::string, std::string>& query,
                         const std::map<std::string, std::string>& headers)
{
    uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_active) return;
        m_active = true;
        generation = ++m_generation;
        m_url = url;
        m_query = query;
        m_headers = headers;
    }
    // Also from a handler on the network thread: the current call unwinds first.
    post([this, generation] { doOpen(generation); });
}

void ClientCore::close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_active = false;
        ++m_generation;
    }
    if (onNetThread())
        doClose(true);
    else
        post([this] { doClose(true); });
}

void ClientCore::syncClose()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_active = false;
        ++m_generation;
    }
    if (onNetThread()) {
        doClose(true);
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> f = done->get_future();
    post([this, done] {
        doClose(true);
        done->set_value();
    });
    // Bounded: a thread that is already gone cannot answer.
    f.wait_for(std::chrono::seconds(10));
}

sio::socket::ptr ClientCore::socketFor(const std::string& name)
{
    const std::string nsp = normalizeNamespace(name);
    sio::socket::ptr s;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_sockets.find(nsp);
        if (it != m_sockets.end()) return it->second;
        s.reset(new sio::socket(weak_from_this(), nsp));
        m_sockets[nsp] = s;
    }
    if (onNetThread())
        openNamespaceOnWire(nsp);
    else
        post([this, nsp] { openNamespaceOnWire(nsp); });
    return s;
}

void ClientCore::emitEvent(const std::string& nsp, const std::string& name, const message::list& args,
                           const socket::ack_function& ack)
{
    OutPacket p;
    p.nsp = nsp;
    if (ack) {
        std::lock_guard<std::mutex> lock(m_ackMutex);
        p.ackId = m_nextAckId++;
        m_acks[p.ackId] = AckEntry{nsp, ack, false};
    }
    p.text = encodeMessage(nsp, name, p.ackId, args.values(), p.binaries);
    SIO_LOG("emit \"" + name + "\" on " + nsp + (p.ackId >= 0 ? " ack " + std::to_string(p.ackId) : "") +
            ", " + std::to_string(p.text.size()) + " bytes");
    if (onNetThread()) {
        sendOrKeep(std::move(p));
        return;
    }
    bool postFlush = false;
    {
        std::lock_guard<std::mutex> lock(m_outMutex);
        m_out.push_back(std::move(p));
        if (!m_flushPosted) {
            m_flushPosted = true;
            postFlush = true;
        }
    }
    if (postFlush) post([this] { flushOut(); });
}

void ClientCore::clearConListeners()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reconnectListener = nullptr;
    m_failListener = nullptr;
    m_closeListener = nullptr;
}

void ClientCore::clearSocketListeners()
{
    std::vector<sio::socket::ptr> sockets;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_openListener = nullptr;
        for (auto& kv : m_sockets) sockets.push_back(kv.second);
    }
    for (auto& s : sockets) {
        s->off_all();
        s->off_error();
    }
}

// ---- the connection (network thread) --------------------------------------------------

void ClientCore::doOpen(uint64_t generation)
{
    std::string url;
    std::map<std::string, std::string> query, headers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_active || generation != m_generation) return;
        url = m_url;
        query = m_query;
        headers = m_headers;
    }
    if (m_engine == Engine::Connecting || m_engine == Engine::Open) teardown(false);
    // A fresh connect starts the count of reconnection attempts again (and
    // opens the namespaces the server had ended); the library's own retries
    // (from Waiting) go on counting.
    if (m_engine != Engine::Waiting) {
        m_made = 0;
        for (auto& kv : m_nsps) kv.second.closedByServer = false;
    }
    m_reconnectTimer->stop();
    m_proto = protocol.load() == 3 ? 3 : 4;

    QUrl qurl(QString::fromStdString(url));
    const QString scheme = qurl.scheme().toLower();
    const bool tls = m_tlsFlag || scheme == "https" || scheme == "wss";
    qurl.setScheme(tls ? "wss" : "ws");
    qurl.setPath("/socket.io/");
    QByteArray q;
    for (const auto& kv : query) {
        if (!q.isEmpty()) q += '&';
        q += QUrl::toPercentEncoding(QString::fromStdString(kv.first));
        q += '=';
        q += QUrl::toPercentEncoding(QString::fromStdString(kv.second));
    }
    if (!q.isEmpty()) q += '&';
    q += m_proto == 3 ? "EIO=3&transport=websocket" : "EIO=4&transport=websocket";
    qurl.setQuery(QString::fromLatin1(q), QUrl::StrictMode);
    qurl.setFragment(QString());

    QNetworkRequest request(qurl);
    for (const auto& kv : headers) {
        if (kv.first.empty() || !safeHeaderText(kv.first) || !safeHeaderText(kv.second)) {
            SIO_LOG("header \"" + (safeHeaderText(kv.first) ? kv.first : std::string("?")) +
                    "\" skipped: line breaks are not allowed in a header");
            continue;
        }
        request.setRawHeader(QByteArray::fromStdString(kv.first), QByteArray::fromStdString(kv.second));
    }

    m_ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, m_context);
    if (tls) {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        m_ws->setSslConfiguration(conf);
    }
    std::weak_ptr<ClientCore> weak = shared_from_this();
    QWebSocket* ws = m_ws;
    QObject::connect(ws, &QWebSocket::connected, m_context, [this, weak, ws] {
        auto self = weak.lock();
        if (self && ws == m_ws) onConnected();
    });
    QObject::connect(ws, &QWebSocket::disconnected, m_context, [this, weak, ws] {
        auto self = weak.lock();
        if (self && ws == m_ws) onDrop("disconnected: " + ws->closeReason().toStdString());
    });
    QObject::connect(ws, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), m_context,
                     [this, weak, ws](QAbstractSocket::SocketError) {
                         auto self = weak.lock();
                         if (self && ws == m_ws) onDrop("error: " + ws->errorString().toStdString());
                     });
    // Never ignored: the connection fails and takes the fail/reconnect road.
    QObject::connect(ws, &QWebSocket::sslErrors, m_context, [](const QList<QSslError>& errors) {
        for (const QSslError& e : errors) SIO_LOG("certificate refused: " + e.errorString().toStdString());
    });
    QObject::connect(ws, &QWebSocket::textMessageReceived, m_context, [this, weak, ws](const QString& text) {
        auto self = weak.lock();
        if (!self || ws != m_ws) return;
        onText(text);
        flushNow();
    });
    QObject::connect(ws, &QWebSocket::binaryMessageReceived, m_context,
                     [this, weak, ws](const QByteArray& data) {
                         auto self = weak.lock();
                         if (!self || ws != m_ws) return;
                         onBinary(data);
                         flushNow();
                     });

    m_engine = Engine::Connecting;
    SIO_LOG("connecting to " + urlForLog(url) + " (Engine.IO " + std::to_string(m_proto) + ")");
    m_handshakeTimer->start(20000);
    ws->open(request);
}

void ClientCore::teardown(bool graceful)
{
    m_heartbeat->stop();
    m_pongTimer->stop();
    m_handshakeTimer->stop();
    m_reconnectTimer->stop();
    m_opened = false;
    if (m_ws) {
        QWebSocket* ws = m_ws;
        m_ws = nullptr;
        QObject::disconnect(ws, nullptr, m_context, nullptr);
        if (graceful && m_engine == Engine::Open) {
            std::vector<std::string> connected;
            for (auto& kv : m_nsps)
                if (kv.second.connected) connected.push_back(kv.first);
            endAfterLastWords(ws, m_proto, connected);
        } else {
            ws->abort();
            ws->deleteLater();
        }
    }
    for (auto& kv : m_nsps) {
        kv.second.connected = false;
        kv.second.connectSent = false;
    }
    m_partialActive = false;
    m_partialBinaries.clear();
    dropSentAcks();
    m_engine = Engine::Idle;
}

void ClientCore::dropSentAcks()
{
    std::lock_guard<std::mutex> lock(m_ackMutex);
    for (auto it = m_acks.begin(); it != m_acks.end();) {
        if (it->second.sent)
            it = m_acks.erase(it);
        else
            ++it;
    }
}

void ClientCore::doClose(bool notify)
{
    if (m_engine == Engine::Idle) return;
    SIO_LOG("closing");
    teardown(true);
    if (!notify) return;
    auto l = getLocked(m_closeListener);
    if (l) l(client::close_reason_normal);
}

void ClientCore::onConnected()
{
    // The server speaks first: the Engine.IO open packet follows.
    SIO_LOG("WebSocket open, waiting for the handshake");
}

void ClientCore::restartHeartbeat()
{
    if (m_proto != 4) return;
    m_lastFrame = Clock::now();
    if (!m_heartbeat->isActive()) m_heartbeat->start(m_handshake.pingInterval + m_handshake.pingTimeout);
}

void ClientCore::onText(const QString& qtext)
{
    ++t_framesSinceWait;
    const QByteArray bytes = qtext.toUtf8();
    const char* data = bytes.constData();
    const size_t size = size_t(bytes.size());
    EngineType type;
    size_t at = 0;
    if (!parseEngineText(data, size, &type, &at)) {
        SIO_LOG("unknown Engine.IO frame ignored (" + std::to_string(size) + " bytes)");
        return;
    }
    if (m_engine == Engine::Open) restartHeartbeat();
    switch (type) {
        case EngineType::Open: {
            Handshake hs;
            std::string err;
            if (!parseHandshake(data + at, size - at, &hs, &err)) {
                SIO_LOG("bad handshake: " + err);
                onDrop("bad handshake");
                return;
            }
            m_handshake = hs;
            m_handshakeTimer->stop();
            m_engine = Engine::Open;
            m_opened = true;
            m_made = 0;
            SIO_LOG("engine open, ping interval " + std::to_string(hs.pingInterval) + " ms, timeout " +
                    std::to_string(hs.pingTimeout) + " ms");
            if (m_proto == 3)
                m_heartbeat->start(m_handshake.pingInterval);
            else
                restartHeartbeat();
            std::vector<std::string> names;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (auto& kv : m_sockets) names.push_back(kv.first);
            }
            for (const auto& n : names) openNamespaceOnWire(n);
            return;
        }
        case EngineType::Close:
            onDrop("server closed the engine");
            return;
        case EngineType::Ping:
            if (m_proto == 4) writeText("3");
            return;
        case EngineType::Pong:
            m_pongTimer->stop();
            return;
        case EngineType::Upgrade:
        case EngineType::Noop:
            return;
        case EngineType::Message:
            break;
    }
    if (m_engine != Engine::Open) return;
    if (m_partialActive) {
        SIO_LOG("binary packet incomplete, dropped");
        m_partialActive = false;
        m_partialBinaries.clear();
    }
    Packet p;
    std::string err;
    if (!decodePacket(data + at, size - at, &p, &err)) {
        SIO_LOG("malformed packet ignored: " + err);
        return;
    }
    if ((p.type == PacketType::BinaryEvent || p.type == PacketType::BinaryAck) && p.attachments > 0) {
        m_partial = std::move(p);
        m_partialActive = true;
        m_partialBinaries.clear();
        return;
    }
    dispatch(p);
}

void ClientCore::onBinary(const QByteArray& data)
{
    ++t_framesSinceWait;
    if (m_engine == Engine::Open) restartHeartbeat();
    if (!m_partialActive) {
        SIO_LOG("unexpected binary frame ignored");
        return;
    }
    std::string bytes;
    if (m_proto == 3) {
        if (data.isEmpty() || data[0] != 4) {
            SIO_LOG("binary frame of an unknown kind ignored");
            return;
        }
        bytes.assign(data.constData() + 1, size_t(data.size() - 1));
    } else {
        bytes.assign(data.constData(), size_t(data.size()));
    }
    m_partialBinaries.push_back(std::make_shared<const std::string>(std::move(bytes)));
    if (int(m_partialBinaries.size()) < m_partial.attachments) return;
    m_partialActive = false;
    Packet p = std::move(m_partial);
    std::vector<Binary> bins;
    bins.swap(m_partialBinaries);
    if (!fillPlaceholders(p.data, bins)) {
        SIO_LOG("binary packet names a missing attachment, dropped");
        return;
    }
    dispatch(p);
}

void ClientCore::onDrop(const std::string& why)
{
    if (m_engine == Engine::Idle || m_engine == Engine::Waiting) return;
    SIO_LOG("connection lost: " + why);
    const bool wasOpen = m_engine == Engine::Open;
    teardown(false);

    uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_active) return;
        generation = m_generation;
    }
    const int limit = attempts.load();
    if (limit < 0 || m_made < unsigned(limit)) {
        ++m_made;
        unsigned d = delay.load();
        const unsigned dmax = std::max(delayMax.load(), d);
        for (unsigned i = 1; i < m_made && d < dmax; ++i) d = std::min(dmax, d * 2);
        m_engine = Engine::Waiting;
        SIO_LOG("reconnect attempt " + std::to_string(m_made) + " in " + std::to_string(d) + " ms");
        auto l = getLocked(m_reconnectListener);
        if (l) l(m_made, d);
        if (m_engine != Engine::Waiting) return;  // the listener closed or reconnected
        QObject::disconnect(m_reconnectTimer, nullptr, m_context, nullptr);
        std::weak_ptr<ClientCore> weak = shared_from_this();
        QObject::connect(m_reconnectTimer, &QTimer::timeout, m_context, [this, weak, generation] {
            auto self = weak.lock();
            if (self && m_engine == Engine::Waiting) doOpen(generation);
        });
        m_reconnectTimer->start(int(d));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (generation == m_generation) m_active = false;
    }
    if (wasOpen && m_made == 0) {
        auto l = getLocked(m_closeListener);
        if (l) l(client::close_reason_drop);
    } else {
        auto l = getLocked(m_failListener);
        if (l) l();
    }
}

void ClientCore::openNamespaceOnWire(const std::string& nsp)
{
    NspState& ns = m_nsps[nsp];
    if (m_engine != Engine::Open || ns.closedByServer) return;
    if (ns.connected) {
        // Opened by the server before anybody asked for it (protocol 4's
        // default namespace): announce it now.
        onNamespaceOpened(nsp);
        return;
    }
    if (ns.connectSent) return;
    ns.connectSent = true;
    // A protocol-4 server puts every client into the default namespace by
    // itself and announces it; asking again would open it twice.
    if (m_proto == 3 && nsp == "/") return;
    writeText(encodeConnect(nsp));
}

void ClientCore::onNamespaceOpened(const std::string& nsp)
{
    NspState& ns = m_nsps[nsp];
    ns.connected = true;
    ns.connectSent = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_sockets.find(nsp) == m_sockets.end()) return;  // opened by the server, not asked for
    }
    SIO_LOG("namespace " + nsp + " open");
    std::deque<OutPacket> pending;
    pending.swap(ns.pending);
    for (auto& p : pending) writePacket(p);
    auto l = getLocked(m_openListener);
    if (l) l(nsp);
}

void ClientCore::onServerDisconnect(const std::string& nsp)
{
    SIO_LOG("namespace " + nsp + " closed by the server");
    NspState& ns = m_nsps[nsp];
    ns.connected = false;
    ns.connectSent = false;
    ns.closedByServer = true;
    // The server ended this session on purpose (a sign-in elsewhere, a ban):
    // coming back by ourselves could push the other session out in turn. Once
    // every namespace we asked for is ended, the connection ends for good.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_sockets.find(nsp) == m_sockets.end()) return;
        for (const auto& kv : m_sockets) {
            auto it = m_nsps.find(kv.first);
            if (it == m_nsps.end() || !it->second.closedByServer) return;
        }
        m_active = false;
        ++m_generation;
    }
    SIO_LOG("every namespace closed by the server; not reconnecting");
    teardown(true);
    auto l = getLocked(m_closeListener);
    if (l) l(client::close_reason_server_disconnect);
}

void ClientCore::flushOut()
{
    std::vector<OutPacket> out;
    {
        std::lock_guard<std::mutex> lock(m_outMutex);
        out.swap(m_out);
        m_flushPosted = false;
    }
    for (auto& p : out) sendOrKeep(std::move(p));
    flushNow();
}

void ClientCore::sendOrKeep(OutPacket&& p)
{
    NspState& ns = m_nsps[p.nsp];
    if (m_engine == Engine::Open && ns.connected)
        writePacket(p);
    else
        ns.pending.push_back(std::move(p));
}

void ClientCore::writePacket(const OutPacket& p)
{
    if (!m_ws) return;
    if (p.ackId >= 0) {
        std::lock_guard<std::mutex> lock(m_ackMutex);
        auto it = m_acks.find(p.ackId);
        if (it != m_acks.end()) it->second.sent = true;
    }
    writeText(p.text);
    static const std::string none;
    for (const auto& b : p.binaries) {
        if (!m_ws) return;  // a write error may have ended the connection
        QByteArray frame;
        const std::string& data = b ? *b : none;
        if (m_proto == 3) {
            frame.reserve(int(data.size()) + 1);
            frame.append(char(4));
        }
        frame.append(data.data(), int(data.size()));
        m_ws->sendBinaryMessage(frame);
    }
}

void ClientCore::writeText(const std::string& text)
{
    if (!m_ws) return;
    m_ws->sendTextMessage(QString::fromUtf8(text.data(), int(text.size())));
    m_needFlush = true;
}

void ClientCore::flushNow()
{
    // Straight to the socket instead of one more turn of the event loop:
    // an answer written by a handler leaves at once.
    if (m_ws && m_needFlush) m_ws->flush();
    m_needFlush = false;
}

void ClientCore::dispatch(Packet& p)
{
    switch (p.type) {
        case PacketType::Connect:
            onNamespaceOpened(p.nsp);
            return;
        case PacketType::Disconnect:
            onServerDisconnect(p.nsp);
            return;
        case PacketType::ConnectError: {
            SIO_LOG("namespace " + p.nsp + " refused");
            m_nsps[p.nsp].connectSent = false;
            sio::socket::ptr s;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                auto it = m_sockets.find(p.nsp);
                if (it != m_sockets.end()) s = it->second;
            }
            if (!s) return;
            std::shared_ptr<const socket::error_listener> l;
            {
                std::lock_guard<std::mutex> lock(s->m_handlers->mutex);
                l = s->m_handlers->error;
            }
            if (l && *l) (*l)(p.data ? p.data : null_message::create());
            return;
        }
        case PacketType::Event:
        case PacketType::BinaryEvent:
            handleEvent(p);
            return;
        case PacketType::Ack:
        case PacketType::BinaryAck:
            handleAck(p);
            return;
    }
}

void ClientCore::handleEvent(Packet& p)
{
    auto& v = p.data->get_vector();
    const std::string name = v[0]->get_string();
    sio::socket::ptr s;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_sockets.find(p.nsp);
        if (it != m_sockets.end()) s = it->second;
    }
    if (!s) return;
    std::shared_ptr<const sio::socket::Handlers::Entry> h;
    {
        std::lock_guard<std::mutex> lock(s->m_handlers->mutex);
        auto it = s->m_handlers->events.find(name);
        if (it != s->m_handlers->events.end()) h = it->second;
    }
    SIO_LOG("event \"" + name + "\" on " + p.nsp + (h ? "" : " (no handler)"));
    if (!h) return;
    message::list args(std::vector<message::ptr>(v.begin() + 1, v.end()));
    const bool needAck = p.id >= 0;
    message::list ack;
    if (h->ev) {
        event ev(p.nsp, name, std::move(args), needAck);
        h->ev(ev);
        ack = ev.get_ack_message();
    } else if (h->aux) {
        static const message::ptr none = null_message::create();
        const message::ptr& first = args.size() ? args.at(0) : none;
        h->aux(name, first, needAck, ack);
    }
    if (needAck && m_ws && m_engine == Engine::Open) {
        OutPacket out;
        out.nsp = p.nsp;
        out.text = encodeMessage(p.nsp, std::string(), p.id, ack.values(), out.binaries);
        writePacket(out);
    }
}

void ClientCore::handleAck(Packet& p)
{
    socket::ack_function fn;
    {
        std::lock_guard<std::mutex> lock(m_ackMutex);
        auto it = m_acks.find(p.id);
        if (it == m_acks.end() || it->second.nsp != p.nsp) {
            SIO_LOG("acknowledgement " + std::to_string(p.id) + " matches no emit");
            return;
        }
        fn = std::move(it->second.fn);
        m_acks.erase(it);
    }
    message::list args(p.data->get_vector());
    if (fn) fn(args);
}

}  // namespace detail

// ---- socket ----------------------------------------------------------------------

socket::socket(std::weak_ptr<detail::ClientCore> core, std::string nsp)
    : m_core(std::move(core)), m_nsp(std::move(nsp)), m_handlers(new Handlers)
{
}

socket::~socket() = default;

void socket::on(const std::string& eventName, event_listener_aux handler)
{
    auto e = std::make_shared<Handlers::Entry>();
    e->aux = std::move(handler);
    std::lock_guard<std::mutex> lock(m_handlers->mutex);
    m_handlers->events[eventName] = e;
}

void socket::on(const std::string& eventName, event_listener handler)
{
    auto e = std::make_shared<Handlers::Entry>();
    e->ev = std::move(handler);
    std::lock_guard<std::mutex> lock(m_handlers->mutex);
    m_handlers->events[eventName] = e;
}

void socket::off_all()
{
    std::lock_guard<std::mutex> lock(m_handlers->mutex);
    m_handlers->events.clear();
}

void socket::on_error(error_listener handler)
{
    auto l = std::make_shared<const error_listener>(std::move(handler));
    std::lock_guard<std::mutex> lock(m_handlers->mutex);
    m_handlers->error = l;
}

void socket::off_error()
{
    std::lock_guard<std::mutex> lock(m_handlers->mutex);
    m_handlers->error.reset();
}

void socket::emit(const std::string& name, const message::list& args, const ack_function& ack)
{
    auto core = m_core.lock();
    if (!core) return;
    core->emitEvent(m_nsp, name, args, ack);
}

// ---- client ----------------------------------------------------------------------

client::client(bool tls) : m_core(std::make_shared<detail::ClientCore>(tls))
{
    m_core->start();
}

client::~client()
{
    m_core->shutdown();
    // Listeners are cleared and the connection is closed by the tasks queued
    // above; once they have run, no callback of this client runs any more, so
    // the caller may free what its callbacks use.
    m_core->barrier();
}

bool client::isTls(const std::string& url)
{
    const size_t colon = url.find("://");
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return scheme == "https" || scheme == "wss";
}

void client::setLog(bool on)
{
    detail::setLogOn(on);
}
void client::setLog(const std::string& file)
{
    detail::setLogFile(file);
}

void client::connect(const std::string& url, const std::map<std::string, std::string>& query,
                     const std::map<std::string, std::string>& headers, const std::string&)
{
    m_core->connect(url, query, headers);
}

void client::set_reconnect_attempts(int attempts)
{
    m_core->attempts = attempts < 0 ? -1 : attempts;
}
void client::set_reconnect_delay(unsigned ms)
{
    m_core->delay = std::max(1u, ms);
}
void client::set_reconnect_delay_max(unsigned ms)
{
    m_core->delayMax = std::max(1u, ms);
}
void client::set_protocol(protocol_version version)
{
    m_core->protocol = int(version);
}

void client::set_socket_open_listener(socket_listener l)
{
    m_core->setOpenListener(std::move(l));
}
void client::set_reconnect_listener(reconnect_listener l)
{
    m_core->setReconnectListener(std::move(l));
}
void client::set_fail_listener(con_listener l)
{
    m_core->setFailListener(std::move(l));
}
void client::set_close_listener(close_listener l)
{
    m_core->setCloseListener(std::move(l));
}
void client::clear_con_listeners()
{
    m_core->clearConListeners();
}
void client::clear_socket_listeners()
{
    m_core->clearSocketListeners();
}

sio::socket::ptr client::socket(const std::string& nsp)
{
    return m_core->socketFor(nsp);
}

void client::close()
{
    m_core->close();
}
void client::sync_close()
{
    m_core->syncClose();
}
bool client::opened() const
{
    return m_core->opened();
}
std::string client::get_url() const
{
    return m_core->url();
}

}  // namespace sio
