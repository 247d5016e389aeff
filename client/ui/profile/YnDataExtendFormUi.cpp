/*
 * Builds the extended window's tree by hand around the shared ynprofileui parts. The header gets a
 * tab strip, and the bottom stack holds one page per tab: the first nests a second stack with the
 * card's read and edit pages, the other is a grid of captions and values. Widgets are created
 * without captions, which retranslateUi adds at the end, so it may run only once all of them
 * exist. The page indexes set last are a starting state that the form's constructor partly
 * replaces.
 */
#include "YnDataExtendFormUi.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "YnDataFormUiParts.h"

namespace {

// Auto-exclusive buttons exclude only siblings, so the tabs must share one parent. Clicking the
// checked tab leaves it checked, hence one tab is on at any time once the first has been set.
QCheckBox* tabButton(QWidget* parent, const char* name)
{
    auto* b = new QCheckBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(80, 24);
    b->setFocusPolicy(Qt::NoFocus);
    b->setContextMenuPolicy(Qt::NoContextMenu);
    b->setCheckable(true);
    b->setAutoExclusive(true);
    return b;
}

}  // namespace

void CYnDataExtendFormUi::setupUi(QWidget* window)
{
    ynprofileui::buildFrame(*this, window, "CYnDataExtendForm", QSize(495, 576));

    ynprofileui::buildHeader(*this, widgetmain, "horizontalLayout_8", false, false);
    // The tab strip at the foot of the header.
    widgettop = new QWidget(widgetheader);
    widgettop->setObjectName("widgettop");
    widgettop->setMinimumSize(0, 24);
    widgettop->setMaximumSize(16777215, 24);
    horizontalLayout_71 = new QHBoxLayout(widgettop);
    horizontalLayout_71->setObjectName("horizontalLayout_71");
    horizontalLayout_71->setSpacing(0);
    horizontalLayout_71->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_6 = new QHBoxLayout();
    horizontalLayout_6->setObjectName("horizontalLayout_6");
    horizontalLayout_6->setSpacing(0);
    // A margin of -1 means Qt's default, which is 0 for a layout nested in another one, so only
    // the left side is indented.
    horizontalLayout_6->setContentsMargins(10, -1, -1, -1);
    dataButton = tabButton(widgettop, "dataButton");
    // The form connects its handlers after setupUi, so this check switches no page.
    dataButton->setChecked(true);
    extendButton = tabButton(widgettop, "extendButton");
    horizontalLayout_6->addWidget(dataButton);
    horizontalLayout_6->addWidget(extendButton);
    // The expanding spacer takes the rest of the strip and keeps both tabs at the left.
    horizontalLayout_6->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_71->addLayout(horizontalLayout_6);
    verticalLayout_5->addWidget(widgettop);
    verticalLayout_2->addWidget(widgetheader);

    // Here the shared bottom stack serves the tabs. The card's own stackedWidget is therefore
    // created below, inside tab 0, and must exist before the card switches its read and edit
    // pages.
    tabstackedWidget = ynprofileui::buildBottom(*this, "tabstackedWidget", true);

    // Tab 0: the card's read and edit pages.
    pageedit = new QWidget();
    pageedit->setObjectName("pageedit");
    verticalLayout_11 = new QVBoxLayout(pageedit);
    verticalLayout_11->setObjectName("verticalLayout_11");
    verticalLayout_11->setSpacing(0);
    verticalLayout_11->setContentsMargins(0, 0, 0, 0);
    verticalLayout_8 = new QVBoxLayout();
    verticalLayout_8->setObjectName("verticalLayout_8");
    verticalLayout_8->setSpacing(0);
    stackedWidget = new QStackedWidget(pageedit);
    stackedWidget->setObjectName("stackedWidget");
    stackedWidget->setMinimumHeight(120);

    ynprofileui::buildPages(*this,
                            {"pageread", "verticalLayout_13", "horizontalLayout_81", "pagewrite",
                             "verticalLayout_71", "myusernametip"},
                            true);
    verticalLayout_8->addWidget(stackedWidget);
    verticalLayout_11->addLayout(verticalLayout_8);
    tabstackedWidget->addWidget(pageedit);

    // Tab 1: the extend page.
    pageother = new QWidget();
    pageother->setObjectName("pageother");
    gridLayout_5 = new QGridLayout(pageother);
    gridLayout_5->setObjectName("gridLayout_5");
    gridLayout_5->setSpacing(0);
    gridLayout_5->setContentsMargins(0, 0, 0, 0);
    gridLayout_3 = new QGridLayout();
    gridLayout_3->setObjectName("gridLayout_3");
    gridLayout_3->setHorizontalSpacing(20);
    gridLayout_3->setVerticalSpacing(22);
    gridLayout_3->setContentsMargins(20, 10, 40, 20);
    gridLayout_3->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 0, 0);
    label_InviteNameLeft = ynprofileui::caption(pageother, "label_InviteNameLeft");
    label_InviteNameRight = new QLabel(pageother);
    label_InviteNameRight->setObjectName("label_InviteNameRight");
    // Plain text shows a name as it is written, where Qt's automatic detection could render one
    // containing tags as rich text.
    label_InviteNameRight->setTextFormat(Qt::PlainText);
    gridLayout_3->addWidget(label_InviteNameLeft, 1, 0);
    gridLayout_3->addWidget(label_InviteNameRight, 1, 1);
    // The table holds the addresses of the member pointers, so the loop can create each label and
    // store it in its member. For the first row it sets qq and qq2.
    const struct
    {
        QLabel** cap;
        QLabel** val;
        const char* capName;
        const char* valName;
    } rows[] = {{&qq, &qq2, "qq", "qq2"},
                {&phone, &phone2, "phone", "phone2"},
                {&email, &email2, "email", "email2"},
                {&regtime, &regtime2, "regtime", "regtime2"}};
    // Row 0 holds a spacer and row 1 the inviter, so the four table rows land in rows 2 to 5 and
    // the closing spacers go into row 6. A further table entry would need those spacers moved
    // down.
    int row = 2;
    for (const auto& x : rows) {
        *x.cap = new QLabel(pageother);
        (*x.cap)->setObjectName(QString::fromLatin1(x.capName));
        *x.val = ynprofileui::value(pageother, x.valName);
        gridLayout_3->addWidget(*x.cap, row, 0, Qt::AlignRight);
        gridLayout_3->addWidget(*x.val, row, 1);
        ++row;
    }
    // The third column absorbs spare width, as the expanding spacer in row 6 absorbs spare height,
    // so the values stay next to their captions at the top.
    gridLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 2);
    gridLayout_3->addItem(new QSpacerItem(70, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 6, 0);
    gridLayout_3->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 6, 1);
    gridLayout_5->addLayout(gridLayout_3, 0, 0);
    tabstackedWidget->addWidget(pageother);

    // The first item of this layout takes all spare height and the second keeps the height it asks
    // for.
    verticalLayout_2->setStretch(0, 1);
    verticalLayout_2->setStretch(1, 0);
    ynprofileui::closeFrame(*this);

    retranslateUi(window);
    // Tab 1 is left in front although dataButton is checked; the form's constructor goes back to
    // tab 0 before the window is shown.
    tabstackedWidget->setCurrentIndex(1);
    stackedWidget->setCurrentIndex(0);
    remarkstackedWidget->setCurrentIndex(1);
    QMetaObject::connectSlotsByName(window);
}

void CYnDataExtendFormUi::retranslateUi(QWidget* window)
{
    window->setWindowTitle(QString());
    ynprofileui::retranslateShared(*this);
    dataButton->setText(tr("data"));
    extendButton->setText(tr("extend"));
    label_InviteNameLeft->setText(tr("班主任:"));
    qq->setText(tr("qq:"));
    phone->setText(tr("phone:"));
    email->setText(tr("email:"));
    regtime->setText(tr("regtime:"));
    // The value labels are emptied too, so calling this again on a filled window wipes what it
    // shows until the next record arrives.
    for (QLabel* l : {label_InviteNameRight, qq2, phone2, email2, regtime2}) l->setText(QString());
}
