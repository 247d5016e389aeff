/*
 * Shows the notice that the account was signed in elsewhere and restarts the client once it is
 * dismissed. CYnOfflineFormUi builds the widgets and sets their texts, and CYnOfflineForm connects
 * the buttons. Close and OK both run restartClient, which tries to start a new client, closes the
 * notice and then calls on the tray form. The modify button leaves the notice open and passes the
 * request to the login handle.
 */
#include "YnOfflineForm.h"

#include <YnLog.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "YnAvatarLabel.h"
#include "YnAvatarPaint.h"
#include "YnBoxFrame.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnHandles.h"
#include "YnMessageBox.h"
#include "YnProgramStart.h"
#include "YnSignedOffText.h"
#include "YnTrayOpeners.h"
#include "YnUiUtils.h"

namespace {

const char* const kLogFile = "ui\\YnOfflineForm";

}  // namespace

// Being a child object of the window, this is deleted with it and needs no delete in the form.
CYnOfflineFormUi::CYnOfflineFormUi(QWidget* window) : QObject(window)
{
    setupUi(window);
}

void CYnOfflineFormUi::setupUi(QWidget* window)
{
    window->resize(352, 212);
    window->setMinimumSize(352, 212);
    // Equal minimum and maximum sizes keep the user from resizing the notice.
    window->setMaximumSize(352, 212);
    YnBoxFrameNames names;
    names.closeWithoutFocus = true;
    const YnBoxFrame frame = ynBuildBoxFrame(window, names);
    QWidget* widgetMain = frame.widgetMain;
    labelTitle = frame.labelTitle;
    buttonClose = frame.buttonClose;
    auto* main = frame.mainLayout;

    auto* content = new QVBoxLayout;
    content->setSpacing(10);
    content->setContentsMargins(20, 20, 10, 10);
    auto* body = new QWidget(widgetMain);
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setSpacing(10);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    labelAvatar = new CYnControlLabelIdentAvatar(body);
    labelAvatar->setObjectName(QStringLiteral("labelAvatar"));
    labelAvatar->setFixedSize(68, 68);
    bodyLayout->addWidget(labelAvatar, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->setContentsMargins(0, 0, 0, 0);
    labelTip = new QLabel(body);
    labelTip->setObjectName(QStringLiteral("labelTip"));
    labelTip->setMinimumSize(0, 0);
    // Makes a long text wrap inside the fixed window. Of its 352, margins of 20 and 10, the
    // avatar's 68 and a gap of 10 leave at most 244 for the text column.
    labelTip->setMaximumWidth(200);
    labelTip->setWordWrap(true);
    labelTip->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(labelTip);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->setContentsMargins(0, 0, 0, 0);
    labelInfo = new QLabel(body);
    labelInfo->setObjectName(QStringLiteral("labelInfo"));
    row->addWidget(labelInfo);
    buttonModify = new QPushButton(body);
    buttonModify->setObjectName(QStringLiteral("buttonModify"));
    buttonModify->setFocusPolicy(Qt::NoFocus);
    buttonModify->setContextMenuPolicy(Qt::NoContextMenu);
    row->addWidget(buttonModify);
    texts->addLayout(row);
    bodyLayout->addLayout(texts);
    content->addWidget(body);
    main->addLayout(content);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->setContentsMargins(20, 0, 20, 20);
    // Takes up the spare width and so pushes the OK button to the right.
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonOk = new QPushButton(widgetMain);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setFocusPolicy(Qt::NoFocus);
    buttonOk->setContextMenuPolicy(Qt::NoContextMenu);
    buttons->addWidget(buttonOk);
    main->addLayout(buttons);
    // Comes last because it writes into the labels and buttons created above.
    retranslateUi(window);
}

void CYnOfflineFormUi::retranslateUi(QWidget* window)
{
    window->setWindowTitle(QStringLiteral("下线通知"));
    // Copies the window title, which therefore has to be set first.
    labelTitle->setText(window->windowTitle());
    labelTip->setText(QString::fromWCharArray(kYnSignedInElsewhere));
    labelInfo->setText(QStringLiteral("如果不是您本人操作，建议您"));
    buttonModify->setText(QStringLiteral("修改密码"));
    buttonOk->setText(QStringLiteral("确定"));
    buttonClose->setToolTip(QObject::tr("close"));
}

CYnOfflineForm::CYnOfflineForm(QWidget* parent) : CYNDragWidget(parent, true, false)
{
    m_ui = new CYnOfflineFormUi(this);
    // Closing deletes the form, so the pointer that showNotice() returns is good only until then.
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formoffline.css")));
    setIdentAvatar(m_ui->labelAvatar, QString(), -1, QSize(60, 60), 8);
    connect(m_ui->buttonClose, &QPushButton::clicked, this, [this] { restartClient(); });
    connect(m_ui->buttonOk, &QPushButton::clicked, this, [this] { restartClient(); });
    connect(m_ui->buttonModify, &QPushButton::clicked, this, [] {
        // Without a login handle the click does nothing.
        if (CYnObjectHandle* handle = CYnObjectUi::getHandle(eIdLogin)) handle->doAction(4);
    });
}

CYnOfflineForm::~CYnOfflineForm() = default;

CYnOfflineForm* CYnOfflineForm::showNotice()
{
    auto* notice = new CYnOfflineForm;
    notice->showWindow();
    // A normal window, whatever opened it.
    notice->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    // Changing a window flag hides a window that is already visible, so it has to be shown again.
    notice->show();
    return notice;
}

void CYnOfflineForm::restartClient()
{
    // A second click on OK or close must not start a second client. The flag is not reset, even
    // when the start fails.
    if (m_restarting) return;
    m_restarting = true;
    const QString path = ynClientProgramPath();
    QString error;
    const bool started = ynStartProgram(path, QStringList{QStringLiteral("slient")}, &error);
    YNLOG_NOTICE(kLogFile) << "restart path=" << path.toStdWString()
                           << "  ret=" << (started ? "true" : "false");
    if (!started) {
        // Told before the quit, so the user knows to start the client again.
        ynTellUser(QStringLiteral("温馨提示"),
                   QObject::tr("The client could not be started again: %1").arg(error));
    }
    // Reached after a failed start too. The deletion that close() triggers waits for the event
    // loop, so the form still exists while this method finishes.
    close();
    if (auto* tray = dynamic_cast<IYnSystemTray*>(::getForm(eIdTray))) tray->doAction(2);
}
