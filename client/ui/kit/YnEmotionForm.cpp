/*
 * Builds the emoticon picker from the table's entries, one clickable cell for each, and shows it
 * as a pop-up. The entries are read once, in the form's constructor, so the table has to be loaded
 * before that and later changes to it do not reach an existing picker. A click travels from the
 * cell's signal through the form, which hides itself and sends on its own signal. Losing the focus
 * or the active window also hides the picker, but sends nothing.
 */
#include "YnEmotionForm.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QVBoxLayout>

#include "YnEmojiTable.h"
#include "YnHashImage.h"
#include "YnUiUtils.h"

CYnEmojiControl::CYnEmojiControl(const QString& textSymbol, const QString& fullPath, const QSize& size,
                                 QWidget* parent)
    : QWidget(parent)
    , m_textSymbol(textSymbol)
    , m_fullPath(fullPath)
{
    setMouseTracking(true);
    m_label = new QLabel(this);
    m_label->setFixedSize(50, 50);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(m_label, 0, Qt::AlignCenter);

    // The suffix alone decides, in any case: "2.GIF" gets a movie, anything else a still pixmap.
    if (QFileInfo(fullPath).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0) {
        m_kind = 1;
        m_movie = new QMovie(fullPath, QByteArray(), this);
        m_movie->setScaledSize(QSize(50, 50));
        m_label->setMovie(m_movie);
        // Shows the first picture without starting the animation, which runs only under the mouse.
        m_movie->jumpToFrame(0);
    } else {
        m_kind = 2;
        m_label->setPixmap(CYnHashImage::pixmap(fullPath));
    }
    setFixedSize(size);
}

void CYnEmojiControl::enterEvent(QEvent* ev)
{
    if (m_movie)
        m_movie->start();
    m_hovered = true;
    update();
    QWidget::enterEvent(ev);
}

void CYnEmojiControl::leaveEvent(QEvent* ev)
{
    if (m_movie) {
        // Stopping alone would leave the cell on whatever frame it had reached, so it is rewound
        // as well.
        m_movie->stop();
        m_movie->jumpToFrame(0);
    }
    m_hovered = false;
    update();
    QWidget::leaveEvent(ev);
}

void CYnEmojiControl::paintEvent(QPaintEvent* ev)
{
    QWidget::paintEvent(ev);
    if (!m_hovered)
        return;
    QPainter p(this);
    p.setPen(QPen(QColor(0, 154, 255), 2));
    p.setBrush(Qt::NoBrush);
    // A 2-pixel pen reaches one pixel to each side of its line, so the rectangle is drawn one
    // pixel in to keep the frame from being clipped at the cell's edge.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}

void CYnEmojiControl::mouseReleaseEvent(QMouseEvent* ev)
{
    if (ev->button() == Qt::LeftButton)
        emit signalEmojiClicked(m_textSymbol, m_fullPath);
    QWidget::mouseReleaseEvent(ev);
}

void CYnEmotionFormUi::setupUi(QWidget* form)
{
    form->resize(474, 352);
    auto* mainLayout = new QVBoxLayout(form);
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(12, 12, 12, 12);
    auto* inner = new QVBoxLayout;
    inner->setSpacing(0);
    widgetMain = new QWidget(form);
    widgetMain->setObjectName(QStringLiteral("emotion_widgetMain"));
    widgetMain->setFixedSize(428, 306);
    inner->addWidget(widgetMain, 0, Qt::AlignCenter);
    mainLayout->addLayout(inner);
    auto* outer = new QGridLayout(widgetMain);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    grid = new QGridLayout;
    grid->setSpacing(0);
    grid->setContentsMargins(1, 1, 1, 1);
    outer->addLayout(grid, 0, 0);
}

CYnEmotionForm::CYnEmotionForm(QWidget* parent)
    : CYNWidget(parent)
    , m_ui(new CYnEmotionFormUi)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    setFocusPolicy(Qt::ClickFocus);
    // The fixed 12-pixel border of the background matches the layout's margins, so the cells lie
    // over its stretched middle.
    setBackgroundImage(CYnHashImage::pixmap(QStringLiteral(":/resources/images/emotions/mainbg.png")),
                       QMargins(12, 12, 12, 12));
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formemotions.css")));

    const QList<_YnEmoji*>& entries = CYnEmojiTable::instance().entries();
    for (int i = 0; i < entries.size(); ++i) {
        const _YnEmoji* e = entries.at(i);
        auto* cell = new CYnEmojiControl(e->textSymbol, e->fullPath, QSize(61, 61), m_ui->widgetMain);
        cell->setToolTip(e->name);
        // Seven cells to a row, with grid row 0 left empty: entry 9 goes to row 2, column 2.
        m_ui->grid->addWidget(cell, i / 7 + 1, i % 7, Qt::AlignCenter);
        // The picker is hidden before the signal goes out, so a receiver already finds it closed.
        connect(cell, &CYnEmojiControl::signalEmojiClicked, this, [this](QString symbol, QString path) {
            hide();
            emit signalEmojiClicked(symbol, path);
        });
        m_cells.append(cell);
    }
    resize(474, 352);
}

CYnEmotionForm::~CYnEmotionForm() = default;

// Takes the top-left corner in screen coordinates. The window is moved before it shows, so it does
// not appear at its old place first, and it takes activation and focus because losing them is what
// closes it again.
void CYnEmotionForm::popupAt(const QPoint& pos)
{
    move(pos);
    showWindow();
    activateWindow();
    setFocus();
}

void CYnEmotionForm::focusOutEvent(QFocusEvent* ev)
{
    CYNWidget::focusOutEvent(ev);
    hide();
}

void CYnEmotionForm::changeEvent(QEvent* ev)
{
    // A click outside the picker deactivates its window: hide, emit nothing.
    if (ev->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        hide();
    CYNWidget::changeEvent(ev);
}
