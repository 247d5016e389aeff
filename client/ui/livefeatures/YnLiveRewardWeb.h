#pragma once
// The gift popups whose whole content is one of our pages: the flower and
// gold-microphone forms on MikeTemplate.html. The page calls the program
// through a small bridge object ("myGUIObject"): clickClose, clickUrl,
// getType and clickSend; the program calls the page's functions with
// JSON-encoded arguments.
#include <QObject>
#include <QPoint>
#include <QString>

#include "YnLiveRewardBase.h"

class CYnWebView;
class CYnLiveRewardWeb;

// What the gift pages may call; nothing else of the form is reachable from
// the page.
class CYnLiveGiftPageBridge : public QObject
{
    Q_OBJECT
public:
    explicit CYnLiveGiftPageBridge(CYnLiveRewardWeb* form);

    Q_INVOKABLE void clickClose();
    Q_INVOKABLE void clickUrl();
    Q_INVOKABLE QString getType();
    Q_INVOKABLE void clickSend(QString strCount);

private:
    CYnLiveRewardWeb* m_form;
};

class CYnLiveRewardWeb : public CYnLiveRewardBase
{
    Q_OBJECT
public:
    static const char* const kMikeTemplateUrl;

    explicit CYnLiveRewardWeb(QWidget* parent = nullptr);
    ~CYnLiveRewardWeb() override;

    void resetState() override;
    void dismiss() override;
    void popupAt(const QPoint& p) override;

    // The user's gift score (event 44) and, for the gold microphone, the
    // score of one item.
    void initScore(int radix, int score);
    // The score the service answered after a gift.
    void updateScore(int score);

    // Page calls.
    void clickClose();
    void clickUrl();
    virtual QString getType() const { return QString(); }
    // Sends `strCount` gifts when it is a whole number of at least one whose
    // cost is within the score the service last gave; else nothing is sent.
    void clickSend(const QString& strCount);

    CYnWebView* webView() const { return m_view; }
    bool isLoaded() const { return m_loaded; }
    bool isShowRequested() const { return m_showRequested; }
    QPoint pendingPosition() const { return m_pendingPos; }
    // -1 until the service gave a score.
    int lastScore() const { return m_lastScore; }
    int radix() const { return m_radix; }

signals:
    // A gift request went to the live presenter (count, kind).
    void giftSent(int count, int kind);

protected:
    // The gift kind this form sends (1 gold microphone, 4 flower).
    virtual int giftKind() const { return 0; }
    virtual int defaultRadix() const { return 1; }
    void runScript(const QString& function, const QStringList& args);
    void loadPage(const QString& url);

private:
    void onLoadFinished(bool ok);

    CYnWebView* m_view = nullptr;
    CYnLiveGiftPageBridge* m_bridge = nullptr;
    QPoint m_pendingPos;
    bool m_showRequested = false;
    bool m_loaded = false;
    int m_lastScore = -1;
    int m_radix = 1;
};

class CYnLiveFormFlower : public CYnLiveRewardWeb
{
    Q_OBJECT
public:
    explicit CYnLiveFormFlower(QWidget* parent = nullptr);
    QString getType() const override { return QStringLiteral("flower"); }

protected:
    int giftKind() const override { return 4; }
};

class CYnLiveFormGoldMic : public CYnLiveRewardWeb
{
    Q_OBJECT
public:
    explicit CYnLiveFormGoldMic(QWidget* parent = nullptr);
    QString getType() const override { return QStringLiteral("mike"); }

protected:
    int giftKind() const override { return 1; }
    int defaultRadix() const override { return 10; }
};
