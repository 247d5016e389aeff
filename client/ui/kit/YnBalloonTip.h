#pragma once
// The short-lived message bubble: shown at a screen point, left for 1500 ms,
// then faded out (pausing while hovered) and deleted. Nobody keeps a pointer
// to a tip; it deletes itself when it closes.
#include <QMargins>
#include <QPixmap>

#include "YnDragWidget.h"

class QLabel;
class QTimer;
class QHBoxLayout;

class CYnBalloonTipPrivate : public QObject
{
    Q_OBJECT
public:
    explicit CYnBalloonTipPrivate(QWidget* owner);

    QWidget* owner;
    int alpha = 255;
    QPixmap background;
    QMargins margins;
    QLabel* iconLabel = nullptr;
    QLabel* textLabel = nullptr;
    QTimer* showTimer = nullptr;
    QTimer* fadeTimer = nullptr;
    QHBoxLayout* layout = nullptr;
};

class CYnBalloonTip : public CYNDragWidget
{
    Q_OBJECT
public:
    explicit CYnBalloonTip(QWidget* parent = nullptr);
    ~CYnBalloonTip() override;

    static QWidget* showTip(QPoint pos, QString text, int iconType, int direction);
    static QWidget* popupTip(QPoint pos, QString text, int iconType, int direction);
    static void showToast(QPoint pos, QString text);

    static QString iconPath(int iconType);

    int alpha() const { return d->alpha; }
    QLabel* textLabel() const { return d->textLabel; }
    QLabel* iconLabel() const { return d->iconLabel; }
    QTimer* showTimer() const { return d->showTimer; }
    QTimer* fadeTimer() const { return d->fadeTimer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupBackground(const QString& path, const QMargins& nine, const QMargins& contents);
    void applyBubbleShape();
    void onShowTimer();
    void onFadeTick();

    CYnBalloonTipPrivate* d;
};
