/*
 * Stores and reads table layout versions. Writes are only queued while reads run at once, so a get
 * straight after a set can still return the old text.
 */
#include "YnDbVersionImpl.h"

#include <YnDbW.h>

#include "YnDbSchema.h"

void CYnDbVersionImpl::create() const
{
    ensureTable(*this, L"ynVersion", [this] { put(CYnDbStatement(YnDbSchema::kVersion)); });
}

std::wstring CYnDbVersionImpl::get(int tableId) const
{
    std::wstring version = L"0.0";
    // Must stay synchronous, because the callback fills a local by reference.
    query(CYnDbStatement(L"select * from ynVersion where id=? ", {tableId}), false, [&](IDbRecord* record) {
        while (record->next()) {
            version = ynDbText(record, L"version", L"0.0");
        }
    });
    return version;
}

void CYnDbVersionImpl::set(int tableId, const std::wstring& version) const
{
    put(CYnDbStatement(L"INSERT OR REPLACE INTO ynVersion([id], [version])VALUES(?, ?);",
                       {tableId, version}));
}
