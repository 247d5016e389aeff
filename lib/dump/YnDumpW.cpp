#include "YnDumpW.h"

#include "crashHandler.h"

extern "C" {

YNDUMPW_API bool CreateExceptionDumpForFtp(const wchar_t* server)
{
    return vortan_breakpad::crashHandler::install(true, server ? server : L"");
}

YNDUMPW_API bool CreateExceptionDumpForLocal()
{
    return vortan_breakpad::crashHandler::install(false, L"");
}

// Takes the C++ runtime's pure-virtual hook for every program that links
// this library (it is found before the runtime's own), so that such a call
// writes a dump with the assertion stream instead of a bare terminate.
YNDUMPW_API void __cxa_pure_virtual()
{
    vortan_breakpad::crashHandler::onPureVirtualCall();
    __builtin_unreachable();
}
}
