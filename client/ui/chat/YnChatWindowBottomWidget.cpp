/*
 * Builds the input area of a conversation page and turns typing, clicks, pastes and drops into
 * signals. An event filter sees the text box's keys first and decides between sending, pasting and
 * a new line. Sending by key or button passes checkSignedIn and then send(), which emits the text
 * and clears the box. Changes to the text end in onTextChanged, which holds the length limit, so
 * text inserted by code is cut like typed text. The send key and screenshot settings live behind
 * chatenv, not in this widget.
 */
#include "YnChatWindowBottomWidget.h"

#include <QActionGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "YnBalloonTip.h"
#include "YnChatEnv.h"
#include "YnControls.h"
#include "YnEmojiTable.h"
#include "YnTextLimit.h"

namespace {

// UTF-8 bytes, hence the fromUtf8 where the balloon is shown.
const char* const kNetworkDown = "网络不正常，不能发送信息!";

// An emoticon is its symbol in the text ("[爱心]"): a cut that would begin
// inside one takes the whole symbol, so no half of it ("[爱") goes out as text.
int emoticonSymbolStart(const QString& text, int position)
{
    // Takes "ab[爱心]cd" as an example, where the symbol fills positions 2 to 5. A cut at 4 finds
    // the bracket at 2 and its end at 5 and moves back to 2. A cut at 6 lies behind the symbol and
    // stays, as does one at 2, which takes the whole symbol already.
    if (position <= 0 || position >= text.size()) return position;
    const int open = text.lastIndexOf(QLatin1Char('['), position - 1);
    if (open < 0) return position;
    const int close = text.indexOf(QLatin1Char(']'), open + 1);
    // Also covers a missing closing bracket, where indexOf gives -1.
    if (close < position) return position;
    const QString symbol = text.mid(open, close - open + 1);
    // A second opening bracket between the cut and the closing one means the span is not one
    // symbol.
    if (symbol.indexOf(QLatin1Char('['), 1) >= 0) return position;
    CYnEmojiTable& table = CYnEmojiTable::instance();
    if (!table.isLoaded()) table.load();
    // Brackets the user typed as ordinary text are not in the table and may be cut anywhere.
    return table.findByTextSymbol(symbol) ? open : position;
}

}  // namespace

myQTextEdit::myQTextEdit(QWidget* parent) : QTextEdit(parent) {}

// Pastes and text drops both come through here in QTextEdit.
void myQTextEdit::insertFromMimeData(const QMimeData* source)
{
    // A copy of a text that held a picture carries the picture's U+FFFC;
    // it stands for nothing here and is left out.
    if (!source || !source->hasText()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    // Holds nothing but the text, so other formats in the source, such as HTML, are not inserted.
    QMimeData plain;
    plain.setText(withoutObjectMarks(source->text()));
    QTextEdit::insertFromMimeData(&plain);
}

void myQTextEdit::dragEnterEvent(QDragEnterEvent* e)
{
    // Without an accepted enter event no drop follows, so URLs are accepted here as well as text.
    if (e->mimeData()->hasText() || e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void myQTextEdit::dropEvent(QDropEvent* e)
{
    const QMimeData* data = e->mimeData();
    QString text = data->text();
    if (text.isEmpty() && data->hasUrls()) {
        QStringList urls;
        for (const QUrl& url : data->urls()) urls << url.toString();
        text = urls.join(QLatin1Char('\n'));
    }
    // Text that does not begin with a local file URL is an ordinary drop, and QTextEdit inserts
    // it.
    if (!text.startsWith(QLatin1String("file:///"))) {
        QTextEdit::dropEvent(e);
        setFocus();
        return;
    }
    QList<QUrl> urls = data->urls();
    // Some sources give files as text only; each non-empty line is then read as one URL.
    if (urls.isEmpty()) {
        for (const QString& line : text.split(QRegExp(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts))
            urls << QUrl(line);
    }
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        // Compares the last four characters without regard to case: "SHOT.PNG" gives ".png" and
        // passes, "notes.txt" is skipped.
        const QString tail = path.right(4).toLower();
        if (tail == QLatin1String(".png") || tail == QLatin1String(".jpg") || tail == QLatin1String(".gif") ||
            tail == QLatin1String(".bmp")) {
            if (onPictureDropped) onPictureDropped(path);
        }
    }
    // Accepted even if no file was a picture, so file URLs do not end up in the box as text.
    e->acceptProposedAction();
    setFocus();
}

CYNChatWindowBottomWidget::CYNChatWindowBottomWidget(QWidget* parent) : CYNStyleWidgetHelper(parent)
{
    m_textEdit = new myQTextEdit(this);
    m_textEdit->setObjectName(QStringLiteral("inputEdit"));
    m_textEdit->setAcceptDrops(true);
    m_textEdit->setAcceptRichText(false);
    m_textEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    m_textEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Key presses reach eventFilter before the text box handles them.
    m_textEdit->installEventFilter(this);
    m_textEdit->onPictureDropped = [this](const QString& path) { Q_EMIT signalSendPicture(path); };

    m_emojiButton = new QPushButton(this);
    m_emojiButton->setObjectName(QStringLiteral("emojiButton"));
    m_picButton = new QPushButton(this);
    m_picButton->setObjectName(QStringLiteral("sendpicButton"));
    m_screenshotButton = new QPushButton(this);
    m_screenshotButton->setObjectName(QStringLiteral("screenshotButton"));
    m_screenshotMenuButton = new QPushButton(this);
    m_screenshotMenuButton->setObjectName(QStringLiteral("menuarrowscreenshotButton"));
    m_sendButton = new QPushButton(this);
    m_sendButton->setObjectName(QStringLiteral("sendmsgButton"));
    m_sendMenuButton = new QPushButton(this);
    m_sendMenuButton->setObjectName(QStringLiteral("menuarrowButton"));

    m_enterAction = new QAction(tr("press enter to send msg"), this);
    m_enterAction->setCheckable(true);
    m_enterAction->setChecked(chatenv::sendType() == 0);
    m_ctrlEnterAction = new QAction(tr("press ctrl + enter to send msg"), this);
    m_ctrlEnterAction->setCheckable(true);
    m_ctrlEnterAction->setChecked(chatenv::sendType() != 0);
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    group->addAction(m_enterAction);
    group->addAction(m_ctrlEnterAction);
    // triggered comes from a user's choice and not from setChecked, so the refresh in aboutToShow
    // does not write the setting back.
    connect(group, &QActionGroup::triggered, this,
            [this](QAction* action) { chatenv::setSendType(action == m_ctrlEnterAction ? 1 : 0); });
    m_sendMenu = new CYnCustomMenu(this);
    m_sendMenu->addAction(m_enterAction);
    m_sendMenu->addAction(m_ctrlEnterAction);
    // The setting is kept outside this widget and may have changed since the menu was built, so
    // the check marks are read again at each opening.
    connect(m_sendMenu, &QMenu::aboutToShow, this, [this] {
        m_enterAction->setChecked(chatenv::sendType() == 0);
        m_ctrlEnterAction->setChecked(!m_enterAction->isChecked());
    });
    m_sendMenuButton->setMenu(m_sendMenu);

    m_screenshotAction = new QAction(tr("screen shot"), this);
    m_hideWindowAction = new QAction(tr("screen shot hide current window"), this);
    m_hideWindowAction->setCheckable(true);
    m_hideWindowAction->setChecked(chatenv::shotType() != 0);
    // Connected after the initial setChecked, so building the widget does not store the setting.
    connect(m_hideWindowAction, &QAction::toggled, this, [this](bool on) {
        chatenv::setShotType(on ? 1 : 0);
        m_hideWindowAction->setChecked(on);
    });
    // The menu entry leaves the window visible whatever the setting; the screenshot button below
    // follows the stored one.
    connect(m_screenshotAction, &QAction::triggered, this, [this] { Q_EMIT signalScreenShotClicked(false); });
    m_screenshotMenu = new CYnCustomMenu(this);
    m_screenshotMenu->addAction(m_screenshotAction);
    m_screenshotMenu->addAction(m_hideWindowAction);
    m_screenshotMenuButton->setMenu(m_screenshotMenu);

    setObjectName(QStringLiteral("CYNChatWindowBottomWidget"));
    m_emojiButton->setFixedSize(30, 30);
    m_picButton->setFixedSize(30, 30);
    m_screenshotButton->setFixedSize(30, 30);
    m_screenshotMenuButton->setFixedSize(10, 30);
    m_sendButton->setFixedSize(47, 28);
    m_sendMenuButton->setFixedSize(16, 28);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(0);
    tools->setContentsMargins(7, 7, 7, 7);
    tools->addWidget(m_emojiButton);
    tools->addWidget(m_picButton);
    auto* shot = new QHBoxLayout;
    shot->setSpacing(0);
    shot->setContentsMargins(0, 0, 0, 0);
    shot->addWidget(m_screenshotButton);
    shot->addWidget(m_screenshotMenuButton);
    tools->addLayout(shot);
    tools->addStretch();
    auto* sendRow = new QHBoxLayout;
    sendRow->setSpacing(1);
    sendRow->setContentsMargins(14, 0, 14, 0);
    sendRow->addStretch();
    sendRow->addWidget(m_sendButton);
    sendRow->addWidget(m_sendMenuButton);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(tools);
    layout->addWidget(m_textEdit, 1);
    layout->addSpacing(10);
    layout->addLayout(sendRow);
    layout->addSpacing(10);

    connect(m_emojiButton, &QPushButton::clicked, this, [this] {
        if (!checkSignedIn(m_picButton)) return;
        // The middle of the button's top edge in screen coordinates: (15, 0) within the 30 pixel
        // wide button.
        Q_EMIT signalEmojiClicked(m_emojiButton->mapToGlobal(QPoint(m_emojiButton->width() / 2, 0)));
    });
    connect(m_picButton, &QPushButton::clicked, this, [this] {
        if (checkSignedIn(m_picButton)) Q_EMIT signalSendPictureClicked();
    });
    connect(m_screenshotButton, &QPushButton::clicked, this, [this] {
        if (checkSignedIn(m_picButton)) Q_EMIT signalScreenShotClicked(chatenv::shotType() != 0);
    });
    connect(m_sendButton, &QPushButton::clicked, this, [this] {
        if (checkSignedIn(m_sendButton)) send();
    });
    connect(m_textEdit, &QWidget::customContextMenuRequested, this,
            &CYNChatWindowBottomWidget::onContextMenu);
    connect(m_textEdit, &QTextEdit::textChanged, this, &CYNChatWindowBottomWidget::onTextChanged);

    m_sendButton->setText(tr("send"));
    m_sendButton->setToolTip(tr("send message"));
    setFixedHeight(120);
}

bool CYNChatWindowBottomWidget::checkSignedIn(QWidget* anchor)
{
    if (chatenv::isLogin()) return true;
    CYnBalloonTip::showTip(anchor->mapToGlobal(QPoint(0, 0)), QString::fromUtf8(kNetworkDown), 2, 1);
    return false;
}

void CYNChatWindowBottomWidget::insertText(const QString& text)
{
    m_textEdit->setFocus();
    // Replaces a selection, if there is one, and leaves the cursor behind the new text.
    m_textEdit->textCursor().insertText(text);
}

void CYNChatWindowBottomWidget::showWarning(const QString& text)
{
    CYnBalloonTip::showTip(m_sendButton->mapToGlobal(QPoint(m_sendButton->width(), 0)), text, 2, 1);
}

void CYNChatWindowBottomWidget::send()
{
    // The marks go first, so a box holding nothing else counts as empty. Spaces are not trimmed
    // and can be sent.
    const QString text = withoutObjectMarks(m_textEdit->toPlainText());
    if (text.isEmpty()) {
        CYnBalloonTip::showTip(m_sendButton->mapToGlobal(QPoint(0, 0)),
                               tr("Send the contents can not be empty"), 2, 1);
        return;
    }
    Q_EMIT signalSendMessage(text);
    // Cleared after the signal, which carries its own copy of the text.
    m_textEdit->clear();
    m_textEdit->setFocus();
}

void CYNChatWindowBottomWidget::paste()
{
    if (m_paste)
        m_paste();
    else
        m_textEdit->paste();
}

bool CYNChatWindowBottomWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_textEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if (ctrl && key->key() == Qt::Key_V) {
            // Taken from the text box so that a paste handler can deal with pictures; returning
            // true keeps QTextEdit from pasting a second time.
            paste();
            event->accept();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const int type = chatenv::sendType();
            // With type 0 Enter sends and Ctrl+Enter breaks the line; with another type it is the
            // reverse. Shift is not looked at, so Shift+Enter sends under type 0.
            if ((ctrl && type != 0) || (!ctrl && type == 0)) {
                // The Enter keys make the send button's sign-in check too: a
                // message typed while signed out is not sent.
                if (checkSignedIn(m_sendButton)) send();
                event->accept();
                // Swallowed even when the sign-in check fails, so no line break is added to the
                // unsent text.
                return true;
            }
            // Reached by Ctrl+Enter under type 0. Without the Ctrl flag the text box takes the key
            // as a plain Enter and starts a new line. The XOR clears the flag because it is known
            // to be set here.
            if (ctrl) key->setModifiers(key->modifiers() ^ Qt::ControlModifier);
        }
    }
    return CYNStyleWidgetHelper::eventFilter(watched, event);
}

void CYNChatWindowBottomWidget::onTextChanged()
{
    // The cut below changes the text and so fires textChanged again; the flag stops that inner
    // call.
    if (m_cutting) return;
    // 1005 characters give 5 to cut. The count is in UTF-16 units, so a character outside the
    // basic plane counts as two.
    const int over = m_textEdit->toPlainText().size() - kMaxLength;
    if (over <= 0) return;
    m_cutting = true;
    // emoticonSymbolStart may move the start of the cut back, so the text can end up shorter than
    // kMaxLength.
    cutTextOverLimit(m_textEdit, over, {}, emoticonSymbolStart);
    m_cutting = false;
}

// The menu has no parent and belongs to the caller. Cut and Copy appear only with a selection, and
// Paste takes the same path as Ctrl+V.
CYnCustomMenu* CYNChatWindowBottomWidget::buildContextMenu()
{
    auto* menu = new CYnCustomMenu;
    if (m_textEdit->textCursor().hasSelection()) {
        connect(menu->addAction(tr("Cut")), &QAction::triggered, m_textEdit, &QTextEdit::cut);
        connect(menu->addAction(tr("Copy")), &QAction::triggered, m_textEdit, &QTextEdit::copy);
    }
    connect(menu->addAction(tr("Paste")), &QAction::triggered, this, &CYNChatWindowBottomWidget::paste);
    return menu;
}

void CYNChatWindowBottomWidget::onContextMenu(const QPoint&)
{
    std::unique_ptr<CYnCustomMenu> menu(buildContextMenu());
    // The signal's point is relative to the text box, while exec needs a screen position, so the
    // cursor is used instead.
    menu->exec(QCursor::pos() - QPoint(17, 19));
}
