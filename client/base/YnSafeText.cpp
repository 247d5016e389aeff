#include "YnSafeText.h"

#include <mycpp/myString.h>

#include <algorithm>
#include <cctype>

// A single linear pass (no regular expressions): replies can be large and
// malformed, and neither may cost more than one look at each byte.
namespace {

// "sh" is the statistics service's site key.
const char* const kSecretKeys[] = {
    "password",     "passwd",        "pwd",           "pass",    "newpassword",
    "oldpassword",  "sign",          "qcloudsign",    "usersig", "token",
    "sessiontoken", "session_token", "access_token",  "cookie",  "cookies",
    "__ynk__",      "__ynkn__",      "authorization", "sh",      "channel_password",
};
const char* const kSecretHeaders[] = {"cookie", "set-cookie", "authorization"};
const char* const kMask = "***";

bool sameNoCase(const std::string& text, size_t pos, size_t len, const char* word)
{
    size_t i = 0;
    for (; i < len && word[i]; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[pos + i])) != word[i]) return false;
    }
    return i == len && word[i] == '\0';
}

template <size_t N>
bool isOneOf(const std::string& text, size_t pos, size_t len, const char* const (&words)[N])
{
    for (const char* w : words) {
        if (sameNoCase(text, pos, len, w)) return true;
    }
    return false;
}

bool isKeyChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

size_t skipBlanks(const std::string& t, size_t p)
{
    while (p < t.size() && (isBlank(t[p]) || t[p] == '\r' || t[p] == '\n')) ++p;
    return p;
}

// "Cookie: ..." at a line start: returns the end of the header name and colon
// (with following blanks) or npos.
size_t headerValueStart(const std::string& t, size_t p)
{
    size_t q = p;
    while (q < t.size() && isBlank(t[q])) ++q;
    size_t k = q;
    while (k < t.size() && isKeyChar(t[k])) ++k;
    if (k == q || !isOneOf(t, q, k - q, kSecretHeaders)) return std::string::npos;
    while (k < t.size() && isBlank(t[k])) ++k;
    if (k >= t.size() || t[k] != ':') return std::string::npos;
    ++k;
    while (k < t.size() && isBlank(t[k])) ++k;
    return k;
}

// A JSON member key at p: "key" or, inside an escaped JSON text, \"key\".
// On a secret key followed by ':' returns the position of the value.
size_t jsonValueStart(const std::string& t, size_t p, bool* escaped)
{
    *escaped = t[p] == '\\';
    size_t q = p + (*escaped ? 2 : 1);
    if (*escaped && (p + 1 >= t.size() || t[p + 1] != '"')) return std::string::npos;
    size_t k = q;
    while (k < t.size() && isKeyChar(t[k])) ++k;
    if (k == q || !isOneOf(t, q, k - q, kSecretKeys)) return std::string::npos;
    if (*escaped) {
        if (k + 1 >= t.size() || t[k] != '\\' || t[k + 1] != '"') return std::string::npos;
        k += 2;
    } else {
        if (k >= t.size() || t[k] != '"') return std::string::npos;
        ++k;
    }
    k = skipBlanks(t, k);
    if (k >= t.size() || t[k] != ':') return std::string::npos;
    return skipBlanks(t, k + 1);
}

// End of the JSON value at p (one past it).
size_t jsonValueEnd(const std::string& t, size_t p, bool escaped)
{
    if (!escaped && p < t.size() && t[p] == '"') {
        size_t k = p + 1;
        while (k < t.size() && t[k] != '"') k += (t[k] == '\\') ? 2 : 1;
        return k < t.size() ? k + 1 : t.size();
    }
    if (escaped && p + 1 < t.size() && t[p] == '\\' && t[p + 1] == '"') {
        const size_t close = t.find("\\\"", p + 2);
        return close == std::string::npos ? t.size() : close + 2;
    }
    size_t k = p;
    while (k < t.size() && t[k] != ',' && t[k] != '}' && t[k] != ']' && !isBlank(t[k]) && t[k] != '\r' &&
           t[k] != '\n')
        ++k;
    return k;
}

bool pairBoundary(char c)
{
    return c == '?' || c == '&' || c == ';' || c == ',' || c == '{' || c == '"' || isBlank(c) || c == '\r' ||
           c == '\n';
}

}  // namespace

std::string ynRedactSecrets(const std::string& t)
{
    std::string out;
    out.reserve(t.size());
    size_t p = 0;
    while (p < t.size()) {
        // Header lines.
        if (p == 0 || t[p - 1] == '\n') {
            const size_t v = headerValueStart(t, p);
            if (v != std::string::npos) {
                out.append(t, p, v - p).append(kMask);
                p = v;
                while (p < t.size() && t[p] != '\r' && t[p] != '\n') ++p;
                continue;
            }
        }
        // JSON members.
        if (t[p] == '"' || t[p] == '\\') {
            bool escaped = false;
            const size_t v = jsonValueStart(t, p, &escaped);
            if (v != std::string::npos) {
                out.append(t, p, v - p).append(escaped ? "\\\"***\\\"" : "\"***\"");
                p = std::max(jsonValueEnd(t, v, escaped), v);
                continue;
            }
        }
        // key=value pairs of queries, forms and cookies.
        if (isKeyChar(t[p]) && (p == 0 || pairBoundary(t[p - 1]))) {
            size_t k = p;
            while (k < t.size() && isKeyChar(t[k])) ++k;
            if (k < t.size() && t[k] == '=' && isOneOf(t, p, k - p, kSecretKeys)) {
                out.append(t, p, k + 1 - p).append(kMask);
                p = k + 1;
                while (p < t.size() && t[p] != '&' && t[p] != ';' && t[p] != ',' && t[p] != '"' &&
                       !isBlank(t[p]) && t[p] != '\r' && t[p] != '\n')
                    ++p;
                continue;
            }
            out.append(t, p, k - p);  // a whole word at once: no re-match inside it
            p = k;
            continue;
        }
        out.push_back(t[p]);
        ++p;
    }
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
