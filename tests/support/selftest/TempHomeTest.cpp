// The temporary HOME every data-folder test relies on must really redirect
// Qt's standard locations and put the old values back afterwards.
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

#include "TestEnv.h"

TEST(TempHome, RedirectsDocumentsAndRestores)
{
    const QByteArray before = qgetenv("HOME");
    {
        lctest::TempHome home;
        ASSERT_TRUE(home.isValid());
        EXPECT_EQ(QDir::homePath(), home.path());
        EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), home.documents());
        EXPECT_TRUE(QDir(home.documents()).exists());
    }
    EXPECT_EQ(qgetenv("HOME"), before);
}
