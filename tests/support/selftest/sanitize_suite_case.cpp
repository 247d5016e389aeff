// A test program of a planned sanitizer run (SanitizeSuiteTest.cpp), built
// with AddressSanitizer in every build. Its one case plays the run that
// $SANITIZE_CASE_RUNS plans: "<with the fast unwinder> <with full stacks>",
// the run's own ASAN_OPTIONS telling which it is. A run is pass, leak (the
// case passes and leaves a block unfreed) or fail (an assertion fails, and
// the block the body had allocated is left unfreed by its return).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string plannedRun()
{
    const char* plan = std::getenv("SANITIZE_CASE_RUNS");
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string runs = plan ? plan : "pass pass";
    // The last setting counts, as for the sanitizer itself.
    const std::string all = options ? options : "";
    const std::string key = "fast_unwind_on_malloc=";
    const size_t at = all.rfind(key);
    const bool fullStacks = at != std::string::npos && all.compare(at + key.size(), 1, "0") == 0;
    const size_t space = runs.find(' ');
    return fullStacks ? runs.substr(space == std::string::npos ? runs.size() : space + 1)
                      : runs.substr(0, space);
}

// Out of the optimizer's sight: the block is really allocated and kept.
char* volatile g_lastBlock = nullptr;

}  // namespace

TEST(PlannedCase, AllocatesThenChecks)
{
    const std::string run = plannedRun();
    char* block = new char[128];
    std::memset(block, 1, 128);
    g_lastBlock = block;
    g_lastBlock = nullptr;
    ASSERT_NE(run, "fail") << "the planned assertion";
    if (run != "leak") delete[] block;
}
