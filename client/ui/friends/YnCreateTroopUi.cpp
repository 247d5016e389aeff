// The widget tree, texts and look of the create-troop wizard.
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "YnCreateTroop.h"
#include "YnTroopCourseList.h"
#include "YnTroopParts.h"

namespace {

// Creates a widget under the given parent, which then owns and deletes it, and gives it an object
// name so that style sheet rules and findChild can pick it out. The name goes through fromLatin1,
// so it has to be plain Latin-1 text. T needs a constructor that takes just the parent.
template <class T>
T* make(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A spacer that takes up spare width. Two of them around a widget centre it; one before a button
// pushes it to the right.
QSpacerItem* hE(int w = 40, int h = 20)
{
    return new QSpacerItem(w, h, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QSpacerItem* hF(int w, int h = 20)
{
    // Fixed makes the width exact: hF(30) is a 30 pixel gap that neither grows nor shrinks.
    return new QSpacerItem(w, h, QSizePolicy::Fixed, QSizePolicy::Minimum);
}

// The upright counterpart of hE: it soaks up spare height, which keeps what lies above it at the
// top and what follows at the bottom.
QSpacerItem* vE()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// Builds a row with no parent, so the caller must hand it to addLayout, which takes ownership. A
// value of -1 means "not set": for a row nested in another layout Qt then uses a margin of 0 and
// the spacing of the enclosing layout.
QHBoxLayout* hbox(const char* name, int spacing, int l, int t, int r, int b)
{
    auto* layout = new QHBoxLayout();
    layout->setObjectName(QString::fromLatin1(name));
    // A negative spacing is skipped, leaving the inherited one in force; 0 is a real value and
    // closes the gaps.
    if (spacing >= 0) layout->setSpacing(spacing);
    layout->setContentsMargins(l, t, r, b);
    return layout;
}

// The navigation button shared by the steps and the result pages. It is made without text;
// retranslateUi fills that in.
QPushButton* bigButton(QWidget* parent, const char* name)
{
    auto* b = make<QPushButton>(parent, name);
    b->setFixedSize(120, 40);
    b->setFlat(true);
    return b;
}

// The success and failure pages share one shape.
struct ResultPage
{
    // These pointers only borrow: the page passed to resultPage owns the widgets through Qt's
    // parent chain, so the struct can be copied and dropped freely.
    QLabel* image;
    QLabel* prompt;
    QLabel* head;
    // Returned empty. setupUi gives it a different inner layout for success and for failure.
    QWidget* box;
    QPushButton* finish;
};

// Builds the common frame of a result page from top to bottom: icon with prompt, head line, box,
// and a finish button at the lower right. The page must not have a layout yet, because this
// installs one. The strings become object names, which lets each page be styled separately.
ResultPage resultPage(QWidget* page, const char* layoutName, const char* image, const char* prompt,
                      const char* head, const char* box, const char* finish)
{
    ResultPage p;
    auto* v = new QVBoxLayout(page);
    v->setObjectName(QString::fromLatin1(layoutName));
    v->setSpacing(0);
    // Margins run left, top, right, bottom: 60, 30, 60 and an unset bottom that counts as 0 in a
    // nested row.
    auto* r1 = hbox("", 0, 60, 30, 60, -1);
    p.image = make<QLabel>(page, image);
    p.image->setMinimumSize(28, 28);
    r1->addWidget(p.image);
    p.prompt = make<QLabel>(page, prompt);
    r1->addWidget(p.prompt);
    r1->addSpacerItem(hE());
    v->addLayout(r1);
    auto* r2 = hbox("", 0, 60, 20, 60, -1);
    p.head = make<QLabel>(page, head);
    // With the 60 pixel margins on both sides this row asks for 60 + 560 + 60 = 680 pixels of page
    // width.
    p.head->setFixedSize(560, 20);
    r2->addWidget(p.head);
    v->addLayout(r2);
    auto* r3 = hbox("", 0, 60, -1, 60, -1);
    p.box = make<QWidget>(page, box);
    // Has Qt draw this widget's background through the style, so that a style sheet rule for it
    // can fill or frame the box.
    p.box->setAttribute(Qt::WA_StyledBackground, true);
    p.box->setFixedHeight(180);
    r3->addWidget(p.box);
    v->addLayout(r3);
    // Takes the height left over, which pins the button row to the bottom of the page however tall
    // it is.
    v->addSpacerItem(vE());
    auto* r4 = hbox("", -1, -1, -1, 30, 30);
    r4->addSpacerItem(hE());
    p.finish = bigButton(page, finish);
    r4->addWidget(p.finish);
    v->addLayout(r4);
    return p;
}

}  // namespace

// Builds the tree from the outside in: frame, outer stack, wizard steps, then result pages.
// buildFrame goes first because the code after it uses label_title and widgetmain; retranslateUi
// goes near the end because it writes to widgets from all of these parts. The call is meant for a
// window that has not been set up before, since it installs new layouts and overwrites the member
// pointers.
void CYnCreateTroopUi::setupUi(QWidget* window)
{
    QVBoxLayout* main = buildFrame(window, "CYnCreateTroop", 16);
    label_title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The outer stack switches between the whole wizard and its outcome: index 0 is the wizard, 1
    // the success page, 2 the failure page.
    v1_stackedWidget_main = make<QStackedWidget>(widgetmain, "v1_stackedWidget_main");
    main->addWidget(v1_stackedWidget_main);
    widget0_main = make<QWidget>(v1_stackedWidget_main, "widget0_main");
    widget1_main = make<QWidget>(v1_stackedWidget_main, "widget1_main");
    widget2_main = make<QWidget>(v1_stackedWidget_main, "widget2_main");
    for (QWidget* w : {widget0_main, widget1_main, widget2_main}) {
        w->setAttribute(Qt::WA_StyledBackground, true);
        // The order of these calls fixes the page indexes, so reordering the list above would
        // change what setCurrentIndex shows.
        v1_stackedWidget_main->addWidget(w);
    }

    // Wizard page: the step bar over the three steps.
    auto* bottom = new QVBoxLayout(widget0_main);
    bottom->setObjectName(QStringLiteral("verticalLayout_bottom"));
    bottom->setSpacing(0);
    bottom->setContentsMargins(0, 0, 0, 0);
    v0_widget_bottom_top = make<QWidget>(widget0_main, "v0_widget_bottom_top");
    v0_widget_bottom_top->setAttribute(Qt::WA_StyledBackground, true);
    v0_widget_bottom_top->setFixedHeight(40);
    auto* steps = new QHBoxLayout(v0_widget_bottom_top);
    steps->setObjectName(QStringLiteral("horizontalLayout_bottom_top"));
    steps->setSpacing(0);
    steps->setContentsMargins(0, 0, 0, 0);
    btnStepCourse = make<QPushButton>(v0_widget_bottom_top, "btnStepCourse");
    label_arrow1 = make<QLabel>(v0_widget_bottom_top, "label_arrow1");
    label_arrow1->setMinimumSize(16, 16);
    btnStepInfo = make<QPushButton>(v0_widget_bottom_top, "btnStepInfo");
    label_arrow2 = make<QLabel>(v0_widget_bottom_top, "label_arrow2");
    label_arrow2->setMinimumSize(16, 16);
    btnStepMember = make<QPushButton>(v0_widget_bottom_top, "btnStepMember");
    // One expanding spacer in front and one after each of the five widgets makes six stretches
    // that share the spare width, which spreads the steps evenly over the bar.
    steps->addSpacerItem(hE());
    // The element type is spelled out because the list mixes QPushButton and QLabel pointers, and
    // a plain braced list could not settle on one type.
    for (QWidget* w : std::initializer_list<QWidget*>{btnStepCourse, label_arrow1, btnStepInfo, label_arrow2,
                                                      btnStepMember}) {
        steps->addWidget(w);
        steps->addSpacerItem(hE());
    }
    for (QPushButton* b : {btnStepCourse, btnStepInfo, btnStepMember}) {
        b->setEnabled(true);
        b->setCheckable(true);
        // Auto-exclusive buttons with the same parent act as one group: checking a step unchecks
        // the other two. This works only while all three stay children of v0_widget_bottom_top.
        b->setAutoExclusive(true);
        b->setFlat(true);
    }
    bottom->addWidget(v0_widget_bottom_top);
    // The inner stack holds the steps and sits below the bar, so the bar stays in view while the
    // steps change.
    v1_stackedWidget = make<QStackedWidget>(widget0_main, "v1_stackedWidget");
    bottom->addWidget(v1_stackedWidget);
    page_course = make<QWidget>(v1_stackedWidget, "page_course");
    page_info = make<QWidget>(v1_stackedWidget, "page_info");
    page_member = make<QWidget>(v1_stackedWidget, "page_member");
    // As with the outer stack, the order here sets the indexes: 0 course, 1 information, 2
    // members.
    for (QWidget* w : {page_course, page_info, page_member}) {
        w->setAttribute(Qt::WA_StyledBackground, true);
        v1_stackedWidget->addWidget(w);
    }

    // Course step.
    auto* vc = new QVBoxLayout(page_course);
    vc->setObjectName(QStringLiteral("verticalLayout_course"));
    vc->setContentsMargins(0, 0, 0, 0);
    auto* head = hbox("horizontalLayout0_head", -1, -1, 20, -1, 10);
    head->addSpacerItem(hE());
    label0_course_line_left = make<QLabel>(page_course, "label0_course_line_left");
    // One pixel high, the label serves as a thin rule beside the caption; its twin on the right
    // has the same size, which keeps the caption centred between the outer spacers.
    label0_course_line_left->setFixedSize(200, 1);
    head->addWidget(label0_course_line_left);
    label0_course_prompt = make<QLabel>(page_course, "label0_course_prompt");
    label0_course_prompt->setFixedSize(16, 30);
    head->addWidget(label0_course_prompt);
    label1_course = make<QLabel>(page_course, "label1_course");
    head->addWidget(label1_course);
    label1_course_line_right = make<QLabel>(page_course, "label1_course_line_right");
    label1_course_line_right->setFixedSize(200, 1);
    head->addWidget(label1_course_line_right);
    head->addSpacerItem(hE());
    vc->addLayout(head);
    auto* middle = hbox("horizontalLayout1_middle", -1, 60, -1, 60, 60);
    listview_course = make<CYnCTroopCourseListView>(page_course, "listview_course");
    middle->addWidget(listview_course);
    vc->addLayout(middle);
    auto* cb = hbox("horizontalLayout2_bottom", -1, -1, 10, -1, 40);
    cb->addSpacerItem(hE());
    pushButton_course_next = bigButton(page_course, "pushButton_course_next");
    cb->addWidget(pushButton_course_next);
    // vc has no right margin, so this fixed gap is what holds the button 30 pixels off the edge.
    cb->addSpacerItem(hF(30));
    vc->addLayout(cb);

    // Information step.
    auto* vi = new QVBoxLayout(page_info);
    vi->setObjectName(QStringLiteral("verticalLayout_info"));
    vi->setContentsMargins(0, 30, 0, 0);
    auto* grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout"));
    label00_info_name_left = make<QLabel>(page_info, "label00_info_name_left");
    // Captions go in column 0 and inputs in column 3; no widget is placed in columns 1 and 2.
    grid->addWidget(label00_info_name_left, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    lineEdit01_info_name = make<QLineEdit>(page_info, "lineEdit01_info_name");
    lineEdit01_info_name->setFixedWidth(300);
    grid->addWidget(lineEdit01_info_name, 0, 3);
    label10_info_logo_left = make<QLabel>(page_info, "label10_info_logo_left");
    grid->addWidget(label10_info_logo_left, 1, 0, Qt::AlignRight | Qt::AlignTop);
    widget = make<QWidget>(page_info, "widget");
    widget->setFixedSize(100, 100);
    grid->addWidget(widget, 1, 3);
    // Column 4 holds only this expanding spacer. It takes the spare width, so that the inputs stay
    // close to their captions.
    grid->addItem(hE(), 1, 4);
    // The two labels in this 100 by 100 square overlap and are placed by hand, since a layout
    // would set them side by side. The second is created later and therefore lies on top of the
    // logo.
    label11_info_logo = make<QLabel>(widget, "label11_info_logo");
    label11_info_logo->setGeometry(0, 0, 100, 100);
    label11_info_logo_bottom = make<QLabel>(widget, "label11_info_logo_bottom");
    // A strip along the lower edge: it starts at 78 and is 22 high, which ends at 100, the height
    // of the logo. Changing the size of the square means changing these numbers too.
    label11_info_logo_bottom->setGeometry(0, 78, 100, 22);
    label11_info_logo_bottom->setAlignment(Qt::AlignCenter);
    label21_info = make<QLabel>(page_info, "label21_info");
    grid->addWidget(label21_info, 2, 3, Qt::AlignLeft | Qt::AlignTop);
    vi->addLayout(grid);
    vi->addSpacerItem(vE());
    auto* ib = hbox("hLayout2_info_bottom", -1, -1, -1, -1, 40);
    ib->addSpacerItem(hE());
    pushButton0_info_pre = bigButton(page_info, "pushButton0_info_pre");
    ib->addWidget(pushButton0_info_pre);
    pushButton1_info_next = bigButton(page_info, "pushButton1_info_next");
    ib->addWidget(pushButton1_info_next);
    ib->addSpacerItem(hF(30));
    vi->addLayout(ib);

    // Member step: the picker is put in by the wizard.
    auto* vm = new QVBoxLayout(page_member);
    vm->setObjectName(QStringLiteral("verticalLayout_member"));
    vm->setContentsMargins(30, 10, 30, 0);
    // Kept in a member so that a widget can be added after setupUi has run. It comes before the
    // button row in vm and so lies above it.
    horizontalLayout_member = hbox("horizontalLayout_member", -1, 0, 0, 0, 0);
    vm->addLayout(horizontalLayout_member);
    auto* mb = hbox("hLayout3_member", -1, -1, 10, -1, 40);
    mb->addSpacerItem(hE());
    ptn0_member_pre = bigButton(page_member, "ptn0_member_pre");
    mb->addWidget(ptn0_member_pre);
    ptn1_member_finish = bigButton(page_member, "ptn1_member_finish");
    mb->addWidget(ptn1_member_finish);
    // A zero width gap is enough here, because vm already has a right margin of 30. The button
    // ends up as far from the edge as on the other two steps.
    mb->addSpacerItem(hF(0));
    vm->addLayout(mb);

    // Success and failure pages.
    const ResultPage ok = resultPage(widget1_main, "verticalLayout_bottom_widget1_main",
                                     "h0_label_success_image", "h1_label_success_prompt",
                                     "label_success_head", "widget_seccess_", "pushButton_seccess_finish");
    h0_label_success_image = ok.image;
    h1_label_success_prompt = ok.prompt;
    label_success_head = ok.head;
    widget_seccess_ = ok.box;
    pushButton_seccess_finish = ok.finish;
    // Giving the box as parent installs this row as its layout, filling the space that resultPage
    // left empty.
    auto* sRow = new QHBoxLayout(widget_seccess_);
    sRow->setObjectName(QStringLiteral("horizontalLayout_5"));
    // Fixed gaps set the avatar 106 pixels in and the text 26 pixels beyond it, on top of the
    // layout's own margins and spacing.
    sRow->addSpacerItem(hF(106));
    label_success_avatar = make<QLabel>(widget_seccess_, "label_success_avatar");
    label_success_avatar->setFixedSize(100, 100);
    sRow->addWidget(label_success_avatar);
    sRow->addSpacerItem(hF(26));
    auto* col = new QVBoxLayout();
    col->setObjectName(QStringLiteral("verticalLayout_3"));
    // Together with the spacer that closes this column, it centres the name and id rows against
    // the avatar.
    col->addSpacerItem(vE());
    auto* nameRow = new QHBoxLayout();
    h0_label_success_name_left = make<QLabel>(widget_seccess_, "h0_label_success_name_left");
    h1_label_success_name = make<QLabel>(widget_seccess_, "h1_label_success_name");
    // A group name is free text. Without this, QLabel would guess the format and could render a
    // name such as "<b>x</b>" as markup.
    h1_label_success_name->setTextFormat(Qt::PlainText);
    nameRow->addWidget(h0_label_success_name_left);
    nameRow->addWidget(h1_label_success_name);
    nameRow->addSpacerItem(hE());
    col->addLayout(nameRow);
    auto* idRow = new QHBoxLayout();
    h0_label_success_id_left = make<QLabel>(widget_seccess_, "h0_label_success_id_left");
    h1_label_success_id = make<QLabel>(widget_seccess_, "h1_label_success_id");
    idRow->addWidget(h0_label_success_id_left);
    idRow->addWidget(h1_label_success_id);
    idRow->addSpacerItem(hE());
    col->addLayout(idRow);
    col->addSpacerItem(vE());
    sRow->addLayout(col);

    const ResultPage bad = resultPage(widget2_main, "verticalLayout_bottom_widget2_main",
                                      "h0_label_failed_image", "h1_label_failed_prompt", "label_failed_head",
                                      "widget_failed_", "pushButton_failed_finish");
    h0_label_failed_image = bad.image;
    h1_label_failed_prompt = bad.prompt;
    label_failed_head = bad.head;
    widget_failed_ = bad.box;
    pushButton_failed_finish = bad.finish;
    auto* fRow = new QHBoxLayout(widget_failed_);
    fRow->setObjectName(QStringLiteral("horizontalLayout_51"));
    auto* fCol = new QVBoxLayout();
    fCol->setObjectName(QStringLiteral("verticalLayout_4"));
    fCol->addSpacerItem(vE());
    // The two 22 pixel marks frame the message like brackets: this one sits 20 pixels from the
    // left above the text, the other 20 pixels from the right below it.
    auto* topMark = new QHBoxLayout();
    topMark->addSpacerItem(hF(20));
    label_failed_top = make<QLabel>(widget_failed_, "label_failed_top");
    label_failed_top->setFixedSize(22, 22);
    topMark->addWidget(label_failed_top);
    topMark->addSpacerItem(hE());
    fCol->addLayout(topMark);
    auto* info = new QHBoxLayout();
    label_failed_info = make<QLabel>(widget_failed_, "label_failed_info");
    // Shows the message literally, so that angle brackets in it are not taken for markup.
    label_failed_info->setTextFormat(Qt::PlainText);
    info->addWidget(label_failed_info);
    fCol->addLayout(info);
    auto* bottomMark = new QHBoxLayout();
    bottomMark->addSpacerItem(hE());
    label_failed_bottom = make<QLabel>(widget_failed_, "label_failed_bottom");
    label_failed_bottom->setFixedSize(22, 22);
    bottomMark->addWidget(label_failed_bottom);
    bottomMark->addSpacerItem(hF(20));
    fCol->addLayout(bottomMark);
    fCol->addSpacerItem(vE());
    fRow->addLayout(fCol);

    // Must follow the building of all pages, as it dereferences their labels and buttons.
    retranslateUi(window);
    v1_stackedWidget_main->setCurrentIndex(0);
    // The wizard opens on page_info, index 1, and not on the course page that comes first in the
    // stack.
    v1_stackedWidget->setCurrentIndex(1);
}

// Sets the fixed texts only, so it can run again after a language change without losing the group
// name, id or failure message on show. When no translation is loaded, tr returns the Chinese
// source text.
void CYnCreateTroopUi::retranslateUi(QWidget* window)
{
    window->setWindowTitle(QString());
    label_title->setText(tr("创建群"));
    closeButton->setToolTip(tr("close"));
    btnStepCourse->setText(tr("选择关联的课程"));
    btnStepInfo->setText(tr("填写群信息"));
    btnStepMember->setText(tr("选择群成员"));
    label1_course->setText(tr("请选择以下课程进行关联"));
    pushButton_course_next->setText(tr("下一步"));
    label00_info_name_left->setText(tr("群名称:"));
    label10_info_logo_left->setText(tr("群Logo:"));
    label11_info_logo_bottom->setText(tr("修改LOGO"));
    label21_info->setText(tr("100*100"));
    pushButton0_info_pre->setText(tr("上一步"));
    // This button creates the group, as its text says, although its object name ends in "next";
    // the finish text belongs to the member step.
    pushButton1_info_next->setText(tr("创建"));
    ptn0_member_pre->setText(tr("上一步"));
    ptn1_member_finish->setText(tr("完成"));
    h1_label_success_prompt->setText(tr("恭喜您，创建群成功！"));
    h1_label_failed_prompt->setText(tr("很遗憾，创建群失败！"));
    h0_label_success_name_left->setText(tr("群名称："));
    h0_label_success_id_left->setText(tr("群号："));
    pushButton_seccess_finish->setText(tr("完成"));
    pushButton_failed_finish->setText(tr("返回"));
}
