// The live chat view against the real template (offscreen): every page
// function by DOM evaluation, the bridge calls, hostile peer text, the
// pending queue, trimming, the notice label and the mention bar.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <sys/stat.h>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QWheelEvent>

#include "LiveChatTestKit.h"
#include "TestEnv.h"
#include "YnAtPersonMsg.h"
#include "YnBalloonTip.h"
#include "YnChatHtml.h"
#include "YnLabel.h"
#include "YnLiveFormChat.h"
#include "YnLiveFormChatNotice.h"
#include "YnWebSession.h"

using namespace livechattest;

namespace {

// The environment is declared before the view and so destroyed after it: the view can still reach
// its callbacks while it is being torn down.
struct ChatView : public ::testing::Test
{
    Env env;
    std::unique_ptr<CYnLiveFormChat> chat;

    void SetUp() override
    {
        chat = std::make_unique<CYnLiveFormChat>();
        chat->resize(360, 480);
        // The tests read the page straight after a call, which needs a loaded page. If the load
        // times out, the fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(lctest::pumpUntil([&] { return chat->isLoaded(); }, 10000));
    }
    QVariant run(const QString& script) { return js(chat->frame(), script); }
    int pageCount() { return run(QStringLiteral("messageCount()")).toInt(); }
    QString lastId() { return run(QStringLiteral("chatBox().lastElementChild.id")).toString(); }
    // The page uses no-break spaces (U+00A0) in places; they are turned into plain spaces so that
    // a comparison with ordinary text can match.
    QString lastText()
    {
        return run(QStringLiteral("chatBox().lastElementChild.textContent"))
            .toString()
            .replace(QChar(0xa0), ' ');
    }
    // The sender's id is fixed at 42, the number BridgeCallsReachTheProgram expects back when a
    // name is clicked.
    void say(const QString& name, const QString& text, int role = 1)
    {
        chat->addChatMessage(42, role, name, 0, 0, QString(), QStringLiteral("10:00"), text);
    }
};

}  // namespace

TEST_F(ChatView, MessagesMentionsAndIds)
{
    QSignalSpy inserted(chat.get(), &CYnLiveFormChat::signalInsertMsg);
    // The two halves of the text differ in treatment: the mention becomes an element of its own
    // reading "@老师甲", while the bracketed word stays as typed. The signal carries the raw text,
    // with the mention's brackets still in it.
    say(QStringLiteral("学生乙"), QStringLiteral("你好 (@老师甲@) 请看[不存在]"));
    EXPECT_EQ(1, pageCount());
    // Numbering starts at 2 on a fresh page, so the first message has the id "2".
    EXPECT_EQ(QStringLiteral("2"), lastId());
    EXPECT_EQ(1, run("chatBox().lastElementChild.querySelectorAll('.chat_text_other').length").toInt());
    EXPECT_EQ(QStringLiteral("@老师甲"),
              run("chatBox().lastElementChild.querySelector('.at_name').textContent"));
    EXPECT_TRUE(lastText().contains(QStringLiteral("请看[不存在]")));
    ASSERT_EQ(1, inserted.count());
    EXPECT_EQ(QStringLiteral("2"), inserted.at(0).at(0).toString());
    EXPECT_EQ(QStringLiteral("你好 (@老师甲@) 请看[不存在]"), inserted.at(0).at(1).toString());

    // Pictures: role 3 and 11 stand in "chat_text", others in "chat_text_other";
    // the message id is the picture's key under the prefix "pic_".
    const struct
    {
        int role;
        const char* cls;
    } roles[] = {{11, "chat_text"}, {3, "chat_text"}, {4, "chat_text_other"}};
    int n = 0;
    for (const auto& r : roles) {
        const QString key = QStringLiteral("k%1-x").arg(++n);
        chat->addLoadingImage(5, r.role, QStringLiteral("甲"), 0, 0, QString(), QStringLiteral("10:01"), key);
        EXPECT_EQ(QStringLiteral("pic_") + key, lastId());
        // The script takes the key twice and the class once. For the first role it looks inside
        // pic_k1-x for a div.chat_text whose direct child is img#emoji_k1-x, so a picture in the
        // wrong kind of bubble counts 0.
        EXPECT_EQ(1, run(QStringLiteral(
                             "document.getElementById('pic_%1').querySelectorAll('div.%2 > img#emoji_%1').length")
                             .arg(key, QString::fromLatin1(r.cls)))
                         .toInt())
            << r.role;
    }
    // A picture has no text of its own, so the signal carries a fixed placeholder instead.
    EXPECT_EQ(QStringLiteral("[图片]"), inserted.last().at(1).toString());

    // Error box once, then a path replaces the source and the box goes.
    chat->setImageError(QStringLiteral("k1-x"));
    // The repeated call is the point here: a second error for the same picture must not add a
    // second box.
    chat->setImageError(QStringLiteral("k1-x"));
    EXPECT_EQ(1, run("document.querySelectorAll('#pic_k1-x .chatErrorBox').length").toInt());
    QTemporaryDir docs;
    // The folder has to be registered before setImagePath, because a path is accepted only from a
    // registered picture folder.
    setChatHtmlPictureFolders({docs.path()});
    // The space and the non-ASCII letters make the source differ from the bare path, so the check
    // below also covers the percent encoding of the address.
    const QString file = docs.filePath(QStringLiteral("照片 1.png"));
    QImage(4, 4, QImage::Format_RGB32).save(file);
    chat->setImagePath(QStringLiteral("k1-x"), file);
    EXPECT_EQ(0, run("document.querySelectorAll('#pic_k1-x .chatErrorBox').length").toInt());
    EXPECT_EQ(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded),
              run("document.getElementById('emoji_k1-x').getAttribute('src')").toString());
    // A path outside the picture folders never becomes a source.
    chat->setImagePath(QStringLiteral("k2-x"), QStringLiteral("/etc/passwd"));
    EXPECT_EQ(QStringLiteral("qrc:/resources/template/img/loading.gif"),
              run("document.getElementById('emoji_k2-x').getAttribute('src')").toString());
    // The folder list is a setting outside the view, so it is emptied again to keep it from
    // reaching the tests that follow.
    setChatHtmlPictureFolders({});

    // Keys outside [A-Za-z0-9_-]{1,64} drop their record.
    const int before = pageCount();
    // Each entry breaks the rule in its own way: a quote, a space, no characters at all, 65
    // characters where 64 are allowed, markup, and a letter outside ASCII. None may add a message,
    // so the count stays as it was.
    for (const QString& bad : {QStringLiteral("a'b"), QStringLiteral("a b"), QString(), QString(65, 'a'),
                               QStringLiteral("<img>"), QStringLiteral("ü")})
        chat->addLoadingImage(5, 1, QStringLiteral("甲"), 0, 0, QString(), QString(), bad);
    EXPECT_EQ(before, pageCount());

    chat->scrollByMsgId(QStringLiteral("2"));
    // The page function reports whether it found the message, which the C++ call above does not
    // show; an unknown id must give false.
    EXPECT_TRUE(run("scrollByMsgId('2')").toBool());
    EXPECT_FALSE(run("scrollByMsgId('nope')").toBool());

    // Gifts, greetings and tips.
    chat->addEntrance(QStringLiteral("丙"), true);
    EXPECT_EQ(1, run("chatBox().lastElementChild.querySelectorAll('.user-extrance').length").toInt());
    chat->addHandUpModeTip();
    chat->addSpeechAppliedTip();
    chat->addTreasureResult(30);
    EXPECT_TRUE(lastText().contains(QStringLiteral("30")));
    // The last argument is true here, and the line is then expected to hold the big firework
    // picture; the selector matches the end of the address, whatever folder it is in.
    chat->addFirework(1, 1, QStringLiteral("丁"), 0, QString(), true);
    EXPECT_EQ(1,
              run("chatBox().lastElementChild.querySelectorAll('img[src$=\"live-big-firework.png\"]').length")
                  .toInt());

    chat->clearChat();
    EXPECT_EQ(0, pageCount());
}

TEST_F(ChatView, APictureKeyNamesNoOtherElementOfThePage)
{
    // A text takes message id 2; then peers announce pictures under keys that
    // name that message, the page's own elements, or a key already shown.
    say(QStringLiteral("乙"), QStringLiteral("first"));
    ASSERT_EQ(QStringLiteral("2"), lastId());
    // The order of the rows matters. The first "2" is shown although a message has that id, since
    // the picture's elements are named pic_2 and emoji_2; the second "2" finds those names taken
    // and is dropped. The same goes for the two rows with "k9".
    const struct
    {
        const char* key;
        bool shown;
    } cases[] = {
        {"2", true},            // a numbered message's id
        {"red_rain", true},     // the red-packet animation
        {"chat_box", true},     // the message list itself
        {"gift_banners", true}, // the banner strip
        {"k9", true},
        {"k9", false},          // the same key again: its element id is taken
        {"2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const int before = pageCount();
        chat->addLoadingImage(5, 1, QStringLiteral("甲"), 0, 0, QString(), QString(), QString::fromLatin1(c.key));
        EXPECT_EQ(before + (c.shown ? 1 : 0), pageCount());
    }
    for (const char* id : {"2", "red_rain", "chat_box", "gift_banners", "pic_2", "emoji_2", "pic_k9", "emoji_k9"}) {
        SCOPED_TRACE(id);
        // Counting matches finds duplicates, which getElementById would hide by returning a single
        // element. The id is matched as an attribute because "#2" is not a valid selector: an
        // identifier in CSS cannot start with a digit.
        EXPECT_EQ(1, run(QStringLiteral("document.querySelectorAll('[id=\"%1\"]').length").arg(id)).toInt());
    }
    EXPECT_EQ(QStringLiteral("red_rain"), run("document.getElementById('red_rain').className").toString());
    // The line also holds the name and the time, so just its last five characters, the length of
    // "first", are compared.
    EXPECT_EQ(QStringLiteral("first"), run("document.getElementById('2').textContent.trim().slice(-5)").toString());
    // The page is cleared: the keys are free again.
    chat->clearChat();
    // This key was refused as a duplicate a moment ago. Being accepted now shows that clearing
    // forgets the used keys together with the elements.
    chat->addLoadingImage(5, 1, QStringLiteral("甲"), 0, 0, QString(), QString(), QStringLiteral("k9"));
    EXPECT_EQ(1, pageCount());
}

TEST_F(ChatView, GiftAnimations)
{
    // A banner appears for certain counts, not from a threshold upwards: 520 has one and 521 has
    // none, although 10 has one.
    const struct
    {
        int count;
        bool effect;
    } flowers[] = {{520, true}, {521, false}, {10, true}, {1314, true}, {1, false}};
    for (const auto& f : flowers) {
        // The strip, the queue and the busy flag are reset before each count, so that a banner
        // left from the round before is neither counted nor able to hold the next one back.
        run("document.getElementById('gift_banners').innerHTML=''; bannerQueue=[]; bannerBusy=false;");
        chat->addFlower(1, 1, QStringLiteral("戊"), 0, QString(), f.count);
        EXPECT_EQ(f.effect ? 1 : 0,
                  run("document.querySelectorAll('#gift_banners .gift_banner').length").toInt())
            << f.count;
        EXPECT_EQ(f.effect, CYnLiveFormChat::isEffectCount(f.count));
    }
    run("document.getElementById('gift_banners').innerHTML=''; bannerQueue=[]; bannerBusy=false;");
    chat->addGoldMic(1, 1, QStringLiteral("<b>己</b>"), 0, QString(), 66);
    // The comparison is on textContent, so it holds only if the tags in the name were escaped; a
    // real bold element would lose its "<b>".
    EXPECT_EQ(QStringLiteral("<b>己</b> 送了 66 个金话筒"),
              run("document.querySelector('#gift_banners .gift_banner').textContent").toString());
    chat->addRedPacket(1, 1, QStringLiteral("庚"), 0, QString(), QStringLiteral("老师"), 12.5);
    // The amount 12.5 is shown with two decimals.
    EXPECT_EQ(QStringLiteral("¥12.50"),
              run("document.querySelector('#red_rain .amount').textContent").toString());
    EXPECT_EQ(QStringLiteral("block"), run("document.getElementById('red_rain').style.display").toString());
}

// This test does without the fixture, whose SetUp waits for the load and would leave no time
// before it.
TEST(ChatViewLoad, FragmentsBeforeTheLoadKeepTheirOrderAndIds)
{
    Env env;
    CYnLiveFormChat chat;
    QSignalSpy inserted(&chat, &CYnLiveFormChat::signalInsertMsg);
    ASSERT_FALSE(chat.isLoaded());
    // The event loop has not run since the view was made, so all ten messages arrive before the
    // page can take them.
    for (int i = 0; i < 10; ++i)
        chat.addChatMessage(1, 1, QStringLiteral("n"), 0, 0, QString(), QString(), QString::number(i));
    ASSERT_TRUE(lctest::pumpUntil([&] { return chat.isLoaded(); }, 10000));
    // The children are an element collection without a map function of its own, so the one of
    // Array is borrowed.
    const QStringList ids =
        js(chat.frame(), "Array.prototype.map.call(chatBox().children, function(e){return e.id;}).join(',')")
            .toString()
            .split(',');
    QStringList expected;
    // Ten messages numbered from 2 end at 11, and the page must list them in the order they were
    // added.
    for (int i = 2; i <= 11; ++i) expected << QString::number(i);
    EXPECT_EQ(expected, ids);
    // The insertion notice named the element each fragment became.
    ASSERT_EQ(10, inserted.count());
    EXPECT_EQ(QStringLiteral("2"), inserted.first().at(0).toString());
    EXPECT_EQ(QStringLiteral("11"), inserted.last().at(0).toString());
}

TEST_F(ChatView, TrimKeepsIdsUniqueAndDropsMentionsOfRemovedMessages)
{
    CYnAtPersonMsg bar;
    // The bar has to follow the view before the first message, or it would miss the mention in it.
    bar.follow(chat.get());
    QSignalSpy removed(chat.get(), &CYnLiveFormChat::signalMessagesRemoved);
    say(QStringLiteral("乙"), QStringLiteral("(@老师甲@) 第一条"));
    ASSERT_EQ(1, bar.messages().size());
    // Together with the mention above this makes exactly kMessageLimit messages, with the ids 2 to
    // 1001. A full page is not trimmed yet.
    for (int i = 1; i < CYnLiveFormChat::kMessageLimit; ++i) say(QStringLiteral("乙"), QString::number(i));
    EXPECT_EQ(1000, pageCount());
    say(QStringLiteral("乙"), QStringLiteral("(@老师甲@) 新的"));
    // The message over the limit triggers the trim: of 1000 messages 900 go and 100 stay, and the
    // new one makes 101. Its id is 1002, as numbering goes on and does not follow the smaller
    // count.
    EXPECT_EQ(101, pageCount());
    EXPECT_EQ(101, chat->messageCount());
    EXPECT_EQ(QStringLiteral("1002"), lastId());
    say(QStringLiteral("乙"), QStringLiteral("next"));
    EXPECT_EQ(QStringLiteral("1003"), lastId());
    // The script notes each id it meets and returns false at the first one it meets twice.
    const QVariant unique =
        run("(function(){var s={};var c=chatBox().children;for(var i=0;i<c.length;++i){if(s[c[i].id])return "
            "false;"
            "s[c[i].id]=1;}return true;})()");
    EXPECT_TRUE(unique.toBool());
    // The trim is announced once with all 900 ids, not once per message; the bar uses that list to
    // drop its entries.
    ASSERT_EQ(1, removed.count());
    EXPECT_EQ(900, removed.at(0).at(0).toStringList().size());
    // The mention of the removed first message went; the new one waits.
    ASSERT_EQ(1, bar.messages().size());
    EXPECT_EQ(QStringLiteral("1002"), bar.messages().first().second);
    // The bar is emptied without being called itself, through its link to the view.
    chat->clearAll();
    EXPECT_TRUE(bar.messages().isEmpty());
}

TEST_F(ChatView, HostilePeerFieldsShowAsTyped)
{
    setWebServiceHosts({QStringLiteral("127.0.0.1")});
    // Each string would do something if one layer forgot to escape it: tags and attributes in
    // HTML, quotes, backslashes and U+2028 in a script literal, "(@x@)" in the mention rewriting,
    // and "&amp;" if it were decoded once too often.
    const QStringList hostile = {
        QStringLiteral("<script>window.pwned=1</script>"),
        QStringLiteral("<img src=x onerror=\"window.pwned=1\">"),
        QStringLiteral("it's"),
        QStringLiteral("back\\slash"),
        QStringLiteral("</div><div onclick=\"window.pwned=1\">x"),
        QStringLiteral("javascript:window.pwned=1"),
        QStringLiteral("a\u2028b"),
        QStringLiteral("(@x@)"),
        QStringLiteral("&amp;"),
    };
    for (const QString& h : hostile) {
        // Name, medal name and message text of a chat line.
        chat->addChatMessage(9, 1, h, 3, 1, h, QStringLiteral("10:00"), h);
        const QString name = run("chatBox().lastElementChild.querySelector('.userName').textContent")
                                 .toString()
                                 .replace(QChar(0xa0), ' ');
        EXPECT_EQ(h, name);
        // The first child is the text node with the medal's name; reading the whole icon would add
        // whatever else stands in it.
        const QString medal =
            run("chatBox().lastElementChild.querySelector('.medal-icon').firstChild.textContent")
                .toString()
                .replace(QChar(0xa0), ' ');
        EXPECT_EQ(h, medal);
        const QString body = run("chatBox().lastElementChild.querySelector('.chat_text_other').textContent")
                                 .toString()
                                 .replace(QChar(0xa0), ' ');
        // Mentions are rewritten in the message body alone, so "(@x@)" reads "@x" here but stays
        // unchanged as a name and as a medal.
        EXPECT_EQ(h == QLatin1String("(@x@)") ? QStringLiteral("@x") : h, body);
        // Gift lines and greetings carry peer names as well.
        chat->addFlower(9, 1, h, 3, h, 1);
        chat->addEntrance(h, false);
        EXPECT_TRUE(lastText().contains(h)) << h.toStdString();
        // The notice shows it as text too.
        chat->setNoticeText(h);
        // The label's rich text is parsed and turned back into plain text, which gives what a
        // reader would see and not the escaped source.
        QTextDocument doc;
        doc.setHtml(chat->noticeLabel()->text());
        // The label lays U+2028 out as white space.
        EXPECT_EQ(QString(h).replace(QChar(0x2028), ' '),
                  doc.toRawText().replace(QChar(0xa0), ' ').replace(QChar(0x2028), ' '))
            << h.toStdString();
        EXPECT_EQ(h, chat->noticeText());
        // As a picture key it is refused.
        chat->addLoadingImage(9, 1, h, 0, 0, h, QString(), h);
        // No picture exists under this key, so both calls must come to nothing; the count of
        // "reload" calls after the loop checks the second one.
        chat->setImageError(h);
        chat->ReloadImage(h);
    }
    // Clicking everything there is runs no peer script and reaches no opener.
    run("var all=document.querySelectorAll('#chat_box *');for(var i=0;i<all.length;++i){"
        "if(all[i].onclick && !all[i].classList.contains('userName'))all[i].onclick();}");
    // A failed image load is reported later through the event loop, so an onerror handler would
    // get its chance to run here before the flag is read.
    lctest::pumpFor(50);
    EXPECT_FALSE(run("window.pwned === 1").toBool());
    EXPECT_TRUE(env.opened.empty());
    EXPECT_TRUE(env.started.empty());
    EXPECT_EQ(0, env.live.count("reload"));
    setWebServiceHosts({});
}

// A right-to-left name keeps its direction to itself: the time of a line
// and the count of a gift stay to the right of the name instead of being
// pulled into it.
TEST_F(ChatView, RightToLeftNamesKeepTheTimeAndTheCountOutside)
{
    // A gift selects addFlower in place of a chat line, and after is the selector of the element
    // measured against the name.
    struct Case
    {
        QString name;
        bool gift;
        const char* after;  // the element that must follow the name on the right
    };
    // Some names end in a digit or a punctuation mark. Such characters have no strong direction
    // and are ordered by the text around them, so they show a missing separation that plain
    // letters may not.
    const Case cases[] = {
        {QString::fromUtf8("מרים"), false, ".userTime"},
        {QString::fromUtf8("مريم 2"), false, ".userTime"},
        {QString::fromUtf8("שרה!"), false, ".userTime"},
        {QString::fromUtf8("מרים"), true, ".mike-num"},
        {QString::fromUtf8("علي ١٢"), true, ".mike-num"},
    };
    for (const Case& c : cases) {
        if (c.gift)
            chat->addFlower(0, 1, c.name, 0, QString(), 12);
        else
            say(c.name, QStringLiteral("hi"));
        // The name's box has to end where the next element begins, with half a pixel allowed for
        // rounding. The second condition wants both on the same line, since an element wrapped to
        // the next line could meet the first by chance.
        const QString script =
            QStringLiteral("(function(){var row=chatBox().lastElementChild;"
                           "var n=row.querySelector('.userName').getBoundingClientRect();"
                           "var a=row.querySelector('%1').getBoundingClientRect();"
                           "return n.right <= a.left + 0.5 && a.top < n.bottom;})()")
                .arg(QString::fromLatin1(c.after));
        EXPECT_TRUE(run(script).toBool())
            << c.name.toStdString() << (c.gift ? " (gift)" : "") << ": "
            << run("chatBox().lastElementChild.outerHTML").toString().toStdString();
    }
}

TEST_F(ChatView, BridgeCallsReachTheProgram)
{
    QTemporaryDir docs;
    setChatHtmlPictureFolders({docs.path()});
    setWebServiceHosts({QStringLiteral("127.0.0.1:3000")});
    QTemporaryDir bin;
    env.viewer = bin.filePath(QStringLiteral("viewer"));
    // The viewer is only a file that exists; the environment records the start and does not run
    // it.
    lctest::writeFile(env.viewer, "#!/bin/sh\n");
    const QString picture = docs.filePath(QStringLiteral("图片 一.png"));
    QImage(4, 4, QImage::Format_RGB32).save(picture);

    // A double click on a picture previews it: our copies and the service's
    // addresses, UTF-8 names decoded.
    chat->addLoadingImage(5, 1, QStringLiteral("甲"), 0, 0, QString(), QString(), QStringLiteral("k1"));
    chat->setImagePath(QStringLiteral("k1"), picture);
    // The page function is called with the image element, and the request travels from there to
    // the view and on to startDetached. The recorded argument is the decoded local path, not the
    // encoded address in the source.
    run("ImagePreview(document.getElementById('emoji_k1'))");
    ASSERT_EQ(1u, env.started.size());
    EXPECT_EQ((QStringList{env.viewer, picture}), env.started[0]);
    // The first row matches the host and port registered above. The others are a foreign host, a
    // file outside the picture folders, a script address and a resource of the program itself, and
    // none may start the viewer.
    const struct
    {
        const char* src;
        bool started;
    } previews[] = {{"http://127.0.0.1:3000/upload/a.png", true},
                    {"http://evil.example/a.png", false},
                    {"file:///etc/passwd", false},
                    {"javascript:alert(1)", false},
                    {"qrc:/resources/template/img/loading.gif", false}};
    for (const auto& p : previews) {
        env.started.clear();
        chat->previewImg(QString::fromLatin1(p.src));
        EXPECT_EQ(p.started, !env.started.empty()) << p.src;
    }
    // The same picture was previewed above; with no viewer path nothing may be started for it.
    env.viewer.clear();
    env.started.clear();
    chat->previewImg(QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded));
    EXPECT_TRUE(env.started.empty());

    // The reload link of a failed picture.
    chat->setImageError(QStringLiteral("k1"));
    // The link is found inside the element of the picture, and the key the handle receives is
    // "k1", without the "pic_" prefix of the element id.
    run("ReloadImage(document.querySelector('#pic_k1 .chatError'))");
    ASSERT_NE(nullptr, env.live.last("reload"));
    EXPECT_EQ(L"k1", env.live.last("reload")->extra);

    // A user name.
    QSignalSpy card(chat.get(), &CYnLiveFormChat::signalShowDataForm);
    say(QStringLiteral("乙"), QStringLiteral("hi"));
    run("UserCardPreview(chatBox().lastElementChild.querySelector('.userName'))");
    ASSERT_EQ(1, card.count());
    EXPECT_EQ(42, card.at(0).at(0).toInt());

    // Links of chat text and notice: http and https, "www." as https.
    const struct
    {
        const char* url;
        const char* opened;
    } links[] = {{"https://a.example/x?y=1", "https://a.example/x?y=1"},
                 {"www.a.example", "https://www.a.example"},
                 {"javascript:alert(1)", nullptr},
                 {"file:///etc/passwd", nullptr},
                 {"ftp://a.example", nullptr}};
    for (const auto& l : links) {
        env.opened.clear();
        // chatScriptString turns the address into a quoted script literal, so it arrives in the
        // page function as data.
        run(QStringLiteral("openUrl(%1)").arg(chatScriptString(QString::fromLatin1(l.url))));
        if (l.opened) {
            ASSERT_EQ(1u, env.opened.size()) << l.url;
            EXPECT_EQ(QUrl(QString::fromLatin1(l.opened)), env.opened[0]);
        } else {
            EXPECT_TRUE(env.opened.empty()) << l.url;
        }
    }
    env.opened.clear();
    say(QStringLiteral("乙"), QStringLiteral("see www.b.example/p now"));
    run("chatBox().lastElementChild.querySelector('a.chatLink').onclick()");
    ASSERT_EQ(1u, env.opened.size());
    EXPECT_EQ(QUrl(QStringLiteral("https://www.b.example/p")), env.opened[0]);
    setChatHtmlPictureFolders({});
    setWebServiceHosts({});
}

TEST_F(ChatView, ContextMenuOfANameAndOfTheHistory)
{
    // The menu is built for a position, so the view is shown and given time to lay out before any
    // coordinates are read.
    chat->show();
    say(QStringLiteral("乙"), QStringLiteral("hello"));
    lctest::pumpFor(50);
    // The object literal comes back as a map; its x and y are the middle of the name's box.
    const QVariantMap r =
        run("var r=chatBox().lastElementChild.querySelector('.userName').getBoundingClientRect();"
            "({x:r.left+r.width/2,y:r.top+r.height/2})")
            .toMap();
    std::unique_ptr<QMenu> menu(chat->buildContextMenu(QPoint(r["x"].toInt(), r["y"].toInt())));
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("查看资料")));
    EXPECT_TRUE(texts.contains(QStringLiteral("@ta")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Clear")));
    QSignalSpy at(chat.get(), &CYnLiveFormChat::signalInsertAtMsg);
    // Triggering the entry replaces a click in the open menu. The signal's second argument is the
    // name to insert.
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("@ta")) a->trigger();
    ASSERT_EQ(1, at.count());
    EXPECT_EQ(QStringLiteral("乙"), at.at(0).at(1).toString());

    // A single short message leaves the bottom of the view empty, so this point hits no name and
    // gets the menu of the history.
    std::unique_ptr<QMenu> plain(chat->buildContextMenu(QPoint(5, chat->height() - 5)));
    texts.clear();
    for (QAction* a : plain->actions()) texts << a->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Clear")));
    EXPECT_FALSE(texts.contains(QStringLiteral("@ta")));
}

TEST_F(ChatView, SavesStartInDocumentsKeepTheFilePrivateAndSayWhenTheyFail)
{
    // Home is redirected before anything is saved, so the Documents folder the dialog starts in
    // belongs to the test.
    lctest::TempHome home;
    chat->show();
    QTemporaryDir pictures;
    setChatHtmlPictureFolders({pictures.path()});
    const QString picture = pictures.filePath(QStringLiteral("photo.png"));
    QImage(6, 6, QImage::Format_RGB32).save(picture);
    chat->addLoadingImage(5, 1, QStringLiteral("甲"), 0, 0, QString(), QString(), QStringLiteral("p1"));
    chat->setImagePath(QStringLiteral("p1"), picture);
    lctest::pumpFor(50);
    const QVariantMap at = run("var r=document.getElementById('emoji_p1').getBoundingClientRect();"
                               "({x:r.left+r.width/2,y:r.top+r.height/2})")
                               .toMap();
    const QPoint imagePoint(at["x"].toInt(), at["y"].toInt());
    // The entry is looked up under its English or its Chinese text, so the test does not depend on
    // which one is in use. If neither is there, nothing is triggered and the check on saveDirs
    // fails.
    auto saveImage = [&] {
        std::unique_ptr<QMenu> menu(chat->buildContextMenu(imagePoint));
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Save Image") || a->text() == QStringLiteral("保存图片")) a->trigger();
    };
    // Emitting the view's own signal starts the save of the history without going through a menu.
    auto saveHistory = [&] { Q_EMIT chat->signalSaveHtml(); };
    auto toasts = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* tip = qobject_cast<CYnBalloonTip*>(w); tip && tip->isVisible()) ++n;
        return n;
    };

    // The parent folders do not exist, so creating the file fails for any user, even one whom file
    // permissions do not stop.
    const QString unwritable = home.path() + QStringLiteral("/no/such/folder/x");
    const struct
    {
        const char* what;
        std::function<void()> save;
        QString startName;  // the suggested file in Documents
        QString target;
        bool written;
    } cases[] = {
        {"history", saveHistory, QStringLiteral("chatMessage.html"), home.path() + "/h.html", true},
        {"history, folder missing", saveHistory, QStringLiteral("chatMessage.html"), unwritable + ".html", false},
        {"picture", saveImage, QStringLiteral("photo.png"), home.path() + "/p.jpg", true},
        {"picture, folder missing", saveImage, QStringLiteral("photo.png"), unwritable + ".jpg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Tips of an earlier case may still be open and would be counted again. topLevelWidgets
        // returns a list of its own, so widgets can be deleted while it is walked.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CYnBalloonTip*>(w)) delete w;
        env.saveDirs.clear();
        env.saveAnswer = c.target;
        c.save();
        ASSERT_EQ(1, env.saveDirs.size());
        // The dialog starts at the suggested name, not at the target: for the picture that is
        // photo.png, though the answer is p.jpg.
        EXPECT_EQ(home.documents() + "/" + c.startName, env.saveDirs.at(0));
        EXPECT_EQ(c.written, QFileInfo::exists(c.target));
        if (c.written) {
            struct stat st {};
            ASSERT_EQ(0, ::stat(QFile::encodeName(c.target).constData(), &st));
            // The mask removes the file type bits. What is left must be read and write for the
            // owner and nothing for group or others.
            EXPECT_EQ(0600u, st.st_mode & 0777u);
            EXPECT_GT(QFileInfo(c.target).size(), 0);
        }
        // A failed save shows exactly one tip and a successful one shows none.
        EXPECT_EQ(c.written ? 0 : 1, toasts());
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<CYnBalloonTip*>(w)) delete w;
    setChatHtmlPictureFolders({});
}

TEST_F(ChatView, ScrolledUpShowsTheLastMessageButton)
{
    chat->show();
    // Sixty lines are taller than the 480 pixels of the view; without a scroll range the wheel
    // could not move it.
    for (int i = 0; i < 60; ++i) say(QStringLiteral("乙"), QStringLiteral("line %1").arg(i));
    lctest::pumpFor(50);
    ASSERT_GT(chat->frame()->scrollBarMaximum(Qt::Vertical), 0);
    // An angle delta of 120 is one notch of a mouse wheel, and positive means up.
    QWheelEvent up(QPointF(50, 50), chat->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chat.get(), &up);
    EXPECT_TRUE(chat->isScrolledUp());
    // The message arrives while the view is scrolled up, so it is announced on the button. Role 8
    // gives the "[[teacher]]" mark in front of the name.
    chat->addChatMessage(1, 8, QStringLiteral("老师"), 0, 0, QString(), QStringLiteral("10:05"),
                         QStringLiteral("new\tline"));
    lctest::pumpFor(50);
    EXPECT_TRUE(chat->lastMessageButton()->text().startsWith(QStringLiteral("[[teacher]]老师 10:05")))
        << chat->lastMessageButton()->text().toStdString();
    EXPECT_TRUE(chat->lastMessageButton()->isVisible());
    livechattest::shoot(chat.get(), QStringLiteral("livechat_view"));
}

TEST(ChatNotice, Linkify)
{
    const struct
    {
        const char* in;
        // An address ends at white space or a quote, so the text after the quote in the last row
        // stays outside the link. An "&" is escaped both in href and in the visible text, and ftp
        // is left as plain text.
        const char* out;
    } cases[] = {
        {"see www.a.com/x now", "see <a href=\"https://www.a.com/x\" >www.a.com/x</a> now"},
        {"a http://x.cn b https://y.cn/p?q=1&r=2",
         "a <a href=\"http://x.cn\" >http://x.cn</a> b <a href=\"https://y.cn/p?q=1&amp;r=2\" >"
         "https://y.cn/p?q=1&amp;r=2</a>"},
        {"no address\nsecond line", "no address<br/>second line"},
        {"<b>x</b> & ftp://f.cn", "&lt;b&gt;x&lt;/b&gt; &amp; ftp://f.cn"},
        {"http://a.cn\"onmouseover=x", "<a href=\"http://a.cn\" >http://a.cn</a>&quot;onmouseover=x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromUtf8(c.out), CYnLiveFormChatNotice::linkify(QString::fromUtf8(c.in))) << c.in;
    CYnLiveFormChatNotice label;
    // The pair "\r\n" counts as one line break, not two, while the raw text keeps both characters.
    label.setNotice(QStringLiteral("a\r\nb"));
    EXPECT_EQ(QStringLiteral("a<br/>b"), label.text());
    EXPECT_EQ(QStringLiteral("a\r\nb"), label.rawText());
}

TEST(MentionBar, MatchesRewritesAndClicks)
{
    Env env;
    const struct
    {
        const char* text;
        bool me;
    } cases[] = {{"(@学生@)(@老师甲@)", true},
                 {"(@老师甲 @)", false},
                 {"(@老师甲@)", true},
                 {"老师甲", false},
                 {"(@x@) and (@老师甲@) too", true}};
    for (const auto& c : cases)
        EXPECT_EQ(c.me, CYnAtPersonMsg::mentionsMe(QString::fromUtf8(c.text), QStringLiteral("老师甲")))
            << c.text;
    // The brackets and the second "@" go, and the text around them, such as the "!", is kept.
    EXPECT_EQ(QStringLiteral("hi @a and @b!"),
              CYnAtPersonMsg::rewriteMentions(QStringLiteral("hi (@a@) and (@b@)!")));

    CYnAtPersonMsg bar;
    bar.resize(320, 60);
    bar.addMessage(QStringLiteral("1"), QStringLiteral("one (@老师甲@)"));
    // This text mentions nobody, so three of the four messages are kept.
    bar.addMessage(QStringLiteral("2"), QStringLiteral("nobody"));
    bar.addMessage(QStringLiteral("3"), QStringLiteral("two (@老师甲@)\r\n"));
    bar.addMessage(QStringLiteral("4"), QStringLiteral("three (@老师甲@)"));
    ASSERT_EQ(3, bar.messages().size());
    // The bar is laid out once for the burst, when the event loop runs.
    QCoreApplication::sendPostedEvents(&bar);
    EXPECT_TRUE(bar.isVisible() || !bar.isHidden());
    EXPECT_EQ(CYnAtPersonMsg::kCompactHeight, bar.height());
    QSignalSpy clicked(&bar, &CYnAtPersonMsg::sigClickMsg);
    // The newest waiting mention comes first: the click reports message 4, and the bar then shows
    // message 3, without the line break it was added with.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&bar, &release);
    ASSERT_EQ(1, clicked.count());
    EXPECT_EQ(QStringLiteral("4"), clicked.at(0).at(0).toString());
    EXPECT_EQ(QStringLiteral("three @老师甲"), clicked.at(0).at(1).toString());
    EXPECT_EQ(QStringLiteral("two @老师甲"), bar.textLabel()->text());

    // A long text wraps to three lines: the full height.
    bar.addMessage(QStringLiteral("5"), QString(200, QChar(0x5b57)) + QStringLiteral("(@老师甲@)"));
    QCoreApplication::sendPostedEvents(&bar);
    EXPECT_EQ(CYnAtPersonMsg::kHeight, bar.height());
    bar.show();
    livechattest::shoot(&bar, QStringLiteral("livechat_mentionbar"));
    // Closing drops the waiting mentions as well as hiding the bar, so they do not come back with
    // the next one.
    bar.closeButton()->click();
    EXPECT_TRUE(bar.messages().isEmpty());
    EXPECT_TRUE(bar.isHidden());
}
