// The settings window with the real settings presenter: config.ini of the
// binary's own home, the ynUser row of a real shared database, the device
// choices, the wheel, the tabs and the autostart entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <thread>

#include "MainTestUtil.h"
#include "YnCfg.h"
#include "YnCurrentUser.h"
#include "YnElide.h"
#include <QTextDocument>
#include "YnFakeForms.h"
#include "YnFormRegistry.h"
#include "YnSettingForm.h"
#include "YnSettingFormUi.h"
#include "YnSettingHandle.h"

using namespace maintest;

namespace {

// One set of choices for the window. fps is the frame rate itself, which apply() looks up in the
// combo box's item data, not an index.
struct Values
{
    bool autorun, topmost, playTop, autoHide, hideTray, autoUpdate;
    int fps;
};

// Runs one form against one presenter and checks three places where a choice can end up: the
// configuration object, the database row and the autostart folder. A test calls open() first,
// because ui is null until then.
class SettingFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The configuration is a singleton that outlives a test, so the devices, microphone, frame
        // rate and clarity are set again here. This has to come before the presenter is built,
        // since it reads settings in its constructor.
        cfg.setDeviceLists({{"m1", "Mic One"}, {"m2", "Mic Two"}}, {{"s1", "Speaker"}}, {{"c1", "Camera"}});
        cfg.setMic("m1", "Mic One");
        cfg.setScreenFps(10);
        cfg.setScreenHd(true);
        signIn(42, 1);
        handle.reset(new CYnSettingHandle);
        registerHandle(eIdSetting, handle.get());
    }
    void TearDown() override
    {
        // The form goes while its presenter is still registered and alive. Deleting null is
        // harmless when a test never opened the window.
        delete form;
        unregisterHandle(eIdSetting);
        handle.reset();
    }

    // Makes the account current, adds it to the account store and then gives it its switches. Tray
    // hiding and auto-hide start as 1, and topmost is chosen by the caller so that two accounts
    // can differ.
    void signIn(int id, int topmost)
    {
        auto login = std::make_shared<_YnUserLogin>();
        login->id = id;
        login->username = L"user" + std::to_wstring(id);
        CYnCurrentUser::instance().setLogin(login, true);
        accounts.add(id, login->username, L"", false, false);
        _YnUserConfig row;
        row.isTopmost = topmost;
        row.isHideTray = 1;
        row.isAutoHide = 1;
        CYnCurrentUser::instance().copySwitches(row);
    }
    CYnSettingForm* open()
    {
        // The window is created once and reused, so a second open() tests showing it again, not
        // building it anew.
        if (!form) form = new CYnSettingForm;
        ui = form->ui();
        form->showForm();
        return form;
    }
    // For the radio pairs the wanted button is switched on, because switching off the checked
    // button of an exclusive group has no effect. A frame rate that is not offered makes
    // findData() return -1, which clears the selection.
    void apply(const Values& v)
    {
        ui->autoruncheckBox->setChecked(v.autorun);
        ui->topmostcheckBox->setChecked(v.topmost);
        ui->plawWindowTopCheckBox->setChecked(v.playTop);
        ui->autohidecheckBox->setChecked(v.autoHide);
        (v.hideTray ? ui->hidetotrayradioButton : ui->exitradioButton)->setChecked(true);
        (v.autoUpdate ? ui->autodownloadradioButton : ui->remindonlyradioButton)->setChecked(true);
        ui->frameratecomboBox->setCurrentIndex(ui->frameratecomboBox->findData(v.fps));
    }
    QString configText()
    {
        return QString::fromUtf8(lctest::readFile(QString::fromStdWString(cfg.getConfigFile())));
    }
    // Works out the expected file name from the running program, so it differs for the linked copy
    // used in the last test. Characters other than ASCII letters, digits, "-", "_" and "." become
    // "_": "live class" gives "live_class.desktop".
    QString autostartEntry() const
    {
        // The link names the file that was really started, whatever the arguments or the working
        // directory say.
        const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        QString name = QFileInfo(exe).completeBaseName();
        for (QChar& c : name)
            if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '-' && c != '_' && c != '.') c = '_';
        return accounts.path() + "/.config/autostart/" + name + ".desktop";
    }

    Accounts accounts;
    // A reference to the shared instance, not a copy: changes made here are what the presenter
    // sees, and they last beyond the test.
    CYnCfg& cfg = CYnCfg::instance();
    std::unique_ptr<CYnSettingHandle> handle;
    lctest::Journal journal;
    // Declared after the journal it writes to, so it is destroyed before it.
    lctest::FakeMainForm main{journal};
    CYnSettingForm* form = nullptr;
    CYnSettingFormUi* ui = nullptr;
};

TEST_F(SettingFormTest, RoundTrip)
{
    open();
    // The cast makes both sides the same base pointer type for the comparison.
    EXPECT_EQ(getForm(eIdSetting), static_cast<CYnObjectUi*>(form));
    EXPECT_EQ(form->size(), QSize(632, 487));
    // isVisibleTo() asks whether the widget itself was hidden, independent of whether the window
    // is on the screen.
    EXPECT_FALSE(ui->noticecheckBox->isVisibleTo(form));
    EXPECT_FALSE(ui->claritycomboBox->isVisibleTo(form));
    EXPECT_TRUE(ui->topmostcheckBox->isChecked());
    EXPECT_EQ(ui->devicescomboBox->currentText(), QString("Mic One"));
    EXPECT_EQ(ui->frameratecomboBox->count(), 3);
    EXPECT_EQ(ui->frameratecomboBox->currentData().toInt(), 10);
    EXPECT_EQ(ui->claritycomboBox->currentData().toBool(), true);

    // The two rows are opposites in each switch, so one that is ignored or stuck fails in at least
    // one pass.
    const Values rows[] = {
        {true, false, true, false, false, true, 15},
        {false, true, false, true, true, false, 12},
    };
    for (const Values& v : rows) {
        SCOPED_TRACE(v.fps);
        journal.clear();
        open();
        apply(v);
        // Moves the microphone along with the row: 15 picks index 1, "m2", and 12 picks index 0,
        // "m1".
        ui->devicescomboBox->setCurrentIndex(v.fps == 15 ? 1 : 0);
        // Closing is what saves; until here the new choices exist only in the widgets.
        ui->closeButton->click();
        EXPECT_FALSE(form->isVisible());
        // The row is read back from the database below, so pending writes have to be finished
        // first.
        Accounts::flush();
        const auto row = CYnDbMgr::instance().getUserById(42);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->isTopmost, v.topmost);
        EXPECT_EQ(row->isPlayWindowTopmost, v.playTop);
        EXPECT_EQ(row->isAutoHide, v.autoHide);
        EXPECT_EQ(row->isHideTray, v.hideTray);
        const QString ini = configText();
        EXPECT_TRUE(ini.contains(QString("is_startup=%1").arg(v.autorun ? 1 : 0))) << ini.toStdString();
        EXPECT_TRUE(ini.contains(QString("update_type=%1").arg(v.autoUpdate ? 1 : 0)));
        EXPECT_TRUE(ini.contains(QString("screen_fps=%1").arg(v.fps)));
        EXPECT_TRUE(ini.contains("is_screen_hd=1"));  // hidden, written back as loaded
        EXPECT_EQ(cfg.getMic().id, v.fps == 15 ? "m2" : "m1");
        EXPECT_TRUE(cfg.isMicChosen());
        // The entry must exist after the first row and be gone after the second, which also proves
        // that switching off removes the file.
        EXPECT_EQ(QFileInfo::exists(autostartEntry()), v.autorun) << autostartEntry().toStdString();
        // The main window is told about topmost at once: the first row gives "main.setValue(0,0)",
        // the second "main.setValue(0,1)".
        EXPECT_TRUE(journal.contains(std::string("main.setValue(0,") + (v.topmost ? "1" : "0") + ")"));
        // Shown again, the window keeps what it had when closed.
        open();
        EXPECT_EQ(ui->topmostcheckBox->isChecked(), v.topmost);
        EXPECT_EQ(ui->frameratecomboBox->currentData().toInt(), v.fps);
    }
    // Hiding does not save.
    ui->topmostcheckBox->setChecked(false);
    form->hideForm();
    Accounts::flush();
    // The second row stored 1 and the box was unchecked before hiding, so a 1 here means that the
    // change was dropped.
    EXPECT_EQ(CYnDbMgr::instance().getUserById(42)->isTopmost, 1);
}

TEST_F(SettingFormTest, DeviceListEdges)
{
    // A configured device that is not reported: the first is shown and
    // becomes the choice.
    cfg.setMic("gone", "Gone");
    // The presenter was built in SetUp with "m1" and holds its own settings, so the unknown device
    // has to be put there as well as in the configuration.
    handle->loadSettings()->sdkConfig->mic = cfg.getMic();
    open();
    EXPECT_EQ(ui->devicescomboBox->currentIndex(), 0);
    EXPECT_EQ(ui->devicescomboBox->currentData().toString(), QString("m1"));

    // No cameras: one no-devices item, and the choice stays as it was.
    form->setDeviceList(2, {}, _YnSdkDevice{});
    ASSERT_EQ(ui->cameracomboBox->count(), 1);
    EXPECT_EQ(ui->cameracomboBox->currentText(), QString("no camera devices"));
    EXPECT_TRUE(ui->cameracomboBox->currentData().toString().isEmpty());
    form->setDeviceList(7, {{"x", "X"}}, _YnSdkDevice{});  // no such kind: nothing
    cfg.setCamera("c-old", "Old camera");
    // Set after the list was emptied, so "c-old" can survive the close only if the placeholder's
    // empty data is not saved over it.
    handle->loadSettings()->sdkConfig->camera = cfg.getCamera();
    form->close();
    // Nobody picked "m1" by hand: the first device shown in place of "gone" is saved on close and
    // counts as chosen.
    EXPECT_EQ(cfg.getMic().id, "m1");
    EXPECT_TRUE(cfg.isMicChosen());
    EXPECT_EQ(cfg.getCamera().id, "c-old");
}

// A device name wider than the page is cut with "…" inside it, whole in the
// tool-tip; a name that fits has no tool-tip. The choice is the device's,
// whatever is shown.
TEST_F(SettingFormTest, LongDeviceNamesAreCutWithAnEllipsisInsideThePage)
{
    const std::string longName =
        "Microphone Array (Realtek(R) High Definition Audio with Dolby Atmos for Headphones, Front Panel Jack 2)";
    cfg.setDeviceLists({{"m1", "Mic One"}, {"m-long", longName}}, {{"s-long", longName}}, {{"c1", "Camera"}});
    cfg.setMic("m-long", longName);
    // The presenter's loaded settings are brought in line with the configuration, as they still
    // name "m1" from SetUp.
    handle->loadSettings()->sdkConfig->mic = cfg.getMic();
    open();
    // Kinds 0, 1 and 2 are microphone, speaker and camera, the same order as in setDeviceLists().
    // The last argument is the device to select.
    form->setDeviceList(0, {{"m1", "Mic One"}, {"m-long", longName}}, _YnSdkDevice{"m-long", longName});
    form->setDeviceList(1, {{"s-long", longName}}, _YnSdkDevice{"s-long", longName});
    form->setDeviceList(2, {{"c1", "Camera"}}, _YnSdkDevice{"c1", "Camera"});
    const QString whole = QString::fromStdString(longName);
    // Names the text expected from currentText() and whether the painted text should be shortened;
    // the two are checked separately.
    struct Case
    {
        QComboBox* box;
        QString current;
        bool cut;
    };
    const Case cases[] = {
        {ui->devicescomboBox, whole, true},
        {ui->playercomboBox, whole, true},
        {ui->cameracomboBox, QStringLiteral("Camera"), false},
    };
    QWidget* page = ui->widget_2;
    for (const Case& c : cases) {
        const std::string name = c.box->objectName().toStdString();
        EXPECT_EQ(c.box->currentText(), c.current) << name;
        // The tip is the name converted to rich text, which lets a long line wrap, so the plain
        // name would not compare equal.
        const QString tip = c.cut ? Qt::convertFromPlainText(c.current, Qt::WhiteSpaceNormal) : QString();
        // Waits up to three seconds, since the tip depends on the width the box has once the
        // layout has settled.
        EXPECT_TRUE(lctest::pumpUntil([&] { return c.box->toolTip() == tip; }, 3000))
            << name << ": " << c.box->toolTip().toStdString();
        // Both corners are expressed in the page's coordinates, because the box may sit inside
        // nested widgets.
        const QRect onPage(c.box->mapTo(page, QPoint(0, 0)), c.box->size());
        EXPECT_LE(onPage.right(), page->width()) << name << " runs past the page";
        // Stops the test on a plain combo box, as the next line uses the pointer.
        auto* elided = qobject_cast<CYnElidedComboBox*>(c.box);
        ASSERT_NE(elided, nullptr) << name;
        // U+2026 is the single character "…". Only the painted text ends with it; currentText()
        // above still returned the whole name.
        EXPECT_EQ(c.cut, elided->shownText().endsWith(QChar(0x2026))) << elided->shownText().toStdString();
    }
    // Choosing the short one drops the tool-tip.
    ui->devicescomboBox->setCurrentIndex(0);
    EXPECT_TRUE(ui->devicescomboBox->toolTip().isEmpty());
    form->close();
    EXPECT_EQ(cfg.getMic().id, "m1");
}

TEST_F(SettingFormTest, OddFrameRateShowsAndStoresTheFirst)
{
    // 13 is not among the offered rates 10, 12 and 15.
    cfg.setScreenFps(13);
    handle.reset(new CYnSettingHandle);  // reads screen_fps when it is built
    // The old presenter is already destroyed, so the new one must take over its registration
    // before the window is opened.
    registerHandle(eIdSetting, handle.get());
    open();
    EXPECT_EQ(ui->frameratecomboBox->currentIndex(), 0);
    form->close();
    // Closing stores what the box shows, so the 13 is replaced by the first rate, 10, without a
    // choice by the user.
    EXPECT_EQ(cfg.getScreenFps(), 10);
}

TEST_F(SettingFormTest, DeviceListsFromAWorkerThreadReachTheWindow)
{
    open();
    std::thread worker([this] {
        cfg.setDeviceLists({{"w1", "Worker Mic"}, {"w2", "Mic W2"}}, {}, {{"c9", "Cam"}});
    });
    // Joined before events are pumped, so the lists cannot change while the window takes them over
    // in the test's own thread.
    worker.join();
    // Waits for the camera only. The microphone and speaker boxes are then read without another
    // wait, so their lists must have arrived by that time.
    ASSERT_TRUE(
        lctest::pumpUntil([this] { return ui->cameracomboBox->currentData().toString() == "c9"; }, 3000));
    EXPECT_EQ(ui->devicescomboBox->itemText(1), QString("Mic W2"));
    // The worker sent an empty speaker list, which replaces "Speaker" with the no-devices text.
    EXPECT_EQ(ui->playercomboBox->currentText(), QString("no player devices"));
    EXPECT_EQ(ui->cameracomboBox->currentData().toString(), QString("c9"));
}

TEST_F(SettingFormTest, WheelScrollsThePageAndTabsFollowIt)
{
    open();
    QScrollBar* bar = ui->scrollArea->verticalScrollBar();
    // The player section begins at 400, so a shorter page could not scroll to it and the tab
    // checks below would mean nothing.
    ASSERT_GE(bar->maximum(), 400);
    for (QComboBox* box :
         {ui->devicescomboBox, ui->playercomboBox, ui->cameracomboBox, ui->frameratecomboBox}) {
        // Back to the top, so that scrolling down has room and a value above 0 can only come from
        // this box.
        bar->setValue(0);
        const int index = box->currentIndex();
        // An angle of -120 is one notch downwards, which on an ordinary combo box could select the
        // next item. Here the selection must stay and the page must move instead.
        QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
        EXPECT_EQ(box->currentIndex(), index) << box->objectName().toStdString();
        EXPECT_GT(bar->value(), 0) << box->objectName().toStdString();
    }
    struct Case
    {
        int value;
        bool player;
    };
    // 399 and 400 pin the border between the tabs. The return to 120 shows that the general tab is
    // checked again on the way up, and the maximum that the player tab holds to the end.
    for (const Case c : {Case{399, false}, Case{400, true}, Case{120, false}, Case{bar->maximum(), true}}) {
        bar->setValue(c.value);
        EXPECT_EQ(ui->playertabButton->isChecked(), c.player) << c.value;
        EXPECT_EQ(ui->generaltabButton->isChecked(), !c.player) << c.value;
    }
    // The opposite direction: clicking a tab moves the page to that section's start, 0 or 400.
    ui->generaltabButton->click();
    EXPECT_EQ(bar->value(), 0);
    ui->playertabButton->click();
    EXPECT_EQ(bar->value(), 400);
}

TEST_F(SettingFormTest, ASecondAccountGetsItsOwnSwitches)
{
    open();
    EXPECT_TRUE(ui->topmostcheckBox->isChecked());
    form->close();
    // Account 43 starts with topmost 0 where 42 had 1, so a value carried over in the reused
    // window would show.
    signIn(43, 0);
    open();
    EXPECT_FALSE(ui->topmostcheckBox->isChecked());  // refilled for the new account
    form->close();
    Accounts::flush();
    EXPECT_EQ(CYnDbMgr::instance().getUserById(43)->isTopmost, 0);
    // Closing under account 43 must write to its own row and leave the row of 42 alone.
    EXPECT_EQ(CYnDbMgr::instance().getUserById(42)->isTopmost, 1);
}

// The entry's Exec= holds the program's path quoted, whatever characters it
// has: a copy of this test under such a folder checks its own entry.
TEST_F(SettingFormTest, AutostartEntryWithSpacesAndQuotesInThePath)
{
    // The test runs in two roles. The parent prepares an awkward path and starts itself from there
    // with this variable set; the child takes this branch and checks the entry for its own path.
    if (qEnvironmentVariableIsSet("LC_SETTING_CHILD")) {
        open();
        ui->autoruncheckBox->setChecked(true);
        form->close();
        const QString entry = autostartEntry();
        const QString text = QString::fromUtf8(lctest::readFile(entry));
        const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        QString quoted = exe;
        // Backslashes come first, or those added for quotes and dollars would be doubled again.
        // The entry file is unescaped twice, once as a string and once as a quoted argument, so
        // $HOME is written as \\$HOME with two backslashes, and 50% becomes 50%%.
        quoted.replace("\\", "\\\\\\\\").replace("\"", "\\\\\"").replace("$", "\\\\$").replace("%", "%%");
        EXPECT_TRUE(text.contains("Exec=\"" + quoted + "\"\n"))
            << text.toStdString() << " / " << quoted.toStdString();
        open();
        ui->autoruncheckBox->setChecked(false);
        form->close();
        // Saving with the box off must remove the file, not just leave it disabled.
        EXPECT_FALSE(QFileInfo::exists(entry));
        return;
    }
    // Placed below the binary's own folder, because a hard link only works within one file system.
    QTemporaryDir dir(lctest::binaryDir() + "/test-home/autostart-XXXXXX");
    const QString folder = dir.path() + "/my \"class\" $HOME 50% 'x'";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString copy = folder + "/live class";
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    // A hard link makes /proc/self/exe in the child show the awkward path; a symbolic link would
    // resolve to the original file.
    ASSERT_EQ(::link(QFile::encodeName(self).constData(), QFile::encodeName(copy).constData()), 0);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_SETTING_CHILD", "1");
    // The copy runs from another folder, so the loader is told where to find the libraries.
    env.insert("LD_LIBRARY_PATH", lctest::binDir());
    child.setProcessEnvironment(env);
    // Error output is merged in, so a failure message below carries the child's whole report.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Only this test is run in the child. The variable keeps it from starting a further child.
    child.start(copy, {"--gtest_filter=SettingFormTest.AutostartEntryWithSpacesAndQuotesInThePath"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // Exit code 0 is not enough: a filter that matches no test also ends with 0. This line proves
    // that one test ran and passed.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

}  // namespace
