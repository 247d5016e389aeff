#pragma once
// The troop cache: every troop of the signed-in user and, per troop, its
// member list. One troop object per troop id and one member object per
// (troop, user) live here; every window holding them sees their changes.
//
// Threads: the channel reads its replies into fresh records; the cache
// merges them into its own objects on the UI thread (applyTroops,
// applyMembers), so the windows read troop and member fields there without a
// lock. The cache's lock guards its lists, its indexes and what it writes;
// look-ups from the IO thread (versions, member ids) take it too. loadLocal
// runs on the sign-in's worker before the windows show any troop.
//
// The troops keep their arrival order; the look-ups go through an index of
// troops by id and a flat index of members by (troop, user), which also knows
// each user's troops. forEachTroop sorts a user's few troops by arrival;
// for a user in many troops it walks the troop ids, kept in one contiguous
// array in arrival order, and touches no troop record.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "YnImMemberIndex.h"
#include "YnImSeams.h"

class CYnImMgr;

class CYnImTroopCache : public IYnImTroopCache, public std::enable_shared_from_this<CYnImTroopCache>
{
public:
    explicit CYnImTroopCache(CYnImMgr& owner);

    void reset() override;
    void loadLocal() override;
    std::wstring getTroopVersion() override;
    int getMemberVersion(int troopId) override;
    SharedIMTroopPtr getTroop(int troopId) override;
    SharedIMTroopPtr getOrAddTroop(int troopId) override;
    SharedIMTroopMemberPtr getTroopMember(int troopId, int userId) override;
    int getTroopMemberUserId(int troopId, int memberId) override;
    SharedIMTroopMemberPtr getOrAddTroopMember(int troopId, int userId) override;
    bool getTroopMembers(int troopId, std::vector<SharedIMTroopMemberPtr>& out) override;
    int getTroopStatus(int troopId) override;
    void markTroopLeft(const SharedIMTroopPtr& troop) override;
    void setTroopLiveCourse(const SharedIMTroopPtr& troop,
                            const std::shared_ptr<_YnImLiveCourse>& course) override;
    std::vector<SharedIMTroopPtr> getTroops() override;
    SharedIMTroopPtr mergeTroop(const SharedIMTroopPtr& troop) override;
    void applyTroops(const std::shared_ptr<_IMTroopHead>& head) override;
    void requestTroopDetails(const std::shared_ptr<_IMTroopHead>& head) override;
    void applyMembers(int troopId, const std::shared_ptr<_IMTroopMemberHead>& head) override;
    void setTroopLogo(const std::shared_ptr<_YnImg>& image) override;
    void forEachTroop(int userId, const SharedIMTroopMemberListPtr& out) override;
    void removeInvalidSessions() override;
    void refreshTroops() override;
    void refreshTroopMembers(int troopId) override;
    std::wstring dumpTroops() override;
    std::wstring dumpTroopMembers(int troopId) override;

    // An accepted member change (classNick, forbid, role; -9999 and an empty
    // text: not given) on the cached member and its user (UI thread).
    void applyMemberUpdate(int troopId, int memberId, const std::wstring& classNick, int forbid, int role);
    // The loaded user of a member whose user was unknown (UI thread).
    void setMemberUser(const SharedIMTroopMemberPtr& member, const SharedYnUserContactPtr& contact);
    std::size_t troopCount();

private:
    SharedIMTroopPtr findTroop(int troopId);
    SharedIMTroopPtr mergeLocked(const SharedIMTroopPtr& troop);
    static std::uint64_t memberKey(int troopId, int userId) { return CYnImMemberIndex::key(troopId, userId); }
    // Files a new troop at the end of the arrival order.
    void appendTroop(const SharedIMTroopPtr& troop);
    SharedIMTroopMemberPtr findMember(const SharedIMTroopPtr& troop, int userId);
    // Drops the index entries of a troop's member list (it is being replaced).
    void unindexMembers(const SharedIMTroopPtr& troop);
    void indexMembers(const SharedIMTroopPtr& troop);
    // What one member list changed, told outside the cache's lock.
    struct Changes
    {
        std::vector<SharedIMTroopMemberPtr> changed;
        std::vector<SharedIMTroopMemberPtr> needUser;  // new members without a user
        std::vector<std::pair<int, int>> removed;      // (troop id, user id)
        bool left = false;                             // the signed-in user was removed
    };
    void applyMembersLocked(int troopId, const std::shared_ptr<_IMTroopMemberHead>& head, bool tellForms);
    void upsertMember(const SharedIMTroopPtr& troop, const SharedIMTroopMemberPtr& member, Changes& changes);
    void removeMember(const SharedIMTroopPtr& troop, int userId, Changes& changes);
    void onMemberUserLoaded(const SharedYnUserContactPtr& contact, const SharedIMTroopMemberPtr& member);

    CYnImMgr& m_owner;
    // Re-entrant: a removal of the signed-in user reaches the cache again
    // through the manager.
    std::recursive_mutex m_lock;
    std::shared_ptr<_IMTroopHead> m_head;
    std::unordered_map<int, SharedIMTroopPtr> m_byId;
    std::vector<int> m_troopIds;                        // m_head->troops' ids, same order
    std::unordered_map<int, std::size_t> m_troopOrder;  // troop id -> place in m_troopIds
    CYnImMemberIndex m_byMember;                        // by (troop, user)
    bool m_detailsRequested = false;
};
