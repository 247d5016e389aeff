/*
 * Lets a short notice text be edited and sent, and keeps the window for reuse by hiding it instead
 * of closing it. A change of the text runs the counter, which also applies the length limit.
 * Saving only sends; the window then waits for setSaveResult, which hides and empties it on
 * success or leaves the text in place for another try.
 */
#include "YnLiveFormNotice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "YnAvatarPaint.h"
#include "YnBalloonTip.h"
#include "YnHandles.h"
#include "YnLiveChatEnv.h"
#include "YnTextLimit.h"
#include "YnUiUtils.h"

// Builds the widgets as children of the form, which therefore owns them; this object only keeps
// pointers. Of 432 x 252, the outer margins and the title leave 400 x 190, and the inner margins
// 360 x 150.
void CYnLiveFormNoticeUi::setupUi(QWidget* form)
{
    form->setFixedSize(432, 252);
    auto* outer = new QVBoxLayout(form);
    outer->setSpacing(0);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* main = new QWidget(form);
    main->setObjectName(QStringLiteral("editNotice_widgetMain"));
    main->setAttribute(Qt::WA_StyledBackground, true);
    outer->addWidget(main);
    auto* column = new QVBoxLayout(main);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    auto* title = new QWidget(main);
    title->setFixedHeight(30);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setSpacing(0);
    titleRow->setContentsMargins(15, 0, 0, 0);
    editNotice_labelTitle = new QLabel(title);
    editNotice_labelTitle->setObjectName(QStringLiteral("editNotice_labelTitle"));
    titleRow->addWidget(editNotice_labelTitle);
    titleRow->addStretch();
    editNotice_buttonClose = new QPushButton(title);
    editNotice_buttonClose->setObjectName(QStringLiteral("editNotice_buttonClose"));
    editNotice_buttonClose->setFixedSize(30, 30);
    editNotice_buttonClose->setFocusPolicy(Qt::NoFocus);
    titleRow->addWidget(editNotice_buttonClose);
    column->addWidget(title);

    auto* inner = new QVBoxLayout;
    inner->setSpacing(12);
    inner->setContentsMargins(20, 20, 20, 20);
    editNotice_textEditInput = new QTextEdit(main);
    editNotice_textEditInput->setObjectName(QStringLiteral("editNotice_textEditInput"));
    editNotice_textEditInput->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    inner->addWidget(editNotice_textEditInput);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    editNotice_labelWorkTip = new QLabel(main);
    editNotice_labelWorkTip->setObjectName(QStringLiteral("editNotice_labelWorkTip"));
    editNotice_labelWorkTip->setTextFormat(Qt::RichText);
    row->addWidget(editNotice_labelWorkTip);
    row->addStretch();
    editNotice_buttonSave = new QPushButton(main);
    editNotice_buttonSave->setObjectName(QStringLiteral("editNotice_buttonSave"));
    editNotice_buttonCancel = new QPushButton(main);
    editNotice_buttonCancel->setObjectName(QStringLiteral("editNotice_buttonCancel"));
    // Without focus of their own, the buttons leave the cursor in the text box when clicked.
    for (QPushButton* b : {editNotice_buttonSave, editNotice_buttonCancel}) {
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setContextMenuPolicy(Qt::NoContextMenu);
        b->setCursor(Qt::PointingHandCursor);
        row->addWidget(b);
    }
    inner->addLayout(row);
    column->addLayout(inner, 1);

    editNotice_buttonClose->setToolTip(QObject::tr("close"));
    editNotice_labelTitle->setText(QObject::tr("Edit Notice"));
    editNotice_buttonSave->setText(QObject::tr("Save"));
    editNotice_buttonCancel->setText(QObject::tr("Cancel"));
}

CYnLiveFormNotice::CYnLiveFormNotice(QWidget* parent)
    : CYNDragWidget(parent, true, false), m_ui(new CYnLiveFormNoticeUi)
{
    setObjectName(QStringLiteral("CYnLiveFormNotice"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formeditnotice.css")));
    m_ui->setupUi(this);
    m_ui->editNotice_textEditInput->setAcceptRichText(false);
    // Called by hand once, since the label has no text before the first change; an empty box shows
    // 140.
    updateCounter();
    connect(m_ui->editNotice_buttonCancel, &QPushButton::clicked, this, &CYnLiveFormNotice::hideAndReset);
    connect(m_ui->editNotice_buttonClose, &QPushButton::clicked, this, &CYnLiveFormNotice::hideAndReset);
    connect(m_ui->editNotice_buttonSave, &QPushButton::clicked, this, &CYnLiveFormNotice::save);
    connect(m_ui->editNotice_textEditInput, &QTextEdit::textChanged, this, &CYnLiveFormNotice::updateCounter);
}

// The holder has no parent and is deleted by hand, while its widgets die later in the base
// destructor. The text signal is cut first because updateCounter would reach through the deleted
// holder.
CYnLiveFormNotice::~CYnLiveFormNotice()
{
    disconnect(m_ui->editNotice_textEditInput, nullptr, this, nullptr);
    delete m_ui;
}

// Setting the text emits textChanged, so the limit and the count apply to a preset notice too.
void CYnLiveFormNotice::setNoticeText(const QString& text)
{
    m_ui->editNotice_textEditInput->setPlainText(text);
}

void CYnLiveFormNotice::updateCounter()
{
    const int length = limitTextLength(m_ui->editNotice_textEditInput, kLimit, nullptr);
    // With 30 characters typed the label shows 110, in red. The three texts go in with one arg
    // call, so a percent sign in a translation is not taken for a place marker.
    m_ui->editNotice_labelWorkTip->setText(
        QStringLiteral("%1 <font color=\"#fe5040\">%2</font> %3")
            .arg(tr("You can input"), QString::number(kLimit - length), tr("characters")));
}

// Without a live handle nothing is sent and the window stays as it is.
void CYnLiveFormNotice::save()
{
    if (IYnLiveHandle* handle = liveChatEnv().liveHandle())
        handle->sendMessage(2, std::wstring(),
                            withoutObjectMarks(m_ui->editNotice_textEditInput->toPlainText()).toStdWString());
}

void CYnLiveFormNotice::hideAndReset()
{
    hide();
    m_ui->editNotice_textEditInput->clear();
    updateCounter();
}

void CYnLiveFormNotice::setSaveResult(bool ok)
{
    if (ok) {
        hideAndReset();
        return;
    }
    QPushButton* save = m_ui->editNotice_buttonSave;
    // The tip points at the middle of the button's top edge, in screen coordinates: for a button
    // 60 wide that is (30, 0) inside it.
    CYnBalloonTip::showTip(save->mapToGlobal(QPoint(save->width() / 2, 0)), tr("Save notice fail"), 4, 1);
}
