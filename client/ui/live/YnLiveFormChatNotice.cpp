/*
 * Turns a notice into rich text: setNotice keeps the original, strips carriage returns from a copy
 * and hands that to linkify. linkify walks the matches left to right and joins escaped gaps,
 * escaped addresses and its own tags.
 */
#include "YnLiveFormChatNotice.h"

#include <QRegularExpression>

namespace {

QString escapedLines(const QString& text)
{
    QString out = text.toHtmlEscaped();
    // Must follow the escaping, which would otherwise turn the break tags into visible text.
    out.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return out;
}

}  // namespace

CYnLiveFormChatNotice::CYnLiveFormChatNotice(QWidget* parent) : QLabel(parent)
{
    // Set explicitly: under automatic detection, a notice without tags could count as plain text
    // and show its escapes literally.
    setTextFormat(Qt::RichText);
    connect(this, &QLabel::linkActivated, this, &CYnLiveFormChatNotice::openUrl);
}

void CYnLiveFormChatNotice::openUrl(QString) {}

void CYnLiveFormChatNotice::setNotice(const QString& text)
{
    m_raw = text;
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    setText(linkify(plain));
}

QString CYnLiveFormChatNotice::linkify(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("(ftp:\\/\\/|http:\\/\\/|https:\\/\\/|www\\.)((\\w|=|\\?|\\.|\\/|\\&|-)+)"));
    QString out;
    int last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += escapedLines(text.mid(last, m.capturedStart() - last));
        const QString address = m.captured(0);
        // Only web pages are links: "www." opens as https, an ftp address
        // stays text.
        if (address.startsWith(QLatin1String("ftp:"))) {
            out += address.toHtmlEscaped();
        } else {
            const QString target =
                address.startsWith(QLatin1String("www.")) ? QStringLiteral("https://") + address : address;
            out +=
                QStringLiteral("<a href=\"%1\" >%2</a>").arg(target.toHtmlEscaped(), address.toHtmlEscaped());
        }
        last = m.capturedEnd();
    }
    // The tail after the last address; without a match last is still 0, so this is the whole text.
    out += escapedLines(text.mid(last));
    return out;
}
