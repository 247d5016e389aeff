/*
 * Stores contact requests in ynContactCheckItem and reads them back a page at a time, newest
 * first. A row holds only the request itself; who the requester is comes from the contact and
 * image tables at reading time and is written into the contact object that CYnDbPeers gives for
 * that id. The table that create() prepares must exist before the other methods are used.
 */
#include "YnDbContactCheckImpl.h"

#include <YnDbW.h>

#include "YnDbSchema.h"

void CYnDbContactCheckImpl::create() const
{
    auto createAll = [this] {
        put(CYnDbStatement(YnDbSchema::kContactCheckItem));
        put(CYnDbStatement(YnDbSchema::kContactCheckItemIndex));
    };
    checkVersion(YnDbSchema::eTableContactCheck, YnDbSchema::kContactCheckVersion,
                 [&](const std::wstring&, bool changed) {
                     if (changed) {
                         // A changed version discards the stored requests instead of converting
                         // them.
                         dropTable(*this, L"ynContactCheckItem");
                         createAll();
                     } else {
                         ensureTable(*this, L"ynContactCheckItem", createAll);
                     }
                 });
}

bool CYnDbContactCheckImpl::set(const std::shared_ptr<_YnImIoMessageFriend>& request) const
{
    if (!request || !request->user) {
        return false;
    }
    put(
        CYnDbStatement(L"INSERT OR REPLACE INTO ynContactCheckItem([userId],[action],[msgType],[recieveDate],"
                       L"[remark])VALUES(?,?,?,?,?);",
                       {request->id, request->action, request->contentType, request->date, request->remark}));
    return true;
}

bool CYnDbContactCheckImpl::setAction(int action, int userId) const
{
    // An UPDATE that matches no row is no error in SQL, so true does not prove that the request
    // exists.
    put(CYnDbStatement(L"UPDATE ynContactCheckItem SET [action]=? WHERE [userId]=?", {action, userId}));
    return true;
}

// Appends one page to list, which is not cleared. With beforeDate -1 it is the newest page,
// otherwise the next one strictly below that date. The page is cut by date, not by row count:
// pageFloor finds the oldest date among the ePageSize newest rows, and every row down to that date
// is returned. With a page size of 2 and dates 50, 40, 40, 30, the first page holds three rows;
// passing 40 next gives 30, and no row of date 40 is skipped.
void CYnDbContactCheckImpl::getItems(int beforeDate,
                                     std::vector<std::shared_ptr<_YnImIoMessageFriend>>& list) const
{
    // One contact row per requester (the one of the lowest group), so that a
    // requester in several groups still gives one request.
    std::wstring sql =
        L"select a.*, b.userId as contactUserId, b.role, b.username, b.name, b.nickname, b.signature, "
        L"b.avatarId, c.imgType, c.hashCode, c.urlPath, c.localPath from ((ynContactCheckItem a LEFT OUTER "
        L"JOIN "
        L"ynContactItem b ON b.rowid = (select rowid from ynContactItem where userId = a.userId order by "
        L"groupId "
        L"limit 1)) LEFT OUTER JOIN ynImg c ON b.avatarId = c.imgId and c.imgType=1)";
    std::vector<CYnDbParam> params;
    const std::wstring pageFloor =
        L"(select min(recieveDate) from (select recieveDate from ynContactCheckItem";
    if (beforeDate != -1) {
        sql += L" where a.recieveDate<? and a.recieveDate>=" + pageFloor +
               L" where recieveDate<? order by recieveDate DESC limit ?))";
        // In the order of the question marks: outer bound, inner bound, row limit.
        params = {beforeDate, beforeDate, static_cast<int>(ePageSize)};
    } else {
        sql += L" where a.recieveDate>=" + pageFloor + L" order by recieveDate DESC limit ?))";
        params = {static_cast<int>(ePageSize)};
    }
    sql += L" order by a.[recieveDate] DESC, a.[userId] DESC ";
    const CYnDbStatement statement(sql, params);

    query(statement, false, [&](IDbRecord* record) {
        while (record->next()) {
            auto request = std::make_shared<_YnImIoMessageFriend>();
            // This is the request's own userId; the contact's is renamed contactUserId in the
            // query, so the name stays unambiguous.
            request->id = ynDbInt(record, L"userId");
            request->action = ynDbInt(record, L"action");
            request->contentType = ynDbInt(record, L"msgType");
            request->date = ynDbInt(record, L"recieveDate");
            request->remark = ynDbText(record, L"remark");
            // A request without a positive id is still listed, but its user is not filled in.
            if (request->id > 0) {
                auto contact = CYnDbPeers::contact(request->id);
                contact->id = request->id;
                // A requester who is in no contact group has no contact row:
                // what the contact object knows already stays.
                if (record->get<const wchar_t*>(L"contactUserId", nullptr) != nullptr) {
                    contact->roleId = ynDbInt(record, L"role");
                    contact->username = ynDbText(record, L"username");
                    contact->name = ynDbText(record, L"name");
                    contact->nickname = ynDbText(record, L"nickname");
                    contact->signature = ynDbText(record, L"signature");
                    const int avatarId = ynDbInt(record, L"avatarId");
                    const std::wstring localPath = ynDbText(record, L"localPath");
                    // Only a row whose file passes the check replaces the avatar; otherwise the
                    // contact keeps the one it has.
                    if (avatarId > 0 && ynDbIsImageFile(localPath)) {
                        auto image = std::make_shared<_YnImg>();
                        image->imgId = avatarId;
                        image->imgType = ynDbInt(record, L"imgType");
                        image->hashCode = ynDbInt(record, L"hashCode");
                        image->url = ynDbText(record, L"urlPath");
                        image->localPath = localPath;
                        contact->avatar = image;
                    }
                }
                request->user = contact;
            }
            list.push_back(request);
        }
    });
}
