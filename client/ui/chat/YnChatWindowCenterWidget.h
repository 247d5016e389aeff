#pragma once
// The message history of one conversation page: a web view over the chat
// template, driven only by script calls built here (every argument a JSON
// string literal, every fragment from the toolkit's HTML builders), with a
// tip bar for an offline peer above it and a button for the newest incoming
// message below it while the user has scrolled up.
//
// The page that owns the view is published to the template as "myGUIObject"
// (only while the frame holds our own template); its slots answer the clicks
// inside the history.
#include <QMutex>
#include <QSize>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "YnDbPeers.h"
#include "YnPeerRecords.h"
#include "YnUser.h"
#include "YnWidgetBase.h"

class QLabel;
class QPushButton;
class QWebView;
class QWebFrame;

class CYNChatWindowCenterWidget : public CYNStyleWidgetHelper
{
    Q_OBJECT
public:
    static const char* const kTemplateUrl;
    // The contact of a message's sender, or one that holds only its id.
    static SharedYnUserContactPtr senderOf(int userId);

    CYNChatWindowCenterWidget(QWidget* parent, const SharedIYnDialogPtr& dialog);
    ~CYNChatWindowCenterWidget() override;

    void appendTextMessage(const SharedYnUserContactPtr& sender, const QString& text, unsigned time);
    void appendPictureMessage(const SharedYnUserContactPtr& sender, const QString& source, unsigned time);
    void insertLoadingPicture(const SharedYnUserContactPtr& sender, unsigned time);
    void showPicture(const SharedYnUserContactPtr& sender, unsigned time, const QString& path);
    // A message of the service at the end, once: one the page shows already
    // is not shown again, a picture it shows takes the message's present
    // state instead (loading, its file, or could not be loaded).
    void showReceived(const std::shared_ptr<_YnImIoMessageContent>& message);
    // Redraws a picture the page shows with the message's present state:
    // its file, still loading, or could not be loaded. Anything else, and a
    // message the page does not show, is left alone.
    void refreshShown(const SharedYnImIoMessageItemPtr& message);
    // The user asked again for the picture of that element: it shows as
    // loading and is fetched.
    void reloadPicture(const QString& pictureId);
    void markMessageFailed(const SharedYnUserContactPtr& sender, int messageId);
    void markMessageSent(const SharedYnUserContactPtr& sender, int messageId);
    void prependHistory(const std::shared_ptr<std::vector<SharedYnImIoMessageItemPtr>>& batch);
    // The stored history, read without the UI thread waiting for the
    // database: loadOlder puts the next page on top ("查看更多", one page
    // at a time), checkOlder shows the link when anything older is stored.
    // A read the database cannot serve for now is said once in the page,
    // and the page fills when it can.
    void loadOlder();
    void checkOlder();
    // More of the history was stored (it came from the service): a page the
    // user asked for that found nothing stored yet, while the service was
    // asked for what it holds, comes now (a page being read that finds
    // nothing is read again); else the link is checked.
    void historyStored();
    bool isReadingHistory() const { return m_reading != NoRead; }
    // The history goes on below that message (the page shows only the
    // newest of a backlog, the rest is its history).
    void startHistoryAt(int date, int messageId, int senderId);
    // Nothing of the conversation shown yet, and no history read.
    bool showsNothingYet() const;
    void setHistoryLinkVisible(bool visible);
    void setPeerAvatar(const QString& path);
    void setPeerState(int state);
    void setTipText(const QString& text);
    void clearMsg();
    void scrollToBottom();

    // For the page and the tests.
    QWebView* webView() const { return m_webView; }
    QWidget* tipBar() const { return m_tipBar; }
    QPushButton* newMessageButton() const { return m_buttonLastMsg; }
    bool isLoaded() const { return m_loaded; }
    bool isScrolledUp() const { return m_scrolledUp; }
    bool historyLinkShown() const { return m_historyLinkShown; }
    // Script calls still waiting for their turn (a flood goes in batches).
    bool isBehind() const { return !m_calls.empty(); }
    // The clock the page's script calls are timed by: monotonic
    // nanoseconds (tests give their own; none: the steady clock).
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);
    // What the page's script calls may take of one turn of the event loop.
    // The same turn then lays out and paints what they added and hands over
    // the messages that came meanwhile, which together took about as long
    // again or twice as long: a turn of a burst stays well below 100 ms
    // (bench/README.md).
    static constexpr qint64 kTurnBudgetNs = 15 * 1000 * 1000;
    // The element id of the user's own message sent under that id (its
    // number unless the page already had an element of that number).
    QString elementIdOfOwn(int messageId) const;
    // Runs one script call in the page (tests and the page).
    QVariant runScript(const QString& call);

signals:
    void signalClearScreen();
    void signalSaveHtml();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Every call that changes the page goes through send, in order: at once
    // while the page keeps up, else (and before the template has loaded,
    // for the calls that wait for it) into the queue, which is run a batch
    // a turn of the event loop. A turn's calls, those run at once and the
    // batch alike, end once they have taken kTurnBudgetNs (a call costs
    // from tens of microseconds to milliseconds, with the machine and the
    // page): a burst of thousands of messages so never holds the window
    // long, however slow a call is here.
    struct Call
    {
        QString script;
        bool prepend = false;  // older messages on top: the view keeps its place
    };
    void send(const QString& script, bool waitsForLoad, bool prepend = false);
    // A batch of the queue as long as the turn's time allows (at least one
    // call); all: the whole queue, now.
    void runCalls(bool all);
    void postRunCalls();
    void runNow(const Call& call);
    qint64 now() const;
    // Counts time the page's calls took in this turn of the event loop.
    void chargeTurn(qint64 ns);

    enum Reading { NoRead, CheckRead, PageRead };
    static constexpr int kHistoryPage = 15;
    void readOlder(bool page);
    void onHistoryRead(const YnHistoryPage& page, bool isPage);
    void showReadStalled();

    bool isTroop() const;
    bool isSelf(const SharedYnUserContactPtr& sender) const;
    int senderId(const SharedYnUserContactPtr& sender) const;
    QString avatarUrl(int userId) const;
    QString buildMessageHtml(const SharedYnUserContactPtr& sender, const QString& avatarHtml,
                             const QString& bubbleHtml) const;
    QString claimId(const QString& wanted);
    QString takeNextId();
    void insertMsg(const QString& id, const QString& html, bool timeLine);
    void preInsertMsg(const QString& id, const QString& html, bool timeLine);
    void setErrorMsg(const QString& id, const QString& html);
    void replaceImagePath(const QString& pictureId, const QString& url);
    void appendTimeLine(unsigned time);
    void prependTimeLine(unsigned time);
    void appendMessage(const SharedYnUserContactPtr& sender, const QString& bubble, const QString& elementId,
                       const QString& buttonText);
    QString ownOrMessageElement(const SharedYnUserContactPtr& sender, unsigned time);
    void prependTextMessage(const SharedYnUserContactPtr& sender, const QString& text, unsigned time);
    void prependPictureMessage(const SharedYnUserContactPtr& sender, const QString& path, unsigned time);
    void updateNewMessageButton(const SharedYnUserContactPtr& sender, const QString& text);
    QString pictureUrl(const QString& path) const;
    // Messages of the service this page shows, so each shows once; for a
    // picture its element, its sender and the message whose state it shows.
    struct Shown
    {
        QString elementId;
        QString pictureId;
        SharedYnUserContactPtr sender;
        std::shared_ptr<_YnImIoMessageImage> picture;
    };
    // False when the message is shown already (a picture is then redrawn).
    bool firstShowing(const std::shared_ptr<_YnImIoMessageContent>& message);
    QString receivedPictureBubble(const QString& pictureId, const _YnImIoMessageImage& picture,
                                  bool self) const;
    void redrawPicture(const Shown& shown);
    void askForPicture(const std::shared_ptr<_YnImIoMessageImage>& picture, bool byUser);
    QWebFrame* frame() const;

    void onJavaScriptWindowObjectCleared();
    void onLoadFinished(bool ok);
    void onContentsSizeChanged(const QSize& size);
    void onContextMenu(const QPoint& pos);
    void onSaveHtml();

    QString m_ownAvatarUrl;
    QString m_peerAvatarUrl;
    QMutex m_lock;
    bool m_historyLinkShown = true;
    bool m_loaded = false;
    // Checks of a load reported before the template was there.
    static constexpr int kMaxLoadChecks = 400;
    static constexpr int kLoadCheckMs = 25;
    int m_loadChecks = 0;
    bool m_scrolledUp = false;
    QSize m_sizeBeforePrepend;
    bool m_prepended = false;
    unsigned m_lastAppendTime = 0;
    bool m_firstHistoryBatch = true;
    // While a page of history goes in: its inserts, run as one script.
    QString* m_historyScript = nullptr;
    unsigned m_lastPrependTime = 0;
    QLabel* m_tipText = nullptr;
    QLabel* m_tipIcon = nullptr;
    QWidget* m_tipBar = nullptr;
    QWebView* m_webView = nullptr;
    QPushButton* m_buttonLastMsg = nullptr;
    std::deque<Call> m_calls;
    bool m_runPosted = false;
    qint64 m_turnSpentNs = 0;
    bool m_turnPosted = false;
    Clock m_clock;
    int m_nextId = 1;
    Reading m_reading = NoRead;
    bool m_pageWanted = false;   // a click came while the link was being checked
    bool m_checkWanted = false;  // the place changed while a read was under way
    bool m_olderAsked = false;   // a page waits for the service's older ones
    // Where the history goes on once the page read some (or was told).
    bool m_historyAt = false;
    int m_historyDate = 0;
    int m_historyMessageId = 0;
    int m_historySender = 0;
    QString m_stalledId;  // the element that says the history cannot be read
    SharedIYnDialogPtr m_dialog;

    // Element ids in use on this page, the element of each own message by
    // its local id, and the picture element of each incoming picture by its
    // time stamp: a received and a sent message of one second keep apart.
    std::set<QString> m_usedIds;
    std::map<QString, int> m_idSuffixes;  // the last suffix given to an id in use
    std::map<int, QString> m_ownElements;
    std::map<unsigned, QString> m_incomingPictures;
    std::map<YnImMessageKey, Shown> m_shown;
    std::map<QString, YnImMessageKey> m_pictureKeys;  // picture element id -> message
};
