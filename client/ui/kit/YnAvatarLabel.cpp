#include "YnAvatarLabel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "YnAvatarPaint.h"
#include "YnHashImage.h"

class CYnControlLabelIdentAvatarPrivate
{
public:
    QLabel* badge = nullptr;
    QVBoxLayout* layout = nullptr;
    QPixmap colour;
    QPixmap grey;
};

CYnControlLabelIdentAvatar::CYnControlLabelIdentAvatar(QWidget* parent)
    : CYnLabel(parent)
    , d(new CYnControlLabelIdentAvatarPrivate)
{
    d->badge = new QLabel(this);
    d->layout = new QVBoxLayout(this);
    d->layout->setContentsMargins(0, 0, 0, 0);
    d->layout->setSpacing(0);
    d->layout->addStretch();
    d->layout->addWidget(d->badge, 0, Qt::AlignRight);
}

CYnControlLabelIdentAvatar::~CYnControlLabelIdentAvatar() = default;

void CYnControlLabelIdentAvatar::setAvatar(const QPixmap& avatar, const QSize& size, int border)
{
    const QPixmap mask = CYnHashImage::pixmap(QStringLiteral(":/resources/images/avatar_mask.png"));
    const QPixmap circle = CYnHashImage::pixmap(QStringLiteral(":/resources/images/circle_mask.png"));
    d->colour = compositeAvatarBordered(avatar, mask, circle, size, border);
    d->grey = compositeAvatarBordered(grayPixmap(avatar), mask, circle, size, border);
    const int m = border / 2;
    d->layout->setContentsMargins(m, m, m, m);
    setPixmap(d->colour);
}

void CYnControlLabelIdentAvatar::setStatus(int status)
{
    setPixmap(isOnlineValue(status) ? d->colour : d->grey);
}

void CYnControlLabelIdentAvatar::setIdentPixmap(const QPixmap& pixmap, const QSize& size)
{
    d->badge->setFixedSize(size);
    d->badge->setScaledContents(true);
    d->badge->setPixmap(pixmap);
}

void CYnControlLabelIdentAvatar::setIdentToolTip(const QString& text)
{
    d->badge->setToolTip(text);
}

void CYnControlLabelIdentAvatar::setIdentAlignment(Qt::Alignment alignment)
{
    d->badge->setAlignment(alignment);
}

QPixmap CYnControlLabelIdentAvatar::colourPicture() const
{
    return d->colour;
}

QPixmap CYnControlLabelIdentAvatar::greyPicture() const
{
    return d->grey;
}

QLabel* CYnControlLabelIdentAvatar::badge() const
{
    return d->badge;
}

QLayout* CYnControlLabelIdentAvatar::badgeLayout() const
{
    return d->layout;
}

void CYnControlLabelIdentAvatar::mouseReleaseEvent(QMouseEvent* ev)
{
    if (ev->button() == Qt::LeftButton)
        emit clicked();
    CYnLabel::mouseReleaseEvent(ev);
}

void CYnControlLabelIdentAvatar::paintEvent(QPaintEvent* ev)
{
    CYnLabel::paintEvent(ev);
}

CYnControlLabelIdentCircleAvatar::CYnControlLabelIdentCircleAvatar(QWidget* parent)
    : CYnControlLabelIdentAvatar(parent)
{
}

void CYnControlLabelIdentCircleAvatar::paintEvent(QPaintEvent* ev)
{
    CYnControlLabelIdentAvatar::paintEvent(ev);
    QPainter painter(this);
    paintRingArc(&painter, rect().adjusted(6, 6, -6, -6), 0, 360, 2, QColor(0xff, 0xd8, 0x00));
}
