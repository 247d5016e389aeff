#pragma once
// The two notices about a friend request: the friend-added window (with a
// remark name for the new friend) and the request-denied window. A new
// window on every call, deleted when closed, never registered.
#include <QObject>
#include <QString>

#include "YnDragWidget.h"
#include "YnForms.h"
#include "YnFriendCard.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CYnInviteFriendSuccessFormUi : public YnFriendFrame
{
public:
    explicit CYnInviteFriendSuccessFormUi(QWidget* window);
    void retranslateUi(QWidget* window);
    QLabel* labelIdent = nullptr;
    QLabel* labelMsgTip = nullptr;
    QLabel* labelGroupTip = nullptr;
    QComboBox* comboBoxGroup = nullptr;
    QLabel* labelRemarkTip = nullptr;
    QLineEdit* editRemark = nullptr;
    QPushButton* buttonOk = nullptr;
};

class CYnInviteFriendSuccessForm : public CYNDragWidget, public CYnWindowForm
{
    Q_OBJECT
public:
    CYnInviteFriendSuccessForm(int userId, int groupId, QWidget* parent = nullptr);
    ~CYnInviteFriendSuccessForm() override;

    static CYnInviteFriendSuccessForm* showInviteFriendSuccess(int userId, int groupId, const QString& name);

    void showForm() override;
    CYnInviteFriendSuccessFormUi* ui() const { return m_ui; }

private:
    void fillGroups();
    void sure();

    int m_userId;
    int m_groupId;
    CYnInviteFriendSuccessFormUi* m_ui;
};

class CYnInviteFriendFailFormUi : public YnFriendFrame
{
public:
    explicit CYnInviteFriendFailFormUi(QWidget* window);
    void retranslateUi(QWidget* window);
    QLabel* labelIdent = nullptr;
    QLabel* labelTip = nullptr;
};

class CYnInviteFriendFailForm : public CYNDragWidget, public CYnWindowForm
{
    Q_OBJECT
public:
    explicit CYnInviteFriendFailForm(QWidget* parent = nullptr);
    ~CYnInviteFriendFailForm() override;

    static CYnInviteFriendFailForm* showInviteFriendFail(const QString& name);

    void showForm() override;
    CYnInviteFriendFailFormUi* ui() const { return m_ui; }

private:
    CYnInviteFriendFailFormUi* m_ui;
};

// "<a style="color:#20a7ff;"><label>name</label></a>" with the name escaped.
QString ynFriendNameLink(const QString& name);
