/*
 * Builds the widget tree of the troop card in code: a title bar over a stack whose first page
 * shows the troop and whose second edits it. Small helpers make the named widgets and the spacers;
 * setupUi() nests them, stores the pointers in the class members, then has retranslateUi() set the
 * texts and finally connects slots by object name. No troop data is read here: the value fields
 * end up empty and the owner of the window fills them through the members. Widgets belong to their
 * Qt parents and layout items to their layouts, so nothing is deleted by hand.
 */
#include "YnDataFormTroopUi.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "YnAvatarLabel.h"

namespace {

// A spacer is no QObject and has no parent; the layout it is added to owns and deletes it. Each
// call must therefore make a new one, and each result must go into exactly one layout.
QSpacerItem* spacer(int w, int h, QSizePolicy::Policy hp, QSizePolicy::Policy vp)
{
    return new QSpacerItem(w, h, hp, vp);
}

// Takes the free width of a row. Expanding lets it shrink below its 40-pixel hint, so it gives way
// first when the row gets narrow.
QSpacerItem* hExpanding()
{
    return spacer(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// An empty alignment is not passed on, so QLabel keeps its own default, left and vertically
// centred.
QLabel* label(QWidget* parent, const char* name, Qt::Alignment align = Qt::Alignment())
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    if (align) l->setAlignment(align);
    return l;
}

// A width of 0 leaves the size to the layout and the style sheet, and the height is then ignored
// too. A positive width fixes both: 120 and 40 give a button that no layout can stretch.
QPushButton* button(QWidget* parent, const char* name, int w, int h, bool flat)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    if (w > 0) b->setFixedSize(w, h);
    b->setFlat(flat);
    return b;
}

// Checkable makes the button keep an on/off state that a click toggles, so it works as a check box
// whose look is left to icon and style.
QPushButton* setting(QWidget* parent, const char* name)
{
    QPushButton* b = button(parent, name, 0, 0, true);
    b->setCheckable(true);
    return b;
}

// A label of typed text, shown as typed and selectable.
QLabel* valueLabel(QWidget* parent, const char* name)
{
    QLabel* l = label(parent, name);
    l->setTextFormat(Qt::PlainText);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return l;
}

}  // namespace

// Call once for a window, before any member is used: the members are null until then, and a widget
// accepts only one top-level layout. Layouts built without a parent get their owner when they are
// added to an outer layout, so each of them needs its addLayout() call.
void CYnDataFormTroopUi::setupUi(QWidget* window)
{
    // A name the caller has already given is kept, since style rules may select the window by it.
    if (window->objectName().isEmpty()) window->setObjectName("CYnDataFormTroop");
    // The margins of 11 and 5 take 16 pixels from each side, so widgetmain starts at 684 x 490;
    // below the 30-pixel title bar the pages get 460 in height.
    window->resize(716, 522);
    const Qt::Alignment rightCentred = Qt::AlignRight | Qt::AlignVCenter;
    verticalLayout_4 = new QVBoxLayout(window);
    verticalLayout_4->setObjectName("verticalLayout_4");
    verticalLayout_4->setContentsMargins(11, 11, 11, 11);
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(5, 5, 5, 5);
    widgetmain = new QWidget(window);
    widgetmain->setObjectName("widgetmain");
    verticalLayout_3 = new QVBoxLayout(widgetmain);
    verticalLayout_3->setObjectName("verticalLayout_3");
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);

    widgetheader1 = new QWidget(widgetmain);
    widgetheader1->setObjectName("widgetheader1");
    widgetheader1->setMinimumSize(0, 30);
    // 16777215 is Qt's largest widget size, that is, no limit on the width. With the equal minimum
    // above, the height alone is fixed at 30.
    widgetheader1->setMaximumSize(16777215, 30);
    horizontalLayout_3 = new QHBoxLayout(widgetheader1);
    horizontalLayout_3->setObjectName("horizontalLayout_3");
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    verticalLayout_5 = new QVBoxLayout();
    verticalLayout_5->setObjectName("verticalLayout_5");
    verticalLayout_5->setSpacing(0);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(0);
    label_title = label(widgetheader1, "label_title", rightCentred);
    horizontalLayout->addWidget(label_title);
    horizontalLayout->addItem(hExpanding());
    closeButton = button(widgetheader1, "closeButton", 0, 0, false);
    horizontalLayout->addWidget(closeButton);
    verticalLayout_5->addLayout(horizontalLayout);
    horizontalLayout_3->addLayout(verticalLayout_5);
    verticalLayout_3->addWidget(widgetheader1);

    stackedwidget_main = new QStackedWidget(widgetmain);
    stackedwidget_main->setObjectName("stackedwidget_main");

    // Read page.
    page1_normal = new QWidget();
    // Made without a parent; stackedwidget_main takes ownership when the finished page is added to
    // it below.
    page1_normal->setObjectName("page1_normal");
    verticalLayout_2 = new QVBoxLayout(page1_normal);
    verticalLayout_2->setObjectName("verticalLayout_2");
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->addItem(spacer(20, 40, QSizePolicy::Minimum, QSizePolicy::Fixed));
    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName("horizontalLayout_2");
    horizontalLayout_2->setSpacing(0);
    // A negative margin means the default, which is none for a layout nested in another one. Only
    // the left margin is really set here.
    horizontalLayout_2->setContentsMargins(0, -1, -1, -1);
    // The logo starts 60 pixels in, the same as the left margin of gridLayout below, so change the
    // two together.
    horizontalLayout_2->addItem(spacer(60, 40, QSizePolicy::Fixed, QSizePolicy::Minimum));
    label_avatar = new CYnControlLabelIdentAvatar(page1_normal);
    label_avatar->setObjectName("label_avatar");
    label_avatar->setFixedSize(108, 108);
    horizontalLayout_2->addWidget(label_avatar);
    horizontalLayout_2->addItem(spacer(20, 40, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_2->addLayout(horizontalLayout_2);
    verticalLayout_2->addItem(spacer(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));

    widgetbottom = new QWidget(page1_normal);
    widgetbottom->setObjectName("widgetbottom");
    verticalLayout_10 = new QVBoxLayout(widgetbottom);
    verticalLayout_10->setObjectName("verticalLayout_10");
    verticalLayout_10->setSpacing(0);
    verticalLayout_10->setContentsMargins(0, 0, 0, 0);
    verticalLayout_9 = new QVBoxLayout();
    verticalLayout_9->setObjectName("verticalLayout_9");
    verticalLayout_12 = new QVBoxLayout();
    verticalLayout_12->setObjectName("verticalLayout_12");
    gridLayout = new QGridLayout();
    gridLayout->setObjectName("gridLayout");
    gridLayout->setHorizontalSpacing(20);
    gridLayout->setVerticalSpacing(6);
    gridLayout->setContentsMargins(60, 10, 40, 20);
    label_left_troopname = label(widgetbottom, "label_left_troopname", rightCentred);
    gridLayout->addWidget(label_left_troopname, 0, 0);
    widgetremark = new QWidget(widgetbottom);
    widgetremark->setObjectName("widgetremark");
    // The name and the VIP mark share a fixed box: 352 less the 25 of ButtonVIP leaves at most 327
    // pixels for the name, and the grid does not move with the length of the name.
    widgetremark->setFixedSize(352, 22);
    verticalLayout_7 = new QVBoxLayout(widgetremark);
    verticalLayout_7->setObjectName("verticalLayout_7");
    verticalLayout_7->setSpacing(0);
    verticalLayout_7->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_8 = new QHBoxLayout();
    horizontalLayout_8->setObjectName("horizontalLayout_8");
    horizontalLayout_8->setSpacing(0);
    horizontalLayout_8->setContentsMargins(0, 0, 0, 0);
    label_nameRead = valueLabel(widgetremark, "label_nameRead");
    horizontalLayout_8->addWidget(label_nameRead);
    ButtonVIP = button(widgetremark, "ButtonVIP", 25, 22, true);
    // The mark stays out of the tab order, and a right click on it is passed to the parent widget.
    ButtonVIP->setFocusPolicy(Qt::NoFocus);
    ButtonVIP->setContextMenuPolicy(Qt::NoContextMenu);
    horizontalLayout_8->addWidget(ButtonVIP);
    horizontalLayout_8->addItem(hExpanding());
    horizontalLayout_8->setStretch(1, 1);
    verticalLayout_7->addLayout(horizontalLayout_8);
    gridLayout->addWidget(widgetremark, 0, 1);
    label_left_createtime = label(widgetbottom, "label_left_createtime", rightCentred);
    gridLayout->addWidget(label_left_createtime, 1, 0);
    label_createtime = valueLabel(widgetbottom, "label_createtime");
    label_createtime->setCursor(Qt::PointingHandCursor);
    gridLayout->addWidget(label_createtime, 1, 1);
    label_left_course = label(widgetbottom, "label_left_course", rightCentred);
    gridLayout->addWidget(label_left_course, 2, 0);
    label_course = valueLabel(widgetbottom, "label_course");
    label_course->setCursor(Qt::PointingHandCursor);
    gridLayout->addWidget(label_course, 2, 1);
    label_left_manager = label(widgetbottom, "label_left_manager", rightCentred);
    gridLayout->addWidget(label_left_manager, 3, 0);
    // Left empty by this class: the row shows just its caption until the form adds the avatar
    // labels to this layout.
    hlayout_manager = new QHBoxLayout();
    hlayout_manager->setObjectName("hlayout_manager");
    hlayout_manager->setSpacing(0);
    hlayout_manager->setContentsMargins(0, 0, 0, 0);
    gridLayout->addLayout(hlayout_manager, 3, 1);
    verticalLayout_12->addLayout(gridLayout);
    verticalLayout_12->addItem(spacer(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout_9->addLayout(verticalLayout_12);
    verticalLayout_10->addLayout(verticalLayout_9);
    horizontalLayout_4 = new QHBoxLayout();
    horizontalLayout_4->setObjectName("horizontalLayout_4");
    horizontalLayout_4->setSpacing(0);
    horizontalLayout_4->setContentsMargins(0, 0, 30, 30);
    horizontalLayout_4->addItem(hExpanding());
    // Nothing here depends on the user's role. Whether the button may be seen or used is for the
    // form to decide on each troop.
    pushButton_edit = button(widgetbottom, "pushButton_edit", 120, 40, true);
    horizontalLayout_4->addWidget(pushButton_edit);
    verticalLayout_10->addLayout(horizontalLayout_4);
    verticalLayout_2->addWidget(widgetbottom);
    // The order of the addWidget() calls sets the page indexes: the read page is 0 and the edit
    // page is 1.
    stackedwidget_main->addWidget(page1_normal);

    // Edit page.
    page2_edit = new QWidget();
    page2_edit->setObjectName("page2_edit");
    verticalLayout_6 = new QVBoxLayout(page2_edit);
    verticalLayout_6->setObjectName("verticalLayout_6");
    verticalLayout_6->setSpacing(0);
    // The 39 keeps the buttons in place when the pages are switched: the read page uses 30 inside
    // a column with the style's own margin, which comes to 39 where that margin is 9.
    verticalLayout_6->setContentsMargins(0, 0, 39, 39);
    gridLayout_2 = new QGridLayout();
    gridLayout_2->setObjectName("gridLayout_2");
    gridLayout_2->setVerticalSpacing(10);
    gridLayout_2->addItem(spacer(20, 30, QSizePolicy::Minimum, QSizePolicy::Fixed), 1, 0);
    // Holds the field column at 310 pixels or more, while the expanding item in column 3 takes the
    // rest of the width.
    gridLayout_2->addItem(spacer(310, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 2);
    label_name_left = label(page2_edit, "label_name_left", rightCentred);
    gridLayout_2->addWidget(label_name_left, 2, 1);
    lineEdit_name = new QLineEdit(page2_edit);
    lineEdit_name->setObjectName("lineEdit_name");
    gridLayout_2->addWidget(lineEdit_name, 2, 2);
    gridLayout_2->addItem(hExpanding(), 2, 3);
    label_logo_left = label(page2_edit, "label_logo_left", Qt::AlignRight | Qt::AlignTop);
    gridLayout_2->addWidget(label_logo_left, 3, 1);
    verticalLayout_11 = new QVBoxLayout();
    verticalLayout_11->setObjectName("verticalLayout_11");
    // A plain holder without a layout, so that the two labels in it can overlap. Their positions
    // are set by hand, relative to this widget.
    widget = new QWidget(page2_edit);
    widget->setObjectName("widget");
    widget->setFixedSize(100, 100);
    label_logo_edit = label(widget, "label_logo_edit");
    label_logo_edit->setGeometry(0, 0, 100, 100);
    label_logo_edit->setFixedSize(100, 100);
    label_logo_edit_bottom = label(widget, "label_logo_edit_bottom", Qt::AlignCenter);
    // A strip over the lower edge of the logo: 78 + 22 = 100, the height of the holder. It is
    // created after label_logo_edit and therefore painted above it; swapping the two would hide
    // the text behind the picture.
    label_logo_edit_bottom->setGeometry(0, 78, 100, 22);
    verticalLayout_11->addWidget(widget);
    label_logo_size_hint = label(page2_edit, "label_logo_size_hint", rightCentred);
    // As wide as the logo holder, so the right-aligned text ends at the right edge of the picture.
    label_logo_size_hint->setMinimumWidth(100);
    label_logo_size_hint->setMaximumWidth(100);
    verticalLayout_11->addWidget(label_logo_size_hint);
    gridLayout_2->addLayout(verticalLayout_11, 3, 2);
    gridLayout_2->addItem(spacer(60, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 4, 0);
    label_option_left = label(page2_edit, "label_option_left", Qt::AlignRight | Qt::AlignTop);
    gridLayout_2->addWidget(label_option_left, 4, 1);
    verticalLayout_8 = new QVBoxLayout();
    verticalLayout_8->setObjectName("verticalLayout_8");
    // One entry for each setting, from top to bottom. The entries hold the addresses of the
    // members, because the loop below creates the objects and stores them there. A new setting
    // needs an entry here, its two members and its text in retranslateUi().
    const struct
    {
        QHBoxLayout** row;
        const char* rowName;
        QPushButton** button;
        const char* name;
    } settings[] = {
        {&horizontalLayout_10, "horizontalLayout_10", &pushButton_allowTempMeeting,
         "pushButton_allowTempMeeting"},
        {&horizontalLayout_9, "horizontalLayout_9", &pushButton_autoAdd, "pushButton_autoAdd"},
        {&horizontalLayout_6, "horizontalLayout_6", &pushButton_onlyManagerSpeaking,
         "pushButton_onlyManagerSpeaking"},
    };
    for (const auto& s : settings) {
        *s.row = new QHBoxLayout();
        (*s.row)->setObjectName(QString::fromLatin1(s.rowName));
        (*s.row)->setContentsMargins(-1, -1, -1, 10);
        *s.button = setting(page2_edit, s.name);
        (*s.row)->addWidget(*s.button);
        (*s.row)->addItem(hExpanding());
        // Gives the row its owner and its place; without this call the button would exist on the
        // page but not be laid out.
        verticalLayout_8->addLayout(*s.row);
    }
    gridLayout_2->addLayout(verticalLayout_8, 4, 2);
    gridLayout_2->addItem(spacer(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 1);
    verticalLayout_6->addLayout(gridLayout_2);
    horizontalLayout_5 = new QHBoxLayout();
    horizontalLayout_5->setObjectName("horizontalLayout_5");
    horizontalLayout_5->addItem(hExpanding());
    pushButton_cancel = button(page2_edit, "pushButton_cancel", 120, 40, true);
    horizontalLayout_5->addWidget(pushButton_cancel);
    horizontalLayout_5->addItem(spacer(6, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    pushButton_finish = button(page2_edit, "pushButton_finish", 120, 40, true);
    horizontalLayout_5->addWidget(pushButton_finish);
    verticalLayout_6->addLayout(horizontalLayout_5);
    stackedwidget_main->addWidget(page2_edit);

    verticalLayout_3->addWidget(stackedwidget_main);
    verticalLayout->addWidget(widgetmain);
    verticalLayout_4->addLayout(verticalLayout);

    // Needs the widgets made above, as it dereferences them without a check.
    retranslateUi(window);
    stackedwidget_main->setCurrentIndex(0);
    // Has to stay last: Qt looks for slots of the window named on_<object>_<signal> and matches
    // them to the children present now. A widget added or named later would not be connected.
    QMetaObject::connectSlotsByName(window);
}

// Can run again after a language change, but it also blanks the text of the value labels below, so
// the form must fill the card again afterwards. The name in lineEdit_name and the checked states
// are left as they are.
void CYnDataFormTroopUi::retranslateUi(QWidget* window)
{
    window->setWindowTitle(QString());
    label_title->setText(tr("查看群资料"));
    closeButton->setToolTip(tr("close"));
    closeButton->setText(QString());
    // The cast gives the list one element type; without it the avatar label's own class would
    // differ from QLabel and the loop would not compile.
    for (QLabel* l : {static_cast<QLabel*>(label_avatar), label_course, label_createtime, label_nameRead,
                      label_logo_edit})
        l->setText(QString());
    ButtonVIP->setText(QString());
    label_left_troopname->setText(tr("群名称："));
    // The same caption as on the read page; the two labels are separate widgets, so a new wording
    // has to be set on both.
    label_name_left->setText(tr("群名称："));
    label_left_course->setText(tr("关联课程："));
    label_left_createtime->setText(tr("创建时间："));
    label_left_manager->setText(tr(" 群主和管理员："));
    pushButton_edit->setText(tr("编辑"));
    label_logo_left->setText(tr("群LOGO："));
    label_option_left->setText(tr("群设置："));
    pushButton_allowTempMeeting->setText(tr("允许群成员发起临时会话"));
    pushButton_autoAdd->setText(tr("学员报名后自动添加到此群"));
    pushButton_onlyManagerSpeaking->setText(tr("只允许群主和管理员发言"));
    label_logo_edit_bottom->setText(tr("修改LOGO"));
    // States the size of the logo preview, which setupUi() fixes at 100 by 100; keep the text and
    // that size in step.
    label_logo_size_hint->setText(tr("100*100"));
    pushButton_cancel->setText(tr("取消"));
    pushButton_finish->setText(tr("完成"));
}
