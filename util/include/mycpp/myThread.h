#pragma once
#include <mycpp/noncopyable.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace boost {
class thread;
}

namespace mycpp {

// Start/stop base of every worker.
class myBoot : private noncopyable
{
public:
    virtual ~myBoot() = default;
    virtual bool start() = 0;
    virtual void stop() = 0;
    // stop, then start.
    virtual bool restart()
    {
        stop();
        return start();
    }
    // Polled by the thread loop before every pass.
    virtual bool hasWork() { return true; }
};

// A worker thread that runs doWork while hasWork answers true and otherwise
// waits idle (10 ms by default, or until wake() where idleWaitMs says so),
// until stop. An exception leaving hasWork or doWork is written
// to standard output and the loop goes on, so the worker never ends while its
// state says it runs.
class myThread : public myBoot
{
public:
    myThread();
    // Stops the thread. Owners stop their workers before their own members
    // are destroyed: the loop calls the owner's virtuals until then.
    ~myThread() override;

    // True when the worker runs (also when it already ran); false when the
    // thread could not be created, which leaves the object stopped.
    bool start() override;
    // Ends the loop (after the current pass, or at once from its idle wait),
    // waits for the thread and forgets it; nothing when already stopped.
    // Called from the worker itself it only ends the loop, without waiting.
    void stop() override;
    virtual void doWork() = 0;

    bool isRunning() const { return m_state.load() != 0; }

    // Names the object's own thread; the name is kept and given again to
    // every thread a later start creates. Names are cut at 15 bytes.
    void setThreadName(const std::string& name);
    static void setThreadName(const boost::thread* thread, const std::string& name);
    // Names the calling thread (for threads that are not boost::threads).
    static void setCurrentThreadName(const std::string& name);

    // Gives the calling thread its own alternate signal stack (64 KB behind a
    // guard page, freed when the thread ends), so that the crash handler can
    // still run after a stack overflow on it. Every thread the program
    // starts calls this first; the worker loop and the timer thread do it
    // themselves. Nothing happens when the thread already has one. True
    // when the thread has one afterwards.
    static bool installSignalStack();

protected:
    // Ends the loop's idle wait now (new work arrived). A call while the loop
    // is busy costs nothing: the loop asks hasWork once more after it marks
    // itself idle and before it waits, so work that hasWork sees by the time
    // of the call is never left waiting.
    void wake();
    // How long the loop waits idle before it asks hasWork again; below 0 it
    // waits until wake() or stop. Workers whose work always arrives through
    // wake() wait without a timeout, so an idle worker costs nothing.
    virtual int idleWaitMs() const { return 10; }

private:
    void run(unsigned generation);
    void waitIdle(unsigned generation);
    void wakeNow();

    std::atomic<int> m_state{0};            // 0 stopped, 1 running
    std::atomic<unsigned> m_generation{0};  // a loop runs only for the start that made it
    std::mutex m_control;                   // serialises start and stop
    std::unique_ptr<boost::thread> m_thread;
    std::string m_name;
    std::mutex m_wakeLock;
    std::condition_variable m_wakeUp;
    bool m_woken = false;  // under m_wakeLock
    std::atomic<bool> m_idle{false};  // the loop is about to wait or waits
};

}  // namespace mycpp
