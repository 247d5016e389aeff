#pragma once
// The input area at the foot of a conversation page: tool buttons (emoji,
// picture, screenshot with its menu), the text box and the send button with
// its send-key menu. It checks what it can check locally (signed in, not
// empty, at most 1000 characters) and turns keys, clicks and dropped files
// into signals; the page does the rest.
#include <QTextEdit>
#include <functional>

#include "YnWidgetBase.h"

class QAction;
class QPushButton;
class CYnCustomMenu;

// The text box: a drop of picture files sends them, other drops insert text.
class myQTextEdit : public QTextEdit
{
public:
    explicit myQTextEdit(QWidget* parent = nullptr);

    // Called with the local path of each dropped picture file.
    std::function<void(const QString& path)> onPictureDropped;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
};

class CYNChatWindowBottomWidget : public CYNStyleWidgetHelper
{
    Q_OBJECT
public:
    static constexpr int kMaxLength = 1000;

    explicit CYNChatWindowBottomWidget(QWidget* parent = nullptr);

    void insertText(const QString& text);
    void showWarning(const QString& text);
    // Ctrl+V and the "Paste" entry go here (the page decides between a
    // picture and text); without one the text box pastes.
    void setPasteHandler(const std::function<void()>& paste) { m_paste = paste; }

    myQTextEdit* textEdit() const { return m_textEdit; }
    QPushButton* sendButton() const { return m_sendButton; }
    QPushButton* emojiButton() const { return m_emojiButton; }
    QPushButton* pictureButton() const { return m_picButton; }
    QPushButton* screenshotButton() const { return m_screenshotButton; }
    QAction* enterAction() const { return m_enterAction; }
    QAction* ctrlEnterAction() const { return m_ctrlEnterAction; }
    QAction* hideWindowAction() const { return m_hideWindowAction; }
    QAction* screenshotAction() const { return m_screenshotAction; }
    CYnCustomMenu* sendMenu() const { return m_sendMenu; }
    // Builds the text box's context menu (shown by the right click).
    CYnCustomMenu* buildContextMenu();

signals:
    void signalEmojiClicked(QPoint pt);
    void signalSendPictureClicked();
    void signalScreenShotClicked(bool isHideWindow);
    void signalSendMessage(QString strMsg);
    void signalSendPicture(QString strPathFile);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // False, with the network balloon at `anchor`, while signed out.
    bool checkSignedIn(QWidget* anchor);
    void send();
    void paste();
    void onTextChanged();
    void onContextMenu(const QPoint& pos);

    myQTextEdit* m_textEdit = nullptr;
    CYnCustomMenu* m_sendMenu = nullptr;
    QAction* m_enterAction = nullptr;
    QAction* m_ctrlEnterAction = nullptr;
    CYnCustomMenu* m_screenshotMenu = nullptr;
    QAction* m_hideWindowAction = nullptr;
    QAction* m_screenshotAction = nullptr;
    QPushButton* m_emojiButton = nullptr;
    QPushButton* m_picButton = nullptr;
    QPushButton* m_screenshotButton = nullptr;
    QPushButton* m_screenshotMenuButton = nullptr;
    QPushButton* m_sendButton = nullptr;
    QPushButton* m_sendMenuButton = nullptr;
    std::function<void()> m_paste;
    bool m_cutting = false;
};
