/*
 * Builds two real-name prompts from widgets that share one style sheet. In the window, each of the
 * buttons ends in close(), so closeEvent is the single place where the login handle is told to go
 * on, with action 6. m_continued guards that step: closeEvent sets it when it sends the action,
 * and closeOpenForms sets it beforehand so that nothing is sent. The bar keeps no state but its
 * link text, which a press toggles and reset() puts back. Both reach the main handle through
 * mainHandle(), which can yield null.
 */
#include "YnVerifyForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnLabel.h"
#include "YnUiUtils.h"
#include "YnWidgetBase.h"

namespace {

const char* const kStyle = ":/resources/styles/VerifyForm.css";

// The cast gives null when no handle is registered or when it is of another type, so callers test
// the result before use.
IYnMainHandle* mainHandle()
{
    return dynamic_cast<IYnMainHandle*>(::getHandle(eIdMain));
}

}  // namespace

CYnVerifyForm::CYnVerifyForm(QWidget* parent) : CYNDragWidget(parent, true, false)
{
    // A frameless tool window has no system title bar, so the header built below supplies the
    // title and the close button.
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    setStyleSheet(readTextFile(QString::fromLatin1(kStyle)));
    setBackgroundImage(QPixmap(QStringLiteral(":/resources/images/shadow_radius.png")),
                       QMargins(16, 16, 16, 16));
    // The window has no other owner: Qt deletes it once a close is accepted, so a pointer to it
    // must not be kept past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(512, 332);

    auto* outer = new QVBoxLayoutE(this);
    // The margins match the 16 pixel border of the shadow image, so the white panel covers the
    // inside only: 512 x 332 less 16 on each side leaves 480 x 300.
    outer->setContentsMargins(16, 16, 16, 16);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("global_widgetMain_white"));
    outer->addWidget(panel);
    auto* panelLayout = new QVBoxLayoutE(panel);

    auto* header = new QWidget(panel);
    auto* headerLayout = new QVBoxLayoutE(header);
    auto* bar = new QWidget(header);
    bar->setFixedHeight(45);
    auto* barLayout = new QHBoxLayoutE(bar);
    barLayout->setContentsMargins(20, 0, 18, 0);
    m_title = new QLabel(QObject::tr("温馨提示"), bar);
    m_title->setObjectName(QStringLiteral("VerifyTitle"));
    m_title->setAlignment(Qt::AlignVCenter);
    barLayout->addWidget(m_title);
    barLayout->addStretch();
    m_close = new QPushButton(bar);
    m_close->setObjectName(QStringLiteral("buttonClose"));
    m_close->setFocusPolicy(Qt::NoFocus);
    barLayout->addWidget(m_close, 0, Qt::AlignVCenter);
    headerLayout->addWidget(bar);
    m_split = new QLabel(header);
    m_split->setObjectName(QStringLiteral("VerifySplit"));
    m_split->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_split->setFixedHeight(1);
    headerLayout->addWidget(m_split);
    panelLayout->addWidget(header);
    panelLayout->addSpacing(30);

    auto* body = new QWidget(panel);
    auto* bodyLayout = new QVBoxLayoutE(body);
    bodyLayout->setContentsMargins(20, 0, 20, 0);
    m_greeting = new QLabel(QObject::tr("尊敬的Lanshu学员："), body);
    m_greeting->setObjectName(QStringLiteral("VerifyTipTitle"));
    m_greeting->setFixedHeight(22);
    bodyLayout->addWidget(m_greeting);
    bodyLayout->addSpacing(18);
    auto* row = new QHBoxLayoutE;
    row->setContentsMargins(16, 0, 0, 0);
    row->setSpacing(8);
    auto* column = new QVBoxLayoutE;
    column->addSpacing(13);
    m_marker = new QLabel(body);
    m_marker->setObjectName(QStringLiteral("VerifyTipFlag"));
    m_marker->setFixedSize(6, 2);
    // A hidden widget takes no room in a layout, so the marker's 6 x 2 pixels count only if it is
    // shown again.
    m_marker->hide();
    column->addWidget(m_marker);
    column->addStretch();
    row->addLayout(column);
    m_message = new QLabel(body);
    m_message->setObjectName(QStringLiteral("VerifyTip"));
    m_message->setFixedSize(430, 75);
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::RichText);
    m_message->setText(QObject::tr(
        "<p style='line-height:24px'><font color='#848e99'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"
        "您好，根据《中华人民共和国网络安全法》 （2017年6月1日实施） "
        "及相关法律的规定，请您尽快通过验证手机号完成<br><font color='#33a8ff'>实名认证</font>，"
        "以便于我们更好为您提供服务，谢谢。</font></p>"));
    row->addWidget(m_message);
    row->addStretch();
    bodyLayout->addLayout(row);
    panelLayout->addWidget(body);
    panelLayout->addStretch();

    auto* buttons = new QHBoxLayoutE;
    buttons->setSpacing(20);
    buttons->addStretch();
    m_later = new QPushButton(QObject::tr("以后再说"), panel);
    m_later->setObjectName(QStringLiteral("VerifyButtonLater"));
    m_later->setFixedSize(125, 40);
    buttons->addWidget(m_later);
    m_verify = new QPushButton(QObject::tr("立即认证"), panel);
    m_verify->setObjectName(QStringLiteral("blueButton"));
    m_verify->setFixedSize(125, 40);
    buttons->addWidget(m_verify);
    buttons->addStretch();
    panelLayout->addLayout(buttons);
    panelLayout->addSpacing(30);

    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    connect(m_later, &QPushButton::clicked, this, [this] { close(); });
    connect(m_verify, &QPushButton::clicked, this, [this] {
        // The page is requested before close(), because close() runs closeEvent synchronously and
        // so lets the sign-in go on. Without a main handle the button just closes the window.
        if (IYnMainHandle* handle = mainHandle()) handle->openUrl(1);
        close();
    });
}

CYnVerifyForm::~CYnVerifyForm() = default;

CYnVerifyForm* CYnVerifyForm::showVerifyForm()
{
    // Earlier prompts go first and silently, so at most one window is left that can continue a
    // sign-in.
    closeOpenForms();
    auto* form = new CYnVerifyForm;
    form->activateWindow();
    form->showWindow();
    return form;
}

void CYnVerifyForm::closeOpenForms()
{
    // The call returns a list of its own, so closing windows inside the loop does not disturb the
    // iteration.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* form = qobject_cast<CYnVerifyForm*>(w);
        // A window with the flag set has already been through a close, but it stays in the list
        // until its deferred deletion runs, so it is skipped.
        if (!form || form->m_continued) continue;
        // The flag has to be set before close(), or closeEvent would send action 6 for a sign-in
        // that has ended.
        form->m_continued = true;
        form->close();
    }
}

void CYnVerifyForm::closeEvent(QCloseEvent* ev)
{
    // However the window closes, the waiting sign-in goes on exactly once.
    if (!m_continued) {
        // Setting the flag before the action keeps a close that is triggered from inside doAction
        // from sending it a second time.
        m_continued = true;
        if (CYnObjectHandle* handle = CYnObjectUi::getHandle(eIdLogin)) handle->doAction(6);
    }
    CYNDragWidget::closeEvent(ev);
}

// --- the member panel's bar -----------------------------------------------------------

QString CYnVerifyPop::verifyNowText()
{
    // The text is translated once, at the first call, and then kept. The label and the comparison
    // in clickLink therefore use the same string even if a translator is installed later.
    static const QString text = QObject::tr("立即认证");
    return text;
}

QString CYnVerifyPop::verifyContinueText()
{
    static const QString text = QObject::tr("若已完成认证，点击继续");
    return text;
}

CYnVerifyPop::CYnVerifyPop(QWidget* parent) : CYnWindowBase(parent, Qt::WindowFlags())
{
    setStyleSheet(readTextFile(QString::fromLatin1(kStyle)));
    auto* layout = new QVBoxLayoutE(this);
    auto* veil = new QWidget(this);
    veil->setObjectName(QStringLiteral("popGlobalWidget"));
    // With this attribute the widget paints the background that the style sheet gives it, here for
    // the veil and below for the card.
    veil->setAttribute(Qt::WA_StyledBackground);
    layout->addWidget(veil);
    auto* veilLayout = new QVBoxLayoutE(veil);
    auto* card = new QWidget(veil);
    card->setObjectName(QStringLiteral("popWidContent"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setFixedSize(290, 70);
    veilLayout->addWidget(card, 0, Qt::AlignCenter);
    auto* cardLayout = new QVBoxLayoutE(card);
    cardLayout->setContentsMargins(0, 7, 0, 7);
    m_title = new QLabel(QObject::tr("请完成实名认证后，才能参与会话。"), card);
    m_title->setObjectName(QStringLiteral("popVerifyTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    cardLayout->addWidget(m_title);
    m_link = new CYnLabel(card);
    m_link->setObjectName(QStringLiteral("popVerifyText"));
    m_link->setAlignment(Qt::AlignCenter);
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->setText(verifyNowText());
    cardLayout->addWidget(m_link);
    connect(m_link, &CYnlabelBase::signalMousePress, this, [this] { clickLink(); });
}

void CYnVerifyPop::reset()
{
    m_link->setText(verifyNowText());
}

void CYnVerifyPop::clickLink()
{
    // The check comes before the toggle, and the text changes even when there is no main handle to
    // ask.
    if (IYnMainHandle* handle = mainHandle()) handle->checkRealName(true);
    // Any text other than the "立即认证" one leads back to it, so the link alternates between the two
    // on successive presses.
    m_link->setText(m_link->fullText() == verifyNowText() ? verifyContinueText() : verifyNowText());
}
