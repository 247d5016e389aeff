/*
 * Turns chat messages, names, gifts, pictures and times into HTML fragments for the chat page, and
 * builds the script calls that carry strings to it. Message text goes through chatHtmlEmotions,
 * which cuts out emoticons and passes the rest to chatHtmlLinks, where plain text and addresses
 * are escaped. Picture addresses pass chatHtmlSafeUrl, which checks local files against a shared
 * folder list. The bubble helper wraps its inner HTML as it is, so callers must escape first.
 */
#include "YnChatHtml.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include "YnEmojiTable.h"

namespace {

// A link starts with one of four lower-case prefixes and runs on while the characters are in the
// set. Without the Unicode option \w is ASCII only, so Chinese text written straight after an
// address ends it, as does a colon or a percent sign.
const QRegularExpression& linkPattern()
{
    static const QRegularExpression re(
        QStringLiteral("(ftp:\\/\\/|http:\\/\\/|https:\\/\\/|www\\.)((\\w|=|\\?|\\.|\\/|\\&|-)+)"));
    return re;
}

// Both brackets are excluded inside, so a match is the innermost pair: "[[ok]" gives "[ok]". Empty
// brackets do not match.
const QRegularExpression& emoticonPattern()
{
    static const QRegularExpression re(QStringLiteral("\\[[^\\[|^\\]]+\\]"));
    return re;
}

QStringList& pictureFolders()
{
    static QStringList folders;
    return folders;
}

}  // namespace

// For text between tags. Spaces become non-breaking ones, so runs of them are not collapsed; line
// breaks pass through for chatHtmlEmotions to convert later.
QString chatHtmlEscapeText(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 4);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case ' ': out += QLatin1String("&nbsp;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

// For values inside quoted attributes, where a space must stay an ordinary space. Both kinds of
// quote are escaped, so a value cannot end its attribute early.
QString chatHtmlEscapeAttr(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        case '\r':
        case '\n': out += QLatin1Char(' '); break;
        default: out += c;
        }
    }
    return out;
}

QString chatHtmlLinks(const QString& text)
{
    // One pass over the matches; the text between them and the link text
    // itself are escaped, the address travels in a data attribute and is
    // opened by the page's fixed handler through the bridge.
    QString out;
    int last = 0;
    auto it = linkPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += chatHtmlEscapeText(text.mid(last, m.capturedStart() - last));
        const QString url = m.captured(0);
        // The HTML parser decodes the escaped quotes inside onclick before the script runs. The
        // address is read from its attribute at click time, so it is not parsed as script.
        out += QStringLiteral("<a class=\"chatLink\" data-url=\"%1\" "
                              "onclick=\"openUrl(this.getAttribute(&quot;data-url&quot;))\" >%2</a>")
                   .arg(chatHtmlEscapeAttr(url), chatHtmlEscapeText(url));
        last = m.capturedEnd();
    }
    out += chatHtmlEscapeText(text.mid(last));
    return out;
}

// Emoticons are cut out first and the text around them goes through chatHtmlLinks. This splits no
// address, as the link pattern accepts no brackets.
QString chatHtmlEmotions(const QString& text, const CYnEmojiTable& table, bool large)
{
    QString out;
    int last = 0;
    auto it = emoticonPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += chatHtmlLinks(text.mid(last, m.capturedStart() - last));
        if (const _YnEmoji* e = table.findByTextSymbol(m.captured(0))) {
            const QString src = chatHtmlEscapeAttr(QStringLiteral("qrc") + e->fullPath);
            out += large ? QStringLiteral("<img src=\"%1\" class=\"emotion\" style=\"height:48px;width:48px;\" "
                                          "builtin=\"1\"/>")
                               .arg(src)
                         : QStringLiteral("<img src=\"%1\" class=\"emotion\" builtin=\"1\"/>").arg(src);
        } else {
            // Bracketed text that names no emoticon is part of the message.
            out += chatHtmlLinks(m.captured(0));
        }
        last = m.capturedEnd();
    }
    if (last < text.size())
        out += chatHtmlLinks(text.mid(last));
    // Done last, on the finished HTML: any earlier, the break tags would be escaped as text.
    // Removing carriage returns first makes "\r\n" a single break.
    out.remove(QLatin1Char('\r'));
    out.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return out;
}

QString firstMention(const QString& text)
{
    // At least one character must stand between the markers, so "(@@)" gives an empty string. The
    // dot does not match a line break, so both markers must be on one line.
    static const QRegularExpression re(QStringLiteral("\\(@.+@\\)"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(0) : QString();
}

// Replaces the whole list; an empty one brings back the default folder. Relative paths are
// resolved against the working directory at the time of this call.
void setChatHtmlPictureFolders(const QStringList& folders)
{
    pictureFolders().clear();
    for (const QString& f : folders) {
        const QString clean = QDir::cleanPath(QFileInfo(f).absoluteFilePath());
        if (!clean.isEmpty())
            pictureFolders().append(clean);
    }
}

QStringList chatHtmlPictureFolders()
{
    if (pictureFolders().isEmpty()) {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return {QDir::cleanPath(docs + "/LiveClass File")};
    }
    return pictureFolders();
}

// Web and resource addresses come back unchanged. A file URL, or an absolute path without a
// scheme, is accepted only when it resolves to a place below one of the picture folders; anything
// else gives an empty string.
QString chatHtmlSafeUrl(const QString& src)
{
    if (src.isEmpty())
        return {};
    const QUrl url(src);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("qrc"))
        return src;
    QString path;
    if (scheme == QLatin1String("file"))
        path = url.toLocalFile();
    else if (scheme.isEmpty() && QDir::isAbsolutePath(src))
        path = src;
    else
        return {};
    // Resolve ".." and links before deciding whether the file is ours.
    const QFileInfo info(path);
    // canonicalFilePath is empty for a file that does not exist, so a missing one is only cleaned
    // as text, without following links.
    const QString real = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    for (const QString& folder : chatHtmlPictureFolders()) {
        const QFileInfo fi(folder);
        const QString base = fi.exists() ? fi.canonicalFilePath() : folder;
        // The slash keeps sibling folders out: with the folder /u/pics, the path /u/pics2/a.png
        // does not match. A path such as /u/pics/../a.png has already become /u/a.png and fails
        // too.
        if (!base.isEmpty() && real.startsWith(base + '/'))
            return QUrl::fromLocalFile(real).toString(QUrl::FullyEncoded);
    }
    return {};
}

// Two pairs of roles share a class, 3 with 11 and 8 with 15. An unlisted number gets the default
// class, so the result is not empty.
QString chatHtmlRoleClass(unsigned role)
{
    switch (role) {
    case 3:
    case 11: return QStringLiteral("user-role-admin");
    case 4: return QStringLiteral("user-role-classadmin");
    case 5: return QStringLiteral("user-role-dean");
    case 6: return QStringLiteral("user-role-groupleader");
    case 7: return QStringLiteral("user-role-vip");
    case 8:
    case 15: return QStringLiteral("user-role-teacher");
    case 10: return QStringLiteral("user-role-master");
    case 12: return QStringLiteral("user-role-svip");
    case 13: return QStringLiteral("user-role-classleader");
    default: return QStringLiteral("user-role-trystudent");
    }
}

// Covers fewer roles than chatHtmlRoleClass: 4, 6, 10 and 13 have a class but give an empty label.
// A new role may need a case in both switches.
QString chatHtmlRoleLabel(unsigned role)
{
    switch (role) {
    case 3:
    case 11: return QObject::tr("[Administrator]");
    case 5: return QObject::tr("[dean]");
    case 7: return QObject::tr("[VIPstudent]");
    case 8: return QObject::tr("[teacher]");
    case 12: return QObject::tr("[SVIPstudent]");
    case 15: return QObject::tr("[Assistant]");
    default: return {};
    }
}

QString chatHtmlRoleLabelSpan(unsigned role)
{
    const QString label = chatHtmlRoleLabel(role);
    if (label.isEmpty())
        return {};
    return QStringLiteral("<span class=\"userLabel\">%1</span>").arg(chatHtmlEscapeText(label));
}

// Measures the drawn width in the application font, not the number of letters. The limit is
// strict: 30 pixels is still short, 31 is long. A QGuiApplication must exist.
bool isLongMedalName(const QString& text, int pixelSize)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    return QFontMetrics(font).boundingRect(text).width() > 30;
}

// Joins a role marker, an optional medal and the clickable name, in that order. A medal id of 0 or
// less leaves the medal out, even when it has a name.
QString chatHtmlUserName(int userId, const QString& name, unsigned role, const QString& medalName, int medalId)
{
    QString out = QStringLiteral("<span class=\"user-role %1\"></span>").arg(chatHtmlRoleClass(role));
    if (medalId > 0) {
        // The three values go in through one arg call, which does not look for placeholders in
        // what it inserts, so a medal named "%2" stays as it is.
        out += QStringLiteral("<span class=\"medal-icon medal-icon-%1 %2\">%3")
                   .arg(QString::number(medalId),
                        isLongMedalName(medalName, 12) ? QStringLiteral("large") : QStringLiteral("small"),
                        chatHtmlEscapeText(medalName)) +
               QStringLiteral("<em class=\"medal-level\"></em></span>");
    }
    out += QStringLiteral("<span class=\"userName\" userid=\"%1\" onclick=\"UserCardPreview(this)\">%2</span>")
               .arg(QString::number(userId), chatHtmlEscapeText(name));
    return out;
}

QString chatHtmlChatUser(int userId, unsigned role, const QString& medalName, int medalId, const QString& name,
                         const QString& time)
{
    return QStringLiteral("<div class=\"chat_user\">") + chatHtmlUserName(userId, name, role, medalName, medalId) +
           QStringLiteral("</span><span class=\"userTime\">%1</span></div>").arg(chatHtmlEscapeAttr(time));
}

QString chatHtmlChatUserLabel(int userId, unsigned role, const QString& label, const QString& name,
                              const QString& time)
{
    // An empty label falls back to the one for the role; when that is empty too, the line has no
    // label span.
    const QString shown = label.isEmpty() ? chatHtmlRoleLabel(role) : label;
    QString out = shown.isEmpty() ? QStringLiteral("<div class=\"chat_user\">")
                                  : QStringLiteral("<div class=\"chat_user\"><span class=\"userLabel\">[") +
                                        chatHtmlEscapeText(shown) + QStringLiteral("]</span>");
    out += QStringLiteral("<span class=\"userName\" userId=\"%1\" onclick=\"UserCardPreview(this)\">")
               .arg(QString::number(userId)) +
           chatHtmlEscapeText(name) +
           QStringLiteral("</span><span class=\"userTime\">%1</span></div>").arg(chatHtmlEscapeAttr(time));
    return out;
}

// The sentence is joined from separately translated pieces, so their order is fixed here and a
// translation can change just the words.
QString chatHtmlHandUpModeTip()
{
    return QStringLiteral("<div class=\"sys_teacher\">") + chatHtmlEscapeText(QObject::tr("System Tips: Teacher")) +
           QStringLiteral("<span class=\"user_up\">") + chatHtmlEscapeText(QObject::tr("enable")) +
           QStringLiteral("</span>") + chatHtmlEscapeText(QObject::tr("HandUp Mode")) + QStringLiteral("</div>");
}

QString chatHtmlSpeechAppliedTip()
{
    return QStringLiteral("<div class=\"sys_teacher\">") +
           chatHtmlEscapeText(QObject::tr("System Tips:You have applied for a speech, please be patient.")) +
           QStringLiteral("</div>");
}

// The text given to tr is also what appears when no translation is loaded, so the special line
// then reads in Chinese and the plain one in English.
QString chatHtmlEntrance(const QString& name, bool special)
{
    if (special) {
        return QStringLiteral("<div class=\"user-extrance\"><div class=\"user-extrance-inner\">") +
               QStringLiteral("<span class=\"user-name\" >%1</span> ").arg(chatHtmlEscapeText(name)) +
               chatHtmlEscapeText(QObject::tr("驾临直播间")) +
               QStringLiteral("<div class=\"extrance-ani\"></div></div></div>");
    }
    return QStringLiteral("<div class=\"sys_text\">") + chatHtmlEscapeText(QObject::tr("Welcome")) +
           QStringLiteral("<span class=\"chat_userName\">") + chatHtmlEscapeText(name) +
           QStringLiteral("</span>%1</div>").arg(chatHtmlEscapeText(QObject::tr("enter class room to stday")));
}

// Passes 0 as the user id, so the name's userid attribute is 0 here and in the three gift builders
// below.
QString chatHtmlFlower(const QString& name, const QString&, unsigned role, const QString& medalName, int medalId,
                       const QString& time, int count)
{
    // The div and the user span stay open: the page closes them.
    return QStringLiteral("<div class=\"sys_flower\"><span class=\"user\">") +
           chatHtmlUserName(0, name, role, medalName, medalId) + chatHtmlEscapeText(QObject::tr("送了")) +
           QStringLiteral("<img src=\"qrc:/resources/template/img/live-flower.png\" alt=\"flower\">") +
           QStringLiteral("<span class=\"mike-num\">X%1</span>").arg(count) +
           QStringLiteral("<span class=\"userTime\">%1</span>").arg(chatHtmlEscapeAttr(time));
}

QString chatHtmlGoldMic(const QString& name, const QString&, unsigned role, const QString& medalName, int medalId,
                        const QString& time, int count)
{
    return QStringLiteral("<div class=\"sys_mike\" >") + chatHtmlUserName(0, name, role, medalName, medalId) +
           QStringLiteral("%1 <img src=\"qrc:/resources/template/img/live-mic.png\" ")
               .arg(chatHtmlEscapeText(QObject::tr("送了"))) +
           QStringLiteral(" alt=\"goldMic\">") + QStringLiteral("<span class=\"mike-num\">X%1</span>").arg(count) +
           QStringLiteral("<span class=\"userTime\">%1</span></div>").arg(chatHtmlEscapeAttr(time));
}

// big changes just the picture; unlike flowers and the gold mic, fireworks show no count.
QString chatHtmlFirework(const QString& name, const QString&, unsigned role, const QString& medalName,
                         int medalId, const QString& time, bool big)
{
    return QStringLiteral("<div class=\"sys_mike\" >") + chatHtmlUserName(0, name, role, medalName, medalId) +
           chatHtmlEscapeText(QObject::tr("送了")) +
           (big ? QStringLiteral("<img src=\"qrc:/resources/template/img/live-big-firework.png\" alt=\"goldMic\">")
                : QStringLiteral(
                      "<img src=\"qrc:/resources/template/img/live-small-firework.png\" alt=\"goldMic\">")) +
           QStringLiteral("<span class=\"userTime\">%1</span></div>").arg(chatHtmlEscapeAttr(time));
}

// The amount keeps six significant digits and drops trailing zeros: 5.00 shows as 5 and 12.50 as
// 12.5.
QString chatHtmlRedPacket(const QString& name, const QString&, unsigned role, const QString& medalName,
                          int medalId, const QString& time, double amount)
{
    return QStringLiteral("<div class=\"sys_red\">") + chatHtmlUserName(0, name, role, medalName, medalId) +
           chatHtmlEscapeText(QObject::tr("reward to")) +
           QStringLiteral("<span class=\"userMoney\">%1%2</span>")
               .arg(QString::number(amount, 'g', 6), chatHtmlEscapeText(QObject::tr("RMB"))) +
           QStringLiteral("<img src=\"qrc:/resources/template/img/icon_redPaper.png\" alt=\"redpaper\">") +
           QStringLiteral("<span class=\"userTime\">%1</span>").arg(chatHtmlEscapeAttr(time));
}

// A score of 0 or below counts as finding nothing. Both texts are fixed and do not go through tr.
QString chatHtmlTreasureResult(int score)
{
    if (score > 0) {
        return QStringLiteral("<div class=\"Message treasure-result\">"
                              "<div class=\"result-content result-success clearfix\">"
                              "<span class=\"result-icon\"></span>") +
               QStringLiteral("<p>恭喜你挖到 <span class=\"integral\">%1</span> 积分</p>").arg(score) +
               QStringLiteral("</div></div>");
    }
    return QStringLiteral("<div class=\"Message treasure-result\">"
                          "<div class=\"result-content result-fail clearfix\">"
                          "<span class=\"result-icon\"></span>"
                          "<p>空空如也，没有挖到宝藏</p></div></div>");
}

// The address is checked before it is escaped; the other way round, the check would see altered
// characters. A refused address leaves src empty, but the element keeps its id.
QString chatHtmlImage(const QString& id, const QString& src)
{
    return QStringLiteral("<img id=\"%1\" src=\"%2\" class=\"emotion\" builtin=\"0\" alt=\"\" "
                          "ondblclick=\"ImagePreview(this)\"/>")
        .arg(chatHtmlEscapeAttr(id), chatHtmlEscapeAttr(chatHtmlSafeUrl(src)));
}

QString chatHtmlImageError(const QString& messageId, const QString& title)
{
    return QStringLiteral("<a class=\"chatError\" msgId=\"%1\"  title=\"%2\" href=\"javaScript:;\" "
                          "onclick=\"ReloadImage(this)\">!</a>")
        .arg(chatHtmlEscapeAttr(messageId), chatHtmlEscapeAttr(title));
}

// The link's own address is an empty script, so a click runs just the onclick handler, which can
// read the message id from msgId.
QString chatHtmlSendError(int messageId, const QString& title)
{
    return QStringLiteral("<div class=\"chatErrorBox\" >") +
           QStringLiteral("<a class=\"chatError\" msgId=\"%1\" href=\"javaScript:;\" onclick=\"ResendMsg(this)\" "
                          "title=\"%2\">!</a>")
               .arg(QString::number(messageId), chatHtmlEscapeAttr(title)) +
           QStringLiteral("</div>");
}

// The class made of cu_ and the id, for instance cu_42, lets a script find the avatars of one
// user, while UID holds the bare number.
QString chatHtmlAvatar(int userId, const QString& src)
{
    return QStringLiteral("<img class=\"chatUser cu_%1\" src=\"%2\" onclick=\"UserCardPreview(this)\" ")
               .arg(QString::number(userId), chatHtmlEscapeAttr(chatHtmlSafeUrl(src))) +
           QStringLiteral("UID=\"%1\" />").arg(QString::number(userId));
}

namespace {
// Own messages get the right arrow and no suffix, even in a group. Others get chatText-group with
// arrow-left-group in a group, and chatText with arrow-left otherwise. arg runs before inner is
// joined on, so a "%1" in the message is left alone.
QString bubble(const QString& inner, bool self, bool group)
{
    const QString suffix = (group && !self) ? QStringLiteral("-group") : QString();
    const QString arrow = self ? QStringLiteral("arrow-right")
                               : (group ? QStringLiteral("arrow-left-group ") : QStringLiteral("arrow-left fs-org"));
    return QStringLiteral("<div class=\"chatText%1 %2\" >").arg(suffix, arrow) + inner + QStringLiteral("</div>");
}
}  // namespace

// Despite its name this makes a picture bubble; chatHtmlTextEmotions makes the one for words.
QString chatHtmlText(const QString& imageId, const QString& imageSrc, bool self, bool group)
{
    return bubble(chatHtmlImage(imageId, imageSrc), self, group);
}

QString chatHtmlPictureFailed(const QString& imageId, const QString& text, const QString& action, bool self,
                              bool group)
{
    return bubble(
        QStringLiteral("<span id=\"%1\" class=\"chatPictureFailed\">%2 <a class=\"chatReload\" "
                       "pic=\"%1\" href=\"javaScript:;\" onclick=\"ReloadPicture(this)\">%3</a></span>")
            .arg(chatHtmlEscapeAttr(imageId), chatHtmlEscapeText(text), chatHtmlEscapeText(action)),
        self, group);
}

QString chatHtmlTextEmotions(const QString& text, const CYnEmojiTable& table, bool self, bool group)
{
    return bubble(chatHtmlEmotions(text, table, true), self, group);
}

// Escaping as for an attribute keeps the space between date and time an ordinary one, where
// chatHtmlEscapeText would make it non-breaking.
QString chatHtmlTime(const QString& text)
{
    return QStringLiteral("<div class=\"chatTime\">") + chatHtmlEscapeAttr(text) + QStringLiteral("</div>");
}

// Gives a finished div, not bare text. An invalid date formats to an empty string and so leaves
// the div empty.
QString formatDateTime(const QDateTime& dateTime, const QString& format)
{
    return chatHtmlTime(dateTime.toString(format));
}

QString chatTimeText(unsigned secondsSince1970)
{
    // "Today" is the local calendar day.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(qint64(secondsSince1970));
    // Midnight itself counts as today. A message from 10:05 today shows 10:05:00, while one from a
    // second before midnight shows yesterday's date and 23:59:59.
    const qint64 startOfToday = QDateTime(QDate::currentDate(), QTime(0, 0)).toSecsSinceEpoch();
    return formatDateTime(when, qint64(secondsSince1970) >= startOfToday ? QStringLiteral("hh:mm:ss")
                                                                          : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Returns a complete double-quoted literal, so callers add no quotes. The backslash is escaped as
// well; otherwise one at the end of the value would cancel the closing quote.
QString chatScriptString(const QString& value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('"');
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '/':
            // "</script>" must not end a script block the call is placed in.
            out += (i > 0 && value.at(i - 1) == QLatin1Char('<')) ? QLatin1String("\\/") : QLatin1String("/");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x2028 || c.unicode() == 0x2029 || c.unicode() == 0x7f)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Each argument reaches the script as a string, so "5" is text and not a number. The function name
// is copied in unescaped and must be a fixed one. Arguments a and b give f("a","b"), and an empty
// list gives f().
QString chatScriptCall(const QString& function, const QStringList& args)
{
    QStringList quoted;
    quoted.reserve(args.size());
    for (const QString& a : args)
        quoted << chatScriptString(a);
    return function + QLatin1Char('(') + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
}
