// The rating window on the real page, the result card, the notice editor,
// the treasure banner and the quick-reply window.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QWebFrame>
#include <cstdlib>

#include "LiveChatTestKit.h"
#include "YnBarrageWidget.h"
#include "YnChatHtml.h"
#include "YnCustomReplyForm.h"
#include "YnCustomReplyView.h"
#include "YnCustomReplyViewItem.h"
#include "YnLabel.h"
#include "YnLiveApiRecords.h"
#include "YnLiveChatMessages.h"
#include "YnLiveFormMark.h"
#include "YnLiveFormNotice.h"
#include "YnTextEdit.h"
#include "YnWebView.h"

using namespace livechattest;

namespace {

// Gives js() the page's main frame. The pointer belongs to the page, so it must not be used once
// the window is gone.
QWebFrame* markFrame(CYnLiveFormMark* mark)
{
    return mark->webView()->page()->mainFrame();
}

// Builds the window on the heap and pumps events until its page has loaded, since scripts run
// earlier would not find the page's functions. EXPECT is used because gtest's ASSERT macros cannot
// stand in a function that returns a value; a page that never loads still yields a window. Callers
// hold the result in a QPointer, as the window deletes itself on closing.
CYnLiveFormMark* openMark(int teacher)
{
    auto* mark = new CYnLiveFormMark(teacher);
    EXPECT_TRUE(lctest::pumpUntil([&] { return mark->isPageLoaded(); }, 10000));
    return mark;
}

SharedYnLiveCustomReplyItemPtr reply(int id, const std::wstring& text, bool readOnly = false)
{
    auto r = std::make_shared<YnLiveCustomReplyItem>();
    r->id = id;
    r->text = text;
    r->readOnly = readOnly;
    return r;
}

// Wraps items as one answer of the service. The action picks what the view does with them, as the
// tests below use it: 1 adds rows, 2 deletes, 3 loads a fresh list, 4 changes a text. Requests
// recorded under "reply" carry the same numbers for add, delete and change.
std::shared_ptr<YnLiveCustomReplyOpt> opt(int action, std::vector<SharedYnLiveCustomReplyItemPtr> items)
{
    auto o = std::make_shared<YnLiveCustomReplyOpt>();
    o->type = 58;
    o->action = action;
    o->items = std::move(items);
    return o;
}

}  // namespace

TEST(RatingWindow, PageStarsAndSubmit)
{
    Env env;
    // The QPointer turns null when the window is deleted, which is how the end of the test sees
    // that submitting closed it.
    QPointer<CYnLiveFormMark> mark = openMark(77);
    ASSERT_TRUE(mark);
    QWebFrame* f = markFrame(mark);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(QSize(644, 516), mark->size());
    // The star plug-in from npm is there: five stars, score 5, its hint and word.
    EXPECT_EQ(5, js(f, "$('#star img').length").toInt());
    // The star pictures come from the resources.
    EXPECT_TRUE(lctest::pumpUntil([&] {
        // The img elements exist before their pictures are decoded, and naturalWidth stays 0 until
        // then, so this has to be polled rather than read once.
        return js(f, "$('#star img').filter(function(){return this.naturalWidth===22;}).length").toInt() == 5;
    }));
    EXPECT_EQ(5, js(f, "currentScore()").toInt());
    EXPECT_EQ(QStringLiteral("名师风范，老师讲得非常棒！"), js(f, "$('#starDel').text()").toString());
    EXPECT_EQ(QStringLiteral("非常棒"), js(f, "$('.starWords li.active').text()").toString());
    // Choosing a word has to move the score, the hint and the active word together.
    js(f, "$('.starWords li[data-score=2]').click()");
    EXPECT_EQ(2, js(f, "currentScore()").toInt());
    EXPECT_EQ(QStringLiteral("水平一般，难以理解！"), js(f, "$('#starDel').text()").toString());
    EXPECT_EQ(QStringLiteral("很差"), js(f, "$('.starWords li.active').text()").toString());
    // Puts the score back to 5, the value the submit at the end expects.
    js(f, "$('.starWords li[data-score=5]').click()");

    // Name and picture: shown as typed; only safe picture addresses.
    const QString hostile = QStringLiteral("<img src=x onerror=window.pwned=1>'\\\u2028");
    // The name mixes a tag, a quote, a backslash and U+2028, a line separator that ends a string
    // literal in older JavaScript engines. Put raw into a script or into the page it would break
    // the call or run; it has to come back from text() unchanged.
    mark->setNameHead(hostile, QStringLiteral("javascript:window.pwned=1"));
    EXPECT_EQ(hostile, js(f, "$('.teacherName').text()").toString());
    EXPECT_EQ(QStringLiteral("qrc:/resources/template/img/user_img.png"),
              js(f, "$('.teacherPic').attr('src')"));
    // A bare local path is refused as well and leaves the default picture in place.
    mark->setNameHead(QStringLiteral("王老师"), QStringLiteral("/etc/passwd"));
    EXPECT_EQ(QStringLiteral("qrc:/resources/template/img/user_img.png"),
              js(f, "$('.teacherPic').attr('src')"));
    // Nothing has to answer at this address: only the src attribute is read, not the loaded
    // picture.
    mark->setNameHead(QStringLiteral("王老师"), QStringLiteral("http://127.0.0.1:1/a.png"));
    EXPECT_EQ(QStringLiteral("http://127.0.0.1:1/a.png"), js(f, "$('.teacherPic').attr('src')"));
    // Would be true if the name's onerror handler or the javascript: address had run at any point
    // above.
    EXPECT_FALSE(js(f, "window.pwned === 1").toBool());
    livechattest::shoot(mark, QStringLiteral("livechat_mark"));

    // Comment cut to 200 with the counter at 0.
    js(f, "document.getElementById('textInput').value = new Array(251).join('x'); updateCounter();");
    // Joining 251 empty slots with 'x' gives 250 letters; updateCounter() cuts them to 200, which
    // leaves 0 to type.
    EXPECT_EQ(QStringLiteral("0"), js(f, "$('#leftCount').text()").toString());
    EXPECT_EQ(200, js(f, "document.getElementById('textInput').value.length").toInt());

    // Scores outside 1..5 and an empty score are no review.
    for (const QString& bad : {QString(), QStringLiteral("0"), QStringLiteral("6"), QStringLiteral("x")})
        mark->commitMark(bad, QStringLiteral("c"));
    // None of the four scores reaches the service, and the window stays open for another try.
    EXPECT_EQ(0, env.live.count("mark"));
    ASSERT_TRUE(mark);

    // Submitting without touching the stars sends 5 and closes the window.
    js(f, "$('#submitBtn').click()");
    lctest::pumpUntil(
        [&] {
            // A close outside any event handler leaves its deletion to the loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return mark.isNull();
        },
        2000);
    // Must stop here on failure, because last() is dereferenced right after.
    ASSERT_EQ(1, env.live.count("mark"));
    EXPECT_EQ(77, env.live.last("mark")->a);
    EXPECT_EQ(5, env.live.last("mark")->b);
    // The text sent is the one already cut to 200, not the 250 letters put in.
    EXPECT_EQ(std::wstring(200, L'x'), env.live.last("mark")->text);
    EXPECT_TRUE(mark.isNull());
}

// The close button is seen on the white title bar before the pointer finds
// it: a good part of it differs from the bar.
TEST(RatingWindow, TheCloseButtonIsSeenWithoutHovering)
{
    Env env;
    QPointer<CYnLiveFormMark> mark = openMark(5);
    ASSERT_TRUE(mark);
    ASSERT_TRUE(lctest::pumpUntil([&] { return mark->isVisible(); }, 5000));
    QPushButton* close = mark->closeButton();
    // Under the pointer the button may be drawn differently, so the picture would prove nothing
    // about its resting look.
    ASSERT_FALSE(close->underMouse());
    const QImage shot = mark->grab().toImage();
    QDir().mkpath(lctest::binaryDir() + "/test-shots");
    shot.save(lctest::binaryDir() + "/test-shots/rating_window.png");
    // mapTo() turns the button's corner into window coordinates, the same ones the grabbed picture
    // uses at a pixel ratio of 1.
    const QRect button(close->mapTo(mark, QPoint(0, 0)), close->size());
    // The bar's colour, left of the button.
    const QColor bar = shot.pixelColor(button.left() - 20, button.center().y());
    int seen = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = button.top(); y <= button.bottom(); ++y)
        for (int x = button.left(); x <= button.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Sums the differences of the three channels. Against a white bar, a grey of 200
            // differs by 3 * 55 = 165 and counts; a grey of 230 differs by 75 and does not, so
            // faint edges are left out.
            if (std::abs(c.red() - bar.red()) + std::abs(c.green() - bar.green()) +
                    std::abs(c.blue() - bar.blue()) >
                120)
                ++seen;
        }
    EXPECT_GT(seen, 20) << "the close button shows " << seen << " pixels apart from the bar "
                        << bar.name().toStdString();
    mark->close();
}

TEST(RatingWindow, CloseButtonSendsNothing)
{
    Env env;
    QPointer<CYnLiveFormMark> mark = openMark(5);
    mark->closeButton()->click();
    lctest::pumpUntil(
        [&] {
            // A close outside any event handler leaves its deletion to the loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return mark.isNull();
        },
        2000);
    // Closing by the button deletes the window just as submitting does, but without a rating being
    // sent.
    EXPECT_TRUE(mark.isNull());
    EXPECT_EQ(0, env.live.count("mark"));
}

TEST(RatingResult, ClosesOnClickOrAfterFiveSeconds)
{
    QWidget parent;
    parent.setGeometry(100, 100, 1282, 758);
    // The card deletes itself on closing, so it lives on the heap although the parent is on the
    // stack.
    QPointer<CYnLiveFormMarkResult> card = new CYnLiveFormMarkResult(&parent);
    card->setTeacher(QStringLiteral("王"), QPixmap(QStringLiteral(":/resources/template/img/user_img.png")));
    card->setStudentName(QStringLiteral("<b>小明</b>"));
    EXPECT_EQ(QStringLiteral("王teacher"), card->teacherLabel()->text());
    // Plain text makes the label show the tags of the name as letters instead of bold type.
    EXPECT_EQ(Qt::PlainText, card->studentLabel()->textFormat());
    card->show();
    // The timer is checked by its state and interval, which spares the test a wait of five
    // seconds; the closing itself is tried through the press below.
    EXPECT_TRUE(card->closeTimer()->isActive());
    EXPECT_EQ(5000, card->closeTimer()->interval());
    // A margin of 16 on each side: 1282 x 758 at (100, 100) gives 1250 x 726 at (116, 116).
    EXPECT_EQ(parent.geometry().adjusted(16, 16, -16, -16), card->geometry());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(card, &press);
    // The press closes the card from inside an event handler, so plain pumping is enough to have
    // it deleted.
    lctest::pumpUntil([&] { return card.isNull(); }, 2000);
    EXPECT_TRUE(card.isNull());
}

TEST(NoticeEditor, LimitCancelSaveAndResult)
{
    Env env;
    CYnLiveFormNotice notice;
    QTextEdit* edit = notice.ui()->editNotice_textEditInput;
    EXPECT_EQ(QSize(432, 252), notice.size());
    // The tip holds the number of characters left between two tags; matching the angle brackets
    // too keeps 140 from being found inside a longer number.
    EXPECT_TRUE(notice.ui()->editNotice_labelWorkTip->text().contains(QStringLiteral(">140<")));
    notice.setNoticeText(QString(200, QChar('n')));
    // Of 200 characters the first 140 fit, so the counter falls to 0.
    EXPECT_EQ(140, edit->toPlainText().size());
    EXPECT_TRUE(notice.ui()->editNotice_labelWorkTip->text().contains(QStringLiteral(">0<")));
    notice.show();
    livechattest::shoot(&notice, QStringLiteral("livechat_notice_editor"));
    // Cancel hides the window and also empties it, so the next opening starts with the full 140.
    notice.ui()->editNotice_buttonCancel->click();
    EXPECT_FALSE(notice.isVisible());
    EXPECT_TRUE(edit->toPlainText().isEmpty());
    EXPECT_TRUE(notice.ui()->editNotice_labelWorkTip->text().contains(QStringLiteral(">140<")));

    notice.show();
    notice.setNoticeText(QStringLiteral("明天 9 点上课"));
    notice.ui()->editNotice_buttonSave->click();
    notice.ui()->editNotice_buttonSave->click();
    // Each press sends; the editor does not close on its own but waits for setSaveResult().
    EXPECT_EQ(2, env.live.count("send"));
    EXPECT_EQ(2, env.live.last("send")->a);
    EXPECT_EQ(L"明天 9 点上课", env.live.last("send")->text);
    EXPECT_TRUE(notice.isVisible());
    // A failed save keeps both window and text so that the user can try again; only success hides
    // and empties the editor.
    notice.setSaveResult(false);
    EXPECT_TRUE(notice.isVisible());
    EXPECT_FALSE(edit->toPlainText().isEmpty());
    notice.setSaveResult(true);
    EXPECT_FALSE(notice.isVisible());
    EXPECT_TRUE(edit->toPlainText().isEmpty());
}

// A copy of the room's input holding a picture carries its U+FFFC: pasted
// into the notice, only the words are saved.
TEST(NoticeEditor, SavesNoPictureMark)
{
    Env env;
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("pic.png"));
    // insertDroppedImage() is given a path, so a real file is needed; the temporary directory
    // removes it when the test ends.
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    CYnTextEdit source;
    source.insertPlainText(QStringLiteral("明天 "));
    source.insertDroppedImage(picture);
    source.insertPlainText(QStringLiteral(" 上课"));
    source.selectAll();
    // The text travels through the clipboard, which this overwrites.
    source.copy();
    CYnLiveFormNotice notice;
    notice.ui()->editNotice_textEditInput->paste();
    notice.ui()->editNotice_buttonSave->click();
    ASSERT_EQ(1, env.live.count("send"));
    // Two spaces remain in the middle: the one before the picture and the one after it, with the
    // mark between them gone.
    EXPECT_EQ(L"明天  上课", env.live.last("send")->text);
}

TEST(TreasureBanner, ShowsTheLastNoticeAndEntersItsRoom)
{
    Env env;
    CYnBarrageWidget banner;
    banner.resize(428, 78);
    // Before a notice has come there is no room to enter, so the click does nothing.
    banner.button()->click();
    EXPECT_TRUE(env.main.entered.empty());
    // Carries the number 70 like the notices below but is not a YNTeasureMsg, so the banner must
    // not show it.
    banner.showTreasure(std::make_shared<_YnBase>(70, 0));
    EXPECT_TRUE(banner.isHidden());
    // Two notices in a row: the second replaces the first instead of queueing behind it.
    for (int room : {11, 12}) {
        auto t = std::make_shared<YNTeasureMsg>();
        t->type = 70;
        t->courseId = room;
        t->teacherName = L"<b>张</b>老师" + std::to_wstring(room);
        banner.showTreasure(t);
    }
    EXPECT_FALSE(banner.isHidden());
    EXPECT_EQ(QStringLiteral("<b>张</b>老师12"), banner.nameLabel()->text());
    EXPECT_EQ(Qt::PlainText, banner.nameLabel()->textFormat());
    EXPECT_EQ(QStringLiteral("在直播间埋了大量宝藏"), banner.tipLabel()->text());
    EXPECT_EQ(QSize(140, 46), banner.button()->size());
    livechattest::shoot(&banner, QStringLiteral("livechat_treasure_banner"));
    banner.button()->click();
    // Comparing the whole list shows that room 12 was entered once and room 11 not at all.
    EXPECT_EQ(std::vector<int>{12}, env.main.entered);
    EXPECT_TRUE(banner.isHidden());
}

TEST(QuickReplies, AddLimitRowsAndEditing)
{
    Env env;
    CYnCustomReplyForm form;
    form.show();
    EXPECT_EQ(135, form.height());
    form.view()->applyReplyOpt(opt(3, {reply(1, L"1", true), reply(2, L"2", true)}));
    EXPECT_EQ(2, form.view()->rowCount());
    // The form grows by 34 for each row above its base of 135: two rows give 203.
    EXPECT_EQ(2 * 34 + 135, form.height());

    // Empty input refused; a text goes to the service and the field empties.
    form.addReply();
    EXPECT_EQ(0, env.live.count("reply"));
    form.input()->setText(QStringLiteral("好的"));
    form.addReply();
    ASSERT_EQ(1, env.live.count("reply"));
    EXPECT_EQ(1, env.live.last("reply")->a);
    EXPECT_EQ(L"好的", env.live.last("reply")->text);
    // The field empties on sending, but the row itself comes only with the service's answer: the
    // count of 12 below leaves no place for this text.
    EXPECT_TRUE(form.input()->text().isEmpty());

    std::vector<SharedYnLiveCustomReplyItemPtr> own;
    for (int i = 0; i < 10; ++i) own.push_back(reply(100 + i, L"r" + std::to_wstring(i)));
    form.view()->applyReplyOpt(opt(1, own));
    form.view()->applyReplyOpt(opt(1, {reply(100, L"dup")}));
    // Two read-only rows and ten own ones; the second reply with id 100 adds no row, as ids are
    // unique in the view.
    EXPECT_EQ(12, form.view()->rowCount());
    EXPECT_EQ(12 * 34 + 135, form.height());
    form.input()->setText(QStringLiteral("十一"));
    form.addReply();
    // With ten own replies present the eleventh is refused before it reaches the service, so the
    // count stays at 1.
    EXPECT_EQ(1, env.live.count("reply"));

    // Rows: read-only ones never offer edit or delete. (A row's widget is
    // made when the row is first painted.)
    ASSERT_TRUE(lctest::pumpUntil([&] { return form.view()->rowWidget(1) && form.view()->rowWidget(100); }));
    auto* ro = qobject_cast<CYnCustomReplyViewItem*>(form.view()->rowWidget(1));
    auto* mine = qobject_cast<CYnCustomReplyViewItem*>(form.view()->rowWidget(100));
    ASSERT_NE(nullptr, ro);
    ASSERT_NE(nullptr, mine);
    // The label puts 回 before the reply's text, here "1".
    EXPECT_EQ(QStringLiteral("回1"), ro->label()->text());
    // Hovering is imitated by sending the event directly, so the test does not depend on where the
    // pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(ro, &enter);
    EXPECT_TRUE(ro->editButton()->isHidden());
    QApplication::sendEvent(mine, &enter);
    EXPECT_FALSE(mine->editButton()->isHidden());
    livechattest::shoot(&form, QStringLiteral("livechat_quick_replies"));

    // Edit: the editor opens; "修改" with an empty text is refused.
    mine->editButton()->click();
    EXPECT_EQ(100, form.view()->editingId());
    EXPECT_EQ(1, mine->page());
    mine->editor()->setText(QString());
    mine->commitEdit();
    // Still the single add from above: the empty edit sent nothing.
    EXPECT_EQ(1, env.live.count("reply"));
    mine->editor()->setText(QStringLiteral("改了"));
    mine->commitEdit();
    ASSERT_EQ(2, env.live.count("reply"));
    EXPECT_EQ(4, env.live.last("reply")->a);
    // An edit names its row by id in b, next to the action in a.
    EXPECT_EQ(100, env.live.last("reply")->b);
    // The service's answer ends the editing, and -1 stands for no row being edited. The row's
    // widget has to survive this change, since mine is used again below.
    form.view()->applyReplyOpt(opt(4, {reply(100, L"改了")}));
    EXPECT_EQ(-1, form.view()->editingId());
    mine->deleteButton()->click();
    EXPECT_EQ(2, env.live.last("reply")->a);
    // Id 100 goes and the unknown 999 is ignored, so 12 rows become 11.
    form.view()->applyReplyOpt(opt(2, {reply(100, L""), reply(999, L"")}));
    EXPECT_EQ(11, form.view()->rowCount());

    QSignalSpy clicked(&form, &CYnCustomReplyForm::signalItemClicked);
    form.clearReplies();
    EXPECT_EQ(0, form.view()->rowCount());
    EXPECT_EQ(135, form.height());
}

TEST(QuickReplies, LargeAnswersArriveInBatchesAndALoadDiscardsThem)
{
    Env env;
    CYnCustomReplyView view;
    std::vector<int> counts;
    // Notes the row total at each signal, which makes the batches visible afterwards.
    QObject::connect(&view, &CYnCustomReplyView::signalMemberCount, [&](int n) { counts.push_back(n); });
    std::vector<SharedYnLiveCustomReplyItemPtr> many;
    for (int i = 0; i < 1000; ++i) many.push_back(reply(100 + i, L"x"));
    view.applyReplyOpt(opt(1, many));
    EXPECT_EQ(0, view.rowCount());
    // Nothing is inserted during the call: 1000 items are split into jobs of 400, 400 and 200.
    EXPECT_EQ(3, view.pendingJobs());
    ASSERT_TRUE(lctest::pumpUntil([&] { return view.rowCount() == 1000; }, 6000));
    EXPECT_EQ((std::vector<int>{400, 800, 1000}), counts);

    view.applyReplyOpt(opt(1, many));  // duplicates, queued again
    // Known ids are not sorted out when queueing, so the same 1000 items make three jobs again.
    EXPECT_EQ(3, view.pendingJobs());
    // A load replaces the list and drops the waiting jobs, and its own short list is there at
    // once.
    view.applyReplyOpt(opt(3, {reply(1, L"1", true)}));
    EXPECT_EQ(0, view.pendingJobs());
    EXPECT_EQ(1, view.rowCount());
    // Leaves time for a batch that escaped the discard. Its ids from 100 up are no longer in the
    // view, so it would show as extra rows.
    lctest::pumpFor(1200);
    EXPECT_EQ(1, view.rowCount());
}
