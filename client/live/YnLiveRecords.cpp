/*
 * Answers who belongs to a course's room, and supplies the placeholder course and the colours of
 * VIP places. The course's tests build on the room information's two user lists, which are
 * searched from the front at each call.
 */
#include "YnLiveRecords.h"

#include <algorithm>

#include "YnLiveApiRecords.h"

bool _YnLiveMgr::hasChannelUser(int userId) const
{
    return std::find(channelUsers.begin(), channelUsers.end(), userId) != channelUsers.end();
}

bool _YnLiveMgr::hasNormalUser(int userId) const
{
    return std::find(normalUsers.begin(), normalUsers.end(), userId) != normalUsers.end();
}

bool _YnLiveItem::isChannelUser(int userId) const
{
    // A course may have no room information yet; the answer is then false, not an error.
    return roomInfo && roomInfo->hasChannelUser(userId);
}

bool _YnLiveItem::isNormalUser(int userId) const
{
    return roomInfo && roomInfo->hasNormalUser(userId);
}

bool _YnLiveItem::isRoomUser(int userId) const
{
    // The teacher counts as a room user even when neither list names them.
    return roomInfo && (roomInfo->teacherId == userId || roomInfo->hasChannelUser(userId) ||
                        roomInfo->hasNormalUser(userId));
}

SharedYnLiveItemPtr makePlaceholderItem(int groupId)
{
    auto item = std::make_shared<_YnLiveItem>();
    item->liveId = -1;
    item->groupId = groupId;
    return item;
}

std::uint32_t vipColourOfPlace(int place)
{
    if (place == 1) return 0xFFB121FFu;
    if (place == 2) return 0xFFFA6555u;
    if (place == 3) return 0xFFF59B52u;
    if (place >= 4 && place <= 10) return 0xFF31AFFFu;
    if (place >= 11 && place <= 20) return 0xFF22BF1Fu;
    // Zero, negative places and those from 21 on end here. The bounds above are inclusive: place
    // 10 gives 0xFF31AFFF, place 11 gives 0xFF22BF1F.
    return 0xFF575E65u;
}
