// The chat input turns what the user put in it back into the outgoing text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "TestEnv.h"
#include "YnEmojiTable.h"
#include "YnTextEdit.h"

namespace {

// Fills a chat input by typing, pasting, dropping and direct insertion, then checks the text and
// the typed parts read back from it. The fixture makes real picture and document files in a
// temporary directory, and its helpers put them or an emoticon into one edit. DropEdit makes
// dropEvent() callable, so a drop needs no window system. Expected texts use the tokens of the
// message: a path in braces for a picture, the bracketed symbol for an emoticon.
struct DropEdit : CYnTextEdit
{
    using CYnTextEdit::dropEvent;
};

class TextEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(CYnEmojiTable::instance().load(), 0);
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(dir.filePath("pic.png")));
        // Square brackets also enclose emoticon symbols, so this path can show whether a picture
        // is mistaken for one.
        QDir().mkpath(dir.filePath("a[1]"));
        ASSERT_TRUE(img.save(dir.filePath("a[1]/x[2].png")));
        ASSERT_TRUE(lctest::writeFile(dir.filePath("doc.pdf"), "%PDF-1.4"));
    }

    void drop(const QList<QUrl>& urls)
    {
        QMimeData mime;
        mime.setUrls(urls);
        QDropEvent ev(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        edit.dropEvent(&ev);
    }

    void insertHeart()
    {
        // The image is named by its text symbol, which is what the message text must give back. A
        // failed assertion here leaves only this helper, and the calling test goes on.
        const _YnEmoji* e = CYnEmojiTable::instance().findByTextSymbol(QStringLiteral("[爱心]"));
        ASSERT_NE(e, nullptr);
        edit.insertImage(QUrl(e->textSymbol), e->fullPath);
    }

    // Declared before the edit and so destroyed after it: the picture files outlast the edit that
    // shows them.
    QTemporaryDir dir;
    DropEdit edit;
};

}  // namespace

TEST_F(TextEditTest, EmoticonTwiceSharesOneAnimation)
{
    edit.insertPlainText("a");
    insertHeart();
    insertHeart();
    EXPECT_EQ(edit.movieCount(), 1);
    EXPECT_EQ(edit.toMessageText(false), QStringLiteral("a[爱心][爱心]"));
    // Passing true returns the same text but also empties the edit, which the two checks below
    // confirm.
    EXPECT_EQ(edit.toMessageText(true), QStringLiteral("a[爱心][爱心]"));
    EXPECT_EQ(edit.movieCount(), 0);
    EXPECT_TRUE(edit.document()->isEmpty());
}

TEST_F(TextEditTest, MentionIsFollowedByABlank)
{
    edit.insertPlainText("hi ");
    edit.insertMention("Ann");
    EXPECT_EQ(edit.toMessageText(false), QStringLiteral("hi (@Ann@) "));
}

TEST_F(TextEditTest, DroppedPictureAndFile)
{
    QSignalSpy files(&edit, &CYnTextEdit::signalDropFile);
    drop({QUrl::fromLocalFile(dir.filePath("pic.png")), QUrl::fromLocalFile(dir.filePath("doc.pdf"))});
    // Only the picture enters the text; the document leaves through signalDropFile instead.
    EXPECT_EQ(edit.toMessageText(false), "{" + dir.filePath("pic.png") + "}");
    EXPECT_EQ(edit.movieCount(), 1);
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(files.at(0).at(0).toString(), dir.filePath("doc.pdf"));
    EXPECT_EQ(edit.insertedPictures(), QStringList{dir.filePath("pic.png")});
}

TEST_F(TextEditTest, PicturePathWithBracketsIsStillAPicture)
{
    drop({QUrl::fromLocalFile(dir.filePath("a[1]/x[2].png"))});
    EXPECT_EQ(edit.toMessageText(false), "{" + dir.filePath("a[1]/x[2].png") + "}");
    ASSERT_EQ(edit.messageParts().size(), 1);
    EXPECT_EQ(edit.messageParts().at(0).kind, YnMessagePart::Picture);
}

TEST_F(TextEditTest, TypedTokensStayText)
{
    // All three look like tokens, yet they must stay one text part: the kind depends on how
    // content was inserted, not on its spelling.
    edit.insertPlainText("{/etc/passwd} [爱心] (@x@)");
    const QList<YnMessagePart> parts = edit.messageParts();
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts.at(0).kind, YnMessagePart::Text);
    EXPECT_TRUE(edit.insertedPictures().isEmpty());
}

TEST_F(TextEditTest, ParagraphsJoinWithoutSeparator)
{
    edit.setPlainText("one\ntwo");
    EXPECT_EQ(edit.toMessageText(false), "onetwo");
}

TEST_F(TextEditTest, MaxLengthCutsBeforeTheCursor)
{
    edit.setMaxLength(5);
    // Seven characters against a limit of five: f and g, just before the cursor, are cut and the
    // cursor ends at 5.
    edit.insertPlainText("abcdefg");
    EXPECT_EQ(edit.toMessageText(false), "abcde");
    EXPECT_EQ(edit.textCursor().position(), 5);
}

// The edit's own limit counts the message text (a picture as long as its
// token): what goes over is cut where it went in, every emoticon and picture
// elsewhere stays a picture, and one that does not fit goes whole.
TEST_F(TextEditTest, MaxLengthKeepsEmoticonsAndPictures)
{
    const QString picture = dir.filePath("pic.png");
    const QString token = "{" + picture + "}";
    const QString heart = QStringLiteral("[爱心]");
    // Repeats 0 to 9, so digits(12) is "012345678901" and a cut at the wrong place shows in the
    // comparison.
    auto digits = [](int n) {
        QString s;
        for (int i = 0; i < n; ++i) s += QChar('0' + i % 10);
        return s;
    };
    // Typed and Pasted insert the pictures first and then overrun the limit with text. AtLimit
    // fills the text so that the pictures just fit, and PictureOver leaves too little room for the
    // emoticon.
    enum How { Typed, Pasted, AtLimit, PictureOver };
    const struct
    {
        const char* name;
        bool emoticon, picture;
        How how;
    } rows[] = {
        {"emoticon, typed past", true, false, Typed},
        {"picture, typed past", false, true, Typed},
        {"both, typed past", true, true, Typed},
        {"emoticon, pasted past", true, false, Pasted},
        {"picture, pasted past", false, true, Pasted},
        {"both, pasted past", true, true, Pasted},
        {"emoticon, at the limit", true, false, AtLimit},
        {"picture, at the limit", false, true, AtLimit},
        {"both, at the limit", true, true, AtLimit},
        {"an emoticon past the limit", true, false, PictureOver},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        edit.clearContent();
        const QString shown = (row.emoticon ? heart : QString()) + (row.picture ? token : QString());
        // Room for "hi ", the pictures' tokens, " ok" and ten characters more. With the emoticon
        // alone that is 3 + 4 + 3 + 10 = 20.
        const int limit = 3 + shown.size() + 3 + 10;
        edit.setMaxLength(limit);
        QTest::keyClicks(&edit, "hi ");
        auto insertPictures = [&] {
            if (row.emoticon) insertHeart();
            if (row.picture) {
                // A local file's URL pasted as text must go in as a picture, not as the URL.
                QApplication::clipboard()->setText(QUrl::fromLocalFile(picture).toString());
                edit.pasteFromClipboard();
            }
        };
        QString expected;
        if (row.how == AtLimit || row.how == PictureOver) {
            // For the emoticon at limit 20, AtLimit types 13 digits, and 3 + 13 + 4 fills it
            // exactly. PictureOver types 15, which leaves two places for a symbol of four, so the
            // symbol is dropped and "z" still fits.
            const int room = limit - 3 - shown.size() + (row.how == PictureOver ? 2 : 0);
            QTest::keyClicks(&edit, digits(room));
            insertPictures();
            QTest::keyClicks(&edit, "z");
            // At the limit the key is one too many; an emoticon that did not
            // fit left room for it.
            expected = "hi " + digits(room) + (row.how == AtLimit ? shown : QStringLiteral("z"));
        } else {
            insertPictures();
            QTest::keyClicks(&edit, " ok");
            if (row.how == Typed) {
                QTest::keyClicks(&edit, digits(20));
                // Ten places are left after " ok", so only the first ten of the twenty digits
                // remain.
                expected = "hi " + shown + " ok" + digits(10);
            } else {
                QTextCursor c = edit.textCursor();
                // Position 3 lies right after "hi ", so the paste goes in ahead of the pictures
                // and the cut must not reach them.
                c.setPosition(3);
                edit.setTextCursor(c);
                QApplication::clipboard()->setText(QString(50, 'x'));
                edit.pasteFromClipboard();
                // Ten of the fifty characters fit, which puts the cursor at 3 + 10 = 13.
                expected = "hi " + QString(10, 'x') + shown + " ok";
                EXPECT_EQ(edit.textCursor().position(), 13);
            }
        }
        EXPECT_EQ(edit.toMessageText(false), expected);
        int emoticons = 0, pictures = 0;
        for (const YnMessagePart& p : edit.messageParts()) {
            // Each comparison adds 1 or 0, so a picture turned into plain text would show as a
            // missing count.
            emoticons += p.kind == YnMessagePart::Emoticon;
            pictures += p.kind == YnMessagePart::Picture;
        }
        EXPECT_EQ(emoticons, row.emoticon && row.how != PictureOver ? 1 : 0);
        EXPECT_EQ(pictures, row.picture ? 1 : 0);
        // Undoing cannot bring back what went over.
        edit.undo();
        EXPECT_LE(edit.toMessageText(false).size(), limit);
    }
    edit.setMaxLength(-1);
}

TEST_F(TextEditTest, PlaceholderHiddenWhileComposing)
{
    edit.setPlaceholderText("say");
    EXPECT_EQ(edit.placeholderText(), "say");
    // Carries preedit text without committing it, so the placeholder must give way although
    // nothing has been entered yet.
    QInputMethodEvent ev("ni", {});
    QApplication::sendEvent(&edit, &ev);
    EXPECT_TRUE(edit.isComposing());
    EXPECT_TRUE(edit.placeholderText().isEmpty());
    // No preedit and an empty commit end the composition without adding text, so the placeholder
    // returns.
    QInputMethodEvent done;
    done.setCommitString("");
    QApplication::sendEvent(&edit, &done);
    EXPECT_FALSE(edit.isComposing());
    EXPECT_EQ(edit.placeholderText(), "say");
}

TEST_F(TextEditTest, PasteOfAPictureNeedsASaveLocation)
{
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QApplication::clipboard()->setImage(img);
    // With no pasteImagePath set, the image has no file for a token to name, and the paste must
    // leave the edit empty.
    edit.pasteFromClipboard();
    EXPECT_TRUE(edit.document()->isEmpty());

    const QString target = dir.filePath("pasted.png");
    // The callback refers to the local target, so it must not be called after this test body ends.
    edit.pasteImagePath = [&] { return target; };
    edit.pasteFromClipboard();
    EXPECT_EQ(edit.toMessageText(false), "{" + target + "}");

    // Markup in plain clipboard text has to come back character for character, not as formatting.
    QApplication::clipboard()->setText("<b>plain</b>");
    edit.clearContent();
    edit.pasteFromClipboard();
    EXPECT_EQ(edit.toMessageText(false), "<b>plain</b>");
}
