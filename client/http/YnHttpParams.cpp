/*
 * Turns a template and typed values into request text. The makeValue overloads tag each argument
 * with its kind, fill walks the template once and takes the values in order, and render writes
 * each by its tag. Template text is copied unencoded, so its own '&' and '=' still separate the
 * fields.
 */
#include "YnHttpParams.h"

#include <cwchar>

#include "mycpp/myString.h"

std::wstring ynUrlEncode(const std::wstring& text)
{
    return mycpp::myString::urlEncode(text);
}

namespace ynhttp_detail {

Value makeValue(const std::wstring& text)
{
    Value v;
    v.text = text;
    return v;
}

Value makeValue(const wchar_t* text)
{
    return makeValue(std::wstring(text ? text : L""));
}
Value makeValue(const std::string& utf8)
{
    return makeValue(mycpp::myString::UTF8ToWide(utf8));
}
Value makeValue(const char* utf8)
{
    return makeValue(std::string(utf8 ? utf8 : ""));
}
Value makeValue(wchar_t c)
{
    return makeValue(std::wstring(1, c));
}
// Through unsigned char first: where char is signed, byte 0xE9 would otherwise widen to a negative
// value instead of U+00E9.
Value makeValue(char c)
{
    return makeValue(std::wstring(1, static_cast<wchar_t>(static_cast<unsigned char>(c))));
}

Value makeValue(double value)
{
    Value v;
    v.kind = Value::Real;
    v.real = value;
    return v;
}

Value makeValue(float value)
{
    return makeValue(static_cast<double>(value));
}
Value makeValue(bool value)
{
    return makeValue(static_cast<long long>(value ? 1 : 0));
}

namespace {

std::wstring render(const Value& v, int precision)
{
    switch (v.kind) {
        case Value::Integer:
            return std::to_wstring(v.integer);
        case Value::Real: {
            wchar_t buffer[64];
            std::swprintf(buffer, 64, L"%.*f", precision < 0 ? 6 : precision, v.real);
            return ynUrlEncode(buffer);
        }
        case Value::Text:
        default:
            return ynUrlEncode(v.text);
    }
}

}  // namespace

std::wstring fill(const wchar_t* tmpl, const std::vector<Value>& values)
{
    if (!tmpl) return std::wstring();
    std::wstring out;
    size_t next = 0;
    for (const wchar_t* p = tmpl; *p; ++p) {
        if (*p != L'%') {
            out += *p;
            continue;
        }
        ++p;
        if (*p == L'%') {
            out += L'%';
            continue;
        }
        // -1 means no precision was given, which render turns into 6 decimals; "%.2f" gives 2, so
        // 3.14159 becomes "3.14", and "%.f" gives 0.
        int precision = -1;
        if (*p == L'.') {
            precision = 0;
            for (++p; *p >= L'0' && *p <= L'9'; ++p) precision = precision * 10 + (*p - L'0');
        }
        while (*p == L'l' || *p == L'h') ++p;
        // The end is tested first because wcschr also finds the set's terminator: a template
        // ending in '%' would pass and the loop would step beyond its end. Widths such as "%5d"
        // are refused here too.
        if (!*p || !std::wcschr(L"diucsf", *p)) return std::wstring();  // not a template we know
        if (next >= values.size()) return std::wstring();
        out += render(values[next++], precision);
    }
    return next == values.size() ? out : std::wstring();
}

}  // namespace ynhttp_detail
