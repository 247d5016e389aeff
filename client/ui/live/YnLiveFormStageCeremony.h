#pragma once
// The ranking ceremony card: the teacher statistics page of the current
// course under the teacher's avatar, with a loading animation until the page
// is there. Only pages of the class service are loaded, with the session
// cookie for that host alone; the page gets no script bridge.
#include <QObject>
#include <QPoint>
#include <QString>

#include "YnDragWidget.h"

class CYnWebView;
class QLabel;
class QMovie;
class QPushButton;
class QStackedWidget;
class QTimer;

class CYnLiveFormStageCeremonyUi : public QObject
{
    Q_OBJECT
public:
    void setupUi(QWidget* card);

    QWidget* widgetMain = nullptr;
    QWidget* widgetHeader = nullptr;
    QLabel* labelTitle = nullptr;
    QPushButton* buttonClose = nullptr;
    QWidget* widgetBottom = nullptr;
    QStackedWidget* stack = nullptr;
    QLabel* labelLoading = nullptr;
    QMovie* loadingMovie = nullptr;
    CYnWebView* webView = nullptr;
};

class CYnLiveFormStageCeremony : public CYNWidget
{
    Q_OBJECT
public:
    explicit CYnLiveFormStageCeremony(QWidget* parent = nullptr);
    ~CYnLiveFormStageCeremony() override;

    // Starts again from the loading page and shows the card at pos. A page
    // outside the class service is refused (logged) and nothing loads.
    void showAt(const QPoint& pos, const QString& url);
    // The teacher card's delayed hide: one second, unless the mouse is in.
    void startHideTimer();

    CYnLiveFormStageCeremonyUi* ui() const { return m_ui; }
    QTimer* hideTimer() const { return m_hideTimer; }
    bool isMouseInside() const { return m_mouseInside; }
    // 0 the loading animation, 1 the page.
    int currentPage() const;

signals:
    void signalLostFocus();

protected:
    void enterEvent(QEvent* ev) override;
    void leaveEvent(QEvent* ev) override;
    void focusOutEvent(QFocusEvent* ev) override;

private:
    void onLoadFinished(bool ok);
    void setSessionCookie(const QUrl& url);

    CYnLiveFormStageCeremonyUi* m_ui;
    QTimer* m_hideTimer;
    bool m_mouseInside = false;
};
