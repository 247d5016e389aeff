#pragma once
#include <functional>

namespace mycpp {

// Periodic timers run by one timer thread of the library. Callbacks run on
// that thread, never on the caller's; they are called without any library
// lock held, so a callback may set or kill timers itself.
class myTimer
{
public:
    typedef void (*TimerProc)(int id, void* user);

    // Starts a timer that calls proc(id, user) every periodMs until killed.
    // Returns its id (never 0), or 0 when the timer could not be started
    // (no callback, period below 1 ms). key is the caller's own tag (callers
    // pass their address); ids are unique whatever the key.
    static int setTimer(int key, int periodMs, TimerProc proc, void* user);
    // Stops that timer. When called from another thread while the timer's
    // callback runs, returns after that callback has finished, so the owner
    // may be destroyed right after.
    static void killTimer(int id);
};

// One-shot delayed jobs on the timer thread.
class ynTimer
{
public:
    // Runs job once after ms milliseconds when repeat is false; with repeat
    // true it runs every ms milliseconds until the process ends.
    static void setTimer(int ms, const std::function<void()>& job, bool repeat);
};

}  // namespace mycpp
