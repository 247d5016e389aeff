#pragma once
// Builders of the HTML fragments shown by the chat pages (the live room's
// chat view and the messaging window's history).
//
// Every builder takes raw text and escapes it itself: names, medal names,
// titles and chat text become inert HTML, values placed in attributes are
// attribute-escaped, and picture addresses are limited to http, https, qrc
// and our own picture folders. A fragment reaches a page only through
// chatScriptCall(), which passes every argument as a JSON string literal.
#include <QDateTime>
#include <QString>
#include <QStringList>

class CYnEmojiTable;

// Text pieces.
QString chatHtmlEscapeText(const QString& text);  // element text: & < > " ' and blanks
QString chatHtmlEscapeAttr(const QString& text);  // attribute values
QString chatHtmlLinks(const QString& text);
QString chatHtmlEmotions(const QString& text, const CYnEmojiTable& table, bool large);
QString firstMention(const QString& text);

// Picture addresses that may appear in generated markup; anything else
// becomes an empty address. Local files count only inside the picture
// folders (by default the data folder under Documents).
QString chatHtmlSafeUrl(const QString& src);
void setChatHtmlPictureFolders(const QStringList& folders);
QStringList chatHtmlPictureFolders();

// User heads.
QString chatHtmlRoleClass(unsigned role);
QString chatHtmlRoleLabel(unsigned role);
QString chatHtmlRoleLabelSpan(unsigned role);
QString chatHtmlUserName(int userId, const QString& name, unsigned role, const QString& medalName, int medalId);
QString chatHtmlChatUser(int userId, unsigned role, const QString& medalName, int medalId, const QString& name,
                         const QString& time);
QString chatHtmlChatUserLabel(int userId, unsigned role, const QString& label, const QString& name,
                              const QString& time);

// System and gift lines of the live room.
QString chatHtmlHandUpModeTip();
QString chatHtmlSpeechAppliedTip();
QString chatHtmlEntrance(const QString& name, bool special);
QString chatHtmlFlower(const QString& name, const QString& ignored, unsigned role, const QString& medalName,
                       int medalId, const QString& time, int count);
QString chatHtmlGoldMic(const QString& name, const QString& ignored, unsigned role, const QString& medalName,
                        int medalId, const QString& time, int count);
QString chatHtmlFirework(const QString& name, const QString& ignored, unsigned role, const QString& medalName,
                         int medalId, const QString& time, bool big);
QString chatHtmlRedPacket(const QString& name, const QString& ignored, unsigned role, const QString& medalName,
                          int medalId, const QString& time, double amount);
QString chatHtmlTreasureResult(int score);

// Messages and times of both views.
QString chatHtmlImage(const QString& id, const QString& src);
QString chatHtmlImageError(const QString& messageId, const QString& title);
QString chatHtmlSendError(int messageId, const QString& title);
QString chatHtmlAvatar(int userId, const QString& src);
QString chatHtmlText(const QString& imageId, const QString& imageSrc, bool self, bool group);
QString chatHtmlTextEmotions(const QString& text, const CYnEmojiTable& table, bool self, bool group);
// A received picture that could not be loaded: the text and a link that
// asks for it again (ReloadPicture), under the picture's element id.
QString chatHtmlPictureFailed(const QString& imageId, const QString& text, const QString& action, bool self,
                              bool group);
QString chatHtmlTime(const QString& text);
QString formatDateTime(const QDateTime& dateTime, const QString& format);
QString chatTimeText(unsigned secondsSince1970);

// True when the medal name is wider than 30 pixels in the default font at
// that pixel size (the medal span is then "large").
bool isLongMedalName(const QString& text, int pixelSize);

// "Function(\"a\",\"b\")": a script call whose arguments are JSON string
// literals, safe for quotes, backslashes, line breaks, U+2028/U+2029 and "</".
QString chatScriptString(const QString& value);
QString chatScriptCall(const QString& function, const QStringList& args);
