// The live window's title bar in the real window: its look by mode and
// network state, the host's commands and class number, the quick replies,
// closing, the layouts and window states, the ticket and treasure openers,
// and hostile texts shown as typed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include "TitleTestKit.h"
#include "YnControls.h"
#include "YnCustomReplyForm.h"
#include "YnDbReplyImpl.h"
#include "YnInputHelperBox.h"
#include "YnLiveChatMessages.h"
#include "YnLiveFormTitleTicket.h"
#include "YnScreenGeometry.h"

using namespace titlekit;

namespace {

// The tests drive a real window's title bar and look at two sides: what its widgets show, and what
// its handle was asked to do, kept as text lines in handle.sent. Modal dialogs are replaced by
// functions set on the title class, and the screen layout and form makers are swapped in the same
// way; as these are shared, a test puts them back at its end. This helper ends every line with a
// newline, so one command reads "duang 2 0\n" and none reads as an empty string.
std::string joined(const std::vector<std::string>& v)
{
    std::string out;
    for (const auto& s : v) out += s + "\n";
    return out;
}

// Builds a reply record from id and text pairs, in their order and with duplicate ids kept. As the
// menu test shows, action 1 appends, 2 deletes by id, 3 replaces the whole list and 4 changes a
// text by id.
std::shared_ptr<YnLiveCustomReplyOpt> replies(int action, std::vector<std::pair<int, std::wstring>> items)
{
    auto opt = std::make_shared<YnLiveCustomReplyOpt>();
    opt->action = action;
    for (const auto& i : items) {
        auto item = std::make_shared<YnLiveCustomReplyItem>();
        item->id = i.first;
        item->text = i.second;
        opt->items.push_back(item);
    }
    return opt;
}

// Lists the raw action texts, so a doubled ampersand stays doubled, and marks separators as "--".
std::vector<std::string> menuTexts(QMenu* menu)
{
    std::vector<std::string> out;
    for (QAction* a : menu->actions()) out.push_back(a->isSeparator() ? "--" : a->text().toStdString());
    return out;
}

// Tells whether at least one pixel of the area is within 11 of the colour in every channel, which
// leaves room for smoothed edges. QRect's right and bottom are inclusive, hence the <= in both
// loops. The area should lie inside the image.
bool hasColour(const QImage& image, const QRect& area, const QColor& colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) < 12 && qAbs(c.green() - colour.green()) < 12 &&
                qAbs(c.blue() - colour.blue()) < 12)
                return true;
        }
    return false;
}

// Texts that show careless handling: markup, an image tag naming a local file, a menu mnemonic,
// placeholders that QString::arg() would fill, and a text of 10000 characters.
const QStringList& hostileTexts()
{
    static const QStringList texts = {QStringLiteral("<b>bold</b>"),
                                      QStringLiteral("<img src=file:///etc/passwd>"), QStringLiteral("&Quit"),
                                      QStringLiteral("%1%2%3"), QString(10000, QLatin1Char('x'))};
    return texts;
}

}  // namespace

TEST(LiveTitleBar, LooksByModeAndNetworkState)
{
    Window w;
    CYnLiveFormTitle* t = w.title();
    // isVisible() is false for a child of a hidden window, so the visibility checks mean something
    // only after this.
    w.form->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(36, t->height());
    EXPECT_EQ(QStringLiteral("CYnLiveFormTitle"), t->objectName());

    struct Mode
    {
        int mode;
        bool notice, setting;
    };
    // Mode 1 has neither the notice nor the setting button, mode 2 has both, and mode 3 has just
    // the notice button.
    for (const Mode& m : {Mode{1, false, false}, Mode{2, true, true}, Mode{3, true, false}}) {
        SCOPED_TRACE(m.mode);
        w.form->ui()->setRoleMode(m.mode);
        EXPECT_TRUE(t->labelTitle()->isVisible());
        EXPECT_EQ(m.notice, t->buttonNotice()->isVisible());
        EXPECT_EQ(m.setting, t->buttonSetting()->isVisible());
        EXPECT_TRUE(t->buttonTicket()->isVisible());
        EXPECT_TRUE(t->buttonClose()->isVisible());
        EXPECT_TRUE(t->buttonMaximize()->isVisible());
        EXPECT_FALSE(t->buttonRestore()->isVisible());
        // Lets the layout settle after the mode change. Without this the geometry and the grab
        // could still be those of the previous mode.
        QCoreApplication::processEvents();
        const QImage shot = t->grab().toImage();
        // The bar's own dark background, and the close glyph's white strokes.
        EXPECT_TRUE(hasColour(shot, QRect(shot.width() - 30, 2, 4, 4), QColor("#222b36")));
        const QRect close = t->buttonClose()->geometry();
        // The rectangle is cut by 8 pixels on each side, so a match has to come from the glyph and
        // not from the button's edge.
        EXPECT_TRUE(hasColour(shot, close.adjusted(8, 8, -8, -8), QColor("#f2faff")));
        // QRect::right() is x + width - 1: a button at 100 with a width of 20 has its right at
        // 119, so its neighbour starts at 120. The neighbour is the line when the interaction
        // button is hidden.
        if (m.setting) {
            // Visible buttons are laid out left to right without gaps.
            EXPECT_EQ(t->buttonSetting()->geometry().right() + 1, t->buttonInteraction()->isVisible()
                                                                      ? t->buttonInteraction()->x()
                                                                      : t->labelLine()->x());
        }
    }

    struct Net
    {
        int status;
        const char* name;
        const char* text;
        const char* colour;
    };
    // Status 7 stands for values outside 1 to 3 and must look exactly like status 3. The object
    // name changes with the status as well as the text.
    for (const Net& n :
         {Net{1, "labelNetstatusSlack", "卡顿", "#f25f5c"}, Net{2, "labelNetstatusNormal", "一般", "#f5b400"},
          Net{3, "labelNetstatus", "流畅", "#5fc54b"}, Net{7, "labelNetstatus", "流畅", "#5fc54b"}}) {
        SCOPED_TRACE(n.status);
        t->setNetStatus(n.status);
        QCoreApplication::processEvents();
        EXPECT_EQ(QString::fromLatin1(n.name), t->labelNetstatus()->objectName());
        EXPECT_EQ(QString::fromUtf8(n.text), t->labelNetstatus()->text());
        const QImage label = t->labelNetstatus()->grab().toImage();
        // The status colour is searched for in the left 16 pixels of the label, over its full
        // height.
        EXPECT_TRUE(hasColour(label, QRect(0, 0, 16, label.height()), QColor(n.colour)));
    }
    t->grab().save(QStringLiteral("title_bar.png"));
}

TEST(LiveTitleBar, ModeAndRoomKindShowTheInteractionButton)
{
    Window w;
    CYnLiveFormTitle* t = w.title();
    w.form->show();
    struct Case
    {
        int mode, kind;
        bool before, after;
    };
    // kind 1 shows, kind 0 hides, only in modes 2 and 3; other kinds nothing.
    const std::vector<Case> cases = {{1, 1, false, false}, {2, 1, false, true}, {3, 1, false, true},
                                     {2, 0, true, false},  {3, 0, true, false}, {1, 0, true, true},
                                     {2, 5, true, true},   {2, 5, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.kind));
        t->setItemMode(c.mode);
        // The button's state is set by hand before the room kind arrives, because several cases
        // expect it to be left alone. Kind 5 in mode 2 is tried from both states, so a forced show
        // or hide would fail one of them.
        t->buttonInteraction()->setVisible(c.before);
        t->setItemRoomKind(c.kind);
        EXPECT_EQ(c.after, t->buttonInteraction()->isVisible());
    }
}

TEST(LiveTitleBar, TheHostCommandsSendTheirDuangs)
{
    Window w;
    CYnLiveFormTitle* t = w.title();
    QString answer;
    bool cancelled = false;
    // Stands in for the class number dialog, with an empty string for a cancel. It refers to
    // locals of this test, so it is taken out again at the end.
    CYnLiveFormTitle::setClassNumberFunction([&](QWidget*) { return cancelled ? QString() : answer; });

    // The command numbers do not follow the menu order: the emotion entry sends 8, while the
    // reward and the entry after it send 6 and 7.
    const std::vector<std::pair<QAction*, std::string>> entries = {
        {t->actionClassDown(), "duang 2 0"},   {t->actionBackOne(), "duang 3 0"},
        {t->actionBackTwo(), "duang 4 0"},     {t->actionBackFlower(), "duang 5 0"},
        {t->actionBackEmotion(), "duang 8 0"}, {t->actionBackReward(), "duang 6 0"},
        {t->actionGoldMic(), "duang 7 0"}};
    for (const auto& e : entries) {
        w.handle.sent.clear();
        e.first->trigger();
        EXPECT_EQ(e.second + "\n", joined(w.handle.sent)) << e.first->text().toStdString();
    }
    // The eight entries in their order, then the quick replies.
    const auto texts = menuTexts(t->settingMenu());
    // The range of nine entries and the access to index 9 below need at least ten, so the test
    // stops here if there are fewer.
    ASSERT_GE(texts.size(), 10u);
    EXPECT_EQ((std::vector<std::string>{"ClassUp", "ClassDown", "BackOne", "BackTwo", "BackFlower",
                                        "BackEmotion", "BackReward", "金话筒", "--"}),
              std::vector<std::string>(texts.begin(), texts.begin() + 9));
    // The eight entries take positions 0 to 7 and the separator 8, so the reply submenu is at 9.
    EXPECT_EQ(t->replyMenu()->menuAction(), t->settingMenu()->actions().at(9));

    struct Case
    {
        const char* typed;
        bool cancel;
        const char* sent;
    };
    // Numbers from 0 to 100 are sent as plain integers, so "05" becomes 5. The title checks the
    // range itself and does not rely on the dialog: 101, -1 and "abc" send nothing, and neither
    // does a cancel.
    for (const Case& c :
         {Case{"0", false, "duang 1 0\n"}, Case{"05", false, "duang 1 5\n"},
          Case{"100", false, "duang 1 100\n"}, Case{"101", false, ""}, Case{"1000", false, ""},
          Case{"", false, ""}, Case{"30", true, ""}, Case{"-1", false, ""}, Case{"abc", false, ""}}) {
        SCOPED_TRACE(c.typed);
        w.handle.sent.clear();
        answer = QString::fromLatin1(c.typed);
        cancelled = c.cancel;
        t->actionClassUp()->trigger();
        EXPECT_EQ(c.sent, joined(w.handle.sent));
    }
    CYnLiveFormTitle::setClassNumberFunction(nullptr);
}

TEST(LiveTitleBar, TheClassNumberBoxTakesOneOrTwoDigitsOrHundred)
{
    struct Case
    {
        const char* keys;
        bool escape;
        const char* result;
    };
    for (const Case& c :
         {Case{"0", false, "0"}, Case{"05", false, "05"}, Case{"100", false, "100"}, Case{"101", false, "10"},
          Case{"1000", false, "100"}, Case{"7a", false, "7"}, Case{"", false, ""}, Case{"42", true, ""}}) {
        SCOPED_TRACE(c.keys);
        QWidget parent;
        // askClassNumber() does not return until its box is closed, so the typing is queued first
        // and runs inside the box's own event loop. The box is found as a child of the parent
        // passed in.
        QTimer::singleShot(50, [&] {
            CYnInputHelperBox* box = parent.findChild<CYnInputHelperBox*>();
            ASSERT_NE(box, nullptr);
            // The field drops keys that would make the text invalid instead of refusing the whole
            // input. "101" stops at "10", "1000" stops at "100" and "7a" keeps the "7".
            QTest::keyClicks(box->ui()->editText, QString::fromLatin1(c.keys));
            // Escape gives an empty result even though "42" was typed. An empty field is closed
            // with the cancel button.
            if (c.escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else if (box->ui()->editText->text().isEmpty())
                box->ui()->buttonCancel->click();
            else
                box->ui()->buttonOk->click();
        });
        EXPECT_EQ(QString::fromLatin1(c.result), CYnLiveFormTitle::askClassNumber(&parent));
    }
}

TEST(LiveTitleBar, TheQuickReplyMenuFollowsTheReplyRecords)
{
    Window w;
    CYnLiveFormTitle* t = w.title();
    QMenu* menu = t->replyMenu();

    // Before the first reset, new entries are appended.
    t->updateReplyMenu(replies(1, {{9, L"early"}}));
    // Without a reset there is neither a separator nor the settings entry, just the reply with its
    // prefix.
    EXPECT_EQ((std::vector<std::string>{"回early"}), menuTexts(menu));

    // The reset drops "early". The ampersand is doubled for the menu, which would otherwise take
    // it for a mnemonic, and the two entries with id 1 both stay.
    t->updateReplyMenu(replies(3, {{1, L"a&b"}, {2, L"<b>two</b>"}, {1, L"again"}}));
    EXPECT_EQ((std::vector<std::string>{"回a&&b", "回<b>two</b>", "回again", "--", "自定义设置"}),
              menuTexts(menu));
    // After a reset a new reply goes in front of the separator, so the settings entry stays last.
    t->updateReplyMenu(replies(1, {{3, L"three"}}));
    EXPECT_EQ((std::vector<std::string>{"回a&&b", "回<b>two</b>", "回again", "回three", "--", "自定义设置"}),
              menuTexts(menu));
    // The entry with id 2 gets the new text in its old place, and its "%1" is kept as it is.
    t->updateReplyMenu(replies(4, {{2, L"%1 new"}}));
    EXPECT_EQ("回%1 new", menuTexts(menu)[1]);
    // A delete removes every entry with the id, duplicates too.
    t->updateReplyMenu(replies(2, {{1, L""}}));
    QCoreApplication::processEvents();
    EXPECT_EQ((std::vector<std::string>{"回%1 new", "回three", "--", "自定义设置"}), menuTexts(menu));
    // Other actions and other records change nothing.
    t->updateReplyMenu(replies(7, {{3, L"x"}}));
    t->updateReplyMenu(nullptr);
    t->updateReplyMenu(std::make_shared<_YnBase>());
    EXPECT_EQ(4u, menuTexts(menu).size());

    w.handle.sent.clear();
    menu->actions().at(0)->trigger();
    menu->actions().at(1)->trigger();
    // A reply sends its id and the text without the menu prefix, and the changed text is the one
    // sent.
    EXPECT_EQ("reply 2 %1 new\nreply 3 three\n", joined(w.handle.sent));

    t->actionCustomReply()->trigger();
    EXPECT_TRUE(t->customReplyForm()->isVisible());

    // A new room empties the menu and hides the manager.
    t->initItem();
    EXPECT_TRUE(menu->actions().isEmpty());
    EXPECT_FALSE(t->customReplyForm()->isVisible());
}

TEST(LiveTitleBar, CloseAsksOnlyWhileSomeoneHoldsTheStage)
{
    struct Case
    {
        bool stage;
        int answer;
        int asked;
        bool closes;
    };
    // With nobody on the stage the window closes without a question, so the answer 0 is not used
    // there. With somebody on it, 0 keeps the window open and 1 closes it.
    for (const Case& c : {Case{false, 0, 0, true}, Case{true, 0, 1, false}, Case{true, 1, 1, true}}) {
        SCOPED_TRACE(std::to_string(c.stage) + "/" + std::to_string(c.answer));
        Window w;
        w.form->show();
        w.handle.second = c.stage;
        int asked = 0;
        // Replaces the blocking question and counts how often it is asked. The question has to
        // belong to the form.
        CYnLiveFormTitle::setAskFunction([&](QWidget* parent) {
            EXPECT_EQ(parent, w.form);
            ++asked;
            return c.answer;
        });
        w.title()->buttonClose()->click();
        // The close arrives later through the event loop, so it is waited for. That nothing closes
        // can be seen only by letting events run for a fixed while.
        if (c.closes)
            EXPECT_TRUE(pumpUntil([&] { return w.handle.closes > 0; }));
        else
            pump(500);
        EXPECT_EQ(c.asked, asked);
        EXPECT_EQ(c.closes, w.handle.closes > 0);
        EXPECT_EQ(!c.closes, w.form->isVisible());
        // The function refers to locals of this loop pass, so it must not stay set after them.
        CYnLiveFormTitle::setAskFunction(nullptr);
    }
}

TEST(LiveTitleBar, WindowStatesMaximiseOnTheWindowsOwnScreen)
{
    // Two made-up screens side by side with different usable areas: the second starts at x = 1920
    // and leaves out its top 30 pixels. Using the first screen, or the full area of the second,
    // would give another geometry.
    setYnScreenGeometry(std::make_shared<CYnFixedScreenGeometry>(
        QVector<YnScreenInfo>{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)},
                              {QRect(1920, 0, 2560, 1440), QRect(1920, 30, 2560, 1410)}}));
    Window w;
    CYnLiveFormTitle* t = w.title();
    w.form->show();
    const QRect normal(2000, 100, 1282, 758);
    w.form->setGeometry(normal);
    QCoreApplication::processEvents();
    // Maximised means the usable area grown by 16 pixels on every side: the corner is (1904, 14)
    // and the size 2592 by 1442.
    const QRect filled = QRect(1920, 30, 2560, 1410).adjusted(-16, -16, 16, 16);

    struct Case
    {
        int state;
        bool maximizedBefore;
        bool maximizedAfter;
        QRect geometry;
    };
    // The cases run in sequence and each starts from the state the one before left. State 2, Qt's
    // maximised flag alone, maximises; 0 and 1 change nothing; 3 and 4 restore the normal geometry
    // when maximised.
    for (const Case& c :
         {Case{0, false, false, normal}, Case{1, false, false, normal}, Case{2, false, true, filled},
          Case{0, true, true, filled}, Case{1, true, true, filled}, Case{3, true, false, normal},
          Case{2, false, true, filled}, Case{4, true, false, normal}}) {
        SCOPED_TRACE(c.state);
        // Guards the sequence: if an earlier case ended in the wrong state, the later results
        // would mislead.
        ASSERT_EQ(c.maximizedBefore, t->isMaximized());
        t->onWindowState(Qt::WindowStates(c.state), true);
        EXPECT_EQ(c.maximizedAfter, t->isMaximized());
        EXPECT_EQ(c.maximizedAfter, t->buttonRestore()->isVisible());
        EXPECT_EQ(!c.maximizedAfter, t->buttonMaximize()->isVisible());
        EXPECT_EQ(c.geometry, w.form->geometry());
    }

    // A double click toggles between the two.
    QTest::mouseDClick(t, Qt::LeftButton, Qt::NoModifier, QPoint(200, 18));
    EXPECT_TRUE(t->isMaximized());
    EXPECT_EQ(filled, w.form->geometry());
    QTest::mouseDClick(t, Qt::LeftButton, Qt::NoModifier, QPoint(200, 18));
    EXPECT_FALSE(t->isMaximized());
    EXPECT_EQ(normal, w.form->geometry());

    // The compact layout while maximised keeps the geometry it leaves and the
    // maximise button comes back; maximising from it returns to the full
    // layout first.
    w.form->ui()->setRoleMode(2);
    t->buttonMaximize()->click();
    ASSERT_TRUE(t->isMaximized());
    // Going compact ends the maximised state, so the maximise button is back although nobody
    // pressed restore.
    t->buttonHideLeft()->click();
    EXPECT_FALSE(t->isMaximized());
    EXPECT_TRUE(t->buttonMaximize()->isVisible());
    EXPECT_FALSE(t->buttonRestore()->isVisible());
    EXPECT_TRUE(t->buttonShowLeft()->isVisible());
    EXPECT_FALSE(t->labelTitle()->isVisible());
    EXPECT_TRUE(t->labelNetstatus()->text().isEmpty());
    EXPECT_FALSE(w.form->ui()->leftColumn->isVisible());
    // Maximising from the compact layout brings back the left column, the title and the network
    // text, and then fills the same area as before.
    t->buttonMaximize()->click();
    EXPECT_TRUE(t->isMaximized());
    EXPECT_FALSE(t->buttonShowLeft()->isVisible());
    EXPECT_TRUE(t->buttonTicket()->isVisible());
    EXPECT_TRUE(t->labelTitle()->isVisible());
    EXPECT_EQ(QStringLiteral("流畅"), t->labelNetstatus()->text());
    EXPECT_TRUE(w.form->ui()->leftColumn->isVisible());
    EXPECT_EQ(filled, w.form->geometry());
    // A new room restores first.
    t->initItem();
    EXPECT_FALSE(t->isMaximized());
    // The screen layout is shared by the whole program, so the made-up one must not stay for later
    // tests.
    setYnScreenGeometry(nullptr);
}

TEST(LiveTitleBar, TheCompactLayoutByRoleMode)
{
    struct Case
    {
        int mode;
        bool ticket, notice, setting, netText;
    };
    // The compact layout hides the ticket button in mode 1 and drops the network text in mode 2.
    // The notice and setting buttons follow the mode as in the full layout.
    for (const Case& c : {Case{1, false, false, false, true}, Case{2, true, true, true, false},
                          Case{3, true, true, false, true}}) {
        SCOPED_TRACE(c.mode);
        Window w;
        CYnLiveFormTitle* t = w.title();
        w.form->show();
        w.form->ui()->setRoleMode(c.mode);
        t->buttonHideLeft()->click();
        EXPECT_FALSE(t->labelTitle()->isVisible());
        EXPECT_EQ(c.ticket, t->buttonTicket()->isVisible());
        EXPECT_EQ(c.notice, t->buttonNotice()->isVisible());
        EXPECT_EQ(c.setting, t->buttonSetting()->isVisible());
        EXPECT_EQ(c.netText, !t->labelNetstatus()->text().isEmpty());
        t->buttonShowLeft()->click();
        EXPECT_TRUE(t->labelTitle()->isVisible());
        // Checked in every mode because mode 1 had hidden the button: the way back has to show it
        // again.
        EXPECT_TRUE(t->buttonTicket()->isVisible());
    }
}

TEST(LiveTitleBar, HostileTextsShowAsTyped)
{
    Window w;
    CYnLiveFormTitle* t = w.title();
    w.form->show();
    for (const QString& text : hostileTexts()) {
        SCOPED_TRACE(text.left(40).toStdString());
        w.form->ui()->setWindowTitleText(text);
        EXPECT_EQ(text, t->labelTitle()->text());
        EXPECT_EQ(Qt::PlainText, t->labelTitle()->textFormat());
        EXPECT_EQ(text, w.form->windowTitle());
        // The tool-tip is an escaped rich text: it shows the same characters.
        QTextDocument doc;
        // Parsing the tool-tip as HTML gives what a user would read. A "<b>" that was not escaped
        // would be taken as markup and be missing from the plain text.
        doc.setHtml(t->labelTitle()->toolTip());
        EXPECT_EQ(text, doc.toPlainText());

        t->updateReplyMenu(replies(3, {{1, text.toStdWString()}}));
        QString shown = t->replyMenu()->actions().at(0)->text();
        // Undoes the doubling made for the menu: "&Quit" is stored as "&&Quit" after the prefix
        // and becomes "&Quit" again.
        EXPECT_EQ(QStringLiteral("回") + text, shown.replace(QStringLiteral("&&"), QStringLiteral("&")));
        w.handle.sent.clear();
        t->replyMenu()->actions().at(0)->trigger();
        ASSERT_EQ(1u, w.handle.sent.size());
        // The command carries the text as it came, without the prefix and without doubled
        // ampersands.
        EXPECT_EQ("reply 1 " + text.toStdString(), w.handle.sent[0]);

        CYnLiveFormTitleTicket ticket;
        // The same text serves as course name and as address, so both labels are checked in one
        // go.
        ticket.showAt(QPoint(10, 10), text, text);
        EXPECT_EQ(QStringLiteral("我正在学习“") + text + QStringLiteral("”你也快来学习吧！"),
                  ticket.ui()->labelTip->text());
        EXPECT_EQ(text, ticket.ui()->labelUrl->text());
        EXPECT_EQ(Qt::PlainText, ticket.ui()->labelTip->textFormat());
        EXPECT_EQ(Qt::PlainText, ticket.ui()->labelUrl->textFormat());
        doc.setHtml(ticket.ui()->labelUrl->toolTip());
        EXPECT_EQ(text, doc.toPlainText());
    }
}

TEST(LiveTitleBar, TheTicketOpensOnHoverAndCopiesTheInvitation)
{
    Window w;
    CYnLiveFormTitle* t = w.title();
    w.form->show();
    // An empty course name leaves the quotation marks in the sentence with nothing between them.
    w.handle.courseName = L"";
    // The ticket opens left of the button; keep it on the (small) screen.
    const int buttonX = t->buttonTicket()->mapToGlobal(QPoint(0, 0)).x();
    // Moves the window so that the button is at x = 500. The popup starts 370 - 56 = 314 pixels
    // further left, at 186, and so stays on the screen.
    w.form->move(w.form->x() + 500 - buttonX, 0);
    QCoreApplication::processEvents();
    QEvent enter(QEvent::Enter);
    // The hover is sent straight to the button, without moving the pointer. sendEvent() finishes
    // before it returns, so the same event object can be used again below.
    QCoreApplication::sendEvent(t->buttonTicket(), &enter);
    CYnLiveFormTitleTicket* ticket = t->ticketForm();
    ASSERT_NE(ticket, nullptr);
    EXPECT_TRUE(ticket->isVisible());
    EXPECT_EQ(QSize(370, 208), ticket->size());
    EXPECT_EQ(QStringLiteral("我正在学习“”你也快来学习吧！"), ticket->ui()->labelTip->text());
    EXPECT_EQ(QStringLiteral("http://127.0.0.1:1/course/share/3021"), ticket->ui()->labelUrl->text());
    const QPoint corner = t->buttonTicket()->mapToGlobal(QPoint(0, 0));
    // The popup's right edge is 56 pixels right of the button's left edge, and its top is 36
    // pixels below the button's top.
    EXPECT_EQ(QPoint(corner.x() - (370 - 56), corner.y() + 36), ticket->pos());
    ticket->grab().save(QStringLiteral("title_ticket.png"));
    const QImage shot = ticket->grab().toImage();
    // The copy button's geometry is relative to its own parent, so the parent's position is added
    // to get coordinates in the grab.
    EXPECT_TRUE(hasColour(
        shot,
        ticket->ui()->buttonCopy->geometry().translated(ticket->ui()->buttonCopy->parentWidget()->pos()),
        QColor("#009aff")));

    // A second hover refreshes the texts on the same popup.
    w.handle.courseName = L"Calculus %1";
    QCoreApplication::sendEvent(t->buttonTicket(), &enter);
    EXPECT_EQ(ticket, t->ticketForm());
    EXPECT_EQ(QStringLiteral("我正在学习“Calculus %1”你也快来学习吧！"), ticket->ui()->labelTip->text());

    // Copy: two lines, a hide one second later by the popup's own timer.
    EXPECT_TRUE(ticket->isVisible());
    ticket->ui()->buttonCopy->click();
    EXPECT_TRUE(ticket->isVisible());
    EXPECT_EQ(ticket->ui()->labelTip->text() + "\n" + ticket->ui()->labelUrl->text(),
              QApplication::clipboard()->text());
    ASSERT_NE(ticket->ui()->copyTimer, nullptr);
    // The popup is the timer's parent, so the timer is destroyed with it and cannot fire for a
    // popup that is gone.
    EXPECT_EQ(ticket, ticket->ui()->copyTimer->parent());
    EXPECT_TRUE(ticket->ui()->copyTimer->isActive());
    EXPECT_TRUE(pumpUntil([&] { return !ticket->isVisible(); }, 5000));
    // The next copy reuses the same timer.
    QTimer* first = ticket->ui()->copyTimer;
    QCoreApplication::sendEvent(t->buttonTicket(), &enter);
    ticket->ui()->buttonCopy->click();
    EXPECT_EQ(first, ticket->ui()->copyTimer);
    EXPECT_TRUE(pumpUntil([&] { return !ticket->isVisible(); }, 5000));

    // Leaving the button hides the popup a second later (the pointer is not on it).
    QCoreApplication::sendEvent(t->buttonTicket(), &enter);
    ASSERT_TRUE(ticket->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(t->buttonTicket(), &leave);
    // The popup is still there right after the leave, as the hide waits for a delay.
    EXPECT_TRUE(ticket->isVisible());
    EXPECT_TRUE(pumpUntil([&] { return !ticket->isVisible(); }, 5000));
    // A new room hides it at once.
    QCoreApplication::sendEvent(t->buttonTicket(), &enter);
    t->initItem();
    EXPECT_FALSE(ticket->isVisible());
}

TEST(LiveTitleBar, TreasureAndNoticeOpeners)
{
    Window w;
    CYnLiveFormTitle* t = w.title();
    w.form->show();
    w.form->setGeometry(100, 100, 1282, 758);
    // The makers are shared by all live forms, so the one in place is kept and put back later. The
    // replacement below counts in a local of this test and must not outlive it.
    auto saved = CYnLiveForm::makers().treasurePublishForm;
    CYnLiveForm::makers().treasurePublishForm = nullptr;
    t->actionTreasure()->trigger();  // no maker: one log line, nothing opens
    EXPECT_EQ(nullptr, t->treasureForm());

    int made = 0;
    CYnLiveForm::makers().treasurePublishForm = [&](QWidget* parent) {
        ++made;
        auto* f = new QWidget(parent, Qt::Tool);
        f->resize(300, 200);
        return f;
    };
    t->actionTreasure()->trigger();
    // QPointer turns null when the widget is deleted, which the check after the second opening
    // uses.
    QPointer<QWidget> first = t->treasureForm();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    // Halving odd sizes rounds, so the two centres may be a pixel apart in each direction.
    EXPECT_LE((w.form->geometry().center() - first->geometry().center()).manhattanLength(), 2);
    t->actionTreasure()->trigger();
    // The second opening replaces the first form, which is deleted later through a posted event.
    // Ordinary event processing at this level may leave such deletions waiting, so they are
    // delivered here by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_EQ(2, made);
    EXPECT_TRUE(t->treasureForm()->isVisible());
    // A new room hides the form but does not drop it, so the pointer can still be used in the next
    // check.
    t->initItem();
    EXPECT_FALSE(t->treasureForm()->isVisible());
    CYnLiveForm::makers().treasurePublishForm = saved;

    // The notice editor opens with the chat's notice and answers the window.
    w.form->ui()->setRoleMode(3);
    // The notice is stored when it arrives and does not open the editor by itself; the click does.
    w.form->onRoomNotice(0, QStringLiteral("<i>today</i>"));
    EXPECT_FALSE(t->isEditorVisible());
    t->buttonNotice()->click();
    ASSERT_NE(t->noticeForm(), nullptr);
    EXPECT_TRUE(t->isEditorVisible());
    // Opening the editor makes the title the window's receiver for notices. The cast matters
    // because the seam holds the interface's address, which can differ from that of the title
    // object.
    EXPECT_EQ(w.form->ui()->seams.notice, static_cast<IYnLiveFormNotice*>(t));
}
