#pragma once
// The frame the small boxes share (the message box, the input helper box,
// the offline notice, the tray's message box): a 16-pixel shadow margin
// around the main widget, whose column starts with the 30-pixel title row
// (title label, stretch, close button). The box fills the column below it.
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
};

YnBoxFrame ynBuildBoxFrame(QWidget* box, const YnBoxFrameNames& names = YnBoxFrameNames());

// A box's flat button: no keyboard focus, no context menu; a fixed size when
// `fixed` is valid.
QPushButton* ynBoxButton(QWidget* parent, const QString& name, QSize fixed = QSize());
