#pragma once
// A small reader of the minidump records the tests look at, written from the
// file format by offsets (independent of the writer's structures).
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

namespace dumptest {

struct Range
{
    uint64_t start = 0;
    uint32_t size = 0;
    uint32_t rva = 0;
    bool contains(uint64_t a, uint64_t n) const { return a >= start && a + n <= start + size; }
};

struct Thread
{
    uint32_t id = 0;
    Range stack;
    uint32_t contextFlags = 0;
    uint64_t rsp = 0;
    uint64_t rip = 0;
};

struct Module
{
    uint64_t base = 0;
    uint32_t size = 0;
    QString name;
};

class MinidumpReader
{
public:
    explicit MinidumpReader(const QByteArray& data);

    bool valid() const { return m_valid; }
    QString error() const { return m_error; }
    bool hasStream(uint32_t type) const { return m_streams.count(type) != 0; }
    size_t streamCount() const { return m_streams.size(); }

    std::vector<Thread> threads;
    std::vector<Module> modules;
    std::vector<Range> memory;
    uint32_t exceptionThread = 0;
    uint32_t exceptionCode = 0;
    uint64_t exceptionAddress = 0;
    uint64_t exceptionRip = 0;
    uint16_t architecture = 0;
    uint32_t platform = 0;
    uint32_t infoValidity = 0;
    uint32_t infoDumpThread = 0;
    uint32_t infoRequestingThread = 0;
    bool hasAssertion = false;
    uint32_t assertionType = 0;

    // The bytes of a memory range as stored in the file.
    QByteArray bytes(const Range& range) const { return m_data.mid(range.rva, range.size); }
    // The memory-list range that holds [address, address+size), or null.
    const Range* memoryHolding(uint64_t address, uint64_t size) const;

private:
    uint16_t u16(uint32_t at) const;
    uint32_t u32(uint32_t at) const;
    uint64_t u64(uint32_t at) const;
    bool inside(uint32_t at, uint32_t size) const { return uint64_t(at) + size <= uint64_t(m_data.size()); }
    QString string(uint32_t rva) const;
    bool fail(const QString& why)
    {
        m_error = why;
        m_valid = false;
        return false;
    }
    bool parse();

    QByteArray m_data;
    bool m_valid = false;
    QString m_error;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> m_streams;  // type -> size, rva
};

}  // namespace dumptest
