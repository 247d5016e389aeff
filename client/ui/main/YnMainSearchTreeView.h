#pragma once
// The result list of the main window's search: a second copy of every
// course, contact and troop the other lists show, under three header rows
// (courses, contacts, troops), filtered by the typed text.
//
// A course can sit in several course lists and a contact in several friend
// groups while the search shows each once, so every row remembers the lists
// it came from (its count role says how many). Adding it from another list
// adds that list; an update adds nothing; a row goes when it has left every
// list.
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <map>
#include <set>

#include "YnControls.h"
#include "YnMainItems.h"
#include "YnRowView.h"

// An empty pattern shows nothing; a header shows while one of its rows
// matches; a row matches when its text contains the pattern (fixed string,
// case as the expression says). Headers sort courses, contacts, troops;
// rows by text.
class CYnMainSearchSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    bool leafAccepted(const QModelIndex& index, const QString& pattern, Qt::CaseSensitivity cs) const;
};

class CYnMainSearchTreeView : public CYnRowView<CYnControlTreeView>
{
    Q_OBJECT
public:
    explicit CYnMainSearchTreeView(QLabel* noResultsLabel, QWidget* parent = nullptr);

    void setHasResults(bool hasResults);

    void clearCourses();
    void removeCourseGroup(int groupId);
    void addCourse(int groupId, const SharedYnLiveItemPtr& item);
    // Refreshes a course already listed; adds nothing.
    void updateCourse(int groupId, const SharedYnLiveItemPtr& item);
    void removeCourse(int groupId, int liveId);

    // Removes the contacts and their header; the troops stay.
    void clearContacts();
    void removeContactGroup(int groupId);
    void addContact(int groupId, const SharedIYnDialogPtr& dialog);
    void updateContact(int groupId, const SharedIYnDialogPtr& dialog);
    void removeContact(int groupId, const SharedIYnDialogPtr& dialog);
    // Status 0 lists the troop, any other status removes it.
    void updateTroop(const SharedIMTroopPtr& troop);

    QStandardItem* courseHeader() const { return m_courseHeader; }
    QStandardItem* contactHeader() const { return m_contactHeader; }
    QStandardItem* troopHeader() const { return m_troopHeader; }
    QStandardItem* findCourse(int liveId) const;
    QStandardItem* findDialog(const SharedIYnDialogPtr& dialog) const;

    // The header texts (translated): courses and contacts.
    static QString courseHeaderText();
    static QString contactHeaderText();
    static QString troopHeaderText();

private:
    struct Entry
    {
        QStandardItem* row = nullptr;
        std::set<int> lists;
    };

    QStandardItem* ensureHeader(QStandardItem*& header, const QString& text);
    void dropHeader(QStandardItem*& header);
    void removeDialogRow(std::map<SharedIYnDialogPtr, Entry>::iterator it);
    void dropEmptyDialogHeaders();
    static void setCount(const Entry& entry);
    // Adds list `groupId` to the row's lists, its count following.
    static void joinList(Entry& entry, int groupId);
    // Takes list `groupId` from the row's lists, its count following; true
    // when that was the row's last list (the caller removes the row).
    static bool leaveList(Entry& entry, int groupId);

    QLabel* m_noResults;
    QStandardItem* m_courseHeader = nullptr;
    QStandardItem* m_contactHeader = nullptr;
    QStandardItem* m_troopHeader = nullptr;
    std::map<int, Entry> m_courseRows;
    std::map<SharedIYnDialogPtr, Entry> m_dialogRows;
};
