/*
 * Shows a chat conversation in a QWebView by turning messages into markup and passing it to script
 * functions of a chat template. Markup built here goes through send(), which holds calls back
 * until the template's script is there and then spreads them over event loop turns within a time
 * budget. New messages are appended at the bottom, while stored history is read in pages and
 * prepended as one script. Maps from message keys, picture ids and own message ids to page
 * elements let later events redraw, replace or remove an entry. Scroll state decides whether the
 * view follows new content or offers a button.
 */
#include "YnChatWindowCenterWidget.h"

#include <YnLog.h>

#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMutexLocker>
#include <QPointer>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>

#include "YnBalloonTip.h"
#include "YnChatEnv.h"
#include "YnChatHtml.h"
#include "YnControls.h"
#include "YnDbMessage.h"
#include "YnDbPeers.h"
#include "YnEmojiTable.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnUiUtils.h"

namespace {

const char* const kLogFile = "ui\\chat\\YnChatWindowCenterWidget";
const char* const kEmptyAvatar = "qrc:/resources/images/main/list_avatar_empty.png";
const char* const kLoadingPicture = "qrc:/resources/template/img/loading.gif";

// Null when there is no handle or it is of another type, since dynamic_cast passes null through;
// readOlder() checks for that.
IYnChatHandle* chatHandle()
{
    return dynamic_cast<IYnChatHandle*>(CYnObjectUi::getHandle(eIdChat));
}

QString fileUrl(const QString& path)
{
    QString p = QDir::fromNativeSeparators(path);
    return QUrl::fromLocalFile(p).toString();
}

}  // namespace

const char* const CYNChatWindowCenterWidget::kTemplateUrl = "qrc:/resources/template/ChatTemplate.html";

CYNChatWindowCenterWidget::CYNChatWindowCenterWidget(QWidget* parent, const SharedIYnDialogPtr& dialog)
    : CYNStyleWidgetHelper(parent), m_dialog(dialog)
{
    m_tipIcon = new QLabel(this);
    m_tipIcon->setPixmap(QPixmap(QStringLiteral(":/resources/images/tools/tip_icon_offline.png")));
    m_tipText = new QLabel(this);
    m_tipText->setObjectName(QStringLiteral("tipinforLbl"));
    m_tipBar = new QWidget(this);
    m_tipBar->setObjectName(QStringLiteral("tipbarwidget"));
    m_tipBar->setFixedHeight(28);

    m_webView = new QWebView(this);
    m_webView->setFocusPolicy(Qt::StrongFocus);
    m_webView->setContextMenuPolicy(Qt::CustomContextMenu);
    // Clicked links are reported through linkClicked instead of being followed, so a link in a
    // message opens through chatenv::openWebUrl() and the frame stays on the template.
    m_webView->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    QWebSettings* settings = m_webView->settings();
    settings->setAttribute(QWebSettings::JavascriptEnabled, true);
    // The history shows our own markup only: no plug-ins, no windows opened
    // by script, no local page reaching out.
    settings->setAttribute(QWebSettings::PluginsEnabled, false);
    settings->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    m_webView->setAcceptDrops(false);
    // eventFilter() learns from the view's paint and wheel events whether the user has scrolled
    // away from the bottom, and catches the save shortcut.
    m_webView->installEventFilter(this);

    setObjectName(QStringLiteral("CYNChatWindowCenterWidget"));
    m_tipBar->hide();
    // Read once here and reused by avatarUrl() for the user's own messages, so a later change of
    // the own picture does not reach this widget by itself.
    const QString own = chatenv::myAvatarPath();
    m_ownAvatarUrl = own.isEmpty() ? QString::fromLatin1(kEmptyAvatar) : fileUrl(own);

    auto* tipLayout = new QHBoxLayout(m_tipBar);
    tipLayout->setContentsMargins(0, 0, 0, 0);
    tipLayout->setSpacing(0);
    tipLayout->addSpacing(14);
    tipLayout->addWidget(m_tipIcon);
    tipLayout->addSpacing(10);
    tipLayout->addWidget(m_tipText, 1, Qt::AlignVCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tipBar);
    layout->addWidget(m_webView);

    QWebFrame* main = m_webView->page()->mainFrame();
    // WebKit clears the script window object on each new load, so the bridge object has to be
    // added again from this signal rather than once here.
    connect(main, &QWebFrame::javaScriptWindowObjectCleared, this,
            &CYNChatWindowCenterWidget::onJavaScriptWindowObjectCleared);
    connect(main, &QWebFrame::contentsSizeChanged, this, &CYNChatWindowCenterWidget::onContentsSizeChanged);
    connect(m_webView, &QWebView::loadFinished, this, &CYNChatWindowCenterWidget::onLoadFinished);
    connect(m_webView->page(), &QWebPage::linkClicked, this,
            [](const QUrl& url) { chatenv::openWebUrl(url); });
    connect(m_webView, &QWidget::customContextMenuRequested, this, &CYNChatWindowCenterWidget::onContextMenu);
    connect(this, &CYNChatWindowCenterWidget::signalSaveHtml, this, &CYNChatWindowCenterWidget::onSaveHtml);

    setTipText(tr("the other side is not online, may not be able to reply immediately"));

    m_buttonLastMsg = new QPushButton(this);
    m_buttonLastMsg->setFixedHeight(24);
    m_buttonLastMsg->setObjectName(QStringLiteral("buttonLastMsg"));
    m_buttonLastMsg->setFocusPolicy(Qt::NoFocus);
    m_buttonLastMsg->setContextMenuPolicy(Qt::NoContextMenu);
    m_buttonLastMsg->setCursor(Qt::PointingHandCursor);
    m_buttonLastMsg->hide();
    layout->addWidget(m_buttonLastMsg, 0, Qt::AlignBottom);
    connect(m_buttonLastMsg, &QPushButton::clicked, this, &CYNChatWindowCenterWidget::scrollToBottom);

    // The load starts last, after the signals are connected and the widgets the handlers touch
    // exist.
    m_webView->setUrl(QUrl(QString::fromLatin1(kTemplateUrl)));
}

CYNChatWindowCenterWidget::~CYNChatWindowCenterWidget()
{
    // The web view goes after this object's members and may still report
    // its load or its size on the way out: nothing of it reaches us then.
    QWebPage* page = m_webView->page();
    disconnect(page->mainFrame(), nullptr, this, nullptr);
    disconnect(page, nullptr, this, nullptr);
    disconnect(m_webView, nullptr, this, nullptr);
    m_webView->removeEventFilter(this);
}

QWebFrame* CYNChatWindowCenterWidget::frame() const
{
    return m_webView->page()->mainFrame();
}

// Runs the script at once, past the queue. Callers that need the result of earlier calls must
// empty the queue first, as showPicture() does; calls that must keep their order belong in send().
QVariant CYNChatWindowCenterWidget::runScript(const QString& call)
{
    return frame()->evaluateJavaScript(call);
}

bool CYNChatWindowCenterWidget::isTroop() const
{
    return m_dialog && m_dialog->isTroop();
}

// 0 stands for an absent sender, so callers can build an avatar without checking the pointer.
int CYNChatWindowCenterWidget::senderId(const SharedYnUserContactPtr& sender) const
{
    return sender ? sender->id : 0;
}

// While the user's own id is 0 nobody counts as self; otherwise a contact whose id is also 0 would
// be drawn as the user.
bool CYNChatWindowCenterWidget::isSelf(const SharedYnUserContactPtr& sender) const
{
    const int me = chatenv::myUserId();
    return sender && me != 0 && sender->id == me;
}

// The user's own picture comes first, then the one stored for the id. Without a stored one, a
// group shows the empty avatar, because the sender may be any member, while a one-to-one chat
// falls back to the peer's picture set by setPeerAvatar().
QString CYNChatWindowCenterWidget::avatarUrl(int userId) const
{
    const int me = chatenv::myUserId();
    if (me != 0 && userId == me) return m_ownAvatarUrl;
    const QString path = chatenv::avatarPath(userId).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty()) return isTroop() ? QString::fromLatin1(kEmptyAvatar) : m_peerAvatarUrl;
    return fileUrl(path);
}

// URLs pass through unchanged and an existing file becomes a file URL. Everything else is returned
// as it came, so an empty path stays empty; showPicture() relies on this to tell that there is no
// source.
QString CYNChatWindowCenterWidget::pictureUrl(const QString& path) const
{
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) ||
        path.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive))
        return path;
    return QFile::exists(path) ? fileUrl(path) : path;
}

// Wraps avatar and bubble in one message entry. Both must arrive as finished markup, since they
// are inserted as they are; the display name is plain text and is escaped here. The name appears
// only in groups and only for other people's messages.
QString CYNChatWindowCenterWidget::buildMessageHtml(const SharedYnUserContactPtr& sender,
                                                    const QString& avatarHtml,
                                                    const QString& bubbleHtml) const
{
    const bool self = isSelf(sender);
    QString html = self ? QStringLiteral("<div class=\"chatInfo roleB chatFr\">")
                        : QStringLiteral("<div class=\"chatInfo\">");
    html += avatarHtml;
    if (isTroop() && !self) {
        const QString name = sender ? QString::fromStdWString(sender->getShowName()) : QString();
        html +=
            QStringLiteral("<div class=\"userName\">") + chatHtmlEscapeText(name) + QStringLiteral("</div>");
    }
    html += bubbleHtml;
    html += QStringLiteral("</div>");
    return html;
}

// Reserves a page element id that no other entry uses. If "1700000000" is taken, the next claims
// for it yield "1700000000_1", then "1700000000_2". An id stays reserved until it is erased from
// m_usedIds, which is done when its entry is removed from the page.
QString CYNChatWindowCenterWidget::claimId(const QString& wanted)
{
    QString id = wanted;
    if (m_usedIds.count(id)) {
        // A second may hold thousands of messages: the search goes on where
        // the last one of that second ended, not from the start.
        int& suffix = m_idSuffixes[wanted];
        do {
            id = wanted + QLatin1Char('_') + QString::number(++suffix);
        } while (m_usedIds.count(id));
    }
    m_usedIds.insert(id);
    return id;
}

// Ids for entries not addressed by their send time: time lines, notices and prepended history.
// They go through the same claimId() as the time-based ids, so the two kinds cannot collide.
QString CYNChatWindowCenterWidget::takeNextId()
{
    return claimId(QString::number(m_nextId++));
}

// An own message's element may carry a suffix when its second was already taken, so the id noted
// when it was appended is looked up. Without a note the plain number is used, which is what
// claimId() returns for a free id.
QString CYNChatWindowCenterWidget::elementIdOfOwn(int messageId) const
{
    auto it = m_ownElements.find(messageId);
    return it == m_ownElements.end() ? QString::number(messageId) : it->second;
}

void CYNChatWindowCenterWidget::runNow(const Call& call)
{
    // The height has to be taken just before the script runs. onContentsSizeChanged() subtracts it
    // from the new height to find how far the older messages pushed the content down.
    if (call.prepend) {
        m_prepended = true;
        m_sizeBeforePrepend = frame()->contentsSize();
    }
    runScript(call.script);
}

// Replaces the time source used for the turn budget. The function must return nanoseconds, like
// the steady clock used when none is set, and its values should not run backwards.
void CYNChatWindowCenterWidget::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

qint64 CYNChatWindowCenterWidget::now() const
{
    if (m_clock) return m_clock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Adds up the script time used in the current event loop turn. The first charge posts a zero timer
// that resets the sum; m_turnPosted keeps further charges of the same turn from posting more of
// them.
void CYNChatWindowCenterWidget::chargeTurn(qint64 ns)
{
    m_turnSpentNs += ns;
    if (m_turnPosted) return;
    m_turnPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_turnPosted = false;
        m_turnSpentNs = 0;
    });
}

// Gateway for calls that change the page. Once the template is loaded, a call runs at once if
// nothing is queued and the turn has time left, otherwise it joins the queue. Checking that the
// queue is empty keeps the order: a call may not overtake an earlier insert whose element it
// refers to.
void CYNChatWindowCenterWidget::send(const QString& script, bool waitsForLoad, bool prepend)
{
    QMutexLocker guard(&m_lock);
    if (!m_loaded) {
        // The calls that wait for the template run once it is there; the
        // others reach a page without its script and change nothing.
        if (waitsForLoad)
            m_calls.push_back({script, prepend});
        else
            runNow({script, prepend});
        return;
    }
    if (m_calls.empty() && m_turnSpentNs < kTurnBudgetNs) {
        const qint64 start = now();
        runNow({script, prepend});
        chargeTurn(now() - start);
        return;
    }
    m_calls.push_back({script, prepend});
    postRunCalls();
}

void CYNChatWindowCenterWidget::postRunCalls()
{
    // One pending timer is enough, because runCalls() posts the next one itself while calls
    // remain. Before the load nothing is posted; onLoadFinished() starts the queue.
    if (m_runPosted || !m_loaded) return;
    m_runPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_runPosted = false;
        runCalls(false);
    });
}

// Runs queued calls in order. With all set, the queue is emptied regardless of the budget;
// otherwise it stops when the turn's time is used up and posts a continuation. At least one call
// runs even if the budget is already spent, so the queue keeps moving.
void CYNChatWindowCenterWidget::runCalls(bool all)
{
    if (!m_loaded) return;
    {
        QMutexLocker guard(&m_lock);
        const qint64 start = now();
        // A batch goes in as a few scripts (one script for many calls costs
        // less than the calls one by one): one call first, then each script
        // as many as the turn's time left holds at the pace so far, at most
        // twice the one before, so that a slow call ends the batch early.
        std::size_t chunk = 1, ran = 0;
        while (!m_calls.empty()) {
            QString batch;
            for (std::size_t n = 0; n < chunk && !m_calls.empty(); ++n, ++ran) {
                Call call = std::move(m_calls.front());
                m_calls.pop_front();
                // A prepend cannot be joined with other calls, because runNow() must measure the
                // page right before it. What was collected so far is run first, so that the
                // measured height already includes those entries.
                if (call.prepend) {
                    if (!batch.isEmpty()) runScript(batch);
                    batch.clear();
                    runNow(call);
                    continue;
                }
                batch += call.script;
                // The calls are joined into one script, so each needs its own terminator.
                batch += QLatin1Char(';');
            }
            if (!batch.isEmpty()) runScript(batch);
            if (all) {
                // The first call ran alone; the rest then goes in as a single script, split only
                // at prepends.
                chunk = m_calls.size();
                continue;
            }
            const qint64 spent = now() - start;
            const qint64 left = kTurnBudgetNs - m_turnSpentNs - spent;
            if (left <= 0) break;
            // Suppose 1 call took 1 ms and 5 ms are left: the pace allows 5 calls, but doubling
            // caps the next script at 2. If those bring the total to 3 ms for 3 calls with 3 ms
            // left, the next script takes min(4, 3) = 3. The lower bound of 1 avoids dividing by
            // zero when the clock shows no time passed.
            const qint64 perCall = std::max<qint64>(1, spent / qint64(ran));
            chunk = std::max<std::size_t>(1, std::min<std::size_t>(2 * chunk, std::size_t(left / perCall)));
        }
        chargeTurn(now() - start);
    }
    // Done after the lock's scope has ended; the remaining calls wait for a later turn so the
    // interface can handle events in between.
    if (!m_calls.empty()) postRunCalls();
}

void CYNChatWindowCenterWidget::insertMsg(const QString& id, const QString& html, bool timeLine)
{
    send(chatScriptCall(timeLine ? QStringLiteral("InsertTimeMsg") : QStringLiteral("InsertMsg"), {id, html}),
         true);
    if (m_scrolledUp && frame()->scrollPosition().y() >= frame()->contentsSize().height())
        m_buttonLastMsg->show();
}

// Puts an entry above everything on the page, so callers working back in time hand over the newest
// entry first. While prependHistory() has m_historyScript set, calls are only collected there and
// go to the page together; otherwise the call is sent on its own.
void CYNChatWindowCenterWidget::preInsertMsg(const QString& id, const QString& html, bool timeLine)
{
    const QString call = chatScriptCall(
        timeLine ? QStringLiteral("PreInsertTimeMsg") : QStringLiteral("PreInsertMsg"), {id, html});
    if (m_historyScript) {
        *m_historyScript += call;
        *m_historyScript += QLatin1Char(';');
        return;
    }
    send(call, false);
}

// Exchanges the markup of an existing entry. Besides failed messages it serves redrawPicture(), so
// the html must be the complete entry from buildMessageHtml(), not just the changed part.
void CYNChatWindowCenterWidget::setErrorMsg(const QString& id, const QString& html)
{
    send(chatScriptCall(QStringLiteral("setErrorMsg"), {id, html}), true);
}

void CYNChatWindowCenterWidget::replaceImagePath(const QString& pictureId, const QString& url)
{
    send(chatScriptCall(QStringLiteral("ReplaceImagePath"), {pictureId, chatHtmlSafeUrl(url)}), false);
}

void CYNChatWindowCenterWidget::clearMsg()
{
    send(QStringLiteral("ClearMsg()"), false);
}

// Runs directly instead of through the queue. The remembered flag matters as much as the script:
// prependHistory() reads it to decide whether the oldest message needs a closing time line, so it
// must be set before that call.
void CYNChatWindowCenterWidget::setHistoryLinkVisible(bool visible)
{
    QMutexLocker guard(&m_lock);
    m_historyLinkShown = visible;
    runScript(visible ? QStringLiteral("ShowChatMode()") : QStringLiteral("HideChatMode()"));
}

// Adds a time line before a message when it is the first or more than 60 seconds after the one
// before. With the last message at 1000, one at 1060 gets no line and one at 1061 does. The gap is
// measured from the previous message, not from the last line shown, so a steady exchange stays
// without lines.
void CYNChatWindowCenterWidget::appendTimeLine(unsigned time)
{
    bool due = m_nextId == 1 || m_lastAppendTime == 0;
    // The subtraction is unsigned: a message older than the previous one wraps to a huge gap and
    // so gets a time line too.
    if (!due) due = static_cast<unsigned>(time - m_lastAppendTime) > 60u;
    if (due) insertMsg(takeNextId(), chatTimeText(time), true);
    m_lastAppendTime = time;
}

void CYNChatWindowCenterWidget::prependTimeLine(unsigned time)
{
    // Mirror of appendTimeLine() going backwards: with the last prepended message at 5000, an
    // older one at 4900 is 100 seconds away, so a line showing 5000 goes in. A last time of 0
    // means there is no message below to label yet.
    const bool due =
        m_nextId != 1 && m_lastPrependTime != 0 && static_cast<unsigned>(m_lastPrependTime - time) > 60u;
    if (due) {
        // The line goes on top before the older message does, so it ends up
        // between that message and the newer ones below it: it shows the time
        // of those below (showing the older message's time put, say, a date of
        // years ago over today's messages).
        const QString text = QDateTime::fromSecsSinceEpoch(qint64(m_lastPrependTime))
                                 .toString(QStringLiteral("yyyy/MM/dd hh:mm"));
        preInsertMsg(takeNextId(), chatHtmlTime(text), true);
    }
    m_lastPrependTime = time;
}

// Live messages take their second as element id. For own messages the id is also noted under that
// second, because markMessageFailed() and markMessageSent() later name the message by the same
// number.
QString CYNChatWindowCenterWidget::ownOrMessageElement(const SharedYnUserContactPtr& sender, unsigned time)
{
    const QString id = claimId(QString::number(time));
    if (isSelf(sender)) m_ownElements[static_cast<int>(time)] = id;
    return id;
}

void CYNChatWindowCenterWidget::appendMessage(const SharedYnUserContactPtr& sender, const QString& bubble,
                                              const QString& elementId, const QString& buttonText)
{
    const int uid = senderId(sender);
    const QString avatar = chatHtmlAvatar(uid, avatarUrl(uid));
    insertMsg(elementId, buildMessageHtml(sender, avatar, bubble), false);
    updateNewMessageButton(sender, buttonText);
}

void CYNChatWindowCenterWidget::appendTextMessage(const SharedYnUserContactPtr& sender, const QString& text,
                                                  unsigned time)
{
    // The time line has to go in before the message, since both are appended at the bottom.
    appendTimeLine(time);
    const QString bubble = chatHtmlTextEmotions(text, CYnEmojiTable::instance(), isSelf(sender), isTroop());
    appendMessage(sender, bubble, ownOrMessageElement(sender, time), text);
}

// The image gets its own id, "emoji_" plus the element id, so its address can be changed without
// redrawing the entry. For other senders that id is noted under the message's second, which is how
// showPicture() finds the placeholder to fill.
void CYNChatWindowCenterWidget::appendPictureMessage(const SharedYnUserContactPtr& sender,
                                                     const QString& source, unsigned time)
{
    appendTimeLine(time);
    const QString elementId = ownOrMessageElement(sender, time);
    const QString pictureId = QStringLiteral("emoji_") + elementId;
    if (!isSelf(sender)) m_incomingPictures[time] = pictureId;
    const QString bubble = chatHtmlText(pictureId, source, isSelf(sender), isTroop());
    appendMessage(sender, bubble, elementId, QStringLiteral("[图片]"));
}

void CYNChatWindowCenterWidget::insertLoadingPicture(const SharedYnUserContactPtr& sender, unsigned time)
{
    appendPictureMessage(sender, QString::fromLatin1(kLoadingPicture), time);
}

// Fills the placeholder left by insertLoadingPicture(), or appends the picture as a new message if
// the page has no such image. The placeholder is looked up by second, because its element id may
// carry a suffix that the time alone does not reveal.
void CYNChatWindowCenterWidget::showPicture(const SharedYnUserContactPtr& sender, unsigned time,
                                            const QString& path)
{
    auto it = m_incomingPictures.find(time);
    const QString pictureId =
        it != m_incomingPictures.end() ? it->second : QStringLiteral("emoji_%1").arg(time);
    const QString source = pictureUrl(path);
    // The answer counts what the page holds after every call before it.
    runCalls(true);
    const bool exists = runScript(chatScriptCall(QStringLiteral("IsExist"), {pictureId})).toBool();
    if (exists) {
        // A copy without a local file (one's own picture fetched again from
        // the service) keeps what the entry shows instead of blanking it.
        if (!source.isEmpty()) replaceImagePath(pictureId, source);
    } else
        appendPictureMessage(sender, source, time);
}

// An unknown user gets a bare contact with just the id set, so the message can still be drawn and
// told apart from the user's own.
SharedYnUserContactPtr CYNChatWindowCenterWidget::senderOf(int userId)
{
    SharedYnUserContactPtr sender = chatenv::contact(userId);
    if (!sender) {
        sender = std::make_shared<_YnUserContact>();
        sender->id = userId;
    }
    return sender;
}

// Tells whether the message still has to be drawn, and has a side effect: a picture already shown
// is refreshed from this copy, which may bring a file the first one lacked. Entries without a
// picture id have nothing to refresh. The message must not be null.
bool CYNChatWindowCenterWidget::firstShowing(const std::shared_ptr<_YnImIoMessageContent>& message)
{
    auto it = m_shown.find(ynImMessageKey(*message));
    if (it == m_shown.end()) return true;
    if (!it->second.pictureId.isEmpty()) refreshShown(message);
    return false;
}

// A local file wins even if loadFailed is set, so a picture that arrived after a failed attempt is
// shown. Without a file, the failure text with its reload link or the loading image appears.
QString CYNChatWindowCenterWidget::receivedPictureBubble(const QString& pictureId,
                                                         const _YnImIoMessageImage& picture, bool self) const
{
    if (!picture.localPath.empty())
        return chatHtmlText(pictureId, pictureUrl(QString::fromStdWString(picture.localPath)), self,
                            isTroop());
    if (picture.loadFailed)
        return chatHtmlPictureFailed(pictureId, tr("图片加载失败"), tr("重新加载"), self, isTroop());
    return chatHtmlText(pictureId, QString::fromLatin1(kLoadingPicture), self, isTroop());
}

// Rebuilds the whole entry from the picture's current state. The element and picture ids stay the
// same, so later refreshes and reloads still find it.
void CYNChatWindowCenterWidget::redrawPicture(const Shown& shown)
{
    if (!shown.picture) return;
    const int uid = senderId(shown.sender);
    const QString avatar = chatHtmlAvatar(uid, avatarUrl(uid));
    const QString bubble = receivedPictureBubble(shown.pictureId, *shown.picture, isSelf(shown.sender));
    setErrorMsg(shown.elementId, buildMessageHtml(shown.sender, avatar, bubble));
}

// Starts fetching a picture that has no local file. The entry should be registered in m_shown
// beforehand, because an immediate failure is drawn through refreshShown(), which ignores messages
// it does not know.
void CYNChatWindowCenterWidget::askForPicture(const std::shared_ptr<_YnImIoMessageImage>& picture,
                                              bool byUser)
{
    if (!picture || !picture->localPath.empty()) return;
    if (picture->url.empty() || !chatenv::loadPicture(picture, m_dialog, byUser)) {
        // Nothing can fetch it: it shows as a picture that could not be had,
        // never as one loading for ever.
        picture->loadFailed = true;
        refreshShown(picture);
    }
}

// Draws a live message once: a repeat of the same key ends in firstShowing(). Only text (content
// type 1) and pictures (5) are handled; other kinds are neither drawn nor recorded in m_shown.
void CYNChatWindowCenterWidget::showReceived(const std::shared_ptr<_YnImIoMessageContent>& message)
{
    if (!message || !firstShowing(message)) return;
    const YnImMessageKey key = ynImMessageKey(*message);
    const SharedYnUserContactPtr sender = senderOf(message->fromId);
    const unsigned time = static_cast<unsigned>(message->date);
    if (auto text = std::dynamic_pointer_cast<_YnImIoMessageText>(message);
        text && message->contentType == 1) {
        appendTextMessage(sender, QString::fromStdWString(text->text), time);
        // An empty Shown records that the message is on the page; the missing picture id marks it
        // as needing no refresh.
        m_shown[key] = Shown{};
        return;
    }
    auto picture = std::dynamic_pointer_cast<_YnImIoMessageImage>(message);
    if (!picture || message->contentType != 5) return;
    // Its file is being fetched since it came (or could not be had): the
    // page shows what is, and the message's state reaches it as a refresh.
    appendTimeLine(time);
    Shown shown;
    shown.elementId = ownOrMessageElement(sender, time);
    shown.pictureId = QStringLiteral("emoji_") + shown.elementId;
    shown.sender = sender;
    shown.picture = picture;
    m_shown[key] = shown;
    // Leads from the image id the page reports back to the message, for reloadPicture().
    m_pictureKeys[shown.pictureId] = key;
    appendMessage(sender, receivedPictureBubble(shown.pictureId, *picture, isSelf(sender)), shown.elementId,
                  QStringLiteral("[图片]"));
}

// Redraws a shown picture after its state changed. Messages that are not pictures, were never
// shown or have no picture id are ignored, so it can be called for any message item.
void CYNChatWindowCenterWidget::refreshShown(const SharedYnImIoMessageItemPtr& message)
{
    auto picture = std::dynamic_pointer_cast<_YnImIoMessageImage>(message);
    if (!picture || picture->contentType != 5) return;
    auto it = m_shown.find(ynImMessageKey(*picture));
    if (it == m_shown.end() || it->second.pictureId.isEmpty()) return;
    // Another copy of the message (read from the table, fetched again)
    // never takes away a file the page shows.
    const std::shared_ptr<_YnImIoMessageImage>& shown = it->second.picture;
    if (shown && shown != picture && !shown->localPath.empty() && picture->localPath.empty()) return;
    // The newer copy is kept, so a later reload works on the object whose state is being updated.
    it->second.picture = picture;
    redrawPicture(it->second);
}

void CYNChatWindowCenterWidget::reloadPicture(const QString& pictureId)
{
    auto key = m_pictureKeys.find(pictureId);
    if (key == m_pictureKeys.end()) return;
    auto it = m_shown.find(key->second);
    if (it == m_shown.end() || !it->second.picture) return;
    std::shared_ptr<_YnImIoMessageImage> picture = it->second.picture;
    if (!picture->localPath.empty()) return;
    // The failure mark is cleared and the entry redrawn first, so the loading image is visible
    // during the new attempt. If the request fails at once, askForPicture() sets the mark again
    // and the failure text returns.
    picture->loadFailed = false;
    redrawPicture(it->second);
    askForPicture(picture, true);
}

// Redraws an own message with a resend mark next to its bubble. The entry is rebuilt from the
// dialog's stored message, so nothing happens if the dialog no longer has it.
void CYNChatWindowCenterWidget::markMessageFailed(const SharedYnUserContactPtr& sender, int messageId)
{
    if (!m_dialog) return;
    std::shared_ptr<_YnImIoMessageContent> message = m_dialog->getMessages()->find(messageId);
    if (!message) return;
    const bool self = isSelf(sender);
    const int uid = senderId(sender);
    const QString avatar = chatHtmlAvatar(uid, avatarUrl(uid));
    const QString mark = chatHtmlSendError(messageId, tr("resend!"));
    const QString elementId = elementIdOfOwn(messageId);
    QString html;
    if (auto text = std::dynamic_pointer_cast<_YnImIoMessageText>(message);
        text && message->contentType == 1) {
        html = buildMessageHtml(sender, avatar,
                                chatHtmlTextEmotions(QString::fromStdWString(text->text),
                                                     CYnEmojiTable::instance(), self, isTroop()) +
                                    mark);
    } else if (auto picture = std::dynamic_pointer_cast<_YnImIoMessageImage>(message);
               picture && message->contentType == 5) {
        // The redrawn picture keeps its file address.
        const QString source = pictureUrl(QString::fromStdWString(picture->localPath));
        html = buildMessageHtml(
            sender, avatar,
            chatHtmlText(QStringLiteral("emoji_") + elementId, source, self, isTroop()) + mark);
    }
    setErrorMsg(elementId, html);
}

// Removes the entry and appends the message again, so it moves to the bottom without its failure
// mark. The message id doubles as its time here, which gives the new entry the same base id.
void CYNChatWindowCenterWidget::markMessageSent(const SharedYnUserContactPtr& sender, int messageId)
{
    if (!m_dialog) return;
    std::shared_ptr<_YnImIoMessageContent> message = m_dialog->getMessages()->find(messageId, true);
    if (!message) return;
    const QString elementId = elementIdOfOwn(messageId);
    send(chatScriptCall(QStringLiteral("RemoveMsg"), {elementId}), false);
    // Releasing the id lets the message claim it again; left reserved, the new entry would get a
    // suffix. This must follow elementIdOfOwn(), which reads the note erased on the next line.
    m_usedIds.erase(elementId);
    m_ownElements.erase(messageId);
    if (auto text = std::dynamic_pointer_cast<_YnImIoMessageText>(message);
        text && message->contentType == 1) {
        appendTextMessage(sender, QString::fromStdWString(text->text), static_cast<unsigned>(messageId));
    } else if (auto picture = std::dynamic_pointer_cast<_YnImIoMessageImage>(message);
               picture && message->contentType == 5) {
        appendPictureMessage(sender, pictureUrl(QString::fromStdWString(picture->localPath)),
                             static_cast<unsigned>(messageId));
    }
}

// The time line is prepended before the message so that it ends up below it. The id comes from the
// counter rather than the time, so history does not occupy the ids of live messages.
void CYNChatWindowCenterWidget::prependTextMessage(const SharedYnUserContactPtr& sender, const QString& text,
                                                   unsigned time)
{
    prependTimeLine(time);
    const int uid = senderId(sender);
    const QString avatar = chatHtmlAvatar(uid, avatarUrl(uid));
    const QString bubble = chatHtmlTextEmotions(text, CYnEmojiTable::instance(), isSelf(sender), isTroop());
    preInsertMsg(takeNextId(), buildMessageHtml(sender, avatar, bubble), false);
}

void CYNChatWindowCenterWidget::prependPictureMessage(const SharedYnUserContactPtr& sender,
                                                      const QString& path, unsigned time)
{
    prependTimeLine(time);
    const QString elementId = takeNextId();
    const QString pictureId = QStringLiteral("emoji_") + elementId;
    const int uid = senderId(sender);
    const QString avatar = chatHtmlAvatar(uid, avatarUrl(uid));
    const QString bubble = chatHtmlText(pictureId, pictureUrl(path), isSelf(sender), isTroop());
    preInsertMsg(elementId, buildMessageHtml(sender, avatar, bubble), false);
}

// Expects the batch newest first, since each message is put above the one before. A null or empty
// batch is allowed and still draws the heading and closing time line when they are due. Items that
// are not message contents are skipped.
void CYNChatWindowCenterWidget::prependHistory(
    const std::shared_ptr<std::vector<SharedYnImIoMessageItemPtr>>& batch)
{
    // The page's entries go in by one script, in the order they were made;
    // the view keeps its place when it runs (when there are messages).
    QString script;
    // From here on preInsertMsg() collects into this local string, so the pointer must be reset
    // before the function returns.
    m_historyScript = &script;
    if (m_firstHistoryBatch) {
        m_firstHistoryBatch = false;
        // Being prepended first, this line ends up below the history and above the messages that
        // were already on the page.
        preInsertMsg(takeNextId(), chatHtmlTime(tr("Above is the historical news")), false);
    }
    // Pictures of the batch that have no file of their own yet.
    std::vector<std::shared_ptr<_YnImIoMessageImage>> toFetch;
    if (batch) {
        for (const SharedYnImIoMessageItemPtr& item : *batch) {
            auto content = std::dynamic_pointer_cast<_YnImIoMessageContent>(item);
            if (!content) continue;
            // A stored message the page shows already (it came while the
            // page was open, or with the unread ones) is not shown twice.
            if (content->id != 0 && !firstShowing(content)) continue;
            const SharedYnUserContactPtr sender = senderOf(content->fromId);
            if (auto text = std::dynamic_pointer_cast<_YnImIoMessageText>(content);
                text && content->contentType == 1) {
                prependTextMessage(sender, QString::fromStdWString(text->text),
                                   static_cast<unsigned>(content->date));
                if (content->id != 0) m_shown[ynImMessageKey(*content)] = Shown{};
            } else if (auto picture = std::dynamic_pointer_cast<_YnImIoMessageImage>(content);
                       picture && content->contentType == 5) {
                // Only a picture that can still be fetched is registered with its ids, so that its
                // file or failure can be drawn later. One that has its file, or has no URL, is
                // drawn as it is.
                if (picture->localPath.empty() && !picture->url.empty() && content->id != 0) {
                    // Stored before its file came: it is fetched now.
                    prependTimeLine(static_cast<unsigned>(content->date));
                    Shown shown;
                    shown.elementId = takeNextId();
                    shown.pictureId = QStringLiteral("emoji_") + shown.elementId;
                    shown.sender = sender;
                    shown.picture = picture;
                    const int uid = senderId(sender);
                    preInsertMsg(
                        shown.elementId,
                        buildMessageHtml(sender, chatHtmlAvatar(uid, avatarUrl(uid)),
                                         receivedPictureBubble(shown.pictureId, *picture, isSelf(sender))),
                        false);
                    m_shown[ynImMessageKey(*content)] = shown;
                    m_pictureKeys[shown.pictureId] = ynImMessageKey(*content);
                    toFetch.push_back(picture);
                } else {
                    prependPictureMessage(sender, QString::fromStdWString(picture->localPath),
                                          static_cast<unsigned>(content->date));
                    if (content->id != 0) m_shown[ynImMessageKey(*content)] = Shown{};
                }
            }
        }
    }
    // A hidden link means nothing older can be loaded, so the oldest message gets its own time on
    // top; no later message would add it. Resetting the time to 0 keeps another call from drawing
    // the same line again.
    if (!m_historyLinkShown && m_lastPrependTime != 0) {
        const QString text = QDateTime::fromSecsSinceEpoch(qint64(m_lastPrependTime))
                                 .toString(QStringLiteral("yyyy/MM/dd hh:mm"));
        preInsertMsg(takeNextId(), chatHtmlTime(text), false);
        m_lastPrependTime = 0;
    }
    m_historyScript = nullptr;
    // Only a batch with messages is marked as a prepend, which makes the view keep its place. A
    // heading or time line alone does not shift the position that way.
    if (!script.isEmpty()) send(script, false, batch && !batch->empty());
    // Fetching waits until the script is handed over: a request that fails at once redraws the
    // entry, and that call must come after the one that creates it.
    for (const auto& picture : toFetch) askForPicture(picture, false);
}

// True only if nothing was drawn or recorded, no history place was set and no page is being read.
// A mere check does not count, because it adds no entries.
bool CYNChatWindowCenterWidget::showsNothingYet() const
{
    return m_shown.empty() && m_usedIds.empty() && m_firstHistoryBatch && !m_historyAt &&
           m_reading != PageRead;
}

// Sets the message before which history is read, in place of the dialog's own mark. Before the
// load it is only remembered; onLoadFinished() makes the check then.
void CYNChatWindowCenterWidget::startHistoryAt(int date, int messageId, int senderId)
{
    m_historyAt = true;
    m_historyDate = date;
    m_historyMessageId = messageId;
    m_historySender = senderId;
    if (m_loaded) checkOlder();
}

// Asks for the next page. If a check is under way, the wish is kept in m_pageWanted and carried
// out by onHistoryRead(), so two reads never run side by side.
void CYNChatWindowCenterWidget::loadOlder()
{
    if (m_reading == PageRead) return;  // one page at a time
    if (m_reading == CheckRead) {
        m_pageWanted = true;
        return;
    }
    readOlder(true);
}

// To be called when older messages have been stored. If the last page came back empty while the
// service held more, the user is still waiting, so the page is read now; otherwise a check for the
// link is enough.
void CYNChatWindowCenterWidget::historyStored()
{
    if (m_reading == PageRead) {
        // The page under way may have been read before these were stored:
        // one that finds nothing is read again.
        m_olderAsked = false;
        m_checkWanted = true;
        return;
    }
    if (m_olderAsked) {
        m_olderAsked = false;
        loadOlder();
        return;
    }
    checkOlder();
}

void CYNChatWindowCenterWidget::checkOlder()
{
    // A check under way may have asked from elsewhere: another follows it.
    if (m_reading == NoRead)
        readOlder(false);
    else
        m_checkWanted = true;
}

// Starts a read before the current place: a page with messages, or with limit 0 a check that only
// tells whether more exists. Callers must make sure no other read is running, as m_reading holds a
// single state.
void CYNChatWindowCenterWidget::readOlder(bool page)
{
    IYnChatHandle* handle = chatHandle();
    if (!handle || !m_dialog) {
        // Nothing can read it: the link loads nothing.
        if (page) {
            setHistoryLinkVisible(false);
            prependHistory(std::make_shared<std::vector<SharedYnImIoMessageItemPtr>>());
        }
        return;
    }
    YnHistoryRead read;
    if (m_historyAt) {
        read.beforeDate = m_historyDate;
        read.beforeId = m_historyMessageId;
        read.beforeSender = m_historySender;
    } else {
        // Older than the first message the page got since it opened.
        read.beforeDate = static_cast<int>(*m_dialog->getHistoryTime());
        read.beforeId = *m_dialog->getHistoryId();
        read.beforeSender = *m_dialog->getHistorySender();
    }
    read.limit = page ? kHistoryPage : 0;
    m_reading = page ? PageRead : CheckRead;
    // The answer may come after the chat page was closed; the guarded pointer is null by then and
    // the callbacks do nothing.
    QPointer<CYNChatWindowCenterWidget> self(this);
    handle->readHistoryThen(
        m_dialog, read,
        [self, page](const YnHistoryPage& answer) {
            if (self) self->onHistoryRead(answer, page);
        },
        [self] {
            if (self) self->showReadStalled();
        });
}

void CYNChatWindowCenterWidget::onHistoryRead(const YnHistoryPage& page, bool isPage)
{
    // Reset first, because the follow-up reads started below test it and would otherwise only
    // queue themselves.
    m_reading = NoRead;
    if (!m_stalledId.isEmpty()) {
        // It could be read after all.
        send(chatScriptCall(QStringLiteral("RemoveMsg"), {m_stalledId}), false);
        m_usedIds.erase(m_stalledId);
        m_stalledId.clear();
    }
    if (isPage && page.messages.empty() && m_checkWanted) {
        // More was stored (or the place changed) while it was read.
        m_checkWanted = false;
        readOlder(true);
        return;
    }
    // Nothing older stored, but the service holds more: it is asked (by the
    // reader), and this page takes them once they are stored.
    if (isPage) m_olderAsked = page.messages.empty() && page.more;
    if (isPage && m_olderAsked) {
        setHistoryLinkVisible(true);
    } else if (isPage) {
        if (!page.messages.empty() && page.messages.back()) {
            // The last message of the page is the oldest, so the next page continues before it.
            // Date, id and sender together mark the place, as several messages can share a second.
            const CYnDbMessageMark last = CYnDbMessageImpl::markOf(*page.messages.back());
            m_historyAt = true;
            m_historyDate = last.date;
            m_historyMessageId = last.id;
            m_historySender = last.sender;
        }
        // Must come before prependHistory(), which looks at the link's state to decide on the
        // closing time line.
        setHistoryLinkVisible(!page.messages.empty() && page.more);
        prependHistory(std::make_shared<std::vector<SharedYnImIoMessageItemPtr>>(page.messages));
    } else if (page.more) {
        // A check only ever shows the link. A negative answer leaves it as it is.
        setHistoryLinkVisible(true);
    }
    // A waiting page goes before a waiting check and replaces it, since reading a page also tells
    // whether more exists.
    if (m_pageWanted) {
        m_pageWanted = false;
        m_checkWanted = false;
        loadOlder();
    } else if (m_checkWanted) {
        m_checkWanted = false;
        checkOlder();
    }
}

// Puts up one notice while a read takes too long. It is skipped if one is already shown or the
// read has ended meanwhile; onHistoryRead() removes it when an answer comes.
void CYNChatWindowCenterWidget::showReadStalled()
{
    if (!m_stalledId.isEmpty() || m_reading == NoRead) return;
    m_stalledId = takeNextId();
    preInsertMsg(m_stalledId, chatHtmlTime(tr("聊天记录暂时无法读取，稍后自动重试")), false);
}

// Messages drawn later pick up the address through avatarUrl(); those already on the page are
// changed by script. Before the load the address is only stored, and onLoadFinished() passes it
// on.
void CYNChatWindowCenterWidget::setPeerAvatar(const QString& path)
{
    if (path.isEmpty()) {
        m_peerAvatarUrl = QString::fromLatin1(kEmptyAvatar);
        return;
    }
    m_peerAvatarUrl = fileUrl(path);
    if (m_loaded && m_dialog)
        send(chatScriptCall(QStringLiteral("reSetUserHead"),
                            {QString::number(m_dialog->getId()), chatHtmlSafeUrl(m_peerAvatarUrl)}),
             false);
}

void CYNChatWindowCenterWidget::setPeerState(int state)
{
    // States 1 to 3 hide the offline notice; any other value, such as 0 or 4, shows it.
    m_tipBar->setVisible(!(state >= 1 && state <= 3));
}

void CYNChatWindowCenterWidget::setTipText(const QString& text)
{
    m_tipText->setText(text);
}

void CYNChatWindowCenterWidget::scrollToBottom()
{
    // The text is cleared along with hiding, because onContentsSizeChanged() would bring the
    // button back as long as it has a text.
    m_buttonLastMsg->setText(QString());
    m_buttonLastMsg->hide();
    const QSize size = frame()->contentsSize();
    // scroll() moves by an offset, so asking for the full content size reaches the end from
    // anywhere; the frame stops at its limits.
    frame()->scroll(size.width(), size.height());
}

// Prepares the button's preview of an incoming message. An own message jumps to the bottom
// instead, and at the bottom no preview is needed. The button is not shown here:
// onContentsSizeChanged() does that once the content has grown.
void CYNChatWindowCenterWidget::updateNewMessageButton(const SharedYnUserContactPtr& sender,
                                                       const QString& text)
{
    if (isSelf(sender)) {
        if (m_scrolledUp) scrollToBottom();
        return;
    }
    if (!m_scrolledUp) {
        if (!m_buttonLastMsg->text().isEmpty()) m_buttonLastMsg->setText(QString());
        return;
    }
    QString line =
        QStringLiteral("%1 : %2").arg(QTime::currentTime().toString(QStringLiteral("hh:mm")), text);
    // Line breaks and control characters would break the single-line label. A message "hello" at
    // 14:05 gives "14:05 : hello", in a group with the name in brackets before it.
    line.remove(QRegExp(QStringLiteral("[\\t\\n\\v\\f\\r]")));
    line.remove(QChar(0));
    if (isTroop()) {
        const QString name = sender ? QString::fromStdWString(sender->getShowName()) : QString();
        line = QStringLiteral("(") + name + QStringLiteral(") ") + line;
    }
    // Shown as plain text; "&" would otherwise mark a shortcut.
    line.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // Measured with mnemonics on, so the doubled "&" counts as the one character that will be
    // visible; the result is cut to 200 pixels.
    const QFontMetrics fm(m_buttonLastMsg->font());
    m_buttonLastMsg->setText(
        fm.elidedText(line, Qt::ElideRight, 200, Qt::TextSingleLine | Qt::TextShowMnemonic));
}

bool CYNChatWindowCenterWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_webView) {
        // Paint events also cover scrolling by scroll bar, keys or script. A wheel event is seen
        // before the view acts on it, so the repaint that follows settles the state. Content that
        // fits the view has value and maximum both 0 and counts as being at the bottom.
        bool check = event->type() == QEvent::Paint;
        if (event->type() == QEvent::Wheel) check = static_cast<QWheelEvent*>(event)->angleDelta().y() != 0;
        if (check) {
            if (frame()->scrollBarValue(Qt::Vertical) == frame()->scrollBarMaximum(Qt::Vertical)) {
                m_scrolledUp = false;
                m_buttonLastMsg->hide();
            } else {
                m_scrolledUp = true;
            }
        }
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Ctrl+Alt+. saves the conversation as HTML. The event is still passed on to the base
            // class.
            if (key->key() == Qt::Key_Period && (key->modifiers() & Qt::ControlModifier) &&
                (key->modifiers() & Qt::AltModifier))
                Q_EMIT signalSaveHtml();
        }
    }
    return CYNStyleWidgetHelper::eventFilter(watched, event);
}

void CYNChatWindowCenterWidget::onJavaScriptWindowObjectCleared()
{
    QUrl url = frame()->url();
    // The frame may not have taken on its new address yet when the signal comes, so the requested
    // one is checked instead.
    if (url.isEmpty()) url = frame()->requestedUrl();
    // The bridge is for our own template only, never for anything the frame
    // may have been led to.
    if (url != QUrl(QString::fromLatin1(kTemplateUrl))) {
        YNLOG_WARN(kLogFile) << "no script bridge for a page that is not the chat template";
        return;
    }
    // The object exposed is this widget's parent, not the widget itself: what the template calls
    // on myGUIObject must be provided there.
    if (QObject* page = parent()) frame()->addToJavaScriptWindowObject(QStringLiteral("myGUIObject"), page);
}

// Runs for the view's signal and again from its own timer until the template's function and chat
// box exist, up to kMaxLoadChecks retries. The success flag is not used, as the script test
// decides. Once m_loaded is set, later calls do nothing.
void CYNChatWindowCenterWidget::onLoadFinished(bool)
{
    if (m_loaded) return;
    // A view that loads out of sight (a page opened in the background) may
    // report its load before the template is parsed: what waits for it is
    // handed over once the template's script is there.
    if (!runScript(QStringLiteral("typeof InsertMsg === 'function' && !!document.getElementById('chatBox')"))
             .toBool()) {
        if (++m_loadChecks <= kMaxLoadChecks) {
            QTimer::singleShot(kLoadCheckMs, this, [this] { onLoadFinished(true); });
        } else {
            YNLOG_WARN(kLogFile) << "the chat template did not come up";
        }
        return;
    }
    {
        QMutexLocker guard(&m_lock);
        m_loaded = true;
    }
    // What waited for the template goes in, a batch a turn.
    runCalls(false);
    // Sent after the waiting calls, so it stays behind them in the queue and also reaches the
    // entries they create.
    if (m_dialog && !m_peerAvatarUrl.isEmpty())
        send(chatScriptCall(QStringLiteral("reSetUserHead"),
                            {QString::number(m_dialog->getId()), chatHtmlSafeUrl(m_peerAvatarUrl)}),
             false);
    checkOlder();
}

// Keeps the view in place as content grows: at the bottom it follows the end, scrolled up it stays
// and offers the button if a preview text is waiting.
void CYNChatWindowCenterWidget::onContentsSizeChanged(const QSize& size)
{
    if (m_scrolledUp && m_webView->height() < size.height() && !m_buttonLastMsg->text().isEmpty())
        m_buttonLastMsg->show();
    if (!m_scrolledUp) frame()->scroll(size.width(), size.height());
    if (m_prepended) {
        m_prepended = false;
        // If the height was 1000 before older messages went in and is 1400 now, scrolling down by
        // 400 leaves the same messages in sight. The flag is cleared first, so the shift is
        // applied once per prepend.
        frame()->scroll(size.width(), size.height() - m_sizeBeforePrepend.height());
    }
}

void CYNChatWindowCenterWidget::onContextMenu(const QPoint&)
{
    CYnCustomMenu menu;
    QAction* clear = menu.addAction(tr("Clear Screen"));
    connect(clear, &QAction::triggered, this, [this] {
        // Only the page is emptied. The records of shown messages and used ids stay, so a message
        // already shown is not drawn again when another copy of it arrives.
        clearMsg();
        Q_EMIT signalClearScreen();
    });
    // exec() blocks until the menu closes, so the menu can live on the stack and the action fires
    // while it exists.
    menu.exec(QCursor::pos() - QPoint(17, 19));
}

void CYNChatWindowCenterWidget::onSaveHtml()
{
    const QString filter = QStringLiteral("%1 (*.html;*.htm);;%2 (*.*)").arg(tr("Html File"), tr("All File"));
    const QString name = chatenv::saveFileName(
        this, tr("Save As"), chatenv::documentsFolder() + QStringLiteral("/chatMessage.html"), filter);
    // An empty name means the dialog was cancelled.
    if (name.isEmpty()) return;
    QFile file(name);
    bool saved = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (saved) {
        // Access is narrowed to the owner before the conversation is written, so the content never
        // sits in the file under wider permissions.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QTextStream out(&file);
        out.setCodec("UTF-8");
        // Writes the page as it stands now, including entries added by script, not the template's
        // source.
        out << frame()->toHtml();
        out.flush();
        // The stream is flushed into the file and then the file itself, so that a failure such as
        // a full disk shows up here and is reported rather than lost when the file closes.
        saved = out.status() == QTextStream::Ok && file.flush();
    }
    if (!saved) {
        YNLOG_WARN(kLogFile) << "the conversation could not be saved to the file chosen";
        CYnBalloonTip::showToast(mapToGlobal(rect().center()),
                                 tr("无法保存到 %1").arg(QFileInfo(name).fileName()));
    }
}
