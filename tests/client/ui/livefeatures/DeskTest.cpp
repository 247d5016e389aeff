// The microphone desks: speakers first, then raised hands in the order they
// were raised, the queue numbers, the counts for the tip line, the contents
// width, scrolling, host-mode hover and click, and names shown as typed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include "DeskTestUtil.h"
#include "LiveFeaturesTestUtil.h"
#include "YnLiveDesktopView.h"
#include "YnLiveFormStageAvatarLabel.h"
#include "YnLiveMemberItem.h"

using namespace lftest;

namespace {

SharedYnUserLivePtr deskUser(int id, const std::wstring& name, bool hands, bool speaking)
{
    auto u = user(id, name);
    u->userControl->handsUp = hands ? 1 : 0;
    u->userControl->speaking = speaking ? 1 : 0;
    return u;
}

class Desks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.resize(300, 50);
        view.show();
    }
    // The names in the row's order.
    std::vector<std::wstring> order() const
    {
        std::vector<std::wstring> out;
        for (int r = 0; r < view.model()->rowCount(); ++r)
            out.push_back(view.model()->index(r, 0).data().toString().toStdWString());
        return out;
    }
    // Paints the row so every visible cell has its desk widget.
    void paintRow()
    {
        view.viewport()->grab();
        QApplication::processEvents();
    }
    int seatOf(int id)
    {
        CYnLiveDesktopViewItem* item = view.deskItem(id);
        return item ? item->seat() : -100;
    }

    RecordingLive live;
    LiveHandleScope scope{&live};
    CYnLiveDesktopView view;
};

}  // namespace

TEST_F(Desks, SpeakersComeFirstThenHandsInTheirOrderWithQueueNumbers)
{
    QSignalSpy info(&view, &CYnLiveDesktopView::signalDesktopInfo);
    view.addOrUpdateUser(deskUser(1, L"A", true, false));
    view.addOrUpdateUser(deskUser(2, L"B", true, false));
    view.addOrUpdateUser(deskUser(3, L"C", true, true));
    EXPECT_EQ(order(), (std::vector<std::wstring>{L"C", L"A", L"B"}));
    ASSERT_EQ(info.count(), 3);
    EXPECT_EQ(info.last(), (QList<QVariant>{1, 2}));
    paintRow();
    EXPECT_EQ(seatOf(1), 1);
    EXPECT_EQ(seatOf(2), 2);
    ASSERT_NE(view.deskItem(3), nullptr);
    EXPECT_TRUE(view.deskItem(3)->isTalking());
    EXPECT_FALSE(view.deskItem(1)->isTalking());
    // The speaker's talking frames run once a second; a raised hand's do not.
    EXPECT_TRUE(view.deskItem(3)->avatarLabel()->isAnimating());
    EXPECT_EQ(view.deskItem(3)->avatarLabel()->frameTimer()->interval(), 1000);
    EXPECT_FALSE(view.deskItem(1)->avatarLabel()->isAnimating());
    EXPECT_FALSE(view.deskItem(1)->avatarLabel()->innerLabel()->isVisible());
    EXPECT_EQ(view.deskItem(3)->toolTip(), QStringLiteral("抱下麦"));
    EXPECT_EQ(view.deskItem(1)->toolTip(), QStringLiteral("抱上麦"));

    // C leaves the microphone: A and B move up to 1 and 2.
    view.removeUser(3);
    EXPECT_EQ(info.last(), (QList<QVariant>{0, 2}));
    EXPECT_EQ(order(), (std::vector<std::wstring>{L"A", L"B"}));
    paintRow();
    EXPECT_EQ(seatOf(1), 1);
    EXPECT_EQ(seatOf(2), 2);

    // A raises the hand again: the same desk, and the counts still go out.
    const int before = info.count();
    view.addOrUpdateUser(deskUser(1, L"A", true, false));
    EXPECT_EQ(view.deskCount(), 2);
    EXPECT_EQ(info.count(), before + 1);
    EXPECT_EQ(info.last(), (QList<QVariant>{0, 2}));

    // B is put on the microphone: B first.
    view.addOrUpdateUser(deskUser(2, L"B", true, true));
    EXPECT_EQ(order(), (std::vector<std::wstring>{L"B", L"A"}));
    EXPECT_EQ(info.last(), (QList<QVariant>{1, 1}));

    // Removing an unknown id changes nothing and says nothing.
    const int quiet = info.count();
    view.removeUser(99);
    EXPECT_EQ(info.count(), quiet);

    view.clearUsers();
    EXPECT_EQ(view.deskCount(), 0);
    EXPECT_EQ(info.last(), (QList<QVariant>{0, 0}));
}

TEST_F(Desks, ContentsWidthAndScrollBounds)
{
    struct Row
    {
        int desks;
        int width;
    };
    for (const Row& r : {Row{1, 300}, Row{6, 300}, Row{7, 350}, Row{10, 500}}) {
        view.clearUsers();
        for (int i = 1; i <= r.desks; ++i)
            view.addOrUpdateUser(deskUser(i, L"u" + std::to_wstring(i), true, false));
        EXPECT_EQ(view.deskContentsSize().width(), r.width) << r.desks;
    }
    // Ten desks in a 150-pixel row: the bar ends at 350.
    view.resize(150, 50);
    QApplication::processEvents();
    view.doItemsLayout();
    QScrollBar* bar = view.horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    view.scrollDesks(false);
    EXPECT_EQ(bar->value(), 0);
    view.scrollDesks(true);
    view.scrollDesks(true);
    EXPECT_EQ(bar->value(), 100);
    view.scrollDesks(false);
    EXPECT_EQ(bar->value(), 50);
    for (int i = 0; i < 20; ++i) view.scrollDesks(true);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Scrolled by one desk, the first visible raised hand is number 2.
    bar->setValue(50);
    paintRow();
    EXPECT_EQ(seatOf(2), 2);
}

TEST_F(Desks, HostModeHoverAndClick)
{
    view.addOrUpdateUser(deskUser(1, L"A", true, false));
    view.addOrUpdateUser(deskUser(3, L"C", true, true));
    paintRow();
    CYnLiveDesktopViewItem* hand = view.deskItem(1);
    CYnLiveDesktopViewItem* speaker = view.deskItem(3);
    ASSERT_TRUE(hand && speaker);

    // Outside host mode: no hover, a click sends nothing.
    QCursor::setPos(hand->mapToGlobal(hand->rect().center()));
    hand->checkHover();
    EXPECT_FALSE(hand->isHovered());
    hand->click();
    speaker->click();
    EXPECT_TRUE(live.calls.empty());

    view.setHostMode(true);
    paintRow();
    EXPECT_TRUE(hand->hostMode());
    hand->checkHover();
    EXPECT_TRUE(hand->isHovered());
    // The "put on the microphone" icon (green) is drawn over the hovered hand.
    const QImage picture = hand->grab().toImage();
    EXPECT_TRUE(hasColour(picture, QRect(15, 15, 8, 8), QColor(0x22, 0xbf, 0x1f), 60));
    hand->click();
    speaker->click();
    EXPECT_EQ(live.calls, (std::vector<std::string>{"allowSpeak(1,1)", "allowSpeak(3,0)"}));
    // The cursor leaves; host mode off clears the hover.
    QCursor::setPos(view.mapToGlobal(QPoint(-200, -200)));
    hand->checkHover();
    EXPECT_FALSE(hand->isHovered());
    hand->checkHover();
    QCursor::setPos(hand->mapToGlobal(hand->rect().center()));
    hand->checkHover();
    view.setHostMode(false);
    paintRow();
    EXPECT_FALSE(hand->isHovered());
}

TEST_F(Desks, HostileNamesAreShownAsTyped)
{
    const std::vector<std::wstring> names = {L"<script>alert(1)</script>",
                                             L"<img src=x onerror=myGUIObject.clickSend('1')>",
                                             L"'",
                                             L"\\",
                                             L"a\u2028b",
                                             L"javascript:alert(1)",
                                             L"<b>bold</b>"};
    int id = 1;
    for (const std::wstring& name : names) {
        view.clearUsers();
        view.addOrUpdateUser(deskUser(id++, name, true, false));
        paintRow();
        const QRect cell = view.visualRect(view.model()->index(0, 0));
        QHelpEvent help(QEvent::ToolTip, cell.center(), view.viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(view.viewport(), &help);
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        // The plain form writes a line separator as a line break.
        QString typed = QString::fromStdWString(name);
        typed.replace(QChar(0x2028), QLatin1Char('\n'));
        EXPECT_EQ(shown.toPlainText(), typed);
        EXPECT_EQ(view.model()->index(0, 0).data().toString().toStdWString(), name);
        QToolTip::hideText();
    }
}
