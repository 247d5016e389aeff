#include "YnTimer.h"

#include <mycpp/myTimer.h>

#include <cstdint>
#include <thread>

CYnTimer::CYnTimer(const Callback& cb, int value)
    : m_action(std::make_shared<const Action>(Action{cb, value}))
{
}

CYnTimer::~CYnTimer()
{
    // killTimer waits for a tick in progress, so the callback never sees a
    // half-destroyed owner.
    stop();
    std::shared_ptr<const Action> gone;
    std::lock_guard<std::mutex> guard(m_actionLock);
    gone.swap(m_action);
}

std::shared_ptr<const CYnTimer::Action> CYnTimer::action() const
{
    std::lock_guard<std::mutex> guard(m_actionLock);
    return m_action;
}

void CYnTimer::setCallback(const Callback& cb, int value)
{
    std::shared_ptr<const Action> next = std::make_shared<const Action>(Action{cb, value});
    // The one replaced is let go outside the lock: its last holder may be a
    // tick, and its captures may take locks of their own as they go.
    std::lock_guard<std::mutex> guard(m_actionLock);
    m_action.swap(next);
}

void CYnTimer::start(const Callback& cb, int value, int periodMs)
{
    // The timer is taken first, and only the start that took it writes the
    // callback and the period: a second start on another thread meanwhile
    // writes nothing that the first one's ticks read.
    int idle = 0;
    if (!timerId.compare_exchange_strong(idle, kStarting)) return;
    if (cb) setCallback(cb, value);
    if (periodMs != 0) period = periodMs;
    // The first tick may come before setTimer returns here. It then finds
    // kStarting and stores its id itself, so that a callback stopping its
    // own timer kills it; the id is only stored here when no tick did (a
    // tick may even have stopped the timer already). A stop() on another
    // thread meanwhile leaves kStopAsked, and the id is killed here.
    const int id = mycpp::myTimer::setTimer(static_cast<int>(reinterpret_cast<std::intptr_t>(this)), period,
                                            &CYnTimer::trampoline, this);
    int starting = kStarting;
    if (timerId.compare_exchange_strong(starting, id)) return;
    if (starting == kStopAsked) {
        mycpp::myTimer::killTimer(id);
        timerId = 0;
    }
}

void CYnTimer::stop()
{
    int id = timerId.load();
    for (;;) {
        if (id == 0 || id == kStopAsked) break;
        if (id == kStarting) {
            if (timerId.compare_exchange_weak(id, kStopAsked)) break;
            continue;
        }
        if (timerId.compare_exchange_weak(id, 0)) {
            mycpp::myTimer::killTimer(id);
            return;
        }
    }
    // start() is between asking for its id and storing it, on another
    // thread: it kills the id itself. Wait for that, so that no tick comes
    // once stop() has returned (the owner may go right after).
    while (timerId.load() == kStopAsked) std::this_thread::yield();
}

void CYnTimer::onTimer(int, int) {}

void CYnTimer::trampoline(int id, void* context)
{
    CYnTimer* self = static_cast<CYnTimer*>(context);
    int starting = kStarting;
    self->timerId.compare_exchange_strong(starting, id);
    // Stopped meanwhile (or asked to stop while it started): no more ticks.
    if (self->timerId.load() != id) return;
    const std::shared_ptr<const Action> action = self->action();
    if (action && action->callback)
        action->callback(id, action->userValue);
    else
        self->onTimer(id, action ? action->userValue : 0);
}
