#pragma once
// The friend-request window (form id 12): mode 0 sends a request with a
// verification message of at most 40 characters; mode 1 answers a received
// one. A new window on every call, deleted when closed.
#include <QObject>
#include <QString>
#include <memory>

#include "YnDragWidget.h"
#include "YnForms.h"
#include "YnFriendCard.h"

class QLabel;
class QPushButton;
class QTextEdit;
class CYnControlLabelIdentAvatar;

class CYnInviteFriendFormUi : public QObject, public YnFriendFrame, public YnFriendCardDetails
{
    Q_OBJECT
public:
    explicit CYnInviteFriendFormUi(QWidget* window);
    void retranslateUi(QWidget* window);

    CYnControlLabelIdentAvatar* labelAvatar = nullptr;
    QLabel* labelInviteTip = nullptr;
    QTextEdit* editText = nullptr;
    QPushButton* buttonAccept = nullptr;
    QPushButton* buttonReject = nullptr;
};

class CYnInviteFriendForm : public CYnFriendCardForm
{
    Q_OBJECT
public:
    static constexpr int kMaxMessage = 40;

    CYnInviteFriendForm();
    ~CYnInviteFriendForm() override;

    // Opens a new window; returns it (it deletes itself when closed).
    static CYnInviteFriendForm* showInviteFriend(int mode, const std::shared_ptr<_YnUserContact>& user,
                                                 const QString& text);

    CYnInviteFriendFormUi* ui() const { return m_ui; }
    int mode() const { return m_mode; }

private:
    void limitText();
    void accept();
    void reject();

    int m_mode = 0;
    CYnInviteFriendFormUi* m_ui;
    bool m_limiting = false;
};
