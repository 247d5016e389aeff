#pragma once
// The owner of the named worker threads and the one place that turns "run
// this later on the UI thread" into a posted job.
#include <mycpp/myDeque.h>
#include <mycpp/myLock.h>
#include <mycpp/singleton.h>

#include <functional>
#include <map>
#include <memory>

#include "YnNotify.h"

class CYnThreadMgr : public CYnNotify, public mycpp::singleton<CYnThreadMgr>
{
public:
    // Worker ids; 0 stands for the UI thread and never has a worker.
    enum enName {
        eMainThread = 0,
        eDelayTask = 1,
        eDiskTask = 2,
        eNetTask = 3,
    };
    struct NameRow
    {
        int id;
        const char* name;
    };
    static const NameRow kNames[4];

    typedef std::function<void()> Job;
    typedef mycpp::myDequeThread<Job> Worker;

    ~CYnThreadMgr() override;

    // Creates and starts workers 1 to 3; nothing when they exist.
    void start();
    // Stops workers 1 to 3, dropping the jobs still queued; the workers stay.
    void stop();
    // Worker 1..3: queued on it. 0: run on the UI thread. Others (and 1..3
    // before start): dropped.
    void post(int id, const Job& job);
    // Runs the job once on the UI thread, 2000 ms after the call.
    void postMainDelayed(const Job& job);

    bool hasWorker(int id);
    bool isWorkerRunning(int id);

private:
    friend class mycpp::singleton<CYnThreadMgr>;
    CYnThreadMgr();

    mycpp::myLock m_lock;
    std::map<int, std::shared_ptr<Worker>> m_workers;
};
