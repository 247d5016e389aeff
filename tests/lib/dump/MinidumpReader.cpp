/*
 * Parses a minidump held in memory into plain fields that tests can compare. The constructor runs
 * the whole parse: it checks the header, indexes the stream directory by type, then decodes the
 * streams it knows, each only if present. Reads go through bounds-checked helpers that yield 0
 * outside the data, so a zero field can mean absent as well as stored.
 */
#include "MinidumpReader.h"

#include <cstring>

namespace dumptest {

MinidumpReader::MinidumpReader(const QByteArray& data) : m_data(data)
{
    m_valid = parse();
}

uint16_t MinidumpReader::u16(uint32_t at) const
{
    uint16_t v = 0;
    if (inside(at, 2)) std::memcpy(&v, m_data.constData() + at, 2);
    return v;
}

uint32_t MinidumpReader::u32(uint32_t at) const
{
    uint32_t v = 0;
    if (inside(at, 4)) std::memcpy(&v, m_data.constData() + at, 4);
    return v;
}

uint64_t MinidumpReader::u64(uint32_t at) const
{
    uint64_t v = 0;
    if (inside(at, 8)) std::memcpy(&v, m_data.constData() + at, 8);
    return v;
}

// The text is preceded by its length in bytes, not characters: a two-letter name stores 4, which
// makes 2 UTF-16 units.
QString MinidumpReader::string(uint32_t rva) const
{
    const uint32_t bytes = u32(rva);
    if (!inside(rva + 4, bytes)) return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(m_data.constData() + rva + 4), bytes / 2);
}

// Returns the first match in file order; the pointer refers into the memory vector, so it lasts
// only while that vector is unchanged.
const Range* MinidumpReader::memoryHolding(uint64_t address, uint64_t size) const
{
    for (const Range& r : memory)
        if (r.contains(address, size)) return &r;
    return nullptr;
}

// Stops at the first failure but keeps the fields filled so far, so check valid() before using
// them.
bool MinidumpReader::parse()
{
    if (!inside(0, 32)) return fail("shorter than a header");
    if (u32(0) != 0x504d444d) return fail("bad signature");
    // Only the low 16 bits hold the format version; the upper half may vary.
    if ((u32(4) & 0xffff) != 0xa793) return fail("bad version");
    const uint32_t count = u32(8);
    const uint32_t dir = u32(12);
    if (!inside(dir, count * 12)) return fail("directory outside the file");
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = dir + i * 12;
        const uint32_t type = u32(at);
        const uint32_t size = u32(at + 4);
        const uint32_t rva = u32(at + 8);
        if (!inside(rva, size)) return fail(QString("stream %1 outside the file").arg(type));
        if (m_streams.count(type)) return fail(QString("stream %1 twice").arg(type));
        m_streams[type] = {size, rva};
    }
    auto stream = [this](uint32_t type) { return m_streams.count(type) ? m_streams.at(type).second : 0u; };

    if (hasStream(7)) {
        architecture = u16(stream(7));
        platform = u32(stream(7) + 20);
    }
    if (hasStream(3)) {
        const uint32_t at = stream(3);
        const uint32_t n = u32(at);
        for (uint32_t i = 0; i < n; ++i) {
            // Records follow a 4-byte count, so with 48 bytes each the second thread starts at
            // offset 52.
            const uint32_t t = at + 4 + i * 48;
            Thread th;
            th.id = u32(t);
            th.stack.start = u64(t + 24);
            th.stack.size = u32(t + 32);
            th.stack.rva = u32(t + 36);
            const uint32_t ctxSize = u32(t + 40);
            const uint32_t ctx = u32(t + 44);
            // The register offsets below hold only for the 1232-byte x64 context, so another size
            // is rejected.
            if (ctxSize != 1232 || !inside(ctx, ctxSize) || !inside(th.stack.rva, th.stack.size))
                return fail("thread record out of bounds");
            th.contextFlags = u32(ctx + 48);
            th.rsp = u64(ctx + 152);
            th.rip = u64(ctx + 248);
            threads.push_back(th);
        }
    }
    if (hasStream(4)) {
        const uint32_t at = stream(4);
        const uint32_t n = u32(at);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t m = at + 4 + i * 108;
            modules.push_back({u64(m), u32(m + 8), string(u32(m + 20))});
        }
    }
    if (hasStream(5)) {
        const uint32_t at = stream(5);
        const uint32_t n = u32(at);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t d = at + 4 + i * 16;
            Range r{u64(d), u32(d + 8), u32(d + 12)};
            if (!inside(r.rva, r.size)) return fail("memory range outside the file");
            memory.push_back(r);
        }
    }
    if (hasStream(6)) {
        const uint32_t at = stream(6);
        exceptionThread = u32(at);
        exceptionCode = u32(at + 8);
        exceptionAddress = u64(at + 24);
        // This context is located separately from the thread list's, which lets a test compare
        // both instruction pointers.
        const uint32_t ctx = u32(at + 164);
        exceptionRip = u64(ctx + 248);
    }
    if (hasStream(0x47670001)) {
        const uint32_t at = stream(0x47670001);
        infoValidity = u32(at);
        infoDumpThread = u32(at + 4);
        infoRequestingThread = u32(at + 8);
    }
    if (hasStream(0x47670002)) {
        // The type is the last 4 bytes of the record, 772 + 4 = 776, so another size leaves
        // hasAssertion false.
        hasAssertion = m_streams.at(0x47670002).first == 776;
        assertionType = u32(stream(0x47670002) + 772);
    }
    return true;
}

}  // namespace dumptest
