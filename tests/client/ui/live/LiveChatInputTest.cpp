// The live chat input: send keys, the hidden command, the cool-down (which
// keeps a refused text), the counter, pasting and the disabled state.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "LiveChatTestKit.h"
#include "YnControls.h"
#include "YnLiveFormInput.h"
#include "YnTextEdit.h"

using namespace livechattest;

namespace {

struct Input : public ::testing::Test
{
    Env env;
    QWidget window;
    CYnLiveFormInput* input = nullptr;

    void SetUp() override
    {
        window.resize(360, 140);
        input = new CYnLiveFormInput(&window, &window);
        input->setGeometry(0, 0, 360, 103);
        window.show();
    }
    int sends() const { return env.live.count("send"); }
    void type(const QString& text) { input->textEdit()->setPlainText(text); }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(input->textEdit(), Qt::Key(k), m);
    }
};

}  // namespace

TEST_F(Input, SendKeys)
{
    const struct
    {
        int sendType;
        Qt::KeyboardModifiers mods;
        bool sends;
    } cases[] = {{0, Qt::NoModifier, true},
                 {0, Qt::ControlModifier, false},
                 {0, Qt::ShiftModifier, true},
                 {1, Qt::ControlModifier, true},
                 {1, Qt::NoModifier, false}};
    for (const auto& c : cases) {
        input->resetInput();
        env.live.calls.clear();
        env.sendType = c.sendType;
        type(QStringLiteral("hello"));
        input->textEdit()->moveCursor(QTextCursor::End);
        key(Qt::Key_Return, c.mods);
        EXPECT_EQ(c.sends ? 1 : 0, sends()) << c.sendType << " " << int(c.mods);
        if (!c.sends) {
            EXPECT_EQ(QStringLiteral("hello\n"), input->textEdit()->toPlainText());
        } else {
            EXPECT_EQ(L"hello", env.live.last("send")->text);
            EXPECT_EQ(3, env.live.last("send")->a);
            EXPECT_TRUE(input->textEdit()->toPlainText().isEmpty());
        }
    }
    // The menu reflects and stores the setting.
    env.sendType = 0;
    Q_EMIT input->sendMenu()->aboutToShow();
    EXPECT_TRUE(input->enterAction()->isChecked());
    input->ctrlEnterAction()->trigger();
    EXPECT_EQ(1, env.sendType);
}

TEST_F(Input, HiddenCommandEmptyTextAndCoolDown)
{
    QSignalSpy save(input, &CYnLiveFormInput::signalSaveHtml);
    type(QStringLiteral("[@jbewyjvihrv]"));
    input->sendText();
    EXPECT_EQ(1, save.count());
    EXPECT_EQ(0, sends());
    EXPECT_TRUE(input->isReadyToSend());
    for (const QString& t : {QStringLiteral("x[@jbewyjvihrv]"), QStringLiteral("[@JBEWYJVIHRV]")}) {
        input->resetInput();
        type(t);
        input->sendText();
        ASSERT_NE(nullptr, env.live.last("send"));
        EXPECT_EQ(t.toStdWString(), env.live.last("send")->text);
    }
    EXPECT_EQ(1, save.count());

    // Empty: nothing sent.
    input->resetInput();
    env.live.calls.clear();
    input->sendText();
    EXPECT_EQ(0, sends());

    // A second message within the cool-down is not sent and stays.
    type(QStringLiteral("first"));
    input->sendText();
    EXPECT_EQ(1, sends());
    EXPECT_FALSE(input->isReadyToSend());
    EXPECT_FALSE(input->sendButton()->isEnabled());
    EXPECT_EQ(QStringLiteral("2 second"), input->sendButton()->text());
    type(QStringLiteral("second"));
    key(Qt::Key_Return);
    EXPECT_EQ(1, sends());
    EXPECT_EQ(QStringLiteral("second"), input->textEdit()->toPlainText());
    {
        std::unique_ptr<QMenu> menu(input->buildContextMenu());
        QStringList texts;
        for (QAction* a : menu->actions()) texts << a->text();
        EXPECT_FALSE(texts.contains(QStringLiteral("Paste")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Clear")));
    }
    ASSERT_TRUE(lctest::pumpUntil([&] { return input->isReadyToSend(); }, 4000));
    EXPECT_EQ(QStringLiteral("Send"), input->sendButton()->text());
    key(Qt::Key_Return);
    EXPECT_EQ(2, sends());
    EXPECT_EQ(L"second", env.live.last("send")->text);
    std::unique_ptr<QMenu> menu(input->buildContextMenu());
    bool paste = false;
    for (QAction* a : menu->actions()) paste |= a->text() == QStringLiteral("Paste");
    EXPECT_FALSE(paste);  // cooling down again after the send
    input->resetCoolDown();
}

TEST_F(Input, CounterLimitAndDisabledControls)
{
    type(QString(200, QChar('a')));
    EXPECT_EQ(140, input->textEdit()->toPlainText().size());
    EXPECT_EQ(QStringLiteral("140/140"), input->counterLabel()->text());
    input->setInputDisabled(true);
    for (QWidget* w :
         {static_cast<QWidget*>(input->textEdit()), static_cast<QWidget*>(input->emojiButton()),
          static_cast<QWidget*>(input->imageButton()), static_cast<QWidget*>(input->screenshotButton()),
          static_cast<QWidget*>(input->screenshotMenuButton()), static_cast<QWidget*>(input->sendButton())})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(input->sendMenuButton()->isEnabled());
    input->resetInput();
    EXPECT_TRUE(input->textEdit()->isEnabled());
    EXPECT_TRUE(input->textEdit()->toPlainText().isEmpty());
    input->insertAtPerson(3, QStringLiteral("老师"));
    EXPECT_EQ(QStringLiteral("(@老师@) "), input->textEdit()->toMessageText(false));
    livechattest::shoot(&window, QStringLiteral("livechat_input"));
}

TEST_F(Input, PasteSendsOnlyPicturesOrCopiedFiles)
{
    QTemporaryDir dir;
    env.pictures = dir.filePath(QStringLiteral("pictures"));
    const QString file = dir.filePath(QStringLiteral("copied.png"));
    QImage(8, 8, QImage::Format_RGB32).save(file);

    // Image data: saved as a new picture (0600) and sent with a fresh key.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QApplication::clipboard()->setImage(image);
    input->pasteFromClipboard();
    ASSERT_EQ(1, sends());
    const auto* sent = env.live.last("send");
    EXPECT_EQ(4, sent->a);
    EXPECT_EQ(L"10001", sent->extra);
    const QFileInfo saved(QString::fromStdWString(sent->text));
    EXPECT_EQ(env.pictures, saved.absolutePath());
    EXPECT_TRUE(saved.fileName().endsWith(QStringLiteral(".jpg")));
    EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner,
              saved.permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ReadGroup | QFileDevice::ReadOther));
    input->resetCoolDown();

    // A copied file (URL list) is sent as it is.
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(file)});
    QApplication::clipboard()->setMimeData(mime);
    input->pasteFromClipboard();
    ASSERT_EQ(2, sends());
    EXPECT_EQ(file.toStdWString(), env.live.last("send")->text);
    input->resetCoolDown();

    // A typed path stays text; so does a copied file that is no picture.
    QApplication::clipboard()->setText(file);
    input->pasteFromClipboard();
    EXPECT_EQ(2, sends());
    EXPECT_EQ(file, input->textEdit()->toPlainText());
    input->clearInput();
    auto* other = new QMimeData;
    other->setUrls({QUrl::fromLocalFile(QStringLiteral("/etc/hostname"))});
    QApplication::clipboard()->setMimeData(other);
    input->pasteFromClipboard();
    EXPECT_EQ(2, sends());

    // A picture file chosen in the dialog; a broken one is not sent.
    env.openAnswer = file;
    input->imageButton()->click();
    EXPECT_EQ(3, sends());
    input->resetCoolDown();
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    lctest::writeFile(broken, "not a picture");
    EXPECT_FALSE(input->sendPicture(QStringLiteral("k"), broken));
    EXPECT_TRUE(input->isReadyToSend());
}

TEST_F(Input, ScreenshotNeedsASignIn)
{
    env.login = false;
    input->screenshotButton()->click();
    EXPECT_EQ(0, sends());
    // The menu entry only stores the hiding switch.
    input->shotHideAction()->trigger();
    EXPECT_EQ(1, env.shotType);
}

TEST_F(Input, FansMedalButtonAsksForMedals)
{
    int shown = 0, hidden = 0;
    auto* badge = new QPushButton;
    input->setFansMedalButton(
        badge, [&] { ++shown; }, [&] { ++hidden; });
    EXPECT_EQ(QStringLiteral("粉丝勋章"), badge->toolTip());
    input->onFansMedalClicked();
    EXPECT_EQ(1, shown);
    EXPECT_EQ(1, env.live.count("medals"));
    input->resetInput();
    EXPECT_EQ(1, hidden);
}
