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
    timerId = mycpp::myTimer::setTimer(static_cast<int>(reinterpret_cast<std::intptr_t>(this)), period,
                                       &CYnTimer::trampoline, this);
}

void CYnTimer::stop()
{
    if (timerId == 0) return;
    mycpp::myTimer::killTimer(timerId);
    timerId = 0;
}

void CYnTimer::onTimer(int, int) {}

void CYnTimer::trampoline(int id, void* context)
{
    CYnTimer* self = static_cast<CYnTimer*>(context);
    if (self->callback)
        self->callback(id, self->userValue);
    else
        self->onTimer(id, self->userValue);
}
