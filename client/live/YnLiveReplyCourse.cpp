#include "YnLiveReplyCourse.h"

#include <cstdint>
#include <memory>
#include <string>

#include "YnErrorMgr.h"
#include "YnHttpTable.h"
#include "YnLiveApiRecords.h"
#include "YnLiveRecords.h"
#include "YnLiveReply.h"

namespace {

using ynjson::intOf;

// Times in seconds are 64-bit: a date after 2038 is no longer an int.
std::int64_t secondsOf(const Json::Value& object, const char* key)
{
    const Json::Value& v = jsonMember(object, key);
    if (v.isInt64()) return v.asInt64();
    return v.isUInt64() ? 0 : jsonGetInt(v, 0);
}

using ynjson::textOf;

char firstLetter(const std::string& text)
{
    return text.empty() ? 0 : text[0];
}

void readIds(const Json::Value& list, std::vector<int>& out)
{
    if (!list.isArray()) return;
    for (const Json::Value& id : list) out.push_back(jsonGetInt(id, 0));
}

// The keys rows 3, 4 and 5 share.
void readCommon(const Json::Value& e, _YnLiveItem& item)
{
    item.liveId = intOf(e, "id");
    item.sort = intOf(e, "sort");
    item.categoryId = intOf(e, "category_id");
    item.scheduleId = intOf(e, "live_schedule_id");
    item.livingStatus = intOf(e, "living_status");
    item.liveName = textOf(e, "name");
    item.imageUrl = textOf(e, "image_url");
    item.teacher = textOf(e, "teacher_name");
    item.startTime = secondsOf(e, "start_time");
    item.endTime = secondsOf(e, "end_time");
}

SharedYnLiveItemPtr readChannel(const Json::Value& e)
{
    auto item = std::make_shared<_YnLiveItem>();
    item->type = 4;
    item->liveId = intOf(e, "room_id");
    item->sort = intOf(e, "sort");
    item->realId = intOf(e, "id");
    // A streaming channel is on air: the list shows it so, not as a class
    // period without times.
    item->livingStatus = intOf(e, "living_status");
    item->status = item->livingStatus != 0 ? 1 : 3;
    item->liveName = textOf(e, "name");
    item->imageUrl = textOf(e, "icon");
    item->teacher = textOf(e, "teacher_name");
    item->livePass = textOf(e, "channel_password");
    item->passStatus = intOf(e, "password_status");
    auto room = std::make_shared<_YnLiveMgr>();
    room->flowers = intOf(e, "flowers");
    room->teacherId = intOf(e, "teacher_id");
    room->teacherAvatar = textOf(e, "teacher_avatar");
    room->rewardEnable = room->giftType1 = room->giftType2 = room->giftType3 = room->giftType4 = 1;
    readIds(jsonMember(e, "normal_user"), room->normalUsers);
    readIds(jsonMember(e, "channel_user"), room->channelUsers);
    item->roomInfo = room;
    return item;
}

}  // namespace

int parseLiveListReply(const Json::Value& root, _YnLiveItemArray& record, int apiIndex)
{
    static const std::wstring kEmpty = CYnErrorMgr::getErrorText(2);
    if (jsonIsEmpty(root)) {
        record.text = kEmpty;
        return 0;
    }
    const Json::Value* list = &root;
    if (apiIndex != eHttpApiLiveList) {
        if (root.isArray()) return 13;
        list = &jsonMember(root, "data");
    }
    if (jsonIsEmpty(*list) || !list->isArray()) {
        record.text = kEmpty;
        return 0;
    }

    for (const Json::Value& e : *list) {
        if (!e.isObject()) continue;  // a stray value would read as an empty course
        if (apiIndex == eHttpApiPublicChannelList) {
            if (intOf(e, "status") != 0) continue;
            record.items.push_back(readChannel(e));
            continue;
        }
        auto item = std::make_shared<_YnLiveItem>();
        switch (apiIndex) {
            case eHttpApiGetMgrLive: {
                const int liveType = intOf(e, "live_type");
                item->type = liveType;
                if (liveType == 1) {
                    item->type = 3;
                    item->courseType = 'L';
                } else if (liveType == 2) {
                    item->type = 2;
                    item->courseType = 'V';
                } else if (liveType == 3) {
                    item->type = 3;
                    item->courseType = 'Q';
                }
                item->status = intOf(e, "status", 3);
                break;
            }
            case eHttpApiLiveList:
                if (intOf(e, "status") != 0) continue;
                item->courseType = firstLetter(jsonGetString(jsonMember(e, "course_type")));
                item->type = 2;
                item->status = intOf(e, "play_status", 3);
                break;
            case eHttpApiGetOpenLive:
                item->type = 3;
                item->courseType = 'L';
                item->status = intOf(e, "status", 3);
                break;
            default:
                return 13;
        }
        readCommon(e, *item);
        record.items.push_back(item);
    }
    return 0;
}

int parseLiveInfoReply(const Json::Value& root, _YnLiveMgr& record)
{
    if (jsonIsEmpty(root)) {
        record.text = CYnErrorMgr::getErrorText(2);
        return 2;
    }
    const Json::Value& status = jsonMember(root, "status");
    if (status.isNull()) return 13;
    if (jsonGetInt(status, 0) != 0) {
        record.text = textOf(root, "message");
        return 3;
    }
    record.flowers = 0;
    record.teacherId = 0;
    const Json::Value& data = jsonMember(root, "data");
    if (data.isNull()) {
        record.text = CYnErrorMgr::getErrorText(2);
        return 0;
    }
    // Data of another kind is no room information at all.
    if (!data.isObject()) return 13;
    record.flowers = intOf(data, "flowers");
    record.teacherId = intOf(data, "teacher_id");
    record.rewardEnable = jsonGetBool(jsonMember(data, "reward_enable")) ? 1 : 0;

    const Json::Value& gifts = jsonMember(data, "live_gift_enable");
    if (!gifts.isNull()) {
        record.giftType1 = jsonGetBool(jsonMember(gifts, "gift_type_1")) ? 1 : 0;
        record.giftType2 = jsonGetBool(jsonMember(gifts, "gift_type_2")) ? 1 : 0;
        record.giftType3 = jsonGetBool(jsonMember(gifts, "gift_type_3")) ? 1 : 0;
        record.giftType4 = jsonGetBool(jsonMember(gifts, "gift_type_4")) ? 1 : 0;
    }
    const Json::Value& treasure = jsonMember(data, "live_treasure");
    if (!treasure.isNull()) {
        if (!record.treasure) record.treasure = std::make_shared<YNTeasureMsg>();
        record.treasure->treasureId = intOf(treasure, "treasure_id");
        record.treasure->expireDuration = intOf(treasure, "expire_duration");
        record.treasure->delayDuration = intOf(treasure, "delay_duration");
        record.treasure->signal = textOf(treasure, "signal");
    }
    const Json::Value& teacher = jsonMember(data, "teacher");
    if (!teacher.isNull()) {
        record.teacherAvatar = textOf(teacher, "avatar");
        record.teacherName = textOf(teacher, "name");
        record.teacherId = intOf(teacher, "user_id");
    }
    record.courseName = textOf(data, "course_name");
    record.courseType =
        static_cast<std::uint8_t>(firstLetter(jsonGetString(jsonMember(data, "course_type"))));
    readIds(jsonMember(data, "channel_user"), record.channelUsers);
    readIds(jsonMember(data, "normal_user"), record.normalUsers);
    return 0;
}
