/*
 * Stores the troop list and the troop members in two SQLite tables and reads them back as the head
 * objects the client uses. Each setter turns a server list into one batch: a pseudo row carrying
 * the list's version, then one row per entry. Before writing, it compares the list's version with
 * the cached one, which is loaded from the pseudo row on demand, and drops an older list. The
 * getters run the reverse path and split the pseudo row off into the head's version. Each class
 * guards its version cache with its own mutex, and resetCache makes the next check read the table
 * again.
 */
#include "YnDbTroop.h"

#include <YnDbW.h>

#include <cwchar>

#include "YnDbSchema.h"
#include "YnServices.h"

// Parsing stops at the first character that is not a digit, so "12b" gives 12. Callers treat 0 as
// "no usable version" and then skip the age check.
int ynDbVersionNumber(const std::wstring& text)
{
    return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

namespace {

// Builds the row of one troop, or the version row when id is 0 and name holds the version text.
// All rows share one SQL text that is made on the first call.
CYnDbStatement troopInsert(int id, const std::wstring& name, const std::wstring& logo, int courseId,
                           int status, int creator, int forbid, int autoJoin, int temp, int createTime)
{
    // Never destroyed: statements may still be built while the process ends.
    static const YnDbSqlText& kInsert = *new YnDbSqlText(ynDbLastingSqlText(
        L"INSERT OR REPLACE INTO ynTroop([id],[name],[logo],[courseId],[status],[creator],[forbid],"
        L"[autoJoin],[temp],[createTime])VALUES(?,?,?,?,?,?,?,?,?,?);"));
    // Values are bound by position, so their order must follow the column list above. Most are
    // plain ints, and a swapped pair would compile and land in the wrong columns.
    return CYnDbStatement::make(kInsert, id, name, logo, courseId, status, creator, forbid, autoJoin, temp,
                                createTime);
}

// Builds the row of one member, or a troop's version row when id is 0 and username holds the
// version text. The column grole takes the member's role in the troop, while role and roles take
// the role id and flags of the user behind the member.
CYnDbStatement memberInsert(int id, int groupId, int userId, const std::wstring& avatar,
                            const std::wstring& nick, const std::wstring& username,
                            const std::wstring& gender, const std::wstring& classNick, int forbid, int grole,
                            int role, long long roles, int status, int createTime)
{
    // Never destroyed: statements may still be built while the process ends.
    static const YnDbSqlText& kInsert = *new YnDbSqlText(ynDbLastingSqlText(
        L"INSERT OR REPLACE INTO ynTroopMember([id],[groupId],[userId],[avatar],[nick],[username],"
        L"[gender],[classNick],[forbid],[grole],[role],[roles],[status],[createTime])VALUES(?,?,?,?,?,?,?,"
        L"?,?,?,?,?,?,?);"));
    return CYnDbStatement::make(kInsert, id, groupId, userId, avatar, nick, username, gender, classNick,
                                forbid, grole, role, roles, status, createTime);
}

}  // namespace

// ---------------------------------------------------------------------------
// CYnDbTroop

void CYnDbTroop::create() const
{
    ensureTable(*this, L"ynTroop", [this] { put(CYnDbStatement(YnDbSchema::kTroop)); });
}

// Zero means "not loaded", so the next setTroops with a numbered version reads the version row
// again.
void CYnDbTroop::resetCache()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_version = 0;
}

// Replaces or adds the listed troops and records the list's version. Troops missing from the list
// are not deleted here.
void CYnDbTroop::setTroops(const std::shared_ptr<_IMTroopHead>& head)
{
    // An empty list leaves the table and its version row as they are.
    if (!head || head->troops.empty()) {
        return;
    }
    const int v = ynDbVersionNumber(head->version);
    // Held to the end, so that comparing, queueing and updating the cache form one step for
    // concurrent callers. The mutex is not recursive: nothing called below may lock it again.
    std::lock_guard<std::mutex> guard(m_mutex);
    if (v != 0) {
        // The callback has run by the time query returns, so loaded can be used at once. Without a
        // version row it stays 0 and any positive version is accepted.
        if (m_version == 0) {
            int loaded = 0;
            query(CYnDbStatement(L"select * from ynTroop where id=0 "), false, [&](IDbRecord* record) {
                while (record->next()) {
                    loaded =
                        ynDbInt(record, L"id") == 0 ? ynDbVersionNumber(ynDbText(record, L"name", L"0")) : 0;
                }
            });
            m_version = loaded;
        }
        // Only a strictly older list is dropped: with 12 cached, 11 is ignored, while 12 is
        // written again and 13 moves the cache on.
        if (v < m_version) {
            return;
        }
    }
    std::vector<CYnDbStatement> list;
    // The version travels in the name column. Its status of 0 matters: getTroops selects on it,
    // and clear deletes only rows with status 1.
    list.push_back(troopInsert(0, head->version, L"", 0, 0, 0, 0, 0, 0, 0));
    for (const auto& troop : head->troops) {
        if (troop) {
            list.push_back(troopInsert(troop->id, troop->name, troop->logo, troop->courseId, troop->status,
                                       troop->creator, troop->forbid, troop->autoJoin, troop->tempChat,
                                       troop->createTime));
        }
    }
    putBatch(std::move(list));
    m_version = v;
}

// Writes a single troop and leaves the version row and the cached version alone, so a later list
// is still judged by the last full one.
void CYnDbTroop::setTroop(const std::shared_ptr<_IMTroop>& troop) const
{
    if (troop) {
        put(troopInsert(troop->id, troop->name, troop->logo, troop->courseId, troop->status, troop->creator,
                        troop->forbid, troop->autoJoin, troop->tempChat, troop->createTime));
    }
}

// Replaces the caller's head with a new one, which stays empty when nothing is stored. Rows with
// another status than 0 are left out.
void CYnDbTroop::getTroops(std::shared_ptr<_IMTroopHead>& head) const
{
    head = std::make_shared<_IMTroopHead>();
    auto out = head;
    query(CYnDbStatement(L"select * from ynTroop where status=0"), false, [&](IDbRecord* record) {
        while (record->next()) {
            const int id = ynDbInt(record, L"id");
            if (id == 0) {
                out->version = ynDbText(record, L"name");
                continue;
            }
            auto troop = std::make_shared<_IMTroop>();
            troop->id = id;
            troop->name = ynDbText(record, L"name");
            troop->logo = ynDbText(record, L"logo");
            troop->courseId = ynDbInt(record, L"courseId");
            troop->status = ynDbInt(record, L"status");
            troop->creator = ynDbInt(record, L"creator");
            troop->forbid = ynDbInt(record, L"forbid");
            troop->autoJoin = ynDbInt(record, L"autoJoin");
            troop->tempChat = ynDbInt(record, L"temp");
            troop->createTime = ynDbInt(record, L"createTime");
            out->troops.push_back(troop);
        }
    });
}

// Removes rows that getTroops already leaves out. The version row has status 0 and survives, so
// the cached version still matches the table.
void CYnDbTroop::clear() const
{
    put(CYnDbStatement(L"delete from ynTroop where [status]=1;"));
}

// ---------------------------------------------------------------------------
// CYnDbTroopMember

void CYnDbTroopMember::create() const
{
    // Shared by both branches below, so the index is created after its table in either case.
    auto createAll = [this] {
        put(CYnDbStatement(YnDbSchema::kTroopMember));
        put(CYnDbStatement(YnDbSchema::kTroopMemberIndex));
    };
    checkVersion(YnDbSchema::eTableTroopMember, YnDbSchema::kTroopMemberVersion,
                 [&](const std::wstring&, bool changed) {
                     // A changed layout is not migrated: the table is dropped with all its rows,
                     // version rows included, and built anew.
                     if (changed) {
                         dropTable(*this, L"ynTroopMember");
                         createAll();
                     } else {
                         ensureTable(*this, L"ynTroopMember", createAll);
                     }
                 });
}

void CYnDbTroopMember::resetCache()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_versions.clear();
}

// Returns the stored list version of one troop, querying the table only the first time a troop is
// asked for.
int CYnDbTroopMember::getVersion(int troopId)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto found = m_versions.find(troopId);
    if (found != m_versions.end()) {
        return found->second;
    }
    // The entry starts at 0 and is kept even when no row is found, so a troop without a version is
    // not queried again until resetCache. The reference stays valid because map nodes do not move.
    int& entry = m_versions[troopId];
    query(CYnDbStatement(L"select * from ynTroopMember where id=0 and groupId=? ", {troopId}), false,
          [&](IDbRecord* record) {
              while (record->next()) {
                  entry = ynDbInt(record, L"id") == 0 ? ynDbVersionNumber(ynDbText(record, L"username")) : 0;
              }
          });
    return entry;
}

// Stores the members of one troop, with the version kept per troop rather than for the whole
// table.
void CYnDbTroopMember::setMembers(const std::shared_ptr<_IMTroopMemberHead>& head)
{
    // The first member must exist because the troop id is taken from it. Null entries further on
    // are merely skipped.
    if (!head || !head->members || head->members->empty() || !head->members->front()) {
        return;
    }
    const int troopId = head->members->front()->groupId;
    const int v = ynDbVersionNumber(head->version);
    // getVersion locks m_mutex itself, so the lock must not be held here. Version 0 skips the call
    // and the list is written unchecked.
    if (v != 0 && v < getVersion(troopId)) {
        return;
    }
    std::vector<CYnDbStatement> list;
    // Here the version goes into username, where getVersion and getMembers look for it.
    list.push_back(memberInsert(0, troopId, 0, L"", L"", head->version, L"", L"", 0, 0, 0, 0, 0, 0));
    for (const auto& member : *head->members) {
        if (!member) continue;
        // A member's user is a shared contact: its fields are read under the
        // contact lock (the UI thread and the channel change them).
        int roleId = 0;
        // Both role values stay 0 for a member without a user.
        long long roleFlags = 0;
        if (auto user = member->getUser()) {
            ynIm()->withContactFields([&] {
                roleId = user->roleId;
                roleFlags = static_cast<long long>(user->roleFlags);
            });
        }
        list.push_back(memberInsert(member->id, member->groupId, member->userId, member->avatar, member->nick,
                                    member->username, member->gender, member->classNick, member->forbid,
                                    member->role, roleId, roleFlags, member->status, member->createTime));
    }
    putBatch(std::move(list));
    std::lock_guard<std::mutex> guard(m_mutex);
    m_versions[troopId] = v;
}

// Fills a new head with the troop's members of status 0. The version row passes the same filter
// and is taken out by its id.
void CYnDbTroopMember::getMembers(int troopId, std::shared_ptr<_IMTroopMemberHead>& head) const
{
    head = std::make_shared<_IMTroopMemberHead>();
    auto out = head;
    query(CYnDbStatement(L"select * from ynTroopMember where groupId=? and status=0", {troopId}), false,
          [&](IDbRecord* record) {
              while (record->next()) {
                  const int id = ynDbInt(record, L"id");
                  if (id == 0) {
                      out->version = ynDbText(record, L"username");
                      continue;
                  }
                  const int groupId = ynDbInt(record, L"groupId");
                  const int userId = ynDbInt(record, L"userId");
                  auto member = CYnDbPeers::troopMember(groupId, userId);
                  member->id = id;
                  member->groupId = groupId;
                  member->userId = userId;
                  member->avatar = ynDbText(record, L"avatar");
                  member->nick = ynDbText(record, L"nick");
                  member->username = ynDbText(record, L"username");
                  member->gender = ynDbText(record, L"gender");
                  member->classNick = ynDbText(record, L"classNick");
                  member->forbid = ynDbInt(record, L"forbid");
                  member->role = ynDbInt(record, L"grole");
                  member->status = ynDbInt(record, L"status");
                  member->createTime = ynDbInt(record, L"createTime");
                  // These two columns belong to the user, not to the member, and are dropped when
                  // there is none. The flags are read as 64 bits before narrowing, so a value such
                  // as 2147483648, too large for a signed 32-bit int, survives.
                  if (auto user = member->getUser()) {
                      user->roleId = ynDbInt(record, L"role");
                      user->roleFlags = static_cast<std::uint32_t>(ynDbInt64(record, L"roles"));
                  }
                  out->members->push_back(member);
              }
          });
}

// Covers every troop at once. Version rows are written with status 0 and therefore stay.
void CYnDbTroopMember::clear() const
{
    put(CYnDbStatement(L"delete from ynTroopMember where [status]=1;"));
}
