/*
 * Creates and destroys pools for callers that see just the abstract interfaces, and holds the
 * interfaces' default special members.
 */
#include "YnDbW.h"

#include <mycpp/myString.h>

#include "dbPool.h"

IDbLibrary::IDbLibrary() = default;
IDbLibrary::IDbLibrary(const IDbLibrary&) = default;
IDbLibrary& IDbLibrary::operator=(const IDbLibrary&) = default;
IDbLibrary::~IDbLibrary() = default;

IDbPoolLibrary::IDbPoolLibrary() = default;
IDbPoolLibrary::IDbPoolLibrary(const IDbPoolLibrary&) = default;
IDbPoolLibrary& IDbPoolLibrary::operator=(const IDbPoolLibrary&) = default;
IDbPoolLibrary::~IDbPoolLibrary() = default;

IDbPoolLibrary* CreateDbPoolLibrary(const wchar_t* driver)
{
    if (!driver) return nullptr;
    // Trimming and lowering come first, so L" SQLite " also gives a pool.
    const std::wstring name = mycpp::myString::tolower(mycpp::myString::trim(driver));
    if (name == L"sqlite") return new dbPool();
    return nullptr;
}

void DestroyDbPoolLibrary(IDbPoolLibrary** pool)
{
    if (!pool || !*pool) return;
    // The virtual destructor runs dbPool's own, which can block while connections are in use.
    delete *pool;
    *pool = nullptr;
}
