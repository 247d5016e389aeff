/*
 * Declares a passive view: state comes in through the setters, user actions go out as signals, and
 * the owner has to carry them out and report the result back, for instance through setMaximized or
 * setFriend.
 */
#pragma once
// The bar across the top of a conversation page: the peer's avatar, name
// (with the user id for a person) as a clickable title, a student badge, the
// signature line, the window buttons and "add friend". Every click is
// re-emitted as a signal for the page.
#include <QString>

#include "YnUser.h"
#include "YnWidgetBase.h"

class QLabel;
class QPushButton;

class CYNChatWindowTopWidget : public CYNStyleWidgetHelper
{
    Q_OBJECT
public:
    CYNChatWindowTopWidget(const SharedIYnDialogPtr& dialog, QWidget* parent = nullptr);

    void setTitle(const QString& name, int id, int ident);
    void setAutograph(const QString& text);
    void setAvatar(const QString& path, int state);
    void setAvatarState(int state);
    // Redraws from the stored path and online flag; setAvatar calls it, and so can an owner after
    // a login change.
    void updateAvatar();
    void setMaximized(bool maximized);
    void setFriend(bool isFriend);
    void onWindowStateChanged(int states);

    QLabel* titleLabel() const { return m_titleLbl; }
    QLabel* medalLabel() const { return m_medalLbl; }
    QLabel* avatarLabel() const { return m_avatarLbl; }
    QLabel* autographLabel() const { return m_autographLbl; }
    QWidget* avatarBox() const { return m_avatarBox; }
    QPushButton* restoreButton() const { return m_restoreButton; }
    QPushButton* maximizeButton() const { return m_maximizeButton; }
    QPushButton* addFriendButton() const { return m_addFriendButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    QString titleText() const { return m_titleText; }
    QString titleHoverText() const { return m_titleHoverText; }
    bool isOnline() const { return m_online; }

public slots:
    void setUserAvatorVisible(bool value);

signals:
    void signalMinisizeClicked();
    // Emitted by the maximize button and by a left double click on the bar while the restore
    // button is hidden; signalRestoreClicked is its counterpart.
    void signalMaxsizeClicked();
    void signalRestoreClicked();
    void signalCloseClicked();
    void signalTitleClicked();
    void signalShieldClicked();
    void signalAddFriendClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QWidget* m_avatarBox = nullptr;
    QLabel* m_avatarLbl = nullptr;
    QLabel* m_titleLbl = nullptr;
    QLabel* m_medalLbl = nullptr;
    // Finished markup for the title at rest and under the pointer. setTitle writes both together,
    // and eventFilter only switches between them.
    QString m_titleText;
    QString m_titleHoverText;
    QLabel* m_autographLbl = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_minisizeButton = nullptr;
    QPushButton* m_restoreButton = nullptr;
    QPushButton* m_maximizeButton = nullptr;
    QPushButton* m_shieldButton = nullptr;
    QPushButton* m_addFriendButton = nullptr;
    // Derived from the last state given to setAvatar; the login state is not part of it and is
    // asked for at drawing time.
    bool m_online = false;
    QString m_avatarPath;
    // May be null, so each use checks it first.
    SharedIYnDialogPtr m_dialog;
};
