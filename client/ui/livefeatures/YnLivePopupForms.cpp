/*
 * Builds the popup windows that announce a live: a card that counts down and closes, a card that
 * counts down and enters the room, and a see-through window around a web page. setPopup() casts
 * the record to a live popup, keeps it and the owner, and fills and starts the form; the cards
 * show at once, the web window when its page has loaded. Entering goes through the base's
 * enterRoom(), which calls the shared enter function after a short delay and closes the form.
 * Closing emits signalClose and deletes the form, so no pointer to it may be used later.
 */
#include "YnLivePopupForms.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include "YnChatHtml.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnImageWidgets.h"
#include "YnLivePopupManager.h"
#include "YnLog.h"
#include "YnPopupLive.h"
#include "YnUiUtils.h"
#include "YnWebView.h"

namespace {

const char* const kLogFile = "ui\\YnLivePopupForms";

QString q(const std::wstring& s)
{
    return QString::fromStdWString(s);
}

QLabel* plainLabel(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Course names and subjects come from the record; as plain text, any markup in them is shown
    // as typed instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCursor(Qt::PointingHandCursor);
    // Without keyboard focus a button cannot be pressed by a space typed while the popup is up.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The blue strip, the white body and the title row the two cards share.
QWidget* cardFrame(QWidget* form, QVBoxLayout*& body, const QMargins& margins)
{
    auto* outer = new QVBoxLayout(form);
    outer->setSpacing(0);
    // The same 16 pixels on each side as the shadow border set in the base constructor, so the
    // content stays inside the shadow. Change both together.
    outer->setContentsMargins(16, 16, 16, 16);
    auto* strip = new QWidget(form);
    strip->setObjectName(QStringLiteral("backWidget"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setFixedHeight(4);
    outer->addWidget(strip);
    auto* main = new QWidget(form);
    main->setObjectName(QStringLiteral("widgetMain"));
    main->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(main, 1);
    // The caller gets this layout through the reference and adds its rows to it, while the
    // returned widget serves as parent for those rows.
    body = new QVBoxLayout(main);
    body->setSpacing(0);
    body->setContentsMargins(margins);
    return main;
}

}  // namespace

// --- the base ---------------------------------------------------------------------

std::function<void(int)>& CYnLivePopupFormBase::enterLiveFunction()
{
    // One function shared by all forms and returned by reference, so it can be replaced. The
    // default looks up the main handle at each call, not once, and only logs when there is none of
    // the expected type.
    static std::function<void(int)> enter = [](int liveId) {
        if (auto* handle = dynamic_cast<IYnMainHandle*>(::getHandle(eIdMain)))
            handle->enterLive(liveId);
        else
            YNLOG_INFO(kLogFile) << "no main presenter to enter live " << liveId;
    };
    return enter;
}

CYnLivePopupFormBase::CYnLivePopupFormBase(QWidget* parent) : CYNWidget(parent)
{
    // close() is therefore the end of the object, and a form has to be created on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
    setBackgroundImage(QPixmap(QStringLiteral(":/resources/images/shadow.png")), QMargins(16, 16, 16, 16));
}

void CYnLivePopupFormBase::setPopup(const SharedYnBasePtr&, QWidget*) {}

// A form that does not override this ignores later versions of its record.
void CYnLivePopupFormBase::updatePopup(const SharedYnBasePtr&) {}

// Answers -1 until setPopup() has stored a record of the right type. The id is there even if the
// form then decides not to show itself.
int CYnLivePopupFormBase::popupId() const
{
    return m_record ? m_record->getChannelId() : -1;
}

void CYnLivePopupFormBase::enterRoom()
{
    // Never reset, so a form enters at most once: a click followed by the end of the countdown, or
    // a double click, starts a single timer.
    if (m_entering) return;
    m_entering = true;
    // The entry runs from the event loop 100 ms later, not inside the click, tick or page script
    // that asked for it. As a child of the form, the timer goes with it if the form is deleted
    // earlier.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(100);
    connect(timer, &QTimer::timeout, this, [this] {
        // The channel id is what the enter function receives as live id. Without a record or with
        // an empty function nothing is entered, but the form still closes.
        if (m_record && enterLiveFunction()) enterLiveFunction()(m_record->getChannelId());
        close();
    });
    timer->start();
}

void CYnLivePopupFormBase::closeEvent(QCloseEvent* ev)
{
    // Emitted before the base handles the event, while the form is still whole, so a receiver can
    // still ask for popupId().
    Q_EMIT signalClose();
    CYNWidget::closeEvent(ev);
}

void CYnLivePopupFormBase::placeCard()
{
    QRect r(0, 0, kCardWidth, kCardHeight);
    // The owner's geometry is read only when the manager reports it in front; otherwise the card
    // is placed by the primary screen's work area. With no screen either, it stays at the origin.
    const bool front = CYnLivePopupManager::isOwnerInFront(m_owner);
    if (front) {
        r.moveCenter(m_owner->geometry().center());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        r.moveTopLeft(QPoint(available.right() - kCardWidth, available.height() - kCardHeight));
    }
    // The size is fixed before the geometry is set, because setGeometry() keeps a widget within
    // its minimum and maximum size.
    setFixedSize(r.size());
    setGeometry(r);
}

// --- the notification card ------------------------------------------------------------

CYnLivePopupNotifyForm::CYnLivePopupNotifyForm(QWidget* parent) : CYnLivePopupFormBase(parent)
{
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("直播通知"));
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/live/LivePopupNotifyForm.css")));
    QVBoxLayout* body = nullptr;
    QWidget* main = cardFrame(this, body, QMargins(20, 10, 10, 20));

    auto* title = new QWidget(main);
    title->setFixedHeight(24);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setSpacing(11);
    titleRow->setContentsMargins(0, 0, 0, 0);
    QLabel* titleLabel = plainLabel(title, "TitleLable", QStringLiteral("直播通知"));
    titleLabel->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    m_timerLabel = plainLabel(title, "TimerLable");
    m_closeButton = button(title, "CloseButton");
    m_closeButton->setFixedSize(24, 24);
    titleRow->addWidget(titleLabel);
    titleRow->addStretch();
    titleRow->addWidget(m_timerLabel);
    titleRow->addWidget(m_closeButton);
    body->addWidget(title);
    body->addStretch();

    auto* nameRow = new QWidget(main);
    nameRow->setFixedHeight(16);
    auto* nameBox = new QHBoxLayout(nameRow);
    nameBox->setSpacing(10);
    nameBox->setContentsMargins(0, 0, 0, 0);
    QLabel* icon = plainLabel(nameRow, "NameIconLable");
    icon->setFixedSize(16, 16);
    m_nameLabel = plainLabel(nameRow, "NameLable");
    nameBox->addWidget(icon);
    nameBox->addWidget(m_nameLabel);
    nameBox->addStretch();
    body->addWidget(nameRow);
    body->addSpacing(16);

    auto* content = new QWidget(main);
    content->setFixedHeight(100);
    auto* grid = new QGridLayout(content);
    grid->setSpacing(10);
    grid->setContentsMargins(0, 0, 0, 0);
    m_picture = new CYnImage(content);
    m_picture->setFixedSize(164, 100);
    // The picture spans all three grid rows on the left; theme, welcome line and button take one
    // row each on the right.
    grid->addWidget(m_picture, 0, 0, 3, 1);
    auto* themeBox = new QWidget(content);
    themeBox->setFixedSize(185, 40);
    auto* themeRow = new QHBoxLayout(themeBox);
    themeRow->setContentsMargins(0, 0, 0, 0);
    themeRow->addWidget(plainLabel(themeBox, "ThemeLable", QStringLiteral("主题：")), 0, Qt::AlignTop);
    m_themeText = plainLabel(themeBox, "ThemeTextLable");
    m_themeText->setWordWrap(true);
    themeRow->addWidget(m_themeText, 0, Qt::AlignTop);
    themeRow->addStretch();
    grid->addWidget(themeBox, 0, 1);
    grid->addWidget(plainLabel(content, "WelcomeLabel", QStringLiteral("正在直播教室恭候你的大驾！")), 1, 1);
    m_watchButton = button(content, "blueButton", QStringLiteral("马上观看"));
    m_watchButton->setFixedSize(120, 34);
    grid->addWidget(m_watchButton, 2, 1);
    body->addWidget(content);

    m_timer = new QTimer(this);
    // tick() takes off 1000 per call, so the interval has to stay at 1000 for the label to count
    // real seconds.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &CYnLivePopupNotifyForm::tick);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_watchButton, &QPushButton::clicked, this, &CYnLivePopupFormBase::enterRoom);
}

void CYnLivePopupNotifyForm::setPopup(const SharedYnBasePtr& record, QWidget* owner)
{
    m_owner = owner;
    m_record = std::dynamic_pointer_cast<_YnPopupLive>(record);
    // A record of another type casts to null: the form stays hidden and its countdown does not
    // start.
    if (!m_record) return;
    placeCard();
    m_nameLabel->setText(QStringLiteral("【") + q(m_record->getCourseName()) + QStringLiteral("】"));
    m_picture->setImage(q(m_record->getImagePath()));
    m_themeText->setText(q(m_record->getSubject()));
    m_timer->start();
    showWindow();
}

void CYnLivePopupNotifyForm::updatePopup(const SharedYnBasePtr& record)
{
    auto popup = std::dynamic_pointer_cast<_YnPopupLive>(record);
    // Only the picture follows the new record. m_record stays as it was, so the watch button still
    // enters the room of the first one.
    if (popup) m_picture->setImage(q(popup->getImagePath()));
}

void CYnLivePopupNotifyForm::tick()
{
    // The time is lowered before it is shown. With 3000 left, the next ticks show 2, 1 and 0, and
    // the one showing 0 also closes the card.
    m_remaining -= 1000;
    m_timerLabel->setText(QStringLiteral("%1s后自动关闭").arg(m_remaining / 1000));
    if (m_remaining < 1) {
        // Stopped first, as the form is deleted only when control is back in the event loop.
        m_timer->stop();
        close();
    }
}

// --- the small rocket -------------------------------------------------------------------

CYnLivePopupSmallRocket::CYnLivePopupSmallRocket(QWidget* parent) : CYnLivePopupFormBase(parent)
{
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("高能预警"));
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/live/LivePopupSmallRocket.css")));
    QVBoxLayout* body = nullptr;
    QWidget* main = cardFrame(this, body, QMargins(0, 10, 10, 0));

    auto* title = new QWidget(main);
    title->setFixedHeight(24);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setSpacing(11);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addSpacing(18);
    QLabel* titleLabel = plainLabel(title, "TitleLable", QStringLiteral("高能预警"));
    titleLabel->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    titleRow->addWidget(titleLabel);
    titleRow->addStretch();
    m_closeButton = button(title, "CloseButton");
    m_closeButton->setFixedSize(24, 24);
    titleRow->addWidget(m_closeButton);
    body->addWidget(title);
    body->addStretch();

    auto* bodyRow = new QWidget(main);
    auto* row = new QHBoxLayout(bodyRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(5);
    QLabel* rocket = plainLabel(bodyRow, "RocketLable");
    rocket->setFixedSize(200, 154);
    row->addWidget(rocket);
    row->addSpacing(10);
    auto* column = new QWidget(bodyRow);
    column->setMinimumWidth(180);
    auto* columnBox = new QVBoxLayout(column);
    columnBox->setSpacing(10);
    columnBox->setContentsMargins(0, 5, 0, 20);
    auto* texts = new QWidget(column);
    auto* textBox = new QVBoxLayout(texts);
    textBox->setSpacing(10);
    textBox->setContentsMargins(5, 0, 0, 0);
    textBox->addWidget(plainLabel(texts, "ThemeTipLable", QStringLiteral("您即将穿越到直播间：")), 1);
    m_themeText = plainLabel(texts, "ThemeTextLable");
    m_themeText->setWordWrap(true);
    textBox->addWidget(m_themeText, 1);
    textBox->addWidget(plainLabel(texts, "KeepSafeLabel", QStringLiteral("请系好安全带！")), 1);
    columnBox->addWidget(texts);
    columnBox->addSpacing(15);
    m_goButton = button(column, "blueButton", QStringLiteral("马上穿越"));
    m_goButton->setFixedSize(120, 34);
    columnBox->addWidget(m_goButton);
    row->addWidget(column);
    body->addWidget(bodyRow);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &CYnLivePopupSmallRocket::tick);
    // A forced announcement offers no way out: both buttons go.
    connect(m_closeButton, &QPushButton::clicked, this, &CYnLivePopupFormBase::enterRoom);
    connect(m_goButton, &QPushButton::clicked, this, &CYnLivePopupFormBase::enterRoom);
}

void CYnLivePopupSmallRocket::setPopup(const SharedYnBasePtr& record, QWidget* owner)
{
    m_owner = owner;
    m_record = std::dynamic_pointer_cast<_YnPopupLive>(record);
    // If the record reports its managed room as open, no window appears and no countdown runs, so
    // the user is not sent in a second time. The record is stored all the same.
    if (!m_record || m_record->isManagedRoomOpen()) return;
    placeCard();
    m_themeText->setText(QStringLiteral("【") + q(m_record->getCourseName()) + QStringLiteral("】"));
    m_timer->start();
    showWindow();
}

void CYnLivePopupSmallRocket::tick()
{
    m_remaining -= 1000;
    // With 3000 left, the next ticks put 2, 1 and then "go" on the button, and the last one enters
    // the room. An earlier click does not stop the countdown, but m_entering makes the later
    // enterRoom() call do nothing.
    const int n = m_remaining / 1000;
    m_goButton->setText(
        QStringLiteral("马上穿越(%1)").arg(n > 0 ? QString::number(n) : QStringLiteral("go")));
    if (m_remaining < 1) {
        m_timer->stop();
        enterRoom();
    }
}

// --- the big rocket ---------------------------------------------------------------------

const char* const CYnLivePopupBigRocket::kPageUrl = "qrc:/resources/template/livePopup/index.html";

CYnLivePopupBigRocket::CYnLivePopupBigRocket(QWidget* parent) : CYnLivePopupFormBase(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    // Window, view and the page's base brush all have to be transparent for the desktop to show
    // around the animation; an opaque one would paint a rectangle.
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/live/LivePopupBigRocket.css")));
    setFixedSize(550, 500);
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* main = new QWidget(this);
    main->setObjectName(QStringLiteral("widgetMain"));
    outer->addWidget(main);
    auto* box = new QVBoxLayout(main);
    box->setSpacing(0);
    box->setContentsMargins(100, 100, 100, 100);
    m_webView = new CYnWebView();
    m_webView->setParent(main);
    m_webView->setObjectName(QStringLiteral("WebViewWidget"));
    m_webView->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = m_webView->palette();
    palette.setBrush(QPalette::Base, Qt::transparent);
    m_webView->page()->setPalette(palette);
    box->addWidget(m_webView);

    QWebPage* page = m_webView->page();
    page->mainFrame()->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
    page->mainFrame()->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
    // Link clicks are reported by a signal instead of being followed, so a click does not load
    // another page into the popup.
    page->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    // Needed both for the beforeStart call in onLoadFinished() and for the page's calls back
    // through myGUIObject.
    page->settings()->setAttribute(QWebSettings::JavascriptEnabled, true);
    // Our page needs no plug-in.
    page->settings()->setAttribute(QWebSettings::PluginsEnabled, false);
    // Connected before any load: the signal comes whenever the frame gets a fresh script window,
    // which loses objects added earlier, so the bridge is added again each time.
    connect(page->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this,
            &CYnLivePopupBigRocket::onWindowObjectCleared);
    connect(m_webView, &QWebView::loadFinished, this, &CYnLivePopupBigRocket::onLoadFinished);
}

CYnLivePopupBigRocket::~CYnLivePopupBigRocket()
{
    // A page still loading reports its end while the view goes, after this
    // window's own part is gone: nothing may reach it then.
    m_webView->page()->mainFrame()->disconnect(this);
    m_webView->disconnect(this);
    // Deleted here, while this object is still complete, instead of being left to the base
    // destructor that removes the other children.
    delete m_webView;
}

void CYnLivePopupBigRocket::setPopup(const SharedYnBasePtr& record, QWidget* owner)
{
    m_owner = owner;
    m_record = std::dynamic_pointer_cast<_YnPopupLive>(record);
    if (!m_record || m_record->isManagedRoomOpen()) return;
    // Loading starts here but the window stays hidden until onLoadFinished(). Without an owner it
    // keeps the 550 x 500 of the constructor.
    m_webView->load(QUrl(QString::fromLatin1(kPageUrl)));
    if (m_owner) {
        const QRect r = m_owner->geometry();
        // Replaces the fixed 550 x 500, which would otherwise hold setGeometry() back: over a 1200
        // x 800 owner the popup would stay 550 x 500 instead of covering it.
        setFixedSize(r.size());
        setGeometry(r);
    }
}

void CYnLivePopupBigRocket::onWindowObjectCleared()
{
    // The bridge is for our own page only.
    QWebFrame* frame = m_webView->page()->mainFrame();
    if (frame->url() != QUrl(QString::fromLatin1(kPageUrl))) return;
    // Page scripts reach the form's public slots and invokable methods under this name. The frame
    // does not take ownership of the form.
    frame->addToJavaScriptWindowObject(QStringLiteral("myGUIObject"), this);
}

void CYnLivePopupBigRocket::onLoadFinished(bool)
{
    // Without a record there is nothing to announce, and the window stays hidden.
    if (!m_record) return;
    // Called only after loading, since beforeStart is defined by the page's own scripts. The
    // course name and address are handed over before the window appears.
    m_webView->page()->mainFrame()->evaluateJavaScript(
        chatScriptCall(QStringLiteral("beforeStart"), {q(m_record->getCourseName()), q(m_record->getUrl())}));
    m_started = true;
    showWindow();
}

void CYnLivePopupBigRocket::GotoSee()
{
    // Repeated calls from the page are harmless, as enterRoom() acts only on the first.
    enterRoom();
}

// A call has no effect and leaves the window open; it goes away through the close() in
// enterRoom().
void CYnLivePopupBigRocket::clickClose() {}
