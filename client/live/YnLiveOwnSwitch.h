#pragma once
// A room switch the signed-in user sets from this connection (hand
// raising), as the room holds it once the user's own commands have been
// taken, as far as this connection has heard. The live manager learns the
// state only from the room's echo of a command, and the user may leave the
// room while a command of hers is still on its way or its echo still
// waits for the manager: what she did before she left still counts.
//
// A command counts from its sending; an echo of the user's own switch
// settles the state only when no later command of hers is on its way (the
// room takes them in order, the last one stands). Any thread.
#include <mutex>

class CYnLiveOwnSwitch
{
public:
    // A command of the user's went out.
    void sent(bool on)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_inFlight;
        m_on = on;
        m_known = true;
    }
    // The room's echo of the user's own switch.
    void echoed(bool on)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_inFlight > 0) --m_inFlight;
        if (m_inFlight == 0) {
            m_on = on;
            m_known = true;
        }
    }
    // The room said how it holds the switch (at the user's entry).
    void told(bool on)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_inFlight != 0) return;
        m_on = on;
        m_known = true;
    }
    // A new connection: what went before is the room's to tell again.
    void forget()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_inFlight = 0;
        m_on = false;
        m_known = false;
    }
    // Whether the switch is on, as far as this connection knows.
    bool isOn() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_known && m_on;
    }
    int inFlight() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_inFlight;
    }

private:
    mutable std::mutex m_lock;
    int m_inFlight = 0;
    bool m_on = false;
    bool m_known = false;
};
