/*
 * Tests path splitting, the lookup of the running program's folder, and creating, removing and
 * listing files. Path splitting works on text alone, while the tree tests build real entries in a
 * temporary folder owned by the fixture. Their helpers turn relative names into wide absolute
 * paths, the form most of the tested functions take. Failures are expected as false or an empty
 * list rather than as exceptions.
 */
#include <gtest/gtest.h>
#include <mycpp/myFile.h>
#include <mycpp/myString.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

#include "TestEnv.h"

using mycpp::myFile;
using mycpp::myString;

namespace {

std::wstring W(const QString& s)
{
    return s.toStdWString();
}

// Takes the vector by value, so the caller's list keeps its order.
std::vector<std::wstring> sorted(std::vector<std::wstring> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

struct PathCase
{
    std::wstring path;
    std::wstring directory;
    std::wstring fileName;
    std::wstring baseName;
    std::wstring extension;
};

TEST(MyFilePaths, ComponentsFollowFilesystemV3)
{
    // The extension starts at the last dot, so "archive.tar.gz" gives "archive.tar" and ".gz". A
    // trailing slash leaves "." as the file name, and a URL is split like any other path, keeping
    // the double slash in its directory.
    const std::vector<PathCase> cases = {
        {L"/a/b/report.txt", L"/a/b", L"report.txt", L"report", L".txt"},
        {L"/a/b/archive.tar.gz", L"/a/b", L"archive.tar.gz", L"archive.tar", L".gz"},
        {L"/a/b/README", L"/a/b", L"README", L"README", L""},
        {L"image.PNG", L"", L"image.PNG", L"image", L".PNG"},
        {L"/a/b/", L"/a/b", L".", L".", L""},
        {L"/data/用户/头像.jpg", L"/data/用户", L"头像.jpg", L"头像", L".jpg"},
        {L"http://host/pic/abc.jpeg", L"http://host/pic", L"abc.jpeg", L"abc", L".jpeg"},
        {L"", L"", L"", L"", L""},
    };
    for (const PathCase& c : cases) {
        const std::string label = myString::WideToUTF8(c.path);
        EXPECT_EQ(myFile::getDirectory(c.path), c.directory) << label;
        EXPECT_EQ(myFile::getFileName(c.path), c.fileName) << label;
        EXPECT_EQ(myFile::getBaseName(c.path), c.baseName) << label;
        EXPECT_EQ(myFile::getExtension(c.path), c.extension) << label;
    }
}

TEST(MyFilePaths, ProgramFolderIsNotTheWorkingDirectory)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString old = QDir::currentPath();
    // Moves away from the program's folder, so that a result taken from the working directory
    // would differ from the expected one.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));

    const std::wstring exe = myFile::getAbsFileName();
    // Ties the test to its executable: renaming the test_util_files target breaks this line.
    EXPECT_EQ(myFile::getFileName(exe), L"test_util_files");
    EXPECT_EQ(myFile::getAbsCurrentPath(), myFile::getDirectory(exe));
    // The program path is expected with links resolved, hence canonicalPath for a build folder
    // reached through a link.
    EXPECT_EQ(myFile::getAbsCurrentPath(), W(QDir(lctest::binDir()).canonicalPath()));
    EXPECT_EQ(myFile::getAbsCurrentPathW(), myFile::getAbsCurrentPath());
    EXPECT_EQ(myFile::getAbsFileNameW(), exe);
    EXPECT_EQ(myFile::getAbsCurrentPathA(), myString::WideToUTF8(myFile::getAbsCurrentPath()));
    EXPECT_NE(myFile::getAbsCurrentPath().back(), L'/');

    // Goes back before the temporary folder is deleted at the end of the scope. The checks above
    // are EXPECT, which do not return, so a failed one still gets here.
    QDir::setCurrent(old);
}

class MyFileTree : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::wstring path(const QString& rel) const { return W(m_dir.path() + "/" + rel); }
    // Relies on writeFile to create missing parent folders, as "a/b/c" style names need. The
    // ASSERT returns from this helper alone; the calling test goes on, marked as failed.
    void touch(const QString& rel) { ASSERT_TRUE(lctest::writeFile(m_dir.path() + "/" + rel, "x")); }

    QTemporaryDir m_dir;
};

TEST_F(MyFileTree, CreateAndRemoveReportWhatHappened)
{
    const std::wstring deep = path("a/b/c");
    EXPECT_FALSE(myFile::isExist(deep));
    EXPECT_TRUE(myFile::createDirectories(deep));
    EXPECT_TRUE(myFile::isDirectory(deep));
    // False covers both "already there" and "could not be made", so a caller that needs the folder
    // has to ask isDirectory as well.
    EXPECT_FALSE(myFile::createDirectories(deep));  // already there: false, nothing changes
    EXPECT_FALSE(myFile::createDirectoriesW(deep));
    EXPECT_FALSE(myFile::createDirectoriesA(myString::WideToUTF8(deep)));
    EXPECT_TRUE(myFile::createDirectoriesA(myString::WideToUTF8(path("中文/目录"))));
    EXPECT_TRUE(myFile::isDirectory(path("中文/目录")));

    // Makes one level only, unlike createDirectories, which built a/b/c in one call.
    EXPECT_FALSE(myFile::createDirectory(path("x/y")));  // parent missing
    EXPECT_TRUE(myFile::createDirectory(path("x")));
    EXPECT_FALSE(myFile::createDirectory(path("x")));

    touch("a/b/c/file.txt");
    EXPECT_FALSE(myFile::createDirectories(path("a/b/c/file.txt/sub")));  // a file in the way
    EXPECT_FALSE(myFile::createDirectories(L""));
    EXPECT_TRUE(myFile::isExist(path("a/b/c/file.txt")));
    EXPECT_TRUE(myFile::isExistA(myString::WideToUTF8(path("a/b/c/file.txt"))));
    EXPECT_FALSE(myFile::isDirectory(path("a/b/c/file.txt")));

    EXPECT_TRUE(myFile::remove(path("a/b/c/file.txt")));
    EXPECT_FALSE(myFile::isExist(path("a/b/c/file.txt")));
    EXPECT_FALSE(myFile::remove(path("a/b/c/file.txt")));  // missing: false
    touch("a/b/c/other.txt");
    EXPECT_TRUE(myFile::remove(path("a")));  // a folder with everything under it
    EXPECT_FALSE(myFile::isExist(path("a")));
    EXPECT_FALSE(myFile::remove(path("a")));
    EXPECT_FALSE(myFile::remove(L""));
    EXPECT_FALSE(myFile::isExist(L""));
}

TEST_F(MyFileTree, RemoveRefusedReportsFalse)
{
    // Permission bits do not hold back root, so the removal would succeed and the test would fail
    // for no fault of the code.
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores permissions";
    touch("locked/inner.txt");
    ::chmod(m_dir.path().toUtf8() + "/locked", 0500);
    // Deleting a file needs write permission on its folder, which mode 0500 takes away. The search
    // bit remains, so the file can still be found afterwards; 0700 is restored so that the fixture
    // can clean up.
    EXPECT_FALSE(myFile::remove(path("locked/inner.txt")));
    EXPECT_TRUE(myFile::isExist(path("locked/inner.txt")));
    ::chmod(m_dir.path().toUtf8() + "/locked", 0700);
}

struct ListCase
{
    std::vector<std::wstring> extensions;
    std::wstring type;
    std::vector<QString> expected;
};

TEST_F(MyFileTree, FileListByTypeWordAndExtension)
{
    touch("one.txt");
    touch("two.TXT");
    touch("three.log");
    touch("four.Log");
    touch("five.dat");
    touch("noext");
    touch("sub.txt/inside.txt");  // a folder whose name ends in .txt
    touch("plain/inside.log");
    // A link to a regular file counts both as "file" and as "symlink", so link.txt appears in both
    // lists.
    ASSERT_EQ(::symlink("one.txt", (m_dir.path() + "/link.txt").toUtf8().constData()), 0);
    // A named pipe is neither file, folder nor link, which makes it the entry for "other".
    ASSERT_EQ(::mkfifo((m_dir.path() + "/pipe.txt").toUtf8().constData(), 0600), 0);

    // For "dir" the extensions play no part: the same two folders come back with a list or
    // without. The other words filter by extension, ignoring case, so an empty list matches
    // nothing and "noext" never shows up. The word itself ignores case too, as L"FILE" shows.
    const std::vector<ListCase> cases = {
        {{L"txt", L"log"}, L"dir", {"plain", "sub.txt"}},
        {{}, L"dir", {"plain", "sub.txt"}},
        {{L"TXT", L"log"}, L"FILE", {"four.Log", "link.txt", "one.txt", "three.log", "two.TXT"}},
        {{L"txt"}, L"all", {"link.txt", "one.txt", "pipe.txt", "sub.txt", "two.TXT"}},
        {{L"txt"}, L"symlink", {"link.txt"}},
        {{L"txt"}, L"other", {"pipe.txt"}},
        {{L"dat"}, L"file", {"five.dat"}},
        {{}, L"all", {}},
        {{}, L"file", {}},
        {{L".txt"}, L"all", {}},  // the list holds extensions without their dot
    };
    for (const ListCase& c : cases) {
        std::vector<std::wstring> expected;
        for (const QString& name : c.expected) expected.push_back(path(name));
        // Both sides are sorted because the order of directory entries is not fixed.
        EXPECT_EQ(sorted(myFile::getFileList(W(m_dir.path()), c.extensions, c.type)), sorted(expected))
            << myString::WideToUTF8(c.type);
    }
    // A missing folder and a path naming a plain file both give an empty list.
    EXPECT_TRUE(myFile::getFileList(path("missing"), {L"txt"}, L"all").empty());
    EXPECT_TRUE(myFile::getFileList(path("one.txt"), {L"txt"}, L"all").empty());
}
