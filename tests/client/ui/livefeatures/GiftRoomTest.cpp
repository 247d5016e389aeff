// The gift bar in a real live window against the stand-in: alice, in Bob's
// course with someone on the stage, sends flowers (the service debits and
// the forms show the service's available score) and gives a 5.20 reward
// (the code page, the test hook pays, the thank-you page); the payment of
// an order of the last room does not finish her order in the next one; an
// order before the room's chat is told and the next goes through; every
// opening of the reward form, after whatever closed it, starts at the
// amounts and never shows the last order's code again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QtTest/QTest>

#include "../../live/LiveMgrTestKit.h"
#include "../live/LiveRoomTestKit.h"
#include "GiftTestKit.h"
#include "LiveRoomStandIns.h"
#include "YnCloseAnimation.h"
#include "YnFormRegistry.h"
#include "YnLiveChatImpl.h"
#include "YnLiveFeatures.h"
#include "YnLiveForm.h"
#include "YnLiveFormReward.h"
#include "YnLiveFormRewards.h"
#include "YnLiveHandle.h"
#include "YnLiveRewardWeb.h"

using namespace gifttest;

namespace {

// The real presenter; the stage is taken on the service's side by a hook,
// so the client is told so here too.
class StageTakenHandle : public CYnLiveHandle
{
public:
    bool getLiveMgrFlagSecond() override { return true; }
};

// Alice signed in against the stand-in; openRoom() opens her window in
// Bob's course with its gift bar. The room is closed and every hook put
// back as the test ends.
class GiftRoom : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(livemgr::service().isRunning()) << livemgr::service().errorString().toStdString();
        ASSERT_TRUE(livemgr::signIn(10001, home.path()));
    }
    void TearDown() override
    {
        if (form) {
            form->closeForm();
            // The window goes once its close animation has ended too (the
            // window is hidden at the animation's first picture).
            lctest::pumpUntil(
                [&] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (qobject_cast<CYnCloseAnimation*>(w)) return false;
                    return !form->isVisible() && mgr->liveChat() == nullptr;
                },
                10000);
        }
        if (mgr) mgr->setLoginUser(0);
        CYnLiveChatImpl::releasePending();
        ynInstallLiveService(nullptr);
        delete form;
        unregisterHandle(eIdLive);
    }

    void openRoom()
    {
        ynInstallLiveGifts();
        mgr = std::make_shared<CYnLiveMgr>();
        mgr->setNeighbours(lctest::quietRoomNeighbours(mgr));
        ynInstallLiveService(mgr);
        registerHandle(eIdLive, &handle);
        form = liveroom::openWindowFor(*mgr, 10001, 3021);
        ASSERT_NE(form, nullptr);
        bar = dynamic_cast<CYnLiveFormRewards*>(form->ui()->seams.rewards);
        ASSERT_NE(bar, nullptr);
    }

    lctest::TempHome home;
    std::shared_ptr<CYnLiveMgr> mgr;
    StageTakenHandle handle;
    CYnLiveForm* form = nullptr;
    CYnLiveFormRewards* bar = nullptr;
};

}  // namespace

TEST_F(GiftRoom, FlowersDebitAndTheRewardIsPaid)
{
    ASSERT_EQ(livemgr::http("POST", "/_test/gifts/score", R"({"uid":10001,"score":300})").first, 200);
    ASSERT_EQ(livemgr::http("POST", "/_test/gifts/stage", R"({"course_id":3021,"on":true})").first, 200);

    ASSERT_NO_FATAL_FAILURE(openRoom());
    mgr->enterLiveCourse(3021);
    ASSERT_TRUE(lctest::pumpUntil([&] { return bar->isRewardVisible() && bar->fireworkForm(); }, 15000));

    // Flowers: the score comes from the service, the page sends 7, the
    // service debits 7 and its available score is what every form shows.
    bar->openGiftForm(bar->buttonGoldMic());
    bar->openGiftForm(bar->buttonFlower());
    CYnLiveFormFlower* flower = bar->flowerForm();
    CYnLiveFormGoldMic* mike = bar->goldMicForm();
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return jsText(flower->webView(), "$('.ui-flower .available').text()") == "300"; }, 15000));
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return jsText(mike->webView(), "$('.ui-mike .available').text()") == "300"; }, 15000));
    js(flower->webView(),
       "$('#flowerInput').val('7').trigger('input'); $('.ui-flower .sendLink').click(); 0");
    ASSERT_TRUE(lctest::pumpUntil([&] { return flower->lastScore() == 293; }, 15000));
    EXPECT_EQ(jsText(mike->webView(), "$('.ui-mike .available').text()"), "293");
    EXPECT_FALSE(flower->isVisible());  // dismissed after the gift

    // More microphones than the service's last score allows are not sent.
    mike->clickSend("30");
    lctest::pumpFor(300);
    EXPECT_EQ(mike->lastScore(), 293);

    // The reward: 5.20, the code page once the order went out, the hook
    // pays, the thanks.
    bar->openGiftForm(bar->buttonReward());
    CYnLiveFormReward* reward = bar->rewardForm();
    ASSERT_TRUE(lctest::pumpUntil([&] { return reward->isVisible(); }, 15000));
    js(reward->beginView(), "redPaper.amount = 5.2; $('#reward').click(); 0");
    EXPECT_EQ(reward->currentPage(), CYnLiveFormReward::PageCode);
    ASSERT_TRUE(lctest::pumpUntil([&] { return !reward->webChatQRCode().isEmpty(); }, 15000));
    EXPECT_TRUE(jsText(reward->codeView(), "$('#qrWeChat').attr('src')").startsWith("file:///"));
    const auto orders = livemgr::http("GET", "/_test/gifts/orders");
    EXPECT_TRUE(orders.second.contains("\"cents\":520")) << orders.second.toStdString();
    ASSERT_EQ(livemgr::http("POST", "/_test/gifts/pay", R"({"uid":10001})").first, 200);
    ASSERT_TRUE(
        lctest::pumpUntil([&] { return reward->currentPage() == CYnLiveFormReward::PageFinish; }, 15000));

    livemgr::http("POST", "/_test/gifts/stage", R"({"course_id":3021,"on":false})");
}

// The payment of an order made in the last room comes after the student has
// moved on and ordered again in the next room (the service tells her
// payments wherever she is): it is not the new order's. Her new order's own
// payment still thanks her, though the form was hidden while she paid.
TEST_F(GiftRoom, ThePaymentOfTheLastRoomsOrderDoesNotFinishTheNextOrder)
{
    for (int course : {3021, 3024})
        ASSERT_EQ(livemgr::http("POST", "/_test/gifts/stage",
                                QStringLiteral(R"({"course_id":%1,"on":true})").arg(course).toUtf8())
                      .first,
                  200);

    ASSERT_NO_FATAL_FAILURE(openRoom());

    // An order of 5.20 in `course`; its WeChat order's random.
    const auto order = [&](int course) -> QString {
        mgr->enterLiveCourse(course);
        // The room's chat sends the order: it is there once the room's
        // information came.
        if (!lctest::pumpUntil(
                [&] { return mgr->getLiveId() == course && mgr->liveChat() && bar->isRewardVisible(); },
                15000)) {
            ADD_FAILURE() << course << ": no reward button";
            return QString();
        }
        bar->openGiftForm(bar->buttonReward());
        CYnLiveFormReward* reward = bar->rewardForm();
        if (!lctest::pumpUntil([&] { return reward->isVisible() && reward->isLoaded(); }, 15000)) {
            ADD_FAILURE() << course << ": no reward form";
            return QString();
        }
        js(reward->beginView(), "redPaper.amount = 5.2; $('#reward').click(); 0");
        if (!lctest::pumpUntil([&] { return !reward->webChatQRCode().isEmpty(); }, 15000)) {
            ADD_FAILURE() << course << ": no payment code";
            return QString();
        }
        const QByteArray orders = livemgr::http("GET", "/_test/gifts/orders").second;
        for (const QJsonValue& o : QJsonDocument::fromJson(orders).array())
            if (o["course"].toInt() == course && o["row"].toInt() == 26 && !o["paid"].toBool())
                return o["random"].toString();
        ADD_FAILURE() << course << ": no order in " << orders.toStdString();
        return QString();
    };
    const QString older = order(3021);
    ASSERT_FALSE(older.isEmpty());
    const QString newer = order(3024);
    ASSERT_FALSE(newer.isEmpty());
    CYnLiveFormReward* reward = bar->rewardForm();
    const QString code = reward->webChatQRCode();
    reward->hide();  // she pays on her phone

    const auto pay = [](const QString& random) {
        return livemgr::http("POST", "/_test/gifts/pay",
                             QStringLiteral(R"({"random":"%1"})").arg(random).toUtf8())
            .first;
    };
    ASSERT_EQ(pay(older), 200);
    // A line pushed to her after the payment: once it is in her chat, the
    // payment before it was handled.
    const QByteArray line =
        R"({"uid":10001,"event":"message","args":[[{"type":"C","date":1,"content":{"id":"10003","userId":"10003","name":"carol","message":"付款之后"}}]]})";
    ASSERT_EQ(livemgr::http("POST", "/_test/chat/push", line).first, 200);
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return liveroom::occurrences(form->ui()->chatView, QStringLiteral("付款之后")) == 1; }, 15000));
    EXPECT_EQ(reward->currentPage(), CYnLiveFormReward::PageCode);
    EXPECT_TRUE(reward->isOrderPending());
    EXPECT_EQ(reward->webChatQRCode(), code);

    ASSERT_EQ(pay(newer), 200);
    EXPECT_TRUE(
        lctest::pumpUntil([&] { return reward->currentPage() == CYnLiveFormReward::PageFinish; }, 15000));
    EXPECT_FALSE(reward->isOrderPending());

    for (int course : {3021, 3024})
        livemgr::http("POST", "/_test/gifts/stage",
                      QStringLiteral(R"({"course_id":%1,"on":false})").arg(course).toUtf8());
}

// An order made before the room's chat is there (its information is held
// back by the service), in a real window against the stand-in: it goes
// nowhere and says so at once instead of leaving the form on the code page
// for ever; once the chat is there the next order goes through.
TEST_F(GiftRoom, AnOrderBeforeTheRoomsChatIsToldAndTheNextGoesThrough)
{
    ASSERT_EQ(livemgr::http("POST", "/_test/gifts/stage", R"({"course_id":3021,"on":true})").first, 200);
    const auto hold = [](const char* path) {
        return livemgr::http("POST", "/_test/fault",
                             QStringLiteral(R"({"path":"%1","kind":"hold"})").arg(path).toUtf8())
            .first;
    };
    // Her orders in the course by row (26 the WeChat code).
    const auto orders = [](int row) {
        int n = 0;
        for (const QJsonValue& o :
             QJsonDocument::fromJson(livemgr::http("GET", "/_test/gifts/orders").second).array())
            if (o["course"].toInt() == 3021 && o["uid"].toInt() == 10001 && o["row"].toInt() == row) ++n;
        return n;
    };

    ASSERT_NO_FATAL_FAILURE(openRoom());
    const auto openReward = [&]() -> CYnLiveFormReward* {
        bar->openGiftForm(bar->buttonReward());
        CYnLiveFormReward* reward = bar->rewardForm();
        return lctest::pumpUntil([&] { return reward->isVisible() && reward->isLoaded(); }, 15000) ? reward
                                                                                                   : nullptr;
    };
    const auto message = [](CYnLiveFormReward* reward) {
        return jsText(reward->beginView(),
                      "$('#message').css('display') == 'none' ? '' : $('#message').text()");
    };
    const int before26 = orders(26);

    // The course is entered, its information (and so its chat) held back.
    ASSERT_EQ(hold("/v2/new-live/live-info"), 200);
    mgr->enterLiveCourse(3021);
    CYnLiveFormReward* reward = openReward();
    ASSERT_NE(reward, nullptr);
    ASSERT_EQ(handle.getLiveId(), 3021);
    ASSERT_EQ(mgr->liveChat(), nullptr);
    js(reward->beginView(), "redPaper.amount = 5.2; $('#reward').click(); 0");
    EXPECT_EQ(reward->currentPage(), CYnLiveFormReward::PageBegin);
    EXPECT_FALSE(reward->isOrderPending());
    EXPECT_FALSE(message(reward).isEmpty());

    // The information comes, the chat with it: the order goes out.
    ASSERT_EQ(livemgr::http("POST", "/_test/fault/release", R"({"path":"/v2/new-live/live-info"})").first,
              200);
    ASSERT_TRUE(lctest::pumpUntil([&] { return mgr->liveChat() && bar->isRewardVisible(); }, 15000));
    EXPECT_EQ(orders(26), before26) << "nothing was ordered before the chat";
    reward = openReward();
    ASSERT_NE(reward, nullptr);
    js(reward->beginView(), "redPaper.amount = 5.2; $('#reward').click(); 0");
    EXPECT_EQ(reward->currentPage(), CYnLiveFormReward::PageCode);
    ASSERT_TRUE(lctest::pumpUntil([&] { return !reward->webChatQRCode().isEmpty(); }, 15000));
    EXPECT_EQ(orders(26), before26 + 1);
    ASSERT_EQ(livemgr::http("POST", "/_test/gifts/pay", R"({"uid":10001})").first, 200);
    ASSERT_TRUE(
        lctest::pumpUntil([&] { return reward->currentPage() == CYnLiveFormReward::PageFinish; }, 15000));

    livemgr::http("POST", "/_test/fault/clear");
    livemgr::http("POST", "/_test/gifts/stage", R"({"course_id":3021,"on":false})");
}

// How the form is closed on the code page of an order (its close button,
// Escape, the pop-up hiding itself when the pointer left) x how it opens
// again (the reward button, the rating's hand-off after a review): the
// opening starts at the amounts, with no code and no order; that order's
// late payment changes nothing, and the next order gets a code of its own.
TEST_F(GiftRoom, EachOpeningOfTheRewardFormStartsAtTheAmounts)
{
    ASSERT_EQ(livemgr::http("POST", "/_test/gifts/stage", R"({"course_id":3021,"on":true})").first, 200);
    ASSERT_NO_FATAL_FAILURE(openRoom());
    mgr->enterLiveCourse(3021);
    ASSERT_TRUE(lctest::pumpUntil([&] { return mgr->liveChat() && bar->isRewardVisible(); }, 15000));

    const auto shownCode = [](CYnLiveFormReward* reward) {
        return jsText(reward->codeView(), "$('#qrWeChat').attr('src') || ''");
    };
    // Her latest unpaid WeChat order in the course.
    const auto lastOrder = [] {
        QString random;
        for (const QJsonValue& o :
             QJsonDocument::fromJson(livemgr::http("GET", "/_test/gifts/orders").second).array())
            if (o["course"].toInt() == 3021 && o["uid"].toInt() == 10001 && o["row"].toInt() == 26 &&
                !o["paid"].toBool())
                random = o["random"].toString();
        return random;
    };
    const auto openByButton = [&] { bar->openGiftForm(bar->buttonReward()); };
    const auto openByRating = [&] { handle.commitMark(10002, 5, L"讲得清楚"); };

    const struct
    {
        const char* closedBy;
        std::function<void(CYnLiveFormReward*)> close;
    } closes[] = {
        {"its close button",
         [](CYnLiveFormReward* r) {
             ASSERT_TRUE(r->closeButton()->isVisible());
             QTest::mouseClick(r->closeButton(), Qt::LeftButton);
         }},
        {"Escape", [](CYnLiveFormReward* r) { QTest::keyClick(r->codeView(), Qt::Key_Escape); }},
        {"the pointer leaving it", [](CYnLiveFormReward* r) { r->tryHide(); }},
    };
    const struct
    {
        const char* openedBy;
        std::function<void()> open;
    } opens[] = {{"the reward button", openByButton}, {"a rating", openByRating}};

    for (const auto& c : closes)
        for (const auto& o : opens) {
            SCOPED_TRACE(std::string("closed by ") + c.closedBy + ", opened by " + o.openedBy);
            openByButton();
            CYnLiveFormReward* reward = bar->rewardForm();
            ASSERT_TRUE(lctest::pumpUntil([&] { return reward->isVisible() && reward->isLoaded(); }, 15000));
            ASSERT_EQ(reward->currentPage(), CYnLiveFormReward::PageBegin);
            js(reward->beginView(), "redPaper.amount = 5.2; $('#reward').click(); 0");
            ASSERT_EQ(reward->currentPage(), CYnLiveFormReward::PageCode);
            ASSERT_TRUE(lctest::pumpUntil([&] { return !shownCode(reward).isEmpty(); }, 15000));
            const QString order = lastOrder();
            ASSERT_FALSE(order.isEmpty());

            c.close(reward);
            EXPECT_FALSE(reward->isVisible());

            o.open();
            ASSERT_TRUE(lctest::pumpUntil([&] { return reward->isVisible() && reward->isLoaded(); }, 15000));
            EXPECT_EQ(reward->currentPage(), CYnLiveFormReward::PageBegin);
            EXPECT_FALSE(reward->isOrderPending());
            EXPECT_TRUE(reward->webChatQRCode().isEmpty());
            EXPECT_EQ(shownCode(reward), "");

            // That order paid late: not this opening's.
            ASSERT_EQ(livemgr::http("POST", "/_test/gifts/pay",
                                    QStringLiteral(R"({"random":"%1"})").arg(order).toUtf8())
                          .first,
                      200);
            const QByteArray line =
                R"({"uid":10001,"event":"message","args":[[{"type":"C","date":1,"content":{"id":"10003","userId":"10003","name":"carol","message":"付款以后"}}]]})";
            const int before = liveroom::occurrences(form->ui()->chatView, QStringLiteral("付款以后"));
            ASSERT_EQ(livemgr::http("POST", "/_test/chat/push", line).first, 200);
            ASSERT_TRUE(lctest::pumpUntil(
                [&] {
                    return liveroom::occurrences(form->ui()->chatView, QStringLiteral("付款以后")) ==
                           before + 1;
                },
                15000));
            EXPECT_EQ(reward->currentPage(), CYnLiveFormReward::PageBegin);

            // The next order shows its own code.
            js(reward->beginView(), "redPaper.amount = 6.66; $('#reward').click(); 0");
            EXPECT_EQ(reward->currentPage(), CYnLiveFormReward::PageCode);
            EXPECT_EQ(shownCode(reward), "") << "no code before the order's own";
            ASSERT_TRUE(lctest::pumpUntil([&] { return !shownCode(reward).isEmpty(); }, 15000));
            EXPECT_NE(lastOrder(), order);
            reward->clickClose();
        }

    livemgr::http("POST", "/_test/gifts/stage", R"({"course_id":3021,"on":false})");
}
