#pragma once
// An account's database as a test sees it from outside the client: the
// texts it holds, and the lock every client process of a data folder takes
// around its database work (HeldDatabaseLock.h). The test binaries that
// include this link SQLite.
#include <sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <map>

#include "HeldDatabaseLock.h"

namespace lctest {

// The payloads of the private messages from `from` to `to` in the database
// file `file` (all of them, or plain texts only): payload -> how many rows
// hold it. Empty while the file does not exist yet; a client writing
// meanwhile is waited for.
enum class StoredRows { Any, TextsOnly };
inline std::map<QByteArray, int> storedPayloads(const QString& file, int from, int to,
                                                StoredRows rows = StoredRows::TextsOnly)
{
    std::map<QByteArray, int> out;
    sqlite3* db = nullptr;
    if (!QFile::exists(file) || sqlite3_open_v2(QFile::encodeName(file).constData(), &db,
                                                SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_busy_timeout(db, 5000);
    const char* sql = rows == StoredRows::Any
                          ? "select payload from ynMessages where sid=?1 and rid=?2"
                          : "select payload from ynMessages where sid=?1 and rid=?2 and type=1 and msgType=1";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_int(st, 1, from);
        sqlite3_bind_int(st, 2, to);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(st, 0);
            ++out[QByteArray(text ? reinterpret_cast<const char*>(text) : "")];
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

}  // namespace lctest
