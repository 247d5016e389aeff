#include "YnVoteForm.h"

#include <YnLog.h>

#include <QUrl>

#include "YnChatHtml.h"
#include "YnWebSession.h"

namespace {
const char* const kLogFile = "ui\\YnVoteForm";
}

CYnVoteForm::CYnVoteForm(QWidget* parent) : CYnWebViewForm(parent)
{
    setObjectName(QStringLiteral("CYnVoteForm"));
    setShowPageOnLoad(true);
    setFixedSize(600, 400);
}

void CYnVoteForm::loadUrl(const QString& url, bool withCookie)
{
    // A page may name any address as its next window; only the service's
    // own pages get the session (and, through the view, the bridge).
    const bool serviceUrl = isWebServiceUrl(QUrl(url));
    if (withCookie && !serviceUrl)
        YNLOG_WARN(kLogFile) << "a vote window outside the service hosts opens without the login cookie";
    CYnWebViewForm::loadUrl(url, withCookie && serviceUrl);
}

void CYnVoteForm::reloadList()
{
    evaluateJavaScript(chatScriptCall(QStringLiteral("refreshNewList"), {QString()}));
}

void CYnVoteForm::openNewWebForm(const QString& url)
{
    Q_EMIT signalOpenNewWebForm(url);
}

void CYnVoteForm::refreshNewList()
{
    Q_EMIT signalRefreshNewList();
}
