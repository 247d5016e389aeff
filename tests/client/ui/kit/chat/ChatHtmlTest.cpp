// The chat fragments are parsed by the page scripts: element structure,
// classes and attributes must be exact, and user text must stay inert.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "TestEnv.h"
#include "YnChatHtml.h"
#include "YnEmojiTable.h"

namespace {

// Hands out the one table the process shares, loaded and ready for lookups. Tests call it freely
// because a repeated load() returns 0 as well. The check is an EXPECT since ASSERT macros need a
// function that returns void.
CYnEmojiTable& table()
{
    CYnEmojiTable& t = CYnEmojiTable::instance();
    EXPECT_EQ(t.load(), 0);
    return t;
}

// The exact fragment for "[爱心]" when chatHtmlEmotions gets false as its last argument, so it has
// no style attribute. Attribute order and spacing count, because the tests compare whole strings.
const QString kHeart = QStringLiteral("<img src=\"qrc:/resources/images/emotions/ruvarudezuv/2.gif\" "
                                      "class=\"emotion\" builtin=\"1\"/>");

// Builds the expected link. Both arguments must already be escaped by the caller: an address with
// "&z=2" is passed as "&amp;z=2". The two-argument arg() fills both places in one pass, so a
// percent sign in the address is not taken for a placeholder.
QString linkHtml(const QString& url, const QString& shown)
{
    return QStringLiteral("<a class=\"chatLink\" data-url=\"%1\" "
                          "onclick=\"openUrl(this.getAttribute(&quot;data-url&quot;))\" >%2</a>")
        .arg(url, shown);
}

}  // namespace

// A second load() must succeed without adding entries again: the size stays 32, not 64.
TEST(EmojiTable, LoadsTheThirtyTwoEmoticonsOnce)
{
    CYnEmojiTable& t = table();
    ASSERT_EQ(t.entries().size(), 32);
    EXPECT_EQ(t.load(), 0);
    EXPECT_EQ(t.entries().size(), 32);
    // Symbols are looked up with their brackets, as they occur in message text. The bare word is a
    // name, not a symbol, so findByTextSymbol gives null for it while findByName takes names
    // without brackets.
    const _YnEmoji* heart = t.findByTextSymbol(QStringLiteral("[爱心]"));
    ASSERT_NE(heart, nullptr);
    EXPECT_EQ(heart->file, "2.gif");
    EXPECT_EQ(heart->fullPath, ":/resources/images/emotions/ruvarudezuv/2.gif");
    EXPECT_EQ(t.findByTextSymbol(QStringLiteral("爱心")), nullptr);
    EXPECT_EQ(t.findByFile("32.gif")->textSymbol, QStringLiteral("[追]"));
    EXPECT_EQ(t.findByName(QStringLiteral("追"))->file, "32.gif");
}

// Runs the table on a temporary folder and tells the outcomes of load() apart: 0 for success, even
// with skipped items, 1 for a missing folder and 3 for XML that cannot be parsed.
TEST(EmojiTable, SkipsItemsWithoutPictureAndReportsBrokenFiles)
{
    QTemporaryDir dir;
    CYnEmojiTable& t = CYnEmojiTable::instance();
    ASSERT_TRUE(lctest::writeFile(dir.filePath("1.gif"), "GIF89a"));
    // Only item "a" can be kept. The picture of "b" was never written, "c" names a path that
    // leaves the folder, and "d" has no file attribute.
    ASSERT_TRUE(lctest::writeFile(dir.filePath("emojis.xml"),
                                  "<emojis><item name=\"a\" file=\"1.gif\" textsymbol=\"[a]\"/>"
                                  "<item name=\"b\" file=\"2.gif\" textsymbol=\"[b]\"/>"
                                  "<item name=\"c\" file=\"../1.gif\" textsymbol=\"[c]\"/>"
                                  "<item name=\"d\" textsymbol=\"[d]\"/></emojis>"));
    // The shared table may still hold the 32 built-in entries from an earlier test, so changing
    // the folder has to make the next load() read again. The size of 1 below proves that it did.
    t.setResourceFolderForTest(dir.path());
    EXPECT_EQ(t.load(), 0);
    EXPECT_EQ(t.entries().size(), 1);
    EXPECT_EQ(t.findByTextSymbol("[b]"), nullptr);

    t.setResourceFolderForTest(dir.path() + "/missing");
    EXPECT_EQ(t.load(), 1);

    // The first item is well formed, but the document breaks off after it. A broken file must
    // leave the table unloaded as a whole, not half filled.
    ASSERT_TRUE(lctest::writeFile(dir.filePath("emojis.xml"), "<emojis><item file=\"1.gif\"/><broken"));
    t.setResourceFolderForTest(dir.path());
    EXPECT_EQ(t.load(), 3);
    EXPECT_FALSE(t.isLoaded());

    // The table outlives this test, so it is put back on its usual resources and loaded again.
    // Without this the later tests would look for "[爱心]" in the temporary folder.
    t.setResourceFolderForTest(QString());
    EXPECT_EQ(t.load(), 0);
}

// Compares complete output for message text that mixes emoticons, addresses, line ends and markup.
// Spaces come out as &nbsp;, and both "\r\n" and a lone "\n" give a single <br/>.
TEST(ChatHtml, EmotionsAndLinks)
{
    struct Case {
        const char* name;
        QString text;
        QString html;
    };
    const Case cases[] = {
        {"emoticon between words", QStringLiteral("hi [爱心] you"),
         QStringLiteral("hi&nbsp;") + kHeart + QStringLiteral("&nbsp;you")},
        {"unknown bracket stays", QStringLiteral("a [nope] b"), QStringLiteral("a&nbsp;[nope]&nbsp;b")},
        {"bracket with bar is no symbol", QStringLiteral("[x|y]"), QStringLiteral("[x|y]")},
        {"line ends", QStringLiteral("a\r\nb\r\nc"), QStringLiteral("a<br/>b<br/>c")},
        {"link keeps the next character", QStringLiteral("see http://a.com/x?y=1&z=2 now"),
         QStringLiteral("see&nbsp;") + linkHtml("http://a.com/x?y=1&amp;z=2", "http://a.com/x?y=1&amp;z=2") +
             QStringLiteral("&nbsp;now")},
        {"link at the end", QStringLiteral("go www.b.org"), QStringLiteral("go&nbsp;") + linkHtml("www.b.org", "www.b.org")},
        {"two links", QStringLiteral("https://a.b,http://c.d"),
         linkHtml("https://a.b", "https://a.b") + "," + linkHtml("http://c.d", "http://c.d")},
        {"no scheme, no link", QStringLiteral("a.com/b"), QStringLiteral("a.com/b")},
        {"javascript: is text", QStringLiteral("javascript:alert(1)"), QStringLiteral("javascript:alert(1)")},
        {"markup is inert", QStringLiteral("<script>x('a\"b')</script>&lt;"),
         QStringLiteral("&lt;script&gt;x(&apos;a&quot;b&apos;)&lt;/script&gt;&amp;lt;")},
        {"emoticon inside a link run", QStringLiteral("http://x.y[爱心]"), linkHtml("http://x.y", "http://x.y") + kHeart},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chatHtmlEmotions(c.text, table(), false), c.html) << c.name;

    // With true as the last argument the picture gets a fixed size of 48 by 48 pixels, and the
    // style attribute stands between class and builtin.
    EXPECT_EQ(chatHtmlEmotions(QStringLiteral("[爱心]"), table(), true),
              QStringLiteral("<img src=\"qrc:/resources/images/emotions/ruvarudezuv/2.gif\" class=\"emotion\" "
                             "style=\"height:48px;width:48px;\" builtin=\"1\"/>"));
}

// A browser decodes entities inside attribute values, so escaping raw quotes is not enough: the
// ampersand of a typed "&quot;" must be escaped too. It then decodes to the six typed characters
// and not to a quote.
TEST(ChatHtml, LinkAddressCannotLeaveItsAttribute)
{
    // The link pattern admits no quote, but an ampersand-built entity must
    // not close the attribute either.
    const QString html = chatHtmlLinks(QStringLiteral("http://a.b/&quot;onmouseover=&quot;x"));
    EXPECT_FALSE(html.contains("\"onmouseover")) << html.toStdString();
    EXPECT_TRUE(html.contains("data-url=\"http://a.b/&amp;quot")) << html.toStdString();
}

// Covers the fragments that name a sender: exact markup for the user name and label, then one
// hostile name passed through all the builders listed in the loop.
TEST(ChatHtml, Heads)
{
    // An empty medal name leaves the medal span out altogether, so the role icon is followed
    // directly by the name.
    EXPECT_EQ(chatHtmlUserName(7, QStringLiteral("Tom"), 8, QString(), 0),
              QStringLiteral("<span class=\"user-role user-role-teacher\"></span><span class=\"userName\" "
                             "userid=\"7\" onclick=\"UserCardPreview(this)\">Tom</span>"));
    // The medal number 3 goes into the class name, while the length of the medal text picks the
    // size class: two characters give "small", the long name below gives "large".
    EXPECT_EQ(chatHtmlUserName(7, QStringLiteral("T"), 0, QStringLiteral("ab"), 3),
              QStringLiteral("<span class=\"user-role user-role-trystudent\"></span>"
                             "<span class=\"medal-icon medal-icon-3 small\">ab<em class=\"medal-level\"></em></span>"
                             "<span class=\"userName\" userid=\"7\" onclick=\"UserCardPreview(this)\">T</span>"));
    EXPECT_TRUE(chatHtmlUserName(1, "x", 0, QStringLiteral("一个很长很长的勋章名字"), 2).contains("medal-icon-2 large"));

    // Holds a tag and an apostrophe, so one string tests both kinds of escaping.
    const QString hostile = QStringLiteral("<b>O'Neil</b>");
    for (const QString& html :
         {chatHtmlChatUser(1, 3, hostile, 1, hostile, "12:00"), chatHtmlChatUserLabel(1, 3, hostile, hostile, "12:00"),
          chatHtmlEntrance(hostile, true), chatHtmlEntrance(hostile, false),
          chatHtmlFlower(hostile, "", 1, hostile, 1, "t", 2), chatHtmlRedPacket(hostile, "", 1, hostile, 1, "t", 1)}) {
        // The apostrophe check covers the whole fragment, so these builders must not use single
        // quotes in their own markup either.
        EXPECT_FALSE(html.contains("<b>")) << html.toStdString();
        EXPECT_FALSE(html.contains("'")) << html.toStdString();
    }

    // The role label "[teacher]" already has brackets and the span adds another pair, hence
    // "[[teacher]]". The attribute is spelled userId here but userid in chatHtmlUserName, and the
    // comparison is exact.
    EXPECT_EQ(chatHtmlChatUserLabel(5, 8, QString(), "N", "t"),
              QStringLiteral("<div class=\"chat_user\"><span class=\"userLabel\">[[teacher]]</span><span "
                             "class=\"userName\" userId=\"5\" onclick=\"UserCardPreview(this)\">N</span><span "
                             "class=\"userTime\">t</span></div>"));
    // Role 0 has no label, so the label span is missing rather than empty.
    EXPECT_EQ(chatHtmlChatUserLabel(5, 0, QString(), "N", "t"),
              QStringLiteral("<div class=\"chat_user\"><span class=\"userName\" userId=\"5\" "
                             "onclick=\"UserCardPreview(this)\">N</span><span class=\"userTime\">t</span></div>"));
}

// Class and label are separate mappings: roles 8 and 15 share the teacher class but differ in
// label. The values 0, 2, 14 and 16 all end at the trystudent class with no label.
TEST(ChatHtml, RoleTables)
{
    const struct {
        unsigned role;
        const char* cls;
        const char* label;
    } rows[] = {
        {0, "user-role-trystudent", ""},        {2, "user-role-trystudent", ""},
        {3, "user-role-admin", "[Administrator]"}, {4, "user-role-classadmin", ""},
        {5, "user-role-dean", "[dean]"},        {6, "user-role-groupleader", ""},
        {7, "user-role-vip", "[VIPstudent]"},   {8, "user-role-teacher", "[teacher]"},
        {10, "user-role-master", ""},           {11, "user-role-admin", "[Administrator]"},
        {12, "user-role-svip", "[SVIPstudent]"}, {13, "user-role-classleader", ""},
        {14, "user-role-trystudent", ""},       {15, "user-role-teacher", "[Assistant]"},
        {16, "user-role-trystudent", ""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(chatHtmlRoleClass(r.role), r.cls) << r.role;
        EXPECT_EQ(chatHtmlRoleLabel(r.role), r.label) << r.role;
        // The span must be empty exactly when the label is, so that no empty brackets appear in a
        // chat line.
        EXPECT_EQ(chatHtmlRoleLabelSpan(r.role).isEmpty(), QString(r.label).isEmpty()) << r.role;
    }
}

TEST(ChatHtml, GiftsAndResults)
{
    // Amounts are printed with few significant digits: 0.5 stays "0.5", while 1e8 needs nine
    // digits and switches to exponent form.
    EXPECT_TRUE(chatHtmlRedPacket("a", "", 0, "", 0, "t", 0.5).contains("<span class=\"userMoney\">0.5RMB</span>"));
    EXPECT_TRUE(chatHtmlRedPacket("a", "", 0, "", 0, "t", 1e8).contains(">1e+08RMB<"));
    EXPECT_TRUE(chatHtmlFlower("a", "", 0, "", 0, "t", 3).contains("<span class=\"mike-num\">X3</span>"));
    EXPECT_TRUE(chatHtmlFlower("a", "", 0, "", 0, "t", 3).contains("userid=\"0\""));
    EXPECT_TRUE(chatHtmlFirework("a", "", 0, "", 0, "t", true).contains("live-big-firework.png"));
    EXPECT_TRUE(chatHtmlFirework("a", "", 0, "", 0, "t", false).contains("live-small-firework.png"));
    // Zero and negative results both count as a failed draw; a positive number is shown as the
    // points won.
    EXPECT_TRUE(chatHtmlTreasureResult(0).contains("result-fail"));
    EXPECT_TRUE(chatHtmlTreasureResult(-1).contains("result-fail"));
    EXPECT_TRUE(chatHtmlTreasureResult(15).contains("<span class=\"integral\">15</span>"));
}

TEST(ChatHtml, BubblesAndPictures)
{
    // The sender's own messages look the same in a group and in a single chat, so self is decided
    // before group. Only received messages have a separate group form.
    struct {
        bool self, group;
        const char* open;
    } rows[] = {
        {true, true, "<div class=\"chatText arrow-right\" >"},
        {true, false, "<div class=\"chatText arrow-right\" >"},
        {false, false, "<div class=\"chatText arrow-left fs-org\" >"},
        {false, true, "<div class=\"chatText-group arrow-left-group \" >"},
    };
    for (const auto& r : rows) {
        EXPECT_TRUE(chatHtmlText("i1", "http://h/p.png", r.self, r.group).startsWith(r.open)) << r.open;
        EXPECT_TRUE(chatHtmlTextEmotions("x", table(), r.self, r.group).startsWith(r.open)) << r.open;
    }
    // Sent pictures share the class "emotion" with emoticons; builtin="0" is what tells them apart
    // from the builtin="1" of the table's pictures.
    EXPECT_EQ(chatHtmlImage("i1", "https://h/p.png"),
              QStringLiteral("<img id=\"i1\" src=\"https://h/p.png\" class=\"emotion\" builtin=\"0\" alt=\"\" "
                             "ondblclick=\"ImagePreview(this)\"/>"));
    EXPECT_EQ(chatHtmlAvatar(9, "qrc:/a.png"),
              QStringLiteral("<img class=\"chatUser cu_9\" src=\"qrc:/a.png\" onclick=\"UserCardPreview(this)\" "
                             "UID=\"9\" />"));
    // The apostrophe becomes &#39; here but &apos; in chatHtmlEmotions. Both decode to the same
    // character, yet the expected strings are not interchangeable.
    EXPECT_EQ(chatHtmlSendError(4, "it's"),
              QStringLiteral("<div class=\"chatErrorBox\" ><a class=\"chatError\" msgId=\"4\" href=\"javaScript:;\" "
                             "onclick=\"ResendMsg(this)\" title=\"it&#39;s\">!</a></div>"));
    EXPECT_EQ(chatHtmlImageError("m\"1", "t"),
              QStringLiteral("<a class=\"chatError\" msgId=\"m&quot;1\"  title=\"t\" href=\"javaScript:;\" "
                             "onclick=\"ReloadImage(this)\">!</a>"));
}

// Web and qrc addresses pass, local files pass only from the registered folders, and other schemes
// or relative paths give an empty string.
TEST(ChatHtml, PictureAddressesAreLimited)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("ours"));
    lctest::writeFile(dir.filePath("ours/p.png"), "x");
    lctest::writeFile(dir.filePath("theirs.png"), "x");
    setChatHtmlPictureFolders({dir.filePath("ours")});
    const struct {
        QString src;
        bool kept;
    } rows[] = {
        {"http://h/a.png", true},
        {"https://h/a.png", true},
        {"qrc:/resources/a.png", true},
        {"javascript:alert(1)", false},
        {"data:image/png;base64,AAAA", false},
        {"ftp://h/a.png", false},
        {dir.filePath("ours/p.png"), true},
        {"file://" + dir.filePath("ours/p.png"), true},
        {dir.filePath("theirs.png"), false},
        {dir.filePath("ours/../theirs.png"), false},
        {"relative/p.png", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(!chatHtmlSafeUrl(r.src).isEmpty(), r.kept) << r.src.toStdString();
    // A refused address leaves the img element in place with an empty src, so the page still finds
    // the element by its id.
    EXPECT_TRUE(chatHtmlImage("i", "javascript:alert(1)").contains("src=\"\""));
    // The folder list is global state and would otherwise reach into later tests.
    setChatHtmlPictureFolders({});
}

TEST(ChatHtml, TimeLinesUseTheLocalDay)
{
    const QDateTime now = QDateTime::currentDateTime();
    // This time and the next lie two seconds apart on either side of local midnight. The first is
    // shown as time only, the second with its date, so the calendar day decides and not the age of
    // the message.
    const QDateTime todayEarly(QDate::currentDate(), QTime(0, 0, 1));
    const QDateTime yesterdayLate(QDate::currentDate().addDays(-1), QTime(23, 59, 59));
    EXPECT_EQ(chatTimeText(unsigned(todayEarly.toSecsSinceEpoch())),
              QStringLiteral("<div class=\"chatTime\">00:00:01</div>"));
    EXPECT_EQ(chatTimeText(unsigned(yesterdayLate.toSecsSinceEpoch())),
              QStringLiteral("<div class=\"chatTime\">") + yesterdayLate.toString("yyyy-MM-dd hh:mm:ss") + "</div>");
    EXPECT_EQ(formatDateTime(now, "yyyy"), "<div class=\"chatTime\">" + now.toString("yyyy") + "</div>");
}

TEST(ChatHtml, MentionsAndScriptCalls)
{
    // The match runs from the first "(@" to the last "@)", so the text between two mentions is
    // part of the result.
    EXPECT_EQ(firstMention(QStringLiteral("hi (@Ann@) and (@Bo@)!")), QStringLiteral("(@Ann@) and (@Bo@)"));
    EXPECT_EQ(firstMention(QStringLiteral("no mention")), QString());

    // Collects characters that could end or break a quoted script argument: quote, backslash,
    // newline, the line separator U+2028 and a closing script tag. The apostrophe needs no escape
    // between double quotes.
    const QString nasty = QStringLiteral("a'b\"c\\d\ne\u2028f</script>");
    // Numbers are passed as quoted strings too. The slash in "</script>" gets a backslash because
    // the HTML parser would end the script block there, even inside a string.
    EXPECT_EQ(chatScriptCall("InsertMsg", {"7", nasty}),
              QStringLiteral("InsertMsg(\"7\",\"a'b\\\"c\\\\d\\ne\\u2028f<\\/script>\")"));
}

TEST(ChatHtml, LongMessageBuildsFlat)
{
    // 200 links and 200 emoticons: the builders walk them in one pass.
    QString text;
    // The pieces are joined without a gap, so each further address follows the closing bracket of
    // an emoticon directly and must still be found.
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("http://h%1.cn [爱心]").arg(i);
    const QString html = chatHtmlEmotions(text, table(), false);
    EXPECT_EQ(html.count("class=\"chatLink\""), 200);
    EXPECT_EQ(html.count("2.gif"), 200);
}
