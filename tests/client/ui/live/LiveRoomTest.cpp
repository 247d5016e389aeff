// The room end to end through the live window: Bob, the course's teacher,
// in this process (the real window, chat view, mention bar and input) and
// alice, a student, as a live_peer process with a HOME of her own, both in
// course 3021 of the stand-in. What one sends, the service relays (or
// refuses), and both ends are checked.
#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "BalloonTips.h"
#include "LiveRoomTestKit.h"
#include "YnAtPersonMsg.h"
#include "YnLiveFormInput.h"
#include "YnLogCfg.h"
#include "YnTextEdit.h"

namespace {

using liveroom::LivePeer;
using liveroom::occurrences;
using liveroom::quoted;
using liveroom::Room;

constexpr int kCourse = 3021;
constexpr int kAlice = 10001;
constexpr int kBob = 10002;

QJsonArray serviceJson(const QString& path)
{
    return QJsonDocument::fromJson(livemgr::http("GET", path).second.split('\n').first()).array();
}

// What the service heard from `uid` as `event` carrying `message`.
bool serviceHeard(int uid, const QString& event, const QString& message)
{
    for (const QJsonValue& v : serviceJson("/_test/chat/received?uid=" + QString::number(uid))) {
        const QJsonObject e = v.toObject();
        if (e.value("event").toString() != event) continue;
        const QJsonArray args = e.value("args").toArray();
        if (!args.isEmpty() && args[0].toObject().value("message").toString() == message) return true;
    }
    return false;
}

// The keys of the pictures Bob announced ("P") or delivered ("I"), as the
// service heard them.
QStringList bobsPictures(const QString& type)
{
    QStringList keys;
    for (const QJsonValue& v : serviceJson("/_test/chat/received?uid=" + QString::number(kBob))) {
        const QJsonObject e = v.toObject();
        if (e.value("event").toString() != QStringLiteral("send image")) continue;
        const QJsonObject m = e.value("args").toArray().first().toObject();
        if (m.value("type").toString() == type)
            keys << m.value("content").toObject().value("rndId").toString();
    }
    return keys;
}

// What this program wrote into its log files (at the level they keep); the
// folder is shared with the other programs of the same HOME.
QString logText()
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QStringList files;
    QDirIterator it(QString::fromStdWString(CYnLogCfg::instance().getLogFolder()),
                    QStringList{program + ".*.log"}, QDir::Files);
    while (it.hasNext()) files << it.next();
    files.sort();
    QString text;
    for (const QString& f : files) text += QString::fromUtf8(lctest::readFile(f));
    return text;
}

class LiveRoom : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        livemgr::http("POST", "/_test/chat/reset");
        s_bob = new Room(kBob, L"小波");
        // An upload that does not answer is given up after this (the
        // program waits two minutes).
        s_bob->chatOptions.uploadWaitMs = lctest::scaledMs(8000);
        s_alice = new LivePeer(kAlice);
        ASSERT_TRUE(s_alice->enter(kCourse)) << s_alice->lastLines().join('\n').toStdString();
        ASSERT_TRUE(s_bob->prepare());
        ASSERT_TRUE(s_bob->enter(kCourse, kAlice));
        // Alice hears of Bob before anything is said.
        ASSERT_TRUE(s_alice->waitFor([] { return s_alice->hasLine("event"); }));
        s_ready = true;
    }
    static void TearDownTestSuite()
    {
        delete s_alice;
        s_alice = nullptr;
        delete s_bob;
        s_bob = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_ready) << "the room could not be entered"; }

    CYnLiveFormUi* ui() { return s_bob->ui; }
    CYnTextEdit* edit() { return ui()->chatInput->findChild<CYnTextEdit*>(); }
    bool coolDownOver()
    {
        return lctest::pumpUntil([&] { return ui()->chatInput->isReadyToSend(); }, 10000);
    }

    QString pictureSource(const QString& rndId)
    {
        const QString script = QStringLiteral(
                                   "(function(){var e=document.getElementById('emoji_%1');"
                                   "return e?e.getAttribute('src'):'';})()")
                                   .arg(rndId);
        return ui()->chatView->page()->mainFrame()->evaluateJavaScript(script).toString();
    }

    static Room* s_bob;
    static LivePeer* s_alice;
    static bool s_ready;
};

Room* LiveRoom::s_bob = nullptr;
LivePeer* LiveRoom::s_alice = nullptr;
bool LiveRoom::s_ready = false;

TEST_F(LiveRoom, StudentsMentionOfTheTeacherShowsOnceAtBothEndsAndInHisMentionBar)
{
    const QString line = QStringLiteral("老师您好 [微笑] (@小波@) 请看第三题");
    s_alice->send("say " + quoted(line));
    ASSERT_TRUE(s_alice->waitFor([&] { return !s_alice->chatLines(line).empty(); }));
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return occurrences(ui()->chatView, QStringLiteral("请看第三题")) == 1; }, 15000))
        << liveroom::chatText(ui()->chatView).toStdString();
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return ui()->atPersonMsg->messages().size() == 1 && ui()->atPersonMsg->isVisible(); }, 10000));
    EXPECT_TRUE(ui()->atPersonMsg->messages().first().first.contains(QStringLiteral("请看第三题")))
        << ui()->atPersonMsg->messages().first().first.toStdString();

    // The sender is the one the service names: the session's user with the
    // room's nickname, at both ends.
    const auto own = s_alice->chatLines(line);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].value("userId").toInt(), kAlice);
    EXPECT_EQ(own[0].value("name").toString(), QStringLiteral("小爱"));
    EXPECT_TRUE(liveroom::chatText(ui()->chatView).contains(QStringLiteral("小爱")));

    // Once: a later line reaching both ends finds the first one still single.
    s_alice->send("say " + quoted(QStringLiteral("再见")));
    ASSERT_TRUE(s_alice->waitFor([&] { return !s_alice->chatLines(QStringLiteral("再见")).empty(); }));
    ASSERT_TRUE(
        lctest::pumpUntil([&] { return occurrences(ui()->chatView, QStringLiteral("再见")) == 1; }, 15000));
    EXPECT_EQ(occurrences(ui()->chatView, QStringLiteral("请看第三题")), 1);
    EXPECT_EQ(s_alice->chatLines(line).size(), 1u);
    EXPECT_EQ(ui()->atPersonMsg->messages().size(), 1);
}

TEST_F(LiveRoom, EnterWithinTheCoolDownSendsNothingAndKeepsTheText)
{
    ASSERT_TRUE(coolDownOver());
    CYnTextEdit* input = edit();
    ASSERT_NE(input, nullptr);
    input->setPlainText(QStringLiteral("第一句"));
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_TRUE(input->toPlainText().isEmpty());
    input->setPlainText(QStringLiteral("第二句"));
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(input->toPlainText(), QStringLiteral("第二句"));
    EXPECT_FALSE(ui()->chatInput->isReadyToSend());

    // After the cool-down the kept text goes; had the second Enter sent
    // anything, it would have reached alice before it.
    ASSERT_TRUE(coolDownOver());
    EXPECT_EQ(input->toPlainText(), QStringLiteral("第二句"));
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(s_alice->waitFor([&] { return !s_alice->chatLines(QStringLiteral("第二句")).empty(); }));
    EXPECT_EQ(s_alice->chatLines(QStringLiteral("第一句")).size(), 1u);
    EXPECT_EQ(s_alice->chatLines(QStringLiteral("第二句")).size(), 1u);
    ASSERT_TRUE(
        lctest::pumpUntil([&] { return occurrences(ui()->chatView, QStringLiteral("第二句")) == 1; }, 15000));
    EXPECT_EQ(occurrences(ui()->chatView, QStringLiteral("第一句")), 1);
}

TEST_F(LiveRoom, APastedPictureIsUploadedAndShowsAtBothEnds)
{
    ASSERT_TRUE(coolDownOver());
    QImage picture(48, 32, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    QApplication::clipboard()->setImage(picture);
    CYnTextEdit* input = edit();
    ASSERT_NE(input, nullptr);
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);

    // Alice downloads the picture from the address the upload gave.
    ASSERT_TRUE(s_alice->waitFor([&] { return !s_alice->events(eLiveEventImage).empty(); }))
        << s_alice->lastLines().join('\n').toStdString();
    const QJsonObject got = s_alice->events(eLiveEventImage).back();
    EXPECT_EQ(got.value("downloadResult").toInt(), 0);
    const QString path = got.value("originPath").toString();
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(QImage(path).size(), picture.size());
    const QString rndId = got.value("rndId").toString();
    ASSERT_FALSE(rndId.isEmpty());

    // Bob's own chat shows it in place of its loading picture.
    ASSERT_TRUE(
        lctest::pumpUntil([&] { return pictureSource(rndId).startsWith(QStringLiteral("file:")); }, 20000))
        << pictureSource(rndId).toStdString();
}

// A picture pasted in the input that does not go: the user is told, once,
// in the service's own words when it gave them, and the log file says so;
// the cool-down the picture started is given back, but not a later text's.
// A picture larger than the service takes does not leave at all. The
// cool-down timer is stopped after each send, so that only the answer can
// end it.
TEST_F(LiveRoom, APictureThatDoesNotGoIsToldAndGivesBackOnlyItsOwnCoolDown)
{
    const QString upload = QStringLiteral("/live/course/upload");
    const auto fault = [&](const QJsonObject& f) {
        QJsonObject armed = f;
        armed.insert("path", upload);
        return livemgr::http("POST", "/_test/fault", QJsonDocument(armed).toJson(QJsonDocument::Compact))
            .first;
    };
    const auto refusal = [](const QString& message) {
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"status", false}, {"message", message}})
                                     .toJson(QJsonDocument::Compact));
    };
    const QString network = QStringLiteral("网络不正常，不能发送信息!");
    const struct
    {
        const char* name;
        QSize size;
        QJsonObject fault;  // none: the service as it is
        QString told;
        bool leaves;  // announced to the room and uploaded
    } rows[] = {
        {"too large", QSize(800, 9000), {}, QStringLiteral("图片尺寸无效"), false},
        {"refused by the service",
         QSize(48, 32),
         {{"kind", "body"}, {"body", refusal(QStringLiteral("图片尺寸无效"))}},
         QStringLiteral("图片尺寸无效"),
         true},
        {"refused by the service: the session is gone",
         QSize(48, 32),
         {{"kind", "status"}, {"status", 401}, {"body", refusal(QStringLiteral("请先登录"))}},
         QStringLiteral("请先登录"),
         true},
        {"no answer", QSize(48, 32), {{"kind", "hold"}}, network, true},
        // Dropped before any answer (twice: a connection that drops unused
        // is tried once more).
        {"network failure: the connection drops",
         QSize(48, 32),
         {{"kind", "close"}, {"times", 2}},
         network,
         true},
        {"network failure: the answer breaks off", QSize(48, 32), {{"kind", "cut"}}, network, true},
    };
    CYnLiveFormInput* input = ui()->chatInput;
    CYnTextEdit* edit = this->edit();
    ASSERT_NE(edit, nullptr);
    int leaving = 0;
    int texts = 0;
    const int announcedBefore = bobsPictures("P").size();
    for (const auto& row : rows) {
        for (const bool laterText : {false, true}) {
            if (!row.leaves && laterText) continue;
            const std::string name = std::string(row.name) + (laterText ? ", after a later text" : "");
            SCOPED_TRACE(name);
            // (A later text's cool-down was left running on purpose.)
            input->resetCoolDown();
            lctest::closeBalloons();
            livemgr::http("DELETE", "/_test/fault");
            if (!row.fault.isEmpty()) ASSERT_EQ(fault(row.fault), 200);
            const int logMark = logText().size();
            const int announced = bobsPictures("P").size();

            QImage picture(row.size, QImage::Format_RGB32);
            picture.fill(QColor(40, 120, 200));
            QApplication::clipboard()->setImage(picture);
            edit->setPlainText(QStringLiteral("看这张图"));
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            if (!row.leaves) {
                // Refused before it goes: no cool-down, the text stays.
                EXPECT_TRUE(input->isReadyToSend());
                EXPECT_TRUE(input->sendButton()->isEnabled());
                EXPECT_TRUE(edit->toPlainText().contains(QStringLiteral("看这张图")));
                EXPECT_TRUE(lctest::pumpUntil([&] { return lctest::lastBalloonText() == row.told; }, 10000))
                    << "told: " << lctest::lastBalloonText().toStdString();
                EXPECT_TRUE(lctest::pumpUntil(
                    [&] { return logText().mid(logMark).contains(QStringLiteral("800x9000")); }, 10000))
                    << logText().mid(logMark).right(2000).toStdString();
                edit->clear();
                continue;
            }
            ++leaving;
            // Gone as a sent picture is: the cool-down runs, the input is empty.
            EXPECT_FALSE(input->isReadyToSend());
            EXPECT_TRUE(edit->toPlainText().isEmpty());
            input->coolDownTimer()->stop();
            if (laterText) {
                // The picture's cool-down is over; a text goes and starts its own.
                input->resetCoolDown();
                const QString text = QStringLiteral("后来的一句%1").arg(++texts);
                edit->setPlainText(text);
                QTest::keyClick(edit, Qt::Key_Return);
                EXPECT_FALSE(input->isReadyToSend());
                input->coolDownTimer()->stop();
                ASSERT_TRUE(s_alice->waitFor([&] { return !s_alice->chatLines(text).empty(); }));
            }
            ASSERT_TRUE(lctest::pumpUntil([&] { return bobsPictures("P").size() > announced; }, 10000));
            const QString key = bobsPictures("P").last();
            // (Each row goes on to the next when it fails, so that every
            // row says how it ends.)
            const bool told = lctest::pumpUntil([&] { return lctest::lastBalloonText() == row.told; }, 20000);
            EXPECT_TRUE(told) << "told: " << lctest::lastBalloonText().toStdString();
            if (!told) continue;
            // Its own cool-down given back; a later text's kept.
            EXPECT_EQ(input->isReadyToSend(), !laterText);
            EXPECT_EQ(input->sendButton()->isEnabled(), !laterText);
            const QString notSent = QStringLiteral("picture %1 not sent").arg(key);
            EXPECT_TRUE(lctest::pumpUntil([&] { return logText().mid(logMark).contains(notSent); }, 10000))
                << logText().mid(logMark).right(2000).toStdString();

            if (QString(row.name) == QStringLiteral("no answer")) {
                // The held upload answers after all: too late, it is dropped
                // (the user was told it did not go).
                livemgr::http("DELETE", "/_test/fault");
                const QString late = QStringLiteral("picture %1: the upload answered").arg(key);
                EXPECT_TRUE(lctest::pumpUntil([&] { return logText().mid(logMark).contains(late); }, 20000))
                    << logText().mid(logMark).right(2000).toStdString();
            }
            // Told once.
            lctest::pumpFor(300);
            EXPECT_EQ(logText().mid(logMark).count(notSent), 1) << logText().mid(logMark).toStdString();
            EXPECT_EQ(logText().mid(logMark).count(QStringLiteral("picture %1: told the user").arg(key)), 1)
                << logText().mid(logMark).toStdString();
            EXPECT_FALSE(bobsPictures("I").contains(key));
        }
    }
    livemgr::http("DELETE", "/_test/fault");
    input->resetCoolDown();
    // Only the pictures that left were announced to the room.
    EXPECT_EQ(bobsPictures("P").size(), announcedBefore + leaving);

    // And the next picture goes.
    ASSERT_TRUE(coolDownOver());
    QImage picture(24, 24, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 10));
    QApplication::clipboard()->setImage(picture);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(lctest::pumpUntil(
        [&] {
            return bobsPictures("I").size() >= 1 &&
                   bobsPictures("P").size() == announcedBefore + leaving + 1 &&
                   bobsPictures("I").contains(bobsPictures("P").last());
        },
        20000));
}

TEST_F(LiveRoom, AForbiddenStudentsEmitIsNotRelayed)
{
    s_bob->handle.forbid(kAlice, true);
    ASSERT_TRUE(s_alice->waitFor([&] { return !s_alice->events(eLiveEventForbidSpeak).empty(); }));
    // live_peer's "say" emits without asking whether she may: the service
    // hears it and relays nothing.
    s_alice->send("say " + quoted(QStringLiteral("我被禁言了吗")));
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return serviceHeard(kAlice, QStringLiteral("send message"), QStringLiteral("我被禁言了吗")); },
        15000));
    // Lifted again, her next line comes through; the muted one, earlier on
    // the same road, would have come first.
    s_bob->handle.forbid(kAlice, false);
    const size_t before = s_alice->events(eLiveEventForbidSpeak).size();
    ASSERT_TRUE(s_alice->waitFor([&] { return s_alice->events(eLiveEventForbidSpeak).size() > before; }));
    s_alice->send("say " + quoted(QStringLiteral("可以说话了")));
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return occurrences(ui()->chatView, QStringLiteral("可以说话了")) == 1; }, 15000));
    ASSERT_TRUE(s_alice->waitFor([&] { return !s_alice->chatLines(QStringLiteral("可以说话了")).empty(); }));
    EXPECT_EQ(occurrences(ui()->chatView, QStringLiteral("我被禁言了吗")), 0);
    EXPECT_TRUE(s_alice->chatLines(QStringLiteral("我被禁言了吗")).empty());
}

TEST_F(LiveRoom, AStudentsNoticeSaveFailsAndTheNoticeStays)
{
    s_bob->handle.sendMessage(2, std::wstring(), L"明天考试");
    ASSERT_TRUE(
        lctest::pumpUntil([&] { return ui()->chatView->noticeText() == QStringLiteral("明天考试"); }, 15000))
        << ui()->chatView->noticeText().toStdString();

    const size_t before = s_alice->events(eLiveEventRoomNotice).size();
    s_alice->send("notice " + quoted(QStringLiteral("放假了")));
    ASSERT_TRUE(s_alice->waitFor([&] { return s_alice->events(eLiveEventRoomNotice).size() > before; }));
    const QJsonObject answer = s_alice->events(eLiveEventRoomNotice).back();
    EXPECT_NE(answer.value("value").toInt(), 0);
    EXPECT_NE(answer.value("text").toString(), QStringLiteral("放假了"));
    EXPECT_EQ(ui()->chatView->noticeText(), QStringLiteral("明天考试"));

    // The service was asked (and said no).
    bool asked = false;
    for (const QJsonValue& v : serviceJson("/_test/chat/requests")) {
        const QJsonObject params = v.toObject().value("params").toObject();
        if (v.toObject().value("row").toInt() == 32 &&
            params.value("notice").toString() == QStringLiteral("放假了"))
            asked = true;
    }
    EXPECT_TRUE(asked);
}

TEST_F(LiveRoom, AReviewCarriesTheStudentsId)
{
    livemgr::http("DELETE", "/_test/chat/requests");
    s_bob->handle.doAction(6);
    ASSERT_TRUE(s_alice->waitFor([&] { return !s_alice->events(eLiveEventReview).empty(); }));
    s_alice->send(QStringLiteral("mark %1 5 ").arg(kBob) + quoted(QStringLiteral("讲得清楚")));
    ASSERT_TRUE(s_alice->waitFor([&] {
        return !s_alice->events(eLiveEventMarkResult).empty() ||
               !s_alice->events(eLiveEventMarkResultSilent).empty();
    }));
    QJsonObject review;
    for (const QJsonValue& v : serviceJson("/_test/chat/requests"))
        if (v.toObject().value("row").toInt() == 30) review = v.toObject().value("params").toObject();
    ASSERT_FALSE(review.isEmpty());
    EXPECT_EQ(review.value("form_uid").toString(), QString::number(kAlice));
    EXPECT_EQ(review.value("teacher_uid").toString(), QString::number(kBob));
    EXPECT_EQ(review.value("score").toString(), QStringLiteral("5"));
    EXPECT_EQ(review.value("review").toString(), QStringLiteral("讲得清楚"));
}

}  // namespace
