#pragma once
// The popup above the control bar's download button: a frameless web view
// with the course server's courseware page, loaded with the user's session
// cookie. It tells its owner when the page is ready (the owner places and
// shows it), hides when the pointer goes away, and opens the downloads the
// page asks for through the program's opener.
#include <QObject>
#include <functional>

#include "IYnLiveFormContrlDownload.h"
#include "YnDragWidget.h"

class CYnWebView;
class QTimer;
class QUrl;

class CYnLiveFormContrlDownloadUi : public QObject
{
    Q_OBJECT
public:
    void setupUi(CYNWidget* popup);

    QTimer* hoverTimer = nullptr;
    QTimer* leaveTimer = nullptr;
    CYnWebView* webView = nullptr;
};

class CYnLiveFormContrlDownload : public CYNWidget, public IYnLiveFormContrlDownload
{
    Q_OBJECT
public:
    explicit CYnLiveFormContrlDownload(QWidget* parent = nullptr);
    ~CYnLiveFormContrlDownload() override;

    // Loads only an http(s) page of the class service; the session cookie
    // goes to that page's host alone.
    void loadPage(const QString& url, const QString& token);
    void startHideTimer();

    // IYnLiveFormContrlDownload
    QWidget* widget() override { return this; }
    void showWindow() override { CYNWidget::showWindow(); }
    void load(const std::wstring& url, const std::wstring& token) override;
    void setShowHandler(std::function<void(int width, int height)> onSized) override;
    void startHideCheck() override { startHideTimer(); }

    CYnLiveFormContrlDownloadUi* ui() const { return m_ui; }

    // The program's way to open an address outside; tests put a spy here.
    static void setOpener(std::function<bool(const QUrl&)> opener);

signals:
    void signalShow(int w, int h);

public slots:
    // Called by the page: hides, then opens the address when it is an http(s)
    // address of the class service.
    void clickDownload(QString strUrl);

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override;
    void enterEvent(QEvent* ev) override;
    void leaveEvent(QEvent* ev) override;

private:
    void onWindowObjectCleared();
    void onHoverTimeout();
    void onLeaveTimeout();
    bool pointerInside() const;

    CYnLiveFormContrlDownloadUi* m_ui;
    std::function<void(int, int)> m_onSized;
};
