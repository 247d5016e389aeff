/*
 * Declares the store and lookup calls for groups and for the courses in them, on top of the
 * write-back base class. The class adds no data members and its member functions are const, so it
 * keeps no list of its own between calls.
 */
#pragma once
// ynLiveGroup and ynLiveItem: the cached live-course lists of the main
// window, four fixed groups and the courses of each.
#include <memory>
#include <string>
#include <vector>

#include "YnDbPeers.h"
#include "YnDbWriteBack.h"

class CYnDbLiveImpl : public CYnDbWriteBack
{
public:
    void create() const;
    void setGroup(int id, const std::wstring& name, const std::wstring& info, const std::wstring& url) const;
    bool setGroup(const std::shared_ptr<_YnLiveGroup>& group) const;
    void getGroups(std::vector<std::shared_ptr<_YnLiveGroup>>& list) const;
    bool existsGroup(int id) const;
    void setItem(int groupId, const std::shared_ptr<_YnLiveItem>& item) const;
    void setItems(int groupId, const std::vector<std::shared_ptr<_YnLiveItem>>& items) const;
    void getItems(int groupId, std::vector<std::shared_ptr<_YnLiveItem>>& list) const;
    // Takes both ids, so the question is about a course within one group, not the course alone.
    bool existsItem(int liveId, int groupId) const;
    void removeItem(int liveId, int groupId) const;
    void removeItems(const std::vector<std::shared_ptr<_YnLiveItem>>& items) const;
    void removeGroupItems(int groupId) const;

    // Static, so it has no object to queue through: the caller gets the statement back and has to
    // pass it on.
    static CYnDbStatement itemInsert(int groupId, const _YnLiveItem& item);
};
