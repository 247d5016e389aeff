/*
 * Turns calls into parameterised statements on ynReply: changes go to put, reads to query with a
 * callback that walks the record. The table must exist before the other methods are used, which is
 * the job of create.
 */
#include "YnDbReplyImpl.h"

#include <YnDbW.h>

#include "YnDbSchema.h"

void CYnDbReplyImpl::create() const
{
    ensureTable(*this, L"ynReply", [this] {
        put(CYnDbStatement(YnDbSchema::kReply));
        // ynReply has no primary key, so only this unique index makes the INSERT OR REPLACE in set
        // replace a row with the same id.
        put(CYnDbStatement(YnDbSchema::kReplyIndex));
        set(1, true, L"1");
        set(2, true, L"2");
    });
}

// Overwrites the whole row, readOnly included: set(1, false, L"x") would make the first built-in
// reply editable.
bool CYnDbReplyImpl::set(int id, bool readOnly, const std::wstring& text) const
{
    put(CYnDbStatement(L"INSERT OR REPLACE INTO ynReply(id,text,readOnly)VALUES(?,?,?);",
                       {id, text, readOnly}));
    return true;
}

bool CYnDbReplyImpl::remove(int id) const
{
    put(CYnDbStatement(L"DELETE FROM ynReply WHERE [id]=?", {id}));
    return true;
}

void CYnDbReplyImpl::getAll(
    const std::function<void(const std::vector<SharedYnLiveCustomReplyItemPtr>&)>& callback) const
{
    query(CYnDbStatement(L"select * from ynReply order by [id] ASC"), false, [&](IDbRecord* record) {
        std::vector<SharedYnLiveCustomReplyItemPtr> list;
        while (record->next()) {
            auto item = std::make_shared<YnLiveCustomReplyItem>();
            item->id = ynDbInt(record, L"id");
            item->text = ynDbText(record, L"text");
            item->readOnly = ynDbInt(record, L"readOnly") != 0;
            list.push_back(item);
        }
        if (callback) {
            callback(list);
        }
    });
}

bool CYnDbReplyImpl::exists(int id) const
{
    bool found = false;
    query(CYnDbStatement(L"select * from ynReply where [id]=? limit 1", {id}), false,
          [&](IDbRecord* record) { found = ynDbFirstIntIsSet(record); });
    return found;
}

void CYnDbReplyImpl::getText(int id, const std::function<void(int, const std::wstring&)>& callback) const
{
    query(CYnDbStatement(L"select * from ynReply where [id]=? limit 1", {id}), false, [&](IDbRecord* record) {
        // An unknown id means no call at all, not a call with an empty text.
        if (record->next() && callback) {
            callback(id, ynDbText(record, L"text"));
        }
    });
}
