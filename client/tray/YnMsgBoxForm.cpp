#include "YnMsgBoxForm.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include "YnBoxFrame.h"
#include "YnTrayDesktop.h"
#include "YnUiUtils.h"

CYnMsgBoxFormUi::CYnMsgBoxFormUi(CYnMsgBoxForm* form) : QObject(form)
{
    setupUi(form);
}

void CYnMsgBoxFormUi::setupUi(CYnMsgBoxForm* form)
{
    form->setMinimumSize(CYnMsgBoxForm::kWidth, CYnMsgBoxForm::kChromeHeight);
    form->resize(CYnMsgBoxForm::kWidth, CYnMsgBoxForm::kChromeHeight);
    YnBoxFrameNames names;
    names.title = QStringLiteral("widgetTitle");
    names.closeWithoutFocus = true;
    const YnBoxFrame frame = ynBuildBoxFrame(form, names);
    widgetMain = frame.widgetMain;
    labelTitle = frame.labelTitle;
    buttonClose = frame.buttonClose;
    auto* main = frame.mainLayout;

    listViewMsgs = new CYnMsgBoxView(form, widgetMain);
    listViewMsgs->setObjectName(QStringLiteral("listViewMsgs"));
    listViewMsgs->setFixedHeight(0);
    main->addWidget(listViewMsgs);

    auto* bar = new QWidget(widgetMain);
    bar->setObjectName(QStringLiteral("widgetButtons"));
    bar->setFixedHeight(42);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(15, 0, 15, 0);
    buttonIgnorAll = ynBoxButton(bar, QStringLiteral("buttonIgnorAll"));
    buttonIgnorAll->setLayoutDirection(Qt::LeftToRight);
    buttonOpenAll = ynBoxButton(bar, QStringLiteral("buttonOpenAll"));
    buttonOpenAll->setLayoutDirection(Qt::RightToLeft);
    barLayout->addWidget(buttonIgnorAll);
    barLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    barLayout->addWidget(buttonOpenAll);
    main->addWidget(bar);
    retranslateUi();
}

void CYnMsgBoxFormUi::retranslateUi()
{
    buttonClose->setToolTip(QObject::tr("close"));
    labelTitle->setText(QObject::tr("New Message"));
    buttonIgnorAll->setText(QObject::tr("Ignore All"));
    buttonOpenAll->setText(QObject::tr("Open All"));
}

CYnMsgBoxForm::CYnMsgBoxForm() : CYNDragWidget(nullptr, true, false)
{
    setMovable(false);
    m_ui = new CYnMsgBoxFormUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formmsgbox.css")));
    m_leaveTimer = new QTimer(this);
    m_leaveTimer->setInterval(1000);

    connect(m_leaveTimer, &QTimer::timeout, this, [this] {
        if (!geometry().contains(ynTrayDesktop()->cursorPos())) leaveBox();
    });
    connect(m_ui->buttonClose, &QPushButton::clicked, this, [this] { hide(); });
    connect(m_ui->buttonOpenAll, &QPushButton::clicked, this, [this] { emit signalOpenAll(); });
    connect(m_ui->buttonIgnorAll, &QPushButton::clicked, this, [this] { emit signalIgnorAll(); });
    connect(this, &CYnMsgBoxForm::signalItemCount, this, [this] { resizeToRows(); });
}

CYnMsgBoxForm::~CYnMsgBoxForm() = default;

void CYnMsgBoxForm::resizeToRows()
{
    const int listHeight = m_ui->listViewMsgs->visibleRowCount() * CYnMsgBoxView::kRowHeight;
    m_ui->listViewMsgs->setFixedHeight(listHeight);
    setFixedSize(kWidth, listHeight + kChromeHeight);
}

void CYnMsgBoxForm::enterEvent(QEvent* ev)
{
    CYNDragWidget::enterEvent(ev);
    m_hovered = true;
    m_leaveTimer->start();
}

void CYnMsgBoxForm::leaveEvent(QEvent* ev)
{
    CYNDragWidget::leaveEvent(ev);
    // Moving onto one of the box's own buttons is not leaving it.
    if (!geometry().contains(ynTrayDesktop()->cursorPos())) leaveBox();
}

void CYnMsgBoxForm::hideEvent(QHideEvent* ev)
{
    CYNDragWidget::hideEvent(ev);
    // However it was hidden (left, closed, or by an open or ignore), the
    // pointer is no longer in it.
    m_hovered = false;
    m_leaveTimer->stop();
}

void CYnMsgBoxForm::leaveBox()
{
    hide();
    emit signalLeave();
}
