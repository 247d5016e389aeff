// The gift and reward pages as the forms show them (offscreen): every page
// function by its effect on the page, the page rules as tables, the bridge
// calls reaching the live presenter, hostile texts shown as typed, and
// forced bridge values that must send nothing.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "GiftTestKit.h"
#include "YnChatHtml.h"
#include "YnLiveFormReward.h"
#include "YnLiveRewardWeb.h"

using namespace gifttest;

namespace {

// Spins the event loop for up to 15 seconds until the form reports its page loaded, because
// scripts run before that would find no page. The check is an EXPECT, since a gtest ASSERT cannot
// be used in a function that returns a value. After a timeout the form is therefore still
// returned, and the test goes on with the failure recorded.
template <typename Form>
std::unique_ptr<Form> loaded()
{
    auto form = std::make_unique<Form>();
    EXPECT_TRUE(lctest::pumpUntil([&] { return form->isLoaded(); }, 15000));
    return form;
}

// The panel of the page's current type.
QString panel(CYnLiveRewardWeb& f)
{
    return f.getType() == "flower" ? ".ui-flower" : ".ui-mike";
}

// Reads the computed display of one element in the current panel. The value belongs to the element
// itself: a child of a hidden panel still reports its own display, so "none" here means that this
// very element was hidden.
QString shown(CYnLiveRewardWeb& f, const QString& selector)
{
    return jsText(f.webView(), QString("$('%1 %2').css('display')").arg(panel(f), selector));
}

// val() alone fires no event, so the input event is triggered by hand to run the page's cleaning
// and cost rules. The text goes unescaped between single quotes, so callers must pass none with a
// quote or backslash. The closing 0 makes the script evaluate to a plain number instead of a
// jQuery object.
void type(CYnLiveRewardWeb& f, const QString& text)
{
    js(f.webView(),
       QString("$('%1 .countInput').val(%2).trigger('input'); 0").arg(panel(f), QString("'%1'").arg(text)));
}

}  // namespace

// Each view holds both panels, and the form's type decides which one is displayed. The texts and
// card list are compared literally, so changed wording or a reordered card fails here.
TEST(GiftPages, PageStartShowsThePanelOfItsTypeWithNothingToSend)
{
    // Declared before the forms, so it is destroyed after them and the handle outlives every form
    // that reports to it.
    LiveHandleScope scope;
    auto flower = loaded<CYnLiveFormFlower>();
    auto mike = loaded<CYnLiveFormGoldMic>();
    EXPECT_EQ(jsText(flower->webView(), "$('.ui-flower').css('display')"), "block");
    EXPECT_EQ(jsText(flower->webView(), "$('.ui-mike').css('display')"), "none");
    EXPECT_EQ(jsText(mike->webView(), "$('.ui-mike').css('display')"), "block");
    EXPECT_EQ(jsText(mike->webView(), "$('.ui-flower').css('display')"), "none");
    EXPECT_EQ(jsText(mike->webView(), "$('.ui-mike .title').text()"),
              QString("赠给金话筒（1金话筒=10积分）"));
    EXPECT_EQ(jsText(mike->webView(), "$('#mikeInput').attr('placeholder')"), QString("赠送金话筒数量"));
    EXPECT_EQ(jsText(flower->webView(), "$('#flowerInput').attr('placeholder')"), QString("赠送鲜花数量"));
    EXPECT_EQ(
        jsText(flower->webView(),
               "$('.ui-flower .card').map(function(){return $(this).attr('data-count')+$(this).find('span')"
               ".text();}).get().join(',')"),
        QString("10十全十美,28要发,66工作顺利,188要抱抱,520我爱你,1314一生一世"));
    // Available 0: the not-enough link, no cost line, sending off, all cards off.
    EXPECT_NE(shown(*flower, ".noScore"), "none");
    EXPECT_EQ(shown(*flower, ".costLine"), "none");
    EXPECT_TRUE(js(flower->webView(), "$('.ui-flower .sendLink').hasClass('disabled')").toBool());
    EXPECT_EQ(js(flower->webView(), "$('.ui-flower .card.disabled').length").toInt(), 6);
    // A score of 0 runs no script: the page keeps its start state.
    flower->initScore(1, 0);
    EXPECT_EQ(jsText(flower->webView(), "$('.ui-flower .available').text()"), "0");
    EXPECT_TRUE(scope.handle.sentNothing());
}

// Cost is radix times the cleaned count. Above the score, the not-enough link shows and sending is
// off; at or below it, a non-empty count can be sent. Each row runs the whole path from typing to
// the recorded request.
TEST(GiftPages, RadixTimesScoreTimesTypedDecidesCostLinkAndSending)
{
    LiveHandleScope scope;
    auto flower = loaded<CYnLiveFormFlower>();
    auto mike = loaded<CYnLiveFormGoldMic>();
    // One row: typed goes into the field, and value is what the field must hold once the page has
    // cleaned it.
    struct Row
    {
        bool gold;
        int radix, score;
        QString typed, value;
        bool noScore, sendable;
        // Compared only when noScore is false, so the empty strings in the short rows are never
        // checked.
        QString cost;
    };
    // Equality is enough: 25 of 25 can be sent, 26 cannot. With radix 10 and score 25, 2
    // microphones cost 20 and pass, while 3 cost 30 and fail. Cleaning keeps digits and drops
    // leading zeros: "-5" becomes 5, "1.5" becomes 15, "007" becomes 7. An empty field costs 0 and
    // shows no link, yet still cannot be sent.
    const Row rows[] = {
        {false, 1, 25, "3", "3", false, true, "3"},  {false, 1, 25, "25", "25", false, true, "25"},
        {false, 1, 25, "26", "26", true, false, ""}, {false, 1, 25, "007", "7", false, true, "7"},
        {false, 1, 25, "-5", "5", false, true, "5"}, {false, 1, 25, "1.5", "15", false, true, "15"},
        {false, 1, 25, "", "", false, false, "0"},   {true, 10, 25, "2", "2", false, true, "20"},
        {true, 10, 25, "3", "3", true, false, ""},   {true, 20, 100, "5", "5", false, true, "100"},
        {true, 20, 100, "6", "6", true, false, ""},
    };
    for (const Row& r : rows) {
        // The two branches have different form types, so one is cast to the shared base to give
        // the conditional a common type. Both forms are reused across rows, which is why each row
        // sets radix and score again before typing.
        CYnLiveRewardWeb& f = r.gold ? static_cast<CYnLiveRewardWeb&>(*mike) : *flower;
        f.initScore(r.radix, r.score);
        type(f, r.typed);
        const QString where = QString("%1 radix %2 score %3 typed '%4'")
                                  .arg(f.getType())
                                  .arg(r.radix)
                                  .arg(r.score)
                                  .arg(r.typed);
        EXPECT_EQ(jsText(f.webView(), QString("$('%1 .countInput').val()").arg(panel(f))), r.value)
            << qPrintable(where);
        EXPECT_EQ(shown(f, ".noScore") != "none", r.noScore) << qPrintable(where);
        EXPECT_EQ(!js(f.webView(), QString("$('%1 .sendLink').hasClass('disabled')").arg(panel(f))).toBool(),
                  r.sendable)
            << qPrintable(where);
        if (!r.noScore) EXPECT_EQ(jsText(f.webView(), QString("$('%1 .cost').text()").arg(panel(f))), r.cost);
        // The send link: one request exactly when the page allows it.
        scope.handle.gifts.clear();
        js(f.webView(), QString("$('%1 .sendLink').click(); 0").arg(panel(f)));
        if (r.sendable) {
            // ASSERT rather than EXPECT, because the next line reads element 0 and must not run on
            // an empty list.
            ASSERT_EQ(scope.handle.gifts.size(), 1u) << qPrintable(where);
            // A recorded gift is the count followed by its kind: 1 from the gold microphone form,
            // 4 from the flower form.
            EXPECT_EQ(scope.handle.gifts[0], std::make_pair(r.value.toInt(), r.gold ? 1 : 4));
        } else {
            EXPECT_TRUE(scope.handle.gifts.empty()) << qPrintable(where);
        }
    }
}

// Cards are compared by count times radix, like typed counts, but their state only moves from off
// to on.
TEST(GiftPages, CardsComeOnWithTheScoreAndFillTheInput)
{
    LiveHandleScope scope;
    auto mike = loaded<CYnLiveFormGoldMic>();
    mike->initScore(10, 25);
    // 10 x 10 > 25: every card stays off.
    EXPECT_EQ(js(mike->webView(), "$('.ui-mike .card.disabled').length").toInt(), 6);
    // At radix 10 the cards cost ten times their count: 66 needs 660 and fits into 700, 188 needs
    // 1880 and does not.
    mike->initScore(10, 700);
    EXPECT_EQ(
        jsText(mike->webView(),
               "$('.ui-mike .card').not('.disabled').map(function(){return $(this).attr('data-count');})"
               ".get().join(',')"),
        "10,28,66");
    // A card is never turned off again, and a click fills the input even on
    // a disabled card.
    mike->updateScore(5);
    // Five points would pay for no card at radix 10, yet only the three that were never reached
    // are still off.
    EXPECT_EQ(js(mike->webView(), "$('.ui-mike .card.disabled').length").toInt(), 3);
    js(mike->webView(), "$('.ui-mike .card[data-count=188]').click(); 0");
    EXPECT_EQ(jsText(mike->webView(), "$('#mikeInput').val()"), "188");
    EXPECT_EQ(jsText(mike->webView(), "$('.ui-mike .card.selected').attr('data-count')"), "188");
    // The click runs the cost rule as well: 188 costs more than the 5 points left, so the
    // not-enough link appears.
    EXPECT_NE(shown(*mike, ".noScore"), "none");
    // Typing a count that equals a card's count selects that card, just as clicking the card fills
    // the input.
    type(*mike, "28");
    EXPECT_EQ(jsText(mike->webView(), "$('.ui-mike .card.selected').attr('data-count')"), "28");
}

// Calls the bridge directly, passing by the input cleaning and the disabled link, so the refusal
// has to come from the form behind the page.
TEST(GiftPages, ForcedCountsSendNothing)
{
    LiveHandleScope scope;
    auto flower = loaded<CYnLiveFormFlower>();
    // Before any score nothing is sent at all.
    js(flower->webView(), "myGUIObject.clickSend('1'); 0");
    EXPECT_TRUE(scope.handle.gifts.empty());
    flower->initScore(1, 50);
    // Only plain digits count as a number: " 2", "2e1" and "1.5" are refused instead of trimmed,
    // expanded or rounded. "51" is well formed but one above the score of 50.
    for (const char* forced : {"0", "-1", "1000000000", "abc", "", "1.5", " 2", "2e1", "51", "NaN"}) {
        js(flower->webView(), QString("myGUIObject.clickSend(%1); 0").arg(chatScriptString(forced)));
        EXPECT_TRUE(scope.handle.gifts.empty()) << forced;
    }
    // Exactly the whole score still goes out, which also shows that the refusals above did not
    // come from a form that sends nothing.
    js(flower->webView(), "myGUIObject.clickSend('50'); 0");
    EXPECT_EQ(scope.handle.gifts, (std::vector<std::pair<int, int>>{{50, 4}}));
    // The gold microphone's radix counts: 5 x 10 = 50 fits, 6 does not.
    auto mike = loaded<CYnLiveFormGoldMic>();
    mike->initScore(10, 50);
    scope.handle.gifts.clear();
    // The refused count goes first, so a list holding only the second call proves that 6 left no
    // entry and did not block the next gift.
    mike->clickSend("6");
    mike->clickSend("5");
    EXPECT_EQ(scope.handle.gifts, (std::vector<std::pair<int, int>>{{5, 1}}));
}

// A popup asked for before the page is loaded is remembered and carried out on load, with the
// score requested as it opens.
TEST(GiftPages, PopupWaitsForThePageAndAsksForTheScoreEachTime)
{
    LiveHandleScope scope;
    CYnLiveFormFlower flower;
    flower.popupAt(QPoint(10, 10));
    flower.popupAt(QPoint(40, 30));  // the last position wins
    EXPECT_FALSE(flower.isVisible());
    ASSERT_TRUE(lctest::pumpUntil([&] { return flower.isVisible(); }, 15000));
    EXPECT_EQ(flower.pos(), QPoint(40, 30));
    // Two popup calls before the load end in a single opening, and so in a single score request.
    EXPECT_EQ(scope.handle.scoreAsks, 1);
    EXPECT_TRUE(flower.windowFlags() & Qt::WindowStaysOnTopHint);
    // dismiss reloads; the next popup waits for the reload.
    flower.dismiss();
    // Checked without pumping events: hiding and dropping the loaded state must both happen inside
    // dismiss itself, or a popup right after it would show the old page.
    EXPECT_FALSE(flower.isVisible());
    EXPECT_FALSE(flower.isLoaded());
    flower.popupAt(QPoint(50, 30));
    ASSERT_TRUE(lctest::pumpUntil([&] { return flower.isVisible(); }, 15000));
    EXPECT_EQ(scope.handle.scoreAsks, 2);
    // The page's close call hides and reloads.
    js(flower.webView(), "myGUIObject.clickClose(); 0");
    EXPECT_FALSE(flower.isVisible());
    EXPECT_FALSE(flower.isLoaded());
}

// --- reward pages -------------------------------------------------------------

namespace {

// Tests script the form's views as soon as this returns, so it waits for the load first; a timeout
// is recorded and the form is returned all the same.
std::unique_ptr<CYnLiveFormReward> rewardForm()
{
    auto form = std::make_unique<CYnLiveFormReward>();
    EXPECT_TRUE(lctest::pumpUntil([&] { return form->isLoaded(); }, 15000));
    return form;
}

double amountOf(CYnLiveFormReward& f)
{
    return jsText(f.beginView(), "$('#amount').text()").toDouble();
}

}  // namespace

// Drives the amount page's own script object and buttons, and reads the results from the displayed
// text, which carries two decimals.
TEST(GiftPages, RewardAmountDoublesWithinItsBoundsAndRandomNeverRepeats)
{
    LiveHandleScope scope;
    auto f = rewardForm();
    const QSet<QString> firstFive = {"0.66", "1.66", "2.22", "5.20", "6.66"};
    EXPECT_TRUE(firstFive.contains(jsText(f->beginView(), "$('#amount').text()")));
    // The result is twice the amount, held between 0.66 and 200.00. So 133.32 would give 266.64
    // and stops at 200.00, while 0.3 would give 0.60 and is lifted to 0.66.
    const struct
    {
        double from;
        QString doubled;
    } doubling[] = {{66.66, "133.32"}, {133.32, "200.00"}, {200, "200.00"}, {0.66, "1.32"},
                    {0.1, "0.66"},     {0.3, "0.66"},      {5.2, "10.40"}};
    for (const auto& d : doubling) {
        // The amount is set directly on the page's object, so a row does not depend on the result
        // of the row before it.
        js(f->beginView(), QString("redPaper.amount = %1; $('#double').click(); 0").arg(d.from));
        EXPECT_EQ(jsText(f->beginView(), "$('#amount').text()"), d.doubled) << d.from;
    }
    // getRandom x 1,000: in range, never the previous index, every index met.
    const QString draws =
        jsText(f->beginView(),
               "(function(){var out=[];for(var i=0;i<1000;i++)out.push(redPaper.getRandom(8));"
               "return out.join(',');})()");
    const QStringList list = draws.split(',');
    // The loop below compares neighbours by index, so a wrong length has to stop the test here.
    ASSERT_EQ(list.size(), 1000);
    QSet<int> seen;
    for (int i = 0; i < list.size(); ++i) {
        const int k = list[i].toInt();
        EXPECT_TRUE(k >= 0 && k < 8);
        if (i > 0) EXPECT_NE(k, list[i - 1].toInt()) << i;
        seen.insert(k);
    }
    // With even draws among the seven other indexes, missing a given one through 1,000 draws has a
    // chance of about (6/7)^999, so this does not fail by bad luck.
    EXPECT_EQ(seen.size(), 8);
    // Starts from 10.40, left by the last doubling row; from then on each click must change the
    // displayed text, not just the index behind it.
    QString previous = jsText(f->beginView(), "$('#amount').text()");
    for (int i = 0; i < 50; ++i) {
        js(f->beginView(), "$('#random').click(); 0");
        const QString now = jsText(f->beginView(), "$('#amount').text()");
        EXPECT_NE(now, previous);
        previous = now;
    }
}

// Amounts reach the bridge as text and are rounded to cents before the bounds are applied; a
// refused one leaves the form on the amount page.
TEST(GiftPages, RewardSendsOnlyFiniteCentsWithinBounds)
{
    LiveHandleScope scope;
    auto f = rewardForm();
    // 200.01 and 0.65 lie one cent outside the bounds. 0.654 rounds down to 0.65 and fails too,
    // and 1e309 is too large for a double, so it is no finite amount.
    for (const char* forced : {"NaN", "200.01", "0.65", "-5", "abc", "", "Infinity", "1e309", "0.654"}) {
        js(f->beginView(), QString("myGUIObject.clickReward(%1); 0").arg(chatScriptString(forced)));
        EXPECT_TRUE(scope.handle.rewards.empty()) << forced;
        EXPECT_EQ(f->currentPage(), CYnLiveFormReward::PageBegin) << forced;
    }
    // The page's own button sends its amount, as a number, rounded to cents.
    js(f->beginView(), "redPaper.amount = 5.2; $('#reward').click(); 0");
    ASSERT_EQ(scope.handle.rewards.size(), 1u);
    EXPECT_DOUBLE_EQ(scope.handle.rewards[0], 5.20);
    EXPECT_EQ(f->currentPage(), CYnLiveFormReward::PageCode);
    f->clickReward("199.999");
    EXPECT_DOUBLE_EQ(scope.handle.rewards.back(), 200.0);
    // 0.655 is below the minimum as given but rounds to 0.66 and is accepted, which shows that
    // rounding comes before the bounds check.
    f->clickReward("0.655");
    EXPECT_DOUBLE_EQ(scope.handle.rewards.back(), 0.66);
}

// Walks one form through its page changes in order; each step starts from the page and names the
// previous one left.
TEST(GiftPages, RewardOrderCodePageFailureAndThanks)
{
    LiveHandleScope scope;
    auto f = rewardForm();
    f->setTeacherName("Bob");
    f->setStudentName("alice");
    // No course: the reason on the amount page, nothing sent.
    scope.handle.liveId = 0;
    f->clickReward("5.20");
    EXPECT_TRUE(scope.handle.rewards.empty());
    EXPECT_EQ(f->currentPage(), CYnLiveFormReward::PageBegin);
    EXPECT_FALSE(jsText(f->beginView(), "$('#message').text()").isEmpty());
    scope.handle.liveId = 3021;
    // A refused order (no picture) returns to the amount page with the reason.
    f->clickReward("5.20");
    // The code page comes up as soon as the order is sent, before any picture has arrived.
    EXPECT_EQ(f->currentPage(), CYnLiveFormReward::PageCode);
    // An empty path is how a failed order is reported to the form; it must lead back instead of
    // leaving an empty code page.
    f->setWebChatQRCode(QString());
    EXPECT_EQ(f->currentPage(), CYnLiveFormReward::PageBegin);
    EXPECT_EQ(jsText(f->beginView(), "$('#message').css('display')"), "block");
    // A good order: the code picture as a file address (one slash pair).
    f->clickReward("5.20");
    f->setWebChatQRCode("/tmp/qr code.png");
    // The path becomes a file URL with its space percent-encoded, and the page receives the same
    // string.
    EXPECT_EQ(f->webChatQRCode(), "file:///tmp/qr%20code.png");
    EXPECT_EQ(jsText(f->codeView(), "$('#qrWeChat').attr('src')"), "file:///tmp/qr%20code.png");
    f->setAliPayQRCode("alipay://pay?amount=5.20");
    // Unlike the WeChat picture path, the Alipay value is payment text and is handed to the page
    // unchanged.
    EXPECT_EQ(jsText(f->codeView(), "$('#qrAliPay').attr('data-url')"), "alipay://pay?amount=5.20");
    EXPECT_EQ(jsText(f->codeView(), "$('.tab.active').text()"), QString("使用微信打赏"));
    // Paid: the thanks with the stored names; continue: a new amount.
    f->showFinishPage();
    EXPECT_EQ(f->currentPage(), CYnLiveFormReward::PageFinish);
    EXPECT_EQ(jsText(f->finishView(), "$('.teacherName').text()"), "Bob");
    EXPECT_EQ(jsText(f->finishView(), "$('.studentName').text()"), "alice");
    EXPECT_EQ(jsText(f->finishView(), "$('.thanks').text()"),
              QString("谢谢您打赏的红包，老师会更加努力的^_^"));
    js(f->finishView(), "$('#continue').click(); 0");
    // The streamed text matters only on failure: it shows whether the bridge object, jQuery and
    // the button exist, how far the document has loaded, and which handlers are bound to the
    // button.
    EXPECT_EQ(f->currentPage(), CYnLiveFormReward::PageBegin)
        << jsText(f->finishView(),
                  "typeof window.myGUIObject + ' ' + document.readyState + ' ' + "
                  "typeof jQuery + ' ' + $('#continue').length + ' ' + "
                  "JSON.stringify(Object.keys($._data($('#continue')[0], 'events') || {}))")
               .toStdString();
    // Closing hides, goes back to the amount page and reloads the three.
    f->clickReward("1.66");
    js(f->codeView(), "myGUIObject.clickClose(); 0");
    EXPECT_EQ(f->currentPage(), CYnLiveFormReward::PageBegin);
    EXPECT_FALSE(f->isLoaded());
    EXPECT_TRUE(lctest::pumpUntil([&] { return f->isLoaded(); }, 15000));
    // The picture of the earlier order must not survive the close, or the next opening could offer
    // a code that was already used.
    EXPECT_TRUE(f->webChatQRCode().isEmpty());
}

// Names and picture are set before any page is loaded, so the form has to keep them and fill them
// in once the pages are there.
TEST(GiftPages, RewardShowsOnlyAfterTheThreePagesWithTheNamesFilledIn)
{
    LiveHandleScope scope;
    CYnLiveFormReward f;
    // The C++ literal holds a single backslash. Together with the apostrophe it would break a
    // script string built without escaping.
    f.setTeacherName("O'Brien \\ 老师");
    f.setStudentName("alice");
    f.setTeacherHead("qrc:/resources/template/img/ehall-mic.png");
    f.popupAt(QPoint(30, 20));
    EXPECT_FALSE(f.isVisible());
    ASSERT_TRUE(lctest::pumpUntil([&] { return f.isVisible(); }, 15000));
    EXPECT_EQ(f.pos(), QPoint(30, 20));
    EXPECT_EQ(jsText(f.beginView(), "$('.teacherName').text()"), QString("O'Brien \\ 老师"));
    EXPECT_EQ(jsText(f.finishView(), "$('.teacherName').text()"), QString("O'Brien \\ 老师"));
    EXPECT_EQ(jsText(f.beginView(), "$('.teacherHead').attr('src')"),
              "qrc:/resources/template/img/ehall-mic.png");
    EXPECT_EQ(scope.handle.scoreAsks, 0);  // the reward asks for no score
    saveShot(&f, "gift_reward_begin.png");
    f.showFinishPage();
    saveShot(&f, "gift_reward_finish.png");
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
}

// Names and picture addresses come from other people and end up in scripts and markup, so each
// text must come back exactly as typed and trigger no bridge call.
TEST(GiftPages, HostilePeerTextsAreShownAsTypedAndCallNothing)
{
    LiveHandleScope scope;
    auto f = rewardForm();
    // The samples cover script and image markup, a lone quote and backslash, a line separator
    // (U+2028, which older JavaScript does not accept inside a string literal), a script address,
    // and a text that closes the string and the call around it.
    const QString hostile[] = {
        "<script>myGUIObject.clickReward('5')</script>",
        "<img src=x onerror=myGUIObject.clickSend('1')>",
        "<img src=x onerror=myGUIObject.clickReward('9')>",
        "'",
        "\\",
        QString("a") + QChar(0x2028) + "b",
        "javascript:myGUIObject.clickReward('7')",
        "');clickReward('3",
    };
    for (const QString& text : hostile) {
        f->setTeacherName(text);
        f->setStudentName(text);
        f->setTeacherHead(text);
        f->showFinishPage();
        // Gives an injected image time to fail loading and run its onerror handler before the
        // checks.
        lctest::pumpFor(30);
        EXPECT_EQ(jsText(f->beginView(), "$('.teacherName').text()"), text);
        EXPECT_EQ(jsText(f->finishView(), "$('.teacherName').text()"), text);
        EXPECT_EQ(jsText(f->finishView(), "$('.studentName').text()"), text);
        // Counts script elements without a src. The expected 0 means the page has no inline script
        // of its own, so one found here would have come from a name.
        EXPECT_EQ(js(f->beginView(), "$('script').filter(function(){return !this.src;}).length").toInt(), 0);
        EXPECT_EQ(js(f->finishView(), "$('.studentName img, .teacherName img').length").toInt(), 0);
        // A picture address that is no picture source never reaches the page.
        EXPECT_FALSE(jsText(f->beginView(), "$('.teacherHead').attr('src')").startsWith("javascript"));
        EXPECT_FALSE(jsText(f->finishView(), "$('.teacherHead').attr('src')").contains("<"));
        // Even with quotes or markup in the file name, the result has to stay a file address under
        // the same folder.
        f->setWebChatQRCode("/tmp/" + text);
        EXPECT_TRUE(jsText(f->codeView(), "$('#qrWeChat').attr('src')").startsWith("file:///tmp/"));
    }
    // The page functions themselves refuse other picture sources.
    js(f->codeView(), "setWebChatQRCode('javascript:alert(1)'); 0");
    EXPECT_TRUE(jsText(f->codeView(), "$('#qrWeChat').attr('src')").startsWith("file:///tmp/"));
    // Leaves time for late handlers. The records are not cleared during the loop, so this one
    // check covers every text.
    lctest::pumpFor(100);
    EXPECT_TRUE(scope.handle.sentNothing());
}
