/*
 * Passes records from a producer to a replaceable receiver, with an atomic switch in front that
 * can only be turned off. The receiver and its owner sit behind one lock, which is held just long
 * enough to copy or exchange the pointers. Calls to the receiver and the release of old objects
 * happen after it is let go.
 */
#include "YnLiveNotify.h"

CYnLiveNotify::CYnLiveNotify(const Receiver& receiver, const std::shared_ptr<void>& owner)
{
    setReceiver(receiver, owner);
}

CYnLiveNotify::~CYnLiveNotify()
{
    std::shared_ptr<void> owner;
    std::shared_ptr<const Receiver> receiver;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        owner.swap(m_owner);
        receiver.swap(m_receiver);
    }
    // The owner goes first, then the receiver, both outside the lock: either
    // may be the last reference to something that reaches back here.
    owner.reset();
    receiver.reset();
}

void CYnLiveNotify::stop()
{
    m_enabled.store(false, std::memory_order_release);
}

void CYnLiveNotify::close() {}

void CYnLiveNotify::notify(const SharedYnBasePtr& record)
{
    if (!m_enabled.load(std::memory_order_acquire)) return;
    std::shared_ptr<const Receiver> receiver;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The copy keeps this function alive until its call returns, even if setReceiver()
        // replaces it meanwhile, and lets the receiver itself call setReceiver() without a
        // deadlock.
        receiver = m_receiver;
    }
    if (receiver && *receiver) (*receiver)(record);
}

void CYnLiveNotify::setReceiver(const Receiver& receiver, const std::shared_ptr<void>& owner)
{
    std::shared_ptr<void> oldOwner;
    std::shared_ptr<const Receiver> oldReceiver;
    // Copied before the lock is taken. An empty function becomes a null pointer, which notify()
    // skips.
    auto bound = receiver ? std::make_shared<const Receiver>(receiver) : std::shared_ptr<const Receiver>();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The old pointers move to locals that outlive the guard, so their last release cannot run
        // foreign destructors under the lock. m_enabled is left alone: a stopped holder stays
        // silent with a new receiver.
        oldOwner = m_owner;
        m_owner = owner;
        oldReceiver = m_receiver;
        m_receiver = bound;
    }
}
