/*
 * Stores refused user ids through the inherited put and query. ynRefuse must exist first, so
 * create has to run before the other methods.
 */
#include "YnDbRefuse.h"

#include <YnDbW.h>

#include <ctime>

#include "YnDbSchema.h"

void CYnDbRefuse::create() const
{
    ensureTable(*this, L"ynRefuse", [this] { put(CYnDbStatement(YnDbSchema::kRefuse)); });
}

void CYnDbRefuse::add(int userId) const
{
    const int now = static_cast<int>(static_cast<long long>(std::time(nullptr)));
    put(CYnDbStatement(L"INSERT OR REPLACE INTO ynRefuse([id],[refuseTime]) VALUES(?, ?)", {userId, now}));
}

void CYnDbRefuse::remove(int userId) const
{
    put(CYnDbStatement(L"delete from ynRefuse where [id]=?", {userId}));
}

void CYnDbRefuse::getAll(std::shared_ptr<std::vector<int>>& list) const
{
    // Set before the query, so the caller gets an empty vector, not a null pointer, when no row is
    // read.
    list = std::make_shared<std::vector<int>>();
    auto out = list;
    query(CYnDbStatement(L"select * from ynRefuse"), false, [&](IDbRecord* record) {
        while (record->next()) {
            out->push_back(ynDbInt(record, L"id"));
        }
    });
}
