#pragma once
// The 36-pixel bar across the top of the live window: the room title and the
// network state, the switch between the full and the compact layout, the
// share ticket on hover, the room-notice editor, the host's command menu
// (class start and end, class-wide effects, quick replies), the interaction
// menu (votes, treasure) and the window buttons with a maximise of its own
// that fills the work area of the window's screen.
//
// It owns the notice editor and the custom-reply manager, and so answers
// the window's event entry for both.
#include <QPointer>
#include <QRect>
#include <functional>

#include "IYnLiveFormChat.h"
#include "IYnLiveFormTitle.h"
#include "YnCustomReplyForm.h"
#include "YnLiveFormNotice.h"
#include "YnLiveFormTitleTicket.h"
#include "YnLiveFormUiItem.h"

class CYnCustomMenu;
class IYnLiveHandle;
class QAction;
class QLabel;
class QPushButton;

class CYnLiveFormTitle : public CYnLiveFormUiItem,
                         public IYnLiveFormTitle,
                         public IYnLiveFormNotice,
                         public IYnCustomReplyView
{
    Q_OBJECT
public:
    static constexpr int kHeight = 36;
    static constexpr int kShadow = 16;
    static constexpr int kMaxClassNumber = 100;

    CYnLiveFormTitle(QWidget* parent, CYnLiveForm* liveForm);
    ~CYnLiveFormTitle() override;

    // CYnLiveFormUiItem
    void initItem() override;
    void setItemMode(int mode) override;
    void setItemRoomKind(int kind) override;

    // IYnLiveFormTitle
    void setTitleText(const QString& text) override;
    void setLiveControl(bool on, bool own) override;
    void onWindowState(Qt::WindowStates state, bool apply) override;
    void updateReplyMenu(const SharedYnBasePtr& record) override;
    QAction* actionVote() override { return m_actionVote; }
    QAction* actionBackReward() override { return m_actionBackReward; }
    QAction* actionBackFlower() override { return m_actionBackFlower; }
    QAction* actionGoldMic() override { return m_actionGoldMic; }

    // IYnLiveFormNotice
    bool isEditorVisible() override;
    void setSaveResult(bool success) override;
    // IYnCustomReplyView
    void applyReplyOpt(const SharedYnBasePtr& record) override;

    void setNetStatus(int status);
    int netStatus() const { return m_netStatus; }
    bool isMaximized() const { return m_maximized; }
    QRect normalGeometry() const { return m_normalGeometry; }

    void maximizeWindow();
    void restoreWindow();
    void showFullLayout(bool full);
    void hideTicket(bool now);
    // The class-number question, then the class start (host command).
    void askClassUp();
    void closeWindow();

    // The questions the bar asks, replaceable so that a test can answer
    // them: the close confirmation (1 yes, 0 no) and the class number (the
    // text, or a null string when cancelled).
    static void setAskFunction(std::function<int(QWidget* parent)> ask);
    static void setClassNumberFunction(std::function<QString(QWidget* parent)> ask);
    // The class-number box the program asks with (exposed for its own test).
    static QString askClassNumber(QWidget* parent);

    QLabel* labelTitle() const { return m_labelTitle; }
    QLabel* labelNetstatus() const { return m_labelNetstatus; }
    QLabel* labelLine() const { return m_labelLine; }
    QPushButton* buttonShowLeft() const { return m_buttonShowLeft; }
    QPushButton* buttonHideLeft() const { return m_buttonHideLeft; }
    QPushButton* buttonTicket() const { return m_buttonTicket; }
    QPushButton* buttonNotice() const { return m_buttonNotice; }
    QPushButton* buttonSetting() const { return m_buttonSetting; }
    QPushButton* buttonInteraction() const { return m_buttonInteraction; }
    QPushButton* buttonMinisize() const { return m_buttonMinisize; }
    QPushButton* buttonRestore() const { return m_buttonRestore; }
    QPushButton* buttonMaximize() const { return m_buttonMaximize; }
    QPushButton* buttonClose() const { return m_buttonClose; }
    CYnCustomMenu* settingMenu() const { return m_settingMenu; }
    CYnCustomMenu* replyMenu() const { return m_replyMenu; }
    CYnCustomMenu* interactionMenu() const { return m_interactionMenu; }
    QAction* actionClassUp() const { return m_actionClassUp; }
    QAction* actionClassDown() const { return m_actionClassDown; }
    QAction* actionBackOne() const { return m_actionBackOne; }
    QAction* actionBackTwo() const { return m_actionBackTwo; }
    QAction* actionBackEmotion() const { return m_actionBackEmotion; }
    QAction* actionTreasure() const { return m_actionTreasure; }
    QAction* actionCustomReply() const { return m_actionCustomReply; }
    CYnLiveFormTitleTicket* ticketForm() const { return m_ticketForm; }
    CYnLiveFormNotice* noticeForm() const { return m_noticeForm; }
    QWidget* treasureForm() const { return m_treasureForm; }
    CYnCustomReplyForm* customReplyForm() const { return m_customReplyForm; }

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override;
    void mouseDoubleClickEvent(QMouseEvent* ev) override;

private:
    void setupUi();
    void retranslateUi();
    IYnLiveHandle* handle() const;
    void sendDuang(int kind, int count);
    QAction* addDuang(const QString& text, int kind);
    QAction* replyAction(const SharedYnBasePtr& item);
    void openNotice();
    void openTreasure();
    void showTicket();
    void setMaximizedLook(bool maximized);

    QLabel* m_labelTitle = nullptr;
    QLabel* m_labelNetstatus = nullptr;
    QLabel* m_labelLine = nullptr;
    QLabel* m_labelLeftLine = nullptr;
    QPushButton* m_buttonShowLeft = nullptr;
    QPushButton* m_buttonHideLeft = nullptr;
    QPushButton* m_buttonTicket = nullptr;
    QPushButton* m_buttonNotice = nullptr;
    QPushButton* m_buttonSetting = nullptr;
    QPushButton* m_buttonInteraction = nullptr;
    QPushButton* m_buttonMinisize = nullptr;
    QPushButton* m_buttonRestore = nullptr;
    bool m_maximized = false;
    QPushButton* m_buttonMaximize = nullptr;
    QPushButton* m_buttonClose = nullptr;
    CYnCustomMenu* m_settingMenu = nullptr;
    QAction* m_actionClassUp = nullptr;
    QAction* m_actionClassDown = nullptr;
    QAction* m_actionBackOne = nullptr;
    QAction* m_actionBackTwo = nullptr;
    CYnCustomMenu* m_replyMenu = nullptr;
    QAction* m_replySeparator = nullptr;
    QAction* m_actionCustomReply = nullptr;
    QAction* m_actionBackFlower = nullptr;
    QAction* m_actionBackEmotion = nullptr;
    QAction* m_actionBackReward = nullptr;
    QAction* m_actionGoldMic = nullptr;
    CYnCustomMenu* m_interactionMenu = nullptr;
    QAction* m_actionVote = nullptr;
    QAction* m_actionTreasure = nullptr;
    QPointer<CYnLiveFormNotice> m_noticeForm;
    QPointer<CYnLiveFormTitleTicket> m_ticketForm;
    QPointer<QWidget> m_treasureForm;
    QPointer<CYnCustomReplyForm> m_customReplyForm;
    int m_netStatus = 3;
    QRect m_normalGeometry;
};
