/*
 * Shows a notice and holds the caller until the user or a count-down dismisses it. showMessage
 * builds the box, fills it and calls exec, which waits in a local event loop for signalFinished.
 * The bottom button hides the box and emits that signal; the title's close button goes through
 * close() and closeEvent, which emits it too. The count-down ends by clicking the bottom button,
 * so it shares the first path.
 */
#include "YnMessageBox.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "YnBoxFrame.h"
#include "YnUiUtils.h"

void CYnMessageBoxUi::setupUi(QWidget* box)
{
    box->resize(416, 256);
    const YnBoxFrame frame = ynBuildBoxFrame(box);
    widgetMain = frame.widgetMain;
    labelTitle = frame.labelTitle;
    buttonClose = frame.buttonClose;
    auto* mainLayout = frame.mainLayout;

    // The style's own margins are used for the sides that get no fixed number, here and in the
    // button bar below.
    const int defaultMargin = box->style()->pixelMetric(QStyle::PM_LayoutBottomMargin);
    auto* content = new QHBoxLayout;
    content->setSpacing(20);
    content->setContentsMargins(30, 28, 20, defaultMargin);
    labelLogo = new QLabel(widgetMain);
    labelLogo->setObjectName("labelLogo");
    labelLogo->setMaximumSize(76, 100);
    labelLogo->setPixmap(QPixmap(":/resources/images/tools/logo_fail.png"));
    content->addWidget(labelLogo);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    const auto textFlags =
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse;
    labelTip = new QLabel(widgetMain);
    labelTip->setObjectName("labelTip");
    labelTip->setMaximumHeight(36);
    labelTip->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    labelTip->setTextInteractionFlags(textFlags);
    column->addWidget(labelTip);
    labelText = new QLabel(widgetMain);
    labelText->setObjectName("labelText");
    labelText->setMaximumHeight(64);
    labelText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labelText->setTextInteractionFlags(textFlags);
    column->addWidget(labelText);
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    content->addLayout(column);
    mainLayout->addLayout(content);

    pWidget = new QWidget(widgetMain);
    pWidget->setObjectName("pWidget");
    pWidget->setFixedHeight(56);
    auto* bar = new QHBoxLayout(pWidget);
    bar->setSpacing(0);
    const int left = box->style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    const int top = box->style()->pixelMetric(QStyle::PM_LayoutTopMargin);
    bar->setContentsMargins(left, top, 20, 20);
    buttonCancel = new QPushButton(pWidget);
    buttonCancel->setObjectName("buttonCancel");
    buttonCancel->setMaximumSize(88, 28);
    buttonCancel->setFlat(true);
    buttonCancel->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(buttonCancel, 0, Qt::AlignRight);
    mainLayout->addWidget(pWidget);
    retranslateUi();
}

void CYnMessageBoxUi::retranslateUi()
{
    labelTitle->setText(QObject::tr("Tip"));
    buttonCancel->setText(QObject::tr("I know"));
}

// ---------------------------------------------------------------------------
CYnMessageBox::CYnMessageBox(QWidget* parent)
    : CYNDragWidget(parent, true, false), m_ui(new CYnMessageBoxUi(this))
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    setStyleSheet(readTextFile(":/resources/styles/formmessagebox.css"));
    connect(m_ui->buttonClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->buttonCancel, &QPushButton::clicked, this, [this]() {
        hide();
        emit signalFinished();
    });
    resize(416, 256);
}

CYnMessageBox::~CYnMessageBox()
{
    // The timer goes before the Ui object because its tick writes to buttonCancel. Both are also
    // children of the box; deleting them here takes them off its child list.
    if (m_timer) m_timer->stop();
    delete m_timer;
    delete m_ui;
}

void CYnMessageBox::setTip(const QString& tip)
{
    m_ui->labelTip->setText(tip);
}

void CYnMessageBox::setText(const QString& text)
{
    m_ui->labelText->setText(text);
}

void CYnMessageBox::setAutoClose(bool on)
{
    m_autoClose = on;
    // The timer is made once: a second call with true neither restarts it nor resets the seconds.
    // It starts here and not at showing, so showMessage calls this just before exec.
    if (on && !m_timer) {
        m_seconds = 4;
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &CYnMessageBox::onCountDown);
        m_timer->start(1000);
    }
}

void CYnMessageBox::onCountDown()
{
    // Counting from 4, the ticks show (3), (2) and (1), and the fourth reaches 0 and clicks.
    // During the first second the button has no number.
    m_seconds -= 1;
    if (m_seconds != 0) {
        m_ui->buttonCancel->setText(QObject::tr("I know") + QString("(%1)").arg(m_seconds));
        return;
    }
    // Stopped before the click, since another tick would take the count to -1 and go on.
    m_timer->stop();
    m_ui->buttonCancel->click();
}

void CYnMessageBox::exec()
{
    showWindow();
    QEventLoop loop;
    connect(this, &CYnMessageBox::signalFinished, &loop, &QEventLoop::quit);
    // A box that is not visible has no button to click, so nothing might end the loop; the wait is
    // then skipped.
    if (isVisible()) loop.exec();
}

void CYnMessageBox::showMessage(QWidget* parent, const QString& tip, const QString& text, bool autoClose)
{
    // Owned by this call: closing only ends the wait.
    std::unique_ptr<CYnMessageBox> box(new CYnMessageBox(parent));
    // Set before exec shows the box: a modality changed on a visible window takes effect only once
    // it is hidden and shown again.
    box->setWindowModality(Qt::ApplicationModal);
    box->setTip(tip);
    box->setText(text);
    box->setAutoClose(autoClose);
    box->exec();
}

void CYnMessageBox::closeEvent(QCloseEvent* ev)
{
    CYNDragWidget::closeEvent(ev);
    // Emitted here as well so that a close by the window system also ends exec.
    emit signalFinished();
}
