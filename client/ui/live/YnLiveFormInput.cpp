/*
 * Builds the chat input bar and carries what the user enters to the room. Key presses, the send
 * button, the file dialog, the clipboard and screenshots all end in sendToRoom, which checks the
 * cool-down, hands the content to the live handle, starts the next cool-down and empties the edit.
 * Pictures pass the local checks first and travel as a file path with a key, by which a later
 * failure is matched to the cool-down it started. Settings such as the send key and the screenshot
 * mode are read from liveChatEnv() when needed, so the widget keeps no copy beyond the menu check
 * marks.
 */
#include "YnLiveFormInput.h"

#include <YnLog.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include "YnAvatarPaint.h"
#include "YnBalloonTip.h"
#include "YnControls.h"
#include "YnEmotionForm.h"
#include "YnHandles.h"
#include "YnLiveChatEnv.h"
#include "YnScreenshotThread.h"
#include "YnTextEdit.h"
#include "YnTextLimit.h"
#include "YnUiUtils.h"

namespace {

const char* const kLogFile = "ui\\live\\YnLiveFormInput";
// What the service takes of a picture sent into the room (PNG, JPEG, GIF or
// BMP, up to 10 MB, no side over 8192): one it would refuse is refused here,
// in its words, before anything goes.
constexpr int kMaxPictureSide = 8192;
// The comparison is strict, so a file of exactly 10485760 bytes still passes and one byte more is
// refused.
constexpr qint64 kMaxPictureBytes = 10 * 1024 * 1024;

// Looks texts up in the QObject translation context, not in that of this class. The translations
// have to be filed under QObject, or the English source text is shown.
QString tro(const char* text)
{
    return QObject::tr(text);
}

// Asks Qt's image readers whether they recognise the file, without decoding the whole picture. It
// accepts more formats than the service does, so pictureRefusal still has to narrow them down.
bool isPicture(const QString& path)
{
    return QImageReader(path).canRead();
}

// Gives the refusal text for a side that is too long, or an empty string. 8192 passes and 8193
// does not. An invalid size passes as well, because an image reader may be unable to tell the size
// without decoding.
QString sideRefusal(const QSize& size)
{
    if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide))
        return QStringLiteral("图片尺寸无效");
    return QString();
}

// Why the service would refuse the picture file, empty when it takes it.
QString pictureRefusal(const QString& path)
{
    // The checks run in the order format, bytes, sides, and the first that fails gives the text.
    // The format is the one the reader settled on; when it finds none the name is empty and the
    // file is refused as a wrong type.
    QImageReader reader(path);
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg" && format != "gif" && format != "bmp")
        return QStringLiteral("只能上传图片(PNG、JPEG、GIF、BMP)");
    if (QFileInfo(path).size() > kMaxPictureBytes) return QStringLiteral("图片不能超过10MB");
    return sideRefusal(reader.size());
}

QPushButton* toolButton(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFlat(true);
    // A click must not take the keyboard focus from the edit, so the user can go on typing after
    // using a tool button.
    b->setFocusPolicy(Qt::NoFocus);
    b->setContextMenuPolicy(Qt::NoContextMenu);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

CYnLiveFormInput::CYnLiveFormInput(QWidget* parent, QWidget* liveWindow)
    : CYnWidgetBase(parent), m_liveWindow(liveWindow)
{
    setObjectName(QStringLiteral("userListInput"));
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formliveinput.css")));
    // The tree comes first: the counter label set below exists only after it. The timer is made
    // later, so nothing in buildTree may start or reset the cool-down.
    buildTree();
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &CYnLiveFormInput::onCoolDownTick);
    labelWordNumberTip->setText(QStringLiteral("0/%1").arg(kLimit));
}

void CYnLiveFormInput::buildTree()
{
    setFixedHeight(103);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* global = new QWidget(this);
    global->setObjectName(QStringLiteral("CYnLiveFormInputGlobal"));
    global->setAttribute(Qt::WA_StyledBackground, true);
    outer->addWidget(global);
    auto* column = new QVBoxLayout(global);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 10);

    widgetInput = new QWidget(global);
    widgetInput->setObjectName(QStringLiteral("widgetInput"));
    widgetInput->setFixedHeight(30);
    auto* top = new QHBoxLayout(widgetInput);
    top->setSpacing(7);
    top->setContentsMargins(10, 5, 0, 5);
    top->addStretch();
    column->addWidget(widgetInput);

    auto* editBox = new QVBoxLayout;
    editBox->setSpacing(0);
    editBox->setContentsMargins(10, 0, 0, 0);
    textEditInput = new CYnTextEdit(global);
    textEditInput->setObjectName(QStringLiteral("textEditInput"));
    textEditInput->setFixedHeight(40);
    // Makes a right click emit customContextMenuRequested instead of opening Qt's own menu, whose
    // paste would go round pasteFromClipboard.
    textEditInput->setContextMenuPolicy(Qt::CustomContextMenu);
    // With drops off, a file or text cannot be dragged into the edit; pictures come in through the
    // dialog, the clipboard or a screenshot.
    textEditInput->setAcceptDrops(false);
    textEditInput->setFrameShape(QFrame::NoFrame);
    textEditInput->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    textEditInput->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textEditInput->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    textEditInput->setAcceptRichText(false);
    textEditInput->setPlaceholderText(tro("Enter what you want to say"));
    editBox->addWidget(textEditInput);
    column->addLayout(editBox);

    auto* bar = new QWidget(global);
    bar->setObjectName(QStringLiteral("widgetToolBar"));
    bar->setFixedHeight(46);
    auto* tools = new QHBoxLayout(bar);
    tools->setSpacing(10);
    tools->setContentsMargins(10, 0, 10, 0);
    buttonEmoji = toolButton(bar, "buttonEmoji");
    buttonSendImg = toolButton(bar, "buttonSendImg");
    buttonScreenshot = toolButton(bar, "buttonScreenshot");
    buttonScreenshotMenu = toolButton(bar, "buttonScreenshotMenu");
    buttonSendMsg = toolButton(bar, "buttonSendMsg");
    buttonSendMsgMenu = toolButton(bar, "buttonSendMsgMenu");
    labelWordNumberTip = new QLabel(bar);
    labelWordNumberTip->setObjectName(QStringLiteral("labelWordNumberTip"));
    tools->addWidget(buttonEmoji);
    tools->addWidget(buttonSendImg);
    auto* shot = new QHBoxLayout;
    shot->setSpacing(1);
    shot->addWidget(buttonScreenshot);
    shot->addWidget(buttonScreenshotMenu);
    tools->addLayout(shot);
    tools->addStretch();
    tools->addWidget(labelWordNumberTip);
    auto* send = new QHBoxLayout;
    send->setSpacing(1);
    send->addWidget(buttonSendMsg);
    send->addWidget(buttonSendMsgMenu);
    tools->addLayout(send);
    column->addWidget(bar);

    buttonSendMsg->setText(tro("Send"));
    buttonEmoji->setToolTip(tro("emoji"));
    buttonSendImg->setToolTip(tro("Send Picture"));
    buttonScreenshot->setToolTip(tro("Screen Shot"));

    m_sendMenu = new CYnCustomMenu(this);
    m_sendGroup = new QActionGroup(this);
    m_sendGroup->setExclusive(true);
    m_enterAction = m_sendMenu->addAction(tro("press enter to send msg"));
    m_ctrlEnterAction = m_sendMenu->addAction(tro("press ctrl + enter to send msg"));
    for (QAction* a : {m_enterAction, m_ctrlEnterAction}) {
        a->setCheckable(true);
        m_sendGroup->addAction(a);
    }
    // Sets the check marks from the stored setting now, and again each time the menu opens, so a
    // change made elsewhere shows. setChecked does not emit the group's triggered signal, so this
    // never writes the setting back; only a user's choice does.
    syncSendActions();
    buttonSendMsgMenu->setMenu(m_sendMenu);
    connect(m_sendMenu, &QMenu::aboutToShow, this, &CYnLiveFormInput::syncSendActions);
    connect(m_sendGroup, &QActionGroup::triggered, this,
            [this](QAction* a) { liveChatEnv().setSendType(a == m_enterAction ? 0 : 1); });

    m_shotMenu = new CYnCustomMenu(this);
    m_shotAction = m_shotMenu->addAction(tro("screen shot"));
    m_shotHideAction = m_shotMenu->addAction(tro("screen shot hide current window"));
    m_shotHideAction->setCheckable(true);
    // Set before toggled is connected below, so restoring the stored mode does not store it again.
    m_shotHideAction->setChecked(liveChatEnv().shotType() != 0);
    buttonScreenshotMenu->setMenu(m_shotMenu);
    // The two entries differ in kind: this one takes a shot at once with the window left visible,
    // whatever mode is stored, while the checkable one only stores the mode that the screenshot
    // button uses.
    connect(m_shotAction, &QAction::triggered, this, [this] { takeScreenShot(false); });
    connect(m_shotHideAction, &QAction::toggled, this,
            [](bool on) { liveChatEnv().setShotType(on ? 1 : 0); });

    textEditInput->installEventFilter(this);
    connect(textEditInput, &QTextEdit::textChanged, this, &CYnLiveFormInput::onTextChanged);
    connect(textEditInput, &QWidget::customContextMenuRequested, this, [this] {
        // The menu is built anew for each click because its entries depend on the selection and
        // the cool-down. exec returns when the menu closes, and the menu, which has no parent, is
        // then released here.
        QMenu* menu = buildContextMenu();
        menu->exec(QCursor::pos() - QPoint(17, 19));
        menu->deleteLater();
    });
    connect(buttonSendMsg, &QPushButton::clicked, this, &CYnLiveFormInput::sendText);
    connect(buttonSendImg, &QPushButton::clicked, this, &CYnLiveFormInput::chooseImage);
    connect(buttonEmoji, &QPushButton::clicked, this, &CYnLiveFormInput::showEmoji);
    connect(buttonScreenshot, &QPushButton::clicked, this, &CYnLiveFormInput::onScreenshotButton);
}

void CYnLiveFormInput::syncSendActions()
{
    const bool enter = liveChatEnv().sendType() == 0;
    m_enterAction->setChecked(enter);
    m_ctrlEnterAction->setChecked(!enter);
}

// Takes the button into the top row, at index 0, before the stretch that keeps it to the left. The
// callbacks are stored even when the button is null. The click is not connected here: whoever owns
// the button calls onFansMedalClicked.
void CYnLiveFormInput::setFansMedalButton(QWidget* button, const std::function<void()>& showPopup,
                                          const std::function<void()>& hidePopup)
{
    m_medalButton = button;
    m_showMedalPopup = showPopup;
    m_hideMedalPopup = hidePopup;
    if (!button) return;
    button->setParent(widgetInput);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tro("粉丝勋章"));
    static_cast<QHBoxLayout*>(widgetInput->layout())->insertWidget(0, button);
}

void CYnLiveFormInput::onFansMedalClicked()
{
    // The popup opens before the request goes out, so the user does not wait for the answer.
    // Without a live handle it opens all the same and nothing is asked.
    if (m_showMedalPopup) m_showMedalPopup();
    if (IYnLiveHandle* handle = liveChatEnv().liveHandle()) handle->requestUserFansMedal();
}

// Brings the bar back to its starting state: enabled, no cool-down running, empty edit, medal
// popup hidden. A message can be sent straight afterwards.
void CYnLiveFormInput::resetInput()
{
    setInputDisabled(false);
    resetCoolDown();
    textEditInput->clearContent();
    if (m_hideMedalPopup) m_hideMedalPopup();
}

void CYnLiveFormInput::setInputDisabled(bool disabled)
{
    // The send key menu button is not in this list, so the choice of key stays open while the
    // input is disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{textEditInput, buttonEmoji, buttonSendImg,
                                                      buttonScreenshot, buttonScreenshotMenu, buttonSendMsg})
        w->setEnabled(!disabled);
}

void CYnLiveFormInput::insertAtPerson(int, QString userName)
{
    textEditInput->insertMention(userName);
}

// Sees the edit's key presses before the edit does; returning true keeps the key from it. Paste is
// taken over so that a picture or a copied file is sent instead of being left to the edit.
bool CYnLiveFormInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == textEditInput && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if (key->matches(QKeySequence::Paste) || (ctrl && key->key() == Qt::Key_V)) {
            pasteFromClipboard();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const bool ctrlSends = liveChatEnv().sendType() != 0;
            // Sends when the Ctrl state agrees with the setting. With send type 0, plain Enter
            // gives false == false and sends, while Ctrl+Enter falls to the line break below. With
            // type 1, Ctrl+Enter sends and plain Enter goes on to the edit, which breaks the line
            // itself.
            if (ctrl == ctrlSends) {
                sendText();
                return true;
            }
            if (ctrl) {
                // The other key of the pair makes a line break.
                textEditInput->textCursor().insertText(QStringLiteral("\n"));
                return true;
            }
        }
    }
    return CYnWidgetBase::eventFilter(watched, event);
}

void CYnLiveFormInput::onTextChanged()
{
    limitTextLength(textEditInput, kLimit, labelWordNumberTip);
}

void CYnLiveFormInput::sendText()
{
    // The text is taken without emptying the edit: only a message that
    // leaves empties it, so one refused by the cool-down stays.
    const QString text = textEditInput->toMessageText(false);
    if (text.isEmpty()) {
        CYnBalloonTip::showTip(buttonSendMsg->mapToGlobal(QPoint(0, 0)),
                               tro("Send the contents can not be empty"), 2, 1);
        return;
    }
    // This exact text, with nothing around it, is a local command: it is not sent and starts no
    // cool-down, but empties the edit and emits signalSaveHtml.
    if (text == QLatin1String("[@jbewyjvihrv]")) {
        clearInput();
        Q_EMIT signalSaveHtml();
        return;
    }
    sendToRoom(3, text, QString());
}

bool CYnLiveFormInput::sendPicture(const QString& rndId, const QString& path)
{
    return sendToRoom(4, path, rndId);
}

// The one gate to the room. Type 3 is a text, with the message in content; type 4 is a picture,
// with its path in content and its key in extra. For these types false means that nothing was
// handed over and the edit is untouched, which pasteFromClipboard relies on to drop its temporary
// file.
bool CYnLiveFormInput::sendToRoom(int type, const QString& content, const QString& extra)
{
    // The disabled send button stops only clicks. Enter, a paste, the file dialog and screenshots
    // also arrive here, so the cool-down has to be checked at this point.
    if (!m_readyToSend) return false;
    IYnLiveHandle* handle = liveChatEnv().liveHandle();
    if (type == 3) {
        if (handle) handle->sendMessage(3, extra.toStdWString(), content.toStdWString());
    } else if (type == 4) {
        // A file that cannot be read as a picture is turned down silently; the refusals below are
        // logged and shown in a balloon.
        if (!isPicture(content)) return false;
        const QString refusal = pictureRefusal(content);
        if (!refusal.isEmpty()) {
            YNLOG_WARN(kLogFile) << "picture not sent, the service would refuse it: "
                                 << refusal.toStdWString();
            tellNotSent(refusal);
            return false;
        }
        if (handle) handle->sendMessage(4, extra.toStdWString(), content.toStdWString());
    } else {
        return true;
    }
    startCoolDown();
    // A picture's cool-down is its own to give back when it does not go.
    m_coolDownPicture = type == 4 ? extra : QString();
    clearInput();
    return true;
}

// Tells the user and may end the cool-down early. Example: picture A starts a cool-down and its
// key is kept; if a text follows, the kept key becomes empty, so a late failure of A still shows
// its balloon but leaves the text's cool-down running. An empty key is not matched, since it would
// equal that of a text.
void CYnLiveFormInput::onPictureNotSent(const QString& rndId, const QString& text)
{
    const QString shown = text.isEmpty() ? QStringLiteral("请求失败") : text;
    YNLOG_NOTICE(kLogFile) << "picture " << rndId.toStdWString()
                           << ": told the user: " << shown.toStdWString();
    tellNotSent(shown);
    // Only while its own cool-down runs: a later message's stays.
    if (!m_readyToSend && !rndId.isEmpty() && rndId == m_coolDownPicture) resetCoolDown();
}

void CYnLiveFormInput::tellNotSent(const QString& text)
{
    CYnBalloonTip::showTip(buttonSendMsg->mapToGlobal(QPoint(0, 0)), text, 2, 1);
}

void CYnLiveFormInput::chooseImage()
{
    const QString filter =
        QStringLiteral("%1 (*.jpg *.jpeg *.jpe);;GIF (*.gif);;PNG (*.png)").arg(tro("JPEG Files"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = liveChatEnv().openFileName(this, tro("Select Picture"), documents, filter);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    IYnLiveHandle* handle = liveChatEnv().liveHandle();
    const QString key = handle ? QString::fromStdWString(handle->makeUniqueKey()) : QString();
    sendPicture(key, path);
}

// Tries the clipboard in the order image, local picture file, text, and the first that fits is
// used. Image data is saved to a file first, because sendToRoom takes pictures by path.
// Screenshots come through here too.
void CYnLiveFormInput::pasteFromClipboard()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime) return;
    IYnLiveHandle* handle = liveChatEnv().liveHandle();
    auto freshKey = [handle] {
        return handle ? QString::fromStdWString(handle->makeUniqueKey()) : QString();
    };
    if (mime->hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        if (image.isNull()) return;
        // The size is already known from the decoded image, so a picture of 9000 x 500 is refused
        // before any file is written. The file saved below is checked once more in sendToRoom,
        // this time for its bytes as well.
        const QString refusal = sideRefusal(image.size());
        if (!refusal.isEmpty()) {
            YNLOG_WARN(kLogFile) << "pasted picture of " << image.width() << "x" << image.height()
                                 << " not sent: " << refusal.toStdWString();
            tellNotSent(refusal);
            return;
        }
        const QString folder = QDir::fromNativeSeparators(liveChatEnv().pictureFolder());
        QDir().mkpath(folder);
        // A fresh UUID keeps pastes from overwriting one another, as an earlier file may still be
        // in use for its upload. The .jpg suffix makes QImage write JPEG, one of the accepted
        // formats.
        const QString path = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                             QStringLiteral(".jpg");
        if (!image.save(path)) {
            YNLOG_WARN(kLogFile) << "a pasted picture could not be saved";
            return;
        }
        // Narrows the file to its owner, since a pasted picture or screenshot may show private
        // content.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Our own copy: kept only for a picture that goes.
        if (!sendPicture(freshKey(), path)) QFile::remove(path);
        return;
    }
    // A copied file comes as a URL list; typed text (even a path) stays text.
    if (mime->hasUrls() && !mime->urls().isEmpty()) {
        // Only the first of several copied files is looked at. It is the user's own file, so
        // unlike the saved copy above it is not removed when the sending is refused.
        const QUrl url = mime->urls().first();
        if (url.isLocalFile() && isPicture(url.toLocalFile())) {
            sendPicture(freshKey(), url.toLocalFile());
            return;
        }
    }
    if (mime->hasText()) textEditInput->insertPlainText(withoutObjectMarks(mime->text()));
}

// The caller owns the returned menu and must delete it. Cut and Copy appear only with a selection,
// and Paste is left out while the cool-down runs.
QMenu* CYnLiveFormInput::buildContextMenu()
{
    auto* menu = new CYnCustomMenu(nullptr);
    if (textEditInput->textCursor().hasSelection()) {
        menu->addAction(tro("Cut"), textEditInput, &QTextEdit::cut);
        menu->addAction(tro("Copy"), textEditInput, &QTextEdit::copy);
    }
    if (m_readyToSend) menu->addAction(tro("Paste"), this, &CYnLiveFormInput::pasteFromClipboard);
    menu->addAction(tro("Clear"), this, &CYnLiveFormInput::clearInput);
    return menu;
}

void CYnLiveFormInput::showEmoji()
{
    // Made on first use and kept, so the signal is connected once.
    if (!m_emotion) {
        m_emotion = new CYnEmotionForm(this);
        connect(m_emotion, &CYnEmotionForm::signalEmojiClicked, this,
                [this](const QString& symbol, const QString& fullPath) {
                    // The popup had the focus; giving it back lets the user type on right after
                    // the emoticon.
                    textEditInput->setFocus();
                    textEditInput->insertImage(QUrl(symbol), fullPath);
                });
    }
    const QPoint top = buttonEmoji->mapToGlobal(QPoint(buttonEmoji->width() / 2, 0));
    // The position below is worked out from the form's size, so the size must be settled first.
    // The form is centred over the button with its bottom at the button's top: for a button centre
    // at x 500 and a form 300 wide, its left edge is at 350.
    m_emotion->adjustSize();
    m_emotion->popupAt(QPoint(top.x() - m_emotion->width() / 2, top.y() - m_emotion->height()));
}

void CYnLiveFormInput::onScreenshotButton()
{
    if (!liveChatEnv().isLogin()) {
        CYnBalloonTip::showTip(buttonScreenshot->mapToGlobal(QPoint(0, 0)), tro("网络不正常，不能发送信息!"),
                               2, 1);
        return;
    }
    takeScreenShot(liveChatEnv().shotType() != 0);
}

void CYnLiveFormInput::takeScreenShot(bool hideWindow)
{
    QWidget* window = m_liveWindow;
    // Hidden before the thread starts, so that the window does not cover what the user wants to
    // capture.
    if (hideWindow && window) window->hide();
    auto* thread = new CYnScreenshotThread(this);
    connect(thread, &CYnScreenshotThread::signalScreenShotSuccess, this,
            [this] { QMetaObject::invokeMethod(this, "onScreenShotSuccess", Qt::QueuedConnection); });
    // finished comes whether or not a shot was taken, so a cancelled one brings the window back
    // and releases the thread too. Tying this to the success signal would leave the window hidden.
    connect(thread, &QThread::finished, this, [thread, hideWindow, window] {
        if (hideWindow && window) {
            if (auto* base = qobject_cast<CYnWidgetBase*>(window))
                base->showWindow();
            else
                window->show();
        }
        thread->deleteLater();
    });
    thread->start(QThread::InheritPriority);
}

void CYnLiveFormInput::onScreenShotSuccess()
{
    pasteFromClipboard();
}

void CYnLiveFormInput::startCoolDown()
{
    // A call during a running cool-down changes nothing, so it neither lengthens nor restarts the
    // count.
    if (!m_readyToSend) return;
    m_readyToSend = false;
    buttonSendMsg->setEnabled(false);
    buttonSendMsg->setText(QString::number(coolDownSeconds) + tro(" second"));
    m_timer->start(1000);
}

void CYnLiveFormInput::onCoolDownTick()
{
    // With 2 seconds the button shows 2 at the start, the first tick leaves 1, and the second
    // leaves 0 and ends the cool-down.
    ++coolDownElapsed;
    const int remaining = coolDownSeconds - coolDownElapsed;
    if (remaining <= 0)
        resetCoolDown();
    else
        buttonSendMsg->setText(QString::number(remaining) + tro(" second"));
}

// Ends the cool-down, whether it ran out, was given back or the input is reset; calling it with
// none running does no harm. The elapsed count must return to 0 here, because startCoolDown does
// not clear it and the next cool-down would otherwise be too short.
void CYnLiveFormInput::resetCoolDown()
{
    m_readyToSend = true;
    m_coolDownPicture.clear();
    coolDownElapsed = 0;
    m_timer->stop();
    buttonSendMsg->setEnabled(true);
    buttonSendMsg->setText(tro("Send"));
}

void CYnLiveFormInput::clearInput()
{
    textEditInput->clearContent();
}
