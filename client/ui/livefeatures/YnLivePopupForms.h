#pragma once
// The windows of the room-popup channel's announcements: the notification
// card (an ordinary announcement), the small rocket (a forced one while the
// live window is not in front) and the big rocket (a forced one laid over
// the live window in front, our own animated page). A rocket carries the
// user into the announced room when its countdown ends. The announcement's
// texts are the service's: labels show them as plain text, the page gets
// them as string arguments.
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>

#include "YnBase.h"
#include "YnDragWidget.h"

class QLabel;
class QPushButton;
class QTimer;
class CYnImage;
class CYnWebView;
struct _YnPopupLive;

class CYnLivePopupFormBase : public CYNWidget
{
    Q_OBJECT
public:
    static constexpr int kCardWidth = 432;
    static constexpr int kCardHeight = 242;

    explicit CYnLivePopupFormBase(QWidget* parent = nullptr);

    virtual void setPopup(const SharedYnBasePtr& record, QWidget* owner);
    virtual void updatePopup(const SharedYnBasePtr& record);

    // The record's channel id, -1 while there is none.
    int popupId() const;
    // Enters the announced room once, 100 ms later, and closes the window.
    void enterRoom();
    bool isEntering() const { return m_entering; }

    // How a room is entered (the main presenter's enterLive by default).
    static std::function<void(int liveId)>& enterLiveFunction();

signals:
    void signalClose();

protected:
    void closeEvent(QCloseEvent* ev) override;
    // The cards' place: centred on the owner in front, else at the bottom
    // right of the primary screen.
    void placeCard();

    std::shared_ptr<_YnPopupLive> m_record;
    QPointer<QWidget> m_owner;
    bool m_entering = false;
};

class CYnLivePopupNotifyForm : public CYnLivePopupFormBase
{
    Q_OBJECT
public:
    static constexpr int kLifeMs = 60000;

    explicit CYnLivePopupNotifyForm(QWidget* parent = nullptr);
    void setPopup(const SharedYnBasePtr& record, QWidget* owner) override;
    void updatePopup(const SharedYnBasePtr& record) override;
    // One second of the countdown (the timer's timeout).
    void tick();

    QLabel* timerLabel() const { return m_timerLabel; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* themeTextLabel() const { return m_themeText; }
    CYnImage* picture() const { return m_picture; }
    QPushButton* closeButton() const { return m_closeButton; }
    QPushButton* watchButton() const { return m_watchButton; }
    QTimer* countdown() const { return m_timer; }

private:
    int m_remaining = kLifeMs;
    QTimer* m_timer = nullptr;
    QLabel* m_timerLabel = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_themeText = nullptr;
    CYnImage* m_picture = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_watchButton = nullptr;
};

class CYnLivePopupSmallRocket : public CYnLivePopupFormBase
{
    Q_OBJECT
public:
    static constexpr int kLifeMs = 5000;

    explicit CYnLivePopupSmallRocket(QWidget* parent = nullptr);
    void setPopup(const SharedYnBasePtr& record, QWidget* owner) override;
    void tick();

    QLabel* themeTextLabel() const { return m_themeText; }
    QPushButton* closeButton() const { return m_closeButton; }
    QPushButton* goButton() const { return m_goButton; }
    QTimer* countdown() const { return m_timer; }

private:
    int m_remaining = kLifeMs;
    QTimer* m_timer = nullptr;
    QLabel* m_themeText = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_goButton = nullptr;
};

class CYnLivePopupBigRocket : public CYnLivePopupFormBase
{
    Q_OBJECT
public:
    static const char* const kPageUrl;

    explicit CYnLivePopupBigRocket(QWidget* parent = nullptr);
    ~CYnLivePopupBigRocket() override;
    void setPopup(const SharedYnBasePtr& record, QWidget* owner) override;

    CYnWebView* webView() const { return m_webView; }
    bool isPageStarted() const { return m_started; }

public slots:
    // Called by the page through "myGUIObject".
    void GotoSee();
    void clickClose();

private:
    void onWindowObjectCleared();
    void onLoadFinished(bool ok);

    CYnWebView* m_webView = nullptr;
    bool m_started = false;
};
