#pragma once
// The friend-request box's presenter (id 10): forwards to the messaging
// service's recent sessions.
#include "YnHandles.h"

class CYnFriendBoxHandle : public IYnFriendBoxHandle
{
public:
    void loadRequests() override;
    void clearBoxOpen() override;
    void setCheckAction(int userId, int action) override;
    void queryMoreRequests() override;
    bool hasMoreRequests() override;
};
