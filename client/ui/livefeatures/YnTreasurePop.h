#pragma once
// The treasure chest of a draw in the student's own room: it slides in at
// the bottom right of the right-hand column, a ring fills during the
// waiting time while a hint invites the student to send the lucky code,
// then a click digs; the chest shows the points found (or that it was
// empty) and a further click opens the draw's details. It goes when the
// draw's time is up.
#include <QLabel>

#include "IYnLiveFormFeatures.h"
#include "IYnUserPanelTreasurePop.h"
#include "YnBase.h"
#include "YnWindowBase.h"

class QPropertyAnimation;
class QTimer;

// The ring around the chest that fills during the waiting time.
class CYnTreasureCircleRing : public CYnWidgetBase
{
    Q_OBJECT
public:
    explicit CYnTreasureCircleRing(QWidget* parent = nullptr);

    void start(int current, int total, int interval);
    void finish();
    bool isFinished() const;
    // One tick of the timer (also called directly by tests).
    void tick();

    int current() const { return m_current; }
    int total() const { return m_total; }
    // The arc painted, in whole degrees.
    int spanDegrees() const;

protected:
    void paintEvent(QPaintEvent* ev) override;

private:
    int m_interval = 1;
    int m_current = 0;
    int m_total = 1;
    QTimer* m_timer = nullptr;
};

// The chest picture with its caption.
class CYnTextBitmap : public QLabel
{
    Q_OBJECT
public:
    explicit CYnTextBitmap(QWidget* parent = nullptr);

    // 0 waiting, 1 ready, 2 empty, 3 found; other values do nothing.
    void setState(int state);
    void setScore(int score);

    int state() const { return m_state; }
    QLabel* caption() const { return m_caption; }

private:
    QLabel* m_caption = nullptr;
    int m_state = -1;
};

// The hint above the chest: a translucent window of its own.
class CYnTreasureToast : public CYnWindowBase
{
    Q_OBJECT
public:
    explicit CYnTreasureToast(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

protected:
    void resizeEvent(QResizeEvent* ev) override;
    void showEvent(QShowEvent* ev) override;

private:
    void applyBubbleShape();

    QWidget* m_back = nullptr;
    QLabel* m_text = nullptr;
};

class CYnTreasurePopMain : public CYnWidgetBase
{
    Q_OBJECT
public:
    explicit CYnTreasurePopMain(QWidget* parent = nullptr);
    ~CYnTreasurePopMain() override;

    void onTreasureEvent(const SharedYnBasePtr& event);
    void showCodeHint();
    void resetTreasure();
    void setReadyToDig();

    CYnTreasureToast* toast() const { return m_toast; }
    CYnTextBitmap* picture() const { return m_picture; }
    CYnTreasureCircleRing* ring() const { return m_ring; }
    QTimer* countdownTimer() const { return m_countdown; }
    QTimer* hintTimer() const { return m_hintTimer; }
    bool isDug() const { return m_dug; }
    SharedYnBasePtr treasure() const { return m_treasure; }
    // What a click on the chest does (the mouse press calls it).
    void clickChest();
    // The countdown's and the hint timer's timeouts.
    void onCountdown();
    void onHintTimeout();

protected:
    void mousePressEvent(QMouseEvent* ev) override;
    void leaveEvent(QEvent* ev) override;
    void resizeEvent(QResizeEvent* ev) override;

private:
    CYnTreasureToast* m_toast = nullptr;
    QTimer* m_hintTimer = nullptr;
    CYnTextBitmap* m_picture = nullptr;
    CYnTreasureCircleRing* m_ring = nullptr;
    QTimer* m_countdown = nullptr;
    bool m_dug = false;
    SharedYnBasePtr m_treasure;
};

class CYnTreasurePop : public CYnWidgetBase, public IYnUserPanelTreasurePop
{
    Q_OBJECT
public:
    explicit CYnTreasurePop(QWidget* parent = nullptr);

    // Codes 68 (dig answer) and 70 (a draw of this room).
    void onTreasureEvent(const SharedYnBasePtr& event) override;
    void stopTreasure() override;
    QWidget* widget() override { return this; }

    CYnTreasurePopMain* body() const { return m_body; }
    QTimer* hideTimer() const { return m_hideTimer; }
    QPropertyAnimation* slideAnimation() const { return m_slide; }

private:
    CYnTreasurePopMain* m_body = nullptr;
    QTimer* m_hideTimer = nullptr;
    QPropertyAnimation* m_slide = nullptr;
};

// The chest for a right-hand column: made, shown and reset (stopTreasure),
// as the column does on entering a room. The user panel calls it for its
// own column.
CYnTreasurePop* ynCreateTreasurePop(QWidget* column);
