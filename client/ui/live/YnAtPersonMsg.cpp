/*
 * A bar that shows the newest chat message mentioning the signed-in user. follow() ties it to a
 * chat view: inserted messages reach addMessage, which keeps the matching ones in m_messages, and
 * removed ones are dropped from that list. refresh() derives the bar's text, height and visibility
 * from the last entry, so changes to the list must end there or in clearMessages. A click takes
 * the newest entry off, sends its id to the chat to scroll to, and uncovers the one before.
 */
#include "YnAtPersonMsg.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QRegularExpression>

#include "YnLabel.h"
#include "YnLiveChatEnv.h"
#include "YnLiveFormChat.h"
#include "YnUiUtils.h"
#include "YnWidgetBase.h"

namespace {

const QRegularExpression& mentionPattern()
{
    // The inverted option makes .+ stop at the first closing mark: "(@Ann@) (@Bob@)" gives Ann and
    // Bob, where a greedy match would give the single name "Ann@) (@Bob".
    static const QRegularExpression re(QStringLiteral("\\(@(.+)@\\)"),
                                       QRegularExpression::InvertedGreedinessOption);
    return re;
}

}  // namespace

CYnAtPersonMsg::CYnAtPersonMsg(QWidget* parent) : CYnWindowBase(parent)
{
    setObjectName(QStringLiteral("CYnAtPersonMsg"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formliveforuser.css")));
    auto* layout = new QHBoxLayoutE(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(5);
    m_label = new CYnLabelElide(this);
    m_label->setObjectName(QStringLiteral("CYnAtPersonMsgLabelText"));
    // Tags typed into a chat message are shown as text and not rendered.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setElideMode(Qt::ElideRight);
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_label, 1);
    m_close = new CYnPushButton(this);
    m_close->setObjectName(QStringLiteral("CYnAtPersonMsgBtnClose"));
    m_close->setFixedSize(14, 14);
    m_close->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_close, 0, Qt::AlignTop | Qt::AlignRight);
    setFixedHeight(kHeight);
    connect(m_close, &QPushButton::clicked, this, &CYnAtPersonMsg::clearMessages);
    hide();
}

void CYnAtPersonMsg::follow(CYnLiveFormChat* chat)
{
    // Call this once for a chat: a second call would connect again and list each mention twice.
    connect(chat, &CYnLiveFormChat::signalInsertMsg, this, &CYnAtPersonMsg::addMessage);
    connect(chat, &CYnLiveFormChat::signalMessagesRemoved, this, &CYnAtPersonMsg::removeMessages);
    connect(this, &CYnAtPersonMsg::sigClickMsg, chat,
            [chat](const QString& id, const QString&) { chat->scrollByMsgId(id); });
}

bool CYnAtPersonMsg::mentionsMe(const QString& text, const QString& myName)
{
    if (myName.isEmpty()) return false;
    auto it = mentionPattern().globalMatch(text);
    // The whole name must match, case included: "(@Anna@)" does not mention Ann.
    while (it.hasNext())
        if (it.next().captured(1) == myName) return true;
    return false;
}

QString CYnAtPersonMsg::rewriteMentions(const QString& text)
{
    QString out;
    int last = 0;
    auto it = mentionPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // For "Hi (@Ann@), ok" the match spans 3 to 10: "Hi " and "@Ann" are appended, last
        // becomes 10, and the tail ", ok" follows after the loop.
        out += text.mid(last, m.capturedStart() - last) + QLatin1Char('@') + m.captured(1);
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

void CYnAtPersonMsg::addMessage(QString msgId, QString msg)
{
    // Tested on the raw text, because rewriteMentions removes the brackets the pattern looks for.
    if (!mentionsMe(msg, liveChatEnv().myName())) return;
    QString shown = rewriteMentions(msg);
    shown.remove(QLatin1Char('\r'));
    shown.remove(QLatin1Char('\n'));
    m_messages.append({shown, msgId});
    refreshLater();
}

void CYnAtPersonMsg::refreshLater()
{
    // A burst of messages shares one queued refresh, so the text is measured once for the newest.
    if (m_refreshPending) return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct refresh() or clearMessages() in the meantime has reset the flag, and this
            // call then does nothing.
            if (m_refreshPending) refresh();
        },
        Qt::QueuedConnection);
}

void CYnAtPersonMsg::clearMessages()
{
    m_refreshPending = false;
    m_messages.clear();
    m_label->setText(QString());
    hide();
}

void CYnAtPersonMsg::removeMessages(const QStringList& msgIds, bool all)
{
    if (all) {
        clearMessages();
        return;
    }
    const int before = m_messages.size();
    // Backwards, so that a removal does not shift the entries still to be checked.
    for (int i = m_messages.size() - 1; i >= 0; --i)
        if (msgIds.contains(m_messages.at(i).second)) m_messages.removeAt(i);
    if (m_messages.size() != before) refresh();
}

void CYnAtPersonMsg::refresh()
{
    m_refreshPending = false;
    if (m_messages.isEmpty()) {
        m_label->setText(QString());
        hide();
        return;
    }
    show();
    setFixedHeight(kHeight);
    const QString text = m_messages.last().first;
    const QFontMetrics fm(m_label->font());
    // Before the bar is laid out the label has no width of its own yet: the
    // bar's width less margins, spacing and the close button.
    const QMargins outer = layout()->contentsMargins();
    // The 5 and 14 repeat the constructor's spacing and button width: a bar 300 wide leaves 300 -
    // 8 - 8 - 5 - 14 = 265.
    const int width = qMax(
        1, m_label->isVisible() ? m_label->width() : this->width() - outer.left() - outer.right() - 5 - 14);
    const QRect need = fm.boundingRect(QRect(0, 0, width, kHeight), Qt::TextWordWrap, text);
    const QMargins margins = layout()->contentsMargins();
    const int height = need.height() + margins.top() + margins.bottom();
    setFixedHeight(height > kCompactHeight ? kHeight : kCompactHeight);
    m_label->setText(text);
}

void CYnAtPersonMsg::mouseReleaseEvent(QMouseEvent* ev)
{
    if (!m_messages.isEmpty()) {
        // Taken off before the signal, so a receiver that changes the list cannot affect the entry
        // being sent.
        const QPair<QString, QString> newest = m_messages.takeLast();
        Q_EMIT sigClickMsg(newest.second, newest.first);
        refresh();
    }
    CYnWindowBase::mouseReleaseEvent(ev);
}
