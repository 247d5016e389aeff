#pragma once
// The chat history of a live room: our own page (liveChatTemplate.html) in a
// web view, one message element per chat event. Fragments come from the
// toolkit's builders, which escape every piece of peer text once; they reach
// the page only through chatScriptCall. The notice bar sits above the
// history, the last-message button below it.
#include <QMutex>
#include <QSet>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <deque>
#include <utility>
#include <vector>

#include "YnWebView.h"

class QPushButton;
class QWidget;
class QWebFrame;
class CYnLiveFormChatNotice;

class CYnLiveFormChat : public CYnWebView
{
    Q_OBJECT
public:
    static const char* const kTemplateUrl;
    static constexpr int kMessageLimit = 1000;
    static constexpr int kTrimKeep = 100;

    explicit CYnLiveFormChat(QWidget* parent = nullptr);
    ~CYnLiveFormChat() override;

    // --- insertion (sender fields as the chat records carry them) ---------
    void addChatMessage(int userId, int role, const QString& name, int medalId, int medalLevel,
                        const QString& medalName, const QString& time, const QString& text);
    void addLoadingImage(int userId, int role, const QString& name, int medalId, int medalLevel,
                         const QString& medalName, const QString& time, const QString& rndId);
    void addFlower(int userId, int role, const QString& name, int medalId, const QString& medalName,
                   int count);
    void addGoldMic(int userId, int role, const QString& name, int medalId, const QString& medalName,
                    int count);
    void addFirework(int userId, int role, const QString& name, int medalId, const QString& medalName,
                     bool big);
    void addRedPacket(int userId, int role, const QString& name, int medalId, const QString& medalName,
                      const QString& receiver, double amount);
    void addEntrance(const QString& name, bool special);
    void addHandUpModeTip();
    void addSpeechAppliedTip();
    void addTreasureResult(int score);
    void onFansMedalWorn(int medalId, int level, const QString& name);

    // --- pictures -----------------------------------------------------------
    void setImageError(const QString& rndId);
    void setImagePath(const QString& rndId, const QString& localPath);

    // --- history ------------------------------------------------------------
    void clearChat();
    void clearAll();
    void scrollByMsgId(const QString& msgId);
    void setNoticeVisible(bool visible);
    void setNoticeText(const QString& text);
    QString noticeText() const;

    static bool isEffectCount(int count);

    // For the owner and the tests.
    bool isLoaded() const { return m_loaded; }
    int messageCount() const { return m_count; }
    int lastMessageId() const { return m_nextId; }
    bool isScrolledUp() const { return m_scrolledUp; }
    QPushButton* lastMessageButton() const { return m_buttonLastMsg; }
    CYnLiveFormChatNotice* noticeLabel() const { return m_notice; }
    QWidget* noticeArea() const { return m_noticeArea; }
    QWebFrame* frame() const;
    // Builds the context menu of a point of the view (shown by the view on a
    // right click; tests read its entries).
    class QMenu* buildContextMenu(const QPoint& pos);

signals:
    void signalSaveHtml();
    void signalInsertAtMsg(int userId, QString userName);
    void signalInsertMsg(QString msgId, QString strHtml);
    void signalShowDataForm(int userId);
    // Messages that left the page (a trim or a clear): the mention bar drops
    // what pointed at them. `all` when the whole history went.
    void signalMessagesRemoved(QStringList msgIds, bool all);

public slots:
    // Called by the page through "myGUIObject".
    void previewImg(QString strImgPath);
    void previewUserCard(QString strUserId);
    void ReloadImage(QString rndId);
    void openUrl(QString url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* ev) override;

private:
    struct Pending
    {
        QString id;
        QString html;
    };

    void appendHtml(const QString& html);
    void insertMsg(const QString& id, const QString& html);
    void clearMessages(int keep);
    void notifyInserted(const QString& msgId, const QString& roleLabel, const QString& name,
                        const QString& time, const QString& text);
    void runScript(const QString& script);
    void onLoadFinished(bool ok);
    void onContentsSizeChanged(const QSize& size);
    void onWindowObjectCleared();
    void onContextMenu(const QPoint& pos);
    void copyImage();
    void saveImage();
    void saveHtml();
    void cannotSave(const QString& target);
    QString imageUrlAt(const QPoint& pos) const;
    QString userPart(int userId, int role, const QString& name, int medalId, const QString& medalName,
                     const QString& time) const;

    QMutex m_lock;
    QPoint m_menuPos;
    int m_nextId = 1;
    bool m_scrolledUp = false;
    bool m_loaded = false;
    std::vector<Pending> m_pending;
    int m_count = 0;
    // Picture keys given to elements of this page (the newest kPictureKeys):
    // a key comes from the sender, so a second picture under one is refused
    // rather than given an element id that is already taken.
    static constexpr int kPictureKeys = 2000;
    QSet<QString> m_pictureKeys;
    std::deque<QString> m_pictureKeyOrder;
    QWidget* m_noticeArea = nullptr;
    CYnLiveFormChatNotice* m_notice = nullptr;
    QPushButton* m_buttonLastMsg = nullptr;
};
