/*
 * Implements the basic widgets of the interface. The event handlers of the signal-emitting classes
 * come from YN_REEMIT_FAMILY, given the class and its direct Qt base, so a new member needs that
 * line here and the matching handler declarations in its class.
 */
#include "YnWidgetBase.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QPainter>
#include <QStyleOption>

#include "YnReemit.h"

// ---------------------------------------------------------------------------
CYnWidgetBase::CYnWidgetBase(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

void CYnWidgetBase::showWindow()
{
    show();
}

void CYnWidgetBase::showCenter()
{
    QPoint centre;
    if (QWidget* p = parentWidget()) {
        // A window's geometry is global; a plain child's is in its parent.
        centre = isWindow() ? p->mapToGlobal(p->rect().center()) : p->rect().center();
    } else {
        centre = QApplication::desktop()->availableGeometry(this).center();
    }
    QRect g = geometry();
    // Keeps the size and moves only the position: a 500 x 500 widget centred on (400,300) gets its
    // top left corner at (151,51).
    g.moveCenter(centre);
    setGeometry(g);
    // Shows directly instead of through the virtual showWindow(), so an override of that is not
    // run from here.
    if (!isVisible()) setVisible(true);
}

YN_REEMIT_FAMILY(CYnWidgetBase, QWidget)

// ---------------------------------------------------------------------------
CYnFrame::CYnFrame(QWidget* parent) : QFrame(parent) {}

YN_REEMIT_FAMILY(CYnFrame, QFrame)

// ---------------------------------------------------------------------------
CYnPushButton::CYnPushButton(QWidget* parent) : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

YN_REEMIT_FAMILY(CYnPushButton, QPushButton)

// ---------------------------------------------------------------------------
CYnlabelBase::CYnlabelBase(QWidget* parent) : QLabel(parent) {}

YN_REEMIT_FAMILY(CYnlabelBase, QLabel)

// ---------------------------------------------------------------------------
QHBoxLayoutE::QHBoxLayoutE(QWidget* parent) : QHBoxLayout(parent)
{
    setSpacing(0);
    setContentsMargins(0, 0, 0, 0);
}

QVBoxLayoutE::QVBoxLayoutE(QWidget* parent) : QVBoxLayout(parent)
{
    setSpacing(0);
    setContentsMargins(0, 0, 0, 0);
}

// ---------------------------------------------------------------------------
CYnButtonEdit::CYnButtonEdit(QWidget* parent) : QLineEdit(parent)
{
    auto* layout = new QHBoxLayoutE(this);
    layout->addStretch();
    // Created without a parent; adding it to the layout makes this edit its parent and owner.
    m_button = new CYnPushButton();
    m_button->setFixedSize(64, 28);
    m_button->setText(tr("添加"));
    layout->addWidget(m_button);
}

YN_REEMIT_FAMILY(CYnButtonEdit, QLineEdit)

// ---------------------------------------------------------------------------
CYNStyleWidgetHelper::CYNStyleWidgetHelper(QWidget* parent) : QWidget(parent) {}

// A direct QWidget subclass does not draw a style sheet's background by itself, so the style is
// asked to paint PE_Widget with this widget's state.
void CYNStyleWidgetHelper::paintEvent(QPaintEvent* ev)
{
    QStyleOption opt;
    opt.initFrom(this);
    {
        // The inner block ends the painter before the base handler runs, so two painters are never
        // active on the widget at once.
        QPainter p(this);
        style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
    }
    QWidget::paintEvent(ev);
}
