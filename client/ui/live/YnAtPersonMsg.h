#pragma once
// The mention bar under the live chat: chat messages that mention the
// signed-in user wait here, newest last; a click jumps to the newest and
// drops it, the close button drops them all.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "YnWindowBase.h"

class CYnLabelElide;
class CYnPushButton;
class CYnLiveFormChat;

class CYnAtPersonMsg : public CYnWindowBase
{
    Q_OBJECT
public:
    static constexpr int kHeight = 60;
    static constexpr int kCompactHeight = 45;

    explicit CYnAtPersonMsg(QWidget* parent = nullptr);

    // The bar's part of the wiring with the chat view: mentions in, clicks
    // out, removed messages dropped.
    void follow(CYnLiveFormChat* chat);

    // A mention of me joins the bar; the bar shows the newest once the event
    // loop next runs (a burst of mentions lays it out once).
    void addMessage(QString msgId, QString msg);
    void clearMessages();
    // Drops the mentions of messages that left the chat (all: every one).
    void removeMessages(const QStringList& msgIds, bool all);

    static bool mentionsMe(const QString& text, const QString& myName);
    static QString rewriteMentions(const QString& text);

    const QList<QPair<QString, QString>>& messages() const { return m_messages; }
    CYnLabelElide* textLabel() const { return m_label; }
    CYnPushButton* closeButton() const { return m_close; }

signals:
    void sigClickMsg(QString msgId, QString msg);

protected:
    void mouseReleaseEvent(QMouseEvent* ev) override;

private:
    void refresh();
    void refreshLater();

    QList<QPair<QString, QString>> m_messages;  // (text, id), newest last
    CYnLabelElide* m_label = nullptr;
    CYnPushButton* m_close = nullptr;
    bool m_refreshPending = false;
};
