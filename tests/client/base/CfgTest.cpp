// Configuration round-trip in a temporary HOME: folders, defaults, keys read
// on every access, device choices written back at teardown.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "TestEnv.h"
#include "YnCfg.h"

namespace {

// Drives CYnCfg from both sides: tests write config.ini and read it through the getters, or call
// setters and then look at the folders, the file text or a second CYnCfg. The fixture gives each
// test its own home, and each test builds its CYnCfg inside the body, after that home exists. Most
// settings pass through the file at once, while the device choice is checked in the file only
// after its object is destroyed.
QString qs(const std::wstring& s)
{
    return QString::fromStdWString(s);
}

class Cfg : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against a home that
    // could not be set up.
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    QString configPath() const { return home.documents() + "/LiveClass File/All Users/config.ini"; }
    // ASSERT_TRUE leaves only this helper: a failed write marks the test failed, but its body
    // carries on.
    void writeConfig(const QByteArray& body) { ASSERT_TRUE(lctest::writeFile(configPath(), body)); }

    lctest::TempHome home;
};

}  // namespace

TEST_F(Cfg, FoldersLiveUnderDocuments)
{
    CYnCfg cfg;
    EXPECT_EQ(qs(cfg.getSystemPath()), home.documents());
    EXPECT_TRUE(QDir(home.documents() + "/LiveClass File/All Users").exists());
    EXPECT_EQ(qs(cfg.getConfigFile()), configPath());
    // No user folders are set yet, so the image folder is an empty string, not a path without an
    // id.
    EXPECT_TRUE(cfg.getUserImageFolder().empty());

    cfg.setUserFolders(1234);
    const QString user = home.documents() + "/LiveClass File/1234/";
    EXPECT_EQ(qs(cfg.getUserFolder()), user);
    EXPECT_EQ(qs(cfg.getUserDbFolder()), user + "db/");
    EXPECT_EQ(qs(cfg.getUserImageFolder()), user + "image/");
    EXPECT_TRUE(QDir(user + "db").exists());
    EXPECT_TRUE(QDir(user + "image").exists());
    // The account's folders are the user's alone, also when they existed.
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions all = owner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                   QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Opens the folder to everybody first, so the second setUserFolders has to tighten a folder
    // that already exists.
    ASSERT_TRUE(QFile::setPermissions(user + "image", all));
    cfg.setUserFolders(1234);
    // The mask also drops the separate ReadUser, WriteUser and ExeUser flags that Qt reports for
    // the current user, which would break the equality.
    for (const QString& folder : {user, user + "db", user + "image"})
        EXPECT_EQ(owner, QFile::permissions(folder) & all) << folder.toStdString();
}

TEST_F(Cfg, MissingFileGivesEveryDefault)
{
    CYnCfg cfg;
    EXPECT_FALSE(cfg.isUpdateOff());
    EXPECT_FALSE(cfg.isDebug());
    EXPECT_FALSE(cfg.isDebugFile());
    EXPECT_FALSE(cfg.isLogTest());
    EXPECT_EQ(cfg.getLogCount(), 5);
    EXPECT_FALSE(cfg.isSdkTest());
    EXPECT_EQ(cfg.getRoomIdOffset(), 0);
    EXPECT_FALSE(cfg.isTest());
    EXPECT_EQ(cfg.getTeacherId(), 0);
    EXPECT_EQ(cfg.getMyRoomId(), 0);
    EXPECT_FALSE(cfg.isLoginSdk());
    EXPECT_EQ(cfg.getScreenFps(), 10);
    EXPECT_TRUE(cfg.isScreenHd());
    EXPECT_FALSE(cfg.isStartup());
    EXPECT_FALSE(cfg.isMicChosen() || cfg.isPlayerChosen() || cfg.isCameraChosen());
    EXPECT_TRUE(cfg.getMic().id.empty() && cfg.getPlayer().id.empty() && cfg.getCamera().id.empty());
}

TEST_F(Cfg, RoomIdOffsetByExactText)
{
    // The text must match whole and in case: "Dev", "tes" and "test2" all give 0.
    const std::pair<const char*, int> rows[] = {
        {"dev", 2000000}, {"test", 1000000}, {"Dev", 0}, {"tes", 0}, {"test2", 0}, {"", 0},
    };
    // One object serves all rows: had it kept its first answer, "test" would give 2000000 instead
    // of 1000000.
    CYnCfg cfg;
    for (const auto& r : rows) {
        // Written behind the object's back: every access reads the file.
        writeConfig(QByteArray("[liveclass]\nsdk_id=") + r.first + "\n");
        EXPECT_EQ(cfg.getRoomIdOffset(), r.second) << r.first;
    }
}

TEST_F(Cfg, KeysAreReadOnEveryAccess)
{
    CYnCfg cfg;
    // Each value differs from its default, such as log_count 9 against 5, so a key that is not
    // read shows up.
    writeConfig(
        "[liveclass]\nupdate_type=1\nlog_count=9\nis_test=1\nis_screen_hd=0\nscreen_fps=15\n"
        "isLoginSDK=1\nis_debug=1\nis_debug_file=1\nis_log_test=1\nis_sdk_test=1\nteacherId=3\nmyRoomId=4\n");
    EXPECT_TRUE(cfg.isUpdateOff());
    EXPECT_EQ(cfg.getLogCount(), 9);
    EXPECT_TRUE(cfg.isTest());
    EXPECT_FALSE(cfg.isScreenHd());
    EXPECT_EQ(cfg.getScreenFps(), 15);
    EXPECT_TRUE(cfg.isLoginSdk());
    EXPECT_TRUE(cfg.isDebug() && cfg.isDebugFile() && cfg.isLogTest() && cfg.isSdkTest());
    EXPECT_EQ(cfg.getTeacherId(), 3);
    EXPECT_EQ(cfg.getMyRoomId(), 4);

    cfg.setUpdateOff(false);
    cfg.setScreenFps(12);
    cfg.setScreenHd(true);
    // cfg is still alive here, so these setters must reach the file without waiting for its
    // destructor.
    CYnCfg other;  // a second reader of the same file sees the writes
    EXPECT_FALSE(other.isUpdateOff());
    EXPECT_EQ(other.getScreenFps(), 12);
    EXPECT_TRUE(other.isScreenHd());
    // update_type values other than 1 are "on".
    writeConfig("[liveclass]\nupdate_type=2\n");
    EXPECT_FALSE(cfg.isUpdateOff());
}

TEST_F(Cfg, StartupKeyAndAutostartEntry)
{
    CYnCfg cfg;
    cfg.setStartup(true);
    EXPECT_TRUE(cfg.isStartup());
    const QDir autostart(home.path() + "/.config/autostart");
    // Counts by pattern, so the test doesn't depend on the entry's file name.
    EXPECT_EQ(autostart.entryList({"*.desktop"}).size(), 1);
    cfg.setStartup(false);
    EXPECT_FALSE(cfg.isStartup());
    EXPECT_EQ(autostart.entryList({"*.desktop"}).size(), 0);
}

TEST_F(Cfg, DeviceChoicesRoundTrip)
{
    {
        CYnCfg cfg;
        cfg.setCamera("cam-id", "Camera One");
        EXPECT_TRUE(cfg.isCameraChosen());
        EXPECT_FALSE(cfg.isPlayerChosen());
        EXPECT_EQ(cfg.getCamera().name, "Camera One");
    }  // saved at destruction
    const QByteArray text = lctest::readFile(configPath());
    EXPECT_TRUE(text.contains("is_select_camera=1"));
    // A device never chosen is still written, as 0.
    EXPECT_TRUE(text.contains("is_select_player=0"));
    EXPECT_TRUE(text.contains("camera=cam-id"));

    CYnCfg again;
    EXPECT_TRUE(again.isCameraChosen());
    EXPECT_FALSE(again.isMicChosen());
    EXPECT_EQ(again.getCamera().id, "cam-id");  // read back equals the choice
}

TEST_F(Cfg, DeviceListsAndHasDevice)
{
    CYnCfg cfg;
    EXPECT_FALSE(cfg.hasDevice(0, "m1"));  // empty list
    int told = 0;
    cfg.setDeviceListsChanged([&] { ++told; });
    cfg.setDeviceLists({{"m1", "Mic"}}, {{"s1", "Speaker"}}, {{"c1", "Cam"}, {"c2", "Cam 2"}});
    // One call replaces three lists but notifies once.
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(cfg.hasDevice(0, "m1"));
    EXPECT_TRUE(cfg.hasDevice(1, "s1"));
    EXPECT_TRUE(cfg.hasDevice(2, "c2"));
    EXPECT_FALSE(cfg.hasDevice(2, "c"));
    // Three characters with a trailing NUL: a C-string comparison would stop early and wrongly
    // match "c2".
    EXPECT_FALSE(cfg.hasDevice(2, std::string("c2\0", 3)));  // exact, length included
    // Both ids are in the lists, so it is the kind outside 0 to 2 that gives false.
    EXPECT_FALSE(cfg.hasDevice(3, "c1"));
    EXPECT_FALSE(cfg.hasDevice(-1, "m1"));
    EXPECT_EQ(cfg.getSdkConfig()->cameraList.size(), 2u);
}

TEST_F(Cfg, BusyFlag)
{
    CYnCfg cfg;
    EXPECT_FALSE(cfg.isBusy());
    cfg.setBusy(true);
    EXPECT_TRUE(cfg.isBusy());
}
