/*
 * Turns a right-click on a row of the live room's people lists into requests about that row's
 * user. A view's signalMenu reaches popupForIndex; prepareForIndex then reads the row's record,
 * decides which entries show and stores the user id in the data of the actions, where the click
 * handlers read it back. Since only the id survives until the click, handlers that need the record
 * look it up again through the live handle. What happens after that goes through the openers and
 * the two handles, so setOpeners and setRoleFlags should be called before the first popup.
 */
#include "YnLiveFormViewMenu.h"

#include <YnLog.h>

#include <QAction>
#include <QCursor>

#include "YnControls.h"
#include "YnCurrentUser.h"
#include "YnFormRegistry.h"
#include "YnFriendTest.h"
#include "YnHandles.h"
#include "YnLiveMemberItem.h"
#include "YnLiveRecords.h"

namespace {

const char* const kLogFile = "ui\\YnLiveFormViewMenu";

void missing(const char* what)
{
    YNLOG_WARN(kLogFile) << what << " is not available";
}

}  // namespace

CYnLiveFormViewMenu::CYnLiveFormViewMenu(QObject* parent) : QObject(parent)
{
    // The cast gives null when the parent is not a widget. The actions below belong to this
    // object, not to the menu that displays them.
    m_popupMenu = new CYnCustomMenu(qobject_cast<QWidget*>(parent));
    m_actionPrivateChat = new QAction(QObject::tr("PrivateChat"), this);
    m_actionAddFriend = new QAction(QObject::tr("add friend"), this);
    m_actionViewCard = new QAction(QObject::tr("ViewCardInfo"), this);
    m_actionAtPerson = new QAction(QObject::tr("@ta"), this);
    m_actionUpMic = new QAction(QObject::tr("UpMicphone"), this);
    m_actionDownMic = new QAction(QObject::tr("DownMicphone"), this);
    m_actionForbid = new QAction(QObject::tr("ForbidSpeek"), this);
    m_actionUnlock = new QAction(QObject::tr("UnlockSpeek"), this);
    // This list sets the order on screen, which differs from the order of creation: the friend
    // request comes first.
    for (QAction* a : {m_actionAddFriend, m_actionPrivateChat, m_actionViewCard, m_actionAtPerson,
                       m_actionUpMic, m_actionDownMic, m_actionForbid, m_actionUnlock})
        m_popupMenu->addAction(a);
    connect(m_actionPrivateChat, &QAction::triggered, this, &CYnLiveFormViewMenu::onPrivateChat);
    connect(m_actionAddFriend, &QAction::triggered, this, &CYnLiveFormViewMenu::onAddFriend);
    connect(m_actionViewCard, &QAction::triggered, this, &CYnLiveFormViewMenu::onViewCard);
    connect(m_actionAtPerson, &QAction::triggered, this, &CYnLiveFormViewMenu::onAtPerson);
    connect(m_actionUpMic, &QAction::triggered, this, &CYnLiveFormViewMenu::onUpMic);
    connect(m_actionDownMic, &QAction::triggered, this, &CYnLiveFormViewMenu::onDownMic);
    connect(m_actionForbid, &QAction::triggered, this, &CYnLiveFormViewMenu::onForbid);
    connect(m_actionUnlock, &QAction::triggered, this, &CYnLiveFormViewMenu::onUnlock);
}

void CYnLiveFormViewMenu::attachListView(CYnControlListView* view)
{
    // The connection is not a unique one, so attaching the same view twice would run popupForIndex
    // twice for one click.
    connect(view, &CYnControlListView::signalMenu, this, &CYnLiveFormViewMenu::popupForIndex);
}

void CYnLiveFormViewMenu::attachTreeView(CYnControlTreeView* view)
{
    connect(view, &CYnControlTreeView::signalMenu, this, &CYnLiveFormViewMenu::popupForIndex);
}

IYnLiveHandle* CYnLiveFormViewMenu::liveHandle() const
{
    // An installed opener has the last word: if it returns null, the registry is not tried. The
    // handle is fetched on each use and not kept, so callers test it for null.
    if (m_openers.liveHandle) return m_openers.liveHandle();
    return dynamic_cast<IYnLiveHandle*>(getHandle(4));
}

IYnChatHandle* CYnLiveFormViewMenu::chatHandle() const
{
    if (m_openers.chatHandle) return m_openers.chatHandle();
    return dynamic_cast<IYnChatHandle*>(getHandle(9));
}

int CYnLiveFormViewMenu::roleMode() const
{
    // Without an opener the user counts as a viewer, which keeps the moderator entries hidden.
    return m_openers.roleMode ? m_openers.roleMode() : 1;
}

bool CYnLiveFormViewMenu::isFriend(int userId) const
{
    IYnChatHandle* chat = chatHandle();
    // Without a chat handle nobody counts as a friend, so the friend request stays on offer for
    // other users.
    if (!chat) return false;
    SharedYnUserContactPtr contact;
    chat->findContact(contact, userId, IYnChatHandle::UserCallback(), true);
    return ynIsFriend(contact);
}

// Both refusals come before any action is touched, so after false the entries still describe the
// previous row and the menu must not be opened.
bool CYnLiveFormViewMenu::prepareForIndex(const QModelIndex& index)
{
    if (!index.isValid()) return false;
    const SharedYnUserLivePtr user = liveUserOf(index);
    if (!user) return false;
    const int id = user->id;
    const bool isSelf = id == CYnCurrentUser::instance().userId();
    m_actionPrivateChat->setVisible(!isSelf);
    m_actionPrivateChat->setData(id);
    m_actionViewCard->setData(id);
    m_actionAtPerson->setData(id);
    // The self test comes first and spares the contact lookup for the user's own row. The profile
    // and mention entries are not hidden for anyone.
    m_actionAddFriend->setVisible(!isSelf && !isFriend(id));
    m_actionAddFriend->setData(id);

    // A user without a control record counts as neither forbidden nor speaking; a moderator is
    // then offered up-mic and forbid.
    const _YnUserControl* control = user->userControl.get();
    const bool forbidden = control && control->forbid;
    const bool speaking = control && control->speaking;
    const int mode = roleMode();
    const bool moderating = mode == 2 || mode == 3;
    SpeechEntries entries = eNone;
    if (moderating) {
        IYnLiveHandle* live = liveHandle();
        const bool presenting = live && live->getLiveMgrFlagFirst();
        if (presenting) {
            // While this flag is set, a moderator gets the speech entries on all rows but his own,
            // the teacher's included.
            entries = isSelf ? eNone : eModerator;
        } else {
            // Id 0 stands for no teacher. With teacher 7, row 7 gets no speech entries, row 9 gets
            // the moderator's, and the moderator's own row gets eOwn unless he is forbidden. The
            // teacher test precedes the self test, so a moderator who is the teacher gets none on
            // his own row.
            const int teacher = live ? live->getLivingTeacherId() : 0;
            if (teacher != 0 && id == teacher)
                entries = eNone;
            else if (!isSelf)
                entries = eModerator;
            else
                entries = forbidden ? eNone : eOwn;
        }
    } else if (isSelf) {
        // Other people's rows keep eNone here: a viewer can act on his own speech only.
        entries = forbidden ? eNone : eOwn;
    }
    setSpeechEntries(entries, id, forbidden, speaking);
    return true;
}

// Maps the chosen set and the user's state to four visibilities. The user himself can only leave
// the microphone, and only while speaking. A moderator sees unlock alone for a forbidden user;
// otherwise he sees forbid plus one microphone entry, for example down-mic and forbid for someone
// who is speaking.
void CYnLiveFormViewMenu::setSpeechEntries(SpeechEntries entries, int userId, bool forbidden, bool speaking)
{
    bool up = false, down = false, forbid = false, unlock = false;
    if (entries == eOwn) {
        down = speaking;
    } else if (entries == eModerator) {
        unlock = forbidden;
        forbid = !forbidden;
        if (!forbidden) {
            down = speaking;
            up = !speaking;
        }
    }
    const std::pair<QAction*, bool> all[] = {
        {m_actionUpMic, up}, {m_actionDownMic, down}, {m_actionForbid, forbid}, {m_actionUnlock, unlock}};
    for (const auto& a : all) {
        a.first->setVisible(a.second);
        // Hidden entries lose their id, so userIdOf refuses them and an id from an earlier row
        // cannot be acted on.
        a.first->setData(a.second ? QVariant(userId) : QVariant());
    }
}

void CYnLiveFormViewMenu::popupForIndex(const QModelIndex& index)
{
    if (!prepareForIndex(index)) return;
    // The menu's corner lies 19 pixels up and left of the cursor: a click at (500, 300) opens it
    // at (481, 281). popup() returns at once, so the handlers run later.
    m_popupMenu->popup(QCursor::pos() - QPoint(19, 19));
}

// Use the id only after true: with no data the target is left as it was, and a failed conversion
// writes 0.
bool CYnLiveFormViewMenu::userIdOf(QAction* action, int* userId)
{
    bool ok = false;
    const QVariant data = action->data();
    if (!data.isValid()) return false;
    *userId = data.toInt(&ok);
    return ok;
}

void CYnLiveFormViewMenu::onPrivateChat()
{
    int id = 0;
    if (!userIdOf(m_actionPrivateChat, &id)) return;
    // A missing window is logged but does not stop the dialog request, which goes through a
    // separate handle.
    if (m_openers.showChatForm)
        m_openers.showChatForm();
    else
        missing("the chat window");
    if (IYnChatHandle* chat = chatHandle())
        chat->openUserDialog(id);
    else
        missing("the chat presenter");
}

void CYnLiveFormViewMenu::onAddFriend()
{
    int id = 0;
    if (!userIdOf(m_actionAddFriend, &id)) return;
    IYnLiveHandle* live = liveHandle();
    SharedYnUserLivePtr user = live ? live->findUser(id) : nullptr;
    // The user may have left the room since the menu opened; the click is then dropped without a
    // log line.
    if (!user) return;
    // Both openers are needed, as one builds the contact that the other takes.
    if (!m_openers.showInviteFriend || !m_openers.liveUserToContact) {
        missing("the friend-request window");
        return;
    }
    m_openers.showInviteFriend(m_openers.liveUserToContact(user));
}

void CYnLiveFormViewMenu::onViewCard()
{
    int id = 0;
    if (userIdOf(m_actionViewCard, &id)) showUserCard(id);
}

void CYnLiveFormViewMenu::onAtPerson()
{
    int id = 0;
    if (!userIdOf(m_actionAtPerson, &id)) return;
    IYnLiveHandle* live = liveHandle();
    SharedYnUserLivePtr user = live ? live->findUser(id) : nullptr;
    if (!user) return;
    Q_EMIT signalAtPerson(id, QString::fromStdWString(user->getShowName(2)));
}

void CYnLiveFormViewMenu::onUpMic()
{
    int id = 0;
    if (!userIdOf(m_actionUpMic, &id)) return;
    // Up-mic and down-mic are the same request with opposite flags. No entry changes here; the
    // next prepareForIndex reads the speaking state afresh.
    if (IYnLiveHandle* live = liveHandle()) live->allowSpeak(id, true);
}

void CYnLiveFormViewMenu::onDownMic()
{
    int id = 0;
    if (!userIdOf(m_actionDownMic, &id)) return;
    if (IYnLiveHandle* live = liveHandle()) live->allowSpeak(id, false);
}

void CYnLiveFormViewMenu::onForbid()
{
    int id = 0;
    if (!userIdOf(m_actionForbid, &id)) return;
    if (IYnLiveHandle* live = liveHandle()) live->forbid(id, true);
}

void CYnLiveFormViewMenu::onUnlock()
{
    int id = 0;
    if (!userIdOf(m_actionUnlock, &id)) return;
    if (IYnLiveHandle* live = liveHandle()) live->forbid(id, false);
}

void CYnLiveFormViewMenu::showUserCard(int userId)
{
    auto open = [this](int mode, int id) {
        if (m_openers.showDataForm)
            m_openers.showDataForm(mode, id);
        else
            missing("the profile window");
    };
    const int me = CYnCurrentUser::instance().userId();
    // The own profile needs neither the live handle nor a record, so it opens even when the user
    // is not found in the room.
    if (userId == me) {
        open(1, userId);
        return;
    }
    IYnLiveHandle* live = liveHandle();
    SharedYnUserLivePtr user = live ? live->findUser(userId) : nullptr;
    if (!user) return;
    int mode = 0;
    // The first match wins, so a set leng gives mode 0 even to a moderator. Each flag test goes
    // with its own id field: flag 0x80 with iid equal to me gives 2, while flag 0x40 with only iid
    // matching falls through to the role mode.
    if (user->leng)
        mode = 0;
    else if ((m_roleFlags & 0x40) && user->lid == me)
        mode = 2;
    else if ((m_roleFlags & (0x100 | 0x80)) && user->iid == me)
        mode = 2;
    else if (roleMode() == 3 || roleMode() == 2)
        mode = 2;
    open(mode, userId);
}
