// The chat client's room events: the login road (socket open, "logined",
// "online", "offline", the answer to "get living teacher"), the floor
// ("forbid", "dismiss", hands and speech), the chat messages and pictures,
// and the poll, control, reward, review, fan medal and nickname events.
// Everything here runs on the socket.io client's thread and reads peer
// values leniently: a missing key or a value of another kind gives the
// reader's default, and an element that is no object is skipped.
#include <YnLog.h>
#include <mycpp/datetime.h>
#include <mycpp/myString.h>

#include <ctime>

#include "YnCurrentUser.h"
#include "YnImgMgr.h"
#include "YnLiveApiRecords.h"
#include "YnLiveChatImpl.h"
#include "YnLiveRecords.h"
#include "YnLiveSioFields.h"
#include "YnUserRole.h"

namespace {

const char* const kLogFile = "live\\YnLiveChatImpl";
const char* const kUnsupported = "暂时没有支持此类型:";

typedef sio::message::ptr Msg;

// Gives fieldOf an empty pointer that lives as long as the program. fieldOf returns a reference,
// so handing back a local empty value there would leave its callers with a dangling one.
const Msg& nullMsg()
{
    static const Msg none;
    return none;
}

// The pointer is tested before its flag is read, so a missing value, which fieldOf hands back as
// an empty pointer, counts as no object. isArray and isString keep the same order for the same
// reason.
bool isObject(const Msg& m)
{
    return m && m->get_flag() == sio::message::flag_object;
}

bool isArray(const Msg& m)
{
    return m && m->get_flag() == sio::message::flag_array;
}

bool isString(const Msg& m)
{
    return m && m->get_flag() == sio::message::flag_string;
}

// The value of a key of an object message; empty for a missing key or a
// value that is no object.
const Msg& fieldOf(const Msg& object, const char* key)
{
    if (!isObject(object)) return nullMsg();
    const auto& map = object->get_map();
    auto it = map.find(key);
    return it == map.end() ? nullMsg() : it->second;
}

// Tells a key that is present from one that is missing. The typed readers below cannot: they
// return their default both for a missing key and for a value they cannot read.
bool hasKey(const Msg& object, const char* key)
{
    return isObject(object) && object->get_map().count(key) != 0;
}

int intOf(const Msg& o, const char* key, int def = 0)
{
    return sioMessageToInt(fieldOf(o, key), def);
}

bool boolOf(const Msg& o, const char* key)
{
    return sioMessageToBool(fieldOf(o, key));
}

double doubleOf(const Msg& o, const char* key, double def = 0.0)
{
    return sioMessageToDouble(fieldOf(o, key), def);
}

std::string textOf(const Msg& o, const char* key)
{
    return sioMessageToString(fieldOf(o, key), std::string());
}

std::wstring wideOf(const Msg& o, const char* key)
{
    return sioMessageToWString(fieldOf(o, key), std::wstring());
}

// "%H:%M" of an element's integer "date" (milliseconds); empty otherwise.
std::wstring dateOf(const Msg& element)
{
    const Msg& date = fieldOf(element, "date");
    if (!date || date->get_flag() != sio::message::flag_integer) return std::wstring();
    // The integer division turns milliseconds into whole seconds and drops the rest: 90500 becomes
    // 90.
    return mycpp::datetime(date->get_int() / 1000).toString(L"%H:%M");
}

}  // namespace

// ---------------------------------------------------------------------------
// Roles

int CYnLiveChatImpl::roleBitOfName(const std::string& name)
{
    // "assistant" and "teacher" share the bit 0x200, so the two cannot be told apart once they are
    // turned into bits. "leader" is not in this table; readRoleBits adds it by itself. An unknown
    // name gives 0, which leaves a mask unchanged when it is OR-ed in.
    static const struct
    {
        const char* name;
        int bit;
    } kRoles[] = {{"vip-student", 0x4}, {"monitor", 0x80},  {"head-teacher", 0x100},
                  {"assistant", 0x200}, {"teacher", 0x200}, {"admin", 0x400}};
    for (const auto& r : kRoles)
        if (name == r.name) return r.bit;
    return 0;
}

// Adds the bit of each role name to the mask and clears none, so the caller must start from the
// value it wants to extend. The names "leader" and "monitor" on a mask of 0 give 0x40 | 0x80 =
// 0xC0. Entries that are no strings are passed over, and an object without a "roles" array leaves
// the mask as it was.
void CYnLiveChatImpl::readRoleBits(const Msg& object, int& bits)
{
    const Msg& roles = fieldOf(object, "roles");
    if (!isArray(roles)) return;
    for (const auto& role : roles->get_vector()) {
        if (!isString(role)) continue;
        const std::string& name = role->get_string();
        bits |= name == "leader" ? 0x40 : roleBitOfName(name);
    }
}

// Takes a role id, not a mask of role bits: id 4 gives 0x100 and id 7 gives 4. An id without a
// case of its own gets 2, which ranks it above id 0 with its 1.
int CYnLiveChatImpl::sortKeyOfRole(int roleId)
{
    switch (roleId) {
        case 0:
            return 1;
        case 3:
            return 0x400;
        case 4:
            return 0x100;
        case 5:
            return 16;
        case 6:
            return 0x40;
        case 7:
            return 4;
        case 8:
            return 0x20;
        case 12:
            return 8;
        case 13:
            return 0x80;
        default:
            return 2;
    }
}

// ---------------------------------------------------------------------------
// The login road

void CYnLiveChatImpl::onSocketOpen(const std::string& nsp)
{
    // The handler is called with the name of the opened namespace. Openings of a namespace without
    // "chat" in its name must not send a login or report the chat as connected.
    if (nsp.find("chat") == std::string::npos) return;
    if (m_socket) emit("login");
    postPlain(eLiveEventChatConnected, 0);
}

void CYnLiveChatImpl::onReConnect(unsigned, unsigned)
{
    // The room tells its state again at the new login.
    m_ownHandsUp.forget();
    // The users shown so far belong to the lost connection. The list is filled again by the
    // "online" event, which is asked for once "logined" has come.
    postPlain(eLiveEventUserListReset, 0);
}

// Second step of the login: reads the user's own roles, keeps them for onEventOnline, holds back
// the hands-up state, and then asks for the user list and loads the quick replies. The first
// argument is an array of user objects, and a second one, when there is one, describes the room.
// The role values must be stored before the list is asked for, because onEventOnline builds the
// user's own entry from them.
void CYnLiveChatImpl::onEventLogined(sio::event& event)
{
    const sio::message::list& args = event.get_messages();
    if (args.size() == 0) {
        YNLOG_ERROR(kLogFile) << "login error";
        return;
    }
    const Msg& first = args.at(0);
    if (!isArray(first)) return;
    int loginId = 0;
    for (const auto& element : first->get_vector()) {
        if (!isObject(element)) {
            YNLOG_NOTICE(kLogFile) << "logined: an element that is no object, skipped";
            continue;
        }
        const int id = intOf(element, "id");
        const bool admin = boolOf(element, "admin");
        const bool assistant = boolOf(element, "assistant");
        const int bits = admin ? 0x400 : (assistant ? 0x200 : 0);
        int code = 0;
        if (admin) code = 3;
        if (assistant) code = 15;
        // Read again in onEventOnline, where a code other than 0 decides the role and the sort key
        // of the user's own entry. It can be 0, 3 or 15.
        m_roleCode.store(code);

        const Msg& roles = fieldOf(element, "roles");
        std::vector<std::string> names;
        if (isArray(roles))
            for (const auto& r : roles->get_vector())
                if (isString(r)) names.push_back(r->get_string());
        int value = bits;
        // The value posted as the user's role carries at most one named role beside the flag bit.
        // "leader" wins wherever it stands in the list; otherwise the first "head-teacher" or
        // "monitor" in list order does. An assistant with "monitor" before "head-teacher" gets
        // 0x200 | 0x80 = 0x280.
        if (std::find(names.begin(), names.end(), "leader") != names.end()) {
            value = bits | 0x40;
        } else {
            for (const auto& n : names) {
                if (n == "head-teacher") {
                    value = bits | 0x100;
                    break;
                }
                if (n == "monitor") {
                    value = bits | 0x80;
                    break;
                }
            }
        }
        postPlain(eLiveEventMyRole, value);
        // Unlike the single value posted above, this mask collects all known role names and leaves
        // out the admin and assistant flags. With "monitor" and "head-teacher" it is 0x80 | 0x100
        // = 0x180. It becomes the roleFlags of the user's own entry in the list.
        int roleBits = 0;
        readRoleBits(element, roleBits);
        m_roleBits.store(roleBits);
        loginId = id;
    }
    if (args.size() == 2) {
        const Msg& second = args.at(1);
        if (!isObject(second)) return;
        // The room's hands-up state uses the same event code as a later "handsUp" control message,
        // so the receiver handles both in one way.
        auto mode = createLiveMessage<_YnLiveOneControlMessage>(eLiveEventControl);
        mode->userId = loginId;
        mode->on = boolOf(second, "allowHandsUp");
        m_ownHandsUp.told(mode->on);
        // The record is kept, not posted: onEventOnline sends it after the user list, so the room
        // has its users before it hears of the hands-up state. The lock ends with this block, so
        // the emit and the table load below run without it.
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_pendingRecord = mode;
    }
    emit("get online users");
    // Action 3 loads the stored quick replies; the id and the text are not used for it. Changes
    // that had to wait for the load are carried out once it has answered.
    customReply(3, 0, std::wstring());
}

// Turns the user array into one record, finds who is on stage, and posts both together, followed
// by the hands-up state held since the login. The user's own entry takes its role from what
// onEventLogined stored, other entries from their own fields.
void CYnLiveChatImpl::onEventOnline(const std::string&, const Msg& data, bool, sio::message::list&)
{
    if (!isArray(data)) return;
    auto online = createLiveMessage<_YnLiveChatOnlineMessage>(eLiveEventUsersOnline);
    SharedYnUserLivePtr stage;
    const int me = CYnCurrentUser::instance().userId();
    const int roleCode = m_roleCode.load();
    for (const auto& element : data->get_vector()) {
        if (!isObject(element)) {
            YNLOG_NOTICE(kLogFile) << "online: an element that is no object, skipped";
            continue;
        }
        auto user = std::make_shared<_YnUserLive>();
        user->userControl = std::make_shared<_YnUserControl>();
        _YnUserControl& control = *user->userControl;
        user->id = intOf(element, "id");
        user->iid = intOf(element, "iid");
        user->lid = intOf(element, "lid");
        user->avatarUrl = wideOf(element, "avatar");
        user->iname = wideOf(element, "iname");
        user->name = wideOf(element, "nickname");
        const std::wstring username = wideOf(element, "username");
        // The names cross over: the key "nickname" fills the field name, while the key "username"
        // fills both nickname and username. An empty "nickname" is replaced by the username, so
        // name is empty only when both are.
        user->nickname = username;
        user->username = username;
        if (user->name.empty()) user->name = user->username;
        user->fanMedal = wideOf(element, "fanMedal");
        user->fanMedalLevel = intOf(element, "fanMedalLevel");
        control.forbid = boolOf(element, "forbid") ? 1 : 0;
        control.liveControl = boolOf(element, "control") ? 1 : 0;
        control.handsUp = boolOf(element, "handsUp") ? 1 : 0;
        control.speaking = boolOf(element, "speaking") ? 1 : 0;
        // Only the exact value 1 counts; any other number is stored as 0.
        user->leng = intOf(element, "leng") == 1 ? 1 : 0;
        const std::wstring roleName = wideOf(element, "role");
        int secondRole = getUserRoleByName(roleName.c_str());
        const bool admin = boolOf(element, "admin");
        const bool assistant = boolOf(element, "assistant");
        // The flags are tested after the role name was looked up, so they replace whatever role
        // the name gave.
        if (admin) secondRole = 3;
        if (assistant) secondRole = 512;
        user->liveRoleId = secondRole;

        // With several users marked as having control, the last one in the array is taken as the
        // one on stage. With none, the pointer stays empty.
        if (control.liveControl) stage = user;
        user->sortKey = 2;
        // The test against 0 matters because an element without a readable id also gets 0. Without
        // it, a program with no signed-in user would take such an element for its own.
        const bool isMe = me != 0 && user->id == me;
        // The order of these cases counts: an entry with leng set gets the key 0 even when it is
        // the user's own, and then it does not receive the role flags from the login.
        if (user->leng) {
            user->roleId = secondRole;
            user->sortKey = 0;
        } else if (isMe) {
            user->roleFlags = static_cast<std::uint32_t>(m_roleBits.load());
            if (roleCode != 0) {
                user->roleId = roleCode;
                user->sortKey = roleCode == 3 ? 0x400 : (roleCode == 15 ? 0x200 : 2);
            } else {
                // Without a flag from the login, the user's own entry gets 0x800, the largest key
                // given out here, above the 0x400 of an admin.
                user->sortKey = 0x800;
                user->roleId = secondRole;
            }
        } else {
            user->roleId = secondRole;
            user->sortKey = sortKeyOfRole(user->roleId);
        }
        if (isMe) {
            std::lock_guard<std::mutex> guard(m_stateLock);
            // Set only when the user's own entry is met in the list, and from the role id chosen
            // just above, so it must come after these cases. The state lock also covers the
            // pending record and the living teacher's name.
            m_identity = mycpp::myString::WideToUTF8(getUserRoleName(user->roleId));
        }
        // Done last, so that the flags override the keys chosen above, even the 0 of an entry with
        // leng set and the 0x800 of the user's own. An own entry without a login code but with the
        // admin flag goes from 0x800 to 0x400.
        if (admin) user->sortKey = 0x400;
        if (assistant) user->sortKey = 0x200;
        online->users.push_back(user);
    }
    postNotify(online, stage);
    SharedYnBasePtr held;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        // The swap empties the member, so the held state is delivered once and a later "online"
        // event finds nothing to repeat. It is posted after the lock is released, so the receiver
        // does not run under the state lock.
        held.swap(m_pendingRecord);
    }
    if (held) postNotify(held);
}

void CYnLiveChatImpl::onEventOffline(const std::string&, const Msg& data, bool, sio::message::list&)
{
    if (!isObject(data)) return;
    auto offline = createLiveMessage<_YnLiveChatOfflineMessage>(eLiveEventUsersOffline);
    offline->userIds.push_back(intOf(data, "id"));
    postNotify(offline);
}

// Handles the answer naming the teacher on stage: stores the id and name for later events, then
// posts player state, picture, flowers, reward, gold mics and badge as separate events. An empty
// or null answer leaves everything as it was.
void CYnLiveChatImpl::onLivingTeacherAck(const sio::message::list& values)
{
    if (values.size() == 0) return;
    const Msg& answer = values.at(0);
    if (!answer || answer->get_flag() == sio::message::flag_null) {
        YNLOG_ERROR(kLogFile) << "获取上台老师失败.";
        return;
    }
    const int teacherId = intOf(answer, "id");
    // sendControlLive compares this id with the user's own to decide whether turning the live off
    // or on also sends a dismiss. An answer without a readable id stores 0, which that comparison
    // never matches.
    m_livingTeacherId.store(teacherId);
    if (SharedYnUserLivePtr user = m_options.room->findUser(teacherId)) {
        std::wstring name = user->name;
        if (name.empty()) name = user->username;
        if (name.empty()) name = user->nickname;
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_livingTeacherName = name;
    }
    // The key is looked for first, so an answer that does not mention the device leaves the player
    // state alone. The default 1 is used only when the key is there but its value cannot be read.
    if (hasKey(answer, "deviceType")) postPlain(eLiveEventPlayerState, intOf(answer, "deviceType", 1));

    const std::wstring avatar = wideOf(answer, "avatar");
    std::shared_ptr<_YnImg> cached = CYnImgMgr::instance().findImage(teacherId, CYnImgMgr::eImgUser);
    // The kept picture counts only while its address equals the one in the answer. After the
    // teacher has changed the avatar the addresses differ and the new picture is fetched.
    if (cached && cached->url == avatar) {
        postPlain(eLiveEventTeacherAvatar, 0, cached->localPath);
    } else {
        // The picture may arrive after this object is gone, so the callback holds a weak pointer
        // to the life record and not the object itself.
        const std::weak_ptr<Life> life = m_life;
        CYnImgMgr::instance().getImage(
            avatar, teacherId, CYnImgMgr::eImgUser, std::wstring(),
            [life](int status, const std::shared_ptr<_YnImg>& image) {
                withLife(life, [&](CYnLiveChatImpl& c) { c.onLivingTeacherAvatarLoaded(status, image); });
            });
    }
    postPlain(eLiveEventTeacherInfo, intOf(answer, "flowers"), wideOf(answer, "username"));
    auto reward = createLiveMessage<_YnLiveChatRewardInfoMessage>(eLiveEventRewardInfo);
    reward->userId = teacherId;
    reward->reward = doubleOf(answer, "reward");
    postNotify(reward);
    postPlain(eLiveEventTeacherGoldMic, intOf(answer, "goldMics"));
    int badge = 0;
    for (const auto& pair : m_teacherBadges)
        if (pair.first == teacherId) {
            badge = pair.second;
            break;
        }
    // Posted with 0 when no pair matches, so that a teacher without a badge does not keep the one
    // shown for the teacher before.
    postPlain(eLiveEventTeacherIdent, badge);
}

// Adds role, fan medal and VIP place to a chat record. The caller must set the record's userId
// first, because the VIP place is looked up in the room by that id; for a sender the room does not
// know, vipRank keeps its initial value. An absent role gives role id 0 without a lookup by name.
void CYnLiveChatImpl::fillSenderBadge(const SharedYnBasePtr& record, const Msg& content)
{
    auto message = std::dynamic_pointer_cast<YnLiveChatBaseMessage>(record);
    if (!message) return;
    const std::wstring role = wideOf(content, "role");
    message->roleId = role.empty() ? 0 : getUserRoleByName(role.c_str());
    message->fanMedal = wideOf(content, "fanMedal");
    message->fanMedalLevel = intOf(content, "fanMedalLevel");
    if (SharedYnUserLivePtr user = m_options.room->findUser(message->userId))
        message->vipRank = user->vipPlace;
}

// ---------------------------------------------------------------------------
// The floor

void CYnLiveChatImpl::onControlEvent(const Msg& data, int code, bool on)
{
    // The four hand and speech events carry the user id as bare text, such as "123", which becomes
    // 123. An id sent as a number, or an object, is dropped here, unlike in onEventForbid, which
    // expects an object.
    if (!isString(data)) return;
    auto record = createLiveMessage<_YnLiveOneControlMessage>(code);
    record->userId = sioMessageToInt(data);
    record->on = on;
    postNotify(record);
}

void CYnLiveChatImpl::onEventHandsUp(const std::string&, const Msg& data, bool, sio::message::list&)
{
    onControlEvent(data, eLiveEventHandsUp, true);
}

void CYnLiveChatImpl::onEventCancelHandsUp(const std::string&, const Msg& data, bool, sio::message::list&)
{
    onControlEvent(data, eLiveEventCancelHandsUp, false);
}

void CYnLiveChatImpl::onEventAllowSpeak(const std::string&, const Msg& data, bool, sio::message::list&)
{
    onControlEvent(data, eLiveEventAllowSpeak, true);
}

void CYnLiveChatImpl::onEventStopSpeak(const std::string&, const Msg& data, bool, sio::message::list&)
{
    onControlEvent(data, eLiveEventStopSpeak, false);
}

void CYnLiveChatImpl::onEventForbid(const std::string&, const Msg& data, bool, sio::message::list&)
{
    if (!isObject(data)) return;
    auto record = createLiveMessage<_YnLiveOneControlMessage>(eLiveEventForbidSpeak);
    record->userId = intOf(data, "id");
    record->on = boolOf(data, "forbid");
    YNLOG_NOTICE(kLogFile) << "onEventForbid  forbid id:" << record->userId << "forbid:" << record->on;
    postNotify(record);
}

void CYnLiveChatImpl::onEventDismiss(const std::string&, const Msg&, bool, sio::message::list&)
{
    YNLOG_NOTICE(kLogFile) << "onEventDismiss";
    postPlain(eLiveEventDismiss, 0);
}

// The answer to sendForbid. A null first value means the ban was accepted; any other value there
// is taken as a refusal and posts nothing, as does an answer without values. The id and the flag
// come from the request, since the success answer does not carry them, and the record equals the
// one onEventForbid posts.
void CYnLiveChatImpl::onForbidAck(const sio::message::list& values, int userId, bool forbid)
{
    if (values.size() == 0) return;
    const Msg& first = values.at(0);
    if (first && first->get_flag() != sio::message::flag_null) return;
    auto record = createLiveMessage<_YnLiveOneControlMessage>(eLiveEventForbidSpeak);
    record->userId = userId;
    record->on = forbid;
    postNotify(record);
}

// ---------------------------------------------------------------------------
// Chat messages

void CYnLiveChatImpl::onEventMessage(const std::string&, const Msg& data, bool, sio::message::list&)
{
    if (!isArray(data)) return;
    for (const auto& element : data->get_vector()) {
        if (!isObject(element)) {
            YNLOG_NOTICE(kLogFile) << "message: an element that is no object, skipped";
            continue;
        }
        const std::string type = textOf(element, "type");
        const Msg& content = fieldOf(element, "content");
        // This list and the chain of branches below must be kept in step. The last branch takes
        // whatever is left as "R", so a type added here without a branch of its own would be
        // posted as a reward.
        if (type != "C" && type != "F" && type != "GF" && type != "G" && type != "P" && type != "I" &&
            type != "R") {
            YNLOG_NOTICE(kLogFile) << kUnsupported << type;
            continue;
        }
        if (!isObject(content)) {
            YNLOG_NOTICE(kLogFile) << "message: a " << type << " without content, skipped";
            continue;
        }
        const std::wstring date = dateOf(element);
        if (type == "C") {
            auto r = createLiveMessage<_YnLiveChatMessage>(eLiveEventChatMessage);
            r->name = wideOf(content, "name");
            if (r->name.empty()) r->name = wideOf(content, "userName");
            r->message = wideOf(content, "message");
            r->date = date;
            r->identity = wideOf(content, "identity");
            r->userId = intOf(content, "id");
            fillSenderBadge(r, content);
            postNotify(r);
        } else if (type == "F") {
            auto r = createLiveMessage<_YnLiveChatFlowerMessage>(eLiveEventFlower);
            r->name = wideOf(content, "name");
            r->targetUsername = wideOf(content, "targetUsername");
            r->score = intOf(content, "score");
            // A flower without a readable score counts as one.
            if (r->score == 0) r->score = 1;
            r->date = date;
            if (r->targetUsername.empty()) r->targetUsername = livingTeacherName();
            r->userId = intOf(content, "userId");
            fillSenderBadge(r, content);
            postNotify(r);
        } else if (type == "GF" || type == "G") {
            auto r = createLiveMessage<_YnLiveChatGiftMessage>(eLiveEventGift);
            r->courseId = intOf(content, "course_id");
            r->userId = intOf(content, "sid");
            r->rid = intOf(content, "rid");
            r->sender = wideOf(content, "sender");
            r->receiver = wideOf(content, "receiver");
            // A missing gift type becomes -1 so that it cannot be mistaken for type 0.
            r->giftType = intOf(content, "gift_type", -1);
            r->number = intOf(content, "number");
            r->date = date;
            fillSenderBadge(r, content);
            postNotify(r);
        } else if (type == "P") {
            // A "P" only announces that a picture is on its way: its key is remembered and nothing
            // is posted. The "I" message with the same key removes it again.
            const std::wstring rndId = wideOf(content, "rndId");
            if (!isValidRndId(rndId)) {
                YNLOG_NOTICE(kLogFile) << "a picture announcement with an invalid key: dropped";
                continue;
            }
            // Bounded per sender and in all; a key never delivered expires.
            m_loadingImages.insert(rndId, intOf(content, "userId"));
        } else if (type == "I") {
            auto r = createLiveMessage<_YnLiveChatImageMessage>(eLiveEventImage);
            r->name = wideOf(content, "name");
            r->date = date;
            r->downloadResult = 0;
            r->thumb = wideOf(content, "thumb");
            r->origin = wideOf(content, "origin");
            r->rndId = wideOf(content, "rndId");
            r->identity = wideOf(content, "identity");
            r->userId = intOf(content, "userId");
            if (!isValidRndId(r->rndId)) {
                YNLOG_NOTICE(kLogFile) << "a picture with an invalid key: dropped";
                continue;
            }
            // Must run before the loading record is filled, because that record copies the role,
            // medal and VIP place from this one.
            fillSenderBadge(r, content);
            m_loadingImages.erase(r->rndId);
            auto loading = createLiveMessage<_YnLiveChatLoadingImageMessage>(eLiveEventImageLoading);
            loading->code = r->downloadResult;
            loading->userId = r->userId;
            loading->roleId = r->roleId;
            loading->fanMedal = r->fanMedal;
            loading->fanMedalLevel = r->fanMedalLevel;
            loading->vipRank = r->vipRank;
            loading->identity = r->identity;
            loading->rndId = r->rndId;
            loading->name = r->name;
            loading->date = r->date;
            // The loading record goes first and the picture second, both with the same rndId, so
            // the receiver can match the picture with the entry already made for it.
            postNotify(loading);
            postNotify(r);
        } else {  // "R"
            auto r = createLiveMessage<_YnLiveChatRewardMessage>(eLiveEventReward);
            r->courseId = intOf(content, "course_id");
            r->userId = intOf(content, "sid");
            r->rid = intOf(content, "rid");
            r->sender = wideOf(content, "sender");
            r->receiver = wideOf(content, "receiver");
            if (r->receiver.empty()) r->receiver = livingTeacherName();
            r->amount = doubleOf(content, "amount");
            fillSenderBadge(r, content);
            postNotify(r);
        }
    }
}

// ---------------------------------------------------------------------------
// Poll, control, reward, review, fan medal, nickname

void CYnLiveChatImpl::onEventRoomMessage(const std::string&, const Msg& data, bool, sio::message::list&)
{
    if (!isArray(data)) return;
    for (const auto& element : data->get_vector()) {
        if (!isObject(element)) continue;
        if (textOf(element, "type") != "live_poll") continue;
        const Msg& content = fieldOf(element, "content");
        if (!isObject(content)) {
            YNLOG_NOTICE(kLogFile) << "room_message: a poll without content, skipped";
            continue;
        }
        const Msg& date = fieldOf(element, "date");
        const bool hasDate = date && date->get_flag() == sio::message::flag_integer;
        // The date is in milliseconds, while the poll's end time is handled in seconds; both must
        // be in one unit for the subtraction below.
        const long long sent = hasDate ? date->get_int() / 1000 : 0;
        const long long end = pollEndTime(textOf(content, "end_time"), settings());
        if (!hasDate || end == 0) {
            // Without both times the countdown would be meaningless (decades
            // long): the service's own view of the latest poll is asked.
            YNLOG_NOTICE(kLogFile) << "room_message: a poll without readable times, the latest poll is asked";
            requestLatestVote();
            continue;
        }
        auto vote = createLiveMessage<YnLiveVoteMsg>(eLiveEventVote);
        vote->pollId = intOf(content, "poll_id");
        vote->remainTime = end - sent;
        // The time left comes from the message's own two times and is then added to the local
        // clock, so a local clock that is wrong does not distort the countdown. Sent at 1000 and
        // ending at 1060 leaves 60 seconds; with the local clock at 1300 the end becomes 1360.
        vote->endTime = static_cast<long long>(std::time(nullptr)) + vote->remainTime;
        const Msg& onPoll = fieldOf(content, "is_on_poll");
        // The flag may come as a number or as a boolean, and both are accepted. A value of another
        // kind, such as the text "1", counts as not set.
        vote->isOnPoll =
            onPoll && ((onPoll->get_flag() == sio::message::flag_integer && onPoll->get_int() != 0) ||
                       (onPoll->get_flag() == sio::message::flag_boolean && onPoll->get_bool()));
        vote->selectType = intOf(content, "select_type");
        vote->title = wideOf(content, "title");
        postNotify(vote);
    }
}

void CYnLiveChatImpl::onEventControl(const std::string& name, const Msg& data, bool, sio::message::list&)
{
    if (!isObject(data)) return;
    const std::string action = textOf(data, "action");
    if (action == "live" || action == "handsUp") {
        if (action == "live" && hasKey(data, "deviceType"))
            postPlain(eLiveEventPlayerState, intOf(data, "deviceType", 1));
        auto record = createLiveMessage<_YnLiveOneControlMessage>(action == "live" ? eLiveEventControlLive
                                                                                   : eLiveEventControl);
        record->userId = intOf(data, "uid");
        // Only the exact text "on" switches on; a missing value or any other text means off.
        record->on = textOf(data, "value") == "on";
        const int me = CYnCurrentUser::instance().userId();
        // Counterpart of the count made in sendControlHandsUp: only the user's own hands-up
        // changes are matched. The test against 0 keeps a message without a uid, which reads as 0,
        // from passing as the user's own when nobody is signed in.
        if (action == "handsUp" && me != 0 && record->userId == me) m_ownHandsUp.echoed(record->on);
        postNotify(record);
    } else if (action == "camera") {
        // Nothing to show.
    } else {
        YNLOG_ERROR(kLogFile) << kUnsupported << name << ":" << action;
    }
}

void CYnLiveChatImpl::onEventGotControl(const std::string&, const Msg&, bool, sio::message::list&)
{
    postPlain(eLiveEventGotControl, 0);
}

void CYnLiveChatImpl::onEventPaid(const std::string&, const Msg& data, bool, sio::message::list&)
{
    if (!isObject(data)) return;
    // Carries the same fields as an "R" chat message but under its own event code, without the
    // sender's badge and without filling in an empty receiver.
    auto r = createLiveMessage<_YnLiveChatRewardMessage>(eLiveEventRewardPaid);
    r->courseId = intOf(data, "course_id");
    r->userId = intOf(data, "sid");
    r->rid = intOf(data, "rid");
    r->sender = wideOf(data, "sender");
    r->receiver = wideOf(data, "receiver");
    r->amount = doubleOf(data, "amount");
    postNotify(r);
}

void CYnLiveChatImpl::onEventInfo(const std::string&, const Msg& data, bool, sio::message::list&)
{
    if (!isArray(data)) return;
    for (const auto& element : data->get_vector()) {
        const std::string key = textOf(element, "key");
        if (key != "reward") {
            YNLOG_ERROR(kLogFile) << kUnsupported << key;
            return;
        }
        const Msg& info = fieldOf(element, "data");
        if (!isObject(info)) continue;
        auto r = createLiveMessage<_YnLiveChatRewardInfoMessage>(eLiveEventRewardInfo);
        r->userId = intOf(info, "uid");
        r->reward = doubleOf(info, "reward");
        postNotify(r);
    }
}

void CYnLiveChatImpl::onEventReview(const std::string&, const Msg& data, bool, sio::message::list&)
{
    if (!isObject(data)) return;
    auto r = createLiveMessage<_YnLiveOneControlMessage>(eLiveEventReview);
    r->userId = intOf(data, "teacher_uid");
    YNLOG_NOTICE(kLogFile) << "onEventReview   teacher id:" << r->userId;
    // The room's records of its people carry no pictures; the one this
    // program keeps of the asker (the teacher's, fetched for the stage's
    // card) goes with the invitation as its text, so that the rating
    // window shows whom it rates.
    if (r->userId != 0) {
        std::shared_ptr<_YnImg> cached = CYnImgMgr::instance().findImage(r->userId, CYnImgMgr::eImgUser);
        if (cached) r->text = cached->localPath;
    }
    postNotify(r);
}

void CYnLiveChatImpl::onEventLivingTeacher(const std::string&, const Msg&, bool, sio::message::list&)
{
    // The answer comes as the acknowledgement of the request.
}

void CYnLiveChatImpl::onEventChangeFanMedal(const std::string&, const Msg& data, bool, sio::message::list&)
{
    if (!isObject(data)) return;
    // The worn medal travels in the same list type as the user's own medals, here with one entry;
    // the type code tells the receiver which of the two it has. The entry's points and selected
    // mark keep their initial values, -1 and 0.
    auto medals = std::make_shared<YnFansMedalDataArray>();
    medals->type = eLiveEventFansMedalWorn;
    auto medal = std::make_shared<YnFansMedalData>();
    (void)intOf(data, "id");
    medal->userId = intOf(data, "userId");
    medal->medalId = intOf(data, "medal_id");
    medal->medalName = wideOf(data, "fanMedal");
    medal->level = intOf(data, "fanMedalLevel");
    const int userId = medal->userId;
    medals->items.push_back(medal);
    // A medal without a wearer cannot be assigned to anyone in the room, so the record is dropped
    // when the user id is missing or 0.
    if (userId != 0) postNotify(medals);
}

void CYnLiveChatImpl::onEventChangeNickname(const std::string&, const Msg& data, bool, sio::message::list&)
{
    if (!isObject(data)) return;
    // Only the id and the new name are filled in. The receiver must take just these two from an
    // update, since the other fields hold initial values and not the user's real state.
    auto user = std::make_shared<_YnUserLive>();
    auto list = std::make_shared<_YnLiveChatOnlineMessage>();
    list->type = eLiveEventUsersUpdate;
    user->id = intOf(data, "id");
    user->name = wideOf(data, "nickname");
    list->users.push_back(user);
    postNotify(list);
}
