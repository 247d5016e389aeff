/*
 * Shows a page on which a teacher is rated, hands the score to the live handle, and shows a card
 * of thanks that closes by itself. The rating window loads a template into a web view, offers
 * itself to the page's scripts and comes up when the first load finishes. A name and picture set
 * before then are stored and passed on at that moment. The page answers through commitMark, which
 * checks the score and closes the window. Both windows delete themselves when closed.
 */
#include "YnLiveFormMark.h"

#include <YnLog.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include "YnChatHtml.h"
#include "YnHandles.h"
#include "YnLiveChatEnv.h"
#include "YnUiUtils.h"
#include "YnWebView.h"
#include "YnWindowPlacement.h"

namespace {
const char* const kLogFile = "ui\\live\\YnLiveFormMark";
}

const char* const CYnLiveFormMark::kTemplateUrl = "qrc:/resources/template/MarkTemplate.html";

CYnLiveFormMark::CYnLiveFormMark(int ratedTeacherId, QWidget* parent)
    : CYNDragWidget(parent, true, false), m_ratedTeacherId(ratedTeacherId)
{
    setObjectName(QStringLiteral("CYnLiveFormMark"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formlivemark.css")));
    // The layout keeps 16 pixels free on each side, so the main widget gets 612 x 484; the 30
    // pixel title leaves 612 x 454 for the page.
    setFixedSize(644, 516);

    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* main = new QWidget(this);
    main->setObjectName(QStringLiteral("mark_widgetMain"));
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
    auto* label = new QLabel(QStringLiteral("评价老师"), title);
    label->setObjectName(QStringLiteral("mark_labelTitle"));
    titleRow->addWidget(label);
    titleRow->addStretch();
    m_close = new QPushButton(title);
    m_close->setObjectName(QStringLiteral("mark_buttonClose"));
    m_close->setToolTip(tr("close"));
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setFixedSize(30, 30);
    titleRow->addWidget(m_close);
    column->addWidget(title);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    m_view = new CYnWebView();
    m_view->setParent(main);
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    QWebSettings* s = m_view->settings();
    s->setAttribute(QWebSettings::JavascriptEnabled, true);
    // Our own page: plug-ins stay off whatever the Part's page once needed.
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    column->addWidget(m_view, 1);

    // Both connections stand before setUrl: the script object has to be added while the page's
    // window object is being set up, before the page's own scripts look for it.
    connect(m_view->page()->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this,
            &CYnLiveFormMark::onWindowObjectCleared);
    connect(m_view, &QWebView::loadFinished, this, &CYnLiveFormMark::onLoadFinished);
    m_view->setUrl(QUrl(QString::fromLatin1(kTemplateUrl)));
}

// The view is a child and dies in the base destructor, when this class's members are already gone.
// Cutting its signals first keeps a late one from running a slot on a half-destroyed window.
CYnLiveFormMark::~CYnLiveFormMark()
{
    disconnect(m_view->page()->mainFrame(), nullptr, this, nullptr);
    disconnect(m_view, nullptr, this, nullptr);
}

void CYnLiveFormMark::onWindowObjectCleared()
{
    QWebFrame* frame = m_view->page()->mainFrame();
    QUrl url = frame->url();
    if (url.isEmpty()) url = frame->requestedUrl();
    if (url != QUrl(QString::fromLatin1(kTemplateUrl))) {
        YNLOG_WARN(kLogFile) << "no script bridge for a page that is not the rating page";
        return;
    }
    // From here the page's scripts can call this window's public slots, commitMark among them. A
    // new document starts with a cleared window object, so the object has to be added again for
    // each load.
    frame->addToJavaScriptWindowObject(QStringLiteral("myGUIObject"), this);
}

// Brings the window up once; a later load changes nothing. The flag goes up before setNameHead,
// which would otherwise store the values without calling the page. The result of the load is not
// looked at.
void CYnLiveFormMark::onLoadFinished(bool)
{
    if (m_pageLoaded) return;
    m_pageLoaded = true;
    setNameHead(m_teacherName, m_teacherHead);
    showWindow();
}

void CYnLiveFormMark::setNameHead(const QString& name, const QString& head)
{
    m_teacherName = name;
    m_teacherHead = head;
    // Before the first load there is no page script to call; onLoadFinished comes back here with
    // the stored values.
    if (!m_pageLoaded) return;
    QWebFrame* frame = m_view->page()->mainFrame();
    frame->evaluateJavaScript(chatScriptCall(QStringLiteral("setName"), {name}));
    // The picture is a service address or one of our own copies; anything
    // else keeps the default picture.
    const QString safe =
        chatHtmlSafeUrl(head.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(head).toString() : head);
    if (!safe.isEmpty()) frame->evaluateJavaScript(chatScriptCall(QStringLiteral("setHead"), {safe}));
}

// A star text of "4" sends 4 and closes the window. An empty text returns quietly, "6" or "4.5" is
// logged and ignored, and in these cases the window stays open for another choice.
void CYnLiveFormMark::commitMark(QString strStar, QString strMessage)
{
    if (strStar.isEmpty()) return;
    bool ok = false;
    const int score = strStar.toInt(&ok);
    // The page only offers 1 to 5; anything else is not a review.
    if (!ok || score < 1 || score > 5) {
        YNLOG_WARN(kLogFile) << "ignored a review score outside 1 to 5";
        return;
    }
    if (IYnLiveHandle* handle = liveChatEnv().liveHandle())
        handle->commitMark(m_ratedTeacherId, score, strMessage.left(200).toStdWString());
    // The page's own script may be the caller. Delete-on-close leaves the deletion to the event
    // loop, so the view is not destroyed under the running script.
    close();
}

// --- result card -------------------------------------------------------------------

CYnLiveFormMarkResult::CYnLiveFormMarkResult(QWidget* parent) : CYNWidget(parent)
{
    setObjectName(QStringLiteral("CYnLiveFormMarkResult"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::ToolTip);
    setBackgroundImage(QPixmap(QStringLiteral(":/resources/images/live/mark/main_bg.png")),
                       QMargins(1, 1, 1, 1));
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formlivemarkresult.css")));

    m_head = new QLabel(this);
    m_head->setFixedSize(80, 80);
    m_head->setScaledContents(true);
    m_labelTeacher = new QLabel(this);
    m_labelTeacher->setObjectName(QStringLiteral("markResult_labelTeacher"));
    m_labelTeacher->setTextFormat(Qt::PlainText);
    m_labelStudent = new QLabel(this);
    m_labelStudent->setObjectName(QStringLiteral("markResult_labelStudent"));
    m_labelStudent->setTextFormat(Qt::PlainText);
    m_labelThanks = new QLabel(tr("student thank you for your five star"), this);
    m_labelThanks->setObjectName(QStringLiteral("markResult_labelThanks"));
    m_labelRepacket = new QLabel(tr("could you show me a red packets rain?"), this);
    m_labelRepacket->setObjectName(QStringLiteral("markResult_labelRepacket"));
    m_arrow = new QLabel(this);
    m_arrow->setPixmap(QPixmap(QStringLiteral(":/resources/images/live/mark/arrow_point.png")));

    auto* names = new QHBoxLayout;
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(14);
    names->addWidget(m_labelStudent);
    names->addWidget(m_labelThanks);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(12);
    texts->addWidget(m_labelTeacher);
    texts->addLayout(names);
    texts->addWidget(m_labelRepacket);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(m_head);
    row->addLayout(texts);
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(14);
    outer->addStretch();
    outer->addLayout(row);
    outer->addWidget(m_arrow);
    outer->setContentsMargins(0, 0, 460, 232);
    // A parent of 1000 x 700 at (100, 100) gives a card of 968 x 668 at (116, 116).
    if (parent) setGeometry(parent->geometry().adjusted(16, 16, -16, -16));

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::close);
}

void CYnLiveFormMarkResult::setTeacher(const QString& name, const QPixmap& head)
{
    m_labelTeacher->setText(name + tr("teacher"));
    m_head->setPixmap(head);
}

void CYnLiveFormMarkResult::setStudentName(const QString& text)
{
    m_labelStudent->setText(text);
}

// The five seconds start here and not in the constructor, so the time a card spends being filled
// in does not count.
void CYnLiveFormMarkResult::showEvent(QShowEvent* ev)
{
    m_under = QPixmap();
    QWidget* live = parentWidget() ? parentWidget()->window() : nullptr;
    // The card's position is in screen coordinates, while grab wants the live window's own: a card
    // at (116, 116) over a window at (100, 100) takes the part from (16, 16).
    if (live && !ynCompositorRunning())
        m_under = live->grab(QRect(live->mapFromGlobal(geometry().topLeft()), size()));
    CYNWidget::showEvent(ev);
    m_timer->start(5000);
}

void CYnLiveFormMarkResult::paintUnderBody(QPainter* painter, const QRect& body)
{
    if (m_under.isNull())
        CYNWidget::paintUnderBody(painter, body);
    else
        painter->drawPixmap(0, 0, m_under);
}

void CYnLiveFormMarkResult::mousePressEvent(QMouseEvent* ev)
{
    // Stopped first so that the timeout cannot close the card a second time while it waits for its
    // deletion.
    if (m_timer->isActive()) m_timer->stop();
    close();
    ev->accept();
}
