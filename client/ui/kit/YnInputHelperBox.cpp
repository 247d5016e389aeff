/*
 * Runs a small modal window that asks for one line of text and refuses an empty answer. The
 * constructor has the Ui object build the widgets, then wires the close and cancel buttons to
 * finish(0). An exec call empties the field, shows the box, checks clicks on the confirm button
 * and blocks in waitForAnswer until the box is answered, closed or destroyed. The caller reads
 * text() after exec returns, as the field is cleared only on entry to the next exec.
 */
#include "YnInputHelperBox.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "YnBalloonTip.h"
#include "YnBoxFrame.h"
#include "YnUiUtils.h"

void CYnInputHelperBoxUi::setupUi(QWidget* box)
{
    box->resize(352, 222);
    // Equal minimum and maximum sizes pin the box to 352 by 222.
    box->setMinimumSize(352, 222);
    box->setMaximumSize(352, 222);
    YnBoxFrameNames names;
    names.prefix = QStringLiteral("inputHelperBox_");
    const YnBoxFrame frame = ynBuildBoxFrame(box, names);
    widgetMain = frame.widgetMain;
    labelTitle = frame.labelTitle;
    buttonClose = frame.buttonClose;
    auto* mainLayout = frame.mainLayout;

    auto* content = new QVBoxLayout;
    content->setSpacing(0);
    content->addSpacing(30);
    editText = new QLineEdit(widgetMain);
    editText->setObjectName("inputHelperBox_editText");
    editText->setFixedSize(280, 48);
    content->addWidget(editText, 0, Qt::AlignHCenter);
    content->addSpacing(26);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    buttonOk = ynBoxButton(widgetMain, QStringLiteral("inputHelperBox_buttonOk"), QSize(68, 28));
    row->addWidget(buttonOk, 0, Qt::AlignRight);
    buttonCancel = ynBoxButton(widgetMain, QStringLiteral("inputHelperBox_buttonCancel"), QSize(68, 28));
    row->addWidget(buttonCancel, 0, Qt::AlignLeft);
    content->addLayout(row);
    content->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    mainLayout->addLayout(content);
    retranslateUi();
}

void CYnInputHelperBoxUi::retranslateUi()
{
    buttonClose->setToolTip(QObject::tr("close"));
    buttonOk->setText(QObject::tr("confirm"));
    buttonCancel->setText(QObject::tr("cancel"));
}

// ---------------------------------------------------------------------------
CYnInputHelperBox::CYnInputHelperBox(QWidget* parent)
    : CYnModalBox(parent, false, false), m_ui(new CYnInputHelperBoxUi(this))
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    // The shadow background without the 16-pixel process-wide edge width.
    setBackgroundImage(QPixmap(":/resources/images/shadow.png"), QMargins(16, 16, 16, 16));
    setStyleSheet(readTextFile(":/resources/styles/forminputhelperbox.css"));
    m_ui->buttonCancel->setDefault(true);
    m_ui->buttonOk->setFocus();
    m_ui->buttonOk->setDefault(true);
    auto cancel = [this]() { finish(0); };
    connect(m_ui->buttonClose, &QPushButton::clicked, this, cancel);
    connect(m_ui->buttonCancel, &QPushButton::clicked, this, cancel);
}

CYnInputHelperBox::~CYnInputHelperBox()
{
    // m_ui is also a QObject child of the box; deleting it here takes it off the child list, so it
    // is not deleted twice.
    delete m_ui;
}

void CYnInputHelperBox::setTitle(const QString& title)
{
    m_ui->labelTitle->setText(title);
}

void CYnInputHelperBox::setPlaceholderText(const QString& text)
{
    m_ui->editText->setPlaceholderText(text);
}

void CYnInputHelperBox::setValidator(QValidator* validator)
{
    // The line edit takes no ownership, so the validator stays the caller's to delete.
    m_ui->editText->setValidator(validator);
}

QString CYnInputHelperBox::text() const
{
    return m_ui->editText->text();
}

int CYnInputHelperBox::exec()
{
    m_ui->editText->clear();
    showModal();
    // Connected for this one wait only.
    const QMetaObject::Connection check = connect(m_ui->buttonOk, &QPushButton::clicked, this, [this]() {
        QLineEdit* edit = m_ui->editText;
        if (edit->text().isEmpty()) {
            // Only a tip appears under the field; without finish the event loop keeps waiting for
            // another try.
            CYnBalloonTip::showTip(edit->mapToGlobal(edit->rect().bottomLeft()),
                                   QStringLiteral("密码不能为空!"), 2, 0);
            return;
        }
        finish(1);
    });
    const int result = waitForAnswer();
    // This static disconnect needs only the handle, so it works even when the box was destroyed
    // during the wait. Without it a second exec would run the check twice for one click.
    disconnect(check);
    return result;
}

void CYnInputHelperBox::keyPressEvent(QKeyEvent* ev)
{
    switch (ev->key()) {
        case Qt::Key_Escape:
            // Keys go through click(), so Escape and Enter take the same paths as the mouse,
            // including the check for empty text.
            m_ui->buttonCancel->click();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_ui->buttonOk->click();
            break;
        default:
            // Only the focus moves; this key press is not passed on to the field.
            if (!m_ui->editText->hasFocus()) m_ui->editText->setFocus();
            break;
    }
}
