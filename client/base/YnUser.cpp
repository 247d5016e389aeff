/*
 * Answers what to call a user and which role the user holds, and copies one record into another.
 * Names fall back along a fixed order, and role questions look at both a role id and a bit in
 * roleFlags. The copyFrom methods run from the most derived record down to _YnUser, each level
 * copying its own fields and handing the rest to its base. Some members are left out, so a copy
 * refreshes an existing record and is not a clone.
 */
#include "YnUser.h"

#include "YnCurrentUser.h"

std::wstring _YnUser::getShowName(int kind) const
{
    if (kind == 1 && !username.empty()) return username;
    if (kind == 2 && !nickname.empty()) return nickname;
    // Kind 1 or 2 with an empty field lands here too: kind 2 with nickname "" and name "abc" gives
    // "abc".
    return name.empty() ? username : name;
}

std::wstring _YnUser::getNameOrNick() const
{
    return nickname.empty() ? username : nickname;
}

bool _YnUser::isVip(bool inRoom) const
{
    // Inside a room only liveRoleId counts, so roleId 7 or flag bit 2 (value 4) gives no VIP
    // there.
    if (inRoom) return liveRoleId == 7;
    return roleId == 7 || (roleFlags & (1u << 2)) != 0;
}

bool _YnUser::isGroupLeader() const
{
    return roleId == 6 || (roleFlags & (1u << 6)) != 0;
}
bool _YnUser::isMonitor() const
{
    return roleId == 13 || (roleFlags & (1u << 7)) != 0;
}
bool _YnUser::isHeadTeacher() const
{
    return roleId == 4 || (roleFlags & (1u << 8)) != 0;
}
bool _YnUser::hasFlag9() const
{
    return (roleFlags & (1u << 9)) != 0;
}

bool _YnUser::isSelf() const
{
    return id == CYnCurrentUser::instance().userId();
}

void _YnUser::copyFrom(const std::shared_ptr<_YnUser>& other)
{
    if (!other || other.get() == this) return;
    id = other->id;
    inviteUserId = other->inviteUserId;
    roleId = other->roleId;
    ident = other->ident;
    roleFlags = other->roleFlags;
    name = other->name;
    nickname = other->nickname;
    username = other->username;
    avatarUrl = other->avatarUrl;
    // An avatar already held is kept; the other's is shared only when there is none.
    if (!avatar) avatar = other->avatar;
}

std::wstring getShowName(const _YnUser* user, int kind)
{
    return user ? user->getShowName(kind) : std::wstring();
}

std::wstring getShowName(const std::shared_ptr<_YnUser>& user, int kind)
{
    return getShowName(user.get(), kind);
}

std::wstring _YnUserContact::getShowName() const
{
    if (!remark.empty()) return remark;
    if (!username.empty()) return username;
    return nickname;
}

void _YnUserContact::copyFrom(const std::shared_ptr<_YnUserContact>& other)
{
    if (!other || other.get() == this) return;
    online = other->online;
    gender = other->gender;
    remark = other->remark;
    signature = other->signature;
    reserved1 = other->reserved1;
    reserved2 = other->reserved2;
    _YnUser::copyFrom(std::static_pointer_cast<_YnUser>(other));
}

void _YnUserLogin::copyFrom(const std::shared_ptr<_YnUserLogin>& other)
{
    if (!other || other.get() == this) return;
    reserved1Text = other->reserved1Text;
    reserved2Text = other->reserved2Text;
    reserved3Text = other->reserved3Text;
    sessionToken = other->sessionToken;
    qcloudSign = other->qcloudSign;
    registerDate = other->registerDate;
    verified = other->verified;
    extend = other->extend;
    _YnUserContact::copyFrom(std::static_pointer_cast<_YnUserContact>(other));
}

void registerYnBaseMetaTypes()
{
    // Qt needs these registrations before a queued signal can carry the types to another thread.
    qRegisterMetaType<SharedYnBasePtr>("SharedYnBasePtr");
    qRegisterMetaType<SharedIYnDialogPtr>("SharedIYnDialogPtr");
    qRegisterMetaType<SharedYnUserContactPtr>("SharedYnUserContactPtr");
    qRegisterMetaType<SharedYnUserLoginPtr>("SharedYnUserLoginPtr");
}
