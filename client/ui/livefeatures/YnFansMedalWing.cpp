/*
 * Turns a medal's level and name into a small badge and carries clicks and hover on it to the
 * outside as signals. The free functions map a level to a colour and to picture paths, and the
 * badge's setMedal combines them. The chat button is a badge that takes the selected medal out of
 * a list record; when its popup announces a size, the button places the popup above itself. The
 * hover box wraps another badge and reports enter, leave and press.
 */
#include "YnFansMedalWing.h"

#include <YnLog.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>

#include "YnFansMedalSelectForm.h"
#include "YnHashImage.h"
#include "YnLiveApiRecords.h"
#include "YnWidgetBase.h"
#include "YnWindowBase.h"

namespace {

const char* const kLogFile = "ui\\YnFansMedalWing";

// Three levels share a band and everything from 10 up falls into the last one: 5 gives 2, 12 gives
// 4. The result is both an index into the colour table and the number in the wing's file name, so
// a new band needs a colour and pictures too.
int band(int level)
{
    if (level <= 0) return 0;
    if (level <= 3) return 1;
    if (level <= 6) return 2;
    if (level <= 9) return 3;
    return 4;
}

}  // namespace

QColor fansMedalLevelColor(int level)
{
    static const char* const colours[] = {"#afbdcc", "#22bf1f", "#31afff", "#ff9600", "#c600ff"};
    return QColor(colours[level < 0 ? 0 : band(level)]);
}

QString fansMedalWingPath(int level, bool wide)
{
    // A negative level has no wing, though it does get the colour of level 0. Level 5 gives
    // wing_2.png when wide and wingSmall_2.png when narrow.
    if (level < 0) return QString();
    return QString(":/resources/images/live/fansMedal/wing%1_%2.png")
        .arg(wide ? QString() : QStringLiteral("Small"))
        .arg(band(level));
}

QPixmap fansMedalWingPixmap(int level, bool wide)
{
    return CYnHashImage::pixmap(fansMedalWingPath(level, wide));
}

QString fansMedalLevelPath(int level)
{
    // Narrower than the wing's range: level 12 still gets the wing of band 4, but its digit path
    // is empty.
    if (level < 0 || level > 10) return QString();
    return QString(":/resources/images/live/fansMedal/%1.png").arg(level);
}

QPixmap fansMedalLevelPixmap(int level)
{
    return CYnHashImage::pixmap(fansMedalLevelPath(level));
}

// --- the badge -----------------------------------------------------------------

CYnFansMedalWing::CYnFansMedalWing(QWidget* parent) : QLabel(parent)
{
    auto* layout = new QVBoxLayoutE(this);
    layout->addSpacing(2);
    auto* inner = new QWidget(this);
    layout->addWidget(inner);
    auto* row = new QHBoxLayoutE(inner);
    m_nameLabel = new QLabel(inner);
    m_nameLabel->setAlignment(Qt::AlignCenter);
    // A medal name is the server's text: shown as typed.
    m_nameLabel->setTextFormat(Qt::PlainText);
    row->addWidget(m_nameLabel);
    // A child of the badge itself and in no layout, so resizeEvent has to place it by hand.
    m_levelLabel = new QLabel(this);
    m_levelLabel->setFixedSize(5, 5);
    m_wingPath = fansMedalWingPath(0, true);
    setPixmap(fansMedalWingPixmap(0, true));
}

void CYnFansMedalWing::setMedal(const std::shared_ptr<_YnFansMedal>& medal)
{
    // A null medal leaves the badge showing what it showed before.
    if (!medal) return;
    const QString name = QString::fromStdWString(medal->getMedalName());
    const int level = medal->getLevel();
    // Level 0 shows a fixed text instead of the medal's name, so it takes the wide wing whatever
    // the name's length.
    const bool wide = level == 0 || isLongMedalName(name, 12);
    setFixedSize(wide ? QSize(62, 20) : QSize(50, 20));
    m_wingPath = fansMedalWingPath(level, wide);
    setPixmap(fansMedalWingPixmap(level, wide));
    m_levelLabel->setPixmap(fansMedalLevelPixmap(level));
    m_nameLabel->setStyleSheet(
        QString("border: none;\tbackground-color: transparent; font-size: 12px; color: %1;font-family: "
                "'Microsoft "
                "Yahei', 'Hiragino Sans GB', 'WenQuanYi Micro Hei', sans-serif, arial;")
            .arg(fansMedalLevelColor(level).name()));
    m_nameLabel->setText(level != 0 ? name : QString::fromWCharArray(L"不佩戴"));
}

void CYnFansMedalWing::mousePressEvent(QMouseEvent* ev)
{
    // QLabel ignores a press on a label without interactive text, so the press also travels up to
    // the parent widgets. Inside a hover box one press therefore emits the badge's signalClick and
    // then the box's own.
    QLabel::mousePressEvent(ev);
    Q_EMIT signalClick();
}

void CYnFansMedalWing::resizeEvent(QResizeEvent* ev)
{
    // Keeps the digit 3 px from the right and bottom edges: on a 62 x 20 badge it sits at (54,
    // 12), on a 50 x 20 one at (42, 12).
    m_levelLabel->move(width() - m_levelLabel->width() - 3, height() - m_levelLabel->height() - 3);
    QLabel::resizeEvent(ev);
}

// --- the input bar's button ------------------------------------------------------

CYnFansMedalButton::CYnFansMedalButton(QWidget* parent, CYnFansMedalSelectForm* popup)
    : CYnFansMedalWing(parent), m_popup(popup)
{
    // The popup announces its size; the button places it above itself.
    if (m_popup) connect(m_popup, &CYnFansMedalSelectForm::signalShow, this, &CYnFansMedalButton::placePopup);
}

void CYnFansMedalButton::setMedals(const std::shared_ptr<_YnBase>& record)
{
    auto list = std::dynamic_pointer_cast<YnFansMedalDataArray>(record);
    if (!list) return;
    // With no selected medal in the list the badge keeps its old one; with several, the last one
    // wins.
    for (const auto& medal : list->items)
        if (medal && medal->isSelected()) setMedal(medal);
}

void CYnFansMedalButton::placePopup(int, int h)
{
    if (!m_popup) return;
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    // The popup's left edge goes 25 px left of the button's middle and its bottom 5 px above the
    // button. For a 62 px wide button at (400, 600) and a popup 200 high that is (406, 395).
    m_popup->move(origin.x() + width() / 2 - 25, origin.y() - h - 5);
    m_popup->showWindow();
    m_popup->activateWindow();
    // Runs each time the popup is placed, so the hook receives the same popup repeatedly and has
    // to cope with that.
    if (m_attach)
        m_attach(m_popup);
    else
        YNLOG_INFO(kLogFile) << "no live window to attach the medal popup to";
}

// --- the hover box of a popup row -------------------------------------------------

CYnHoverBox::CYnHoverBox(QWidget* parent) : QLabel(parent)
{
    m_badge = new CYnFansMedalWing(this);
    m_badge->setObjectName("FansMedalItemLabelWing");
    // Holds only until the first non-null medal: setMedal then fixes the badge to its own 62 x 20
    // or 50 x 20.
    m_badge->setFixedSize(100, 30);
    auto* layout = new QVBoxLayoutE(this);
    auto* holder = new QWidget(this);
    layout->addWidget(holder);
    auto* row = new QHBoxLayoutE(holder);
    m_badge->setParent(holder);
    row->addWidget(m_badge);
}

void CYnHoverBox::setMedal(const std::shared_ptr<_YnFansMedal>& medal)
{
    m_badge->setMedal(medal);
}

void CYnHoverBox::paintEvent(QPaintEvent* ev)
{
    QLabel::paintEvent(ev);
}

void CYnHoverBox::enterEvent(QEvent* ev)
{
    // Set before the signal, so that a slot asking isHovered() already gets the new state;
    // leaveEvent keeps the same order.
    m_hovered = true;
    QLabel::enterEvent(ev);
    Q_EMIT signalEnter();
}

void CYnHoverBox::leaveEvent(QEvent* ev)
{
    m_hovered = false;
    QLabel::leaveEvent(ev);
    Q_EMIT signalLeave();
}

void CYnHoverBox::mousePressEvent(QMouseEvent* ev)
{
    QLabel::mousePressEvent(ev);
    Q_EMIT signalClick();
}
