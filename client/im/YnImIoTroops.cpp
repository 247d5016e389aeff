// The channel's troop requests, its two troop events, and the sending of
// pictures (notice, upload, picture).
#include <YnLog.h>
#include <mycpp/myString.h>

#include <cstdio>

#include "YnImApiReply.h"
#include "YnImIoAPI.h"
#include "YnImIoRequests.h"

namespace {

// Log target of the lines written here; TROOP_ERR also prints it inside the message text.
const char* const kLogFile = "im\\YnImIoImpl";

// A member reload stops after this many full pages (logged), so a service
// that never ends its pages cannot make the client page for ever.
constexpr int kMaxMemberPages = 100;

// A null pointer is of no kind, so callers can pass the result of ynSioMember straight in without
// testing it first.
bool isKind(const sio::message::ptr& value, sio::message::flag kind)
{
    return value && value->get_flag() == kind;
}

// A missing value and an explicit JSON null count as the same thing; getGroupMemberAck relies on
// this to accept a page that carries no members.
bool isNull(const sio::message::ptr& value)
{
    return !value || value->get_flag() == sio::message::flag_null;
}

sio::message::ptr intMessage(int value)
{
    return sio::int_message::create(value);
}

// Strings travel over socket.io as UTF-8 while the client keeps wide strings, so outgoing user
// text passes through here.
sio::message::ptr textMessage(const std::wstring& text)
{
    return sio::string_message::create(mycpp::myString::WideToUTF8(text));
}

// The common start of a troop acknowledgement: the first element as an
// object, or an empty pointer (the error line is the caller's).
sio::message::ptr ackObject(const sio::message::list& ack)
{
    // The emptiness test has to come first, because indexing an empty list is not allowed. An
    // empty list is a normal input: listAck passes one when the time-out wins.
    if (ack.empty() || isNull(ack[0]) || !isKind(ack[0], sio::message::flag_object)) return nullptr;
    return ack[0];
}

// Two integers joined by a dot, and nothing else.
bool parseVersion(const std::string& text, int& x, int& y)
{
    // The trailing %c catches leftovers: "3.17" converts two fields and passes with x = 3 and y =
    // 17, "3.17.2" converts three and "3" just one, so both are refused. The character test covers
    // what sscanf would let through, such as a leading blank or plus sign, or text after an
    // embedded zero byte.
    char rest = 0;
    return std::sscanf(text.c_str(), "%d.%d%c", &x, &y, &rest) == 2 && text.find('.') != std::string::npos &&
           text.find_first_not_of("0123456789.-") == std::string::npos;
}

}  // namespace

// A macro and not a function, so that __LINE__ names the failing check itself; several checks in
// one handler share the same prefix and could not be told apart otherwise.
#define TROOP_ERR(prefix) YNLOG_NOTICE(kLogFile) << prefix << kLogFile << "," << __LINE__ << "]"

// ---------------------------------------------------------------------------
// Creating and removing troops

void CYnImIoRequests::createGroup(int liveCourseId, int autoJoin, const std::wstring& name,
                                  const std::wstring& logoPath, const std::vector<int>& members)
{
    // Without a callback, createGroupAck delivers an _IMIOCreateTroop record instead.
    createGroup(liveCourseId, autoJoin, name, logoPath, members, nullptr);
}

// The request holds just the name, the join setting and the course. Members and logo need the id
// of the new troop, so they ride along in the acknowledgement's captures and are sent from
// createGroupAck once the service has given that id.
void CYnImIoRequests::createGroup(int liveCourseId, int autoJoin, const std::wstring& name,
                                  const std::wstring& logoPath, const std::vector<int>& members,
                                  const std::function<void(int, int)>& done)
{
    YNLOG_NOTICE(kLogFile) << "createGroup : "
                           << "[name:" << name << ",avatarLocal:" << logoPath << ",autoJoin:" << autoJoin
                           << ",nCourseUID:" << liveCourseId
                           << ",member count:" << static_cast<unsigned>(members.size()) << "]";
    auto request = sio::object_message::create();
    auto& map = request->get_map();
    map["name"] = textMessage(name);
    map["autoJoin"] = intMessage(autoJoin);
    map["liveCourseId"] = intMessage(liveCourseId);
    // The acknowledgement comes after this call has returned, when the caller's vector may be
    // gone, so the members are copied. The shared pointer lets copies of the lambda share that one
    // vector.
    auto kept = std::make_shared<std::vector<int>>(members);
    emit("addGroup", request, ack([logoPath, kept, done](CYnImIoRequests* self, const sio::message::list& a) {
             self->createGroupAck(logoPath, kept, done, a);
         }));
}

// A refusal goes straight to the result with troop id 0 and the service's text. A success first
// starts the follow-ups (members, logo, fresh troop list) and then reports; it does not wait for
// any of them, so a reported success says nothing about whether the members or the logo arrived.
void CYnImIoRequests::createGroupAck(const std::wstring& logoPath,
                                     const std::shared_ptr<std::vector<int>>& members,
                                     const std::function<void(int, int)>& done, const sio::message::list& a)
{
    if (a.empty()) {
        YNLOG_NOTICE(kLogFile) << "createGroup err: ["
                               << "0 == ack.size()," << kLogFile << "," << __LINE__ << "]";
        return;
    }
    const sio::message::ptr first = ackObject(a);
    if (!first) {
        TROOP_ERR("createGroup err: [");
        return;
    }
    const int status = ynSioInt(first, "status");
    YNLOG_NOTICE(kLogFile) << "createGroup over: [ status=" << status << "]";
    int troopId = 0;
    std::wstring message;
    if (status != 0) {
        message = ynSioWide(first, "messages");
    } else {
        const sio::message::ptr& data = ynSioMember(first, "data");
        if (!isKind(data, sio::message::flag_object)) {
            TROOP_ERR("createGroup err: [");
            return;
        }
        troopId = ynSioInt(data, "groupId");
        // The follow-ups below all address the troop by this id, so a success without a positive
        // one cannot be carried on.
        if (troopId <= 0) {
            TROOP_ERR("createGroup err: [");
            return;
        }
        // No request goes out for a troop created without members. Otherwise the adding has its
        // own request id and its own record (operation 3), separate from the creation's result.
        if (members && !members->empty())
            addGroupMember(troopId, std::make_shared<std::vector<int>>(*members));
        Uploader uploader;
        {
            // The hook is copied under the lock and called after its release: setUploader may swap
            // it from another thread, and the lock is not held while foreign code runs.
            std::lock_guard<std::mutex> guard(m_hookLock);
            uploader = m_uploader;
        }
        // A troop made without a logo has no picture to upload.
        if (uploader && !logoPath.empty()) {
            // The upload may finish on another thread after the channel has gone. A weak pointer
            // does not keep the channel's Life alive, and the continuation gives up when it has
            // expired or its self is null.
            const std::weak_ptr<CYnImIoImpl::Life> life = m_life;
            uploader(logoPath, [life, troopId](bool ok, const std::wstring& url) {
                if (!ok) return;
                std::shared_ptr<CYnImIoImpl::Life> l = life.lock();
                if (!l) return;
                std::lock_guard<std::recursive_mutex> guard(l->lock);
                // The call goes to whatever request object the channel uses by then, as the
                // continuation holds the troop id and no pointer to this object. The empty name is
                // left out by updateGroup, so the troop keeps its name, and a successful answer
                // makes updateGroupAck ask for the troop list again.
                if (l->self) l->self->requests()->updateGroup(troopId, std::wstring(), url, -9999, -9999);
            });
        }
        // Asked with false: the new troop has to show up in the list, but this is no sign-in, so
        // waiting messages are not fetched and a failure is not retried.
        getGroup(false);
    }
    // The callback takes the place of the record, so exactly one of them gets the result. It
    // receives status and id alone; the refusal text travels only in the record.
    if (done) {
        done(status, troopId);
        return;
    }
    auto record = std::make_shared<_IMIOCreateTroop>();
    record->status = status;
    record->troopId = troopId;
    record->message = message;
    deliver(record);
}

// The request id is not returned to the caller here; it just fills the record's field, as in the
// other troop operations.
void CYnImIoRequests::removeGroup(int troopId)
{
    YNLOG_NOTICE(kLogFile) << "removeGroup : "
                           << "[nTroopID:" << troopId << "]";
    const int requestId = CYnImIoImpl::newRequestId();
    auto request = sio::object_message::create();
    request->get_map()["groupId"] = intMessage(troopId);
    emit("removeGroup", request,
         ack([troopId, requestId](CYnImIoRequests* self, const sio::message::list& a) {
             self->removeGroupAck(troopId, requestId, a);
         }));
}

void CYnImIoRequests::removeGroupAck(int troopId, int requestId, const sio::message::list& a)
{
    const sio::message::ptr first = ackObject(a);
    if (!first) return;
    const int status = ynSioInt(first, "status");
    YNLOG_NOTICE(kLogFile) << "removeGroup over: [ status=" << status << "]";
    // A refusal is reported too, so the user hears of it; the troop stays.
    auto record = std::make_shared<_IMIOTroopHandle>();
    record->troopId = troopId;
    record->requestId = requestId;
    // The operation number tells the readers of _IMIOTroopHandle which request was answered: 2
    // removes a troop, 3 adds members, 4 removes a member, 5 changes a troop and 6 changes a
    // member. The handlers below must keep to these numbers.
    record->operation = 2;
    record->status = status;
    if (status != 0) record->message = ynSioWide(first, "messages");
    deliver(record);
    // The result is handed on before the fresh list is requested, and a refused removal changes
    // nothing that would need a reload.
    if (status == 0) getGroup(false);
}

// ---------------------------------------------------------------------------
// Troop list and members

void CYnImIoRequests::getGroup(bool fetchUnreadAfter)
{
    // Only the sign-in's request is repeated: getGroup(true) emits at most two requests,
    // getGroup(false) exactly one.
    emitGetGroup(fetchUnreadAfter, fetchUnreadAfter ? kGroupRetries : 0);
}

// The version is read anew at each attempt, so a repeat sends the cache's current one. Because
// listAck is used, a missing answer reaches getGroupAck as an empty list and takes the same path
// as a malformed reply.
void CYnImIoRequests::emitGetGroup(bool fetchUnreadAfter, int retries)
{
    const std::wstring version = troopVersion();
    YNLOG_NOTICE(kLogFile) << "getGroup : [version:" << version << "]";
    auto request = sio::object_message::create();
    request->get_map()["version"] = textMessage(version);
    emit("getGroup", request,
         listAck("getGroup", [fetchUnreadAfter, retries](CYnImIoRequests* self, const sio::message::list& a) {
             self->getGroupAck(fetchUnreadAfter, a, retries);
         }));
}

// The whole reply is checked, down to the kind of each element, before the first troop is built.
// One malformed element therefore makes the list a failure and never a shortened list that looks
// complete.
void CYnImIoRequests::getGroupAck(bool fetchUnreadAfter, const sio::message::list& a, int retries)
{
    // A troop list that does not come costs the troop list only: the
    // messages waiting since the sign-in are asked for all the same, and the
    // list is asked again a bounded number of times (the manager fetches a
    // troop's waiting messages when its troop arrives). The last failure is
    // handed on as a troop list without troops whose value says why (the
    // refusal's status or eImNoReply): the list could not be loaded, which
    // is not an empty one.
    auto failedWith = [&](int code) {
        // Runs at most once per sign-in, since the repeat below is emitted with false. Traced:
        // getGroup(true) fails with retries 1, so the unread messages are requested and
        // emitGetGroup(false, 0) goes out; if that fails too, the failure record is delivered.
        if (fetchUnreadAfter) withChannel([](CYnImIoImpl& channel) { channel.getUnread(true); });
        if (retries > 0) {
            // Nothing is delivered while an attempt is left, so listeners hear of one outcome per
            // request chain.
            emitGetGroup(false, retries - 1);
            return;
        }
        auto record = std::make_shared<_IMIOTroop>();
        record->value = code;
        deliver(record);
    };
    auto failed = [&] { failedWith(eImNoReply); };
    const sio::message::ptr first = ackObject(a);
    if (!first) {
        TROOP_ERR("getGroup err: [");
        failed();
        return;
    }
    const int status = ynSioInt(first, "status");
    if (status != 0) {
        YNLOG_NOTICE(kLogFile) << "getGroup over: [ status=" << status << "]";
        failedWith(status);
        return;
    }
    const sio::message::ptr& data = ynSioMember(first, "data");
    if (!isKind(data, sio::message::flag_object)) {
        TROOP_ERR("getGroup err: [");
        failed();
        return;
    }
    auto head = std::make_shared<_IMTroopHead>();
    head->version = ynSioWide(data, "version");
    const sio::message::ptr& groups = ynSioMember(data, "groups");
    if (!isKind(groups, sio::message::flag_array)) {
        TROOP_ERR("getGroup err: [");
        failed();
        return;
    }
    const auto& elements = groups->get_vector();
    for (const auto& element : elements) {
        if (!isKind(element, sio::message::flag_object)) {
            TROOP_ERR("getGroup err: [");
            failed();
            return;
        }
    }
    YNLOG_NOTICE(kLogFile) << "getGroup over: [size:" << static_cast<unsigned>(elements.size())
                           << ",version:" << head->version << "]";
    for (const auto& element : elements) {
        // The limit counts the troops taken, so elements skipped for a bad id do not use it up.
        if (head->troops.size() >= kMaxElements) break;
        const int id = ynSioInt(element, "id");
        if (id <= 0) continue;
        // A fresh record: the cache merges it into its own object on the UI
        // thread, which drops the troop's member list as a reload does.
        auto troop = std::make_shared<_IMTroop>();
        troop->autoJoin = ynSioInt(element, "autoJoin");
        troop->courseId = ynSioInt(element, "courseId");
        troop->createTime = ynSioInt(element, "createTime");
        troop->creator = ynSioInt(element, "creator");
        troop->forbid = ynSioInt(element, "forbid");
        troop->id = id;
        troop->status = ynSioInt(element, "status");
        troop->tempChat = ynSioInt(element, "tempChat");
        troop->logo = ynSioWide(element, "logo");
        troop->name = ynSioWide(element, "name");
        head->troops.push_back(troop);
        YNLOG_NOTICE(kLogFile) << "  getGroup over: [nId:" << id << "]";
    }
    auto record = std::make_shared<_IMIOTroop>();
    record->head = head;
    // Tells the receiver of the record whether the waiting messages are still to be fetched. It is
    // false after a repeat, because the first failure has already asked for them.
    record->fetchUnreadAfter = fetchUnreadAfter;
    deliver(record);
}

// Fetches one page and gathers its members in the head. The first call may pass a null head and
// gets a fresh one; getGroupMemberAck then calls back here with the same head for the following
// pages, and a single record is delivered after the last.
void CYnImIoRequests::getGroupMember(int localVersion, int serverVersion, int troopId, int page,
                                     const std::shared_ptr<_IMTroopMemberHead>& given)
{
    YNLOG_NOTICE(kLogFile) << "getGroupMember : "
                           << "[nGroupID:" << troopId << ",nPageIndex:" << page
                           << ",nVersionLocal:" << localVersion << ",nVersionServer:" << serverVersion << "]";
    std::shared_ptr<_IMTroopMemberHead> head = given ? given : std::make_shared<_IMTroopMemberHead>();
    // The first page names just the local version; later pages add the server version taken from
    // the previous reply. With local 7 and server 12, page 1 sends "7" and page 2 sends "7.12".
    const std::string version = page <= 1
                                    ? std::to_string(localVersion)
                                    : std::to_string(localVersion) + "." + std::to_string(serverVersion);
    auto request = sio::object_message::create();
    auto& map = request->get_map();
    map["groupId"] = intMessage(troopId);
    map["page"] = intMessage(page);
    // getGroupMemberAck compares the element count with the same constant to find the last page,
    // so the size asked for and the size compared must stay equal.
    map["size"] = intMessage(kMemberPageSize);
    map["version"] = sio::string_message::create(version);
    emit("getGroupMember", request,
         ack([troopId, head, page, localVersion](CYnImIoRequests* self, const sio::message::list& a) {
             self->getGroupMemberAck(troopId, head, page, localVersion, a);
         }));
}

// Any failure, on whichever page, ends the reload without a record. The pages gathered so far are
// dropped with the head, so the troop cache never receives a member list cut off by an error.
void CYnImIoRequests::getGroupMemberAck(int troopId, const std::shared_ptr<_IMTroopMemberHead>& head,
                                        int page, int localVersion, const sio::message::list& a)
{
    const sio::message::ptr first = ackObject(a);
    if (!first) {
        TROOP_ERR("getGroupMember err: [");
        return;
    }
    const int status = ynSioInt(first, "status");
    if (status != 0) {
        YNLOG_NOTICE(kLogFile) << "getGroupMember over: [ status=" << status << "]";
        return;
    }
    const sio::message::ptr& data = ynSioMember(first, "data");
    if (!isKind(data, sio::message::flag_object)) {
        TROOP_ERR("getGroupMember err: [");
        return;
    }
    const std::string versionText = sioMessageToString(ynSioMember(data, "version"), std::string());
    int x = 0, y = 0;
    // Only the second number is used further, as the server version; the first is parsed just to
    // check the form.
    if (!parseVersion(versionText, x, y)) {
        YNLOG_DEBUG(kLogFile) << "version invalid:" << versionText << "\n";
        TROOP_ERR("getGroupMember err: [");
        return;
    }
    const sio::message::ptr& members = ynSioMember(data, "members");
    std::vector<sio::message::ptr> elements;
    // Missing or null members make an empty page and not an error: the reload then ends normally
    // and delivers what the earlier pages brought.
    if (!isNull(members)) {
        if (!isKind(members, sio::message::flag_array)) {
            TROOP_ERR("getGroupMember err: [");
            return;
        }
        // All elements are checked before the first is filed, so a malformed page leaves the
        // shared head's member list as it was.
        for (const auto& element : members->get_vector()) {
            if (!isKind(element, sio::message::flag_object)) {
                TROOP_ERR("getGroupMember err: [");
                return;
            }
            elements.push_back(element);
        }
    }
    // Each page overwrites the version, so the delivered head carries the one from the last page.
    head->version = std::to_wstring(y);
    for (const auto& element : elements) {
        const int userId = ynSioInt(element, "userId");
        // Naming the troop is optional: when troop 40 was asked for, an element with groupId 41 is
        // skipped, while one without a groupId is kept and filed under 40.
        const sio::message::ptr& named = ynSioMember(element, "groupId");
        // Filed under the troop asked for: an element of another troop is
        // not this troop's member.
        if (userId <= 0 || (named && ynSioInt(element, "groupId") != troopId)) continue;
        // 1000 * 20 = 20000 members, which is also what 100 full pages of 200 hold. It bounds a
        // single reply that brings far more elements than the page size asked for.
        if (head->members->size() >= kMaxElements * 20) break;
        auto member = std::make_shared<_IMTroopMember>();
        member->id = ynSioInt(element, "id");
        member->groupId = troopId;
        member->userId = userId;
        member->forbid = ynSioInt(element, "forbid");
        // The reply calls the role "grole", whereas updateGroupMember sends it as "role".
        member->role = ynSioInt(element, "grole");
        member->status = ynSioInt(element, "status");
        member->createTime = ynSioInt(element, "createTime");
        member->avatar = ynSioWide(element, "avatar");
        member->nick = ynSioWide(element, "nick");
        member->username = ynSioWide(element, "username");
        member->gender = ynSioWide(element, "gender");
        member->classNick = ynSioWide(element, "classNick");
        member->online = ynSioInt(element, "online");
        const sio::message::ptr& medals = ynSioMember(element, "medals");
        // Medals are optional and never spoil the member: another kind of value gives none,
        // entries that are no strings are skipped, and at most 64 are kept.
        if (isKind(medals, sio::message::flag_array)) {
            for (const auto& medal : medals->get_vector()) {
                if (member->medals.size() >= 64) break;
                if (isKind(medal, sio::message::flag_string))
                    member->medals.push_back(mycpp::myString::UTF8ToWide(medal->get_string()));
            }
        }
        head->members->push_back(member);
    }
    // One line per page, not one per member (a troop has hundreds).
    YNLOG_NOTICE(kLogFile) << "getGroupMember over: [groupID:" << troopId << ",page:" << page
                           << ",size:" << static_cast<unsigned>(elements.size())
                           << ",version:" << head->version << "]";
    // The users behind the members are reported page by page from the raw array, ahead of the
    // member record. The test also keeps a null member value away from that call.
    if (!elements.empty()) _getUserAckGroup(members);
    // A full page means another may follow. The raw elements are counted and not the members kept,
    // since skipped elements fill the page as well. A troop of 450 takes three requests (200, 200,
    // 50); one of 400 also takes three, the last one empty.
    if (static_cast<int>(elements.size()) == kMemberPageSize) {
        if (page < kMaxMemberPages) {
            // The next page's acknowledgement takes over the head and the duty to deliver the
            // record, hence the return right after.
            getGroupMember(localVersion, y, troopId, page + 1, head);
            return;
        }
        YNLOG_ERROR(kLogFile) << "getGroupMember : " << troopId << " still full after " << page
                              << " pages, the reload ends here";
    }
    // Reached once per reload: after a page that is not exactly full, or at the page limit, where
    // the members gathered so far are still delivered.
    auto record = std::make_shared<_IMIOTroopMember>();
    record->head = head;
    record->troopId = troopId;
    deliver(record);
}

// ---------------------------------------------------------------------------
// Members and settings of a troop

int CYnImIoRequests::addGroupMember(int troopId, const std::shared_ptr<std::vector<int>>& given)
{
    // A null list is treated as an empty one, and the request is sent all the same. A given list
    // is shared and not copied: it ends up in the result record, so a caller that changes it
    // afterwards changes what the record says.
    std::shared_ptr<std::vector<int>> userIds = given ? given : std::make_shared<std::vector<int>>();
    YNLOG_NOTICE(kLogFile) << "addGroupMember : "
                           << "[nGroupID:" << troopId
                           << ",size nUserID:" << static_cast<unsigned>(userIds->size()) << "]";
    // Returned at once and repeated in the result record, which is how a caller matches the later
    // answer to its call.
    const int requestId = CYnImIoImpl::newRequestId();
    auto request = sio::object_message::create();
    request->get_map()["groupId"] = intMessage(troopId);
    auto uids = sio::array_message::create();
    for (int id : *userIds) uids->get_vector().push_back(intMessage(id));
    request->get_map()["uids"] = uids;
    emit("addGroupMember", request,
         ack([requestId, userIds, troopId](CYnImIoRequests* self, const sio::message::list& a) {
             self->addGroupMemberAck(requestId, userIds, troopId, a);
         }));
    return requestId;
}

void CYnImIoRequests::addGroupMemberAck(int requestId, const std::shared_ptr<std::vector<int>>& userIds,
                                        int troopId, const sio::message::list& a)
{
    const sio::message::ptr first = ackObject(a);
    if (!first) {
        TROOP_ERR("addGroupMember err: [");
        return;
    }
    // Refusals are delivered as well as successes; receivers have to look at the status before
    // they treat the users as added.
    auto record = std::make_shared<_IMIOTroopHandle>();
    record->requestId = requestId;
    record->operation = 3;
    record->status = ynSioInt(first, "status");
    record->userIds = userIds;
    record->troopId = troopId;
    if (record->status != 0) record->message = ynSioWide(first, "messages");
    deliver(record);
}

// Same pattern as addGroupMember: the returned id comes back in a record, here with operation 4.
int CYnImIoRequests::removeGroupMember(int troopId, int memberId)
{
    YNLOG_NOTICE(kLogFile) << "removeGroupMember : "
                           << "[nGroupID:" << troopId << ",nGUID:" << memberId << "]";
    const int requestId = CYnImIoImpl::newRequestId();
    auto request = sio::object_message::create();
    request->get_map()["groupId"] = intMessage(troopId);
    request->get_map()["memberId"] = intMessage(memberId);
    emit("removeGroupMember", request,
         ack([requestId, memberId, troopId](CYnImIoRequests* self, const sio::message::list& a) {
             self->removeGroupMemberAck(requestId, memberId, troopId, a);
         }));
    return requestId;
}

void CYnImIoRequests::removeGroupMemberAck(int requestId, int memberId, int troopId,
                                           const sio::message::list& a)
{
    const sio::message::ptr first = ackObject(a);
    if (!first) {
        TROOP_ERR("removeGroupMember err: [");
        return;
    }
    auto record = std::make_shared<_IMIOTroopHandle>();
    record->requestId = requestId;
    record->operation = 4;
    record->status = ynSioInt(first, "status");
    record->troopId = troopId;
    // A count of one and then the value: a vector holding just memberId, so single-member
    // operations fill the same field as the adding of many.
    record->userIds = std::make_shared<std::vector<int>>(1, memberId);
    if (record->status != 0) record->message = ynSioWide(first, "messages");
    deliver(record);
}

namespace {

bool isWebAddress(const std::wstring& url)
{
    return url.rfind(L"http://", 0) == 0 || url.rfind(L"https://", 0) == 0;
}

}  // namespace

// Sends the troop id and just those settings the caller gave. A logo that is refused is logged and
// left out, and the request still goes out with the remaining fields.
int CYnImIoRequests::updateGroup(int troopId, const std::wstring& name, const std::wstring& logo,
                                 int autoJoin, int tempChat)
{
    YNLOG_NOTICE(kLogFile) << "updateGroup : "
                           << "[nGroupID:" << troopId << ",name:" << name << ",logo:" << logo
                           << ",autoJoin:" << autoJoin << ",nTempChat:" << tempChat << "]";
    const int requestId = CYnImIoImpl::newRequestId();
    auto request = sio::object_message::create();
    auto& map = request->get_map();
    map["groupId"] = intMessage(troopId);
    // Empty text means "not given", so this call cannot be used to clear a name or a logo.
    if (!name.empty()) map["name"] = textMessage(name);
    if (!logo.empty()) {
        // Only a web address is a logo the members' clients may load.
        if (isWebAddress(logo))
            map["logo"] = textMessage(logo);
        else
            YNLOG_ERROR(kLogFile) << "updateGroup : the logo is no web address, left out";
    }
    // The marker stands for "not given" so that 0 remains a value that can be sent.
    if (autoJoin != kImNotGiven) map["autoJoin"] = intMessage(autoJoin);
    if (tempChat != kImNotGiven) map["tempChat"] = intMessage(tempChat);
    emit("updateGroup", request,
         ack([requestId, troopId](CYnImIoRequests* self, const sio::message::list& a) {
             self->updateGroupAck(requestId, troopId, a);
         }));
    return requestId;
}

void CYnImIoRequests::updateGroupAck(int requestId, int troopId, const sio::message::list& a)
{
    const sio::message::ptr first = ackObject(a);
    if (!first) {
        TROOP_ERR("updateGroup err: [");
        return;
    }
    const int status = ynSioInt(first, "status");
    // The reload goes out before the record is handed on, but its reply arrives by an
    // acknowledgement of its own; a listener to this record must not expect the new settings in
    // the troop list yet.
    if (status == 0) getGroup(false);
    auto record = std::make_shared<_IMIOTroopHandle>();
    record->requestId = requestId;
    record->operation = 5;
    record->status = status;
    record->troopId = troopId;
    if (status != 0) record->message = ynSioWide(first, "messages");
    deliver(record);
}

// The new values are captured for the acknowledgement because its handler reads only status and
// message from the reply; the record can learn the change from nowhere else.
int CYnImIoRequests::updateGroupMember(int troopId, int memberId, const std::wstring& classNick, int forbid,
                                       int role)
{
    YNLOG_NOTICE(kLogFile) << "updateGroupMember : "
                           << "[nGroupID:" << troopId << ",nGUID:" << memberId << ",sNick:" << classNick
                           << ",nForbid:" << forbid << ",nRole:" << role << "]";
    const int requestId = CYnImIoImpl::newRequestId();
    auto request = sio::object_message::create();
    auto& map = request->get_map();
    map["groupId"] = intMessage(troopId);
    map["memberId"] = intMessage(memberId);
    // Left out when empty, so a nickname in the troop cannot be cleared this way.
    if (!classNick.empty()) map["classNick"] = textMessage(classNick);
    if (forbid != kImNotGiven) map["forbid"] = intMessage(forbid);
    if (role != kImNotGiven) map["role"] = intMessage(role);
    emit("updateGroupMember", request,
         ack([requestId, troopId, memberId, classNick, forbid, role](CYnImIoRequests* self,
                                                                     const sio::message::list& a) {
             self->updateGroupMemberAck(requestId, troopId, memberId, classNick, forbid, role, a);
         }));
    return requestId;
}

void CYnImIoRequests::updateGroupMemberAck(int requestId, int troopId, int memberId,
                                           const std::wstring& classNick, int forbid, int role,
                                           const sio::message::list& a)
{
    const sio::message::ptr first = ackObject(a);
    if (!first) {
        TROOP_ERR("updateGroupMember err: [");
        return;
    }
    // The cached member takes the change on the UI thread, before the
    // windows hear of the result (the manager's troop-operation step).
    auto record = std::make_shared<_IMIOTroopHandle>();
    record->requestId = requestId;
    record->operation = 6;
    record->status = ynSioInt(first, "status");
    record->troopId = troopId;
    record->userIds = std::make_shared<std::vector<int>>(1, memberId);
    // These are the values as requested, filled in on a refusal too. A receiver must check the
    // status first and then skip an empty nickname and any number equal to kImNotGiven, since
    // those were not part of the request.
    record->classNick = classNick;
    record->forbid = forbid;
    record->role = role;
    if (record->status != 0) record->message = ynSioWide(first, "messages");
    deliver(record);
}

void CYnImIoRequests::getAllOnlineGroupMembers()
{
    YNLOG_NOTICE(kLogFile) << "getAllOnlineGroupMembers : "
                           << "[ ]";
    emit("getOnline", sio::object_message::create(),
         ack([](CYnImIoRequests* self, const sio::message::list& a) {
             self->getAllOnlineGroupMembersAck(a);
         }));
}

// Turns the reply into one status record for all users listed. Failures end with a log line and no
// record, so nobody's online state changes through them.
void CYnImIoRequests::getAllOnlineGroupMembersAck(const sio::message::list& a)
{
    const sio::message::ptr first = ackObject(a);
    if (!first) {
        TROOP_ERR("getAllOnlineGroupMembers err: [");
        return;
    }
    const int status = ynSioInt(first, "status");
    if (status != 0) {
        YNLOG_NOTICE(kLogFile) << "getAllOnlineGroupMembers over: [ status=" << status << "]";
        return;
    }
    const sio::message::ptr& data = ynSioMember(first, "data");
    if (!isKind(data, sio::message::flag_array)) {
        TROOP_ERR("getAllOnlineGroupMembers err: [");
        return;
    }
    const auto& elements = data->get_vector();
    YNLOG_NOTICE(kLogFile) << "getAllOnlineGroupMembers over : "
                           << "[size:" << static_cast<unsigned>(elements.size()) << "]";
    auto record = std::make_shared<_YnImIoFriendStatus>();
    // One flag holds for the whole record: every id in it is online. Users the reply does not list
    // are not mentioned, so the record alone marks nobody as offline.
    record->online = 1;
    for (const auto& element : elements) {
        // The same bound of 20000 as for a troop's members, counted on the ids taken.
        if (record->userIds.size() >= kMaxElements * 20) break;
        const int uid = ynSioInt(element, "uid");
        if (uid <= 0) continue;
        record->userIds.push_back(uid);
        YNLOG_NOTICE(kLogFile) << "    getAllOnlineGroupMembers : "
                               << "[User ID:" << uid << "]";
    }
    deliver(record);
}

// Passes on which troop changed and loads nothing itself; fetching the members again is up to the
// record's receiver. hasAck is only logged.
void CYnImIoRequests::onEventMemberChange(const std::string& name, const sio::message::ptr& data, bool hasAck)
{
    YNLOG_NOTICE(kLogFile) << "onEventMemberChange : "
                           << "[name:" << name << ",hasAck:" << (hasAck ? "true" : "false") << "]";
    if (!isKind(data, sio::message::flag_object)) {
        TROOP_ERR("onEventMemberChange err: [");
        return;
    }
    auto record = std::make_shared<_IMIOTroopMemberChange>();
    record->troopId = ynSioInt(data, "groupId");
    deliver(record);
}

void CYnImIoRequests::onEventGroupChange()
{
    YNLOG_NOTICE(kLogFile) << "onEventGroupChange : "
                           << "[ ]";
    // The handler is given no details of the change, so the whole list is requested again, without
    // the unread messages and without a repeat on failure.
    getGroup(false);
}

// ---------------------------------------------------------------------------
// Pictures

void CYnImIoRequests::sendPictureMessage(bool isTroop, int destId, unsigned timestamp,
                                         const std::wstring& path)
{
    // The notice goes out before the upload starts, and the picture message follows once the
    // address is known. Both carry the same timestamp and destination, which ties them together.
    emitPictureNotice(timestamp, destId, isTroop);
    const std::weak_ptr<CYnImIoImpl::Life> life = m_life;
    // The raw pointer may dangle by the time the upload ends. It is therefore only compared, under
    // the channel's lock, with the request object in use, and called through when the two are the
    // same; otherwise the result is dropped.
    CYnImIoRequests* self = this;
    ynImUploadPicture(path, [life, self, timestamp, destId, isTroop](bool ok, const std::wstring& url) {
        std::shared_ptr<CYnImIoImpl::Life> l = life.lock();
        if (!l) return;
        std::lock_guard<std::recursive_mutex> guard(l->lock);
        if (l->self && l->self->requests().get() == self)
            self->onPictureUploaded(timestamp, destId, isTroop, ok, url);
    });
}

// Decides the fate of the picture: a usable address leads to the picture message, anything else to
// one failure record.
void CYnImIoRequests::onPictureUploaded(unsigned timestamp, int destId, bool isTroop, bool ok,
                                        const std::wstring& url)
{
    if (ok && isWebAddress(url)) {
        emitPictureMessage(timestamp, destId, url, isTroop);
        return;
    }
    // Reached with ok set only when the address was turned down above; a failed upload gets no
    // line here.
    if (ok) YNLOG_ERROR(kLogFile) << "sendPictureMessage : the uploaded picture's address is no web address";
    // The one result of this picture: the notice's acknowledgement files none.
    auto record = std::make_shared<_YnImIoSendMessage>();
    // Destination, kind of chat and timestamp together tell the receiver which picture failed, as
    // the record has no request id filled in.
    record->value = eImSendFailed;
    record->isTroop = isTroop;
    record->destId = destId;
    record->timestamp = timestamp;
    deliver(record);
}

namespace {

// The type tells troop ids and user ids apart: destination 5 gives id 5 with "G" for a troop and
// id 5 with "P" for a user. The notice and the picture message must build it alike to reach the
// same chat.
sio::message::ptr sessionOf(int destId, bool isTroop)
{
    auto session = sio::object_message::create();
    session->get_map()["id"] = intMessage(destId);
    session->get_map()["type"] = sio::string_message::create(isTroop ? "G" : "P");
    return session;
}

}  // namespace

// Emitted directly and not through the channel's emitSendMessage, unlike the picture message, so
// its acknowledgement goes to pictureNoticeAck and is merely logged.
void CYnImIoRequests::emitPictureNotice(unsigned timestamp, int destId, bool isTroop)
{
    auto request = sio::object_message::create();
    auto& map = request->get_map();
    map["type"] = sio::string_message::create("C");
    map["session"] = sessionOf(destId, isTroop);
    auto content = sio::object_message::create();
    content->get_map()["type"] = sio::string_message::create("P");
    content->get_map()["timestamp"] = intMessage(static_cast<int>(timestamp));
    map["content"] = content;
    emit("sendMessage", request,
         ack([](CYnImIoRequests* self, const sio::message::list& a) { self->pictureNoticeAck(a); }));
}

// Logs a failure and files no record: a lost notice does not stop the picture, whose outcome is
// reported separately, and a second record would give one picture two results.
void CYnImIoRequests::pictureNoticeAck(const sio::message::list& a)
{
    if (a.empty() || isNull(a[0]))
        YNLOG_ERROR(kLogFile) << "sendMessageAck : error.";
    else if (ynSioInt(a[0], "status") != 0)
        YNLOG_ERROR(kLogFile) << "sendMessageAck : " << ynSioWide(a[0], "messages");
}

// Sent by the channel's own emitSendMessage, which also receives destination, timestamp and kind
// of chat beside the request.
void CYnImIoRequests::emitPictureMessage(unsigned timestamp, int destId, const std::wstring& url,
                                         bool isTroop)
{
    auto request = sio::object_message::create();
    auto& map = request->get_map();
    map["type"] = sio::string_message::create("I");
    map["session"] = sessionOf(destId, isTroop);
    auto content = sio::object_message::create();
    auto& c = content->get_map();
    c["url"] = textMessage(url);
    // Width, height and size are fixed values, the same for every picture; they are not measured
    // from the file and say nothing about it.
    c["width"] = intMessage(300);
    c["height"] = intMessage(300);
    c["size"] = intMessage(100);
    c["timestamp"] = intMessage(static_cast<int>(timestamp));
    map["content"] = content;
    // withChannel runs the lambda before it returns, so capturing the locals by reference is sound
    // here. When the channel is gone, nothing is sent.
    withChannel([&](CYnImIoImpl& channel) { channel.emitSendMessage(request, destId, timestamp, isTroop); });
}
