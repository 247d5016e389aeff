#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace mycpp {

// Code pages understood by the conversions. 0 (the "ANSI code page") and
// 65001 are UTF-8 here; 936 is GBK; any other number n is handed to iconv as
// "CPn".
enum : unsigned {
    kCodePageAnsi = 0,
    kCodePageGbk = 936,
    kCodePageUtf8 = 65001,
};

// Text helpers. Wide text is std::wstring (UTF-32 here); UTF-8 at every edge.
// Conversions never throw: a failed conversion gives an empty string.
class myString
{
public:
    // printf-style formatting into a fixed buffer of 2048 characters: a
    // result of 2048 characters or more, or a formatting error, gives "".
    // In a wide format a wide string argument is %ls.
    static std::wstring format(const wchar_t* format, ...);
    static std::wstring formatW(const wchar_t* format, ...);
    static std::string formatA(const char* format, ...);

    // Letters A to Z become a to z; every other character stays.
    static std::wstring tolower(const std::wstring& text);
    // Without leading and trailing 0x09..0x0D and 0x20.
    static std::wstring trim(const std::wstring& text);

    // Parts between separators as std::getline gives them: an empty text has
    // no parts, two separators in a row give an empty part, a separator at
    // the very end gives no empty last part.
    static std::vector<std::wstring> split(const std::wstring& text, wchar_t separator);

    // Reads a number the way atoi does (leading blanks, a sign, the digits up
    // to the first other character; no digits read as 0), but a number outside
    // the int range gives def instead of atoi's undefined result.
    static int toInt(const std::string& text, int def = 0);
    static std::vector<std::string> splitA(const std::string& text, char separator);
    // Fills out with the parts around each occurrence of word (the word itself
    // is not kept), with the same rules as split.
    static void splitByWord(const std::wstring& text, const std::wstring& word,
                            std::vector<std::wstring>* out);
    // Every occurrence of from replaced by to; an empty from changes nothing.
    static std::wstring replaceAll(const std::wstring& text, const std::wstring& from,
                                   const std::wstring& to);

    // Conversions between wide text and a code page. The input counts up to
    // its first NUL. Characters the code page cannot hold become '?';
    // malformed input bytes become U+FFFD.
    static std::string WideToMBCP(const std::wstring& text, unsigned codePage);
    static std::wstring MBCPToWide(const std::string& text, unsigned codePage);
    static std::string toStringA(const std::wstring& text, unsigned codePage = kCodePageAnsi);
    static std::wstring toString(const std::string& text);
    static std::wstring UTF8ToWide(const std::string& text);
    static std::string WideToUTF8(const std::wstring& text);
    static std::wstring WideToUTF8(const std::string& utf8);  // same as UTF8ToWide
    static std::string UTF8ToAnsi(const std::string& text);
    // The UTF-8 of text (up to its first NUL) in two steps, for callers that
    // pack many texts into one buffer: its size in bytes, then the bytes
    // written to a buffer at least that large. Same bytes as WideToUTF8.
    static std::size_t utf8Size(const wchar_t* text, std::size_t size);
    static void writeUtf8(char* out, const wchar_t* text, std::size_t size);

    // Decimal texts.
    static std::wstring toString(int value);
    static std::wstring toString(long value);
    static std::wstring toString(long long value);
    static std::wstring toStringW(int value);
    static std::wstring toStringW(long value);
    static std::wstring toStringW(long long value);
    static std::wstring toStringW(double value);
    static std::string toStringA(int value);
    static std::string toStringA(long value);
    static std::string toStringA(long long value);
    static std::string toStringA(double value);

    // Percent-encoding of the UTF-8 bytes for a URL query or form body:
    // A-Z a-z 0-9 - _ . ~ stay, every other byte becomes %XX.
    static std::wstring urlEncode(const std::wstring& text);
};

}  // namespace mycpp
