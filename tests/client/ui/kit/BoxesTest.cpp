// The modal boxes answer from one call; here a timer plays the user.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegExpValidator>
#include <QTimer>

#include "KitTestUtil.h"
#include "YnAskBox.h"
#include "YnBalloonTip.h"
#include "YnInputHelperBox.h"
#include "YnMessageBox.h"

using namespace kittest;

namespace {

// Runs action once the box is shown and waiting.
template <class Box>
void whenShown(Box* box, std::function<void()> action)
{
    // Has to be set up before exec, which blocks; the ticks then arrive inside exec's own event
    // loop. As a child of the box the timer goes with it if the box is never shown.
    auto* poll = new QTimer(box);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, box, [box, poll, action]() {
        if (!box->isVisible()) return;
        // Stopped before the action, so a tick during the action cannot run it a second time.
        poll->stop();
        // The lambda holding action belongs to this timer's connection, so the timer must outlive
        // the call; deleteLater puts the deletion off until control is back in the event loop.
        poll->deleteLater();
        action();
    });
    poll->start();
}

// Finds the visible top-level widgets of class T. A box that is closed but not yet deleted does
// not count, so a poll never mistakes it for the one now waiting.
template <class T>
QList<T*> topLevels()
{
    QList<T*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w))
            if (t->isVisible()) found << t;
    return found;
}

// What the user does to a question box, and the answer that gives.
struct AnswerCase
{
    const char* name;
    // Runs inside the box's exec and has to end it, or the call never returns.
    std::function<void(CYnAskBox*)> act;
    // 1 for yes, 0 for no; every way out other than the confirm button gives 0.
    int answer;
};

}  // namespace

TEST(AskBox, AnswersFromOneCall)
{
    const AnswerCase cases[] = {
        {"confirm", [](CYnAskBox* b) { b->ui()->buttonOk->click(); }, 1},
        {"cancel", [](CYnAskBox* b) { b->ui()->buttonCancel->click(); }, 0},
        {"escape", [](CYnAskBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, 0},
        {"enter on cancel", [](CYnAskBox* b) { QTest::keyClick(b->ui()->buttonCancel, Qt::Key_Return); }, 0},
        {"other key",
         [](CYnAskBox* b) {
             // A key without a meaning must leave the box open; the click after it supplies the
             // answer.
             QTest::keyClick(b, Qt::Key_A);
             b->ui()->buttonOk->click();
         },
         1},
        {"window closed", [](CYnAskBox* b) { b->close(); }, 0},
    };
    for (const AnswerCase& c : cases) {
        CYnAskBox box;
        // The result is 1 before any question, so the 0 answers below come from how the box was
        // ended and not from its initial value.
        EXPECT_EQ(box.result(), 1);
        bool modal = false;
        whenShown(&box, [&]() {
            // Read before act, because afterwards the box is hidden. It is kept in a variable and
            // checked once exec has returned.
            modal = box.windowModality() == Qt::ApplicationModal && box.isVisible();
            c.act(&box);
        });
        EXPECT_EQ(box.exec("leave?"), c.answer) << c.name;
        EXPECT_TRUE(modal) << c.name;
        EXPECT_FALSE(box.isVisible()) << c.name;
    }
}

TEST(AskBox, KeepsItsQuestionAndButtonTexts)
{
    CYnAskBox box;
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(box.size(), QSize(320, 160));
    EXPECT_EQ(box.ui()->labelText->text(), QObject::tr("are you sure to exit?"));
    box.setButtonText(QObject::tr("agree"), QObject::tr("refuse"));
    whenShown(&box, [&]() {
        shot(&box, "askbox");
        box.ui()->buttonOk->click();
    });
    // exec without a text keeps the question the box already has, here the default one.
    EXPECT_EQ(box.exec(), 1);
    EXPECT_EQ(box.ui()->labelText->text(), QObject::tr("are you sure to exit?"));
    EXPECT_EQ(box.ui()->buttonOk->text(), "agree");

    whenShown(&box, [&]() { box.ui()->buttonCancel->click(); });
    EXPECT_EQ(box.exec("first"), 0);
    whenShown(&box, [&]() { box.ui()->buttonOk->click(); });
    EXPECT_EQ(box.exec(), 1);  // the same box asks again, keeping "first"
    EXPECT_EQ(box.ui()->labelText->text(), "first");
}

namespace {

// Where the question's ink lies in a picture of the box, in the label's
// coordinates (null when the label shows none).
QRect questionInk(CYnAskBox& box)
{
    QLabel* label = box.ui()->labelText;
    const QImage shotOf = box.grab().toImage();
    // The label's rectangle in the coordinates of the grabbed picture, wherever the label sits
    // among the box's children.
    const QRect area(label->mapTo(&box, QPoint(0, 0)), label->size());
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shotOf.pixelColor(x, y);
            // Ink is a nearly opaque pixel whose channels average below 160. Grey (100, 100, 100)
            // sums to 300 and counts, since the limit is 480; white sums to 765 and does not.
            if (c.alpha() > 200 && c.red() + c.green() + c.blue() < 3 * 160)
                ink |= QRect(x - area.left(), y - area.top(), 1, 1);
        }
    return ink;
}

}  // namespace

// A question longer than the box is wide is read whole: over two lines, its
// ink clear of the label's edges on every side, and the buttons below it.
TEST(AskBox, ALongQuestionIsReadWholeOverMoreLines)
{
    const QString questions[] = {
        QString::fromUtf8("您正在直播，离开直播间将结束直播。确定结束直播吗？"),
        QString::fromUtf8("上次添加群成员未完成，继续将关闭上次操作？"),
    };
    for (const QString& question : questions) {
        CYnAskBox box;
        box.setButtonText(QString::fromUtf8("结束直播"), QString::fromUtf8("取消"));
        QRect ink;
        QSize labelSize;
        QRect buttons;
        // Everything is measured while the box is shown, when its layout has settled for this
        // question.
        whenShown(&box, [&]() {
            shot(&box, "askbox-long");
            ink = questionInk(box);
            labelSize = box.ui()->labelText->size();
            buttons = box.ui()->buttonOk->geometry().united(box.ui()->buttonCancel->geometry());
            // geometry() is relative to the buttons' parent, so the joined rectangle is moved into
            // box coordinates. This takes buttonOk as the one at the top left of the pair.
            buttons.moveTopLeft(box.ui()->buttonOk->mapTo(&box, QPoint(0, 0)));
            box.ui()->buttonCancel->click();
        });
        EXPECT_EQ(box.exec(question), 0);
        // Without ink the edge checks below would compare an empty rectangle and say nothing, so
        // the test ends here.
        ASSERT_FALSE(ink.isNull()) << question.toStdString();
        const QFontMetrics fm(box.ui()->labelText->font());
        EXPECT_GT(ink.left(), 0) << question.toStdString() << ": cut on the left";
        // right() is the last column with ink and width - 1 the last column of the label. Being
        // strictly less leaves at least one free column.
        EXPECT_LT(ink.right(), labelSize.width() - 1) << question.toStdString() << ": cut on the right";
        EXPECT_GT(ink.top(), 0) << question.toStdString() << ": cut at the top";
        EXPECT_LT(ink.bottom(), labelSize.height() - 1) << question.toStdString() << ": cut at the bottom";
        // Ink taller than one line of the font can only come from a second line.
        EXPECT_GT(ink.height(), fm.height()) << question.toStdString() << ": on one line";
        // The box may grow for a long question but never drops below its usual 320 by 160.
        EXPECT_GE(box.width(), 320);
        EXPECT_GE(box.height(), 160);
        EXPECT_TRUE(box.rect().contains(buttons)) << question.toStdString();
    }
}

TEST(AskBox, StaticAskWithoutParent)
{
    // ask creates its box itself, so there is none to hand to whenShown. The single shot fires
    // once ask runs its event loop, and the timer made there polls until a box is visible.
    QTimer::singleShot(0, [] {
        QTimer* t = new QTimer;
        QObject::connect(t, &QTimer::timeout, [t] {
            const auto boxes = topLevels<CYnAskBox>();
            if (boxes.isEmpty()) return;
            t->stop();
            t->deleteLater();
            boxes.first()->ui()->buttonOk->click();
        });
        t->start(5);
    });
    EXPECT_EQ(CYnAskBox::ask(nullptr, "sure?"), 1);
}

// Every box of the static ask lives for its question only, with a parent
// or without, however the question ends; a parent that goes during the
// question takes the box with it and the answer is no.
TEST(AskBox, StaticAskLeavesNoBoxBehind)
{
    const AnswerCase cases[] = {
        {"confirm", [](CYnAskBox* b) { b->ui()->buttonOk->click(); }, 1},
        {"cancel", [](CYnAskBox* b) { b->ui()->buttonCancel->click(); }, 0},
        {"escape", [](CYnAskBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, 0},
        {"window closed", [](CYnAskBox* b) { b->close(); }, 0},
    };
    // Hidden boxes count as well, since a box left behind would be hidden. One with a parent can
    // be counted both as a window and as a child, which does no harm because only the counts
    // before and after are compared.
    auto boxesOf = [](QWidget* parent) {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) n += qobject_cast<CYnAskBox*>(w) != nullptr;
        if (parent) n += parent->findChildren<CYnAskBox*>().size();
        return n;
    };
    for (bool withParent : {true, false}) {
        for (const AnswerCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withParent ? " with a parent" : " without one"));
            QWidget parent;
            parent.show();
            const int before = boxesOf(&parent);
            // Turns null when the box is deleted. It must be null as soon as ask returns, without
            // another turn of the event loop.
            QPointer<CYnAskBox> asked;
            bool seen = false;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                for (CYnAskBox* b : topLevels<CYnAskBox>()) {
                    // Stopped before the action so that only one box is answered; the return then
                    // leaves the loop, as b may be gone.
                    poll.stop();
                    asked = b;
                    seen = true;
                    c.act(b);
                    return;
                }
            });
            poll.start(5);
            EXPECT_EQ(CYnAskBox::ask(withParent ? &parent : nullptr, "sure?"), c.answer);
            ASSERT_TRUE(seen);
            EXPECT_TRUE(asked.isNull()) << "the box outlived its question";
            EXPECT_EQ(boxesOf(&parent), before);
        }
    }

    // On the heap because the callback deletes it while ask is still waiting. ask then has to
    // return without touching the parent or the box.
    auto* parent = new QWidget;
    parent->show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (topLevels<CYnAskBox>().isEmpty()) return;
        poll.stop();
        delete parent;  // the window the question belongs to goes
    });
    poll.start(5);
    EXPECT_EQ(CYnAskBox::ask(parent, "sure?"), 0);
    EXPECT_TRUE(topLevels<CYnAskBox>().isEmpty());
}

TEST(InputHelperBox, EmptyConfirmWarnsAndWaits)
{
    CYnInputHelperBox box;
    box.setTitle("room password");
    box.setPlaceholderText("password");
    EXPECT_EQ(box.size(), QSize(352, 222));
    EXPECT_EQ(box.ui()->editText->echoMode(), QLineEdit::Normal);
    // Tells how far the callback came: 1 after the empty confirm, 2 after the text was entered. A
    // failed ASSERT leaves only the lambda, so the check on 2 after exec matters.
    int step = 0;
    // The tip may close and delete itself before the test gets to closing it; the guarded pointer
    // shows that.
    QPointer<QWidget> tip;
    whenShown(&box, [&]() {
        shot(&box, "inputhelperbox");
        box.ui()->buttonOk->click();  // empty: a balloon, the box stays
        step = 1;
        const auto tips = topLevels<CYnBalloonTip>();
        ASSERT_EQ(tips.size(), 1);
        tip = tips.first();
        EXPECT_EQ(tips.first()->textLabel()->text(), QString::fromUtf8("密码不能为空!"));
        // The balloon belongs at the lower left corner of the edit, in screen coordinates.
        const QPoint below = box.ui()->editText->mapToGlobal(box.ui()->editText->rect().bottomLeft());
        EXPECT_EQ(tips.first()->pos(), below);
        EXPECT_TRUE(box.isVisible());
        QTest::keyClicks(box.ui()->editText, "s3cret");
        QTest::keyClick(box.ui()->editText, Qt::Key_Return);
        step = 2;
    });
    EXPECT_EQ(box.exec(), 1);
    EXPECT_EQ(step, 2);
    EXPECT_EQ(box.text(), "s3cret");
    if (tip) tip->close();

    // Every exec starts empty; Escape in the edit and the close button cancel.
    whenShown(&box, [&]() {
        EXPECT_TRUE(box.text().isEmpty());
        QTest::keyClicks(box.ui()->editText, "x");
        QTest::keyClick(box.ui()->editText, Qt::Key_Escape);
    });
    EXPECT_EQ(box.exec(), 0);
    whenShown(&box, [&]() {
        QTest::keyClicks(box.ui()->editText, "x");
        box.ui()->buttonClose->click();
    });
    EXPECT_EQ(box.exec(), 0);
    whenShown(&box, [&]() { box.close(); });
    EXPECT_EQ(box.exec(), 0);
}

TEST(InputHelperBox, ValidatorRefusesWhatDoesNotMatch)
{
    CYnInputHelperBox box;
    // The box is the validator's parent and frees it. Letters can never begin a match and are
    // dropped as they are typed, so "ab42" leaves "42".
    box.setValidator(new QRegExpValidator(QRegExp("^\\d{1,2}|100$"), &box));
    box.setPlaceholderText("1~100");
    whenShown(&box, [&]() {
        QTest::keyClicks(box.ui()->editText, "ab42");
        EXPECT_EQ(box.text(), "42");
        // Sent to the box and not to the edit: Enter confirms there too.
        QTest::keyClick(&box, Qt::Key_Enter);
    });
    EXPECT_EQ(box.exec(), 1);
    EXPECT_EQ(box.text(), "42");
}

TEST(MessageBox, CountsDownAndClosesItself)
{
    CYnMessageBox box;
    box.setTip(QObject::tr("Reminder"));
    box.setText(QObject::tr("You have opened a live window"));
    // The timer exists only once automatic closing has been asked for.
    EXPECT_EQ(box.countDownTimer(), nullptr);
    box.setAutoClose(true);
    QTimer* timer = box.countDownTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_EQ(box.secondsLeft(), 4);
    box.setAutoClose(true);
    EXPECT_EQ(box.countDownTimer(), timer);  // one count-down only
    EXPECT_EQ(box.ui()->buttonCancel->text(), QObject::tr("I know"));

    QStringList texts;
    // Qt calls slots in the order they were connected. The box connected its own first, so each
    // text is read after the box has updated it.
    QObject::connect(timer, &QTimer::timeout, [&] { texts << box.ui()->buttonCancel->text(); });
    timer->setInterval(20);  // the same four ticks, faster
    whenShown(&box, [&]() { shot(&box, "messagebox"); });
    box.exec();
    const QString know = QObject::tr("I know");
    // From 4 the ticks give 3, 2 and 1. The fourth closes the box without a new text, so "(1)" is
    // recorded twice.
    EXPECT_EQ(texts, QStringList({know + "(3)", know + "(2)", know + "(1)", know + "(1)"}));
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(box.ui()->labelTip->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(box.ui()->labelText->textInteractionFlags() & Qt::TextSelectableByKeyboard);
}

TEST(MessageBox, ReturnsOnAClickOrAClose)
{
    CYnMessageBox box;
    whenShown(&box, [&]() { box.ui()->buttonCancel->click(); });
    box.exec();
    // Without automatic closing the button carries no number.
    EXPECT_EQ(box.ui()->buttonCancel->text(), QObject::tr("I know"));
    // The same box is run a second time, so a finished exec must leave it ready for the next.
    whenShown(&box, [&]() { box.ui()->buttonClose->click(); });
    box.exec();
    EXPECT_FALSE(box.isVisible());

    // The static call owns its box and frees it when the wait ends.
    QTimer::singleShot(0, [] {
        QTimer* t = new QTimer;
        QObject::connect(t, &QTimer::timeout, [t] {
            const auto boxes = topLevels<CYnMessageBox>();
            if (boxes.isEmpty()) return;
            t->stop();
            t->deleteLater();
            // Checked inside the callback because the box does not exist before or after the
            // static call.
            EXPECT_EQ(boxes.first()->windowModality(), Qt::ApplicationModal);
            EXPECT_EQ(boxes.first()->ui()->labelTip->text(), "enter room");
            boxes.first()->ui()->buttonCancel->click();
        });
        t->start(5);
    });
    CYnMessageBox::showMessage(nullptr, "enter room", "you input pass is error!", true);
    QApplication::processEvents();
    int left = 0;
    // Looks for hidden boxes too, as one that was not freed would be closed but still listed. The
    // local box is left out, since it lives until the test ends.
    for (QWidget* w : QApplication::topLevelWidgets())
        left += qobject_cast<CYnMessageBox*>(w) && w != &box ? 1 : 0;
    EXPECT_EQ(left, 0);
}
