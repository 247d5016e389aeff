#include "YnBoxFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

YnBoxFrame ynBuildBoxFrame(QWidget* box, const YnBoxFrameNames& names)
{
    YnBoxFrame frame;
    auto* outer = new QVBoxLayout(box);
    outer->setSpacing(0);
    outer->setContentsMargins(16, 16, 16, 16);
    frame.widgetMain = new QWidget(box);
    frame.widgetMain->setObjectName(names.prefix + QStringLiteral("widgetMain"));
    outer->addWidget(frame.widgetMain);
    frame.mainLayout = new QVBoxLayout(frame.widgetMain);
    frame.mainLayout->setSpacing(0);
    frame.mainLayout->setContentsMargins(0, 0, 0, 0);

    frame.title = new QWidget(frame.widgetMain);
    if (!names.title.isEmpty()) frame.title->setObjectName(names.title);
    frame.title->setFixedHeight(30);
    auto* titleLayout = new QHBoxLayout(frame.title);
    titleLayout->setSpacing(0);
    titleLayout->setContentsMargins(15, 0, 0, 0);
    frame.labelTitle = new QLabel(frame.title);
    frame.labelTitle->setObjectName(names.prefix + QStringLiteral("labelTitle"));
    titleLayout->addWidget(frame.labelTitle);
    titleLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Expanding, QSizePolicy::Minimum));
    frame.buttonClose = new QPushButton(frame.title);
    frame.buttonClose->setObjectName(names.prefix + QStringLiteral("buttonClose"));
    if (names.closeWithoutFocus) frame.buttonClose->setFocusPolicy(Qt::NoFocus);
    titleLayout->addWidget(frame.buttonClose);
    frame.mainLayout->addWidget(frame.title);
    return frame;
}

QPushButton* ynBoxButton(QWidget* parent, const QString& name, QSize fixed)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    if (fixed.isValid()) b->setFixedSize(fixed);
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setContextMenuPolicy(Qt::NoContextMenu);
    return b;
}
