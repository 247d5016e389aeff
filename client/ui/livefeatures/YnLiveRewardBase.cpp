#include "YnLiveRewardBase.h"

#include <YnLog.h>

#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnObject.h"
#include "YnWebSession.h"
#include "YnWebView.h"
#include "YnWindowPlacement.h"

namespace {
const char* const kLogFile = "ui\\livefeatures\\YnLiveReward";
}

CYnLiveRewardBase::CYnLiveRewardBase(QWidget* parent) : CYnPopupBase(parent, true, false) {}

CYnLiveRewardBase::~CYnLiveRewardBase()
{
    // The frameless helper puts the flags of construction back when the
    // popup goes, which would make it a child of its owner again while the
    // owner may be half torn down; leaving the owner first keeps that a
    // change of a free window.
    if (parentWidget()) setParent(nullptr, windowFlags());
}

void CYnLiveRewardBase::resetState() {}

void CYnLiveRewardBase::dismiss()
{
    resetState();
    hide();
}

void CYnLiveRewardBase::popupAt(const QPoint& p)
{
    move(p);
    showWindow();
    activateWindow();
    requestScore();
}

void CYnLiveRewardBase::requestScore()
{
    IYnLiveHandle* handle = liveHandle();
    if (!handle) {
        YNLOG_WARN(kLogFile) << "no live window to ask for the gift score";
        return;
    }
    // The answer arrives as the user-score event; the gift bar hands it on.
    handle->getUserScore([](const SharedYnBasePtr&) {});
}

IYnLiveHandle* CYnLiveRewardBase::liveHandle()
{
    // The live window is bound to the presenter registered under its id.
    return dynamic_cast<IYnLiveHandle*>(CYnObjectUi::getHandle(eIdLive));
}

IYnMainHandle* CYnLiveRewardBase::mainHandle()
{
    return dynamic_cast<IYnMainHandle*>(CYnObjectUi::getHandle(eIdMain));
}

void ynSetUpGiftWebView(CYnWebView* view, QObject* bridge)
{
    view->setFocusPolicy(Qt::StrongFocus);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    QWebFrame* frame = view->page()->mainFrame();
    frame->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
    frame->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
    view->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    QWebSettings* s = view->settings();
    s->setAttribute(QWebSettings::JavascriptEnabled, true);
    // Our pages need no plug-ins; a page that asked for one gets none.
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    // The pages are drawn on a transparent view, their boxes rounded; the
    // view clears what they leave (their corners), which shows black
    // without a compositor. There they lie on white, as the panel's body.
    if (!ynCompositorRunning()) view->setStyleSheet(QStringLiteral("background: #ffffff;"));
    QObject::connect(frame, &QWebFrame::javaScriptWindowObjectCleared, bridge, [frame, bridge] {
        QUrl url = frame->url();
        if (url.isEmpty()) url = frame->requestedUrl();
        if (!isWebBridgeAllowed(url)) {
            YNLOG_WARN(kLogFile) << "no script bridge for a page that is neither ours nor the service's";
            return;
        }
        frame->addToJavaScriptWindowObject(QStringLiteral("myGUIObject"), bridge);
    });
}
