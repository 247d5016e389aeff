/*
 * Shows the room's chat as a local web page, to which messages, gifts and pictures are added by
 * script calls. Fragments that arrive before the page has loaded wait in a queue, which the load
 * handler empties in order. The message number, the queue, the loaded flag and the picture keys
 * are shared state with a mutex beside them. In the other direction the page calls back through a
 * bridge object, and its links and pictures are checked before anything opens. Wheel position
 * decides whether new content is followed or announced on a button.
 */
#include "YnLiveFormChat.h"

#include <YnLog.h>

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMutexLocker>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextStream>
#include <QTime>
#include <QVBoxLayout>
#include <QWebElement>
#include <QWebFrame>
#include <QWebHitTestResult>
#include <QWebPage>
#include <QWebSettings>
#include <QWheelEvent>

#include "YnBalloonTip.h"
#include "YnChatHtml.h"
#include "YnControls.h"
#include "YnEmojiTable.h"
#include "YnHandles.h"
#include "YnLiveChatEnv.h"
#include "YnLiveFormChatNotice.h"
#include "YnWebSession.h"

namespace {

const char* const kLogFile = "ui\\live\\YnLiveFormChat";
const char* const kLoadingPicture = "qrc:/resources/template/img/loading.gif";

// Where a save dialog starts: the user's documents folder.
QString documentsPath(const QString& name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/Documents");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

// The id of the img element inside the message, not of the message itself: key abc gives emoji_abc
// here and pic_abc below. A later path or error report finds the picture by this id.
QString pictureElementId(const QString& rndId)
{
    return QStringLiteral("emoji_") + rndId;
}

// The message element of a picture: the sender's key under a prefix of its
// own, so that no key can name a numbered message or an element of the page.
QString pictureMessageId(const QString& rndId)
{
    return QStringLiteral("pic_") + rndId;
}

// The gate for picture keys from the room and from the page alike. A key becomes part of element
// ids and script calls, so one that is not a plain word is logged and its request dropped.
bool acceptKey(const QString& rndId)
{
    if (isLiveChatPictureKey(rndId)) return true;
    YNLOG_WARN(kLogFile) << "dropped a chat picture whose key is not a plain word";
    return false;
}

}  // namespace

const char* const CYnLiveFormChat::kTemplateUrl = "qrc:/resources/template/liveChatTemplate.html";

CYnLiveFormChat::CYnLiveFormChat(QWidget* parent)
{
    setParent(parent);
    setObjectName(QStringLiteral("CYnLiveFormChat"));

    // Notice bar on top, the last-message button at the bottom.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_noticeArea = new QWidget(this);
    m_noticeArea->setObjectName(QStringLiteral("liveChatNoticeArea"));
    m_noticeArea->setAttribute(Qt::WA_StyledBackground, true);
    m_noticeArea->setStyleSheet(QStringLiteral("background-color:#e6f0f7;"));
    auto* noticeLayout = new QVBoxLayout(m_noticeArea);
    noticeLayout->setContentsMargins(12, 12, 12, 12);
    noticeLayout->setSpacing(0);
    m_notice = new CYnLiveFormChatNotice(m_noticeArea);
    m_notice->setWordWrap(true);
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    m_notice->setStyleSheet(QStringLiteral("QLabel{color:#575e65;font-size:12px;}"));
    noticeLayout->addWidget(m_notice);
    layout->addWidget(m_noticeArea);
    layout->addStretch();
    m_buttonLastMsg = new QPushButton(this);
    m_buttonLastMsg->setObjectName(QStringLiteral("buttonLastMsg"));
    m_buttonLastMsg->setFixedHeight(24);
    m_buttonLastMsg->setFocusPolicy(Qt::NoFocus);
    m_buttonLastMsg->setContextMenuPolicy(Qt::NoContextMenu);
    m_buttonLastMsg->setCursor(Qt::PointingHandCursor);
    m_buttonLastMsg->hide();
    layout->addWidget(m_buttonLastMsg);

    CYnEmojiTable::instance().load();
    setContextMenuPolicy(Qt::CustomContextMenu);
    setAcceptDrops(false);
    setProperty("url", QStringLiteral("about:blank"));
    // A clicked link is reported through linkClicked instead of being followed, so the template
    // stays loaded and openUrl decides what happens to the address.
    page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    QWebSettings* s = settings();
    s->setAttribute(QWebSettings::JavascriptEnabled, true);
    // Our own markup only: no plug-ins, no windows opened by script, the
    // local page does not reach out.
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);

    // The view filters its own events, so that eventFilter sees a key press before the web view
    // acts on it.
    installEventFilter(this);
    connect(m_buttonLastMsg, &QPushButton::clicked, this, [this] {
        m_buttonLastMsg->hide();
        const QSize size = frame()->contentsSize();
        frame()->scroll(size.width(), size.height());
    });
    connect(m_notice, &QLabel::linkActivated, this, [this](const QString& link) { openUrl(link); });
    connect(this, &QWidget::customContextMenuRequested, this, &CYnLiveFormChat::onContextMenu);
    connect(page(), &QWebPage::linkClicked, this, [this](const QUrl& url) { openUrl(url.toString()); });
    connect(frame(), &QWebFrame::contentsSizeChanged, this, &CYnLiveFormChat::onContentsSizeChanged);
    connect(this, &QWebView::loadFinished, this, &CYnLiveFormChat::onLoadFinished);
    connect(frame(), &QWebFrame::javaScriptWindowObjectCleared, this,
            &CYnLiveFormChat::onWindowObjectCleared);
    connect(this, &CYnLiveFormChat::signalSaveHtml, this, &CYnLiveFormChat::saveHtml);

    // Loading starts after the connections above, so that neither the script bridge nor the flush
    // of waiting messages can miss its signal.
    setUrl(QUrl(QString::fromLatin1(kTemplateUrl)));
}

CYnLiveFormChat::~CYnLiveFormChat()
{
    // The page may still report its load or size while it goes.
    disconnect(frame(), nullptr, this, nullptr);
    disconnect(page(), nullptr, this, nullptr);
    removeEventFilter(this);
}

QWebFrame* CYnLiveFormChat::frame() const
{
    return page()->mainFrame();
}

void CYnLiveFormChat::runScript(const QString& script)
{
    frame()->evaluateJavaScript(script);
}

void CYnLiveFormChat::onWindowObjectCleared()
{
    // The bridge is for our own template only, never for a page the frame
    // may have been led to.
    QUrl url = frame()->url();
    // The frame may have no address of its own yet at this moment; the requested one then tells
    // which page is coming.
    if (url.isEmpty()) url = frame()->requestedUrl();
    if (url != QUrl(QString::fromLatin1(kTemplateUrl))) {
        YNLOG_WARN(kLogFile) << "no script bridge for a page that is not the live chat template";
        return;
    }
    // Has to be repeated each time the window object is cleared, since clearing it drops the
    // objects added before.
    frame()->addToJavaScriptWindowObject(QStringLiteral("myGUIObject"), this);
}

// --- insertion ------------------------------------------------------------------

QString CYnLiveFormChat::userPart(int userId, int role, const QString& name, int medalId,
                                  const QString& medalName, const QString& time) const
{
    return chatHtmlChatUser(userId, unsigned(role), medalName, medalId, name, time);
}

void CYnLiveFormChat::addChatMessage(int userId, int role, const QString& name, int medalId, int,
                                     const QString& medalName, const QString& time, const QString& text)
{
    // The two-argument form of arg fills both places in one pass, so a %1 typed by a user stays as
    // text. Two chained calls would replace it.
    const QString body = QStringLiteral("<div class=\"chat_text_other %1\">%2</div>")
                             .arg(QString(), chatHtmlEmotions(text, CYnEmojiTable::instance(), false));
    appendHtml(userPart(userId, role, name, medalId, medalName, time) + body);
    // appendHtml has just raised m_nextId, so its present value is this message's id. Nothing that
    // takes a new id may come between the two calls.
    notifyInserted(QString::number(m_nextId), chatHtmlRoleLabel(unsigned(role)), name, time, text);
}

void CYnLiveFormChat::addLoadingImage(int userId, int role, const QString& name, int medalId, int,
                                      const QString& medalName, const QString& time, const QString& rndId)
{
    if (!acceptKey(rndId)) return;
    {
        QMutexLocker guard(&m_lock);
        // A repeated key would put two elements with the same id into the page, and a later path
        // or error could no longer tell them apart.
        if (m_pictureKeys.contains(rndId)) {
            YNLOG_WARN(kLogFile) << "dropped a chat picture whose key is already in the page";
            return;
        }
        m_pictureKeys.insert(rndId);
        m_pictureKeyOrder.push_back(rndId);
        // The set answers the lookup and the queue remembers the order, so both must change
        // together. Beyond kPictureKeys the oldest key is forgotten and would be accepted again.
        if (m_pictureKeyOrder.size() > size_t(kPictureKeys)) {
            m_pictureKeys.remove(m_pictureKeyOrder.front());
            m_pictureKeyOrder.pop_front();
        }
    }
    const QString cls =
        (role == 3 || role == 11) ? QStringLiteral("chat_text") : QStringLiteral("chat_text_other");
    const QString html =
        userPart(userId, role, name, medalId, medalName, time) +
        QStringLiteral("<div class=\"%1\">%2</div>")
            .arg(cls, chatHtmlImage(pictureElementId(rndId), QString::fromLatin1(kLoadingPicture)));
    QString msgId;
    {
        QMutexLocker guard(&m_lock);
        // In a loaded page the message is named after the key; before that it takes a number and
        // waits like any other fragment. The img id comes from the key in both cases.
        if (m_loaded) {
            msgId = pictureMessageId(rndId);
        } else {
            msgId = QString::number(++m_nextId);
            m_pending.push_back({msgId, html});
        }
    }
    // Equal ids mean the page was loaded, as a plain number never starts with pic_. A numbered
    // fragment is already queued and must not be inserted here too.
    if (msgId == pictureMessageId(rndId)) insertMsg(msgId, html);
    notifyInserted(msgId, chatHtmlRoleLabel(unsigned(role)), name, time, QStringLiteral("[图片]"));
}

// Exactly these six amounts start the page's animation; 11 or 67 flowers, say, add a chat line and
// nothing more.
bool CYnLiveFormChat::isEffectCount(int count)
{
    switch (count) {
        case 10:
        case 28:
        case 66:
        case 188:
        case 520:
        case 1314:
            return true;
        default:
            return false;
    }
}

void CYnLiveFormChat::addFlower(int, int role, const QString& name, int medalId, const QString& medalName,
                                int count)
{
    // The gift arrives without a time, so its line carries the local time at which it is added.
    const QString now = QTime::currentTime().toString(QStringLiteral("hh:mm"));
    appendHtml(chatHtmlFlower(name, QString(), unsigned(role), medalName, medalId, now, count));
    if (isEffectCount(count)) {
        QMutexLocker guard(&m_lock);
        runScript(chatScriptCall(QStringLiteral("StartFlower"), {name, QString::number(count)}));
    }
}

void CYnLiveFormChat::addGoldMic(int, int role, const QString& name, int medalId, const QString& medalName,
                                 int count)
{
    const QString now = QTime::currentTime().toString(QStringLiteral("hh:mm"));
    appendHtml(chatHtmlGoldMic(name, QString(), unsigned(role), medalName, medalId, now, count));
    if (isEffectCount(count)) {
        QMutexLocker guard(&m_lock);
        runScript(chatScriptCall(QStringLiteral("StartGoldMic"), {name, QString::number(count)}));
    }
}

void CYnLiveFormChat::addFirework(int, int role, const QString& name, int medalId, const QString& medalName,
                                  bool big)
{
    const QString now = QTime::currentTime().toString(QStringLiteral("hh:mm"));
    appendHtml(chatHtmlFirework(name, QString(), unsigned(role), medalName, medalId, now, big));
}

void CYnLiveFormChat::addRedPacket(int, int role, const QString& name, int medalId, const QString& medalName,
                                   const QString& receiver, double amount)
{
    const QString now = QTime::currentTime().toString(QStringLiteral("hh:mm"));
    appendHtml(chatHtmlRedPacket(name, receiver, unsigned(role), medalName, medalId, now, amount));
    QMutexLocker guard(&m_lock);
    // The amount goes to the page as text with two decimals: 1.5 becomes 1.50.
    runScript(chatScriptCall(QStringLiteral("StartRedPaper"), {QString::asprintf("%.2f", amount)}));
}

void CYnLiveFormChat::addEntrance(const QString& name, bool special)
{
    appendHtml(chatHtmlEntrance(name, special));
}

void CYnLiveFormChat::addHandUpModeTip()
{
    appendHtml(chatHtmlHandUpModeTip());
}

void CYnLiveFormChat::addSpeechAppliedTip()
{
    appendHtml(chatHtmlSpeechAppliedTip());
}

void CYnLiveFormChat::addTreasureResult(int score)
{
    appendHtml(chatHtmlTreasureResult(score));
}

void CYnLiveFormChat::onFansMedalWorn(int, int, const QString&) {}

void CYnLiveFormChat::appendHtml(const QString& html)
{
    // The id is taken now, also for a fragment that waits for the page, so
    // that the insertion notice names the element the fragment becomes.
    QString id;
    bool now = false;
    {
        // Testing the flag and queueing happen under one lock. Otherwise onLoadFinished could take
        // the queue in between, and the fragment would be left in a queue that is not flushed
        // again.
        QMutexLocker guard(&m_lock);
        id = QString::number(++m_nextId);
        now = m_loaded;
        if (!now) m_pending.push_back({id, html});
    }
    if (now) insertMsg(id, html);
}

void CYnLiveFormChat::insertMsg(const QString& id, const QString& html)
{
    // The cut comes before the new message is counted, so that message is not among those removed.
    // It leaves about kTrimKeep messages, which keeps the costly trim from running again at the
    // next insertion.
    if (m_count >= kMessageLimit) clearMessages(kTrimKeep);
    ++m_count;
    // Line feeds are written as character references; the fragment travels
    // as one JSON string literal.
    QString fragment = html;
    fragment.replace(QLatin1Char('\n'), QLatin1String("&#10;"));
    runScript(chatScriptCall(QStringLiteral("InsertMsg"), {id, fragment}));
}

void CYnLiveFormChat::clearMessages(int keep)
{
    // Message ids keep counting: a kept message and a new one never share
    // an id, and the mention bar learns which messages went.
    m_pending.clear();
    if (keep <= 0) {
        m_count = 0;
        // Emptying the key memory lets the same pictures be shown again after a full clear. A trim
        // leaves the keys alone, so a picture it removed still counts as known.
        m_pictureKeys.clear();
        m_pictureKeyOrder.clear();
        runScript(QStringLiteral("ClearMsg()"));
        Q_EMIT signalMessagesRemoved({}, true);
        return;
    }
    const QVariant removed =
        frame()->evaluateJavaScript(chatScriptCall(QStringLiteral("clearMessage"), {QString::number(keep)}));
    // The count is read back from the page instead of being set to keep, so it follows what the
    // script really left there.
    m_count = frame()->evaluateJavaScript(QStringLiteral("messageCount()")).toInt();
    // The script answers with the removed ids in one string: 12,13,pic_abc gives three. Skipping
    // empty parts turns an empty answer into an empty list, and then no signal is sent.
    const QStringList ids = removed.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!ids.isEmpty()) Q_EMIT signalMessagesRemoved(ids, false);
}

void CYnLiveFormChat::notifyInserted(const QString& msgId, const QString& roleLabel, const QString& name,
                                     const QString& time, const QString& text)
{
    // Sent before the scroll test, because listeners need each message while the button text
    // matters only to a reader who has scrolled up. The button itself appears in
    // onContentsSizeChanged.
    Q_EMIT signalInsertMsg(msgId, text);
    if (!m_scrolledUp) return;
    const QString label = roleLabel.isEmpty() ? name : QStringLiteral("[%1]%2").arg(roleLabel, name);
    QString summary = QStringLiteral("%1 %2 : %3").arg(label, time, text);
    // Control characters would break the one-line button text; ordinary spaces are kept. The
    // expression is static so that it is compiled once.
    static const QRegularExpression blanks(QStringLiteral("[\\t\\n\\v\\f\\r\\x{0000}]"));
    summary.remove(blanks);
    const QFontMetrics fm(m_buttonLastMsg->font());
    // The text is cut to 200 pixels in the button's own font, with dots at the end.
    m_buttonLastMsg->setText(fm.elidedText(summary, Qt::ElideRight, 200));
}

// --- pictures ---------------------------------------------------------------------

void CYnLiveFormChat::setImageError(const QString& rndId)
{
    if (!acceptKey(rndId)) return;
    QMutexLocker guard(&m_lock);
    if (!m_loaded) return;
    runScript(chatScriptCall(QStringLiteral("setErrorImage"),
                             {pictureElementId(rndId), chatHtmlImageError(rndId, tr("重新下载"))}));
}

void CYnLiveFormChat::setImagePath(const QString& rndId, const QString& localPath)
{
    if (!acceptKey(rndId)) return;
    QMutexLocker guard(&m_lock);
    if (!m_loaded) return;
    const QString path = QDir::fromNativeSeparators(localPath);
    // An existing file becomes an encoded file address, in which a space turns into %20. Text that
    // names no existing file is passed on unchanged, and both go through chatHtmlSafeUrl.
    const QString src =
        QFileInfo::exists(path) ? QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) : path;
    runScript(
        chatScriptCall(QStringLiteral("ReplaceImagePath"), {pictureElementId(rndId), chatHtmlSafeUrl(src)}));
}

// --- history ----------------------------------------------------------------------

void CYnLiveFormChat::clearChat()
{
    QMutexLocker guard(&m_lock);
    clearMessages(0);
}

void CYnLiveFormChat::clearAll()
{
    clearChat();
    m_notice->setNotice(QString());
}

void CYnLiveFormChat::scrollByMsgId(const QString& msgId)
{
    runScript(chatScriptCall(QStringLiteral("scrollByMsgId"), {msgId}));
}

void CYnLiveFormChat::setNoticeVisible(bool visible)
{
    m_noticeArea->setVisible(visible);
}

void CYnLiveFormChat::setNoticeText(const QString& text)
{
    m_notice->setNotice(text);
}

QString CYnLiveFormChat::noticeText() const
{
    return m_notice->rawText();
}

// --- page events ------------------------------------------------------------------

void CYnLiveFormChat::onLoadFinished(bool)
{
    std::vector<Pending> pending;
    {
        QMutexLocker guard(&m_lock);
        // The queue is flushed once; a later load signal ends here. The load result is ignored, so
        // waiting messages are inserted after a failed load too.
        if (m_loaded) return;
        m_loaded = true;
        pending.swap(m_pending);
    }
    // Runs after the lock is released, on the swapped-out copy and in the order of arrival.
    for (const Pending& p : pending) insertMsg(p.id, p.html);
}

void CYnLiveFormChat::onContentsSizeChanged(const QSize& size)
{
    // A reader at the bottom is carried along with each growth. One who has scrolled up keeps the
    // position and gets the button, provided the content is taller than the view.
    if (m_scrolledUp && height() < size.height()) {
        m_buttonLastMsg->show();
    } else if (!m_scrolledUp) {
        frame()->scroll(size.width(), size.height());
    }
}

void CYnLiveFormChat::wheelEvent(QWheelEvent* ev)
{
    if (ev->angleDelta().y() != 0) {
        // The position is read before the base class scrolls, so it is the one the wheel started
        // from. At 480 of 500, a turn down to the end still counts as scrolled up; the next turn,
        // from 500, resumes following.
        if (frame()->scrollBarValue(Qt::Vertical) >= frame()->scrollBarMaximum(Qt::Vertical)) {
            m_scrolledUp = false;
            m_buttonLastMsg->hide();
        } else {
            m_scrolledUp = true;
        }
        // Scrolling up from the very bottom leaves it.
        if (ev->angleDelta().y() > 0 && frame()->scrollBarMaximum(Qt::Vertical) > 0) m_scrolledUp = true;
    }
    CYnWebView::wheelEvent(ev);
}

bool CYnLiveFormChat::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Alt+Period saves the chat as a page. The event ends here and does not reach the web
        // view.
        if (key->key() == Qt::Key_Period && (key->modifiers() & Qt::ControlModifier) &&
            (key->modifiers() & Qt::AltModifier)) {
            Q_EMIT signalSaveHtml();
            return true;
        }
        // QtWebKit can take Backspace as a step back in the history, which would lead away from
        // the template.
        if (key->key() == Qt::Key_Backspace) return true;
    }
    return CYnWebView::eventFilter(watched, event);
}

// --- bridge -----------------------------------------------------------------------

void CYnLiveFormChat::previewImg(QString strImgPath)
{
    const QString viewer = liveChatEnv().viewerPath();
    // Checked before the address is looked at: without an absolute path to an existing viewer file
    // a preview ends silently.
    if (viewer.isEmpty() || !QDir::isAbsolutePath(viewer) || !QFileInfo(viewer).isFile()) return;
    // The page hands the element's source: percent-encoded UTF-8.
    const QUrl url = QUrl::fromEncoded(strImgPath.toUtf8(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    QString target;
    if (url.isLocalFile()) {
        // Only our own picture copies.
        if (!chatHtmlSafeUrl(url.toString()).isEmpty() && QFileInfo(url.toLocalFile()).isFile())
            target = url.toLocalFile();
    } else if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
               isWebServiceUrl(url)) {
        target = url.toString(QUrl::FullyEncoded);
    }
    // Other schemes, such as qrc, match neither branch and leave the target empty, as do a missing
    // file and an outside web address.
    if (target.isEmpty()) {
        YNLOG_WARN(kLogFile) << "refused to preview a picture that is neither ours nor the service's";
        return;
    }
    liveChatEnv().startDetached(viewer, {target});
}

void CYnLiveFormChat::previewUserCard(QString strUserId)
{
    bool ok = false;
    // The page hands the id over as text; 12x, 0 and -3 are all ignored.
    const int id = strUserId.toInt(&ok);
    if (ok && id > 0) Q_EMIT signalShowDataForm(id);
}

void CYnLiveFormChat::ReloadImage(QString rndId)
{
    if (!acceptKey(rndId)) return;
    if (IYnLiveHandle* handle = liveChatEnv().liveHandle()) handle->reloadImage(rndId.toStdWString());
}

void CYnLiveFormChat::openUrl(QString url)
{
    const QUrl target = liveChatOpenableUrl(url);
    if (target.isValid() && !target.isEmpty()) liveChatEnv().openBrowser(target);
}

// --- context menu and saving --------------------------------------------------------

QMenu* CYnLiveFormChat::buildContextMenu(const QPoint& pos)
{
    // The actions run after this method has returned, so the point is kept: copyImage and
    // saveImage look up the picture under it again when chosen.
    m_menuPos = pos;
    const QWebHitTestResult hit = frame()->hitTestContent(pos);
    auto* menu = new CYnCustomMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    bool userMenu = false;
    // The hit lands on the name span or on a child of it.
    QWebElement probe = hit.element().isNull() ? hit.enclosingBlockElement() : hit.element();
    // Looks at the hit element and at most two ancestors. The first one with the class ends the
    // search, even when its user id is 0 and it adds no actions.
    for (int depth = 0; !probe.isNull() && depth < 3; ++depth, probe = probe.parent()) {
        if (!probe.hasClass(QStringLiteral("userName"))) continue;
        const int uid = probe.attribute(QStringLiteral("userid")).toInt();
        if (uid != 0) {
            const QString name = probe.toPlainText();
            menu->addAction(tr("查看资料"), this, [this, uid] { Q_EMIT signalShowDataForm(uid); });
            menu->addAction(tr("@ta"), this, [this, uid, name] { Q_EMIT signalInsertAtMsg(uid, name); });
            userMenu = true;
        }
        break;
    }
    if (!hit.imageUrl().isEmpty()) {
        menu->addAction(tr("Copy Image"), this, &CYnLiveFormChat::copyImage);
        menu->addAction(tr("Save Image"), this, &CYnLiveFormChat::saveImage);
        menu->addSeparator();
    }
    if (!selectedText().isEmpty()) {
        const QString selection = selectedText();
        menu->addAction(tr("Copy"), this, [selection] { QApplication::clipboard()->setText(selection); });
    }
    // Clearing the whole chat is left out of the menu for a user's name, where the choices concern
    // that user.
    if (!userMenu) menu->addAction(tr("Clear"), this, &CYnLiveFormChat::clearChat);
    return menu;
}

void CYnLiveFormChat::onContextMenu(const QPoint& pos)
{
    QMenu* menu = buildContextMenu(pos);
    // popup returns at once, unlike exec, so the menu must outlive this call; its delete-on-close
    // attribute disposes of it.
    menu->popup(QCursor::pos() - QPoint(17, 19));
}

QString CYnLiveFormChat::imageUrlAt(const QPoint& pos) const
{
    return frame()->hitTestContent(pos).imageUrl().toString();
}

void CYnLiveFormChat::copyImage()
{
    const QString url = imageUrlAt(m_menuPos);
    if (url.isEmpty()) return;
    // Takes what follows the last slash. Without a slash lastIndexOf gives -1, and mid(0) keeps
    // the whole text.
    const QString file = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    if (file.isEmpty()) return;
    // An emoji is copied as its text symbol, which can be pasted into a message; other pictures
    // are copied as their address.
    if (const _YnEmoji* e = CYnEmojiTable::instance().findByFile(file))
        QApplication::clipboard()->setText(e->textSymbol);
    else
        QApplication::clipboard()->setText(url);
}

void CYnLiveFormChat::saveImage()
{
    const QString url = imageUrlAt(m_menuPos);
    const QString file = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    if (url.isEmpty() || file.isEmpty()) return;
    const QString filter =
        QStringLiteral("%1 (*.jpg;*.jpeg);;%2 (*.*)").arg(tr("Image File"), tr("All File"));
    const QString target = liveChatEnv().saveFileName(this, tr("Save As"), documentsPath(file), filter);
    if (target.isEmpty()) return;
    const QUrl u(url);
    // QImage reads paths, not addresses: a file address is turned into its local path, and
    // qrc:/img/a.png into the resource path :/img/a.png.
    QImage image(u.isLocalFile()
                     ? u.toLocalFile()
                     : (u.scheme() == QLatin1String("qrc") ? QStringLiteral(":") + u.path() : url));
    if (image.isNull()) return;
    // No format is named, so Qt takes it from the suffix of the chosen name; a suffix it cannot
    // write ends in the notice.
    if (!image.save(target, nullptr, 100)) {
        cannotSave(target);
        return;
    }
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void CYnLiveFormChat::saveHtml()
{
    const QString filter = QStringLiteral("%1 (*.html;*.htm);;%2 (*.*)").arg(tr("Html File"), tr("All File"));
    const QString target = liveChatEnv().saveFileName(this, tr("Save As"),
                                                      documentsPath(QStringLiteral("chatMessage.html")), filter);
    if (target.isEmpty()) return;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        cannotSave(target);
        return;
    }
    // Set before the first text is written, so the chat is limited to its owner from the start.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QTextStream stream(&out);
    stream.setCodec("UTF-8");
    stream << frame()->toHtml();
    stream.flush();
    // Both tests are needed: the status shows a failed write by the stream, the flush one that
    // comes up when the file's own buffer goes out.
    if (stream.status() != QTextStream::Ok || !out.flush()) cannotSave(target);
}

// The user sees the bare file name, and the log leaves out even that.
void CYnLiveFormChat::cannotSave(const QString& target)
{
    YNLOG_WARN(kLogFile) << "the chat could not be saved to the file chosen";
    CYnBalloonTip::showToast(mapToGlobal(rect().center()),
                             tr("无法保存到 %1").arg(QFileInfo(target).fileName()));
}
