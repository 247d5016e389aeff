// Eliding labels, measured with the metrics of a fixed font.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include "KitTestUtil.h"
#include "YnLabel.h"

namespace {

QFont fixedFont()
{
    QFont f("DejaVu Sans Mono");
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(12);
    return f;
}

}  // namespace

TEST(Label, ElidesOnceAndKeepsTheFullText)
{
    CYnLabel label;
    label.setFont(fixedFont());
    const QFontMetrics fm(label.font());
    label.resize(fm.horizontalAdvance("abcdefghij"), 20);
    const QString text = "abcdefghijklmnopqrstuvwxyz";

    label.setText(text);
    EXPECT_EQ(label.QLabel::text(), text);  // mode none: unchanged
    label.setElideMode(Qt::ElideRight);
    const QString shown = label.QLabel::text();
    EXPECT_EQ(shown, fm.elidedText(text, Qt::ElideRight, label.width()));
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(label.fullText(), text);
    label.setElideMode(Qt::ElideNone);
    EXPECT_EQ(label.QLabel::text(), text);
    EXPECT_EQ(CYnLabel().elideMode(), int(Qt::ElideNone));
}

TEST(LabelElide, WithoutWordWrapItIsASingleElidedLine)
{
    CYnLabelElide label;
    label.setFont(fixedFont());
    label.resize(QFontMetrics(label.font()).horizontalAdvance("abcdef"), 60);
    label.setElideMode(Qt::ElideRight);
    label.setText("abcdefghijkl");
    EXPECT_TRUE(label.lineLabels().isEmpty());
    EXPECT_TRUE(label.QLabel::text().endsWith(QChar(0x2026)));
    EXPECT_EQ(label.text(), "abcdefghijkl");
}

TEST(LabelElide, SplitsParagraphsIntoLinesThatFit)
{
    const QFont font = fixedFont();
    if (!QFontInfo(font).fixedPitch()) GTEST_SKIP() << "no monospace font installed";
    const QFontMetrics fm(font);
    // Exactly ten letters wide.
    const int tenW = fm.boundingRect(QRect(0, 0, 1000, 1000), Qt::TextSingleLine, "abcdefghij").width();
    const QRect tall(0, 0, tenW, 1000);
    struct Case
    {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {"alpha\n\nbeta", {"alpha\r", "\r", "beta"}},
        {"alpha\n", {"alpha\r"}},
        {"alpha\r\nbeta", {"alpha\r", "beta"}},
        {"abcdefghijklmnopqrstuvwxy", {"abcdefghij", "klmnopqrst", "uvwxy"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CYnLabelElide::splitLines(c.text, fm, tall), c.lines) << c.text.toStdString();

    // A character wider than the area still makes a line of its own.
    const QRect narrow(0, 0, 1, 1000);
    EXPECT_EQ(CYnLabelElide::splitLines("abc", fm, narrow), QStringList({"a", "b", "c"}));

    // Lines that do not fit the height join the last one that does.
    const int lineH = fm.boundingRect(tall, Qt::TextSingleLine, "a").height() + fm.leading();
    const QRect twoLines(0, 0, tenW, lineH * 2 + 1);
    EXPECT_EQ(CYnLabelElide::splitLines("abcdefghijklmnopqrstuvwxy", fm, twoLines),
              QStringList({"abcdefghij", "klmnopqrstuvwxy"}));
    // When not even the first fits, everything is one line.
    const QRect none(0, 0, tenW, 1);
    EXPECT_EQ(CYnLabelElide::splitLines("abcdefghijklmnopqrstuvwxy", fm, none),
              QStringList({"abcdefghijklmnopqrstuvwxy"}));
}

TEST(LabelElide, WordWrapBuildsOneChildPerLineAndElidesTheLast)
{
    CYnLabelElide label;
    label.setObjectName("nameLabel");
    label.setFont(fixedFont());
    const QFontMetrics fm(label.font());
    const int lineH =
        fm.boundingRect(QRect(0, 0, 1000, 1000), Qt::TextSingleLine, "a").height() + fm.leading();
    label.resize(fm.boundingRect(QRect(0, 0, 1000, 1000), Qt::TextSingleLine, "abcdefghij").width(),
                 lineH * 2 + 1);
    label.setWordWrap(true);
    label.setElideMode(Qt::ElideRight);
    label.setText("abcdefghijklmnopqrstuvwxy");
    const auto lines = label.lineLabels();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0]->text(), "abcdefghij");
    EXPECT_TRUE(lines[1]->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(lines[1]->objectName(), "nameLabel");
    EXPECT_EQ(label.text(), "abcdefghijklmnopqrstuvwxy");
    EXPECT_TRUE(label.QLabel::text().isEmpty());

    // A new text replaces the lines.
    label.setText("ab");
    ASSERT_EQ(label.lineLabels().size(), 1);
    EXPECT_EQ(label.lineLabels()[0]->text(), "ab");
    EXPECT_EQ(label.findChildren<CYnlabelBase*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}
