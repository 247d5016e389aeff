#pragma once
// The global message channel: a second socket.io connection, kept while a
// user is signed in, that only listens. "message" announces a live course
// (a popup record, eLiveEventPopupLive) and "global_message" of type
// "treasure" a treasure draw (eLiveEventTreasure); each becomes one record
// for the receiver (the ads manager).
//
// Threads: construction, connect and disconnect on the caller's thread; the
// listeners on the socket.io client's network thread. A listener runs under
// the channel's life lock and only while the channel is connected:
// disconnect() takes that lock, so once it returns no listener is running
// and none will run, and the object may be deleted.
//
// The session cookie goes into the handshake only; it is never logged. On a
// "wss://" or "https://" address the library checks the certificate and the
// host name; a plain address sends the cookie in clear (the service's
// contract for the message server).
#include <sio_client.h>

#include <memory>
#include <mutex>
#include <string>

#include "YnLiveNotify.h"
#include "YnPeerRecords.h"

// The record factories: code 0, value 0 and the given text.
SharedYnBasePtr makePopupLiveRecord(const std::wstring& text);
SharedYnBasePtr makeTreasureRecord(const std::wstring& text);

class CYnAdsImpl : public CYnLiveNotify
{
public:
    // The item stays empty for this channel; the URL is page row 7.
    CYnAdsImpl(const SharedYnLiveItemPtr& item, const Receiver& receiver);
    // The address of the message server given directly (tests of a TLS peer).
    CYnAdsImpl(const std::string& url, const Receiver& receiver);
    ~CYnAdsImpl() override;

    void connect();
    // Stops the records, removes the listeners and waits for one that runs.
    void disconnect();

    bool isTls() const { return m_tls; }

    // The event handlers, public so that a payload table can be run through
    // them without a server (they run the same gate as the listeners).
    void onMessage(const std::string& name, const sio::message::ptr& message, bool needAck,
                   sio::message::list& ack);
    void onGlobalMessage(const std::string& name, const sio::message::ptr& message, bool needAck,
                         sio::message::list& ack);

private:
    struct Life
    {
        std::mutex lock;  // held while a listener runs and by disconnect
        CYnAdsImpl* self = nullptr;
    };
    template <class F>
    void whileAlive(F f);

    void onSocketOpen(const std::string& nsp);
    void onReConnect(unsigned attempt, unsigned delayMs);
    void onFail();
    void onClose(sio::client::close_reason reason);
    void handleMessage(const sio::message::ptr& message);
    void handleGlobalMessage(const sio::message::ptr& message);

    std::shared_ptr<Life> m_life;
    std::string m_url;
    bool m_tls = false;
    std::shared_ptr<sio::client> m_client;
    std::shared_ptr<sio::socket> m_socket;  // under m_life->lock
};
