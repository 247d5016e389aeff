/*
 * Remembers one message id per conversation and hands it back through a callback. create compares
 * the table's version first, and the other methods rely on the table it leaves behind.
 */
#include "YnDbLastMessage.h"

#include <YnDbW.h>

#include "YnDbSchema.h"

void CYnDbLastMessage::create() const
{
    auto createAll = [this] {
        put(CYnDbStatement(YnDbSchema::kLastMessage));
        put(CYnDbStatement(YnDbSchema::kLastMessageIndex));
    };
    checkVersion(YnDbSchema::eTableLastMessage, YnDbSchema::kLastMessageVersion,
                 [&](const std::wstring&, bool changed) {
                     // A version change discards the stored rows: the old table is dropped before
                     // the new one and its index are created. Otherwise ensureTable gets the same
                     // creation steps.
                     if (changed) {
                         dropTable(*this, L"ynLastMessage");
                         createAll();
                     } else {
                         ensureTable(*this, L"ynLastMessage", createAll);
                     }
                 });
}

bool CYnDbLastMessage::set(int id, int type, int msgId) const
{
    put(CYnDbStatement(L"INSERT OR REPLACE INTO ynLastMessage(id,type,msgId)VALUES(?,?,?);",
                       {id, type, msgId}));
    return true;
}

bool CYnDbLastMessage::remove(int id, int type) const
{
    put(CYnDbStatement(L"DELETE FROM ynLastMessage WHERE [id]=? and [type]=?", {id, type}));
    return true;
}

void CYnDbLastMessage::getMsgId(int id, int type, const std::function<void(int)>& callback) const
{
    // The query is synchronous, so callback has run by the time this method returns. It receives
    // the first row's only column, read by position; an empty callback is tolerated.
    query(CYnDbStatement(L"select msgId FROM ynLastMessage WHERE [id]=? and [type]=?", {id, type}), false,
          [&](IDbRecord* record) {
              if (record->next() && callback) {
                  callback(record->get<int>(0, 0));
              }
          });
}
