#pragma once
// The one logger of AV SDK results, and the handler slots through which the
// SDK's threads reach the client's handlers and listeners.
#include <functional>
#include <mutex>
#include <string>
#include <utility>

// Nothing for 0; otherwise one warn line "error:<result>, line:<line>,
// function:<function>" (with ",msg:<message>" for the second form).
void logAvResult(int result, int line, const char* function);
void logAvResultMsg(int result, const std::string& message, int line, const char* function);

#define YN_AV_RESULT(result, function) logAvResult((result), __LINE__, (function))
#define YN_AV_RESULT_MSG(result, message, function) logAvResultMsg((result), (message), __LINE__, (function))

// A handler or listener that one thread sets and another calls. A call runs
// under the slot's lock, so replacing or clearing the slot waits for a call
// in progress on another thread, and a cleared slot is never called again.
// The lock is re-entrant: a handler may replace its own slot (the running
// call keeps its own copy alive until it returns).
//
// A handler must not wait for a thread that is setting the same slot.
//
// A slot may carry the tag of the object that set it, so that the object can
// clear what is still its own without touching a handler another object set
// since.
template <class Signature>
class CYnSdkSlot;

template <class... Args>
class CYnSdkSlot<void(Args...)>
{
public:
    typedef std::function<void(Args...)> Function;

    CYnSdkSlot() = default;
    CYnSdkSlot(const CYnSdkSlot&) = delete;
    CYnSdkSlot& operator=(const CYnSdkSlot&) = delete;

    CYnSdkSlot& operator=(Function f)
    {
        set(std::move(f));
        return *this;
    }
    void set(Function f, const void* tag = nullptr)
    {
        Function old;
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            old.swap(m_function);
            m_function = std::move(f);
            m_tag = tag;
        }
    }
    void clear() { set(Function()); }
    // Clears the slot only when `tag` set it; true when it did.
    bool clearIf(const void* tag)
    {
        Function old;
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            if (!tag || m_tag != tag) return false;
            old.swap(m_function);
            m_tag = nullptr;
        }
        return true;
    }
    bool isSet() const
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        return static_cast<bool>(m_function);
    }
    explicit operator bool() const { return isSet(); }
    // The tag of the object that set the slot (null for none).
    const void* tag() const
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        return m_function ? m_tag : nullptr;
    }
    // false when the slot is empty.
    template <class... CallArgs>
    bool call(CallArgs&&... args)
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (!m_function) return false;
        Function running = m_function;
        running(std::forward<CallArgs>(args)...);
        return true;
    }
    // Takes the handler out (it is called at most once that way).
    Function take()
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        Function f;
        f.swap(m_function);
        return f;
    }

private:
    mutable std::recursive_mutex m_lock;
    Function m_function;
    const void* m_tag = nullptr;
};
