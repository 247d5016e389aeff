// The channel's friend and user requests and the readers of the user objects
// in their replies.
#include <YnLog.h>
#include <mycpp/myString.h>

#include <cctype>

#include "YnImIoRequests.h"
#include "YnUserRole.h"

namespace {

const char* const kLogFile = "im\\YnImIoImpl";

// A null pointer matches no kind, so after a true result the caller may read the value as that
// kind without a check of its own.
bool isKind(const sio::message::ptr& value, sio::message::flag kind)
{
    return value && value->get_flag() == kind;
}

// Treats an empty pointer and an explicit null value alike. The acknowledgement readers test this
// before they read a status, since a null reply carries none.
bool isNull(const sio::message::ptr& value)
{
    return !value || value->get_flag() == sio::message::flag_null;
}

sio::message::ptr intMessage(int value)
{
    return sio::int_message::create(value);
}

sio::message::ptr textMessage(const std::wstring& text)
{
    return sio::string_message::create(mycpp::myString::WideToUTF8(text));
}

std::string narrowOf(const sio::message::ptr& object, const char* key)
{
    return sioMessageToString(ynSioMember(object, key), std::string());
}

// The elements of an array, or nothing when one of them is no object (the
// reply then counts as missing). At most kMaxElements are taken.
bool objectElements(const sio::message::ptr& array, std::vector<sio::message::ptr>& out)
{
    out.clear();
    if (!isKind(array, sio::message::flag_array)) return false;
    for (const auto& element : array->get_vector()) {
        if (!isKind(element, sio::message::flag_object)) {
            out.clear();
            return false;
        }
        // The cap limits what is kept, not what is checked: an element past kMaxElements that is
        // no object still fails the whole list. Leaving the loop early at the cap would change
        // that.
        if (out.size() < CYnImIoRequests::kMaxElements) out.push_back(element);
    }
    return true;
}

// The medal an object names (the last known badge), -1 for none.
int medalOf(const sio::message::ptr& object)
{
    // The medals are read into a throwaway user, so no stored contact is touched here. The -1 set
    // beforehand is what comes back when _getMedals leaves ident alone, and mergeUser ignores it.
    _YnUser probe;
    probe.ident = -1;
    CYnImIoImpl::_getMedals(object, probe);
    return probe.ident;
}

}  // namespace

namespace {

// One value for the whole process, shared by all instances. It is atomic so that it can be set and
// read from different threads without a lock.
std::atomic<int> s_listTimeoutMs{CYnImIoRequests::kListTimeoutMs};

}  // namespace

void CYnImIoRequests::setListTimeoutMs(int ms)
{
    // Zero or a negative number restores the default instead of switching the limit off:
    // setListTimeoutMs(0) stores kListTimeoutMs, setListTimeoutMs(500) stores 500.
    s_listTimeoutMs.store(ms > 0 ? ms : kListTimeoutMs);
}

int CYnImIoRequests::listTimeoutMs()
{
    return s_listTimeoutMs.load();
}

void CYnImIoRequests::noAnswerInTime(const char* name)
{
    // The figure logged is the limit at the moment of logging. If setListTimeoutMs ran while the
    // request was pending, it can differ from the limit that was set when the request went out.
    YNLOG_ERROR(kLogFile) << name << " : no answer after " << listTimeoutMs() << " ms";
}

CYnImIoRequests::CYnImIoRequests(CYnImIoImpl& channel) : m_life(channel.m_life) {}

void CYnImIoRequests::setTroopVersion(const VersionSource& source)
{
    // m_hookLock guards both hooks, this one and m_uploader. Any new reader must take it too,
    // because a std::function may not be copied while another thread assigns it.
    std::lock_guard<std::mutex> guard(m_hookLock);
    m_troopVersion = source;
}

void CYnImIoRequests::setUploader(const Uploader& uploader)
{
    std::lock_guard<std::mutex> guard(m_hookLock);
    m_uploader = uploader;
}

// The requests here go out through this one call, which reaches the channel inside withChannel. No
// reference to the channel is kept after the lambda returns.
void CYnImIoRequests::emit(const std::string& name, const sio::message::list& args,
                           const sio::socket::ack_function& ackFn)
{
    withChannel([&](CYnImIoImpl& channel) { channel.emitOn(name, args, ackFn); });
}

void CYnImIoRequests::deliver(const std::shared_ptr<_YnBase>& record)
{
    withChannel([&](CYnImIoImpl& channel) { channel.notify(record); });
}

// Copies the hook under the lock and calls it after the lock is released. The hook may therefore
// be slow, or call setTroopVersion itself, without deadlocking on the non-recursive mutex. A hook
// that is not set and one that returns an empty text both give "0".
std::wstring CYnImIoRequests::troopVersion() const
{
    VersionSource source;
    {
        std::lock_guard<std::mutex> guard(m_hookLock);
        source = m_troopVersion;
    }
    const std::wstring version = source ? source() : std::wstring();
    return version.empty() ? L"0" : version;
}

// ---------------------------------------------------------------------------
// Reading user objects

bool CYnImIoRequests::readUser(const sio::message::ptr& object, _YnUserContact& fresh)
{
    if (!isKind(object, sio::message::flag_object)) return false;
    fresh.id = ynSioInt(object, "id");
    fresh.inviteUserId = ynSioInt(object, "inviterId");
    // Only the number 1 counts as online; a 2, for instance, is stored as 0.
    fresh.online = ynSioInt(object, "online") == 1 ? 1 : 0;
    fresh.gender = getGenderByCode(narrowOf(object, "gender"));
    fresh.name = ynSioWide(object, "nick");
    fresh.username = ynSioWide(object, "username");
    fresh.avatarUrl = ynSioWide(object, "avatar");
    fresh.signature = ynSioWide(object, "signature");
    fresh.remark = ynSioWide(object, "remarkNick");
    CYnImIoImpl::_getRoles(fresh, object);
    return true;
}

// Copies a freshly read user into the stored contact, inside writeContact. The first group of
// columns is written for each reply, the rest depends on what the reply is known to carry, so that
// a partial reply does not wipe good values. The result stays null when the lambda did not run or
// no contact came back, so callers must test it.
SharedYnUserContactPtr CYnImIoRequests::mergeUser(const _YnUserContact& fresh, int medal, Columns what)
{
    SharedYnUserContactPtr contact;
    withChannel([&](CYnImIoImpl& channel) {
        contact = channel.writeContact(fresh.id, [&](_YnUserContact& c) {
            if (c.id != fresh.id) c.id = fresh.id;  // a new entry; a known one is read elsewhere
            c.inviteUserId = fresh.inviteUserId;
            c.online = fresh.online;
            c.gender = fresh.gender;
            c.username = fresh.username;
            c.avatarUrl = fresh.avatarUrl;
            c.roleId = fresh.roleId;
            c.roleFlags = fresh.roleFlags;
            // With nick "Ann" and username "ann01", eColumnsFull sets name to "Ann" and leaves
            // nickname, eColumnsUserAck sets name to "Ann" and nickname to "ann01", and
            // eColumnsMember sets only nickname, to "Ann". The remark is written by eColumnsFull
            // alone, so the other two keep the one already stored.
            switch (what) {
                case eColumnsFull:
                    c.name = fresh.name;
                    c.signature = fresh.signature;
                    c.remark = fresh.remark;
                    // A medal of 0 or -1 means the reply named none, and the badge known so far
                    // stays.
                    if (medal > 0) c.ident = medal;
                    break;
                case eColumnsUserAck:
                    c.name = fresh.name;
                    c.nickname = fresh.username;
                    c.signature = fresh.signature;
                    break;
                case eColumnsMember:
                    c.nickname = fresh.name;
                    break;
            }
        });
    });
    return contact;
}

// ---------------------------------------------------------------------------
// Friend groups and friends

void CYnImIoRequests::getFriendGroups()
{
    emit("getFriendGroups", sio::message::list(),
         listAck("getFriendGroups",
                 [](CYnImIoRequests* self, const sio::message::list& a) { self->getFriendGroupsAck(a); }));
}

void CYnImIoRequests::getFriendGroupsAck(const sio::message::list& a)
{
    // A list that did not come is no empty list: the record says so with
    // its value (the refusal's status, or eImNoReply), never with no groups
    // alone.
    auto record = std::make_shared<_YnImIoFriendGroups>();
    if (a.empty() || isNull(a[0]) || !isKind(a[0], sio::message::flag_object)) {
        YNLOG_ERROR(kLogFile) << "getFriendGroups : error.";
        record->value = eImNoReply;
        deliver(record);
        return;
    }
    const int status = ynSioInt(a[0], "status");
    if (status != 0) {
        YNLOG_ERROR(kLogFile) << "getFriendGroups : " << ynSioWide(a[0], "messages");
        record->value = status;
        record->text = ynSioWide(a[0], "messages");
        deliver(record);
        return;
    }
    const sio::message::ptr& data = ynSioMember(a[0], "data");
    std::vector<sio::message::ptr> elements;
    // Missing or null data under status 0 is a valid empty list and is delivered without groups.
    // Data that is present but no array of objects counts as a failure.
    if (!isNull(data) && !objectElements(data, elements)) {
        YNLOG_ERROR(kLogFile) << "getFriendGroups : malformed reply";
        record->value = eImNoReply;
        deliver(record);
        return;
    }
    for (const auto& element : elements) {
        // The server's groups are 0 (the default one) or positive; an
        // element that names no number names no group.
        const sio::message::ptr& idValue = ynSioMember(element, "id");
        // Accepts an integer, or a string that begins with a digit. Since 0 is a real id, the
        // default group, the kind has to be checked apart from the number. The string "-3" fails
        // here on its first character, the integer -3 fails on the id < 0 test below.
        const bool numeric = isKind(idValue, sio::message::flag_integer) ||
                             (isKind(idValue, sio::message::flag_string) && !idValue->get_string().empty() &&
                              std::isdigit(static_cast<unsigned char>(idValue->get_string()[0])));
        const int id = ynSioInt(element, "id");
        if (!numeric || id < 0) continue;
        auto group = std::make_shared<_YnImGroup>();
        // Server group 0 becomes -1 with type 0 on this side; the others keep their number and get
        // type 1, so 5 stays 5. getFriends and updateFriendRemarkNick turn -1 back into 0 when
        // sending, and the three places must stay in step.
        group->id = id == 0 ? -1 : id;
        group->type = id == 0 ? 0 : 1;
        group->count = 0;
        group->name = ynSioWide(element, "name");
        record->groups.push_back(group);
    }
    deliver(record);
}

void CYnImIoRequests::getFriends(int groupId)
{
    // One handler serves the three events below. It carries the local groupId, because the reply
    // is read and reported by that number and not by the one sent to the server.
    auto acknowledge = listAck("getFriends", [groupId](CYnImIoRequests* self, const sio::message::list& a) {
        self->getFriendsAck(groupId, a);
    });
    switch (groupId) {
        // Nothing is sent for this group, so no friends record follows either.
        case -4:
            return;
        case -3:
            emit("getClassTeacher", sio::message::list(), acknowledge);
            return;
        case -2:
            emit("getMyTeachers", sio::message::list(), acknowledge);
            return;
        default: {
            auto request = sio::object_message::create();
            request->get_map()["groupId"] = intMessage(groupId == -1 ? 0 : groupId);
            emit("getFriends", request, acknowledge);
            return;
        }
    }
}

void CYnImIoRequests::getFriendsAck(int groupId, const sio::message::list& a)
{
    auto record = std::make_shared<_YnImIoFriends>();
    record->groupId = groupId;
    if (a.empty()) {
        record->value = eImNoReply;
        deliver(record);
        return;
    }
    // A null answer tells nothing of the list: it failed, as one that is no
    // object.
    if (isNull(a[0]) || !isKind(a[0], sio::message::flag_object)) {
        YNLOG_ERROR(kLogFile) << "getFriends : malformed reply [groupId:" << groupId << "]";
        record->value = eImNoReply;
        deliver(record);
        return;
    }
    record->value = ynSioInt(a[0], "status");
    record->text = ynSioWide(a[0], "messages");

    std::vector<sio::message::ptr> users;
    bool wellFormed = true;
    // The default group and the two teacher lists come under "data", and a refusal ends the
    // reading before any contact is written. The record then carries the status and the text set
    // above.
    if (groupId == -1 || groupId == -2 || groupId == -3) {
        if (record->value != 0) {
            deliver(record);
            return;
        }
        const sio::message::ptr& data = ynSioMember(a[0], "data");
        // The data may be an array of users or a single user object. An empty object stands for no
        // user, as null does, and gives an empty list rather than a failure.
        if (isKind(data, sio::message::flag_array)) {
            wellFormed = objectElements(data, users);
        } else if (isKind(data, sio::message::flag_object)) {
            if (!data->get_map().empty()) users.push_back(data);
        } else if (!isNull(data)) {
            wellFormed = false;
        }
    } else {
        // This list comes under its own key; the status is not looked at.
        const sio::message::ptr& list = ynSioMember(a[0], "friends");
        if (!isNull(list)) wellFormed = objectElements(list, users);
    }
    if (!wellFormed) {
        // Counted as received, with nothing in it and nothing stored.
        YNLOG_ERROR(kLogFile) << "getFriends : malformed reply [groupId:" << groupId << "]";
        record->value = eImNoReply;
        deliver(record);
        return;
    }
    for (const auto& object : users) {
        _YnUserContact fresh;
        readUser(object, fresh);
        if (fresh.id <= 0) continue;
        SharedYnUserContactPtr contact = mergeUser(fresh, medalOf(object), eColumnsFull);
        if (!contact) continue;
        // mergeUser does not write isFriend, as it also serves users who are no friends. The flag
        // is set in a second write, and only for the default group -1.
        if (groupId == -1) {
            withChannel([&](CYnImIoImpl& channel) {
                channel.writeContact(fresh.id, [](_YnUserContact& c) { c.isFriend = 1; });
            });
        }
        record->friends.push_back(contact);
    }
    deliver(record);
}

// ---------------------------------------------------------------------------
// Users

namespace {

// The ids travel as one array, which becomes the single argument of the event. For the ids 7 and 9
// the server gets one argument [7, 9], not two.
sio::message::ptr idList(const std::vector<int>& userIds)
{
    auto list = sio::array_message::create();
    for (int id : userIds) list->get_vector().push_back(sio::int_message::create(id));
    return list;
}

}  // namespace

void CYnImIoRequests::getUserInfo(const std::vector<int>& userIds, int groupId)
{
    emit("getUserInfo", idList(userIds),
         listAck("getUserInfo", [groupId](CYnImIoRequests* self, const sio::message::list& a) {
             // The same reply is read twice: first as a user list, which delivers an eImUsers
             // record, then as the friends of groupId, which delivers a _YnImIoFriends record. The
             // second reading writes the full columns over the first. It runs whatever the first
             // returned, so a failed reply is still reported for the group.
             self->_getUserAck(a);
             self->getFriendsAck(groupId, a);
         }));
}

void CYnImIoRequests::getUserInfo(const std::vector<int>& userIds)
{
    emit("getUserInfo", idList(userIds),
         ack([](CYnImIoRequests* self, const sio::message::list& a) { self->_getUserAck(a); }));
}

void CYnImIoRequests::getUserInfoEx(int userId, const UserDone& done)
{
    YNLOG_NOTICE(kLogFile) << "getUserInfoEx : "
                           << "[nUserId:" << userId << "]";
    emit("getUserInfo", idList({userId}), ack([done](CYnImIoRequests* self, const sio::message::list& a) {
             self->getUserInfoExAck(done, a);
         }));
}

bool CYnImIoRequests::_getUserAck(const sio::message::list& a)
{
    YNLOG_NOTICE(kLogFile) << "_getUserAck : "
                           << "[ ]";
    const sio::message::ptr data = CYnImIoImpl::_getAckHeader(a);
    std::vector<sio::message::ptr> elements;
    // Whatever is no array of objects stops here, a null pointer included, and no record is
    // delivered. An empty array passes and delivers a record without users.
    if (!objectElements(data, elements)) {
        YNLOG_NOTICE(kLogFile) << "_getUserAck err: [" << kLogFile << "," << __LINE__ << "]";
        return false;
    }
    auto record = std::make_shared<_IMIOUser>(eImUsers);
    for (const auto& element : elements) {
        _YnUserContact fresh;
        readUser(element, fresh);
        if (fresh.id <= 0) continue;
        // The -1 says that no medal was read, so the badge already stored is kept.
        if (SharedYnUserContactPtr contact = mergeUser(fresh, -1, eColumnsUserAck))
            record->users.push_back(contact);
    }
    deliver(record);
    return true;
}

void CYnImIoRequests::_getUserAckGroup(const sio::message::ptr& members)
{
    YNLOG_NOTICE(kLogFile) << "_getUserAckGroup : "
                           << "[ ]";
    std::vector<sio::message::ptr> elements;
    if (!objectElements(members, elements)) {
        YNLOG_NOTICE(kLogFile) << "_getUserAckGroup err: [" << kLogFile << "," << __LINE__ << "]";
        return;
    }
    auto record = std::make_shared<_IMIOUser>(eImUsersKeep);
    for (const auto& element : elements) {
        _YnUserContact fresh;
        readUser(element, fresh);
        // A member element names the user under "userId", so the id that readUser took from "id"
        // is replaced. This must come before the check and the merge, or the data would be stored
        // under the wrong contact.
        fresh.id = ynSioInt(element, "userId");
        if (fresh.id <= 0) continue;
        if (SharedYnUserContactPtr contact = mergeUser(fresh, -1, eColumnsMember))
            record->users.push_back(contact);
    }
    deliver(record);
}

// Calls done only after one valid user was read and merged. Each failing path returns without
// calling it, so a caller must not count on done to learn of a failure.
void CYnImIoRequests::getUserInfoExAck(const UserDone& done, const sio::message::list& a)
{
    if (a.empty() || isNull(a[0]) || !isKind(a[0], sio::message::flag_object)) {
        YNLOG_NOTICE(kLogFile) << "getUserInfoEx err: [" << kLogFile << "," << __LINE__ << "]";
        return;
    }
    const int status = ynSioInt(a[0], "status");
    if (status != 0) {
        YNLOG_NOTICE(kLogFile) << "getUserInfoEx over: [ status=" << status << "]";
        return;
    }
    const sio::message::ptr& data = ynSioMember(a[0], "data");
    if (isNull(data)) {
        YNLOG_NOTICE(kLogFile) << "getUserInfoEx err: [" << kLogFile << "," << __LINE__ << "]";
        return;
    }
    // One id was asked for, so a reply with none or with several users is not used.
    if (!isKind(data, sio::message::flag_array) || data->get_vector().size() != 1) return;
    const sio::message::ptr& object = data->get_vector().front();
    _YnUserContact fresh;
    if (!readUser(object, fresh) || fresh.id <= 0) return;
    SharedYnUserContactPtr contact = mergeUser(fresh, medalOf(object), eColumnsFull);
    if (contact && done) done(contact);
}

// ---------------------------------------------------------------------------
// Requests and answers

void CYnImIoRequests::applyAddFriend(int toUser, const std::wstring& remark)
{
    auto request = sio::object_message::create();
    request->get_map()["toUser"] = intMessage(toUser);
    request->get_map()["remark"] = textMessage(remark);
    emit("applyAddFriend", request,
         ack([](CYnImIoRequests* self, const sio::message::list& a) { self->applyAddFriendAck(a); }));
}

// The outcome is only logged; no record is delivered, whether the request was accepted or refused.
void CYnImIoRequests::applyAddFriendAck(const sio::message::list& a)
{
    if (a.empty()) {
        YNLOG_ERROR(kLogFile) << "applyAddFriend : error";
    } else if (isNull(a[0])) {
        YNLOG_ERROR(kLogFile) << "applyAddFriend : error.";
    } else if (ynSioInt(a[0], "status") != 0) {
        YNLOG_ERROR(kLogFile) << "applyAddFriend : " << ynSioWide(a[0], "messages");
    }
}

void CYnImIoRequests::responseApplyAddFriend(int toUser, const std::wstring& remark, int action,
                                             const std::wstring& remarkNick)
{
    auto request = sio::object_message::create();
    auto& map = request->get_map();
    // Only 3 and 4 accept. Any other action, 0 or 5 for example, is sent as a refusal.
    map["action"] = sio::string_message::create(action == 3 ? "Agree" : action == 4 ? "AgreeAndAdd" : "Deny");
    map["toUser"] = intMessage(toUser);
    map["remark"] = textMessage(remark);
    map["remark_nick"] = textMessage(remarkNick);
    emit("responseApplyAddFriend", request,
         ack([](CYnImIoRequests* self, const sio::message::list& a) { self->responseApplyAddFriendAck(a); }));
}

void CYnImIoRequests::responseApplyAddFriendAck(const sio::message::list& a)
{
    if (a.empty() || isNull(a[0])) {
        YNLOG_ERROR(kLogFile) << "responseApplyAddFriend : error.";
    } else if (ynSioInt(a[0], "status") != 0) {
        YNLOG_ERROR(kLogFile) << "responseApplyAddFriend : " << ynSioWide(a[0], "messages");
    }
}

// Sends the same event as responseApplyAddFriend, but hands the outcome to the caller through
// done.
void CYnImIoRequests::answerFriendRequest(int toUser, const std::wstring& remark, int action,
                                          const std::wstring& remarkNick,
                                          const std::function<void(int, const std::wstring&)>& done)
{
    auto request = sio::object_message::create();
    auto& map = request->get_map();
    map["action"] = sio::string_message::create(action == 3 ? "Agree" : action == 4 ? "AgreeAndAdd" : "Deny");
    map["toUser"] = intMessage(toUser);
    map["remark"] = textMessage(remark);
    map["remark_nick"] = textMessage(remarkNick);
    emit("responseApplyAddFriend", request, ack([done](CYnImIoRequests* self, const sio::message::list& a) {
             self->answerFriendRequestAck(done, a);
         }));
}

void CYnImIoRequests::answerFriendRequestAck(const std::function<void(int, const std::wstring&)>& done,
                                             const sio::message::list& a)
{
    responseApplyAddFriendAck(a);
    // The -1 stays when the reply is empty or null, so done can tell no answer from a refusal,
    // which brings the server's own status. The message is filled only for a status other than 0.
    int status = -1;
    std::wstring message;
    if (!a.empty() && !isNull(a[0])) {
        status = ynSioInt(a[0], "status");
        if (status != 0) message = ynSioWide(a[0], "messages");
    }
    if (done) done(status, message);
}

void CYnImIoRequests::removeFriend(int friendId, bool removeMyself)
{
    auto request = sio::object_message::create();
    request->get_map()["friendId"] = intMessage(friendId);
    request->get_map()["removeMyself"] = sio::bool_message::create(removeMyself);
    emit("removeFriend", request, ack([friendId](CYnImIoRequests* self, const sio::message::list& a) {
             self->removeFriendAck(friendId, a);
         }));
}

void CYnImIoRequests::removeFriendAck(int friendId, const sio::message::list& a)
{
    if (a.empty() || isNull(a[0])) {
        YNLOG_ERROR(kLogFile) << "removeFriend : error.";
        return;
    }
    if (ynSioInt(a[0], "status") != 0) {
        YNLOG_ERROR(kLogFile) << "removeFriend : " << ynSioWide(a[0], "messages");
        return;
    }
    // The record goes out only once the server has confirmed with status 0. A failed removal is
    // logged and delivers nothing.
    deliver(std::make_shared<_YnBase>(eImFriendRemove, friendId));
}

void CYnImIoRequests::updateProfile(const std::wstring& signature)
{
    auto request = sio::object_message::create();
    request->get_map()["signature"] = textMessage(signature);
    // The text is captured because the result record repeats it, and it is taken from the request,
    // not from the reply.
    emit("updateProfile", request, ack([signature](CYnImIoRequests* self, const sio::message::list& a) {
             self->updateProfileAck(signature, a);
         }));
}

void CYnImIoRequests::updateProfileAck(const std::wstring& signature, const sio::message::list& a)
{
    if (a.empty()) {
        YNLOG_ERROR(kLogFile) << "updateProfile : error";
        postUpdateResult(signature, eImNoReply, eImSignature, 0, 0);
        return;
    }
    // A null acknowledgement confirms nothing: the signature was not stored.
    if (isNull(a[0])) {
        YNLOG_ERROR(kLogFile) << "updateProfile : error.";
        postUpdateResult(signature, eImNoReply, eImSignature, 0, 0);
        return;
    }
    const int status = ynSioInt(a[0], "status");
    // Success and refusal share one record, told apart by its code: 0 means stored. The two zeros
    // fill the user and group, which a signature result does not use.
    postUpdateResult(signature, status, eImSignature, 0, 0);
    if (status != 0) YNLOG_ERROR(kLogFile) << "updateProfile : " << ynSioWide(a[0], "messages");
}

void CYnImIoRequests::updateFriendRemarkNick(int friendId, const std::wstring& remarkNick, int groupId)
{
    auto request = sio::object_message::create();
    request->get_map()["friendId"] = intMessage(friendId);
    request->get_map()["remarkNick"] = textMessage(remarkNick);
    // The friend group the friend belongs in; the server's default group is 0.
    request->get_map()["groupId"] = intMessage(groupId > 0 ? groupId : 0);
    emit("updateFriend", request,
         ack([groupId, friendId, remarkNick](CYnImIoRequests* self, const sio::message::list& a) {
             self->updateFriendRemarkNickAck(groupId, friendId, remarkNick, a);
         }));
}

void CYnImIoRequests::updateFriendRemarkNickAck(int groupId, int friendId, const std::wstring& remark,
                                                const sio::message::list& a)
{
    if (a.empty()) {
        YNLOG_ERROR(kLogFile) << "updateFriendRemarkNick : error";
        postUpdateResult(remark, eImNoReply, eImRemark, friendId, groupId);
        return;
    }
    if (isNull(a[0])) {
        postUpdateResult(remark, eImNoReply, eImRemark, friendId, groupId);
        return;
    }
    const int status = ynSioInt(a[0], "status");
    postUpdateResult(remark, status, eImRemark, friendId, groupId);
    if (status != 0) YNLOG_ERROR(kLogFile) << "updateFriendRemarkNick : " << ynSioWide(a[0], "messages");
}

// The type chooses the record: a signature result is a plain _YnBase without user or group, a
// remark result carries both. Any other type delivers nothing, so a new kind of update needs its
// own branch here.
void CYnImIoRequests::postUpdateResult(const std::wstring& text, int code, int type, int userId, int groupId)
{
    if (type == eImSignature) {
        deliver(std::make_shared<_YnBase>(eImSignature, code, text));
    } else if (type == eImRemark) {
        auto record = std::make_shared<_YnImIoUpdateRemark>();
        record->value = code;
        record->text = text;
        record->userId = userId;
        record->groupId = groupId;
        deliver(record);
    }
}
