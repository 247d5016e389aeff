#include "YnTimer.h"

#include <mycpp/myTimer.h>

#include <cstdint>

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
    if (timerId != 0) return;
    if (cb) setCallback(cb, value);
    if (periodMs != 0) period = periodMs;
    // The first tick may come before setTimer returns here. It then finds
    // kStarting and stores its id itself, so that a callback stopping its
    // own timer kills it; the id is only stored here when no tick did (a
    // tick may even have stopped the timer already).
    timerId = kStarting;
    const int id = mycpp::myTimer::setTimer(static_cast<int>(reinterpret_cast<std::intptr_t>(this)), period,
                                            &CYnTimer::trampoline, this);
    int starting = kStarting;
    timerId.compare_exchange_strong(starting, id);
}

void CYnTimer::stop()
{
    const int id = timerId.exchange(0);
    if (id > 0) mycpp::myTimer::killTimer(id);
}

void CYnTimer::onTimer(int, int) {}

void CYnTimer::trampoline(int id, void* context)
{
    CYnTimer* self = static_cast<CYnTimer*>(context);
    int starting = kStarting;
    self->timerId.compare_exchange_strong(starting, id);
    if (self->callback)
        self->callback(id, self->userValue);
    else
        self->onTimer(id, self->userValue);
}
