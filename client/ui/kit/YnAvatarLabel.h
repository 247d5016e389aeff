#pragma once
// Round avatar with an identity badge at its bottom right, in colour or grey
// by online state, clickable; and the same with a gold ring.
#include <QPixmap>
#include <memory>

#include "YnLabel.h"

class CYnControlLabelIdentAvatarPrivate;

class CYnControlLabelIdentAvatar : public CYnLabel
{
    Q_OBJECT
public:
    explicit CYnControlLabelIdentAvatar(QWidget* parent = nullptr);
    ~CYnControlLabelIdentAvatar() override;

    void setAvatar(const QPixmap& avatar, const QSize& size, int border);
    void setStatus(int status);
    void setIdentPixmap(const QPixmap& pixmap, const QSize& size);
    void setIdentToolTip(const QString& text);
    void setIdentAlignment(Qt::Alignment alignment);

    QPixmap colourPicture() const;
    QPixmap greyPicture() const;
    QLabel* badge() const;
    QLayout* badgeLayout() const;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* ev) override;
    void paintEvent(QPaintEvent* ev) override;

private:
    std::unique_ptr<CYnControlLabelIdentAvatarPrivate> d;
};

class CYnControlLabelIdentCircleAvatar : public CYnControlLabelIdentAvatar
{
    Q_OBJECT
public:
    explicit CYnControlLabelIdentCircleAvatar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* ev) override;
};
