#pragma once
// The message input under the live chat: text with emoticons and mentions,
// a picture file or a screenshot, the send key menu, the character counter
// and the place of the fan-medal button. After every message a short
// cool-down; a message refused by it stays in the edit. A picture the
// service would not take is refused before it goes; one it refused, or
// whose upload failed, is told.
#include <QString>
#include <functional>

#include "YnWidgetBase.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class CYnCustomMenu;
class CYnEmotionForm;
class CYnTextEdit;

class CYnLiveFormInput : public CYnWidgetBase
{
    Q_OBJECT
public:
    static constexpr int kLimit = 140;

    CYnLiveFormInput(QWidget* parent, QWidget* liveWindow);

    void resetInput();
    void setInputDisabled(bool disabled);
    void insertAtPerson(int userId, QString userName);

    // The fan-medal badge (built by the features of the room) goes first in
    // the top row; a click opens its selection popup through `showPopup`
    // and asks the service for the medals.
    void setFansMedalButton(QWidget* button, const std::function<void()>& showPopup,
                            const std::function<void()>& hidePopup);
    void onFansMedalClicked();

    // Internal operations, open for the owner and the tests.
    void sendText();
    bool sendPicture(const QString& rndId, const QString& path);
    bool sendToRoom(int type, const QString& content, const QString& extra);
    void takeScreenShot(bool hideWindow);
    void pasteFromClipboard();
    void startCoolDown();
    void resetCoolDown();
    void clearInput();
    QMenu* buildContextMenu();
    // An own picture that did not go: the user is told (the service's words
    // when it gave them), and the cool-down it started, if it still runs,
    // is given back.
    void onPictureNotSent(const QString& rndId, const QString& text);

    bool isReadyToSend() const { return m_readyToSend; }
    CYnTextEdit* textEdit() const { return textEditInput; }
    QPushButton* sendButton() const { return buttonSendMsg; }
    QPushButton* sendMenuButton() const { return buttonSendMsgMenu; }
    QPushButton* emojiButton() const { return buttonEmoji; }
    QPushButton* imageButton() const { return buttonSendImg; }
    QPushButton* screenshotButton() const { return buttonScreenshot; }
    QPushButton* screenshotMenuButton() const { return buttonScreenshotMenu; }
    QLabel* counterLabel() const { return labelWordNumberTip; }
    QAction* enterAction() const { return m_enterAction; }
    QAction* ctrlEnterAction() const { return m_ctrlEnterAction; }
    QAction* shotAction() const { return m_shotAction; }
    QAction* shotHideAction() const { return m_shotHideAction; }
    CYnCustomMenu* sendMenu() const { return m_sendMenu; }
    QTimer* coolDownTimer() const { return m_timer; }

signals:
    void signalSaveHtml();

public slots:
    void onScreenShotSuccess();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTree();
    void onCoolDownTick();
    void onTextChanged();
    void chooseImage();
    void showEmoji();
    void onScreenshotButton();
    void syncSendActions();
    void tellNotSent(const QString& text);

    QWidget* widgetInput = nullptr;
    QWidget* m_medalButton = nullptr;
    std::function<void()> m_showMedalPopup;
    std::function<void()> m_hideMedalPopup;
    CYnTextEdit* textEditInput = nullptr;
    QPushButton* buttonEmoji = nullptr;
    QPushButton* buttonSendImg = nullptr;
    QPushButton* buttonScreenshot = nullptr;
    QPushButton* buttonScreenshotMenu = nullptr;
    QPushButton* buttonSendMsg = nullptr;
    QPushButton* buttonSendMsgMenu = nullptr;
    QLabel* labelWordNumberTip = nullptr;
    CYnEmotionForm* m_emotion = nullptr;
    QWidget* m_liveWindow = nullptr;
    CYnCustomMenu* m_sendMenu = nullptr;
    CYnCustomMenu* m_shotMenu = nullptr;
    QActionGroup* m_sendGroup = nullptr;
    QAction* m_enterAction = nullptr;
    QAction* m_ctrlEnterAction = nullptr;
    QAction* m_shotAction = nullptr;
    QAction* m_shotHideAction = nullptr;
    int coolDownSeconds = 2;
    int coolDownElapsed = 0;
    bool m_readyToSend = true;
    // The key of the picture whose cool-down runs (empty for a text).
    QString m_coolDownPicture;
    QTimer* m_timer = nullptr;
};
