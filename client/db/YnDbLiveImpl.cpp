/*
 * Stores live groups and the live items listed under them, in two tables linked by the group id.
 * Writes are queued as single statements or batches, and reads run synchronously and append to the
 * caller's list. An item row is addressed by live id and group id together, so the same live can
 * appear in several groups and be removed from one of them alone.
 */
#include "YnDbLiveImpl.h"

#include <YnDbW.h>

#include "YnDbSchema.h"

void CYnDbLiveImpl::create() const
{
    // The table statement goes first because the four default groups are inserted into it. Each
    // setGroup call passes the id, name, info and url in that order; group 4 starts with both info
    // and url empty.
    ensureTable(*this, L"ynLiveGroup", [this] {
        put(CYnDbStatement(YnDbSchema::kLiveGroup));
        setGroup(1, L"我管理的直播", L"没有任何直播课", L"");
        setGroup(2, L"我的VIP直播", L"没有报名任何VIP课", L"");
        setGroup(3, L"我的公开课直播", L"没有报名任何公开课", L"");
        setGroup(4, L"公共频道", L"", L"");
    });
    ensureTable(*this, L"ynLiveItem", [this] {
        put(CYnDbStatement(YnDbSchema::kLiveItem));
        put(CYnDbStatement(YnDbSchema::kLiveItemIndex));
    });
}

void CYnDbLiveImpl::setGroup(int id, const std::wstring& name, const std::wstring& info,
                             const std::wstring& url) const
{
    // Replacing swaps the whole row, so a caller changing just the name must pass the present info
    // and url again.
    put(CYnDbStatement(L"INSERT OR REPLACE INTO ynLiveGroup(id,name,info,url)VALUES(?,?,?,?);",
                       {id, name, info, url}));
}

bool CYnDbLiveImpl::setGroup(const std::shared_ptr<_YnLiveGroup>& group) const
{
    // A null group is reported as false, unlike setItem below, which ignores a null item silently.
    if (!group) {
        return false;
    }
    setGroup(group->id, group->name, group->info, group->url);
    return true;
}

void CYnDbLiveImpl::getGroups(std::vector<std::shared_ptr<_YnLiveGroup>>& list) const
{
    // Sorted by id, so the default groups come out as 1, 2, 3, 4. Each call creates new group
    // objects, and changing them does not alter the table.
    query(CYnDbStatement(L"select * from ynLiveGroup order by [id] ASC"), false, [&](IDbRecord* record) {
        while (record->next()) {
            auto group = std::make_shared<_YnLiveGroup>();
            group->id = ynDbInt(record, L"id");
            group->name = ynDbText(record, L"name");
            group->info = ynDbText(record, L"info");
            group->url = ynDbText(record, L"url");
            list.push_back(group);
        }
    });
}

bool CYnDbLiveImpl::existsGroup(int id) const
{
    bool found = false;
    query(CYnDbStatement(L"select * from ynLiveGroup where [id]=? limit 1", {id}), false,
          [&](IDbRecord* record) { found = ynDbFirstIntIsSet(record); });
    return found;
}

CYnDbStatement CYnDbLiveImpl::itemInsert(int groupId, const _YnLiveItem& item)
{
    // Never destroyed: statements may still be built while the process ends.
    static const YnDbSqlText& kInsert = *new YnDbSqlText(ynDbLastingSqlText(
        L"INSERT OR REPLACE INTO ynLiveItem(liveId,groupId,realId,categoryId,scheduleId,type,status,"
        L"passStatus,startTime,endTime,liveName,livePass,teacher,imageUrl)VALUES(?,?,?,?,?,?,?,?,?,?,?,?,"
        L"?,?);"));
    // The fourteen values bind by position and must follow the column list. The group is taken
    // from the argument, not from item.groupId: an item carrying group 2 but passed with groupId 3
    // is stored in group 3.
    return CYnDbStatement::make(kInsert, item.liveId, groupId, item.realId, item.categoryId, item.scheduleId,
                                item.type, item.status, item.passStatus,
                                static_cast<long long>(item.startTime), static_cast<long long>(item.endTime),
                                item.liveName, item.livePass, item.teacher, item.imageUrl);
}

void CYnDbLiveImpl::setItem(int groupId, const std::shared_ptr<_YnLiveItem>& item) const
{
    // A null item is skipped without any sign to the caller.
    if (item) {
        put(itemInsert(groupId, *item));
    }
}

void CYnDbLiveImpl::setItems(int groupId, const std::vector<std::shared_ptr<_YnLiveItem>>& items) const
{
    std::vector<CYnDbStatement> list;
    for (const auto& item : items) {
        // Null entries are left out. All rows go to the one group given, whatever group the items
        // themselves carry.
        if (item) list.push_back(itemInsert(groupId, *item));
    }
    putBatch(std::move(list));
}

void CYnDbLiveImpl::getItems(int groupId, std::vector<std::shared_ptr<_YnLiveItem>>& list) const
{
    // Builds a new object for each row, so two calls return separate copies of the same live. list
    // is not cleared first, which lets a caller collect several groups in one list.
    query(CYnDbStatement(L"select * from ynLiveItem where [groupId]=?", {groupId}), false,
          [&](IDbRecord* record) {
              while (record->next()) {
                  auto item = std::make_shared<_YnLiveItem>();
                  item->liveId = ynDbInt(record, L"liveId");
                  // Filling in the group matters for removeItems, which takes it from the item.
                  item->groupId = ynDbInt(record, L"groupId");
                  item->realId = ynDbInt(record, L"realId");
                  item->categoryId = ynDbInt(record, L"categoryId");
                  item->scheduleId = ynDbInt(record, L"scheduleId");
                  item->type = ynDbInt(record, L"type");
                  item->status = ynDbInt(record, L"status");
                  item->passStatus = ynDbInt(record, L"passStatus");
                  // Stored as 64-bit, read back as 64-bit.
                  item->startTime = ynDbInt64(record, L"startTime");
                  item->endTime = ynDbInt64(record, L"endTime");
                  item->liveName = ynDbText(record, L"liveName");
                  item->livePass = ynDbText(record, L"livePass");
                  item->teacher = ynDbText(record, L"teacher");
                  item->imageUrl = ynDbText(record, L"imageUrl");
                  list.push_back(item);
              }
          });
}

bool CYnDbLiveImpl::existsItem(int liveId, int groupId) const
{
    bool found = false;
    // Asks about one group; the same live stored under another group does not count.
    query(CYnDbStatement(L"select * from ynLiveItem where [liveId]=? and [groupId]=? limit 1",
                         {liveId, groupId}),
          false, [&](IDbRecord* record) { found = ynDbFirstIntIsSet(record); });
    return found;
}

void CYnDbLiveImpl::removeItem(int liveId, int groupId) const
{
    // Deletes the live from this group and leaves its rows in other groups.
    put(CYnDbStatement(L"DELETE FROM ynLiveItem WHERE [liveId]=? AND [groupId]=?", {liveId, groupId}));
}

void CYnDbLiveImpl::removeItems(const std::vector<std::shared_ptr<_YnLiveItem>>& items) const
{
    std::vector<CYnDbStatement> list;
    for (const auto& item : items) {
        if (item) {
            // The group is read from each item here, unlike setItems, so one call can remove items
            // of different groups. An item must carry the group it was stored under, as those from
            // getItems do; otherwise the statement addresses another row.
            list.emplace_back(L"DELETE FROM ynLiveItem WHERE [liveId]=? AND [groupId]=?",
                              std::initializer_list<CYnDbParam>{item->liveId, item->groupId});
        }
    }
    putBatch(std::move(list));
}

void CYnDbLiveImpl::removeGroupItems(int groupId) const
{
    // Empties the group but leaves its own row in ynLiveGroup, so getGroups still lists it.
    put(CYnDbStatement(L"DELETE FROM ynLiveItem WHERE [groupId]=?", {groupId}));
}
