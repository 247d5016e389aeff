// The live window's event entry: every row of the event table against
// recording parts, the rows' own rules (entrance greetings, the floor, the
// live switch, treasure of this room or another), the table held against
// the enumeration of event codes, and what is dropped (wrong record types,
// unknown codes: one log line each; codes the window does not show: none).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <set>

#include "IYnLiveFormFeatures.h"
#include "IYnLivePlayerHost.h"
#include "LiveFormTestKit.h"
#include "TestEnv.h"
#include "YnBalloonTip.h"
#include "YnChoiceShareRect.h"
#include "YnCurrentUser.h"
#include "YnFormRegistry.h"
#include "YnLiveChatEnv.h"
#include "YnLiveChatMessages.h"
#include "YnLiveEventTable.h"
#include "YnLiveFormBuiltinPlayer.h"
#include "YnLiveFormContrl.h"
#include "YnLiveFormPlayer.h"
#include "YnLiveFormPlayerControlEx.h"
#include "YnLiveSdkRecords.h"
#include "YnScreenStartWidget.h"
#include "YnShareAreaHolder.h"
#include "YnStartItem.h"
#include "YnWebSession.h"

using namespace liveform;

namespace {

// The user logged in by both fixtures. Some expected call texts below spell the id out, as in
// desks.removeUser(10001), so a change here has to be made there too.
const int kMe = 10001;

// Fills the four fields shared by the records and returns the pointer with its derived type, so a
// test can set the derived fields before the record is handed on as a SharedYnBasePtr. The
// argument order is value, text, code: a record with only a code still has to pass a value and a
// text first, as in plainRec(eLiveEventVipClear, 1, L"", 12).
template <class T>
std::shared_ptr<T> rec(int type, int value = 0, const std::wstring& text = std::wstring(), int code = 0)
{
    auto r = std::make_shared<T>();
    r->type = type;
    r->value = value;
    r->text = text;
    r->code = code;
    return r;
}

// Makes a record whose dynamic type is the base itself. That is enough for codes that read only
// value, text and code, and it is the wrong type for codes that need a derived record, which the
// drop test makes use of.
SharedYnBasePtr plainRec(int type, int value = 0, const std::wstring& text = std::wstring(), int code = 0)
{
    return rec<_YnBase>(type, value, text, code);
}

// The record behind the floor and live-switch events. The user id names the member the event is
// about, and the tests compare the handling of kMe with that of other ids.
SharedYnBasePtr control(int type, int userId, bool on)
{
    auto r = rec<_YnLiveOneControlMessage>(type);
    r->userId = userId;
    r->on = on;
    return r;
}

// The media controller's record of a member's camera: its state is in the
// on flag, its value stays 0.
SharedYnBasePtr memberCamera(int memberId, bool on)
{
    // Uses the same event code as plainRec(eLiveEventCameraOpened, 1), but with a derived record,
    // so the state must be read from the on flag. With kMe it moves button 2; with 10002 the rows
    // expect no call at all.
    auto r = rec<_YnLiveSdkOneControl>(eLiveEventCameraOpened);
    r->memberId = memberId;
    r->on = on;
    return r;
}

// Carries a list of users for the online, update, refresh and VIP codes. The value matters only to
// some of them: for the VIP ranking it comes out as the second argument of vip.setRankingUsers,
// and a VIP update with value 1 leaves the lists alone.
SharedYnBasePtr online(int type, std::vector<SharedYnUserLivePtr> users, int value = 0)
{
    auto r = rec<_YnLiveChatOnlineMessage>(type, value);
    r->users = std::move(users);
    return r;
}

// The kind alone picks the display. Kind 1 is a gold microphone, 2 and 3 are fireworks that differ
// in the last argument (0 and 1), 4 is shown as flowers, and kind 5 has no display, so its row
// expects no calls. The sender is fixed to carol, 10003.
SharedYnBasePtr gift(int kind, int number)
{
    auto r = rec<_YnLiveChatGiftMessage>(eLiveEventGift);
    r->giftType = kind;
    r->number = number;
    r->userId = 10003;
    r->sender = L"carol";
    return r;
}

// Runs a real window whose parts are replaced by recording ones. A test feeds a record through
// run() and compares the text of the recorded calls, so both the calls and their order are
// checked.
class LiveFormDispatch : public ::testing::Test
{
protected:
    // The login and the registered handle are in place before the window is constructed, and the
    // recording parts go in right after it, before any event is sent.
    void SetUp() override
    {
        auto login = std::make_shared<_YnUserLogin>();
        login->id = kMe;
        CYnCurrentUser::instance().setLogin(login, true);
        registerHandle(eIdLive, &handle);
        form = new CYnLiveForm();
        parts.install(form->ui());
        CYnLiveForm::setPlayerManager(&parts);
        // Collects the log lines about dropped records. The observer captures this fixture, so
        // TearDown has to take it out before the fixture is gone.
        setLiveEventDropObserver([this](const std::string& line) { drops.push_back(line); });
        // Makes 10003 and 10002 known to the handle. 19999 is not added here, and the rows that
        // use it expect neither a rating window nor a desk for it.
        handle.users[10003] = liveUser(10003, L"carol");
        handle.users[10002] = liveUser(10002, L"bob");
    }
    void TearDown() override
    {
        // The observer and the player manager are global and point into this fixture, so both are
        // cleared here. The window is deleted while its handle is still registered; the handle
        // goes last.
        setLiveEventDropObserver(nullptr);
        CYnLiveForm::setPlayerManager(nullptr);
        delete form;
        unregisterHandle(eIdLive);
    }
    // Clears only the recorded calls. The window's own state, such as which cameras run, carries
    // over from one call to the next, so the order of the events within a test matters. Dropped
    // lines also pile up until a test clears them.
    std::string run(const SharedYnBasePtr& r)
    {
        parts.calls.clear();
        form->onLiveEvent(r);
        return parts.text();
    }

    TestLiveHandle handle;
    CYnLiveForm* form = nullptr;
    RecordingParts parts;
    std::vector<std::string> drops;
};

}  // namespace

TEST_F(LiveFormDispatch, EveryRowReachesItsParts)
{
    // The records that need more than the base fields are built first, so that each row of the
    // table below stays one record and its expected calls.
    auto offline = rec<_YnLiveChatOfflineMessage>(eLiveEventUsersOffline);
    offline->userIds = {10003, 10006};
    auto chat = rec<_YnLiveChatMessage>(eLiveEventChatMessage);
    chat->userId = 10003;
    chat->message = L"hi [微笑]";
    auto flower = rec<_YnLiveChatFlowerMessage>(eLiveEventFlower);
    flower->userId = 10003;
    flower->name = L"carol";
    flower->score = 3;
    // Code 0 means the flower was accepted, whatever the variable is called: the row expects the
    // new score 80 to reach the gift part and the flower form to be hidden. A refused flower, with
    // a code other than 0, is tried in the test of the service texts.
    auto flowerFail = rec<_YnLiveChatFlowerResultMessage>(eLiveEventFlowerResult, 0, L"", 0);
    flowerFail->value = 80;
    auto image = rec<_YnLiveChatImageMessage>(eLiveEventImage);
    image->rndId = L"r1";
    image->originPath = L"/tmp/p.png";
    // A download result other than 0 turns the same event into an error mark on picture r2. The
    // path is not used then.
    auto imageFailed = rec<_YnLiveChatImageMessage>(eLiveEventImage);
    imageFailed->rndId = L"r2";
    imageFailed->downloadResult = 3;
    auto loading = rec<_YnLiveChatLoadingImageMessage>(eLiveEventImageLoading);
    loading->rndId = L"r3";
    auto notSent = rec<_YnLiveChatImageResultMessage>(eLiveEventImageSendFailed);
    notSent->rndId = L"r4";
    notSent->text = L"图片尺寸无效";
    auto reward = rec<_YnLiveChatRewardMessage>(eLiveEventReward);
    reward->sender = L"alice";
    reward->receiver = L"bob";
    reward->amount = 5;
    auto rewardInfo = rec<_YnLiveChatRewardInfoMessage>(eLiveEventRewardInfo);
    rewardInfo->reward = 12.5;
    // The pay kind comes out reversed at the gift part: payKind 0 is expected as the first
    // argument 1, and payKind 1 as 0. The random string has to arrive unchanged with both.
    auto aliPay = rec<_YnLiveChatRewardImage>(eLiveEventRewardQRCode);
    aliPay->payKind = 0;
    aliPay->qrCode = L"alipay://pay?x=1";
    auto weChat = rec<_YnLiveChatRewardImage>(eLiveEventRewardQRCode);
    weChat->payKind = 1;
    weChat->qrCode = L"/tmp/qr.png";
    weChat->random = L"100011700000000001";
    aliPay->random = L"100011700000000001";
    auto paid = rec<_YnLiveChatRewardMessage>(eLiveEventRewardPaid);
    paid->courseId = 3021;
    paid->amount = 5.2;
    auto score = rec<_YnUserScore>(eLiveEventUserScore);
    score->availableScore = 300;
    score->perGiftScore = 10;
    // An empty medal list without an error code is still a valid answer and must reach both medal
    // parts. The same record with code 3 must change nothing.
    auto medals = rec<YnFansMedalDataArray>(eLiveEventFansMedals);
    // The worn medal is read from the list's items: this one holds a medal and gives
    // onFansMedalWorn(7,3,铁粉), while the row with an empty list expects no call.
    auto worn = rec<YnFansMedalDataArray>(eLiveEventFansMedalWorn);
    auto medal = std::make_shared<YnFansMedalData>();
    medal->medalId = 7;
    medal->level = 3;
    medal->medalName = L"铁粉";
    worn->items.push_back(medal);
    // A well-formed device report: it has to be accepted without a dropped line, yet it moves none
    // of the recorded parts.
    auto device = rec<_YnLiveSdkDeviceDetect>(eLiveEventDeviceRemoved);
    device->device = eLiveEventMicOpened;
    device->present = 1;
    device->inUse = true;
    // Course 3021 counts as the window's own room, so this treasure goes to the treasure part. The
    // barrage test sends course 3024 for the other case.
    auto treasureHere = rec<YNTeasureMsg>(eLiveEventTreasure);
    treasureHere->courseId = 3021;

    // Each row is a record and the exact text of the calls it must cause, one call per line; an
    // empty text means that no part may be touched. The rows share one window and run from top to
    // bottom, so a camera row depends on the ones above it. Some codes report the negative:
    // eLiveEventNoMicDevice with 0 gives setButtonState(8,1), and eLiveEventCameraClosed with 0
    // turns button 2 on. In the stream rows, value 1034 leads to the camera and 1035 to the
    // screen.
    const struct
    {
        SharedYnBasePtr record;
        std::string calls;
    } rows[] = {
        {plainRec(eLiveEventStreamStatus0, 1035), "players.setScreenStatus(0)\n"},
        {plainRec(eLiveEventStreamStatus2, 1034), "bar.setButtonState(2,0)\nplayers.setCameraStatus(2)\n"},
        {plainRec(eLiveEventStreamStatus4, 1034), "bar.setButtonState(2,1)\nplayers.setCameraStatus(4)\n"},
        // Another member's video shows in the players; the own camera's
        // button does not follow it. The camera view shows the own camera
        // and the members' in one: one of them going off while the other
        // runs leaves the view as it is.
        {makeStreamStatus(eLiveEventStreamStatus0, 1034, true), ""},  // the own camera runs
        {makeStreamStatus(eLiveEventStreamStatus4, 1034, true), "players.setCameraStatus(4)\n"},
        {makeStreamStatus(eLiveEventStreamStatus3, 1035, true), "players.setScreenStatus(3)\n"},
        {plainRec(eLiveEventStreamStatus0, 1034), "bar.setButtonState(2,0)\n"},  // the members' runs
        {makeStreamStatus(eLiveEventStreamStatus0, 1034, true), "players.setCameraStatus(0)\n"},  // none runs
        {makeStreamStatus(eLiveEventStreamStatus4, 1034, false),
         "bar.setButtonState(2,1)\nplayers.setCameraStatus(4)\n"},
        {plainRec(eLiveEventUserListReset), "lists.clearUsers\nlists.clearUsers\nlists.clearUsers\n"},
        {online(eLiveEventUsersOnline, {liveUser(10003, L"c"), liveUser(10006, L"f")}),
         "lists.addUsers(10003 10006)\nlists.addUsers(10003 10006)\n"},
        {offline, "lists.removeUsers(10003 10006)\nlists.removeUsers(10003 10006)\n"},
        {online(eLiveEventUsersUpdate, {liveUser(10003, L"c")}),
         "lists.updateUsers(10003)\nlists.addUsers(10003)\nlists.repaint\n"},
        {chat, "chat.addChatMessage(10003,hi [微笑])\n"},
        {rec<_YnLiveChatMessage>(eLiveEventChatMessage), ""},
        {flowerFail, "gifts.updateAvailableScore(80)\ngifts.hideFlowerForm\n"},
        {flower, "chat.addFlower(10003,carol,3)\nteacher.addFlowers(3)\n"},
        {rec<YnLiveChatGiftExchange>(eLiveEventGiftResult), "gifts.onGiftSendResult\n"},
        {gift(1, 10), "chat.addGoldMic(10003,carol,10)\nteacher.addGoldMic(10)\n"},
        {gift(2, 1), "chat.addFirework(carol,0)\nbuiltin.showFireworks\n"},
        {gift(3, 1), "chat.addFirework(carol,1)\nbuiltin.showFireworks\n"},
        {gift(4, 2), "chat.addFlower(10003,carol,2)\nteacher.addFlowers(2)\n"},
        {gift(5, 2), ""},
        {score, "gifts.initScore(300,10)\n"},
        {image, "chat.setImagePath(r1,/tmp/p.png)\n"},
        {imageFailed, "chat.setImageError(r2)\n"},
        {loading, "chat.addLoadingImage(r3)\n"},
        // An own picture that did not go is the input's to tell.
        {notSent, "input.pictureNotSent(r4,图片尺寸无效)\n"},
        {reward, "chat.addRedPacket(alice,bob,5)\n"},
        {paid, "gifts.onRewardPaid(3021,5.2)\n"},
        {rewardInfo, "teacher.setRewardTotal(12.500000)\n"},
        {aliPay, "gifts.setRewardQRCode(1,alipay://pay?x=1,100011700000000001)\n"},
        {weChat, "gifts.setRewardQRCode(0,/tmp/qr.png,100011700000000001)\n"},
        {plainRec(eLiveEventTeacherGoldMic, 6), "teacher.setGoldMicCount(6)\n"},
        // The own screen push: started (its streams move the overlay), or
        // refused (the overlay and the selector go back to their start).
        {plainRec(eLiveEventScreenPush, 0), ""},
        {plainRec(eLiveEventScreenPush, 1), "builtin.onSharePushFailed\n"},
        {control(eLiveEventReview, 10002, true), "stage.openRating(10002)\n"},
        {control(eLiveEventReview, kMe, true), ""},
        {control(eLiveEventReview, 19999, true), ""},
        {rec<YnLiveCustomReplyOpt>(eLiveEventCustomReply), "title.updateReplyMenu\nreplies.applyReplyOpt\n"},
        {rec<YnLiveShareSizeOpt>(eLiveEventShareSizeList), "builtin.onShareSizeList\n"},
        {medals, "medals.setMedals\nmedals.setMedals\n"},
        {rec<YnFansMedalDataArray>(eLiveEventFansMedals, 0, L"", 3), ""},
        {plainRec(eLiveEventFansMedalsClear), "medals.clearMedals\n"},
        {worn, "chat.onFansMedalWorn(7,3,铁粉)\n"},
        {rec<YnFansMedalDataArray>(eLiveEventFansMedalWorn), ""},
        {online(eLiveEventVipRanking, {liveUser(10005, L"e")}, 1), "vip.setRankingUsers(10005,1)\n"},
        {online(eLiveEventVipUpdate, {liveUser(10005, L"e")}, 0), "lists.updateUsers(10005)\n"},
        {online(eLiveEventVipUpdate, {liveUser(10005, L"e")}, 1), ""},
        {plainRec(eLiveEventVipClear, 0), "vip.clearRanking(0)\n"},
        // With a code: the ranking could not be loaded; nothing is cleared.
        {plainRec(eLiveEventVipClear, 1, L"", 12), "vip.setRankingFailed(1)\n"},
        {plainRec(eLiveEventVipClear, 0, L"", 503), "vip.setRankingFailed(0)\n"},
        {plainRec(eLiveEventTreasureDug, 40), "treasure.onTreasureEvent(68)\nchat.addTreasureResult(40)\n"},
        {plainRec(eLiveEventTreasureDug, 40, L"", 2), "treasure.onTreasureEvent(68)\n"},
        {treasureHere, "treasure.onTreasureEvent(70)\n"},
        {rec<YnLiveAdsDataWrap>(eLiveEventAds), "ads.setAds\n"},
        {plainRec(eLiveEventMyRole, 0x200), "userList.setRoleFlags(512)\n"},
        {plainRec(eLiveEventRoomTitle, 0, L"Bob的直播课"), "title.setTitleText(Bob的直播课)\n"},
        {plainRec(eLiveEventRoomNotice, 0, L"明天上课"),
         "chat.setNoticeText(明天上课)\nuserList.setNoticeEmpty(0)\n"},
        {plainRec(eLiveEventRoomNotice, 0, L""), "chat.setNoticeText()\nuserList.setNoticeEmpty(1)\n"},
        {plainRec(eLiveEventMarkResultSilent, 0), "stage.showMarkResult(1,0)\n"},
        {plainRec(eLiveEventMarkResult, 0), "stage.showMarkResult(1,1)\n"},
        {plainRec(eLiveEventTeacherAvatar, 0, L"/a.png"), "teacher.setAvatar(/a.png)\n"},
        {plainRec(eLiveEventTeacherAvatar, 2, L"/a.png"), "teacher.setAvatar()\n"},
        {plainRec(eLiveEventRepaintUsersLow), "lists.repaint\nlists.repaint\nlists.repaint\nlists.repaint\n"},
        {plainRec(eLiveEventRepaintUsers), "lists.repaint\nlists.repaint\nlists.repaint\nlists.repaint\n"},
        {plainRec(eLiveEventTeacherInfo, 12, L"Bob"),
         "teacher.setFlowerCount(12)\nteacher.setTeacherName(Bob)\ngifts.setRewardTeacherName(Bob)\n"},
        {plainRec(eLiveEventPlayerState, 2), "player.setCameraMain(1)\n"},
        {plainRec(eLiveEventPlayerState, 1), "player.setCameraMain(0)\n"},
        {plainRec(eLiveEventTeacherIdent, 2), "teacher.setIdent(2)\n"},
        {plainRec(eLiveEventMicOpened, 1), "bar.setButtonState(4,1)\n"},
        {plainRec(eLiveEventPlayerOpened, 0), "bar.setButtonState(1,0)\n"},
        {plainRec(eLiveEventCameraOpened, 1), "bar.setButtonState(2,1)\n"},
        {memberCamera(kMe, true), "bar.setButtonState(2,1)\n"},
        {memberCamera(kMe, false), "bar.setButtonState(2,0)\n"},
        {memberCamera(10002, true), ""},
        {memberCamera(10002, false), ""},
        {plainRec(eLiveEventAccompanyClosed, 0), "bar.setButtonState(5,1)\n"},
        {plainRec(eLiveEventCameraClosed, 1), "bar.setButtonState(2,0)\nplayers.setCameraStatus(3)\n"},
        {plainRec(eLiveEventCameraState, 0), "players.setCameraStatus(4)\n"},
        {plainRec(eLiveEventCameraClosed, 0), "bar.setButtonState(2,1)\nplayers.setCameraStatus(4)\n"},
        {plainRec(eLiveEventCameraState, 1), ""},  // the own camera runs
        {plainRec(eLiveEventCameraClosed, 1), "bar.setButtonState(2,0)\nplayers.setCameraStatus(3)\n"},
        {plainRec(eLiveEventNoMicDevice, 0), "bar.setButtonState(8,1)\n"},
        {plainRec(eLiveEventNoPlayerDevice, 1), "bar.setButtonState(7,0)\n"},
        {plainRec(eLiveEventNoCameraDevice, 0), "bar.setButtonState(6,1)\n"},
        {plainRec(eLiveEventDeviceListEmpty12, 0), "bar.setButtonState(12,1)\n"},
        {plainRec(eLiveEventDeviceListEmpty12, 1), "bar.setButtonState(12,0)\n"},
        {plainRec(eLiveEventCameraListEmpty, 0), "bar.setButtonState(11,1)\n"},
        {device, ""},
    };
    // The code is printed with a failure because the rows have no names. When several rows fail,
    // start with the first: a later one may only suffer from the state it left.
    for (const auto& row : rows) EXPECT_EQ(run(row.record), row.calls) << "code " << row.record->type;
    // No row may be logged as dropped, including those that expect no calls. The message is
    // evaluated only if the check fails, and then there is at least one line for front() to
    // return.
    EXPECT_TRUE(drops.empty()) << drops.front();

    // The same record gave stage.showMarkResult(1,1) in the table. With the reward display hidden
    // it must do nothing.
    parts.rewardVisible = false;
    EXPECT_EQ(run(plainRec(eLiveEventMarkResult, 0)), "");
}

TEST_F(LiveFormDispatch, TreasureOfAnotherRoomGoesToTheBarrage)
{
    // The barrage part records what it is given.
    struct Barrage : CYnLiveFormUiItem
    {
        using CYnLiveFormUiItem::CYnLiveFormUiItem;
        void onItemEvent(const SharedYnBasePtr& r) override { got.push_back(r); }
        std::vector<SharedYnBasePtr> got;
    };
    // Takes the place of the barrage part for this test only. It keeps the records themselves
    // instead of a call text, so the test can tell whether the very same object was passed on.
    auto* barrage = new Barrage(form, form->ui()->leftColumn);
    CYnLiveFormUiItem* old = form->ui()->barrage;
    form->ui()->barrage = barrage;
    auto elsewhere = rec<YNTeasureMsg>(eLiveEventTreasure);
    elsewhere->courseId = 3024;
    // The recorded text stays empty because this barrage does not write to it; it also shows that
    // the treasure part was not told about another room's treasure.
    EXPECT_EQ(run(elsewhere), "");
    ASSERT_EQ(barrage->got.size(), 1u);
    // Compares pointers, not contents: the window has to hand over the record it received, not a
    // copy.
    EXPECT_EQ(barrage->got[0], elsewhere);
    form->ui()->barrage = old;
}

// The third argument of liveUser is the entrance effect, which comes back as the second argument
// of addEntrance; the fourth hides the user. In the first list alice is greeted although she has
// no effect, while bob and frank, who have one, are passed over because the own user is in the
// list.
TEST_F(LiveFormDispatch, EntranceGreetingsOfARefreshedList)
{
    // The own user after two others: only the own greeting.
    EXPECT_EQ(run(online(eLiveEventUsersRefresh, {liveUser(10002, L"bob", 1), liveUser(10003, L"carol"),
                                                  liveUser(kMe, L"alice", 0), liveUser(10006, L"frank", 1)})),
              "chat.addEntrance(alice,0)\n");
    // Without the own user, viewer mode: only users with the entrance effect;
    // a hidden one never.
    const std::vector<SharedYnUserLivePtr> others = {liveUser(10002, L"bob", 1), liveUser(10003, L"carol"),
                                                     liveUser(10006, L"frank", 1, 1)};
    // In this mode bob passes for his effect, carol has none, and frank has one but is hidden, so
    // one greeting out of three is left.
    form->setRoleMode(0);
    EXPECT_EQ(run(online(eLiveEventUsersRefresh, others)), "chat.addEntrance(bob,1)\n");
    // Host mode: every visible user, in list order.
    form->setRoleMode(1);
    // The same list as before, so only the mode makes the difference: carol is now greeted without
    // an effect, and frank stays out because he is hidden.
    EXPECT_EQ(run(online(eLiveEventUsersRefresh, others)),
              "chat.addEntrance(bob,1)\nchat.addEntrance(carol,0)\n");
}

// The expectations depend on three flags of the handle. The third is hand-up control, on for the
// whole test; the second says that somebody is live; the first makes the own user the holder of
// the live control. They are switched between the steps and keep their value until changed, so a
// step moved elsewhere may expect something different.
TEST_F(LiveFormDispatch, TheFloor)
{
    // Another user's ban, permission or its end: the lists (their status
    // icons) and the desks follow; the own input, stage buttons and
    // microphone tip stay as they are (hand-up control on, as when a student
    // is unmuted mid-class). So do raised hands, the hand-up mode and the
    // live switch: each repaints the lists.
    handle.third = true;
    // Each case begins with the three list repaints and differs in the desk. A ban and the end of
    // a permission clear the user's desk, a permission fills it, and lifting a ban leaves the
    // desks alone.
    const struct
    {
        int code;
        bool on;
        const char* calls;
    } others[] = {
        {eLiveEventForbidSpeak, true,
         "lists.repaint\nlists.repaint\nlists.repaint\ndesks.removeUser(10003)\n"},
        {eLiveEventForbidSpeak, false, "lists.repaint\nlists.repaint\nlists.repaint\n"},
        {eLiveEventAllowSpeak, true,
         "lists.repaint\nlists.repaint\nlists.repaint\ndesks.addOrUpdateUser(10003)\n"},
        {eLiveEventStopSpeak, false,
         "lists.repaint\nlists.repaint\nlists.repaint\ndesks.removeUser(10003)\n"},
    };
    for (const auto& c : others)
        EXPECT_EQ(run(control(c.code, 10003, c.on)), c.calls) << "code " << c.code << " on " << c.on;

    // The own user unmuted while hand-up control is on: the raise-hand
    // button comes back only while somebody is live to take the hand.
    for (bool live : {false, true}) {
        // Lifting the ban frees the input and the gift buttons in both rounds. Only the last call
        // follows this flag: showStudentButtons(0) with nobody live, showStudentButtons(1)
        // otherwise.
        handle.second = live;
        EXPECT_EQ(
            run(control(eLiveEventForbidSpeak, kMe, false)),
            "lists.repaint\nlists.repaint\nlists.repaint\ninput.setInputDisabled(0)\n"
            "gifts.setButtonsDisabled(0)\nstageControl.setForbidState(0)\nstageControl.showStudentButtons(" +
                std::string(live ? "1" : "0") + ")\n")
            << "live " << live;
    }
    handle.second = false;
    // The live-control holder stops after the lists.
    handle.first = true;
    // A ban on the own user would normally reach the input and the gift buttons. For the holder of
    // the live control, only the lists and the desk change.
    EXPECT_EQ(run(control(eLiveEventForbidSpeak, kMe, true)),
              "lists.repaint\nlists.repaint\nlists.repaint\ndesks.removeUser(10001)\n");

    // Own hand raised: the tip; lowered with both flags: the buttons again.
    EXPECT_EQ(run(control(eLiveEventHandsUp, kMe, true)),
              "lists.repaint\nlists.repaint\nlists.repaint\nstageControl.setHandsUpState(1)\nchat."
              "addSpeechAppliedTip\n");
    // The first and third flags are set here and the second is not, yet the buttons come back with
    // showStudentButtons(1). In the unmute step above, with the first flag off too, the same call
    // got 0.
    EXPECT_EQ(run(control(eLiveEventCancelHandsUp, kMe, false)),
              "lists.repaint\nlists.repaint\nlists.repaint\nstageControl.setHandsUpState(0)\nstageControl."
              "showStudentButtons(1)\n"
              "desks.removeUser(10001)\n");
    // Someone else's raised hand needs the user's data for the desk. 10003 is known to the handle
    // and gets one; the next check sends the unknown 19999 and expects the list repaints alone.
    EXPECT_EQ(run(control(eLiveEventHandsUp, 10003, true)),
              "lists.repaint\nlists.repaint\nlists.repaint\ndesks.addOrUpdateUser(10003)\n");
    EXPECT_EQ(run(control(eLiveEventHandsUp, 19999, true)), "lists.repaint\nlists.repaint\nlists.repaint\n");

    // Speaking.
    handle.first = false;
    // Button 4 gets the opposite of the record's on flag: a permission with on set gives
    // setButtonState(4,0), and the end of it below, with on cleared, gives setButtonState(4,1).
    EXPECT_EQ(
        run(control(eLiveEventAllowSpeak, kMe, true)),
        "lists.repaint\nlists.repaint\nlists.repaint\nbar.setButtonState(4,0)\nuserList.setMicTipVisible(1)\n"
        "stageControl.setSpeakingState(1)\n");
    // Her permission ends: the tip goes with it, the raise-hand button comes
    // back while hand-up control is on and somebody is live (the end of the
    // live takes her off the microphone too: then it stays away).
    for (bool live : {false, true}) {
        handle.second = live;
        // The desk is cleared as the last step, after the stage control, and in both rounds. Being
        // live affects only the raise-hand button.
        EXPECT_EQ(run(control(eLiveEventStopSpeak, kMe, false)),
                  "lists.repaint\nlists.repaint\nlists.repaint\nbar.setButtonState(4,1)\nuserList."
                  "setMicTipVisible(0)\n"
                  "stageControl.showStudentButtons(" +
                      std::string(live ? "1" : "0") + ")\ndesks.removeUser(10001)\n")
            << "live " << live;
    }
    // Back to nobody live, which the first check of the hand-up mode relies on.
    handle.second = false;

    // The hand-up mode: nobody live and on: the host's switch shows it, the
    // student buttons are hidden, nothing else.
    EXPECT_EQ(run(control(eLiveEventControl, 10002, true)),
              "lists.repaint\nlists.repaint\nlists.repaint\nbar.setButtonState(3,1)\nstageControl."
              "showStudentButtons(0)\n");
    // With somebody live, the same event now also shows the student buttons and puts the tip into
    // the chat; before, it did neither.
    handle.second = true;
    EXPECT_EQ(run(control(eLiveEventControl, 10002, true)),
              "lists.repaint\nlists.repaint\nlists.repaint\nbar.setButtonState(3,1)\nstageControl."
              "showStudentButtons(1)\n"
              "chat.addHandUpModeTip\n");
    // Two things change for this step: the own user is banned and the mode is switched off. Button
    // 3 goes to 0, the student buttons are hidden, and no tip is added for switching off.
    handle.forbidden = true;
    EXPECT_EQ(run(control(eLiveEventControl, 10002, false)),
              "lists.repaint\nlists.repaint\nlists.repaint\nbar.setButtonState(3,0)\nstageControl."
              "showStudentButtons(0)\n");

    // The live switch, by another user and by oneself.
    EXPECT_EQ(run(control(eLiveEventControlLive, 10002, true)),
              "lists.repaint\nlists.repaint\nlists.repaint\nstage.setLiveState(1,0)\nbar."
              "setControlButtonsVisible(1,0)\n"
              "title.setLiveControl(1,0)\n"
              "builtin.setPlayState(1,0)\n");
    // The second argument in all four calls tells whether the own user made the switch: (1,0) when
    // 10002 goes live, (0,1) when kMe ends the live. The first is the new state.
    EXPECT_EQ(run(control(eLiveEventControlLive, kMe, false)),
              "lists.repaint\nlists.repaint\nlists.repaint\nstage.setLiveState(0,1)\nbar."
              "setControlButtonsVisible(0,1)\n"
              "title.setLiveControl(0,1)\n"
              "builtin.setPlayState(0,1)\n");
}

TEST_F(LiveFormDispatch, NoticeEditorHearsTheSaveResult)
{
    // Whether the editor is open decides only if notice.setSaveResult is called. The chat and the
    // user list take a new notice either way, as the rows of the big table show without it.
    parts.editorVisible = true;
    // Code 0 means the text is the new notice. With a code such as 3 the text is the reason for
    // the refusal, so it must not end up as the notice; the next check expects setSaveResult(0)
    // alone.
    EXPECT_EQ(run(plainRec(eLiveEventRoomNotice, 0, L"new")),
              "chat.setNoticeText(new)\nuserList.setNoticeEmpty(0)\nnotice.setSaveResult(1)\n");
    // A refused save: the notice stays, the editor hears of it.
    EXPECT_EQ(run(plainRec(eLiveEventRoomNotice, 3, L"没有权限")), "notice.setSaveResult(0)\n");
    // With the editor closed nobody is waiting for the result, so a refused save leaves no trace
    // in the parts.
    parts.editorVisible = false;
    EXPECT_EQ(run(plainRec(eLiveEventRoomNotice, 3, L"没有权限")), "");
}

TEST_F(LiveFormDispatch, ServiceTextsInTipsAreShownAsTheyAre)
{
    // A refused flower, a medal error and a refused treasure carry the
    // service's words into a balloon or a toast: never read as markup.
    const std::wstring hostile = L"<b>粗</b><img src=\"file:///etc/passwd\"><a href=\"x\">点我</a>";
    // Each of the three carries a code other than 0, which is what makes its text an error message
    // to be shown.
    auto flower = rec<_YnLiveChatFlowerResultMessage>(eLiveEventFlowerResult, 0, hostile, 3);
    const SharedYnBasePtr cases[] = {
        flower,
        plainRec(eLiveEventFansMedalError, 0, hostile, 5),
        plainRec(eLiveEventTreasureSent, 0, hostile, 7),
    };
    for (const auto& r : cases) {
        SCOPED_TRACE(r->type);
        // Balloons are top-level windows and outlive the event that opened them. Deleting those
        // left over keeps the count below to the current record.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CYnBalloonTip*>(w)) delete w;
        // The recorded calls are not looked at here. What counts is the balloon on the screen.
        run(r);
        int tips = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* tip = qobject_cast<CYnBalloonTip*>(w);
            if (!tip || !tip->isVisible()) continue;
            ++tips;
            // Both checks are needed. QLabel::text() returns the string as it was set, even when
            // the label draws it as rich text, so equal text alone would not show that the tags
            // are left unread.
            EXPECT_EQ(Qt::PlainText, tip->textLabel()->textFormat());
            EXPECT_EQ(QString::fromStdWString(hostile), tip->textLabel()->text());
        }
        EXPECT_EQ(1, tips);
    }
    // Removes the last round's balloon, so that later tests do not find it among the top-level
    // widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<CYnBalloonTip*>(w)) delete w;
}

namespace {
// A vote page that records what it was asked to load.
class RecordingVoteForm : public QWidget, public IYnVoteForm
{
public:
    using QWidget::QWidget;
    // Keeps the address together with the cookie flag, since the test has to know that the page is
    // loaded with the session and not just that it is loaded.
    void loadUrl(const QString& url, bool withCookie) override { loads.push_back({url, withCookie}); }
    void reload() override {}
    void reloadList() override {}
    std::vector<std::pair<QString, bool>> loads;
};
}  // namespace

TEST_F(LiveFormDispatch, AVotePageOpensOnlyServicePagesInAWindowOfItsOwn)
{
    // The only host whose pages count as the service's own. Any other http or https address is
    // expected in the user's browser.
    setWebServiceHosts({QStringLiteral("service.example")});
    std::vector<QUrl> browsed;
    YnLiveChatEnv env;
    // Catches the addresses meant for the browser, so the test run opens none. The function refers
    // to the local list, which is why the environment is reset at the end of the test.
    env.openBrowser = [&](const QUrl& u) { browsed.push_back(u); };
    setLiveChatEnv(env);
    std::vector<RecordingVoteForm*> made;
    // The makers are shared by all windows. The old one is kept and put back at the end, since the
    // replacement refers to a local list that ends with this test.
    const auto saved = CYnLiveForm::makers().voteForm;
    CYnLiveForm::makers().voteForm = [&](QWidget* parent) -> QWidget* {
        made.push_back(new RecordingVoteForm(parent));
        return made.back();
    };
    // The two flags are never both set. The service page opens in a window, the foreign host and
    // the numeric address go to the browser, and the javascript and file addresses must lead
    // nowhere at all.
    const struct
    {
        const char* url;
        bool window;   // opened in a window of the program, with the session
        bool browser;  // handed to the user's browser
    } cases[] = {
        {"http://service.example/vote/vote.html?id=3", true, false},
        {"http://elsewhere.example/phish", false, true},
        {"https://127.0.0.2:9/x", false, true},
        {"javascript:alert(1)", false, false},
        {"file:///etc/passwd", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        made.clear();
        browsed.clear();
        // Calls the slot by its name, as a queued or scripted caller would. invokeMethod returns
        // false if no slot of that name takes a QString, so a renamed slot fails here and not with
        // a confusing count later.
        ASSERT_TRUE(
            QMetaObject::invokeMethod(form, "openNewVoteForm", Q_ARG(QString, QString::fromLatin1(c.url))));
        // An ASSERT, because the lines below read made[0] and would run past the end of an empty
        // list.
        ASSERT_EQ(c.window ? 1u : 0u, made.size());
        if (c.window) {
            ASSERT_EQ(1u, made[0]->loads.size());
            EXPECT_EQ(QString::fromLatin1(c.url), made[0]->loads[0].first);
            // The page is the service's own, so it is loaded with the cookie. This flag is what
            // sets it apart from a page given to the browser.
            EXPECT_TRUE(made[0]->loads[0].second);
        }
        ASSERT_EQ(c.browser ? 1u : 0u, browsed.size());
        if (c.browser) EXPECT_EQ(QUrl(QString::fromLatin1(c.url)), browsed[0]);
    }
    CYnLiveForm::makers().voteForm = saved;
    setLiveChatEnv(YnLiveChatEnv());
    setWebServiceHosts({});
}

TEST_F(LiveFormDispatch, WrongTypesAndUnknownCodesLogOnceEachQuietCodesNot)
{
    // Codes that neither the table nor the quiet list knows, one of them negative. Each must leave
    // the parts alone and log a single line.
    const int unknown[] = {5, 85, -1};
    for (int code : unknown) {
        drops.clear();
        EXPECT_EQ(run(plainRec(code)), "");
        EXPECT_EQ(drops.size(), 1u) << code;
    }
    // A plain record under a code that needs a derived one.
    for (int code :
         {eLiveEventUsersOnline, eLiveEventForbidSpeak, eLiveEventChatMessage, eLiveEventGift, eLiveEventVote,
          eLiveEventVoteList, eLiveEventTreasure, eLiveEventDeviceRemoved, eLiveEventImageSendFailed}) {
        // Cleared for each code, so the count of one belongs to this code and an extra line cannot
        // be hidden by a missing one elsewhere.
        drops.clear();
        EXPECT_EQ(run(plainRec(code)), "") << code;
        ASSERT_EQ(drops.size(), 1u) << code;
        // The line has to name the code; otherwise the log would not tell which event was refused.
        EXPECT_NE(drops[0].find(std::to_string(code)), std::string::npos);
    }
    drops.clear();
    // A null pointer is handled like a record of the wrong type: nothing is called, one line is
    // logged, and the window does not crash on it.
    EXPECT_EQ(run(nullptr), "");
    EXPECT_EQ(drops.size(), 1u);
    // Reports the window does not show: quietly (network figures come every 5 s).
    drops.clear();
    // Quiet codes are accepted with a plain record too, so their record type is not checked. The
    // next step sends a network report with its real type and expects the same silence.
    for (int code : liveEventQuietCodes()) EXPECT_EQ(run(plainRec(code)), "") << code;
    auto stat = rec<_YnLiveSdkNetworkStat>(eLiveEventNetworkStat);
    EXPECT_EQ(run(stat), "");
    EXPECT_TRUE(drops.empty());
}

TEST(LiveEventTable, HoldsEveryCodeOfTheEnumeration)
{
    // Reads the enumeration from the source tree, because C++ cannot list the enumerators at run
    // time. A new event code therefore fails this test until it is put into the table or the quiet
    // list.
    QFile header(lctest::sourceDir() + "/client/live/YnLiveEventType.h");
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(header.readAll());
    // Finds only enumerators written as a name, an equals sign and a decimal number. A new code
    // should keep that form, or the comparison will not see it properly.
    QRegularExpression enumerator("(eLiveEvent\\w+)\\s*=\\s*(\\d+)");
    std::set<int> handled, quiet;
    // insert() reports false for a value already in the set, so a code with two rows in the table
    // is caught here, before the sets are compared.
    for (const auto& r : liveEventTable()) EXPECT_TRUE(handled.insert(r.code).second) << "twice: " << r.code;
    for (int code : liveEventQuietCodes()) EXPECT_TRUE(quiet.insert(code).second) << "twice: " << code;
    int seen = 0;
    for (auto it = enumerator.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const int code = m.captured(2).toInt();
        ++seen;
        // Each count is 0 or 1. A sum of 0 means the code was forgotten, and 2 means it stands in
        // both lists; only 1 passes.
        EXPECT_TRUE(handled.count(code) + quiet.count(code) == 1)
            << m.captured(1).toStdString() << " (" << code
            << ") must be in the table or the quiet list, once";
    }
    // If the header changed its style and the pattern found nothing, the loop above would pass
    // without checking anything. This lower bound prevents that.
    EXPECT_GT(seen, 60);
    // Also covers a table code that has no enumerator and so was not met in the loop over the
    // header.
    for (int code : handled) EXPECT_EQ(quiet.count(code), 0u) << code;
}

// The real player slot and control bar in the window's tree: what the
// window's event entry makes them show, the host the players see, and the
// window as it looks with them.
class LiveFormRealParts : public ::testing::Test
{
protected:
    // Unlike the other fixture, this one installs no recording parts and no player manager, so
    // events act on the window's own widgets and the tests read the state of those.
    void SetUp() override
    {
        auto login = std::make_shared<_YnUserLogin>();
        login->id = kMe;
        CYnCurrentUser::instance().setLogin(login, true);
        registerHandle(eIdLive, &handle);
        form = new CYnLiveForm();
    }
    void TearDown() override
    {
        // A test may already have deleted the window and set the pointer to null; deleting a null
        // pointer does nothing.
        delete form;
        unregisterHandle(eIdLive);
    }
    TestLiveHandle handle;
    CYnLiveForm* form = nullptr;
};

// Each triple is id, width and height. When sizes are removed the id is what counts, so the test
// passes 0 for the other two.
SharedYnBasePtr shareSizes(int operation, std::vector<std::array<int, 3>> sizes)
{
    auto r = rec<YnLiveShareSizeOpt>(eLiveEventShareSizeList);
    r->operation = operation;
    for (const auto& s : sizes) {
        auto item = std::make_shared<YnLiveShareSizeItem>();
        item->id = s[0];
        item->width = s[1];
        item->height = s[2];
        r->items.push_back(item);
    }
    return r;
}

TEST_F(LiveFormRealParts, TheTreeHoldsThePlayerAndTheControlBarAndHostsThePlayers)
{
    CYnLiveFormUi* ui = form->ui();
    ASSERT_NE(ui->player, nullptr);
    ASSERT_NE(ui->controlBar, nullptr);
    EXPECT_EQ(ui->player->parentWidget(), ui->leftColumn);
    EXPECT_EQ(ui->controlBar->parentWidget(), ui->leftColumn);
    // The window reaches its parts by index too, the player at 3 and the control bar at 5. The
    // casts bring both sides to the same base type before the pointers are compared.
    EXPECT_EQ(ui->parts[3], static_cast<CYnLiveFormUiItem*>(ui->player));
    EXPECT_EQ(ui->parts[5], static_cast<CYnLiveFormUiItem*>(ui->controlBar));
    EXPECT_NE(ui->seams.player, nullptr);
    EXPECT_NE(ui->seams.builtinPlayer, nullptr);
    EXPECT_NE(ui->seams.controlBar, nullptr);
    // No gift bar or ads label joined the bar: the seams stay empty.
    EXPECT_EQ(ui->seams.ads, ui->controlBar->adsLabel());
    EXPECT_EQ(ui->seams.rewards, ui->controlBar->giftBar());
    // Looks through the whole tree by object name: no placeholder item may be left beside the real
    // player and control bar.
    EXPECT_EQ(form->findChildren<CYnLiveFormUiItem*>(QStringLiteral("livePlayerStandIn")).size(), 0);
    EXPECT_EQ(form->findChildren<CYnLiveFormUiItem*>(QStringLiteral("liveControlStandIn")).size(), 0);

    IYnLivePlayerHost* host = IYnLivePlayerHost::current();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->liveWindow(), form);
    EXPECT_EQ(host->liveHandle(), static_cast<IYnLiveHandle*>(&handle));
    {
        // The fireworks overlay comes from the window's maker, when installed.
        const auto saved = CYnLiveForm::makers().fireworks;
        // Without a maker the host must answer with null instead of calling an empty function.
        CYnLiveForm::makers().fireworks = nullptr;
        EXPECT_EQ(host->createFireworks(form), nullptr);
        std::vector<std::pair<QWidget*, CYnLiveForm*>> made;
        // Records its arguments and makes nothing. The test only needs to see that the parent is
        // passed through and that the host adds its own window as the owner.
        CYnLiveForm::makers().fireworks = [&](QWidget* parent, CYnLiveForm* owner) -> CYnLiveFormUiItem* {
            made.emplace_back(parent, owner);
            return nullptr;
        };
        host->createFireworks(ui->player);
        // Put back before the checks, so that a failing ASSERT cannot leave a maker that refers to
        // the local list.
        CYnLiveForm::makers().fireworks = saved;
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].first, static_cast<QWidget*>(ui->player));
        EXPECT_EQ(made[0].second, form);
    }
    // The overlay's start list is the real one, made through the host.
    CYnLiveFormPlayerControlEx* overlay = ui->player->builtinPlayer()->control();
    ASSERT_NE(overlay->startList(), nullptr);
    auto* startWidget = qobject_cast<CYnScreenStartWidget*>(overlay->startList()->widget());
    ASSERT_NE(startWidget, nullptr);
    std::vector<std::array<int, 3>> started;
    overlay->startList()->setStartReceiver([&](bool full, int w, int h) { started.push_back({full, w, h}); });
    // Emits the widget's signal directly in place of a click. The receiver stores the flag as a
    // number, so false, 800, 600 must arrive as {0, 800, 600}.
    Q_EMIT startWidget->signalStart(false, 800, 600);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::array<int, 3>{0, 800, 600}));

    // The selector: none until shown, then the holder's, driven through the host.
    EXPECT_EQ(host->shareArea(), nullptr);
    host->showShareArea();
    ASSERT_NE(host->shareArea(), nullptr);
    CYnChoiceShareRect* rect = ui->shareAreaHolder->shareArea();
    ASSERT_NE(rect, nullptr);
    EXPECT_TRUE(host->shareArea()->isVisible());
    // The size is set through the host and read from the widget itself, which shows that both are
    // the same selector.
    host->shareArea()->resizeArea(816, 616);
    EXPECT_EQ(rect->size(), QSize(816, 616));
    host->shareArea()->setSharing(true);
    EXPECT_TRUE(rect->isSharing());
    host->shareArea()->setSharing(false);
    ui->shareAreaHolder->hideShareArea();
    // Hiding keeps the selector: the host still returns it, now invisible, whereas before the
    // first showing it returned null.
    EXPECT_FALSE(host->shareArea()->isVisible());

    // Deletes the window early to see that it withdraws itself as the current host. The pointer is
    // then cleared so that TearDown does not delete it a second time.
    delete form;
    form = nullptr;
    EXPECT_EQ(IYnLivePlayerHost::current(), nullptr);
}

TEST_F(LiveFormRealParts, EventsReachTheRealPartsThroughTheEntry)
{
    CYnLiveFormUi* ui = form->ui();
    CYnLiveFormContrl* bar = ui->controlBar;
    CYnLiveFormPlayerControlEx* overlay = ui->player->builtinPlayer()->control();
    auto* starts = qobject_cast<CYnScreenStartWidget*>(overlay->startList()->widget());
    ASSERT_NE(starts, nullptr);
    // The check runs after the record has been delivered and reads the live widgets. The text
    // describes the expected state for the failure message.
    struct Case
    {
        SharedYnBasePtr record;
        const char* shows;
        std::function<bool()> check;
    };
    // The cases run in order on one window and build on each other. Two share sizes are listed and
    // size 1 is then removed, which leaves one; the own live brings the push controls, and someone
    // else's takes them away again. The window is never shown here, so isVisible() would be false
    // for its buttons; isVisibleTo(bar) asks whether a button would appear if the bar did.
    const std::vector<Case> cases = {
        {plainRec(eLiveEventMicOpened, 1), "microphone on",
         [&] { return bar->buttonMicrophone()->isChecked(); }},
        {plainRec(eLiveEventMicOpened, 0), "microphone off",
         [&] { return !bar->buttonMicrophone()->isChecked(); }},
        {plainRec(eLiveEventPlayerOpened, 1), "speaker on", [&] { return bar->buttonPlayer()->isChecked(); }},
        {plainRec(eLiveEventCameraOpened, 1), "camera on", [&] { return bar->buttonCamera()->isChecked(); }},
        {plainRec(eLiveEventCameraClosed, 1), "camera off",
         [&] { return !bar->buttonCamera()->isChecked(); }},
        {plainRec(eLiveEventAccompanyClosed, 0), "accompaniment on",
         [&] { return bar->buttonAccompany()->isChecked(); }},
        {plainRec(eLiveEventNoCameraDevice, 0), "a camera", [&] { return bar->cameraDetected(); }},
        {plainRec(eLiveEventNoMicDevice, 1), "no microphone", [&] { return !bar->microphoneDetected(); }},
        {plainRec(eLiveEventStreamStatus4, 1034), "camera stream live",
         [&] { return bar->buttonCamera()->isChecked(); }},
        {makeStreamStatus(eLiveEventStreamStatus0, 1034, true), "another member's camera gone, the own stays",
         [&] { return bar->buttonCamera()->isChecked(); }},
        {plainRec(eLiveEventStreamStatus2, 1034), "camera stream gone",
         [&] { return !bar->buttonCamera()->isChecked(); }},
        {makeStreamStatus(eLiveEventStreamStatus4, 1034, true),
         "another member's camera live, the own stays off",
         [&] { return !bar->buttonCamera()->isChecked(); }},
        {control(eLiveEventStopSpeak, kMe, true), "own microphone taken",
         [&] { return !bar->buttonMicrophone()->isChecked(); }},
        {control(eLiveEventControl, kMe, false), "hand-up mode off",
         [&] { return !bar->buttonHandup()->isChecked(); }},
        {plainRec(eLiveEventPlayerState, 2), "camera in the main area",
         [&] { return overlay->cameraMain(); }},
        {plainRec(eLiveEventPlayerState, 1), "screen in the main area",
         [&] { return !overlay->cameraMain(); }},
        {control(eLiveEventControlLive, kMe, true), "own live: push controls",
         [&] { return bar->buttonCamera()->isVisibleTo(bar) && overlay->pushMode(); }},
        {shareSizes(YnLiveShareSizeOpt::eList, {{1, 800, 600}, {2, 1024, 768}}), "two share sizes",
         [&] { return starts->items().size() == 2; }},
        {shareSizes(YnLiveShareSizeOpt::eRemove, {{1, 0, 0}}), "one share size",
         [&] { return starts->items().size() == 1; }},
        {control(eLiveEventControlLive, 10002, true), "someone else live: no push controls",
         [&] { return !bar->buttonCamera()->isVisibleTo(bar) && !overlay->pushMode(); }},
    };
    for (const Case& c : cases) {
        form->onLiveEvent(c.record);
        EXPECT_TRUE(c.check()) << "code " << c.record->type << " value " << c.record->value << ": "
                               << c.shows;
    }
}

TEST_F(LiveFormRealParts, TheWindowWithItsPlayerAndControlBar)
{
    // Set before show(): the window is then laid out and counts as visible without appearing on
    // the screen.
    form->setAttribute(Qt::WA_DontShowOnScreen);
    form->show();
    // Gives the event loop time to lay out the window before its sizes are read.
    lctest::pumpFor(100);
    CYnLiveFormUi* ui = form->ui();
    EXPECT_TRUE(ui->player->isVisible());
    EXPECT_TRUE(ui->controlBar->isVisible());
    EXPECT_GT(ui->player->height(), 300);
    EXPECT_EQ(ui->controlBar->height(), 58);
    // QRect::bottom() is the last row inside the rectangle, so the bar has to start one below it:
    // a player at top 0 with height 400 ends at 399 and the bar starts at 400. Both have the same
    // parent, so their coordinates can be compared.
    EXPECT_EQ(ui->controlBar->geometry().top(), ui->player->geometry().bottom() + 1);
    const QString dir = lctest::binaryDir() + "/test-shots";
    QDir().mkpath(dir);
    // The picture is for looking at. The test checks that it could be written, not what it shows,
    // and the directory is created first because save() does not do that.
    EXPECT_TRUE(form->grab().save(dir + "/live_form_player_control.png"));
}
