// The room popups offscreen: which window an announcement gets (force x
// owner in front x managed course), where it goes, the countdowns, entering
// once, updates by id, and the big rocket's own page reaching GotoSee.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>

#include "TestEnv.h"
#include "YnImageWidgets.h"
#include "YnLivePopupForms.h"
#include "YnLivePopupManager.h"
#include "YnPopupLive.h"
#include "YnWebView.h"

namespace {

// The flags arrive as bools and are stored as 1 or 0. No imagePath is set, so a picture seen on a
// card can only have come through updatePopup.
std::shared_ptr<_YnPopupLiveImpl> record(int channelId, bool force, bool managed = false,
                                         const std::wstring& name = L"物理冲刺")
{
    auto r = std::make_shared<_YnPopupLiveImpl>();
    r->channelId = channelId;
    r->force = force ? 1 : 0;
    r->managedRoomOpen = managed ? 1 : 0;
    r->courseName = name;
    r->subject = L"期末复习";
    r->url = L"https://example.invalid/live";
    return r;
}

// The manager is one instance shared by every test, so each test has to leave it without open
// windows. Two replaceable functions stand between the popups and the real program: one says
// whether the owner is in front, the other enters a room. The fixture swaps both, so tests pick
// the first answer and read back the second's calls.
class LivePopups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda reads m_front at each call, so a test may change it between two showPopup
        // calls. It ignores the widget it is given.
        CYnLivePopupManager::frontPredicate() = [this](QWidget*) { return m_front; };
        // Saved before the next line overwrites it, because TearDown puts this very function back.
        m_savedEnter = CYnLivePopupFormBase::enterLiveFunction();
        CYnLivePopupFormBase::enterLiveFunction() = [this](int id) { m_entered.push_back(id); };
        m_owner.setGeometry(100, 80, 700, 500);
    }
    void TearDown() override
    {
        // Iterates over a copy: closing a popup can take its entry out of openPopups, which would
        // invalidate an iterator into the live map.
        for (const auto& entry :
             std::map<CYnLivePopupFormBase*, CYnLivePopupFormBase*>(manager()->openPopups()))
            entry.second->close();
        QApplication::processEvents();
        // processEvents called outside a running event loop does not deliver deferred deletes, so
        // they are sent explicitly. Windows waiting on deleteLater are then gone before the hooks
        // are restored and m_owner is destroyed.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Both replacement lambdas capture this, so they must not outlive the fixture.
        CYnLivePopupManager::frontPredicate() = &CYnLivePopupManager::isWindowInFront;
        CYnLivePopupFormBase::enterLiveFunction() = m_savedEnter;
    }

    static CYnLivePopupManager* manager() { return CYnLivePopupManager::instance(); }
    // Null when no open window has the id. The map is ordered by window pointer, so with two
    // windows of one id the result depends on their addresses, not on which was opened later.
    CYnLivePopupFormBase* last(int channelId)
    {
        CYnLivePopupFormBase* found = nullptr;
        for (const auto& entry : manager()->openPopups())
            if (entry.second->popupId() == channelId) found = entry.second;
        return found;
    }
    // QRect::right() is left + width - 1. For an available area of 800x600 at 0,0 it is 799, so
    // the expected card is at x 367, y 358.
    static QRect bottomRight()
    {
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        return QRect(a.right() - 432, a.height() - 242, 432, 242);
    }

    // Stands in for the window system's answer, so no test has to activate a real window.
    bool m_front = false;
    // Room ids in the order they were entered; a repeated id means a room was entered twice.
    std::vector<int> m_entered;
    std::function<void(int)> m_savedEnter;
    // Never shown: the tests use it only as the owner passed to showPopup and for its geometry.
    QWidget m_owner;
};

TEST_F(LivePopups, KindAndPlaceByForceFrontAndManagedCourse)
{
    struct Case
    {
        bool force, front, managed;
        const char* kind;  // nullptr: nothing made
        bool overOwner;    // centred on / laid over the owner, else bottom right
    };
    // Without force the result is a card, and front only decides its place. With force, front
    // picks the big or the small rocket, and a managed course suppresses both.
    const Case cases[] = {
        {false, false, false, "CYnLivePopupNotifyForm", false},
        {false, true, false, "CYnLivePopupNotifyForm", true},
        {false, true, true, "CYnLivePopupNotifyForm", true},
        {false, false, true, "CYnLivePopupNotifyForm", false},
        {true, false, false, "CYnLivePopupSmallRocket", false},
        {true, true, false, "CYnLivePopupBigRocket", true},
        {true, true, true, nullptr, false},
        {true, false, true, nullptr, false},
    };
    // Ids run from 501 to 508. Windows of earlier rows stay open, so a fresh id keeps last() from
    // finding one of them.
    int id = 500;
    for (const Case& c : cases) {
        ++id;
        m_front = c.front;
        const size_t before = manager()->openPopups().size();
        manager()->showPopup(record(id, c.force, c.managed), &m_owner);
        CYnLivePopupFormBase* form = last(id);
        if (!c.kind) {
            EXPECT_EQ(form, nullptr) << id;
            // The unchanged count also rules out a window registered under some other id.
            EXPECT_EQ(manager()->openPopups().size(), before) << id;
            continue;
        }
        ASSERT_NE(form, nullptr) << id;
        EXPECT_STREQ(form->metaObject()->className(), c.kind) << id;
        EXPECT_EQ(manager()->openPopups().size(), before + 1) << id;
        EXPECT_EQ(manager()->openPopups().at(form), form);
        // Only the geometry is checked here, since this window's page loads asynchronously;
        // BigRocketPageShowsTheRoomAsTextAndLeadsIn waits for the page before it checks
        // visibility.
        if (qobject_cast<CYnLivePopupBigRocket*>(form)) {
            EXPECT_EQ(form->geometry(), m_owner.geometry()) << id;
            continue;
        }
        EXPECT_TRUE(form->isVisible()) << id;
        EXPECT_EQ(form->size(), QSize(432, 242)) << id;
        // The owner at 100,80 sized 700x500 has its centre at 449,329.
        if (c.overOwner)
            EXPECT_EQ(form->geometry().center(), m_owner.geometry().center()) << id;
        else
            EXPECT_EQ(form->geometry(), bottomRight()) << id;
    }
    EXPECT_TRUE(m_entered.empty());

    // A record of another kind changes nothing.
    const size_t count = manager()->openPopups().size();
    manager()->showPopup(std::make_shared<_YnBase>(), &m_owner);
    manager()->updatePopup(std::make_shared<_YnBase>());
    EXPECT_EQ(manager()->openPopups().size(), count);
}

TEST_F(LivePopups, CardCountsDownAMinuteAndLeavesTheKeeper)
{
    manager()->showPopup(record(601, false, false, L"<b>x</b>"), &m_owner);
    auto* card = qobject_cast<CYnLivePopupNotifyForm*>(last(601));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("直播通知"));
    EXPECT_EQ(card->nameLabel()->text(), QStringLiteral("【<b>x</b>】"));
    EXPECT_EQ(card->nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(card->themeTextLabel()->text(), QStringLiteral("期末复习"));
    EXPECT_TRUE(card->countdown()->isActive());
    EXPECT_EQ(card->countdown()->interval(), 1000);
    card->tick();
    EXPECT_EQ(card->timerLabel()->text(), QStringLiteral("59s后自动关闭"));
    // One tick has passed; 58 more make 59 and leave 1s showing. No events are pumped in between,
    // so the running timer cannot add a tick of its own.
    for (int i = 2; i < 60; ++i) card->tick();
    EXPECT_EQ(card->timerLabel()->text(), QStringLiteral("1s后自动关闭"));
    EXPECT_EQ(last(601), card);
    // The sixtieth tick closes the card and drops it from openPopups at once, without events being
    // pumped.
    card->tick();
    EXPECT_EQ(last(601), nullptr);
    // Running out only dismisses the card, whereas the small rocket's countdown ends in entering
    // the room.
    EXPECT_TRUE(m_entered.empty());

    // "Watch now" enters the room once, 100 ms later.
    manager()->showPopup(record(602, false), &m_owner);
    auto* second = qobject_cast<CYnLivePopupNotifyForm*>(last(602));
    ASSERT_NE(second, nullptr);
    // Both clicks come before any events are pumped, so the second arrives while the first one's
    // delayed entry is still pending.
    second->watchButton()->click();
    second->watchButton()->click();
    ASSERT_TRUE(lctest::pumpUntil([&] { return !m_entered.empty(); }, 3000));
    EXPECT_EQ(m_entered, std::vector<int>{602});
    EXPECT_EQ(last(602), nullptr);
}

TEST_F(LivePopups, SmallRocketCountsFiveAndEntersOnce)
{
    m_front = false;
    manager()->showPopup(record(701, true), &m_owner);
    auto* rocket = qobject_cast<CYnLivePopupSmallRocket*>(last(701));
    ASSERT_NE(rocket, nullptr);
    EXPECT_EQ(rocket->windowTitle(), QStringLiteral("高能预警"));
    EXPECT_EQ(rocket->themeTextLabel()->text(), QStringLiteral("【物理冲刺】"));
    EXPECT_EQ(rocket->goButton()->text(), QStringLiteral("马上穿越"));
    rocket->countdown()->stop();  // the test drives the seconds
    // The first tick already shows 4, so these four ticks leave the fifth to show "go".
    const QStringList expected = {"马上穿越(4)", "马上穿越(3)", "马上穿越(2)", "马上穿越(1)"};
    for (const QString& text : expected) {
        rocket->tick();
        EXPECT_EQ(rocket->goButton()->text(), text);
    }
    // The user also presses; the countdown's end then adds nothing.
    rocket->goButton()->click();
    rocket->tick();
    EXPECT_EQ(rocket->goButton()->text(), QStringLiteral("马上穿越(go)"));
    ASSERT_TRUE(lctest::pumpUntil([&] { return last(701) == nullptr; }, 3000));
    // Waits on after the window is gone, so that a second, delayed entry would still land in
    // m_entered and fail the comparison.
    lctest::pumpFor(200);
    EXPECT_EQ(m_entered, std::vector<int>{701});

    // The close button of a forced announcement enters as well.
    manager()->showPopup(record(702, true), &m_owner);
    auto* second = qobject_cast<CYnLivePopupSmallRocket*>(last(702));
    ASSERT_NE(second, nullptr);
    second->closeButton()->click();
    ASSERT_TRUE(lctest::pumpUntil([&] { return m_entered.size() == 2; }, 3000));
    EXPECT_EQ(m_entered.back(), 702);
}

TEST_F(LivePopups, UpdatesReachEveryWindowOfTheId)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("cover.png");
    QImage image(164, 100, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));

    // Two windows share id 801, and 802 is the bystander that must stay without a picture.
    manager()->showPopup(record(801, false), &m_owner);
    manager()->showPopup(record(801, false), &m_owner);
    manager()->showPopup(record(802, false), &m_owner);
    std::vector<CYnLivePopupNotifyForm*> cards;
    for (const auto& entry : manager()->openPopups())
        if (auto* card = qobject_cast<CYnLivePopupNotifyForm*>(entry.second)) cards.push_back(card);
    ASSERT_EQ(cards.size(), 3u);

    auto update = record(801, false);
    update->imagePath = picture.toStdWString();
    manager()->updatePopup(update);
    // No window has id 803, so this update must leave all three cards as they are.
    auto unmatched = record(803, false);
    unmatched->imagePath = picture.toStdWString();
    manager()->updatePopup(unmatched);
    int withPicture = 0;
    for (CYnLivePopupNotifyForm* card : cards) {
        // QLabel::pixmap() returns a null pointer while no pixmap is set, hence the two checks.
        const QPixmap* pixmap = card->picture()->pixmap();
        const bool has = pixmap && !pixmap->isNull();
        EXPECT_EQ(has, card->popupId() == 801) << card->popupId();
        withPicture += has ? 1 : 0;
    }
    EXPECT_EQ(withPicture, 2);
}

TEST_F(LivePopups, BigRocketPageShowsTheRoomAsTextAndLeadsIn)
{
    m_front = true;
    // If the page inserted this as HTML, the tag would become an element and "&amp;" would shrink
    // to "&". The text comparison and the img count below would then both fail.
    const std::wstring hostile = L"<img src=\"file:///etc/hostname\" onerror=\"x=1\">&amp;";
    manager()->showPopup(record(901, true, false, hostile), &m_owner);
    auto* rocket = qobject_cast<CYnLivePopupBigRocket*>(last(901));
    ASSERT_NE(rocket, nullptr);
    ASSERT_TRUE(lctest::pumpUntil([&] { return rocket->isPageStarted(); }, 15000));
    EXPECT_TRUE(rocket->isVisible());
    EXPECT_EQ(rocket->geometry(), m_owner.geometry());
    QWebFrame* frame = rocket->webView()->page()->mainFrame();
    EXPECT_EQ(frame->evaluateJavaScript("document.getElementById('roomName').textContent").toString(),
              QStringLiteral("【") + QString::fromStdWString(hostile) + QStringLiteral("】"));
    EXPECT_EQ(frame->evaluateJavaScript("document.querySelectorAll('img').length").toInt(), 0);
    EXPECT_FALSE(rocket->webView()->page()->settings()->testAttribute(QWebSettings::PluginsEnabled));
    // "立即穿越" leads in at once.
    frame->evaluateJavaScript("document.getElementById('goNow').click()");
    ASSERT_TRUE(lctest::pumpUntil([&] { return !m_entered.empty(); }, 3000));
    EXPECT_EQ(m_entered, std::vector<int>{901});

    // Without a press the page counts 5..GO, launches and calls GotoSee.
    manager()->showPopup(record(902, true), &m_owner);
    // The time limit covers loading the page as well as its whole countdown.
    ASSERT_TRUE(lctest::pumpUntil([&] { return m_entered.size() == 2; }, 20000));
    // Tells the entry into 902 from a second one into 901, which would also bring the size to 2.
    EXPECT_EQ(m_entered.back(), 902);
}

TEST_F(LivePopups, Screenshots)
{
    // Without the variable the test passes and writes nothing.
    const QString dir = qEnvironmentVariable("LC_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    manager()->showPopup(record(1001, false), &m_owner);
    manager()->showPopup(record(1002, true), &m_owner);
    last(1001)->grab().save(dir + "/popup_card.png");
    last(1002)->grab().save(dir + "/popup_small_rocket.png");
    // Switched only now: the forced record 1002 had to find the owner not in front to become the
    // small rocket.
    m_front = true;
    manager()->showPopup(record(1003, true), &m_owner);
    auto* rocket = qobject_cast<CYnLivePopupBigRocket*>(last(1003));
    ASSERT_TRUE(lctest::pumpUntil([&] { return rocket->isPageStarted(); }, 15000));
    lctest::pumpFor(300);
    rocket->grab().save(dir + "/popup_big_rocket.png");
}

}  // namespace
