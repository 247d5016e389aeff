#pragma once
// What the troop windows share: the frame of the create-troop wizard and the
// add-members dialog, and for their two lists (the wizard's courses, the
// student picker's students) the row delegate: the kit's, 30 pixels a row,
// drawing through the list's own function.
class CYnRowDelegate;
class QLabel;
class QModelIndex;
class QObject;
class QPainter;
class QPushButton;
class QStyleOptionViewItem;
class QVBoxLayout;
class QWidget;

// A troop window's frame: the kit's box frame (YnBoxFrame.h) under the names
// the troop windows' style sheets key on, a shadow margin of `margin` pixels
// around "widgetmain", whose column starts with the 30-pixel header (title,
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

// Draws one row of a troop list.
using YnTroopPaintRow = void (*)(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index);

// The row delegate of a troop list: rows 30 pixels high, each drawn by
// `paintRow` with the painter's state restored after it.
CYnRowDelegate* ynTroopRowDelegate(YnTroopPaintRow paintRow, QObject* parent);
