/*
 * Builds the small window where custom replies are listed and added. A new reply goes from the
 * input through addReply to the live handle as a chat command; no row is added to the list here.
 * The list view drives the rest by signals: its member count sets the window's height, and a
 * clicked row is passed on as its id.
 */
#include "YnCustomReplyForm.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include "YnBalloonTip.h"
#include "YnCustomReplyView.h"
#include "YnHandles.h"
#include "YnLabel.h"
#include "YnLiveChatEnv.h"
#include "YnUiUtils.h"
#include "YnWidgetBase.h"

CYnCustomReplyForm::CYnCustomReplyForm(QWidget* parent) : CYNDragWidget(parent, false, false)
{
    setObjectName(QStringLiteral("CYnCustomReplyFormWindow"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    // The shadow's 16 px edges match the outer layout's margins, so the box sits just inside the
    // shadow; change both together. Of the 352 px width, 320 are left for the box.
    setBackgroundImage(QPixmap(QStringLiteral(":/resources/images/shadow.png")), QMargins(16, 16, 16, 16));
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/OtherForm.css")));
    setFixedWidth(352);

    auto* outer = new QVBoxLayoutE(this);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("CYnCustomReplyForm"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    outer->addWidget(box);
    auto* column = new QVBoxLayoutE(box);

    auto* header = new QWidget(box);
    header->setObjectName(QStringLiteral("CYnCustomReplyFormWidHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setFixedHeight(30);
    auto* headerRow = new QHBoxLayoutE(header);
    headerRow->setContentsMargins(10, 0, 0, 0);
    auto* title = new CYnLabel(header);
    title->setObjectName(QStringLiteral("CYnCustomReplyFormLabelTitle"));
    title->setText(tr("自定义回复管理"));
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    headerRow->addWidget(title, 1, Qt::AlignVCenter);
    m_close = new CYnPushButton(header);
    m_close->setObjectName(QStringLiteral("CYnCustomReplyFormBtnClose"));
    m_close->setFixedSize(30, 30);
    // Without focus of its own, the close button does not take the keyboard from the input when
    // clicked.
    m_close->setFocusPolicy(Qt::NoFocus);
    headerRow->addWidget(m_close);
    column->addWidget(header);
    column->addSpacing(22);

    m_input = new CYnButtonEdit(box);
    m_input->setObjectName(QStringLiteral("CYnCustomReplyFormEdit"));
    m_input->setFixedSize(280, 28);
    m_input->setFocusPolicy(Qt::StrongFocus);
    m_input->setClearButtonEnabled(false);
    m_input->setMaxLength(10);
    column->addWidget(m_input, 0, Qt::AlignHCenter);
    column->addSpacing(15);

    m_view = new CYnCustomReplyView(box);
    m_view->setObjectName(QStringLiteral("CYnCustomReplyFormListView"));
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->header()->hide();
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setProperty("showDropIndicator", false);
    // With no indentation, no root decoration and no expanding on double click, the tree view
    // looks like a flat list.
    m_view->setIndentation(0);
    m_view->setRootIsDecorated(false);
    m_view->setSortingEnabled(true);
    m_view->setExpandsOnDoubleClick(false);
    m_view->setAnimated(false);
    column->addWidget(m_view, 1);

    // Closing only hides the window, so the typed text and the rows are still there when it is
    // shown again.
    connect(m_close, &QPushButton::clicked, this, &QWidget::hide);
    // 34 px for each row on top of 135 for the rest: three rows give 237. Margins, header, input
    // and the gaps between them use 127 of the 135, so a change to any of them belongs here and in
    // the starting height below.
    connect(m_view, &CYnCustomReplyView::signalMemberCount, this,
            [this](int count) { setFixedHeight(count * 34 + 135); });
    connect(m_view, &CYnCustomReplyView::signalItemClicked, this, [this](const QModelIndex& index) {
        // A row without a numeric id is reported as 0.
        Q_EMIT signalItemClicked(index.data(CYnCustomReplyView::kIdRole).toInt());
    });
    connect(m_input->m_button, &QPushButton::clicked, this, &CYnCustomReplyForm::addReply);
    setFixedHeight(135);
}

void CYnCustomReplyForm::clearReplies()
{
    m_view->clearAll();
    // The reset comes after the clearing, so the view rebuilds its state from the emptied list.
    m_view->reset();
}

void CYnCustomReplyForm::addReply()
{
    const QString text = m_input->text();
    // Trimming serves only this test: a reply of blanks is refused, while other text is sent with
    // its outer spaces.
    if (text.trimmed().isEmpty()) {
        CYnBalloonTip::showToast(geometry().center(), tr("回复不能为空"));
        return;
    }
    // The limit counts the rows in the view now. Both refusals return before the input is cleared,
    // so the user's text stays.
    if (m_view->rowCount() >= kMaxRows) {
        CYnBalloonTip::showToast(geometry().center(), tr("最多只可添加10条"));
        return;
    }
    if (IYnLiveHandle* handle = liveChatEnv().liveHandle())
        handle->sendChatCommand(1, 0, text.toStdWString());
    m_input->clear();
}
