#include "YnSystemTray.h"

#include <YnLog.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QHideEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "YnAskBox.h"
#include "YnAvatarPaint.h"
#include "YnDbPeers.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnMessageBox.h"
#include "YnMsgBoxForm.h"
#include "YnProgramStart.h"
#include "YnSystemTrayMenu.h"
#include "YnTrayDesktop.h"
#include "YnTrayOpeners.h"

namespace {

const char* const kLogFile = "tray\\cynsystemtray";

// A registered window counts as open while it is shown or minimised.
bool isShownOrMinimised(CYnObjectUi* form)
{
    if (!form) return false;
    if (auto* widget = dynamic_cast<QWidget*>(form)) return widget->isVisible() || widget->isMinimized();
    auto* window = dynamic_cast<CYnWindowForm*>(form);
    return window && window->isFormVisible();
}

// The tool-tip is shown by Qt as rich text when it looks like markup; a
// name with markup characters is therefore escaped and marked as rich text,
// so that it is shown exactly as it is.
QString plainToolTip(const QString& text)
{
    if (!text.contains('<') && !text.contains('&')) return text;
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

}  // namespace

struct CYnSystemTray::Private
{
    CYnSystemTrayMenu* trayIcon = nullptr;
    QTimer* flashTimer = nullptr;
    QIcon onlineIcon;
    QIcon offlineIcon;
    QIcon noticeIcon;
    bool flashOn = false;
    int state = 0;
    CYnMsgBoxForm* msgBox = nullptr;
    QTimer* hoverTimer = nullptr;
    bool hoverWatched = true;
    QPointer<QWidget> iconWidget;  // the docked icon whose enter events are followed
};

CYnSystemTray::CYnSystemTray(QObject* parent) : QObject(parent), d(new Private)
{
    d->msgBox = new CYnMsgBoxForm;
    d->hoverTimer = new QTimer(this);
    d->hoverTimer->setInterval(kHoverMs);
    connect(d->hoverTimer, &QTimer::timeout, this, [this] { hoverCheck(); });
    connect(d->msgBox, &CYnMsgBoxForm::signalLeave, this, [this] {
        d->msgBox->hide();
        watchHover();
    });
    // Hidden any other way (its close button, an open or ignore, a click on
    // the icon that opened everything): the pointer is watched again, or the
    // box would never come up for the next message.
    connect(d->msgBox, &CYnWidgetBase::signalHide, this, [this] { watchHover(); });
    // Something new waits: the pointer may already rest on the icon. Nothing
    // waits any more: there is nothing to look for.
    QAbstractItemModel* rows = d->msgBox->view()->model();
    connect(rows, &QAbstractItemModel::rowsInserted, this, [this] { followHover(true); });
    connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] { followHover(false); });
    connect(rows, &QAbstractItemModel::modelReset, this, [this] { followHover(false); });

    registerForm(eIdTray, this);

    d->onlineIcon = QIcon(QStringLiteral(":/resources/images/tray/online.png"));
    d->offlineIcon = QIcon(QStringLiteral(":/resources/images/tray/offline.png"));
    d->noticeIcon = d->onlineIcon;

    d->trayIcon = new CYnSystemTrayMenu(d->offlineIcon, this);
    d->flashTimer = new QTimer(this);

    connect(d->trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { onActivated(reason); });
    connect(d->trayIcon, &CYnSystemTrayMenu::signalItemExit, this, [this] { doAction(2); });
    connect(d->trayIcon, &CYnSystemTrayMenu::signalItemShow, this, [this] { trayHandleShow(); });
    connect(d->trayIcon, &CYnSystemTrayMenu::signalItemChange, this, [this] { doAction(7); });
    connect(d->trayIcon, &CYnSystemTrayMenu::signalItemConnect, this, [this] { trayHandleAction(0); });
    connect(d->trayIcon, &CYnSystemTrayMenu::signalItemDisconnect, this, [this] { trayHandleAction(1); });
    connect(d->trayIcon, &CYnSystemTrayMenu::signalItemSetting, this, [] { ynOpenSettingForm(); });
    connect(d->flashTimer, &QTimer::timeout, this, [this] { onFlashTick(); });
    connect(d->msgBox, &CYnMsgBoxForm::signalItemCount, this,
            [this](int count, const QString& image) { onItemCount(count, image); });
    connect(d->msgBox, &CYnMsgBoxForm::signalItemOpen, this,
            [this](int kind, const SharedIYnDialogPtr& dialog) { onItemOpen(kind, dialog); });
    connect(d->msgBox, &CYnMsgBoxForm::signalItemIgnor, this,
            [this](int kind, const SharedIYnDialogPtr& dialog) { onItemIgnor(kind, dialog); });
    connect(d->msgBox, &CYnMsgBoxForm::signalOpenAll, this, [this] { openOrIgnoreAll(false); });
    connect(d->msgBox, &CYnMsgBoxForm::signalIgnorAll, this, [this] { openOrIgnoreAll(true); });

    showForm();
}

CYnSystemTray::~CYnSystemTray()
{
    // Registered for the program's life; a tray that goes anyway (tests) must
    // not leave its address behind in the registry.
    if (getForm(eIdTray) == this) unregisterForm(eIdTray);
    delete d->msgBox;
    delete d;
}

// --- form interface -------------------------------------------------------------

void CYnSystemTray::setValue(int key, const CYnValue& value)
{
    switch (key) {
        case 4:
            if (value.toInt() != 1)
                d->trayIcon->showBalloon(QStringLiteral("网络状态"), QStringLiteral("连接失败!"), 10000);
            break;
        case 5:
            d->trayIcon->setToolTip(plainToolTip(QString::fromStdWString(value.toWString())));
            break;
        case 7:
            // What the user must know about the local history.
            d->trayIcon->showBalloon(QStringLiteral("聊天记录"), QString::fromStdWString(value.toWString()),
                                     10000);
            break;
        case 6:
            d->state = value.toInt();
            if (!d->flashTimer->isActive()) d->trayIcon->setIcon(iconForState(d->state));
            // What waits is drawn grey while signed out, in colour again
            // once signed back in.
            d->msgBox->view()->signInStateChanged();
            break;
        default:
            break;
    }
}

void CYnSystemTray::doAction(int action)
{
    switch (action) {
        case 1:
            QCoreApplication::quit();
            break;
        case 2:
            exitProgram();
            break;
        case 3:
            ynOpenVerifyForm();
            break;
        case 10:
            ynCloseVerifyForm();
            break;
        case 7:
            switchAccount();
            break;
        case 8:
            d->trayIcon->showPage(1);
            break;
        case 9:
            d->trayIcon->showPage(0);
            break;
        default:
            break;
    }
}

void CYnSystemTray::showForm()
{
    d->trayIcon->show();
}

void CYnSystemTray::hideForm()
{
    d->trayIcon->hide();
}

void CYnSystemTray::closeForm()
{
    d->trayIcon->hide();
}

bool CYnSystemTray::isFormVisible()
{
    return d->trayIcon->isVisible();
}

void CYnSystemTray::addMessage(int kind, const SharedYnImUserMsgPtr& item)
{
    d->msgBox->view()->addMessage(kind, item);
}

void CYnSystemTray::openMessage(const SharedIYnDialogPtr& dialog)
{
    ynOpenChatForm();
    if (auto* chat = dynamic_cast<IYnChatHandle*>(::getHandle(eIdChat))) chat->openDialog(dialog);
    d->msgBox->view()->removeDialog(dialog);
}

void CYnSystemTray::setMessageState(int kind, int id)
{
    if (kind == 0) return;
    openNotices(kind);
    d->msgBox->view()->removeKind(kind, id);
}

void CYnSystemTray::setMessageBoxState(int kind, int id)
{
    d->msgBox->view()->removeKind(kind, id);
}

// --- parts --------------------------------------------------------------------------

CYnSystemTrayMenu* CYnSystemTray::trayIcon() const
{
    return d->trayIcon;
}
CYnMsgBoxForm* CYnSystemTray::msgBox() const
{
    return d->msgBox;
}
QTimer* CYnSystemTray::flashTimer() const
{
    return d->flashTimer;
}
QTimer* CYnSystemTray::hoverTimer() const
{
    return d->hoverTimer;
}
int CYnSystemTray::state() const
{
    return d->state;
}
bool CYnSystemTray::isFlashOn() const
{
    return d->flashOn;
}
const QIcon& CYnSystemTray::onlineIcon() const
{
    return d->onlineIcon;
}
const QIcon& CYnSystemTray::offlineIcon() const
{
    return d->offlineIcon;
}
const QIcon& CYnSystemTray::noticeIcon() const
{
    return d->noticeIcon;
}

QIcon CYnSystemTray::iconForState(int state) const
{
    if (state == 0) return d->offlineIcon;
    if (state == 5) return d->noticeIcon;
    return d->onlineIcon;
}

// --- presenter calls ------------------------------------------------------------------

void CYnSystemTray::trayHandleAction(int action)
{
    if (auto* handle = dynamic_cast<IYnSystemTrayHandle*>(::getHandle(eIdTray))) handle->doAction(action);
}

void CYnSystemTray::trayHandleShow()
{
    if (auto* handle = dynamic_cast<IYnSystemTrayHandle*>(::getHandle(eIdTray))) handle->showMainOrLogin();
}

void CYnSystemTray::trayHandleQuit()
{
    if (auto* handle = dynamic_cast<IYnSystemTrayHandle*>(::getHandle(eIdTray)))
        handle->quit();
    else
        YNLOG_WARN(kLogFile) << "no tray handle: quit is not available";
}

void CYnSystemTray::reopenDialogs()
{
    if (auto* chat = dynamic_cast<IYnChatHandle*>(::getHandle(eIdChat))) chat->reopenDialogs();
}

// --- exit and switch account ---------------------------------------------------------

void CYnSystemTray::exitProgram()
{
    if (!::getForm(eIdMain)) {
        trayHandleQuit();
        return;
    }
    // One question for whatever is open of the live and the chat window.
    std::vector<CYnWindowForm*> open;
    for (int id : {int(eIdLive), int(eIdChat)}) {
        CYnObjectUi* form = ::getForm(id);
        if (isShownOrMinimised(form))
            if (auto* window = dynamic_cast<CYnWindowForm*>(form)) open.push_back(window);
    }
    if (!open.empty()) {
        CYnAskBox box;
        if (box.exec(QString()) == 0) return;
        for (CYnWindowForm* window : open) window->closeForm();
    }
    trayHandleQuit();
}

void CYnSystemTray::switchAccount()
{
    const QString path = ynLauncherProgramPath();
    QString error;
    // The launcher is started before the shutdown begins, so a launcher that
    // is missing or does not start leaves the client running and says so.
    const bool started = ynStartProgram(path, QStringList(), &error);
    YNLOG_NOTICE(kLogFile) << "start path=" << path.toStdWString()
                           << "  ret=" << (started ? "true" : "false");
    if (!started) {
        ynTellUser(QObject::tr("Switch Account"),
                   QObject::tr("The launcher cannot be started: %1").arg(path));
        return;
    }
    trayHandleQuit();
}

// --- icon clicks and flashing ------------------------------------------------------------

void CYnSystemTray::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
    if (d->flashTimer->isActive())
        openOrIgnoreAll(false);
    else
        trayHandleShow();
}

void CYnSystemTray::onItemCount(int count, const QString& image)
{
    QPixmap pixmap;
    const bool signedIn = isClientOnline();
    if (!image.isEmpty() && pixmap.load(image) && !signedIn) pixmap = grayPixmap(pixmap);
    if (pixmap.isNull())
        d->noticeIcon = signedIn ? d->onlineIcon : d->offlineIcon;
    else
        d->noticeIcon = QIcon(pixmap);

    if (count > 0) {
        if (!d->flashTimer->isActive()) {
            d->flashTimer->start(kFlashMs);
            d->flashOn = true;
        }
    } else {
        if (d->flashTimer->isActive()) {
            d->flashTimer->stop();
            d->flashOn = false;
        }
        d->trayIcon->setIcon(d->noticeIcon);
    }
}

void CYnSystemTray::onFlashTick()
{
    d->flashOn = !d->flashOn;
    d->trayIcon->setIcon(d->flashOn ? d->noticeIcon : QIcon());
}

// --- the box ---------------------------------------------------------------------------------

void CYnSystemTray::hoverCheck()
{
    // No message to show and no box to hide: the display is not asked where
    // the icon and the pointer are (a round trip each).
    if (d->msgBox->view()->rowCount() <= 0 && !d->msgBox->isVisible()) {
        followHover(false);
        return;
    }
    const std::shared_ptr<IYnTrayDesktop> desktop = ynTrayDesktop();
    const QRect icon = desktop->iconGeometry(d->trayIcon);
    if (icon.isValid() && icon.contains(desktop->cursorPos())) {
        CYnMsgBoxView* view = d->msgBox->view();
        if (view->rowCount() <= 0) return;
        d->hoverWatched = false;
        d->hoverTimer->stop();
        const QRect place = ynMsgBoxPlacement(icon, desktop->availableGeometry(icon), d->msgBox->size(),
                                              CYnMsgBoxForm::kShadowMargin);
        d->msgBox->setGeometry(place);
        d->msgBox->showWindow();
        return;
    }
    if (!d->msgBox->isHovered()) d->msgBox->hide();
    followHover(false);
}

bool CYnSystemTray::isHoverWatched() const
{
    return d->hoverWatched;
}

void CYnSystemTray::watchHover()
{
    d->hoverWatched = true;
    followHover(true);
}

void CYnSystemTray::followHover(bool checkSoon)
{
    const bool waits = d->msgBox->view()->rowCount() > 0 || d->msgBox->isVisible();
    if (!d->hoverWatched || !waits) {
        d->hoverTimer->stop();
        return;
    }
    // The docked icon of now (the tray host may have docked it anew).
    QWidget* icon = ynTrayDesktop()->iconWidget(d->trayIcon);
    if (icon != d->iconWidget) {
        if (d->iconWidget) {
            d->iconWidget->removeEventFilter(this);
            disconnect(d->iconWidget, nullptr, this, nullptr);
        }
        d->iconWidget = icon;
        if (icon) {
            icon->installEventFilter(this);
            // Gone with its tray host: the timer looks again until the next.
            connect(icon, &QObject::destroyed, this, [this] { followHover(true); });
        }
    }
    if (checkSoon || !icon) {
        if (!d->hoverTimer->isActive()) d->hoverTimer->start();
    } else {
        d->hoverTimer->stop();
    }
}

bool CYnSystemTray::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == d->iconWidget && event->type() == QEvent::Enter && d->hoverWatched) hoverCheck();
    return QObject::eventFilter(watched, event);
}

void CYnSystemTray::onItemOpen(int kind, const SharedIYnDialogPtr& dialog)
{
    if (kind != 0)
        setMessageState(kind, 0);
    else
        openMessage(dialog);
}

void CYnSystemTray::onItemIgnor(int kind, const SharedIYnDialogPtr& dialog)
{
    d->msgBox->hide();
    if (kind != 0)
        d->msgBox->view()->removeKind(kind, 0);
    else
        d->msgBox->view()->removeDialog(dialog);
}

void CYnSystemTray::openOrIgnoreAll(bool ignore)
{
    d->msgBox->hide();
    CYnMsgBoxView* view = d->msgBox->view();
    if (ignore) {
        view->clearAll();
        return;
    }
    if (!view->isKindEmpty(0)) ynOpenChatForm();
    if (!view->isKindEmpty(1)) openNotices(1);
    if (!view->isKindEmpty(2)) openNotices(2);
    view->clearAll();
    reopenDialogs();
}

void CYnSystemTray::openNotices(int kind)
{
    std::vector<SharedYnImUserMsgPtr> items;
    d->msgBox->view()->collectItems(kind, items);
    for (const SharedYnImUserMsgPtr& item : items) {
        for (const std::shared_ptr<_YnImIoMessageFriend>& notice : item->requests) {
            if (!notice) continue;
            if (notice->contentType == 7) {
                ynOpenFriendBox();
            } else if (notice->contentType == 8) {
                const QString name = userDisplayName(notice->user.get());
                if (notice->action == 2)
                    ynOpenInviteFriendFail(name);
                else if (notice->action == 4)
                    ynOpenInviteFriendSuccess(notice->user ? notice->user->id : 0, -1, name);
            }
        }
    }
}
