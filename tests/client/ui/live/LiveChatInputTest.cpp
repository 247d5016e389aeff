// The live chat input: send keys, the hidden command, the cool-down (which
// keeps a refused text), the counter and the limit, pasting and the disabled
// state.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>

#include "BalloonTips.h"
#include "LiveChatTestKit.h"
#include "YnControls.h"
#include "YnEmojiTable.h"
#include "YnEmotionForm.h"
#include "YnLiveFormInput.h"
#include "YnTextEdit.h"

using namespace livechattest;

namespace {

// Puts a live input in a small window and drives it with keys, clicks, the clipboard or direct
// calls. What the input hands to the live service lands in env.live.calls, and the tests compare
// that record with the text box, the counter and the cool-down. A send starts a cool-down that
// blocks the next one, so a test that sends repeatedly has to end it with resetInput() or
// resetCoolDown(), or wait it out.
struct Input : public ::testing::Test
{
    // Declared before the window on purpose of order: members are destroyed in reverse, so the
    // settings and the call record still exist while the widgets are torn down.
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
    // Counts since env.live.calls was last cleared. A test that goes on after a send either clears
    // the record or compares with the running total.
    int sends() const { return env.live.count("send"); }
    // Replaces the whole text at once, without key events, and leaves the cursor at the start.
    // Tests where the cursor's place matters move it themselves or use QTest::keyClicks.
    void type(const QString& text) { input->textEdit()->setPlainText(text); }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(input->textEdit(), Qt::Key(k), m);
    }
};

}  // namespace

// With send type 0 plain Enter sends and Ctrl+Enter breaks the line; with 1 the two swap.
// Shift+Enter is tried with type 0 only, where it sends like plain Enter.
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
        // Besides emptying the box this ends the cool-down of the case before; without it the
        // third case would be refused because the first one has just sent.
        input->resetInput();
        env.live.calls.clear();
        env.sendType = c.sendType;
        type(QStringLiteral("hello"));
        // type() leaves the cursor at the start, where a line break would give "\nhello" instead
        // of the expected "hello\n".
        input->textEdit()->moveCursor(QTextCursor::End);
        key(Qt::Key_Return, c.mods);
        EXPECT_EQ(c.sends ? 1 : 0, sends()) << c.sendType << " " << int(c.mods);
        if (!c.sends) {
            EXPECT_EQ(QStringLiteral("hello\n"), input->textEdit()->toPlainText());
        } else {
            EXPECT_EQ(L"hello", env.live.last("send")->text);
            // A text goes out with 3 here, a pasted picture with 4, as the paste test checks.
            EXPECT_EQ(3, env.live.last("send")->a);
            EXPECT_TRUE(input->textEdit()->toPlainText().isEmpty());
        }
    }
    // The menu reflects and stores the setting.
    env.sendType = 0;
    // The menu is not opened; emitting its signal by hand is enough to make the input read the
    // setting again and set the check marks.
    Q_EMIT input->sendMenu()->aboutToShow();
    EXPECT_TRUE(input->enterAction()->isChecked());
    input->ctrlEnterAction()->trigger();
    EXPECT_EQ(1, env.sendType);
}

TEST_F(Input, HiddenCommandEmptyTextAndCoolDown)
{
    // The command shows itself only through this signal: it is not sent as chat and starts no
    // cool-down.
    QSignalSpy save(input, &CYnLiveFormInput::signalSaveHtml);
    type(QStringLiteral("[@jbewyjvihrv]"));
    input->sendText();
    EXPECT_EQ(1, save.count());
    EXPECT_EQ(0, sends());
    EXPECT_TRUE(input->isReadyToSend());
    // The command has to be the whole text in its exact case. With a letter in front, or in
    // capitals, it is ordinary chat and goes out unchanged.
    for (const QString& t : {QStringLiteral("x[@jbewyjvihrv]"), QStringLiteral("[@JBEWYJVIHRV]")}) {
        input->resetInput();
        type(t);
        input->sendText();
        ASSERT_NE(nullptr, env.live.last("send"));
        // The record is not cleared between the two texts, so comparing the text is what proves
        // that the second one went out too.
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
    // This send starts the cool-down that the following checks rely on; the button is disabled and
    // counts down in its own caption.
    input->sendText();
    EXPECT_EQ(1, sends());
    EXPECT_FALSE(input->isReadyToSend());
    EXPECT_FALSE(input->sendButton()->isEnabled());
    EXPECT_EQ(QStringLiteral("2 second"), input->sendButton()->text());
    type(QStringLiteral("second"));
    // During the cool-down Enter must do nothing at all: no send, no line break and no loss of the
    // text.
    key(Qt::Key_Return);
    EXPECT_EQ(1, sends());
    EXPECT_EQ(QStringLiteral("second"), input->textEdit()->toPlainText());
    {
        // The caller owns the menu that is built, hence the unique_ptr. Its entries depend on the
        // moment it is built: Paste is left out during the cool-down, while Clear stays.
        std::unique_ptr<QMenu> menu(input->buildContextMenu());
        QStringList texts;
        for (QAction* a : menu->actions()) texts << a->text();
        EXPECT_FALSE(texts.contains(QStringLiteral("Paste")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Clear")));
    }
    // The cool-down has to run out by itself here, so events are processed while waiting. The
    // bound leaves room beyond the two seconds the button showed.
    ASSERT_TRUE(lctest::pumpUntil([&] { return input->isReadyToSend(); }, 4000));
    EXPECT_EQ(QStringLiteral("Send"), input->sendButton()->text());
    // Nothing is typed again: the text refused above is still in the box and goes out now.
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
    // The limit also holds for text set in one go, not only for keys: of 200 characters the first
    // 140 remain, and the counter shows the cut length.
    type(QString(200, QChar('a')));
    EXPECT_EQ(140, input->textEdit()->toPlainText().size());
    EXPECT_EQ(QStringLiteral("140/140"), input->counterLabel()->text());
    input->setInputDisabled(true);
    // The casts give the list a single element type; the accessors return different widget
    // classes, and a braced list in a range-for cannot deduce a common base.
    for (QWidget* w :
         {static_cast<QWidget*>(input->textEdit()), static_cast<QWidget*>(input->emojiButton()),
          static_cast<QWidget*>(input->imageButton()), static_cast<QWidget*>(input->screenshotButton()),
          static_cast<QWidget*>(input->screenshotMenuButton()), static_cast<QWidget*>(input->sendButton())})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Disabling the input leaves the choice of the send key open.
    EXPECT_TRUE(input->sendMenuButton()->isEnabled());
    // The reset also lifts the disabled state, so no setInputDisabled(false) is needed before the
    // mention goes in.
    input->resetInput();
    EXPECT_TRUE(input->textEdit()->isEnabled());
    EXPECT_TRUE(input->textEdit()->toPlainText().isEmpty());
    input->insertAtPerson(3, QStringLiteral("老师"));
    // The message form of a mention wraps the name in (@ and @) and adds a space; the id 3 does
    // not appear in this form.
    EXPECT_EQ(QStringLiteral("(@老师@) "), input->textEdit()->toMessageText(false));
    livechattest::shoot(&window, QStringLiteral("livechat_input"));
}

// Text that goes past the limit is cut where it went in: every emoticon and
// picture already in the input stays a picture (one character each) and goes
// out as its token, never as U+FFFC.
TEST_F(Input, TextPastTheLimitKeepsEmoticonsAndPictures)
{
    // The picker and the emoticon tokens depend on this table, so the test stops here if loading
    // reports anything but 0.
    ASSERT_EQ(0, CYnEmojiTable::instance().load());
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("pic.png"));
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    // A picture goes out as its path in braces. This is far longer than the single character it
    // takes up in the box.
    const QString token = QLatin1Char('{') + picture + QLatin1Char('}');
    const QString heart = QStringLiteral("[爱心]");
    CYnTextEdit* edit = input->textEdit();

    // Changing digits instead of one repeated letter, so a cut in the wrong place shows up in the
    // text: digits(12) gives "012345678901".
    auto digits = [](int n) {
        QString s;
        for (int i = 0; i < n; ++i) s += QChar('0' + i % 10);
        return s;
    };
    // Opens the picker the way a user does and takes its second cell, whose token is expected to
    // be the heart. The ASSERT in here leaves only the lambda, not the test, so a missing picker
    // is reported and the row carries on.
    auto pick = [&] {
        input->emojiButton()->click();
        auto* picker = input->findChild<CYnEmotionForm*>();
        ASSERT_NE(nullptr, picker);
        QTest::mouseClick(picker->cells().at(1), Qt::LeftButton);
    };
    // A picture reaches the edit through its own paste (a middle click).
    auto pastePicture = [&] {
        // The file's URL is put on the clipboard as text, and the edit's own paste turns it into a
        // picture inside the text. The input's pasteFromClipboard() behaves differently: it sends
        // a copied picture at once.
        QApplication::clipboard()->setText(QUrl::fromLocalFile(picture).toString());
        edit->pasteFromClipboard();
    };
    auto pasteText = [&](const QString& text) {
        QApplication::clipboard()->setText(text);
        key(Qt::Key_V, Qt::ControlModifier);
    };
    // Counts the parts by kind, each comparison adding 0 or 1. An emoticon that had turned into
    // plain text would be missing from the first number.
    auto images = [&] {
        int emoticons = 0, pictures = 0;
        for (const YnMessagePart& p : edit->messageParts()) {
            emoticons += p.kind == YnMessagePart::Emoticon;
            pictures += p.kind == YnMessagePart::Picture;
        }
        return std::make_pair(emoticons, pictures);
    };

    enum How { Typed, Pasted, AtLimit };
    const struct
    {
        const char* name;
        bool emoticon, picture;
        How how;
    } rows[] = {
        {"emoticon, typed past", true, false, Typed},     {"picture, typed past", false, true, Typed},
        {"both, typed past", true, true, Typed},          {"emoticon, pasted past", true, false, Pasted},
        {"picture, pasted past", false, true, Pasted},    {"both, pasted past", true, true, Pasted},
        {"emoticon, at the limit", true, false, AtLimit}, {"picture, at the limit", false, true, AtLimit},
        {"both, at the limit", true, true, AtLimit},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        input->resetInput();
        env.live.calls.clear();
        // The number of characters the images take up: one for the emoticon and one for the
        // picture, whatever the length of their tokens.
        const int pictures = int(row.emoticon) + int(row.picture);
        const QString shown = (row.emoticon ? heart : QString()) + (row.picture ? token : QString());
        QTest::keyClicks(edit, QStringLiteral("hi "));
        QString expected;
        if (row.how == AtLimit) {
            // The last picture is what reaches the limit; a key after it is
            // one too many.
            const int room = 140 - 3 - pictures;
            // Fills the box so that the images take the last places. With both, room is 140 - 3 -
            // 2 = 135, and 3 + 135 + 2 makes 140.
            QTest::keyClicks(edit, digits(room));
            if (row.emoticon) pick();
            if (row.picture) pastePicture();
            EXPECT_EQ(QStringLiteral("140/140"), input->counterLabel()->text());
            QTest::keyClicks(edit, QStringLiteral("z"));
            expected = QStringLiteral("hi ") + digits(room) + shown;
        } else {
            if (row.emoticon) pick();
            if (row.picture) pastePicture();
            QTest::keyClicks(edit, QStringLiteral(" ok"));
            // The 6 stands for "hi " and " ok". With one image room is 133; the ten digits typed
            // beyond it have to be dropped.
            const int room = 140 - 6 - pictures;
            if (row.how == Typed) {
                QTest::keyClicks(edit, digits(room + 10));
                expected = QStringLiteral("hi ") + shown + QStringLiteral(" ok") + digits(room);
                EXPECT_EQ(140, edit->textCursor().position());
            } else {
                // Pasted right after "hi ": the paste's own end is cut,
                // what follows the cursor stays.
                QTextCursor c = edit->textCursor();
                // Position 3 lies between "hi " and the first image, so the paste pushes the
                // images and " ok" towards the limit. Cutting the end of the whole text would lose
                // them.
                c.setPosition(3);
                edit->setTextCursor(c);
                pasteText(QString(200, QChar('x')));
                expected = QStringLiteral("hi ") + QString(room, QChar('x')) + shown + QStringLiteral(" ok");
                // The cursor ends behind the last pasted character that was kept: with one image
                // at 3 + 133 = 136, not at the end of the text.
                EXPECT_EQ(3 + room, edit->textCursor().position());
            }
        }
        // The plain text holds one character per image, so it is exactly 140 long while the
        // message sent below is longer, its tokens written out.
        EXPECT_EQ(140, edit->toPlainText().size());
        EXPECT_EQ(QStringLiteral("140/140"), input->counterLabel()->text());
        EXPECT_EQ(std::make_pair(int(row.emoticon), int(row.picture)), images());
        key(Qt::Key_Return);
        ASSERT_EQ(1, sends());
        const QString sent = QString::fromStdWString(env.live.last("send")->text);
        EXPECT_EQ(expected, sent);
        EXPECT_FALSE(sent.contains(QChar::ObjectReplacementCharacter));
    }
    input->resetInput();
}

// The box shows less than two lines: after every step the line that holds
// the cursor is in view whole, an emoticon's line too, and the words beside
// an emoticon show down to their baseline.
TEST_F(Input, TheCursorsLineStaysWholeInView)
{
    ASSERT_EQ(0, CYnEmojiTable::instance().load());
    env.sendType = 0;  // Ctrl+Enter breaks the line
    CYnTextEdit* edit = input->textEdit();
    auto pick = [&] {
        input->emojiButton()->click();
        auto* picker = input->findChild<CYnEmotionForm*>();
        ASSERT_NE(nullptr, picker);
        QTest::mouseClick(picker->cells().at(1), Qt::LeftButton);
    };
    // The cursor's line in the viewport's coordinates.
    auto cursorLine = [&] {
        // A text line's rectangle is relative to its block's layout. Adding the layout's position
        // gives document coordinates, and taking off the scroll values gives what the viewport
        // shows.
        const QTextCursor cursor = edit->textCursor();
        const QTextLayout* layout = cursor.block().layout();
        const QTextLine line = layout->lineForTextPosition(cursor.positionInBlock());
        return line.rect()
            .translated(layout->position())
            .translated(-edit->horizontalScrollBar()->value(), -edit->verticalScrollBar()->value());
    };
    // Dark ink in the rows just above the baseline, across the word before
    // the cursor ("hi" or "ok").
    auto wordShowsDownToItsBaseline = [&] {
        const QTextCursor cursor = edit->textCursor();
        const QTextLayout* layout = cursor.block().layout();
        const QTextLine line = layout->lineForTextPosition(cursor.positionInBlock());
        const QString text = cursor.block().text();
        int end = cursor.positionInBlock();
        while (end > 0 && text.at(end - 1) == QLatin1Char(' ')) --end;
        // Trailing spaces have been skipped, so these are the word's two letters: for " ok " the
        // range covers "ok". Measuring the spaces would find no ink even when the word is visible.
        const int at = qMax(0, end - 2);
        const QPointF origin = layout->position() - QPointF(edit->horizontalScrollBar()->value(),
                                                            edit->verticalScrollBar()->value());
        // The line's top plus its ascent. An emoticon can make the line taller and push the
        // baseline down, which is how words beside it could slip out of view.
        const int baseline = qFloor(origin.y() + line.y() + line.ascent());
        const int left = qFloor(origin.x() + line.cursorToX(at));
        const int right = qCeil(origin.x() + line.cursorToX(end));
        const QImage shot = edit->viewport()->grab().toImage();
        const int xHeight = QFontMetrics(edit->font()).xHeight();
        int ink = 0;
        // Looks at the lower half of the small letters: with an x-height of 8, the four rows above
        // the baseline. Rows outside the grabbed image add nothing, so a word scrolled out of view
        // gives 0.
        for (int y = baseline - xHeight / 2; y < baseline; ++y)
            for (int x = left; x < right; ++x)
                if (shot.rect().contains(x, y) && qGray(shot.pixel(x, y)) < 128) ++ink;
        return ink;
    };
    const struct
    {
        const char* name;
        QStringList steps;  // text to type, or <heart>, <break> (Ctrl+Enter), <up>, <mention>
    } rows[] = {
        {"an emoticon between two words", {"hi ", "<heart>", " ok "}},
        {"an emoticon first", {"<heart>", " hi"}},
        {"an emoticon on the second line", {"hi", "<break>", "ok ", "<heart>", " ok"}},
        {"back up to an emoticon's line", {"hi ", "<heart>", "<break>", "ok", "<up>"}},
        {"a mention beside an emoticon", {"hi ", "<mention>", "<heart>", " ok"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        input->resetInput();
        // The position is checked after each step, not just at the end, because a later step could
        // scroll a badly placed line back into view.
        for (const QString& step : row.steps) {
            SCOPED_TRACE(step.toStdString());
            if (step == QLatin1String("<heart>"))
                pick();
            else if (step == QLatin1String("<break>"))
                key(Qt::Key_Return, Qt::ControlModifier);
            else if (step == QLatin1String("<up>"))
                key(Qt::Key_Up);
            else if (step == QLatin1String("<mention>"))
                input->insertAtPerson(7, QStringLiteral("bob"));
            else
                QTest::keyClicks(edit, step);
            // Lets pending layout and scroll events run, so that the measured position is the
            // settled one.
            QCoreApplication::processEvents();
            const QRectF line = cursorLine();
            EXPECT_GE(line.top(), 0.0) << "the line's top is above the view";
            EXPECT_LE(line.bottom(), edit->viewport()->height()) << "the line's bottom is below the view";
        }
        // Only rows ending in a typed word with a leading space have a word right before the
        // cursor to look at; the row ending in <up> is left out.
        if (row.steps.last().startsWith(QLatin1Char(' '))) EXPECT_GT(wordShowsDownToItsBaseline(), 0);
        // Proves that the Ctrl+Enter steps broke lines and did not send.
        EXPECT_EQ(0, sends());
    }
    input->resetInput();
}

// A copy of a text that held pictures carries their U+FFFC: pasted into the
// input, it brings only its words, and nothing sent holds one.
TEST_F(Input, APastedPictureMarkIsNoText)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("pic.png"));
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    // A separate edit serves as the source, so the copy really passes through the clipboard.
    CYnTextEdit source;
    source.insertPlainText(QStringLiteral("see "));
    source.insertDroppedImage(picture);
    source.insertPlainText(QStringLiteral(" here"));
    source.selectAll();
    source.copy();
    // Makes sure of the premise: if the copy held no picture mark, the checks below would pass
    // without showing anything.
    ASSERT_TRUE(QApplication::clipboard()->text().contains(QChar::ObjectReplacementCharacter));
    key(Qt::Key_V, Qt::ControlModifier);
    // Both spaces around the picture survive, which leaves two in a row: 3 + 2 + 4 characters, the
    // 9 on the counter.
    EXPECT_EQ(QStringLiteral("see  here"), input->textEdit()->toPlainText());
    EXPECT_EQ(QStringLiteral("9/140"), input->counterLabel()->text());
    key(Qt::Key_Return);
    ASSERT_EQ(1, sends());
    EXPECT_EQ(L"see  here", env.live.last("send")->text);
    input->resetInput();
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
    // The mask keeps the owner's two bits and the read bits of group and others. Equality
    // therefore means that the first two are set and the other two are not.
    EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner,
              saved.permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Each picture sent starts a cool-down, which would otherwise block the next paste.
    input->resetCoolDown();

    // A copied file (URL list) is sent as it is.
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(file)});
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
    input->pasteFromClipboard();
    ASSERT_EQ(2, sends());
    // The path is that of the original file: unlike image data, a copied file is not saved again
    // under env.pictures.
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
    // A refused picture returns false and must not start a cool-down, or the user would wait for a
    // message that was not sent.
    EXPECT_FALSE(input->sendPicture(QStringLiteral("k"), broken));
    EXPECT_TRUE(input->isReadyToSend());
}

// The service takes PNG, JPEG, GIF and BMP pictures of up to 10 MB with no
// side over 8192: what it would refuse is refused here before it goes, in
// its words, with no cool-down and the typed text kept; a file that is no
// picture at all is still not sent, without a word.
TEST_F(Input, PicturesTheServiceWouldRefuseAreToldAndNotSent)
{
    QTemporaryDir dir;
    env.pictures = dir.filePath(QStringLiteral("pictures"));
    // Writes a real picture in the given format. Failed saves are reported here, since a missing
    // file would also count as "not sent" and hide the cause.
    const auto picture = [&](const QString& name, int w, int h, const char* format) {
        const QString path = dir.filePath(name);
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path, format)) << name.toStdString();
        return path;
    };
    // A PNG over 10 MB: a small picture followed by bytes a reader skips.
    const QString heavy = picture(QStringLiteral("heavy.png"), 16, 16, "PNG");
    {
        QFile f(heavy);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // The picture itself stays 16 by 16 and readable, so the size of the file is the only
        // reason left to refuse it.
        ASSERT_EQ(f.write(QByteArray(10 * 1024 * 1024, '\0')), 10 * 1024 * 1024);
    }
    const QString noPicture = dir.filePath(QStringLiteral("broken.png"));
    lctest::writeFile(noPicture, "not a picture");
    const QString tooLarge = QStringLiteral("图片尺寸无效");
    // The sides are tried just around the limit: 8193 is refused as width and as height, 8192
    // still goes. An empty told marks the rows that must be sent.
    const struct
    {
        QString path;
        QString told;  // empty: sent
    } rows[] = {
        {picture(QStringLiteral("wide.png"), 8193, 2, "PNG"), tooLarge},
        {picture(QStringLiteral("tall.bmp"), 2, 8193, "BMP"), tooLarge},
        {picture(QStringLiteral("tall.jpg"), 800, 9000, "JPEG"), tooLarge},
        {picture(QStringLiteral("edge.png"), 8192, 2, "PNG"), QString()},
        {picture(QStringLiteral("edge.jpg"), 2, 8192, "JPEG"), QString()},
        {picture(QStringLiteral("other.ppm"), 8, 8, "PPM"),
         QStringLiteral("只能上传图片(PNG、JPEG、GIF、BMP)")},
        {heavy, QStringLiteral("图片不能超过10MB")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        // Each file goes through both ways in, the dialog and the clipboard, which have to apply
        // the same rules.
        for (const bool pasted : {false, true}) {
            input->resetCoolDown();
            // Old balloons are closed first, so that the text read below can only come from this
            // attempt.
            lctest::closeBalloons();
            env.live.calls.clear();
            type(QStringLiteral("typed"));
            if (pasted) {
                auto* mime = new QMimeData;
                mime->setUrls({QUrl::fromLocalFile(row.path)});
                QApplication::clipboard()->setMimeData(mime);
                input->pasteFromClipboard();
            } else {
                env.openAnswer = row.path;
                input->imageButton()->click();
            }
            if (row.told.isEmpty()) {
                ASSERT_EQ(1, sends());
                EXPECT_EQ(row.path.toStdWString(), env.live.last("send")->text);
                // The counterpart of the refused rows: a picture that goes out does start the
                // cool-down.
                EXPECT_FALSE(input->isReadyToSend());
                continue;
            }
            EXPECT_EQ(0, sends());
            EXPECT_TRUE(input->isReadyToSend());
            EXPECT_EQ(QStringLiteral("typed"), input->textEdit()->toPlainText());
            EXPECT_EQ(row.told, lctest::lastBalloonText());
        }
    }
    // No picture at all: nothing sent and nothing said.
    input->resetCoolDown();
    lctest::closeBalloons();
    env.live.calls.clear();
    env.openAnswer = noPicture;
    input->imageButton()->click();
    EXPECT_EQ(0, sends());
    EXPECT_TRUE(lctest::lastBalloonText().isEmpty());

    // Pasted image data larger than the service takes: not saved, not sent.
    input->clearInput();
    // The pixels are left unset, as only the dimensions matter: 9000 is over the 8192 allowed.
    QApplication::clipboard()->setImage(QImage(800, 9000, QImage::Format_RGB32));
    input->pasteFromClipboard();
    EXPECT_EQ(0, sends());
    EXPECT_EQ(tooLarge, lctest::lastBalloonText());
    // The refusal has to come before saving. The folder may also not exist, which gives an empty
    // list as well; the files pasted above were not copied into it either.
    EXPECT_TRUE(QDir(env.pictures).entryList(QDir::Files).isEmpty());
    lctest::closeBalloons();
}

// An own picture that did not go: told in the words it came with; the
// cool-down it started is given back, another message's is not.
TEST_F(Input, APictureThatDidNotGoGivesBackOnlyItsOwnCoolDown)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.png"));
    QImage(8, 8, QImage::Format_RGB32).save(file);
    // A failure ends the cool-down only if its key is that of the picture that started it. A text
    // sent since, a different key and an empty key each leave it running.
    const struct
    {
        const char* name;
        bool laterText;
        QString failedKey;
        bool givenBack;
    } rows[] = {
        {"its own cool-down", false, QStringLiteral("k1"), true},
        {"a later text's cool-down", true, QStringLiteral("k1"), false},
        {"another picture's failure", false, QStringLiteral("k0"), false},
        {"a failure without a key", false, QString(), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        input->resetCoolDown();
        lctest::closeBalloons();
        ASSERT_TRUE(input->sendPicture(QStringLiteral("k1"), file));
        // With the timer stopped the cool-down cannot run out by itself, so a change in
        // isReadyToSend() can only come from onPictureNotSent().
        input->coolDownTimer()->stop();
        if (row.laterText) {
            // Ends the picture's cool-down so that the text can go. The cool-down now belongs to
            // the text, and a late failure of k1 must not shorten it.
            input->resetCoolDown();
            type(QStringLiteral("later"));
            input->sendText();
            input->coolDownTimer()->stop();
        }
        ASSERT_FALSE(input->isReadyToSend());
        input->onPictureNotSent(row.failedKey, QStringLiteral("请先登录"));
        // The message is shown in all four rows, also when the cool-down is kept.
        EXPECT_EQ(QStringLiteral("请先登录"), lctest::lastBalloonText());
        EXPECT_EQ(row.givenBack, input->isReadyToSend());
        EXPECT_EQ(row.givenBack, input->sendButton()->isEnabled());
    }
    input->resetCoolDown();
    lctest::closeBalloons();
}

TEST_F(Input, ScreenshotNeedsASignIn)
{
    env.login = false;
    // Without a sign-in the click sends nothing. The menu entry below works all the same, as it
    // only changes a setting.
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
    // The input is given the badge and two callbacks, one for showing the medals and one for
    // hiding them; the counters tell which one ran.
    input->setFansMedalButton(
        badge, [&] { ++shown; }, [&] { ++hidden; });
    EXPECT_EQ(QStringLiteral("粉丝勋章"), badge->toolTip());
    // One click does two things: it runs the show callback and asks the service for the medals
    // once.
    input->onFansMedalClicked();
    EXPECT_EQ(1, shown);
    EXPECT_EQ(1, env.live.count("medals"));
    // A reset also hides the medals, so they do not stay open over an emptied input.
    input->resetInput();
    EXPECT_EQ(1, hidden);
}
