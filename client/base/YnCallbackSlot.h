#pragma once
// A callback that worker threads call while its owner may replace or remove
// it. Removing it (setting an empty one) waits until the calls already under
// way on other threads have returned, so whatever the old callback reaches
// may go right after. A call under way on the remover's own thread (a
// callback that removes itself) is not waited for. Remove it only while
// holding no lock that the callback takes.
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

template <class Function>
class CYnCallbackSlot
{
public:
    void set(const Function& function)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_function = function;
        if (function) return;
        const std::thread::id me = std::this_thread::get_id();
        m_idle.wait(lock, [&] {
            return std::all_of(m_callers.begin(), m_callers.end(),
                               [&](std::thread::id t) { return t == me; });
        });
    }

    bool isSet() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return static_cast<bool>(m_function);
    }

    // Runs use(callback) when a callback is set; false when none is.
    template <class Use>
    bool with(Use&& use)
    {
        Function function;
        const std::thread::id me = std::this_thread::get_id();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!m_function) return false;
            function = m_function;
            m_callers.push_back(me);
        }
        struct Leave
        {
            CYnCallbackSlot* slot;
            std::thread::id me;
            ~Leave() { slot->leave(me); }
        } leave{this, me};
        use(function);
        return true;
    }

private:
    void leave(std::thread::id me)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_callers.erase(std::find(m_callers.begin(), m_callers.end(), me));
        }
        m_idle.notify_all();
    }

    mutable std::mutex m_lock;
    std::condition_variable m_idle;
    Function m_function;
    std::vector<std::thread::id> m_callers;  // one entry per call under way
};
