// The gift bar in a real live window against the stand-in: alice, in Bob's
// course with someone on the stage, sends flowers (the service debits and
// the forms show the service's available score) and gives a 5.20 reward
// (the code page, the test hook pays, the thank-you page).
#include <gtest/gtest.h>

#include "../../live/LiveMgrTestKit.h"
#include "../live/LiveRoomTestKit.h"
#include "GiftTestKit.h"
#include "LiveRoomStandIns.h"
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

}  // namespace

TEST(GiftRoom, FlowersDebitAndTheRewardIsPaid)
{
    lctest::TempHome home;
    ASSERT_TRUE(livemgr::service().isRunning()) << livemgr::service().errorString().toStdString();
    ASSERT_TRUE(livemgr::signIn(10001, home.path()));
    ASSERT_EQ(livemgr::http("POST", "/_test/gifts/score", R"({"uid":10001,"score":300})").first, 200);
    ASSERT_EQ(livemgr::http("POST", "/_test/gifts/stage", R"({"course_id":3021,"on":true})").first, 200);

    ynInstallLiveGifts();
    auto mgr = std::make_shared<CYnLiveMgr>();
    mgr->setNeighbours(lctest::quietRoomNeighbours(mgr));
    ynInstallLiveService(mgr);
    StageTakenHandle handle;
    registerHandle(eIdLive, &handle);

    auto* form = liveroom::openWindowFor(*mgr, 10001, 3021);
    ASSERT_NE(form, nullptr);
    mgr->enterLiveCourse(3021);
    auto* bar = dynamic_cast<CYnLiveFormRewards*>(form->ui()->seams.rewards);
    ASSERT_NE(bar, nullptr);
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
    form->closeForm();
    lctest::pumpUntil([&] { return !form->isVisible() && mgr->liveChat() == nullptr; }, 10000);
    mgr->setLoginUser(0);
    CYnLiveChatImpl::releasePending();
    ynInstallLiveService(nullptr);
    delete form;
    unregisterHandle(eIdLive);
}
