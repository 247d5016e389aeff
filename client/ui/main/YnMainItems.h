#pragma once
// What the five lists of the main window keep in their rows: the item data
// roles, the records (shared pointers in QVariants of named meta-types, so a
// row keeps its record alive) and the fillers that write a row's roles. The
// views, their delegates and the row painters read rows only through these.
#include <QMetaType>
#include <QModelIndex>
#include <QStandardItem>
#include <QString>
#include <QVariant>
#include <memory>

#include "YnDbPeers.h"
#include "YnImRecords.h"
#include "YnItemMetaTypes.h"
#include "YnPeerRecords.h"
#include "YnUser.h"

enum eMainRole {
    eMainRoleLevel = Qt::UserRole + 1,         // 1 group or header row, 0 leaf
    eMainRoleId = Qt::UserRole + 2,            // group id, or user/troop/live id; -1 placeholder
    eMainRoleKind = Qt::UserRole + 3,          // 0 course, 1 dialog, 2 verification row, 3 troop
    eMainRoleRecord = Qt::UserRole + 6,        // the row's shared record
    eMainRoleCount = Qt::UserRole + 7,         // search: lists holding the row; troop group: troops
    eMainRoleSortKey = Qt::UserRole + 8,       // 64-bit sort key
    eMainRoleSelf = Qt::UserRole + 9,          // a group row's own item
    eMainRoleGroupId = Qt::UserRole + 10,      // the list a leaf was added under
    eMainRoleParent = Qt::UserRole + 11,       // a leaf's group row
    eMainRoleOpenable = Qt::UserRole + 17,     // a top-level row that opens on double click
    eMainRoleButtonHover = Qt::UserRole + 20,  // the troop group row's create button is hovered
    eMainRoleReload = Qt::UserRole + 21,       // a notice row: the main handle's action that asks again
    eMainRoleLoadFailed = Qt::UserRole + 22,   // a group row whose list could not be loaded
};

enum eMainKind {
    eMainKindCourse = 0,
    eMainKindDialog = 1,
    eMainKindCheck = 2,
    eMainKindTroop = 3,
    eMainKindLoadFailed = 4,  // "列表加载失败" with a link that asks again
};

// The main handle's actions that ask again for a list that could not be
// loaded.
enum { eMainReloadCourses = 1, eMainReloadContacts = 2, eMainReloadTroops = 3 };

// Group ids the views put on rows that belong to no list of their own.
constexpr int kMainSessionGroupId = -4;      // session rows and troop-tree rows
constexpr int kMainSearchTroopGroupId = -6;  // troop rows of the search

Q_DECLARE_METATYPE(SharedYnImGroupPtr)
Q_DECLARE_METATYPE(SharedYnLiveGroupPtr)
Q_DECLARE_METATYPE(SharedYnLiveItemPtr)
Q_DECLARE_METATYPE(SharedIMTroopPtr)

// Registers the row records' meta-types by name; safe to call often.
void ynRegisterMainMetaTypes();

// A row's record as the given shared pointer type; empty when the row holds
// another type or nothing.
template <class Ptr>
Ptr mainRecord(const QModelIndex& index)
{
    const QVariant v = index.data(eMainRoleRecord);
    return v.canConvert<Ptr>() ? v.value<Ptr>() : Ptr();
}
template <class Ptr>
Ptr mainRecord(const QStandardItem* item)
{
    const QVariant v = item ? item->data(eMainRoleRecord) : QVariant();
    return v.canConvert<Ptr>() ? v.value<Ptr>() : Ptr();
}
inline int mainLevel(const QModelIndex& index)
{
    return index.data(eMainRoleLevel).toInt();
}
inline qint64 mainSortKey(const QModelIndex& index)
{
    return index.data(eMainRoleSortKey).toLongLong();
}

// Fillers.
void fillContactGroupItem(QStandardItem* row, const SharedYnImGroupPtr& group);
void refreshContactGroupItem(QStandardItem* row, const SharedYnImGroupPtr& group);
void fillCourseGroupItem(QStandardItem* row, const SharedYnLiveGroupPtr& group);
void refreshCourseGroupItem(QStandardItem* row, const SharedYnLiveGroupPtr& group);
void fillDialogItem(QStandardItem* row, const SharedIYnDialogPtr& dialog);
void refreshDialogItem(QStandardItem* row, const SharedIYnDialogPtr& dialog);
// 0 when either row is null (nothing done), -1 for an empty dialog (nothing
// done), else 0 with the row appended under the group row.
int addDialogItem(int groupId, QStandardItem* groupRow, QStandardItem* row, const SharedIYnDialogPtr& dialog);
void addCourseItem(int groupId, QStandardItem* groupRow, QStandardItem* row, const SharedYnLiveItemPtr& item);
// Writes a changed course into the row: display text, sort key (the status)
// and, field by field, the stored record object itself (which other holders
// share). The password the user typed for the course stays, and so do the
// course's picture and room information when the new course carries none.
// Returns whether anything changed.
bool refreshCourseItem(QStandardItem* row, const SharedYnLiveItemPtr& item);
void fillTroopItem(QStandardItem* row, const SharedIMTroopPtr& troop);
void refreshTroopItem(QStandardItem* row, const SharedIMTroopPtr& troop);

// Whether two courses are the same in every field the lists show or keep
// (all but the typed password and the in-memory picture and room).
bool sameCourse(const _YnLiveItem& a, const _YnLiveItem& b);

// The time of a dialog's last message in seconds, 0 without one.
qint64 lastMessageSeconds(const SharedIYnDialogPtr& dialog);
// The receive time of the newest request of a summary, 0 without one.
qint64 newestRequestSeconds(const SharedYnImUserCheckMsgPtr& message);

// Times are 64-bit seconds since 1970, shown in local time.
QString formatSeconds(qint64 seconds, const QString& format);

// A peer text shown as a tool-tip: always plain text.
QString plainToolTip(const QString& text);
