/*
 * Converts between epoch seconds, local calendar fields and text. Both constructors set m_time
 * only after the input has converted to a time above 0, and the formatting methods give an empty
 * string while m_time is 0 or less, so m_time decides whether m_tm is used. The wide fixed formats
 * go through toString(format); toStringA formats narrow text itself.
 */
#include <mycpp/datetime.h>

#include <cstdio>
#include <cwchar>

namespace mycpp {

namespace {

bool toLocal(long long seconds, std::tm* out)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    return ::localtime_r(&t, out) != nullptr;
}

// The scan format is ours to trust only when it asks for nothing but up to
// six ints; anything else would write through the wrong pointers.
bool scanFormatIsSafe(const std::wstring& format)
{
    int fields = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%') continue;
        if (i + 1 < format.size() && format[i + 1] == L'%') {
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == L'd') {
            ++fields;
            ++i;
            continue;
        }
        // A width or a star, as in %4d or %*d, is refused too, and so is a lone % at the end.
        return false;
    }
    return fields <= 6;
}

}  // namespace

datetime::datetime(long long seconds)
{
    if (seconds > 0 && toLocal(seconds, &m_tm)) m_time = seconds;
}

datetime::datetime(const std::wstring& text, const std::wstring& format)
{
    if (!scanFormatIsSafe(format)) return;
    int v[6] = {0, 1, 1, 0, 0, 0};
    const int n = std::swscanf(text.c_str(), format.c_str(), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    // Year, month and day are required; time fields that were not read stay 0.
    if (n < 3) return;
    std::tm tm{};
    // 2024-03-05 read with %d-%d-%d becomes 124, 2 and 5.
    tm.tm_year = v[0] - 1900;
    tm.tm_mon = v[1] - 1;
    tm.tm_mday = v[2];
    tm.tm_hour = v[3];
    tm.tm_min = v[4];
    tm.tm_sec = v[5];
    // -1 lets mktime work out whether summer time applies on that date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) || t <= 0) return;
    m_time = static_cast<long long>(t);
    // mktime has normalised tm by now, so 31 April is kept as 1 May.
    m_tm = tm;
}

std::wstring datetime::toString(const std::wstring& format) const
{
    if (m_time <= 0) return std::wstring();
    try {
        wchar_t buffer[80] = {};
        // wcsftime returns 0 when text and terminator exceed 80 characters, which gives an empty
        // result.
        const std::size_t n = std::wcsftime(buffer, 80, format.c_str(), &m_tm);
        return std::wstring(buffer, n);
    } catch (...) {
        return std::wstring();
    }
}

std::wstring datetime::toYmdString() const
{
    return toString(L"%Y-%m-%d");
}

std::string datetime::toStringA() const
{
    if (m_time <= 0) return std::string();
    char buffer[40] = {};
    const std::size_t n = std::strftime(buffer, 40, "%Y-%m-%d %H:%M:%S", &m_tm);
    return std::string(buffer, n);
}

std::wstring datetime::toString() const
{
    return toString(L"%Y-%m-%d %H:%M:%S");
}

std::wstring datetime::toString2() const
{
    return toString(L"%Y%m%d%H%M%S");
}

bool datetime::isSameDay(long long a, long long b)
{
    std::tm ta{};
    std::tm tb{};
    if (!toLocal(a, &ta) || !toLocal(b, &tb)) return false;
    return ta.tm_year == tb.tm_year && ta.tm_mon == tb.tm_mon && ta.tm_mday == tb.tm_mday;
}

}  // namespace mycpp
