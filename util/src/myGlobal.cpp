/*
 * Answers questions about the running program as wide strings: the kernel's name and release, the
 * version compiled in through LC_PRODUCT_VERSION, and a freshly generated GUID.
 */
#include <mycpp/myFile.h>
#include <mycpp/myGlobal.h>
#include <mycpp/myString.h>
#include <sys/utsname.h>
#include <uuid/uuid.h>

#include <cctype>
#include <string>

#ifndef LC_PRODUCT_VERSION
#define LC_PRODUCT_VERSION "0.0.0"
#endif

namespace mycpp {

std::wstring myGlobal::getWindowVersion()
{
    struct utsname name;
    if (::uname(&name) != 0) return L"Linux";
    return myString::UTF8ToWide(std::string(name.sysname) + " " + name.release);
}

std::wstring myGlobal::getProductVersion(const std::wstring& file)
{
    if (!file.empty() && !myFile::isExist(file)) return std::wstring();
    return myString::UTF8ToWide(LC_PRODUCT_VERSION);
}

std::wstring myGlobal::getGuid(bool compact)
{
    uuid_t id;
    uuid_generate(id);
    // Holds 36 characters and the NUL; dropping the four hyphens leaves 32 hex digits for the
    // compact form.
    char text[37] = {};
    uuid_unparse_upper(id, text);
    std::string out(text);
    if (compact) {
        std::string hex;
        for (char c : out) {
            if (c != '-') hex += c;
        }
        out = hex;
    }
    return myString::UTF8ToWide(out);
}

}  // namespace mycpp
