/*
 * Shows one reply on two stacked pages, 0 for the text with its buttons and 1 for the editor. The
 * view's delegate calls setRecord at every paint, and that call decides the page from the id being
 * edited. startEdit and the editor's loss of focus switch the page at once and emit
 * signalEditClicked, so that the view's id agrees by the next paint. Deleting and committing only
 * send a command; the row changes when the view applies the answer.
 */
#include "YnCustomReplyViewItem.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QWidget>

#include "YnBalloonTip.h"
#include "YnDbReplyImpl.h"
#include "YnHandles.h"
#include "YnLabel.h"
#include "YnLiveChatEnv.h"
#include "YnUiUtils.h"

CYnCustomReplyViewItem::CYnCustomReplyViewItem(QWidget* parent) : CYnWidgetBase(parent)
{
    setObjectName(QStringLiteral("CYnCustomReplyViewItem"));
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/OtherForm.css")));
    m_stack = new QStackedLayout(this);
    m_display = new QWidget(this);
    m_display->setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(m_display);
    row->setContentsMargins(28, 0, 20, 0);
    row->setSpacing(8);
    m_label = new CYnLabel(m_display);
    m_label->setObjectName(QStringLiteral("CYnCustomReplyEditDeleteText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(m_label, 1);
    row->addStretch();
    m_edit = new CYnPushButton(m_display);
    m_edit->setObjectName(QStringLiteral("CYnCustomReplyEditDeleteBtnEdit"));
    m_edit->setText(tr("编辑"));
    m_delete = new CYnPushButton(m_display);
    m_delete->setObjectName(QStringLiteral("CYnCustomReplyEditDeleteBtnDelete"));
    m_delete->setText(tr("删除"));
    for (CYnPushButton* b : {m_edit, m_delete}) {
        b->setCursor(Qt::PointingHandCursor);
        // Without focus of their own, the buttons do not pull it from another widget when clicked.
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
    }
    m_stack->addWidget(m_display);

    auto* editPage = new QWidget(this);
    auto* editRow = new QHBoxLayout(editPage);
    editRow->setContentsMargins(0, 0, 0, 0);
    m_editor = new CYnButtonEdit(editPage);
    m_editor->setObjectName(QStringLiteral("CYnCustomReplyFormEdit"));
    m_editor->setFixedSize(280, 28);
    m_editor->setFocusPolicy(Qt::StrongFocus);
    m_editor->setClearButtonEnabled(false);
    m_editor->setMaxLength(10);
    m_editor->m_button->setText(tr("修改"));
    editRow->addWidget(m_editor, 0, Qt::AlignCenter);
    m_stack->addWidget(editPage);

    connect(m_edit, &QPushButton::clicked, this, &CYnCustomReplyViewItem::startEdit);
    // Command 2 asks for removal, the same number under which the view's applyReplyOpt takes the
    // row out. Without a live handle nothing is sent.
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (!m_record) return;
        if (IYnLiveHandle* handle = liveChatEnv().liveHandle())
            handle->sendChatCommand(2, m_record->id, m_record->text);
    });
    connect(m_editor, &CYnButtonEdit::signalFocusOut, this, [this](QFocusEvent*) {
        // A click on the editor's own button moves no focus away first.
        if (m_editor->m_button->underMouse()) return;
        // The view has to forget the id: if it still held this one, the next paint would call
        // setRecord and open the editor again.
        Q_EMIT signalEditClicked(false);
        m_stack->setCurrentIndex(0);
    });
    connect(m_editor->m_button, &QPushButton::clicked, this, &CYnCustomReplyViewItem::commitEdit);
    reset();
}

int CYnCustomReplyViewItem::page() const
{
    return m_stack->currentIndex();
}

void CYnCustomReplyViewItem::reset()
{
    m_stack->setCurrentIndex(0);
    m_id = -1;
    m_editingId = -1;
    m_edit->hide();
    m_delete->hide();
}

void CYnCustomReplyViewItem::setRecord(const std::shared_ptr<YnLiveCustomReplyItem>& record, int editingId)
{
    m_record = record;
    m_id = record ? record->id : -1;
    m_editingId = editingId;
    m_label->setText(QStringLiteral("回") + (record ? QString::fromStdWString(record->text) : QString()));
    // The test against -1 matters, because -1 also means that nothing is edited; a row without a
    // record would otherwise open its editor. Id 7 with editing id 7 gives page 1, id 7 with -1
    // gives page 0.
    m_stack->setCurrentIndex((m_id == m_editingId && m_id != -1) ? 1 : 0);
}

void CYnCustomReplyViewItem::startEdit()
{
    if (!m_record) return;
    // Filled from the record, not from the label, whose text carries a "回" in front.
    m_editor->setText(QString::fromStdWString(m_record->text));
    Q_EMIT signalEditClicked(true);
    m_stack->setCurrentIndex(1);
    m_editor->setFocus();
}

// The trimmed text serves the check alone; what was typed is sent with its spaces. The editor
// stays open after sending, until the answer with action 4 or a loss of focus closes it.
void CYnCustomReplyViewItem::commitEdit()
{
    if (!m_record) return;
    const QString text = m_editor->text();
    // An empty reply is no reply: refused as the add field refuses it.
    if (text.trimmed().isEmpty()) {
        CYnBalloonTip::showToast(mapToGlobal(rect().center()), tr("回复不能为空"));
        return;
    }
    if (IYnLiveHandle* handle = liveChatEnv().liveHandle())
        handle->sendChatCommand(4, m_record->id, text.toStdWString());
}

void CYnCustomReplyViewItem::enterEvent(QEvent* ev)
{
    m_display->setStyleSheet(QStringLiteral("background:#E1EDF5;"));
    // Buttons appear only under the mouse, and not for read-only replies or the row being edited.
    const bool editing = m_id != -1 && m_id == m_editingId;
    const bool show = !editing && m_record && !m_record->readOnly;
    m_edit->setVisible(show);
    m_delete->setVisible(show);
    CYnWidgetBase::enterEvent(ev);
}

void CYnCustomReplyViewItem::leaveEvent(QEvent* ev)
{
    m_display->setStyleSheet(QStringLiteral("background:transparent;"));
    m_edit->hide();
    m_delete->hide();
    CYnWidgetBase::leaveEvent(ev);
}
