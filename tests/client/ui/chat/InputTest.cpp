// The input area: which key sends, the sign-in check, the length limit and
// dropped files.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTextEdit>

#include "ChatTestUtil.h"
#include "YnChatWindowBottomWidget.h"
#include "YnControls.h"

using namespace chattest;

namespace {

void press(QWidget* w, int key, Qt::KeyboardModifiers mods)
{
    QKeyEvent ev(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &ev);
}

// A drag that enters the text box and is dropped there.
void drop(QTextEdit* edit, QMimeData* data)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &enter);
    QDropEvent ev(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &ev);
}

TEST(InputTest, SendKeys)
{
    Env env;
    struct Case
    {
        int sendType;
        int key;
        Qt::KeyboardModifiers mods;
        bool sends;
    } cases[] = {
        {0, Qt::Key_Return, Qt::NoModifier, true},      {0, Qt::Key_Enter, Qt::NoModifier, true},
        {0, Qt::Key_Return, Qt::ShiftModifier, true},   {0, Qt::Key_Return, Qt::ControlModifier, false},
        {1, Qt::Key_Return, Qt::ControlModifier, true}, {1, Qt::Key_Return, Qt::NoModifier, false},
        {1, Qt::Key_Enter, Qt::ControlModifier, true},
    };
    for (const Case& c : cases) {
        env.sendType = c.sendType;
        CYNChatWindowBottomWidget input;
        QSignalSpy spy(&input, &CYNChatWindowBottomWidget::signalSendMessage);
        input.textEdit()->setPlainText("hello");
        input.textEdit()->moveCursor(QTextCursor::End);
        press(input.textEdit(), c.key, c.mods);
        EXPECT_EQ(spy.count(), c.sends ? 1 : 0) << c.sendType << " " << c.key << " " << int(c.mods);
        if (c.sends) {
            EXPECT_TRUE(input.textEdit()->toPlainText().isEmpty());
        } else {
            EXPECT_EQ(input.textEdit()->toPlainText(), "hello\n");  // a new line instead
        }
    }
}

TEST(InputTest, SignedOutNothingIsSentByButtonOrKey)
{
    Env env;
    env.login = false;
    CYNChatWindowBottomWidget input;
    QSignalSpy text(&input, &CYNChatWindowBottomWidget::signalSendMessage);
    QSignalSpy emoji(&input, &CYNChatWindowBottomWidget::signalEmojiClicked);
    QSignalSpy pic(&input, &CYNChatWindowBottomWidget::signalSendPictureClicked);
    QSignalSpy shot(&input, &CYNChatWindowBottomWidget::signalScreenShotClicked);
    input.textEdit()->setPlainText("hello");
    input.sendButton()->click();
    press(input.textEdit(), Qt::Key_Return, Qt::NoModifier);
    input.emojiButton()->click();
    input.pictureButton()->click();
    input.screenshotButton()->click();
    EXPECT_EQ(text.count() + emoji.count() + pic.count() + shot.count(), 0);
    EXPECT_EQ(input.textEdit()->toPlainText(), "hello");
    // Signed in: an empty text is not sent, blanks are.
    env.login = true;
    input.textEdit()->clear();
    input.sendButton()->click();
    EXPECT_EQ(text.count(), 0);
    input.textEdit()->setPlainText("   ");
    input.sendButton()->click();
    EXPECT_EQ(text.count(), 1);
    // The screenshot button follows the stored mode, the menu entry never hides.
    env.shotType = 1;
    input.screenshotButton()->click();
    input.screenshotAction()->trigger();
    ASSERT_EQ(shot.count(), 2);
    EXPECT_TRUE(shot.at(0).at(0).toBool());
    EXPECT_FALSE(shot.at(1).at(0).toBool());
}

TEST(InputTest, SendMenuStoresTheSendType)
{
    Env env;
    CYNChatWindowBottomWidget input;
    input.ctrlEnterAction()->trigger();
    EXPECT_EQ(env.sendType, 1);
    input.enterAction()->trigger();
    EXPECT_EQ(env.sendType, 0);
    env.sendType = 1;
    Q_EMIT input.sendMenu()->aboutToShow();
    EXPECT_TRUE(input.ctrlEnterAction()->isChecked());
    EXPECT_FALSE(input.enterAction()->isChecked());
}

TEST(InputTest, LengthLimitKeepsTheFirstThousandAndWholeCharacters)
{
    Env env;
    CYNChatWindowBottomWidget input;
    input.textEdit()->insertPlainText(QString(1200, 'a'));
    EXPECT_EQ(input.textEdit()->toPlainText(), QString(1000, 'a'));
    EXPECT_EQ(input.textEdit()->textCursor().position(), 1000);
    // 999 letters, then a pasted emoji (a surrogate pair) and more: the cut
    // never leaves half a pair.
    input.textEdit()->clear();
    input.textEdit()->insertPlainText(QString(999, 'b'));
    input.textEdit()->insertPlainText(QString::fromUtf8("\xF0\x9F\x98\x80") + "cc");
    const QString result = input.textEdit()->toPlainText();
    EXPECT_LE(result.size(), 1000);
    for (int i = 0; i < result.size(); ++i) {
        if (result[i].isHighSurrogate()) EXPECT_TRUE(i + 1 < result.size() && result[i + 1].isLowSurrogate());
        if (result[i].isLowSurrogate()) EXPECT_TRUE(i > 0 && result[i - 1].isHighSurrogate());
    }
}

// The cut works on the text as typed: markup-like text stays text.
TEST(InputTest, LengthLimitCutsThePlainText)
{
    Env env;
    CYNChatWindowBottomWidget input;
    struct Case
    {
        QString typed;
        QString pasted;
        QString kept;
    } cases[] = {
        {"<b>note</b> &amp; ", QString(1000, 'x'), "<b>note</b> &amp; " + QString(982, 'x')},
        {"a < b && c > d ", QString(990, 'y'), "a < b && c > d " + QString(985, 'y')},
        {"<img src=x>", QString(995, 'z'), "<img src=x>" + QString(989, 'z')},
        {"", "<p>" + QString(1000, 'w'), "<p>" + QString(997, 'w')},
    };
    for (const Case& c : cases) {
        input.textEdit()->clear();
        input.textEdit()->insertPlainText(c.typed);
        input.textEdit()->insertPlainText(c.pasted);
        EXPECT_EQ(input.textEdit()->toPlainText(), c.kept) << c.typed.toStdString();
        EXPECT_EQ(input.textEdit()->textCursor().position(), 1000) << c.typed.toStdString();
    }
}

TEST(InputTest, DropsSendPictureFilesOnly)
{
    Env env;
    CYNChatWindowBottomWidget input;
    QSignalSpy spy(&input, &CYNChatWindowBottomWidget::signalSendPicture);
    struct Case
    {
        QList<QUrl> urls;
        QStringList sent;
    } cases[] = {
        {{QUrl::fromLocalFile("/tmp/a.PNG"), QUrl::fromLocalFile("/tmp/notes.txt")}, {"/tmp/a.PNG"}},
        {{QUrl::fromLocalFile("/tmp/b.jpeg")}, {}},
        {{QUrl::fromLocalFile("/tmp/c.gif"), QUrl::fromLocalFile("/tmp/d.bmp")},
         {"/tmp/c.gif", "/tmp/d.bmp"}},
    };
    for (const Case& c : cases) {
        spy.clear();
        QMimeData data;
        data.setUrls(c.urls);
        drop(input.textEdit(), &data);
        QStringList sent;
        for (const auto& args : spy) sent << args.at(0).toString();
        EXPECT_EQ(sent, c.sent);
        EXPECT_TRUE(input.textEdit()->toPlainText().isEmpty());
    }
    // Plain text is inserted.
    QMimeData words;
    words.setText("plain words");
    drop(input.textEdit(), &words);
    EXPECT_TRUE(input.textEdit()->toPlainText().contains("plain words"));
}

TEST(InputTest, ContextMenuOffersCutAndCopyOnlyWithASelection)
{
    Env env;
    CYNChatWindowBottomWidget input;
    input.textEdit()->setPlainText("abc");
    std::unique_ptr<CYnCustomMenu> menu(input.buildContextMenu());
    EXPECT_EQ(menu->actions().size(), 1);
    input.textEdit()->selectAll();
    menu.reset(input.buildContextMenu());
    EXPECT_EQ(menu->actions().size(), 3);
}

}  // namespace
