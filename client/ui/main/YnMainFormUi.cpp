/*
 * Builds the widgets of the main window and nests them in layouts: header, tab row, stack of lists
 * and bottom bar. The constructor sets the remembered page and then runs setupUi, which creates
 * parents before their children and ends in retranslateUi, because the texts need the finished
 * widgets. No signals are connected here; the window does that through the public widget pointers.
 * The order in which pages are added to the two stacks fixes their indexes, and code that switches
 * pages relies on it.
 */
#include "YnMainFormUi.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "YnAutoHide.h"
#include "YnAvatarLabel.h"
#include "YnControls.h"
#include "YnMainContactTreeView.h"
#include "YnMainSearchTreeView.h"
#include "YnMainSessionListView.h"
#include "YnMainTroopTreeView.h"

namespace {

// Given a widget, the layout installs itself on it. Given null, it stays free and must be placed
// in another layout with addLayout, which then takes ownership, as happens with the name row.
template <class Layout>
Layout* layoutOn(QWidget* on, const char* name, int spacing, int l, int t, int r, int b)
{
    auto* layout = on ? new Layout(on) : new Layout;
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(spacing);
    layout->setContentsMargins(l, t, r, b);
    return layout;
}

// -1 in a margin keeps the style's default for that side.
template <class Layout>
Layout* layoutWithDefaults(const char* name, int spacing, int l, int t, int r, int b)
{
    auto* layout = new Layout;
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(spacing);
    const QMargins d = layout->contentsMargins();
    layout->setContentsMargins(l < 0 ? d.left() : l, t < 0 ? d.top() : t, r < 0 ? d.right() : r,
                               b < 0 ? d.bottom() : b);
    return layout;
}

// Takes up spare width, which pushes whatever follows it in a row to the right edge.
QSpacerItem* expandingSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Takes up spare height. One above and one below a group of widgets keep the group vertically
// centred.
QSpacerItem* verticalSpacer()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// Grows sideways only. The Minimum policy makes the hinted height a floor, so a row holding this
// spacer, such as the name row, asks for at least 40 pixels of height.
QSpacerItem* tabSpacer()
{
    return new QSpacerItem(20, 40, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Returns the widget with its own type, so that creating, naming and assigning fit in one
// expression. Qt style sheets and findChild can select by object name, so renaming a widget may
// break such lookups.
template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton* tabButton(QWidget* parent, const char* name)
{
    auto* button = named(new QPushButton(parent), name);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A freshly made policy has this flag off, so the button's own setting is carried over before
    // the policy is replaced.
    policy.setHeightForWidth(button->sizePolicy().hasHeightForWidth());
    button->setSizePolicy(policy);
    button->setCheckable(true);
    // Auto-exclusive buttons with the same parent behave like radio buttons. All four tabs share
    // widgetTab, so checking one unchecks the previous one; a tab created under another parent
    // would fall out of the group.
    button->setAutoExclusive(true);
    button->setFlat(true);
    return button;
}

// Gives the four trees the look of flat lists: no header, no indentation and no inline editing.
// Expanding on a double click is turned off so that this gesture does not also fold or unfold a
// row.
void treeLook(QTreeView* tree)
{
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setIndentation(0);
    tree->setAnimated(false);
    tree->setHeaderHidden(true);
    tree->header()->setVisible(false);
    tree->setExpandsOnDoubleClick(false);
}

// The new page gets the next free index of the stack, so the order of the calls is the numbering.
// The page comes with an empty vertical layout without margins, which callers fill through
// layout().
QWidget* page(QStackedWidget* stack, const char* layoutName)
{
    auto* w = new QWidget(stack);
    layoutOn<QVBoxLayout>(w, layoutName, 0, 0, 0, 0, 0);
    stack->addWidget(w);
    return w;
}

}  // namespace

CYnMainFormUi::CYnMainFormUi(QWidget* window) : QObject(window)
{
    autoHide = new CYnAutoHide(window);
    // The same page that setupUi shows first, so the remembered page and the visible one agree
    // from the start.
    lastListPage = ePageCourse;
    setupUi(window);
}

CYnMainFormUi::~CYnMainFormUi()
{
    delete autoHide;
}

void CYnMainFormUi::setupUi(QWidget* window)
{
    window->resize(296, 736);
    window->setMinimumSize(312, 756);
    // The width stops at 632, while 16777215 is Qt's largest widget size and so leaves the height
    // unlimited.
    window->setMaximumSize(632, 16777215);
    // The margin of 16 on every side belongs to the window, not to its content: at the minimum of
    // 312 by 756, widgetMain gets 280 by 724.
    auto* windowLayout = layoutOn<QVBoxLayout>(window, "verticalLayoutWindow", 0, 16, 16, 16, 16);

    widgetMain = named(new QWidget(window), "widgetMain");
    windowLayout->addWidget(widgetMain);
    auto* mainLayout = layoutOn<QVBoxLayout>(widgetMain, "verticalLayoutMain", 0, 0, 0, 0, 0);

    // Header.
    widgetHeader = named(new QWidget(widgetMain), "widgetHeader");
    // Equal minimum and maximum pin the header. Of the 162 pixels, the title bar takes 30 and the
    // search at least 32, which leaves at most 100 for the user row with its avatar of 68.
    widgetHeader->setMinimumHeight(162);
    widgetHeader->setMaximumHeight(162);
    auto* headerLayout = layoutOn<QVBoxLayout>(widgetHeader, "verticalLayoutHeader", 0, 0, 0, 0, 0);

    auto* titleBar = named(new QWidget(widgetHeader), "widgetTitleBar");
    titleBar->setFixedHeight(30);
    auto* titleLayout = layoutOn<QHBoxLayout>(titleBar, "horizontalLayoutTitle", 0, 15, 0, 0, 0);
    labelTitle = named(new QLabel(titleBar), "labelTitle");
    titleLayout->addWidget(labelTitle, 0, Qt::AlignLeft | Qt::AlignVCenter);
    titleLayout->addItem(expandingSpacer());
    buttonMin = named(new QPushButton(titleBar), "buttonMin");
    titleLayout->addWidget(buttonMin);
    buttonClose = named(new QPushButton(titleBar), "buttonClose");
    titleLayout->addWidget(buttonClose);
    headerLayout->addWidget(titleBar);

    auto* userRow = layoutWithDefaults<QHBoxLayout>("horizontalLayoutUser", 12, 12, -1, -1, -1);
    labelAvatar = named(new CYnControlLabelIdentAvatar(widgetHeader), "labelAvatar");
    labelAvatar->setFixedSize(68, 68);
    userRow->addWidget(labelAvatar, 0, Qt::AlignLeft | Qt::AlignVCenter);
    auto* infoColumn = layoutWithDefaults<QVBoxLayout>("verticalLayoutInfo", 0, -1, -1, 10, -1);
    infoColumn->addItem(verticalSpacer());
    // Made without a widget because it is nested into the info column further down; a widget can
    // carry only one top-level layout.
    auto* nameRow = layoutOn<QHBoxLayout>(nullptr, "horizontalLayoutName", 2, 0, 0, 0, 0);
    labelName = named(new QLabel(widgetHeader), "labelName");
    labelName->setCursor(Qt::IBeamCursor);
    labelName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labelName->setTextFormat(Qt::PlainText);  // a peer's text is never markup
    nameRow->addWidget(labelName);
    labelMedal = named(new QLabel(widgetHeader), "labelMedal");
    // A hidden label takes no room in the row, so the name stands alone until a medal is shown.
    labelMedal->hide();
    nameRow->addWidget(labelMedal);
    nameRow->addItem(tabSpacer());
    infoColumn->addLayout(nameRow);
    labelId = named(new QLabel(widgetHeader), "labelId");
    labelId->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    labelId->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labelId->setTextFormat(Qt::PlainText);
    infoColumn->addWidget(labelId);
    labelSignature = named(new CYnControlLabelCropping(widgetHeader), "labelSignature");
    labelSignature->setFixedHeight(24);
    labelSignature->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    labelSignature->setCursor(Qt::IBeamCursor);
    labelSignature->setTextFormat(Qt::PlainText);
    infoColumn->addWidget(labelSignature);
    infoColumn->addItem(verticalSpacer());
    userRow->addLayout(infoColumn);
    headerLayout->addLayout(userRow);
    headerLayout->addItem(verticalSpacer());

    // Page 0 holds a button that looks like the search field and page 1 the real edit, so only one
    // of them is visible at a time.
    stackedSearch = new QStackedWidget(widgetHeader);
    stackedSearch->setMinimumHeight(32);
    QWidget* searchPage0 = page(stackedSearch, "verticalLayoutSearch0");
    buttonSearch = named(new QPushButton(searchPage0), "buttonSearch");
    buttonSearch->setFixedHeight(32);
    searchPage0->layout()->addWidget(buttonSearch);
    QWidget* searchPage1 = page(stackedSearch, "verticalLayoutSearch1");
    editSearch = named(new CYnControlEditSearch(searchPage1), "editSearch");
    editSearch->setFixedHeight(32);
    editSearch->setFocusPolicy(Qt::StrongFocus);
    editSearch->setClearButtonEnabled(false);
    searchPage1->layout()->addWidget(editSearch);
    headerLayout->addWidget(stackedSearch);
    mainLayout->addWidget(widgetHeader);

    // Tabs.
    widgetTab = named(new QWidget(widgetMain), "widgetTab");
    widgetTab->setFixedHeight(36);
    auto* tabLayout = layoutOn<QHBoxLayout>(widgetTab, "horizontalLayoutTab", 0, 0, 0, 0, 0);
    // Five spacers surround the four tabs and share the spare width evenly. The tabs stand in the
    // same order as list pages 0 to 3.
    tabLayout->addItem(tabSpacer());
    buttonSession = tabButton(widgetTab, "buttonSession");
    tabLayout->addWidget(buttonSession);
    tabLayout->addItem(tabSpacer());
    buttonContact = tabButton(widgetTab, "buttonContact");
    tabLayout->addWidget(buttonContact);
    tabLayout->addItem(tabSpacer());
    buttonCourse = tabButton(widgetTab, "buttonCourse");
    // Has to match the list page selected at the end of setupUi, since nothing here links the
    // buttons to the stack.
    buttonCourse->setChecked(true);
    tabLayout->addWidget(buttonCourse);
    tabLayout->addItem(tabSpacer());
    buttonTroop = tabButton(widgetTab, "buttonTroop");
    tabLayout->addWidget(buttonTroop);
    tabLayout->addItem(tabSpacer());
    mainLayout->addWidget(widgetTab);

    // Lists.
    stackedList = new QStackedWidget(widgetMain);
    QWidget* listPage0 = page(stackedList, "verticalLayoutList0");
    listviewSession = named(new CYnMainSessionListView(listPage0), "listviewSession");
    listviewSession->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listviewSession->setFrameShape(QFrame::NoFrame);
    listviewSession->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listviewSession->setProperty("showDropIndicator", QVariant(false));
    listPage0->layout()->addWidget(listviewSession);
    QWidget* listPage1 = page(stackedList, "verticalLayoutList1");
    treeviewContact = named(new CYnMainContactTreeView(listPage1), "treeviewContact");
    treeLook(treeviewContact);
    listPage1->layout()->addWidget(treeviewContact);
    QWidget* listPage2 = page(stackedList, "verticalLayoutList2");
    treeviewCourse = named(new CYnMainCourseTreeView(listPage2), "treeviewCourse");
    treeLook(treeviewCourse);
    listPage2->layout()->addWidget(treeviewCourse);
    QWidget* listPage3 = page(stackedList, "verticalLayoutList3");
    treeviewTroop = named(new CYnMainTroopTreeView(listPage3), "treeviewTroop");
    treeLook(treeviewTroop);
    listPage3->layout()->addWidget(treeviewTroop);
    QWidget* listPage4 = page(stackedList, "verticalLayoutList4");
    // Replaces the zero margins set by page() to leave 8 pixels above the results.
    listPage4->layout()->setContentsMargins(0, 8, 0, 0);
    labelNoResult = named(new QLabel(listPage4), "labelNoResult");
    labelNoResult->setText(QObject::tr("No search results"));
    // The overload with stretch and alignment belongs to the box layout, not to QLayout. The cast
    // holds because page() always creates a QVBoxLayout.
    static_cast<QVBoxLayout*>(listPage4->layout())->addWidget(labelNoResult, 0, Qt::AlignHCenter);
    // The tree receives the label in its constructor, so the label has to be created first.
    treeviewSearch = named(new CYnMainSearchTreeView(labelNoResult, listPage4), "treeviewSearch");
    treeLook(treeviewSearch);
    listPage4->layout()->addWidget(treeviewSearch);
    mainLayout->addWidget(stackedList);

    // Bottom bar.
    widgetBottom = named(new QWidget(widgetMain), "widgetBottom");
    widgetBottom->setFixedHeight(48);
    auto* bottomLayout = new QHBoxLayout(widgetBottom);
    bottomLayout->setObjectName(QStringLiteral("horizontalLayoutBottom"));
    bottomLayout->setSpacing(10);
    {
        // Only the left and right margins are fixed, at 9 and 10. The top and bottom ones are read
        // back first, so they stay as the style gives them.
        const QMargins d = bottomLayout->contentsMargins();
        bottomLayout->setContentsMargins(9, d.top(), 10, d.bottom());
    }
    buttonJoinsubject = named(new QPushButton(widgetBottom), "buttonJoinsubject");
    buttonJoinsubject->setFocusPolicy(Qt::TabFocus);
    buttonJoinsubject->setFlat(true);
    bottomLayout->addWidget(buttonJoinsubject);
    bottomLayout->addItem(expandingSpacer());
    buttonAddfriend = named(new QPushButton(widgetBottom), "buttonAddfriend");
    // Clicking this button leaves the keyboard focus where it was, and it is skipped by Tab; its
    // two neighbours can be reached by Tab but take no focus from a click.
    buttonAddfriend->setFocusPolicy(Qt::NoFocus);
    buttonAddfriend->setContextMenuPolicy(Qt::NoContextMenu);
    buttonAddfriend->setFlat(true);
    bottomLayout->addWidget(buttonAddfriend);
    buttonSetting = named(new QPushButton(widgetBottom), "buttonSetting");
    buttonSetting->setFocusPolicy(Qt::TabFocus);
    buttonSetting->setFlat(true);
    bottomLayout->addWidget(buttonSetting);
    mainLayout->addWidget(widgetBottom);

    // Finishing.
    labelTitle->setPixmap(QPixmap(QStringLiteral(":/resources/images/login/titlelogo.png")));
    labelAvatar->setCursor(Qt::PointingHandCursor);
    labelSignature->setEditable(true);
    // Caps the signature at 50, in step with the label having just been made editable.
    labelSignature->setMaxLength(50);
    // A stack shows the first page added to it, which would be the sessions, so the course page is
    // selected explicitly once all pages exist.
    stackedList->setCurrentIndex(ePageCourse);
    stackedSearch->setCurrentIndex(0);
    // Lets the window itself take the focus when an empty area is clicked, which takes it away
    // from an edit field that was in use.
    window->setFocusPolicy(Qt::ClickFocus);
    retranslateUi(window);
}

// Needs every widget it names to exist, so it runs as the last step of setupUi.
void CYnMainFormUi::retranslateUi(QWidget*)
{
    labelSignature->setPlaceholderText(QObject::tr("edit your autograph"));
    // Running this again on a filled window empties the signature, so it would have to be set anew
    // afterwards.
    labelSignature->setText(QString());
    buttonAddfriend->setToolTip(QObject::tr("Find Friend"));
    buttonSearch->setText(QObject::tr("Search Some Lesson"));
    buttonSearch->setToolTip(QObject::tr("input live name or number"));
    buttonJoinsubject->setText(QObject::tr("Join New Lesson"));
    labelAvatar->setToolTip(QObject::tr("Open data card"));
    buttonClose->setToolTip(QObject::tr("close"));
    buttonMin->setToolTip(QObject::tr("minisize"));
    buttonSetting->setToolTip(QObject::tr("setting"));
    buttonSession->setToolTip(QObject::tr("session"));
    buttonCourse->setToolTip(QObject::tr("course"));
    buttonContact->setToolTip(QObject::tr("contact"));
    buttonTroop->setToolTip(QStringLiteral("群聊"));
}
