#pragma once
// What the troop windows share: the frame of the create-troop wizard and the
// add-members dialog, and for their two lists (the wizard's courses, the
// student picker's students) the proxy that sorts the rows by a number of
// each row and the row painter, 30 pixels a row, drawing through the list's
// own function.
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QVariant>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// A troop window's frame: a shadow margin of `margin` pixels around
// "widgetmain", whose column starts with the 30-pixel header (title,
// stretch, close button). A window part derives from it and builds it first.
struct YnTroopFrame
{
    // Gives the window its name, unless it has one, and its size (716 by
    // 520); returns the column under the header, which the part fills.
    QVBoxLayout* buildFrame(QWidget* window, const char* name, int margin);

    QWidget* widgetmain = nullptr;
    QWidget* v0_widget_header = nullptr;
    QLabel* label_title = nullptr;
    QPushButton* closeButton = nullptr;
};

class CYnTroopListSort : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    // A row's number to sort by; invalid for a row without one (such rows
    // keep the default order).
    using Key = QVariant (*)(const QModelIndex& index);

    CYnTroopListSort(Key key, QObject* parent);
    bool descending = false;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    Key m_key;
};

class CYnTroopParts : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Draws one row; the painter's state is restored after it.
    using PaintRow = void (*)(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index);

    CYnTroopParts(PaintRow paintRow, QObject* parent);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    PaintRow m_paintRow;
};
