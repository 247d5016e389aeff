// The chat history template on its own: every function, by what it leaves
// in the document, and the clicks that reach the bridge.
#include <gtest/gtest.h>

#include <QWebFrame>
#include <QWebView>

#include "Bridge.h"
#include "TestEnv.h"
#include "YnChatHtml.h"

namespace {

class TemplateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.resize(600, 400);
        QObject::connect(frame(), &QWebFrame::javaScriptWindowObjectCleared, &bridge,
                         [this] { frame()->addToJavaScriptWindowObject("myGUIObject", &bridge); });
        bool done = false;
        QObject::connect(&view, &QWebView::loadFinished, [&done](bool) { done = true; });
        view.setUrl(QUrl("qrc:/resources/template/ChatTemplate.html"));
        ASSERT_TRUE(lctest::pumpUntil([&] { return done; }, 20000));
    }
    QWebFrame* frame() { return view.page()->mainFrame(); }
    QVariant js(const QString& s) { return frame()->evaluateJavaScript(s); }
    void call(const QString& f, const QStringList& args) { js(chatScriptCall(f, args)); }
    QString ids()
    {
        return js("Array.prototype.map.call(document.getElementById('chatBox').children,"
                  "function(e){return e.id;}).join(',')")
            .toString();
    }

    QWebView view;
    RecordingBridge bridge;
};

TEST_F(TemplateTest, InsertsAtBothEndsWithTheirClasses)
{
    call("InsertMsg", {"10", "<span>b</span>"});
    call("InsertTimeMsg", {"11", "<div class=\"chatTime\">t</div>"});
    call("PreInsertMsg", {"12", "a"});
    call("PreInsertTimeMsg", {"13", "t0"});
    EXPECT_EQ(ids(), "13,12,10,11");
    EXPECT_EQ(js("document.getElementById('11').className").toString(), "Message Time");
    EXPECT_EQ(js("document.getElementById('12').className").toString(), "Message");
    call("setErrorMsg", {"10", "<i>x</i>"});
    EXPECT_EQ(js("document.getElementById('10').innerHTML").toString(), "<i>x</i>");
    call("setErrorMsg", {"404", "y"});  // nothing there: nothing happens
    EXPECT_TRUE(js("IsExist('10')").toBool());
    EXPECT_FALSE(js("IsExist('404')").toBool());
    call("ClearMsg", {});
    EXPECT_EQ(ids(), "");
}

TEST_F(TemplateTest, RemoveMsgNeverLeavesTwoTimeLinesTogether)
{
    struct Case
    {
        const char* layout;  // T time line, M message; ids 1..n
        const char* remove;
        const char* left;
    } cases[] = {
        {"TM", "2", "1"},                           // last entry after a time line: the line stays
        {"TMT", "2", "3"},                          // between two time lines: the upper goes too
        {"TMTM", "2", "3,4"}, {"MMT", "2", "1,3"},  // a message before: nothing else goes
        {"TM", "9", "1,2"},                         // an id nobody has
    };
    for (const Case& c : cases) {
        call("ClearMsg", {});
        const QString layout = c.layout;
        for (int i = 0; i < layout.size(); ++i)
            call(layout[i] == 'T' ? "InsertTimeMsg" : "InsertMsg", {QString::number(i + 1), "x"});
        call("RemoveMsg", {c.remove});
        EXPECT_EQ(ids(), c.left) << c.layout << " remove " << c.remove;
    }
}

TEST_F(TemplateTest, PicturesAvatarsAndTheViewMoreLink)
{
    call("InsertMsg", {"1", chatHtmlAvatar(7, "qrc:/a.png") + chatHtmlImage("emoji_1", "qrc:/old.png")});
    call("InsertMsg", {"2", chatHtmlAvatar(7, "qrc:/a.png")});
    call("ReplaceImagePath", {"emoji_1", "qrc:/new.png"});
    call("ReplaceImagePath", {"emoji_9", "qrc:/none.png"});
    EXPECT_EQ(js("document.getElementById('emoji_1').getAttribute('src')").toString(), "qrc:/new.png");
    call("reSetUserHead", {"7", "qrc:/b.png"});
    EXPECT_EQ(js("Array.prototype.map.call(document.getElementsByClassName('cu_7'),"
                 "function(e){return e.getAttribute('src');}).join(',')")
                  .toString(),
              "qrc:/b.png,qrc:/b.png");
    EXPECT_EQ(js("$('.chatCheck').css('display')").toString(), "none");
    call("ShowChatMode", {});
    EXPECT_NE(js("$('.chatCheck').css('display')").toString(), "none");
    call("HideChatMode", {});
    EXPECT_EQ(js("$('.chatCheck').css('display')").toString(), "none");
}

TEST_F(TemplateTest, OwnMessagesChangeSidesAtTheWidthLine)
{
    const QString own =
        "<div class=\"chatInfo roleB chatFr\"><div class=\"chatText arrow-right\">me</div></div>";
    call("InsertMsg", {"1", own});
    auto side = [this] {
        return js("(document.querySelector('.roleB').className.indexOf('chatFr')>=0?'R':'L')+"
                  "(document.querySelector('.chatText').className.indexOf('arrow-left')>=0?'l':'r')")
            .toString();
    };
    for (int width : {1001, 999}) {
        view.page()->setViewportSize(QSize(width, 400));
        js("$(window).resize()");
        const int body = js("$(document.body).outerWidth()").toInt();
        EXPECT_EQ(side(), body > 1000 ? "Ll" : "Rr") << "body width " << body;
        EXPECT_EQ(body > 1000, width > 1000) << "body width " << body;
    }
    // An entry inserted while wide takes the wide side at once.
    view.page()->setViewportSize(QSize(1200, 400));
    js("$(window).resize()");
    call("InsertMsg", {"2", own});
    EXPECT_EQ(js("document.getElementById('2').firstChild.className").toString(), "chatInfo roleB");
}

// A batch of entries is laid out once, not once per entry (reading the
// width for each new entry laid the whole page out again: a burst of
// thousands took minutes); a scroll bar that came with them still puts the
// own messages on the side the narrower page asks for once the program's
// event loop turns.
TEST_F(TemplateTest, ABatchOfEntriesIsLaidOutOnce)
{
    const QString own =
        "<div class=\"chatInfo roleB chatFr\"><div class=\"chatText arrow-right\">me</div></div>";
    view.page()->setViewportSize(QSize(1003, 400));
    js("reCountSize()");
    ASSERT_GT(js("$(document.body).outerWidth()").toInt(), 1000) << "wide without a scroll bar";
    int layouts = 0;
    QObject::connect(frame(), &QWebFrame::contentsSizeChanged, [&layouts] { ++layouts; });
    QString batch;
    for (int i = 1; i <= 300; ++i) batch += chatScriptCall("InsertMsg", {QString::number(i), own}) + ";";
    js(batch);
    EXPECT_LE(layouts, 1);
    ASSERT_TRUE(lctest::pumpUntil([&] { return js("$('.roleB.chatFr').length").toInt() == 300; }, 10000))
        << "body width " << js("$(document.body).outerWidth()").toInt() << ", "
        << js("$('.roleB.chatFr').length").toInt() << " on the right";
    EXPECT_LE(js("$(document.body).outerWidth()").toInt(), 1000) << "narrower with the scroll bar";
    EXPECT_EQ(js("$('.chatText.arrow-right').length").toInt(), 300);
}

TEST_F(TemplateTest, ClicksReachTheBridge)
{
    call("InsertMsg",
         {"1", chatHtmlAvatar(42, "qrc:/a.png") + chatHtmlImage("emoji_1", "qrc:/p.png") +
                   chatHtmlSendError(77, "resend!") + chatHtmlLinks("see http://example.com/x")});
    js("document.querySelector('.chatUser').click()");
    js("ImagePreview(document.getElementById('emoji_1'))");
    js("document.querySelector('.chatError').click()");
    js("document.querySelector('.chatLink').click()");
    js("ShowChatMode(); document.getElementById('chatMore').click()");
    EXPECT_EQ(bridge.calls, QStringList({"previewUserCard 42", "previewImg qrc:/p.png", "resendMsg 77",
                                         "openUrl http://example.com/x", "insertModeMessage"}));
}

}  // namespace
