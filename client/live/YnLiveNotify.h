#pragma once
// The holder through which a live service (the room's chat and media, the fan
// medals, the global message channel) hands its records to one receiver. The
// creator binds the receiver; stop() silences the holder for good, which is
// how a closing room's services fall quiet.
//
// Threads: notify() runs on the producer's thread and calls the receiver
// there, so a receiver must be safe on any thread. stop() may race with a
// notify() on another thread and let one last record through, which the
// receivers accept. The receiver may be replaced while records flow: each
// record goes to the receiver that was bound when it was handed over.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "YnBase.h"

class CYnLiveNotify
{
public:
    typedef std::function<void(const SharedYnBasePtr& record)> Receiver;

    // Enabled from the start. `owner` is kept alive as long as the holder.
    CYnLiveNotify(const Receiver& receiver, const std::shared_ptr<void>& owner);
    virtual ~CYnLiveNotify();
    CYnLiveNotify(const CYnLiveNotify&) = delete;
    CYnLiveNotify& operator=(const CYnLiveNotify&) = delete;

    // No record reaches the receiver afterwards.
    virtual void stop();
    // Lets the service go: the chat deletes itself later, the media
    // controller leaves its room and deletes itself. Nothing in the base.
    virtual void close();

    // Hands the record to the receiver while enabled and bound.
    void notify(const SharedYnBasePtr& record);

    // Replaces the owner, then the receiver.
    void setReceiver(const Receiver& receiver, const std::shared_ptr<void>& owner);
    bool isEnabled() const { return m_enabled.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_enabled{true};
    mutable std::mutex m_lock;  // guards the two pointers, never held while the receiver runs
    std::shared_ptr<const Receiver> m_receiver;
    std::shared_ptr<void> m_owner;
};
