/*
 * Stores width and height pairs by id in ynShareSize and hands them back as shared items. Changes
 * go through put and reads through query, and readItem turns the current row into an item for both
 * get and getAll. The table has to exist before the other methods run.
 */
#include "YnDbShareSize.h"

#include <YnDbW.h>

#include "YnDbSchema.h"

namespace {

// The record must already stand on a row, so callers call next() first. Each call makes a new
// item, which stays valid after the record is gone.
SharedYnLiveShareSizeItemPtr readItem(IDbRecord* record)
{
    auto item = std::make_shared<YnLiveShareSizeItem>();
    item->id = ynDbInt(record, L"id");
    item->width = ynDbInt(record, L"width");
    item->height = ynDbInt(record, L"height");
    return item;
}

}  // namespace

void CYnDbShareSize::create() const
{
    ensureTable(*this, L"ynShareSize", [this] {
        put(CYnDbStatement(YnDbSchema::kShareSize));
        // Without this unique index a repeated id would add a second row: set(3, 1280, 720)
        // followed by set(3, 1920, 1080) must leave only the later size.
        put(CYnDbStatement(YnDbSchema::kShareSizeIndex));
    });
}

bool CYnDbShareSize::set(int id, int width, int height) const
{
    put(CYnDbStatement(L"INSERT OR REPLACE INTO ynShareSize(id, width, height) VALUES(?, ?, ?);",
                       {id, width, height}));
    return true;
}

bool CYnDbShareSize::remove(int id) const
{
    put(CYnDbStatement(L"DELETE FROM ynShareSize WHERE [id]=?", {id}));
    return true;
}

void CYnDbShareSize::getAll(
    const std::function<void(const std::vector<SharedYnLiveShareSizeItemPtr>&)>& callback) const
{
    query(CYnDbStatement(L"select * from ynShareSize order by [id] ASC"), false, [&](IDbRecord* record) {
        std::vector<SharedYnLiveShareSizeItemPtr> list;
        while (record->next()) {
            list.push_back(readItem(record));
        }
        if (callback) {
            callback(list);
        }
    });
}

void CYnDbShareSize::get(int id,
                         const std::function<void(const SharedYnLiveShareSizeItemPtr&)>& callback) const
{
    query(CYnDbStatement(L"select * from ynShareSize where [id]=? limit 1", {id}), false,
          [&](IDbRecord* record) {
              if (record->next() && callback) {
                  callback(readItem(record));
              }
          });
}

bool CYnDbShareSize::exists(int id) const
{
    // Captured by reference and returned right after, so this relies on query running the lambda
    // before it returns.
    bool found = false;
    query(CYnDbStatement(L"select * from ynShareSize where [id]=? limit 1", {id}), false,
          [&](IDbRecord* record) { found = ynDbFirstIntIsSet(record); });
    return found;
}
