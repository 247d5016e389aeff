/*
 * Writes records into list rows and later brings those rows up to date. A fill function sets a new
 * row's fixed roles, such as level and id, and the refresh function rewrites what can change, so a
 * row is filled before it is refreshed. Group, dialog and troop refreshes swap in the new shared
 * pointer; the course refresh copies into the record already stored, so its other holders see the
 * change.
 */
#include "YnMainItems.h"

#include <QDateTime>
#include <QTextDocument>

void ynRegisterMainMetaTypes()
{
    static const bool once = [] {
        qRegisterMetaType<SharedYnImGroupPtr>("SharedYnImGroupPtr");
        qRegisterMetaType<SharedYnLiveGroupPtr>("SharedYnLiveGroupPtr");
        qRegisterMetaType<SharedIYnDialogPtr>("SharedIYnDialogPtr");
        qRegisterMetaType<SharedYnLiveItemPtr>("SharedYnLiveItemPtr");
        qRegisterMetaType<SharedIMTroopPtr>("SharedIMTroopPtr");
        qRegisterMetaType<SharedYnImUserCheckMsgPtr>("SharedYnImUserCheckMsgPtr");
        qRegisterMetaType<QStandardItem*>("QStandardItem*");
        return true;
    }();
    (void)once;
}

namespace {

// The variant holds a bare pointer, good only as long as the item itself lives.
void setSelf(QStandardItem* row)
{
    row->setData(QVariant::fromValue(row), eMainRoleSelf);
}

}  // namespace

void fillContactGroupItem(QStandardItem* row, const SharedYnImGroupPtr& group)
{
    if (!row || !group) return;
    row->setData(1, eMainRoleLevel);
    row->setData(group->id, eMainRoleId);
    // Negated, so larger ids come first in ascending order: id 5 gives -5, before the -3 of id 3.
    // Course groups keep the plain id and sort the other way.
    row->setData(qlonglong(-qlonglong(group->id)), eMainRoleSortKey);
    setSelf(row);
    refreshContactGroupItem(row, group);
}

void refreshContactGroupItem(QStandardItem* row, const SharedYnImGroupPtr& group)
{
    if (!row || !group) return;
    row->setData(QVariant::fromValue(group), eMainRoleRecord);
    row->setText(QString::fromStdWString(group->name));
}

void fillCourseGroupItem(QStandardItem* row, const SharedYnLiveGroupPtr& group)
{
    if (!row || !group) return;
    row->setData(1, eMainRoleLevel);
    row->setData(group->id, eMainRoleId);
    row->setData(qlonglong(group->id), eMainRoleSortKey);
    setSelf(row);
    refreshCourseGroupItem(row, group);
}

void refreshCourseGroupItem(QStandardItem* row, const SharedYnLiveGroupPtr& group)
{
    if (!row || !group) return;
    row->setData(QVariant::fromValue(group), eMainRoleRecord);
    row->setText(QString::fromStdWString(group->name));
}

void fillDialogItem(QStandardItem* row, const SharedIYnDialogPtr& dialog)
{
    if (!row || !dialog) return;
    row->setData(eMainKindDialog, eMainRoleKind);
    row->setData(0, eMainRoleLevel);
    row->setData(dialog->getId(), eMainRoleId);
    row->setData(QVariant::fromValue(dialog), eMainRoleRecord);
    refreshDialogItem(row, dialog);
}

void refreshDialogItem(QStandardItem* row, const SharedIYnDialogPtr& dialog)
{
    if (!row || !dialog) return;
    row->setData(qlonglong(dialog->getStateFlags()), eMainRoleSortKey);
    row->setText(QString::fromStdWString(dialog->getName()));
    row->setData(QVariant::fromValue(dialog), eMainRoleRecord);
}

// On an early return the row is still the caller's; once appended it belongs to groupRow. Its
// roles are written before the append, so a listener told of the insertion finds a filled row.
int addDialogItem(int groupId, QStandardItem* groupRow, QStandardItem* row, const SharedIYnDialogPtr& dialog)
{
    if (!groupRow || !row) return 0;
    if (!dialog) return -1;
    fillDialogItem(row, dialog);
    row->setData(groupId, eMainRoleGroupId);
    row->setData(QVariant::fromValue(groupRow), eMainRoleParent);
    setSelf(groupRow);
    groupRow->appendRow(row);
    refreshDialogItem(row, dialog);
    return 0;
}

void addCourseItem(int groupId, QStandardItem* groupRow, QStandardItem* row, const SharedYnLiveItemPtr& item)
{
    if (!groupRow || !row || !item) return;
    row->setData(eMainKindCourse, eMainRoleKind);
    row->setData(0, eMainRoleLevel);
    row->setData(item->liveId, eMainRoleId);
    row->setData(groupId, eMainRoleGroupId);
    row->setData(QVariant::fromValue(groupRow), eMainRoleParent);
    setSelf(groupRow);
    groupRow->appendRow(row);
    // A new row has no record yet, so this stores item itself, and later refreshes write into that
    // same object.
    refreshCourseItem(row, item);
}

// Decides whether refreshCourseItem copies: a field neither compared here nor tested there does
// not reach the stored record when it changes alone.
bool sameCourse(const _YnLiveItem& a, const _YnLiveItem& b)
{
    return a.liveId == b.liveId && a.type == b.type && a.status == b.status && a.groupId == b.groupId &&
           a.categoryId == b.categoryId && a.scheduleId == b.scheduleId && a.realId == b.realId &&
           a.passStatus == b.passStatus && a.startTime == b.startTime && a.endTime == b.endTime &&
           a.liveName == b.liveName && a.livePass == b.livePass && a.teacher == b.teacher &&
           a.imageUrl == b.imageUrl && a.sort == b.sort && a.livingStatus == b.livingStatus &&
           a.courseType == b.courseType;
}

bool refreshCourseItem(QStandardItem* row, const SharedYnLiveItemPtr& item)
{
    if (!row || !item) return false;
    const SharedYnLiveItemPtr stored = mainRecord<SharedYnLiveItemPtr>(row);
    bool changed = false;
    if (!stored) {
        row->setData(QVariant::fromValue(item), eMainRoleRecord);
        changed = true;
    } else if (stored != item) {
        // Compared by pointer, not content; an item without a picture or room does not count as a
        // change.
        const bool newPicture = item->image && item->image != stored->image;
        const bool newRoom = item->roomInfo && item->roomInfo != stored->roomInfo;
        if (!sameCourse(*stored, *item) || newPicture || newRoom) {
            // The assignment below overwrites all three, so they are saved first. The typed
            // password is put back in any case, the other two only where the new item has none.
            const std::wstring entered = stored->enteredPass;
            auto picture = stored->image;
            auto room = stored->roomInfo;
            *stored = *item;
            stored->enteredPass = entered;
            if (!stored->image) stored->image = picture;
            if (!stored->roomInfo) stored->roomInfo = room;
            changed = true;
        }
    }
    // The row follows its record, which another row sharing it (the search's
    // copy of a course) may have refreshed already.
    const _YnLiveItem& now = stored ? *stored : *item;
    const QString name = QString::fromStdWString(now.liveName);
    if (row->text() != name) {
        row->setText(name);
        changed = true;
    }
    // A missing key reads as 0, so without the isValid test a new row of status 0 would get no
    // key. If another row already moved the shared record from status 2 to 1, nothing is copied
    // above, yet this key still goes from 2 to 1 and the result is true.
    if (row->data(eMainRoleSortKey).toLongLong() != now.status || !row->data(eMainRoleSortKey).isValid()) {
        row->setData(qlonglong(now.status), eMainRoleSortKey);
        changed = true;
    }
    return changed;
}

// Sets no text and no sort key; paintTroopRow takes the name from the record.
void fillTroopItem(QStandardItem* row, const SharedIMTroopPtr& troop)
{
    if (!row || !troop) return;
    row->setData(eMainKindTroop, eMainRoleKind);
    row->setData(0, eMainRoleLevel);
    row->setData(troop->id, eMainRoleId);
    row->setData(QVariant::fromValue(troop), eMainRoleRecord);
}

void refreshTroopItem(QStandardItem* row, const SharedIMTroopPtr& troop)
{
    if (!row || !troop) return;
    row->setData(QVariant::fromValue(troop), eMainRoleRecord);
}

qint64 lastMessageSeconds(const SharedIYnDialogPtr& dialog)
{
    if (!dialog) return 0;
    std::shared_ptr<_YnImIoMessageItem>* last = dialog->getLastMessage();
    return last && *last ? qint64((*last)->date) : 0;
}

qint64 newestRequestSeconds(const SharedYnImUserCheckMsgPtr& message)
{
    return message && message->latest ? qint64(message->latest->date) : 0;
}

// 0 is not special here: it formats as the 1970 epoch, so a caller must test for it first.
QString formatSeconds(qint64 seconds, const QString& format)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(format);
}

// Converting escapes markup, so a tag shows as typed. Empty text stays empty, since its conversion
// would be a non-empty paragraph.
QString plainToolTip(const QString& text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}
