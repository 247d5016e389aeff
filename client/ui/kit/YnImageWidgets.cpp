/*
 * Shows pictures in labels, still or changing over time. The fading label runs two 50 ms timers
 * that move two opacities in opposite directions, and each tick asks for a repaint that blends
 * both pictures. The frame player has one timer that advances an index; its paint handler puts the
 * frame at that index on the label. Starting, stopping and choosing frames only change the timer
 * or the index and request a paint.
 */
#include "YnImageWidgets.h"

#include <QPainter>
#include <QTimer>

#include "YnHashImage.h"

CYnImage::CYnImage(QWidget* parent) : QLabel(parent) {}

CYnImage::~CYnImage() = default;

// Scales to the label's size at this moment, so the label should have its size first; a later
// resize does not scale again. A 200 by 100 picture in a 50 by 50 label becomes 50 by 25. A path
// that does not load clears the label.
void CYnImage::setImage(const QString& path)
{
    const QPixmap pm = CYnHashImage::pixmap(path);
    setPixmap(pm.isNull() ? pm : pm.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// ---------------------------------------------------------------------------
CYnFadeImage::CYnFadeImage(QWidget* parent)
    : QLabel(parent), m_fadeInTimer(new QTimer(this)), m_fadeOutTimer(new QTimer(this))
{
    m_fadeInTimer->setInterval(50);
    m_fadeOutTimer->setInterval(50);
    QObject::connect(m_fadeInTimer, &QTimer::timeout, this, [this]() { onFadeIn(); });
    QObject::connect(m_fadeOutTimer, &QTimer::timeout, this, [this]() { onFadeOut(); });
}

void CYnFadeImage::fadeTo(int durationMs, const QPixmap& next)
{
    if (durationMs < 1) durationMs = 1;
    // The shown picture must be saved before the new one replaces it, since the fade draws both.
    m_previous = m_current;
    m_current = next;
    start(durationMs);
}

void CYnFadeImage::fadeTo(int durationMs)
{
    if (durationMs < 1) durationMs = 1;
    m_current = QPixmap();
    start(durationMs);
}

void CYnFadeImage::start(int durationMs)
{
    m_currentAlpha = 0;
    m_previousAlpha = 255;
    // Opacity change per 50 ms tick. For 1000 ms it is 12.75, cut to 12, so the fade takes 22
    // ticks or about 1.1 seconds. Above 12750 ms it would be 0 and never finish, so 1 is the
    // least, which limits a fade to 255 ticks.
    m_step = int(50.0 / durationMs * 255);
    if (m_step < 1) m_step = 1;
    m_fadeInTimer->start();
    m_fadeOutTimer->start();
}

bool CYnFadeImage::isFading() const
{
    return m_fadeInTimer->isActive() || m_fadeOutTimer->isActive();
}

void CYnFadeImage::onFadeIn()
{
    m_currentAlpha += m_step;
    if (m_currentAlpha >= 255) {
        m_currentAlpha = 255;
        m_fadeInTimer->stop();
    }
    update();
}

void CYnFadeImage::onFadeOut()
{
    m_previousAlpha -= m_step;
    if (m_previousAlpha <= 0) {
        m_previousAlpha = 0;
        m_fadeOutTimer->stop();
    }
    update();
}

// Both pictures are stretched to the whole label without keeping their proportions. With step 12,
// after ten ticks the new one is drawn at 120/255 and the previous one over it at 135/255.
void CYnFadeImage::paintEvent(QPaintEvent* ev)
{
    QLabel::paintEvent(ev);
    QPainter p(this);
    p.save();
    p.setOpacity(m_currentAlpha / 255.0);
    p.drawPixmap(rect(), m_current);
    p.restore();
    p.save();
    p.setOpacity(m_previousAlpha / 255.0);
    p.drawPixmap(rect(), m_previous);
    p.restore();
}

// ---------------------------------------------------------------------------
CYnPolymorphicImage::CYnPolymorphicImage() : CYnLabel(nullptr), m_timer(new QTimer(this))
{
    m_timer->setInterval(50);
    QObject::connect(m_timer, &QTimer::timeout, this, [this]() { onTick(); });
}

int CYnPolymorphicImage::addFrame(const QPixmap& frame)
{
    m_frames.push_back(frame);
    return m_frames.size();
}

void CYnPolymorphicImage::start()
{
    m_timer->start();
    update();
}

void CYnPolymorphicImage::stop()
{
    m_timer->stop();
    update();
}

bool CYnPolymorphicImage::isRunning() const
{
    return m_timer->isActive();
}

// Cuts the strip into equal columns and appends them to the frames already present. A strip 405
// wide with count 8 gives frames 50 wide, and the last 5 columns are unused. If a cut fails, the
// whole list is emptied, earlier frames included.
bool CYnPolymorphicImage::setFrames(const QPixmap& strip, int count)
{
    if (strip.isNull() || count <= 0 || strip.width() < 1 || strip.height() < 1) return false;
    const int w = strip.width() / count;
    const int h = strip.height();
    for (int i = 0; i < count; ++i) {
        const QPixmap frame = strip.copy(i * w, 0, w, h);
        if (frame.isNull()) {
            m_frames.clear();
            return false;
        }
        m_frames.push_back(frame);
    }
    return true;
}

bool CYnPolymorphicImage::setFrame(int index)
{
    if (m_frames.isEmpty() || index < 0 || index >= m_frames.size()) return false;
    m_index = index;
    update();
    return true;
}

void CYnPolymorphicImage::showFirstFrame()
{
    m_index = 0;
    update();
}

void CYnPolymorphicImage::showLastFrame()
{
    m_index = m_frames.isEmpty() ? 0 : m_frames.size() - 1;
    update();
}

void CYnPolymorphicImage::setInterval(int ms)
{
    m_timer->setInterval(ms);
}

// The index returns to 0 so that it is valid for whatever list is filled in next.
void CYnPolymorphicImage::clearFrames()
{
    m_frames.clear();
    m_index = 0;
}

// Wraps after the last frame: four frames run 0, 1, 2, 3, 0. With an empty list the index stays 0.
void CYnPolymorphicImage::onTick()
{
    m_index += 1;
    if (m_index >= m_frames.size()) m_index = 0;
    update();
}

void CYnPolymorphicImage::paintEvent(QPaintEvent* ev)
{
    // With no frames nothing is set, so the label keeps the picture it had.
    if (m_index < m_frames.size()) {
        // Setting the same picture again would schedule another paint.
        const QPixmap& frame = m_frames.at(m_index);
        if (pixmap(Qt::ReturnByValue).cacheKey() != frame.cacheKey()) setPixmap(frame);
    }
    CYnlabelBase::paintEvent(ev);
}
