/*
 * Checks an INI-style configuration store against real files in a temporary folder. The fixture
 * supplies a path whose file does not exist yet; tests then write through myConfig, or plant bytes
 * directly, and compare both the values read back and the exact file text. Several tests open two
 * myConfig objects on one path, so that the file is what connects them. A parameterised suite
 * built on the same fixture covers file modes and symbolic links.
 */
#include <gtest/gtest.h>
#include <mycpp/myConfig.h>
#include <mycpp/myString.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>
#include <thread>
#include <vector>

#include "TestEnv.h"

using mycpp::myConfig;

class MyConfigFile : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so tests may rely on a usable
    // folder. The file itself is left uncreated, which the missing-file tests need.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.path() + "/config.ini";
        m_wpath = m_path.toStdWString();
    }
    QByteArray text() const { return lctest::readFile(m_path); }

    QTemporaryDir m_dir;
    QString m_path;
    std::wstring m_wpath;
};

TEST_F(MyConfigFile, MissingFileOrKeyGivesDefaults)
{
    myConfig cfg;
    EXPECT_EQ(cfg.read(L"liveclass", L"update_type", 0), 0);  // no file selected yet
    EXPECT_FALSE(cfg.write(L"liveclass", L"update_type", 1));
    ASSERT_TRUE(cfg.setFile(m_wpath.c_str()));
    EXPECT_EQ(cfg.read(L"liveclass", L"log_count", 5), 5);
    EXPECT_TRUE(cfg.read(L"liveclass", L"is_screen_hd", true));
    EXPECT_FALSE(cfg.read(L"liveclass", L"is_test", false));
    EXPECT_EQ(cfg.read(L"liveclass", L"mic", std::string()), "");
    EXPECT_EQ(cfg.read(L"liveclass", L"sdk_id", ""), "");
    EXPECT_FALSE(QFile::exists(m_path));  // reading creates nothing
}

TEST_F(MyConfigFile, EveryWriteReachesTheFileAtOnce)
{
    myConfig writer(m_wpath.c_str());
    // Opened before the file exists, yet it must see each later write of the other object. Values
    // kept from construction time would fail here.
    myConfig reader(m_wpath.c_str());
    ASSERT_TRUE(writer.write(L"liveclass", L"is_select_camera", true));
    EXPECT_EQ(text(), "[liveclass]\nis_select_camera=1\n");
    EXPECT_TRUE(reader.read(L"liveclass", L"is_select_camera", false));

    ASSERT_TRUE(writer.write(L"liveclass", L"log_count", -12));
    ASSERT_TRUE(writer.write(L"liveclass", L"is_select_camera", false));
    // A changed key keeps its place: is_select_camera goes from 1 to 0 on its own line, and
    // log_count stays behind it.
    EXPECT_EQ(text(), "[liveclass]\nis_select_camera=0\nlog_count=-12\n");
    EXPECT_EQ(reader.read(L"liveclass", L"log_count", 5), -12);
    EXPECT_FALSE(reader.read(L"liveclass", L"is_select_camera", true));
}

TEST_F(MyConfigFile, SectionsKeysAndValuesRoundTripExactly)
{
    myConfig cfg(m_wpath.c_str());
    struct Entry
    {
        std::wstring section, key;
        std::string value;
    };
    // Each row holds something a loose parser would damage: keys differing by case, outer spaces,
    // quotes, further '=' signs after the first, an empty value, non-ASCII names and a value that
    // starts like a comment.
    const std::vector<Entry> entries = {
        {L"liveclass", L"camera", "USB2.0 HD UVC WebCam: Integrated C"},
        {L"liveclass", L"Camera", "differs by case"},
        {L"liveclass", L"mic", "  padded  "},
        {L"liveclass", L"quoted", "\"in quotes\""},
        {L"liveclass", L"equals", "a=b=c"},
        {L"liveclass", L"empty", ""},
        {L"其他", L"名字", "麦克风 (Realtek 高清晰音频)"},
        {L"Other Section", L"key.with.dots", "; not a comment"},
    };
    for (const Entry& e : entries)
        ASSERT_TRUE(cfg.write(e.section.c_str(), e.key.c_str(), e.value)) << e.value;
    // A fresh object has to take the values from the file. The fallback "default" also tells a
    // stored empty value from a lost key.
    myConfig again(m_wpath.c_str());
    for (const Entry& e : entries)
        EXPECT_EQ(again.read(e.section.c_str(), e.key.c_str(), std::string("default")), e.value);
    EXPECT_EQ(again.read(L"其他", L"名字", std::wstring()), L"麦克风 (Realtek 高清晰音频)");
    // CAMERA matches neither "camera" nor "Camera", so the lookup must not fall back to ignoring
    // case.
    EXPECT_EQ(again.read(L"liveclass", L"CAMERA", "none"), "none");
}

TEST_F(MyConfigFile, NarrowTextIsStoredUpToItsFirstZero)
{
    myConfig cfg(m_wpath.c_str());
    std::string name = "Microphone";
    // The string now has 11 characters, the last one a zero, while the file must receive the 10
    // before it.
    name.push_back('\0');
    ASSERT_TRUE(cfg.write(L"liveclass", L"mic", name));
    EXPECT_EQ(cfg.read(L"liveclass", L"mic", std::string()), "Microphone");
    EXPECT_EQ(text(), "[liveclass]\nmic=Microphone\n");
}

TEST_F(MyConfigFile, KeepsForeignLinesAndFindsHandWrittenKeys)
{
    // The planted file has a UTF-8 byte order mark, CRLF line ends, spaces around a key and its
    // value, and the same key in two sections.
    ASSERT_TRUE(lctest::writeFile(m_path,
                                  "\xEF\xBB\xBF; written by hand\r\n[liveclass]\r\n update_type = 1 \r\n"
                                  "sdk_id=dev\r\n\r\n[other]\r\nupdate_type=7\r\n"));
    myConfig cfg(m_wpath.c_str());
    EXPECT_EQ(cfg.read(L"liveclass", L"update_type", 0), 1);
    EXPECT_EQ(cfg.read(L"liveclass", L"sdk_id", ""), "dev");
    EXPECT_EQ(cfg.read(L"other", L"update_type", 0), 7);
    ASSERT_TRUE(cfg.write(L"liveclass", L"log_count", 9));
    ASSERT_TRUE(cfg.write(L"other", L"update_type", 8));
    // The new key goes after the last key of its section, before the blank line, and takes over
    // the CRLF ending. The spaces around update_type survive because that line is not rewritten,
    // and the 7 becomes 8 in [other] alone.
    EXPECT_EQ(
        text(),
        "\xEF\xBB\xBF; written by hand\r\n[liveclass]\r\n update_type = 1 \r\nsdk_id=dev\r\nlog_count=9\r\n"
        "\r\n[other]\r\nupdate_type=8\r\n");
}

TEST_F(MyConfigFile, BadValuesReadAsDefaultsAndUnsafeWritesAreRefused)
{
    ASSERT_TRUE(lctest::writeFile(m_path, "[liveclass]\nlog_count=many\nis_test=yes\nbig=99999999999\n"));
    myConfig cfg(m_wpath.c_str());
    // "many" is no number, so the caller's 5 comes back.
    EXPECT_EQ(cfg.read(L"liveclass", L"log_count", 5), 5);
    // The default is false, so true can only come from reading "yes" as a boolean.
    EXPECT_TRUE(cfg.read(L"liveclass", L"is_test", false));
    // 99999999999 is beyond the int range (2147483647) and gives the default instead of a wrapped
    // value.
    EXPECT_EQ(cfg.read(L"liveclass", L"big", 3), 3);

    // A line break would let a value plant keys of its own.
    EXPECT_FALSE(cfg.write(L"liveclass", L"mic", std::string("x\n[liveclass]\nis_test=1")));
    // Names that could not be read back are refused: ']' would close the section header early, and
    // key "a=b" with value 1 would give the line "a=b=1", which reads as key "a".
    EXPECT_FALSE(cfg.write(L"live]class", L"k", 1));
    EXPECT_FALSE(cfg.write(L"liveclass", L"a=b", 1));
    EXPECT_FALSE(cfg.write(L"liveclass", L"", 1));
    EXPECT_EQ(text(), "[liveclass]\nlog_count=many\nis_test=yes\nbig=99999999999\n");

    // The parent folder does not exist, and a write is expected to fail rather than create it.
    myConfig nowhere((m_dir.path() + "/missing/config.ini").toStdWString().c_str());
    EXPECT_FALSE(nowhere.write(L"liveclass", L"k", 1));
}

TEST_F(MyConfigFile, ConcurrentWritersLoseNothing)
{
    // Separate objects on one path: exclusion inside a single object would not be enough. If both
    // threads read the old text and wrote it back with their own key added, the later write would
    // drop the other's key.
    myConfig a(m_wpath.c_str());
    myConfig b(m_wpath.c_str());
    std::thread ta([&] {
        for (int i = 0; i < 40; ++i) a.write(L"liveclass", (L"a" + std::to_wstring(i)).c_str(), i);
    });
    std::thread tb([&] {
        for (int i = 0; i < 40; ++i) b.write(L"liveclass", (L"b" + std::to_wstring(i)).c_str(), i);
    });
    ta.join();
    tb.join();
    for (int i = 0; i < 40; ++i) {
        // The written values are 0 to 39, so -1 can only mean a missing key.
        EXPECT_EQ(a.read(L"liveclass", (L"a" + std::to_wstring(i)).c_str(), -1), i);
        EXPECT_EQ(a.read(L"liveclass", (L"b" + std::to_wstring(i)).c_str(), -1), i);
    }
}

// A write replaces the file, but what the user set on it stays: its mode, and
// a link stays a link with the new text in the file it leads to.
struct ConfigFileKind
{
    const char* name;
    int mode;            // mode of the existing file; 0: no file yet
    const char* linkTo;  // the config path is a link to this (relative) name
    int expectedMode;
};

class MyConfigFileKinds : public MyConfigFile, public ::testing::WithParamInterface<ConfigFileKind>
{
};

TEST_P(MyConfigFileKinds, WriteKeepsModeAndLinks)
{
    const ConfigFileKind& c = GetParam();
    // The file that should end up with the text. A relative link target is resolved from the
    // folder holding the link, here the temporary one.
    const QString real = c.linkTo ? m_dir.path() + "/" + c.linkTo : m_path;
    if (c.linkTo) {
        // The target's folder must exist beforehand, since a write does not make folders. The link
        // may still point to a file that does not exist yet.
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QFileInfo(real).absolutePath()));
        ASSERT_EQ(0, ::symlink(c.linkTo, m_path.toUtf8().constData()));
    }
    if (c.mode) {
        ASSERT_TRUE(lctest::writeFile(real, "[liveclass]\nlog_count=1\n"));
        // Set explicitly because the mode given to a new file depends on the umask of the process.
        ASSERT_EQ(0, ::chmod(real.toUtf8().constData(), static_cast<mode_t>(c.mode)));
    }
    myConfig cfg(m_wpath.c_str());
    ASSERT_TRUE(cfg.write(L"liveclass", L"log_count", 7));
    EXPECT_EQ(cfg.read(L"liveclass", L"log_count", 0), 7);

    struct stat st;
    // lstat describes the link itself, where stat follows it. Replacing the link with a regular
    // file would show up here even with the right text inside.
    ASSERT_EQ(0, ::lstat(m_path.toUtf8().constData(), &st));
    EXPECT_EQ(c.linkTo != nullptr, S_ISLNK(st.st_mode));
    ASSERT_EQ(0, ::stat(real.toUtf8().constData(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask removes the file type bits and keeps the permissions with the set-id and sticky
    // bits.
    EXPECT_EQ(c.expectedMode, static_cast<int>(st.st_mode & 07777));
    EXPECT_EQ("[liveclass]\nlog_count=7\n", lctest::readFile(real));
    // Nothing is left beside the file.
    for (const QString& folder : {m_dir.path(), QFileInfo(real).absolutePath()})
        EXPECT_TRUE(QDir(folder).entryList({"*.tmp*"}, QDir::Files | QDir::System).isEmpty());
}

// The 0640 row shows that the mode comes from the existing file, not from the 0600 a new file
// gets. The names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    MyConfig, MyConfigFileKinds,
    ::testing::Values(ConfigFileKind{"newFileIsPrivate", 0, nullptr, 0600},
                      ConfigFileKind{"privateStaysPrivate", 0600, nullptr, 0600},
                      ConfigFileKind{"groupReadableStays", 0640, nullptr, 0640},
                      ConfigFileKind{"linkWrittenThrough", 0600, "real/config.ini", 0600},
                      ConfigFileKind{"linkToMissingFile", 0, "real/new.ini", 0600}),
    [](const ::testing::TestParamInfo<ConfigFileKind>& info) { return std::string(info.param.name); });
