/*
 * Looks a user up by UID in a small window and lets the visitor send a friend request to the one
 * found. The current page of the stack is the state of the form: it decides how the single
 * find/back button looks and what a click on it does. startSearch checks the input, turns to the
 * searching page and asks the chat handle, whose answer may come at once or through a callback.
 * Either way it is stored in m_foundUser and showSearchResult picks the page from it. reset leads
 * back to the input and makes answers still on their way count as outdated.
 */
#include "YnFindFriendForm.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "YnAvatarLabel.h"
#include "YnAvatarPaint.h"
#include "YnBalloonTip.h"
#include "YnFormRegistry.h"
#include "YnFriendTest.h"
#include "YnFriendsCommon.h"
#include "YnHandles.h"
#include "YnInviteFriendForm.h"
#include "YnUiUtils.h"
#include "YnUser.h"

// Builds the widgets as children of the window, which owns this object too. The frame comes first
// because the rest hangs off widgetMain and the layout it returns. The order of the addWidget
// calls on the stack gives the page numbers that the form uses as bare literals.
CYnFindFriendFormUi::CYnFindFriendFormUi(QWidget* window) : QObject(window)
{
    QVBoxLayout* main = ynBuildFriendFrame(*this, window, QSize(352, 212));

    auto* content = new QVBoxLayout();
    content->setSpacing(0);
    content->setContentsMargins(20, 20, 20, 0);
    stackedWidget = new QStackedWidget(widgetMain);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    content->addWidget(stackedWidget);
    main->addLayout(content);

    // Page 0: input
    pageInput = new QWidget(stackedWidget);
    auto* p0 = new QVBoxLayout(pageInput);
    p0->setSpacing(10);
    p0->setContentsMargins(0, 0, 0, 0);
    labelInputTip = new QLabel(pageInput);
    labelInputTip->setObjectName(QStringLiteral("labelInputTip"));
    p0->addWidget(labelInputTip);
    editInput = new QLineEdit(pageInput);
    editInput->setObjectName(QStringLiteral("editInput"));
    editInput->setFixedSize(280, 36);
    // Ten characters are just enough for the largest UID, 2147483647. A larger number such as
    // 9999999999 still fits, so the length limit does not replace the range check in startSearch.
    editInput->setMaxLength(10);
    p0->addWidget(editInput);
    p0->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    stackedWidget->addWidget(pageInput);

    // Page 1: searching
    pageSearching = new QWidget(stackedWidget);
    auto* p1 = new QHBoxLayout(pageSearching);
    p1->setContentsMargins(0, 0, 0, 0);
    labelLoading = new QLabel(pageSearching);
    labelLoading->setObjectName(QStringLiteral("labelLoading"));
    labelLoading->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label is the movie's parent and deletes it. setMovie does not start playback; the form's
    // event filter does that when the page appears.
    movieLoading =
        new QMovie(QStringLiteral(":/resources/images/tools/loading.gif"), QByteArray(), labelLoading);
    labelLoading->setMovie(movieLoading);
    p1->addWidget(labelLoading);
    labelLoadingTip = new QLabel(pageSearching);
    labelLoadingTip->setObjectName(QStringLiteral("labelLoadingTip"));
    labelLoadingTip->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    p1->addWidget(labelLoadingTip);
    stackedWidget->addWidget(pageSearching);

    // Page 2: result
    pageResult = new QWidget(stackedWidget);
    auto* p2 = new QHBoxLayout(pageResult);
    p2->setSpacing(10);
    p2->setContentsMargins(0, 0, 0, 0);
    labelAvatar = new CYnControlLabelIdentAvatar(pageResult);
    labelAvatar->setObjectName(QStringLiteral("labelAvatar"));
    labelAvatar->setFixedSize(68, 68);
    p2->addWidget(labelAvatar, 0, Qt::AlignTop);
    auto* card = new QVBoxLayout();
    card->setSpacing(12);
    auto* line1 = new QHBoxLayout();
    line1->setSpacing(0);
    labelName = new QLabel(pageResult);
    labelName->setObjectName(QStringLiteral("labelName"));
    // Names and signatures are written by other users, so both labels are kept to plain text and
    // markup in them is not rendered.
    labelName->setTextFormat(Qt::PlainText);
    labelName->setMinimumSize(0, 0);
    // Matches the 100 pixels to which setUserInfo shortens the name; change both together.
    labelName->setMaximumWidth(100);
    line1->addWidget(labelName);
    line1->addSpacerItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    labelGender = new QLabel(pageResult);
    labelGender->setObjectName(QStringLiteral("labelGender"));
    labelGender->setFixedSize(16, 16);
    line1->addWidget(labelGender);
    line1->addSpacerItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonAddfriend = new QPushButton(pageResult);
    buttonAddfriend->setObjectName(QStringLiteral("buttonAddfriend"));
    buttonAddfriend->setFixedSize(62, 22);
    buttonAddfriend->setFlat(true);
    buttonAddfriend->setFocusPolicy(Qt::NoFocus);
    buttonAddfriend->setContextMenuPolicy(Qt::NoContextMenu);
    line1->addWidget(buttonAddfriend);
    card->addLayout(line1);
    auto* line2 = new QHBoxLayout();
    labelSignature = new QLabel(pageResult);
    labelSignature->setObjectName(QStringLiteral("labelSignature"));
    labelSignature->setTextFormat(Qt::PlainText);
    labelSignature->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line2->addWidget(labelSignature);
    card->addLayout(line2);
    card->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    p2->addLayout(card);
    stackedWidget->addWidget(pageResult);

    // Page 3: error
    pageError = new QWidget(stackedWidget);
    auto* p3 = new QVBoxLayout(pageError);
    p3->setContentsMargins(0, 0, 0, 0);
    p3->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    auto* message = new QHBoxLayout();
    labelErrorId = new QLabel(pageError);
    labelErrorId->setObjectName(QStringLiteral("labelErrorId"));
    labelErrorId->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelErrorId->setPixmap(QPixmap(QStringLiteral(":/resources/images/tools/icon_error.png")));
    message->addWidget(labelErrorId);
    labelErrorMsg = new QLabel(pageError);
    labelErrorMsg->setObjectName(QStringLiteral("labelErrorMsg"));
    message->addWidget(labelErrorMsg, 1);
    p3->addLayout(message);
    p3->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    stackedWidget->addWidget(pageError);
    // No one listens to currentChanged at this point, so the form has to set up the button for
    // page 0 itself, which init does.
    stackedWidget->setCurrentIndex(0);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(0);
    buttons->setContentsMargins(20, -1, 20, 20);
    buttons->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The button belongs to the frame and not to a page, so it stays in view on all four pages.
    buttonFind = new QPushButton(widgetMain);
    buttonFind->setObjectName(QStringLiteral("buttonFind"));
    // Without focus on click, the button leaves the cursor in the input field when it is pressed.
    buttonFind->setFocusPolicy(Qt::NoFocus);
    buttonFind->setContextMenuPolicy(Qt::NoContextMenu);
    buttons->addWidget(buttonFind);
    main->addLayout(buttons);

    retranslateUi(window);
}

// Leaves out the text of buttonFind and labelTitle. The first depends on the page shown, so
// updateFindButton sets it, and updateTitle sets the other.
void CYnFindFriendFormUi::retranslateUi(QWidget* window)
{
    window->setWindowTitle(QObject::tr("Find Friend"));
    labelInputTip->setText(QObject::tr("find user by uid:"));
    labelLoadingTip->setText(QObject::tr("searching..."));
    buttonAddfriend->setText(QObject::tr("add friend"));
    buttonClose->setToolTip(QObject::tr("close"));
}

// The widgets are created in the initializer list, because the body styles them and wires them up.
CYnFindFriendForm::CYnFindFriendForm()
    : CYNDragWidget(nullptr, true, false), m_ui(new CYnFindFriendFormUi(this))
{
    registerForm(eIdFindFriend, this);
    setStyleSheet(buttonStyleFilled(QStringLiteral("buttonFind")) +
                  readTextFile(QStringLiteral(":/resources/styles/formfindfriend.css")));
    init();
    connectSignals();
}

CYnFindFriendForm::~CYnFindFriendForm() = default;

// Puts filters on exactly the widgets that eventFilter tests for, then brings the button and title
// into their starting state. No user is known yet, so the avatar gets an empty path and identity
// -1.
void CYnFindFriendForm::init()
{
    m_ui->labelName->installEventFilter(this);
    m_ui->labelAvatar->installEventFilter(this);
    m_ui->editInput->installEventFilter(this);
    m_ui->pageSearching->installEventFilter(this);
    updateFindButton();
    updateTitle();
    setIdentAvatar(m_ui->labelAvatar, QString(), -1, QSize(60, 60), 8);
}

void CYnFindFriendForm::connectSignals()
{
    connect(m_ui->buttonClose, &QPushButton::clicked, this, [this] {
        // Clearing before closing means the form, which is kept for reuse, opens empty the next
        // time.
        reset(true);
        close();
    });
    connect(m_ui->buttonFind, &QPushButton::clicked, this, [this] {
        // One button, two jobs: on the input page it searches, elsewhere it goes back and keeps
        // the typed UID.
        if (m_ui->stackedWidget->currentIndex() == 0)
            startSearch();
        else
            reset(false);
    });
    connect(m_ui->buttonAddfriend, &QPushButton::clicked, this, [this] {
        // Takes its own reference, so the user stays alive for the invite form whatever happens to
        // m_foundUser during close, and before reset drops it.
        const std::shared_ptr<_YnUserContact> user = m_foundUser;
        close();
        if (user) CYnInviteFriendForm::showInviteFriend(0, user, QString());
        reset(true);
    });
    connect(m_ui->stackedWidget, &QStackedWidget::currentChanged, this, [this](int index) {
        // startSearch hides this button when the user looks up their own UID; returning to the
        // input undoes that.
        if (index == 0) m_ui->buttonAddfriend->show();
        updateFindButton();
    });
}

// A null from getForm stays null through the cast, so the first call creates the form. The
// constructor registers it, which is why the pointer need not be kept here and the next call finds
// the same window.
void CYnFindFriendForm::showFindFriend()
{
    auto* form = dynamic_cast<CYnFindFriendForm*>(getForm(eIdFindFriend));
    if (!form) form = new CYnFindFriendForm();
    form->showForm();
}

void CYnFindFriendForm::showForm()
{
    showWindow();
    activateWindow();
}

// Runs from the find button and from the Enter keys. Bad input is answered with a tip and leaves
// the page as it is; no search number is used up.
void CYnFindFriendForm::startSearch()
{
    const QString text = m_ui->editInput->text().trimmed();
    // The tip takes screen coordinates, so the field's top left corner is converted first.
    const QPoint at = m_ui->editInput->mapToGlobal(QPoint(0, 0));
    if (text.isEmpty()) {
        CYnBalloonTip::showTip(at, QObject::tr("UID can not be empty"), 2, 0);
        return;
    }
    int uid = 0;
    if (!ynParseUid(text, &uid)) {
        CYnBalloonTip::showTip(at, QObject::tr("UID must be a number from 1 to 2147483647"), 2, 0);
        return;
    }
    // Fires currentChanged, which turns the button into "back" before the request goes out, so the
    // search can be cancelled while it runs.
    m_ui->stackedWidget->setCurrentIndex(1);
    // Nobody can befriend themselves: for the own UID the result page appears without the add
    // button.
    m_ui->buttonAddfriend->setVisible(uid != ynMyUserId());
    // An earlier reset leaves this flag set; if it stayed set, the callback would throw away the
    // answer to this search as well.
    m_searchCancelled = false;
    // The callback keeps its own copy of the number. If search 1 is cancelled, reset moves the
    // counter to 2 and the next search gets 3, so a late answer to 1 no longer matches.
    const quint64 seq = ++m_searchSeq;
    IYnChatHandle* chat = ynChatHandle("findUser");
    if (!chat) return;
    // The callback may run after the window is gone. A QPointer turns null then, where a captured
    // this would dangle.
    QPointer<CYnFindFriendForm> self(this);
    const SharedYnUserContactPtr now = chat->findUser(
        uid,
        [self, seq](const SharedYnUserContactPtr& user) {
            // The null test has to stay first, since the other two read members through self.
            if (!self || self->m_searchCancelled || seq != self->m_searchSeq) return;
            self->m_foundUser = user;
            self->showSearchResult();
        },
        false);
    // findUser may return the user directly; a null means the answer is left to the callback.
    // Comparing the number again covers a reset or a new search that happened during the call.
    if (now && seq == m_searchSeq) {
        m_foundUser = now;
        showSearchResult();
    }
}

// Sorts the answer into three cases: no user and already a friend both go to the error page,
// anyone else to the result page. It reads m_foundUser, which the caller must set beforehand.
void CYnFindFriendForm::showSearchResult()
{
    if (!m_foundUser) {
        // The friend case below switches this label to rich text, so the format is set back each
        // time.
        m_ui->labelErrorMsg->setTextFormat(Qt::PlainText);
        m_ui->labelErrorMsg->setText(QObject::tr("the user has not been registered, please search again!"));
        m_ui->stackedWidget->setCurrentIndex(3);
        return;
    }
    if (ynIsFriend(m_foundUser)) {
        // Shortened first and escaped afterwards. The other way round, the cut could fall inside
        // an entity such as &amp;amp; and the width would be measured on the escaped text.
        const QString name = ynElideRight(m_ui->labelErrorMsg, userDisplayName(m_foundUser.get()), 100);
        const QString link = QStringLiteral("<a style=\"color:#20a7ff;\">") +
                             QStringLiteral("<label>%1</label>").arg(name.toHtmlEscaped()) +
                             QStringLiteral("</a>");
        m_ui->labelErrorMsg->setTextFormat(Qt::RichText);
        // The three values go into one arg call, which replaces them in a single pass. With
        // chained calls, a name containing "%3" would be taken for a placeholder.
        m_ui->labelErrorMsg->setText(QStringLiteral("%1 %2 %3")
                                         .arg(QObject::tr("you and ").toHtmlEscaped(), link,
                                              QObject::tr(" already is good friend!").toHtmlEscaped()));
        m_ui->stackedWidget->setCurrentIndex(3);
        return;
    }
    setUserInfo(m_foundUser->gender, m_foundUser->ident, QString::fromStdWString(m_foundUser->username),
                ynAvatarPath(m_foundUser), QString::fromStdWString(m_foundUser->signature));
    m_ui->stackedWidget->setCurrentIndex(2);
}

void CYnFindFriendForm::setUserInfo(int gender, int identity, const QString& name, const QString& avatarPath,
                                    const QString& signature)
{
    // The label shows the name cut to 100 pixels, while the tooltip carries it in full.
    ynSetPlainText(m_ui->labelName, ynElideRight(m_ui->labelName, name, 100));
    m_ui->labelName->setToolTip(ynPlainToolTip(name));
    setIdentAvatar(m_ui->labelAvatar, avatarPath, identity, QSize(60, 60), 8);
    m_ui->labelGender->setPixmap(genderIcon(gender));
    m_ui->labelGender->setToolTip(genderName(gender));
    ynSetPlainText(m_ui->labelSignature, signature);
}

// Ends the current search and returns to page 0. Passing false keeps the typed UID so that it can
// be corrected; true empties the field as well.
void CYnFindFriendForm::reset(bool clearInput)
{
    m_searchCancelled = true;
    // Raising the counter outdates a pending answer for good, even after the next search has
    // cleared the cancelled flag.
    ++m_searchSeq;
    m_foundUser.reset();
    if (clearInput) m_ui->editInput->clear();
    m_ui->buttonAddfriend->show();
    m_ui->stackedWidget->setCurrentIndex(0);
    // Called directly because setCurrentIndex sends no signal when page 0 is already showing.
    updateFindButton();
    updateTitle();
}

void CYnFindFriendForm::updateFindButton()
{
    QPushButton* button = m_ui->buttonFind;
    if (m_ui->stackedWidget->currentIndex() == 0) {
        button->setText(QObject::tr("find"));
        button->setToolTip(QObject::tr("find"));
        // The style sheet selects the button by object name, so the name is changed before the
        // matching sheet is set. As a result, a lookup by the name "buttonFind" succeeds only on
        // the input page.
        button->setObjectName(QStringLiteral("buttonFind"));
        button->setStyleSheet(buttonStyleFilled(QStringLiteral("buttonFind")));
    } else {
        button->setText(QObject::tr("back"));
        button->setToolTip(QObject::tr("back"));
        button->setObjectName(QStringLiteral("buttonBack"));
        button->setStyleSheet(buttonStyleOutlined(QStringLiteral("buttonBack")));
    }
}

void CYnFindFriendForm::updateTitle()
{
    m_ui->labelTitle->setText(QObject::tr("Find Friend"));
}

// Handles three things: the loading animation, the Enter keys in the input, and clicks on the
// found user's name or avatar.
bool CYnFindFriendForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->pageSearching) {
        // Tying the movie to the page's visibility means it does not run unseen, whichever call
        // switched the page or closed the window.
        if (event->type() == QEvent::Show) m_ui->movieLoading->start();
        if (event->type() == QEvent::Hide) m_ui->movieLoading->stop();
        return CYNDragWidget::eventFilter(watched, event);
    }
    if (watched == m_ui->editInput && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the number pad. Returning true keeps
        // the key press from reaching the field.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            startSearch();
            event->accept();
            return true;
        }
    }
    // The filter needs the ids of a user, so clicks on the name and avatar have no such effect
    // until one is found.
    if (m_foundUser) {
        if (avatarClickFilter(m_ui->labelName, watched, event, m_foundUser->id, m_foundUser->inviteUserId))
            return true;
        if (avatarClickFilter(m_ui->labelAvatar, watched, event, m_foundUser->id, m_foundUser->inviteUserId))
            return true;
    }
    return CYNDragWidget::eventFilter(watched, event);
}
