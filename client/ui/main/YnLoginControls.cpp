/*
 * Provides three widgets' worth of sign-in behaviour: account rows with a delete button, a
 * password field with a button inside it, and a frame-by-frame animation. The row delegate keeps
 * one index and one button state, written by mouse events and read back when painting. The
 * animation's timer advances a frame number and asks for a repaint, and painting loads the picture
 * if it is not there yet.
 */
#include "YnLoginControls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "YnAvatarPaint.h"
#include "YnHashImage.h"

// --- account drop-down rows ----------------------------------------------------------

CYnLoginNameItemDelegate::CYnLoginNameItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize CYnLoginNameItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), 28);
}

// Painting and hit testing both use this rectangle, so the button reacts exactly where it is
// drawn. For a row spanning x 0 to 199 it covers 178 to 194, 17 pixels wide and as high as the
// row.
QRect CYnLoginNameItemDelegate::buttonRect(const QRect& row)
{
    QRect r = row;
    r.setRight(row.right() - 5);
    r.setLeft(r.right() - 16);
    return r;
}

void CYnLoginNameItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    painter->save();
    if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, QColor(227, 238, 246));
    const QRect button = buttonRect(option.rect);
    // Only the row the mouse last touched shows the hover or pressed picture; the others get state
    // 0.
    drawDeleteButton(painter, button, index == QModelIndex(m_index) ? m_state : 0);
    QRect text = option.rect;
    text.setLeft(option.rect.left() + 10);
    text.setRight(button.right() - 5);
    // An account name is drawn as plain text, elided in the middle.
    drawElidedTextMiddle(painter, text, painter->fontMetrics(), index.data(Qt::DisplayRole).toString(),
                         Qt::AlignLeft | Qt::AlignVCenter);
    painter->restore();
}

void CYnLoginNameItemDelegate::drawDeleteButton(QPainter* painter, const QRect& rect, int state) const
{
    const char* path = nullptr;
    switch (state) {
        case 0:
            path = ":/resources/images/tools/del_normal.png";
            break;
        case 1:
            path = ":/resources/images/tools/clear_hover.png";
            break;
        case 2:
            path = ":/resources/images/tools/clear_pressed.png";
            break;
        default:
            return;
    }
    CYnHashImage::icon(QString::fromLatin1(path))
        .paint(painter, rect, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

bool CYnLoginNameItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                           const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseMove && t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // Remembered for presses, moves and releases alike, so moving to another row returns the
    // previous one to the normal picture at its next paint.
    m_index = index;
    const QPoint pos = static_cast<QMouseEvent*>(event)->pos();
    if (buttonRect(option.rect).contains(pos)) {
        if (t == QEvent::MouseButtonPress) {
            // Deletion is asked for on the press, not the release. The state is set before the
            // signal, so a repaint made while it is handled already shows the pressed picture.
            m_state = 2;
            emit signalDeleteItem(index);
        } else {
            m_state = 1;
        }
    } else {
        m_state = 0;
    }
    // True tells the view that the delegate has dealt with the mouse event.
    return true;
}

// --- password field -------------------------------------------------------------------

CYnLoginControlPassowrdEdit::CYnLoginControlPassowrdEdit(QWidget* parent)
    : QLineEdit(parent), m_button(new QPushButton(this))
{
    m_button->setFlat(true);
    m_button->setFixedWidth(55);
    m_button->setCursor(Qt::PointingHandCursor);
    // Without this, clicking the button would take the keyboard focus away from the password
    // field.
    m_button->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &CYnLoginControlPassowrdEdit::signalButtonClick);
}

void CYnLoginControlPassowrdEdit::setButtonText(const QString& text)
{
    m_button->setText(text);
}

// Both Enter keys raise signalReturnClick and bypass QLineEdit, so its own returnPressed is not
// emitted. Ignoring the event lets it travel on to the parent widget.
void CYnLoginControlPassowrdEdit::keyPressEvent(QKeyEvent* ev)
{
    if (ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter) {
        emit signalReturnClick();
        ev->ignore();
        return;
    }
    QLineEdit::keyPressEvent(ev);
}

// --- logging-in animation -------------------------------------------------------------

CYnLoginControlLoging::CYnLoginControlLoging(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(kFrameMs);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &CYnLoginControlLoging::nextFrame);
    // Each frame is decoded once, when it is first shown: the window at rest
    // shows only the first, and the others (some 40 MB of pictures) are not
    // read before a sign-in turns them.
    m_frames.resize(kFrameCount);
}

// Frames are numbered from 1 to kFrameCount: frame 7 sits in slot 6 and comes from ani07.png. A
// picture that fails to load stays null and is tried again at the next call.
const QPixmap& CYnLoginControlLoging::frame(int k) const
{
    QPixmap& picture = m_frames[k - 1];
    if (picture.isNull())
        picture.load(QStringLiteral(":/resources/images/animation/ani%1.png").arg(k, 2, 10, QChar('0')));
    return picture;
}

const std::vector<QPixmap>& CYnLoginControlLoging::frames() const
{
    for (int k = 1; k <= kFrameCount; ++k) frame(k);
    return m_frames;
}

void CYnLoginControlLoging::start()
{
    m_timer->start();
}

// Going back to frame 1 makes the next start begin the animation from its beginning.
void CYnLoginControlLoging::stop()
{
    m_timer->stop();
    m_frame = 1;
    update();
}

bool CYnLoginControlLoging::isRunning() const
{
    return m_timer->isActive();
}

void CYnLoginControlLoging::nextFrame()
{
    // After the last frame the count returns to 1, never 0, because frame() subtracts one to find
    // the slot.
    m_frame = m_frame >= kFrameCount ? 1 : m_frame + 1;
    update();
}

void CYnLoginControlLoging::paintEvent(QPaintEvent*)
{
    const QPixmap& picture = frame(m_frame);
    if (picture.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched to the widget's whole area, whatever its own proportions.
    painter.drawPixmap(rect(), picture);
}
