#pragma once
// A window, service or function that a later part of the program installs
// may be missing (a test, or a build without it). Its callers log that once
// per process and name, not once per click or call, so the log shows what
// is missing without filling up.
#include <string>

// Writes "<what> is not available" to `logFile` the first time `what` is
// reported to that log in this process. Any thread; usable during static
// teardown.
void ynLogMissingOnce(const char* logFile, const std::string& what);
