// Eliding labels, measured with the metrics of a fixed font.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include "KitTestUtil.h"
#include "YnLabel.h"

namespace {

// Compares what the labels display with the text they were given, with widths computed from font
// metrics instead of fixed pixel counts. The eliding labels keep the full text apart from the
// shown one, so the tests read the shown one through QLabel::text() and the full one through the
// label's own accessor. The static text label is checked by rendering it beside a plain QLabel and
// comparing the images.
QFont fixedFont()
{
    QFont f("DejaVu Sans Mono");
    f.setStyleHint(QFont::Monospace);
    // A size in pixels, unlike one in points, does not change with the screen's resolution.
    f.setPixelSize(12);
    return f;
}

}  // namespace

TEST(Label, ElidesOnceAndKeepsTheFullText)
{
    CYnLabel label;
    label.setFont(fixedFont());
    const QFontMetrics fm(label.font());
    // Room for ten of the 26 letters, so the text has to be cut once a mode is set.
    label.resize(fm.horizontalAdvance("abcdefghij"), 20);
    const QString text = "abcdefghijklmnopqrstuvwxyz";

    label.setText(text);
    EXPECT_EQ(label.QLabel::text(), text);  // mode none: unchanged
    label.setElideMode(Qt::ElideRight);
    const QString shown = label.QLabel::text();
    // Setting the mode must elide the text already there, without another setText().
    EXPECT_EQ(shown, fm.elidedText(text, Qt::ElideRight, label.width()));
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(label.fullText(), text);
    label.setElideMode(Qt::ElideNone);
    // Going back to no eliding brings the whole text back, which works only if the full text was
    // kept when the shown one was cut.
    EXPECT_EQ(label.QLabel::text(), text);
    EXPECT_EQ(CYnLabel().elideMode(), int(Qt::ElideNone));
}

// With word wrap off no child labels are made: the label shows the cut text itself, while text()
// still returns all of it.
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
    // The expected lines count ten letters to a line, which holds only if all letters are equally
    // wide. QFontInfo describes the font actually found, not the one asked for.
    if (!QFontInfo(font).fixedPitch()) GTEST_SKIP() << "no monospace font installed";
    const QFontMetrics fm(font);
    // Exactly ten letters wide.
    const int tenW = fm.boundingRect(QRect(0, 0, 1000, 1000), Qt::TextSingleLine, "abcdefghij").width();
    // 1000 pixels of height leave the width as the only limit for the cases below.
    const QRect tall(0, 0, tenW, 1000);
    struct Case
    {
        QString text;
        QStringList lines;
    };
    // A paragraph's end stays on its line as "\r", so an empty paragraph is a line holding just
    // that. "\r\n" counts as one break, and a final break adds no empty line after it. The 25
    // letters without a break split by width into 10, 10 and 5.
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
    // One pixel more than two lines, so a third does not fit: its "uvwxy" is appended to
    // "klmnopqrst", giving a last line of 15 letters that is wider than the area and left for the
    // caller to elide.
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
    // Ten letters wide and two lines high, the same limits as in the splitting test above.
    label.resize(fm.boundingRect(QRect(0, 0, 1000, 1000), Qt::TextSingleLine, "abcdefghij").width(),
                 lineH * 2 + 1);
    label.setWordWrap(true);
    label.setElideMode(Qt::ElideRight);
    // Splits into "abcdefghij" and the 15 remaining letters; the second line is too wide for the
    // label and gets the ellipsis.
    label.setText("abcdefghijklmnopqrstuvwxy");
    const auto lines = label.lineLabels();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0]->text(), "abcdefghij");
    EXPECT_TRUE(lines[1]->text().endsWith(QChar(0x2026)));
    // The children carry the parent's object name, so a style sheet rule that selects by that name
    // matches them too.
    EXPECT_EQ(lines[1]->objectName(), "nameLabel");
    EXPECT_EQ(label.text(), "abcdefghijklmnopqrstuvwxy");
    // The parent's own QLabel text must be empty, or it would be painted as well as the line
    // labels.
    EXPECT_TRUE(label.QLabel::text().isEmpty());

    // A new text replaces the lines.
    label.setText("ab");
    ASSERT_EQ(label.lineLabels().size(), 1);
    EXPECT_EQ(label.lineLabels()[0]->text(), "ab");
    // Counts the actual children, not just the label's list: the two old lines must be gone at
    // once, since ones merely waiting for deletion would still be found here.
    EXPECT_EQ(label.findChildren<CYnlabelBase*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

// The label that keeps its laid-out line must look exactly as a plain label
// with the same text, font, colour and geometry does, and follow changes of
// its text and font.
namespace {

// One setup applied alike to both label classes. The name identifies the case in a failure
// message, and a null sheet means that no style sheet is set.
struct StaticCase
{
    const char* name;
    QString text;
    Qt::Alignment align;
    QSize size;
    int margin;
    const char* sheet;
    bool enabled;
};

// Converting to one fixed format lets the images be compared pixel by pixel.
QImage picture(QWidget& w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Both labels set up alike, then grabbed.
template <class Label>
QImage drawn(const StaticCase& c)
{
    Label label;
    label.setTextFormat(Qt::PlainText);
    label.setText(c.text);
    label.setAlignment(c.align);
    label.setMargin(c.margin);
    // The style sheets in the cases select by #Shown, so without this name they would have no
    // effect.
    label.setObjectName("Shown");
    if (c.sheet) label.setStyleSheet(QString::fromUtf8(c.sheet));
    label.setEnabled(c.enabled);
    label.resize(c.size);
    // The label is never shown, so polishing is asked for explicitly to have the sheet's font and
    // colours in place before the grab.
    label.ensurePolished();
    return picture(label);
}

}  // namespace

// The cases vary alignment, margin, style, clipping and the disabled state, and include texts with
// a line break or outer spaces, so each has to match QLabel's output exactly.
TEST(StaticTextLabel, LooksAsAPlainLabelDoes)
{
    const char* bold = "#Shown { color: #ffd24a; font-size: 14px; font-weight: bold; }";
    const char* small = "#Shown { color: #ffffff; background: #402000; font-size: 13px; }";
    const StaticCase cases[] = {
        {"latin, left", "Teacher 42", Qt::AlignLeft | Qt::AlignVCenter, {160, 30}, 0, nullptr, true},
        {"chinese, right, styled",
         QString::fromUtf8("老师"),
         Qt::AlignRight | Qt::AlignVCenter,
         {120, 30},
         0,
         bold,
         true},
        {"chinese, centred, styled",
         QString::fromUtf8("在直播间埋了大量宝藏"),
         Qt::AlignCenter,
         {140, 24},
         0,
         small,
         true},
        {"top with a margin", "margin", Qt::AlignHCenter | Qt::AlignTop, {100, 40}, 6, nullptr, true},
        {"bottom right",
         QString::fromUtf8("去挖宝"),
         Qt::AlignRight | Qt::AlignBottom,
         {90, 50},
         0,
         bold,
         true},
        {"wider than the label, clipped",
         "a text far wider than its label is",
         Qt::AlignLeft | Qt::AlignVCenter,
         {60, 20},
         0,
         nullptr,
         true},
        {"disabled", "disabled", Qt::AlignLeft | Qt::AlignVCenter, {100, 24}, 0, nullptr, false},
        {"two lines, left to the label", "one\ntwo", Qt::AlignCenter, {80, 50}, 0, nullptr, true},
        {"outer spaces, left to the label",
         "  spaced  ",
         Qt::AlignRight | Qt::AlignVCenter,
         {100, 24},
         0,
         nullptr,
         true},
    };
    for (const StaticCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage plain = drawn<QLabel>(c);
        const QImage kept = drawn<CYnStaticTextLabel>(c);
        // Two null images compare equal, so an empty grab would otherwise pass the next check.
        ASSERT_FALSE(plain.isNull());
        EXPECT_EQ(kept, plain);
    }
}

TEST(StaticTextLabel, FollowsItsTextAndFont)
{
    CYnStaticTextLabel kept;
    QLabel plain;
    for (QLabel* label : {static_cast<QLabel*>(&kept), &plain}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->resize(160, 30);
    }
    // Grabs both labels anew at each call, so a stale line kept from the previous step shows up as
    // a difference.
    const auto same = [&] { return picture(kept) == picture(plain); };
    // Each step changes what the kept line must show; the same text twice
    // and back again too.
    const QString texts[] = {"first", QString::fromUtf8("老师7"), QString::fromUtf8("老师7"), "first"};
    for (const QString& text : texts) {
        // QLabel::setText() is not virtual, so the text is set on each object by its own type and
        // not through a QLabel pointer as in the loop above.
        kept.setText(text);
        plain.setText(text);
        EXPECT_TRUE(same()) << text.toStdString();
    }
    QFont larger = kept.font();
    larger.setPixelSize(20);
    larger.setBold(true);
    // The text stays the same here, so the kept line has to be laid out again because of the font
    // alone.
    kept.setFont(larger);
    plain.setFont(larger);
    EXPECT_TRUE(same()) << "after a font change";
    // An empty text must also clear the kept line, or "first" would remain visible.
    kept.setText(QString());
    plain.setText(QString());
    EXPECT_TRUE(same()) << "emptied";
}
