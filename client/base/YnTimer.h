#pragma once
// A small repeating timer that managers and connection objects embed as a
// member. It rides on the utility library's timer thread: every tick runs on
// that thread, so owners hand UI work over by posting.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CYnTimer
{
public:
    typedef std::function<void(int timerId, int userValue)> Callback;

    explicit CYnTimer(const Callback& callback = Callback(), int userValue = 0);
    virtual ~CYnTimer();

    CYnTimer(const CYnTimer&) = delete;
    CYnTimer& operator=(const CYnTimer&) = delete;

    // Replaces the stored function object (an empty one clears it) and the
    // user value; the next tick uses them. A tick under way finishes with
    // the ones it began with.
    void setCallback(const Callback& callback, int userValue);
    // Starts the timer unless it runs. A non-empty callback replaces the
    // stored one with its user value; a non-zero period replaces the stored
    // period. Of two starts at once on two threads, one starts the timer
    // with its own callback and period; the other changes nothing.
    void start(const Callback& callback = Callback(), int userValue = 0, int periodMs = 0);
    void stop();
    bool isRunning() const { return timerId != 0; }

    // Called on a tick when no function object is stored.
    virtual void onTimer(int timerId, int userValue);

    // Read by stop() on the timer thread when a tick stops its own timer,
    // while start() on the owner's thread may not have stored it yet: the
    // tick stores it itself first (see start()).
    std::atomic<int> timerId{0};
    // Written by the owner before the first start, otherwise only by the
    // start that has taken the timer.
    int period = 1000;

private:
    // What a tick calls. Replaced whole, never changed in place: a tick
    // holds the one it began with, so a callback that stopped its own timer
    // may still be running while a start on another thread stores the next.
    struct Action
    {
        Callback callback;
        int userValue = 0;
    };
    std::shared_ptr<const Action> action() const;

    mutable std::mutex m_actionLock;
    std::shared_ptr<const Action> m_action;

    // timerId while start() waits for the library's id.
    static constexpr int kStarting = -1;
    // timerId when stop() came while start() waited: start() kills the id
    // it gets, and no tick runs the callback meanwhile.
    static constexpr int kStopAsked = -2;

    static void trampoline(int id, void* context);
};
