#pragma once
#include <mycpp/myLock.h>
#include <mycpp/myThread.h>

#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace mycpp {

// A double-ended queue of items under its own re-entrant lock. The lock is
// held only while the container is touched.
template <class T, class Container = std::deque<T>>
class myDeque
{
public:
    typedef T value_type;
    typedef Container container_type;

    myDeque() = default;
    virtual ~myDeque() = default;
    myDeque(const myDeque&) = delete;
    myDeque& operator=(const myDeque&) = delete;

    // Adds each item in vector order, each at the front (so the front ends up
    // holding them reversed) or at the back.
    virtual void push(const std::vector<T>& items, bool front = false)
    {
        myAutoLock guard(m_lock);
        for (const T& item : items) {
            if (front)
                m_container.push_front(item);
            else
                m_container.push_back(item);
        }
    }
    virtual void push(const T& item, bool front = false)
    {
        myAutoLock guard(m_lock);
        if (front)
            m_container.push_front(item);
        else
            m_container.push_back(item);
    }
    // The list form under its other name.
    void pushList(const std::vector<T>& items, bool front = false) { push(items, front); }

    // Takes everything out under the lock, then hands it to onClear outside
    // the lock and destroys it.
    void clear()
    {
        Container removed;
        {
            myAutoLock guard(m_lock);
            std::swap(removed, m_container);
        }
        onClear(removed);
    }

    std::size_t size() const
    {
        myAutoLock guard(m_lock);
        return m_container.size();
    }
    bool empty() const
    {
        myAutoLock guard(m_lock);
        return m_container.empty();
    }

protected:
    // Called with the items a clear removed; they are dropped afterwards.
    virtual void onClear(Container& removed) { (void)removed; }

    // Owners that drain the queue themselves swap m_container out under m_lock.
    mutable myLock m_lock;
    Container m_container;
};

// A queue with its own worker thread: each pass swaps the whole queue out
// under the lock and hands the items, front to back, to the item callback
// when one is set, otherwise to onData. Items pushed meanwhile wait for the
// next pass; items pushed while stopped wait for the next start. A push wakes
// the worker, which otherwise sleeps without waking up.
template <class T>
class myDequeThread : public myDeque<T>, public myThread
{
public:
    typedef std::deque<T> Container;
    typedef std::function<void(T* item, void* user)> Callback;

    myDequeThread() = default;
    ~myDequeThread() override { myThread::stop(); }

    void setCallback(const Callback& callback, void* user)
    {
        myAutoLock guard(this->m_lock);
        m_callback = callback;
        m_user = user;
    }

    // Drops the pending items (through onClear, never onData), then stops
    // the thread; the drop happens even when the worker was stopped.
    void stop() override
    {
        this->clear();
        myThread::stop();
    }

    void push(const std::vector<T>& items, bool front = false) override
    {
        myDeque<T>::push(items, front);
        this->wake();
    }
    void push(const T& item, bool front = false) override
    {
        myDeque<T>::push(item, front);
        this->wake();
    }

    // Read under the lock: producers push from other threads meanwhile.
    bool hasWork() override { return !this->empty(); }

    void doWork() override
    {
        Container taken;
        Callback callback;
        void* user = nullptr;
        {
            myAutoLock guard(this->m_lock);
            std::swap(taken, this->m_container);
            callback = m_callback;
            user = m_user;
        }
        // One failing item must not cost the rest of the batch nor the worker.
        for (T& item : taken) {
            try {
                if (callback)
                    callback(&item, user);
                else
                    onData(item);
            } catch (const std::exception& e) {
                std::printf("Interrupt exception was thrown. %s\n", e.what());
                std::fflush(stdout);
            } catch (...) {
                std::printf("Interrupt exception was thrown.\n");
                std::fflush(stdout);
            }
        }
    }

protected:
    // Every item arrives through push, which wakes the worker.
    int idleWaitMs() const override { return -1; }

    // One item, when no callback is set.
    virtual void onData(T& item) { (void)item; }

private:
    Callback m_callback;
    void* m_user = nullptr;
};

}  // namespace mycpp
