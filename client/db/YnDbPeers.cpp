/*
 * Hashes picture URLs, checks picture files, and answers the look-ups of the row readers and troop
 * queries through one shared set of hooks. A look-up tries its installed hook first and falls back
 * to a fresh record when the hook is missing or returns nothing. The member queries scan the
 * troop's member list in order, skip null entries and take the signed-in user's id from the same
 * hooks, where 0 means nobody.
 */
#include "YnDbPeers.h"

#include <mycpp/myFile.h>

#include <QImageReader>
#include <QString>

int ynDbUrlHash(const std::wstring& url)
{
    // Unsigned, so long URLs wrap modulo 2^32 instead of overflowing a signed int. For "ab" the
    // steps give 97, then 97 * 131 + 98 = 12805.
    uint32_t h = 0;
    for (wchar_t wc : url) {
        const uint32_t c = static_cast<uint32_t>(wc);
        if (c > 0xFFFF) {
            // Outside the basic plane a character is two UTF-16 code units.
            const uint32_t v = c - 0x10000;
            // U+1F600 gives v = 0xF600 and is hashed as 0xD83D, then 0xDE00, so a 32-bit wchar_t
            // yields the same hash as UTF-16 text.
            h = h * 131 + (0xD800 + (v >> 10));
            h = h * 131 + (0xDC00 + (v & 0x3FF));
        } else {
            h = h * 131 + c;
        }
    }
    // Dropping the top bit keeps the result from being negative.
    return static_cast<int>(h & 0x7FFFFFFF);
}

bool ynDbIsImageFile(const std::wstring& path)
{
    if (path.empty() || !mycpp::myFile::isExist(path)) {
        return false;
    }
    QImageReader reader(QString::fromStdWString(path));
    if (reader.read().isNull()) {
        mycpp::myFile::remove(path);
        return false;
    }
    return true;
}

CYnDbPeers& CYnDbPeers::instance()
{
    // Never destroyed: the managers that install the hooks are singletons
    // built before main, and they clear their hooks in static teardown.
    static CYnDbPeers* const peers = new CYnDbPeers;
    return *peers;
}

std::shared_ptr<_YnUserContact> CYnDbPeers::contact(int userId)
{
    auto& peers = instance();
    if (peers.getContact) {
        if (auto found = peers.getContact(userId)) {
            return found;
        }
    }
    // The fallback record is not stored anywhere, so two calls without a hook return two separate
    // objects.
    auto fresh = std::make_shared<_YnUserContact>();
    fresh->id = userId;
    return fresh;
}

std::shared_ptr<_IMTroop> CYnDbPeers::troop(int troopId)
{
    auto& peers = instance();
    if (peers.getOrAddTroop) {
        if (auto found = peers.getOrAddTroop(troopId)) {
            return found;
        }
    }
    auto fresh = std::make_shared<_IMTroop>();
    fresh->id = troopId;
    return fresh;
}

std::shared_ptr<_IMTroopMember> CYnDbPeers::troopMember(int troopId, int userId)
{
    auto& peers = instance();
    if (peers.getOrAddTroopMember) {
        if (auto found = peers.getOrAddTroopMember(troopId, userId)) {
            return found;
        }
    }
    auto fresh = std::make_shared<_IMTroopMember>();
    fresh->groupId = troopId;
    fresh->userId = userId;
    return fresh;
}

std::shared_ptr<_YnUserContact> _IMTroopMember::getUser()
{
    // The first look-up is kept in the member; a later change of userId does not replace it.
    if (!contact) {
        contact = CYnDbPeers::contact(userId);
    }
    return contact;
}

int CYnDbPeers::myUserId()
{
    auto& peers = instance();
    return peers.signedInUserId ? peers.signedInUserId() : 0;
}

bool _IMTroopMember::isMyself() const
{
    const int me = CYnDbPeers::myUserId();
    // Without the zero test, a member whose userId is still 0 would count as the user while nobody
    // is signed in.
    return me != 0 && userId == me;
}

namespace {

int resolveUser(int userId)
{
    return userId == 0 ? CYnDbPeers::myUserId() : userId;
}

}  // namespace

std::shared_ptr<_IMTroopMember> _IMTroop::getOwner() const
{
    if (!memberHead || !memberHead->members) return nullptr;
    for (const auto& member : *memberHead->members) {
        if (member && member->role == 2) return member;
    }
    return nullptr;
}

bool _IMTroop::getManagers(std::vector<std::shared_ptr<_IMTroopMember>>& out) const
{
    if (!memberHead || !memberHead->members) return false;
    out.clear();
    for (const auto& member : *memberHead->members) {
        if (member && member->role == 1) out.push_back(member);
    }
    return !out.empty();
}

std::shared_ptr<_IMTroopMember> _IMTroop::getMyself() const
{
    const int me = CYnDbPeers::myUserId();
    return me != 0 ? getMemberByUser(me) : nullptr;
}

bool _IMTroop::isOwner(int userId) const
{
    const int who = resolveUser(userId);
    const auto owner = getOwner();
    return owner && who != 0 && owner->userId == who;
}

bool _IMTroop::isOwnerOrManager(int userId) const
{
    if (isOwner(userId)) return true;
    const int who = resolveUser(userId);
    std::vector<std::shared_ptr<_IMTroopMember>> managers;
    // getManagers returns false both without a list and without managers, and it collects only
    // non-null members, so the loop can dereference each one.
    if (who == 0 || !getManagers(managers)) return false;
    for (const auto& member : managers) {
        if (member->userId == who) return true;
    }
    return false;
}

std::shared_ptr<_IMTroopMember> _IMTroop::getMemberByUser(int userId) const
{
    if (!memberHead || !memberHead->members) return nullptr;
    for (const auto& member : *memberHead->members) {
        if (member && member->userId == userId) return member;
    }
    return nullptr;
}

std::shared_ptr<_IMTroopMemberHead> _IMTroop::getMemberHead()
{
    if (!memberHead) memberHead = std::make_shared<_IMTroopMemberHead>();
    return memberHead;
}

void _IMTroop::copyFrom(const _IMTroop& other)
{
    if (&other == this) return;
    autoJoin = other.autoJoin;
    courseId = other.courseId;
    createTime = other.createTime;
    creator = other.creator;
    forbid = other.forbid;
    tempChat = other.tempChat;
    id = other.id;
    status = other.status;
    logo = other.logo;
    logoImage = other.logoImage;
    name = other.name;
    // The head is shared, not cloned: a member added through one troop shows in the other.
    memberHead = other.memberHead;
}
