#include "YnAskBox.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "YnUiUtils.h"

void CYnAskBoxUi::setupUi(QWidget* box)
{
    box->resize(320, 175);
    box->setMinimumSize(320, 160);
    auto* outer = new QVBoxLayout(box);
    outer->setSpacing(0);
    outer->setContentsMargins(16, 16, 16, 16);
    widgetMain = new QWidget(box);
    widgetMain->setObjectName("askbox_widgetMain");
    outer->addWidget(widgetMain);
    auto* column = new QVBoxLayout(widgetMain);
    labelText = new QLabel(widgetMain);
    labelText->setObjectName("askbox_labelText");
    // A question longer than the box is wide goes on over more lines,
    // never cut at both ends.
    labelText->setWordWrap(true);
    labelText->setAlignment(Qt::AlignCenter);
    column->addWidget(labelText);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonOk = new QPushButton(widgetMain);
    buttonOk->setObjectName("askbox_buttonOk");
    buttonOk->setMaximumSize(68, 28);
    row->addWidget(buttonOk);
    buttonCancel = new QPushButton(widgetMain);
    buttonCancel->setObjectName("askbox_buttonCancel");
    buttonCancel->setMaximumSize(68, 28);
    buttonCancel->setAutoDefault(false);
    buttonCancel->setDefault(true);
    row->addWidget(buttonCancel);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(row);
    retranslateUi();
}

void CYnAskBoxUi::retranslateUi()
{
    labelText->setText(QObject::tr("are you sure to exit?"));
    buttonOk->setText(QObject::tr("confirm"));
    buttonCancel->setText(QObject::tr("cancel"));
}

// ---------------------------------------------------------------------------
CYnAskBox::CYnAskBox(QWidget* parent) : CYnModalBox(parent, true, false), m_ui(new CYnAskBoxUi)
{
    m_ui->setupUi(this);
    setMovable(true);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    setStyleSheet(readTextFile(":/resources/styles/formaskbox.css"));
    connect(m_ui->buttonCancel, &QPushButton::clicked, this, [this]() { finish(0); });
    connect(m_ui->buttonOk, &QPushButton::clicked, this, [this]() { finish(1); });
    m_ui->buttonOk->setDefault(true);
    m_ui->buttonCancel->setDefault(true);
    m_ui->buttonCancel->setFocus();
    resize(320, 160);
}

CYnAskBox::~CYnAskBox()
{
    delete m_ui;
}

void CYnAskBox::setButtonText(const QString& confirmText, const QString& cancelText)
{
    m_ui->buttonOk->setText(confirmText);
    m_ui->buttonCancel->setText(cancelText);
}

int CYnAskBox::exec(const QString& question)
{
    if (!question.isEmpty()) m_ui->labelText->setText(question);
    fitQuestion();
    showModal();
    m_ui->buttonCancel->setFocus();
    return waitForAnswer();
}

void CYnAskBox::fitQuestion()
{
    // As wide as built; taller only when the question needs more lines than
    // the box holds.
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > height()) resize(width(), needed);
}

int CYnAskBox::ask(QWidget* parent, const QString& question)
{
    // The box lives for its question only. Kept as its parent's child, each
    // question left a window of the program behind for as long as the
    // parent lived.
    QPointer<CYnAskBox> box = new CYnAskBox(parent);
    const int result = box->exec(question);
    delete box.data();  // none when it went with its parent during the question
    return result;
}

void CYnAskBox::keyPressEvent(QKeyEvent* ev)
{
    if (ev->key() == Qt::Key_Escape) m_ui->buttonCancel->click();
}
