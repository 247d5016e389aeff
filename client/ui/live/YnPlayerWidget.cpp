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
    clearImage();
    CYnPlayerManager* manager = CYnPlayerManager::instance();
    manager->removeNotifyAll(this);
    m_streamId = id;
    manager->addNotify(id, this);
}

void CYnPlayerWidget::clearImage()
{
    m_pixmap = QPixmap();
    // A picture already on its way belongs to what was cleared.
    if (m_streamId != 0) CYnPlayerManager::instance()->dropPending(m_streamId);
    update();
}

QSize CYnPlayerWidget::playerTargetSize() const
{
    return isVisible() ? size() : QSize(0, 0);
}

void CYnPlayerWidget::onPlayerImage(const QImage& image)
{
    if (!isVisible() || image.isNull()) return;
    const QSize fit = ynplayer::fitSize(image.size(), size());
    if (fit.isEmpty()) return;
    if (fit == image.size())
        take(QPixmap::fromImage(image));
    else
        take(QPixmap::fromImage(ynplayer::scaleTo(image, fit)));
}

void CYnPlayerWidget::onPlayerFitted(const QImage& image)
{
    if (!isVisible() || image.isNull()) return;
    take(QPixmap::fromImage(image));
}

void CYnPlayerWidget::take(QPixmap pixmap)
{
    m_pixmap = std::move(pixmap);
    m_shownStamp = m_stamp;
    ++m_shown;
    update();
}

void CYnPlayerWidget::paintEvent(QPaintEvent* event)
{
    if (m_pixmap.isNull()) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(ynplayer::paintOrigin(m_pixmap.size(), size()), m_pixmap);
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
