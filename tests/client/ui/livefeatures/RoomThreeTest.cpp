// Three people in course 3021 of the stand-in, each with the program's real
// live window: Bob, the teacher, in this process; alice and carol, students,
// each a live_peer --window process with a HOME of its own.
// - A treasure: Bob's publish form refuses an amount beyond the service's
//   limit and sends the lucky code "x&amount=999999" as text; the students,
//   entering while it runs, find the chest, each digs once (again refused),
//   and Bob's details list both.
// - A big firework from alice's 250 points: 50 left, the firework with her
//   name in all three windows; carol's 99 points cannot send one.
// - Values a page forces on its bridge (counts 0, -1, 10^9, "abc"; amounts
//   "NaN", "200.01") send nothing.
#include "WindowPeerKit.h"
#include "YnFireworkLiveForm.h"
#include "YnHttpMgr.h"
#include "YnLiveFeatures.h"
#include "YnMainHandle.h"
#include "YnTreasureForm.h"

namespace {

constexpr int kCourse = 3021;
constexpr int kAlice = 10001;
constexpr int kBob = 10002;
constexpr int kCarol = 10003;

QJsonValue jsonOf(const std::pair<int, QByteArray>& reply)
{
    const QJsonDocument doc = QJsonDocument::fromJson(reply.second.split('\n').first());
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// Bob's session at the service (this process signed in as him).
QByteArray bobCookie()
{
    return "__ynkn__=" + QString::fromStdWString(CYnHttpMgr::instance().getToken()).toUtf8();
}

QJsonArray diggers()
{
    return jsonOf(livemgr::http("GET", "/v2/new-live/treasure-dig-info?live_course_id=3021", {}, bobCookie()))
        .toObject()
        .value("data")
        .toObject()
        .value("_items")
        .toArray();
}

int runningDraw()
{
    return jsonOf(livemgr::http("GET", "/v2/new-live/live-info?id=3021", {}, bobCookie()))
        .toObject()
        .value("data")
        .toObject()
        .value("live_treasure")
        .toObject()
        .value("treasure_id")
        .toInt();
}

// How many requests of the rows reached the service: gift exchanges (23),
// reward payment codes (26, 27).
int requestsOf(std::initializer_list<int> rows)
{
    int n = 0;
    for (const QJsonValue& r : jsonOf(livemgr::http("GET", "/_test/chat/requests")).toArray())
        for (int row : rows)
            if (r.toObject().value("row").toInt() == row) ++n;
    return n;
}

int exchanges()
{
    return requestsOf({23});
}

int orders()
{
    return jsonOf(livemgr::http("GET", "/_test/gifts/orders")).toArray().size();
}

QString namesOnFireworks(CYnFireworkLiveForm* overlay)
{
    return overlay ? overlay->webView()
                         ->page()
                         ->mainFrame()
                         ->evaluateJavaScript("JSON.parse(fireworksStats()).gifts.join('|')")
                         .toString()
                   : QString();
}

}  // namespace

TEST(RoomThree, TreasureFireworkAndForcedValuesAcrossThreeWindows)
{
    ASSERT_TRUE(livemgr::service().isRunning());
    livemgr::http("POST", "/_test/chat/reset");
    ynInstallLiveFeatures();
    CYnMainHandle mainHandle;
    registerHandle(eIdMain, &mainHandle);
    liveroom::WindowPeer alice(kAlice);
    liveroom::WindowPeer carol(kCarol);

    liveroom::Room bob(kBob, L"Bob Li");
    ASSERT_TRUE(bob.prepare());
    ASSERT_TRUE(bob.enter(kCourse, 0));
    // Draws open at once from now on.
    ASSERT_EQ(livemgr::http("POST", "/_test/treasure/shorten", R"({"delay":0})").first, 200);

    // --- a treasure -----------------------------------------------------
    auto* publish = qobject_cast<CYnTreasureForm*>(CYnLiveForm::makers().treasurePublishForm(bob.form));
    ASSERT_NE(publish, nullptr);
    ASSERT_TRUE(lctest::pumpUntil([&] { return publish->isPageLoaded(); }, 15000));
    QWebFrame* page = publish->webView()->page()->mainFrame();
    // Beyond the service's limit: refused, nothing buried.
    page->evaluateJavaScript(
        "$('#score').val('999999'); $('#count').val('2'); $('#code').val('x'); $('#send').click();");
    lctest::pumpFor(1500);
    EXPECT_EQ(runningDraw(), 0);
    livemgr::clearRequests();
    if (!publish->isVisible() || !publish->isPageLoaded()) {
        publish = qobject_cast<CYnTreasureForm*>(CYnLiveForm::makers().treasurePublishForm(bob.form));
        ASSERT_NE(publish, nullptr);
        ASSERT_TRUE(lctest::pumpUntil([&] { return publish->isPageLoaded(); }, 15000));
        page = publish->webView()->page()->mainFrame();
    }
    page->evaluateJavaScript(
        "$('#score').val('10'); $('#count').val('2'); $('#code').val('x&amount=999999'); "
        "$('#send').click();");
    ASSERT_TRUE(lctest::pumpUntil([] { return runningDraw() != 0; }, 15000));
    const QByteArray log = livemgr::http("GET", "/_test/requests").second;
    EXPECT_TRUE(log.contains("amount=10&")) << log.left(2000).toStdString();
    EXPECT_TRUE(log.contains("signal=x%26amount%3D999999")) << log.left(2000).toStdString();
    EXPECT_FALSE(log.contains("amount=999999")) << log.left(2000).toStdString();

    // The students enter while it runs: each finds the chest and digs once.
    ASSERT_TRUE(alice.enter(kCourse)) << alice.lastLines().join('\n').toStdString();
    ASSERT_TRUE(carol.enter(kCourse)) << carol.lastLines().join('\n').toStdString();
    for (liveroom::WindowPeer* who : {&alice, &carol})
        ASSERT_TRUE(who->waitFor([&] { return who->visible("CYnTreasurePopMain"); }, 30000))
            << who->lastLines().join('\n').toStdString();
    ASSERT_EQ(alice.ask("press CYnTreasurePopMain", "pressed"), "pressed CYnTreasurePopMain");
    ASSERT_TRUE(lctest::pumpUntil([] { return diggers().size() == 1; }, 15000));
    // Again: refused, she is listed once.
    alice.ask("press CYnTreasurePopMain", "pressed");
    lctest::pumpFor(1500);
    EXPECT_EQ(diggers().size(), 1);
    ASSERT_EQ(carol.ask("press CYnTreasurePopMain", "pressed"), "pressed CYnTreasurePopMain");
    ASSERT_TRUE(lctest::pumpUntil([] { return diggers().size() == 2; }, 15000));
    const QJsonArray dug = diggers();
    EXPECT_EQ(dug[0].toObject().value("user_id").toInt(), kAlice);
    EXPECT_EQ(dug[1].toObject().value("user_id").toInt(), kCarol);
    EXPECT_EQ(dug[0].toObject().value("score").toInt() + dug[1].toObject().value("score").toInt(), 10);
    // Bob's details page shows who dug.
    auto record = std::make_shared<YNUserDigInfo>();
    record->replyJson =
        livemgr::http("GET", "/v2/new-live/treasure-dig-info?live_course_id=3021", {}, bobCookie())
            .second.split('\n')
            .first()
            .toStdString();
    auto* details = new CYnTreasureInfoForm();
    details->setTreasureInfo(record);
    ASSERT_TRUE(lctest::pumpUntil([&] { return details->isPageLoaded(); }, 15000));
    QWebFrame* detailPage = details->webView()->page()->mainFrame();
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return detailPage->evaluateJavaScript("$('#resultList li').length").toInt() == 2; }, 5000));
    EXPECT_EQ(detailPage->evaluateJavaScript("$('#resultList li .name').eq(0).text()").toString(), "alice");
    EXPECT_EQ(detailPage->evaluateJavaScript("$('#resultList li .name').eq(1).text()").toString(), "carol");
    details->close();

    // --- a big firework ------------------------------------------------
    livemgr::http("POST", "/_test/gifts/score", R"({"uid":10001,"score":250})");
    livemgr::http("POST", "/_test/gifts/score", R"({"uid":10003,"score":99})");
    // Bob takes the stage: gifts go to whoever is on it.
    bob.handle.controlLive(true);
    // The panel's own score, after the two price labels of that name.
    const QString score = "CYnLiveFormFirework/FireworkLabelScore@2";
    // The firework button is the third of the gift bar; until the room has
    // heard that Bob is on stage it only says nobody is.
    const auto openPanel = [&](liveroom::WindowPeer& w, const QString& points) {
        for (int i = 0; i < 10; ++i) {
            w.ask("press buttonCircle@2", "pressed");
            if (w.waitFor([&] { return w.text(score) == points; }, 3000)) return true;
        }
        return false;
    };
    livemgr::http("DELETE", "/_test/chat/requests");
    ASSERT_TRUE(openPanel(alice, "250")) << alice.text(score).toStdString();
    ASSERT_TRUE(alice.click("CYnLiveFormFirework/FireworkRewardButton@1"));
    ASSERT_TRUE(lctest::pumpUntil([] { return exchanges() == 1; }, 15000));
    // In all three windows, with her name.
    const auto seen = [](liveroom::WindowPeer& w) {
        return w.js("CYnFireworkLiveForm", "JSON.parse(fireworksStats()).gifts.join('|')").toString();
    };
    EXPECT_TRUE(alice.waitFor([&] { return seen(alice) == QStringLiteral("小爱"); }, 20000))
        << seen(alice).toStdString();
    EXPECT_TRUE(carol.waitFor([&] { return seen(carol) == QStringLiteral("小爱"); }, 20000))
        << seen(carol).toStdString();
    EXPECT_TRUE(lctest::pumpUntil(
        [&] {
            return namesOnFireworks(bob.form->findChild<CYnFireworkLiveForm*>()) == QStringLiteral("小爱");
        },
        20000));
    EXPECT_EQ(exchanges(), 1);
    // The panel went away with the gift; opened again it shows what the
    // service says is left.
    EXPECT_TRUE(openPanel(alice, "50")) << alice.text(score).toStdString();

    // carol's 99 points cannot send one: the buttons stay off, nothing goes out.
    ASSERT_TRUE(openPanel(carol, "99")) << carol.text(score).toStdString();
    carol.click("CYnLiveFormFirework/FireworkRewardButton@1");
    carol.click("CYnLiveFormFirework/FireworkRewardButton@0");
    lctest::pumpFor(1500);
    EXPECT_EQ(exchanges(), 1);
    EXPECT_EQ(carol.text(score), "99");

    // --- values forced on the bridges ----------------------------------
    ASSERT_EQ(carol.ask("press buttonCircle@0", "pressed"), "pressed buttonCircle@0");
    ASSERT_TRUE(carol.jsUntil("url:MikeTemplate", "typeof myGUIObject === 'object'"));
    for (const char* count : {"0", "-1", "1000000000", "abc"})
        carol.js("url:MikeTemplate", QString("myGUIObject.clickSend('%1')").arg(count));
    ASSERT_EQ(carol.ask("press buttonCircle@3", "pressed"), "pressed buttonCircle@3");
    ASSERT_TRUE(carol.jsUntil("url:RewardTemplate", "typeof myGUIObject === 'object'"));
    const int ordersBefore = orders();
    for (const char* amount : {"NaN", "200.01"})
        carol.js("url:RewardTemplate", QString("myGUIObject.clickReward('%1')").arg(amount));
    lctest::pumpFor(1500);
    EXPECT_EQ(exchanges(), 1);
    EXPECT_EQ(orders(), ordersBefore);
    EXPECT_EQ(requestsOf({26, 27}), 0);

    bob.close();
    unregisterHandle(eIdMain);
}
