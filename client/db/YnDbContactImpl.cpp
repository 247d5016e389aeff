/*
 * Stores contact groups and the contacts in them, and reads both back. The setters and removers
 * turn their arguments into SQL statements and pass them to put or putBatch; they return true
 * without learning whether a row was written. The getters run query with a lambda that walks the
 * rows and appends to the caller's list. Contact fields are shared between threads, so the setters
 * build their statements inside withContactFields and queue them after it.
 */
#include "YnDbContactImpl.h"

#include <YnDbW.h>

#include "YnDbSchema.h"
#include "YnServices.h"

void CYnDbContactImpl::create() const
{
    // The table statement is queued before the index that refers to it.
    ensureTable(*this, L"ynContactItem", [this] {
        put(CYnDbStatement(YnDbSchema::kContactItem));
        put(CYnDbStatement(YnDbSchema::kContactItemIndex));
    });
    // The default groups are inserted right after the statement for their table, so that order
    // must stay. Their negative ids put them first in getGroups, which sorts ascending: -4, -3,
    // -2, -1, then 0 and up.
    ensureTable(*this, L"ynContactGroup", [this] {
        put(CYnDbStatement(YnDbSchema::kContactGroup));
        setGroup(L"最近联系人", -4, 0, L"");
        setGroup(L"我的班主任", -3, 0, L"");
        setGroup(L"我的老师", -2, 0, L"");
        setGroup(L"我的同学", -1, 0, L"");
    });
}

bool CYnDbContactImpl::setGroup(const std::wstring& name, int id, int type, const std::wstring& info) const
{
    // A row that collides on a unique key is replaced as a whole, not merged, so all four columns
    // have to be supplied each time.
    put(CYnDbStatement(L"INSERT OR REPLACE INTO ynContactGroup(id,type,name,info)VALUES(?,?,?,?);",
                       {id, type, name, info}));
    return true;
}

void CYnDbContactImpl::getGroups(std::vector<std::shared_ptr<_YnImGroup>>& list) const
{
    // The false argument makes the query synchronous, which the by-reference capture of list
    // relies on. Rows are appended and list is not cleared first, so reusing a filled list repeats
    // its groups.
    query(CYnDbStatement(L"select * from ynContactGroup order by [id] ASC"), false, [&](IDbRecord* record) {
        while (record->next()) {
            auto group = std::make_shared<_YnImGroup>();
            group->id = ynDbInt(record, L"id");
            group->type = ynDbInt(record, L"type");
            group->name = ynDbText(record, L"name");
            group->info = ynDbText(record, L"info");
            list.push_back(group);
        }
    });
}

// Reads the contact's fields without taking a lock; setItem and setItems call it from inside
// withContactFields for that reason. A contact without an avatar is stored with avatarId 0, which
// getItems later treats as no picture.
CYnDbStatement CYnDbContactImpl::itemInsert(const _YnUserContact& contact, int groupId, long long registerDt)
{
    const int avatarId = contact.avatar ? contact.avatar->imgId : 0;
    // Never destroyed: statements may still be built while the process ends.
    static const YnDbSqlText& kInsert = *new YnDbSqlText(ynDbLastingSqlText(
        L"INSERT OR REPLACE INTO ynContactItem(userId,groupId,avatarId,inviteId,role,gender,name,"
        L"username,nickname,remark,signature,registerDt)VALUES(?,?,?,?,?,?,?,?,?,?,?,?);"));
    // The SQL text is shared by all calls, and the values bind by position: the twelve arguments
    // must keep the order of the twelve columns named above.
    return CYnDbStatement::make(kInsert, contact.id, groupId, avatarId, contact.inviteUserId, contact.roleId,
                                contact.gender, contact.name, contact.username, contact.nickname,
                                contact.remark, contact.signature, registerDt);
}

bool CYnDbContactImpl::setItem(const std::shared_ptr<_YnUserContact>& contact, int groupId) const
{
    if (!contact) return true;
    // Contacts are shared between threads; their fields change under the
    // contact lock.
    CYnDbStatement statement;
    // The contact lock covers just the building of the statement; put runs after it is released.
    ynIm()->withContactFields([&] { statement = itemInsert(*contact, groupId); });
    put(std::move(statement));
    return true;
}

bool CYnDbContactImpl::setItems(int groupId,
                                const std::vector<std::shared_ptr<_YnUserContact>>& contacts) const
{
    std::vector<CYnDbStatement> list;
    list.reserve(contacts.size());
    // One lock spans the whole loop, so the rows describe the contacts at a single moment as far
    // as other users of the lock are concerned. Null entries are skipped.
    ynIm()->withContactFields([&] {
        for (const auto& contact : contacts) {
            if (contact) list.push_back(itemInsert(*contact, groupId));
        }
    });
    putBatch(std::move(list));
    return true;
}

void CYnDbContactImpl::getItems(int groupId, std::vector<std::shared_ptr<_YnUserContact>>& list) const
{
    // The imgType=1 test belongs in the ON clause. In the WHERE clause it would drop contacts that
    // have no matching ynImg row, while here they come back with empty picture columns.
    query(CYnDbStatement(L"select * from ynContactItem LEFT OUTER JOIN ynImg ON ynContactItem.avatarId = "
                         L"ynImg.imgId and ynImg.imgType=1  WHERE [groupId]=?;",
                         {groupId}),
          false, [&](IDbRecord* record) {
              while (record->next()) {
                  const int userId = ynDbInt(record, L"userId");
                  auto contact = CYnDbPeers::contact(userId);
                  contact->id = userId;
                  contact->roleId = ynDbInt(record, L"role");
                  contact->username = ynDbText(record, L"username");
                  contact->name = ynDbText(record, L"name");
                  contact->nickname = ynDbText(record, L"nickname");
                  contact->remark = ynDbText(record, L"remark");
                  contact->signature = ynDbText(record, L"signature");
                  const int avatarId = ynDbInt(record, L"avatarId");
                  // The avatar is replaced when the id is positive and ynDbIsImageFile accepts the
                  // stored path. In the other cases the shared contact keeps the avatar it already
                  // had.
                  if (avatarId > 0) {
                      const std::wstring localPath = ynDbText(record, L"localPath");
                      if (ynDbIsImageFile(localPath)) {
                          auto image = std::make_shared<_YnImg>();
                          image->localPath = localPath;
                          image->imgId = avatarId;
                          image->imgType = ynDbInt(record, L"imgType");
                          image->hashCode = ynDbInt(record, L"hashCode");
                          image->url = ynDbText(record, L"urlPath");
                          contact->avatar = image;
                      }
                  }
                  list.push_back(contact);
              }
          });
}

bool CYnDbContactImpl::removeItem(int userId, int groupId) const
{
    // Removes the user from this one group; rows of the same user in other groups stay. The values
    // are bound group first, the reverse of the parameter order.
    put(CYnDbStatement(L"DELETE FROM ynContactItem WHERE [groupId]=? and [userId]=?", {groupId, userId}));
    return true;
}

bool CYnDbContactImpl::removeItems(int groupId,
                                   const std::vector<std::shared_ptr<_YnUserContact>>& contacts) const
{
    std::vector<CYnDbStatement> list;
    for (const auto& contact : contacts) {
        if (contact) {
            // The list type is spelled out because emplace_back is a template and cannot deduce a
            // type from a bare braced list.
            list.emplace_back(L"DELETE FROM ynContactItem WHERE [groupId]=? and [userId]=?",
                              std::initializer_list<CYnDbParam>{groupId, contact->id});
        }
    }
    putBatch(std::move(list));
    return true;
}
