// The profile windows on their own (no service, no handles): hostile texts
// are shown as typed in every label and tool-tip, medals, the layouts'
// fixed points, and screenshots of every page probed at the header, the
// tabs and the buttons.
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include "ProfileTestKit.h"
#include "YnAvatarLabel.h"
#include "YnControls.h"
#include "YnDataBaseForm.h"
#include "YnDataBaseFormUi.h"
#include "YnDataExtendForm.h"
#include "YnDataExtendFormUi.h"
#include "YnDataFormTroop.h"
#include "YnDataFormTroopUi.h"
#include "YnElide.h"
#include <QTextDocument>
#include "YnImRecords.h"

using namespace profiletest;
using lctest::pumpFor;

namespace {

// The first three would change if a label took them for rich text: the tag would turn into bold,
// the image tag into a picture and the entity into a plain "<". The fourth has no markup; its 300
// wide letters overflow the row and so exercise the cutting.
const QString kHostile[] = {"<b>x</b>", "<img src=\"file:a.png\">", "&lt;", QString(300, QChar('W'))};

// Creates the folder with its parents and accepts one that is already there. The image saves below
// do not create folders, so a test must get its path from here before it saves.
QString outputDir()
{
    const QString dir = lctest::binaryDir() + "/test-output/profile";
    QDir().mkpath(dir);
    return dir;
}

// The colour of a widget as drawn, at a point given in fractions of its size.
QColor probe(QWidget* w, double fx, double fy)
{
    // grab() draws the widget with its children, so a probe can also hit text or icons lying on
    // top. The fractions apply to the image's own size, which can differ from the widget's on a
    // scaled display. The bounds keep a fraction of 1.0 inside: on a 416-pixel-wide image it gives
    // 415.
    const QImage image = w->grab().toImage();
    return image.pixelColor(qBound(0, int(image.width() * fx), image.width() - 1),
                            qBound(0, int(image.height() * fy), image.height() - 1));
}

// Tells a blue fill from white or grey, which have a high blue value too but no lead over red.
// (51, 102, 204) passes, since 204 is above 150 and above 51 + 40; (255, 255, 255) fails the
// second test. Green is not looked at.
bool blueish(const QColor& c)
{
    return c.blue() > 150 && c.blue() > c.red() + 40;
}

// Puts one text into all five name fields, so each label can be compared with the same string. The
// id equals the one the tests hand to setUserData, and the registration date is read back on the
// extend form's second tab.
SharedYnUserLoginPtr userRecord(const QString& text)
{
    auto r = std::make_shared<_YnUserLogin>();
    r->id = 20001;
    r->username = r->name = r->nickname = r->signature = r->remark = text.toStdWString();
    r->confirmedFriend = 1;
    r->registerDate = L"2018-01-01";
    return r;
}

// Feeds each hostile text through the same setters for both user cards, then through a hand-built
// troop record. Plain format together with an unchanged text() is the proof for labels; tool-tips
// have no format setting, so there the escaped text is checked.
TEST(ProfileWidgets, HostileTextsAreShownAsTyped)
{
    loadTranslation();
    CYnDataBaseForm base;
    CYnDataExtendForm ext;
    // The static showTroopData below is given no card, yet the checks read this object, so it has
    // to exist before that call.
    CYnDataFormTroop troopCard;
    base.show();
    ext.show();
    troopCard.show();
    for (const QString& h : kHostile) {
        SCOPED_TRACE(h.left(30).toStdString());
        // The casts give the braced list a single element type, without which the loop would not
        // compile. Each form gets a record of its own, so nothing one card does to a record can
        // reach the other.
        for (CYnDataFormCard* form :
             {static_cast<CYnDataFormCard*>(&base), static_cast<CYnDataFormCard*>(&ext)}) {
            form->setUserData(true, 20001);
            SharedYnUserLoginPtr r = userRecord(h);
            auto extend = std::make_shared<_YnUserExtend>();
            // The inviteUserName set here is what readmyteacher2 is expected to show; the other
            // three are read from the extend form after this loop.
            extend->qq = extend->email = extend->mobile = extend->inviteUserName = h.toStdWString();
            r->extend = extend;
            form->setUserLogin(r, true);
            form->setUser(r, false);
            YnDataFormWidgets* w = form->widgets();
            for (QLabel* l :
                 {w->readmyusername2, w->readmynick2, w->readmyname2, w->readmyremark2, w->readmyteacher2}) {
                EXPECT_EQ(l->text(), h) << l->objectName().toStdString();
                EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();
            }
            for (CYnControlLabelCropping* l : {w->namelabel, w->signaturelabel}) {
                EXPECT_EQ(l->text(), h);
                EXPECT_EQ(l->textFormat(), Qt::PlainText);
                // Qt renders a tool-tip that looks like markup as rich text, so raw tags must not
                // get into it even though the label itself is plain.
                EXPECT_FALSE(l->toolTip().contains("<img")) << "tool-tips are escaped";
                EXPECT_FALSE(l->toolTip().contains("<b>x"));
            }
            // The edit field holds at most the first 15 characters: the 300 letters come back as
            // 15, while the eight characters of "<b>x</b>" stay whole.
            EXPECT_EQ(w->writemyusername2->text(), h.left(15));
        }
        // These labels exist on the extend form only. They still hold this round's text from the
        // loop above.
        for (QLabel* l :
             {ext.ui()->qq2, ext.ui()->email2, ext.ui()->phone2, ext.ui()->label_InviteNameRight}) {
            EXPECT_EQ(l->text(), h);
            EXPECT_EQ(l->textFormat(), Qt::PlainText);
        }

        auto troop = std::make_shared<_IMTroop>();
        troop->id = 901;
        troop->name = h.toStdWString();
        troop->liveCourse = std::make_shared<_YnImLiveCourse>();
        troop->liveCourse->name = h.toStdWString();
        troop->memberHead = std::make_shared<_IMTroopMemberHead>();
        // Role 2 is the owner and role 1 a manager, which fill avatar slots 0 and 1. Both carry
        // the hostile name, so both tool-tips are checked for escaping.
        for (int role : {2, 1}) {
            auto m = std::make_shared<_IMTroopMember>();
            m->userId = 20000 + role;
            m->role = role;
            m->contact = std::make_shared<_YnUserContact>();
            m->contact->id = m->userId;
            m->contact->username = h.toStdWString();
            troop->memberHead->members->push_back(m);
        }
        CYnDataFormTroop::showTroopData(troop);
        CYnDataFormTroopUi* ui = troopCard.ui();
        EXPECT_EQ(ui->label_nameRead->textFormat(), Qt::PlainText);
        // The name may be cut to fit, so only its first five characters are compared; the four of
        // "&lt;" are compared whole. The tool-tip depends on the cut: empty when the full name
        // shows, otherwise the escaped full name.
        EXPECT_TRUE(h.startsWith(ui->label_nameRead->text().left(5)));
        EXPECT_EQ(ui->label_nameRead->toolTip(),
                  ui->label_nameRead->text() == h ? QString() : h.toHtmlEscaped());
        EXPECT_EQ(ui->label_course->toolTip(), h.toHtmlEscaped());
        EXPECT_EQ(troopCard.avatarLabels()[0]->toolTip(), h.toHtmlEscaped());
        EXPECT_EQ(troopCard.avatarLabels()[1]->toolTip(), h.toHtmlEscaped());
        ui->pushButton_edit->click();
        // The edit field must start from the full name and not from the cut label, or finishing an
        // edit would shorten the troop's name.
        EXPECT_EQ(ui->lineEdit_name->text(), h);
    }
}

// A field longer than its row is cut at the right with "…" inside the card,
// and its tool-tip holds the whole text; a field that fits shows whole,
// without a tool-tip. What is read back from the field is the whole text.
TEST(ProfileWidgets, LongFieldsAreCutWithAnEllipsisAndWholeInTheirToolTips)
{
    loadTranslation();
    CYnDataBaseForm base;
    base.show();
    base.setUserData(false, 20001);
    // The markup stands at the very end, where the cut hides it from the row, so only the tool-tip
    // can show whether it was escaped.
    const QString longText = QStringLiteral("王小明的超长教室马甲") + QString(60, QChar('W')) + QStringLiteral("<b>x</b>");
    for (const QString& text : {longText, QStringLiteral("alice")}) {
        SCOPED_TRACE(text.left(12).toStdString());
        SharedYnUserLoginPtr r = userRecord(text);
        base.setUserLogin(r, true);
        base.setUser(r, false);
        auto extend = std::make_shared<_YnUserExtend>();
        extend->inviteUserName = text.toStdWString();
        base.setUserExtend(extend, false);
        YnDataFormWidgets* w = base.widgets();
        const bool cut = text == longText;
        for (QLabel* l : {w->readmyusername2, w->readmynick2, w->readmyname2, w->readmyremark2, w->readmyteacher2}) {
            const std::string name = l->objectName().toStdString();
            const QString tip = cut ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : QString();
            // Waiting runs the event loop, so a tool-tip set after the layout settles still
            // counts. In the second round this also checks that the long text's tool-tip is gone
            // once "alice" fits.
            EXPECT_TRUE(lctest::pumpUntil([&] { return l->toolTip() == tip; }, 3000))
                << name << ": " << l->toolTip().toStdString();
            EXPECT_EQ(l->text(), text) << name;
            // The label may sit inside nested widgets, so its corner is mapped to the card's
            // coordinates before the edges are compared.
            const QRect inCard(l->mapTo(&base, QPoint(0, 0)), l->size());
            EXPECT_LE(inCard.right(), base.width()) << name << " runs past the card";
            const QString shown = ynShownText(l);
            // Checked both ways: the long text must end in the ellipsis and the short one must
            // not. text() cannot tell, as it returns the whole string in both cases.
            EXPECT_EQ(cut, shown.endsWith(QChar(0x2026))) << name << ": " << shown.toStdString();
            EXPECT_LE(l->fontMetrics().horizontalAdvance(shown), l->contentsRect().width()) << name;
        }
    }
}

TEST(ProfileWidgets, MedalsAndTheTeacherEditor)
{
    loadTranslation();
    CYnDataBaseForm base;
    base.show();
    base.setUserData(false, 20001);
    struct
    {
        int level;
        bool shown;
    } medals[] = {{1, false}, {2, true}, {3, true}, {0, false}};
    QImage previous;
    for (const auto& m : medals) {
        SharedYnUserLoginPtr r = userRecord("m");
        r->ident = m.level;
        base.setUserLogin(r, true);
        EXPECT_EQ(!base.ui()->medallabel->isHidden(), m.shown) << m.level;
        if (m.shown) {
            const QImage now = base.ui()->medallabel->pixmap()->toImage();
            EXPECT_FALSE(now.isNull());
            // For level 2 the previous image is still null, so the real comparison is level 3
            // against level 2.
            EXPECT_NE(now, previous) << "each level its own picture";
            previous = now;
        }
    }
    // No teacher yet: editable with its placeholder; a known one is shown
    // read-only and borderless on the edit page.
    CYnDataBaseFormUi* ui = base.ui();
    // Has to run before the extend record below is set, because the teacher's name in it makes the
    // field read-only.
    EXPECT_FALSE(ui->writemyteacher2->isReadOnly());
    EXPECT_EQ(ui->writemyteacher2->placeholderText(), QString("输入班主任UID"));
    auto extend = std::make_shared<_YnUserExtend>();
    extend->inviteUserName = L"bob";
    base.setUserExtend(extend, false);
    ui->editButton->click();
    EXPECT_TRUE(ui->writemyteacher2->isReadOnly());
    EXPECT_TRUE(ui->writemyteacher2->styleSheet().contains("border:none"));
    base.setUserExtend(nullptr, false);
    EXPECT_EQ(ui->readmyteacher2->text(), QString("bob")) << "an empty record changes nothing";
}

// Walks each card from its read page to its edit page, saving a picture at each stop. The colour
// probes catch a missing style or picture that the text checks would not notice.
TEST(ProfileWidgets, ScreenshotsOfEveryPage)
{
    loadTranslation();
    const QString out = outputDir();
    CYnDataBaseForm base;
    CYnDataExtendForm ext;
    for (CYnDataFormCard* form :
         {static_cast<CYnDataFormCard*>(&base), static_cast<CYnDataFormCard*>(&ext)}) {
        form->show();
        form->setUserData(false, 20001);
        form->setUserLogin(userRecord("Grace Wu"), true);
    }
    pumpFor(50);
    CYnDataBaseFormUi* ui = base.ui();
    EXPECT_EQ(base.size(), QSize(416, 516));
    EXPECT_EQ(ui->stackedWidget->currentIndex(), 0);
    EXPECT_EQ(ui->remarkstackedWidget->currentIndex(), 0);
    // alignment() also carries the vertical flag, so it is masked before the comparison.
    EXPECT_EQ(ui->readmyusername->alignment() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_TRUE(base.grab().save(out + "/card_read.png"));
    EXPECT_TRUE(blueish(probe(ui->widgetheader, 0.01, 0.02))) << "the header picture";
    EXPECT_EQ(ui->homeButton->text(), QString("个人中心"));
    EXPECT_EQ(ui->editButton->text(), QString("编辑个人信息"));
    EXPECT_EQ(ui->readmyremark->text(), QString("备注:"));
    ui->editButton->click();
    pumpFor(20);
    EXPECT_TRUE(base.grab().save(out + "/card_edit.png"));
    // Six percent in from the left at mid-height reads the button's fill near its edge, away from
    // the middle of the caption.
    EXPECT_TRUE(blueish(probe(ui->saveButton, 0.06, 0.5))) << "the filled save button";
    EXPECT_EQ(ui->saveButton->text(), QString("保存修改"));
    EXPECT_EQ(ui->writemyusernametip->text(), QString("您每个月有3次修改机会"));
    EXPECT_EQ(ui->manradio->text(), QString("男"));

    CYnDataExtendFormUi* eui = ext.ui();
    EXPECT_EQ(ext.size(), QSize(416, 516));
    EXPECT_EQ(eui->tabstackedWidget->currentIndex(), 0);
    EXPECT_EQ(eui->dataButton->text(), QString("资料"));
    EXPECT_EQ(eui->extendButton->text(), QString("推广"));
    EXPECT_TRUE(ext.grab().save(out + "/extend_data.png"));
    EXPECT_TRUE(blueish(probe(eui->widgettop, 0.95, 0.5))) << "the tab strip";
    eui->editButton->click();
    EXPECT_TRUE(ext.grab().save(out + "/extend_edit.png"));
    eui->extendButton->click();
    EXPECT_EQ(eui->tabstackedWidget->currentIndex(), 1);
    EXPECT_EQ(eui->qq->text(), QString("QQ号码:"));
    EXPECT_EQ(eui->regtime2->text(), QString("2018-01-01"));
    EXPECT_TRUE(ext.grab().save(out + "/extend_extend.png"));
    const QImage tab = eui->extendButton->grab().toImage();
    // Read three pixels from the right edge at mid-height, and compared exactly, unlike the looser
    // blue probes.
    EXPECT_EQ(tab.pixelColor(tab.width() - 3, tab.height() / 2), QColor(Qt::white))
        << "the checked tab is white";

    CYnDataFormTroop card;
    auto troop = std::make_shared<_IMTroop>();
    troop->id = 902;
    troop->name = L"周末英语班";
    troop->createTime = 1483228800;
    troop->liveCourse = std::make_shared<_YnImLiveCourse>();
    troop->liveCourse->name = L"VIP数学";
    troop->liveCourse->courseType = 'V';
    troop->memberHead = std::make_shared<_IMTroopMemberHead>();
    // Eight members, of whom the first is the owner, leave seven managers. The tool-tip checked
    // below says 7, so the owner is not counted.
    for (int k = 0; k < 8; ++k) {
        auto m = std::make_shared<_IMTroopMember>();
        m->userId = 30000 + k;
        m->role = k == 0 ? 2 : 1;
        m->contact = std::make_shared<_YnUserContact>();
        m->contact->username = L"member" + std::to_wstring(k);
        troop->memberHead->members->push_back(m);
    }
    CYnDataFormTroop::showTroopData(troop);
    pumpFor(20);
    EXPECT_TRUE(card.grab().save(out + "/troop_read.png"));
    EXPECT_TRUE(blueish(probe(card.ui()->widgetheader1, 0.5, 0.5)));
    EXPECT_EQ(card.moreLabel()->toolTip(), QString("一共7个管理员"));
    EXPECT_EQ(card.ui()->label_title->text(), QString("查看群资料"));
    EXPECT_FALSE(card.ui()->ButtonVIP->isHidden()) << "a VIP course";
    EXPECT_EQ(card.ui()->label_course->text(), QString("VIP数学"));
    card.ui()->pushButton_edit->click();
    pumpFor(20);
    EXPECT_TRUE(card.grab().save(out + "/troop_edit.png"));
    EXPECT_TRUE(blueish(probe(card.ui()->pushButton_finish, 0.06, 0.5)));
    // The strip whose mouse release opens the picture choice covers the bottom of the logo area:
    // it starts at 78 and is 22 high, ending at 100.
    EXPECT_EQ(card.ui()->label_logo_edit_bottom->geometry(), QRect(0, 78, 100, 22));
}

}  // namespace
