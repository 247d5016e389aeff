// The shared controls, driven with real events on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QMovie>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTest>

#include "TestEnv.h"
#include "YnAvatarLabel.h"
#include "YnControls.h"
#include "YnEmojiTable.h"
#include "YnEmotionForm.h"

// The label keeps two texts: text() returns the full one with outer blanks trimmed, while
// QLabel::text() holds what is drawn. At 60 pixels they differ, and the tooltip carries what was
// cut off.
TEST(CroppingLabel, ElidesWithFullTextAsTooltip)
{
    CYnControlLabelCropping label;
    label.resize(60, 20);
    label.setText("  a rather long text that cannot fit  ");
    EXPECT_EQ(label.text(), "a rather long text that cannot fit");
    EXPECT_NE(label.QLabel::text(), label.text());
    EXPECT_TRUE(label.toolTip().contains("rather")) << label.toolTip().toStdString();
    // Text that fits must also clear the tooltip left by the longer text before it.
    label.setText("ab");
    EXPECT_EQ(label.QLabel::text(), "ab");
    EXPECT_TRUE(label.toolTip().isEmpty());
    // The placeholder goes only into the drawn text, when there is nothing else to show.
    label.setText("");
    label.setPlaceholderText("empty");
    EXPECT_EQ(label.QLabel::text(), "empty");
}

// Opens the inline editor with a click, ends it with a key and counts the signals. editFinished
// reports a real change only, whereas editRemoved comes once however the editing ends.
TEST(CroppingLabel, EditingOutcomes)
{
    struct
    {
        const char* name;
        QString typed;
        int key;
        int finished;
        QString carried;
    } rows[] = {
        {"enter unchanged", "", Qt::Key_Return, 0, ""},
        {"enter changed", "new", Qt::Key_Return, 1, "new"},
        {"escape undoes", "new", Qt::Key_Escape, 0, ""},
        {"control characters do not count", "\told", Qt::Key_Return, 0, ""},
    };
    // A new label for each row keeps signals and editor state from leaking between the cases.
    for (const auto& r : rows) {
        CYnControlLabelCropping label;
        label.resize(200, 24);
        label.setText("old");
        label.setEditable(true);
        label.show();
        QSignalSpy finished(&label, &CYnControlLabelCropping::editFinished);
        QSignalSpy removed(&label, &CYnControlLabelCropping::editRemoved);
        QTest::mouseClick(&label, Qt::LeftButton);
        // This has to be an ASSERT, because the following lines use editor().
        ASSERT_TRUE(label.isEditing()) << r.name;
        if (!r.typed.isEmpty()) {
            // The tab is put in with setText, since a typed Tab key would move the focus instead
            // of entering a character. "\told" without its control character equals "old", so the
            // row counts as unchanged.
            if (QString(r.name).startsWith("control"))
                label.editor()->setText(r.typed);
            else {
                // Selecting first makes the typed word replace the old one; otherwise the result
                // could be a mixture of both.
                label.editor()->selectAll();
                QTest::keyClicks(label.editor(), r.typed);
            }
        }
        QTest::keyClick(label.editor(), Qt::Key(r.key));
        EXPECT_FALSE(label.isEditing()) << r.name;
        EXPECT_EQ(finished.count(), r.finished) << r.name;
        if (r.finished) {
            EXPECT_EQ(finished.at(0).at(0).toString(), r.carried) << r.name;
        }
        EXPECT_EQ(removed.count(), 1) << r.name;
        EXPECT_EQ(label.text(), "old") << r.name << ": the owner decides whether to keep it";
    }
}

// Item views receive mouse input through their viewport, so events go there and use its
// coordinates.
TEST(ListViews, MenuAndOpenOnlyOverItems)
{
    QStringListModel model({"a", "b"});
    CYnControlListView view;
    view.setModel(&model);
    view.resize(200, 200);
    view.show();
    QSignalSpy menu(&view, &CYnControlListView::signalMenu);
    QSignalSpy open(&view, &CYnControlListView::signalOpen);
    // The rectangle is read after the view has its model and size, because it depends on the
    // layout.
    const QPoint onItem = view.visualRect(model.index(0)).center();
    // Two rows do not reach down to y = 190 in a view 200 pixels high, so this click lands on
    // empty space and must not ask for a menu.
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, QPoint(100, 190));
    EXPECT_EQ(menu.count(), 0);
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, onItem);
    EXPECT_EQ(menu.count(), 1);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, onItem);
    EXPECT_EQ(open.count(), 1);
}

// Uses one model in two views with different constructor flags. The first ignores presses on a
// group, the second toggles the group and has a header.
TEST(TreeViews, GroupsOpenOrToggle)
{
    QStandardItemModel model;
    auto* group = new QStandardItem("group");
    group->appendRow(new QStandardItem("child"));
    auto* openable = new QStandardItem("openable");
    // An item counts as openable through this role, not through its place in the tree: it is a
    // top-level item like the group.
    openable->setData(true, CYnControlTreeView::kOpenableRole);
    model.appendRow(group);
    model.appendRow(openable);

    CYnControlTreeView view(nullptr, false, false);
    view.setModel(&model);
    view.resize(200, 200);
    view.show();
    QSignalSpy open(&view, &CYnControlTreeView::signalOpen);
    const QModelIndex g = model.index(0, 0);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, view.visualRect(g).center());
    EXPECT_FALSE(view.isExpanded(g)) << "without click-to-expand presses do nothing";
    // A double-click on the marked item reports an open even in the view without click-to-expand.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(1, 0)).center());
    EXPECT_EQ(open.count(), 1);

    CYnControlTreeView clicky(nullptr, true, true);
    clicky.setModel(&model);
    clicky.resize(200, 200);
    clicky.show();
    // The press alone toggles, with no release needed: the first opens the group and the second
    // closes it.
    QTest::mousePress(clicky.viewport(), Qt::LeftButton, {}, clicky.visualRect(g).center());
    EXPECT_TRUE(clicky.isExpanded(g));
    QTest::mousePress(clicky.viewport(), Qt::LeftButton, {}, clicky.visualRect(g).center());
    EXPECT_FALSE(clicky.isExpanded(g));
    ASSERT_NE(clicky.groupHeader(), nullptr);
    EXPECT_EQ(clicky.groupHeader()->height(), 48);
}

// Escape works in two steps: it empties the field, and on an already empty field it still reports
// a text change.
TEST(SearchEdit, EscapeClearsThenResets)
{
    CYnControlEditSearch edit;
    edit.show();
    QSignalSpy changed(&edit, &QLineEdit::textChanged);
    QTest::keyClicks(&edit, "ab");
    EXPECT_TRUE(edit.clearButton()->isVisibleTo(&edit));
    // Drops the signals from typing "ab", so the count below covers just the two Escape presses.
    changed.clear();
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_FALSE(edit.clearButton()->isVisibleTo(&edit));
    QTest::keyClick(&edit, Qt::Key_Escape);
    // A plain QLineEdit stays silent if its text does not change, so the second signal must come
    // from the control itself. It lets listeners reset their search.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(0).toString(), "");
}

// The popup closes in two ways: at once on a leave event, or by a timer that keeps asking whether
// the cursor is still inside.
TEST(SliderPopup, HidesOnLeaveAndByTimer)
{
    CYnControlSlider slider;
    EXPECT_EQ(slider.size(), QSize(58, 144));
    EXPECT_EQ(slider.slider()->maximum(), 100);
    QSignalSpy value(&slider, &CYnControlSlider::signalValueChange);
    slider.setValue(40);
    ASSERT_EQ(value.count(), 1);
    EXPECT_EQ(value.at(0).at(0).toInt(), 40);

    slider.popupAt(QPoint(10, 10));
    EXPECT_TRUE(slider.isVisible());
    // sendEvent delivers directly, so the result can be checked on the next line without running
    // the event loop.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&slider, &leave);
    EXPECT_FALSE(slider.isVisible());

    slider.popupAt(QPoint(10, 10));
    bool inside = true;
    int asked = 0;
    // Replaces the cursor query, which makes the test independent of the real pointer and counts
    // how often the timer asks.
    slider.cursorInside = [&] {
        ++asked;
        return inside;
    };
    // The short interval is set before the start so that three rounds take little time; 5000 ms is
    // only the upper limit for waiting.
    slider.hideTimer()->setInterval(20);
    slider.startHideTimer();
    ASSERT_TRUE(lctest::pumpUntil([&] { return asked >= 3; }, 5000)) << "the timer asks again and again";
    EXPECT_TRUE(slider.isVisible()) << "kept open while the cursor is over it";
    // From here the next timer round finds the cursor outside and hides the popup.
    inside = false;
    EXPECT_TRUE(lctest::pumpUntil([&] { return !slider.isVisible(); }, 5000));
}

TEST(AvatarLabel, ColourGreyAndClicks)
{
    CYnControlLabelIdentAvatar label;
    QPixmap red(60, 60);
    red.fill(Qt::red);
    // The picture grows by the third argument: 60 + 4 gives 64 on each side. Half of it, 2,
    // becomes the margin of the badge layout.
    label.setAvatar(red, QSize(60, 60), 4);
    EXPECT_EQ(label.colourPicture().size(), QSize(64, 64));
    EXPECT_EQ(label.greyPicture().size(), QSize(64, 64));
    EXPECT_EQ(label.badgeLayout()->contentsMargins().left(), 2);
    if (!qEnvironmentVariableIsEmpty("LC_SCREENSHOT_DIR")) {
        label.colourPicture().save(qEnvironmentVariable("LC_SCREENSHOT_DIR") + "/avatar_colour.png");
        label.greyPicture().save(qEnvironmentVariable("LC_SCREENSHOT_DIR") + "/avatar_grey.png");
    }
    // Status 0 shows the grey picture and status 2 the coloured one. The pixmaps are compared as
    // images, because QPixmap has no comparison by content.
    label.setStatus(0);
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).toImage(), label.greyPicture().toImage());
    label.setStatus(2);
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).toImage(), label.colourPicture().toImage());

    QSignalSpy clicked(&label, &CYnControlLabelIdentAvatar::clicked);
    label.show();
    QTest::mouseClick(&label, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(EmotionPicker, GridOfSevenAndClicks)
{
    ASSERT_EQ(CYnEmojiTable::instance().load(), 0);
    CYnEmotionForm picker;
    EXPECT_EQ(picker.size(), QSize(474, 352));
    // 32 cells in seven columns fill four rows and put four cells in a fifth. The grid reports six
    // rows since row 0 stays unused.
    ASSERT_EQ(picker.cells().size(), 32);
    EXPECT_EQ(picker.ui()->grid->rowCount(), 6) << "rows are numbered from 1: five rows of cells";
    EXPECT_EQ(picker.ui()->grid->columnCount(), 7);

    picker.popupAt(QPoint(0, 0));
    ASSERT_TRUE(picker.isVisible());
    // Set LC_SCREENSHOT_DIR to look at the picker.
    if (!qEnvironmentVariableIsEmpty("LC_SCREENSHOT_DIR"))
        picker.grab().save(qEnvironmentVariable("LC_SCREENSHOT_DIR") + "/emotion_picker.png");
    QSignalSpy clicked(&picker, &CYnEmotionForm::signalEmojiClicked);
    // Cells follow the table order from index 0, so index 1 is the second emoticon, 2.gif.
    CYnEmojiControl* heart = picker.cells().at(1);
    QTest::mouseClick(heart, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_TRUE(picker.isVisible());
    // A left click sends the text symbol and the picture path, then closes the picker; the right
    // click above does neither.
    QTest::mouseClick(heart, Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), QStringLiteral("[爱心]"));
    EXPECT_EQ(clicked.at(0).at(1).toString(), ":/resources/images/emotions/ruvarudezuv/2.gif");
    EXPECT_FALSE(picker.isVisible());
}

// Hovering starts the animation and draws a frame around the cell; leaving stops the hover state
// and goes back to the first picture.
TEST(EmotionPicker, HoverAnimatesAndFrames)
{
    ASSERT_EQ(CYnEmojiTable::instance().load(), 0);
    const _YnEmoji* e = CYnEmojiTable::instance().findByFile("1.gif");
    ASSERT_NE(e, nullptr);
    CYnEmojiControl cell(e->textSymbol, e->fullPath, QSize(61, 61));
    // The test goes on to use movie(), so a cell without animation has to end it here.
    ASSERT_TRUE(cell.isAnimated());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&cell, &enter);
    EXPECT_TRUE(cell.isHovered());
    EXPECT_EQ(cell.movie()->state(), QMovie::Running);
    const QImage framed = cell.grab().toImage();
    // In a cell 61 pixels high, (1, 30) lies halfway down the left edge, where the frame runs and
    // not the emoticon.
    EXPECT_EQ(QColor(framed.pixel(1, 30)), QColor(0, 154, 255));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&cell, &leave);
    EXPECT_FALSE(cell.isHovered());
    EXPECT_EQ(cell.movie()->currentFrameNumber(), 0);
}
