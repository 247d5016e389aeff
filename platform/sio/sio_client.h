#pragma once
// YnIO: our socket.io client. One `sio::client` is one connection to one
// server (Engine.IO 4 / Socket.IO 5 by default, Engine.IO 3 / Socket.IO 4 on
// request) over a WebSocket, served by a network thread of its own with its
// own Qt event loop. The caller needs no event loop and no QCoreApplication
// (one is made when the process has none).
//
// Threads: every listener, event handler and acknowledgement function runs on
// the client's network thread. `emit`, `connect`, `close` and the listener
// setters may be called from any thread, also from inside a handler.
// Clearing a listener (or destroying the client) on the network thread stops
// it at once; from another thread, a callback that had already started when
// the call returned may still finish, and nothing fires after that.
#include "sio_message.h"

#if defined(emit)
#error \
    "Qt's emit keyword hides sio::socket::emit: build with QT_NO_EMIT (the YnIO target sets it) and write Q_EMIT"
#endif

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace sio {

namespace detail {
class ClientCore;
}

// One received event: its namespace, name and arguments, and the reply the
// handler may give when the server asked for an acknowledgement.
class event
{
public:
    event(std::string nsp, std::string name, message::list messages, bool needAck);

    const std::string& get_nsp() const { return m_nsp; }
    const std::string& get_name() const { return m_name; }
    // The first argument; a null message when there is none.
    const message::ptr& get_message() const;
    const message::list& get_messages() const { return m_messages; }
    bool need_ack() const { return m_needAck; }
    void put_ack_message(const message::list& ack) { m_ack = ack; }
    const message::list& get_ack_message() const { return m_ack; }

private:
    std::string m_nsp;
    std::string m_name;
    message::list m_messages;
    bool m_needAck;
    message::list m_ack;
};

// The client's view of one namespace. Shared by the client and its callers;
// it stays usable (emits are kept until the namespace opens) for as long as
// the client lives, and turns inert when the client is gone.
class socket
{
public:
    typedef std::shared_ptr<socket> ptr;
    // name, first argument (a null message when none), whether the server
    // asked for an acknowledgement, and the acknowledgement's arguments.
    typedef std::function<void(const std::string& name, const message::ptr& message, bool needAck,
                               message::list& ackMessage)>
        event_listener_aux;
    typedef std::function<void(event& ev)> event_listener;
    typedef std::function<void(const message::ptr& message)> error_listener;
    typedef std::function<void(const message::list& ack)> ack_function;

    ~socket();
    socket(const socket&) = delete;
    socket& operator=(const socket&) = delete;

    // Registering a name again replaces its handler.
    void on(const std::string& eventName, event_listener_aux handler);
    void on(const std::string& eventName, event_listener handler);
    void off_all();

    // The server refused the namespace (its message, an object or a text).
    void on_error(error_listener handler);
    void off_error();

    // The acknowledgement function, when given, is called once with the
    // server's acknowledgement arguments (never when the packet was lost with
    // its connection).
    void emit(const std::string& name, const message::list& args = nullptr,
              const ack_function& ack = nullptr);

private:
    friend class detail::ClientCore;
    struct Handlers;
    socket(std::weak_ptr<detail::ClientCore> core, std::string nsp);

    std::weak_ptr<detail::ClientCore> m_core;
    std::string m_nsp;
    std::unique_ptr<Handlers> m_handlers;
};

class client
{
public:
    // normal: after `close`; drop: the connection was lost and no attempt is
    // left; server_disconnect: the server ended the session (every namespace
    // of this client), which is never retried by the library.
    enum close_reason { close_reason_normal, close_reason_drop, close_reason_server_disconnect };
    enum protocol_version { protocol_eio4 = 4, protocol_eio3 = 3 };

    typedef std::function<void(const std::string& nsp)> socket_listener;
    typedef std::function<void(unsigned attempt, unsigned delayMs)> reconnect_listener;
    typedef std::function<void()> con_listener;
    typedef std::function<void(close_reason reason)> close_listener;

    // `tls` asks for an encrypted connection whatever the URL's scheme says;
    // a URL with "https" or "wss" is always encrypted. Certificates are
    // checked against the system's (or the process's default Qt) CAs.
    explicit client(bool tls = false);
    ~client();
    client(const client&) = delete;
    client& operator=(const client&) = delete;

    // Whether the URL asks for TLS ("https://" or "wss://").
    static bool isTls(const std::string& url);

    // The library's own trace: on or off, and the file it goes to (standard
    // error while no file is named). Payloads are never written to it.
    static void setLog(bool on);
    static void setLog(const std::string& file);

    // Starts connecting and returns at once; on a client already connecting
    // or connected it changes nothing. The query goes into the URL, the
    // headers into the WebSocket handshake as given. `extra` carries nothing
    // for this implementation.
    void connect(const std::string& url, const std::map<std::string, std::string>& query = {},
                 const std::map<std::string, std::string>& headers = {},
                 const std::string& extra = std::string());

    // -1 retries without limit, 0 never. Delays grow from `delay` by doubling
    // up to `delayMax` (milliseconds; 1000 and 5000 unless set).
    void set_reconnect_attempts(int attempts);
    void set_reconnect_delay(unsigned ms);
    void set_reconnect_delay_max(unsigned ms);

    // Engine.IO 4 / Socket.IO 5 (the default) or Engine.IO 3 / Socket.IO 4;
    // takes effect at the next connect.
    void set_protocol(protocol_version version);

    // Each replaces the one before. Open fires for every namespace that
    // opens (after every reconnection too) with "/" or "/name"; reconnect
    // fires before each of the library's own reconnection attempts with the
    // attempt number and its delay; fail when the connection could not be
    // (re)established and no attempt is left; close after `close` (normal),
    // when an open connection drops and no attempt is allowed (drop), or when
    // the server disconnected every namespace of this client
    // (server_disconnect: nothing reconnects until the next `connect`). A
    // namespace the server ended alone stays closed, also across
    // reconnections, until the next `connect`.
    void set_socket_open_listener(socket_listener l);
    void set_reconnect_listener(reconnect_listener l);
    void set_fail_listener(con_listener l);
    void set_close_listener(close_listener l);
    // The first clears the reconnect, fail and close listeners; the
    // second the socket-open listener and the event and error handlers of
    // every socket of this client.
    void clear_con_listeners();
    void clear_socket_listeners();

    // The socket of a namespace ("" or "/" is the default one); the first
    // call opens the namespace on the connection.
    sio::socket::ptr socket(const std::string& nsp = std::string());

    // Both end the connection and any reconnection; `close` returns at once,
    // `sync_close` once the connection is down (also when called from a
    // handler on the network thread). What was emitted before reaches the
    // server's handlers: the WebSocket itself closes once the server has
    // answered a last question, sent after everything else (a namespace of
    // no use, "/ynio-close"), or 5 s after the close at the latest.
    void close();
    void sync_close();

    bool opened() const;
    std::string get_url() const;

private:
    std::shared_ptr<detail::ClientCore> m_core;
};

}  // namespace sio
