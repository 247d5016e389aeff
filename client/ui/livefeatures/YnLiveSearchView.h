#pragma once
// The search page of the user panel: every user online in the room, shown
// only while the display name contains the typed text (literally, ignoring
// case); an empty search shows nothing.
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <map>
#include <vector>

#include "YnControls.h"
#include "YnPeerRecords.h"

class QLabel;
class QStandardItem;
class QStandardItemModel;

class CYnLiveSearchSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit CYnLiveSearchSortFilterProxyModel(QObject* parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

class CYnLiveSearchDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CYnLiveSearchDelegate(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class CYnLiveSearchView : public CYnControlListView
{
    Q_OBJECT
public:
    CYnLiveSearchView(QLabel* noResultLabel, QWidget* parent = nullptr);

    void addUsers(const std::vector<SharedYnUserLivePtr>& users);
    void removeUsers(const std::vector<int>& userIds);
    void clearUsers();

    // The panel's filter: the typed text as a fixed string, ignoring case.
    // Returns the number of rows shown.
    int setSearchText(const QString& text);
    QString searchText() const;

    QSortFilterProxyModel* proxy() const { return m_proxy; }
    QStandardItemModel* sourceModel() const { return m_model; }
    QLabel* noResultLabel() const { return m_noResult; }
    int userCount() const { return static_cast<int>(m_users.size()); }

protected:
    void showItemToolTip(QPoint globalPos, QModelIndex index) override;

private:
    QStandardItemModel* m_model = nullptr;
    CYnLiveSearchSortFilterProxyModel* m_proxy = nullptr;
    QLabel* m_noResult = nullptr;
    std::map<int, QStandardItem*> m_users;
};
