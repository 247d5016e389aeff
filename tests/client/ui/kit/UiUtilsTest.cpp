// The free helpers: text resources, escaping, formatters, tables; and that
// every picture and sheet they name is in the compiled resources.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include "KitTestUtil.h"
#include "SanitizerSlowdown.h"
#include "YnFileDialogDates.h"
#include "YnResourceLoader.h"
#include "YnUiUtils.h"

// Calls the free helpers with fixed inputs and compares their exact results, then opens Qt's own
// file dialog and loads the compiled resources by path. The dialog tests start a timer before a
// blocking call; its slot inspects the open dialog from inside that call's event loop and rejects
// it, which lets the test go on to its checks. Translators, default locale, application font,
// style sheet and settings path belong to the whole process, so a test that changes them puts them
// back at its end. The resource test builds its list partly from the same path helpers that the
// table test checks.
TEST(UiUtils, ReadTextFileReadsUtf8AndCutsAtNul)
{
    // A file that cannot be read gives an empty string, the same result as an empty file, so a
    // caller cannot tell the two apart by the text.
    EXPECT_TRUE(readTextFile(":/resources/styles/missing.css").isEmpty());
    EXPECT_TRUE(readTextFile(defaultStyleSheetPath()).contains("global_widgetTitle"));

    QTemporaryDir dir;
    QFile f(dir.filePath("a.css"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is given because the literal holds a NUL: 25 bytes of text, the NUL and the first
    // letter of "tail" make 27. The reader must stop at byte 25 and decode the three bytes after
    // the comment's opening as the one character 中.
    f.write(QByteArray("QLabel{color:red;}/*\xe4\xb8\xad*/\0tail", 27));
    f.close();
    EXPECT_EQ(readTextFile(f.fileName()), QString::fromUtf8("QLabel{color:red;}/*中*/"));
    // The two texts are joined in argument order with nothing between them, and naming one file
    // twice gives its text twice.
    EXPECT_EQ(readTextFiles(f.fileName(), f.fileName()),
              readTextFile(f.fileName()) + readTextFile(f.fileName()));
}

TEST(UiUtils, EscapeHtmlEscapesTheAmpersandFirst)
{
    struct Case
    {
        QString in, out;
    };
    // Were the ampersand replaced after the angle brackets, "a<b" would first become "a&lt;b" and
    // then "a&amp;lt;b". Besides the markup characters, a space becomes &nbsp; and a backslash is
    // doubled, so the one backslash before the first case's e comes out as two.
    const Case cases[] = {
        {"a<b> \"c\" 'd' \\e", "a&lt;b&gt;&nbsp;&quot;c&quot;&nbsp;&apos;d&apos;&nbsp;\\\\e"},
        // Typed entities show as typed instead of turning into markup.
        {"&lt;script&gt;", "&amp;lt;script&amp;gt;"},
        {"a & b", "a&nbsp;&amp;&nbsp;b"},
        {"</div><img src=x onerror=alert(1)>", "&lt;/div&gt;&lt;img&nbsp;src=x&nbsp;onerror=alert(1)&gt;"},
        {"');alert(1);('", "&apos;);alert(1);(&apos;"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(escapeHtml(c.in), c.out) << c.in.toStdString();
}

TEST(UiUtils, SmallFormatters)
{
    struct Size
    {
        qint64 bytes;
        QString text;
    };
    // A 64-bit factor keeps the products below out of int arithmetic, where three times k * k * k
    // would already overflow.
    const qint64 k = 1024;
    // The value is cut down, not rounded: 1048575 bytes is one short of 1 MB and reads 1023KB. TB
    // is the last unit, so 1024 TB gives an empty text, and a negative count is written as plain
    // bytes.
    const Size sizes[] = {
        {0, "0B"},      {1023, "1023B"},        {1024, "1KB"},          {1048575, "1023KB"},
        {k * k, "1MB"}, {k * k * k * 3, "3GB"}, {k * k * k * k, "1TB"}, {k * k * k * k * k, ""},
        {-5, "-5B"}};
    for (const Size& s : sizes) EXPECT_EQ(byteSizeText(s.bytes), s.text) << s.bytes;

    struct Abbr
    {
        std::wstring name;
        bool firstTwo;
        std::wstring out;
    };
    // Without firstTwo, the names that begin with two ASCII letters keep their first two
    // characters (abc and ab1 both give ab), while 张小明 keeps its last two, 小明. A single leading
    // letter is not enough: "a b" gives the space and the b. With firstTwo the start is taken
    // whatever the script, and a name shorter than two characters comes back whole.
    const Abbr abbrs[] = {{L"张小明", false, L"小明"}, {L"abc", false, L"ab"},     {L"a", false, L"a"},
                          {L"", false, L""},           {L"张小明", true, L"张小"}, {L"ab1", false, L"ab"},
                          {L"a b", false, L" b"},      {L"x", true, L"x"}};
    for (const Abbr& a : abbrs) EXPECT_EQ(nameAbbreviation(a.name, a.firstTwo), a.out);

    EXPECT_TRUE(isAsciiLetter('a'));
    EXPECT_TRUE(isAsciiLetter('Z'));
    EXPECT_FALSE(isAsciiLetter('1'));
    EXPECT_FALSE(isAsciiLetter(0x4e2d));

    // The packed value holds alpha in its top byte, while QColor takes it as the last argument:
    // 0x80112233 is red 0x11, green 0x22, blue 0x33 with alpha 0x80.
    const QColor c = argbToColor(0x80112233u);
    EXPECT_EQ(c, QColor(0x11, 0x22, 0x33, 0x80));

    // The second argument selects the size folder, 0 for 24 and 2 for 40. An index outside the
    // sizes, above or below, gives an empty path and not some default size.
    EXPECT_EQ(defaultAvatarPath(7, 2), ":/resources/img/main/meeting/40/default_avatar_3.png");
    EXPECT_EQ(defaultAvatarPath(5, 0), ":/resources/img/main/meeting/24/default_avatar_1.png");
    EXPECT_TRUE(defaultAvatarPath(1, 5).isEmpty());
    EXPECT_TRUE(defaultAvatarPath(1, -1).isEmpty());

    EXPECT_EQ(defaultFontPixelSize(), 13);
    EXPECT_TRUE(defaultFontFamily().contains("Noto Sans CJK"));
}

TEST(UiUtils, DayTextSaysTodayAndTomorrowInWords)
{
    // Noon lies far from either midnight, so a shift of a whole day lands clearly inside the
    // neighbouring date. It is local time, which is why formatTimeT must give 12:00 below.
    const QDateTime noon(QDate::currentDate(), QTime(12, 0));
    const auto secs = [](const QDateTime& dt) { return unsigned(dt.toSecsSinceEpoch()); };
    EXPECT_EQ(dayText(secs(noon), "yyyy-MM-dd", true), QObject::tr("today"));
    EXPECT_EQ(dayText(secs(noon.addDays(1)), "yyyy-MM-dd", true), QObject::tr("tomorrow"));
    // Yesterday has no word of its own and falls back to the given format even with the flag set;
    // with the flag off, today does so too.
    EXPECT_EQ(dayText(secs(noon.addDays(-1)), "yyyy-MM-dd", true), noon.addDays(-1).toString("yyyy-MM-dd"));
    EXPECT_EQ(dayText(secs(noon), "yyyy-MM-dd", false), noon.toString("yyyy-MM-dd"));
    EXPECT_EQ(formatTimeT(int(secs(noon)), "hh:mm"), "12:00");
}

TEST(UiUtils, IdentityRoleGenderAndCategoryTables)
{
    EXPECT_EQ(identityIconPath(8), ":/resources/images/ident/id_teacher.png");
    // Identity 0 shares the icon of 1, but other ids without a picture, such as 2, 16 and -1, give
    // an empty path and through it a null icon.
    EXPECT_EQ(identityIconPath(0), identityIconPath(1));
    EXPECT_TRUE(identityIconPath(2).isEmpty());
    EXPECT_TRUE(identityIconPath(16).isEmpty());
    EXPECT_TRUE(identityIconPath(-1).isEmpty());
    EXPECT_TRUE(identityIcon(2).isNull());
    EXPECT_FALSE(identityIcon(8).isNull());
    // Only the lookup differs here: 3 is shown with the icon of 8, while 11 keeps the icon it has
    // in the plain table.
    EXPECT_EQ(identityIconPathAdminAsTeacher(3), identityIconPath(8));
    EXPECT_EQ(identityIconPathAdminAsTeacher(11), identityIconPath(11));
    EXPECT_TRUE(identityName(16).isEmpty());
    // With no translator installed, tr() returns its source text, so the names in this test are
    // the English ones.
    EXPECT_EQ(identityName(8), "teacher");

    EXPECT_EQ(liveRoleIconPath(12), ":/resources/images/live/role/role_svip.png");
    // Unlike the identity table, an unknown live role falls back to a real picture, so its icon is
    // not null.
    EXPECT_EQ(liveRoleIconPath(99), ":/resources/images/live/role/role_tryStudent.png");
    EXPECT_FALSE(liveRoleIcon(99).isNull());
    EXPECT_FALSE(genderIcon(0).isNull());
    EXPECT_EQ(genderName(1), "male");

    EXPECT_EQ(courseCategoryIcon(11), ":/resources/images/main/default.png");
    EXPECT_EQ(courseCategoryIcon(0), ":/resources/images/main/default.png");
    EXPECT_EQ(courseCategoryIcon(103), ":/resources/images/main/program.png");

    // States 0 and 1 share one sheet and 4 is past the last one, which gives an empty text.
    EXPECT_TRUE(stateText(4).isEmpty());
    EXPECT_EQ(stateText(0), stateText(1));
    EXPECT_TRUE(stateText(0).contains("QPushButton:checked:hover"));
    EXPECT_TRUE(stateText(2).contains("volume_medium_hover.png"));
    EXPECT_TRUE(stateText(3).contains("volume_disabled_pressed.png"));
}

TEST(UiUtils, TranslationsGiveTheChineseNames)
{
    QTranslator tr;
    ASSERT_TRUE(tr.load(ynres::translationPath()));
    // The names are looked up when the helper is called, so installing the catalogue is enough to
    // turn "teacher" into its Chinese name. It is removed at the end because the table test
    // expects the source texts.
    QCoreApplication::installTranslator(&tr);
    EXPECT_EQ(identityName(8), QString::fromUtf8("老师"));
    EXPECT_EQ(identityName(12), QString::fromUtf8("超级VIP学员"));
    EXPECT_EQ(genderName(0), QString::fromUtf8("保密"));
    EXPECT_EQ(QObject::tr("VU Zedu"), QString::fromUtf8("Lanshu教育直播系统"));
    // The share frame's size label.
    EXPECT_EQ(QObject::tr("Area"), QString::fromUtf8("区域"));
    QCoreApplication::removeTranslator(&tr);
}

// The program's catalogue and Qt's own: Qt's file dialog (the one the
// program opens to pick a picture) speaks Chinese, and the program's own
// texts still do.
TEST(UiUtils, QtsOwnDialogsSpeakChineseBesideTheProgramsTexts)
{
    // Both translators are filled by the call and must outlive their use, since the application
    // keeps only pointers to them.
    QTranslator own, qt;
    ynres::installTranslations(own, qt);
    EXPECT_FALSE(own.isEmpty());
    EXPECT_FALSE(qt.isEmpty()) << "no " << ynres::qtTranslationName().toStdString() << " in "
                               << ynres::qtTranslationFolder().toStdString();
    {
        QFileDialog dialog(nullptr, QStringLiteral("选择图片"));
        // Qt's own widgets are needed here: a native dialog would have no labels and buttons to
        // find below.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // These object names are the ones Qt gives the parts of its dialog. A part that is not
        // found fails the assertion below before it can be used as a null pointer.
        auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        auto* fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_TRUE(lookIn && fileName && buttons);
        struct Case
        {
            QString shown, english;
        };
        const Case cases[] = {
            {lookIn->text(), "Look in:"},
            {fileName->text(), "File &name:"},
            {buttons->button(QDialogButtonBox::Open)->text(), "&Open"},
            {buttons->button(QDialogButtonBox::Cancel)->text(), "Cancel"},
        };
        for (const Case& c : cases) {
            EXPECT_NE(c.shown, c.english);
            // One Chinese character is enough, because a translated label may still carry Latin
            // letters, such as a shortcut in brackets.
            EXPECT_TRUE(c.shown.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))))
                << c.english.toStdString() << " shows as " << c.shown.toStdString();
        }
    }
    // With both catalogues installed, the program's own must still answer for the program's texts.
    EXPECT_EQ(identityName(8), QString::fromUtf8("老师"));
    QCoreApplication::removeTranslator(&qt);
    QCoreApplication::removeTranslator(&own);
}

// The program speaks Chinese whatever the desktop's language (here "C"):
// its file dialog, opened as the windows open it, writes a file's date in
// Chinese too, not "16 Dec 2024".
TEST(UiUtils, TheFileDialogWritesDatesInTheProgramsLanguage)
{
    QTranslator own, qt;
    ynres::installTranslations(own, qt);
    ynInstallFileDialogDates();
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);

    QTemporaryDir dir;
    QFile file(dir.filePath("photo.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    // The byte must reach the file before its time is set. Left in the buffer, it would be written
    // at close() and move the modification time to now.
    ASSERT_TRUE(file.flush());
    const QDateTime taken(QDate(2024, 12, 16), QTime(9, 27));
    ASSERT_TRUE(file.setFileTime(taken, QFileDevice::FileModificationTime));
    file.close();

    QString shown;
    // getOpenFileName below does not return until its dialog closes, so the dialog can only be
    // read from a timer that runs in its event loop.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [&shown, poll] {
        QFileDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
        auto* view = dialog ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
        // The dialog may not be up yet; the next tick, 10 ms later, looks again.
        if (!view || !view->model()) return;
        const QModelIndex root = view->rootIndex();
        // The file model fills the folder in the background, so the row may be absent at first.
        // The timer goes on until it is found.
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            if (view->model()->index(row, 0, root).data().toString() != QLatin1String("photo.png")) continue;
            // The detail view's columns are name, size, type and date, so 3 is the date.
            shown = view->model()->index(row, 3, root).data().toString();
            poll->stop();
            // Rejecting the dialog ends its event loop and lets getOpenFileName return.
            dialog->reject();
            return;
        }
    });
    poll->start();
    QFileDialog::getOpenFileName(nullptr, QStringLiteral("选择图片"), dir.path(), QStringLiteral("*.png"));
    // The slot holds a reference to the local `shown`, so the timer goes before that variable
    // does.
    delete poll;
    EXPECT_EQ(shown.toStdString(),
              QLocale(QLocale::Chinese, QLocale::China).toString(taken, QLocale::ShortFormat).toStdString());
    EXPECT_FALSE(shown.contains(QStringLiteral("Dec"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("2024"))) << shown.toStdString();

    // The default locale is process-wide; left Chinese, it would change how later tests format
    // dates and numbers.
    QLocale::setDefault(QLocale::system());
    QCoreApplication::removeTranslator(&qt);
    QCoreApplication::removeTranslator(&own);
}

// The file dialog, opened as the windows open it, in the program's font,
// style and language, shows every column of its detail view whole: no text
// elided ("10…iB") and none cut at the view's edge ("2026/12/17 下午4:"),
// for a folder, sizes in bytes, KiB and MiB, a type with a long suffix, and
// more files than the view holds (a scroll bar takes its room). Twice: the
// second dialog starts from the columns the first one saved (in settings of
// the test's own, so that nothing saved before counts).
TEST(UiUtils, TheFileDialogShowsEveryColumnWhole)
{
    QTranslator own, qt;
    ynres::installTranslations(own, qt);
    ynInstallFileDialogDates();
    const QFont oldFont = QApplication::font();
    const QString oldSheet = qApp->styleSheet();
    // The column widths needed depend on the font and the sheet, so the program's own are set
    // before a dialog opens. The old ones, kept above, are put back at the end.
    ynres::loadApplicationFonts();
    QFont font(defaultFontFamily());
    font.setPixelSize(defaultFontPixelSize());
    QApplication::setFont(font);
    qApp->setStyleSheet(readTextFile(defaultStyleSheetPath()));
    QTemporaryDir settings;
    // The new path applies only to settings objects created afterwards, so it is set before the
    // first dialog.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());

    QTemporaryDir dir;
    const QDateTime taken(QDate(2026, 12, 17), QTime(16, 58));
    // The sizes reach each unit: 999 and 0 stay in bytes, 10300 is about 10 KiB and 123456789
    // about 118 MiB.
    const struct
    {
        const char* name;
        qint64 size;
    } files[] = {
        {"photo.png", 10300}, {"notes.txt", 999}, {"lesson.jpeg", 123456789}, {"outline.markdown", 0}};
    // The folder must stay first in the list: the poll below knows it as names[0], the one entry
    // allowed to have no size.
    QStringList names{QStringLiteral("子文件夹")};
    ASSERT_TRUE(QDir(dir.path()).mkdir(names[0]));
    for (const auto& f : files) {
        QFile file(dir.filePath(f.name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(f.size));  // sparse
        // Set after the resize, which itself changes the modification time.
        ASSERT_TRUE(file.setFileTime(taken, QFileDevice::FileModificationTime));
        names << f.name;
    }
    // These run from z00.txt to z39.txt. They are not added to `names`, so they only make the list
    // long enough to scroll and are not measured.
    for (int i = 0; i < 40; ++i) {
        QFile more(dir.filePath(QStringLiteral("z%1.txt").arg(i, 2, 10, QLatin1Char('0'))));
        ASSERT_TRUE(more.open(QIODevice::WriteOnly));
    }

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        bool loaded = false;  // every file listed with its size, type and date
        QStringList cut;      // the cells seen cut or elided at the last look
        QString dateShown;
        // Bounds the wait, so that a column that stays cut ends in a failure that names its cells
        // and not in an endless dialog.
        QElapsedTimer bound;
        bound.start();
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            QFileDialog* dialog = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
            auto* view = dialog ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
            if (!view || !view->model()) return;
            const QModelIndex root = view->rootIndex();
            const QFontMetrics fm = view->fontMetrics();
            // Qt's item views keep this much free on each side of a cell's text: the style's focus
            // margin plus one pixel.
            const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
            int complete = 0;
            // Each look starts afresh, so a cell that was cut only while the columns were still
            // being sized does not count.
            cut.clear();
            for (int row = 0; row < view->model()->rowCount(root); ++row) {
                const QString name = view->model()->index(row, 0, root).data().toString();
                if (!names.contains(name)) continue;
                bool whole = true;
                for (int column = 0; column < 4; ++column) {
                    const QModelIndex cell = view->model()->index(row, column, root);
                    const QString text = cell.data().toString();
                    // A folder has no size; a file's size, type and date come
                    // after its row.
                    if (text.isEmpty()) {
                        // An empty cell leaves the row whole only for the folder's size. If
                        // photo.png has no type yet, its row becomes incomplete and stays so for
                        // this look.
                        whole = whole && name == names[0] && column == 1;
                        continue;
                    }
                    if (column == 3 && name == QLatin1String("photo.png")) dateShown = text;
                    // With a margin of 3, a cell 100 pixels wide leaves 94 for its text. In the
                    // name column a 16-pixel icon and its own two margins take another 22, which
                    // leaves 72.
                    const QRect r = view->visualRect(cell);
                    // The name's cell holds its icon before the text.
                    const int room =
                        r.width() - 2 * margin - (column == 0 ? view->iconSize().width() + 2 * margin : 0);
                    // right() is the cell's last pixel, not one past it: in a viewport 500 wide
                    // the last visible pixel is 499, so a cell that ends at 500 is already cut.
                    // The viewport leaves out the scroll bar. A cell that lies inside is then
                    // checked for elision, where elidedText returns the text unchanged if it fits.
                    if (r.right() >= view->viewport()->width())
                        cut << QStringLiteral("\"%1\" (%2) ends at %3, past the view's edge at %4")
                                   .arg(text, name)
                                   .arg(r.right())
                                   .arg(view->viewport()->width());
                    else if (fm.elidedText(text, view->textElideMode(), room) != text)
                        cut << QStringLiteral("\"%1\" (%2) shows as \"%3\"")
                                   .arg(text, name, fm.elidedText(text, view->textElideMode(), room));
                }
                complete += whole;
            }
            // Five rows must be complete, the folder and the four named files; a whole row adds
            // one to the count.
            loaded = complete == names.size();
            // Stops at the first look with everything listed and nothing cut. When the time runs
            // out, the findings of the last look stay in `loaded` and `cut` for the checks after
            // the dialog.
            if ((loaded && cut.isEmpty()) || bound.elapsed() > lctest::scaledMs(10000)) {
                kittest::shot(dialog, QStringLiteral("file-dialog-%1").arg(round));
                poll->stop();
                dialog->reject();
            }
        });
        poll->start();
        // The filter lets every file through, so that all the types are listed and not just
        // pictures.
        QFileDialog::getOpenFileName(nullptr, QStringLiteral("选择图片"), dir.path(), QStringLiteral("*"));
        delete poll;
        // Checked before `cut`, because an empty list of cut cells proves nothing while rows are
        // still missing.
        ASSERT_TRUE(loaded) << "the folder's files did not all show";
        EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
        EXPECT_EQ(
            dateShown.toStdString(),
            QLocale(QLocale::Chinese, QLocale::China).toString(taken, QLocale::ShortFormat).toStdString());
    }

    // Back to the user's configuration folder, since the temporary one is deleted when this test
    // ends.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    qApp->setStyleSheet(oldSheet);
    QApplication::setFont(oldFont);
    QLocale::setDefault(QLocale::system());
    QCoreApplication::removeTranslator(&qt);
    QCoreApplication::removeTranslator(&own);
}

TEST(Resources, EveryNamedPictureAndSheetIsCompiledIn)
{
    QStringList paths = {":/resources/images/winlogo.png",
                         ":/resources/images/shadow.png",
                         ":/resources/images/main/TVLine.png",
                         ":/resources/images/main/TVPoint.png",
                         ":/resources/images/tools/logo_fail.png",
                         ":/resources/images/common/webView/loaderror.png",
                         ":/resources/images/ident/gender_male.png",
                         ":/resources/images/ident/gender_female.png",
                         ":/resources/images/ident/gender_unknow.png"};
    // Pictures of the avatar painters, controls and lists.
    for (const char* name :
         {"avatar_mask", "circle_mask", "main/list_avatar_empty", "main/im/troop", "main/logomask",
          "main/logolock", "chatwin/unread_bg", "live/sliderbg", "main/titlebar_bg"})
        paths << QString(":/resources/images/%1.png").arg(name);
    paths << ":/resources/template/img/icon_redPaper.png";
    // Five digits with leading zeros: the frames run from 00000.png to 00035.png.
    for (int i = 0; i < 36; ++i) paths << QString::asprintf(":/resources/images/common/webView/%05d.png", i);
    for (const char* name :
         {"tip_icon_ok", "tip_icon_ok_line", "tip_icon_warn", "tip_icon_warn_line", "tip_icon_fail",
          "tip_icon_fail_line", "balloon_bg_up", "balloon_bg_down", "balloon_tost_bg"})
        paths << QString(":/resources/images/frame/balloon/%1.png").arg(name);
    for (const char* level : {"low", "medium", "high", "disabled"})
        for (const char* state : {"normal", "hover", "pressed"})
            paths << QString(":/resources/images/live/volume_%1_%2.png").arg(level, state);
    // Some ids in this range, such as 2 and 16, have no identity icon; their empty path would load
    // as a null picture, so it is left out. The live role's path is added for each id, as unknown
    // roles fall back to a picture.
    for (int id = 0; id <= 16; ++id) {
        if (!identityIconPath(id).isEmpty()) paths << identityIconPath(id);
        paths << liveRoleIconPath(unsigned(id));
    }
    for (int c : {0, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 101, 102, 103, 104, 105, 106, 107, 111, 112})
        paths << courseCategoryIcon(c);
    // A pixmap is null when its path is missing or its data cannot be decoded, so both fail here.
    // EXPECT lets the loop go on and name each bad path in one run; paths listed twice through a
    // shared default do no harm.
    for (const QString& p : paths) EXPECT_FALSE(QPixmap(p).isNull()) << p.toStdString();

    // The name is appended directly to the folder, so styleFolder() has to end with a slash. A
    // missing sheet reads as an empty text.
    for (const char* sheet : {"default.css", "common.css", "formaskbox.css", "forminputhelperbox.css",
                              "formmessagebox.css", "menu.css", "formsliderbox.css"})
        EXPECT_FALSE(readTextFile(ynres::styleFolder() + sheet).isEmpty()) << sheet;
    EXPECT_TRUE(QFile::exists(":/resources/scripts/jquery.min.js"));
}

TEST(Resources, TheCjkFaceComesFromTheSystem)
{
    // The names are joined so that a regional face, such as one ending in SC, also matches by its
    // common part. The machine that runs this must have the font installed.
    const QStringList families = ynres::loadApplicationFonts();
    EXPECT_TRUE(families.join(",").contains("Noto Sans CJK"));
}
