#include "YnSafeText.h"

#include <mycpp/myString.h>

#include <regex>

namespace {

// Key names whose values are secrets (matched whole, any case).
const char* const kSecretKeys =
    "password|passwd|pwd|pass|newpassword|oldpassword|sign|qcloudsign|usersig|token|sessiontoken"
    "|session_token|access_token|cookie|cookies|__ynk__|__ynkn__|authorization";

const std::regex& headerPattern()
{
    static const std::regex re(
        "((?:^|\\n)[ \\t]*(?:set-cookie|cookie|authorization)[ \\t]*:[ \\t]*)[^\\r\\n]*",
        std::regex::ECMAScript | std::regex::icase);
    return re;
}

const std::regex& jsonPattern()
{
    static const std::regex re(
        std::string("(\"(?:") + kSecretKeys + ")\"\\s*:\\s*)(\"(?:[^\"\\\\]|\\\\.)*\"|[^,}\\]\\s]+)",
        std::regex::ECMAScript | std::regex::icase);
    return re;
}

const std::regex& escapedJsonPattern()
{
    // JSON carried inside a JSON string: \"sign\":\"...\"
    static const std::regex re(
        std::string("(\\\\\"(?:") + kSecretKeys + ")\\\\\"\\s*:\\s*)\\\\\"(?:[^\\\\]|\\\\[^\"])*\\\\\"",
        std::regex::ECMAScript | std::regex::icase);
    return re;
}

const std::regex& pairPattern()
{
    static const std::regex re(std::string("((?:^|[?&;,{\\s])(?:") + kSecretKeys + ")=)[^&;,\\s\"]*",
                               std::regex::ECMAScript | std::regex::icase);
    return re;
}

}  // namespace

std::string ynRedactSecrets(const std::string& text)
{
    if (text.empty()) return text;
    std::string out = std::regex_replace(text, headerPattern(), "$1***");
    out = std::regex_replace(out, escapedJsonPattern(), "$1\\\"***\\\"");
    out = std::regex_replace(out, jsonPattern(), "$1\"***\"");
    out = std::regex_replace(out, pairPattern(), "$1***");
    return out;
}

std::wstring ynRedactSecrets(const std::wstring& text)
{
    return mycpp::myString::UTF8ToWide(ynRedactSecrets(mycpp::myString::WideToUTF8(text)));
}

std::wstring ynSafeFileName(const std::wstring& name)
{
    std::wstring out;
    out.reserve(name.size());
    for (wchar_t c : name) {
        const bool bad = c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F || c == L':';
        out.push_back(bad ? L'_' : c);
    }
    // No ".." anywhere, so the name can never climb out of its folder even
    // if a caller later splits it.
    for (std::wstring::size_type pos; (pos = out.find(L"..")) != std::wstring::npos;)
        out.replace(pos, 2, L"_.");
    if (out.empty() || out == L"." || out == L"_.") out = L"_";
    // Keep within file-name limits, cutting on a character boundary.
    while (!out.empty() && mycpp::myString::WideToUTF8(out).size() > 120) out.pop_back();
    return out;
}
