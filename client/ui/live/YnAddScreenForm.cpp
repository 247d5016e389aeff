/*
 * Builds a small frameless dialog with two number fields and turns what is typed there into a new
 * share size. The OK button runs confirm(), which reads both fields, checks them against the
 * available area and the selector's minimum, passes the size to the live handle and closes the
 * dialog. A rejected size, or a missing live handle, leaves the dialog open with its text, so the
 * user can correct it and try again.
 */
#include "YnAddScreenForm.h"

#include <YnLog.h>

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QVBoxLayout>

#include "YnBalloonTip.h"
#include "YnChoiceShareRect.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnHashImage.h"
#include "YnScreenGeometry.h"
#include "YnUiUtils.h"

namespace {

const char* const kLogFile = "ui\\live\\YnAddScreenForm";

}  // namespace

// The fields and buttons are created without a parent; putting them into the layouts below gives
// them one, and with it their owner.
CYnAddScreenForm::CYnAddScreenForm(QWidget* parent)
    : CYNDragWidget(parent, false, false)
    , m_widthEdit(new QLineEdit)
    , m_heightEdit(new QLineEdit)
    , m_closeButton(new CYnPushButton)
    , m_cancelButton(new CYnPushButton)
    , m_okButton(new CYnPushButton)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    // setWindowFlags replaces the whole set, so the flags from the call above are read back and
    // extended.
    setWindowFlags(windowFlags() | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundImage(CYnHashImage::pixmap(":/resources/images/shadow.png"), QMargins(16, 16, 16, 16));
    setStyleSheet(readTextFile(":/resources/styles/OtherForm.css"));
    // The size includes the 16 px shadow on each side, which the outer layout's margins leave
    // free: the body gets 318 x 198.
    setFixedSize(350, 230);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(0);
    auto* body = new QWidget(this);
    body->setObjectName("CYnAddScreenForm");
    outer->addWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(body);
    header->setObjectName("CYnAddScreenFormWidHeader");
    header->setFixedHeight(30);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(10, 0, 0, 0);
    auto* title = new QLabel(tr("添加"), header);
    title->setObjectName("CYnAddScreenFormLabelTitle");
    title->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    headerLayout->addWidget(title);
    headerLayout->addStretch();
    m_closeButton->setObjectName("CYnAddScreenFormBtnClose");
    m_closeButton->setFixedSize(30, 30);
    headerLayout->addWidget(m_closeButton);
    column->addWidget(header);

    column->addSpacing(23);
    auto* tips = new QLabel(tr("请输入屏幕分享的分辨率"), body);
    tips->setObjectName("CYnAddScreenFormLabelTips");
    tips->setAlignment(Qt::AlignCenter);
    column->addWidget(tips);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch();
    // One validator serves both fields. It blocks letters, but an empty field or a 0 can still
    // stand while typing, so confirm() checks again.
    auto* validator = new QIntValidator(1, 100000, this);
    for (QLineEdit* e : {m_widthEdit, m_heightEdit}) {
        e->setObjectName("CYnAddScreenFormEditWidth");
        e->setFixedSize(52, 22);
        e->setValidator(validator);
    }
    row->addWidget(m_widthEdit);
    auto* x = new QLabel("X", body);
    x->setObjectName("CYnAddScreenFormLabelX");
    x->setFixedSize(15, 15);
    x->setAlignment(Qt::AlignCenter);
    row->addWidget(x);
    row->addWidget(m_heightEdit);
    row->addStretch();
    column->addLayout(row, 1);

    auto* split = new QLabel(body);
    split->setObjectName("CYnAddScreenFormLabelSplit");
    split->setFixedHeight(2);
    column->addWidget(split);

    auto* footer = new QWidget(body);
    footer->setFixedHeight(60);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setSpacing(10);
    footerLayout->addStretch();
    m_cancelButton->setObjectName("lineButton");
    m_cancelButton->setText(tr("取消"));
    m_okButton->setObjectName("blueButton");
    m_okButton->setText(tr("确定"));
    for (CYnPushButton* b : {m_cancelButton, m_okButton}) {
        b->setFixedSize(72, 26);
        footerLayout->addWidget(b);
    }
    footerLayout->addStretch();
    column->addWidget(footer);

    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_okButton, &QPushButton::clicked, this, &CYnAddScreenForm::confirm);
}

void CYnAddScreenForm::confirm()
{
    const int w = m_widthEdit->text().toInt();
    const int h = m_heightEdit->text().toInt();
    // toInt() gives 0 for an empty field; such input is ignored without a message.
    if (w < 1 || h < 1) return;
    const int m = CYnChoiceShareRect::kFrameMargin;
    // The selector's frame margin comes off both sides, so the limit shrinks by twice its value:
    // with a margin of 5, 1920 x 1040 would allow 1910 x 1030. A size equal to the limit passes.
    const QRect area = ynscreen::availableRect().adjusted(m, m, -m, -m);
    const QPoint anchor = mapToGlobal(QPoint(width() / 2, 0));
    if (w > area.width() || h > area.height()) {
        CYnBalloonTip::showToast(anchor, QStringLiteral("超过屏幕最大范围"));
        return;
    }
    // One side below its minimum is enough to refuse. The message spells out its numbers, so it
    // has to be changed together with the constants.
    if (w < CYnChoiceShareRect::kMinWidth || h < CYnChoiceShareRect::kMinHeight) {
        CYnBalloonTip::showToast(anchor, QStringLiteral("宽度不能小于400，高度不能小于200"));
        return;
    }
    auto* handle = dynamic_cast<IYnLiveHandle*>(CYnObjectUi::getHandle(eIdLive));
    if (!handle) {
        YNLOG_WARN(kLogFile) << "no live handle: share size " << w << "x" << h << " not added";
        return;
    }
    handle->setShareScreen(1, 0, w, h);
    close();
}
