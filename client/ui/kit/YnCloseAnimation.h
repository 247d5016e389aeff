#pragma once
// The television-style switch-off with which the live room window closes:
// a picture of the target shrinks towards its middle line, fading into a
// line and a point. The target is only hidden, never closed or deleted.
// A target deleted while the animation runs ends it: the animation stops at
// once, without its end signal, and goes.
#include <QPixmap>
#include <QPointer>

#include "YnWindowBase.h"

class QVariantAnimation;
class QTimer;

class CYnCloseAnimation : public CYnWindowBase
{
    Q_OBJECT
public:
    explicit CYnCloseAnimation(QWidget* target);
    ~CYnCloseAnimation() override;

    void start(int durationMs);

signals:
    void animationEnd();

protected:
    void paintEvent(QPaintEvent* ev) override;

private:
    void onValueChanged(const QVariant& value);
    void onFinished();
    int endValue() const;

    QPointer<QWidget> m_target;
    QPixmap m_image;
    int m_value = 0;
    int m_duration = 100;
    QVariantAnimation* m_animation;
    QTimer* m_timer;
    bool m_paintedOnce = false;
    QPixmap m_lineImage;
    bool m_fading = false;
    QPixmap m_pointImage;
};
