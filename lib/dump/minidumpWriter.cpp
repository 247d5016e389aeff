/*
 * Writes a minidump of the running process to an open descriptor. writeMinidump takes its working
 * memory from a scratchArena and its file positions from a dumpFile, and these two carry the state
 * shared by all steps. It first reserves room for the header and directory, then snapshots the
 * memory map, writes the streams one after another, and fills in directory and header at the end.
 * The thread step must precede the exception and memory steps, which reuse its context offset and
 * stack ranges. collectSystemInfo builds strings on the heap, so it has to run before a crash; its
 * results reach the writer through the setup argument.
 */
#include "minidumpWriter.h"

#include <cpuid.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

namespace vortan_breakpad {

namespace {

// The x86-64 System V ABI lets a leaf function keep live data in the 128 bytes below the stack
// pointer, so a stack copy has to begin that far down.
constexpr uint64_t kRedZone = 128;
// How far below its stack an overflowed thread's stack pointer may lie (the
// kernel keeps a 1 MB gap below the main stack).
constexpr uint64_t kOverflowReach = 1024 * 1024 + 64 * 1024;
// These limits cap the bytes copied per stack. The copy starts near the stack pointer and runs
// upwards, so a deep stack loses its oldest frames first.
constexpr uint64_t kCrashedStackLimit = 512 * 1024;
constexpr uint64_t kOtherStackLimit = 64 * 1024;
constexpr uint64_t kInstructionSpan = 128;
// The arena has to hold the maps text with its table, the thread lists and 512 bytes for each
// thread whose /proc entry is read. Pages that are not touched cost no memory.
constexpr size_t kArenaSize = 32 * 1024 * 1024;
constexpr size_t kMapsLimit = 8 * 1024 * 1024;

// Bump allocator over one anonymous mapping: the heap may be what crashed.
class scratchArena
{
public:
    explicit scratchArena(size_t size)
    {
        void* p =
            mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        // After a failed mapping `m_base` stays null, which makes valid() false and every alloc()
        // return null.
        if (p != MAP_FAILED) {
            m_base = static_cast<char*>(p);
            m_size = size;
        }
    }
    ~scratchArena()
    {
        if (m_base) munmap(m_base, m_size);
    }
    scratchArena(const scratchArena&) = delete;
    scratchArena& operator=(const scratchArena&) = delete;

    bool valid() const { return m_base != nullptr; }
    // Hands out the next 16-byte aligned block, so a request for 17 bytes uses 32. Nothing is
    // given back before the arena dies, and no destructors run, so only plain data belongs here.
    // Returns null when the rest is too small.
    void* alloc(size_t n)
    {
        n = (n + 15) & ~size_t(15);
        if (!m_base || n > m_size - m_used) return nullptr;
        void* r = m_base + m_used;
        m_used += n;
        return r;
    }
    size_t left() const { return m_size - m_used; }

private:
    char* m_base = nullptr;
    size_t m_size = 0;
    size_t m_used = 0;
};

// As large as the biggest chunk copyMemory handles, one 4096-byte page, so a single write can
// replace a whole unreadable page.
const char kZeros[4096] = {};

// Positions in the file are handed out in order; every block is written at
// its own offset, so a failed copy never shifts what follows.
class dumpFile
{
public:
    explicit dumpFile(int fd) : m_fd(fd) {}

    // Claims the next position, rounding the size up to 8 bytes: the header takes 0 to 31, a
    // directory of six entries takes 72 bytes from 32, and the next block starts at 104. The end
    // is counted in 64 bits so that growth past 4 GiB is noticed; the returned offset is then cut
    // short, but `m_ok` is already false for good.
    uint32_t reserve(uint64_t size)
    {
        const uint64_t rva = m_end;
        m_end += (size + 7) & ~uint64_t(7);
        if (m_end > 0xffffffffull) m_ok = false;
        return static_cast<uint32_t>(rva);
    }

    // Repeats after short or interrupted writes until all bytes are out. A failure only clears
    // `m_ok` and the caller carries on, so the other blocks still get their chance to reach the
    // file.
    void write(uint32_t rva, const void* data, size_t size)
    {
        const char* p = static_cast<const char*>(data);
        off_t at = rva;
        while (size > 0) {
            const ssize_t n = pwrite(m_fd, p, size, at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                m_ok = false;
                return;
            }
            p += n;
            at += n;
            size -= static_cast<size_t>(n);
        }
    }

    // Copies process memory page by page through the kernel; a page that
    // cannot be read is stored as zeros.
    void copyMemory(uint32_t rva, uint64_t address, uint64_t size)
    {
        uint64_t done = 0;
        while (done < size) {
            // Chunks end at page boundaries because readability changes only there. For address
            // 0x1ff0 and size 0x20 the loop copies 0x10 bytes up to 0x2000 and then 0x10 more, so
            // a bad second page does not cost the first.
            const uint64_t pageEnd = ((address + done) | 4095) + 1;
            uint64_t chunk = pageEnd - (address + done);
            if (chunk > size - done) chunk = size - done;
            // The raw system call: a sanitizer's pwrite wrapper would itself
            // read (and judge) the memory we only want copied.
            const ssize_t n = syscall(SYS_pwrite64, m_fd, reinterpret_cast<const void*>(address + done),
                                      chunk, static_cast<off_t>(rva + done));
            if (n == static_cast<ssize_t>(chunk)) {
                done += chunk;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // The kernel answers an unreadable address with an error or a short count instead of a
            // signal. Zeros fill just the part that was not written, which keeps later bytes at
            // their right offsets. A disk error also lands here, and shows in `m_ok` only if this
            // zero write fails as well.
            const uint64_t written = n > 0 ? static_cast<uint64_t>(n) : 0;
            write(static_cast<uint32_t>(rva + done + written), kZeros, chunk - written);
            done += chunk;
        }
    }

    bool ok() const { return m_ok; }

private:
    int m_fd;
    uint64_t m_end = 0;
    bool m_ok = true;
};

// One line of /proc/self/maps, with `end` exclusive. `path` points into the maps text and has no
// terminator, so it must be used with `pathLength` and only while the arena lives.
struct mapping
{
    uint64_t start;
    uint64_t end;
    uint64_t offset;
    bool readable;
    const char* path;
    uint32_t pathLength;
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Stops at the first character that is not a hex digit and returns its position; with no digits
// the value is 0. The 0x prefix is optional because the maps file omits it while the per-thread
// syscall file uses it.
const char* parseHex(const char* p, const char* end, uint64_t* value)
{
    uint64_t v = 0;
    if (end - p > 1 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    int d;
    while (p < end && (d = hexDigit(*p)) >= 0) {
        v = (v << 4) | static_cast<uint64_t>(d);
        ++p;
    }
    *value = v;
    return p;
}

// Does not step over a newline, so a caller can still see where the line ends.
const char* skipSpaces(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    return p;
}

const char* skipWord(const char* p, const char* end)
{
    while (p < end && *p != ' ' && *p != '\t' && *p != '\n') ++p;
    return p;
}

// Reads a whole /proc file into the arena; returns its length or -1.
long readProcFile(const char* path, scratchArena& arena, size_t limit, char** out)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    // The full limit is taken from the arena however short the file turns out to be, since /proc
    // files do not announce their size. Longer content is cut off at the limit.
    if (limit > arena.left()) limit = arena.left();
    char* buffer = static_cast<char*>(arena.alloc(limit));
    if (!buffer) {
        close(fd);
        return -1;
    }
    size_t used = 0;
    while (used < limit) {
        const ssize_t n = read(fd, buffer + used, limit - used);
        if (n < 0 && errno == EINTR) continue;
        // End of file and a read error both end the loop, and whatever has arrived by then is
        // returned.
        if (n <= 0) break;
        used += static_cast<size_t>(n);
    }
    close(fd);
    *out = buffer;
    return static_cast<long>(used);
}

// Goes over the text twice: the first pass counts lines to size the table, with one spare entry
// for a last line without a newline, and the second fills it. The order of the file is kept, and
// the module step depends on that. Returns 0 and leaves `out` untouched if the arena is full.
uint32_t parseMaps(const char* text, long length, scratchArena& arena, mapping** out)
{
    uint32_t lines = 0;
    for (long i = 0; i < length; ++i)
        if (text[i] == '\n') ++lines;
    mapping* maps = static_cast<mapping*>(arena.alloc(sizeof(mapping) * (lines + 1)));
    if (!maps) return 0;
    uint32_t count = 0;
    const char* p = text;
    const char* end = text + length;
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
        // A line such as "7f10-7f20 r-xp 00001000 08:01 42 /lib/a.so" yields start 0x7f10, end
        // 0x7f20, readable, offset 0x1000 and the path.
        mapping m{};
        const char* q = parseHex(p, lineEnd, &m.start);
        if (q < lineEnd && *q == '-') {
            q = parseHex(q + 1, lineEnd, &m.end);
            q = skipSpaces(q, lineEnd);
            m.readable = q < lineEnd && *q == 'r';
            q = skipSpaces(skipWord(q, lineEnd), lineEnd);  // permissions
            q = parseHex(q, lineEnd, &m.offset);            // offset
            q = skipSpaces(q, lineEnd);
            q = skipSpaces(skipWord(q, lineEnd), lineEnd);  // device
            q = skipSpaces(skipWord(q, lineEnd), lineEnd);  // inode
            // The path is the whole rest of the line, because file names may contain spaces. For
            // an anonymous mapping the length is 0.
            m.path = q;
            m.pathLength = static_cast<uint32_t>(lineEnd - q);
            if (m.end > m.start) maps[count++] = m;
        }
        p = lineEnd + 1;
    }
    *out = maps;
    return count;
}

// Returns null for an address in a gap between mappings; an address equal to `end` already lies
// outside.
const mapping* findMapping(const mapping* maps, uint32_t count, uint64_t address)
{
    for (uint32_t i = 0; i < count; ++i)
        if (address >= maps[i].start && address < maps[i].end) return &maps[i];
    return nullptr;
}

// The readable range from a little below `from` up to `limit` bytes, clipped
// to the mapping that holds `anchor`.
bool regionAround(const mapping* maps, uint32_t count, uint64_t anchor, uint64_t below, uint64_t limit,
                  uint64_t* start, uint64_t* size)
{
    const mapping* m = findMapping(maps, count, anchor);
    if (!m || !m->readable) return false;
    // For a mapping 0x1000-0x3000 and 0x80 bytes below, anchor 0x2000 starts at 0x1f80, while
    // anchor 0x1050 is too close to the edge and starts at 0x1000.
    const uint64_t lo = anchor - m->start >= below ? anchor - below : m->start;
    uint64_t hi = lo + limit;
    // The second test catches an address sum that wrapped around.
    if (hi > m->end || hi < lo) hi = m->end;
    *start = lo;
    *size = hi - lo;
    return *size > 0;
}

// After a stack overflow the stack pointer lies in the guard page (or the
// gap below the main stack) just under the stack itself: the stack is the
// readable mapping that starts closest above it.
bool stackAboveOverflow(const mapping* maps, uint32_t count, uint64_t sp, uint64_t limit, uint64_t* start,
                        uint64_t* size)
{
    const mapping* best = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        const mapping& m = maps[i];
        // Unreadable mappings are passed over, so the guard page itself is not mistaken for the
        // stack. The reach of 1 MiB plus 64 KiB keeps a wild stack pointer from picking some
        // distant mapping.
        if (m.start > sp && m.start - sp <= kOverflowReach && m.readable && (!best || m.start < best->start))
            best = &m;
    }
    // The copy begins at the lowest address of the stack. Since stacks grow downwards, that is
    // where the deepest frames lie.
    if (!best) return false;
    *start = best->start;
    *size = best->end - best->start < limit ? best->end - best->start : limit;
    return *size > 0;
}

// Collects the digits backwards and then reverses them; the do loop makes 0 come out as "0".
// Returns the new end and adds no terminator, as does appendText, so the caller has to close the
// string.
char* appendNumber(char* p, unsigned long value)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    while (n) *p++ = digits[--n];
    return p;
}

char* appendText(char* p, const char* text)
{
    while (*text) *p++ = *text++;
    return p;
}

// The user stack pointer and instruction pointer of a thread blocked in the
// kernel, from /proc/self/task/<tid>/syscall ("running" gives nothing).
bool blockedThreadRegisters(pid_t tid, scratchArena& arena, uint64_t* sp, uint64_t* pc)
{
    char path[64];
    char* p = appendText(path, "/proc/self/task/");
    p = appendNumber(p, static_cast<unsigned long>(tid));
    p = appendText(p, "/syscall");
    *p = 0;
    char* text = nullptr;
    const long length = readProcFile(path, arena, 512, &text);
    // "running" is the only expected text that starts with a letter; the others start with a
    // number.
    if (length <= 0 || text[0] == 'r') return false;
    const char* end = text + length;
    const char* words[16];
    int n = 0;
    const char* q = text;
    while (q < end && n < 16) {
        q = skipSpaces(q, end);
        if (q >= end || *q == '\n') break;
        words[n++] = q;
        q = skipWord(q, end);
    }
    if (n < 3) return false;
    // Stack pointer and instruction pointer are the last two words whether or not the thread is
    // inside a system call. In a call the line has nine words (number, six arguments, sp, pc);
    // blocked elsewhere it has three (-1, sp, pc). Counting from the end serves both.
    parseHex(words[n - 2], end, sp);
    parseHex(words[n - 1], end, pc);
    return *sp != 0;
}

// Mirrors the record getdents64 returns. The name runs on past the declared single character up to
// its terminator, so records must be stepped by `reclen`, not by sizeof.
struct linuxDirent64
{
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

// Reads the directory by raw system call, because opendir would allocate from the heap. On failure
// the count is 0, and `out` is left unset when the directory cannot be opened.
uint32_t listThreads(scratchArena& arena, pid_t** out)
{
    const int fd = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    const size_t bufferSize = 64 * 1024;
    char* buffer = static_cast<char*>(arena.alloc(bufferSize));
    const uint32_t capacity = 16384;
    pid_t* tids = static_cast<pid_t*>(arena.alloc(sizeof(pid_t) * capacity));
    uint32_t count = 0;
    if (buffer && tids) {
        for (;;) {
            const long n = syscall(SYS_getdents64, fd, buffer, bufferSize);
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                const linuxDirent64* d = reinterpret_cast<const linuxDirent64*>(buffer + at);
                // Advancing before the filter keeps `continue` from looping on the same entry. The
                // filter drops "." and "..", and entries beyond the capacity.
                at += d->reclen;
                if (d->name[0] < '0' || d->name[0] > '9' || count >= capacity) continue;
                long tid = 0;
                for (const char* c = d->name; *c >= '0' && *c <= '9'; ++c) tid = tid * 10 + (*c - '0');
                tids[count++] = static_cast<pid_t>(tid);
            }
        }
    }
    close(fd);
    *out = tids;
    return count;
}

// UTF-8 to UTF-16, invalid bytes become U+FFFD.
uint32_t utf8ToUtf16(const char* in, uint32_t length, char16_t* out)
{
    // Writes at most one unit per input byte (four bytes give two units), so an output of `length`
    // units suffices. No terminator is added.
    uint32_t n = 0;
    uint32_t i = 0;
    while (i < length) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        uint32_t cp = 0xFFFD;
        uint32_t extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        }
        ++i;
        for (uint32_t k = 0; k < extra; ++k) {
            // The offending byte is not consumed, so it is decoded afresh: the bytes E2 41 give
            // U+FFFD and then "A".
            if (i >= length || (static_cast<unsigned char>(in[i]) & 0xC0) != 0x80) {
                cp = 0xFFFD;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(in[i]) & 0x3F);
            ++i;
        }
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // Split into a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
            cp -= 0x10000;
            out[n++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            out[n++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out[n++] = static_cast<char16_t>(cp > 0x10FFFF ? 0xFFFD : cp);
        }
    }
    return n;
}

// A MINIDUMP_STRING: byte length without the terminator, then UTF-16.
uint32_t writeString(dumpFile& file, const char16_t* text, uint32_t length)
{
    // Three characters make a byte length of 6 and a record of 4 + 6 + 2 = 12 bytes. The returned
    // offset is that of the length field, which is what the records refer to.
    const uint32_t bytes = length * 2;
    const uint32_t rva = file.reserve(4 + bytes + 2);
    file.write(rva, &bytes, 4);
    if (bytes) file.write(rva + 4, text, bytes);
    const char16_t zero = 0;
    file.write(rva + 4 + bytes, &zero, 2);
    return rva;
}

// Kept out of line: getcontext returns twice, which would pin the caller's
// locals.
__attribute__((noinline)) void captureOwnContext(ucontext_t* own, MDContextAmd64* context)
{
    getcontext(own);
    // No floating-point state is passed, so that group stays unflagged for this thread.
    contextFromUcontext(*own, nullptr, context);
}

// `crashed` is only a working note; the file receives just the `thread` part.
struct threadEntry
{
    MDThread thread;
    bool crashed;
};

}  // namespace

// Translates the kernel's register array into the dump's layout. `fp` comes separately because a
// ucontext_t merely points to its floating-point state, and a copied context would still point to
// the old place. Registers that are not set here, such as ds, es, ss and the debug registers, stay
// zero.
void contextFromUcontext(const ucontext_t& uc, const struct _libc_fpstate* fp, MDContextAmd64* out)
{
    std::memset(out, 0, sizeof(*out));
    const greg_t* g = uc.uc_mcontext.gregs;
    out->contextFlags = kContextControl | kContextInteger | kContextSegments;
    out->rax = static_cast<uint64_t>(g[REG_RAX]);
    out->rcx = static_cast<uint64_t>(g[REG_RCX]);
    out->rdx = static_cast<uint64_t>(g[REG_RDX]);
    out->rbx = static_cast<uint64_t>(g[REG_RBX]);
    out->rsp = static_cast<uint64_t>(g[REG_RSP]);
    out->rbp = static_cast<uint64_t>(g[REG_RBP]);
    out->rsi = static_cast<uint64_t>(g[REG_RSI]);
    out->rdi = static_cast<uint64_t>(g[REG_RDI]);
    out->r8 = static_cast<uint64_t>(g[REG_R8]);
    out->r9 = static_cast<uint64_t>(g[REG_R9]);
    out->r10 = static_cast<uint64_t>(g[REG_R10]);
    out->r11 = static_cast<uint64_t>(g[REG_R11]);
    out->r12 = static_cast<uint64_t>(g[REG_R12]);
    out->r13 = static_cast<uint64_t>(g[REG_R13]);
    out->r14 = static_cast<uint64_t>(g[REG_R14]);
    out->r15 = static_cast<uint64_t>(g[REG_R15]);
    out->rip = static_cast<uint64_t>(g[REG_RIP]);
    out->eflags = static_cast<uint32_t>(g[REG_EFL]);
    // One 64-bit slot packs the selectors 16 bits each, cs lowest, then gs, then fs.
    const uint64_t segs = static_cast<uint64_t>(g[REG_CSGSFS]);
    out->cs = static_cast<uint16_t>(segs & 0xffff);
    out->gs = static_cast<uint16_t>((segs >> 16) & 0xffff);
    out->fs = static_cast<uint16_t>((segs >> 32) & 0xffff);
    if (fp) {
        static_assert(sizeof(*fp) == 512, "fxsave area");
        std::memcpy(out->fxsave, fp, sizeof(*fp));
        out->mxcsr = fp->mxcsr;
        // Flagged only when the state was really copied, so a reader does not take the zeros for
        // register values.
        out->contextFlags |= kContextFloatingPoint;
    }
}

// Gathers the facts that do not change while the process runs. A failed query leaves its fields
// zero and, for uname, the text empty.
void collectSystemInfo(MDSystemInfo* info, std::u16string* osText)
{
    std::memset(info, 0, sizeof(*info));
    info->processorArchitecture = kCpuArchitectureAmd64;
    info->platformId = kPlatformLinux;
    unsigned a = 0, b = 0, c = 0, d = 0;
    // The vendor text is spread over ebx, edx and ecx in that order, hence d before c.
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        info->vendorId[0] = b;
        info->vendorId[1] = d;
        info->vendorId[2] = c;
    }
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        unsigned family = (a >> 8) & 0xf;
        unsigned model = (a >> 4) & 0xf;
        // The extended fields count only for certain families. The signature 0x000906EA has family
        // 6, model 0xE extended by 9 to 0x9E, and stepping 0xA, so the revision becomes 0x9E0A.
        if (family == 0xf) family += (a >> 20) & 0xff;
        if (family >= 6) model += ((a >> 16) & 0xf) << 4;
        info->processorLevel = static_cast<uint16_t>(family);
        info->processorRevision = static_cast<uint16_t>((model << 8) | (a & 0xf));
        info->versionInformation = a;
        info->featureInformation = d;
    }
    if (__get_cpuid(0x80000001, &a, &b, &c, &d)) info->amdExtendedCpuFeatures = d;
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    // The field has 8 bits, so larger counts are held at 255; a failed query counts as one
    // processor.
    info->numberOfProcessors = static_cast<uint8_t>(cpus <= 0 ? 1 : (cpus > 255 ? 255 : cpus));

    struct utsname names;
    osText->clear();
    if (uname(&names) == 0) {
        unsigned parts[3] = {0, 0, 0};
        int part = 0;
        // Reads up to three numbers and stops at the first other character: "5.15.0-91-generic"
        // gives 5, 15 and 0.
        for (const char* p = names.release; *p && part < 3; ++p) {
            if (*p >= '0' && *p <= '9')
                parts[part] = parts[part] * 10 + static_cast<unsigned>(*p - '0');
            else if (*p == '.')
                ++part;
            else
                break;
        }
        info->majorVersion = parts[0];
        info->minorVersion = parts[1];
        info->buildNumber = parts[2];
        std::string text =
            std::string(names.sysname) + " " + names.release + " " + names.version + " " + names.machine;
        std::u16string wide(text.size() * 2 + 2, u'\0');
        wide.resize(utf8ToUtf16(text.data(), static_cast<uint32_t>(text.size()), &wide[0]));
        *osText = wide;
    }
}

// Returns true only if the arena could be set up and every offset and write succeeded. Most lesser
// failures, such as an unreadable maps file, just leave streams with less in them.
bool writeMinidump(int fd, const dumpRequest& request, const writerSetup& setup)
{
    scratchArena arena(kArenaSize);
    if (!arena.valid()) return false;
    dumpFile file(fd);

    uint32_t streamCount = 6 + (request.hasAssertion ? 1 : 0);
    // Both blocks are claimed first, so the header lands at offset 0 as the format demands, but
    // they are written last, when the stream offsets are known.
    const uint32_t headerRva = file.reserve(sizeof(MDHeader));
    const uint32_t directoryRva = file.reserve(sizeof(MDDirectory) * streamCount);
    MDDirectory directory[7] = {};
    uint32_t stream = 0;

    char* mapsText = nullptr;
    long mapsLength = readProcFile("/proc/self/maps", arena, kMapsLimit, &mapsText);
    mapping* maps = nullptr;
    // All later address checks use this one snapshot. If it is empty, no stacks or modules are
    // recorded, yet the dump is still written.
    const uint32_t mapCount = mapsLength > 0 ? parseMaps(mapsText, mapsLength, arena, &maps) : 0;

    // System information.
    {
        // Works on a copy, since the offset of the system text is only known here and differs from
        // the prepared record.
        MDSystemInfo info = *setup.systemInfo;
        info.csdVersionRva = writeString(file, setup.osText, setup.osTextLength);
        const uint32_t rva = file.reserve(sizeof(info));
        file.write(rva, &info, sizeof(info));
        directory[stream++] = {kStreamSystemInfo, {sizeof(info), rva}};
    }

    // Threads: the crashed one with its full context and stack; the others
    // with what the kernel tells about a blocked thread; this thread as it is.
    pid_t* tids = nullptr;
    uint32_t threadCount = listThreads(arena, &tids);
    bool crashedListed = false;
    for (uint32_t i = 0; i < threadCount; ++i) crashedListed = crashedListed || tids[i] == request.threadId;
    if (!crashedListed && tids) {
        tids[threadCount++] = request.threadId;  // the listing failed or raced
    }
    threadEntry* threads = static_cast<threadEntry*>(arena.alloc(sizeof(threadEntry) * (threadCount + 1)));
    // One context buffer serves all threads in turn, so each turn has to clear or refill it and
    // write it out before the next.
    MDContextAmd64* context = static_cast<MDContextAmd64*>(arena.alloc(sizeof(MDContextAmd64)));
    ucontext_t* own = static_cast<ucontext_t*>(arena.alloc(sizeof(ucontext_t)));
    if (!threads || !context || !own) return false;
    uint32_t crashedContextRva = 0;
    const uint64_t crashedRip = static_cast<uint64_t>(request.context.uc_mcontext.gregs[REG_RIP]);
    for (uint32_t i = 0; i < threadCount; ++i) {
        threadEntry& entry = threads[i];
        std::memset(&entry, 0, sizeof(entry));
        entry.thread.threadId = static_cast<uint32_t>(tids[i]);
        entry.crashed = tids[i] == request.threadId;
        uint64_t sp = 0;
        uint64_t limit = kOtherStackLimit;
        if (entry.crashed) {
            contextFromUcontext(request.context, request.hasFpstate ? &request.fpstate : nullptr, context);
            sp = context->rsp;
            limit = kCrashedStackLimit;
        } else if (tids[i] == setup.dumpThreadId) {
            captureOwnContext(own, context);
            sp = context->rsp;
        } else {
            std::memset(context, 0, sizeof(*context));
            // No group is flagged until the kernel has supplied values; after that only the
            // control group is, as just rsp and rip are known.
            context->contextFlags = kContextAmd64;
            uint64_t pc = 0;
            if (blockedThreadRegisters(tids[i], arena, &sp, &pc)) {
                context->contextFlags = kContextControl;
                context->rsp = sp;
                context->rip = pc;
            }
        }
        const uint32_t contextRva = file.reserve(sizeof(MDContextAmd64));
        file.write(contextRva, context, sizeof(MDContextAmd64));
        entry.thread.context = {sizeof(MDContextAmd64), contextRva};
        if (entry.crashed) crashedContextRva = contextRva;
        uint64_t start = 0, size = 0;
        // The overflow search comes second, when the stack pointer lies in no readable mapping,
        // and only for the crashed thread. If nothing fits, the stack descriptor stays zero, and
        // the memory step skips it by its size.
        if (sp && (regionAround(maps, mapCount, sp, kRedZone, limit, &start, &size) ||
                   (entry.crashed && stackAboveOverflow(maps, mapCount, sp, limit, &start, &size)))) {
            const uint32_t rva = file.reserve(size);
            file.copyMemory(rva, start, size);
            entry.thread.stack = {start, {static_cast<uint32_t>(size), rva}};
        }
    }
    {
        // The list is a 4-byte count followed directly by the records, so three threads take 4 + 3
        // * 48 = 148 bytes.
        const uint32_t rva = file.reserve(4 + sizeof(MDThread) * threadCount);
        file.write(rva, &threadCount, 4);
        for (uint32_t i = 0; i < threadCount; ++i)
            file.write(rva + 4 + sizeof(MDThread) * i, &threads[i].thread, sizeof(MDThread));
        directory[stream++] = {kStreamThreadList,
                               {static_cast<uint32_t>(4 + sizeof(MDThread) * threadCount), rva}};
    }

    // Exception record, sharing the crashed thread's context.
    {
        MDExceptionStream exception{};
        exception.threadId = static_cast<uint32_t>(request.threadId);
        exception.exception.code = request.exceptionCode;
        exception.exception.flags = request.exceptionFlags;
        exception.exception.address = request.exceptionAddress;
        exception.context = {sizeof(MDContextAmd64), crashedContextRva};
        const uint32_t rva = file.reserve(sizeof(exception));
        file.write(rva, &exception, sizeof(exception));
        directory[stream++] = {kStreamException, {sizeof(exception), rva}};
    }

    // Modules: each file mapped from offset 0, with the mappings of the same
    // file that follow it.
    {
        uint32_t moduleCount = 0;
        MDModule* modules = static_cast<MDModule*>(arena.alloc(sizeof(MDModule) * (mapCount + 1)));
        char16_t* name = static_cast<char16_t*>(arena.alloc(2 * 8192));
        for (uint32_t i = 0; modules && name && i < mapCount; ++i) {
            const mapping& m = maps[i];
            // Skips anonymous memory and bracketed names such as [stack], and file parts whose
            // first page is not mapped here.
            if (m.pathLength == 0 || m.path[0] != '/' || m.offset != 0) continue;
            uint64_t end = m.end;
            uint32_t j = i + 1;
            // Joins the entries that follow with the same path. A library mapped at 0x1000-0x2000,
            // 0x2000-0x5000 and 0x5000-0x6000 becomes one module of size 0x5000; gaps between its
            // parts count towards the size.
            while (j < mapCount && maps[j].pathLength == m.pathLength &&
                   std::memcmp(maps[j].path, m.path, m.pathLength) == 0) {
                end = maps[j].end;
                ++j;
            }
            MDModule& module = modules[moduleCount++];
            std::memset(&module, 0, sizeof(module));
            module.base = m.start;
            module.size = end - m.start > 0xffffffffull ? 0xffffffffu : static_cast<uint32_t>(end - m.start);
            // Clipped so that the converted name always fits the 8192-unit buffer, which is reused
            // for the next module.
            const uint32_t length = m.pathLength > 4000 ? 4000 : m.pathLength;
            module.nameRva = writeString(file, name, utf8ToUtf16(m.path, length, name));
            // The loop's own increment then moves on to the first entry that was not joined.
            i = j - 1;
        }
        const uint32_t rva = file.reserve(4 + sizeof(MDModule) * moduleCount);
        file.write(rva, &moduleCount, 4);
        if (moduleCount) file.write(rva + 4, modules, sizeof(MDModule) * moduleCount);
        directory[stream++] = {kStreamModuleList,
                               {static_cast<uint32_t>(4 + sizeof(MDModule) * moduleCount), rva}};
    }

    // Memory: every captured stack, and the bytes around the faulting
    // instruction, clipped to the mapping that holds it.
    {
        MDMemoryDescriptor* ranges =
            static_cast<MDMemoryDescriptor*>(arena.alloc(sizeof(MDMemoryDescriptor) * (threadCount + 1)));
        uint32_t rangeCount = 0;
        for (uint32_t i = 0; ranges && i < threadCount; ++i)
            if (threads[i].thread.stack.memory.dataSize) ranges[rangeCount++] = threads[i].thread.stack;
        uint64_t start = 0, size = 0;
        // An instruction pointer of zero, as after a call through a null pointer, has no code to
        // copy. Otherwise up to 256 bytes are taken: 0x401810 inside a larger mapping gives
        // 0x401790 to 0x401890.
        if (ranges && crashedRip &&
            regionAround(maps, mapCount, crashedRip, kInstructionSpan, 2 * kInstructionSpan, &start, &size)) {
            const uint32_t rva = file.reserve(size);
            file.copyMemory(rva, start, size);
            ranges[rangeCount++] = {start, {static_cast<uint32_t>(size), rva}};
        }
        const uint32_t rva = file.reserve(4 + sizeof(MDMemoryDescriptor) * rangeCount);
        file.write(rva, &rangeCount, 4);
        if (rangeCount) file.write(rva + 4, ranges, sizeof(MDMemoryDescriptor) * rangeCount);
        directory[stream++] = {kStreamMemoryList,
                               {static_cast<uint32_t>(4 + sizeof(MDMemoryDescriptor) * rangeCount), rva}};
    }

    // Breakpad's info stream: which thread wrote the dump and which asked.
    {
        MDBreakpadInfo info{kBreakpadInfoValidDumpThread | kBreakpadInfoValidRequestingThread,
                            static_cast<uint32_t>(setup.dumpThreadId),
                            static_cast<uint32_t>(request.threadId)};
        const uint32_t rva = file.reserve(sizeof(info));
        file.write(rva, &info, sizeof(info));
        directory[stream++] = {kStreamBreakpadInfo, {sizeof(info), rva}};
    }

    if (request.hasAssertion) {
        const uint32_t rva = file.reserve(sizeof(MDAssertionInfo));
        file.write(rva, &request.assertion, sizeof(MDAssertionInfo));
        directory[stream++] = {kStreamAssertionInfo, {sizeof(MDAssertionInfo), rva}};
    }

    // The header states the number of entries really filled, in the order the steps ran.
    streamCount = stream;
    file.write(directoryRva, directory, sizeof(MDDirectory) * streamCount);
    MDHeader header{kMinidumpSignature,
                    kMinidumpVersion,
                    streamCount,
                    directoryRva,
                    0,
                    static_cast<uint32_t>(time(nullptr)),
                    0};
    // The signature reaches the file only after all streams and the directory have been attempted.
    file.write(headerRva, &header, sizeof(header));
    return file.ok();
}

}  // namespace vortan_breakpad
