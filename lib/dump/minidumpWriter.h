#pragma once
// Writes one minidump of the running process into an open file. Runs on the
// handler thread while the crashed thread waits: it takes no lock and does
// not touch the heap (scratch memory comes straight from mmap), and it reads
// other memory only through the kernel, so an unreadable page turns into
// zeros instead of a second fault.
#include <cstdint>
#include <string>

#include "crashHandler.h"

namespace vortan_breakpad {

struct writerSetup
{
    const MDSystemInfo* systemInfo;
    const char16_t* osText;  // the CSD version string: the kernel's uname
    uint32_t osTextLength;   // in UTF-16 units
    pid_t dumpThreadId;      // the handler thread
};

bool writeMinidump(int fd, const dumpRequest& request, const writerSetup& setup);

// Fills the system-info record (processor, kernel version) and the text that
// goes with it. Called at installation.
void collectSystemInfo(MDSystemInfo* info, std::u16string* osText);

// Converts a signal context into the AMD64 context record.
void contextFromUcontext(const ucontext_t& uc, const struct _libc_fpstate* fp, MDContextAmd64* out);

}  // namespace vortan_breakpad
