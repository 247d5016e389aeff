/*
 * Builds the nested widgets and layouts that a box window starts from and hands back plain
 * pointers to them. ynBuildBoxFrame works from the outside in, naming the parts so that style
 * sheets can find them, and ynBoxButton makes buttons for the caller to place. The Qt parent chain
 * owns the widgets, so the returned struct frees nothing.
 */
#include "YnBoxFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// A full name wins over the prefix: prefix "tray" with an empty own gives "traywidgetMain", while
// own "body" gives "body".
QString nameOf(const YnBoxFrameNames& names, const QString& own, const char* name)
{
    return own.isEmpty() ? names.prefix + QLatin1String(name) : own;
}

}  // namespace

YnBoxFrame ynBuildBoxFrame(QWidget* box, const YnBoxFrameNames& names)
{
    YnBoxFrame frame;
    // The layout is installed on box itself, so box must not already have one.
    auto* outer = new QVBoxLayout(box);
    outer->setSpacing(0);
    outer->setContentsMargins(names.margin, names.margin, names.margin, names.margin);
    frame.widgetMain = new QWidget(box);
    frame.widgetMain->setObjectName(nameOf(names, names.mainName, "widgetMain"));
    outer->addWidget(frame.widgetMain);
    frame.mainLayout = new QVBoxLayout(frame.widgetMain);
    frame.mainLayout->setSpacing(0);
    frame.mainLayout->setContentsMargins(0, 0, 0, 0);

    frame.title = new QWidget(frame.widgetMain);
    if (!names.title.isEmpty()) frame.title->setObjectName(names.title);
    frame.title->setFixedHeight(30);
    auto* titleLayout = new QHBoxLayout(frame.title);
    titleLayout->setSpacing(0);
    titleLayout->setContentsMargins(names.titleIndent, 0, 0, 0);
    frame.labelTitle = new QLabel(frame.title);
    frame.labelTitle->setObjectName(nameOf(names, names.labelName, "labelTitle"));
    titleLayout->addWidget(frame.labelTitle);
    titleLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Expanding, QSizePolicy::Minimum));
    frame.buttonClose = new QPushButton(frame.title);
    frame.buttonClose->setObjectName(nameOf(names, names.closeName, "buttonClose"));
    if (names.closeWithoutFocus) frame.buttonClose->setFocusPolicy(Qt::NoFocus);
    titleLayout->addWidget(frame.buttonClose);
    frame.mainLayout->addWidget(frame.title);
    return frame;
}

QPushButton* ynBoxButton(QWidget* parent, const QString& name, QSize fixed)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    // A default QSize is -1 by -1 and so not valid, which leaves the size to the layouts.
    if (fixed.isValid()) b->setFixedSize(fixed);
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setContextMenuPolicy(Qt::NoContextMenu);
    return b;
}
