/*
 * Passes each friend-request box call straight to the messaging service; nothing is cached or
 * checked here, so results and ordering are the service's.
 */
#include "YnFriendBoxHandle.h"

#include "YnServices.h"

void CYnFriendBoxHandle::loadRequests()
{
    ynIm()->showFriendBox();
}

void CYnFriendBoxHandle::clearBoxOpen()
{
    ynIm()->clearBoxOpen();
}

void CYnFriendBoxHandle::setCheckAction(int userId, int action)
{
    ynIm()->setCheckAction(userId, action);
}

void CYnFriendBoxHandle::queryMoreRequests()
{
    ynIm()->queryMoreMessage();
}

bool CYnFriendBoxHandle::hasMoreRequests()
{
    return ynIm()->hasMoreRequests();
}
