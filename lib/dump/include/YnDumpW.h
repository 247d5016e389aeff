#pragma once
// YnDumpW: writes a minidump when the process crashes.
//
//   CreateExceptionDumpForFtp(L"service=ftp.example.org,username=...,password=...");
//
// The first call of either function installs the handler; every later call
// returns true at once and changes nothing. A crash (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGABRT, std::terminate, a pure virtual call) writes
// dumps/<GUID>_<version>.dmp beside the program; in FTP mode the report tool
// `reporter` beside the program is then started with -project, -version,
// -dump, -mode ftp and -server <the given text>. The process then dies of
// its original signal (SIGABRT for std::terminate and pure virtual calls).
//
// The server text is handed to the report tool unchanged and never logged.

#if defined(YNDUMPW_BUILD)
#define YNDUMPW_API __attribute__((visibility("default")))
#else
#define YNDUMPW_API
#endif

extern "C" {

// Installs the handler in FTP mode: after every dump attempt the report tool
// is started with `server` as its connection string.
YNDUMPW_API bool CreateExceptionDumpForFtp(const wchar_t* server);

// Installs the handler without a report tool: dumps only.
YNDUMPW_API bool CreateExceptionDumpForLocal();
}
