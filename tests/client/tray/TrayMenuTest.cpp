// The tray icon's HTML menu under QtWebKit offscreen: the rows of each page,
// the item ids the bridge accepts, and no bridge for any other page.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

#include "TestEnv.h"
#include "YnSystemTrayMenu.h"

namespace {

class TrayMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        menu = new CYnSystemTrayMenu(QIcon(QStringLiteral(":/resources/images/tray/offline.png")));
        // The page made now loads: once it has, its height is fitted, and
        // its script says when it is ready.
        QSignalSpy loaded(menu->webView(), &QWebView::loadFinished);
        ASSERT_TRUE(lctest::pumpUntil(
            [&] { return loaded.count() > 0 && js("window.ynTrayReady === true").toBool(); }, 10000));
    }
    void TearDown() override
    {
        delete menu;
        lctest::pumpFor(10);
    }

    QWebFrame* frame() const { return menu->webView()->page()->mainFrame(); }
    QStringList shownRows() const
    {
        QStringList ids;
        for (const QWebElement& li : frame()->findAllElements("li"))
            if (li.styleProperty("display", QWebElement::ComputedStyle) != "none") ids << li.attribute("id");
        return ids;
    }
    QVariant js(const QString& script) { return frame()->evaluateJavaScript(script); }

    CYnSystemTrayMenu* menu = nullptr;
};

TEST_F(TrayMenuTest, PagesShowTheirRows)
{
    EXPECT_TRUE(menu->isBridgeAttached());
    EXPECT_EQ(menu->menuWidget()->width(), 176);
    EXPECT_EQ(menu->webView()->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(menu->webView()->settings()->testAttribute(QWebSettings::PluginsEnabled));
    EXPECT_EQ(menu->webView()->page()->linkDelegationPolicy(), QWebPage::DelegateAllLinks);
    EXPECT_EQ(frame()->title(), QString("托盘"));
    EXPECT_EQ(shownRows(), (QStringList{"li2", "li1"}));  // the page starts signed out
    menu->showPage(0);
    const int loginHeight = menu->webView()->height();
    menu->showPage(1);
    EXPECT_EQ(shownRows(), (QStringList{"li5", "li6", "li4", "li3", "li1"}));
    EXPECT_GT(menu->webView()->height(), loginHeight);
    menu->showPage(7);  // not a page: nothing changes
    EXPECT_EQ(shownRows().size(), 5);
    menu->showPage(0);
    EXPECT_EQ(shownRows(), (QStringList{"li2", "li1"}));
    EXPECT_EQ(menu->webView()->height(), loginHeight);
    EXPECT_EQ(js("typeof jQuery").toString(), QString("function"));
}

TEST_F(TrayMenuTest, ClickItemAcceptsOnlyTheSixIds)
{
    QSignalSpy exitSpy(menu, &CYnSystemTrayMenu::signalItemExit);
    QSignalSpy showSpy(menu, &CYnSystemTrayMenu::signalItemShow);
    QSignalSpy changeSpy(menu, &CYnSystemTrayMenu::signalItemChange);
    QSignalSpy settingSpy(menu, &CYnSystemTrayMenu::signalItemSetting);
    QSignalSpy connectSpy(menu, &CYnSystemTrayMenu::signalItemConnect);
    QSignalSpy disconnectSpy(menu, &CYnSystemTrayMenu::signalItemDisconnect);
    QSignalSpy* spies[] = {&exitSpy, &showSpy, &changeSpy, &settingSpy, &connectSpy, &disconnectSpy};
    auto total = [&] {
        int n = 0;
        for (QSignalSpy* s : spies) n += s->count();
        return n;
    };
    struct Case
    {
        const char* id;
        int signal;  // index into spies, -1 none
    };
    const Case cases[] = {{"1", 0},  {"2", 1},  {"3", 2}, {"4", 3},   {"5", 4},   {"6", 5},   {"0", -1},
                          {"7", -1}, {"x", -1}, {"", -1}, {"01", -1}, {" 1", -1}, {"+1", -1}, {"1e0", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        menu->trayMenu()->show();
        const int before = total();
        const int signalBefore = c.signal >= 0 ? spies[c.signal]->count() : 0;
        // Through the page's bridge, as a click does it.
        js(QString("myGUIObject.clickItem('%1')").arg(c.id));
        EXPECT_FALSE(menu->trayMenu()->isVisible());
        if (c.signal < 0) {
            EXPECT_EQ(total(), before);
        } else {
            EXPECT_EQ(total(), before + 1);
            EXPECT_EQ(spies[c.signal]->count(), signalBefore + 1);
        }
    }
}

TEST_F(TrayMenuTest, ClickingAPageItemSendsItsSignal)
{
    menu->showPage(1);
    QSignalSpy settingSpy(menu, &CYnSystemTrayMenu::signalItemSetting);
    QSignalSpy showSpy(menu, &CYnSystemTrayMenu::signalItemShow);
    js("$('#4').click()");
    EXPECT_EQ(settingSpy.count(), 1);
    js("$('#2').click()");  // the logo row has no handler
    EXPECT_EQ(showSpy.count(), 0);
    EXPECT_EQ(frame()->url(), QUrl(CYnSystemTrayMenu::kPageUrl));  // no link navigated
}

TEST_F(TrayMenuTest, OtherPagesGetNoBridge)
{
    menu->webView()->setHtml("<html><body><script>window.seen=typeof myGUIObject;</script></body></html>",
                             QUrl("http://127.0.0.1:9/"));
    ASSERT_TRUE(lctest::pumpUntil([this] { return js("window.seen").toString() == "undefined"; }, 5000));
    EXPECT_FALSE(menu->isBridgeAttached());
    menu->webView()->setHtml("<html><body><script>window.seen=typeof myGUIObject;</script></body></html>",
                             QUrl("file:///tmp/x.html"));
    ASSERT_TRUE(lctest::pumpUntil([this] { return js("window.seen").toString() == "undefined"; }, 5000));
    EXPECT_FALSE(menu->isBridgeAttached());
}

// The page is made when it is first needed (the menu opened, or the user
// signed in: the pages that follow are on the same engine), and what the
// program told the menu before that shows on it once it has loaded.
TEST(TrayMenuPage, MadeWhenFirstNeededWithThePageToldBefore)
{
    struct Case
    {
        const char* what;
        int told;  // -1 nothing, else the page shown before the menu opens
        bool madeBeforeOpening;
        QStringList rows;
    };
    const Case cases[] = {
        {"nothing told", -1, false, {"li2", "li1"}},
        {"signed in", 1, true, {"li5", "li6", "li4", "li3", "li1"}},
        {"signed in, then out", 0, false, {"li2", "li1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CYnSystemTrayMenu menu(QIcon(QStringLiteral(":/resources/images/tray/offline.png")));
        EXPECT_FALSE(menu.hasPage()) << "the page is made before anyone opens the menu";
        if (c.told == 0) menu.showPage(1);
        if (c.told >= 0) menu.showPage(c.told);
        // What the sign-in queued has run.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(menu.hasPage(), c.madeBeforeOpening);
        // Opened: the menu comes up with the page loaded and its rows chosen.
        menu.trayMenu()->popup(QPoint(20, 20));
        ASSERT_TRUE(menu.hasPage());
        ASSERT_TRUE(menu.isBridgeAttached());
        QWebFrame* frame = menu.webView()->page()->mainFrame();
        QStringList shown;
        for (const QWebElement& li : frame->findAllElements("li"))
            if (li.styleProperty("display", QWebElement::ComputedStyle) != "none")
                shown << li.attribute("id");
        EXPECT_EQ(shown, c.rows);
        EXPECT_EQ(menu.webView()->height(), c.rows.size() * 36 + 40) << "the height follows the rows";
        menu.trayMenu()->hide();
        lctest::pumpFor(10);
    }
}

}  // namespace
