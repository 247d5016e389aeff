// Treasure draws on the client: the publish form's checks (as a table and
// through its page), the detail page's rendering, the chest's place and
// timeline with its timers called directly, and peer texts (digger names,
// lucky code, service messages) shown as typed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTextDocument>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <functional>

#include "BalloonTips.h"
#include "DeskTestUtil.h"
#include "TestEnv.h"
#include "YnLiveEventType.h"
#include "YnTreasureForm.h"
#include "YnTreasurePop.h"
#include "YnWebView.h"

using namespace lftest;

namespace {

const QStringList kHostile = {QStringLiteral("<script>window.__hit=1</script>"),
                              QStringLiteral("<img src=x onerror=myGUIObject.clickSend('1')>"),
                              QStringLiteral("'"),
                              QStringLiteral("\\"),
                              QStringLiteral("a\u2028b"),
                              QStringLiteral("javascript:window.__hit=1"),
                              QStringLiteral("x&amount=999999")};

QVariant js(CYnTreasureFormBase* form, const QString& script)
{
    return form->webView()->page()->mainFrame()->evaluateJavaScript(script);
}

bool loaded(CYnTreasureFormBase* form)
{
    return lctest::pumpUntil([form] { return form->isPageLoaded(); }, 15000) &&
           lctest::pumpUntil([form] { return js(form, "$('#body').is(':visible')").toBool(); }, 5000);
}

SharedYnBasePtr digInfo(const QJsonArray& items, int rest, int total)
{
    auto info = std::make_shared<YNUserDigInfo>();
    QJsonObject data{{"info", QJsonObject{{"rest_count", rest}, {"total_count", total}, {"spend_time", 12}}},
                     {"_items", items}};
    const QJsonObject root{{"status", 200}, {"message", ""}, {"data", data}};
    info->replyJson = QJsonDocument(root).toJson().toStdString();
    info->restCount = rest;
    return info;
}

SharedYnBasePtr treasure(int delay, int expire, const QString& code, int id = 77)
{
    auto t = std::make_shared<YNTeasureMsg>();
    t->type = eLiveEventTreasure;
    t->code = 0;
    t->delayDuration = delay;
    t->expireDuration = expire;
    t->treasureId = id;
    t->signal = code.toStdWString();
    return t;
}

SharedYnBasePtr dug(int code, int value, const QString& text = QString())
{
    auto r = std::make_shared<_YnBase>();
    r->type = eLiveEventTreasureDug;
    r->code = code;
    r->value = value;
    r->text = text.toStdWString();
    return r;
}

QString plain(const QString& html)
{
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

}  // namespace

TEST(TreasureChecks, FirstFailingCheckGivesItsMessage)
{
    struct Row
    {
        int score;
        int count;
        const char* time;
        const char* code;
        const char* message;
    };
    const Row rows[] = {
        {0, 0, "30", "go", "总积分不能为空！"},           {0, 3, "", "", "总积分不能为空！"},
        {-5, 3, "30", "go", "总积分不能为空！"},          {5, 0, "30", "go", "宝藏个数不能为空！"},
        {5, 2, "", "go", "倒计时长不能为空！"},           {5, 2, "30", "", "幸运暗号不能为空！"},
        {5, 6, "30", "go", "宝藏个数不能大于总积分数！"}, {6, 6, "30", "go", ""},
        {100, 1, "300", "x&amount=999999", ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(
            treasurePublishRefusal(r.score, r.count, QString::fromUtf8(r.time), QString::fromUtf8(r.code)),
            QString::fromUtf8(r.message))
            << r.score << " " << r.count;
}

TEST(TreasureForms, PublishPageChecksStripsLettersAndSends)
{
    RecordingLive live;
    LiveHandleScope scope(&live);
    auto* form = new CYnTreasureForm();
    QPointer<CYnTreasureForm> guard(form);
    ASSERT_TRUE(loaded(form));
    EXPECT_EQ(form->size(), QSize(590, 432));
    EXPECT_EQ(form->closeButton()->objectName(), QStringLiteral("treasureClose"));
    EXPECT_FALSE(js(form, "$('#inputPart').hasClass('is-published')").toBool());
    EXPECT_FALSE(js(form, "$('#loading').is(':visible')").toBool());
    EXPECT_EQ(js(form, "$('#time').val()").toString(), QStringLiteral("30"));
    EXPECT_EQ(js(form, "$('#time option').length").toInt(), 6);

    // Letters typed into the score field go on key release.
    js(form, "$('#score').val('1a2b'); $('#score').trigger('keyup');");
    EXPECT_EQ(js(form, "$('#score').val()").toString(), QStringLiteral("12"));

    // Empty fields: only the first message.
    js(form, "$('#score').val(''); $('#count').val(''); $('#send').click();");
    EXPECT_EQ(form->lastRefusal(), QStringLiteral("总积分不能为空！"));
    js(form, "$('#score').val('5'); $('#count').val('6'); $('#code').val('go'); $('#send').click();");
    EXPECT_EQ(form->lastRefusal(), QStringLiteral("宝藏个数不能大于总积分数！"));
    EXPECT_TRUE(live.calls.empty());
    ASSERT_TRUE(form->isVisible());

    js(form,
       "$('#score').val('6'); $('#count').val('6'); $('#time').val('120');"
       "$('#code').val('x&amount=999999'); $('#send').click();");
    EXPECT_EQ(live.calls, (std::vector<std::string>{"sendTreasure(6,6,120,x&amount=999999)"}));
    // A published draw closes the form (and the form goes).
    EXPECT_TRUE(guard.isNull() || !guard->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST(TreasureForms, DetailPageListsDiggersAsTypedAndNeverPublishes)
{
    RecordingLive live;
    LiveHandleScope scope(&live);
    {
        // No dig yet: the empty state and the still-running line.
        auto* form = new CYnTreasureInfoForm();
        form->setTreasureInfo(digInfo({}, 3, 3));
        ASSERT_TRUE(loaded(form));
        EXPECT_TRUE(js(form, "$('#inputPart').hasClass('is-published')").toBool());
        EXPECT_FALSE(js(form, "$('#send').is(':visible')").toBool());
        EXPECT_TRUE(js(form, "$('#empty').is(':visible')").toBool());
        EXPECT_TRUE(js(form, "$('#stillRunning').is(':visible')").toBool());
        EXPECT_EQ(js(form, "$('#restCount').text()").toString(), QStringLiteral("3"));
        // The service's dig time (seconds since 1970) reads as a time of day.
        EXPECT_TRUE(js(form, "/^[0-9]{2}:[0-9]{2}:[0-9]{2}$/.test(digTime(1734230000))").toBool());
        EXPECT_EQ(js(form, "digTime('10:00')").toString(), QStringLiteral("10:00"));
        EXPECT_EQ(js(form, "$('#stillRunning .total').text()").toString(), QStringLiteral("3"));
        // A forged publication from the detail page sends nothing.
        js(form, "myGUIObject.publishTreasure('5','1','30','go')");
        EXPECT_TRUE(live.calls.empty());
        form->close();
    }
    {
        QJsonArray items;
        for (const QString& name : kHostile)
            items.append(QJsonObject{{"username", name},
                                     {"avatar_url", "javascript:window.__hit=1"},
                                     {"score", 3},
                                     {"time", "10:00"}});
        auto* form = new CYnTreasureInfoForm();
        form->setTreasureInfo(digInfo(items, 0, kHostile.size()));
        ASSERT_TRUE(loaded(form));
        // The information given before the page was there reaches it once
        // it is.
        EXPECT_TRUE(lctest::pumpUntil(
            [&] { return js(form, "$('#resultList li').length").toInt() == kHostile.size(); }, 10000));
        EXPECT_FALSE(js(form, "$('#empty').is(':visible')").toBool());
        EXPECT_TRUE(js(form, "$('#allDug').is(':visible')").toBool());
        EXPECT_EQ(js(form, "$('#spendTime').text()").toString(), QStringLiteral("12"));
        ASSERT_EQ(js(form, "$('#resultList li').length").toInt(), kHostile.size());
        for (int i = 0; i < kHostile.size(); ++i)
            EXPECT_EQ(js(form, QStringLiteral("$('#resultList li .name').eq(%1).text()").arg(i)).toString(),
                      kHostile[i]);
        EXPECT_EQ(js(form, "$('#resultList img[src]').length").toInt(), 0);
        EXPECT_EQ(js(form, "$('#resultList script').length").toInt(), 0);
        EXPECT_FALSE(js(form, "!!window.__hit").toBool());
        EXPECT_TRUE(live.calls.empty());
        form->close();
    }
    // Another record kind is not kept.
    CYnTreasureInfoForm other;
    other.setTreasureInfo(std::make_shared<_YnBase>());
    EXPECT_EQ(other.getTreasureData(), QString());
}

TEST(TreasureRing, GrowsByItsIntervalAndFinishes)
{
    CYnTreasureCircleRing ring;
    ring.start(0, 1000, 200);
    EXPECT_FALSE(ring.isFinished());
    ring.tick();
    ring.tick();
    EXPECT_EQ(ring.spanDegrees(), 144);
    for (int i = 0; i < 3; ++i) ring.tick();
    EXPECT_TRUE(ring.isFinished());
    EXPECT_EQ(ring.spanDegrees(), 360);
    ring.start(0, 3000, 200);
    ring.finish();
    EXPECT_TRUE(ring.isFinished());
    EXPECT_EQ(ring.current(), 3000);
}

class Chest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        column.resize(300, 600);
        column.show();
        pop = ynCreateTreasurePop(&column);
    }
    CYnTreasurePopMain* body() { return pop->body(); }

    RecordingLive live;
    LiveHandleScope scope{&live};
    QWidget column;
    CYnTreasurePop* pop = nullptr;
};

TEST_F(Chest, SlidesInAtTheColumnsBottomRightAndLeavesAfterTheDraw)
{
    EXPECT_FALSE(pop->isVisible());
    pop->onTreasureEvent(treasure(10, 30, QStringLiteral("go")));
    EXPECT_TRUE(pop->isVisible());
    EXPECT_EQ(pop->slideAnimation()->endValue().toRect(), QRect(207, 397, 82, 82));
    EXPECT_EQ(pop->slideAnimation()->startValue().toRect(), QRect(299, 397, 82, 82));
    EXPECT_TRUE(pop->hideTimer()->isActive());
    EXPECT_EQ(pop->hideTimer()->interval(), 30000);
    // Time is up, whatever the state.
    QMetaObject::invokeMethod(pop->hideTimer(), "timeout", Qt::DirectConnection);
    EXPECT_FALSE(pop->isVisible());
    EXPECT_EQ(body()->treasure(), nullptr);
    // A draw with an error code or of another kind is ignored.
    auto bad = std::dynamic_pointer_cast<YNTeasureMsg>(treasure(10, 30, "go"));
    bad->code = 5;
    pop->onTreasureEvent(bad);
    EXPECT_FALSE(pop->isVisible());
}

TEST_F(Chest, WaitsThenDigsOnceThenAsksForTheDetails)
{
    pop->onTreasureEvent(treasure(10, 60, QStringLiteral("x&amount=999999")));
    EXPECT_EQ(body()->picture()->state(), 0);
    EXPECT_FALSE(body()->ring()->isFinished());
    EXPECT_TRUE(body()->countdownTimer()->isActive());
    EXPECT_EQ(body()->countdownTimer()->interval(), 10000);
    EXPECT_TRUE(body()->hintTimer()->isActive());

    // A click while the ring runs shows the hint and never digs; the code
    // goes into it escaped.
    body()->clickChest();
    EXPECT_TRUE(live.calls.empty());
    ASSERT_TRUE(body()->toast()->isVisible());
    EXPECT_EQ(plain(body()->toast()->text()), QStringLiteral("发送 \"x&amount=999999\" 可增加中奖概率"));
    EXPECT_TRUE(body()->toast()->text().contains(QStringLiteral("x&amp;amount=999999")));
    // 15 s: the hint goes.
    body()->onHintTimeout();
    EXPECT_FALSE(body()->toast()->isVisible());

    // The waiting time is over: ready.
    body()->onCountdown();
    EXPECT_TRUE(body()->ring()->isFinished());
    EXPECT_EQ(body()->ring()->spanDegrees(), 360);
    EXPECT_EQ(body()->picture()->state(), 1);
    EXPECT_FALSE(body()->toast()->isVisible());
    body()->clickChest();
    EXPECT_EQ(live.calls, (std::vector<std::string>{"digTreasure"}));

    // Refused (a service text, shown as typed): still ready, may dig again.
    lctest::closeBalloons();
    pop->onTreasureEvent(dug(403, 0, QStringLiteral("<b>本次宝藏您已经挖过了</b>")));
    EXPECT_EQ(lctest::lastBalloonText(), QStringLiteral("<b>本次宝藏您已经挖过了</b>"));
    lctest::closeBalloons();
    EXPECT_FALSE(body()->isDug());
    EXPECT_EQ(body()->picture()->state(), 1);

    // Found 7 points: the score, dug; the next click asks for the details.
    pop->onTreasureEvent(dug(0, 7));
    EXPECT_EQ(body()->picture()->state(), 3);
    EXPECT_EQ(plain(body()->picture()->caption()->text()), QStringLiteral("+7\n积分"));
    EXPECT_TRUE(body()->isDug());
    body()->clickChest();
    EXPECT_EQ(live.calls, (std::vector<std::string>{"digTreasure", "digTreasureInfo(77)"}));
}

// The chest is ready no sooner than the service opens the draw and stays
// for the whole of it: a click on a ring that filled early was refused
// ("还未到挖宝时间"), and a chest gone early took a dig's answer with it.
TEST_F(Chest, IsNeitherReadyNorGoneBeforeItsTime)
{
    for (int round = 0; round < 4; ++round) {
        // Started before the event: the chest's timers start inside it, and a
        // stopwatch started after them would miss the time the call took.
        QElapsedTimer since;
        since.start();
        pop->onTreasureEvent(treasure(1, 2, QStringLiteral("go"), 80 + round));
        qint64 ringDone = -1, ready = -1;
        ASSERT_TRUE(lctest::pumpUntil(
            [&] {
                if (ringDone < 0 && body()->ring()->isFinished()) ringDone = since.elapsed();
                if (ready < 0 && body()->picture()->state() == 1) ready = since.elapsed();
                return !pop->isVisible();
            },
            20000));
        const qint64 gone = since.elapsed();
        SCOPED_TRACE(round);
        EXPECT_GE(ringDone, 1000);
        EXPECT_GE(ready, 1000);
        EXPECT_GE(gone, 2000);
    }
}

// Each caption of the chest is read whole inside its circle: both lines fit
// the caption (nothing cut at the bottom) and their ink stays inside it.
TEST_F(Chest, TheCaptionsAreReadWholeInsideTheCircle)
{
    CYnTextBitmap* picture = body()->picture();
    QLabel* caption = picture->caption();
    struct Case
    {
        const char* what;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"ready", [picture] { picture->setState(1); }},
        {"empty", [picture] { picture->setState(2); }},
        {"found",
         [picture] {
             picture->setState(3);
             picture->setScore(88);
         }},
    };
    for (const Case& c : cases) {
        c.set();
        QApplication::processEvents();
        EXPECT_LE(caption->heightForWidth(caption->width()), caption->height())
            << c.what << ": the caption needs more height than it has";
        // Its ink, as a picture of the chest with and without the text shows
        // it: clear of the caption's bottom edge.
        const QImage with = picture->grab().toImage();
        const QString text = caption->text();
        caption->setText(QString());
        const QImage without = picture->grab().toImage();
        caption->setText(text);
        QDir().mkpath(lctest::binaryDir() + "/test-shots");
        with.save(lctest::binaryDir() + QStringLiteral("/test-shots/treasure_caption_%1.png").arg(c.what));
        const QRect box(caption->mapTo(picture, QPoint(0, 0)), caption->size());
        QRect ink;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y)) ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isNull()) << c.what;
        EXPECT_TRUE(box.contains(ink)) << c.what;
        EXPECT_LT(ink.bottom(), box.bottom()) << c.what << ": the last line is cut at the bottom";
        EXPECT_GT(ink.top(), box.top()) << c.what;
        // Two lines.
        EXPECT_GT(ink.height(), QFontMetrics(caption->font()).ascent() + 4) << c.what;
    }
}

TEST_F(Chest, NoDelayIsReadyAtOnceAndAnEmptyDigCountsAsDug)
{
    pop->onTreasureEvent(treasure(0, 30, QStringLiteral("go")));
    EXPECT_EQ(body()->picture()->state(), 1);
    EXPECT_TRUE(body()->ring()->isFinished());
    body()->showCodeHint();
    EXPECT_FALSE(body()->toast()->isVisible());
    body()->clickChest();
    pop->onTreasureEvent(dug(0, 0));
    EXPECT_EQ(body()->picture()->state(), 2);
    EXPECT_TRUE(body()->isDug());
    body()->clickChest();
    EXPECT_EQ(live.calls, (std::vector<std::string>{"digTreasure", "digTreasureInfo(77)"}));
    // A new draw restarts everything.
    pop->onTreasureEvent(treasure(5, 30, QStringLiteral("go"), 78));
    EXPECT_FALSE(body()->isDug());
    EXPECT_EQ(body()->picture()->state(), 0);
}

TEST_F(Chest, HostileLuckyCodesAreShownAsTyped)
{
    for (const QString& code : kHostile) {
        pop->onTreasureEvent(treasure(10, 30, code));
        body()->toast()->hide();
        body()->showCodeHint();
        ASSERT_TRUE(body()->toast()->isVisible());
        // A line separator is blank space in rich text.
        QString typed = code;
        typed.replace(QChar(0x2028), QLatin1Char(' '));
        EXPECT_EQ(plain(body()->toast()->text()), QStringLiteral("发送 \"%1\" 可增加中奖概率").arg(typed));
        pop->stopTreasure();
    }
}
