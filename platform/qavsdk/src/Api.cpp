// The library's exports. A build with QAV_NO_CREATE_CONTEXT lacks
// AVAPI_CreateContext (the tests' library without a context).
#include "Context.h"
#include "Script.h"

// Gives programs that load the library its entry points by name: contexts are created with new and
// free themselves through Destroy, while the test control is the Script object that the other
// exports record their calls in and that decides whether creating a context fails.
#define QAV_EXPORT extern "C" __attribute__((visibility("default")))

QAV_EXPORT const char* AVAPI_GetVersion()
{
    return "1.0.0 (simulated media)";
}

#ifndef QAV_NO_CREATE_CONTEXT
QAV_EXPORT tencent::av::AVContext* AVAPI_CreateContext()
{
    qav::Script::get().record("CreateContext");
    if (qav::Script::get().createFails()) return nullptr;
    return new qav::Context();
}
#endif

QAV_EXPORT void AVAPI_EnableCrashReport(bool enable, bool upload)
{
    qav::Script::get().record(std::string("EnableCrashReport ") + (enable ? "1" : "0") + " " +
                              (upload ? "1" : "0"));
}

QAV_EXPORT tencent::av::AVTestControl* AVAPI_TestControl()
{
    return &qav::Script::get();
}
