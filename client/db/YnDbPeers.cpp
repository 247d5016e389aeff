#include "YnDbPeers.h"

#include <mycpp/myFile.h>

#include <QImageReader>
#include <QString>

#include "YnCurrentUser.h"

int ynDbUrlHash(const std::wstring& url)
{
    uint32_t h = 0;
    for (wchar_t wc : url) {
        const uint32_t c = static_cast<uint32_t>(wc);
        if (c > 0xFFFF) {
            // Outside the basic plane a character is two UTF-16 code units.
            const uint32_t v = c - 0x10000;
            h = h * 131 + (0xD800 + (v >> 10));
            h = h * 131 + (0xDC00 + (v & 0x3FF));
        } else {
            h = h * 131 + c;
        }
    }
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
    if (!contact) {
        contact = CYnDbPeers::contact(userId);
    }
    return contact;
}

std::shared_ptr<_IMTroopMember> _IMTroop::getOwner()
{
    if (!memberHead || !memberHead->members) return nullptr;
    for (const auto& member : *memberHead->members)
        if (member && member->role == 2) return member;
    return nullptr;
}

std::shared_ptr<_IMTroopMember> _IMTroop::getMyself()
{
    if (!memberHead || !memberHead->members) return nullptr;
    const int me = CYnCurrentUser::instance().userId();
    for (const auto& member : *memberHead->members)
        if (member && member->userId == me) return member;
    return nullptr;
}

bool _IMTroop::isOwner(int userId)
{
    if (userId == 0) userId = CYnCurrentUser::instance().userId();
    const auto owner = getOwner();
    return owner && owner->userId == userId;
}

bool _IMTroop::isOwnerOrManager(int userId)
{
    if (userId == 0) userId = CYnCurrentUser::instance().userId();
    if (isOwner(userId)) return true;
    if (!memberHead || !memberHead->members) return false;
    for (const auto& member : *memberHead->members)
        if (member && member->role == 1 && member->userId == userId) return true;
    return false;
}
