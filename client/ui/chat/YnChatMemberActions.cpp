// The troop member actions of a conversation page: the own input follows the
// signed-in user's mute state, member changes reach the right panel, and a
// member's context menu and double-click act through the chat handle.
#include <QCursor>
#include <QPointer>
#include <memory>

#include "YnAvatarPaint.h"
#include "YnChatEnv.h"
#include "YnChatWindowBottomWidget.h"
#include "YnChatWindowMergeWidget.h"
#include "YnChatWindowRightWidget.h"
#include "YnControls.h"
#include "YnDbPeers.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnFriendTest.h"
#include "YnHandles.h"

namespace {

IYnChatHandle* chatHandle()
{
    // Looked up anew on each call. The result is null when no handle of this type is found, so
    // callers test it before use.
    return dynamic_cast<IYnChatHandle*>(CYnObjectUi::getHandle(eIdChat));
}

void openMessage(const SharedYnUserContactPtr& contact)
{
    if (auto* tray = dynamic_cast<IYnSystemTray*>(getForm(eIdTray))) tray->openMessage(contact);
}

// The member is someone else than the signed-in user; without an own entry
// in the troop everybody counts as someone else.
bool isOtherUser(const std::shared_ptr<_IMTroop>& troop, int userId)
{
    const SharedIMTroopMemberPtr me = troop->getMyself();
    return !me || me->userId != userId;
}

}  // namespace

// Returns true only when the record is the signed-in user's own. A forbid of -1, the value the
// mute entry of buildMemberMenu sends, disables the input; any other value enables it again.
bool CYNChatWindowMergeWidget::applyOwnMemberState(const SharedIMTroopMemberPtr& member)
{
    if (!member || !member->isMyself()) return false;
    m_input->setEnabled(member->forbid != -1);
    return true;
}

void CYNChatWindowMergeWidget::updateTroopMember(const SharedIMTroopMemberPtr& member)
{
    m_rightPanel->updateMember(member);
    applyOwnMemberState(member);
}

void CYNChatWindowMergeWidget::updateTroopMembers(const std::vector<SharedIMTroopMemberPtr>& members)
{
    m_rightPanel->updateMembers(members);
    for (const SharedIMTroopMemberPtr& m : members) applyOwnMemberState(m);
}

// Sets the own input state only; unlike updateTroopMembers it leaves the right panel alone.
void CYNChatWindowMergeWidget::setTroopMembers(const std::vector<SharedIMTroopMemberPtr>& members)
{
    for (const SharedIMTroopMemberPtr& m : members) applyOwnMemberState(m);
}

void CYNChatWindowMergeWidget::removeTroopMember(int userId)
{
    m_rightPanel->removeMember(userId);
}

void CYNChatWindowMergeWidget::refreshTroopPanel()
{
    m_rightPanel->refresh();
}

// Returns null when the page's dialog is no troop or there is no member. The menu has no parent,
// so the caller owns it. Which entries appear is decided here, from the state at the time of the
// call.
CYnCustomMenu* CYNChatWindowMergeWidget::buildMemberMenu(const SharedIMTroopMemberPtr& m)
{
    auto troop = std::dynamic_pointer_cast<_IMTroop>(m_dialog);
    if (!troop || !m) return nullptr;
    const int u = m->userId;
    const SharedYnUserContactPtr c = m->getUser();
    auto* menu = new CYnCustomMenu;
    // Becomes null if the page is destroyed, where a captured this would dangle.
    QPointer<CYNChatWindowMergeWidget> page(this);

    // With a nonzero tempChat only friends can be messaged. openMemberChat applies the same
    // condition to the double-click, so the two have to change together.
    if (isOtherUser(troop, u) && (troop->tempChat == 0 || ynIsFriend(c))) {
        QObject::connect(menu->addAction(QStringLiteral("发送消息")), &QAction::triggered, menu,
                         [c] { openMessage(c); });
    }
    QObject::connect(menu->addAction(QStringLiteral("查看资料")), &QAction::triggered, menu,
                     [c, u] { showDataCard(true, false, u, c ? c->inviteUserId : 0); });
    // A muted member (forbid not 0) gets no role entry.
    if (troop->isOwner(0) && !troop->isOwner(u) && m->forbid == 0) {
        const QString label = m->role == 0 ? QStringLiteral("设为管理员") : QStringLiteral("取消管理员");
        QObject::connect(menu->addAction(label), &QAction::triggered, menu, [page, m, label] {
            if (!chatenv::ask(page, QStringLiteral("确定要%1?").arg(label))) return;
            // The last two arguments are forbid and role. -9999 fills the place of the one this
            // action does not set: here role goes from 0 to 1 or back to 0, while the mute entry
            // below passes -9999 for role.
            if (IYnChatHandle* h = chatHandle())
                h->updateGroupMember(m->groupId, m->id, std::wstring(), -9999, m->role == 0 ? 1 : 0);
        });
    }
    if (troop->isOwnerOrManager(0) && !troop->isOwnerOrManager(u)) {
        const QString label = m->forbid == 0 ? QStringLiteral("禁言") : QStringLiteral("解禁发言");
        QObject::connect(menu->addAction(label), &QAction::triggered, menu, [m] {
            // A forbid of 0 is sent as -1 to mute; a member already muted is sent 0.
            if (IYnChatHandle* h = chatHandle())
                h->updateGroupMember(m->groupId, m->id, std::wstring(), m->forbid == 0 ? -1 : 0, -9999);
        });
    }
    if (!m->isMyself() && c) {
        const QString label =
            c->isRefuse() ? QStringLiteral("解除拒绝私聊消息") : QStringLiteral("拒绝接收私聊消息");
        QObject::connect(menu->addAction(label), &QAction::triggered, menu, [c] {
            // Flipped before the call, so setRefuse receives the contact with its new value.
            c->refused = c->refused ? 0 : 1;
            if (IYnChatHandle* h = chatHandle()) h->setRefuse(c);
        });
    }
    // The second half adds members who pass isOwnerOrManager but not isOwner: the mute entry
    // leaves them out, yet an owner can still remove them.
    if ((troop->isOwnerOrManager(0) && !troop->isOwnerOrManager(u)) ||
        (troop->isOwner(0) && !troop->isOwner(u))) {
        const int troopId = troop->id;
        QObject::connect(
            menu->addAction(QStringLiteral("请出群")), &QAction::triggered, menu, [page, m, c, u, troopId] {
                // Without a contact the name is empty, and the question shows the user id alone,
                // as in '(57)'.
                const QString name = c ? QString::fromStdWString(c->getShowName()) : QString();
                if (!chatenv::ask(page, QStringLiteral("确定要把'%1(%2)'请出群吗？").arg(name).arg(u)))
                    return;
                // The handle is given the entry's id, whereas the right panel's removeMember takes
                // the user id.
                if (IYnChatHandle* h = chatHandle()) h->removeGroupMember(troopId, m->id);
            });
    }
    return menu;
}

void CYNChatWindowMergeWidget::onMemberMenu(const QModelIndex& index)
{
    const SharedIMTroopMemberPtr member = ynChatMemberOf(index);
    if (!member) return;
    // exec() returns after the menu has closed, and the menu is freed then. It is also the context
    // object of the connections, so they end with it.
    std::unique_ptr<CYnCustomMenu> menu(buildMemberMenu(member));
    if (menu) menu->exec(QCursor::pos() - QPoint(17, 19));
}

void CYNChatWindowMergeWidget::openMemberChat(const SharedIMTroopMemberPtr& m)
{
    auto troop = std::dynamic_pointer_cast<_IMTroop>(m_dialog);
    if (!troop || !m) return;
    // Double-clicking the own entry does nothing.
    if (!isOtherUser(troop, m->userId)) return;
    const SharedYnUserContactPtr c = m->getUser();
    if (!c) return;
    if (troop->tempChat != 0 && !ynIsFriend(c)) return;
    openMessage(c);
}

void CYNChatWindowMergeWidget::onMemberOpen(const QModelIndex& index)
{
    // An index without a member gives null, which openMemberChat ignores.
    openMemberChat(ynChatMemberOf(index));
}
