/*
 * Decides friendship from the given record first, then from the messaging service's own record of
 * the same user.
 */
#include "YnFriendTest.h"

#include "YnServices.h"

bool ynInFriendGroups(const _YnUserContact& contact)
{
    for (int groupId : contact.groupIds)
        if (groupId >= -1) return true;
    return contact.confirmedFriend != 0;
}

bool ynIsFriend(const _YnUserContact& contact)
{
    const std::shared_ptr<IYnImService> im = ynIm();
    bool listed = false;
    int userId = 0;
    im->withContactFields([&] {
        listed = ynInFriendGroups(contact);
        // Copied out under the guard because the lookup below needs the id after the guard is
        // released.
        userId = contact.id;
    });
    if (listed) return true;
    const SharedYnUserContactPtr held = im->lookupContact(userId);
    // When the service holds this very object, its groups were already tested above.
    if (!held || held.get() == &contact) return false;
    im->withContactFields([&] { listed = ynInFriendGroups(*held); });
    return listed;
}

bool ynIsFriend(const SharedYnUserContactPtr& contact)
{
    return contact && ynIsFriend(*contact);
}
