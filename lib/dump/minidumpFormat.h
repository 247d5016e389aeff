/*
 * Gives the byte layout of a dump, so that a filled struct can be written to the file as it
 * stands. The header leads to a directory, and each directory entry gives one stream's type, size
 * and offset. Records point to further data through MDLocation or a bare rva, both counted from
 * the start of the file. A change to a field's width or order makes the file unreadable to
 * existing tools, so the packing and the size checks belong together with the structs.
 */
#pragma once
// The on-disk records of the minidump format (little endian, 4-byte packed
// lists), with Breakpad's stream numbers for Linux dumps. Sizes are fixed by
// the format; the static_asserts keep them honest.
#include <cstdint>

namespace vortan_breakpad {

enum : uint32_t {
    kMinidumpSignature = 0x504d444d,  // "MDMP"
    kMinidumpVersion = 0xa793,

    kStreamThreadList = 3,
    kStreamModuleList = 4,
    kStreamMemoryList = 5,
    kStreamException = 6,
    kStreamSystemInfo = 7,
    kStreamBreakpadInfo = 0x47670001,
    kStreamAssertionInfo = 0x47670002,

    kCpuArchitectureAmd64 = 9,
    kPlatformLinux = 0x8201,

    // The low bits name register groups and each value also carries the architecture bit, so
    // kContextAll comes to 0x0010000F. A bare kContextAmd64 means that no group is valid.
    kContextAmd64 = 0x00100000,
    kContextControl = kContextAmd64 | 0x1,
    kContextInteger = kContextAmd64 | 0x2,
    kContextSegments = kContextAmd64 | 0x4,
    kContextFloatingPoint = kContextAmd64 | 0x8,
    kContextAll = kContextControl | kContextInteger | kContextSegments | kContextFloatingPoint,

    kBreakpadInfoValidDumpThread = 1,
    kBreakpadInfoValidRequestingThread = 2,

    kAssertionInvalidParameter = 1,
    kAssertionPureVirtualCall = 2,

    // Exception code of a pure virtual call (STATUS_NONCONTINUABLE_EXCEPTION);
    // signals use their own number as the code, as Breakpad's Linux dumps do.
    kCodePureVirtualCall = 0xC0000025,
};

#pragma pack(push, 4)

// Both fields are 32 bits wide, so whatever is referenced has to start below 4 GiB in the file.
struct MDLocation
{
    uint32_t dataSize;
    uint32_t rva;
};

// `start` is an address in the process, while `memory` says where the copied bytes lie in the
// file.
struct MDMemoryDescriptor
{
    uint64_t start;
    MDLocation memory;
};

struct MDHeader
{
    uint32_t signature;
    uint32_t version;
    uint32_t streamCount;
    uint32_t streamDirectoryRva;
    uint32_t checksum;
    uint32_t timeDateStamp;
    uint64_t flags;
};

struct MDDirectory
{
    uint32_t streamType;
    MDLocation location;
};

struct MDThread
{
    uint32_t threadId;
    uint32_t suspendCount;
    uint32_t priorityClass;
    uint32_t priority;
    uint64_t teb;
    MDMemoryDescriptor stack;
    MDLocation context;
};

struct MDModule
{
    uint64_t base;
    uint32_t size;
    uint32_t checksum;
    uint32_t timeDateStamp;
    uint32_t nameRva;
    uint32_t versionInfo[13];
    MDLocation cvRecord;
    MDLocation miscRecord;
    uint64_t reserved0;
    uint64_t reserved1;
};

// Only the first `numberParameters` entries of `information` count; the array keeps its full size
// regardless.
struct MDException
{
    uint32_t code;
    uint32_t flags;
    uint64_t record;
    uint64_t address;
    uint32_t numberParameters;
    uint32_t unusedAlignment;
    uint64_t information[15];
};

struct MDExceptionStream
{
    uint32_t threadId;
    uint32_t alignment;
    MDException exception;
    MDLocation context;
};

struct MDSystemInfo
{
    uint16_t processorArchitecture;
    uint16_t processorLevel;
    uint16_t processorRevision;
    uint8_t numberOfProcessors;
    uint8_t productType;
    uint32_t majorVersion;
    uint32_t minorVersion;
    uint32_t buildNumber;
    uint32_t platformId;
    uint32_t csdVersionRva;
    uint16_t suiteMask;
    uint16_t reserved2;
    uint32_t vendorId[3];
    uint32_t versionInformation;
    uint32_t featureInformation;
    uint32_t amdExtendedCpuFeatures;
};

// `contextFlags` tells a reader which register groups to believe; a zero in a group that is not
// flagged means unknown, not zero.
struct MDContextAmd64
{
    uint64_t homes[6];
    uint32_t contextFlags;
    uint32_t mxcsr;
    uint16_t cs, ds, es, fs, gs, ss;
    uint32_t eflags;
    uint64_t dr0, dr1, dr2, dr3, dr6, dr7;
    uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
    uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    uint64_t rip;
    uint8_t fxsave[512];
    uint8_t vectorRegisters[26 * 16];
    uint64_t vectorControl;
    uint64_t debugControl;
    uint64_t lastBranchToRip;
    uint64_t lastBranchFromRip;
    uint64_t lastExceptionToRip;
    uint64_t lastExceptionFromRip;
};

struct MDBreakpadInfo
{
    uint32_t validity;
    uint32_t dumpThreadId;
    uint32_t requestingThreadId;
};

// The texts are stored inline at a fixed 128 units each, so the record needs no string offsets: 3
// * 256 + 8 = 776 bytes.
struct MDAssertionInfo
{
    char16_t expression[128];
    char16_t function[128];
    char16_t file[128];
    uint32_t line;
    uint32_t type;
};

#pragma pack(pop)

static_assert(sizeof(MDHeader) == 32, "header");
static_assert(sizeof(MDDirectory) == 12, "directory entry");
static_assert(sizeof(MDMemoryDescriptor) == 16, "memory descriptor");
static_assert(sizeof(MDThread) == 48, "thread");
// This check depends on the packing: `reserved0` falls at offset 92, and natural alignment would
// move it to 96 and grow the record to 112.
static_assert(sizeof(MDModule) == 108, "module");
static_assert(sizeof(MDExceptionStream) == 168, "exception stream");
static_assert(sizeof(MDSystemInfo) == 56, "system info");
static_assert(sizeof(MDContextAmd64) == 1232, "amd64 context");
static_assert(sizeof(MDBreakpadInfo) == 12, "breakpad info");
static_assert(sizeof(MDAssertionInfo) == 776, "assertion info");

}  // namespace vortan_breakpad
