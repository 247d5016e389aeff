/*
 * Lays out one row with a start button and a delete label, and shows the label only between the
 * enter and leave events. The clicks of both are left for the owner to connect.
 */
#include "YnStartItem.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

CYnStartItem::CYnStartItem(QWidget* parent) : CYnWidgetBase(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(0, 0, 0, 0);
    // The 49 px here nearly balance the right side, where 10 px of spacing and the 40 px holder
    // make 50.
    layout->addSpacing(49);

    m_startButton = new CYnStartButton(this);
    m_startButton->setObjectName("playerControl_buttonStartPush");
    m_startButton->setFixedSize(160, 48);
    m_startButton->setFocusPolicy(Qt::NoFocus);
    m_startButton->setContextMenuPolicy(Qt::NoContextMenu);
    m_startButton->setFlat(true);
    layout->addWidget(m_startButton);

    // A hidden widget gives up its place in a layout; the fixed-width holder keeps the 40 px, so
    // the button does not shift when the label appears.
    auto* holder = new QWidget(this);
    holder->setFixedWidth(40);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_deleteLabel = new CYnLabel(holder);
    m_deleteLabel->setObjectName("playerControl_buttonStartDelete");
    m_deleteLabel->setFixedWidth(40);
    m_deleteLabel->setText(QStringLiteral("删除"));
    m_deleteLabel->setAlignment(Qt::AlignBottom);
    m_deleteLabel->setCursor(Qt::PointingHandCursor);
    m_deleteLabel->hide();
    holderLayout->addWidget(m_deleteLabel);
    layout->addWidget(holder);
}

void CYnStartItem::enterEvent(QEvent* ev)
{
    CYnWidgetBase::enterEvent(ev);
    m_deleteLabel->show();
}

void CYnStartItem::leaveEvent(QEvent* ev)
{
    CYnWidgetBase::leaveEvent(ev);
    m_deleteLabel->hide();
}
