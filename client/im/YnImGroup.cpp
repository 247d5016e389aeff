#include "YnImGroup.h"

#include <YnLog.h>
#include <mycpp/myString.h>

#include <algorithm>

#include "YnDbContactTroopImpl.h"
#include "YnDbTroop.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnImMgr.h"

namespace {

const char* const kLogFile = "im\\YnImGroup";

IYnChatForm* chatForm()
{
    return dynamic_cast<IYnChatForm*>(getForm(eIdChat));
}

bool isWebAddress(const std::wstring& url)
{
    return url.rfind(L"http://", 0) == 0 || url.rfind(L"https://", 0) == 0;
}

// A troop's logo picture, asked for only from a web address.
void requestLogo(const SharedIMTroopPtr& troop)
{
    if (!troop || troop->logo.empty() || troop->logoImage) return;
    if (!isWebAddress(troop->logo)) {
        YNLOG_ERROR(kLogFile) << "troop " << troop->id << " : the logo is no web address, not loaded";
        return;
    }
    refreshDialogAvatar(troop, true);
}

void copyMemberFields(_IMTroopMember& to, const _IMTroopMember& from)
{
    to.id = from.id;
    to.groupId = from.groupId;
    to.userId = from.userId;
    to.forbid = from.forbid;
    to.role = from.role;
    to.status = from.status;
    to.createTime = from.createTime;
    to.avatar = from.avatar;
    to.nick = from.nick;
    to.username = from.username;
    to.gender = from.gender;
    to.classNick = from.classNick;
    to.online = from.online;
    to.medals = from.medals;
}

}  // namespace

CYnImTroopCache::CYnImTroopCache(CYnImMgr& owner) : m_owner(owner), m_head(std::make_shared<_IMTroopHead>())
{
    m_head->version = L"0";
}

// ---------------------------------------------------------------------------
// Look-ups

SharedIMTroopPtr CYnImTroopCache::findTroop(int troopId)
{
    auto it = m_byId.find(troopId);
    return it == m_byId.end() ? nullptr : it->second;
}

SharedIMTroopMemberPtr CYnImTroopCache::findMember(const SharedIMTroopPtr& troop, int userId)
{
    if (!troop) return nullptr;
    const SharedIMTroopMemberPtr* found = m_byMember.find(memberKey(troop->id, userId));
    return found ? *found : nullptr;
}

void CYnImTroopCache::appendTroop(const SharedIMTroopPtr& troop)
{
    m_head->troops.push_back(troop);
    m_troopOrder.emplace(troop->id, m_troopIds.size());
    m_troopIds.push_back(troop->id);
    m_byId.emplace(troop->id, troop);
}

void CYnImTroopCache::unindexMembers(const SharedIMTroopPtr& troop)
{
    if (!troop || !troop->memberHead || !troop->memberHead->members) return;
    for (const auto& member : *troop->memberHead->members) {
        if (member) m_byMember.erase(memberKey(troop->id, member->userId), member.get());
    }
}

void CYnImTroopCache::indexMembers(const SharedIMTroopPtr& troop)
{
    if (!troop || !troop->memberHead || !troop->memberHead->members) return;
    for (const auto& member : *troop->memberHead->members) {
        if (member) m_byMember.insert(memberKey(troop->id, member->userId), member);
    }
}

std::wstring CYnImTroopCache::getTroopVersion()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_head->version.empty() ? L"0" : m_head->version;
}

int CYnImTroopCache::getMemberVersion(int troopId)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    SharedIMTroopPtr troop = findTroop(troopId);
    if (!troop) return -1;
    if (!troop->memberHead) return 0;
    return ynDbVersionNumber(troop->memberHead->version);
}

SharedIMTroopPtr CYnImTroopCache::getTroop(int troopId)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return findTroop(troopId);
}

SharedIMTroopPtr CYnImTroopCache::getOrAddTroop(int troopId)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (SharedIMTroopPtr troop = findTroop(troopId)) return troop;
    auto troop = std::make_shared<_IMTroop>();
    troop->id = troopId;
    appendTroop(troop);
    return troop;
}

SharedIMTroopMemberPtr CYnImTroopCache::getTroopMember(int troopId, int userId)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const SharedIMTroopMemberPtr* found = m_byMember.find(memberKey(troopId, userId));
    return found ? *found : nullptr;
}

int CYnImTroopCache::getTroopMemberUserId(int troopId, int memberId)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    SharedIMTroopPtr troop = findTroop(troopId);
    if (!troop || !troop->memberHead || !troop->memberHead->members) return 0;
    for (const auto& member : *troop->memberHead->members) {
        if (member && member->id == memberId) return member->userId;
    }
    return 0;
}

SharedIMTroopMemberPtr CYnImTroopCache::getOrAddTroopMember(int troopId, int userId)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (const SharedIMTroopMemberPtr* found = m_byMember.find(memberKey(troopId, userId))) return *found;
    SharedIMTroopPtr troop = findTroop(troopId);
    auto member = std::make_shared<_IMTroopMember>();
    member->groupId = troopId;
    member->userId = userId;
    if (troop && troop->memberHead && troop->memberHead->members) {
        troop->memberHead->members->push_back(member);
        m_byMember.assign(memberKey(troopId, userId), member);
    }
    return member;
}

bool CYnImTroopCache::getTroopMembers(int troopId, std::vector<SharedIMTroopMemberPtr>& out)
{
    std::vector<SharedIMTroopMemberPtr> members;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        SharedIMTroopPtr troop = findTroop(troopId);
        if (!troop || !troop->memberHead || !troop->memberHead->members) return false;
        members = *troop->memberHead->members;
    }
    for (const auto& member : members) {
        if (!member) continue;
        if (!member->contact) member->contact = m_owner.findContact(member->userId);
        out.push_back(member);
    }
    return true;
}

int CYnImTroopCache::getTroopStatus(int troopId)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    SharedIMTroopPtr troop = findTroop(troopId);
    return troop ? troop->status : -1;
}

void CYnImTroopCache::setTroopLiveCourse(const SharedIMTroopPtr& troop,
                                         const std::shared_ptr<_YnImLiveCourse>& course)
{
    if (!troop) return;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    troop->liveCourse = course;
}

void CYnImTroopCache::markTroopLeft(const SharedIMTroopPtr& troop)
{
    if (!troop) return;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    troop->status = 1;
}

std::vector<SharedIMTroopPtr> CYnImTroopCache::getTroops()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_head->troops;
}

std::size_t CYnImTroopCache::troopCount()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_head->troops.size();
}

void CYnImTroopCache::forEachTroop(int userId, const SharedIMTroopMemberListPtr& out)
{
    if (!out) return;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const std::vector<int>* mine = m_byMember.troopsOf(userId);
    if (!mine) return;
    const std::size_t count = m_troopIds.size();
    if (mine->size() * 8 < count) {
        // A user in few troops: those troops, put in arrival order.
        std::vector<std::pair<std::size_t, int>> ordered;
        ordered.reserve(mine->size());
        for (int troopId : *mine) {
            auto place = m_troopOrder.find(troopId);
            if (place != m_troopOrder.end()) ordered.emplace_back(place->second, troopId);
        }
        std::sort(ordered.begin(), ordered.end());
        for (const auto& entry : ordered) {
            if (const SharedIMTroopMemberPtr* member = m_byMember.find(memberKey(entry.second, userId)))
                out->push_back(*member);
        }
        return;
    }
    // Over the contiguous ids, not the troop records; the slot a few troops
    // ahead is asked for while the current one is probed.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) m_byMember.prefetch(memberKey(m_troopIds[i + kAhead], userId));
        if (const SharedIMTroopMemberPtr* member = m_byMember.find(memberKey(m_troopIds[i], userId)))
            out->push_back(*member);
    }
}

// ---------------------------------------------------------------------------
// Merging the channel's records

SharedIMTroopPtr CYnImTroopCache::mergeLocked(const SharedIMTroopPtr& troop)
{
    SharedIMTroopPtr cached = findTroop(troop->id);
    if (!cached) {
        appendTroop(troop);
        indexMembers(troop);
        return troop;
    }
    if (cached == troop) return cached;
    // The picture already loaded for the same logo stays.
    SharedIMTroopPtr given = troop;
    if (!given->logoImage && given->logo == cached->logo && cached->logoImage) {
        auto copy = std::make_shared<_IMTroop>();
        copy->copyFrom(*troop);
        copy->logoImage = cached->logoImage;
        given = copy;
    }
    if (given->memberHead != cached->memberHead) {
        unindexMembers(cached);
        cached->copyFrom(*given);
        indexMembers(cached);
    } else {
        cached->copyFrom(*given);
    }
    return cached;
}

SharedIMTroopPtr CYnImTroopCache::mergeTroop(const SharedIMTroopPtr& troop)
{
    if (!troop || troop->id <= 0) return troop;
    SharedIMTroopPtr cached;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        cached = mergeLocked(troop);
    }
    requestLogo(cached);
    return cached;
}

void CYnImTroopCache::applyTroops(const std::shared_ptr<_IMTroopHead>& head)
{
    if (!head) return;
    std::vector<SharedIMTroopPtr> merged;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_head->version = head->version;
        for (const SharedIMTroopPtr& troop : head->troops) {
            if (troop && troop->id > 0) merged.push_back(mergeLocked(troop));
        }
    }
    for (const SharedIMTroopPtr& troop : merged) requestLogo(troop);
}

void CYnImTroopCache::requestTroopDetails(const std::shared_ptr<_IMTroopHead>& head)
{
    std::vector<SharedIMTroopPtr> walk;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (!m_detailsRequested) {
            walk = m_head->troops;
            m_detailsRequested = true;
        } else if (head) {
            for (const SharedIMTroopPtr& troop : head->troops) {
                // The cache's own object: the live course lands where the
                // windows look.
                if (troop)
                    if (SharedIMTroopPtr cached = findTroop(troop->id)) walk.push_back(cached);
            }
        }
    }
    std::shared_ptr<CYnImIoImpl> channel = m_owner.io();
    for (const SharedIMTroopPtr& troop : walk) {
        int version = 0;
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            if (troop->status != 0) continue;
            version = troop->memberHead ? ynDbVersionNumber(troop->memberHead->version) : 0;
        }
        if (channel)
            channel->getGroupMember(version, 0, troop->id, 1, std::make_shared<_IMTroopMemberHead>());
        m_owner.api()->getLiveCourseInfo(troop);
    }
}

void CYnImTroopCache::applyMembers(int troopId, const std::shared_ptr<_IMTroopMemberHead>& head)
{
    applyMembersLocked(troopId, head, true);
}

void CYnImTroopCache::applyMembersLocked(int troopId, const std::shared_ptr<_IMTroopMemberHead>& head,
                                         bool tellForms)
{
    if (!head || !head->members) return;
    // The cache's lock is taken last of all (the contact map's comes first):
    // contacts are looked up and windows told after it is released.
    Changes changes;
    SharedIMTroopPtr troop;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        troop = findTroop(troopId);
        if (!troop) return;
        troop->getMemberHead()->version = head->version;
        for (const SharedIMTroopMemberPtr& member : *head->members) {
            if (!member || member->userId <= 0) continue;
            if (member->status == 1)
                removeMember(troop, member->userId, changes);
            else
                upsertMember(troop, member, changes);
        }
    }
    for (const SharedIMTroopMemberPtr& member : changes.needUser) {
        if (SharedYnUserContactPtr contact = m_owner.lookupContact(member->userId)) {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            if (!member->contact) member->contact = contact;
            continue;
        }
        std::shared_ptr<CYnImIoImpl> channel = m_owner.io();
        if (!channel) continue;
        const std::weak_ptr<_IMTroopMember> weak = member;
        const std::weak_ptr<CYnImTroopCache> cache = weak_from_this();
        channel->requests()->getUserInfoEx(member->userId, [cache, weak](const SharedYnUserContactPtr& c) {
            std::shared_ptr<CYnImTroopCache> self = cache.lock();
            SharedIMTroopMemberPtr m = weak.lock();
            if (self && m) self->onMemberUserLoaded(c, m);
        });
    }
    if (changes.left) {
        YNLOG_NOTICE(kLogFile) << "removed from troop " << troop->id;
        if (tellForms)
            m_owner.removeTroop(troop);
        else
            markTroopLeft(troop);
        CYnDbTroop::instance().setTroop(troop);
    }
    if (!tellForms) return;
    IYnChatForm* chat = chatForm();
    if (!chat) return;
    for (const auto& removed : changes.removed) chat->removeTroopMember(removed.first, removed.second);
    for (const auto& member : changes.changed) chat->updateTroopMember(member);
    chat->updateTroopMembers(std::make_shared<std::vector<SharedIMTroopMemberPtr>>(changes.changed));
}

void CYnImTroopCache::upsertMember(const SharedIMTroopPtr& troop, const SharedIMTroopMemberPtr& member,
                                   Changes& changes)
{
    auto& list = *troop->getMemberHead()->members;
    SharedIMTroopMemberPtr entry = findMember(troop, member->userId);
    if (!entry) {
        member->groupId = troop->id;
        list.push_back(member);
        m_byMember.assign(memberKey(troop->id, member->userId), member);
        entry = member;
        if (!entry->contact) changes.needUser.push_back(entry);
    } else if (entry != member) {
        copyMemberFields(*entry, *member);
        entry->groupId = troop->id;
        if (!entry->contact) entry->contact = member->contact;
    }
    changes.changed.push_back(entry);
}

void CYnImTroopCache::removeMember(const SharedIMTroopPtr& troop, int userId, Changes& changes)
{
    if (!troop->memberHead || !troop->memberHead->members) return;
    auto& list = *troop->memberHead->members;
    auto it = std::find_if(list.begin(), list.end(),
                           [userId](const SharedIMTroopMemberPtr& m) { return m && m->userId == userId; });
    if (it == list.end()) return;
    changes.removed.emplace_back((*it)->groupId, userId);
    if (userId == m_owner.signIn().userId.load()) changes.left = true;
    m_byMember.erase(memberKey(troop->id, userId));
    list.erase(it);
}

void CYnImTroopCache::onMemberUserLoaded(const SharedYnUserContactPtr& contact,
                                         const SharedIMTroopMemberPtr& member)
{
    // Socket.io thread: the member takes its user on the UI thread.
    auto record = std::make_shared<_IMIOTroopMemberUpdate>();
    record->member = member;
    record->contact = contact;
    m_owner.notify(record);
}

void CYnImTroopCache::setMemberUser(const SharedIMTroopMemberPtr& member,
                                    const SharedYnUserContactPtr& contact)
{
    if (!member || !contact) return;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    member->contact = contact;
}

void CYnImTroopCache::applyMemberUpdate(int troopId, int memberId, const std::wstring& classNick, int forbid,
                                        int role)
{
    SharedYnUserContactPtr user;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        SharedIMTroopPtr troop = findTroop(troopId);
        if (!troop || !troop->memberHead || !troop->memberHead->members) return;
        SharedIMTroopMemberPtr member;
        for (const auto& m : *troop->memberHead->members) {
            if (m && m->id == memberId) member = m;
        }
        if (!member) return;
        if (!classNick.empty()) member->nick = classNick;
        if (forbid != kImNotGiven) member->forbid = forbid;
        if (role != kImNotGiven) member->role = role;
        if (!classNick.empty()) user = member->getUser();
    }
    if (user) {
        mycpp::myAutoLock guard(m_owner.contactLock());
        user->nickname = classNick;
    }
}

void CYnImTroopCache::setTroopLogo(const std::shared_ptr<_YnImg>& image)
{
    if (!image) return;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (const SharedIMTroopPtr& troop : m_head->troops) {
        if (troop->logo == image->url) troop->logoImage = image;
    }
}

void CYnImTroopCache::removeInvalidSessions()
{
    std::vector<SharedIMTroopPtr> invalid;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        for (const SharedIMTroopPtr& troop : m_head->troops) {
            if (troop->status == 1) invalid.push_back(troop);
        }
    }
    std::shared_ptr<IYnImLastSession> sessions = m_owner.lastSessions();
    for (const SharedIMTroopPtr& troop : invalid) sessions->removeSession(troop);
}

// ---------------------------------------------------------------------------
// Forced reloads, sign-in

void CYnImTroopCache::refreshTroops()
{
    std::shared_ptr<_IMTroopHead> stored = std::make_shared<_IMTroopHead>();
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_head->version = L"0";
        for (const SharedIMTroopPtr& troop : m_head->troops) troop->status = 1;
        stored->version = m_head->version;
        stored->troops = m_head->troops;
    }
    // Troops the server does not list again stay at status 1 in the table.
    CYnDbTroop::instance().setTroops(stored);
    if (std::shared_ptr<CYnImIoImpl> channel = m_owner.io()) channel->getGroup(false);
}

void CYnImTroopCache::refreshTroopMembers(int troopId)
{
    std::shared_ptr<_IMTroopMemberHead> stored;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        SharedIMTroopPtr troop = findTroop(troopId);
        if (!troop) return;
        stored = troop->getMemberHead();
        stored->version = L"0";
        const int me = m_owner.signIn().userId.load();
        for (const auto& member : *stored->members) {
            if (member && member->userId != me) member->status = 1;
        }
    }
    CYnDbTroopMember::instance().setMembers(stored);
    if (std::shared_ptr<CYnImIoImpl> channel = m_owner.io())
        channel->getGroupMember(0, 0, troopId, 1, std::make_shared<_IMTroopMemberHead>());
}

void CYnImTroopCache::reset()
{
    std::vector<SharedIMTroopPtr> dropped;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_head->version = L"0";
    dropped.swap(m_head->troops);
    m_byId.clear();
    m_troopIds.clear();
    m_troopOrder.clear();
    m_byMember.clear();
    m_detailsRequested = false;
}

void CYnImTroopCache::loadLocal()
{
    std::shared_ptr<_IMTroopHead> head;
    CYnDbTroop::instance().getTroops(head);
    if (!head) return;
    YNLOG_NOTICE(kLogFile) << "CYnDbTroop.get : "
                           << "[sVersion:" << head->version
                           << ",size:" << static_cast<unsigned>(head->troops.size()) << " ]";
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_head->version = head->version;
        for (const SharedIMTroopPtr& troop : head->troops) {
            if (troop && troop->id > 0) mergeLocked(troop);
        }
    }
    for (const SharedIMTroopPtr& loaded : head->troops) {
        if (!loaded || loaded->id <= 0) continue;
        std::shared_ptr<_IMTroopMemberHead> members;
        CYnDbTroopMember::instance().getMembers(loaded->id, members);
        if (!members) continue;
        YNLOG_NOTICE(kLogFile) << "  CYnDbTroopMember.get : "
                               << "[sVersion:" << members->version
                               << ",size:" << static_cast<unsigned>(members->members->size()) << " ]";
        CYnImMgr::Contacts users;
        for (const auto& member : *members->members) {
            if (!member || member->userId <= 0) continue;
            SharedYnUserContactPtr contact = m_owner.getContact(member->userId);
            {
                mycpp::myAutoLock guard(m_owner.contactLock());
                contact->id = member->userId;
                if (contact->name.empty()) contact->name = member->username;
                contact->username = member->username;
                contact->nickname = member->classNick;
                if (contact->avatarUrl.empty()) contact->avatarUrl = member->avatar;
            }
            users.push_back(contact);
        }
        m_owner.mergeUsers(users, false);
        applyMembersLocked(loaded->id, members, false);
    }
}

// ---------------------------------------------------------------------------
// Maintenance texts

std::wstring CYnImTroopCache::dumpTroops()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::wstring text = L"getGroupInfo\r\n";
    text += mycpp::myString::formatW(L"version:%ls\r\n", m_head->version.c_str());
    text += mycpp::myString::formatW(L"group size:%d\r\n", static_cast<int>(m_head->troops.size()));
    text += L"  {autoJoin,courseId,createTime,creator,forbid,id,status,tempChat,'avator(logo)','name'}\r\n";
    for (const SharedIMTroopPtr& t : m_head->troops) {
        text += mycpp::myString::formatW(L"  {%d,%d,%d,%d,%d,%d(id),%d,%d,\r\n  '%ls',\r\n  '%ls'}\r\n",
                                         t->autoJoin, t->courseId, t->createTime, t->creator, t->forbid,
                                         t->id, t->status, t->tempChat, t->logo.c_str(), t->name.c_str());
        if (t->liveCourse) {
            const char type = t->liveCourse->courseType ? t->liveCourse->courseType : ' ';
            text += mycpp::myString::formatW(L"    {nCourseId=%d,courseType=%lc,strName=%ls,nUserId=%d}",
                                             t->liveCourse->courseId, static_cast<wint_t>(type),
                                             t->liveCourse->name.c_str(), t->liveCourse->userId);
        }
    }
    return text;
}

std::wstring CYnImTroopCache::dumpTroopMembers(int troopId)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    SharedIMTroopPtr troop = findTroop(troopId);
    if (!troop || !troop->memberHead || !troop->memberHead->members)
        return mycpp::myString::formatW(L"Cann't find group where id=%d\r\n", troopId);
    const auto& members = *troop->memberHead->members;
    std::wstring text = mycpp::myString::formatW(L"getGroupMemberInfo groupID=%d\r\n", troopId);
    text += mycpp::myString::formatW(L"version:%ls\r\n", troop->memberHead->version.c_str());
    text += mycpp::myString::formatW(L"group size:%d\r\n", static_cast<int>(members.size()));
    text += L"  {version,id,groupID,userID,forbid,role,status,createTime}\r\n";
    for (const auto& m : members) {
        if (!m) continue;
        text += mycpp::myString::formatW(L"  {%d,%d,%d,%d,%d,%d,%d}\r\n", m->id, m->groupId, m->userId,
                                         m->forbid, m->role, m->status, m->createTime);
    }
    return text;
}
