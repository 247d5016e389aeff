#pragma once
// The frame the small boxes share (the message box, the input helper box,
// the offline notice, the tray's message box, and the troop windows): a
// shadow margin (16 pixels unless named) around the main widget, whose
// column starts with the 30-pixel title row (title label, stretch, close
// button). The box fills the column below it.
#include <QSize>
#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

struct YnBoxFrame
{
    QWidget* widgetMain = nullptr;
    QVBoxLayout* mainLayout = nullptr;
    QWidget* title = nullptr;
    QLabel* labelTitle = nullptr;
    QPushButton* buttonClose = nullptr;
};

struct YnBoxFrameNames
{
    // Put before the object names "widgetMain", "labelTitle" and
    // "buttonClose" (a box whose style sheet tells its widgets apart).
    QString prefix;
    // The title row's object name; none when empty.
    QString title;
    // The close button takes no keyboard focus.
    bool closeWithoutFocus = false;
    // Whole names of their own for the main widget, the title label and the
    // close button, in place of the prefixed ones (a window whose style sheet
    // keys on other names).
    QString mainName;
    QString labelName;
    QString closeName;
    // The shadow margin around the main widget, and the title label's
    // distance from the row's left edge.
    int margin = 16;
    int titleIndent = 15;
};

YnBoxFrame ynBuildBoxFrame(QWidget* box, const YnBoxFrameNames& names = YnBoxFrameNames());

// A box's flat button: no keyboard focus, no context menu; a fixed size when
// `fixed` is valid.
QPushButton* ynBoxButton(QWidget* parent, const QString& name, QSize fixed = QSize());
