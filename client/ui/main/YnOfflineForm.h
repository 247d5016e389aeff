#pragma once
// The notice that the account was signed in somewhere else and this client
// was pushed off. Confirming (or closing) starts a fresh copy of the client
// and quits this one; "修改密码" opens the change-password page. Not a
// registered form; it deletes itself when closed.
#include <QObject>

#include "YnDragWidget.h"

class CYnControlLabelIdentAvatar;
class QLabel;
class QPushButton;

class CYnOfflineFormUi : public QObject
{
public:
    explicit CYnOfflineFormUi(QWidget* window);

    void setupUi(QWidget* window);
    void retranslateUi(QWidget* window);

    QLabel* labelTitle = nullptr;
    QLabel* labelTip = nullptr;
    QLabel* labelInfo = nullptr;
    CYnControlLabelIdentAvatar* labelAvatar = nullptr;
    QPushButton* buttonClose = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonModify = nullptr;
};

class CYnOfflineForm : public CYNDragWidget
{
    Q_OBJECT
public:
    explicit CYnOfflineForm(QWidget* parent = nullptr);
    ~CYnOfflineForm() override;

    // Opens a new notice, not kept on top; the caller keeps no pointer.
    static CYnOfflineForm* showNotice();

    CYnOfflineFormUi* ui() const { return m_ui; }

    // Starts the client again with "slient", closes the notice and asks the
    // tray to quit this process.
    void restartClient();

private:
    CYnOfflineFormUi* m_ui;
    bool m_restarting = false;
};
