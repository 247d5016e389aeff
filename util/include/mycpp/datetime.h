#pragma once
#include <cstdint>
#include <ctime>
#include <string>

namespace mycpp {

// A local broken-down time and the time value (seconds since 1970 UTC) it
// came from. A value of 0 or less is "no time": every formatter gives "".
class datetime
{
public:
    explicit datetime(long long seconds = 0);
    // Parses text with a scan format of up to six %d fields in the order
    // year, month, day, hour, minute, second ("%d-%d-%d %d:%d:%d"). A text
    // that does not give at least year, month and day, or a format with other
    // conversions, gives no time.
    datetime(const std::wstring& text, const std::wstring& format);

    long long getTimestamp() const { return m_time; }
    const std::tm& getTm() const { return m_tm; }

    // wcsftime with the format into 80 wide characters.
    std::wstring toString(const std::wstring& format) const;
    // "%Y-%m-%d"
    std::wstring toYmdString() const;
    // "%Y-%m-%d %H:%M:%S", narrow.
    std::string toStringA() const;
    // "%Y-%m-%d %H:%M:%S", wide (shown to people).
    std::wstring toString() const;
    // "%Y%m%d%H%M%S" (safe inside a file name).
    std::wstring toString2() const;

    // Both values fall on the same local calendar day.
    static bool isSameDay(long long a, long long b);

private:
    long long m_time = 0;
    std::tm m_tm{};
};

}  // namespace mycpp
