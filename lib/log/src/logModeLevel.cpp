#include "logModeLevel.h"

#include <mycpp/datetime.h>

#include <charconv>
#include <cstring>

namespace ynlog {

std::size_t utf8Fit(const char* text, std::size_t size, std::size_t limit)
{
    if (size <= limit) return size;
    const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if ((byte(limit) & 0xC0) != 0x80) return limit;  // the cut falls between characters
    // The byte after the cut continues a character: step back to its lead
    // byte (at most 3 bytes) when that character would be cut part-way.
    // Anything else is no valid UTF-8 and is cut where it is, never dropped.
    for (std::size_t back = 1; back <= 3 && back <= limit; ++back) {
        const unsigned char lead = byte(limit - back);
        if ((lead & 0xC0) == 0x80) continue;
        const std::size_t length = lead >= 0xF0 && lead <= 0xF7   ? 4
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xC0 && lead <= 0xDF ? 2
                                                                  : 1;
        return length > back ? limit - back : limit;
    }
    return limit;
}

std::size_t copyCut(char* out, std::size_t capacity, const char* text)
{
    if (capacity == 0) return 0;
    std::size_t n = 0;
    if (text) {
        const std::size_t size = std::strlen(text);
        n = utf8Fit(text, size, capacity - 1);
        std::memcpy(out, text, n);
    }
    out[n] = '\0';
    return n;
}

}  // namespace ynlog

namespace {

const int kLevelBits[] = {0x01, 0x02, 0x04, 0x08, 0x20, 0x40};

// Room kept free at the end of a line for its CR LF and the closing NUL.
constexpr std::size_t kLineEnd = 3;

}  // namespace

logModeLevel::logModeLevel(int filter, int format) : m_filter(filter), m_format(format)
{
    m_line[0] = '\0';
}

logModeLevel::~logModeLevel() = default;

void logModeLevel::setFilter(int mask, int format)
{
    m_filter = mask;
    m_format = format;
}

bool logModeLevel::passes(int mask, int level)
{
    if (mask == 0) return false;
    if (mask == 0x6F || level == mask) return true;
    for (int bit : kLevelBits) {
        if (level == (mask & bit)) return true;
    }
    return false;
}

const char* logModeLevel::levelName(int level)
{
    switch (level) {
        case 0x02:
            return "INFO";
        case 0x04:
            return "NOTICE";
        case 0x08:
            return "WARN";
        case 0x20:
            return "ERROR";
        case 0x40:
            return "FATAL";
        default:
            return "DEBUG";
    }
}

bool logModeLevel::put(const char* text, std::size_t size)
{
    if (m_used + size + kLineEnd > LINE_SIZE) return false;
    std::memcpy(m_line + m_used, text, size);
    m_used += size;
    return true;
}

void logModeLevel::putText(const char* text, std::size_t size, std::size_t room)
{
    if (!std::memchr(text, '\r', size) && !std::memchr(text, '\n', size)) {
        put(text, ynlog::utf8Fit(text, size, room));
        return;
    }
    // A line break inside a message would let it forge further lines (texts
    // from outside are logged): CR and LF are written as \r and \n. The
    // text is cut where its escaped form stops fitting.
    std::size_t fits = 0;
    std::size_t cost = 0;
    while (fits < size) {
        const std::size_t c = text[fits] == '\r' || text[fits] == '\n' ? 2 : 1;
        if (cost + c > room) break;
        cost += c;
        ++fits;
    }
    const std::size_t n = ynlog::utf8Fit(text, size, fits);
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            m_line[m_used++] = '\\';
            m_line[m_used++] = text[i] == '\r' ? 'r' : 'n';
        } else {
            m_line[m_used++] = text[i];
        }
    }
}

const char* logModeLevel::compose(const _logData& record, std::size_t* size)
{
    m_used = 0;
    const int format = m_format.load(std::memory_order_relaxed);
    // Each prefix part goes in whole or not at all; the prefix is short (a
    // file name is at most 255 bytes), so in practice all of it fits.
    if (format & 0x04) {
        if (record.time != m_timeCached) {
            m_timeText = mycpp::datetime(record.time).toStringA();
            m_timeCached = record.time;
        }
        put(m_timeText.data(), m_timeText.size());
    }
    if ((format & 0x01) && record.file[0] != '\0') {
        char part[_logData::FILE_SIZE + 1];
        part[0] = ' ';
        const std::size_t n = ynlog::copyCut(part + 1, sizeof(part) - 1, record.file);
        put(part, n + 1);
    }
    if ((format & 0x02) && record.line != -1) {
        char part[24];
        part[0] = '(';
        char* end = std::to_chars(part + 1, part + sizeof(part) - 1, record.line).ptr;
        *end++ = ')';
        put(part, static_cast<std::size_t>(end - part));
    }
    if (format & 0x08) {
        char part[16] = {' ', '['};
        const char* name = levelName(record.level);
        const std::size_t n = std::strlen(name);
        std::memcpy(part + 2, name, n);
        part[n + 2] = ']';
        put(part, n + 3);
    }
    const std::size_t textSize = ::strnlen(record.text, sizeof(record.text));
    if (textSize > 0 && put(" : ", 3)) {
        const std::size_t room = LINE_SIZE - kLineEnd - m_used;
        putText(record.text, textSize, room);
    }
    // The reserved room always holds the line end, so no line runs into the next.
    m_line[m_used++] = '\r';
    m_line[m_used++] = '\n';
    m_line[m_used] = '\0';
    if (size) *size = m_used;
    return m_line;
}
