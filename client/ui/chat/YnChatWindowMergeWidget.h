#pragma once
// One conversation page of the chat window: title bar, HTML history, input
// and right panel for one dialog (a contact or a troop). It turns the user's
// actions into messages, inserts messages into the history, loads older
// history on request, resends failed messages, opens previews and cards, and
// carries the troop member actions. The history's page reaches it as
// "myGUIObject": its slots answer clicks inside the history.
#include <QModelIndex>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "YnPeerRecords.h"
#include "YnUser.h"

class CYNChatWindowPrivate;
class CYnEmotionForm;
class CYnCustomMenu;
class CYNChatWindowTopWidget;
class CYNChatWindowCenterWidget;
class CYNChatWindowRightWidget;
class CYNChatWindowBottomWidget;

class CYNChatWindowMergeWidget : public QWidget
{
    Q_OBJECT
public:
    CYNChatWindowMergeWidget(const SharedIYnDialogPtr& dialog, CYNChatWindowPrivate* owner,
                             QWidget* parent = nullptr);
    ~CYNChatWindowMergeWidget() override;

    void setDialog(const SharedIYnDialogPtr& dialog);
    SharedIYnDialogPtr dialog() const { return m_dialog; }
    // A page that opens on more unread messages than this shows the newest
    // this many.
    static constexpr std::size_t kShownAtOpen = 200;
    void insertMessages(const std::vector<SharedYnImIoMessageItemPtr>& messages);
    void insertMessage(const SharedYnImIoMessageItemPtr& message);
    // Shows the view-more link when older messages than those shown are
    // stored (more of the history was stored since the page opened); a
    // view-more that found nothing stored while the service was asked
    // takes them now.
    void refreshHistoryLink();
    // Redraws the messages among these that the page shows (a received
    // picture's new state); adds none.
    void refreshMessages(const std::vector<SharedYnImIoMessageItemPtr>& messages);
    void setOnlineState(int state);
    void setPeerAvatar(const QString& path, int state);
    void setFriendState(bool isFriend);
    void setMaximized(bool maximized);
    void setUserAvatarVisible(bool visible);
    void pasteClipboard();

    // Troop member actions.
    bool applyOwnMemberState(const SharedIMTroopMemberPtr& member);
    void updateTroopMember(const SharedIMTroopMemberPtr& member);
    void updateTroopMembers(const std::vector<SharedIMTroopMemberPtr>& members);
    void setTroopMembers(const std::vector<SharedIMTroopMemberPtr>& members);
    void removeTroopMember(int userId);
    void refreshTroopPanel();
    // The member menu for that member (null when none is offered); the
    // caller runs it and deletes it.
    CYnCustomMenu* buildMemberMenu(const SharedIMTroopMemberPtr& member);
    void openMemberChat(const SharedIMTroopMemberPtr& member);

    // Sending (the input's signals land here).
    void sendText(const QString& text);
    // Sends a picture file of the user's picture folder as it is.
    void sendPictureFile(const QString& path);
    // Sends a picture from anywhere else (dropped, chosen, named on the
    // clipboard): a copy in the picture folder goes out and into the
    // history, so the history can show it; nothing when the file is no
    // picture or cannot be copied.
    void sendPictureCopy(const QString& source);
    void choosePicture();
    // True when the text was a maintenance command (served only with the
    // debug switch on).
    bool parseCommand(const QString& text, unsigned time);

    CYNChatWindowTopWidget* titleBar() const { return m_titleBar; }
    CYNChatWindowCenterWidget* history() const { return m_history; }
    CYNChatWindowRightWidget* rightPanel() const { return m_rightPanel; }
    CYNChatWindowBottomWidget* input() const { return m_input; }

public slots:
    void onScreenShotSuccess();
    void insertModeMessage();
    void previewImg(QString strImgPath);
    void previewUserCard(QString strUid);
    void resendMsg(QString strId);
    // A picture that could not be loaded, asked for again (its element id).
    void reloadPicture(QString pictureId);
    void openUrl(QString sUrl);

protected:
    void changeEvent(QEvent* event) override;

private:
    bool isTroop() const;
    void showEmojiPicker(const QPoint& pt);
    void takeScreenshot(bool hideWindow);
    void onMemberMenu(const QModelIndex& index);
    void onMemberOpen(const QModelIndex& index);
    // A copy of the picture in the user's picture folder, named by a new
    // GUID, readable by the user only; empty on failure.
    QString copyPicture(const QString& source, const QString& extension);
    QString savePicture(const QImage& image);

    CYNChatWindowPrivate* m_owner;
    SharedIYnDialogPtr m_dialog;
    CYnEmotionForm* m_emoji = nullptr;
    CYNChatWindowTopWidget* m_titleBar = nullptr;
    CYNChatWindowCenterWidget* m_history = nullptr;
    CYNChatWindowRightWidget* m_rightPanel = nullptr;
    CYNChatWindowBottomWidget* m_input = nullptr;
};

// A positive decimal id as the bridge passes it (digits only, within int);
// 0 for anything else.
int ynChatBridgeId(const QString& text);
