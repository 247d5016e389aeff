#pragma once
// The re-emitting widget family: each class hands its event handlers on as
// signals, so an owner connects to a child's events instead of subclassing it
// or installing an event filter. Every member declares the same 17 signals in
// the same order; signalWheel is declared for symmetry and never emitted.
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

class QMouseEvent;
class QWheelEvent;
class QKeyEvent;
class QFocusEvent;
class QPaintEvent;
class QMoveEvent;
class QResizeEvent;
class QCloseEvent;
class QShowEvent;
class QHideEvent;

// The overridden handlers of the family, identical in every member.
#define YN_REEMIT_HANDLERS                                \
protected:                                                \
    void mousePressEvent(QMouseEvent* ev) override;       \
    void mouseReleaseEvent(QMouseEvent* ev) override;     \
    void mouseDoubleClickEvent(QMouseEvent* ev) override; \
    void mouseMoveEvent(QMouseEvent* ev) override;        \
    void keyPressEvent(QKeyEvent* ev) override;           \
    void keyReleaseEvent(QKeyEvent* ev) override;         \
    void focusInEvent(QFocusEvent* ev) override;          \
    void focusOutEvent(QFocusEvent* ev) override;         \
    void enterEvent(QEvent* ev) override;                 \
    void leaveEvent(QEvent* ev) override;                 \
    void paintEvent(QPaintEvent* ev) override;            \
    void moveEvent(QMoveEvent* ev) override;              \
    void resizeEvent(QResizeEvent* ev) override;          \
    void closeEvent(QCloseEvent* ev) override;            \
    void showEvent(QShowEvent* ev) override;              \
    void hideEvent(QHideEvent* ev) override;

class CYnWidgetBase : public QWidget
{
    Q_OBJECT
public:
    explicit CYnWidgetBase(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Every popup, box, balloon and window is shown through this.
    virtual void showWindow();
    // Centre on the parent (or on the own screen's available area) and show.
    void showCenter();

signals:
    void signalMousePress(QMouseEvent* ev);
    void signalMouseRelease(QMouseEvent* ev);
    void signalMouseDoubleClick(QMouseEvent* ev);
    void signalMouseMove(QMouseEvent* ev);
    void signalWheel(QWheelEvent* ev);
    void signalKeyPress(QKeyEvent* ev);
    void signalKeyRelease(QKeyEvent* ev);
    void signalFocusIn(QFocusEvent* ev);
    void signalFocusOut(QFocusEvent* ev);
    void signalEnter(QEvent* ev);
    void signalLeave(QEvent* ev);
    void signalPaint(QPaintEvent* ev);
    void signalMove(QMoveEvent* ev);
    void signalResize(QResizeEvent* ev);
    void signalClose(QCloseEvent* ev);
    void signalShow(QShowEvent* ev);
    void signalHide(QHideEvent* ev);

    YN_REEMIT_HANDLERS
};

class CYnFrame : public QFrame
{
    Q_OBJECT
public:
    explicit CYnFrame(QWidget* parent = nullptr);

signals:
    void signalMousePress(QMouseEvent* ev);
    void signalMouseRelease(QMouseEvent* ev);
    void signalMouseDoubleClick(QMouseEvent* ev);
    void signalMouseMove(QMouseEvent* ev);
    void signalWheel(QWheelEvent* ev);
    void signalKeyPress(QKeyEvent* ev);
    void signalKeyRelease(QKeyEvent* ev);
    void signalFocusIn(QFocusEvent* ev);
    void signalFocusOut(QFocusEvent* ev);
    void signalEnter(QEvent* ev);
    void signalLeave(QEvent* ev);
    void signalPaint(QPaintEvent* ev);
    void signalMove(QMoveEvent* ev);
    void signalResize(QResizeEvent* ev);
    void signalClose(QCloseEvent* ev);
    void signalShow(QShowEvent* ev);
    void signalHide(QHideEvent* ev);

    YN_REEMIT_HANDLERS
};

class CYnPushButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CYnPushButton(QWidget* parent = nullptr);

signals:
    void signalMousePress(QMouseEvent* ev);
    void signalMouseRelease(QMouseEvent* ev);
    void signalMouseDoubleClick(QMouseEvent* ev);
    void signalMouseMove(QMouseEvent* ev);
    void signalWheel(QWheelEvent* ev);
    void signalKeyPress(QKeyEvent* ev);
    void signalKeyRelease(QKeyEvent* ev);
    void signalFocusIn(QFocusEvent* ev);
    void signalFocusOut(QFocusEvent* ev);
    void signalEnter(QEvent* ev);
    void signalLeave(QEvent* ev);
    void signalPaint(QPaintEvent* ev);
    void signalMove(QMoveEvent* ev);
    void signalResize(QResizeEvent* ev);
    void signalClose(QCloseEvent* ev);
    void signalShow(QShowEvent* ev);
    void signalHide(QHideEvent* ev);

    YN_REEMIT_HANDLERS
};

class CYnlabelBase : public QLabel
{
    Q_OBJECT
public:
    explicit CYnlabelBase(QWidget* parent = nullptr);

signals:
    void signalMousePress(QMouseEvent* ev);
    void signalMouseRelease(QMouseEvent* ev);
    void signalMouseDoubleClick(QMouseEvent* ev);
    void signalMouseMove(QMouseEvent* ev);
    void signalWheel(QWheelEvent* ev);
    void signalKeyPress(QKeyEvent* ev);
    void signalKeyRelease(QKeyEvent* ev);
    void signalFocusIn(QFocusEvent* ev);
    void signalFocusOut(QFocusEvent* ev);
    void signalEnter(QEvent* ev);
    void signalLeave(QEvent* ev);
    void signalPaint(QPaintEvent* ev);
    void signalMove(QMoveEvent* ev);
    void signalResize(QResizeEvent* ev);
    void signalClose(QCloseEvent* ev);
    void signalShow(QShowEvent* ev);
    void signalHide(QHideEvent* ev);

    YN_REEMIT_HANDLERS
};

// Zero-spacing, zero-margin box layouts used throughout the interface.
class QHBoxLayoutE : public QHBoxLayout
{
    Q_OBJECT
public:
    explicit QHBoxLayoutE(QWidget* parent = nullptr);
};

class QVBoxLayoutE : public QVBoxLayout
{
    Q_OBJECT
public:
    explicit QVBoxLayoutE(QWidget* parent = nullptr);
};

// A line edit with a push button at its right end (the quick-reply editor's
// "add"/"change" button).
class CYnButtonEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CYnButtonEdit(QWidget* parent = nullptr);

    CYnPushButton* m_button = nullptr;

signals:
    void signalMousePress(QMouseEvent* ev);
    void signalMouseRelease(QMouseEvent* ev);
    void signalMouseDoubleClick(QMouseEvent* ev);
    void signalMouseMove(QMouseEvent* ev);
    void signalWheel(QWheelEvent* ev);
    void signalKeyPress(QKeyEvent* ev);
    void signalKeyRelease(QKeyEvent* ev);
    void signalFocusIn(QFocusEvent* ev);
    void signalFocusOut(QFocusEvent* ev);
    void signalEnter(QEvent* ev);
    void signalLeave(QEvent* ev);
    void signalPaint(QPaintEvent* ev);
    void signalMove(QMoveEvent* ev);
    void signalResize(QResizeEvent* ev);
    void signalClose(QCloseEvent* ev);
    void signalShow(QShowEvent* ev);
    void signalHide(QHideEvent* ev);

    YN_REEMIT_HANDLERS
};

// A plain widget that paints through the style, so that a style sheet's
// background and border apply to it (the chat window's bars).
class CYNStyleWidgetHelper : public QWidget
{
    Q_OBJECT
public:
    explicit CYNStyleWidgetHelper(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* ev) override;
};
