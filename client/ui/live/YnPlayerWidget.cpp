/*
 * Keeps one widget registered with the player manager and paints the last picture it was handed.
 * Resizing, showing and hiding each make the manager ask for the target size again, so later
 * frames are fitted to it. Pictures come back through the two picture callbacks, are stored by
 * take() and are drawn by the next paint event.
 */
#include "YnPlayerWidget.h"

#include <QPainter>

CYnPlayerWidget::CYnPlayerWidget(QWidget* parent) : QWidget(parent)
{
    CYnPlayerManager::instance()->addNotify(0, this);
}

CYnPlayerWidget::~CYnPlayerWidget()
{
    CYnPlayerManager::instance()->removeNotifyAll(this);
}

void CYnPlayerWidget::setStreamId(int id)
{
    // Must run while m_streamId still holds the old id, as it drops that stream's waiting
    // pictures.
    clearImage();
    CYnPlayerManager* manager = CYnPlayerManager::instance();
    // addNotify appends without looking for duplicates, so the old registration has to go first.
    manager->removeNotifyAll(this);
    m_streamId = id;
    manager->addNotify(id, this);
}

void CYnPlayerWidget::clearImage()
{
    m_picture = QImage();
    // A picture already on its way belongs to what was cleared.
    if (m_streamId != 0) CYnPlayerManager::instance()->dropPending(m_streamId);
    update();
}

QSize CYnPlayerWidget::playerTargetSize() const
{
    // QSize(0, 0) is valid but empty and asks for nothing; a default QSize() would ask for the
    // whole picture.
    return isVisible() ? size() : QSize(0, 0);
}

void CYnPlayerWidget::onPlayerImage(const QImage& image)
{
    if (!isVisible() || image.isNull()) return;
    const QSize fit = ynplayer::fitSize(image.size(), size());
    if (fit.isEmpty()) return;
    take(fit == image.size() ? image : ynplayer::scaleTo(image, fit));
}

void CYnPlayerWidget::onPlayerFitted(const QImage& image)
{
    if (!isVisible() || image.isNull()) return;
    take(image);
}

// The picture is kept as it came (a shared reference, painted as it is):
// turning it into a pixmap would copy every pixel once more per frame.
void CYnPlayerWidget::take(const QImage& picture)
{
    m_picture = picture;
    // The stamp arrives before its picture, even one that is then ignored, so it counts as shown
    // only here.
    m_shownStamp = m_stamp;
    ++m_shown;
    update();
}

void CYnPlayerWidget::paintEvent(QPaintEvent* event)
{
    if (m_picture.isNull()) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.drawImage(ynplayer::paintOrigin(m_picture.size(), size()), m_picture);
}

void CYnPlayerWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    CYnPlayerManager::instance()->refreshTargets(m_streamId);
}

void CYnPlayerWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    CYnPlayerManager::instance()->refreshTargets(m_streamId);
}

void CYnPlayerWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    CYnPlayerManager::instance()->refreshTargets(m_streamId);
}
