#pragma once
// The teacher's treasure windows, both our own page treasure.html: the
// publish form ("发送宝藏": total points, number of treasures, countdown,
// lucky code) and the detail form ("挖宝详情": who dug how many points, how
// many are left or how fast they were gone). The page reaches the form as
// "myGUIObject" and asks getPublishStatus() which of the two it is in.
#include <QString>

#include "YnBase.h"
#include "YnFormObject.h"
#include "YnLiveRewardBase.h"

class CYnWebView;

// The frame of both forms: title bar (title, close button "treasureClose")
// and the page's web view.
class CYnTreasureFormUi : public CYnFormObject
{
    Q_OBJECT
public:
    CYnTreasureFormUi(const QString& title, QObject* parent);

    void setupContentUi(QWidget* content) override;
    void customizeUi() override;

    CYnWebView* m_webView = nullptr;

private:
    QString m_titleText;
};

// What both forms share: the frame, the page, the bridge.
class CYnTreasureFormBase : public CYnLiveRewardBase
{
    Q_OBJECT
public:
    static const char* const kPageUrl;

    CYnTreasureFormBase(const QString& title, QWidget* parent);
    ~CYnTreasureFormBase() override;

    CYnWebView* webView() const { return m_ui->m_webView; }
    QPushButton* closeButton() const { return m_ui->m_closeButton; }
    bool isPageLoaded() const { return m_loaded; }

public slots:
    void closeTreasure();

protected:
    CYnTreasureFormUi* m_ui;

private:
    void onWindowObjectCleared();
    void onLoadFinished();

    bool m_loaded = false;
};

class CYnTreasureForm : public CYnTreasureFormBase
{
    Q_OBJECT
public:
    explicit CYnTreasureForm(QWidget* parent = nullptr);

    // The message of the last refused publication ("" when none).
    QString lastRefusal() const { return m_lastRefusal; }

public slots:
    // The page's four fields; an empty score or count arrives as 0.
    void publishTreasure(int score, int count, QString time, QString code);
    bool getPublishStatus() { return false; }

private:
    QString m_lastRefusal;
};

class CYnTreasureInfoForm : public CYnTreasureFormBase
{
    Q_OBJECT
public:
    explicit CYnTreasureInfoForm(QWidget* parent = nullptr);

    // Keeps a YNUserDigInfo; other records are ignored.
    void setTreasureInfo(const SharedYnBasePtr& record);

public slots:
    // The detail page never publishes (its send link is hidden): a call
    // here is a forged one and sends nothing.
    void publishTreasure(QString score, QString count, QString time, QString code);
    bool getPublishStatus() { return true; }
    // The whole answer of the dig-details request, "" without one.
    QString getTreasureData();

private:
    SharedYnBasePtr m_info;
};

// The treasure checks of the publish form: the message of the first that
// fails, "" when the draw may go out.
QString treasurePublishRefusal(int score, int count, const QString& time, const QString& code);
