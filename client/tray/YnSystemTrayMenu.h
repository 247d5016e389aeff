#pragma once
// The notification-area icon and its right-click menu. The menu is a
// frameless translucent popup whose only entry is a web view showing our page
// TrayTemplate.html; a click on an item calls clickItem through the script
// bridge "myGUIObject", which turns the item id into one of six signals. The
// page is made when the menu is first opened.
#include <QMenu>
#include <QSystemTrayIcon>

class QWebView;
class QWidget;
class QWidgetAction;

// The popup of the menu. Native drop shadows are asked off through the window
// flags when it is built; event() only counts the native windows it gets.
class CYnTrayMenu : public QMenu
{
    Q_OBJECT
public:
    explicit CYnTrayMenu(QWidget* parent = nullptr);

    // How many times a tray menu of this process got a native window.
    static int nativeWindowCount();

Q_SIGNALS:
    // Shown and laid out: the places of its parts are final.
    void signalShown();

protected:
    bool event(QEvent* ev) override;
};

class CYnSystemTrayMenu : public QSystemTrayIcon
{
    Q_OBJECT
    // Read by the page when it is ready: the page last told by showPage.
    Q_PROPERTY(bool signedIn READ signedIn)
public:
    static constexpr const char* kPageUrl = "qrc:/resources/template/TrayTemplate.html";
    static constexpr int kMenuWidth = 176;

    CYnSystemTrayMenu(const QIcon& icon, QObject* parent = nullptr);
    ~CYnSystemTrayMenu() override;

    // 0 the page of a signed-out user, 1 of a signed-in one; nothing else.
    void showPage(int page);

    CYnTrayMenu* trayMenu() const;
    QWidget* menuWidget() const;
    // The menu's page, made (and its loading begun) on the first call.
    QWebView* webView() const;
    // Whether the menu's page exists yet (it is made when first needed).
    bool hasPage() const;
    // A balloon message at the icon; the last one is kept for whoever asks.
    void showBalloon(const QString& title, const QString& text, int ms);
    QString lastBalloon() const;
    // Whether the page now loaded got the bridge object.
    bool isBridgeAttached() const;
    bool signedIn() const;

signals:
    void signalItemShow();
    void signalItemExit();
    void signalItemChange();
    void signalItemSetting();
    void signalItemConnect();
    void signalItemDisconnect();

public slots:
    // Called by the page with the clicked item's id ("1" to "6").
    void clickItem(QString strId);

private:
    void cutToPanel();
    // How long the first opening waits for the page to load.
    static constexpr int kPageWaitMs = 3000;

    void makeView();
    void loadPageNow();
    bool isPageReady() const;
    void attachBridge();
    void fitHeight();

    struct Private;
    Private* d;
};
