// What the main window does when a row of one of its lists is double-clicked
// or right-clicked: open a chat, enter a course (asking an open class's room
// password), or show the course, contact or troop menu.
#include <YnLog.h>

#include <QAction>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>

#include "YnAskBox.h"
#include "YnAvatarPaint.h"
#include "YnControls.h"
#include "YnCurrentUser.h"
#include "YnFormRegistry.h"
#include "YnFriendTest.h"
#include "YnHandles.h"
#include "YnInputHelperBox.h"
#include "YnMainContactTreeView.h"
#include "YnMainForm.h"
#include "YnMainFormOpeners.h"
#include "YnMainFormUi.h"
#include "YnMainSearchTreeView.h"
#include "YnMainSessionListView.h"
#include "YnMainTroopTreeView.h"
#include "YnMessageBox.h"
#include "YnTrayOpeners.h"

namespace {

const char* const kLogFile = "ui\\YnMainForm";

// The function-local static gives one slot for the whole program, built on first use and empty
// until setMenuRunner fills it. It is returned by reference so that the setter can assign to it
// and runMenu can test it.
std::function<void(QMenu*, const QPoint&)>& menuRunner()
{
    static std::function<void(QMenu*, const QPoint&)> runner;
    return runner;
}

// The cast yields null when the registered object is not a chat handle, so the menu entries test
// the result before using it.
IYnChatHandle* chatHandle()
{
    return dynamic_cast<IYnChatHandle*>(getHandle(eIdChat));
}

bool signedIn()
{
    return isClientOnline();
}

// Only an answer of 1 counts as consent; every other result of the box is taken as a refusal.
bool confirmed(QWidget* parent, const QString& question)
{
    return CYnAskBox::ask(parent, question) == 1;
}

// An index that carries no value under this role reads as 0, because toInt on an empty variant
// gives 0.
int kindOf(const QModelIndex& index)
{
    return index.data(eMainRoleKind).toInt();
}

int groupOf(const QModelIndex& index)
{
    return index.data(eMainRoleGroupId).toInt();
}

}  // namespace

// The runner applies to every main window, not to one instance. Passing an empty function brings
// back the normal QMenu::exec path in runMenu.
void CYnMainForm::setMenuRunner(std::function<void(QMenu*, const QPoint&)> runner)
{
    menuRunner() = std::move(runner);
}

// Joins the open and menu signals of the five lists to the commands below. Each lambda fetches the
// record behind the clicked row. The course, contact and troop trees go straight to one command,
// while the session and search lists mix kinds of rows, so there the kind is checked before the
// record is read as a given type. Passing this as the context drops the connections when the
// window is destroyed.
void CYnMainForm::connectListSignals()
{
    CYnMainFormUi* ui = m_ui;
    // No null test is needed here: enterCourse and buildCourseMenu both accept an empty record and
    // then open nothing.
    connect(ui->treeviewCourse, &CYnControlTreeView::signalOpen, this,
            [this](QModelIndex index) { enterCourse(mainRecord<SharedYnLiveItemPtr>(index)); });
    connect(ui->treeviewCourse, &CYnControlTreeView::signalMenu, this,
            [this](QModelIndex index) { showCourseMenu(mainRecord<SharedYnLiveItemPtr>(index)); });
    connect(ui->treeviewContact, &CYnControlTreeView::signalOpen, this,
            [this](QModelIndex index) { openDialog(mainRecord<SharedIYnDialogPtr>(index)); });
    connect(ui->treeviewContact, &CYnControlTreeView::signalMenu, this, [this](QModelIndex index) {
        showContactMenu(groupOf(index), mainRecord<SharedIYnDialogPtr>(index));
    });
    // A friend check row leads to the request box and not to a chat, so it must not be read as a
    // dialog.
    connect(ui->listviewSession, &CYnControlListView::signalOpen, this, [this](QModelIndex index) {
        const int kind = kindOf(index);
        if (kind == eMainKindDialog)
            openDialog(mainRecord<SharedIYnDialogPtr>(index));
        else if (kind == eMainKindCheck)
            ynOpenFriendBox();
    });
    connect(ui->listviewSession, &CYnControlListView::signalMenu, this, [this](QModelIndex index) {
        if (kindOf(index) == eMainKindDialog)
            showContactMenu(groupOf(index), mainRecord<SharedIYnDialogPtr>(index));
    });
    connect(ui->treeviewTroop, &CYnControlTreeView::signalOpen, this,
            [this](QModelIndex index) { openTroop(mainRecord<SharedIMTroopPtr>(index)); });
    connect(ui->treeviewTroop, &CYnControlTreeView::signalMenu, this,
            [this](QModelIndex index) { showTroopMenu(mainRecord<SharedIMTroopPtr>(index)); });
    // Rows of any other kind are ignored on a double click. A troop arrives here as a dialog and
    // opens the same way as a contact.
    connect(ui->treeviewSearch, &CYnControlTreeView::signalOpen, this, [this](QModelIndex index) {
        const int kind = kindOf(index);
        if (kind == eMainKindCourse)
            enterCourse(mainRecord<SharedYnLiveItemPtr>(index));
        else if (kind == eMainKindDialog)
            openDialog(mainRecord<SharedIYnDialogPtr>(index));
    });
    connect(ui->treeviewSearch, &CYnControlTreeView::signalMenu, this, [this](QModelIndex index) {
        const int kind = kindOf(index);
        if (kind == eMainKindCourse)
            showCourseMenu(mainRecord<SharedYnLiveItemPtr>(index));
        else if (kind == eMainKindDialog)
            showContactMenu(groupOf(index), mainRecord<SharedIYnDialogPtr>(index));
    });
}

// --- opening -------------------------------------------------------------------------------------

void CYnMainForm::openDialog(const SharedIYnDialogPtr& dialog)
{
    if (!dialog) return;
    // The tray form owns the opening of chats. It is looked up on each call, so a tray registered
    // later is picked up without any change here.
    if (auto* tray = dynamic_cast<IYnSystemTray*>(getForm(eIdTray)))
        tray->openMessage(dialog);
    else
        YNLOG_WARN(kLogFile) << "no tray: the conversation is not opened";
}

void CYnMainForm::openTroop(const SharedIMTroopPtr& troop)
{
    if (troop) openDialog(SharedIYnDialogPtr(troop));
}

int CYnMainForm::enterCourse(const SharedYnLiveItemPtr& item)
{
    // The placeholder of an empty list, or of one that could not be loaded,
    // is no course either.
    if (!item || item->liveId < 0) return -1;
    // The prompt appears only if all three conditions hold. After one correct entry passStatus is
    // 1, so opening the same record again skips this block.
    if (item->isOpenClass() && item->passStatus == 0 && item->enteredPass != item->livePass) {
        // The list reply carries the room's password, so it is checked here;
        // it is never shown, logged or put into a tool-tip.
        CYnInputHelperBox box(this);
        box.setTitle(QObject::tr("please enter room password"));
        box.setPlaceholderText(QObject::tr("please enter room password!"));
        box.ui()->editText->setEchoMode(QLineEdit::Password);
        // Leaving here keeps the record unchanged, so the next attempt asks again.
        if (box.exec() != 1) return 0;
        // The text is copied before the field is cleared, since the comparison below works on the
        // copy.
        const std::wstring typed = box.text().toStdWString();
        box.ui()->editText->clear();
        if (typed != item->livePass) {
            CYnMessageBox::showMessage(this, QObject::tr("enter room"),
                                       QObject::tr("you input pass is error!"), true);
            return 0;
        }
        // These are written to the shared record, so every holder of the same pointer sees the
        // course as unlocked.
        item->enteredPass = typed;
        item->passStatus = 1;
    }
    // Reached only when no password was needed or the right one was typed; a cancelled prompt has
    // returned earlier and opens no live window.
    ynMainOpenLiveForm();
    IYnMainHandle* handle = mainHandle();
    if (!handle) {
        YNLOG_WARN(kLogFile) << "no main handle: the course is not opened";
        return 0;
    }
    // A refusal by the handle gives 0, the same value as a cancelled prompt or a missing handle,
    // so a caller cannot tell these apart. Only an empty record or a negative id gives -1.
    return handle->openLiveCourse(item->groupId, item->liveId) ? 1 : 0;
}

// --- menus ---------------------------------------------------------------------------------------

void CYnMainForm::runMenu(std::unique_ptr<CYnCustomMenu> menu)
{
    if (!menu) return;
    // Shifts the menu 17 pixels left and 19 up from the cursor: a click at (500, 300) places it at
    // (483, 281).
    const QPoint at = QCursor::pos() - QPoint(17, 19);
    // The menu is destroyed when this method returns, so a runner only borrows the pointer and
    // must be done with it before returning.
    if (menuRunner())
        menuRunner()(menu.get(), at);
    else
        menu->exec(at);
}

// The record only decides whether there is a menu. The single entry refreshes through the main
// handle, which is looked up when the entry is clicked.
std::unique_ptr<CYnCustomMenu> CYnMainForm::buildCourseMenu(const SharedYnLiveItemPtr& item)
{
    if (!item) return nullptr;
    auto menu = std::make_unique<CYnCustomMenu>();
    QAction* refresh = menu->addAction(QObject::tr("Live Update"));
    connect(refresh, &QAction::triggered, this, [this] {
        if (IYnMainHandle* handle = mainHandle()) handle->doAction(1);
    });
    return menu;
}

std::unique_ptr<CYnCustomMenu> CYnMainForm::buildContactMenu(int groupId, const SharedIYnDialogPtr& dialog)
{
    if (!dialog) return nullptr;
    // If the cast fails, buildTroopMenu receives null and returns null, so no menu is shown.
    if (dialog->isTroop()) return buildTroopMenu(std::dynamic_pointer_cast<_IMTroop>(dialog));
    auto menu = std::make_unique<CYnCustomMenu>();
    const SharedYnUserContactPtr contact = std::dynamic_pointer_cast<_YnUserContact>(dialog);
    if (!dialog->isUser() || !contact) return menu;
    // The online and friend states are read once, while the menu is built. An online friend gets
    // send, refuse, card and remove; an offline one gets only refuse and card. Adding and removing
    // a friend never appear together.
    const bool online = signedIn();
    const int me = CYnCurrentUser::instance().userId();
    const bool isFriend = ynIsFriend(contact);
    if (online && !isFriend) {
        connect(menu->addAction(QObject::tr("add friend")), &QAction::triggered, this,
                [contact] { ynMainShowInviteFriend(0, contact, QString()); });
    }
    if (online) {
        // The captured shared pointer keeps the contact alive until the menu is gone, even if the
        // list drops its row meanwhile.
        connect(menu->addAction(QObject::tr("send message")), &QAction::triggered, this,
                [this, contact] { openDialog(contact); });
    }
    // Refusing private messages concerns anybody but oneself, signed in or
    // not (the refusal is kept locally).
    if (contact->id != me) {
        const QString text =
            contact->isRefuse() ? QStringLiteral("解除拒绝私聊消息") : QStringLiteral("拒绝接收私聊消息");
        // The state is read again on the click, and the flag is flipped before the call so that
        // setRefuse receives the new value.
        connect(menu->addAction(text), &QAction::triggered, this, [contact] {
            contact->refused = contact->isRefuse() ? 0 : 1;
            if (IYnChatHandle* chat = chatHandle())
                chat->setRefuse(contact);
            else
                YNLOG_WARN(kLogFile) << "no chat handle: the refusal is not stored";
        });
    }
    connect(menu->addAction(QObject::tr("ViewCardInfo")), &QAction::triggered, this, [contact, me] {
        // The test of me > 0 keeps an unset user id from matching an unset inviter. With me 7 and
        // inviter 7 the mode is 2; with both 0 it is 0.
        const bool invitedByMe = me > 0 && contact->inviteUserId == me;
        ynMainShowDataForm(invitedByMe ? 2 : 0, contact->id);
    });
    if (online && isFriend) {
        // The group id comes from the clicked row, so the confirmation concerns the friend group
        // in which the contact was picked.
        connect(menu->addAction(QObject::tr("remove friend")), &QAction::triggered, this,
                [contact, groupId] { ynMainShowRemoveFriend(contact, groupId); });
    }
    return menu;
}

std::unique_ptr<CYnCustomMenu> CYnMainForm::buildTroopMenu(const SharedIMTroopPtr& troop)
{
    if (!troop) return nullptr;
    auto menu = std::make_unique<CYnCustomMenu>();
    const bool online = signedIn();
    if (online) {
        connect(menu->addAction(QStringLiteral("打开群")), &QAction::triggered, this,
                [this, troop] { openTroop(troop); });
    }
    connect(menu->addAction(QStringLiteral("查看群资料")), &QAction::triggered, this,
            [troop] { ynMainShowTroopData(troop); });
    // Offline, the menu ends here with the profile card as its only entry.
    if (!online) return menu;
    if (troop->isOwnerOrManager(0)) {
        connect(menu->addAction(QStringLiteral("添加学员")), &QAction::triggered, this,
                [troop] { ynMainShowTroopMember(troop); });
    }
    // The owner can disband the troop and everybody else can quit it, so exactly one of the two
    // entries is added.
    if (troop->isOwner(0)) {
        connect(menu->addAction(QStringLiteral("解散群")), &QAction::triggered, this, [this, troop] {
            if (!confirmed(this, QStringLiteral("确定要解散群吗？"))) return;
            if (IYnChatHandle* chat = chatHandle()) chat->removeGroup(troop->id);
        });
    } else {
        connect(menu->addAction(QStringLiteral("退出群")), &QAction::triggered, this, [this, troop] {
            if (!confirmed(this, QStringLiteral("确定要退出群吗？"))) return;
            // The user's own member record is fetched after the confirmation, not when the menu is
            // built. Without it, or without a chat handle, nothing is sent.
            const auto myself = troop->getMyself();
            IYnChatHandle* chat = chatHandle();
            if (myself && chat) chat->removeGroupMember(troop->id, myself->id);
        });
    }
    return menu;
}

void CYnMainForm::showCourseMenu(const SharedYnLiveItemPtr& item)
{
    runMenu(buildCourseMenu(item));
}

void CYnMainForm::showContactMenu(int groupId, const SharedIYnDialogPtr& dialog)
{
    runMenu(buildContactMenu(groupId, dialog));
}

void CYnMainForm::showTroopMenu(const SharedIMTroopPtr& troop)
{
    runMenu(buildTroopMenu(troop));
}
