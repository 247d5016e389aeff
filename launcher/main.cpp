// The launcher starts the current client version and exits at once.
#include "YnLaunchApp.h"

namespace {

// The log folder is set up before main, like every other static of ours.
struct launcherLogInit
{
    launcherLogInit() { initLauncherLog(); }
} g_logInit;

}  // namespace

int main()
{
    return runCurrentVersion() ? 0 : -1;
}
