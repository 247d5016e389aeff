#pragma once
// ynContactCheckItem: the friend requests the signed-in account received or
// answered, one row per requesting user.
#include <memory>
#include <vector>

#include "YnDbPeers.h"
#include "YnDbWriteBack.h"

class CYnDbContactCheckImpl : public CYnDbWriteBack
{
public:
    enum { ePageSize = 4 };

    void create() const;
    bool set(const std::shared_ptr<_YnImIoMessageFriend>& request) const;
    bool setAction(int action, int userId) const;
    // Appends the newest page of requests received before beforeDate (-1: the
    // newest page), newest first. A page holds 4 requests, plus any further
    // requests of the same second as its oldest one, so that paging on by the
    // oldest date never skips a request.
    void getItems(int beforeDate, std::vector<std::shared_ptr<_YnImIoMessageFriend>>& list) const;
};
