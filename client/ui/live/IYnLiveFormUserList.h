#pragma once
// What the live window's event entry asks of the user panel and of the
// people lists it holds (members, search, VIP ranking). One small interface
// each; the user panel fills them when it joins the window's tree.
#include <vector>

#include "YnPeerRecords.h"

typedef std::vector<SharedYnUserLivePtr> YnLiveUsers;

class IYnLiveFormUserList
{
public:
    virtual ~IYnLiveFormUserList() = default;

    virtual void setVerified(bool verified) = 0;
    virtual void setMicTipVisible(bool visible) = 0;
    virtual void setNoticeEmpty(bool empty) = 0;
    virtual void setRoleFlags(int roleBits) = 0;
};

class IYnLiveMemberView
{
public:
    virtual ~IYnLiveMemberView() = default;

    virtual void addUsers(const YnLiveUsers& users) = 0;
    virtual void updateUsers(const YnLiveUsers& users) = 0;
    virtual void removeUsers(const std::vector<int>& userIds) = 0;
    virtual void clearUsers() = 0;
    virtual void repaint() = 0;
};

class IYnLiveSearchView
{
public:
    virtual ~IYnLiveSearchView() = default;

    virtual void addUsers(const YnLiveUsers& users) = 0;
    virtual void removeUsers(const std::vector<int>& userIds) = 0;
    virtual void clearUsers() = 0;
    virtual void repaint() = 0;
};

class IYnLiveFormVipList
{
public:
    virtual ~IYnLiveFormVipList() = default;

    virtual void setRankingUsers(const YnLiveUsers& users, bool lastWeek) = 0;
    virtual void updateUsers(const YnLiveUsers& users) = 0;
    virtual void clearRanking(bool lastWeek) = 0;
    // The ranking could not be loaded: said so where it would be empty.
    virtual void setRankingFailed(bool lastWeek) = 0;
    virtual void repaint() = 0;
};
