// The input area: which key sends, the sign-in check, the length limit (with
// emoticons and copied pictures) and dropped files.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include "ChatTestUtil.h"
#include "YnChatWindowBottomWidget.h"
#include "YnChatWindowMergeWidget.h"
#include "YnChatWindowPrivate.h"
#include "YnControls.h"
#include "YnEmojiTable.h"
#include "YnEmotionForm.h"
#include "YnTextEdit.h"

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

// The page's input at its limit of 1000. An emoticon is its symbol in the
// text, cut whole or not at all; a picture never enters the text box (one
// pasted goes out at once), and the U+FFFC a copied picture leaves in a text
// is no text: it neither counts nor goes out.
TEST(InputTest, TextPastTheLimitKeepsEmoticonsWholeAndSendsNoPictureMark)
{
    Env env;
    Handles handles;
    ASSERT_EQ(CYnEmojiTable::instance().load(), 0);
    QTemporaryDir dir;
    const QString picture = dir.filePath("pic.png");
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    QWidget window;
    window.resize(900, 600);
    auto* body = new CYNChatWindowPrivate(&window);
    const SharedYnUserContactPtr peer = contact(7, L"peer");
    env.contacts[7] = peer;
    CYNChatWindowMergeWidget page(peer, body, nullptr);
    page.setDialog(peer);
    ASSERT_TRUE(waitLoaded(page.history()));
    QTextEdit* edit = page.input()->textEdit();

    auto digits = [](int n) {
        QString s;
        for (int i = 0; i < n; ++i) s += QChar('0' + i % 10);
        return s;
    };
    QString filler;
    auto run = [&](char op, const QString& arg) {
        switch (op) {
            case 't':
                QTest::keyClicks(edit, arg);
                break;
            case 'f':  // text up to the given length, put in at once
                filler = digits(arg.toInt() - edit->toPlainText().size());
                edit->insertPlainText(filler);
                break;
            case 'e': {  // the emoticon [爱心] chosen in the page's picker
                page.input()->emojiButton()->click();
                CYnEmotionForm* picker = nullptr;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* f = qobject_cast<CYnEmotionForm*>(w); f && f->isVisible()) picker = f;
                ASSERT_NE(picker, nullptr);
                QTest::mouseClick(picker->cells().at(1), Qt::LeftButton);
                break;
            }
            case 'c': {  // a copy of the live room's input: a picture, then the text
                CYnTextEdit source;
                source.insertDroppedImage(picture);
                source.insertPlainText(arg);
                source.selectAll();
                source.copy();
                ASSERT_TRUE(QApplication::clipboard()->text().startsWith(QChar::ObjectReplacementCharacter));
                press(edit, Qt::Key_V, Qt::ControlModifier);
                break;
            }
            case 'i': {  // image data: sent as a picture at once
                QImage image(8, 8, QImage::Format_RGB32);
                image.fill(Qt::blue);
                QApplication::clipboard()->setImage(image);
                press(edit, Qt::Key_V, Qt::ControlModifier);
                break;
            }
            case 's': {  // the filler's last characters chosen
                QTextCursor c = edit->textCursor();
                c.movePosition(QTextCursor::End);
                c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, arg.toInt());
                edit->setTextCursor(c);
                filler.chop(arg.toInt());
                break;
            }
            case 'p':
                QApplication::clipboard()->setText(arg);
                press(edit, Qt::Key_V, Qt::ControlModifier);
                break;
        }
    };
    using Steps = std::vector<std::pair<char, QString>>;
    const struct
    {
        const char* name;
        Steps steps;
        QString expected;  // '#' stands for the filler
        int pictures;
    } rows[] = {
        {"emoticon, typed past",
         {{'t', "hi "}, {'e', ""}, {'f', "998"}, {'e', ""}, {'t', "ok!"}},
         "hi [爱心]#ok",
         0},
        {"picture, typed past",
         {{'t', "hi "}, {'c', "see"}, {'i', ""}, {'f', "998"}, {'t', "ok!"}},
         "hi see#ok",
         1},
        {"both, typed past",
         {{'t', "hi "}, {'e', ""}, {'c', "see"}, {'i', ""}, {'f', "998"}, {'e', ""}, {'t', "ok!"}},
         "hi [爱心]see#ok",
         1},
        {"emoticon, pasted past",
         {{'t', "hi "}, {'e', ""}, {'f', "992"}, {'p', "ab[爱心][爱心]"}},
         "hi [爱心]#ab[爱心]",
         0},
        {"picture, pasted past",
         {{'t', "hi "}, {'c', "see"}, {'i', ""}, {'f', "990"}, {'p', QString(20, 'x')}},
         "hi see#" + QString(10, 'x'),
         1},
        {"both, pasted past",
         {{'t', "hi "}, {'e', ""}, {'f', "993"}, {'c', "see [爱心]"}, {'i', ""}},
         "hi [爱心]#see ",
         1},
        // Full, two characters chosen and replaced by an emoticon: it does
        // not fit, and it goes whole.
        {"emoticon, at the limit",
         {{'t', "hi "}, {'e', ""}, {'f', "1000"}, {'s', "2"}, {'e', ""}},
         "hi [爱心]#",
         0},
        {"picture, at the limit",
         {{'t', "hi "}, {'f', "997"}, {'c', "see"}, {'t', "z"}, {'i', ""}},
         "hi #see",
         1},
        {"both, at the limit",
         {{'t', "hi "}, {'e', ""}, {'f', "997"}, {'c', "see"}, {'t', "z"}},
         "hi [爱心]#see",
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        edit->clear();
        handles.chat.sends.clear();
        for (const auto& step : row.steps) run(step.first, step.second);
        QString expected = row.expected;
        expected.replace('#', filler);
        EXPECT_EQ(edit->toPlainText(), expected);
        press(edit, Qt::Key_Return, Qt::NoModifier);
        ASSERT_FALSE(handles.chat.sends.empty());
        EXPECT_FALSE(handles.chat.sends.back().picture);
        const QString sent = QString::fromStdWString(handles.chat.sends.back().text);
        EXPECT_EQ(sent, expected);
        EXPECT_LE(sent.size(), CYNChatWindowBottomWidget::kMaxLength);
        EXPECT_FALSE(sent.contains(QChar::ObjectReplacementCharacter));
        int pictures = 0;
        for (const auto& send : handles.chat.sends) pictures += send.picture;
        EXPECT_EQ(pictures, row.pictures);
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
