#pragma once
// Building the parameter text of an API request from its template.
//
//   ynHttpParams(L"id=%d&gender=%s&username=%s&name=%s", id, gender, userName, name)
//
// The template fixes the keys; every value is user or service text and is
// percent-encoded (UTF-8, RFC 3986 unreserved characters kept), so a value
// holding '&', '=', '#', '%', blanks or line breaks stays one value. Numbers
// are written as decimal text; %.Nf writes a real with N decimals; %c writes
// one character (encoded like text). Conversions: %d %i %u %ld %lld %lu %llu
// %c %s %ls %f %.Nf and %% for a percent sign. The kind of each value follows
// its C++ type, not the letter of its conversion. A template with fewer
// values than conversions gives the empty text, and so does one with more.
#include <string>
#include <type_traits>
#include <vector>

// Percent-encodes wide text as UTF-8.
std::wstring ynUrlEncode(const std::wstring& text);

namespace ynhttp_detail {

struct Value
{
    enum Kind { Text, Integer, Real } kind = Text;
    std::wstring text;
    long long integer = 0;
    double real = 0;
};

Value makeValue(const std::wstring& text);
Value makeValue(const wchar_t* text);
Value makeValue(const std::string& utf8);
Value makeValue(const char* utf8);
Value makeValue(wchar_t c);
Value makeValue(char c);
Value makeValue(double value);
Value makeValue(float value);
Value makeValue(bool value);

template <class T,
          typename std::enable_if<std::is_integral<T>::value && !std::is_same<T, char>::value &&
                                      !std::is_same<T, wchar_t>::value && !std::is_same<T, bool>::value,
                                  int>::type = 0>
Value makeValue(T value)
{
    Value v;
    v.kind = Value::Integer;
    v.integer = static_cast<long long>(value);
    return v;
}

template <class T, typename std::enable_if<std::is_enum<T>::value, int>::type = 0>
Value makeValue(T value)
{
    return makeValue(static_cast<long long>(value));
}

std::wstring fill(const wchar_t* tmpl, const std::vector<Value>& values);

}  // namespace ynhttp_detail

template <class... Args>
std::wstring ynHttpParams(const wchar_t* tmpl, const Args&... args)
{
    return ynhttp_detail::fill(tmpl, std::vector<ynhttp_detail::Value>{ynhttp_detail::makeValue(args)...});
}
