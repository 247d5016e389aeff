#include "YnMissing.h"

#include <YnLog.h>

#include <mutex>
#include <set>
#include <utility>

void ynLogMissingOnce(const char* logFile, const std::string& what)
{
    // Never destroyed: singletons built before main may still report from
    // their destructors during static teardown.
    static std::mutex* const lock = new std::mutex;
    static std::set<std::pair<std::string, std::string>>* const seen =
        new std::set<std::pair<std::string, std::string>>;
    {
        std::lock_guard<std::mutex> guard(*lock);
        if (!seen->emplace(logFile, what).second) return;
    }
    YNLOG_WARN(logFile) << what << " is not available";
}
