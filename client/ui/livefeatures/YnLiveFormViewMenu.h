#pragma once
// The right-click menu of the live room's people lists (member tree, search
// list, both VIP rankings): friend request, private chat, profile, mention,
// and the speech controls a moderator or the user himself may ask for. The
// menu only asks; the room answers with events that update the lists.
#include <QObject>
#include <functional>
#include <memory>

#include "YnPeerRecords.h"
#include "YnUser.h"

class QAction;
class QModelIndex;
class CYnControlListView;
class CYnControlTreeView;
class CYnCustomMenu;
class IYnChatHandle;
class IYnLiveHandle;

// What the menu reaches outside the live room's lists. The live window
// installs them; a missing one logs a line when it is needed. The two
// presenters default to the registry's (ids 4 and 9).
struct YnMemberMenuOpeners
{
    std::function<IYnLiveHandle*()> liveHandle;
    std::function<IYnChatHandle*()> chatHandle;
    // The live window's role mode (1 viewer, 2 host, 3 the second
    // privileged role).
    std::function<int()> roleMode;
    std::function<void()> showChatForm;
    std::function<void(const SharedYnUserContactPtr& contact)> showInviteFriend;
    // 1 own profile, 0 profile window, 2 extended profile window.
    std::function<void(int mode, int userId)> showDataForm;
    std::function<SharedYnUserContactPtr(const SharedYnUserLivePtr& user)> liveUserToContact;
};

class CYnLiveFormViewMenu : public QObject
{
    Q_OBJECT
public:
    explicit CYnLiveFormViewMenu(QObject* parent = nullptr);

    void setOpeners(const YnMemberMenuOpeners& openers) { m_openers = openers; }
    void setRoleFlags(int bits) { m_roleFlags = bits; }
    void resetRoleFlags() { m_roleFlags = 0; }
    int roleFlags() const { return m_roleFlags; }

    void attachListView(CYnControlListView* view);
    void attachTreeView(CYnControlTreeView* view);

    // Fills the entries for the row's user; false when the row has none.
    bool prepareForIndex(const QModelIndex& index);
    void popupForIndex(const QModelIndex& index);
    void showUserCard(int userId);

    CYnCustomMenu* popupMenu() const { return m_popupMenu; }
    QAction* actionAddFriend() const { return m_actionAddFriend; }
    QAction* actionPrivateChat() const { return m_actionPrivateChat; }
    QAction* actionViewCard() const { return m_actionViewCard; }
    QAction* actionAtPerson() const { return m_actionAtPerson; }
    QAction* actionUpMic() const { return m_actionUpMic; }
    QAction* actionDownMic() const { return m_actionDownMic; }
    QAction* actionForbid() const { return m_actionForbid; }
    QAction* actionUnlock() const { return m_actionUnlock; }

signals:
    void signalAtPerson(int userId, QString userName);

private:
    enum SpeechEntries { eNone, eOwn, eModerator };
    void setSpeechEntries(SpeechEntries entries, int userId, bool forbidden, bool speaking);
    IYnLiveHandle* liveHandle() const;
    IYnChatHandle* chatHandle() const;
    int roleMode() const;
    bool isFriend(int userId) const;
    static bool userIdOf(QAction* action, int* userId);

    void onPrivateChat();
    void onAddFriend();
    void onViewCard();
    void onAtPerson();
    void onUpMic();
    void onDownMic();
    void onForbid();
    void onUnlock();

    CYnCustomMenu* m_popupMenu = nullptr;
    QAction* m_actionPrivateChat = nullptr;
    QAction* m_actionAddFriend = nullptr;
    QAction* m_actionViewCard = nullptr;
    QAction* m_actionAtPerson = nullptr;
    QAction* m_actionUpMic = nullptr;
    QAction* m_actionDownMic = nullptr;
    QAction* m_actionForbid = nullptr;
    QAction* m_actionUnlock = nullptr;
    int m_roleFlags = 0;
    YnMemberMenuOpeners m_openers;
};
