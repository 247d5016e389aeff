// The start list of a screen share and the custom-size dialog: what each
// button starts, the saved sizes as items, the add link that goes with the
// third size, the dialog's checks against an injected available area, and
// an item removed from inside its own delete click. The dialog and the
// items talk to the real live handle, whose room media records the calls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include "LiveShareTestKit.h"
#include "YnAddScreenForm.h"
#include "YnBalloonTip.h"
#include "YnFakeServices.h"
#include "YnFormRegistry.h"
#include "YnLiveHandle.h"
#include "YnScreenStartWidget.h"
#include "YnStartItem.h"

using namespace sharekit;

namespace {

class LiveShareStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        live = std::make_shared<lctest::FakeLive>(journal);
        live->mediaRoom = std::make_unique<lctest::FakeMedia>(journal);
        ynInstallLiveService(live);
        registerHandle(eIdLive, &handle);
    }
    void TearDown() override
    {
        unregisterHandle(eIdLive);
        ynInstallLiveService(nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CYnBalloonTip*>(w)) delete w;
    }
    // The texts of the toasts shown since the last call.
    QStringList toasts()
    {
        QStringList out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* tip = qobject_cast<CYnBalloonTip*>(w)) {
                out << tip->textLabel()->text();
                delete tip;
            }
        return out;
    }
    std::vector<std::string> mediaCalls() { return journal.starting("media."); }

    lctest::Journal journal;
    std::shared_ptr<lctest::FakeLive> live;
    CYnLiveHandle handle;
};

void release(QWidget* w)
{
    QMouseEvent ev(QEvent::MouseButtonRelease, QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

}  // namespace

TEST_F(LiveShareStart, ButtonsStartAndItemsFollowTheReportedSizes)
{
    CYnScreenStartWidget panel;
    std::vector<std::tuple<bool, int, int>> starts;
    std::vector<int> counts;
    QObject::connect(&panel, &CYnScreenStartWidget::signalStart,
                     [&](bool full, int w, int h) { starts.emplace_back(full, w, h); });
    QObject::connect(&panel, &CYnScreenStartWidget::signalItemCount, [&](int n) { counts.push_back(n); });
    panel.show();
    EXPECT_EQ(QSize(160, 48), panel.startButton()->size());
    EXPECT_EQ("playerControl_buttonStartPush", panel.fullShareButton()->objectName());

    panel.startButton()->click();
    panel.fullShareButton()->click();
    EXPECT_TRUE(panel.addLink()->isVisible());

    // Sizes as the media side reports them; the link goes with the third.
    panel.addItem(7, 1280, 720);
    panel.addItem(8, 800, 600);
    EXPECT_TRUE(panel.addLink()->isVisible());
    panel.addItem(9, 1024, 768);
    EXPECT_FALSE(panel.addLink()->isVisible());
    EXPECT_EQ((std::vector<int>{4, 5, 6}), counts);
    ASSERT_EQ(3, panel.items().size());
    CYnStartItem* second = panel.items().at(1);
    EXPECT_EQ(8, second->index());
    EXPECT_EQ(48, second->height());
    EXPECT_EQ(QStringLiteral("尺寸大小：800*600"), second->startButton()->sizeLabel()->text());
    second->startButton()->click();
    EXPECT_EQ((std::vector<std::tuple<bool, int, int>>{{false, 0, 0}, {true, 0, 0}, {false, 800, 600}}),
              starts);

    // Its delete link asks for the removal; the item stays until reported.
    release(second->deleteLabel());
    EXPECT_EQ((std::vector<std::string>{"media.removeShareSize(8)"}), mediaCalls());
    EXPECT_EQ(3, panel.items().size());
    panel.removeItem(8);
    EXPECT_EQ(2, panel.items().size());
    EXPECT_TRUE(panel.addLink()->isVisible());
    // An id no item has changes nothing but still reports the count.
    panel.removeItem(42);
    EXPECT_EQ(5, counts.back());
    panel.clearItems();
    EXPECT_EQ(3, counts.back()) << "the layout and the two buttons";
    EXPECT_TRUE(panel.items().isEmpty());
    EXPECT_FALSE(panel.addForm()->isVisible());
}

TEST_F(LiveShareStart, AnItemRemovedFromItsOwnDeleteClickGoesAfterTheClick)
{
    CYnScreenStartWidget panel;
    panel.addItem(3, 1280, 720);
    QPointer<CYnStartItem> item = panel.items().at(0);
    // The media side answers at once, from inside the click's handler.
    QObject::connect(item->deleteLabel(), &CYnLabel::signalMouseRelease, &panel,
                     [&panel] { panel.removeItem(3); });
    release(item->deleteLabel());
    EXPECT_TRUE(panel.items().isEmpty());
    EXPECT_FALSE(item.isNull()) << "still handling its click";
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(item.isNull());
}

TEST_F(LiveShareStart, TheDialogChecksSizesAgainstTheAvailableArea)
{
    // One 1920x1080 screen with a 40-pixel task bar: usable 1904x1024.
    Layout layout(oneScreen());
    CYnScreenStartWidget panel;
    panel.show();
    release(panel.addLink());
    CYnAddScreenForm* form = panel.addForm();
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(QSize(350, 230), form->size());
    struct Case
    {
        const char* width;
        const char* height;
        const char* toast;  // "" for none
        const char* call;   // "" for none
    };
    const std::vector<Case> cases = {
        {"1920", "1080", "超过屏幕最大范围", ""},
        {"1905", "1000", "超过屏幕最大范围", ""},
        {"1900", "1025", "超过屏幕最大范围", ""},
        {"399", "300", "宽度不能小于400，高度不能小于200", ""},
        {"400", "199", "宽度不能小于400，高度不能小于200", ""},
        {"", "300", "", ""},
        {"0", "300", "", ""},
        {"400", "200", "", "media.addShareSize(400,200)"},
        {"1904", "1024", "", "media.addShareSize(1904,1024)"},
        {"1900", "1000", "", "media.addShareSize(1900,1000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + "x" + c.height);
        journal.clear();
        form->showCenter();
        form->widthEdit()->setText(c.width);
        form->heightEdit()->setText(c.height);
        form->okButton()->click();
        const QStringList shown = toasts();
        if (*c.toast) {
            EXPECT_EQ(QStringList{QString::fromUtf8(c.toast)}, shown);
            EXPECT_TRUE(form->isVisible());
        } else {
            EXPECT_TRUE(shown.isEmpty());
        }
        EXPECT_EQ(*c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}, mediaCalls());
        if (*c.call) {
            EXPECT_FALSE(form->isVisible());
            EXPECT_EQ(c.width, form->widthEdit()->text().toStdString()) << "kept for the next opening";
        }
    }
    // The validator takes digits up to 100000 only.
    QLineEdit* edit = form->widthEdit();
    edit->clear();
    QTest::keyClicks(edit, "12a-3");
    EXPECT_EQ("123", edit->text().toStdString());
    form->cancelButton()->click();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(LiveShareStart, WithoutALiveHandleNothingIsAddedOrRemoved)
{
    unregisterHandle(eIdLive);
    Layout layout(oneScreen());
    CYnScreenStartWidget panel;
    panel.addItem(5, 800, 600);
    release(panel.items().at(0)->deleteLabel());
    CYnAddScreenForm* form = panel.addForm();
    form->show();
    form->widthEdit()->setText("800");
    form->heightEdit()->setText("600");
    form->okButton()->click();
    EXPECT_TRUE(mediaCalls().empty());
    EXPECT_TRUE(form->isVisible());
}
