// A treasure of another room reaches the live window's barrage part end to
// end: alice, a student, sits in course 3021 in this process's live window;
// the stand-in's message server announces treasures on "global_message"
// (its test hook) and the ads manager of this process, on the message
// channel, hands them to the window. Another room's goes to the barrage,
// this room's does not.
#include "RoomChannelKit.h"
#include "YnAdsMgr.h"
#include "YnLiveApiRecords.h"

namespace {

constexpr int kAlice = 10001;

QByteArray treasureOf(int courseId, int treasureId)
{
    QJsonObject data{{"type", 1},
                     {"course_id", courseId},
                     {"expire_duration", 60},
                     {"delay_duration", 5},
                     {"treasure_id", treasureId},
                     {"teacher_uid", 10002},
                     {"teacher_name", QStringLiteral("小波")},
                     {"signal", "s" + QString::number(treasureId)}};
    QJsonObject body{{"event", "global_message"},
                     {"user", kAlice},
                     {"payload", QJsonObject{{"type", "treasure"}, {"data", data}}}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

}  // namespace

TEST(LiveRoomTreasure, AnotherRoomsTreasureReachesTheBarrage)
{
    liveroom::Room alice(kAlice, L"小爱");
    ASSERT_TRUE(alice.prepare());
    ASSERT_TRUE(alice.enter(3021, 0));
    liveroom::ChannelBarrage channel(alice, kAlice);
    auto* barrage = channel.barrage;
    ASSERT_TRUE(channel.connected());

    // This room's treasure is not the barrage's; the other room's that
    // comes after it is.
    ASSERT_EQ(livemgr::http("POST", "/_test/message/push", treasureOf(3021, 501)).first, 200);
    ASSERT_EQ(livemgr::http("POST", "/_test/message/push", treasureOf(3024, 502)).first, 200);
    ASSERT_TRUE(lctest::pumpUntil([&] { return !barrage->got.empty(); }, 15000));
    ASSERT_EQ(barrage->got.size(), 1u);
    auto t = std::dynamic_pointer_cast<YNTeasureMsg>(barrage->got[0]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type, eLiveEventTreasure);
    EXPECT_EQ(t->courseId, 3024);
    EXPECT_EQ(t->treasureId, 502);
    EXPECT_EQ(t->teacherName, L"小波");
}
