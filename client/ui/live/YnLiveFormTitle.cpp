/*
 * Builds the live window's top bar and turns its clicks into window changes or commands. Menu
 * choices end in sendDuang() or sendReply() on the live handle, which is looked up at each use and
 * may be null. Records come the other way: updateReplyMenu() edits the quick-reply menu,
 * applyReplyOpt() feeds the reply manager, and setNetStatus() and setTitleText() change the
 * labels. The maximise and restore paths share m_normalGeometry and m_maximized, and
 * showFullLayout() decides which controls the compact layout keeps. setupUi() has to run before
 * anything else, since the other methods use its widgets without testing them.
 */
#include "YnLiveFormTitle.h"

#include <YnLog.h>

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegExpValidator>
#include <QSpacerItem>
#include <QStyle>
#include <QVariant>

#include "YnControls.h"
#include "YnCustomReplyForm.h"
#include "YnCustomReplyView.h"
#include "YnDbReplyImpl.h"
#include "YnHandles.h"
#include "YnInputHelperBox.h"
#include "YnLiveChatMessages.h"
#include "YnLiveForm.h"
#include "YnLiveFormLeave.h"
#include "YnLiveFormChat.h"
#include "YnLiveFormNotice.h"
#include "YnLiveFormTitleTicket.h"
#include "YnScreenGeometry.h"
#include "YnUiUtils.h"

namespace {

const char* const kLogFile = "ui\\live\\YnLiveFormTitle";
// Dynamic property that holds a reply's id on its menu action. The separator and the settings
// entry do not carry it, which is how updateReplyMenu() tells them from replies.
const char kReplyId[] = "ID";

// The function lives in a local static, made on first use and shared by all bars. Returning a
// reference lets setAskFunction() assign to it and closeWindow() read it.
std::function<int(QWidget*)>& askHook()
{
    static std::function<int(QWidget*)> f;
    return f;
}

// Same arrangement for the class number; while it is empty, askClassUp() falls back on
// askClassNumber().
std::function<QString(QWidget*)>& classNumberHook()
{
    static std::function<QString(QWidget*)> f;
    return f;
}

// The object name is what the style sheet selects by, so renaming a button loses its look. With
// NoFocus a click leaves the keyboard focus where it was, for example in a text field.
QPushButton* barButton(QWidget* parent, const char* name, bool menuButton)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::NoFocus);
    b->setFlat(true);
    if (menuButton) b->setContextMenuPolicy(Qt::NoContextMenu);
    return b;
}

// A menu shows "&" as a shortcut mark: the user's own text keeps its "&".
QString menuText(const QString& text)
{
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Tool-tips take rich text when it looks like markup: the typed text is
// escaped inside an explicit rich-text block, so it shows as typed.
QString plainToolTip(const QString& text)
{
    // Empty text must stay empty: wrapped in the block it would count as a tool-tip and pop up
    // blank.
    return text.isEmpty() ? QString()
                          : QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

// The prefix is joined before the escaping, so the whole caption goes through menuText(): "Q&A" is
// stored as "回Q&&A" and shown as "回Q&A".
QString replyText(const std::wstring& text)
{
    return menuText(QStringLiteral("回") + QString::fromStdWString(text));
}

}  // namespace

CYnLiveFormTitle::CYnLiveFormTitle(QWidget* parent, CYnLiveForm* liveForm)
    : CYnLiveFormUiItem(liveForm, parent)
{
    setObjectName(QStringLiteral("CYnLiveFormTitle"));
    // A plain QWidget subclass does not paint a style sheet's background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formlivefortitle.css")));
    // initItem() hides and shows widgets that setupUi() creates, so the two calls cannot change
    // places.
    setupUi();
    initItem();
}

CYnLiveFormTitle::~CYnLiveFormTitle() = default;

void CYnLiveFormTitle::setAskFunction(std::function<int(QWidget*)> ask)
{
    askHook() = std::move(ask);
}

// The function applies to all bars until it is replaced; passing an empty one brings the built-in
// box back.
void CYnLiveFormTitle::setClassNumberFunction(std::function<QString(QWidget*)> ask)
{
    classNumberHook() = std::move(ask);
}

// Creates the widgets, lays them out from left to right, fills the two menus and connects the
// clicks. Actions are added with empty captions, which retranslateUi() sets at the end.
void CYnLiveFormTitle::setupUi()
{
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    m_buttonShowLeft = barButton(this, "buttonShowLeft", false);
    m_buttonHideLeft = barButton(this, "buttonHideLeft", false);
    m_labelLeftLine = new QLabel(this);
    m_labelLeftLine->setObjectName(QStringLiteral("labelLine"));
    m_labelLeftLine->setFixedWidth(2);
    m_labelTitle = new QLabel(this);
    m_labelTitle->setObjectName(QStringLiteral("labelTitle"));
    // Room titles come from the teacher: shown as typed.
    m_labelTitle->setTextFormat(Qt::PlainText);
    m_labelNetstatus = new QLabel(this);
    m_labelNetstatus->setObjectName(QStringLiteral("labelNetstatus"));
    m_labelNetstatus->setTextFormat(Qt::PlainText);
    m_buttonTicket = barButton(this, "buttonTicket", true);
    m_buttonNotice = barButton(this, "buttonNotice", true);
    m_buttonSetting = barButton(this, "buttonSetting", true);
    m_buttonInteraction = barButton(this, "buttonInteraction", true);
    m_labelLine = new QLabel(this);
    m_labelLine->setObjectName(QStringLiteral("labelLine"));
    m_labelLine->setFixedWidth(2);
    m_buttonMinisize = barButton(this, "buttonMinisize", false);
    m_buttonRestore = barButton(this, "buttonRestore", false);
    m_buttonMaximize = barButton(this, "buttonMaximize", false);
    m_buttonClose = barButton(this, "buttonClose", false);

    row->addWidget(m_buttonShowLeft);
    row->addWidget(m_buttonHideLeft);
    row->addWidget(m_labelLeftLine);
    row->addItem(new QSpacerItem(8, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    row->addWidget(m_labelTitle);
    row->addWidget(m_labelNetstatus);
    // The expanding spacer takes the spare width, keeping the title at the left and the buttons at
    // the right edge.
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (QWidget* w : {static_cast<QWidget*>(m_buttonTicket), static_cast<QWidget*>(m_buttonNotice),
                       static_cast<QWidget*>(m_buttonSetting), static_cast<QWidget*>(m_buttonInteraction),
                       static_cast<QWidget*>(m_labelLine), static_cast<QWidget*>(m_buttonMinisize),
                       static_cast<QWidget*>(m_buttonRestore), static_cast<QWidget*>(m_buttonMaximize),
                       static_cast<QWidget*>(m_buttonClose)})
        row->addWidget(w);

    // The ticket opens on hover, not on a click; eventFilter() watches this button's enter and
    // leave events.
    m_buttonTicket->installEventFilter(this);

    // The menus and the reply manager belong to the live window when there is one, otherwise to
    // the bar itself.
    QWidget* window = liveForm() ? static_cast<QWidget*>(liveForm()) : static_cast<QWidget*>(this);
    m_settingMenu = new CYnCustomMenu(window);
    m_settingMenu->setObjectName(QStringLiteral("titleSettingMenu"));
    m_actionClassUp = m_settingMenu->addAction(QString());
    // Class start needs a number from the user first, so it has its own handler; the commands
    // below send a fixed kind with count 0.
    connect(m_actionClassUp, &QAction::triggered, this, [this] { askClassUp(); });
    // The second argument is the command kind given to the handle, not a position: the menu order
    // runs 2, 3, 4, 5, 8, 6, 7. Entries may be moved, but each must keep its number.
    m_actionClassDown = addDuang(QString(), 2);
    m_actionBackOne = addDuang(QString(), 3);
    m_actionBackTwo = addDuang(QString(), 4);
    m_actionBackFlower = addDuang(QString(), 5);
    m_actionBackEmotion = addDuang(QString(), 8);
    m_actionBackReward = addDuang(QString(), 6);
    m_actionGoldMic = addDuang(QString(), 7);
    // The quick replies are offered with the host's other commands.
    m_replyMenu = new CYnCustomMenu(this);
    m_replyMenu->setObjectName(QStringLiteral("titleReplyMenu"));
    m_settingMenu->addSeparator();
    m_settingMenu->addMenu(m_replyMenu);
    m_buttonSetting->setMenu(m_settingMenu);

    m_interactionMenu = new CYnCustomMenu(window);
    m_interactionMenu->setObjectName(QStringLiteral("titleInteractionMenu"));
    // No handler is connected to the vote action here; actionVote() hands it out.
    m_actionVote = m_interactionMenu->addAction(QString());
    m_actionTreasure = m_interactionMenu->addAction(QString());
    connect(m_actionTreasure, &QAction::triggered, this, [this] { openTreasure(); });
    m_buttonInteraction->setMenu(m_interactionMenu);

    // Unlike the notice editor and the ticket, the manager is built at once, because
    // applyReplyOpt() may have to fill it before the user first opens it.
    m_customReplyForm = new CYnCustomReplyForm(window);
    m_customReplyForm->hide();

    connect(m_buttonShowLeft, &QPushButton::clicked, this, [this] { showFullLayout(true); });
    connect(m_buttonHideLeft, &QPushButton::clicked, this, [this] { showFullLayout(false); });
    connect(m_buttonNotice, &QPushButton::clicked, this, [this] { openNotice(); });
    connect(m_buttonMinisize, &QPushButton::clicked, this, [this] {
        if (liveForm()) liveForm()->showMinimized();
    });
    connect(m_buttonMaximize, &QPushButton::clicked, this, [this] {
        // buttonShowLeft is shown only in the compact layout, so its visibility tells which layout
        // is on. The full layout is brought back before the window is enlarged.
        if (m_buttonShowLeft->isVisible()) showFullLayout(true);
        maximizeWindow();
    });
    connect(m_buttonRestore, &QPushButton::clicked, this, [this] { restoreWindow(); });
    connect(m_buttonClose, &QPushButton::clicked, this, [this] { closeWindow(); });
    retranslateUi();
}

// Sets the fixed captions and tool-tips. It uses the pointers untested, so it may run only after
// the widgets, actions and menus exist.
void CYnLiveFormTitle::retranslateUi()
{
    m_buttonClose->setToolTip(tr("close"));
    m_buttonMinisize->setToolTip(tr("minisize"));
    m_buttonMaximize->setToolTip(tr("maximize"));
    m_buttonRestore->setToolTip(tr("restore"));
    m_buttonTicket->setToolTip(tr("Ticket"));
    m_buttonSetting->setToolTip(tr("Setting"));
    m_buttonNotice->setToolTip(tr("Notice Editer"));
    m_buttonInteraction->setToolTip(tr("互动"));
    m_actionClassUp->setText(tr("ClassUp"));
    m_actionClassDown->setText(tr("ClassDown"));
    m_actionBackOne->setText(tr("BackOne"));
    m_actionBackTwo->setText(tr("BackTwo"));
    m_actionBackFlower->setText(tr("BackFlower"));
    m_actionBackEmotion->setText(tr("BackEmotion"));
    m_actionBackReward->setText(tr("BackReward"));
    m_actionGoldMic->setText(tr("金话筒"));
    m_replyMenu->setTitle(tr("快捷回复"));
    m_actionVote->setText(tr("投票"));
    m_actionTreasure->setText(tr("挖宝"));
}

// Appends to the setting menu, so the order of calls is the order of entries. The kind is captured
// by value and sent with count 0 on each trigger.
QAction* CYnLiveFormTitle::addDuang(const QString& text, int kind)
{
    QAction* a = m_settingMenu->addAction(text);
    connect(a, &QAction::triggered, this, [this, kind] { sendDuang(kind, 0); });
    return a;
}

// Null when the bar has no live window or the window returns no handle; callers must test the
// result.
IYnLiveHandle* CYnLiveFormTitle::handle() const
{
    return liveForm() ? liveForm()->liveHandle() : nullptr;
}

void CYnLiveFormTitle::sendDuang(int kind, int count)
{
    if (IYnLiveHandle* h = handle())
        h->sendDuang(kind, count);
    else
        YNLOG_WARN(kLogFile) << "no live handle: the class command was not sent";
}

QString CYnLiveFormTitle::askClassNumber(QWidget* parent)
{
    CYnInputHelperBox box(parent);
    box.setTitle(tr("enter the class number"));
    box.setPlaceholderText(QStringLiteral("1~100"));
    // The validator matches the whole text, so "7", "42" and "100" can be accepted while "101"
    // cannot. It is a child of the box and goes with it.
    box.setValidator(new QRegExpValidator(QRegExp(QStringLiteral("^\\d{1,2}|100$")), &box));
    // A cancelled box gives a null string, which askClassUp() treats as no answer.
    if (box.exec() == 0) return QString();
    return box.text();
}

void CYnLiveFormTitle::askClassUp()
{
    QWidget* parent = liveForm();
    const QString text = classNumberHook() ? classNumberHook()(parent) : askClassNumber(parent);
    // Covers both a cancelled question and one confirmed with nothing typed.
    if (text.isEmpty()) return;
    bool ok = false;
    // A failed conversion returns 0, which lies inside the range, so the range test alone would
    // let "abc" through as 0; ok has to be tested as well.
    const int n = text.toInt(&ok, 10);
    // The box's validator already holds the number to two digits or 100;
    // the service is told nothing outside that range whatever reaches here.
    if (!ok || n < 0 || n > kMaxClassNumber) {
        YNLOG_WARN(kLogFile) << "a class number outside 0-100 was not sent";
        return;
    }
    sendDuang(1, n);
}

// The leave question is put only when there is a handle and its flag is set. An answer of 0 keeps
// the window open; otherwise the form is closed.
void CYnLiveFormTitle::closeWindow()
{
    CYnLiveForm* form = liveForm();
    if (!form) return;
    IYnLiveHandle* h = handle();
    if (h && h->getLiveMgrFlagSecond()) {
        if (ynAskToLeaveRoom(form, h, askHook()) == 0) return;
    }
    form->closeForm();
}

// Puts the bar back to its starting state; the constructor uses it too. Notice, setting and
// interaction stay hidden until setItemMode() and setItemRoomKind() show them.
void CYnLiveFormTitle::initItem()
{
    // Must come before m_maximized is cleared below, or the window would keep its enlarged
    // geometry.
    if (m_maximized) restoreWindow();
    m_buttonShowLeft->hide();
    m_buttonHideLeft->show();
    m_buttonRestore->hide();
    m_maximized = false;
    m_buttonMaximize->show();
    m_labelTitle->show();
    m_labelLine->show();
    m_buttonTicket->show();
    m_buttonNotice->hide();
    m_buttonSetting->hide();
    m_buttonInteraction->hide();
    if (m_treasureForm) m_treasureForm->hide();
    if (m_noticeForm) m_noticeForm->close();
    m_replyMenu->clear();
    // clear() has just deleted the separator and the settings entry, which the menu owns. Without
    // these resets both pointers would dangle; with a null separator, insertAction() simply
    // appends.
    m_replySeparator = nullptr;
    m_actionCustomReply = nullptr;
    if (m_customReplyForm) {
        m_customReplyForm->hide();
        m_customReplyForm->clearReplies();
    }
    setNetStatus(3);
    // Hides the ticket at once, without waiting for its timer.
    hideTicket(true);
}

// Mode 1 hides both notice and setting, mode 3 shows only notice, and other modes show both. The
// title is shown in each case, so showFullLayout() has to hide it after this call, not before.
void CYnLiveFormTitle::setItemMode(int mode)
{
    m_labelTitle->show();
    if (mode == 1) {
        m_buttonNotice->hide();
        m_buttonSetting->hide();
    } else if (mode == 3) {
        m_buttonNotice->show();
        m_buttonSetting->hide();
    } else {
        m_buttonNotice->show();
        m_buttonSetting->show();
    }
    CYnLiveFormUiItem::setItemMode(mode);
}

// Has an effect only in item modes 2 and 3. Kind 0 hides the interaction button, kind 1 shows it,
// and other kinds leave it as it is.
void CYnLiveFormTitle::setItemRoomKind(int kind)
{
    if (liveItemMode != 2 && liveItemMode != 3) return;
    if (kind == 0)
        m_buttonInteraction->hide();
    else if (kind == 1)
        m_buttonInteraction->show();
}

void CYnLiveFormTitle::setTitleText(const QString& text)
{
    // The window's title is touched only when it really differs; the label and its tool-tip are
    // set each time.
    if (liveForm() && liveForm()->windowTitle() != text) liveForm()->setWindowTitle(text);
    m_labelTitle->setText(text);
    m_labelTitle->setToolTip(plainToolTip(text));
}

void CYnLiveFormTitle::setLiveControl(bool, bool)
{
    // The bar shows nothing of the room's live switch.
}

// 1 is slack, 2 is normal and other values count as smooth. The status is remembered because the
// compact layout may blank the label, and showFullLayout(true) calls this again to refill it.
void CYnLiveFormTitle::setNetStatus(int status)
{
    m_netStatus = status;
    if (status == 1) {
        m_labelNetstatus->setObjectName(QStringLiteral("labelNetstatusSlack"));
        m_labelNetstatus->setText(tr("卡顿"));
    } else if (status == 2) {
        m_labelNetstatus->setObjectName(QStringLiteral("labelNetstatusNormal"));
        m_labelNetstatus->setText(tr("一般"));
    } else {
        m_labelNetstatus->setObjectName(QStringLiteral("labelNetstatus"));
        m_labelNetstatus->setText(tr("流畅"));
    }
    // The rule of the new name applies only once the style is asked again.
    m_labelNetstatus->style()->unpolish(m_labelNetstatus);
    m_labelNetstatus->style()->polish(m_labelNetstatus);
    m_labelNetstatus->update();
}

// Makes the menu entry for one reply, or returns null when the record is not a reply item. The
// entry is a child of the reply menu but is not yet inserted; that is left to the caller.
QAction* CYnLiveFormTitle::replyAction(const SharedYnBasePtr& record)
{
    auto item = std::dynamic_pointer_cast<YnLiveCustomReplyItem>(record);
    if (!item) return nullptr;
    auto* a = new QAction(replyText(item->text), m_replyMenu);
    a->setProperty(kReplyId, item->id);
    // The action holds a shared pointer, so the item lives at least as long as its entry.
    a->setData(QVariant::fromValue(item));
    // The item is read from the action at click time and not captured, so a reply changed by case
    // 4 of updateReplyMenu() is sent with its new text.
    connect(a, &QAction::triggered, this, [this, a] {
        const auto r = a->data().value<SharedYnLiveCustomReplyItemPtr>();
        if (!r) return;
        if (IYnLiveHandle* h = handle())
            h->sendReply(r->id, r->text);
        else
            YNLOG_WARN(kLogFile) << "no live handle: the quick reply was not sent";
    });
    return a;
}

// Applies one change to the quick replies: 1 adds, 2 removes, 3 replaces the whole list and 4
// alters existing entries. Records of another type and other action numbers are ignored.
void CYnLiveFormTitle::updateReplyMenu(const SharedYnBasePtr& record)
{
    auto opt = std::dynamic_pointer_cast<YnLiveCustomReplyOpt>(record);
    if (!opt) return;
    switch (opt->action) {
        case 1:
            // New replies go above the separator. With A, B, separator, settings in the menu,
            // adding C gives A, B, C, separator, settings.
            for (const auto& item : opt->items)
                if (QAction* a = replyAction(item)) m_replyMenu->insertAction(m_replySeparator, a);
            break;
        case 2:
            for (const auto& item : opt->items) {
                if (!item) continue;
                // actions() returns a copy of the list, so removing entries inside the loop is
                // allowed. The isValid() test matters because a missing property reads as 0, and a
                // reply with id 0 would otherwise match the separator and the settings entry.
                for (QAction* a : m_replyMenu->actions())
                    if (a->property(kReplyId).isValid() && a->property(kReplyId).toInt() == item->id) {
                        m_replyMenu->removeAction(a);
                        // Deletion waits for the event loop, in case the action is still
                        // delivering its triggered signal.
                        a->deleteLater();
                    }
            }
            break;
        case 3:
            // clear() deletes the old separator and settings entry along with the replies, so both
            // are made again below and their pointers renewed.
            m_replyMenu->clear();
            for (const auto& item : opt->items)
                if (QAction* a = replyAction(item)) m_replyMenu->addAction(a);
            m_replySeparator = m_replyMenu->addSeparator();
            m_actionCustomReply = m_replyMenu->addAction(tr("自定义设置"));
            connect(m_actionCustomReply, &QAction::triggered, this, [this] {
                if (!m_customReplyForm) return;
                m_customReplyForm->showCenter();
                m_customReplyForm->activateWindow();
            });
            break;
        case 4:
            for (const auto& item : opt->items) {
                if (!item) continue;
                for (QAction* a : m_replyMenu->actions())
                    if (a->property(kReplyId).isValid() && a->property(kReplyId).toInt() == item->id) {
                        // Caption and data must change together: the first is what the user sees,
                        // the second is what a click sends.
                        a->setText(replyText(item->text));
                        a->setData(QVariant::fromValue(item));
                    }
            }
            break;
        default:
            break;
    }
}

// The editor does not exist until openNotice() first runs; until then the answer is false.
bool CYnLiveFormTitle::isEditorVisible()
{
    return m_noticeForm && m_noticeForm->isVisible();
}

void CYnLiveFormTitle::setSaveResult(bool success)
{
    if (m_noticeForm) m_noticeForm->setSaveResult(success);
}

// Passes the change to the manager's list only. The menu is kept separately by updateReplyMenu(),
// so a change meant for both has to reach both methods.
void CYnLiveFormTitle::applyReplyOpt(const SharedYnBasePtr& record)
{
    auto opt = std::dynamic_pointer_cast<YnLiveCustomReplyOpt>(record);
    if (opt && m_customReplyForm && m_customReplyForm->view()) m_customReplyForm->view()->applyReplyOpt(opt);
}

void CYnLiveFormTitle::openNotice()
{
    CYnLiveForm* form = liveForm();
    if (!form) return;
    // Created on first use and then reused; the QPointer becomes null if the editor is destroyed,
    // and the next call makes a new one.
    if (!m_noticeForm) m_noticeForm = new CYnLiveFormNotice(form);
    if (form->ui() && form->ui()->chatView) {
        const QString notice = form->ui()->chatView->noticeText();
        // An empty notice is not copied, so the editor keeps the text it already has.
        if (!notice.isEmpty()) m_noticeForm->setNoticeText(notice);
    }
    m_noticeForm->showWindow();
}

// Each call replaces the previous treasure form with a new one from the registered maker. With no
// maker, nothing happens beyond a log line.
void CYnLiveFormTitle::openTreasure()
{
    CYnLiveForm* form = liveForm();
    if (!form) return;
    const auto& maker = CYnLiveForm::makers().treasurePublishForm;
    if (!maker) {
        YNLOG_NOTICE(kLogFile) << "the treasure form is not available";
        return;
    }
    if (m_treasureForm) {
        m_treasureForm->close();
        m_treasureForm->deleteLater();
        // deleteLater() leaves the object alive for now, so the QPointer would still point to the
        // old form if the maker returned null.
        m_treasureForm = nullptr;
    }
    QWidget* w = maker(form);
    if (!w) return;
    m_treasureForm = w;
    const QRect g = form->geometry();
    // Centres the form on the live window: for a window at (100, 100) of 1000 x 700 the centre is
    // (599, 449), and a 400 x 300 form goes to (399, 299).
    w->move(g.center() - QPoint(w->width() / 2, w->height() / 2));
    // Forms derived from CYnWidgetBase are opened through their own showWindow(); other widgets
    // get the plain show().
    if (auto* base = dynamic_cast<CYnWidgetBase*>(w))
        base->showWindow();
    else
        w->show();
}

// Changes only the flag and the two buttons, of which one is hidden whenever the other is shown.
// The window's geometry is the caller's business.
void CYnLiveFormTitle::setMaximizedLook(bool maximized)
{
    m_maximized = maximized;
    m_buttonMaximize->setVisible(!maximized);
    m_buttonRestore->setVisible(maximized);
}

void CYnLiveFormTitle::maximizeWindow()
{
    CYnLiveForm* form = liveForm();
    if (!form) return;
    form->setMovable(false);
    form->setResizable(false);
    // A maximise by the system becomes ours: the window leaves the system's
    // state and fills the work area of the screen it is on.
    const bool systemMaximized = form->windowState() & Qt::WindowMaximized;
    // Has to be read before the system state is dropped and the geometry set, as it is what
    // restoreWindow() returns to. While the system has the window maximised, geometry() is the
    // enlarged size, so normalGeometry() is preferred.
    m_normalGeometry =
        systemMaximized && form->normalGeometry().isValid() ? form->normalGeometry() : form->geometry();
    if (systemMaximized) form->setWindowState(form->windowState() & ~Qt::WindowMaximized);
    const QRect screen = ynscreen::screenOf(m_normalGeometry).available;
    // The window reaches kShadow pixels past the work area on each side, which puts its margin off
    // the area. A work area of 1920 x 1040 at (0, 0) gives a window of 1952 x 1072 at (-16, -16).
    form->setGeometry(screen.adjusted(-kShadow, -kShadow, kShadow, kShadow));
    // apply is false because the geometry is already set; with true, onWindowState() would call
    // back into this method without end.
    onWindowState(Qt::WindowMaximized, false);
}

void CYnLiveFormTitle::restoreWindow()
{
    CYnLiveForm* form = liveForm();
    if (form) {
        form->setMovable(true);
        form->setResizable(true);
        // The rectangle is invalid until the first maximise, and then the window stays where it
        // is.
        if (m_normalGeometry.isValid()) form->setGeometry(m_normalGeometry);
    }
    setMaximizedLook(false);
}

// Follows a window state: 2 is maximised, 0 none and 1 minimised. With apply the window is resized
// too, otherwise only the buttons change.
void CYnLiveFormTitle::onWindowState(Qt::WindowStates states, bool apply)
{
    const int state = static_cast<int>(states);
    // A window maximised by maximizeWindow() has no system state, so 0 must not end the maximised
    // look; minimising must not either.
    if (state == 0 || state == 1) return;
    if (state == 2) {
        setMaximizedLook(true);
        if (apply) maximizeWindow();
        return;
    }
    setMaximizedLook(false);
    if (apply) restoreWindow();
}

// Switches between the full layout and the compact one, whose controls depend on the role mode.
// Without a widget tree the bar still changes itself and takes mode 1.
void CYnLiveFormTitle::showFullLayout(bool full)
{
    CYnLiveForm* form = liveForm();
    CYnLiveFormUi* tree = form ? form->ui() : nullptr;
    if (full) {
        m_buttonShowLeft->hide();
        m_buttonHideLeft->show();
        m_buttonTicket->show();
        if (tree) {
            tree->setFullLayout(true);
            tree->setRoleMode(0);
        }
        // Refills the status label, which compact mode 2 leaves blank.
        setNetStatus(m_netStatus);
        return;
    }
    m_buttonShowLeft->show();
    m_buttonHideLeft->hide();
    if (tree) tree->setFullLayout(false);
    const int mode = tree ? tree->roleMode : 1;
    if (mode == 1) {
        // setItemMode() shows the title again, so the hiding has to follow it; the same goes for
        // the branches below.
        setItemMode(1);
        m_labelLine->show();
        m_labelTitle->hide();
        m_buttonTicket->hide();
    } else if (mode == 2) {
        setItemMode(2);
        m_labelTitle->hide();
        // Clears only the shown text; m_netStatus keeps the value for the return to the full
        // layout.
        m_labelNetstatus->setText(QString());
    } else {
        setItemMode(3);
        m_labelTitle->hide();
        m_buttonNotice->show();
    }
    // isVisible() is false while the window itself is hidden, so the flag is tested as well.
    // Maximising had made the window immovable, which is undone here.
    if (m_buttonRestore->isVisible() || m_maximized) {
        setMaximizedLook(false);
        if (form) form->setMovable(true);
    }
}

// Fetches the course address and live name afresh on each hover; without a handle both are empty.
void CYnLiveFormTitle::showTicket()
{
    CYnLiveForm* form = liveForm();
    if (!form) return;
    if (!m_ticketForm) m_ticketForm = new CYnLiveFormTitleTicket(form);
    IYnLiveHandle* h = handle();
    const QString url = h ? QString::fromStdWString(h->getCourseUrl()) : QString();
    const QString name = h ? QString::fromStdWString(h->getLiveName()) : QString();
    const QPoint corner = m_buttonTicket->mapToGlobal(QPoint(0, 0));
    // The ticket hangs under the button, its right edge 56 pixels right of the button's left edge.
    // With the button at x = 800 and a ticket 300 wide, x is 800 - 244 = 556 and the ticket ends
    // at 856.
    const QPoint pos(corner.x() - (m_ticketForm->width() - 56), corner.y() + m_buttonTicket->height());
    m_ticketForm->showAt(pos, url, name);
    form->attachWindow(m_ticketForm);
}

void CYnLiveFormTitle::hideTicket(bool now)
{
    if (!m_ticketForm) return;
    if (now)
        m_ticketForm->hide();
    else
        m_ticketForm->startHideTimer();
}

// Only watches the hover; the event still goes on to the base class.
bool CYnLiveFormTitle::eventFilter(QObject* watched, QEvent* ev)
{
    if (watched == m_buttonTicket) {
        if (ev->type() == QEvent::Enter)
            showTicket();
        else if (ev->type() == QEvent::Leave)
            hideTicket(false);
    }
    return CYnLiveFormUiItem::eventFilter(watched, ev);
}

// Emits the button's own signal instead of calling the window method, so a double click runs the
// same handler as the button, including the return to the full layout before maximising.
void CYnLiveFormTitle::mouseDoubleClickEvent(QMouseEvent* ev)
{
    if (ev->button() == Qt::LeftButton && rect().contains(ev->pos())) {
        if (m_maximized)
            Q_EMIT m_buttonRestore->clicked();
        else
            Q_EMIT m_buttonMaximize->clicked();
        return;
    }
    CYnLiveFormUiItem::mouseDoubleClickEvent(ev);
}
