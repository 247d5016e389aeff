// The troop card against the stand-in service: the owner renames the troop,
// changes its temporary-session setting and its logo; a member sees no edit
// button and a forced update is rolled back; a failed upload and a file that
// is no picture; the owner-and-manager strip.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "ProfileTestKit.h"
#include "YnAvatarLabel.h"
#include "YnDataFormTroop.h"
#include "YnDataFormTroopUi.h"
#include "YnImRecords.h"
#include "YnServices.h"

using namespace profiletest;
using lctest::pumpFor;
using lctest::pumpUntil;

namespace {

CYnDataFormTroop* troopCard()
{
    return dynamic_cast<CYnDataFormTroop*>(getForm(eIdDataTroop));
}

SharedIMTroopPtr cachedTroop(int id)
{
    auto im = ynIm();
    return im ? std::dynamic_pointer_cast<_IMTroop>(im->getDialog(true, id)) : nullptr;
}

class ProfileTroopTest : public SignedInClient
{
protected:
    void TearDown() override
    {
        delete troopCard();
        SignedInClient::TearDown();
    }

    // Signs in and waits for the troop and its members, and until the
    // sign-in's troop list and member lists are in: a member list that
    // arrives later resets an open card to its read page.
    SharedIMTroopPtr signInWithTroop(const std::wstring& name, const std::wstring& password, int troopId)
    {
        if (!signIn(name, password)) return nullptr;
        if (!pumpUntil([&] { return lists->listsIn(); }, 30000)) {
            ADD_FAILURE() << "the sign-in's troop and member lists did not come";
            return nullptr;
        }
        SharedIMTroopPtr troop = cachedTroop(troopId);
        if (!troop) return nullptr;
        if (!troop->getOwner()) {
            const int before = lists->memberLists(troopId);
            ynIm()->refreshTroopMembers(troopId);
            pumpUntil([&] { return lists->memberLists(troopId) > before; }, 15000);
        }
        return troop->getOwner() ? troop : nullptr;
    }

    QString picture(const QString& name)
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor("#3366cc"));
        const QString path = m_dir.path() + "/" + name;
        image.save(path, "PNG");
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(ProfileTroopTest, OwnerRenamesTogglesAndChangesTheLogo)
{
    SharedIMTroopPtr troop = signInWithTroop(L"bob", L"bob-teacher", 303);
    ASSERT_TRUE(troop) << j.text();
    // The stored troop of an earlier run is shown until the service's list.
    ASSERT_TRUE(pumpUntil([&] { return troop->tempChat == 0 && troop->name == L"七个管理员"; }, 10000));
    CYnDataFormTroop::showTroopDataById(303);
    CYnDataFormTroop* card = troopCard();
    ASSERT_NE(card, nullptr);
    CYnDataFormTroopUi* ui = card->ui();
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(pumpUntil([&] { return !ui->pushButton_edit->isHidden(); }, 5000));
    EXPECT_TRUE(ui->pushButton_allowTempMeeting->isChecked());
    EXPECT_TRUE(pumpUntil([&] { return ui->label_course->text() == "VIP数学"; }, 10000));

    // Rename with blanks around, and no more temporary sessions.
    ui->pushButton_edit->click();
    EXPECT_EQ(ui->stackedwidget_main->currentIndex(), 1);
    ui->lineEdit_name->setText("  周末数学  ");
    ui->pushButton_allowTempMeeting->click();
    ui->pushButton_finish->click();
    EXPECT_EQ(ui->stackedwidget_main->currentIndex(), 0);
    EXPECT_EQ(ui->label_nameRead->text(), QString("周末数学")) << "shown at once";
    ASSERT_TRUE(pumpUntil([&] { return !lastImEvent(10002, "updateGroup").isEmpty(); }, 5000));
    EXPECT_EQ(lastImEvent(10002, "updateGroup"),
              (QJsonObject{{"groupId", 303}, {"name", "周末数学"}, {"tempChat", 1}}))
        << "no autoJoin key";
    pumpFor(500);
    EXPECT_EQ(troop->name, L"周末数学");
    EXPECT_EQ(troop->tempChat, 1);

    // A new logo: the upload's address becomes the troop's, its picture shown.
    ui->pushButton_edit->click();
    ASSERT_TRUE(card->pickLogo(picture("logo.png")));
    const QString picked = card->newLogoPath();
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(picked).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ui->pushButton_finish->click();
    ASSERT_TRUE(pumpUntil([&] { return QString::fromStdWString(troop->logo).contains("/upload/"); }, 10000));
    EXPECT_TRUE(pumpUntil(
        [&] {
            return lastImEvent(10002, "updateGroup")["logo"].toString() ==
                   QString::fromStdWString(troop->logo);
        },
        5000));
    EXPECT_TRUE(pumpUntil(
        [&] {
            return troop->logoImage && QFile::exists(QString::fromStdWString(troop->logoImage->localPath));
        },
        10000));
    EXPECT_FALSE(QFile::exists(picked)) << "the re-encoded picture goes once uploaded";

    // Another member's client sees the new name.
    delete troopCard();
    stopClient();
    startClient();
    SharedIMTroopPtr seen = signInWithTroop(L"alice", L"liveclass-demo", 303);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->name, L"周末数学");
    EXPECT_EQ(seen->tempChat, 1);
}

TEST_F(ProfileTroopTest, MemberIsRefusedAndRolledBack)
{
    SharedIMTroopPtr troop = signInWithTroop(L"alice", L"liveclass-demo", 301);
    ASSERT_TRUE(troop) << j.text();
    CYnDataFormTroop::showTroopDataById(301);
    CYnDataFormTroopUi* ui = troopCard()->ui();
    EXPECT_TRUE(ui->pushButton_edit->isHidden()) << "alice is a plain member";

    // Forced through the hidden button: the service refuses, the name comes
    // back, the edit page keeps what was typed.
    ui->pushButton_edit->click();
    ui->lineEdit_name->setText("偷偷改名");
    ui->pushButton_finish->click();
    EXPECT_EQ(troop->name, L"偷偷改名") << "optimistic";
    ASSERT_TRUE(pumpUntil([] { return !lastBalloonText().isEmpty(); }, 10000));
    EXPECT_EQ(lastBalloonText(), QString("修改失败，错误码：1"));
    EXPECT_EQ(troop->name, L"周末英语班");
    EXPECT_EQ(ui->stackedwidget_main->currentIndex(), 1);
    EXPECT_EQ(ui->lineEdit_name->text(), QString("偷偷改名"));
    EXPECT_EQ(ui->label_nameRead->text(), QString("周末英语班"));

    // An empty name is refused before anything changes or goes out.
    closeBalloons();
    const int sent = imEvents(10001).size();
    ui->lineEdit_name->setText("   ");
    ui->pushButton_finish->click();
    EXPECT_EQ(lastBalloonText(), QString("群名称不能为空"));
    EXPECT_EQ(troop->name, L"周末英语班");
    pumpFor(300);
    EXPECT_EQ(imEvents(10001).size(), sent);
}

TEST_F(ProfileTroopTest, LogoFailuresAndFilesThatAreNoPicture)
{
    SharedIMTroopPtr troop = signInWithTroop(L"bob", L"bob-teacher", 301);
    ASSERT_TRUE(troop) << j.text();
    CYnDataFormTroop::showTroopDataById(301);
    CYnDataFormTroop* card = troopCard();
    CYnDataFormTroopUi* ui = card->ui();

    // A text file named as a picture never reaches the upload.
    ui->pushButton_edit->click();
    const QString fake = m_dir.path() + "/notes.jpg";
    lctest::writeFile(fake, "this is no picture\n");
    EXPECT_FALSE(card->pickLogo(fake));
    EXPECT_TRUE(card->newLogoPath().isEmpty());
    EXPECT_FALSE(lastBalloonText().isEmpty());
    closeBalloons();

    // The file dialog's choice goes the same way.
    YnProfileOpeners openers;
    QString dialogFolder;
    openers.pickPicture = [&](const QString&, const QString& folder, const QString&) {
        dialogFolder = folder;
        return picture("pick.png");
    };
    ynSetProfileOpeners(openers);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(ui->label_logo_edit_bottom, &release);
    ynClearProfileOpeners();
    EXPECT_FALSE(card->newLogoPath().isEmpty());
    EXPECT_NE(dialogFolder, QString("//"));
    EXPECT_TRUE(QDir(dialogFolder).exists());

    // The upload fails: the picked picture is dropped, the edit page shows.
    armFault("/live/course/upload", QJsonObject{{"kind", "status"}, {"status", 500}});
    const std::wstring logo = troop->logo;
    ui->pushButton_finish->click();
    ASSERT_TRUE(pumpUntil([] { return !lastBalloonText().isEmpty(); }, 10000));
    EXPECT_EQ(lastBalloonText(), QString("更改头像失败，错误码：-1"));
    EXPECT_EQ(ui->stackedwidget_main->currentIndex(), 1);
    EXPECT_TRUE(card->newLogoPath().isEmpty());
    EXPECT_EQ(troop->logo, logo);
}

TEST_F(ProfileTroopTest, OwnerAndManagerStrip)
{
    SharedIMTroopPtr troop = signInWithTroop(L"bob", L"bob-teacher", 303);
    ASSERT_TRUE(troop) << j.text();
    struct Case
    {
        int troopId;
        int shown;
        bool line;
        bool more;
    } cases[] = {{303, 6, true, true}, {304, 6, true, false}, {305, 1, false, false}};
    for (const Case& c : cases) {
        SharedIMTroopPtr t = cachedTroop(c.troopId);
        ASSERT_TRUE(t) << c.troopId;
        if (!t->getOwner()) ynIm()->refreshTroopMembers(c.troopId);
        ASSERT_TRUE(pumpUntil([&] { return t->getOwner() != nullptr; }, 10000));
        CYnDataFormTroop::showTroopDataById(c.troopId);
        CYnDataFormTroop* card = troopCard();
        int visibleSlots = 0;
        for (auto* label : card->avatarLabels()) visibleSlots += label->isVisible() ? 1 : 0;
        EXPECT_EQ(visibleSlots, c.shown) << c.troopId;
        EXPECT_EQ(card->lineLabel()->isVisible(), c.line) << c.troopId;
        EXPECT_EQ(card->moreLabel()->isVisible(), c.more) << c.troopId;
        if (c.more) EXPECT_EQ(card->moreLabel()->toolTip(), QString("一共7个管理员"));
    }
    // 303's first manager has no account: an empty picture and no name.
    CYnDataFormTroop::showTroopDataById(303);
    EXPECT_EQ(troopCard()->avatarLabels()[1]->toolTip(), QString());
    EXPECT_FALSE(troopCard()->avatarLabels()[2]->toolTip().isEmpty());
}

TEST_F(ProfileTroopTest, TheStripReadsItsPeopleUnderTheContactLock)
{
    SharedIMTroopPtr troop = signInWithTroop(L"bob", L"bob-teacher", 304);
    ASSERT_TRUE(troop) << j.text();
    SharedIMTroopMemberPtr owner = troop->getOwner();
    SharedYnUserContactPtr user = owner ? owner->getUser() : nullptr;
    ASSERT_TRUE(user);
    // The network thread merges a reply into the owner's contact: the card
    // opened meanwhile shows the merged name, never the half-written one.
    std::atomic<bool> locked{false};
    std::thread writer([&] {
        ynIm()->withContactFields([&] {
            user->remark = L"half-merged";
            locked = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the merge takes its time
            user->remark = L"merged owner";
        });
    });
    while (!locked) std::this_thread::yield();
    CYnDataFormTroop::showTroopDataById(304);
    writer.join();
    ASSERT_TRUE(troopCard());
    const QString tip = troopCard()->avatarLabels()[0]->toolTip();
    EXPECT_TRUE(tip.contains("merged owner")) << tip.toStdString();
    EXPECT_FALSE(tip.contains("half")) << tip.toStdString();
}

}  // namespace
