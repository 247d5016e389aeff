// A treasure draw end to end against the stand-in: alice, a student, sits in
// course 3021 in this process's live window (the chest in its right-hand
// column, the message channel of the ads manager bringing the draws). The
// teacher buries a treasure with the lucky code "x&amount=999999"; alice's
// chest is ready at once (the stand-in's delay shortened), she digs once,
// again is refused; carol digs too; the teacher's details list both, also
// on the detail page. A second draw refuses alice's dig before it opens (the
// service's words as they are in the balloon at the chest); once carol dug
// it empty, alice's chest shows that she found nothing. Alice's own publication is refused by the service
// (its text in the toast). A treasure buried in another room reaches
// alice's barrage instead of her chest.
//
// A draw of 20 points in 2 treasures in the open class 3024, dug through the
// chests of three windows while the ring fills and after: alice (a member,
// this process's window, a real click), dave (not a member of the class,
// his own window) and carol (a member, her own window), then alice again.
// Each sees the picture of what he found and the points reach the gift
// score; the third finds nothing ("空空如也"); alice's second click digs no
// more. The dig's request and answer are in the log file at the normal
// level.
#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QTcpSocket>
#include <QTest>

#include "../live/RoomChannelKit.h"
#include "BalloonTips.h"
#include "WindowPeerKit.h"
#include "YnAdsMgr.h"
#include "YnBalloonTip.h"
#include "YnLiveApiRecords.h"
#include "YnLiveFeatures.h"
#include "YnLogCfg.h"
#include "YnTreasureForm.h"
#include "YnTreasurePop.h"

namespace {

constexpr int kAlice = 10001;
constexpr int kBob = 10002;
constexpr int kCarol = 10003;

// Another user's session at the stand-in, for the rows the other people of
// the room send: its cookie.
QByteArray sessionOf(int uid)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(livemgr::service().port()));
    if (!socket.waitForConnected(5000)) return {};
    const QByteArray body = "uid=" + QByteArray::number(uid);
    socket.write("POST /v2/session HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray reply;
    while (socket.waitForReadyRead(5000)) reply += socket.readAll();
    const int at = reply.indexOf("__ynkn__=");
    if (at < 0) return {};
    const int end = reply.indexOf(';', at);
    return reply.mid(at, end - at);
}

QJsonObject rowAs(const QByteArray& cookie, const QString& method, const QString& path,
                  const QByteArray& body = {})
{
    const auto r = livemgr::http(method, path, body, cookie);
    return QJsonDocument::fromJson(r.second.split('\n').first()).object();
}

// Whether a toast with the text is on screen.
// What the tips on screen say, for a failure message.
QString toastsShown()
{
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !qobject_cast<CYnBalloonTip*>(w)) continue;
        for (QLabel* label : w->findChildren<QLabel*>())
            if (!label->text().isEmpty()) texts << label->text();
    }
    return texts.join(QStringLiteral(" | "));
}

// The gift score the service holds for the session's user.
int giftScore(const QByteArray& cookie)
{
    return rowAs(cookie, "GET", "/v2/exp/user-exchange-gift-score?is_gkk=0")
        .value("data")
        .toObject()
        .value("available_score")
        .toInt(-1);
}

// What the program writes into its log file (at the level the file keeps)
// from the object's making on.
class LogFile
{
public:
    LogFile() : m_folder(QString::fromStdWString(CYnLogCfg::instance().getLogFolder()))
    {
        m_mark = all().size();
    }
    QString text() const { return all().mid(m_mark); }

private:
    QString all() const
    {
        QStringList files;
        QDirIterator it(m_folder, QStringList{"*.log"}, QDir::Files);
        while (it.hasNext()) files << it.next();
        files.sort();
        QString text;
        for (const QString& f : files) text += QString::fromUtf8(lctest::readFile(f));
        return text;
    }

    const QString m_folder;
    int m_mark = 0;
};

bool toastShowing(const QString& text)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !qobject_cast<CYnBalloonTip*>(w)) continue;
        for (QLabel* label : w->findChildren<QLabel*>())
            if (label->text().contains(text)) return true;
    }
    return false;
}

}  // namespace

TEST(TreasureRoom, BuriedDugOnceDetailedAndAnnouncedToAnotherRoom)
{
    ynInstallLiveDesksAndTreasure();
    liveroom::Room alice(kAlice, L"小爱");
    ASSERT_TRUE(alice.prepare());
    ASSERT_TRUE(alice.enter(3021, 0));
    auto* pop = dynamic_cast<CYnTreasurePop*>(alice.ui->seams.treasurePop);
    ASSERT_NE(pop, nullptr);
    EXPECT_FALSE(pop->isVisible());

    liveroom::ChannelBarrage channel(alice, kAlice);
    auto* barrage = channel.barrage;
    ASSERT_TRUE(channel.connected());

    // Draws open at once from now on.
    ASSERT_EQ(livemgr::http("POST", "/_test/treasure/shorten", R"({"delay":0})").first, 200);
    const QByteArray bob = sessionOf(kBob);
    const QByteArray carol = sessionOf(kCarol);
    ASSERT_FALSE(bob.isEmpty());
    ASSERT_FALSE(carol.isEmpty());
    const QJsonObject buried =
        rowAs(bob, "POST", "/v2/new-live/send-treasure",
              "amount=10&expire_duration=60&live_course_id=3021&number=2&signal=x%26amount%3D999999");
    ASSERT_EQ(buried.value("status").toInt(), 200);

    // The chest comes, ready to dig.
    ASSERT_TRUE(
        lctest::pumpUntil([&] { return pop->isVisible() && pop->body()->treasure() != nullptr; }, 15000));
    auto treasure = std::dynamic_pointer_cast<YNTeasureMsg>(pop->body()->treasure());
    ASSERT_NE(treasure, nullptr);
    EXPECT_EQ(treasure->signal, L"x&amount=999999");
    EXPECT_EQ(pop->body()->picture()->state(), 1);
    EXPECT_TRUE(barrage->got.empty());

    pop->body()->clickChest();
    ASSERT_TRUE(lctest::pumpUntil([&] { return pop->body()->isDug(); }, 15000));
    EXPECT_EQ(pop->body()->picture()->state(), 3);
    EXPECT_TRUE(lctest::pumpUntil(
        [&] { return liveroom::chatText(alice.ui->chatView).contains(QStringLiteral("恭喜你挖到")); },
        10000));

    // Again: the service refuses in its own words, the chest keeps what she
    // found.
    lctest::closeBalloons();
    alice.handle.digTreasure();
    EXPECT_TRUE(lctest::pumpUntil([] { return !lctest::lastBalloonText().isEmpty(); }, 15000));
    EXPECT_EQ(lctest::lastBalloonText(), QStringLiteral("本次宝藏您已经挖过了"));
    EXPECT_EQ(pop->body()->picture()->state(), 3);

    const QJsonObject carolDug =
        rowAs(carol, "POST", "/v2/new-live/dig-treasure", "live_course_id=3021&user_id=10003");
    ASSERT_EQ(carolDug.value("status").toInt(), 200);

    // The teacher's details: both diggers, their points adding up.
    const auto details = livemgr::http("GET", "/v2/new-live/treasure-dig-info?live_course_id=3021", {}, bob);
    const QByteArray detailJson = details.second.split('\n').first();
    const QJsonObject data = QJsonDocument::fromJson(detailJson).object().value("data").toObject();
    const QJsonArray items = data.value("_items").toArray();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toObject().value("user_id").toInt(), kAlice);
    EXPECT_EQ(items[1].toObject().value("user_id").toInt(), kCarol);
    EXPECT_EQ(items[0].toObject().value("score").toInt() + items[1].toObject().value("score").toInt(), 10);
    // ... and on the detail page.
    auto record = std::make_shared<YNUserDigInfo>();
    record->replyJson = detailJson.toStdString();
    auto* form = new CYnTreasureInfoForm();
    form->setTreasureInfo(record);
    ASSERT_TRUE(lctest::pumpUntil([&] { return form->isPageLoaded(); }, 15000));
    QWebFrame* frame = form->webView()->page()->mainFrame();
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return frame->evaluateJavaScript("$('#resultList li').length").toInt() == 2; }, 5000));
    EXPECT_EQ(frame->evaluateJavaScript("$('#resultList li .name').eq(0).text()").toString(),
              QStringLiteral("alice"));
    EXPECT_EQ(frame->evaluateJavaScript("$('#resultList li .name').eq(1).text()").toString(),
              QStringLiteral("carol"));
    EXPECT_TRUE(frame->evaluateJavaScript("$('#allDug').is(':visible')").toBool());
    form->close();

    // The service's other refusals of a dig, each in its own words in the
    // balloon at the chest: a draw not open yet, then one dug empty by
    // somebody else.
    const QJsonObject next = rowAs(bob, "POST", "/v2/new-live/send-treasure",
                                   "amount=3&expire_duration=60&live_course_id=3021&number=1&signal=go");
    ASSERT_EQ(next.value("status").toInt(), 200);
    ASSERT_TRUE(lctest::pumpUntil([&] { return !pop->body()->isDug(); }, 15000));
    struct Refusal
    {
        const char* delay;    // the running draw opens after it, from now
        QByteArray digFirst;  // who digs before alice (a cookie), if anybody
        const char* words;    // in the balloon; none: nothing found
    };
    const Refusal refusals[] = {
        {"600", {}, "还未到挖宝时间"},
        {"0", carol, nullptr},
    };
    for (const Refusal& r : refusals) {
        ASSERT_EQ(livemgr::http("POST", "/_test/treasure/shorten",
                                QByteArray("{\"course_id\":3021,\"delay\":") + r.delay + "}")
                      .first,
                  200);
        if (!r.digFirst.isEmpty())
            ASSERT_EQ(
                rowAs(r.digFirst, "POST", "/v2/new-live/dig-treasure", "live_course_id=3021&user_id=10003")
                    .value("status")
                    .toInt(),
                200);
        lctest::closeBalloons();
        alice.handle.digTreasure();
        if (!r.words) {
            // All gone: the chest says so, no balloon.
            EXPECT_TRUE(lctest::pumpUntil([&] { return pop->body()->isDug(); }, 15000));
            EXPECT_EQ(pop->body()->picture()->state(), 2);
            EXPECT_TRUE(lctest::lastBalloonText().isEmpty()) << lctest::lastBalloonText().toStdString();
            continue;
        }
        EXPECT_TRUE(lctest::pumpUntil([] { return !lctest::lastBalloonText().isEmpty(); }, 15000)) << r.words;
        EXPECT_EQ(lctest::lastBalloonText(), QString::fromUtf8(r.words));
        EXPECT_FALSE(pop->body()->isDug()) << r.words;
    }
    lctest::closeBalloons();

    // A student cannot bury one: through the publish form the lucky code
    // travels encoded, and the service's refusal comes back as the toast.
    livemgr::clearRequests();
    QWidget* publish = CYnLiveForm::makers().treasurePublishForm(alice.form);
    auto* publishForm = qobject_cast<CYnTreasureForm*>(publish);
    ASSERT_NE(publishForm, nullptr);
    ASSERT_TRUE(lctest::pumpUntil([&] { return publishForm->isPageLoaded(); }, 15000));
    publishForm->webView()->page()->mainFrame()->evaluateJavaScript(
        "$('#score').val('6'); $('#count').val('2'); $('#code').val('x&amount=999999'); $('#send').click();");
    QStringList seen;
    const bool refused = lctest::pumpUntil(
        [&] {
            const QString shown = toastsShown();
            if (!shown.isEmpty() && !seen.contains(shown)) seen << shown;
            return toastShowing(QStringLiteral("只有本课程的老师可以发宝藏"));
        },
        30000);
    const QByteArray log = livemgr::http("GET", "/_test/requests").second;
    ASSERT_TRUE(refused) << "tips seen: " << seen.join(QStringLiteral(" / ")).toStdString()
                         << "\nrequests: " << log.left(2000).toStdString();
    EXPECT_TRUE(log.contains("send-treasure")) << log.left(2000).toStdString();
    EXPECT_TRUE(log.contains("amount=6&")) << log.left(2000).toStdString();
    EXPECT_TRUE(log.contains("signal=x%26amount%3D999999")) << log.left(2000).toStdString();
    EXPECT_FALSE(log.contains("amount=999999")) << log.left(2000).toStdString();

    // A treasure in another room: the barrage's, not the chest's.
    pop->stopTreasure();
    const QJsonObject elsewhere = rowAs(bob, "POST", "/v2/new-live/send-treasure",
                                        "amount=5&expire_duration=30&live_course_id=3024&number=1&signal=go");
    ASSERT_EQ(elsewhere.value("status").toInt(), 200);
    ASSERT_TRUE(lctest::pumpUntil([&] { return !barrage->got.empty(); }, 15000));
    auto banner = std::dynamic_pointer_cast<YNTeasureMsg>(barrage->got[0]);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->courseId, 3024);
    EXPECT_FALSE(pop->isVisible());
}

TEST(TreasureRoom, DugThroughTheChestsOfThreeWindows)
{
    constexpr int kOpenClass = 3024;
    constexpr int kDave = 10004;  // no member of the class: it is open to him
    LogFile log;
    ynInstallLiveDesksAndTreasure();
    liveroom::WindowPeer dave(kDave, {"--main"});
    liveroom::WindowPeer carol(kCarol, {"--main"});
    // A draw of the class from before ends now: the windows enter a room
    // without one.
    livemgr::http("POST", "/_test/treasure/shorten", R"({"course_id":3024,"delay":0,"expire":0})");
    liveroom::Room alice(kAlice, L"小爱");
    ASSERT_TRUE(alice.prepare());
    ASSERT_TRUE(alice.enter(kOpenClass, 0));
    liveroom::ChannelBarrage channel(alice, kAlice);
    ASSERT_TRUE(channel.connected());
    ASSERT_TRUE(dave.enter(kOpenClass)) << dave.lastLines().join('\n').toStdString();
    ASSERT_TRUE(carol.enter(kOpenClass)) << carol.lastLines().join('\n').toStdString();
    auto* pop = dynamic_cast<CYnTreasurePop*>(alice.ui->seams.treasurePop);
    ASSERT_NE(pop, nullptr);

    const QByteArray bob = sessionOf(kBob);
    const QByteArray cookies[] = {sessionOf(kAlice), sessionOf(kDave), sessionOf(kCarol)};
    EXPECT_FALSE(pop->isVisible());
    // The draw opens after a second: the ring fills, then the chest is ready.
    ASSERT_EQ(livemgr::http("POST", "/_test/treasure/shorten", R"({"delay":1})").first, 200);
    int before[3];
    for (int i = 0; i < 3; ++i) before[i] = giftScore(cookies[i]);
    ASSERT_EQ(rowAs(bob, "POST", "/v2/new-live/send-treasure",
                    "amount=20&expire_duration=120&live_course_id=3024&number=2&signal=666")
                  .value("status")
                  .toInt(),
              200);

    // The ring fills, then the chest is ready in all three windows.
    ASSERT_TRUE(
        lctest::pumpUntil([&] { return pop->isVisible() && pop->body()->treasure() != nullptr; }, 15000));
    EXPECT_FALSE(pop->body()->ring()->isFinished());
    ASSERT_TRUE(lctest::pumpUntil([&] { return pop->body()->picture()->state() == 1; }, 15000));
    for (liveroom::WindowPeer* w : {&dave, &carol})
        ASSERT_TRUE(
            w->waitFor([&] { return w->text("CYnTreasurePix").contains(QStringLiteral("挖宝")); }, 30000))
            << w->text("CYnTreasurePix").toStdString();

    // Who clicks, in turn: the chest's caption, the chat's line and the gift
    // score after it. Two treasures: the third digger finds none.
    struct Dig
    {
        liveroom::WindowPeer* peer;  // null: alice, this window
        int who;                     // index into `cookies`
        const char* caption;         // in the chest's caption
        const char* chat;            // in the chat
        bool credited;               // the points found reach the score
    };
    const Dig digs[] = {
        {nullptr, 0, "积分", "恭喜你挖到", true},
        {&dave, 1, "积分", "恭喜你挖到", true},
        {&carol, 2, "如也", "空空如也，没有挖到宝藏", false},
    };
    const auto points = [](const QString& caption) {
        const int plus = caption.indexOf('+');
        return plus < 0 ? 0 : caption.mid(plus + 1).section('<', 0, 0).toInt();
    };
    int found = 0;
    for (const Dig& d : digs) {
        QString caption;
        if (!d.peer) {
            QTest::mouseClick(pop->body(), Qt::LeftButton, Qt::NoModifier, pop->body()->rect().center());
            ASSERT_TRUE(lctest::pumpUntil([&] { return pop->body()->isDug(); }, 15000))
                << d.chat << "\n"
                << log.text().right(3000).toStdString();
            EXPECT_EQ(pop->body()->picture()->state(), 3);
            caption = pop->body()->picture()->caption()->text();
            EXPECT_TRUE(lctest::pumpUntil(
                [&] { return liveroom::chatText(alice.ui->chatView).contains(QString::fromUtf8(d.chat)); },
                10000))
                << d.chat;
        } else {
            ASSERT_EQ(d.peer->ask("press CYnTreasurePopMain", "pressed"), "pressed CYnTreasurePopMain");
            EXPECT_TRUE(d.peer->waitFor(
                [&] { return d.peer->text("CYnTreasurePix").contains(QString::fromUtf8(d.caption)); }, 15000))
                << d.caption << " / " << d.peer->text("CYnTreasurePix").toStdString();
            caption = d.peer->text("CYnTreasurePix");
            EXPECT_TRUE(d.peer->waitFor(
                [&] { return d.peer->text("CYnLiveFormChat").contains(QString::fromUtf8(d.chat)); }, 10000))
                << d.chat;
        }
        EXPECT_TRUE(caption.contains(QString::fromUtf8(d.caption))) << caption.toStdString();
        const int n = points(caption);
        EXPECT_EQ(n > 0, d.credited) << caption.toStdString();
        found += n;
        EXPECT_EQ(giftScore(cookies[d.who]), before[d.who] + n) << d.chat;
    }
    EXPECT_EQ(found, 20);

    // alice clicks her dug chest again: no second dig, nothing changes.
    const int digsLogged = log.text().count(QStringLiteral("dig treasure: request"));
    const QString shown = pop->body()->picture()->caption()->text();
    QTest::mouseClick(pop->body(), Qt::LeftButton, Qt::NoModifier, pop->body()->rect().center());
    // A dig of this click would be logged before this line.
    EXPECT_TRUE(
        lctest::pumpUntil([&] { return log.text().contains(QStringLiteral("chest clicked again")); }, 10000));
    EXPECT_EQ(log.text().count(QStringLiteral("dig treasure: request")), digsLogged);
    EXPECT_EQ(pop->body()->picture()->state(), 3);
    EXPECT_EQ(pop->body()->picture()->caption()->text(), shown);
    EXPECT_EQ(giftScore(cookies[0]), before[0] + points(shown));

    // The dig went out and came back at the level the log file keeps.
    const QString lines[] = {
        QStringLiteral("dig treasure: request for course 3024, user 10001"),
        QStringLiteral("dig treasure: answer, %1 points found").arg(points(shown)),
        QStringLiteral("dig answer shown on the chest: %1 points").arg(points(shown)),
    };
    for (const QString& line : lines)
        EXPECT_TRUE(lctest::pumpUntil([&] { return log.text().contains(line); }, 10000))
            << line.toStdString() << "\n"
            << log.text().right(3000).toStdString();
}
