#pragma once
// The body of the chat window: the conversation list on the left, the
// stacked conversation pages on the right, the map from open conversations
// to their pages, and the window buttons of the pages' title bars. The chat
// form forwards every IYnChatForm operation from slot 8 on to it.
#include <mycpp/myLock.h>

#include <QObject>
#include <QRect>
#include <map>
#include <memory>
#include <vector>

#include "YnPeerRecords.h"
#include "YnUser.h"

class QSplitter;
class QStackedWidget;
class QWidget;
class CYNChatWindowLeftWidget;
class CYNChatWindowMergeWidget;
class IYnChatHandle;

class CYNChatWindowPrivate : public QObject
{
    Q_OBJECT
public:
    explicit CYNChatWindowPrivate(QWidget* window);
    ~CYNChatWindowPrivate() override;

    // From the chat form; 0 when the dialog has an open page, 1 when not.
    int openDialog(const SharedYnImUserMsgPtr& update, bool activate);
    int refreshDialogPage(int what, const SharedIYnDialogPtr& dialog);
    int showMessageFailed(const SharedIYnDialogPtr& conversation, const SharedIYnDialogPtr& sender,
                          int messageId);
    int showMessageSent(const SharedIYnDialogPtr& conversation, const SharedIYnDialogPtr& sender,
                        int messageId);
    int setPeerLives(const SharedIYnDialogPtr& dialog, const SharedYnImLiveCourseArrayPtr& lives);
    int setTroopMemberList(const SharedIYnDialogPtr& dialog, const SharedIMTroopMemberListPtr& members);
    void updateTroopMember(const SharedIMTroopMemberPtr& member);
    void updateTroopMembers(const SharedIMTroopMemberListPtr& members);
    void removeTroopMember(int troopId, int userId);
    void closeTroopDialog(int troopId);

    // From the pages.
    void sendTextMessage(int dialogId, int messageId, const QString& text, bool isTroop);
    void sendImageMessage(int dialogId, int messageId, const QString& path, bool isTroop);
    // Closes every conversation (after asking when there are several);
    // false when the user kept them.
    bool onCloseClicked();
    void maximizeWindow();
    void minimizeWindow();
    void restoreWindow();

    QWidget* window() const { return m_window; }
    CYNChatWindowLeftWidget* leftBar() const { return m_leftBar; }
    QStackedWidget* stack() const { return m_stack; }
    QSplitter* splitter() const { return m_splitter; }
    CYNChatWindowMergeWidget* findPage(const SharedIYnDialogPtr& dialog) const;
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    QRect initialWindowRect() const { return m_initialWindowRect; }
    QRect initialLeftBarRect() const { return m_initialLeftBarRect; }
    bool isMaximized() const { return m_maximized; }
    int activeDialogId() const { return m_activeDialogId; }

private:
    // Conversations are the same when kind and id are, whatever record
    // object stands for them.
    struct Less
    {
        bool operator()(const SharedIYnDialogPtr& a, const SharedIYnDialogPtr& b) const;
    };

    void onCloseUserChat(SharedIYnDialogPtr dialog);
    void onActiveUserChat(SharedIYnDialogPtr dialog);
    void onLeftBarHide(bool listVisible);
    CYNChatWindowMergeWidget* getOrCreatePage(const SharedIYnDialogPtr& dialog);
    void closePage(const SharedIYnDialogPtr& dialog);
    void closeAllPages();
    void setPagesMaximized(bool maximized);
    void setPagesAvatarVisible(bool visible);
    void refreshTroopPanels();
    IYnChatHandle* handle() const;
    static QString avatarPathOf(const SharedIYnDialogPtr& dialog);

    QWidget* m_window;
    int m_activeDialogId = 0;
    bool m_activeIsTroop = false;
    QRect m_normalGeometry;
    bool m_maximized = false;
    QSplitter* m_splitter = nullptr;
    QWidget* m_mainWidget = nullptr;
    QStackedWidget* m_stack = nullptr;
    CYNChatWindowLeftWidget* m_leftBar = nullptr;
    std::map<SharedIYnDialogPtr, CYNChatWindowMergeWidget*, Less> m_pages;
    bool m_listVisible = false;
    QRect m_initialWindowRect;
    QRect m_initialLeftBarRect;
    mycpp::myLock m_lock;
};
