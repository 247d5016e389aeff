#pragma once
// The two real-name verification prompts: the window shown once during a
// sign-in of an unverified account (closing it, whichever way, lets the
// sign-in go on), and the bar the live room's member panel lays over its
// member list while the account is unverified.
#include <QString>

#include "YnDragWidget.h"
#include "YnWindowBase.h"

class CYnLabel;
class QLabel;
class QPushButton;

class CYnVerifyForm : public CYNDragWidget
{
    Q_OBJECT
public:
    explicit CYnVerifyForm(QWidget* parent = nullptr);
    ~CYnVerifyForm() override;

    // Creates a new window, activates and shows it (the tray's action 3).
    // A prompt of an earlier sign-in still open is closed first.
    static CYnVerifyForm* showVerifyForm();
    // Closes every open prompt without letting a sign-in go on: its
    // sign-in has ended (sign-out, quit).
    static void closeOpenForms();

    QLabel* title() const { return m_title; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* laterButton() const { return m_later; }
    QPushButton* verifyButton() const { return m_verify; }
    QLabel* message() const { return m_message; }

protected:
    void closeEvent(QCloseEvent* ev) override;

private:
    QLabel* m_title = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* m_split = nullptr;
    QLabel* m_greeting = nullptr;
    QLabel* m_marker = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_later = nullptr;
    QPushButton* m_verify = nullptr;
    bool m_continued = false;
};

class CYnVerifyPop : public CYnWindowBase
{
    Q_OBJECT
public:
    explicit CYnVerifyPop(QWidget* parent = nullptr);

    // The link back to "立即认证".
    void reset();
    // What a press on the link does: re-check (opening the page while the
    // account is unverified) and toggle the link text.
    void clickLink();

    CYnLabel* link() const { return m_link; }
    QLabel* title() const { return m_title; }

    static QString verifyNowText();
    static QString verifyContinueText();

private:
    QLabel* m_title = nullptr;
    CYnLabel* m_link = nullptr;
};
