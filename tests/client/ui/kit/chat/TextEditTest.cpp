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
        const _YnEmoji* e = CYnEmojiTable::instance().findByTextSymbol(QStringLiteral("[爱心]"));
        ASSERT_NE(e, nullptr);
        edit.insertImage(QUrl(e->textSymbol), e->fullPath);
    }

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
    edit.insertPlainText("abcdefg");
    EXPECT_EQ(edit.toMessageText(false), "abcde");
    EXPECT_EQ(edit.textCursor().position(), 5);
}

TEST_F(TextEditTest, PlaceholderHiddenWhileComposing)
{
    edit.setPlaceholderText("say");
    EXPECT_EQ(edit.placeholderText(), "say");
    QInputMethodEvent ev("ni", {});
    QApplication::sendEvent(&edit, &ev);
    EXPECT_TRUE(edit.isComposing());
    EXPECT_TRUE(edit.placeholderText().isEmpty());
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
    edit.pasteFromClipboard();
    EXPECT_TRUE(edit.document()->isEmpty());

    const QString target = dir.filePath("pasted.png");
    edit.pasteImagePath = [&] { return target; };
    edit.pasteFromClipboard();
    EXPECT_EQ(edit.toMessageText(false), "{" + target + "}");

    QApplication::clipboard()->setText("<b>plain</b>");
    edit.clearContent();
    edit.pasteFromClipboard();
    EXPECT_EQ(edit.toMessageText(false), "<b>plain</b>");
}
