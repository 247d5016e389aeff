/*
 * Runs one conversation page: it lays out the title bar, history, input and right panel, and
 * routes their signals to its own methods or to the owning window. Outgoing text ends in sendText
 * and outgoing pictures in sendPictureFile; both draw the message in the history first and then
 * hand it to the owner under the same number. Incoming batches pass through insertMessages, which
 * may cut a long backlog, to insertMessage, which picks the history call by id and content type.
 * The slots at the end take strings from the history's HTML page, so ids and addresses are parsed
 * before use. The owner and the dialog may be null and are tested before a call through them.
 */
#include "YnChatWindowMergeWidget.h"

#include <YnLog.h>

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QTextEdit>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "YnAvatarPaint.h"
#include "YnChatEnv.h"
#include "YnChatHtml.h"
#include "YnChatWindowBottomWidget.h"
#include "YnChatWindowCenterWidget.h"
#include "YnChatWindowPrivate.h"
#include "YnChatWindowRightWidget.h"
#include "YnChatWindowTopWidget.h"
#include "YnDbPeers.h"
#include "YnEmojiTable.h"
#include "YnEmotionForm.h"
#include "YnFormRegistry.h"
#include "YnFriendTest.h"
#include "YnHandles.h"
#include "YnScreenshotThread.h"

namespace {

const char* const kLogFile = "ui\\chat\\YnChatWindowMergeWidget";

// The cast gives null when the handle is absent or of another type, so callers test the result
// before using it.
IYnChatHandle* chatHandle()
{
    return dynamic_cast<IYnChatHandle*>(CYnObjectUi::getHandle(eIdChat));
}

IYnImHandle* imHandle()
{
    return dynamic_cast<IYnImHandle*>(CYnObjectUi::getHandle(eIdIm));
}

// The largest picture we copy or paste into a conversation.
constexpr int kMaxPictureSide = 16384;

// Judges a file by its content, not its name. QImageReader can usually report the size from the
// header, so a huge picture is refused without decoding its pixels: 16384 x 100 passes, 16385 x
// 100 does not. A format that reports no size is judged by canRead alone.
bool loadsAsPicture(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!reader.canRead() ||
        (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)))
        return false;
    return true;
}

}  // namespace

// Callers treat 0 as "no id", so "0", "-5", "12a" and an empty string all lead to the same early
// return.
int ynChatBridgeId(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    if (!digits.match(text).hasMatch()) return 0;
    // Ten digits fit a 64-bit value but not always an int, so the limit is tested before the cast:
    // "2147483647" is kept, "2147483648" becomes 0.
    const qlonglong value = text.toLongLong();
    return value <= 2147483647LL ? static_cast<int>(value) : 0;
}

// Builds the page and its connections, but does not fill in the title, signature or friend state;
// the owner calls setDialog right after construction for that. The child widgets have this page as
// parent, so Qt deletes them with it.
CYNChatWindowMergeWidget::CYNChatWindowMergeWidget(const SharedIYnDialogPtr& dialog,
                                                   CYNChatWindowPrivate* owner, QWidget* parent)
    : QWidget(parent), m_owner(owner), m_dialog(dialog)
{
    m_titleBar = new CYNChatWindowTopWidget(dialog, this);
    m_history = new CYNChatWindowCenterWidget(this, dialog);
    m_rightPanel = new CYNChatWindowRightWidget(this);
    m_input = new CYNChatWindowBottomWidget(this);
    // Pasting in the input goes through pasteClipboard first, so that a picture on the clipboard
    // is sent as a message instead of landing in the text edit.
    m_input->setPasteHandler([this] { pasteClipboard(); });
    // The table is one shared instance, so a page loads it just when nobody has done so yet.
    if (!CYnEmojiTable::instance().isLoaded()) CYnEmojiTable::instance().load();

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretch of 1 gives the history the spare height; the input, with 0, keeps the height it
    // asks for.
    column->addWidget(m_history, 1);
    column->addWidget(m_input, 0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addLayout(column);
    row->addWidget(m_rightPanel);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(m_titleBar);
    page->addLayout(row);

    connect(m_input, &CYNChatWindowBottomWidget::signalSendMessage, this,
            &CYNChatWindowMergeWidget::sendText);
    connect(m_input, &CYNChatWindowBottomWidget::signalSendPicture, this,
            &CYNChatWindowMergeWidget::sendPictureCopy);
    connect(m_input, &CYNChatWindowBottomWidget::signalEmojiClicked, this,
            &CYNChatWindowMergeWidget::showEmojiPicker);
    connect(m_input, &CYNChatWindowBottomWidget::signalSendPictureClicked, this,
            &CYNChatWindowMergeWidget::choosePicture);
    connect(m_history, &CYNChatWindowCenterWidget::signalClearScreen, this, [] {});
    connect(m_input, &CYNChatWindowBottomWidget::signalScreenShotClicked, this,
            &CYNChatWindowMergeWidget::takeScreenshot);
    connect(m_titleBar, &CYNChatWindowTopWidget::signalCloseClicked, this, [this] {
        if (m_owner) m_owner->onCloseClicked();
    });
    // The title bar switches its state at once; the owner's maximizeWindow then passes the same
    // state to the pages in its map, so the other conversations agree when they are shown.
    connect(m_titleBar, &CYNChatWindowTopWidget::signalMaxsizeClicked, this, [this] {
        m_titleBar->setMaximized(true);
        if (m_owner) m_owner->maximizeWindow();
    });
    connect(m_titleBar, &CYNChatWindowTopWidget::signalMinisizeClicked, this, [this] {
        if (m_owner) m_owner->minimizeWindow();
    });
    connect(m_titleBar, &CYNChatWindowTopWidget::signalRestoreClicked, this, [this] {
        m_titleBar->setMaximized(false);
        if (m_owner) m_owner->restoreWindow();
    });
    connect(m_titleBar, &CYNChatWindowTopWidget::signalTitleClicked, this, [this] {
        if (!m_dialog) return;
        int invite = 0;
        // The cast fails for a troop, which leaves the inviting user at 0.
        if (auto contact = std::dynamic_pointer_cast<_YnUserContact>(m_dialog))
            invite = contact->inviteUserId;
        showDataCard(true, m_dialog->isTroop(), m_dialog->getId(), invite);
    });
    connect(m_titleBar, &CYNChatWindowTopWidget::signalAddFriendClicked, this, [this] {
        chatenv::showInviteFriend(0, std::dynamic_pointer_cast<_YnUserContact>(m_dialog), QString());
    });
    connect(m_rightPanel, &CYNChatWindowRightWidget::signalMenu, this,
            &CYNChatWindowMergeWidget::onMemberMenu);
    connect(m_rightPanel, &CYNChatWindowRightWidget::signalOpen, this,
            &CYNChatWindowMergeWidget::onMemberOpen);

    // Matches the minimum width that the owner gives to the stack holding the pages.
    setMinimumWidth(560);
}

CYNChatWindowMergeWidget::~CYNChatWindowMergeWidget()
{
    // The picker is created without a parent, so Qt would not delete it along with the page.
    if (m_emoji) m_emoji->deleteLater();
}

// False also when there is no dialog, so code that has seen true may use m_dialog without another
// null test.
bool CYNChatWindowMergeWidget::isTroop() const
{
    return m_dialog && m_dialog->isTroop();
}

void CYNChatWindowMergeWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        m_titleBar->onWindowStateChanged(static_cast<int>(windowState()));
        return;
    }
    QWidget::changeEvent(event);
}

// Fills the title bar from the dialog, and is called again when its data has changed. A null
// dialog leaves the page as it was. The new object must be of the same kind and id as the old one,
// because the owner's page map finds this page by those two.
void CYNChatWindowMergeWidget::setDialog(const SharedIYnDialogPtr& dialog)
{
    if (!dialog) return;
    m_dialog = dialog;
    m_titleBar->setTitle(QString::fromStdWString(dialog->getName()), dialog->getId(), dialog->getIdent());
    // A troop has its creation time where a contact has a signature, and is not shown as a friend.
    // createTime is read as seconds since the epoch and shown in local time.
    if (auto troop = std::dynamic_pointer_cast<_IMTroop>(dialog)) {
        const QString created = QDateTime::fromSecsSinceEpoch(qint64(troop->createTime))
                                    .toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        m_titleBar->setAutograph(QStringLiteral("创建时间：%1").arg(created));
        m_titleBar->setFriend(false);
    } else {
        m_titleBar->setAutograph(QString::fromStdWString(dialog->getSignature()));
        m_titleBar->setFriend(ynIsFriend(std::dynamic_pointer_cast<_YnUserContact>(dialog)));
    }
}

void CYNChatWindowMergeWidget::insertMessages(const std::vector<SharedYnImIoMessageItemPtr>& messages)
{
    // 200 messages or fewer, or a history that already shows something, take the plain path; the
    // cut below applies to an empty page with at least 201 messages.
    if (messages.size() <= kShownAtOpen || !m_history->showsNothingYet()) {
        for (const SharedYnImIoMessageItemPtr& m : messages) insertMessage(m);
        return;
    }
    // A page that opens on a backlog (thousands of unread texts) shows the
    // newest of them; the rest are stored like every message and are the
    // top of its history, a "查看更多" away.
    // Date, id, sender: the order of the history.
    typedef std::tuple<int, int, int> Key;
    // Reads through the pointer, so callers must rule out null first. An item that is no message
    // content gets sender 0.
    auto keyOf = [](const SharedYnImIoMessageItemPtr& m) {
        auto content = std::dynamic_pointer_cast<_YnImIoMessageContent>(m);
        return Key(m->date, m->id, content ? content->fromId : 0);
    };
    std::vector<Key> keys;
    keys.reserve(messages.size());
    // Messages with id 0 do not count toward the limit, and the last loop inserts them whatever
    // their date.
    for (const SharedYnImIoMessageItemPtr& m : messages)
        if (m && m->id != 0) keys.push_back(keyOf(m));
    // The count may have dropped below the limit: of 250 messages, 60 with id 0 leave 190 keys,
    // and then the whole batch is inserted.
    if (keys.size() <= kShownAtOpen) {
        for (const SharedYnImIoMessageItemPtr& m : messages) insertMessage(m);
        return;
    }
    auto oldestShown = keys.end() - kShownAtOpen;
    // Finds the cut without sorting everything. With 1000 keys, oldestShown is index 800;
    // afterwards the key there is the one a full sort would put there, and indexes 800 to 999 hold
    // the 200 newest in no particular order.
    std::nth_element(keys.begin(), oldestShown, keys.end());
    const Key first = *oldestShown;
    // The history is told where it starts before the first insert, while it still shows nothing,
    // so that older messages can be loaded from that point.
    m_history->startHistoryAt(std::get<0>(first), std::get<1>(first), std::get<2>(first));
    // Goes over the original list again, since the keys are now shuffled; the messages go in by
    // the order they were given. The comparison includes the cut itself, so the oldest of the 200
    // is shown too.
    for (const SharedYnImIoMessageItemPtr& m : messages)
        if (m && (m->id == 0 || keyOf(m) >= first)) insertMessage(m);
}

void CYNChatWindowMergeWidget::refreshMessages(const std::vector<SharedYnImIoMessageItemPtr>& messages)
{
    for (const SharedYnImIoMessageItemPtr& m : messages) m_history->refreshShown(m);
}

// Chooses between two ways into the history: texts and pictures with an id go to showReceived,
// which guards against repeats, and the rest is drawn directly. The cast turns null and items
// without message content into null, and these are dropped.
void CYNChatWindowMergeWidget::insertMessage(const SharedYnImIoMessageItemPtr& message)
{
    auto content = std::dynamic_pointer_cast<_YnImIoMessageContent>(message);
    if (!content) return;
    // A message of the service shows once, however often it is handed over
    // (the unread ones again when the page becomes the current one).
    if (content->id != 0 && (content->contentType == 1 || content->contentType == 5)) {
        m_history->showReceived(content);
        return;
    }
    // A message that gets here has id 0 or a type other than 1 and 5, so cases 1 and 5 below
    // handle just those without an id.
    const SharedYnUserContactPtr sender = CYNChatWindowCenterWidget::senderOf(content->fromId);
    switch (content->contentType) {
        case 1:
            if (auto text = std::dynamic_pointer_cast<_YnImIoMessageText>(content))
                m_history->appendTextMessage(sender, QString::fromStdWString(text->text),
                                             static_cast<unsigned>(content->date));
            break;
        case 5:
            // A received picture whose file has not come yet shows as loading
            // in its place; the file fills that entry later.
            if (auto picture = std::dynamic_pointer_cast<_YnImIoMessageImage>(content)) {
                if (picture->localPath.empty())
                    m_history->insertLoadingPicture(sender, picture->timestamp);
                else
                    m_history->showPicture(sender, picture->timestamp,
                                           QString::fromStdWString(picture->localPath));
            }
            break;
        // Unlike type 5, this type is drawn as loading even when localPath is already set.
        case 6:
            if (auto picture = std::dynamic_pointer_cast<_YnImIoMessageImage>(content))
                m_history->insertLoadingPicture(sender, picture->timestamp);
            break;
        // Other content types leave no trace in the history.
        default:
            break;
    }
}

void CYNChatWindowMergeWidget::setOnlineState(int state)
{
    m_titleBar->setAvatarState(state);
    m_history->setPeerState(state);
}

void CYNChatWindowMergeWidget::setPeerAvatar(const QString& path, int state)
{
    m_titleBar->setAvatar(path, state);
    m_history->setPeerAvatar(path);
}

void CYNChatWindowMergeWidget::setFriendState(bool isFriend)
{
    m_titleBar->setFriend(isFriend);
}

void CYNChatWindowMergeWidget::setMaximized(bool maximized)
{
    m_titleBar->setMaximized(maximized);
}

void CYNChatWindowMergeWidget::setUserAvatarVisible(bool visible)
{
    m_titleBar->setUserAvatorVisible(visible);
}

// --- sending -------------------------------------------------------------------

void CYNChatWindowMergeWidget::sendText(const QString& text)
{
    // The number is both the time argument of the history entry and the message id given to the
    // owner, so the two refer to the same message. It is drawn before the command check because
    // command echoes use it as well.
    const unsigned t = chatenv::nextMessageId();
    // A recognised command is finished here: its answer is in the history and the text is not
    // sent.
    if (parseCommand(text, t)) return;
    if (auto troop = std::dynamic_pointer_cast<_IMTroop>(m_dialog)) {
        const SharedIMTroopMemberPtr me = troop->getMyself();
        // A forbid value of -1 means this user is muted in the troop: the input shows a warning,
        // and the text is neither drawn nor sent. Without an own member record the check is
        // skipped.
        if (me && me->forbid == -1) {
            m_input->showWarning(QStringLiteral("已经被禁言，无法发送消息"));
            return;
        }
    }
    // The entry appears before the send, which returns no result; success or failure is marked on
    // it later through the owner's showMessageSent and showMessageFailed.
    m_history->appendTextMessage(chatenv::myUser(), text, t);
    if (m_owner && m_dialog)
        m_owner->sendTextMessage(m_dialog->getId(), static_cast<int>(t), text, isTroop());
}

void CYNChatWindowMergeWidget::sendPictureFile(const QString& path)
{
    const unsigned t = chatenv::nextMessageId();
    m_history->appendPictureMessage(chatenv::myUser(), QUrl::fromLocalFile(path).toString(), t);
    if (m_owner && m_dialog)
        m_owner->sendImageMessage(m_dialog->getId(), static_cast<int>(t), path, isTroop());
}

// The extension goes into the file name as it is, so the caller must have checked it, as
// sendPictureCopy does. Each failure gives an empty string.
QString CYNChatWindowMergeWidget::copyPicture(const QString& source, const QString& extension)
{
    const QString folder = chatenv::pictureFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) return QString();
    // A new GUID for each copy keeps two pictures of the same name apart; QFile::copy does not
    // overwrite, so a name already in use would make it fail.
    const QString target = QDir::fromNativeSeparators(folder) + QLatin1Char('/') +
                           QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.') + extension;
    if (!QFile::copy(source, target)) return QString();
    // A copy can take over the permissions of its source, such as read-only, so they are set anew.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

// Stores a picture that exists just in memory, such as a copied image or a screenshot, so that it
// can be sent like a file. JPEG keeps no transparency.
QString CYNChatWindowMergeWidget::savePicture(const QImage& image)
{
    const QString folder = chatenv::pictureFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) return QString();
    const QString target = QDir::fromNativeSeparators(folder) + QLatin1Char('/') +
                           QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".jpg");
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly)) return QString();
    // Set once the file exists but before the picture is written into it, so the content is not
    // there yet under wider permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!image.save(&file, "JPG")) {
        // Removes the partly written file, so a failed save leaves nothing in the picture folder.
        file.remove();
        return QString();
    }
    // The file object is closed on return, so its data has been written out by the time the caller
    // sends the path.
    return target;
}

void CYNChatWindowMergeWidget::choosePicture()
{
    const QString filter =
        QStringLiteral("%1 (*.jpg *.jpeg *.jpe);;GIF (*.gif);;PNG (*.png)").arg(tr("JPEG Files"));
    const QString chosen =
        chatenv::openFileName(nullptr, tr("Select Picture"), chatenv::documentsFolder(), filter);
    // An empty path means the user cancelled. The filter just narrows what the dialog lists;
    // sendPictureCopy still checks the content of the chosen file.
    if (chosen.isEmpty()) return;
    sendPictureCopy(chosen);
}

void CYNChatWindowMergeWidget::sendPictureCopy(const QString& source)
{
    if (!loadsAsPicture(source)) return;
    // The extension names the copy: letters and digits only; a file without
    // a usable one is named by its picture format.
    auto usable = [](const QString& e) {
        return !e.isEmpty() && e.size() <= 8 && e.contains(QRegularExpression("^[A-Za-z0-9]+$"));
    };
    // Takes what follows the last dot: "photo.old.png" gives "png".
    QString extension = QFileInfo(source).suffix();
    // For a PNG file named "scan", or one whose suffix has a dash or more than 8 characters, this
    // gives "png" from the content.
    if (!usable(extension)) extension = QString::fromLatin1(QImageReader(source).format());
    if (!usable(extension)) return;
    const QString copy = copyPicture(source, extension);
    if (copy.isEmpty()) {
        YNLOG_WARN(kLogFile) << "sendPictureCopy : the picture could not be copied to the picture folder";
        return;
    }
    sendPictureFile(copy);
}

// Tries the clipboard from the most specific form to the least: image data, the address of a local
// picture, the path of a local picture, and last an ordinary paste into the input. The first three
// send at once, without waiting for the user to press send.
void CYNChatWindowMergeWidget::pasteClipboard()
{
    const QClipboard* clipboard = QApplication::clipboard();
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    if (data && data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull() && image.width() <= kMaxPictureSide && image.height() <= kMaxPictureSide) {
            const QString path = savePicture(image);
            if (!path.isEmpty()) sendPictureFile(path);
        }
        // Image data ends the paste here even when it was too large or could not be saved, so its
        // text form is not pasted in its place.
        return;
    }
    const QString text = clipboard->text(QClipboard::Clipboard);
    const QUrl url = QUrl(text.trimmed(), QUrl::TolerantMode);
    // A Windows path such as C:\a.png is no local file to QUrl, which reads "c" as the scheme; the
    // next check handles it.
    if (url.isLocalFile() && loadsAsPicture(url.toLocalFile())) {
        sendPictureCopy(url.toLocalFile());
        return;
    }
    // The path must be absolute, so that a pasted word like "a.png" stays text instead of being
    // looked up in the working directory.
    if (!text.isEmpty() && QDir::isAbsolutePath(text) && QFileInfo(text).isFile() && loadsAsPicture(text)) {
        sendPictureCopy(text);
        return;
    }
    m_input->textEdit()->paste();
}

// Returns true when the text was used up as a command. A text that starts with "[@" but matches no
// command falls through to false and is sent as an ordinary message.
bool CYNChatWindowMergeWidget::parseCommand(const QString& text, unsigned t)
{
    if (!text.startsWith(QLatin1String("[@")) && !text.trimmed().startsWith(QLatin1String("[@")))
        return false;
    // The commands are for maintenance: without the debug switch such a text
    // is an ordinary message.
    if (!chatenv::isDebug()) return false;
    // Empty parts are kept, so a doubled space raises the count and the command no longer matches.
    // Commands with arguments are written without a closing bracket: toInt reads "34" as 34 but
    // gives 0 for "34]".
    const QStringList parts = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    const SharedYnUserContactPtr me = chatenv::myUser();
    // Answers show up in the local history under the user's own name and are not sent to anyone.
    auto echo = [&](const QString& answer) { m_history->appendTextMessage(me, answer, t); };
    IYnChatHandle* handle = chatHandle();
    if (parts.size() == 3 && parts[0] == QLatin1String("[@GroupAddMember")) {
        const int troop = parts[1].toInt();
        const int user = parts[2].toInt();
        if (handle) handle->addGroupMember(troop, user);
        echo(QStringLiteral("addGroupMember %1 %2").arg(troop).arg(user));
        return true;
    }
    if (parts.size() == 3 && parts[0] == QLatin1String("[@GroupRemoveMember")) {
        const int troop = parts[1].toInt();
        const int member = parts[2].toInt();
        if (handle) handle->removeGroupMember(troop, member);
        echo(QStringLiteral("removeGroupMember %1 %2").arg(troop).arg(member));
        return true;
    }
    if (text == QLatin1String("[@GroupQuery all]")) {
        echo(chatenv::groupInfo());
        return true;
    }
    if (parts.size() == 2 && parts[0] == QLatin1String("[@GroupQueryMember")) {
        echo(chatenv::groupMemberInfo(parts[1].toInt()));
        return true;
    }
    // isTroop also proves that m_dialog is set. This command is compared after trimming; the other
    // whole-text commands must match exactly, without spaces around them.
    if (isTroop() && text.trimmed() == QLatin1String("[@ShowGUID]")) {
        echo(QStringLiteral("UID=%1").arg(m_dialog->getId()));
        return true;
    }
    if (text == QLatin1String("[@refreshgroup]")) {
        // The line is echoed before the request, so it says that the command was understood, not
        // that the refresh has finished.
        echo(QStringLiteral("强制刷新群列表"));
        if (IYnImHandle* im = imHandle()) im->refreshTroops();
        return true;
    }
    if (text == QLatin1String("[@dbgroupclear]")) {
        echo(QStringLiteral("清空数据库中无效的群记录"));
        if (IYnImHandle* im = imHandle()) im->clearTroops();
        return true;
    }
    if (text == QLatin1String("[@dbmemberclear]")) {
        echo(QStringLiteral("清空数据库中无效的群成员记录"));
        if (IYnImHandle* im = imHandle()) im->clearTroopMembers();
        return true;
    }
    if (text == QLatin1String("[@refreshmember]")) {
        if (isTroop()) {
            echo(QStringLiteral("强制刷新群成员列表"));
            if (IYnImHandle* im = imHandle()) im->refreshTroopMembers(m_dialog->getId());
        } else {
            echo(QStringLiteral("强制刷新群成员列表无效，当前聊天框不是群聊天框"));
        }
        return true;
    }
    if (parts.size() == 2 && parts[0] == QLatin1String("[@showuser")) {
        echo(chatenv::userInfo(parts[1].toInt()));
        return true;
    }
    return false;
}

// --- input helpers ---------------------------------------------------------------

void CYNChatWindowMergeWidget::showEmojiPicker(const QPoint& pt)
{
    // Created on first use and kept for later clicks, until the destructor releases it.
    if (!m_emoji) {
        m_emoji = new CYnEmotionForm(nullptr);
        connect(m_emoji, &CYnEmotionForm::signalEmojiClicked, this,
                [this](const QString& symbol, const QString&) { m_input->insertText(symbol); });
    }
    // Places the picker centred above the point: 400 wide and 300 high, clicked at (500, 700), it
    // opens at (300, 400).
    m_emoji->popupAt(QPoint(pt.x() - m_emoji->width() / 2, pt.y() - m_emoji->height()));
}

void CYNChatWindowMergeWidget::takeScreenshot(bool hideWindow)
{
    QWidget* chatWindow = m_owner ? m_owner->window() : window();
    // Hidden before the thread starts, so the chat window does not cover what the user wants to
    // capture.
    if (hideWindow && chatWindow) chatWindow->hide();
    auto* thread = new CYnScreenshotThread(chatWindow);
    QPointer<CYNChatWindowMergeWidget> self(this);
    // Queues the slot on the event loop instead of running it inside the signal. The guarded
    // pointer is null if the page has been deleted by then.
    connect(thread, &CYnScreenshotThread::signalScreenShotSuccess, this, [self] {
        if (self) QMetaObject::invokeMethod(self, "onScreenShotSuccess", Qt::QueuedConnection);
    });
    QPointer<QWidget> win(chatWindow);
    // With the thread object as context, this runs in the thread that created it, the GUI thread,
    // where widgets may be shown. It hangs on finished rather than on success, so a cancelled
    // capture brings the window back too.
    connect(thread, &QThread::finished, thread, [thread, win, hideWindow] {
        if (hideWindow && win) win->show();
        thread->deleteLater();
    });
    thread->start(QThread::InheritPriority);
}

// --- bridge slots --------------------------------------------------------------

void CYNChatWindowMergeWidget::onScreenShotSuccess()
{
    // The success signal carries no picture: it is taken from the clipboard, where it must be by
    // now, and sent like a pasted image.
    pasteClipboard();
}

void CYNChatWindowMergeWidget::refreshHistoryLink()
{
    m_history->historyStored();
}

void CYNChatWindowMergeWidget::reloadPicture(QString pictureId)
{
    m_history->reloadPicture(pictureId);
}

void CYNChatWindowMergeWidget::insertModeMessage()
{
    m_history->loadOlder();
}

void CYNChatWindowMergeWidget::previewImg(QString strImgPath)
{
    const QString viewer = chatenv::viewerPath();
    // Requires an absolute path to an existing file, so the viewer is not searched for by name.
    if (viewer.isEmpty() || !QDir::isAbsolutePath(viewer) || !QFileInfo(viewer).isFile()) return;
    // The page passes the address percent-encoded. Strict parsing makes a malformed one invalid
    // instead of repairing it.
    const QUrl url = QUrl::fromEncoded(strImgPath.toLatin1(), QUrl::StrictMode);
    // Only our own picture copies: a file address inside the picture folders.
    if (!url.isValid() || !url.isLocalFile() || chatHtmlSafeUrl(url.toString()).isEmpty()) {
        YNLOG_WARN(kLogFile) << "refused to preview a picture outside the picture folders";
        return;
    }
    // The argument list itself begins with the viewer's path; the picture's address comes second.
    chatenv::startDetached(viewer, {viewer, url.toString()});
}

// The user's own id opens the user card; another id opens the data card if it belongs to a known
// contact, and otherwise nothing happens.
void CYNChatWindowMergeWidget::previewUserCard(QString strUid)
{
    const int uid = ynChatBridgeId(strUid);
    if (uid == 0) return;
    if (uid == chatenv::myUserId()) {
        showUserCard(uid, 0);
        return;
    }
    const SharedYnUserContactPtr contact = chatenv::findContact(uid);
    if (contact) showDataCard(true, false, uid, contact->inviteUserId);
}

// Sends a message again under its old id and draws no new entry. The content comes from the
// dialog's own message list, the page passing in nothing but the id.
void CYNChatWindowMergeWidget::resendMsg(QString strId)
{
    const int id = ynChatBridgeId(strId);
    if (id == 0 || !m_dialog || !m_owner) return;
    std::shared_ptr<_YnImIoMessageContent> message = m_dialog->getMessages()->find(id);
    if (!message) return;
    // The object's class and its contentType must agree: a picture of type 6, for example, is not
    // sent again.
    if (auto text = std::dynamic_pointer_cast<_YnImIoMessageText>(message); text && message->contentType == 1)
        m_owner->sendTextMessage(m_dialog->getId(), id, QString::fromStdWString(text->text), isTroop());
    else if (auto picture = std::dynamic_pointer_cast<_YnImIoMessageImage>(message);
             picture && message->contentType == 5)
        m_owner->sendImageMessage(m_dialog->getId(), id, QString::fromStdWString(picture->localPath),
                                  isTroop());
}

void CYNChatWindowMergeWidget::openUrl(QString sUrl)
{
    // Strict parsing leaves a malformed address invalid rather than guessing a corrected one.
    chatenv::openWebUrl(QUrl(sUrl, QUrl::StrictMode));
}
