#pragma once
// ynTroop and ynTroopMember: the signed-in user's troops and their members,
// each list with the server's version text in a pseudo row of id 0. The
// version caches belong to the per-user database that is open; they are
// emptied whenever it changes.
#include <mycpp/singleton.h>

#include <map>
#include <memory>
#include <mutex>

#include "YnDbPeers.h"
#include "YnDbWriteBack.h"

class CYnDbTroop : public CYnDbWriteBack, public mycpp::singleton<CYnDbTroop>
{
    friend class mycpp::singleton<CYnDbTroop>;

public:
    void create() const;
    void setTroops(const std::shared_ptr<_IMTroopHead>& head);
    void setTroop(const std::shared_ptr<_IMTroop>& troop) const;
    void getTroops(std::shared_ptr<_IMTroopHead>& head) const;
    void clear() const;
    void resetCache();

protected:
    CYnDbTroop() = default;

private:
    mutable std::mutex m_mutex;
    int m_version = 0;
};

class CYnDbTroopMember : public CYnDbWriteBack, public mycpp::singleton<CYnDbTroopMember>
{
    friend class mycpp::singleton<CYnDbTroopMember>;

public:
    void create() const;
    void setMembers(const std::shared_ptr<_IMTroopMemberHead>& head);
    void getMembers(int troopId, std::shared_ptr<_IMTroopMemberHead>& head) const;
    int getVersion(int troopId);
    void clear() const;
    void resetCache();

protected:
    CYnDbTroopMember() = default;

private:
    std::mutex m_mutex;
    std::map<int, int> m_versions;
};

// Integer value of a version text; 0 for text that is not a number.
int ynDbVersionNumber(const std::wstring& text);
