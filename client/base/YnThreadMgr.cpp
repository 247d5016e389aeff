#include "YnThreadMgr.h"

const CYnThreadMgr::NameRow CYnThreadMgr::kNames[4] = {
    {eMainThread, "mainThread"},
    {eDelayTask, "delayTask"},
    {eDiskTask, "diskTask"},
    {eNetTask, "netTask"},
};

CYnThreadMgr::CYnThreadMgr() : CYnNotify() {}

CYnThreadMgr::~CYnThreadMgr()
{
    stop();
    mycpp::myAutoLock guard(m_lock);
    m_workers.clear();
}

void CYnThreadMgr::start()
{
    mycpp::myAutoLock guard(m_lock);
    if (!m_workers.empty()) return;
    for (int id = eDelayTask; id <= eNetTask; ++id) {
        auto worker = std::make_shared<Worker>();
        worker->setCallback(
            [](Job* job, void*) {
                if (job && *job) (*job)();
            },
            this);
        worker->setThreadName(kNames[id].name);
        worker->start();
        m_workers[id] = worker;
    }
}

void CYnThreadMgr::stop()
{
    std::map<int, std::shared_ptr<Worker>> workers;
    {
        mycpp::myAutoLock guard(m_lock);
        workers = m_workers;
    }
    // Stopped outside the map lock: a running job may post to another worker.
    for (auto& kv : workers) kv.second->stop();
}

void CYnThreadMgr::post(int id, const Job& job)
{
    std::shared_ptr<Worker> worker;
    {
        mycpp::myAutoLock guard(m_lock);
        auto it = m_workers.find(id);
        if (it != m_workers.end()) worker = it->second;
    }
    if (worker) {
        worker->push(job, false);
        return;
    }
    if (id == eMainThread) postUiCallback(job, 0);
}

void CYnThreadMgr::postMainDelayed(const Job& job)
{
    // A window timer of the UI thread instead of a timer thread: the job is
    // dropped with the manager if it goes first, and nothing outlives it.
    postUiCallback(job, 2000);
}

bool CYnThreadMgr::hasWorker(int id)
{
    mycpp::myAutoLock guard(m_lock);
    return m_workers.count(id) != 0;
}

bool CYnThreadMgr::isWorkerRunning(int id)
{
    std::shared_ptr<Worker> worker;
    {
        mycpp::myAutoLock guard(m_lock);
        auto it = m_workers.find(id);
        if (it != m_workers.end()) worker = it->second;
    }
    return worker && worker->isRunning();
}
