#pragma once
#include <string>

namespace mycpp {

class myGlobal
{
public:
    // Names the operating system and its kernel ("Linux 6.1.0-18-amd64").
    static std::wstring getWindowVersion();
    // The product version compiled in from the project version; every
    // deliverable shares it. An empty file means the running program; a file
    // that does not exist gives "".
    static std::wstring getProductVersion(const std::wstring& file = std::wstring());
    // A new GUID. false: "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (upper case);
    // true: the 32 hex digits alone. Both are safe as file names.
    static std::wstring getGuid(bool compact = false);
};

}  // namespace mycpp
