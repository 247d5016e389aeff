// The fireworks overlay with its real page, offscreen: gifts that arrive
// before the page has loaded, a big firework drawn on the canvas and the
// canvas hidden once the show is over (the page's clock moved by the test),
// hostile sender names shown as typed with no call reaching the program,
// and the player's side: one overlay over the player, clicks going through
// it, closed and deleted when the gifts stop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QPointer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include "LivePlayerHostKit.h"
#include "TestEnv.h"
#include "YnFireworkLiveForm.h"
#include "YnLiveChatRecords.h"
#include "YnLiveFeatures.h"
#include "YnLiveForm.h"
#include "YnLiveFormBuiltinPlayer.h"
#include "YnLiveFormPlayer.h"
#include "YnLiveFormPlayerControlEx.h"
#include "YnWebView.h"
#include "YnWidgetBase.h"

namespace {

std::shared_ptr<_YnLiveChatGiftMessage> gift(int kind, const QString& sender)
{
    auto r = createLiveMessage<_YnLiveChatGiftMessage>(41);
    r->giftType = kind;
    r->sender = sender.toStdWString();
    return r;
}

// Every call a hostile page script could try on the program's object.
class BridgeRecorder : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void clickSend(const QString& v) { calls << "clickSend " + v; }
    Q_INVOKABLE void clickReward(const QString& v) { calls << "clickReward " + v; }
    Q_INVOKABLE void openUrl(const QString& v) { calls << "openUrl " + v; }
    QStringList calls;
};

class Fireworks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parent = new QWidget;
        parent->resize(920, 552);
        form = new CYnFireworkLiveForm(parent, nullptr);
        form->setFixedSize(920, 552);
        parent->show();
    }
    void TearDown() override { delete parent; }

    bool waitLoaded()
    {
        return lctest::pumpUntil([&] { return form->isLoaded(); }, 20000);
    }
    QVariant js(const QString& script)
    {
        return form->webView()->page()->mainFrame()->evaluateJavaScript(script);
    }
    int advance(int ms) { return js(QString("fireworks.advance(%1)").arg(ms)).toInt(); }
    bool canvasShown() { return js("fireworks.isShown()").toBool(); }

    // The page as the user sees it over the video: lit pixels of the
    // rendered page on a transparent picture.
    QImage screenshot()
    {
        QImage image(form->webView()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        form->webView()->page()->mainFrame()->render(&painter);
        return image;
    }
    static int litPixels(const QImage& image, QRect* box = nullptr)
    {
        int n = 0;
        QRect r;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(line[x]) > 32) {
                    ++n;
                    r |= QRect(x, y, 1, 1);
                }
        }
        if (box) *box = r;
        return n;
    }

    QWidget* parent = nullptr;
    CYnFireworkLiveForm* form = nullptr;
};

TEST_F(Fireworks, GiftsBeforeTheLoadReachThePageInOrderAndOtherRecordsAreIgnored)
{
    ASSERT_FALSE(form->isLoaded());
    form->onItemEvent(gift(2, "甲同学"));
    form->onItemEvent(gift(3, "乙同学"));
    form->onItemEvent(std::make_shared<_YnBase>(41, 3));  // not a gift record
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(form->webView()->objectName(), "WebViewWidget");
    const QVariantMap stats =
        QJsonDocument::fromJson(js("fireworksStats()").toString().toUtf8()).toVariant().toMap();
    EXPECT_EQ(stats.value("gifts").toStringList(), QStringList({"甲同学", "乙同学"}));
    EXPECT_TRUE(stats.value("running").toBool());

    form->onItemEvent(std::make_shared<_YnBase>(41, 2));
    form->onItemEvent(gift(2, "丙同学"));
    EXPECT_EQ(js("JSON.parse(fireworksStats()).gifts.join('|')").toString(), "甲同学|乙同学|丙同学");
}

TEST_F(Fireworks, KindWordsAndArgumentsAreJsonLiterals)
{
    struct Case
    {
        int kind;
        QString sender;
        QString script;
    } cases[] = {
        {2, "a", R"(addFirework("small","a"))"},
        {3, "a", R"(addFirework("big","a"))"},
        {1, "a", R"(addFirework("big","a"))"},
        {-1, "a", R"(addFirework("big","a"))"},
        {3, "x'); evil('", R"(addFirework("big","x'); evil('"))"},
        {3, "\\\"", R"(addFirework("big","\\\""))"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CYnFireworkLiveForm::fireworkScript(c.kind, c.sender), c.script)
            << c.kind << c.sender.toStdString();
    // Line breaks a script literal cannot hold are escaped too.
    EXPECT_FALSE(CYnFireworkLiveForm::fireworkScript(3, QString(QChar(0x2028))).contains(QChar(0x2028)));
}

TEST_F(Fireworks, ABigFireworkIsDrawnAndTheCanvasHidesFourSecondsLater)
{
    ASSERT_TRUE(waitLoaded());
    js("fireworks.useManualClock()");
    EXPECT_FALSE(canvasShown());
    EXPECT_EQ(litPixels(screenshot()), 0);  // nothing over the video yet

    form->onItemEvent(gift(3, "王小明"));
    EXPECT_TRUE(canvasShown());
    EXPECT_GT(advance(400), 0);
    const QImage rising = screenshot();
    EXPECT_GT(litPixels(rising), 0);  // the rockets on their way
    advance(400);
    EXPECT_EQ(js("document.querySelector('.fireworksName').textContent").toString(), "王小明");
    EXPECT_EQ(js("document.querySelector('.fireworksTip').textContent").toString(), "赠送了大烟花");
    EXPECT_GT(js("fireworks.liveParticles()").toInt(), 100);  // bursts of four rockets

    QRect box;
    const QImage burst = screenshot();
    if (qEnvironmentVariableIsSet("LC_FIREWORKS_SHOT")) burst.save(qEnvironmentVariable("LC_FIREWORKS_SHOT"));
    EXPECT_GT(litPixels(burst, &box), 500);
    // A big firework bursts in the upper half (target y within [140, h/2],
    // rockets within 140 px of it).
    EXPECT_LT(box.center().y(), 552 / 2 + 140);
    int colourful = 0;
    for (int y = 0; y < burst.height(); y += 2)
        for (int x = 0; x < burst.width(); x += 2) {
            const QColor c = QColor::fromRgba(burst.pixel(x, y));
            if (c.alpha() > 32 && c.hsvSaturation() > 80) ++colourful;
        }
    EXPECT_GT(colourful, 50);

    // Every burst is over within ~1 s of the gift: at 4 s the show still
    // runs, 4 s after the last burst the canvas is hidden and clear.
    advance(4000 - 800);
    EXPECT_TRUE(canvasShown());
    advance(1500);
    EXPECT_FALSE(canvasShown()) << js("fireworks.debug()").toString().toStdString();
    EXPECT_FALSE(js("fireworks.isRunning()").toBool());
    EXPECT_EQ(litPixels(screenshot()), 0);
    EXPECT_EQ(js("document.querySelectorAll('.fireworksLabel').length").toInt(), 0);

    // The next gift shows the canvas again.
    form->onItemEvent(gift(2, "李雷"));
    EXPECT_TRUE(canvasShown());
    advance(600);
    EXPECT_EQ(js("document.querySelector('.fireworksTip').textContent").toString(), "赠送了小烟花");
}

TEST_F(Fireworks, GiftsFollowEachOtherOneAndAHalfSecondsApart)
{
    ASSERT_TRUE(waitLoaded());
    js("fireworks.useManualClock()");
    form->onItemEvent(gift(3, "一"));
    form->onItemEvent(gift(2, "二"));
    auto names = [&] {
        return js("Array.prototype.map.call(document.querySelectorAll('.fireworksName'),"
                  " function (e) { return e.textContent; }).join('|')")
            .toString();
    };
    advance(600);
    EXPECT_EQ(names(), "一");
    advance(1300);  // 1.9 s: the second gift started at 1.5 s, its label at 2.0 s
    EXPECT_EQ(names(), "一");
    advance(200);
    EXPECT_EQ(names(), "一|二");
}

TEST_F(Fireworks, HostileSenderNamesAreShownAsTypedAndCallNothing)
{
    ASSERT_TRUE(waitLoaded());
    BridgeRecorder recorder;
    // The page's object replaced by a recorder: a name that ran as script or
    // markup would call it.
    form->webView()->page()->mainFrame()->addToJavaScriptWindowObject("myGUIObject", &recorder);
    js("fireworks.useManualClock()");
    const QString names[] = {
        "<script>myGUIObject.clickSend('1')</script>",
        "<img src=x onerror=myGUIObject.clickSend('1')>",
        "'",
        "\\",
        QString("a") + QChar(0x2028) + "b" + QChar(0x2029) + "c",
        "javascript:myGUIObject.openUrl('x')",
        "\"); myGUIObject.clickSend('2'); (\"",
        "'); myGUIObject.clickReward('5'); ('",
        "</script><script>myGUIObject.clickSend('3')</script>",
        "&lt;b&gt;粗&lt;/b&gt; <b>粗</b>",
    };
    for (const QString& name : names) {
        form->onItemEvent(gift(3, name));
        advance(2100);  // its turn in the queue, and its label
        EXPECT_EQ(
            js("var n = document.querySelectorAll('.fireworksName'); n[n.length - 1].textContent").toString(),
            name);
    }
    EXPECT_EQ(
        js("document.querySelectorAll('#fireworksLabels *').length").toInt(),
        js("document.querySelectorAll('.fireworksName, .fireworksTip, .fireworksLabel').length").toInt());
    EXPECT_EQ(js("document.querySelectorAll('img, script:not([src]), b').length").toInt(), 0);
    lctest::pumpUntil([] { return false; }, 300);  // an image's error handler would run by now
    EXPECT_TRUE(recorder.calls.isEmpty()) << recorder.calls.join(", ").toStdString();
}

TEST_F(Fireworks, TheBridgeIsOnlyForOurPage)
{
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(js("typeof myGUIObject").toString(), "object");
    form->webView()->setHtml("<html><body>x</body></html>", QUrl("http://example.invalid/"));
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return js("document.body && document.body.textContent").toString() == "x"; }));
    EXPECT_EQ(js("typeof myGUIObject").toString(), "undefined");
    EXPECT_FALSE(form->webView()->settings()->testAttribute(QWebSettings::PluginsEnabled));
}

// The player's side: the overlay made through the window's maker.
class FireworksHost : public playerkit::Host
{
public:
    CYnLiveFormUiItem* createFireworks(QWidget* parent) override
    {
        return CYnLiveForm::makers().fireworks ? CYnLiveForm::makers().fireworks(parent, nullptr) : nullptr;
    }
};

TEST(FireworksOverPlayer, OneOverlayOverThePlayerClicksGoThroughAndItGoesWhenTheGiftsStop)
{
    ynInstallLiveFireworks();
    FireworksHost host;
    auto* window = new CYnWidgetBase;
    host.window = window;
    auto* slot = new CYnLiveFormPlayer(nullptr, window);
    slot->setGeometry(0, 0, 920, 552);
    window->resize(920, 552);
    window->show();
    slot->initItem();
    CYnLiveFormBuiltinPlayer* player = slot->builtinPlayer();
    ASSERT_TRUE(lctest::pumpUntil([&] { return player->size() == QSize(920, 552); }));

    player->showFireworks(gift(3, "王小明"));
    QPointer<CYnFireworkLiveForm> first = qobject_cast<CYnFireworkLiveForm*>(player->fireworks());
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->parentWidget(), player);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 920, 552));
    EXPECT_TRUE(first->isVisible());
    player->showFireworks(gift(2, "李雷"));
    EXPECT_EQ(player->fireworks(), first.data());  // the same overlay, its timer restarted

    // A click on the video area finds the control overlay, not the page.
    for (const QPoint& p : {QPoint(460, 276), QPoint(10, 10), QPoint(900, 540)}) {
        QWidget* hit = player->childAt(p);
        ASSERT_NE(hit, nullptr);
        EXPECT_FALSE(hit == first || first->isAncestorOf(hit)) << p.x() << "," << p.y();
    }

    player->resize(640, 384);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 640, 384));

    ASSERT_TRUE(lctest::pumpUntil([&] { return first->isLoaded(); }, 20000));
    EXPECT_EQ(first->webView()
                  ->page()
                  ->mainFrame()
                  ->evaluateJavaScript("JSON.parse(fireworksStats()).gifts.join('|')")
                  .toString(),
              "王小明|李雷");

    // The 20 s timer's end: the overlay is closed and deleted; the next gift
    // makes a new one with a fresh page.
    player->stopFireworks();
    EXPECT_TRUE(first->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the test runs outside a loop
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(player->fireworks(), nullptr);
    player->showFireworks(gift(3, "韩梅梅"));
    auto* second = qobject_cast<CYnFireworkLiveForm*>(player->fireworks());
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->isLoaded());
    ASSERT_TRUE(lctest::pumpUntil([&] { return second->isLoaded(); }, 20000));
    EXPECT_EQ(second->webView()
                  ->page()
                  ->mainFrame()
                  ->evaluateJavaScript("JSON.parse(fireworksStats()).gifts.join('|')")
                  .toString(),
              "韩梅梅");
    delete window;
}

}  // namespace

#include "FireworksTest.moc"
