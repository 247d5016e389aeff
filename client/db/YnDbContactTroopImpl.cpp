/*
 * Stores the troops of contact groups and reads back those of the recent group, and also refreshes
 * the picture of a conversation partner. The table methods queue their writes through put and
 * putBatch, and the two reads run synchronously. The picture path is separate: refreshDialogAvatar
 * inspects the dialog under the contact lock, asks the getImage hook for a missing picture, and
 * onDialogAvatarLoaded stores the result and announces the change.
 */
#include "YnDbContactTroopImpl.h"

#include <YnDbW.h>

#include "YnDbSchema.h"
#include "YnServices.h"

namespace {

// A troop without a logo is stored with avatarId 0, which getItems reads as no picture. The group
// comes from the argument, so one troop can be written under several groups.
CYnDbStatement itemInsert(int groupId, const _IMTroop& troop)
{
    const int avatarId = troop.logoImage ? troop.logoImage->imgId : 0;
    return CYnDbStatement(
        L"INSERT OR REPLACE INTO ynContactTroopItem(id,groupId,avatarId,courseId,name,createDT)"
        L"VALUES(?,?,?,?,?,?);",
        {troop.id, groupId, avatarId, troop.courseId, troop.name, static_cast<long long>(troop.createTime)});
}

}  // namespace

void CYnDbContactTroopImpl::create() const
{
    ensureTable(*this, L"ynContactTroopItem", [this] {
        put(CYnDbStatement(YnDbSchema::kContactTroopItem));
        put(CYnDbStatement(YnDbSchema::kContactTroopItemIndex));
    });
}

bool CYnDbContactTroopImpl::setItem(int groupId, const std::shared_ptr<_IMTroop>& troop) const
{
    // A null troop queues nothing, yet the method still returns true.
    if (troop) {
        put(itemInsert(groupId, *troop));
    }
    return true;
}

void CYnDbContactTroopImpl::setItems(int groupId, const std::vector<std::shared_ptr<_IMTroop>>& troops) const
{
    std::vector<CYnDbStatement> list;
    for (const auto& troop : troops) {
        // Null entries are left out, so the batch can be shorter than troops.
        if (troop) list.push_back(itemInsert(groupId, *troop));
    }
    putBatch(std::move(list));
}

void CYnDbContactTroopImpl::removeItem(int troopId) const
{
    // The group is fixed to the recent group here. To take a troop out of another group, use
    // removeItems, which is told the group.
    put(CYnDbStatement(L"DELETE FROM ynContactTroopItem WHERE [groupId]=? and [id]=?",
                       {static_cast<int>(eRecentGroup), troopId}));
}

void CYnDbContactTroopImpl::removeItems(int groupId,
                                        const std::vector<std::shared_ptr<_IMTroop>>& troops) const
{
    std::vector<CYnDbStatement> list;
    for (const auto& troop : troops) {
        if (troop) {
            // emplace_back cannot deduce a braced list, hence the explicit initializer_list type.
            list.emplace_back(L"DELETE FROM ynContactTroopItem WHERE [groupId]=? and [id]=?",
                              std::initializer_list<CYnDbParam>{groupId, troop->id});
        }
    }
    putBatch(std::move(list));
}

void CYnDbContactTroopImpl::removeGroup(int groupId) const
{
    put(CYnDbStatement(L"DELETE FROM ynContactTroopItem WHERE [groupId]=?", {groupId}));
}

bool CYnDbContactTroopImpl::exists(int troopId, int groupId) const
{
    bool found = false;
    // Both the troop and the group must match, so a troop stored under a different group is not
    // found. found keeps its false start value if the lambda is not run.
    query(CYnDbStatement(L"select * from ynContactTroopItem where [id]=? and [groupId]=? limit 1",
                         {troopId, groupId}),
          false, [&](IDbRecord* record) { found = ynDbFirstIntIsSet(record); });
    return found;
}

void CYnDbContactTroopImpl::getItems(std::shared_ptr<std::vector<std::shared_ptr<_IMTroop>>>& list) const
{
    // The caller may pass an empty pointer and receives a new list through the reference. An
    // existing list is kept and appended to.
    if (!list) {
        list = std::make_shared<std::vector<std::shared_ptr<_IMTroop>>>();
    }
    auto out = list;
    // Picture type 5 is the one refreshDialogAvatar requests for troops. Because the type is
    // tested in the join condition, a picture of another type with the same id is not picked up,
    // and a troop without a picture still yields a row.
    query(
        CYnDbStatement(L"select a.*, b.imgType, b.hashCode, b.urlPath, b.localPath from ynContactTroopItem a "
                       L"LEFT OUTER JOIN ynImg b ON a.avatarId = b.imgId and b.imgType=5 where a.groupId=?",
                       {static_cast<int>(eRecentGroup)}),
        false, [&](IDbRecord* record) {
            while (record->next()) {
                const int id = ynDbInt(record, L"id");
                auto troop = CYnDbPeers::troop(id);
                troop->id = id;
                troop->courseId = ynDbInt(record, L"courseId");
                troop->name = ynDbText(record, L"name");
                troop->createTime = static_cast<int>(ynDbInt64(record, L"createDT"));
                const int avatarId = ynDbInt(record, L"avatarId");
                // A null default separates a missing path from a stored one. With avatarId 12 and
                // no path, the troop keeps its present logo; with a path that ynDbIsImageFile
                // rejects, the logo is cleared; with avatarId 0 the path is not looked at.
                const wchar_t* localPath = record->get<const wchar_t*>(L"localPath", nullptr);
                if (avatarId > 0 && localPath) {
                    const std::wstring path(localPath);
                    if (ynDbIsImageFile(path)) {
                        auto image = std::make_shared<_YnImg>();
                        image->localPath = path;
                        image->imgId = avatarId;
                        image->imgType = ynDbInt(record, L"imgType");
                        image->hashCode = ynDbInt(record, L"hashCode");
                        image->url = ynDbText(record, L"urlPath");
                        troop->logoImage = image;
                    } else {
                        troop->logoImage.reset();
                    }
                }
                out->push_back(troop);
            }
        });
}

// With download false, listeners are told at once and nothing is fetched. With download true, the
// notice comes from onDialogAvatarLoaded, after a picture has arrived with status 0.
void refreshDialogAvatar(const std::shared_ptr<_IYnDialog>& dialog, bool download)
{
    if (!dialog) {
        return;
    }
    auto& peers = CYnDbPeers::instance();
    if (!download) {
        if (peers.notifyContactChanged) peers.notifyContactChanged(dialog);
        return;
    }
    // The dialog is a shared contact or troop: its fields change under the
    // contact lock.
    bool loaded = false;
    std::wstring url;
    int id = 0;
    bool troop = false;
    // Copies what is needed while the lock is held, so that getImage below runs without it. The
    // completion callback takes the same lock itself.
    ynIm()->withContactFields([&] {
        auto avatar = dialog->getAvatar();
        // An avatar object alone is not enough: without a local path it still counts as missing
        // and is fetched.
        loaded = avatar && !avatar->localPath.empty();
        url = dialog->getAvatarUrl();
        id = dialog->getId();
        troop = dialog->isTroop();
    });
    if (loaded || url.empty() || !peers.getImage) {
        return;
    }
    // The callback captures this shared pointer by value, which keeps the dialog alive until the
    // request is finished.
    std::shared_ptr<_IYnDialog> held = dialog;
    peers.getImage(url, id, troop ? 5 : 1,
                   [held](int status, const std::shared_ptr<_YnImg>& image) {
                       onDialogAvatarLoaded(held, status, image);
                   });
}

void onDialogAvatarLoaded(const std::shared_ptr<_IYnDialog>& dialog, int status,
                          const std::shared_ptr<_YnImg>& image)
{
    // A nonzero status leaves the current avatar in place and sends no notice.
    if (status != 0 || !dialog) {
        return;
    }
    ynIm()->withContactFields([&] { dialog->setAvatar(image); });
    auto& peers = CYnDbPeers::instance();
    // Called after the lock is released, so a listener can enter withContactFields itself.
    if (peers.notifyContactChanged) peers.notifyContactChanged(dialog);
}
