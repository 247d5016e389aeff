/*
 * Runs the sign-in window from picking an account to handing over its credentials. The account
 * box, the password field and the two check boxes feed submitLogin, which passes trimmed,
 * non-empty fields to the login handle. The answer comes back through setValue and doAction, which
 * switch pages, show an error balloon or open the main window. fillAccount loads a stored account
 * into the fields and may start a one-second auto-login countdown, whose timer id sits in the ui
 * object. Editing either field stops that countdown, so the order of writes in fillAccount
 * matters.
 */
#include "YnLoginForm.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimerEvent>

#include "YnAvatarPaint.h"
#include "YnBalloonTip.h"
#include "YnDbPeers.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnLoginControls.h"
#include "YnLoginFormUi.h"
#include "YnMainOpeners.h"
#include "YnSystemTray.h"
#include "YnTrayDesktop.h"
#include "YnUiUtils.h"

namespace {

const char* const kEmptyAvatar = ":/resources/images/avatar_empty.png";

}  // namespace

// Builds the window and also shows it, since initForm ends in showForm. The widgets come first
// because every later step reaches them through m_ui. The signals are connected last, so the
// initial styling and avatar run without any handler reacting.
CYnLoginForm::CYnLoginForm(QWidget* parent) : CYNDragWidget(parent, true, false)
{
    m_ui = new CYnLoginFormUi(this);
    registerForm(eIdLogin, this);
    // Without a notification area nothing could bring a hidden tool window
    // back, so the window then keeps its taskbar entry.
    Qt::WindowFlags flags = windowFlags() | Qt::WindowStaysOnTopHint;
    if (ynTrayDesktop()->isTrayAvailable()) flags |= Qt::Tool;
    // Changing the flags hides a widget in Qt, so this has to come before initForm shows the
    // window.
    setWindowFlags(flags);
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formlogin.css")));
    initForm();
    initConnections();
}

CYnLoginForm::~CYnLoginForm()
{
    // The entry is removed only while it still points to this window. If another window has
    // registered under the same id, its entry stays.
    if (getForm(eIdLogin) == this) unregisterForm(eIdLogin);
}

void CYnLoginForm::initForm()
{
    // An empty path makes setAvatar use the built-in empty picture.
    setAvatar(QString());
    m_ui->comboboxName->setStyleSheet(QStringLiteral("QComboBox:hover{color:#31afff;}"));
    updateEditStyle(m_ui->comboboxName->lineEdit());
    updateEditStyle(m_ui->editPass);
    showForm();
    // The tray lives as long as the program; the registry holds it.
    new CYnSystemTray;
}

void CYnLoginForm::initConnections()
{
    CYnLoginFormUi* ui = m_ui;
    ui->comboboxName->installEventFilter(this);
    // The cast is unchecked and relies on setupUi having installed exactly this delegate type on
    // the combo box. Change the two together.
    auto* delegate = static_cast<CYnLoginNameItemDelegate*>(ui->comboboxName->itemDelegate());
    connect(delegate, &CYnLoginNameItemDelegate::signalDeleteItem, this, [this](const QModelIndex& index) {
        // The name is read before removeItem, because the index stops being valid once its row is
        // gone.
        const QString name = index.data(Qt::DisplayRole).toString();
        removeAccount(name);
        m_ui->comboboxName->removeItem(index.row());
    });
    QLineEdit* nameEdit = ui->comboboxName->lineEdit();
    connect(nameEdit, &QLineEdit::textChanged, this, [this, nameEdit](const QString& text) {
        stopAutoLoginTimer();
        updateEditStyle(nameEdit);
        // The placeholder disappears as soon as the field has text, so the same hint then moves to
        // the label above it. Clearing the field empties the label again.
        m_ui->labelName->setText(text.isEmpty() ? QString() : QObject::tr("Enter Your Account,Please!"));
    });
    // This runs on every change of the text, so typing past a known account name empties the
    // password and both boxes through fillAccount.
    connect(ui->comboboxName, &QComboBox::editTextChanged, this, [this](const QString& text) {
        stopAutoLoginTimer();
        fillAccount(text, false);
    });
    connect(ui->editPass, &QLineEdit::textChanged, this, [this](const QString& text) {
        stopAutoLoginTimer();
        updateEditStyle(m_ui->editPass);
        m_ui->labelPass->setText(text.isEmpty() ? QString() : QObject::tr("Enter Your Password,Please!"));
    });
    // Picking the entry that is already shown leaves the text unchanged and sends no
    // editTextChanged. This signal still arrives, so the account is filled in again.
    connect(ui->comboboxName, &QComboBox::textActivated, this, [this](const QString& text) {
        stopAutoLoginTimer();
        fillAccount(text, false);
    });
    connect(ui->buttonLogin, &QPushButton::clicked, this, [this] { submitLogin(); });
    connect(ui->editPass, &CYnLoginControlPassowrdEdit::signalReturnClick, this, [this] { submitLogin(); });
    connect(ui->buttonMin, &QPushButton::clicked, this, [this] { minimise(); });
    connect(ui->buttonClose, &QPushButton::clicked, this, [this] { quitApplication(); });
    connect(ui->buttonCancel, &QPushButton::clicked, this, [this] {
        stopAutoLoginTimer();
        cancelLogin();
    });
    connect(ui->editPass, &CYnLoginControlPassowrdEdit::signalButtonClick, this,
            [this] { openForgetPassword(); });
    connect(ui->buttonRegAccount, &QPushButton::clicked, this, [this] { openRegister(); });
    // The two boxes are tied together: dropping the remembered password drops auto-login, and
    // ticking auto-login ticks remember. The clicked signal does not fire for setChecked, so the
    // handlers cannot set each other off.
    connect(ui->checkboxRemmber, &QCheckBox::clicked, this, [this] {
        if (!m_ui->checkboxRemmber->isChecked()) m_ui->checkboxAutoLogin->setChecked(false);
    });
    connect(ui->checkboxAutoLogin, &QCheckBox::clicked, this, [this] {
        stopAutoLoginTimer();
        if (m_ui->checkboxAutoLogin->isChecked()) m_ui->checkboxRemmber->setChecked(true);
    });
}

// --- form interface ---------------------------------------------------------------

void CYnLoginForm::setValue(int key, const CYnValue& value)
{
    // Key 2 carries an error text and key 3 an avatar path; other keys are ignored. For an error
    // the window goes back to the input page first, so that the login button the balloon hangs
    // under is visible.
    if (key == 2) {
        const QString text = QString::fromStdWString(value.toWString());
        cancelLogin();
        warn(m_ui->buttonLogin, text);
    } else if (key == 3) {
        setAvatar(QString::fromStdWString(value.toWString()));
    }
}

void CYnLoginForm::doAction(int action)
{
    // Action 0 returns to the input page, 1 shows the logging-in page with both animations
    // running, and 4 hides this window and creates the main one. The page numbers are the order in
    // which setupUi adds the pages.
    switch (action) {
        case 0:
            m_ui->widgetLogining->stop();
            if (QMovie* movie = m_ui->labelLogingImage->movie()) movie->stop();
            m_ui->stackedWidget->setCurrentIndex(0);
            break;
        case 1:
            m_ui->stackedWidget->setCurrentIndex(1);
            m_ui->widgetLogining->start();
            if (QMovie* movie = m_ui->labelLogingImage->movie()) movie->start();
            break;
        case 4:
            hide();
            ynCreateMainForm();
            break;
        default:
            break;
    }
}

void CYnLoginForm::showForm()
{
    showWindow();
}

void CYnLoginForm::hideForm()
{
    hide();
}

void CYnLoginForm::closeForm()
{
    close();
}

bool CYnLoginForm::isFormVisible()
{
    return isVisible();
}

void CYnLoginForm::setAccountList(const std::shared_ptr<std::vector<std::wstring>>& names)
{
    if (!names || names->empty()) return;
    for (const std::wstring& name : *names) m_ui->comboboxName->addItem(QString::fromStdWString(name));
    // The first name is the one filled in, and this is the one call here that allows the
    // auto-login countdown to start. A null or empty list leaves the window as it is.
    fillAccount(QString::fromStdWString(names->front()), true);
}

// --- operations ----------------------------------------------------------------------

void CYnLoginForm::fillAccount(const QString& account, bool allowAutoLogin)
{
    const std::shared_ptr<_YnUserConfig> user = ynFindUser(account.toStdWString());
    // For an unknown account the password, boxes and picture of the previous one are wiped, while
    // the typed name stays.
    if (!user) {
        clearAccountFields();
        setAvatar(QString());
        return;
    }
    m_ui->checkboxRemmber->setChecked(user->isRemember != 0);
    m_ui->checkboxAutoLogin->setChecked(user->isAutoLogin != 0);
    const QString name = QString::fromStdWString(user->username);
    if (m_ui->comboboxName->currentText() != name) {
        // Writing the name back must not refill (and so clear) what is
        // being filled here.
        const QSignalBlocker block(m_ui->comboboxName);
        m_ui->comboboxName->setEditText(name);
    }
    // Only a remembered password is ever put into the field.
    m_ui->editPass->setText(user->isRemember ? QString::fromStdWString(user->password) : QString());
    const std::shared_ptr<_YnImg> image = ynLoadImage(user->avatarUrl);
    setAvatar(image ? QString::fromStdWString(image->localPath) : QString());
    // This must stay the last step. Writing the name or password above fires textChanged, whose
    // handlers stop the countdown, so a timer started earlier would be killed at once.
    if (allowAutoLogin && user->isAutoLogin) startAutoLoginTimer();
}

void CYnLoginForm::setAvatar(const QString& path)
{
    QString file = path;
    if (file.isEmpty() || !QFileInfo::exists(file)) file = QString::fromLatin1(kEmptyAvatar);
    QPixmap avatar;
    // If even the chosen file cannot be loaded, the label keeps the picture it has.
    if (!avatar.load(file)) return;
    const QPixmap picture = compositeAvatar(
        avatar, QPixmap(QStringLiteral(":/resources/images/avatar_mask.png")),
        QPixmap(QStringLiteral(":/resources/images/circle_mask.png")), m_ui->labelAvatar->size());
    if (!picture.isNull()) m_ui->labelAvatar->setPixmap(picture);
}

void CYnLoginForm::clearAccountFields()
{
    m_ui->editPass->clear();
    m_ui->checkboxRemmber->setChecked(false);
    m_ui->checkboxAutoLogin->setChecked(false);
}

// Reached from the login button, the Return key in either field and the countdown. Both texts are
// trimmed, so " bob " is sent as "bob" and a password of spaces counts as empty. The page does not
// change here; that waits for the handle to call doAction(1).
void CYnLoginForm::submitLogin()
{
    const QString account = m_ui->comboboxName->currentText().trimmed();
    if (account.isEmpty()) {
        warn(m_ui->comboboxName, QObject::tr("Enter Your Account,Try Again!"));
        return;
    }
    const QString password = m_ui->editPass->text().trimmed();
    if (password.isEmpty()) {
        warn(m_ui->editPass, QObject::tr("Enter Passowrd,Try Again!"));
        return;
    }
    requestLogin(account, password, m_ui->checkboxRemmber->isChecked(), m_ui->checkboxAutoLogin->isChecked());
}

void CYnLoginForm::requestLogin(const QString& account, const QString& password, bool remember,
                                bool autoLogin)
{
    // With no handle set, or one of another type, the cast gives null and the request is dropped
    // silently.
    if (auto* handle = dynamic_cast<IYnLoginHandle*>(CYnObjectUi::getHandle()))
        handle->login(account.toStdWString(), password.toStdWString(), remember, autoLogin);
}

void CYnLoginForm::removeAccount(const QString& account)
{
    if (auto* handle = dynamic_cast<IYnLoginHandle*>(CYnObjectUi::getHandle()))
        handle->onAccountChanged(account.toStdWString());
}

void CYnLoginForm::loginHandleAction(int action)
{
    if (CYnObjectHandle* handle = CYnObjectUi::getHandle()) handle->doAction(action);
}

void CYnLoginForm::cancelLogin()
{
    // The handle's action numbers are separate from the form's own: 2 tells the handle to cancel,
    // while doAction(0) on the next line puts this window back on its input page.
    loginHandleAction(2);
    doAction(0);
}

void CYnLoginForm::quitApplication()
{
    loginHandleAction(1);
}

void CYnLoginForm::openForgetPassword()
{
    loginHandleAction(3);
}

void CYnLoginForm::openRegister()
{
    loginHandleAction(5);
}

void CYnLoginForm::minimise()
{
    // The tray brings a hidden window back; without a tray it is only
    // minimised, so that its taskbar entry can.
    if (ynTrayDesktop()->isTrayAvailable())
        hide();
    else
        showMinimized();
}

// The style depends on whether the field is empty, with the hover colour given to filled fields.
// It must therefore be called again after each text change, as the textChanged handlers do.
void CYnLoginForm::updateEditStyle(QLineEdit* edit)
{
    if (edit->text().isEmpty())
        edit->setStyleSheet(
            QStringLiteral("QLineEdit{background-color:transparent;color:#3f658d;font-size:12px;}"));
    else
        edit->setStyleSheet(
            QStringLiteral("QLineEdit{background-color:transparent;color:#575e65;font-size:12px;} "
                           "QLineEdit:hover{color:#31afff;}"));
}

void CYnLoginForm::warn(QWidget* under, const QString& text)
{
    // Service texts are shown as they are, never as markup.
    const QPoint at = under->mapToGlobal(under->rect().bottomLeft());
    if (auto* tip = qobject_cast<CYnBalloonTip*>(CYnBalloonTip::showTip(at, text, 2, 0)))
        tip->textLabel()->setTextFormat(Qt::PlainText);
}

void CYnLoginForm::startAutoLoginTimer()
{
    // A second call leaves a running countdown alone instead of restarting it. A coarse timer may
    // be about 5 percent off, so 1000 ms means roughly 950 to 1050.
    if (m_ui->autoLoginTimer != 0) return;
    m_ui->autoLoginTimer = startTimer(kAutoLoginMs, Qt::CoarseTimer);
}

void CYnLoginForm::stopAutoLoginTimer()
{
    if (m_ui->autoLoginTimer != 0) killTimer(m_ui->autoLoginTimer);
    // Zero means no countdown, and isAutoLoginPending and timerEvent both rely on that.
    m_ui->autoLoginTimer = 0;
}

bool CYnLoginForm::isAutoLoginPending() const
{
    return m_ui->autoLoginTimer != 0;
}

// --- events -----------------------------------------------------------------------------

bool CYnLoginForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->comboboxName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return in the account box moves on to an empty password field and otherwise submits.
            // The text is not trimmed here, so a password of spaces goes to submitLogin, which
            // shows the warning.
            if (m_ui->editPass->text().isEmpty())
                m_ui->editPass->setFocus();
            else
                submitLogin();
            // Returning true consumes the key, so the combo box does not handle Return as well.
            return true;
        }
    }
    return CYNDragWidget::eventFilter(watched, event);
}

void CYnLoginForm::timerEvent(QTimerEvent* event)
{
    // Timers with other ids belong to the base class and are passed on.
    if (event->timerId() != m_ui->autoLoginTimer) {
        CYNDragWidget::timerEvent(event);
        return;
    }
    submitLogin();
    // Timers from startTimer repeat, so without this the login would be submitted again every
    // second.
    stopAutoLoginTimer();
}

void CYnLoginForm::hideEvent(QHideEvent*)
{
    // Nothing turns in a hidden window: the busy picture would go on reading
    // and repainting its frames for as long as the program runs.
    m_ui->widgetLogining->stop();
    if (QMovie* movie = m_ui->labelLogingImage->movie()) movie->stop();
}

void CYnLoginForm::showEvent(QShowEvent* event)
{
    CYnWidgetBase::showEvent(event);
}
