// The barrage layer over the video area: the treasure banner of another room
// slides in, stays ten seconds after the last announcement and lets the
// pointer through while nothing is shown; in the live window it is the part
// the window keeps centred at the player's top.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>

#include "LiveChatTestKit.h"
#include "TestEnv.h"
#include "YnBarrageContainer.h"
#include "YnBarrageWidget.h"
#include "YnLiveApiRecords.h"
#include "YnLiveEventType.h"
#include "YnLiveFeatures.h"
#include "YnLiveForm.h"
#include "YnLiveFormPlayer.h"

namespace {

std::shared_ptr<YNTeasureMsg> treasure(int courseId, const std::wstring& teacher)
{
    auto t = std::make_shared<YNTeasureMsg>();
    t->type = eLiveEventTreasure;
    t->courseId = courseId;
    t->teacherName = teacher;
    t->treasureId = 5;
    return t;
}

// The timer's timeout, as if ten seconds had passed.
void fire(QTimer* timer)
{
    QMetaObject::invokeMethod(timer, "timeout");
}

// A video area with a button under the layer's place.
struct Host
{
    QWidget host;
    QPushButton* below = new QPushButton(&host);
    CYnBarrageContainer* layer = new CYnBarrageContainer(&host, nullptr);
    Host()
    {
        host.resize(900, 500);
        below->setGeometry(0, 0, 900, 200);
        layer->move(236, 0);
        layer->raise();
        host.show();
    }
    // What a click in the middle of the layer's place reaches.
    QWidget* hit() { return host.childAt(layer->geometry().center()); }
};

}  // namespace

TEST(Barrage, IdleLayerLetsThePointerThrough)
{
    Host h;
    EXPECT_EQ(h.layer->size(), QSize(428, 78));
    EXPECT_FALSE(h.layer->banner()->isVisible());
    EXPECT_EQ(h.hit(), h.below);
    // Records that are not treasures change nothing.
    h.layer->onItemEvent(std::make_shared<_YnBase>());
    EXPECT_FALSE(h.layer->banner()->isVisible());
    EXPECT_EQ(h.hit(), h.below);
}

TEST(Barrage, AnnouncementSlidesInAndStaysTenSecondsAfterTheLast)
{
    Host h;
    h.layer->onItemEvent(treasure(3022, L"Bob"));
    EXPECT_TRUE(h.layer->banner()->isVisible());
    EXPECT_EQ(h.layer->banner()->nameLabel()->text(), "Bob");
    QPropertyAnimation* a = h.layer->slideAnimation();
    EXPECT_EQ(a->duration(), 500);
    EXPECT_EQ(a->easingCurve().type(), QEasingCurve::InOutBack);
    EXPECT_EQ(a->startValue().toRect(), QRect(0, -77, 428, 78));
    EXPECT_EQ(a->endValue().toRect(), QRect(0, 0, 428, 78));
    EXPECT_TRUE(h.layer->hideTimer()->isActive());
    EXPECT_EQ(h.layer->hideTimer()->interval(), 10000);
    // Once slid in (the animation run to its end here, not waited for), the
    // banner takes the clicks.
    a->setCurrentTime(a->duration());
    QWidget* hit = h.hit();
    ASSERT_NE(hit, h.below);
    EXPECT_TRUE(hit == h.layer->banner() || h.layer->banner()->isAncestorOf(hit));
    EXPECT_EQ(h.layer->banner()->geometry(), QRect(0, 0, 428, 78));

    // A second one replaces the content and restarts the ten seconds.
    lctest::pumpFor(200);
    const int before = h.layer->hideTimer()->remainingTime();
    h.layer->onItemEvent(treasure(3023, L"Eve"));
    EXPECT_EQ(h.layer->banner()->nameLabel()->text(), "Eve");
    EXPECT_GT(h.layer->hideTimer()->remainingTime(), before);
    EXPECT_EQ(h.layer->banner()->treasure()->courseId, 3023);

    fire(h.layer->hideTimer());
    EXPECT_FALSE(h.layer->banner()->isVisible());
    EXPECT_FALSE(h.layer->hideTimer()->isActive());
    EXPECT_EQ(h.hit(), h.below);
}

// The banner as it is painted: the teacher's name in its gold, and the
// newest announcement's name, as a banner that never showed another one
// paints it.
TEST(Barrage, TheBannerPaintsTheNewestTeachersName)
{
    const auto nameArea = [](Host& h) {
        h.layer->slideAnimation()->setCurrentTime(h.layer->slideAnimation()->duration());
        // The row gives the name its new width, as the event loop would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QLabel* name = h.layer->banner()->nameLabel();
        const QImage banner = h.layer->banner()->grab().toImage();
        return banner.copy(QRect(name->mapTo(h.layer->banner(), QPoint(0, 0)), name->size()));
    };
    const auto golden = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 200 && c.green() > 160 && c.blue() < 140;
            }
        return count;
    };
    Host h;
    h.layer->onItemEvent(treasure(3022, L"Bob"));
    const QImage bob = nameArea(h);
    EXPECT_GT(golden(bob), 10);
    h.layer->onItemEvent(treasure(3023, L"Eve Longername"));
    const QImage eve = nameArea(h);
    QDir().mkpath(lctest::binaryDir() + "/test-shots");
    h.layer->banner()->grab().save(lctest::binaryDir() + "/test-shots/barrage_banner.png");

    Host fresh;
    fresh.layer->onItemEvent(treasure(3023, L"Eve Longername"));
    EXPECT_EQ(eve, nameArea(fresh));
    EXPECT_NE(eve.size(), bob.size());
    h.layer->onItemEvent(treasure(3024, L"Bob"));
    EXPECT_EQ(nameArea(h), bob);
}

TEST(Barrage, TheBannersButtonEntersTheAnnouncedRoom)
{
    livechattest::Env env;
    Host h;
    h.layer->onItemEvent(treasure(3022, L"Bob"));
    h.layer->slideAnimation()->setCurrentTime(h.layer->slideAnimation()->duration());
    h.layer->banner()->button()->click();
    ASSERT_EQ(env.main.entered.size(), 1u);
    EXPECT_EQ(env.main.entered[0], 3022);
    // The next announcement's button enters its own room.
    h.layer->onItemEvent(treasure(3023, L"Eve"));
    h.layer->banner()->button()->click();
    ASSERT_EQ(env.main.entered.size(), 2u);
    EXPECT_EQ(env.main.entered[1], 3023);
}

TEST(Barrage, HostileTeacherNamesShowAsTyped)
{
    Host h;
    const std::vector<std::wstring> names = {L"<script>alert(1)</script>",
                                             L"<img src=x onerror=myGUIObject.clickSend('1')>",
                                             L"'",
                                             L"\\",
                                             L"a\u2028b",
                                             L"javascript:alert(1)"};
    for (const auto& n : names) {
        h.layer->onItemEvent(treasure(1, n));
        QLabel* name = h.layer->banner()->nameLabel();
        EXPECT_EQ(name->text(), QString::fromStdWString(n));
        EXPECT_EQ(name->textFormat(), Qt::PlainText);
    }
}

TEST(Barrage, TheLiveWindowHoldsTheLayerOverThePlayer)
{
    ynInstallLiveVotes();
    auto* form = new CYnLiveForm();
    CYnLiveFormUi* ui = form->ui();
    auto* layer = qobject_cast<CYnBarrageContainer*>(ui->barrage);
    ASSERT_NE(layer, nullptr);
    form->show();
    lctest::pumpFor(50);
    const QRect p = ui->player->geometry();
    EXPECT_EQ(layer->geometry().left(), p.left() + (p.width() - 428) / 2);
    EXPECT_EQ(layer->geometry().top(), p.top());
    // No live handle here: every treasure is of "another" room than 0.
    form->onLiveEvent(treasure(3022, L"Bob"));
    EXPECT_TRUE(layer->banner()->isVisible());
    EXPECT_EQ(layer->banner()->nameLabel()->text(), "Bob");
    delete form;
    CYnLiveForm::makers().barrage = nullptr;
}
