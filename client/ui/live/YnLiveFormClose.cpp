// The live window's close and leave sequence, its moves and state changes,
// the barrage placement and the vote pages it opens.
#include <YnLog.h>

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QMoveEvent>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include "YnAskBox.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnLiveChatEnv.h"
#include "YnLiveForm.h"
#include "YnLiveFormContrl.h"
#include "YnLiveFormLeave.h"
#include "YnLiveFormPlayer.h"
#include "YnWebSession.h"

namespace {

const char* const kLogFile = "ui\\YnLiveForm";

void leaveRoom(CYnLiveForm& form)
{
    if (IYnLiveHandle* handle = form.liveHandle())
        handle->closeLiveCourse();
    else
        YNLOG_WARN(kLogFile) << "no live handle: the room is not left";
}

}  // namespace

void CYnLiveForm::finishClose()
{
    m_ui->setClosing(true);
    close();
    m_ui->resetUi();
    // The manager already forgot the course on the first call; this one
    // only makes sure of it.
    leaveRoom(*this);
}

void CYnLiveForm::closeEvent(QCloseEvent* ev)
{
    if (m_ui->isClosing()) {
        ev->accept();
        CYNDragWidget::closeEvent(ev);
        leaveRoom(*this);
        return;
    }
    if (ynAskToLeaveRoom(this, liveHandle(), askFunction()) == 0) {
        ev->ignore();
        showWindow();
        return;
    }
    m_ui->resetUi();
    ev->accept();
    CYNDragWidget::closeEvent(ev);
    leaveRoom(*this);
}

int ynAskToLeaveRoom(QWidget* window, IYnLiveHandle* handle, const std::function<int(QWidget*)>& hook)
{
    if (!handle || !handle->getLiveMgrFlagSecond()) return 1;
    if (hook) return hook(window);
    if (!handle->getLiveMgrFlagFirst()) return CYnAskBox::ask(window, QString());
    // The user holds the live herself: leaving ends it for the whole room,
    // which is what she is asked. The box is the window's child and lives
    // for its question only: a window that goes during the question takes
    // the box with it, and the answer is no.
    QPointer<CYnAskBox> box = new CYnAskBox(window);
    box->setButtonText(QObject::tr("结束直播"), QObject::tr("取消"));
    const int answer = box->exec(QObject::tr("您正在直播，离开直播间将结束直播。确定结束直播吗？"));
    delete box.data();
    return answer;
}

void CYnLiveForm::setVisible(bool visible)
{
    CYNDragWidget::setVisible(visible);
}

void CYnLiveForm::moveEvent(QMoveEvent* ev)
{
    if (IYnLiveFormRewards* gifts = m_ui->seams.rewards) {
        gifts->moveRewardForm();
        gifts->moveGoldMicForm();
        gifts->moveFlowerAndFireworkForms();
    }
    CYNDragWidget::moveEvent(ev);
}

void CYnLiveForm::changeEvent(QEvent* ev)
{
    if (ev->type() == QEvent::WindowStateChange) {
        if (IYnLiveFormTitle* title = m_ui->seams.title) title->onWindowState(windowState(), true);
        return;
    }
    CYNDragWidget::changeEvent(ev);
}

bool CYnLiveForm::eventFilter(QObject* watched, QEvent* ev)
{
    if (watched == m_ui->player && (ev->type() == QEvent::Resize || ev->type() == QEvent::Move))
        placeBarrage();
    return CYNDragWidget::eventFilter(watched, ev);
}

void CYnLiveForm::placeBarrage()
{
    QWidget* player = m_ui->player;
    QWidget* barrage = m_ui->barrage;
    const QRect p = player->geometry();
    barrage->move(p.left() + (p.width() - barrage->width()) / 2, p.top());
    barrage->raise();
}

void CYnLiveForm::connectParts()
{
    // The barrage follows the player slot when it moves or is resized.
    m_ui->player->installEventFilter(this);
    placeBarrage();

    YnLiveFormSeams& s = m_ui->seams;
    if (s.title) {
        QAction* vote = s.title->actionVote();
        if (vote && vote != m_connectedVoteAction) {
            connect(vote, &QAction::triggered, this, &CYnLiveForm::openVoteList);
            m_connectedVoteAction = vote;
        }
    }
    if (s.controlBar) {
        QObject* list = s.controlBar->voteListPopup();
        if (list && list != m_connectedVoteList) {
            connect(list, SIGNAL(signalItemClicked(int)), this, SLOT(openVoteItem(int)));
            connect(list, SIGNAL(signalItemRefresh(int)), this, SLOT(refreshVoteItem(int)));
            m_connectedVoteList = list;
        }
        QObject* button = s.controlBar->voteButton();
        if (button && button != m_connectedVoteButton) {
            connect(button, SIGNAL(signalVoteTimeOut()), this, SLOT(onVoteTimeOut()));
            m_connectedVoteButton = button;
        }
    }
}

void CYnLiveForm::onVoteTimeOut()
{
    QObject* button = sender();
    if (button) refreshVoteItem(button->property("QtPropertyId").toInt());
}

// ---------------------------------------------------------------------------
// Vote pages

QWidget* CYnLiveForm::newVoteForm()
{
    if (!makers().voteForm) {
        YNLOG_NOTICE(kLogFile) << "no vote page in this program";
        return nullptr;
    }
    QWidget* form = makers().voteForm(this);
    if (!dynamic_cast<IYnVoteForm*>(form)) {
        YNLOG_WARN(kLogFile) << "the vote page maker gave no vote page";
        delete form;
        return nullptr;
    }
    connectVoteForm(form);
    m_ui->openedForms.append(form);
    return form;
}

void CYnLiveForm::connectVoteForm(QWidget* form)
{
    connect(form, SIGNAL(signalOpenNewWebForm(QString)), this, SLOT(openNewVoteForm(QString)));
    connect(form, SIGNAL(signalRefreshNewList()), this, SLOT(reloadVoteList()));
}

// A page shown for the first time opens over the middle of the live window
// (a new top-level window would otherwise land in the screen's corner);
// one already open keeps where the user put it.
static void showVoteForm(QWidget* form)
{
    auto* base = qobject_cast<CYnWidgetBase*>(form);
    if (base && !form->isVisible() && !form->property("ynVotePlaced").toBool()) {
        form->setProperty("ynVotePlaced", true);
        base->showCenter();
    } else if (base) {
        base->showWindow();
    } else {
        form->show();
    }
}

namespace {

const char* const kVoteKey = "ynVoteKey";

// What a vote window shows, whichever way its address was written: the
// page and the vote id ("/vote/vote.html?id=7"); empty for a page without
// an id.
QString voteKey(const QString& url)
{
    const QUrl u(url);
    const QString id = QUrlQuery(u).queryItemValue(QStringLiteral("id"));
    return id.isEmpty() ? QString() : u.path() + QStringLiteral("?id=") + id;
}

// The vote window (not the list) that shows the vote of this address.
QWidget* voteFormShowing(const CYnLiveFormUi& ui, const QString& url)
{
    const QString key = voteKey(url);
    if (key.isEmpty()) return nullptr;
    for (const QPointer<QWidget>& form : ui.openedForms)
        if (form && form != ui.voteListForm && form->property(kVoteKey).toString() == key) return form;
    return nullptr;
}

}  // namespace

void CYnLiveForm::openNewVoteForm(const QString& url)
{
    // A page may name any address as its next window. Only the service's own
    // pages open here, with the session; any other goes to the user's
    // browser, which holds no session of ours.
    if (!isWebServiceUrl(QUrl(url))) {
        const QUrl target = liveChatOpenableUrl(url);
        if (!target.isEmpty()) liveChatEnv().openBrowser(target);
        return;
    }
    // One vote, one window: a vote already open in one is brought forward
    // there (the teacher's page opens the vote it started, and the room's
    // announcement of it opens it again).
    QWidget* form = voteFormShowing(*m_ui, url);
    if (form) {
        // Loaded anew, not reloaded: a reload before its first load came
        // in would reload nothing.
        dynamic_cast<IYnVoteForm*>(form)->loadUrl(url, true);
    } else {
        form = newVoteForm();
        if (!form) return;
        form->setProperty(kVoteKey, voteKey(url));
        const int id = QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("id")).toInt();
        if (id > 0) form->setProperty("QtPropertyId", id);
        dynamic_cast<IYnVoteForm*>(form)->loadUrl(url, true);
    }
    showVoteForm(form);
}

void CYnLiveForm::reloadVoteList()
{
    if (auto* list = dynamic_cast<IYnVoteForm*>(m_ui->voteListForm.data())) list->reloadList();
}

void CYnLiveForm::openVoteList()
{
    if (!m_ui->voteListForm) {
        auto* main = dynamic_cast<IYnMainHandle*>(getHandle(eIdMain));
        IYnLiveHandle* live = liveHandle();
        QWidget* form = newVoteForm();
        if (!form) return;
        m_ui->voteListForm = form;
        const QString url = QString::fromStdWString(main ? main->getVoteUrl(3) : std::wstring()) +
                            QStringLiteral("?res_id=%1").arg(live ? live->getLiveId() : 0);
        dynamic_cast<IYnVoteForm*>(form)->loadUrl(url, true);
    } else {
        dynamic_cast<IYnVoteForm*>(m_ui->voteListForm.data())->reload();
    }
    showVoteForm(m_ui->voteListForm);
}

void CYnLiveForm::openVoteItem(int nId)
{
    if (nId == 0 || nId == -1) return;
    auto* main = dynamic_cast<IYnMainHandle*>(getHandle(eIdMain));
    const QString url = QStringLiteral("%1?id=%2")
                            .arg(QString::fromStdWString(main ? main->getVoteUrl(4) : std::wstring()))
                            .arg(nId);
    if (QWidget* open = voteFormShowing(*m_ui, url)) {
        // Already in a window of its own: that one comes forward.
        open->setProperty("QtPropertyId", nId);
        dynamic_cast<IYnVoteForm*>(open)->loadUrl(url, true);
        showVoteForm(open);
        return;
    }
    if (!m_ui->votePageForm) {
        QWidget* form = newVoteForm();
        if (!form) return;
        m_ui->votePageForm = form;
    }
    QWidget* page = m_ui->votePageForm;
    page->setProperty(kVoteKey, voteKey(url));
    dynamic_cast<IYnVoteForm*>(page)->loadUrl(url, true);
    page->setProperty("QtPropertyId", nId);
    showVoteForm(page);
}

void CYnLiveForm::refreshVoteItem(int nId)
{
    for (const QPointer<QWidget>& page : m_ui->openedForms)
        if (page && page->property("QtPropertyId").toInt() == nId)
            dynamic_cast<IYnVoteForm*>(page.data())->reload();
}
