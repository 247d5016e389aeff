/*
 * Ties the widgets of the main window to the handle behind it. Clicks and edits go out to handles,
 * the tray or other forms, all looked up at the moment of use, so a missing one is skipped or
 * logged. In the other direction, numbered values and actions arrive through setValue and
 * doAction, and list changes arrive through the add, update, remove and clear calls. Courses,
 * contacts and troops are shown in a tree of their own and again in the search tree, so their
 * changes go to both. Search mode is a pair of page switches that remembers which list was open
 * before it.
 */
#include "YnMainForm.h"

#include <YnLog.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegExp>
#include <QStackedWidget>
#include <QWindow>

#include "YnAutoHide.h"
#include "YnAvatarLabel.h"
#include "YnAvatarPaint.h"
#include "YnBalloonTip.h"
#include "YnControls.h"
#include "YnCurrentUser.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnHashImage.h"
#include "YnMainContactTreeView.h"
#include "YnMainFormOpeners.h"
#include "YnMainFormUi.h"
#include "YnMainSearchTreeView.h"
#include "YnMainSessionListView.h"
#include "YnMainTroopTreeView.h"
#include "YnOfflineForm.h"
#include "YnSettingForm.h"
#include "YnUiUtils.h"

namespace {

const char* const kLogFile = "ui\\YnMainForm";

// Looked up again on every call and not kept, because the tray may not be registered yet or may be
// gone. The result is null then, and also when the registered form does not implement the
// interface, so callers test it.
IYnSystemTray* trayForm()
{
    return dynamic_cast<IYnSystemTray*>(getForm(eIdTray));
}

}  // namespace

// m_ui has to be built first: initForm and initConnections reach every widget through it, and
// showForm already reads its autoHide.
CYnMainForm::CYnMainForm(QWidget* parent) : CYNDragWidget(parent, true, true)
{
    ynRegisterMainMetaTypes();
    m_ui = new CYnMainFormUi(this);
    registerForm(eIdMain, this);
    // Set before initForm shows the window, because changing the window flags of a visible widget
    // makes Qt hide it.
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formmain.css")));
    initForm();
    initConnections();
    YNLOG_NOTICE(kLogFile) << "main form created";
}

// Keeps a single main form. One that is already registered is enabled again, since action 15 of
// doAction disables it, and then shown. A new one is not stored here: its constructor registers it
// under eIdMain, and that is where later calls find it.
void CYnMainForm::createMainForm()
{
    if (auto* existing = dynamic_cast<CYnMainForm*>(getForm(eIdMain))) {
        existing->setEnabled(true);
        existing->showForm();
        return;
    }
    new CYnMainForm();
}

CYnMainForm::~CYnMainForm()
{
    // The id is given up only while it still points to this window, so a form registered under it
    // in the meantime keeps its entry.
    if (getForm(eIdMain) == this) unregisterForm(eIdMain);
    // The widgets go after this part of the window: a focus that leaves the
    // search edit on the way must not reach the window's handlers.
    for (QWidget* child : findChildren<QWidget*>()) child->blockSignals(true);
    delete m_ui;
    m_ui = nullptr;
}

void CYnMainForm::initForm()
{
    showForm();
    // The three filtered buttons are the ones eventFilter compares with; a button added there
    // needs a filter installed here as well.
    m_ui->buttonCourse->installEventFilter(this);
    m_ui->buttonContact->installEventFilter(this);
    m_ui->buttonSearch->installEventFilter(this);
    // Picture shown until setValue brings one with key 8, which uses the same size.
    setIdentAvatar(m_ui->labelAvatar, QString(), -1, QSize(60, 60), 8);
}

// Each connection names this window as its context object, so Qt drops it when the window is
// destroyed. The lambdas read m_ui when they run, not when they are connected.
void CYnMainForm::initConnections()
{
    CYnMainFormUi* ui = m_ui;
    connect(ui->buttonJoinsubject, &QPushButton::clicked, this, [this] {
        if (IYnMainHandle* handle = mainHandle()) handle->doAction(0);
    });
    connect(ui->buttonSearch, &QPushButton::clicked, this, [this] { enterSearchMode(); });
    // Emptying the edit counts as losing the focus and so ends the search. Slots run in the order
    // they were connected: leaveSearchMode comes first, then filterSearch with the empty text.
    connect(ui->editSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) emit m_ui->editSearch->signalLostFocus();
    });
    connect(ui->editSearch, &QLineEdit::textChanged, this,
            [this](const QString& text) { filterSearch(text); });
    // One emptied edit can lead here twice, through the emit above and through a real loss of
    // focus. The second call finds the search already left and returns.
    connect(ui->editSearch, &CYnControlEditSearch::signalLostFocus, this, [this] { leaveSearchMode(); });
    connect(ui->buttonSetting, &QPushButton::clicked, this, [] { CYnSettingForm::showSettingForm(); });
    connect(ui->buttonAddfriend, &QPushButton::clicked, this, [] { ynMainShowFindFriend(); });
    connect(ui->labelAvatar, &CYnControlLabelIdentAvatar::clicked, this, [] { ynMainShowDataForm(1, 0); });
    connect(ui->buttonMin, &QPushButton::clicked, this, [this] { hide(); });
    // Closing never destroys the window here. With isHideTray set it is only hidden; otherwise, or
    // without a main handle, the tray is asked to quit, and without a tray the window stays open
    // and a warning is logged.
    connect(ui->buttonClose, &QPushButton::clicked, this, [this] {
        IYnMainHandle* handle = mainHandle();
        if (handle && handle->isHideTray()) {
            hide();
        } else if (IYnSystemTray* tray = trayForm()) {
            tray->doAction(2);
        } else {
            YNLOG_WARN(kLogFile) << "no tray to quit through";
        }
    });
    connect(ui->labelSignature, &CYnControlLabelCropping::editFinished, this,
            [this](const QString& text) { onSignatureEdited(text); });
    // Pairs each tab button with the page of stackedList it opens. A new tab needs a line here.
    const std::pair<QPushButton*, int> tabs[] = {
        {ui->buttonSession, CYnMainFormUi::ePageSession},
        {ui->buttonContact, CYnMainFormUi::ePageContact},
        {ui->buttonCourse, CYnMainFormUi::ePageCourse},
        {ui->buttonTroop, CYnMainFormUi::ePageTroop},
    };
    for (const auto& tab : tabs) {
        const int page = tab.second;
        // Bound to toggled and not to clicked, so a tab checked from code switches the page too.
        // The button that loses its check also signals, hence the test. The page number is
        // captured by value because the loop variable is gone when the lambda runs.
        connect(tab.first, &QPushButton::toggled, this, [this, page](bool checked) {
            if (checked) m_ui->stackedList->setCurrentIndex(page);
        });
    }
    connectListSignals();
}

// Null when no handle is set or when it is not a main handle, so every caller has to test the
// result.
IYnMainHandle* CYnMainForm::mainHandle()
{
    return dynamic_cast<IYnMainHandle*>(CYnObjectUi::getHandle());
}

// --- window operations -----------------------------------------------------------------

void CYnMainForm::setValue(int key, const CYnValue& value)
{
    // The key selects the widget and also how the value is read: as a number or as a wide string.
    // Unknown keys are ignored.
    CYnMainFormUi* ui = m_ui;
    switch (key) {
        case 0: {
            // The switch may come as a byte or as an integer; any value other than zero turns it
            // on.
            const bool on = value.type() == CYnValue::eByte ? value.toByte() != 0 : value.toInt() != 0;
            // On the platform window itself: no re-show, the geometry stays.
            if (!windowHandle()) winId();
            // A form that was never shown has no native window; winId() makes Qt create it, after
            // which windowHandle() has something to return.
            if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowStaysOnTopHint, on);
            break;
        }
        case 3:
            ui->labelId->setText(QCoreApplication::translate("CYnMainForm", "UID: ") +
                                 QString::number(value.toInt()));
            break;
        case 4: {
            const QString name = QString::fromStdWString(value.toWString());
            // The name is cut to half the form's width at this moment: in a form 300 pixels wide
            // it gets 150. A later resize does not cut it anew, because the label holds only the
            // shortened text.
            ui->labelName->setText(ui->labelName->fontMetrics().elidedText(
                name, Qt::ElideRight, width() / 2, Qt::TextSingleLine | Qt::TextShowMnemonic));
            break;
        }
        case 5: {
            const int identity = value.toInt();
            ui->labelAvatar->setIdentToolTip(identityName(identity));
            ui->labelAvatar->setIdentPixmap(CYnHashImage::pixmap(identityIconPath(identity)), QSize(18, 18));
            break;
        }
        case 6: {
            const int medal = value.toInt();
            // Only 2 and 3 have a medal: 2 takes the first text and picture, 3 the second. Any
            // other number, such as 0, hides the label, so a medal shown earlier does not linger.
            if (medal == 2 || medal == 3) {
                ui->labelMedal->setToolTip(medal == 2 ? QStringLiteral("卓越学员勋章")
                                                      : QStringLiteral("优秀学员勋章"));
                ui->labelMedal->setPixmap(CYnHashImage::pixmap(
                    medal == 2 ? QStringLiteral(":/resources/images/ident/excellent_student.png")
                               : QStringLiteral(":/resources/images/ident/good_student.png")));
                ui->labelMedal->show();
            } else {
                ui->labelMedal->hide();
            }
            break;
        }
        case 7: {
            const int state = value.toInt();
            ui->labelAvatar->setStatus(state);
            // The tray is told the same state, under its own key 4, if there is one.
            if (IYnSystemTray* tray = trayForm()) tray->setIntValue(4, state);
            // Every list greys its pictures while signed out, read when a row
            // is painted: rows nothing else repaints (the troops) would keep
            // the old state until the pointer passed over them.
            for (QAbstractItemView* list : std::initializer_list<QAbstractItemView*>{
                     ui->listviewSession, ui->treeviewCourse, ui->treeviewContact, ui->treeviewSearch,
                     ui->treeviewTroop})
                list->viewport()->update();
            break;
        }
        case 8:
            setIdentAvatar(ui->labelAvatar, QString::fromStdWString(value.toWString()), -1, QSize(60, 60), 8);
            break;
        case 9:
            ui->labelSignature->setText(QString::fromStdWString(value.toWString()));
            break;
        case 10:
            // The value is the number put in brackets: 7 gives "更改 [7] 的昵称出错!".
            tipUnder(ui->labelAvatar, QStringLiteral("%1 [%2] %3")
                                          .arg(QStringLiteral("更改"))
                                          .arg(value.toInt())
                                          .arg(QStringLiteral("的昵称出错!")));
            break;
        case 11:
            // onSignatureEdited shows a new signature before it is known to be accepted. On
            // failure the text that comes with this key replaces it in the label, and the tip
            // explains why.
            ui->labelSignature->setText(QString::fromStdWString(value.toWString()));
            tipUnder(ui->labelSignature, QStringLiteral("更新个性签名失败!"));
            break;
        case 12:
            tipUnder(ui->labelName, QString::fromStdWString(value.toWString()));
            break;
        default:
            break;
    }
}

void CYnMainForm::tipUnder(QWidget* widget, const QString& text)
{
    // Tips are placed in screen coordinates, so the widget's lower left corner is mapped first.
    CYnBalloonTip::showTip(widget->mapToGlobal(widget->rect().bottomLeft()), text, 2, 0);
}

void CYnMainForm::doAction(int action)
{
    switch (action) {
        case 13:
            // Item views paint their rows on the viewport, so that is what must be updated. The
            // search tree holds both contacts and courses and is therefore repainted by both
            // actions.
            m_ui->treeviewContact->viewport()->update();
            m_ui->treeviewSearch->viewport()->update();
            break;
        case 14:
            m_ui->treeviewCourse->viewport()->update();
            m_ui->treeviewSearch->viewport()->update();
            break;
        case 15: {
            YNLOG_NOTICE(kLogFile) << "signed in elsewhere";
            // The live form is closed, while the other forms are merely hidden. This window stays
            // disabled until createMainForm enables it again.
            if (CYnObjectUi* live = getForm(eIdLive)) {
                if (auto* form = dynamic_cast<CYnWindowForm*>(live)) form->closeForm();
            }
            hideAllForms();
            setEnabled(false);
            if (IYnSystemTray* tray = trayForm()) tray->hideForm();
            CYnOfflineForm::showNotice();
            break;
        }
        default:
            break;
    }
}

void CYnMainForm::showForm()
{
    IYnMainHandle* handle = mainHandle();
    // A docked window is slid before it is shown and activated. Without a main handle, or with
    // auto-hide off, the docking state is not consulted.
    if (handle && handle->isAutoHide() && m_ui->autoHide->isDocked()) m_ui->autoHide->slide(false, false);
    showWindow();
    activateWindow();
}

void CYnMainForm::hideForm()
{
    hide();
}

void CYnMainForm::closeForm()
{
    // The handle gets the screen position and size before the window closes, in the order x, y,
    // width, height that setFormGeometry also takes.
    if (IYnMainHandle* handle = mainHandle()) {
        const QPoint at = mapToGlobal(QPoint(0, 0));
        handle->reserved(at.x(), at.y(), width(), height());
    }
    close();
}

void CYnMainForm::setFormGeometry(int x, int y, int w, int h)
{
    move(x, y);
    resize(w, h);
}

bool CYnMainForm::isFormVisible()
{
    return isVisible();
}

// --- events ---------------------------------------------------------------------------------

bool CYnMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Typing while the search button has the focus opens the search; the key
    // itself goes nowhere.
    if (event->type() == QEvent::KeyPress && m_ui->buttonSearch->hasFocus() &&
        (watched == m_ui->buttonCourse || watched == m_ui->buttonContact || watched == m_ui->buttonSearch)) {
        // click() emits clicked, which initConnections ties to enterSearchMode. Which key was
        // pressed is not looked at, and returning true keeps it from the button.
        m_ui->buttonSearch->click();
        return true;
    }
    return CYNDragWidget::eventFilter(watched, event);
}

void CYnMainForm::enterEvent(QEvent* event)
{
    CYNDragWidget::enterEvent(event);
    IYnMainHandle* handle = mainHandle();
    // The base class sees the event first. The auto-hide helper hears of the pointer only while
    // the setting is on, asked anew each time, so a changed setting takes effect at once;
    // leaveEvent does the same.
    if (handle && handle->isAutoHide()) m_ui->autoHide->onHoverEvent(QEvent::Enter);
}

void CYnMainForm::leaveEvent(QEvent* event)
{
    CYNDragWidget::leaveEvent(event);
    IYnMainHandle* handle = mainHandle();
    if (handle && handle->isAutoHide()) m_ui->autoHide->onHoverEvent(QEvent::Leave);
}

// --- search -----------------------------------------------------------------------------------

bool CYnMainForm::isSearching() const
{
    // The page of stackedSearch is itself the record of search mode, 1 for on and 0 for off, so no
    // separate flag can drift from it.
    return m_ui->stackedSearch->currentIndex() == 1;
}

void CYnMainForm::enterSearchMode()
{
    // A second call would store the search page as the page to return to, and leaveSearchMode
    // could then never get back to a list.
    if (isSearching()) return;
    // Must be read before the next line switches the page.
    m_ui->lastListPage = m_ui->stackedList->currentIndex();
    m_ui->stackedList->setCurrentIndex(CYnMainFormUi::ePageSearch);
    m_ui->stackedSearch->setCurrentIndex(1);
    // The edit takes the focus only after its page has been brought to the front.
    m_ui->editSearch->setFocus();
    m_ui->widgetTab->hide();
}

void CYnMainForm::filterSearch(const QString& text)
{
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(m_ui->treeviewSearch->model());
    if (!proxy) return;
    // A fixed string, so typed signs have no special meaning: "a.b" finds "A.B" but not "axb".
    proxy->setFilterRegExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    // Counted after the new filter is set. rowCount() without a parent counts top-level rows only,
    // so one remaining group is enough to count as a result.
    m_ui->treeviewSearch->setHasResults(proxy->rowCount() > 0);
    // Repeated after every change of the filter, so that matches below a parent row are visible
    // without opening it by hand.
    m_ui->treeviewSearch->expandAll();
}

void CYnMainForm::leaveSearchMode()
{
    if (!isSearching()) return;
    m_ui->stackedList->setCurrentIndex(m_ui->lastListPage);
    m_ui->stackedSearch->setCurrentIndex(0);
    m_ui->widgetTab->show();
    m_ui->treeviewSearch->setHasResults(false);
    // With the focus on the search button, the next key press opens the search again through
    // eventFilter. It is set last, when the button's page is back in front.
    m_ui->buttonSearch->setFocus(Qt::TabFocusReason);
}

// --- signature ------------------------------------------------------------------------------

void CYnMainForm::onSignatureEdited(const QString& text)
{
    const QString signature = text.trimmed();
    const auto me = CYnCurrentUser::instance().loginSnapshot();
    // An edit that changes nothing but outer spaces is not sent: " hi " is trimmed to "hi" and
    // compared with the stored signature. Without a login snapshot there is nothing to compare
    // with, and the text goes on.
    if (me && signature.toStdWString() == me->signature) return;
    // Shown at once, without waiting for an answer; setValue with key 11 puts another text back if
    // the update fails.
    m_ui->labelSignature->setText(signature);
    auto* chat = dynamic_cast<IYnChatHandle*>(getHandle(eIdChat));
    if (chat)
        chat->updateProfile(signature.toStdWString());
    else
        YNLOG_WARN(kLogFile) << "no chat handle: the signature is not sent";
}

// --- course lists ---------------------------------------------------------------------------

void CYnMainForm::clearLiveList()
{
    m_ui->treeviewCourse->clearAll();
    m_ui->treeviewSearch->clearCourses();
}

// The group goes to the course tree only. The search tree learns the group id with each course, in
// addLiveItem.
void CYnMainForm::addLiveGroup(const SharedYnLiveGroupPtr& group)
{
    m_ui->treeviewCourse->addGroup(group);
}

void CYnMainForm::addLiveGroups(const LiveGroups& groups)
{
    for (const auto& group : groups) addLiveGroup(group);
}

void CYnMainForm::updateLiveGroup(const SharedYnLiveGroupPtr& group)
{
    m_ui->treeviewCourse->updateGroup(group);
}

void CYnMainForm::updateLiveGroups(const LiveGroups& groups)
{
    for (const auto& group : groups) updateLiveGroup(group);
}

void CYnMainForm::removeLiveGroupOf(const SharedYnLiveGroupPtr& group)
{
    // The id is read from the record, so a null group is skipped; the batch call below relies on
    // this.
    if (group) removeLiveGroup(group->id);
}

void CYnMainForm::removeLiveGroup(int groupId)
{
    m_ui->treeviewCourse->removeGroup(groupId);
    m_ui->treeviewSearch->removeCourseGroup(groupId);
}

void CYnMainForm::removeLiveGroups(const LiveGroups& groups)
{
    for (const auto& group : groups) removeLiveGroupOf(group);
}

void CYnMainForm::addLiveItem(int groupId, const SharedYnLiveItemPtr& item)
{
    // The course tree goes first, and its group row then decides whether the search gets the
    // course too. Groups must therefore be added before their courses.
    m_ui->treeviewCourse->addCourse(groupId, item);
    // The search holds what the course lists show, nothing beside them.
    if (m_ui->treeviewCourse->findGroupItem(groupId)) m_ui->treeviewSearch->addCourse(groupId, item);
}

void CYnMainForm::addLiveItems(int groupId, const LiveItems& items)
{
    for (const auto& item : items) addLiveItem(groupId, item);
}

void CYnMainForm::updateLiveItem(int groupId, const SharedYnLiveItemPtr& item)
{
    m_ui->treeviewCourse->updateCourse(groupId, item);
    m_ui->treeviewSearch->updateCourse(groupId, item);
}

void CYnMainForm::updateLiveItems(int groupId, const LiveItems& items)
{
    for (const auto& item : items) updateLiveItem(groupId, item);
}

void CYnMainForm::removeLiveItemOf(int groupId, const SharedYnLiveItemPtr& item)
{
    // A null record has no live id to remove by and is passed over.
    if (item) removeLiveItem(groupId, item->liveId);
}

void CYnMainForm::removeLiveItem(int groupId, int liveId)
{
    m_ui->treeviewCourse->removeCourse(groupId, liveId);
    m_ui->treeviewSearch->removeCourse(groupId, liveId);
}

void CYnMainForm::removeLiveItems(int groupId, const LiveItems& items)
{
    for (const auto& item : items) removeLiveItemOf(groupId, item);
}

void CYnMainForm::clearLiveGroup(int groupId)
{
    m_ui->treeviewCourse->clearGroup(groupId);
    // The course tree distinguishes clearing a group from removing it; the search tree gets the
    // same call for both.
    m_ui->treeviewSearch->removeCourseGroup(groupId);
}

void CYnMainForm::setLiveGroupLoadFailed(int groupId, bool failed)
{
    // The notice belongs to the list alone; the search tree is not told of a failed load.
    m_ui->treeviewCourse->setGroupLoadFailed(groupId, failed);
}

void CYnMainForm::setContactGroupLoadFailed(int groupId, bool failed)
{
    m_ui->treeviewContact->setGroupLoadFailed(groupId, failed);
}

void CYnMainForm::setTroopsLoadFailed(bool failed)
{
    m_ui->treeviewTroop->setLoadFailed(failed);
}

// --- contact list ---------------------------------------------------------------------------

void CYnMainForm::clearContactList()
{
    m_ui->treeviewContact->clearAll();
    m_ui->treeviewSearch->clearContacts();
}

void CYnMainForm::addContactGroup(const SharedYnImGroupPtr& group)
{
    m_ui->treeviewContact->addGroup(group);
}

void CYnMainForm::addContactGroups(const ContactGroups& groups)
{
    for (const auto& group : groups) addContactGroup(group);
}

void CYnMainForm::updateContactGroup(const SharedYnImGroupPtr& group)
{
    // The same call as for adding, since addGroup refreshes a known group. Unlike updateLiveGroup,
    // this gives an unknown group a row.
    m_ui->treeviewContact->addGroup(group);
}

void CYnMainForm::updateContactGroups(const ContactGroups& groups)
{
    for (const auto& group : groups) updateContactGroup(group);
}

void CYnMainForm::removeContactGroupOf(const SharedYnImGroupPtr& group)
{
    if (group) removeContactGroup(group->id);
}

void CYnMainForm::removeContactGroup(int groupId)
{
    m_ui->treeviewContact->removeGroup(groupId);
    m_ui->treeviewSearch->removeContactGroup(groupId);
}

void CYnMainForm::removeContactGroups(const ContactGroups& groups)
{
    for (const auto& group : groups) removeContactGroupOf(group);
}

void CYnMainForm::addContact(int groupId, const SharedYnUserContactPtr& contact)
{
    // The contact tree maps its rows by dialog pointer and not by an id, so the record is
    // converted to that type before it is handed on.
    const SharedIYnDialogPtr dialog = contact;
    m_ui->treeviewContact->addContact(groupId, dialog);
    // Keeps null records, and contacts whose group has no row, out of the search results.
    if (dialog && m_ui->treeviewContact->findGroupItem(groupId))
        m_ui->treeviewSearch->addContact(groupId, dialog);
}

void CYnMainForm::addContacts(int groupId, const Contacts& contacts)
{
    for (const auto& contact : contacts) addContact(groupId, contact);
}

void CYnMainForm::updateContact(int groupId, const SharedYnUserContactPtr& contact)
{
    const SharedIYnDialogPtr dialog = contact;
    m_ui->treeviewContact->updateContact(groupId, dialog);
    // The same test as when adding, so an update cannot bring the search a contact whose group is
    // not listed.
    if (dialog && m_ui->treeviewContact->findGroupItem(groupId))
        m_ui->treeviewSearch->updateContact(groupId, dialog);
}

void CYnMainForm::updateContacts(int groupId, const Contacts& contacts)
{
    for (const auto& contact : contacts) updateContact(groupId, contact);
}

void CYnMainForm::removeContact(int groupId, const SharedYnUserContactPtr& contact)
{
    const SharedIYnDialogPtr dialog = contact;
    m_ui->treeviewContact->removeContact(groupId, dialog);
    // No test for the group here: the search tree is told even when the group's row is already
    // gone.
    m_ui->treeviewSearch->removeContact(groupId, dialog);
}

void CYnMainForm::removeContactOf(int, const SharedYnUserContactPtr&) {}

void CYnMainForm::removeContacts(int groupId, const Contacts& contacts)
{
    for (const auto& contact : contacts) removeContact(groupId, contact);
}

void CYnMainForm::clearContactGroup(int groupId)
{
    m_ui->treeviewContact->clearGroup(groupId);
    m_ui->treeviewSearch->removeContactGroup(groupId);
}

// --- recent conversations -------------------------------------------------------------------

void CYnMainForm::clearSessionList()
{
    m_ui->listviewSession->clearAll();
}

void CYnMainForm::addSession(const SharedIYnDialogPtr& dialog)
{
    // Conversations live in this one list; unlike contacts and courses they are not passed to the
    // search tree.
    m_ui->listviewSession->addSession(dialog);
}

void CYnMainForm::addSessions(const Dialogs& dialogs)
{
    for (const auto& dialog : dialogs) addSession(dialog);
}

void CYnMainForm::updateSession(const SharedIYnDialogPtr& dialog)
{
    m_ui->listviewSession->updateSession(dialog);
}

void CYnMainForm::updateSessions(const Dialogs& dialogs)
{
    for (const auto& dialog : dialogs) updateSession(dialog);
}

void CYnMainForm::removeSession(const SharedIYnDialogPtr& dialog)
{
    m_ui->listviewSession->removeSession(dialog);
}

void CYnMainForm::removeSessions(const Dialogs& dialogs)
{
    for (const auto& dialog : dialogs) removeSession(dialog);
}

void CYnMainForm::addCheckMessage(const SharedYnImUserCheckMsgPtr& message)
{
    // Check messages share the list widget with the conversations, so clearAll on it concerns
    // both.
    m_ui->listviewSession->addCheckMessage(message);
}

void CYnMainForm::updateCheckMessage(const SharedYnImUserCheckMsgPtr& message)
{
    m_ui->listviewSession->updateCheckMessage(message);
}

SharedIYnDialogPtr CYnMainForm::lastSessionDialog()
{
    return m_ui->listviewSession->lastSessionDialog();
}

// --- troops and pop-ups ---------------------------------------------------------------------

void CYnMainForm::updateTroop(const SharedIMTroopPtr& troop)
{
    // The troop tree and the search tree each receive the record, as neither reads from the other.
    m_ui->treeviewTroop->updateTroop(troop);
    m_ui->treeviewSearch->updateTroop(troop);
}

void CYnMainForm::updateTroops(const Troops& troops)
{
    for (const auto& troop : troops) updateTroop(troop);
}

void CYnMainForm::repaintList()
{
    // Repaints the troop tree only; the other lists are repainted through doAction or a change of
    // state.
    m_ui->treeviewTroop->viewport()->update();
}

void CYnMainForm::showPopupLive(const SharedYnPopupLivePtr& popup)
{
    // The live form has to be opened first, because the next line asks for its widget to show the
    // pop-up with.
    ynMainOpenLiveForm();
    ynMainShowPopupLive(popup, ynMainLiveWidget());
}

void CYnMainForm::closePopupLive(const SharedYnPopupLivePtr& popup)
{
    ynMainClosePopupLive(popup);
}
