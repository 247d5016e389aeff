#pragma once
// Shared pieces of the SDK bridge's tests: the log as a test reads it, the
// stand-ins' test controls, and a recorder of handler calls.
#include <YnLogW.h>
#include <imcore/tim_test.h>

#include <QDir>
#include <QDirIterator>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "../../platform/qavsdk/AvSdkKit.h"
#include "TestEnv.h"

namespace sdkkit {

// The process's log, written into a folder of the test's own. mark() notes
// where a test starts; since() is what was logged after.
class LogTap
{
public:
    static LogTap& get()
    {
        static LogTap tap;
        return tap;
    }

    void mark() { m_mark = all().size(); }
    QString since() { return all().mid(m_mark); }
    // Waits (bounded) until the text was logged after the mark.
    bool waitFor(const QString& text, int ms = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!since().contains(text)) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // Waits (bounded) until the text was logged n times after the mark.
    bool waitCount(const QString& text, int n, int ms = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (since().count(text) < n) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    QString folder() const { return m_dir.path(); }

private:
    LogTap()
    {
        ILogLibrary* log = GetLogLibrary();
        log->setConsoleOutput(false);
        log->setTimeDir(false);
        log->setPath(m_dir.path().toStdWString().c_str(), L"sdktest", nullptr);
        log->setOn(true);
    }
    QString all()
    {
        QString text;
        QDirIterator it(m_dir.path(), QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext()) files << it.next();
        files.sort();
        for (const auto& f : files) text += QString::fromUtf8(lctest::readFile(f));
        return text;
    }

    QTemporaryDir m_dir;
    int m_mark = 0;
};

// Calls of a handler: results and the threads they came on.
class Calls : public avkit::Waitable
{
public:
    std::function<void(int)> handler()
    {
        return [this](int r) { add(r); };
    }
    void add(int r)
    {
        update([&] {
            results.push_back(r);
            threads.push_back(avkit::thisThread());
        });
    }
    size_t count()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return results.size();
    }
    bool wait(size_t n = 1, int ms = 20000)
    {
        return waitFor([&] { return results.size() >= n; }, ms);
    }
    std::vector<int> all()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return results;
    }

    std::vector<int> results;
    std::vector<uint64_t> threads;
};

inline bool calledWith(const std::vector<std::string>& calls, const std::string& prefix)
{
    for (const auto& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

}  // namespace sdkkit
