/*
 * Declares the notice box and the separate object that holds its widget pointers.
 */
#pragma once
// Tells the user something in a modal window with one "I know" button; can
// close itself after a visible four-second count-down.
#include <QObject>

#include "YnDragWidget.h"

class QLabel;
class QPushButton;
class QTimer;

class CYnMessageBoxUi : public QObject
{
    Q_OBJECT
public:
    explicit CYnMessageBoxUi(QObject* parent) : QObject(parent) {}
    void setupUi(QWidget* box);
    void retranslateUi();

    // These stay null until setupUi runs, which the box's constructor does before it touches any
    // of them.
    QWidget* widgetMain = nullptr;
    QLabel* labelTitle = nullptr;
    QPushButton* buttonClose = nullptr;
    QLabel* labelLogo = nullptr;
    QLabel* labelTip = nullptr;
    QLabel* labelText = nullptr;
    QWidget* pWidget = nullptr;
    QPushButton* buttonCancel = nullptr;
};

class CYnMessageBox : public CYNDragWidget
{
    Q_OBJECT
public:
    explicit CYnMessageBox(QWidget* parent = nullptr);
    ~CYnMessageBox() override;

    void setTip(const QString& tip);
    void setText(const QString& text);
    void setAutoClose(bool on);
    void exec();
    static void showMessage(QWidget* parent, const QString& tip, const QString& text, bool autoClose);

    CYnMessageBoxUi* ui() const { return m_ui; }
    // Null until setAutoClose(true) has been called; the box owns the timer and deletes it.
    QTimer* countDownTimer() const { return m_timer; }
    // Stays 0 when no count-down was started, otherwise falls from 4 to 0.
    int secondsLeft() const { return m_seconds; }

signals:
    // Ends the wait in exec; emitted when the bottom button is clicked and on a close event.
    void signalFinished();

protected:
    void closeEvent(QCloseEvent* ev) override;

private:
    void onCountDown();

    CYnMessageBoxUi* m_ui;
    QTimer* m_timer = nullptr;
    bool m_autoClose = false;
    int m_seconds = 0;
};
