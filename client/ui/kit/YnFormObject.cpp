/*
 * Builds a window's title bar and content area in one pass through setupUi, which calls virtual
 * steps that a subclass overrides. The m_has... and m_showTitleLabel flags are read while the
 * title bar is built, so they must be set before setupUi. Parts that are switched off stay null,
 * and the setters skip them. The rest is independent of the frame: a widget that turns mouse entry
 * and exit into signals, and two functions that keep a shared record on a list item.
 */
#include "YnFormObject.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardItem>
#include <QVBoxLayout>

CYnFormObject::CYnFormObject(QObject* parent) : QObject(parent) {}

// Title and content are built before customizeUi, so an override of it can reach all parts.
// retranslateUi comes last because it puts tooltips on buttons that must already exist.
void CYnFormObject::setupUi(QWidget* window, bool shadow)
{
    auto* outer = new QVBoxLayout(window);
    outer->setSpacing(0);
    // With a shadow the main widget is inset by 16 pixels on each side: a window 432 wide leaves
    // it 400.
    const int m = shadow ? 16 : 0;
    outer->setContentsMargins(m, m, m, m);

    m_mainWidget = new QWidget(window);
    m_mainWidget->setObjectName("global_widgetMain");
    outer->addWidget(m_mainWidget);

    auto* inner = new QVBoxLayout(m_mainWidget);
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);

    m_titleWidget = new QWidget(m_mainWidget);
    inner->addWidget(m_titleWidget);
    setupTitleUi(m_titleWidget);

    m_contentWidget = new QWidget(m_mainWidget);
    inner->addWidget(m_contentWidget);
    setupContentUi(m_contentWidget);

    customizeUi();
    retranslateUi();
}

void CYnFormObject::customizeUi() {}

void CYnFormObject::spareHook() {}

// The texts are looked up in the QObject translation context, not in one named after this class,
// so their translations must stand there.
void CYnFormObject::retranslateUi()
{
    if (m_closeButton) m_closeButton->setToolTip(QObject::tr("Close"));
    if (m_minimizeButton) m_minimizeButton->setToolTip(QObject::tr("Minisize"));
    if (m_maximizeButton) m_maximizeButton->setToolTip(QObject::tr("Maximize"));
    if (m_restoreButton) m_restoreButton->setToolTip(QObject::tr("Restore"));
}

void CYnFormObject::setupTitleUi(QWidget* title)
{
    title->setObjectName("global_widgetTitle");
    title->setFixedHeight(30);
    auto* layout = new QHBoxLayout(title);
    layout->setSpacing(0);
    layout->setContentsMargins(15, 0, 0, 0);
    if (m_showTitleLabel) {
        m_titleLabel = new QLabel(title);
        m_titleLabel->setObjectName("global_labelTitle");
        m_titleLabel->setVisible(true);
        layout->addWidget(m_titleLabel);
    }
    // The expanding spacer takes up the free width, which keeps the title at the left and the
    // buttons at the right.
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Expanding, QSizePolicy::Minimum));
    if (m_hasMinimizeButton) {
        m_minimizeButton = new QPushButton(title);
        m_minimizeButton->setObjectName("minisizeButton");
        m_minimizeButton->setVisible(true);
        layout->addWidget(m_minimizeButton);
    }
    // Restore and maximize are created as a pair in neighbouring places, and only maximize starts
    // visible.
    if (m_hasMaximizeButton) {
        m_restoreButton = new QPushButton(title);
        m_restoreButton->setObjectName("restoreButton");
        m_restoreButton->setVisible(false);
        layout->addWidget(m_restoreButton);
        m_maximizeButton = new QPushButton(title);
        m_maximizeButton->setObjectName("maximizeButton");
        m_maximizeButton->setVisible(true);
        layout->addWidget(m_maximizeButton);
    }
    if (m_hasCloseButton) {
        m_closeButton = new QPushButton(title);
        m_closeButton->setObjectName("closeButton");
        m_closeButton->setVisible(true);
        layout->addWidget(m_closeButton);
    }
}

void CYnFormObject::setupContentUi(QWidget*) {}

// The window title goes to this object's parent, not to the widget given to setupUi. A title set
// before setupUi reaches only the parent, since the label does not exist yet and the text is not
// kept for it.
void CYnFormObject::setTitle(const QString& title)
{
    if (auto* w = qobject_cast<QWidget*>(parent())) w->setWindowTitle(title);
    if (m_titleLabel) {
        m_titleLabel->setText(title);
        m_titleLabel->show();
    }
}

void CYnFormObject::setTitleHeight(int height)
{
    if (m_titleWidget) m_titleWidget->setFixedHeight(height);
}

void CYnFormObject::setCloseButtonVisible(bool visible)
{
    if (m_closeButton) m_closeButton->setVisible(visible);
}

void CYnFormObject::setMinimizeButtonVisible(bool visible)
{
    if (m_minimizeButton) m_minimizeButton->setVisible(visible);
}

// Either value hides the restore button, so true always brings back the maximize look and false
// removes both.
void CYnFormObject::setMaximizeButtonVisible(bool visible)
{
    if (m_maximizeButton) {
        m_maximizeButton->setVisible(visible);
        if (m_restoreButton) m_restoreButton->setVisible(false);
    }
}

// ---------------------------------------------------------------------------
CYnMouseEventWidget::CYnMouseEventWidget(QWidget* parent) : QWidget(parent) {}

void CYnMouseEventWidget::enterEvent(QEvent* ev)
{
    QWidget::enterEvent(ev);
    emit signalMouseEnter();
}

void CYnMouseEventWidget::leaveEvent(QEvent* ev)
{
    QWidget::leaveEvent(ev);
    emit signalMouseLeave();
}

// ---------------------------------------------------------------------------
#ifdef YN_UIKIT_HAS_BASE
#include "YnBase.h"  // declares the meta-type SharedYnBasePtr
#else
// QVariant::fromValue needs this declaration, and a type may be declared only once, so it stands
// here only when YnBase.h is not included.
Q_DECLARE_METATYPE(std::shared_ptr<_YnBase>)
#endif

namespace {
void registerSharedYnBasePtr()
{
    static const int id = qRegisterMetaType<std::shared_ptr<_YnBase>>("SharedYnBasePtr");
    Q_UNUSED(id);
}
}  // namespace

// The variant holds its own shared pointer, so the record lives at least as long as the item keeps
// this data. A null record is stored as an empty pointer with address 0.
void setItemSharedData(QStandardItem* item, const std::shared_ptr<_YnBase>& record)
{
    if (!item) return;
    registerSharedYnBasePtr();
    item->setData(QVariant::fromValue(record), Qt::UserRole + 6);
    item->setData(QVariant(int(reinterpret_cast<quintptr>(record.get()))), Qt::UserRole + 1);
}

// Gives an empty pointer for a null item and for one that never received a record.
std::shared_ptr<_YnBase> itemSharedData(const QStandardItem* item)
{
    if (!item) return nullptr;
    return item->data(Qt::UserRole + 6).value<std::shared_ptr<_YnBase>>();
}
