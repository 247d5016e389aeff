// The room chat against the stand-in: alice (signed in here) in Bob's
// course with Bob (the teacher) and carol as Node peers. The login road and
// the lists, chat both ways, a picture, mute, hands and speech, the live
// control with the teacher's answer, a poll, a reward, the review, the
// notice, a student's attempts at the teacher's rights, a dropped
// connection, and leaving; on Engine.IO 4 and 3.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <map>

#include "LiveChatTestKit.h"
#include "LiveMgrTestKit.h"
#include "SanitizerSlowdown.h"
#include "YnHttpUserReply.h"
#include "YnImApiReply.h"
#include "YnImgMgr.h"
#include "YnLiveReply.h"

using namespace livechat;
using livemgr::clearRequests;
using livemgr::http;
using livemgr::rawHttp;
using livemgr::service;
using livemgr::signIn;

namespace {

constexpr int kAlice = 10001;
constexpr int kBob = 10002;
constexpr int kCarol = 10003;
constexpr int kErin = 10005;
constexpr int kFrank = 10006;

// The Node members of the room.
class Peers
{
public:
    explicit Peers(const QString& room, const std::vector<int>& uids = {kBob, kCarol})
        : m_process(lctest::sourceDir() + "/tests/client/live/chat_peer.js", arguments(room, uids))
    {
    }
    bool isRunning() const { return m_process.isRunning(); }
    QByteArray output() { return m_process.output(); }

    QJsonValue emit(int uid, const QString& event, const QJsonArray& args = {}, bool ack = false)
    {
        const QJsonObject body{{"uid", uid}, {"event", event}, {"args", args}, {"ack", ack}};
        auto r =
            rawHttp(m_process.port(), "POST", "/emit", QJsonDocument(body).toJson(QJsonDocument::Compact));
        return QJsonDocument::fromJson(r.second.split('\n').first()).object().value("answer");
    }
    // The arguments of every `event` the member received.
    std::vector<QJsonArray> events(int uid, const QString& event)
    {
        auto r = rawHttp(m_process.port(), "GET", "/events?uid=" + QString::number(uid));
        std::vector<QJsonArray> out;
        for (const QJsonValue& v : QJsonDocument::fromJson(r.second.split('\n').first()).array())
            if (v.toObject().value("event").toString() == event)
                out.push_back(v.toObject().value("args").toArray());
        return out;
    }
    // The chat texts the member saw.
    std::vector<QString> texts(int uid)
    {
        std::vector<QString> out;
        for (const auto& args : events(uid, "message"))
            for (const QJsonValue& m : args.at(0).toArray())
                if (m.toObject().value("type").toString() == "C")
                    out.push_back(m.toObject().value("content").toObject().value("message").toString());
        return out;
    }

private:
    static QStringList arguments(const QString& room, const std::vector<int>& uids)
    {
        QStringList out{QString::number(service().port()), room};
        for (int uid : uids) out << QString::number(uid);
        return out;
    }
    lctest::ServiceProcess m_process;
};

QJsonArray stoodRequests()
{
    return QJsonDocument::fromJson(http("GET", "/_test/chat/requests").second.split('\n').first()).array();
}

QJsonArray received(int uid)
{
    return QJsonDocument::fromJson(
               http("GET", "/_test/chat/received?uid=" + QString::number(uid)).second.split('\n').first())
        .array();
}

// A seeded course of the stand-in's demo data.
QJsonObject seededCourse(int id)
{
    QFile file(lctest::sourceDir() + "/service/data/demo.json");
    if (!file.open(QIODevice::ReadOnly)) return {};
    for (const QJsonValue& c : QJsonDocument::fromJson(file.readAll()).object().value("courses").toArray())
        if (c.toObject().value("id").toInt() == id) return c.toObject();
    return {};
}

// The room information the live manager reads for a seeded course.
std::shared_ptr<_YnLiveMgr> seededRoomInfo(int id)
{
    const QJsonObject course = seededCourse(id);
    auto info = std::make_shared<_YnLiveMgr>();
    info->rewardEnable = course.value("reward_enable").toInt();
    info->giftType1 = course.value("live_gift_enable").toObject().value("gift_type_1").toInt();
    info->teacherId = course.value("teacher_id").toInt();
    return info;
}

// The "duang" kinds a user sent, in order.
std::vector<QString> duangsOf(int uid)
{
    std::vector<QString> out;
    for (const QJsonValue& e : received(uid))
        if (e.toObject().value("event") == "duang")
            out.push_back(e.toObject().value("args").toArray().at(0).toObject().value("type").toString());
    return out;
}

class LiveChatRoom : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service().isRunning()) << service().errorString().toStdString();
        ynInstallLiveReplyReaders();
        ynInstallImApiReplyReaders();
        ASSERT_TRUE(signIn(kAlice, home.path()));
        http("DELETE", "/_test/chat/requests");
        http("POST", "/_test/chat/reset");
        item = makeItem(2, 3021);
        auto info = std::make_shared<_YnLiveMgr>();
        info->rewardEnable = 1;
        info->giftType1 = 1;
        info->teacherId = kBob;
        item->roomInfo = info;
        room = std::make_shared<FakeRoom>();
        room->addUser(kBob, L"Bob Li");
    }
    void TearDown() override
    {
        chat.reset();
        CYnLiveChatImpl::releasePending();
    }

    void open(int uploadWaitMs = 0)
    {
        CYnLiveChatImpl::Options options;
        options.room = room;
        options.engineIo = GetParam();
        if (uploadWaitMs > 0) options.uploadWaitMs = uploadWaitMs;
        chat = std::make_unique<CYnLiveChatImpl>(item, recorder.receiver(), options);
    }
    bool waitFor(int code, std::size_t n = 1, int ms = 20000)
    {
        return waitUntil([&] { return count(code) >= n; }, ms);
    }
    std::size_t count(int code)
    {
        auto codes = recorder.codes();
        return static_cast<std::size_t>(std::count(codes.begin(), codes.end(), code));
    }
    template <class T>
    std::shared_ptr<T> last(int code)
    {
        auto all = recorder.of<T>(code);
        return all.empty() ? nullptr : all.back();
    }

    lctest::TempHome home;
    SharedYnLiveItemPtr item;
    std::shared_ptr<FakeRoom> room;
    Recorder recorder;
    std::unique_ptr<CYnLiveChatImpl> chat;
};

TEST_P(LiveChatRoom, ATeacherAndStudentsShareARoom)
{
    Peers peers("3021");
    ASSERT_TRUE(peers.isRunning()) << peers.output().toStdString();
    open();
    EXPECT_EQ(chat->roomId(), "3021");

    // The login road: connected, the role, the whole room, then the room's
    // hand-up mode.
    ASSERT_TRUE(waitFor(eLiveEventUsersOnline)) << ::testing::PrintToString(recorder.codes());
    ASSERT_TRUE(waitFor(eLiveEventControl));
    auto codes = recorder.codes();
    auto at = [&](int code) { return std::find(codes.begin(), codes.end(), code) - codes.begin(); };
    EXPECT_LT(at(eLiveEventChatConnected), at(eLiveEventMyRole));
    EXPECT_LT(at(eLiveEventMyRole), at(eLiveEventUsersOnline));
    EXPECT_LT(at(eLiveEventUsersOnline), at(eLiveEventControl));
    auto online = last<_YnLiveChatOnlineMessage>(eLiveEventUsersOnline);
    std::set<int> ids;
    for (const auto& u : online->users) ids.insert(u->id);
    EXPECT_EQ(ids, (std::set<int>{kAlice, kBob, kCarol}));
    for (const auto& u : online->users)
        if (u->id == kBob) EXPECT_EQ(u->sortKey, 0x400);  // the course's teacher
    EXPECT_FALSE(chat->identity().empty());

    // Chat both ways: emoticons, a mention, quotes and markup stay text.
    const std::wstring text = L"你好 [微笑] (@Bob Li@) \"quoted\" <b>&</b>";
    chat->sendMessage(text);
    ASSERT_TRUE(waitFor(eLiveEventChatMessage));
    EXPECT_EQ(last<_YnLiveChatMessage>(eLiveEventChatMessage)->message, text);
    EXPECT_EQ(last<_YnLiveChatMessage>(eLiveEventChatMessage)->userId, kAlice);
    ASSERT_TRUE(waitUntil([&] { return !peers.texts(kBob).empty(); }));
    EXPECT_EQ(peers.texts(kBob).back(), QString::fromStdWString(text));
    peers.emit(kBob, "send message",
               {QJsonObject{{"message", "请看黑板"}, {"id", "99999"}, {"name", "假名"}}});
    ASSERT_TRUE(waitFor(eLiveEventChatMessage, 2));
    auto fromBob = last<_YnLiveChatMessage>(eLiveEventChatMessage);
    EXPECT_EQ(fromBob->message, L"请看黑板");
    EXPECT_EQ(fromBob->userId, kBob);  // the sender comes from the session, not the payload
    EXPECT_EQ(fromBob->name, L"小波");

    // A picture: announced, uploaded, delivered; everybody sees 47 then 46.
    const QString png = home.path() + "/pic.png";
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(png));
    chat->sendImage(L"pic_1", png.toStdWString());
    ASSERT_TRUE(waitFor(eLiveEventImage, 1, 20000)) << ::testing::PrintToString(recorder.codes());
    codes = recorder.codes();
    EXPECT_LT(at(eLiveEventImageLoading), at(eLiveEventImage));
    auto image = last<_YnLiveChatImageMessage>(eLiveEventImage);
    EXPECT_EQ(image->downloadResult, 0);
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(image->originPath))) << image->originPath.size();
    EXPECT_TRUE(chat->loadingImageKeys().empty());
    std::vector<QString> kinds;
    for (const auto& args : peers.events(kCarol, "message"))
        for (const QJsonValue& m : args.at(0).toArray())
            kinds.push_back(m.toObject().value("type").toString());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "P"), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "I"), kinds.end());
    // A peer's "I" whose addresses are not the service's uploads reaches nobody.
    peers.emit(kCarol, "send image",
               {QJsonObject{{"type", "I"},
                            {"content", QJsonObject{{"rndId", "x"},
                                                    {"origin", "http://evil.example/a.png"},
                                                    {"thumb", "http://evil.example/a.png"}}}}});

    // The teacher opens the floor. A hand raised while nobody is live is
    // refused; once he is live a hand goes up, is allowed to speak, stops.
    peers.emit(kBob, "control", {"handsUp", "on"});
    ASSERT_TRUE(waitFor(eLiveEventControl, 2));
    EXPECT_TRUE(last<_YnLiveOneControlMessage>(eLiveEventControl)->on);
    chat->sendHandsUp();
    ASSERT_TRUE(waitUntil([&] {
        for (const QJsonValue& e : received(kAlice))
            if (e.toObject().value("event").toString() == "hands up") return true;
        return false;
    }));
    peers.emit(kBob, "control", {"live", "on"});
    ASSERT_TRUE(waitFor(eLiveEventControlLive));
    // The room took her hand before his live, if at all: its relay would
    // have come first.
    EXPECT_EQ(count(eLiveEventHandsUp), 0u);
    chat->sendHandsUp();
    ASSERT_TRUE(waitFor(eLiveEventHandsUp));
    EXPECT_EQ(last<_YnLiveOneControlMessage>(eLiveEventHandsUp)->userId, kAlice);
    peers.emit(kBob, "allow speak", {QString::number(kAlice)});
    ASSERT_TRUE(waitFor(eLiveEventAllowSpeak));
    chat->sendSpeak(kAlice, false);
    ASSERT_TRUE(waitFor(eLiveEventStopSpeak));
    peers.emit(kBob, "control", {"live", "off"});
    ASSERT_TRUE(waitUntil([&] { return chat->livingTeacherId() == 0; }));

    // A student's forbid or allow speak changes nothing.
    chat->sendForbid(kCarol, true);
    chat->sendSpeak(kCarol, true);
    lctest::pumpFor(500);
    EXPECT_EQ(count(eLiveEventForbidSpeak), 0u);
    EXPECT_EQ(count(eLiveEventAllowSpeak), 1u);
    EXPECT_TRUE(peers.events(kCarol, "forbid").empty());

    // Mute: acknowledged for the teacher, 30 for everybody; a muted text
    // reaches nobody.
    EXPECT_TRUE(
        peers.emit(kBob, "forbid", {QJsonObject{{"id", QString::number(kAlice)}, {"forbid", true}}}, true)
            .isNull());
    ASSERT_TRUE(waitFor(eLiveEventForbidSpeak));
    EXPECT_TRUE(last<_YnLiveOneControlMessage>(eLiveEventForbidSpeak)->on);
    const std::size_t textsBefore = peers.texts(kCarol).size();
    chat->sendMessage(L"muted text");
    lctest::pumpFor(500);
    EXPECT_EQ(peers.texts(kCarol).size(), textsBefore);
    EXPECT_EQ(count(eLiveEventChatMessage), 2u);

    // The live control: the stage teacher's answer and badge; off again.
    const std::size_t idents = count(eLiveEventTeacherIdent);
    peers.emit(kBob, "control", {"live", "on"});
    ASSERT_TRUE(waitFor(eLiveEventTeacherIdent, idents + 1));
    EXPECT_EQ(chat->livingTeacherId(), kBob);
    EXPECT_EQ(chat->livingTeacherName(), L"Bob Li");
    EXPECT_EQ(recorder.of<_YnBase>(eLiveEventTeacherIdent).back()->value, 3);
    auto live = last<_YnLiveOneControlMessage>(eLiveEventControlLive);
    EXPECT_EQ(live->userId, kBob);
    EXPECT_TRUE(live->on);
    peers.emit(kBob, "control", {"live", "off"});
    ASSERT_TRUE(waitUntil([&] { return chat->livingTeacherId() == 0; }));
    // The room's state changes on the socket thread; its event reaches the
    // UI thread after it.
    EXPECT_TRUE(waitUntil([&] { return !last<_YnLiveOneControlMessage>(eLiveEventControlLive)->on; }));

    // A poll: the teacher starts it, a student may not.
    const QByteArray aliceCookie = QString::fromStdWString(CYnHttpMgr::instance().getCookie()).toUtf8();
    EXPECT_EQ(http("POST", "/v2/vote/start", "res_id=3021&title=x", aliceCookie).first, 403);
    http("POST", "/_test/chat/push",
         QJsonDocument(
             QJsonObject{
                 {"room", "3021"},
                 {"event", "room_message"},
                 {"args",
                  QJsonArray{QJsonArray{QJsonObject{
                      {"type", "live_poll"},
                      {"date", static_cast<qint64>(std::time(nullptr)) * 1000},
                      {"content",
                       QJsonObject{{"poll_id", 701},
                                   {"end_time", QString::fromStdWString(
                                                    mycpp::datetime(std::time(nullptr) + 60).toString())},
                                   {"is_on_poll", 1},
                                   {"title", "难吗"}}}}}}}})
             .toJson(QJsonDocument::Compact));
    ASSERT_TRUE(waitFor(eLiveEventVote));
    EXPECT_EQ(last<YnLiveVoteMsg>(eLiveEventVote)->pollId, 701);

    // A reward: two payment codes, then paid, shown, counted.
    EXPECT_TRUE(chat->sendReward(L"serial", 5.0));
    ASSERT_TRUE(waitFor(eLiveEventRewardQRCode, 2));
    for (const auto& code : recorder.of<_YnLiveChatRewardImage>(eLiveEventRewardQRCode)) {
        EXPECT_EQ(code->resultCode, 0) << code->payKind;
        EXPECT_EQ(code->random, L"serial");
        if (code->payKind == 0) EXPECT_EQ(code->qrCode.rfind(L"alipay://", 0), 0u);
        if (code->payKind == 1) EXPECT_TRUE(QFile::exists(QString::fromStdWString(code->qrCode)));
    }
    std::set<QString> randoms;
    for (const QJsonValue& r : stoodRequests()) {
        const QJsonObject o = r.toObject();
        if (o.value("row").toInt() == 26 || o.value("row").toInt() == 27) {
            randoms.insert(o.value("params").toObject().value("random").toString());
            EXPECT_EQ(o.value("params").toObject().value("live_course_id").toString(), "3021");
        }
    }
    EXPECT_EQ(randoms.size(), 2u);
    http("POST", "/_test/chat/pay", R"({"room":"3021","uid":10001,"amount":5})");
    ASSERT_TRUE(waitFor(eLiveEventRewardPaid));
    ASSERT_TRUE(waitFor(eLiveEventReward));
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& i : recorder.of<_YnLiveChatRewardInfoMessage>(eLiveEventRewardInfo))
            if (i->reward >= 5.0) return true;
        return false;
    }));

    // The review: asked by the teacher, answered with a text holding "&".
    peers.emit(kBob, "review");
    ASSERT_TRUE(waitFor(eLiveEventReview));
    EXPECT_EQ(last<_YnLiveOneControlMessage>(eLiveEventReview)->userId, kBob);
    chat->postReview(kBob, 5, L"讲得好 & 清楚");
    ASSERT_TRUE(waitFor(eLiveEventMarkResult));
    EXPECT_EQ(recorder.of<_YnBase>(eLiveEventMarkResult).back()->value, 0);
    bool sawReview = false;
    for (const QJsonValue& r : stoodRequests())
        if (r.toObject().value("row").toInt() == 30) {
            sawReview = true;
            EXPECT_EQ(r.toObject().value("params").toObject().value("review").toString(), "讲得好 & 清楚");
        }
    EXPECT_TRUE(sawReview);

    // A student's notice is refused: the editor still hears back.
    chat->sendLiveNotice(L"放假 & 通知");
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& n : recorder.of<_YnBase>(eLiveEventRoomNotice))
            if (n->value != 0) return true;
        return false;
    }));

    // A dropped connection: the lists are reset, the road runs again and
    // the mute is kept.
    recorder.clear();
    http("POST", "/_test/chat/drop", R"({"uid":10001})");
    ASSERT_TRUE(waitFor(eLiveEventUserListReset, 1, 30000));
    ASSERT_TRUE(waitFor(eLiveEventUsersOnline, 1, 30000));
    ASSERT_TRUE(waitFor(eLiveEventForbidSpeak));
    EXPECT_EQ(last<_YnLiveOneControlMessage>(eLiveEventForbidSpeak)->userId, kAlice);

    // Leaving with a raised hand withdraws it (the stand-in saw it), and the
    // room hears so; then nothing reaches the manager any more.
    peers.emit(kBob, "control", {"live", "on"});
    ASSERT_TRUE(waitFor(eLiveEventControlLive));
    room->handsUp = true;
    chat->sendHandsUp();
    ASSERT_TRUE(waitUntil([&] { return peers.events(kBob, "hands up").size() >= 2; }));
    chat->stop();
    ASSERT_TRUE(waitUntil([&] { return !peers.events(kBob, "cancel hands up").empty(); }));
    std::vector<QString> sent;
    for (const QJsonValue& e : received(kAlice)) sent.push_back(e.toObject().value("event").toString());
    EXPECT_EQ(sent.back(), "cancel hands up");
    const std::size_t after = recorder.size();
    peers.emit(kBob, "send message", {QJsonObject{{"message", "after"}}});
    lctest::pumpFor(300);
    EXPECT_EQ(recorder.size(), after);
    EXPECT_EQ(CYnLiveChatImpl::pendingCount(), 1);
    chat.release();
}

// The watch over her pictures being uploaded runs only while one waits: it
// stops after the last answer and after the last picture given up, and
// starts again with the next picture. An upload answered beside one that
// waits leaves that one watched: it is still given up in time.
TEST_P(LiveChatRoom, ThePictureUploadWatchRunsOnlyWhileAnUploadWaits)
{
    const int waitMs = lctest::scaledMs(3000);
    open(waitMs);
    ASSERT_TRUE(waitFor(eLiveEventUsersOnline)) << ::testing::PrintToString(recorder.codes());
    const QString png = home.path() + "/pic.png";
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(png));
    const auto shown = [&](const std::wstring& key) {
        int n = 0;
        for (const auto& r : recorder.of<_YnLiveChatImageMessage>(eLiveEventImage)) n += r->rndId == key;
        return n;
    };
    const auto givenUp = [&](const std::wstring& key) {
        int n = 0;
        for (const auto& r : recorder.of<_YnLiveChatImageResultMessage>(eLiveEventImageSendFailed))
            n += r->rndId == key;
        return n;
    };
    // Its tick comes every quarter of the wait.
    const auto stops = [&] { return waitUntil([&] { return !chat->isUploadTimerRunning(); }, waitMs); };
    EXPECT_FALSE(chat->isUploadTimerRunning());

    // One picture, answered.
    chat->sendImage(L"up_1", png.toStdWString());
    EXPECT_TRUE(chat->isUploadTimerRunning());
    ASSERT_TRUE(waitUntil([&] { return shown(L"up_1") == 1; })) << ::testing::PrintToString(recorder.codes());
    EXPECT_TRUE(stops()) << "the watch ticks on after the last answer";

    // Two at once: the service holds the first to arrive and answers the
    // other; the held one is given up, then the watch stops.
    ASSERT_EQ(http("POST", "/_test/fault", R"({"path": "/live/course/upload", "kind": "hold"})").first, 200);
    chat->sendImage(L"up_2", png.toStdWString());
    chat->sendImage(L"up_3", png.toStdWString());
    EXPECT_TRUE(chat->isUploadTimerRunning());
    ASSERT_TRUE(waitUntil([&] { return shown(L"up_2") + shown(L"up_3") == 1; }));
    ASSERT_TRUE(waitUntil([&] { return givenUp(L"up_2") + givenUp(L"up_3") == 1; }, 3 * waitMs))
        << "the upload still waiting was not given up";
    EXPECT_EQ(shown(L"up_2") + givenUp(L"up_2"), 1);
    EXPECT_EQ(shown(L"up_3") + givenUp(L"up_3"), 1);
    EXPECT_TRUE(stops()) << "the watch ticks on after the last upload was given up";
    // The held upload is let go (its late answer is dropped).
    http("DELETE", "/_test/fault");

    // The next picture is watched again: held, it is given up.
    ASSERT_EQ(http("POST", "/_test/fault", R"({"path": "/live/course/upload", "kind": "hold"})").first, 200);
    chat->sendImage(L"up_4", png.toStdWString());
    EXPECT_TRUE(chat->isUploadTimerRunning());
    ASSERT_TRUE(waitUntil([&] { return givenUp(L"up_4") == 1; }, 3 * waitMs));
    EXPECT_TRUE(stops());
    http("DELETE", "/_test/fault");
}

// alice as the sign-in fills her (her account name "Alice Zhang" stays her
// name; her live nickname is "小爱"): the name her client sends with a text
// and a picture is the name the room shows for her, in her own line and in
// the line the others receive.
TEST_P(LiveChatRoom, HerOwnNameIsTheOneTheRoomShowsOnEverySide)
{
    ynInstallUserReplyReaders();
    SharedYnUserLoginPtr me;
    CYnHttpMgr::instance().request(eHttpApiMemberView, L"id=10001", 0, false, false,
                                   [&me](const std::shared_ptr<_YnHttpResult>& r) {
                                       if (r && r->code == 0)
                                           me = std::dynamic_pointer_cast<_YnUserLogin>(r->data);
                                   });
    ASSERT_TRUE(me);
    ASSERT_EQ(me->name, L"Alice Zhang");
    CYnCurrentUser::instance().setLogin(me, true);

    Peers peers("3021");
    ASSERT_TRUE(peers.isRunning()) << peers.output().toStdString();
    open();
    ASSERT_TRUE(waitFor(eLiveEventUsersOnline)) << ::testing::PrintToString(recorder.codes());
    chat->sendMessage(L"大家好");
    ASSERT_TRUE(waitFor(eLiveEventChatMessage));
    const std::wstring ownLine = last<_YnLiveChatMessage>(eLiveEventChatMessage)->name;
    QString carolSees;
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& args : peers.events(kCarol, "message"))
            for (const QJsonValue& m : args.at(0).toArray())
                if (m.toObject().value("type").toString() == "C")
                    carolSees = m.toObject().value("content").toObject().value("name").toString();
        return !carolSees.isEmpty();
    }));
    chat->sendImageSending(L"own_1");
    QString sentText, sentPicture;
    ASSERT_TRUE(waitUntil([&] {
        for (const QJsonValue& e : received(kAlice)) {
            const QJsonObject o = e.toObject();
            const QJsonObject arg = o.value("args").toArray().at(0).toObject();
            if (o.value("event") == "send message") sentText = arg.value("name").toString();
            if (o.value("event") == "send image")
                sentPicture = arg.value("content").toObject().value("name").toString();
        }
        return !sentText.isEmpty() && !sentPicture.isEmpty();
    }));
    EXPECT_EQ(QString::fromStdWString(ownLine), carolSees);
    EXPECT_EQ(sentText, carolSees) << "the name she sends is the one the others see";
    EXPECT_EQ(sentPicture, carolSees);
    EXPECT_EQ(carolSees, QString("小爱"));
    EXPECT_EQ(CYnCurrentUser::instance().loginSnapshot()->name, L"Alice Zhang") << "she is not renamed";
}

// The room's ads through the chat's own request against the stand-in: the
// seeded ads in order, each with its picture downloaded (its local file is
// the ad's text); a broken reply becomes one failure record with a text.
TEST_P(LiveChatRoom, AdsComeFromTheServiceWithTheirPictures)
{
    open();
    chat->requestLiveAds();
    ASSERT_TRUE(waitFor(eLiveEventAds, 2)) << ::testing::PrintToString(recorder.codes());
    auto ads = last<YnLiveAdsDataWrap>(eLiveEventAds);
    ASSERT_TRUE(ads);
    EXPECT_EQ(ads->code, 0);
    ASSERT_EQ(ads->items.size(), 2u);
    EXPECT_EQ(ads->items[0]->title, L"春季班");
    EXPECT_EQ(ads->items[1]->title, L"暑期班");
    for (const auto& ad : ads->items) {
        EXPECT_EQ(ad->link.rfind(L"http://example.invalid/", 0), 0u);
        EXPECT_TRUE(QFile::exists(QString::fromStdWString(ad->text))) << ad->text.size();
    }

    http("POST", "/_test/fault", R"({"path":"/v2/default/front-cover","kind":"broken","times":1})");
    const std::size_t before = count(eLiveEventAds);
    chat->requestLiveAds();
    ASSERT_TRUE(waitFor(eLiveEventAds, before + 1));
    const SharedYnBasePtr failed = recorder.of<_YnBase>(eLiveEventAds).back();
    EXPECT_FALSE(std::dynamic_pointer_cast<YnLiveAdsDataWrap>(failed));
    EXPECT_NE(failed->code, 0);
    EXPECT_FALSE(failed->text.empty());
}

// The stage teacher's avatar (record 79) from the answer to "get living
// teacher": {kept under the answer's address: at once, before the
// teacher's name (81); kept under another address: downloaded, after it;
// the download fails: its failure as the value}.
TEST_P(LiveChatRoom, TheStageTeachersAvatarFromTheCacheADownloadOrItsFailure)
{
    Peers peers("3021");
    ASSERT_TRUE(peers.isRunning()) << peers.output().toStdString();
    open();
    ASSERT_TRUE(waitFor(eLiveEventUsersOnline));
    // Bob takes the stage; the avatar of that first answer is waited for, so
    // that no picture of it arrives during the rows.
    const std::size_t start = recorder.size();
    peers.emit(kBob, "control", {"live", "on"});
    ASSERT_TRUE(waitUntil([&] {
        const auto all = recorder.records();
        for (std::size_t i = start; i < all.size(); ++i)
            if (all[i] && all[i]->type == eLiveEventTeacherAvatar) return true;
        return false;
    }));
    ASSERT_EQ(chat->livingTeacherId(), kBob);
    const std::wstring url =
        QStringLiteral("http://127.0.0.1:%1/img/avatar/10002.png").arg(service().port()).toStdWString();
    // A picture of the teacher's kept on disk.
    const QString kept = home.path() + "/kept-avatar.png";
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(kept));
    CYnImgMgr& images = CYnImgMgr::instance();
    // The downloaded picture is stored by its address's hash: gone, so that
    // it is fetched again.
    const auto forgetDownload = [&] {
        const QString base = QString::number(urlHash(url)) + ".";
        QDir shared(QString::fromStdWString(images.getSharedFolder()));
        for (const QString& f : shared.entryList({base + "*"}, QDir::Files)) shared.remove(f);
    };
    enum Row { Cached, Downloaded, Failed };
    for (Row row : {Cached, Downloaded, Failed}) {
        const char* names[] = {"kept under its address", "kept under another address", "the download fails"};
        SCOPED_TRACE(names[row]);
        if (row == Cached) {
            images.addImgItem(kBob, CYnImgMgr::eImgUser, urlHash(url), url, kept.toStdWString());
        } else {
            const std::wstring other = url + L"?old";
            images.addImgItem(kBob, CYnImgMgr::eImgUser, urlHash(other), other, kept.toStdWString());
            forgetDownload();
        }
        if (row == Failed)
            http("POST", "/_test/fault", R"({"path":"/img/avatar/10002.png","kind":"status","status":500})");
        const std::size_t from = recorder.size();
        chat->refreshTeacher(kBob, false);
        SharedYnBasePtr avatar;
        std::size_t avatarAt = 0, nameAt = 0;
        ASSERT_TRUE(waitUntil([&] {
            const auto all = recorder.records();
            for (std::size_t i = from; i < all.size(); ++i) {
                if (!all[i]) continue;
                if (all[i]->type == eLiveEventTeacherAvatar && !avatar) avatar = all[i], avatarAt = i;
                if (all[i]->type == eLiveEventTeacherInfo && !nameAt) nameAt = i;
            }
            return avatar && nameAt;
        })) << ::testing::PrintToString(recorder.codes());
        if (row == Cached) {
            EXPECT_EQ(avatar->value, 0);
            EXPECT_EQ(QString::fromStdWString(avatar->text), kept);
            EXPECT_LT(avatarAt, nameAt) << "the kept picture comes first";
        } else if (row == Downloaded) {
            EXPECT_EQ(avatar->value, 0);
            EXPECT_GT(avatarAt, nameAt) << "the download comes after";
            EXPECT_NE(QString::fromStdWString(avatar->text), kept);
            EXPECT_FALSE(CYnImgMgr::pictureFormat(avatar->text).empty()) << avatar->text.size();
        } else {
            EXPECT_NE(avatar->value, 0);
            EXPECT_GT(avatarAt, nameAt);
        }
    }
    http("DELETE", "/_test/fault");
}

// A reply that lists no ads (an answer that is no list reads as an empty
// one) posts nothing; the next one's ads come as ever.
TEST_P(LiveChatRoom, AnEmptyAdsListPostsNothing)
{
    open();
    const auto asked = [] {
        int n = 0;
        for (const QJsonValue& r : QJsonDocument::fromJson(http("GET", "/_test/requests").second).array())
            if (r.toObject().value("path").toString() == "/v2/default/front-cover") ++n;
        return n;
    };
    clearRequests();
    http(
        "POST", "/_test/fault",
        R"({"path":"/v2/default/front-cover","kind":"body","body":"{\"status\":200,\"data\":[]}","times":1})");
    chat->requestLiveAds();
    ASSERT_TRUE(waitUntil([&] { return asked() == 1; }));
    // The next request's two ads, each posted once its picture is there:
    // the empty reply added nothing before or between them.
    chat->requestLiveAds();
    ASSERT_TRUE(waitFor(eLiveEventAds, 2)) << ::testing::PrintToString(recorder.codes());
    EXPECT_EQ(count(eLiveEventAds), 2u);
    for (const auto& r : recorder.of<_YnBase>(eLiveEventAds)) {
        auto ads = std::dynamic_pointer_cast<YnLiveAdsDataWrap>(r);
        ASSERT_TRUE(ads);
        EXPECT_EQ(ads->items.size(), 2u);
    }
}

// The room's vote list through the chat's own request: a list that did not
// come (an error status, a reset, a broken reply) is a failure record,
// never an empty list.
TEST_P(LiveChatRoom, AVoteListThatDidNotComeIsAFailure)
{
    open();
    chat->requestVoteList();
    ASSERT_TRUE(waitFor(eLiveEventVoteList, 1));
    EXPECT_EQ(last<YnLiveVoteListMsg>(eLiveEventVoteList)->code, 0);

    const char* const faults[] = {
        R"({"path":"/poll/instance-list","kind":"status","status":503,"times":1})",
        R"({"path":"/poll/instance-list","kind":"close","times":2})",
        R"({"path":"/poll/instance-list","kind":"broken","times":1})",
    };
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        http("POST", "/_test/fault", fault);
        const std::size_t before = count(eLiveEventVoteList);
        chat->requestVoteList();
        ASSERT_TRUE(waitFor(eLiveEventVoteList, before + 1));
        auto failed = last<YnLiveVoteListMsg>(eLiveEventVoteList);
        ASSERT_TRUE(failed);
        EXPECT_NE(failed->code, 0);
        EXPECT_FALSE(failed->text.empty());
        EXPECT_TRUE(failed->items.empty());
        http("DELETE", "/_test/fault");
    }
}

TEST_P(LiveChatRoom, RoomsAreCheckedAndTheTeacherLeavesTheStage)
{
    // Dave is enrolled in no course: refused, nothing but the records of
    // the start.
    {
        ASSERT_TRUE(signIn(10004, home.path()));
        open();
        lctest::pumpFor(1000);
        EXPECT_EQ(count(eLiveEventChatConnected), 0u);
        EXPECT_EQ(count(eLiveEventUsersOnline), 0u);
        chat.reset();
    }
    // Bob teaches: live on, then leaving says dismiss first and takes the
    // live control off.
    ASSERT_TRUE(signIn(kBob, home.path()));
    Peers peers("3021");
    ASSERT_TRUE(peers.isRunning()) << peers.output().toStdString();
    recorder.clear();
    open();
    ASSERT_TRUE(waitFor(eLiveEventUsersOnline));
    chat->sendControlLive(true);
    ASSERT_TRUE(waitUntil([&] { return chat->livingTeacherId() == kBob; }));
    room->liveControl = true;
    chat->stop();
    // Dismiss first, then the live control off; the room hears the stage end.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& args : peers.events(kCarol, "control"))
            if (args.at(0).toObject().value("value").toString() == "off") return true;
        return false;
    }));
    std::vector<QString> sent;
    for (const QJsonValue& e : received(kBob)) {
        const QJsonObject o = e.toObject();
        if (o.value("event") == "dismiss") sent.push_back("dismiss");
        if (o.value("event") == "control")
            sent.push_back(o.value("args").toArray().at(0).toString() + " " +
                           o.value("args").toArray().at(1).toString());
    }
    EXPECT_EQ(sent, (std::vector<QString>{"live on", "dismiss", "live off"}));
    // The start and end of the broadcast went to the statistics service.
    std::vector<QString> events;
    for (const QJsonValue& b : livemgr::beacons())
        events.push_back(b.toObject().value("query").toObject().value("et").toString());
    EXPECT_NE(std::find(events.begin(), events.end(), "ls"), events.end());
    chat.release();
}

// The teacher leaves while live, right after switching hand raising: what
// he switched last is what he withdraws, whether or not the room's echo of
// it has come back (his program learns the room's hand raising only from
// that echo). A table of his last switches and how far their echo got ×
// the room after he left, as another member hears it, and what he sent.
TEST_P(LiveChatRoom, TheTeachersLastHandRaisingIsWithdrawnWhenHeLeaves)
{
    ASSERT_TRUE(signIn(kBob, home.path()));
    Peers peers("3021", {kCarol});
    ASSERT_TRUE(peers.isRunning()) << peers.output().toStdString();
    enum class Echo { NotBack, Heard, Taken };
    const struct
    {
        const char* name;
        bool live;
        std::vector<bool> switches;
        Echo echo;
        std::vector<QString> sent;
        bool roomAfter;
    } rows[] = {
        {"on, left at once", true, {true}, Echo::NotBack, {"handsUp on", "handsUp off", "live off"}, false},
        {"on, its echo heard, not yet taken",
         true,
         {true},
         Echo::Heard,
         {"handsUp on", "handsUp off", "live off"},
         false},
        {"on, its echo taken", true, {true}, Echo::Taken, {"handsUp on", "handsUp off", "live off"}, false},
        {"on and off, left at once",
         true,
         {true, false},
         Echo::NotBack,
         {"handsUp on", "handsUp off", "live off"},
         false},
        {"off and on, left at once",
         true,
         {false, true},
         Echo::NotBack,
         {"handsUp off", "handsUp on", "handsUp off", "live off"},
         false},
        {"on and off, the echoes taken",
         true,
         {true, false},
         Echo::Taken,
         {"handsUp on", "handsUp off", "live off"},
         false},
        // Not live: the room keeps what he switched (the next live takes it).
        {"on while not live", false, {true}, Echo::NotBack, {"handsUp on"}, true},
    };
    const auto handsUpOf = [&](int uid) {
        int n = 0;
        bool on = false;
        for (const auto& args : peers.events(uid, "control"))
            if (args.at(0).toObject().value("action").toString() == "handsUp") {
                ++n;
                on = args.at(0).toObject().value("value").toString() == "on";
            }
        return std::make_pair(n, on);
    };
    const auto offlines = [&] { return peers.events(kCarol, "offline").size(); };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        recorder.clear();
        room->liveControl = false;
        room->handsUpControl = false;
        open();
        // In, and told the room's hand raising.
        ASSERT_TRUE(waitFor(eLiveEventUsersOnline));
        ASSERT_TRUE(waitFor(eLiveEventControl));
        if (row.live) {
            chat->sendControlLive(true);
            ASSERT_TRUE(waitUntil([&] { return chat->livingTeacherId() == kBob; }));
            room->liveControl = true;
        }
        const int from = received(kBob).size();
        const int heardBefore = int(recorder.of<_YnLiveOneControlMessage>(eLiveEventControl).size());
        for (bool on : row.switches) chat->sendControlHandsUp(on);
        if (row.echo != Echo::NotBack) {
            // Every switch of his came back to his connection.
            ASSERT_TRUE(waitUntil([&] {
                return int(recorder.of<_YnLiveOneControlMessage>(eLiveEventControl).size()) >=
                       heardBefore + int(row.switches.size());
            }));
        }
        // Taken: the live manager holds the room's last echo.
        if (row.echo == Echo::Taken) room->handsUpControl = row.switches.back();
        const size_t gone = offlines();
        chat->stop();
        chat.release();  // it deletes itself once released (or at the end)

        // The room has taken everything he sent once the others hear him
        // go.
        ASSERT_TRUE(waitUntil([&] { return offlines() > gone; }));
        std::vector<QString> sent;
        const QJsonArray all = received(kBob);
        for (int i = from; i < all.size(); ++i) {
            const QJsonObject o = all.at(i).toObject();
            if (o.value("event") == "control")
                sent.push_back(o.value("args").toArray().at(0).toString() + " " +
                               o.value("args").toArray().at(1).toString());
        }
        EXPECT_EQ(sent, row.sent);
        EXPECT_EQ(handsUpOf(kCarol).second, row.roomAfter);
        // A member who enters now is told the same.
        recorder.clear();
        open();
        ASSERT_TRUE(waitFor(eLiveEventUsersOnline));
        ASSERT_TRUE(waitFor(eLiveEventControl));
        EXPECT_EQ(last<_YnLiveOneControlMessage>(eLiveEventControl)->on, row.roomAfter);
        if (row.roomAfter) chat->sendControlHandsUp(false);
        const size_t left = offlines();
        chat->stop();
        chat.release();
        ASSERT_TRUE(waitUntil([&] { return offlines() > left; }));
    }
}

// Going live or ending it says "dismiss" too when the teacher already was
// the stage teacher as he asked; the relay of his own request (which sets or
// clears the stage teacher on the socket.io thread) does not count.
TEST_P(LiveChatRoom, GoingLiveSaysDismissOnlyForTheStageTeacherAsHeAsks)
{
    ASSERT_TRUE(signIn(kBob, home.path()));
    Peers peers("3021", {kCarol});
    ASSERT_TRUE(peers.isRunning()) << peers.output().toStdString();
    open();
    ASSERT_TRUE(waitFor(eLiveEventUsersOnline));
    const struct
    {
        bool on;
        int stageBefore;  // the stage teacher as he asks
        std::vector<QString> sent;
    } rows[] = {
        {true, 0, {"live on"}},
        {true, kBob, {"live on", "dismiss"}},
        {false, kBob, {"live off", "dismiss"}},
        {false, 0, {"live off"}},
        {true, 0, {"live on"}},
        {false, kBob, {"live off", "dismiss"}},
    };
    for (const auto& r : rows) {
        const std::string where =
            std::string(r.on ? "on" : "off") + " with stage teacher " + std::to_string(r.stageBefore);
        ASSERT_EQ(chat->livingTeacherId(), r.stageBefore) << where;
        const int from = received(kBob).size();
        chat->sendControlLive(r.on);
        // A later emit of his marks the end of what this one sent.
        chat->sendDuangEmoticon();
        std::vector<QString> sent;
        ASSERT_TRUE(waitUntil([&] {
            sent.clear();
            const QJsonArray all = received(kBob);
            for (int i = from; i < all.size(); ++i) {
                const QJsonObject o = all.at(i).toObject();
                if (o.value("event") == "duang") return true;
                if (o.value("event") == "dismiss") sent.push_back("dismiss");
                if (o.value("event") == "control")
                    sent.push_back(o.value("args").toArray().at(0).toString() + " " +
                                   o.value("args").toArray().at(1).toString());
            }
            return false;
        })) << where;
        EXPECT_EQ(sent, r.sent) << where;
        // The room's answer: he is the stage teacher, or nobody is.
        ASSERT_TRUE(waitUntil([&] { return chat->livingTeacherId() == (r.on ? kBob : 0); })) << where;
    }
}

TEST_P(LiveChatRoom, TheVipRoomShowsItsAssistantRolesAndFanMedals)
{
    // alice in the VIP room with its assistant (frank) and erin.
    item = makeItem(2, 3022);
    item->roomInfo = seededRoomInfo(3022);
    room->addUser(kErin, L"Erin");
    Peers peers("3022", {kFrank, kErin});
    ASSERT_TRUE(peers.isRunning()) << peers.output().toStdString();
    open();
    ASSERT_TRUE(waitFor(eLiveEventUsersOnline)) << ::testing::PrintToString(recorder.codes());
    // The room makes alice a VIP student: her own role bits say so.
    EXPECT_EQ(chat->roleBits() & 0x4, 0x4);
    EXPECT_EQ(chat->roleCode(), 0);
    std::map<int, SharedYnUserLivePtr> byId;
    for (const auto& u : last<_YnLiveChatOnlineMessage>(eLiveEventUsersOnline)->users) byId[u->id] = u;
    ASSERT_EQ(byId.size(), 3u);
    const struct
    {
        int id;
        const wchar_t* medal;
        int level;
        int sortKey;
    } rows[] = {
        {kAlice, L"铁粉", 3, 0x800},  // oneself without a room role
        {kErin, L"常客", 2, 1},       // a student without a room role
        {kFrank, L"萌新", 1, 0x200},  // the assistant
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(byId[r.id]->fanMedal, r.medal);
        EXPECT_EQ(byId[r.id]->fanMedalLevel, r.level);
        EXPECT_EQ(byId[r.id]->sortKey, r.sortKey);
    }
    // A text of erin carries her medal; the gold microphone is offered here.
    peers.emit(kErin, "send message", {QJsonObject{{"message", "hi"}}});
    ASSERT_TRUE(waitFor(eLiveEventChatMessage));
    auto text = last<_YnLiveChatMessage>(eLiveEventChatMessage);
    EXPECT_EQ(text->fanMedal, L"常客");
    EXPECT_EQ(text->fanMedalLevel, 2);
    chat->sendDuangGoldMic();
    chat->sendDuangEmoticon();
    ASSERT_TRUE(waitUntil([&] { return duangsOf(kAlice).size() >= 2; }));
    EXPECT_EQ(duangsOf(kAlice), (std::vector<QString>{"goldmic", "emoticon"}));
}

TEST_P(LiveChatRoom, ARoomWithoutRewardSendsNoRedPacketOrGoldMic)
{
    item = makeItem(2, 3026);
    item->roomInfo = seededRoomInfo(3026);
    ASSERT_EQ(item->roomInfo->rewardEnable, 0);
    Peers peers("3026", {kCarol});
    ASSERT_TRUE(peers.isRunning()) << peers.output().toStdString();
    open();
    ASSERT_TRUE(waitFor(eLiveEventUsersOnline));
    // carol assists this room: listed with the assistant's sort key.
    for (const auto& u : last<_YnLiveChatOnlineMessage>(eLiveEventUsersOnline)->users)
        if (u->id == kCarol) {
            EXPECT_EQ(u->sortKey, 0x200);
        }
    // A reward order is not sent, and the caller is told so: no code will come.
    EXPECT_FALSE(chat->sendReward(L"serial", 5.0));
    chat->sendDuangRedPacket();
    chat->sendDuangGoldMic();
    chat->sendDuangFlower();  // the one that goes, after the two that do not
    ASSERT_TRUE(waitUntil([&] { return !duangsOf(kAlice).empty(); }));
    lctest::pumpFor(200);
    EXPECT_EQ(duangsOf(kAlice), (std::vector<QString>{"send flower"}));
    EXPECT_TRUE(recorder.of<_YnLiveChatRewardImage>(eLiveEventRewardQRCode).empty());
}

TEST_P(LiveChatRoom, TheProgramsShutdownDeletesAChatThatLeft)
{
    Peers peers("3021");
    ASSERT_TRUE(peers.isRunning()) << peers.output().toStdString();
    open();
    ASSERT_TRUE(waitFor(eLiveEventUsersOnline));
    // Left, waiting for its release periods (a minute, then five).
    chat->stop();
    chat.release();
    EXPECT_EQ(CYnLiveChatImpl::pendingCount(), 1);
    // The program's shutdown takes the live manager down, and the chat with it.
    CYnLiveMgr::sharedInstance();
    CYnLiveMgr::releaseInstance();
    EXPECT_EQ(CYnLiveChatImpl::pendingCount(), 0);
    lctest::pumpFor(300);  // its timers and completions are gone with it
}

INSTANTIATE_TEST_SUITE_P(EngineIo, LiveChatRoom, ::testing::Values(4, 3),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return "Eio" + std::to_string(i.param);
                         });

}  // namespace
