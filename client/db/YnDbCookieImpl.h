#pragma once
// ynCookie: named text values of the shared database; the client keeps the
// user names remembered by the login form here, as rows named "username".
#include <string>
#include <vector>

#include "YnDbWriteBack.h"

class CYnDbCookieImpl : public CYnDbWriteBack
{
public:
    bool isGlobal() const override { return true; }

    void create() const;
    bool exists(const std::wstring& name, const std::wstring& value) const;
    // Queues the row unless it is stored already; always true.
    bool save(const std::wstring& name, const std::wstring& value) const;
    bool remove(const std::wstring& name, const std::wstring& value) const;
    // The values named name that are also user names of ynUser rows, newest
    // sign-in first.
    std::vector<std::wstring> values(const std::wstring& name) const;
};
