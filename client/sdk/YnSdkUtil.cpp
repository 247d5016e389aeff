#include "YnSdkUtil.h"

#include <YnLog.h>

namespace {
const char* const kLogFile = "sdk\\YnSdkUtil";
}

void logAvResult(int result, int line, const char* function)
{
    if (result == 0) return;
    YNLOG_WARN(kLogFile) << "error:" << result << ", line:" << line << ", function:" << function;
}

void logAvResultMsg(int result, const std::string& message, int line, const char* function)
{
    if (result == 0) return;
    YNLOG_WARN(kLogFile) << "error:" << result << ", line:" << line << ", function:" << function
                         << ",msg:" << message;
}
