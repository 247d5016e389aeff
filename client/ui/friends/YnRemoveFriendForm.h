#pragma once
// The remove-friend confirmation: the friend's card under the question;
// "sure" removes the friend on both sides. A new window on every call,
// deleted when closed, never registered.
#include <memory>

#include "YnDragWidget.h"
#include "YnForms.h"
#include "YnFriendCard.h"

class QLabel;
class QPushButton;

class CYnRemoveFriendFormUi : public YnFriendFrame, public YnFriendCardDetails
{
public:
    explicit CYnRemoveFriendFormUi(QWidget* window);
    void retranslateUi(QWidget* window);
    QLabel* labelLogo = nullptr;
    QLabel* labelTip = nullptr;
    QLabel* labelAvatar = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;
};

class CYnRemoveFriendForm : public CYnFriendCardForm
{
    Q_OBJECT
public:
    CYnRemoveFriendForm();
    ~CYnRemoveFriendForm() override;

    static CYnRemoveFriendForm* showRemoveFriend(const std::shared_ptr<_YnUserContact>& contact, int groupId);

    CYnRemoveFriendFormUi* ui() const { return m_ui; }

private:
    int m_groupId = 0;
    CYnRemoveFriendFormUi* m_ui;
};
