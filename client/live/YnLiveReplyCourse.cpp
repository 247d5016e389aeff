#include "YnLiveReplyCourse.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "YnErrorMgr.h"
#include "YnHttpTable.h"
#include "YnLiveApiRecords.h"
#include "YnLiveRecords.h"
#include "YnLiveReply.h"

namespace {

using ynjson::intOf;

// Times in seconds are 64-bit: a date after 2038 is no longer an int.
std::int64_t secondsOf(const Json::Value& v)
{
    if (v.type() == Json::intValue) return v.asLargestInt();  // the common case, without the range test
    if (v.isInt64()) return v.asInt64();
    return v.isUInt64() ? 0 : jsonGetInt(v, 0);
}

using ynjson::textOf;

char firstLetter(const std::string& text)
{
    return text.empty() ? 0 : text[0];
}

// The first letter of a value as jsonGetString gives its text; a text is read
// in place instead of copied.
char firstLetterOf(const Json::Value& v)
{
    const char* begin = nullptr;
    const char* end = nullptr;
    if (v.type() == Json::stringValue && v.getString(&begin, &end)) return begin == end ? 0 : *begin;
    return firstLetter(jsonGetString(v));
}

void readIds(const Json::Value& list, std::vector<int>& out)
{
    if (!list.isArray()) return;
    for (const Json::Value& id : list) out.push_back(jsonGetInt(id, 0));
}

// The member names a course may have, in the order of CourseMembers' keys,
// and the keys by the length of their names.
constexpr std::string_view kNames[] = {
    "id",     "sort",        "category_id",  "live_schedule_id", "living_status",
    "name",   "image_url",   "teacher_name", "start_time",       "end_time",
    "status", "course_type", "play_status",  "live_type"};
constexpr std::size_t kLongest = 17;  // beyond the longest name, "live_schedule_id"
constexpr int kSameLength = 3;        // the most names of one length

struct KeysByLength
{
    signed char keys[kLongest][kSameLength];  // -1 after the last of a length
};

constexpr KeysByLength keysByLength()
{
    KeysByLength t{};
    for (auto& row : t.keys)
        for (signed char& k : row) k = -1;
    for (std::size_t k = 0; k < sizeof kNames / sizeof kNames[0]; ++k) {
        signed char* row = t.keys[kNames[k].size()];
        int i = 0;
        while (row[i] >= 0) ++i;
        row[i] = static_cast<signed char>(k);
    }
    return t;
}

constexpr KeysByLength kByLength = keysByLength();

// The members of a course of rows 3, 4 and 5, found in one walk over the
// object rather than a look-up each (a list holds a thousand courses); a
// member the course lacks is null.
struct CourseMembers
{
    enum Key {
        eId,
        eSort,
        eCategoryId,
        eScheduleId,
        eLivingStatus,
        eName,
        eImageUrl,
        eTeacherName,
        eStartTime,
        eEndTime,
        eStatus,
        eCourseType,
        ePlayStatus,
        eLiveType,
        eKeys
    };
    const Json::Value* at[eKeys];

    explicit CourseMembers(const Json::Value& e)
    {
        static const Json::Value kNull;
        for (const Json::Value*& v : at) v = &kNull;
        const auto last = e.end();
        for (auto it = e.begin(); it != last; ++it) {
            const char* end = nullptr;
            const char* name = it.memberName(&end);
            if (!name || !end || name == end) continue;
            const std::size_t size = static_cast<std::size_t>(end - name);
            if (size >= kLongest) continue;
            // Only the few known names of this length are candidates; the
            // first letter rules out nearly every other before a comparison
            // of the bytes.
            for (const signed char k : kByLength.keys[size]) {
                if (k < 0) break;
                const std::string_view& known = kNames[k];
                if (known[0] == name[0] && std::memcmp(known.data(), name, size) == 0) {
                    at[k] = &*it;
                    break;
                }
            }
        }
    }
    static_assert(sizeof kNames / sizeof kNames[0] == eKeys, "a name for every key");

    const Json::Value& operator[](Key key) const { return *at[key]; }
    int intOf(Key key, int def = 0) const { return jsonGetInt(*at[key], def); }
};

// The keys rows 3, 4 and 5 share.
void readCommon(const CourseMembers& e, _YnLiveItem& item)
{
    item.liveId = e.intOf(CourseMembers::eId);
    item.sort = e.intOf(CourseMembers::eSort);
    item.categoryId = e.intOf(CourseMembers::eCategoryId);
    item.scheduleId = e.intOf(CourseMembers::eScheduleId);
    item.livingStatus = e.intOf(CourseMembers::eLivingStatus);
    item.liveName = jsonGetWString(e[CourseMembers::eName]);
    item.imageUrl = jsonGetWString(e[CourseMembers::eImageUrl]);
    item.teacher = jsonGetWString(e[CourseMembers::eTeacherName]);
    item.startTime = secondsOf(e[CourseMembers::eStartTime]);
    item.endTime = secondsOf(e[CourseMembers::eEndTime]);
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

int parseLiveListReply(Json::Value&& root, _YnLiveItemArray& record, int apiIndex)
{
    static const std::wstring kEmpty = CYnErrorMgr::getErrorText(2);
    if (jsonIsEmpty(root)) {
        record.text = kEmpty;
        return 0;
    }
    if (apiIndex != eHttpApiLiveList && root.isArray()) return 13;
    const Json::Value& found = apiIndex == eHttpApiLiveList ? root : jsonMember(root, "data");
    if (jsonIsEmpty(found) || !found.isArray()) {
        record.text = kEmpty;
        return 0;
    }
    // The reply is the reader's to use up: each course is freed once read,
    // while it is still in the cache, and the next one's texts reuse that
    // memory.
    Json::Value& list = &found == &root ? root : root["data"];

    record.items.reserve(record.items.size() + list.size());
    for (Json::Value& e : list) {
        if (!e.isObject()) continue;  // a stray value would read as an empty course
        if (apiIndex == eHttpApiPublicChannelList) {
            if (intOf(e, "status") != 0) continue;
            record.items.push_back(readChannel(e));
            continue;
        }
        const CourseMembers members(e);
        auto item = std::make_shared<_YnLiveItem>();
        switch (apiIndex) {
            case eHttpApiGetMgrLive: {
                const int liveType = members.intOf(CourseMembers::eLiveType);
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
                item->status = members.intOf(CourseMembers::eStatus, 3);
                break;
            }
            case eHttpApiLiveList:
                if (members.intOf(CourseMembers::eStatus) != 0) continue;
                item->courseType = firstLetterOf(members[CourseMembers::eCourseType]);
                item->type = 2;
                item->status = members.intOf(CourseMembers::ePlayStatus, 3);
                break;
            case eHttpApiGetOpenLive:
                item->type = 3;
                item->courseType = 'L';
                item->status = members.intOf(CourseMembers::eStatus, 3);
                break;
            default:
                return 13;
        }
        readCommon(members, *item);
        record.items.push_back(std::move(item));
        Json::Value().swap(e);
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
