#pragma once
// A frameless pop-up that shows one page of the service's web site, with a
// loading page until it has loaded and an error page when loading fails or
// takes too long. The page talks back through the script object
// "myGUIObject", which is offered only to our own pages and to pages of the
// configured service hosts.
#include <QPointer>

#include "YnPopupBase.h"

class QStackedWidget;
class QTimer;
class CYnWebView;
class CYnPolymorphicImage;
class CYnLabel;
class CYnPushButton;

class CYnWebViewForm : public CYnPopupBase
{
    Q_OBJECT
public:
    enum Page { PageLoading = 0, PageWeb = 1, PageError = 2 };

    explicit CYnWebViewForm(QWidget* parent = nullptr);
    ~CYnWebViewForm() override;

    void loadUrl(const QString& url, bool withCookie);
    void reload();
    void setShowPageOnLoad(bool on);
    void evaluateJavaScript(const QString& script);
    void setPage(int page);
    int currentPage() const;

    // The load time-out (6000 ms by default); the default applies to forms
    // created afterwards, so tests need not wait 6 seconds.
    static void setDefaultLoadTimeout(int ms);
    static int defaultLoadTimeout();
    void setLoadTimeout(int ms);

    CYnWebView* webView() const { return m_webView; }
    QTimer* loadTimer() const { return m_loadTimer; }
    CYnPolymorphicImage* loadingAnimation() const { return m_loading; }
    CYnPushButton* retryButton() const { return m_retryButton; }
    CYnPushButton* returnButton() const { return m_returnButton; }
    // Whether the current page was given the bridge object.
    bool isBridgeAttached() const { return m_bridgeAttached; }

public slots:
    void setWebVisible(bool isShow);
    void closeWebForm();
    void setWebSize(int width, int height);
    void showWebCenter();
    void setWebDragRect(int left, int top, int width, int height);
    void setWebRect(int left, int top, int width, int height);

private slots:
    void onJavaScriptWindowObjectCleared();
    void onLoadFinished(bool ok);

private:
    void setSessionCookie(const QString& url);

    bool m_showPageOnLoad = true;
    CYnWebView* m_webView;
    QStackedWidget* m_stack;
    CYnPolymorphicImage* m_loading;
    CYnLabel* m_loadingText;
    QTimer* m_loadTimer;
    CYnPushButton* m_retryButton;
    CYnPushButton* m_returnButton;
    CYnLabel* m_errorIcon;
    CYnLabel* m_errorText;
    bool m_bridgeAttached = false;
};
