/*
 * Turns a chain of << calls into one line of text and hands it to the process-wide logInstance. A
 * stream owns a fixed buffer; the overloads bring their value into text form and pass it to
 * appendText(), the one place where text enters the buffer and where a stream is declared full.
 * When the stream dies, its destructor looks up the instance and posts the text with its level,
 * line and file name. The two exported functions at the top reach that same instance.
 */
#include "YnLogW.h"

#include <mycpp/myString.h>

#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "logInstance.h"

ILogLibrary::ILogLibrary() = default;
ILogLibrary::ILogLibrary(const ILogLibrary&) = default;
ILogLibrary& ILogLibrary::operator=(const ILogLibrary&) = default;
ILogLibrary::~ILogLibrary() = default;

ILogLibrary* GetLogLibrary()
{
    return logInstance::get();
}

void DestoryLogLibrary()
{
    // get() gives null once static teardown has destroyed the instance; then there is nothing left
    // to stop.
    if (logInstance* instance = logInstance::get()) instance->shutdown();
}

namespace {

// The base name of a source path: after the last '/', else after the last
// '\', else the whole path.
const char* baseName(const char* path)
{
    // Null becomes an empty text, so m_file is never null. The result points into path, nothing is
    // copied.
    if (!path) return "";
    if (const char* slash = std::strrchr(path, '/')) return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\')) return backslash + 1;
    return path;
}

}  // namespace

ILogLibrary::logStream::logStream(int level, int line, const char* file, bool flag)
    : m_begin(m_buffer)
    , m_end(m_buffer + BUFFER_SIZE)
    , m_pos(m_buffer)
    , m_level(level)
    , m_line(line)
    , m_file(baseName(file))
    , m_flag(flag)
{
    // The text is always terminated at the write position, so the rest of
    // the buffer never needs clearing.
    m_buffer[0] = '\0';
}

ILogLibrary::logStream::~logStream()
{
    // The length is measured with strlen, not size(): a full stream has m_pos at m_end, so size()
    // says 2048 even when the text stops earlier.
    if (logInstance* instance = logInstance::get())
        instance->post(m_level, m_begin, std::strlen(m_begin), m_line, m_file, m_flag);
}

void ILogLibrary::logStream::clear()
{
    // Moving back to the start also reopens a stream that had filled up; level, line and file stay
    // as built.
    m_pos = m_begin;
    *m_pos = '\0';
}

void ILogLibrary::logStream::appendText(const char* text, std::size_t size)
{
    // m_pos at m_end marks a full stream. In an open one m_pos stays below m_end, so there is
    // always a byte for the terminator.
    if (m_pos == m_end) return;
    const std::size_t room = static_cast<std::size_t>(m_end - m_pos);
    // The extra byte is for the terminator: with 10 bytes left a text of 9 fits, while one of 10
    // closes the stream.
    if (size + 1 <= room) {
        std::memcpy(m_pos, text, size);
        m_pos += size;
        *m_pos = '\0';
        return;
    }
    // A value that does not fit is left out whole and the stream is full.
    *m_pos = '\0';
    m_end[-1] = '\0';
    m_pos = m_end;
}

template <typename T>
void ILogLibrary::logStream::appendNumber(T value)
{
    // The longest 64-bit values take 20 characters, so the result needs no error check. to_chars
    // writes no terminator; the length comes from r.ptr.
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof(text), value);
    appendText(text, static_cast<std::size_t>(r.ptr - text));
}

void ILogLibrary::logStream::appendFixed(double value)
{
    // "%.4f"
    char text[352];
    // The largest double has 309 digits before the point; with sign, point and four decimals that
    // makes 315 characters, which fit in 352.
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 4);
    if (r.ec != std::errc()) {
        append("%.4f", value);
        return;
    }
    appendText(text, static_cast<std::size_t>(r.ptr - text));
}

void ILogLibrary::logStream::append(const char* format, ...)
{
    if (m_pos == m_end) return;
    char value[64];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(value, sizeof(value), format, args);
    va_end(args);
    // vsnprintf returns the length the whole value needs, so 64 or more means it was cut. The
    // value is dropped, but unlike in appendText() the stream stays open.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof(value)) {
        *m_pos = '\0';
        return;
    }
    appendText(value, static_cast<std::size_t>(n));
}

ILogLibrary::logStream& ILogLibrary::logStream::operator<<(char value)
{
    appendText(&value, 1);
    return *this;
}

ILogLibrary::logStream& ILogLibrary::logStream::operator<<(unsigned char value)
{
    // Printed as a number: 65 gives "65", whereas the char overload would give "A".
    appendNumber(static_cast<unsigned>(value));
    return *this;
}

ILogLibrary::logStream& ILogLibrary::logStream::operator<<(short value)
{
    appendNumber(static_cast<int>(value));
    return *this;
}

ILogLibrary::logStream& ILogLibrary::logStream::operator<<(unsigned short value)
{
    appendNumber(static_cast<unsigned>(value));
    return *this;
}

ILogLibrary::logStream& ILogLibrary::logStream::operator<<(int value)
{
    appendNumber(value);
    return *this;
}

ILogLibrary::logStream& ILogLibrary::logStream::operator<<(unsigned int value)
{
    appendNumber(value);
    return *this;
}

ILogLibrary::logStream& ILogLibrary::logStream::operator<<(long value)
{
    appendNumber(static_cast<long long>(value));
    return *this;
}

ILogLibrary::logStream& ILogLibrary::logStream::operator<<(unsigned long value)
{
    appendNumber(static_cast<unsigned long long>(value));
    return *this;
}

ILogLibrary::logStream& ILogLibrary::logStream::operator<<(long long value)
{
    appendNumber(value);
    return *this;
}

ILogLibrary::logStream& ILogLibrary::logStream::operator<<(unsigned long long value)
{
    appendNumber(value);
    return *this;
}

ILogLibrary::logStream& ILogLibrary::logStream::operator<<(float value)
{
    appendFixed(static_cast<double>(value));
    return *this;
}

ILogLibrary::logStream& ILogLibrary::logStream::operator<<(double value)
{
    appendFixed(value);
    return *this;
}

ILogLibrary::logStream& ILogLibrary::logStream::operator<<(bool value)
{
    if (value)
        appendText("true", 4);
    else
        appendText("false", 5);
    return *this;
}

ILogLibrary::logStream& ILogLibrary::logStream::operator<<(const char* value)
{
    if (!value) value = "(null)";
    appendText(value, std::strlen(value));
    return *this;
}

ILogLibrary::logStream& ILogLibrary::logStream::operator<<(const wchar_t* value)
{
    // The cast selects the narrow overload, which prints "(null)".
    if (!value) return *this << static_cast<const char*>(nullptr);
    const std::string text = mycpp::myString::WideToMBCP(value, mycpp::kCodePageAnsi);
    appendText(text.data(), text.size());
    return *this;
}

ILogLibrary::logStream& ILogLibrary::logStream::operator<<(const void* value)
{
    // At least eight hex digits without a prefix: 0x1234 prints as "00001234", and a longer
    // address keeps all its digits.
    append("%08llx", static_cast<unsigned long long>(reinterpret_cast<std::intptr_t>(value)));
    return *this;
}

ILogLibrary::logStream& ILogLibrary::logStream::operator<<(const std::string& value)
{
    // Stops at the first NUL inside the string; the destructor measures with strlen and would lose
    // what follows anyway.
    appendText(value.data(), std::strlen(value.c_str()));
    return *this;
}

ILogLibrary::logStream& ILogLibrary::logStream::operator<<(const std::wstring& value)
{
    return *this << value.c_str();
}
