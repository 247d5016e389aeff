#pragma once
// ynContactTroopItem: the troops of the recent-conversation list (group -4),
// and the refresh of a conversation partner's picture.
#include <mycpp/singleton.h>

#include <memory>
#include <vector>

#include "YnDbPeers.h"
#include "YnDbWriteBack.h"

class CYnDbContactTroopImpl : public CYnDbWriteBack, public mycpp::singleton<CYnDbContactTroopImpl>
{
    friend class mycpp::singleton<CYnDbContactTroopImpl>;

public:
    enum { eRecentGroup = -4 };

    void create() const;
    bool setItem(int groupId, const std::shared_ptr<_IMTroop>& troop) const;
    void setItems(int groupId, const std::vector<std::shared_ptr<_IMTroop>>& troops) const;
    void removeItem(int troopId) const;
    void removeItems(int groupId, const std::vector<std::shared_ptr<_IMTroop>>& troops) const;
    void removeGroup(int groupId) const;
    bool exists(int troopId, int groupId) const;
    void getItems(std::shared_ptr<std::vector<std::shared_ptr<_IMTroop>>>& list) const;

protected:
    CYnDbContactTroopImpl() = default;
};

// Fetches a partner's missing picture (download true) or only announces the
// partner as changed (download false).
void refreshDialogAvatar(const std::shared_ptr<_IYnDialog>& dialog, bool download);
void onDialogAvatarLoaded(const std::shared_ptr<_IYnDialog>& dialog, int status,
                          const std::shared_ptr<_YnImg>& image);
