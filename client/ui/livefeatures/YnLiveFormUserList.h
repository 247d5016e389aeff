#pragma once
// The user panel: the 330-pixel column at the right of the live window.
// Under its tabs it shows the room chat (chat view, mention bar, notice
// strip, microphone tip), the member tree, the VIP rankings or the member
// search; the chat input sits below with the real-name verification bar
// stacked over it. It owns the people lists' right-click menu and keeps the
// treasure popup in its lower right corner. The live window's event entry
// reaches it and the lists it holds through the seams it fills.
#include <QPointer>
#include <functional>
#include <memory>

#include "IYnLiveFormFeatures.h"
#include "IYnLiveFormUserList.h"
#include "IYnUserPanelTreasurePop.h"
#include "YnLiveFormUiItem.h"
#include "YnLiveFormViewMenu.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class CYnAtPersonMsg;
class CYnControlEditSearch;
class CYnFansMedalButton;
class CYnFansMedalSelectForm;
class CYnLiveFormChat;
class CYnLiveFormChatSeams;
class CYnLiveFormInput;
class CYnLiveFormVipList;
class CYnLiveMemberView;
class CYnLiveSearchView;
class CYnVerifyPop;
struct YnLiveFormSeams;

class CYnLiveFormUserList : public CYnLiveFormUiItem, public IYnLiveFormUserList
{
    Q_OBJECT
public:
    static constexpr int kWidth = 330;
    static constexpr int kInputHeight = 103;

    CYnLiveFormUserList(CYnLiveForm* liveForm, QWidget* parent);
    ~CYnLiveFormUserList() override;

    // The treasure popup's maker (the treasure group installs it); without
    // one the panel has no popup and says so once.
    typedef std::function<IYnUserPanelTreasurePop*(QWidget* panel)> TreasurePopMaker;
    static TreasurePopMaker& treasurePopMaker();
    // The program's openers of the windows the member menu opens (private
    // chat, live user to contact; the profile cards and the friend request
    // default to the main window's openers). The role mode comes from the
    // owning live window.
    static YnMemberMenuOpeners& menuOpeners();
    // Whether the signed-in account is verified (the main handle's flag by
    // default).
    static std::function<bool()>& verifiedFlag();

    // Fills the window's seams of the parts the panel holds.
    void fillSeams(YnLiveFormSeams& seams);

    // IYnLiveFormUserList
    void setVerified(bool verified) override;
    void setMicTipVisible(bool visible) override;
    void setNoticeEmpty(bool empty) override;
    void setRoleFlags(int roleBits) override;

    void initItem() override;
    void setItemMode(int mode) override;

    // Search mode (the search button, the edit's text and focus).
    void enterSearch();
    void filterSearch(const QString& text);
    void leaveSearch();

    CYnLiveFormChat* chatView() const { return m_chatView; }
    CYnAtPersonMsg* atPersonMsg() const { return m_atPersonMsg; }
    CYnLiveFormInput* chatInput() const { return m_chatInput; }
    CYnLiveMemberView* memberView() const { return m_memberView; }
    CYnLiveSearchView* searchView() const { return m_searchView; }
    CYnLiveFormVipList* vipList() const { return m_vipList; }
    CYnLiveFormViewMenu* viewMenu() const { return m_menu; }
    CYnVerifyPop* verifyPop() const { return m_verifyPop; }
    CYnFansMedalButton* medalButton() const { return m_medalButton; }
    CYnFansMedalSelectForm* medalPopup() const { return m_medalPopup; }
    IYnUserPanelTreasurePop* treasurePop() const { return m_treasurePop; }
    QStackedWidget* tabStack() const { return m_tabStack; }
    QStackedWidget* pageStack() const { return m_pageStack; }
    QPushButton* buttonChat() const { return m_buttonChat; }
    QPushButton* buttonRoom() const { return m_buttonRoom; }
    QPushButton* buttonVip() const { return m_buttonVip; }
    QPushButton* buttonSearch() const { return m_buttonSearch; }
    QPushButton* buttonWebNotice() const { return m_buttonWebNotice; }
    QLabel* labelNoticeTip() const { return m_labelNoticeTip; }
    QLabel* labelNoResult() const { return m_labelNoResult; }
    QWidget* widgetNotice() const { return m_widgetNotice; }
    QWidget* widgetMicrophoneTip() const { return m_widgetMicrophoneTip; }
    QWidget* widgetRight() const { return m_widgetRight; }
    CYnControlEditSearch* editSearch() const { return m_editSearch; }

protected:
    void resizeEvent(QResizeEvent* ev) override;

private:
    void buildTree();
    void buildChatPage();
    void buildInput();
    void connectParts();
    void placeTreasurePop();
    void setMemberCount(int count);
    bool accountVerified() const;

    int m_rememberedPage = 0;
    QStackedWidget* m_tabStack = nullptr;
    QStackedWidget* m_pageStack = nullptr;
    QWidget* m_widgetRight = nullptr;
    QPushButton* m_buttonChat = nullptr;
    QPushButton* m_buttonRoom = nullptr;
    QPushButton* m_buttonVip = nullptr;
    QPushButton* m_buttonSearch = nullptr;
    QPushButton* m_buttonWebNotice = nullptr;
    QLabel* m_labelNoticeTip = nullptr;
    QLabel* m_labelMicrophoneTip = nullptr;
    QLabel* m_labelNoResult = nullptr;
    CYnControlEditSearch* m_editSearch = nullptr;
    QWidget* m_widgetNotice = nullptr;
    QWidget* m_widgetMicrophoneTip = nullptr;
    CYnLiveFormChat* m_chatView = nullptr;
    CYnAtPersonMsg* m_atPersonMsg = nullptr;
    CYnLiveFormInput* m_chatInput = nullptr;
    CYnLiveMemberView* m_memberView = nullptr;
    CYnLiveFormVipList* m_vipList = nullptr;
    CYnLiveSearchView* m_searchView = nullptr;
    CYnLiveFormViewMenu* m_menu = nullptr;
    CYnVerifyPop* m_verifyPop = nullptr;
    CYnFansMedalSelectForm* m_medalPopup = nullptr;
    CYnFansMedalButton* m_medalButton = nullptr;
    IYnUserPanelTreasurePop* m_treasurePop = nullptr;

    struct Seams;
    std::unique_ptr<Seams> m_seams;
    std::unique_ptr<CYnLiveFormChatSeams> m_chatSeams;
};
