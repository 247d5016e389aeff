/*
 * Declares the popup and the model, proxy, delegate and row widget behind its list. Everything
 * about a medal travels as item data under the roles below: the view writes them, the proxy sorts
 * by one, and the delegate hands the record to the row widget. The records are shared pointers, so
 * the model, the row map and the row widgets keep them alive together.
 */
#pragma once
// The medal popup above the chat input's medal button: one row per medal of
// the user (badge in a selection frame, the teacher's name); a press on a
// row asks the server to wear that medal and closes the popup.
#include <QMetaType>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <functional>
#include <map>
#include <memory>

#include "YnControls.h"
#include "YnPopupBase.h"
#include "YnWidgetBase.h"

struct _YnBase;
struct _YnFansMedal;
class QLabel;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class CYnHoverBox;

typedef std::shared_ptr<_YnFansMedal> SharedYnFansMedalPtr;
// Lets a QVariant carry the shared pointer, which is how a record is stored in and read back from
// an item.
Q_DECLARE_METATYPE(SharedYnFansMedalPtr)

enum YnFansMedalRole {
    // Roles start above Qt::UserRole to stay clear of Qt's own. The sort role holds the medal's
    // level, copied when the row is created.
    FansMedalIdRole = Qt::UserRole + 2,
    FansMedalRecordRole = Qt::UserRole + 6,
    FansMedalSortRole = Qt::UserRole + 8,
};

// Orders rows by FansMedalSortRole alone, lowest level first as the list view sets it up.
class CYnFansMedalListSortFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit CYnFansMedalListSortFilter(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// Puts a CYnFansMedalListItem on each row instead of painting. Its parent must be the item view it
// serves.
class CYnFansMedalListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CYnFansMedalListDelegate(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// One row's widget. Its look follows the record's selected state and the pointer entering or
// leaving the selection box, not the whole row.
class CYnFansMedalListItem : public CYnWidgetBase
{
    Q_OBJECT
public:
    explicit CYnFansMedalListItem(QWidget* parent = nullptr);
    void setMedal(const SharedYnFansMedalPtr& medal);

    SharedYnFansMedalPtr medal() const { return m_medal; }
    CYnHoverBox* selectionBox() const { return m_selectionBox; }
    QLabel* teacherLabel() const { return m_teacherLabel; }
    // The selection box's picture ("" for none).
    QString framePath() const { return m_framePath; }

private:
    void onEnter();
    void onLeave();
    void setFrame(const QString& path);

    SharedYnFansMedalPtr m_medal;
    CYnHoverBox* m_selectionBox = nullptr;
    QLabel* m_teacherLabel = nullptr;
    QString m_framePath;
};

class CYnFansMedalListView : public CYnControlListView
{
    Q_OBJECT
public:
    // Asks to wear a medal (the live presenter's selectFansMedal); tests
    // replace it.
    typedef std::function<void(int medalId)> SelectMedal;

    // Builds the whole chain of source model, proxy and delegate, so the list is ready for medals
    // at once.
    explicit CYnFansMedalListView(QWidget* parent = nullptr);

    void setMedals(const std::shared_ptr<_YnBase>& record);
    void clearMedals();
    void addMedal(const std::shared_ptr<_YnBase>& medal);
    void setSelectMedal(SelectMedal select) { m_select = std::move(select); }

    // Rows here are in the order of arrival; the view's own indexes belong to the proxy and are in
    // sorted order.
    QStandardItemModel* sourceModel() const { return m_model; }
    QSortFilterProxyModel* proxy() const { return m_proxy; }

signals:
    void signalMousePressed();

protected:
    void mousePressEvent(QMouseEvent* ev) override;
    void showItemToolTip(QPoint globalPos, QModelIndex index) override;

private:
    QStandardItemModel* m_model = nullptr;
    CYnFansMedalListSortFilter* m_proxy = nullptr;
    // Finds the row of a record already listed. The items belong to m_model, so entries are valid
    // only until it is cleared.
    std::map<std::shared_ptr<_YnBase>, QStandardItem*> m_medalRows;
    // While empty, a press goes to the live handle instead.
    SelectMedal m_select;
};

class CYnFansMedalSelectForm : public CYnPopupBase
{
    Q_OBJECT
public:
    explicit CYnFansMedalSelectForm(QWidget* parent = nullptr);
    void emitShow();

    CYnFansMedalListView* listView() const { return m_listView; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QPushButton* closeButton() const { return m_closeButton; }

signals:
    // Carries the popup's width and height at the time of emitShow.
    void signalShow(int w, int h);

private:
    CYnFansMedalListView* m_listView = nullptr;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_closeButton = nullptr;
};
