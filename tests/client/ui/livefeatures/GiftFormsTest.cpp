// The gift bar and the fireworks panel, offscreen, with a recording live
// presenter: buttons and their forms, the nobody-on-stage balloon, gift
// results by kind and code, scores passed on, the reward form's events,
// following the window, and the panel's score rules.
#include <gtest/gtest.h>

#include <QCursor>
#include <QLabel>
#include <QTimer>

#include "GiftTestKit.h"
#include "YnBalloonTip.h"
#include "YnControlBarParts.h"
#include "YnLabel.h"
#include "YnLiveApiRecords.h"
#include "YnLiveEventType.h"
#include "YnLiveFeatures.h"
#include "YnLiveFormFirework.h"
#include "YnLiveFormReward.h"
#include "YnLiveFormRewards.h"
#include "YnLiveRewardWeb.h"

using namespace gifttest;

namespace {

// Builds the answer the bar gets after a gift was sent. The type has to be eLiveEventGiftResult,
// because onGiftSendResult passes over a record with another type. The text is what the balloon
// shows when the code reports a failure.
SharedYnBasePtr giftResult(int kind, int code, int available, const std::wstring& text = L"")
{
    auto r = std::make_shared<YnLiveChatGiftExchange>();
    r->type = eLiveEventGiftResult;
    r->giftType = kind;
    r->code = code;
    r->availableScore = available;
    r->text = text;
    return r;
}

// A shown window with a gift bar in it. The bar is made with the window as its parent and is not
// deleted here: the window, held by value, takes it along when the struct goes out of scope. Tests
// declare their LiveHandleScope before the Bar, so the presenter outlives the bar and its forms.
struct Bar
{
    Bar()
    {
        window.resize(900, 600);
        window.move(100, 100);
        bar = new CYnLiveFormRewards(&window, nullptr);
        // Forms open upward from the buttons. With the window at y 100 the bar sits near y 640 on
        // the screen, which leaves room above it for a form such as the fireworks panel, 277 px
        // high.
        bar->move(600, 540);
        window.show();
    }
    QWidget window;
    CYnLiveFormRewards* bar;
};

}  // namespace

TEST(GiftBar, InstalledAsTheControlBarsGiftBarWithItsButtons)
{
    // Cleared first, so that the check after the install proves the installer filled the hook and
    // not something that ran earlier in the same process.
    ynControlBarParts().giftBar = nullptr;
    ynInstallLiveGifts();
    ASSERT_TRUE(ynControlBarParts().giftBar);
    QWidget parent;
    IYnLiveFormRewards* made = ynControlBarParts().giftBar(&parent, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->widget()->parent(), &parent);
    // The hook returns the interface; the single buttons are reached through the concrete class.
    auto* bar = dynamic_cast<CYnLiveFormRewards*>(made);
    ASSERT_NE(bar, nullptr);
    const struct
    {
        QPushButtonCircle* button;
        const char* icon;
        QString tip;
    } buttons[] = {{bar->buttonFlower(), "buttonFlowerIcon", "Flower"},
                   {bar->buttonGoldMic(), "buttonGoldMicIcon", QString("金话筒")},
                   {bar->buttonFirework(), "buttonFireworkIcon", ""},
                   {bar->buttonReward(), "buttonRewardIcon", "Reward"}};
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->objectName(), "buttonCircle");
        EXPECT_EQ(b.button->size(), QSize(42, 42));
        EXPECT_EQ(b.button->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(b.button->iconLabel()->objectName(), b.icon);
        EXPECT_EQ(b.button->iconLabel()->size(), QSize(32, 32));
        EXPECT_EQ(b.button->toolTip(), b.tip);
    }
    EXPECT_EQ(made->flowerButton(), bar->buttonFlower());
    // The hook is global to the process, so it is emptied again for the tests that follow.
    ynControlBarParts().giftBar = nullptr;
}

TEST(GiftBar, NobodyOnStageShowsOneBalloonAndNoForm)
{
    LiveHandleScope scope;
    // With nobody on stage openGiftForm has to stop at the balloon, before it makes a form or asks
    // for the score.
    scope.handle.onStage = false;
    Bar b;
    b.bar->openGiftForm(b.bar->buttonFlower());
    // A QPointer, because the second balloon may delete the first: it then reads as null instead
    // of dangling.
    QPointer<QWidget> first = b.bar->stageTip();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    b.bar->openGiftForm(b.bar->buttonFlower());
    ASSERT_TRUE(b.bar->stageTip());
    EXPECT_NE(b.bar->stageTip(), first.data());
    // Deleted or just hidden, both are accepted; what counts is that two balloons are not on the
    // screen together.
    EXPECT_TRUE(!first || !first->isVisible());
    EXPECT_EQ(b.bar->flowerForm(), nullptr);
    EXPECT_EQ(b.bar->rewardForm(), nullptr);
    // initScore before any form exists does nothing.
    b.bar->initScore(300, 10);
    // No form has been made at this point, so each of these calls has to cope with null form
    // pointers.
    b.bar->updateAvailableScore(300);
    b.bar->setRewardQRCode(1, 5.2, "x", "100011700000000001");
    b.bar->onRewardPaid(3021, 5.2);
    EXPECT_EQ(b.bar->goldMicForm(), nullptr);
    // Opening a form asks the presenter for the score, as the next test counts, so zero shows that
    // the refusal came before that.
    EXPECT_EQ(scope.handle.scoreAsks, 0);
}

TEST(GiftBar, EachButtonOpensItsFormCentredOnTheButtonAndKeepsIt)
{
    LiveHandleScope scope;
    Bar b;
    b.bar->openGiftForm(b.bar->buttonFlower());
    CYnLiveFormFlower* flower = b.bar->flowerForm();
    ASSERT_NE(flower, nullptr);
    // The flower form need not be visible when openGiftForm returns, so events are pumped until it
    // is. The fireworks panel below is expected to be visible at once.
    ASSERT_TRUE(lctest::pumpUntil([&] { return flower->isVisible(); }, 15000));
    const QPoint top = b.bar->buttonFlower()->mapToGlobal(QPoint(b.bar->buttonFlower()->width() / 2, 0));
    // The form's bottom edge lies on the button's top edge and their middles line up: for a button
    // 42 px wide at x 700 the middle is 721, and a form 300 px wide would start at 571.
    EXPECT_EQ(flower->pos(), QPoint(top.x() - flower->width() / 2, top.y() - flower->height()));
    EXPECT_EQ(scope.handle.scoreAsks, 1);
    // A second click on the same button has to find the form already made, not build another one
    // and lose its page.
    b.bar->openGiftForm(b.bar->buttonFlower());
    EXPECT_EQ(b.bar->flowerForm(), flower);
    b.bar->openGiftForm(b.bar->buttonFirework());
    ASSERT_NE(b.bar->fireworkForm(), nullptr);
    EXPECT_TRUE(b.bar->fireworkForm()->isVisible());
    b.bar->openGiftForm(b.bar->buttonGoldMic());
    ASSERT_NE(b.bar->goldMicForm(), nullptr);
    ASSERT_TRUE(lctest::pumpUntil([&] { return b.bar->goldMicForm()->isVisible(); }, 15000));
    // Scores: the radix goes to the gold microphone, 1 to the flower.
    b.bar->initScore(250, 20);
    EXPECT_EQ(b.bar->goldMicForm()->radix(), 20);
    EXPECT_EQ(b.bar->flowerForm()->radix(), 1);
    EXPECT_EQ(b.bar->flowerForm()->lastScore(), 250);
    EXPECT_EQ(b.bar->fireworkForm()->scoreLabel()->text(), "250");
    // Picks the card for ten so that the picture shows a selection. The closing 0 makes the
    // script's value a plain number instead of the jQuery object that click() returns.
    js(b.bar->goldMicForm()->webView(), "$('.ui-mike .card[data-count=10]').click(); 0");
    saveShot(b.bar, "gift_bar.png");
    saveShot(b.bar->goldMicForm(), "gift_goldmic.png");
    saveShot(b.bar->fireworkForm(), "gift_firework.png");
    // A new room closes the forms but keeps them.
    b.bar->setButtonsDisabled(true);
    EXPECT_FALSE(b.bar->buttonReward()->isEnabled());
    // resetForms also enables the buttons again, which were disabled just before.
    b.bar->resetForms();
    EXPECT_TRUE(b.bar->buttonReward()->isEnabled());
    EXPECT_FALSE(flower->isVisible());
    EXPECT_EQ(b.bar->flowerForm(), flower);
    // The 250 of the old room must not stay on the panel: it shows the fetching text until a new
    // score arrives.
    EXPECT_EQ(b.bar->fireworkForm()->scoreLabel()->text(), QString("获取中..."));
}

TEST(GiftBar, GiftResultsByKindAndCode)
{
    LiveHandleScope scope;
    // Code 0 for kinds 1 to 4 is a success: no balloon, and the new score is taken. Another code
    // for kinds 1, 3 and 4 raises the balloon and changes no score. Kinds 5, 0 and -1 are not the
    // bar's business, whatever the code.
    const struct
    {
        int kind, code;
        bool balloon, dismissed;
    } rows[] = {
        {1, 0, false, true},  {2, 0, false, true},  {3, 0, false, true},   {4, 0, false, true},
        {1, 3, true, false},  {3, 3, true, false},  {4, 2, true, false},   {5, 0, false, false},
        {5, 3, false, false}, {0, 0, false, false}, {-1, 1, false, false},
    };
    for (const auto& r : rows) {
        // A new bar for each row, so that a balloon or a score left by one row cannot make the
        // next one pass.
        Bar b;
        for (auto* button : {b.bar->buttonFlower(), b.bar->buttonGoldMic(), b.bar->buttonFirework()})
            b.bar->openGiftForm(button);
        // The start score of 500 differs from the 120 in the result, so the checks below can tell
        // which of the two a form holds.
        b.bar->initScore(500, 10);
        ASSERT_TRUE(lctest::pumpUntil(
            [&] { return b.bar->flowerForm()->isLoaded() && b.bar->goldMicForm()->isLoaded(); }, 15000));
        // Three forms were opened one after another, so the flower's state is read here rather
        // than assumed; a result that dismisses nothing must leave it as it was.
        const bool flowerShown = b.bar->flowerForm()->isShowRequested();
        b.bar->onGiftSendResult(giftResult(r.kind, r.code, 120, L"<b>积分不足</b>"));
        const QString where = QString("kind %1 code %2").arg(r.kind).arg(r.code);
        EXPECT_EQ(b.bar->resultTip() != nullptr, r.balloon) << qPrintable(where);
        if (r.balloon) {
            auto* tip = qobject_cast<CYnBalloonTip*>(b.bar->resultTip());
            ASSERT_NE(tip, nullptr);
            // The service's text contains markup on purpose: the label has to show the tags as
            // characters, not render them as bold.
            EXPECT_EQ(tip->textLabel()->text(), QString("<b>积分不足</b>"));
            EXPECT_EQ(tip->textLabel()->textFormat(), Qt::PlainText);
        }
        // Success: the service's score in every form, the sender dismissed.
        const int expected = r.dismissed ? 120 : 500;
        // For example kind 3 with code 0 gives 120 in both web forms though neither sent the gift,
        // while kind 1 with code 3 leaves both at 500.
        EXPECT_EQ(b.bar->flowerForm()->lastScore(), expected) << qPrintable(where);
        EXPECT_EQ(b.bar->goldMicForm()->lastScore(), expected) << qPrintable(where);
        // Kind 4 is the flower's own gift, so its success takes back the request to show the
        // flower form.
        if (r.dismissed && r.kind == 4) EXPECT_FALSE(b.bar->flowerForm()->isShowRequested());
        // Kinds 2 and 3 are the small and the big firework. Dismissing the panel puts it back to
        // the fetching text, so it does not show the 120.
        if (r.dismissed && (r.kind == 2 || r.kind == 3))
            EXPECT_EQ(b.bar->fireworkForm()->scoreLabel()->text(), QString("获取中..."));
        if (!r.dismissed) EXPECT_EQ(b.bar->flowerForm()->isShowRequested(), flowerShown);
    }
    // Records of another type do nothing.
    Bar b;
    // Two near misses: the right class with another type, then the right type on a plain base
    // record. The handler has to check both the type and the class.
    auto other = giftResult(4, 0, 1);
    other->type = eLiveEventFlowerResult;
    b.bar->onGiftSendResult(other);
    b.bar->onGiftSendResult(std::make_shared<_YnBase>(eLiveEventGiftResult, 0));
    EXPECT_EQ(b.bar->resultTip(), nullptr);
}

TEST(GiftBar, VisibilityFromTheRoomAndTheFireworksPanelMadeAtOnce)
{
    LiveHandleScope scope;
    Bar b;
    b.bar->setRewardVisible(false);
    b.bar->setGoldMicVisible(true);
    // The arguments are the small and the big firework. One of them is enough to show the button,
    // and the panel is made here without a click so that it can hold the two allowances.
    b.bar->setFireworkVisible(false, true);
    b.bar->setFlowerVisible(false);
    EXPECT_FALSE(b.bar->isRewardVisible());
    EXPECT_TRUE(b.bar->buttonGoldMic()->isVisible());
    EXPECT_TRUE(b.bar->buttonFirework()->isVisible());
    EXPECT_FALSE(b.bar->buttonFlower()->isVisible());
    ASSERT_NE(b.bar->fireworkForm(), nullptr);
    EXPECT_FALSE(b.bar->fireworkForm()->smallAllowed());
    EXPECT_TRUE(b.bar->fireworkForm()->bigAllowed());
    // With neither kind allowed the button goes away.
    b.bar->setFireworkVisible(false, false);
    EXPECT_FALSE(b.bar->buttonFirework()->isVisible());
}

TEST(GiftBar, RewardFormFollowsItsOrderAlsoWhileHidden)
{
    LiveHandleScope scope;
    Bar b;
    // The teacher's name comes from a callback, and the page is expected to show it once the form
    // is open.
    b.bar->setTeacherSource([] { return QString("Bob"); }, nullptr);
    b.bar->openGiftForm(b.bar->buttonReward());
    CYnLiveFormReward* form = b.bar->rewardForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(lctest::pumpUntil([&] { return form->isVisible(); }, 15000));
    EXPECT_EQ(jsText(form->beginView(), "$('.teacherName').text()"), "Bob");
    form->clickReward("5.20");
    ASSERT_EQ(scope.handle.rewards.size(), 1u);
    // The form keeps the serial of the order it placed; a payment code is matched to the order by
    // that serial.
    EXPECT_EQ(form->orderSerial(), scope.handle.serials.back());
    b.bar->setRewardQRCode(0, 5.2, "/tmp/pay.png", scope.handle.serials.back());
    // The code arrives as a local file path and is kept as a file URL that a page can load.
    EXPECT_EQ(form->webChatQRCode(), "file:///tmp/pay.png");
    b.bar->setRewardTeacherName("Bob 2");
    EXPECT_EQ(jsText(form->beginView(), "$('.teacherName').text()"), "Bob 2");
    // A payment carries no serial, just the course's id and the amount. It moves the form from the
    // code to the thanks.
    b.bar->onRewardPaid(3021, 5.2);
    EXPECT_EQ(form->currentPage(), CYnLiveFormReward::PageFinish);

    // The next order: the pointer leaves the form (it hides) while the
    // student pays on her phone. Its code and its payment still reach it;
    // the next opening starts at the amounts, the paid order gone.
    form->clickContinue();
    form->clickReward("6.66");
    ASSERT_EQ(scope.handle.rewards.size(), 2u);
    // Hiding must not drop a pending order, otherwise the code and the payment below would be
    // lost.
    form->hide();
    b.bar->setRewardQRCode(0, 6.66, "/tmp/second.png", scope.handle.serials.back());
    EXPECT_EQ(form->webChatQRCode(), "file:///tmp/second.png");
    EXPECT_EQ(form->currentPage(), CYnLiveFormReward::PageCode);
    b.bar->onRewardPaid(3021, 6.66);
    EXPECT_EQ(form->currentPage(), CYnLiveFormReward::PageFinish);
    EXPECT_FALSE(form->isOrderPending());
    b.bar->openGiftForm(b.bar->buttonReward());
    ASSERT_TRUE(lctest::pumpUntil([&] { return form->isVisible(); }, 15000));
    EXPECT_EQ(form->currentPage(), CYnLiveFormReward::PageBegin);
    EXPECT_TRUE(form->webChatQRCode().isEmpty());

    // Hidden with no order of its own: a code or a payment changes nothing.
    form->hide();
    // The serial is that of the order just paid. Even a matching serial is not accepted any more,
    // since the order ended with its payment and the next opening cleared it.
    b.bar->setRewardQRCode(0, 5.2, "/tmp/other.png", scope.handle.serials.back());
    b.bar->onRewardPaid(3021, 6.66);
    EXPECT_EQ(form->currentPage(), CYnLiveFormReward::PageBegin);
    EXPECT_TRUE(form->webChatQRCode().isEmpty());
}

TEST(GiftBar, ARoomChangeDropsTheOrderAndItsPaymentCode)
{
    LiveHandleScope scope;
    Bar b;
    b.bar->setTeacherSource([] { return QString("Bob"); }, nullptr);
    // {hidden or open when the room changes} x {a late answer of the old
    // room's order: none, its code, its payment}.
    for (bool openAtChange : {false, true})
        for (int late = 0; late < 3; ++late) {
            // Six passes share one bar and one form, so whatever a pass leaves behind would show
            // up in the next; this text names the pass that failed.
            const std::string where = std::string(openAtChange ? "open" : "hidden") +
                                      " at the change, late answer " + std::to_string(late);
            b.bar->openGiftForm(b.bar->buttonReward());
            CYnLiveFormReward* form = b.bar->rewardForm();
            ASSERT_NE(form, nullptr);
            ASSERT_TRUE(lctest::pumpUntil([&] { return form->isVisible(); }, 15000)) << where;
            form->clickReward("5.20");
            // Kept now, because the late code further down has to carry the serial of the order
            // that the room change dropped.
            const QString order = scope.handle.serials.back();
            b.bar->setRewardQRCode(0, 5.2, "/tmp/course3021.png", order);
            ASSERT_EQ(form->currentPage(), CYnLiveFormReward::PageCode) << where;
            if (!openAtChange) form->hide();

            // The reset has to clear the order, its code and the form's visibility, no matter
            // whether the form was open or already hidden.
            b.bar->resetForms();  // the window moves to the next course
            EXPECT_FALSE(form->isVisible()) << where;
            EXPECT_FALSE(form->isOrderPending()) << where;
            EXPECT_TRUE(form->webChatQRCode().isEmpty()) << where;
            // The late answer falls between the reset and the next opening, when the form has no
            // order for it to belong to.
            if (late == 1) b.bar->setRewardQRCode(0, 5.2, "/tmp/course3021.png", order);
            if (late == 2) b.bar->onRewardPaid(3021, 5.2);

            b.bar->openGiftForm(b.bar->buttonReward());
            ASSERT_TRUE(lctest::pumpUntil([&] { return form->isVisible() && form->isLoaded(); }, 15000))
                << where;
            // A late code or payment must not bring back the code page or the thanks: the form
            // opens at the amounts.
            EXPECT_EQ(form->currentPage(), CYnLiveFormReward::PageBegin) << where;
            EXPECT_TRUE(form->webChatQRCode().isEmpty()) << where;
            EXPECT_EQ(jsText(form->beginView(), "$('.teacherName').text()"), "Bob") << where;
            form->hide();
        }
}

// The answers to an order of the last room that come after the form was
// opened again in the next room and ordered there: {its payment code, its
// payment, both} x {the form open, hidden while she pays}. Neither reaches
// the new order; the new order's own code and payment do.
TEST(GiftBar, LateAnswersOfTheLastRoomsOrderDoNotReachTheNextOrder)
{
    LiveHandleScope scope;
    Bar b;
    b.bar->setTeacherSource([] { return QString("Bob"); }, nullptr);
    // The number is used as two bits: 1 is the late code, 2 the late payment, and 3 sets both.
    for (int late = 1; late <= 3; ++late)
        for (bool hidden : {false, true}) {
            const std::string where = std::string(late == 1   ? "its code"
                                                  : late == 2 ? "its payment"
                                                              : "both") +
                                      (hidden ? ", the form hidden" : ", the form open");
            // Set back on each pass, since the previous one ended in course 3022.
            scope.handle.liveId = 3021;
            b.bar->openGiftForm(b.bar->buttonReward());
            CYnLiveFormReward* form = b.bar->rewardForm();
            ASSERT_NE(form, nullptr);
            ASSERT_TRUE(lctest::pumpUntil([&] { return form->isVisible() && form->isLoaded(); }, 15000))
                << where;
            form->clickReward("5.20");
            const QString older = scope.handle.serials.back();

            // The next room: the form again, and an order there.
            b.bar->resetForms();
            scope.handle.liveId = 3022;
            b.bar->openGiftForm(b.bar->buttonReward());
            ASSERT_TRUE(lctest::pumpUntil([&] { return form->isVisible() && form->isLoaded(); }, 15000))
                << where;
            // The same amount as in the last room, on purpose: the amount cannot tell the two
            // orders apart, so the code has to be matched by its serial and the payment by its
            // course id.
            form->clickReward("5.20");
            const QString newer = scope.handle.serials.back();
            ASSERT_NE(older, newer);
            if (hidden) form->hide();

            // The last room's answers arrive late.
            if (late & 1) b.bar->setRewardQRCode(0, 5.2, "/tmp/course3021.png", older);
            if (late & 2) b.bar->onRewardPaid(3021, 5.2);
            // The new order is still waiting: on the code page, with no code yet. The old picture
            // here would have the student pay for the last course.
            EXPECT_TRUE(form->webChatQRCode().isEmpty()) << where;
            EXPECT_EQ(form->currentPage(), CYnLiveFormReward::PageCode) << where;
            EXPECT_TRUE(form->isOrderPending()) << where;

            // Its own answers do: the code, then (hidden or not) the thanks.
            b.bar->setRewardQRCode(0, 5.2, "/tmp/course3022.png", newer);
            EXPECT_EQ(form->webChatQRCode(), "file:///tmp/course3022.png") << where;
            // The amount is the same as in the late payment; the course id 3022 is what makes this
            // one count.
            b.bar->onRewardPaid(3022, 5.2);
            EXPECT_EQ(form->currentPage(), CYnLiveFormReward::PageFinish) << where;
            EXPECT_FALSE(form->isOrderPending()) << where;
            form->hide();
            b.bar->resetForms();
        }
}

// An order that did not go out (no room chat yet) or that the service
// refused: the form goes back to the amount page and says so, never waits on
// the code page for ever, drops what comes for that order later, and the next
// order goes through.
TEST(GiftBar, AnOrderThatGotNoCodeGoesBackToTheAmountPageAndTheNextGoesThrough)
{
    LiveHandleScope scope;
    Bar b;
    b.bar->setTeacherSource([] { return QString("Bob"); }, nullptr);
    // Four passes: not sent or refused, each with the form open and hidden. Between passes the
    // form is hidden and reset.
    for (bool sent : {false, true})
        for (bool hidden : {false, true}) {
            const std::string where = std::string(sent ? "refused" : "not sent") +
                                      (hidden ? ", the form hidden" : ", the form open");
            b.bar->openGiftForm(b.bar->buttonReward());
            CYnLiveFormReward* form = b.bar->rewardForm();
            ASSERT_NE(form, nullptr);
            ASSERT_TRUE(lctest::pumpUntil([&] { return form->isVisible() && form->isLoaded(); }, 15000))
                << where;
            // Text in a message element that is not displayed counts as no message.
            const auto message = [&] {
                return jsText(form->beginView(),
                              "$('#message').css('display') == 'none' ? '' : $('#message').text()");
            };
            // From the second pass on this also shows that the message of the previous failure is
            // gone when the form opens again.
            ASSERT_TRUE(message().isEmpty()) << where;

            scope.handle.rewardsGoOut = sent;
            form->clickReward("5.20");
            // The order has a serial even when it did not go out, so a late code can still be
            // tried against it below.
            const QString order = scope.handle.serials.back();
            if (hidden) form->hide();
            // An empty picture path is how the refusal reaches the form. In the pass that was not
            // sent no answer comes at all, and the form has to find its way back by itself.
            if (sent) b.bar->setRewardQRCode(0, 5.2, QString(), order);
            // The return to the amount page may come after clickReward has returned, so events are
            // pumped for up to 10 s.
            ASSERT_TRUE(
                lctest::pumpUntil([&] { return form->currentPage() == CYnLiveFormReward::PageBegin; }, 10000))
                << where;
            EXPECT_FALSE(form->isOrderPending()) << where;
            EXPECT_FALSE(message().isEmpty()) << where;

            // What comes later for that order changes nothing.
            b.bar->setRewardQRCode(0, 5.2, "/tmp/late.png", order);
            // The id and the amount fit the failed order, but with nothing pending the payment
            // must not lead to the thanks.
            b.bar->onRewardPaid(3021, 5.2);
            EXPECT_EQ(form->currentPage(), CYnLiveFormReward::PageBegin) << where;
            EXPECT_TRUE(form->webChatQRCode().isEmpty()) << where;

            // She tries again: the order goes out, its code comes and stays.
            if (hidden) {
                b.bar->openGiftForm(b.bar->buttonReward());
                ASSERT_TRUE(lctest::pumpUntil([&] { return form->isVisible(); }, 15000)) << where;
                EXPECT_EQ(form->currentPage(), CYnLiveFormReward::PageBegin) << where;
            }
            scope.handle.rewardsGoOut = true;
            // The presenter's list grows over the passes, so the new order is counted against its
            // size just before the click.
            const size_t sentBefore = scope.handle.rewards.size();
            form->clickReward("5.20");
            ASSERT_EQ(scope.handle.rewards.size(), sentBefore + 1) << where;
            EXPECT_EQ(form->currentPage(), CYnLiveFormReward::PageCode) << where;
            b.bar->setRewardQRCode(0, 5.2, "/tmp/again.png", scope.handle.serials.back());
            EXPECT_EQ(form->webChatQRCode(), "file:///tmp/again.png") << where;
            // Receiving the code does not finish the order; it stays pending until the payment
            // below.
            EXPECT_TRUE(form->isOrderPending()) << where;
            b.bar->onRewardPaid(3021, 5.2);
            EXPECT_EQ(form->currentPage(), CYnLiveFormReward::PageFinish) << where;
            form->hide();
            b.bar->resetForms();
        }
}

TEST(GiftBar, VisibleFormsFollowTheWindowHiddenOnesStay)
{
    LiveHandleScope scope;
    Bar b;
    b.bar->openGiftForm(b.bar->buttonFirework());
    b.bar->setFireworkVisible(true, true);
    b.bar->openGiftForm(b.bar->buttonGoldMic());
    CYnLiveFormFirework* fire = b.bar->fireworkForm();
    ASSERT_TRUE(lctest::pumpUntil([&] { return b.bar->goldMicForm()->isVisible(); }, 15000));
    // The panel is hidden after it was placed, so it has a known position that must not change.
    fire->hide();
    const QPoint micAt = b.bar->goldMicForm()->pos();
    const QPoint fireAt = fire->pos();
    // The bar is inside the window, so its buttons move on the screen by the same (10, -5) and a
    // visible form has to shift by exactly that.
    b.window.move(b.window.pos() + QPoint(10, -5));
    b.bar->moveRewardForm();
    b.bar->moveGoldMicForm();
    // One call serves two forms here: the flower form was not opened in this test and the
    // fireworks panel is hidden, so nothing should move.
    b.bar->moveFlowerAndFireworkForms();
    EXPECT_EQ(b.bar->goldMicForm()->pos(), micAt + QPoint(10, -5));
    EXPECT_EQ(fire->pos(), fireAt);
}

TEST(GiftFirework, ScoreAndAllowancesDecideTheButtons)
{
    LiveHandleScope scope;
    // The small firework needs a score of 100 and the big one 200, each only if the room allows
    // it. The link appears when the score is too low for what is allowed, as at 99, but not when
    // nothing is allowed, as in the row with 1000.
    const struct
    {
        bool small, big;
        int score;
        bool smallOn, bigOn, link;
    } rows[] = {
        {true, true, 99, false, false, true},      {true, true, 100, true, false, false},
        {true, true, 199, true, false, false},     {true, true, 200, true, true, false},
        {false, true, 250, false, true, false},    {true, false, 250, true, false, false},
        {false, false, 1000, false, false, false}, {true, true, 0, false, false, true},
    };
    for (const auto& r : rows) {
        CYnLiveFormFirework panel;
        panel.setFireworkAllowed(r.small, r.big);
        EXPECT_EQ(panel.scoreLabel()->text(), QString("获取中..."));
        // Allowed but with no score yet: the button stays off until initScore tells what the
        // student can pay for.
        EXPECT_FALSE(panel.smallButton()->isEnabled());
        // The score is the second argument here, while the bar's own initScore takes it first.
        panel.initScore(10, r.score);
        const QString where = QString("%1/%2 score %3").arg(r.small).arg(r.big).arg(r.score);
        EXPECT_EQ(panel.scoreLabel()->text(), QString::number(r.score));
        EXPECT_EQ(panel.smallButton()->isEnabled(), r.smallOn) << qPrintable(where);
        EXPECT_EQ(panel.bigButton()->isEnabled(), r.bigOn) << qPrintable(where);
        // isHidden reads the link's own state. The panel is not shown in this test, so isVisible
        // would be false for each row.
        EXPECT_EQ(!panel.noScoreLink()->isHidden(), r.link) << qPrintable(where);
        // Every click one firework; a disabled one sends nothing.
        scope.handle.gifts.clear();
        panel.smallButton()->click();
        panel.smallButton()->click();
        panel.bigButton()->click();
        // A direct call for the small kind has to obey the same rule as its button: nothing goes
        // out when the small firework is off.
        panel.sendFirework(2);
        std::vector<std::pair<int, int>> want;
        // Two clicks and the direct call make three small ones, and the big click came before the
        // last of them. At 200 with both allowed the order is small, small, big, small; with just
        // the big one allowed the list holds a single {1, 3}.
        if (r.smallOn) want.insert(want.end(), 3, {1, 2});
        if (r.bigOn) want.insert(want.end() - (r.smallOn ? 1 : 0), {1, 3});
        EXPECT_EQ(scope.handle.gifts, want) << qPrintable(where);
    }
    // updateScore leaves the panel; dismiss goes back to fetching.
    CYnLiveFormFirework panel;
    panel.setFireworkAllowed(true, true);
    panel.initScore(0, 300);
    // 10 would be too little for either firework, yet the button stays on: updateScore does not
    // decide the buttons again.
    panel.updateScore(10);
    EXPECT_TRUE(panel.bigButton()->isEnabled());
    panel.dismiss();
    EXPECT_FALSE(panel.bigButton()->isEnabled());
    // After dismiss the score is unknown again, so the panel must not claim that it is too low.
    EXPECT_TRUE(panel.noScoreLink()->isHidden());
    EXPECT_EQ(panel.objectName(), "CYnLiveFormFirework");
    EXPECT_EQ(panel.size(), QSize(334, 277));
}

TEST(GiftBar, AFormStaysOpenWhileThePointerIsOnItsButton)
{
    LiveHandleScope scope;
    Bar b;
    b.bar->openGiftForm(b.bar->buttonFirework());
    CYnLiveFormFirework* fire = b.bar->fireworkForm();
    ASSERT_TRUE(fire->isVisible());
    QPushButtonCircle* button = b.bar->buttonFirework();
    QCursor::setPos(button->mapToGlobal(button->rect().center()));
    // Some platforms ignore setPos. The rest depends on where the pointer really is, so the test
    // is skipped there rather than failed.
    if (QCursor::pos() != button->mapToGlobal(button->rect().center()))
        GTEST_SKIP() << "this platform does not move the pointer";
    // Called directly instead of waiting for the timer: with the pointer on the form's own button
    // the request to hide is refused.
    fire->tryHide();
    EXPECT_TRUE(fire->isVisible());
    // Leaving the button starts the delayed check; off the button it hides.
    QCursor::setPos(QPoint(5, 5));
    // The signal is emitted by hand, so the test does not depend on the platform reporting that
    // the pointer left the button.
    Q_EMIT button->signalLeave(nullptr);
    // Leaving starts a timer instead of hiding the form at once; the check itself is then run
    // directly, without waiting for it.
    EXPECT_TRUE(fire->hideTimer()->isActive());
    fire->tryHide();
    EXPECT_FALSE(fire->isVisible());
}
