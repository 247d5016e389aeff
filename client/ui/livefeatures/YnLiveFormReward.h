#pragma once
// The cash reward (a red packet for the teacher): three of our pages in
// turn, the amount (RewardTemplate.html), the payment code
// (RewardCodeTemplate.html) and the thanks once the service reports the
// payment (RewardFinishTemplate.html). Paying happens on a phone.
//
// A payment code belongs to its order while that order is current: from
// its sending until it is paid or refused, the form is closed, or the form
// is opened again. Each opening starts at the amounts; a forgotten order's
// code never shows again. The close button in the corner and Escape close
// the form.
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>

#include "YnLiveRewardBase.h"

class CYnLiveFormReward;
class CYnWebView;
class QEvent;
class QKeyEvent;
class QPushButton;
class QStackedWidget;

// What the reward pages may call.
class CYnLiveRewardPageBridge : public QObject
{
    Q_OBJECT
public:
    explicit CYnLiveRewardPageBridge(CYnLiveFormReward* form);

    Q_INVOKABLE void clickClose();
    Q_INVOKABLE void clickContinue();
    Q_INVOKABLE void clickReward(QString strMoney);

private:
    CYnLiveFormReward* m_form;
};

class CYnLiveFormReward : public CYnLiveRewardBase
{
    Q_OBJECT
public:
    static constexpr double kMinAmount = 0.66;
    static constexpr double kMaxAmount = 200.0;
    enum Page { PageBegin = 0, PageCode = 1, PageFinish = 2 };

    explicit CYnLiveFormReward(QWidget* parent = nullptr);
    ~CYnLiveFormReward() override;

    void resetState() override;
    // An opening (the form hidden) starts at the amounts and forgets the
    // order before; while the form shows, it stays on its page.
    void popupAt(const QPoint& p) override;
    // Also reloads the pages, as closing does.
    void dismiss() override;

    void setStudentName(const QString& name);
    void setTeacherName(const QString& name);
    // A picture path or address; only service addresses, our resources and
    // the picture folders reach the pages.
    void setTeacherHead(const QString& head);
    // The WeChat code picture the service sent for the order; an empty path
    // is a refused order: the amount page comes back with the reason.
    void setWebChatQRCode(const QString& path);
    void setAliPayQRCode(const QString& url);
    void showFinishPage();
    void showPage(int index);

    // Page calls.
    void clickClose();
    void clickContinue();
    // Sends a finite amount of 0.66 to 200 yuan, rounded to cents; anything
    // else is logged and nothing is sent. An order that could not be sent
    // (no room chat yet) is forgotten at once: the amount page says so and
    // takes the next order. One that went out is answered by its payment
    // code or its refusal (a request that times out is refused).
    void clickReward(const QString& strMoney);

    int currentPage() const;
    bool isLoaded() const { return m_loaded; }
    bool isOrderPending() const { return m_orderPending; }
    // Whether an answer belongs to the order the form made last (and has
    // not forgotten with a reset): a payment code by the serial the order
    // was sent with, a payment by its course and amount.
    bool isAnswerOfOrder(const QString& serial) const;
    bool isPaymentOfOrder(int courseId, double amount) const;
    QString orderSerial() const { return m_orderSerial; }
    QString webChatQRCode() const { return m_webChatQR; }
    CYnWebView* beginView() const { return m_begin; }
    CYnWebView* codeView() const { return m_code; }
    CYnWebView* finishView() const { return m_finish; }
    QPushButton* closeButton() const { return m_close; }

signals:
    // An order went to the live presenter (the amount in yuan).
    void rewardSent(double amount);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* ev) override;

private:
    void onPageLoaded();
    // The order is forgotten: its late answers are dropped.
    void forgetOrder();
    void reloadPages();
    void showMessage(const QString& text);
    void pushNames();
    void run(CYnWebView* view, const QString& function, const QString& arg);

    QStackedWidget* m_pages = nullptr;
    CYnWebView* m_begin = nullptr;
    CYnWebView* m_code = nullptr;
    CYnWebView* m_finish = nullptr;
    QPushButton* m_close = nullptr;
    CYnLiveRewardPageBridge* m_bridge = nullptr;
    QString m_teacherName;
    QString m_teacherHead;
    QString m_studentName;
    QString m_webChatQR;
    QString m_aliPayQR;
    QPoint m_pendingPos;
    int m_pendingLoads = 3;
    QSet<QObject*> m_loadedViews;
    bool m_showRequested = false;
    bool m_loaded = false;
    bool m_orderPending = false;
    // The last order: its serial, course and amount in cents.
    QString m_orderSerial;
    int m_orderCourse = 0;
    qint64 m_orderCents = 0;
};
