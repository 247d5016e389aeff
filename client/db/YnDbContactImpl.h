#pragma once
// ynContactGroup and ynContactItem: the signed-in account's contact groups
// and the contacts of each group (one row per group and user).
#include <memory>
#include <string>
#include <vector>

#include "YnDbPeers.h"
#include "YnDbWriteBack.h"

class CYnDbContactImpl : public CYnDbWriteBack
{
public:
    void create() const;
    bool setGroup(const std::wstring& name, int id, int type, const std::wstring& info) const;
    void getGroups(std::vector<std::shared_ptr<_YnImGroup>>& list) const;
    bool setItem(const std::shared_ptr<_YnUserContact>& contact, int groupId) const;
    bool setItems(int groupId, const std::vector<std::shared_ptr<_YnUserContact>>& contacts) const;
    // Fills list with the group's contacts (the messaging manager's shared
    // contact objects, updated from the rows).
    void getItems(int groupId, std::vector<std::shared_ptr<_YnUserContact>>& list) const;
    bool removeItem(int userId, int groupId) const;
    bool removeItems(int groupId, const std::vector<std::shared_ptr<_YnUserContact>>& contacts) const;

    // The contact's 64-bit register time kept beside the record (the record
    // has no field for it); 0 when unknown.
    static CYnDbStatement itemInsert(const _YnUserContact& contact, int groupId, long long registerDt = 0);
};
