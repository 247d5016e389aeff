#pragma once
// The main window's troops: one group row whose header shows the troop count
// (and, for a teacher or assistant, a create-troop button), with one row per
// troop under it, oldest troop first.
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <map>

#include "YnControls.h"
#include "YnMainItems.h"
#include "YnRowView.h"

class CYnMainTroopDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The click area of the create-troop button in a group row: measured
    // from the row's right edge. The last one computed is kept.
    QRect createButtonRect(const QRect& rowRect) const;
    QRect buttonRect() const { return m_buttonRect; }
    bool hasButtonRect() const { return m_hasButtonRect; }

private:
    mutable QRect m_buttonRect;
    mutable bool m_hasButtonRect = false;
};

class CYnMainTroopTreeView : public CYnRowView<CYnControlTreeView>
{
    Q_OBJECT
public:
    explicit CYnMainTroopTreeView(QWidget* parent = nullptr);

    // Status 0 lists the troop, 1 removes it; other statuses change nothing.
    void updateTroop(const SharedIMTroopPtr& troop);
    void addTroop(const SharedIMTroopPtr& troop);
    void refreshTroop(QStandardItem* row, const SharedIMTroopPtr& troop);
    void removeTroop(int troopId);
    // A troop list that could not be loaded says so at the top, with a link
    // that asks again; the troops shown stay. Failing again lets a used
    // link ask once more.
    void setLoadFailed(bool failed);
    QStandardItem* failedRow() const { return m_failedRow; }

    QStandardItem* troopGroupRow() const { return m_groupRow; }
    QStandardItem* findTroop(int troopId) const;
    CYnMainTroopDelegate* troopDelegate() const { return m_delegate; }

    // Whether the signed-in user may create troops (teacher or assistant).
    static bool isTeacher();

protected:
    void showItemToolTip(QPoint globalPos, QModelIndex index) override;
    void mousePressEvent(QMouseEvent* ev) override;
    void mouseReleaseEvent(QMouseEvent* ev) override;
    void mouseMoveEvent(QMouseEvent* ev) override;
    void leaveEvent(QEvent* ev) override;

private:
    bool overButton(const QModelIndex& index, const QPoint& pos) const;
    void setButtonHover(bool hover);

    CYnMainTroopDelegate* m_delegate;
    void countTroops();

    QStandardItem* m_groupRow = nullptr;
    QStandardItem* m_failedRow = nullptr;
    std::map<int, QStandardItem*> m_troopRows;
};
