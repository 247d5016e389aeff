/*
 * Plays a widget's closing as a picture: a snapshot in its own frameless window is cut down, row
 * by row, to its middle. The constructor takes the snapshot and wires the signals, and start()
 * places the window and runs the animation, whose value is the number of rows removed at the top
 * and again at the bottom. A change of value leads to a repaint, the first repaint arms the timer
 * that hides the target, and the end emits animationEnd() and closes the window.
 */
#include "YnCloseAnimation.h"

#include <QPainter>
#include <QStyleOption>
#include <QTimer>
#include <QVariantAnimation>

CYnCloseAnimation::CYnCloseAnimation(QWidget* target)
    : CYnWindowBase(nullptr), m_target(target), m_animation(new QVariantAnimation), m_timer(new QTimer)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    // close() in onFinished() thereby deletes the object, so it must be created with new and not
    // be used after animationEnd().
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (target) {
        m_image = target->grab();
        // Its window gone, the animation has nothing left to show.
        connect(target, &QObject::destroyed, this, [this]() {
            m_animation->stop();
            m_timer->stop();
            hide();
            deleteLater();
        });
    }
    m_animation->setStartValue(0);
    m_animation->setEndValue(endValue());
    m_animation->setEasingCurve(QEasingCurve::OutQuad);
    m_lineImage = QPixmap(":/resources/images/main/TVLine.png");
    m_pointImage = QPixmap(":/resources/images/main/TVPoint.png");
    m_timer->setSingleShot(true);
    connect(m_animation, &QVariantAnimation::valueChanged, this, &CYnCloseAnimation::onValueChanged);
    connect(m_animation, &QVariantAnimation::finished, this, &CYnCloseAnimation::onFinished);
    // The target goes only once its picture is on screen.
    connect(m_timer, &QTimer::timeout, this, [this]() {
        if (m_target) m_target->hide();
    });
}

CYnCloseAnimation::~CYnCloseAnimation()
{
    m_animation->stop();
    delete m_animation;
    delete m_timer;
}

int CYnCloseAnimation::endValue() const
{
    // Half the height, because paintEvent() takes the value off both ends: a frame 601 pixels high
    // gives 300, which leaves a band of 601 - 2 * 300 = 1 row.
    return m_target ? m_target->frameGeometry().height() / 2 : 0;
}

void CYnCloseAnimation::start(int durationMs)
{
    m_duration = durationMs;
    // With no target there is nothing to play; the object removes itself and animationEnd() is not
    // emitted.
    if (!m_target) {
        deleteLater();
        return;
    }
    setGeometry(m_target->frameGeometry());
    m_animation->setDuration(m_duration);
    m_animation->start();
    setVisible(m_target->isVisible());
    // Directly behind the target: the window system offers no "insert
    // after", so show this one and raise the target above it without
    // activating either.
    if (m_target->isVisible()) m_target->raise();
}

void CYnCloseAnimation::onValueChanged(const QVariant& value)
{
    m_value = value.toInt();
    const int end = endValue();
    // Strictly past four fifths of the way: with an end value of 300, 240 is not yet fading and
    // 241 is.
    m_fading = end > 0 && 0.8 < double(m_value) / end;
    update();
}

void CYnCloseAnimation::onFinished()
{
    emit animationEnd();
    close();
}

void CYnCloseAnimation::paintEvent(QPaintEvent*)
{
    const int end = endValue();
    const double ratio = end > 0 ? double(m_value) / end : 1.0;
    const QRect band(0, m_value, width(), height() - 2 * m_value);
    // Runs from 0 to 1 over the last fifth: at 270 of 300 the ratio is 0.9 and t is 0.5, so
    // picture and line are each half opaque. Earlier it is negative, which is why it is tested
    // before it serves as an opacity.
    const double t = (ratio - 0.8) / (1 - 0.8);
    {
        QPainter p(this);
        p.save();
        // The picture keeps its full size and is clipped, so its rows disappear from both ends
        // while the rest stays where it was.
        p.setClipRect(band);
        if (t > 0.0000001) p.setOpacity(1 - t);
        p.drawPixmap(rect(), m_image);
        p.restore();
        if (m_fading) {
            p.save();
            p.setOpacity(t);
            if (!m_lineImage.isNull() && !band.isEmpty()) {
                const QPixmap line =
                    m_lineImage.scaled(band.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
                p.drawPixmap(band, line);
            }
            if (!m_pointImage.isNull() && band.height() < m_pointImage.height()) {
                QRect pr(QPoint(0, 0), m_pointImage.size());
                pr.moveCenter(rect().center());
                p.drawPixmap(pr, m_pointImage);
            }
            p.restore();
        }
        QStyleOption opt;
        opt.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
    }
    // Later repaints must not start the single-shot timer again, or its 10 ms would keep being put
    // off.
    if (!m_paintedOnce) {
        m_paintedOnce = true;
        m_timer->start(10);
    }
}
