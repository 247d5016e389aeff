#include "YnTimer.h"

#include <mycpp/myTimer.h>

#include <cstdint>
#include <thread>

CYnTimer::CYnTimer(const Callback& cb, int value) : userValue(value), callback(cb) {}

CYnTimer::~CYnTimer()
{
    // killTimer waits for a tick in progress, so the callback never sees a
    // half-destroyed owner.
    stop();
    callback = Callback();
}

void CYnTimer::setCallback(const Callback& cb, int value)
{
    callback = cb;
    userValue = value;
}

void CYnTimer::start(const Callback& cb, int value, int periodMs)
{
    int idle = 0;
    if (timerId != 0) return;
    if (cb) setCallback(cb, value);
    if (periodMs != 0) period = periodMs;
    // The first tick may come before setTimer returns here. It then finds
    // kStarting and stores its id itself, so that a callback stopping its
    // own timer kills it; the id is only stored here when no tick did (a
    // tick may even have stopped the timer already). A stop() on another
    // thread meanwhile leaves kStopAsked, and the id is killed here.
    if (!timerId.compare_exchange_strong(idle, kStarting)) return;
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
    if (self->callback)
        self->callback(id, self->userValue);
    else
        self->onTimer(id, self->userValue);
}
