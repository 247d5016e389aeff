/*
 * Checks the autostart entry that setAutoStartup writes below the user's home folder. A TempHome
 * object comes first in each test, so the entry lands in a temporary home. The file text is then
 * compared with the quoting that desktop entries require.
 */
#include <gtest/gtest.h>
#include <mycpp/myStartup.h>

#include <QFile>

#include "TestEnv.h"

TEST(MyStartup, WritesAndRemovesTheAutostartEntry)
{
    lctest::TempHome home;
    ASSERT_TRUE(home.isValid());
    // The entry takes its name from the last part of the program path, here "liveclass".
    const QString entry = home.path() + "/.config/autostart/liveclass.desktop";

    ASSERT_TRUE(mycpp::myStartup::setAutoStartup(L"/opt/Live Class/liveclass", true));
    const QByteArray text = lctest::readFile(entry);
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nExec=\"/opt/Live Class/liveclass\"\n"));

    ASSERT_TRUE(mycpp::myStartup::setAutoStartup(L"/opt/Live Class/liveclass", false));
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_TRUE(mycpp::myStartup::setAutoStartup(L"/opt/Live Class/liveclass", false));  // nothing to undo
}

TEST(MyStartup, QuotesOrRefusesDangerousPaths)
{
    lctest::TempHome home;
    const QString dir = home.path() + "/.config/autostart/";

    ASSERT_TRUE(mycpp::myStartup::setAutoStartup(L"/opt/a$b`c\"d\\e%f/liveclass", true));
    EXPECT_TRUE(lctest::readFile(dir + "liveclass.desktop")
                    .contains("\nExec=\"/opt/a\\\\$b\\\\`c\\\\\"d\\\\\\\\e%%f/liveclass\"\n"));

    // A line break would add lines of its own to the entry.
    EXPECT_FALSE(mycpp::myStartup::setAutoStartup(L"/opt/x\nExec=/bin/evil", true));
    EXPECT_FALSE(mycpp::myStartup::setAutoStartup(L"relative/liveclass", true));
    EXPECT_FALSE(mycpp::myStartup::setAutoStartup(L"", true));
    EXPECT_FALSE(mycpp::myStartup::setAutoStartup(nullptr, true));
    EXPECT_FALSE(QFile::exists(dir + "x.desktop"));
}
