/*
 * Gives the controls their behaviour by overriding Qt's event handlers and turning what the user
 * does into signals. The cropping label keeps its full text apart from what QLabel displays and
 * lays a child line edit over itself while editing. The list and tree views share one tooltip test
 * and send right clicks and double clicks on items out as index signals in place of Qt's own
 * handling. The slider pop-up hides when the cursor leaves it, or when a repeating timer finds the
 * cursor elsewhere.
 */
#include "YnControls.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSlider>
#include <QTextDocument>
#include <QVBoxLayout>

#include "YnHashImage.h"
#include "YnUiUtils.h"

// ---------------------------------------------------------------- cropping

class CYnControlLabelCropping::LineEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* ev) override
    {
        if (ev->key() == Qt::Key_Escape) {
            // Undo everything typed, then leave: losing focus ends the edit.
            while (isUndoAvailable())
                undo();
            clearFocus();
            // Clearing the focus can already have emitted editingFinished; this covers an editor
            // that never held the focus. A repeat does no harm, since onEditingFinished() returns
            // at once when m_editing is false.
            if (!hasFocus())
                emit editingFinished();
        }
        QLineEdit::keyPressEvent(ev);
    }
};

CYnControlLabelCropping::CYnControlLabelCropping(QWidget* parent)
    : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_editor = new LineEdit(this);
    m_editor->hide();
    m_editor->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhPreferLatin);
    connect(m_editor, &QLineEdit::editingFinished, this, &CYnControlLabelCropping::onEditingFinished);
}

QLineEdit* CYnControlLabelCropping::editor() const
{
    return m_editor;
}

void CYnControlLabelCropping::setText(const QString& text)
{
    // m_text keeps the whole trimmed text and QLabel only gets the cropped form, so a wider label
    // can show more again without a new setText().
    m_text = text.trimmed();
    updateElided();
    updatePlaceholder();
}

void CYnControlLabelCropping::setPlaceholderText(const QString& text)
{
    m_placeholder = text.trimmed();
    updatePlaceholder();
}

void CYnControlLabelCropping::setEditable(bool editable)
{
    m_editable = editable;
    if (editable)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void CYnControlLabelCropping::setMaxLength(int n)
{
    m_editor->setMaxLength(n);
}

void CYnControlLabelCropping::updateElided()
{
    const QMargins m = contentsMargins();
    const QString shown =
        fontMetrics().elidedText(m_text, Qt::TextElideMode(m_elideMode), width() - m.left() - m.right());
    // Tooltips guess whether a string is rich text, so the name is converted first; otherwise one
    // containing tags would be rendered instead of shown as written. When the text fits, the
    // tooltip is cleared.
    setToolTip(shown != m_text ? Qt::convertFromPlainText(m_text) : QString());
    QLabel::setText(shown);
}

void CYnControlLabelCropping::updatePlaceholder()
{
    // Acts only while there is no text, so a new placeholder never replaces a name on display.
    if (m_text.isEmpty()) {
        QLabel::setText(m_placeholder);
        m_editor->setPlaceholderText(m_placeholder);
    }
}

void CYnControlLabelCropping::resizeEvent(QResizeEvent* ev)
{
    updateElided();
    // With an empty m_text, updateElided() has just blanked the label, so the placeholder must be
    // put back after it, not before.
    updatePlaceholder();
    m_editor->resize(size());
    QLabel::resizeEvent(ev);
}

QSize CYnControlLabelCropping::sizeHint() const
{
    // A width of 0 keeps the text from claiming room: the layout sets the width and the text is
    // cropped to it. Passing on QLabel's width would let the cropped text influence the width it
    // is cropped to.
    return QSize(0, QLabel::sizeHint().height());
}

QSize CYnControlLabelCropping::minimumSizeHint() const
{
    // Room for the three dots is the least a cropped label needs to show that something is there.
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("...")), QLabel::minimumSizeHint().height());
}

// clicked() is emitted for editable labels too, after the edit has started.
void CYnControlLabelCropping::mouseReleaseEvent(QMouseEvent* ev)
{
    if (m_editable)
        startEdit();
    emit clicked();
    QLabel::mouseReleaseEvent(ev);
}

// Can be called for a label that is not editable, as m_editable only decides whether a click leads
// here.
void CYnControlLabelCropping::startEdit()
{
    m_editing = true;
    m_editor->show();
    m_editor->setFocus();
    // setText() also clears the editor's undo history, so the undo loop behind Escape ends exactly
    // at this text.
    m_editor->setText(m_text);
    m_editor->setFocusPolicy(Qt::ClickFocus);
    m_editor->selectAll();
}

void CYnControlLabelCropping::stopEdit()
{
    m_editor->hide();
    m_editing = false;
}

void CYnControlLabelCropping::onEditingFinished()
{
    if (!m_editing)
        return;  // Enter and the focus loss that follows finish one edit once
    stopEdit();
    static const QRegularExpression controls(QStringLiteral("[\\t\\n\\v\\f\\r\\x0000]"));
    QString cleaned = m_editor->text().trimmed();
    cleaned.remove(controls);
    if (cleaned != m_text)
        emit editFinished(m_editor->text());
    emit editRemoved();
    updatePlaceholder();
}

// Caps the width at the uncropped text plus three dots, so a layout cannot stretch the label far
// beyond its words: a text of 80 pixels with dots of 9 gives 89. The cap is not updated by
// setText(), so call this again when the text changes.
void CYnControlLabelCropping::minimizeMaximumWidth()
{
    setMaximumWidth(fontMetrics().horizontalAdvance(m_text) + fontMetrics().horizontalAdvance(QStringLiteral("...")));
}

// ---------------------------------------------------------------- list view

CYnControlListView::CYnControlListView(QWidget* parent)
    : QListView(parent)
{
    // A tooltip event can reach the view or its viewport; watching both lets one eventFilter()
    // handle either.
    installEventFilter(this);
    viewport()->installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        viewport()->update();
        updateGeometries();
    });
}

void CYnControlListView::showItemToolTip(QPoint, QModelIndex) {}

namespace {
// A tooltip event over a valid item of the view: its global position and item.
bool itemToolTip(QAbstractItemView* view, QObject* watched, QEvent* event, QPoint* globalPos, QModelIndex* index)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    auto* help = static_cast<QHelpEvent*>(event);
    // indexAt() expects viewport coordinates. An event sent to the view itself is measured from
    // the outer frame, so with a frame of 1 pixel the point (10, 10) becomes (9, 9).
    const QPoint pos = watched == view->viewport() ? help->pos() : view->viewport()->mapFrom(view, help->pos());
    *index = view->indexAt(pos);
    *globalPos = help->globalPos();
    return index->isValid();
}
}  // namespace

bool CYnControlListView::eventFilter(QObject* watched, QEvent* event)
{
    QPoint globalPos;
    QModelIndex index;
    if (itemToolTip(this, watched, event, &globalPos, &index)) {
        // The event counts as handled even if the hook is the empty default, so an item's own
        // tooltip text does not appear unless a subclass shows it.
        showItemToolTip(globalPos, index);
        return true;
    }
    return QListView::eventFilter(watched, event);
}

void CYnControlListView::mouseReleaseEvent(QMouseEvent* ev)
{
    if (ev->button() == Qt::RightButton) {
        QRect frame = frameGeometry();
        // frameGeometry() is given in the parent's coordinates and the event in the view's own, so
        // the rectangle is moved to the origin before the two are compared.
        frame.moveTopLeft(QPoint(0, 0));
        const QModelIndex index = indexAt(ev->pos());
        if (frame.contains(ev->pos()) && index.isValid()) {
            // The release ends here for an item; on empty space it goes on to QListView.
            emit signalMenu(index);
            return;
        }
    }
    QListView::mouseReleaseEvent(ev);
}

void CYnControlListView::mouseDoubleClickEvent(QMouseEvent* ev)
{
    const QModelIndex index = indexAt(ev->pos());
    if (index.isValid()) {
        // Returning here keeps QListView from seeing a double click on an item, so it neither
        // emits doubleClicked() nor starts an edit by it.
        emit signalOpen(index);
        return;
    }
    QListView::mouseDoubleClickEvent(ev);
}

// ---------------------------------------------------------------- tree view

CYnControlTreeView::CYnControlTreeView(QWidget* parent, bool groupHeader, bool clickToExpand)
    : QTreeView(parent)
    , m_clickToExpand(clickToExpand)
{
    installEventFilter(this);
    viewport()->installEventFilter(this);
    // The header is a button laid over the top 48 pixels of the view. It repeats the name of the
    // group whose own row has scrolled out of sight, and stays hidden until updateGroupHeader()
    // finds such a group.
    if (groupHeader) {
        m_header = new QPushButton(this);
        m_header->setStyleSheet(QStringLiteral(
            "QPushButton{color:black;text-align:left;padding-left:0px;padding-top:-6px;border-width: 0px 0px 0px "
            "40px;border-image:url(:/resources/images/main/titlebar_bg.png) 0 0 0 40 stretch stretch;}"));
        m_header->setFixedHeight(48);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_header, 0, Qt::AlignTop);
        layout->addStretch();
        m_header->hide();
        connect(m_header, &QPushButton::clicked, this, [this] {
            if (m_group.isValid())
                collapse(m_group);
            // Collapsing changes which row is at the top, so the header has to be worked out
            // again.
            updateGroupHeader();
        });
    }
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_header)
            updateGroupHeader();
        viewport()->update();
        updateGeometries();
    });
}

void CYnControlTreeView::showItemToolTip(QPoint, QModelIndex) {}

// Judges by the row at the viewport's top left corner. If that is a child row, the header shows
// its parent's text; if it is a top-level row, the group's name is visible anyway and the header
// hides. With no row there, the header stays as it is. Here it runs on scrolling and header
// clicks, so a caller that fills or expands the tree otherwise must call it.
void CYnControlTreeView::updateGroupHeader()
{
    if (!m_header)
        return;
    const QModelIndex index = indexAt(QPoint(0, 0));
    if (!index.isValid())
        return;
    if (!index.parent().isValid()) {
        m_group = QPersistentModelIndex();
        m_header->hide();
        return;
    }
    m_group = index.parent();
    m_header->setText(m_group.data(Qt::DisplayRole).toString());
    m_header->show();
}

bool CYnControlTreeView::eventFilter(QObject* watched, QEvent* event)
{
    QPoint globalPos;
    QModelIndex index;
    if (itemToolTip(this, watched, event, &globalPos, &index)) {
        showItemToolTip(globalPos, index);
        return true;
    }
    return QTreeView::eventFilter(watched, event);
}

void CYnControlTreeView::mousePressEvent(QMouseEvent* ev)
{
    if (!m_clickToExpand)
        return;
    const QModelIndex index = indexAt(ev->pos());
    // A top-level row only opens or closes: the press is not passed on, so it neither selects the
    // row nor makes it current.
    if (index.isValid() && !index.parent().isValid()) {
        setExpanded(index, !isExpanded(index));
        return;
    }
    QTreeView::mousePressEvent(ev);
}

void CYnControlTreeView::mouseReleaseEvent(QMouseEvent* ev)
{
    if (ev->button() == Qt::RightButton) {
        const QModelIndex index = indexAt(ev->pos());
        if (index.isValid()) {
            emit signalMenu(index);
            return;
        }
    }
    QTreeView::mouseReleaseEvent(ev);
}

void CYnControlTreeView::mouseDoubleClickEvent(QMouseEvent* ev)
{
    const QModelIndex index = indexAt(ev->pos());
    // Child rows open, and so do top-level rows that carry kOpenableRole. Other top-level rows and
    // empty space are left to QTreeView, which may expand or collapse the row.
    if (index.isValid() && (index.parent().isValid() || index.data(kOpenableRole).toBool())) {
        emit signalOpen(index);
        return;
    }
    QTreeView::mouseDoubleClickEvent(ev);
}

// ---------------------------------------------------------------- menu

CYnCustomMenu::CYnCustomMenu(QWidget* parent)
    : QMenu(parent)
{
    init();
}

CYnCustomMenu::CYnCustomMenu(const QString& title, QWidget* parent)
    : QMenu(title, parent)
{
    init();
}

void CYnCustomMenu::init()
{
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/menu.css")));
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("CustomMenu"));
}

bool CYnCustomMenu::event(QEvent* ev)
{
    // The menu draws its own shadow; the window system's is switched off
    // through the window flags above.
    return QMenu::event(ev);
}

// The submenu is a child of this menu and is deleted with it; the caller only borrows the pointer.
// QMenu's own addMenu() would create a plain QMenu without the window flags set in init().
CYnCustomMenu* CYnCustomMenu::addCustomMenu(const QString& title)
{
    auto* menu = new CYnCustomMenu(title, this);
    addAction(menu->menuAction());
    return menu;
}

CYnCustomMenu* CYnCustomMenu::addCustomMenu(const QString& title, const QIcon& icon)
{
    CYnCustomMenu* menu = addCustomMenu(title);
    menu->setIcon(icon);
    return menu;
}

// ---------------------------------------------------------------- search

CYnControlEditSearch::CYnControlEditSearch(QWidget* parent)
    : QLineEdit(parent)
{
    m_clear = new QPushButton(this);
    m_clear->setFlat(true);
    m_clear->hide();
    // Clicking the button leaves the focus in the edit, so the user can type on and
    // focusOutEvent() does not run.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setObjectName(QStringLiteral("searchClearButton"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(m_clear);
    connect(m_clear, &QPushButton::clicked, this, &QLineEdit::clear);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) { m_clear->setVisible(!t.isEmpty()); });
}

void CYnControlEditSearch::keyPressEvent(QKeyEvent* ev)
{
    if (ev->key() == Qt::Key_Escape) {
        if (!text().isEmpty())
            clear();
        else
            emit textChanged(QString());
        // Accepting the key keeps Escape from travelling on to a parent, where it could close a
        // dialog.
        ev->accept();
        return;
    }
    QLineEdit::keyPressEvent(ev);
}

void CYnControlEditSearch::focusOutEvent(QFocusEvent* ev)
{
    QLineEdit::focusOutEvent(ev);
    // Text left behind is selected, so typing after a return replaces it. Only an edit left empty
    // reports the lost focus.
    if (!text().isEmpty())
        selectAll();
    else
        emit signalLostFocus();
}

// ---------------------------------------------------------------- slider

void CYnControlSliderUi::setupUi(QWidget* form)
{
    // The size is fixed, and the margins leave 58 - 15 - 15 = 28 pixels across for the 14-pixel
    // slider and 144 - 15 - 22 = 107 down for its 94.
    form->setMinimumSize(58, 144);
    form->setMaximumSize(58, 144);
    auto* layout = new QVBoxLayout(form);
    layout->setSpacing(0);
    layout->setContentsMargins(15, 15, 15, 22);
    slider = new QSlider(Qt::Vertical, form);
    slider->setObjectName(QStringLiteral("slider"));
    slider->setMinimumSize(14, 94);
    slider->setMaximumSize(14, 94);
    slider->setRange(0, 100);
    layout->addWidget(slider, 0, Qt::AlignHCenter);
}

CYnControlSlider::CYnControlSlider(QWidget* parent)
    : CYNWidget(parent)
    , m_ui(new CYnControlSliderUi)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::Tool);
    setBackgroundImage(CYnHashImage::pixmap(QStringLiteral(":/resources/images/live/sliderbg.png")),
                       QMargins(19, 19, 19, 24));
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formsliderbox.css")));
    // Asks for the cursor's real position, because leaveEvent() cannot help when the cursor never
    // entered the pop-up.
    cursorInside = [this] { return rect().contains(mapFromGlobal(QCursor::pos())); };
    m_timer.setInterval(1000);
    // The timer repeats: while the cursor is inside, it looks again a second later, and the first
    // look that finds it outside hides the pop-up and stops the timer.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!cursorInside()) {
            m_timer.stop();
            hide();
        }
    });
    connect(m_ui->slider, &QSlider::valueChanged, this, &CYnControlSlider::signalValueChange);
    setFixedSize(58, 144);
}

CYnControlSlider::~CYnControlSlider() = default;

void CYnControlSlider::popupAt(const QPoint& point)
{
    // A countdown left from the last showing would otherwise hide the pop-up soon after it
    // reappears.
    m_timer.stop();
    move(point);
    showWindow();
}

void CYnControlSlider::startHideTimer()
{
    m_timer.start();
}

void CYnControlSlider::setValue(int value)
{
    // A value that differs from the current one also comes back through signalValueChange(), just
    // as if the user had dragged. QSlider holds it within 0 to 100, so 120 becomes 100.
    m_ui->slider->setValue(value);
}

void CYnControlSlider::leaveEvent(QEvent* ev)
{
    hide();
    CYNWidget::leaveEvent(ev);
}

void CYnControlSlider::showEvent(QShowEvent* ev)
{
    CYNWidget::showEvent(ev);
}

// ---------------------------------------------------------------- icon button

CYnControlButtonIcon::CYnControlButtonIcon(QWidget* parent)
    : QPushButton(parent)
{
    // Without tracking, move events arrive only while a button is held, and the hover icon would
    // not appear on a plain pass of the mouse.
    setMouseTracking(true);
}

void CYnControlButtonIcon::setIcons(const QString& normal, const QString& hover, const QString& pressed)
{
    m_normal = CYnHashImage::icon(normal);
    m_hover = CYnHashImage::icon(hover);
    m_pressed = CYnHashImage::icon(pressed);
    setIcon(m_normal);
}

void CYnControlButtonIcon::mousePressEvent(QMouseEvent* ev)
{
    setIcon(m_pressed);
    QPushButton::mousePressEvent(ev);
}

void CYnControlButtonIcon::mouseReleaseEvent(QMouseEvent* ev)
{
    setIcon(m_normal);
    QPushButton::mouseReleaseEvent(ev);
}

void CYnControlButtonIcon::mouseMoveEvent(QMouseEvent* ev)
{
    setIcon(m_hover);
    QPushButton::mouseMoveEvent(ev);
}
