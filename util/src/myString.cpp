/*
 * Formats, splits, trims and converts text between wide strings, UTF-8 and numbered code pages.
 * Most named conversions lead to WideToMBCP or MBCPToWide, which cut the text at its first NUL and
 * then use either the UTF-8 coder here or iconv. Characters that cannot be converted are replaced
 * rather than failing the call, while an unknown code page or an exception in these two gives an
 * empty string. An empty result can therefore mean empty input or failure. Numbers are written in
 * the classic locale, whatever the global one is.
 */
#include <iconv.h>
#include <mycpp/myString.h>
#include <mycpp/myUtf8.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <locale>
#include <sstream>

namespace mycpp {

namespace {

// The count includes the NUL, so the longest formatted result has 2047 characters; a longer one
// gives an empty string, not a cut one.
constexpr std::size_t kFormatChars = 2048;
constexpr wchar_t kReplacement = 0xFFFD;

std::wstring vformatW(const wchar_t* fmt, va_list args)
{
    if (!fmt) return std::wstring();
    try {
        wchar_t buffer[kFormatChars] = {};
        // vswprintf answers -1 both for an encoding error and for a result
        // that does not fit with its NUL: both give "".
        const int n = std::vswprintf(buffer, kFormatChars, fmt, args);
        if (n < 0 || static_cast<std::size_t>(n) >= kFormatChars) return std::wstring();
        return std::wstring(buffer, static_cast<std::size_t>(n));
    } catch (...) {
        return std::wstring();
    }
}

// Covers tab to carriage return and the plain space, independent of the locale; a no-break space
// is not trimmed.
bool isSpace(wchar_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20;
}

// Empty parts between separators are kept, but a separator at the end adds none: "a,,b," gives
// "a", "" and "b". Empty text gives no parts.
template <class S, class C>
std::vector<S> splitImpl(const S& text, C separator)
{
    std::vector<S> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t pos = text.find(separator, start);
        if (pos == S::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    return parts;
}

std::wstring untilNul(const std::wstring& text)
{
    const std::size_t nul = text.find(L'\0');
    return nul == std::wstring::npos ? text : text.substr(0, nul);
}

std::string untilNul(const std::string& text)
{
    const std::size_t nul = text.find('\0');
    return nul == std::string::npos ? text : text.substr(0, nul);
}

// These code pages bypass iconv and use the coder in this file, so they work whatever converters
// the system has.
bool isUtf8(unsigned codePage)
{
    return codePage == kCodePageAnsi || codePage == kCodePageUtf8 || codePage == 1 /* OEM */ ||
           codePage == 3 /* thread ANSI */;
}

std::string iconvName(unsigned codePage)
{
    switch (codePage) {
        case kCodePageGbk:
            return "GBK";
        case 20127:
            return "ASCII";
        case 28591:
            return "ISO-8859-1";
        case 1200:
            return "UTF-16LE";
        case 1201:
            return "UTF-16BE";
        default:
            // For example 1252 becomes "CP1252". A name iconv does not know shows up later, when
            // iconv_open fails and the conversion returns an empty string.
            return "CP" + std::to_string(codePage);
    }
}

// A negative wchar_t turns into a huge unsigned value, so it fails the upper limit and is replaced
// like a surrogate. The UTF-8 writers rely on this: what they get fits in four bytes.
char32_t validCodePoint(wchar_t c)
{
    const char32_t cp = static_cast<char32_t>(static_cast<std::make_unsigned<wchar_t>::type>(c));
    return (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) ? kReplacement : cp;
}

std::size_t utf8Length(char32_t cp)
{
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// Must write exactly as many bytes as utf8Length counts, since callers size their buffers with it.
// U+20AC takes the three-byte branch and gives E2 82 AC. Returns the position after the last byte
// written.
char* putUtf8(char* out, char32_t cp)
{
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

std::string encodeUtf8(const std::wstring& text)
{
    // The first pass only counts, so the second can write into a string of the exact size without
    // growing it.
    std::size_t bytes = 0;
    for (wchar_t c : text) bytes += utf8Length(validCodePoint(c));
    std::string out(bytes, '\0');
    char* at = &out[0];
    for (wchar_t c : text) at = putUtf8(at, validCodePoint(c));
    return out;
}

// Strict decoding: overlong forms, surrogates and values past U+10FFFF are
// malformed; each malformed sequence gives one U+FFFD.
std::wstring decodeUtf8(const char* text, std::size_t n)
{
    // Each byte gives at most one character: the text is written in place
    // and cut to its length at the end.
    std::wstring out(n, L'\0');
    wchar_t* at = out.data();
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            *at++ = static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        // The smallest value that needs this many bytes; anything below it is an overlong form. C0
        // 80 decodes to 0, which is under 0x80, and gives U+FFFD instead of a hidden NUL.
        char32_t min = 0;
        if ((b & 0xE0) == 0xC0) {
            len = 2;
            cp = b & 0x1F;
            min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            cp = b & 0x0F;
            min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            cp = b & 0x07;
            min = 0x10000;
        } else {
            *at++ = kReplacement;
            ++i;
            continue;
        }
        int k = 1;
        // Stops at the first byte that is not a continuation byte, so k counts only the bytes that
        // belong to this sequence. On failure those k are skipped and the next byte is read
        // afresh: E2 82 41 gives one U+FFFD and then 'A'.
        for (; k < len && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        if (k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            *at++ = kReplacement;
            i += k;
            continue;
        }
        *at++ = static_cast<wchar_t>(cp);
        i += len;
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
    return out;
}

std::wstring decodeUtf8(const std::string& text)
{
    return decodeUtf8(text.data(), text.size());
}

// Converts with iconv; bytes the source cannot hold are skipped one unit at a
// time and replaced. Returns false when iconv does not know the code page.
bool iconvConvert(const char* from, const char* to, const std::string& in, std::size_t unit,
                  const std::string& replacement, std::string* out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out->clear();
    // The iconv interface takes a non-const pointer, though it only moves the pointer and does not
    // write to the input.
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char buffer[4096];
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof(buffer);
        const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // Kept before the result is looked at, because iconv may have converted part of the input
        // before it stopped with an error.
        out->append(buffer, sizeof(buffer) - outLeft);
        if (r != static_cast<std::size_t>(-1)) continue;
        // The buffer is full, not the input bad: inPtr and inLeft have moved on, and the next pass
        // continues with an empty buffer.
        if (errno == E2BIG) continue;
        if (errno == EILSEQ || errno == EINVAL) {
            // A sequence cut off at the end of the input (EINVAL) may leave fewer bytes than one
            // unit; without the limit inLeft would wrap around.
            const std::size_t skip = std::min(unit, inLeft);
            inPtr += skip;
            inLeft -= skip;
            out->append(replacement);
            continue;
        }
        ok = false;
        break;
    }
    if (ok) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof(buffer);
        // The null input asks iconv to write whatever returns a stateful encoding to its initial
        // state; without it the output could end in a shifted state.
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        out->append(buffer, sizeof(buffer) - outLeft);
    }
    iconv_close(cd);
    return ok;
}

// The classic locale keeps digit grouping and a decimal comma out: 1234567 stays "1234567". A
// double gets the stream's default six significant digits, so 3.14159265 gives "3.14159" and
// 1234567.0 gives "1.23457e+06".
template <class C, class V>
std::basic_string<C> decimal(V value)
{
    std::basic_ostringstream<C> stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

}  // namespace

std::wstring myString::format(const wchar_t* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // vformatW catches its own exceptions, so va_end is reached on failure too.
    std::wstring result = vformatW(fmt, args);
    va_end(args);
    return result;
}

std::wstring myString::formatW(const wchar_t* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::wstring result = vformatW(fmt, args);
    va_end(args);
    return result;
}

std::string myString::formatA(const char* fmt, ...)
{
    if (!fmt) return std::string();
    char buffer[kFormatChars] = {};
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(buffer, kFormatChars, fmt, args);
    va_end(args);
    if (n < 0 || static_cast<std::size_t>(n) >= kFormatChars) return std::string();
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::wstring myString::tolower(const std::wstring& text)
{
    std::wstring out(text);
    for (wchar_t& c : out) {
        // Changes ASCII letters only; accented and other letters pass through as they are.
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return out;
}

std::wstring myString::trim(const std::wstring& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    // For text made only of spaces begin has reached end, and the result is empty.
    return text.substr(begin, end - begin);
}

std::vector<std::wstring> myString::split(const std::wstring& text, wchar_t separator)
{
    return splitImpl(text, separator);
}

std::vector<std::string> myString::splitA(const std::string& text, char separator)
{
    return splitImpl(text, separator);
}

// Works like split with a whole word as the separator: "a--b--" cut by "--" gives "a" and "b". An
// empty word never cuts, so non-empty text comes back as one part. Neither text nor word may be an
// element of out, which is cleared before they are read.
void myString::splitByWord(const std::wstring& text, const std::wstring& word, std::vector<std::wstring>* out)
{
    if (!out) return;
    out->clear();
    if (word.empty()) {
        if (!text.empty()) out->push_back(text);
        return;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t pos = text.find(word, start);
        if (pos == std::wstring::npos) {
            out->push_back(text.substr(start));
            break;
        }
        out->push_back(text.substr(start, pos - start));
        start = pos + word.size();
    }
}

std::wstring myString::replaceAll(const std::wstring& text, const std::wstring& from, const std::wstring& to)
{
    // An empty pattern would match at the same position forever.
    if (from.empty()) return text;
    std::wstring out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (;;) {
        // Searches the source and not the result, so inserted text is not replaced again:
        // replacing "a" by "aa" in "aba" gives "aabaa" and ends.
        const std::size_t pos = text.find(from, start);
        if (pos == std::wstring::npos) {
            out.append(text, start, std::wstring::npos);
            break;
        }
        out.append(text, start, pos - start);
        out += to;
        start = pos + from.size();
    }
    return out;
}

std::string myString::WideToMBCP(const std::wstring& text, unsigned codePage)
{
    try {
        const std::wstring wide = untilNul(text);
        if (wide.empty()) return std::string();
        if (isUtf8(codePage)) return encodeUtf8(wide);
        // From the wide units themselves, so that a character the code page
        // cannot hold is skipped whole and becomes one '?'.
        const std::string units(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
        std::string out;
        // The unit is a whole wchar_t, so a skip keeps the input aligned on characters.
        if (!iconvConvert("WCHAR_T", iconvName(codePage).c_str(), units, sizeof(wchar_t), "?", &out))
            return std::string();
        return out;
    } catch (...) {
        return std::string();
    }
}

std::wstring myString::MBCPToWide(const std::string& text, unsigned codePage)
{
    try {
        const std::string bytes = untilNul(text);
        if (bytes.empty()) return std::wstring();
        if (isUtf8(codePage)) return decodeUtf8(bytes);
        std::string utf8;
        // Goes through UTF-8 so that decodeUtf8 makes the wide characters. The replacement is
        // U+FFFD already encoded in UTF-8, and bad input is skipped one byte at a time, so a bad
        // stretch can give several of them.
        if (!iconvConvert(iconvName(codePage).c_str(), "UTF-8", bytes, 1, "\xEF\xBF\xBD", &utf8))
            return std::wstring();
        return decodeUtf8(utf8);
    } catch (...) {
        return std::wstring();
    }
}

std::string myString::toStringA(const std::wstring& text, unsigned codePage)
{
    return WideToMBCP(text, codePage);
}

std::wstring myString::toString(const std::string& text)
{
    return MBCPToWide(text, kCodePageAnsi);
}

std::wstring myString::UTF8ToWide(const std::string& text)
{
    return MBCPToWide(text, kCodePageUtf8);
}

std::wstring utf8ToWide(const char* text, std::size_t size)
{
    if (!text) return std::wstring();
    // The text need not end in a NUL: the search stays within size, and a NUL found there shortens
    // the text.
    const void* nul = std::memchr(text, '\0', size);
    if (nul) size = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
    try {
        return decodeUtf8(text, size);
    } catch (...) {
        return std::wstring();
    }
}

// Gives the number of bytes writeUtf8 will write for the same arguments, without a terminating
// NUL. Both stop at the first NUL or after size characters, and text may be null only when size is
// 0.
std::size_t myString::utf8Size(const wchar_t* text, std::size_t size)
{
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < size && text[i] != L'\0'; ++i) bytes += utf8Length(validCodePoint(text[i]));
    return bytes;
}

// The caller provides at least utf8Size(text, size) bytes at out. No NUL is added, so a caller
// that needs one reserves another byte and sets it.
void myString::writeUtf8(char* out, const wchar_t* text, std::size_t size)
{
    for (std::size_t i = 0; i < size && text[i] != L'\0'; ++i) out = putUtf8(out, validCodePoint(text[i]));
}

std::string myString::WideToUTF8(const std::wstring& text)
{
    return WideToMBCP(text, kCodePageUtf8);
}

// This overload decodes UTF-8 into wide text; the one taking a wide string encodes. The argument's
// type alone picks the direction.
std::wstring myString::WideToUTF8(const std::string& utf8)
{
    return UTF8ToWide(utf8);
}

std::string myString::UTF8ToAnsi(const std::string& text)
{
    // kCodePageAnsi counts as UTF-8 here, so the result is UTF-8 again, ending before the first
    // NUL and with malformed sequences replaced by U+FFFD.
    return WideToMBCP(UTF8ToWide(text), kCodePageAnsi);
}

std::wstring myString::toString(int value)
{
    return decimal<wchar_t>(value);
}
std::wstring myString::toString(long value)
{
    return decimal<wchar_t>(value);
}
std::wstring myString::toString(long long value)
{
    return decimal<wchar_t>(value);
}
std::wstring myString::toStringW(int value)
{
    return decimal<wchar_t>(value);
}
std::wstring myString::toStringW(long value)
{
    return decimal<wchar_t>(value);
}
std::wstring myString::toStringW(long long value)
{
    return decimal<wchar_t>(value);
}
std::wstring myString::toStringW(double value)
{
    return decimal<wchar_t>(value);
}
std::string myString::toStringA(int value)
{
    return decimal<char>(value);
}
std::string myString::toStringA(long value)
{
    return decimal<char>(value);
}
std::string myString::toStringA(long long value)
{
    return decimal<char>(value);
}
std::string myString::toStringA(double value)
{
    return decimal<char>(value);
}

std::wstring myString::urlEncode(const std::wstring& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    // Calls the encoder directly, so the text is not cut at a NUL, which comes out as %00.
    const std::string utf8 = encodeUtf8(text);
    std::wstring out;
    out.reserve(utf8.size() * 3);
    for (unsigned char c : utf8) {
        // Only these characters stay as they are; each other byte becomes three characters, so
        // U+00E9 gives %C3%A9. '/', '&' and '=' are escaped too, so pass a single component and
        // not a whole URL.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += static_cast<wchar_t>(c);
        } else {
            out += L'%';
            out += static_cast<wchar_t>(kHex[c >> 4]);
            out += static_cast<wchar_t>(kHex[c & 0x0F]);
        }
    }
    return out;
}

int myString::toInt(const std::string& text, int def)
{
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // taken for a new one.
    errno = 0;
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    // def stands in for a number outside the range of int, such as "3000000000". Parsing stops at
    // the first character that does not fit, so "12abc" gives 12.
    if (errno == ERANGE || n < INT_MIN || n > INT_MAX) return def;
    return static_cast<int>(n);
}

}  // namespace mycpp
