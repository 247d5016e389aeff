/*
 * Supplies the parts from which the profile cards are put together, all working on one
 * YnDataFormWidgets that the caller owns. buildFrame() comes first; the header and the bottom then
 * go into its verticalLayout_2, buildPages() fills the stack with a read and a write page, and
 * closeFrame() nests the frame's layouts. retranslateShared() comes after the header and the
 * pages, since it dereferences their widgets. The flags and names passed in cover the differences
 * between the cards. Widgets and layouts get their final owner when they are added to a parent
 * layout or stack.
 */
#include "YnDataFormUiParts.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "YnAvatarLabel.h"
#include "YnBoxFrame.h"
#include "YnControls.h"
#include "YnDataFormWidgets.h"

namespace ynprofileui {

namespace {

// Returns a new item each time because the layout that receives it owns and deletes it.
QSpacerItem* hSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Passing true leaves the button as ynBoxButton() made it; only false changes the flat state.
QPushButton* flatButton(QWidget* parent, const char* name, QSize fixed, bool flat = true)
{
    QPushButton* b = ynBoxButton(parent, QString::fromLatin1(name), fixed);
    if (!flat) b->setFlat(false);
    return b;
}

// A column without spacing; `owner` is null for a nested one.
QVBoxLayout* column(QWidget* owner, const char* name)
{
    auto* c = new QVBoxLayout(owner);
    c->setObjectName(QString::fromLatin1(name));
    c->setSpacing(0);
    return c;
}

// The size is an upper limit, not a fixed size: the field may be narrower than 200 in a tight grid
// but does not grow with its column.
QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaximumSize(200, 36);
    return e;
}

}  // namespace

// Creates the nested layouts but joins only those built directly on a widget. verticalLayout and
// verticalLayout_2 stay without an owner until closeFrame(), so the two calls belong together.
void buildFrame(YnDataFormWidgets& w, QWidget* window, const char* name, QSize size)
{
    // A name set earlier by the caller wins over the default.
    if (window->objectName().isEmpty()) window->setObjectName(QString::fromLatin1(name));
    window->resize(size);
    w.verticalLayout_4 = new QVBoxLayout(window);
    w.verticalLayout_4->setObjectName("verticalLayout_4");
    w.verticalLayout = column(nullptr, "verticalLayout");
    // The -1 asks for the default margin, which is none once this layout is nested in
    // verticalLayout_4.
    w.verticalLayout->setContentsMargins(0, 0, 0, -1);
    w.widgetmain = new QWidget(window);
    w.widgetmain->setObjectName("widgetmain");
    w.verticalLayout_3 = column(w.widgetmain, "verticalLayout_3");
    w.verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    w.verticalLayout_2 = column(nullptr, "verticalLayout_2");
}

// Joins the layouts from the inside out. Widgets added to verticalLayout_2 become children of
// widgetmain at this point, whatever parent they were created with. Call it once, as a layout can
// have only one parent.
void closeFrame(YnDataFormWidgets& w)
{
    w.verticalLayout_3->addLayout(w.verticalLayout_2);
    w.verticalLayout->addWidget(w.widgetmain);
    w.verticalLayout_4->addLayout(w.verticalLayout);
}

// In Qt AlignTrailing is the same bit as AlignRight, so the text ends next to its value; in a
// right-to-left layout the side is mirrored.
QLabel* caption(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    return l;
}

// With ibeam false the label keeps the cursor it would have anyway, as the remark does; the text
// can be selected in both cases.
QLabel* value(QWidget* parent, const char* name, bool ibeam)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    // What these show was typed by some user: never read as markup.
    l->setTextFormat(Qt::PlainText);
    if (ibeam) l->setCursor(Qt::IBeamCursor);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return l;
}

// Fills w.widgetheader but does not place it: the caller adds it to a layout, and before
// buildBottom() if it is to stand above the bottom part in verticalLayout_2. homeRowName,
// closeRowSpacing0 and nameLinks carry the differences between the cards.
void buildHeader(YnDataFormWidgets& w, QWidget* window, const char* homeRowName, bool closeRowSpacing0,
                 bool nameLinks)
{
    w.widgetheader = new QWidget(window);
    w.widgetheader->setObjectName("widgetheader");
    w.widgetheader->setMinimumSize(0, 150);
    // Equal minimum and maximum fix the height at 150; 16777215 is Qt's largest widget size and
    // leaves the width free.
    w.widgetheader->setMaximumSize(16777215, 150);
    w.horizontalLayout_3 = new QHBoxLayout(w.widgetheader);
    w.horizontalLayout_3->setObjectName("horizontalLayout_3");
    w.horizontalLayout_3->setSpacing(0);
    w.horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    w.verticalLayout_5 = column(nullptr, "verticalLayout_5");

    w.horizontalLayout = new QHBoxLayout();
    w.horizontalLayout->setObjectName("horizontalLayout");
    // Otherwise the spacing stays with the style.
    if (closeRowSpacing0) w.horizontalLayout->setSpacing(0);
    w.horizontalLayout->addItem(hSpacer());
    w.closeButton = new QPushButton(w.widgetheader);
    w.closeButton->setObjectName("closeButton");
    w.horizontalLayout->addWidget(w.closeButton);
    w.verticalLayout_5->addLayout(w.horizontalLayout);

    w.horizontalLayout_2 = new QHBoxLayout();
    w.horizontalLayout_2->setObjectName("horizontalLayout_2");
    w.horizontalLayout_2->setSpacing(0);
    w.horizontalLayout_2->setContentsMargins(24, -1, -1, -1);
    w.avatarlabel = new CYnControlLabelIdentAvatar(w.widgetheader);
    w.avatarlabel->setObjectName("avatarlabel");
    w.avatarlabel->setFixedSize(68, 68);
    w.horizontalLayout_2->addWidget(w.avatarlabel);
    w.verticalLayout_6 = new QVBoxLayout();
    w.verticalLayout_6->setObjectName("verticalLayout_6");
    w.verticalLayout_6->setSpacing(6);
    w.verticalLayout_6->setContentsMargins(16, 16, 20, 10);
    w.horizontalLayout_9 = new QHBoxLayout();
    w.horizontalLayout_9->setObjectName("horizontalLayout_9");
    w.horizontalLayout_9->setSpacing(2);
    w.namelabel = new CYnControlLabelCropping(w.widgetheader);
    w.namelabel->setObjectName("namelabel");
    w.namelabel->setTextFormat(Qt::PlainText);
    w.namelabel->setCursor(Qt::IBeamCursor);
    // Shared by the name and the signature, so nameLinks affects both labels. It changes only what
    // the mouse can do; the text format set on them stays plain.
    Qt::TextInteractionFlags flags = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    if (nameLinks) flags |= Qt::LinksAccessibleByMouse;
    w.namelabel->setTextInteractionFlags(flags);
    w.horizontalLayout_9->addWidget(w.namelabel);
    w.medallabel = new QLabel(w.widgetheader);
    w.medallabel->setObjectName("medallabel");
    w.horizontalLayout_9->addWidget(w.medallabel);
    // Takes the free width, which keeps the medal 2 pixels behind the name instead of at the far
    // edge.
    w.horizontalLayout_9->addItem(hSpacer());
    w.verticalLayout_6->addLayout(w.horizontalLayout_9);

    w.homeRow = new QHBoxLayout();
    w.homeRow->setObjectName(QString::fromLatin1(homeRowName));
    w.homeRow->setSpacing(10);
    w.homeButton = new QPushButton(w.widgetheader);
    w.homeButton->setObjectName("homeButton");
    w.homeButton->setCursor(Qt::PointingHandCursor);
    w.homeRow->addWidget(w.homeButton);
    // Stands between the two buttons and so pushes addfriendButton to the right end of the row.
    w.homeRow->addItem(hSpacer());
    w.addfriendButton = flatButton(w.widgetheader, "addfriendButton", QSize(62, 22));
    w.homeRow->addWidget(w.addfriendButton);
    w.verticalLayout_6->addLayout(w.homeRow);

    w.signaturelabel = new CYnControlLabelCropping(w.widgetheader);
    w.signaturelabel->setObjectName("signaturelabel");
    w.signaturelabel->setTextFormat(Qt::PlainText);
    w.signaturelabel->setCursor(Qt::IBeamCursor);
    w.signaturelabel->setTextInteractionFlags(flags);
    w.verticalLayout_6->addWidget(w.signaturelabel);
    w.horizontalLayout_2->addLayout(w.verticalLayout_6);
    w.verticalLayout_5->addLayout(w.horizontalLayout_2);
    // Collects the spare height at the bottom, so the close button and the avatar row stay at the
    // top of the header.
    w.verticalLayout_5->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    w.horizontalLayout_3->addLayout(w.verticalLayout_5);
}

// Needs widgetmain and verticalLayout_2 from buildFrame(). The new stack is returned and not
// stored in w: the caller has to put it into w.stackedWidget before buildPages(), which adds its
// pages there.
QStackedWidget* buildBottom(YnDataFormWidgets& w, const char* stackName, bool tight)
{
    w.widgetbottom = new QWidget(w.widgetmain);
    w.widgetbottom->setObjectName("widgetbottom");
    w.verticalLayout_10 = column(w.widgetbottom, "verticalLayout_10");
    w.verticalLayout_10->setContentsMargins(0, 0, 0, 20);
    // tight removes the spacing of the column; otherwise the style decides it.
    if (tight) {
        w.verticalLayout_9 = column(nullptr, "verticalLayout_9");
    } else {
        w.verticalLayout_9 = new QVBoxLayout();
        w.verticalLayout_9->setObjectName("verticalLayout_9");
    }
    auto* stack = new QStackedWidget(w.widgetbottom);
    stack->setObjectName(QString::fromLatin1(stackName));
    w.verticalLayout_9->addWidget(stack);
    w.verticalLayout_10->addLayout(w.verticalLayout_9);
    w.verticalLayout_2->addWidget(w.widgetbottom);
    return stack;
}

namespace {

// Builds the grid of the read page from row firstRow on. The grid is left in w.gridLayout without
// an owner and the remark row is returned without a name; buildPages() does both, as the name
// differs between the cards.
QHBoxLayout* buildReadGrid(YnDataFormWidgets& w, QWidget* page, int firstRow)
{
    w.gridLayout = new QGridLayout();
    w.gridLayout->setObjectName("gridLayout");
    w.gridLayout->setHorizontalSpacing(20);
    w.gridLayout->setVerticalSpacing(22);
    w.gridLayout->setContentsMargins(20, 10, 40, 20);
    const int r = firstRow;
    w.readmyusername = caption(page, "readmyusername");
    w.readmyusername2 = value(page, "readmyusername2");
    w.gridLayout->addWidget(w.readmyusername, r, 0);
    w.gridLayout->addWidget(w.readmyusername2, r, 1);

    w.readmyremark = caption(page, "readmyremark");
    w.gridLayout->addWidget(w.readmyremark, r + 1, 0);
    w.widgetremark = new QWidget(page);
    w.widgetremark->setObjectName("widgetremark");
    // Both pages of the remark stack fit this fixed box, so switching between showing and editing
    // the remark does not shift the grid. While it is shown, 202 less the 80 of the button leaves
    // at most 122 pixels for the text.
    w.widgetremark->setFixedSize(202, 36);
    w.verticalLayout_7 = column(w.widgetremark, "verticalLayout_7");
    w.verticalLayout_7->setContentsMargins(0, 0, 0, 0);
    w.remarkstackedWidget = new QStackedWidget(w.widgetremark);
    w.remarkstackedWidget->setObjectName("remarkstackedWidget");
    w.page = new QWidget();
    w.page->setObjectName("page");
    auto* remarkRow = new QHBoxLayout(w.page);
    remarkRow->setSpacing(0);
    remarkRow->setContentsMargins(0, 0, 0, 0);
    w.readmyremark2 = value(w.page, "readmyremark2", false);
    remarkRow->addWidget(w.readmyremark2);
    w.editremarkButton = flatButton(w.page, "editremarkButton", QSize(80, 22));
    remarkRow->addWidget(w.editremarkButton);
    remarkRow->addItem(hSpacer());
    remarkRow->setStretch(1, 1);
    w.remarkstackedWidget->addWidget(w.page);
    // Second page of the remark stack, index 1, with the input field; index 0 shows the remark and
    // its edit button.
    w.inputremarkpage = new QWidget();
    w.inputremarkpage->setObjectName("inputremarkpage");
    w.horizontalLayout_7 = new QHBoxLayout(w.inputremarkpage);
    w.horizontalLayout_7->setObjectName("horizontalLayout_7");
    w.horizontalLayout_7->setSpacing(0);
    w.horizontalLayout_7->setContentsMargins(0, 0, 0, 0);
    w.remarklineEdit = new QLineEdit(w.inputremarkpage);
    w.remarklineEdit->setObjectName("remarklineEdit");
    w.remarklineEdit->setFixedSize(202, 36);
    w.horizontalLayout_7->addWidget(w.remarklineEdit);
    w.remarkstackedWidget->addWidget(w.inputremarkpage);
    w.verticalLayout_7->addWidget(w.remarkstackedWidget);
    w.gridLayout->addWidget(w.widgetremark, r + 1, 1);

    // The order of the entries is the order on the card. Each holds the addresses of two members,
    // which the loop fills with a new caption and value.
    const struct
    {
        QLabel** cap;
        QLabel** val;
        const char* capName;
        const char* valName;
    } rows[] = {
        {&w.readmyuid, &w.readmyuid2, "readmyuid", "readmyuid2"},
        {&w.readmynick, &w.readmynick2, "readmynick", "readmynick2"},
        {&w.readmyname, &w.readmyname2, "readmyname", "readmyname2"},
        {&w.readmysex, &w.readmysex2, "readmysex", "readmysex2"},
        {&w.readmyteacher, &w.readmyteacher2, "readmyteacher", "readmyteacher2"},
    };
    // The user name and the remark take the first two rows. With firstRow 0 the entries go to rows
    // 2 to 6, with firstRow 1 to rows 3 to 7.
    int row = r + 2;
    for (const auto& x : rows) {
        *x.cap = caption(page, x.capName);
        *x.val = value(page, x.valName);
        w.gridLayout->addWidget(*x.cap, row, 0);
        w.gridLayout->addWidget(*x.val, row, 1);
        ++row;
    }
    // An expanding item in a third column takes the spare width, so the values stay close to their
    // captions. Row r + 5 is the one of readmysex, though any of the rows would widen the column
    // just the same.
    w.gridLayout->addItem(hSpacer(), r + 5, 2);
    return remarkRow;
}

// Builds the write grid and the button row but attaches neither; buildPages() adds both to the
// page. The tip is passed in because its object name differs between the cards.
void buildWriteGrid(YnDataFormWidgets& w, QWidget* page, QLabel* tip)
{
    w.gridLayout_2 = new QGridLayout();
    w.gridLayout_2->setObjectName("gridLayout_2");
    w.gridLayout_2->setContentsMargins(20, 10, 40, 20);
    const int widths[] = {100, 220, 10};
    for (int c = 0; c < 3; ++c) w.gridLayout_2->setColumnMinimumWidth(c, widths[c]);
    // Minimum heights by row: row 1 is the low one for the tip, row 4 the one for the radio
    // buttons. Together they make 210 pixels, to which the grid's margins add 30.
    const int heights[] = {40, 20, 40, 40, 30, 40};
    for (int r = 0; r < 6; ++r) w.gridLayout_2->setRowMinimumHeight(r, heights[r]);

    w.writemyusername = caption(page, "writemyusername");
    w.writemyusername2 = lineEdit(page, "writemyusername2");
    w.gridLayout_2->addWidget(w.writemyusername, 0, 0);
    w.gridLayout_2->addWidget(w.writemyusername2, 0, 1);
    w.gridLayout_2->addItem(hSpacer(), 0, 2);
    w.gridLayout_2->addWidget(tip, 1, 1);
    w.writemynick = caption(page, "writemynick");
    w.writemynick2 = lineEdit(page, "writemynick2");
    w.gridLayout_2->addWidget(w.writemynick, 2, 0);
    w.gridLayout_2->addWidget(w.writemynick2, 2, 1);
    w.writemyname = caption(page, "writemyname");
    w.writemyname2 = lineEdit(page, "writemyname2");
    w.gridLayout_2->addWidget(w.writemyname, 3, 0);
    w.gridLayout_2->addWidget(w.writemyname2, 3, 1);
    w.writemysex = caption(page, "writemysex");
    w.gridLayout_2->addWidget(w.writemysex, 4, 0);
    w.horizontalLayout_4 = new QHBoxLayout();
    w.horizontalLayout_4->setObjectName("horizontalLayout_4");
    w.horizontalLayout_4->setSpacing(30);
    // The three radio buttons share one parent and are therefore exclusive without a button group;
    // another radio button placed directly on this page would join them. None is checked here, so
    // the caller sets the first choice.
    w.manradio = new QRadioButton(page);
    w.manradio->setObjectName("manradio");
    w.womanradio = new QRadioButton(page);
    w.womanradio->setObjectName("womanradio");
    w.secretradio = new QRadioButton(page);
    w.secretradio->setObjectName("secretradio");
    w.horizontalLayout_4->addWidget(w.manradio);
    w.horizontalLayout_4->addWidget(w.womanradio);
    w.horizontalLayout_4->addWidget(w.secretradio);
    w.gridLayout_2->addLayout(w.horizontalLayout_4, 4, 1);
    w.writemyteacher = caption(page, "writemyteacher");
    w.writemyteacher2 = lineEdit(page, "writemyteacher2");
    w.gridLayout_2->addWidget(w.writemyteacher, 5, 0);
    w.gridLayout_2->addWidget(w.writemyteacher2, 5, 1);

    w.horizontalLayout_5 = new QHBoxLayout();
    w.horizontalLayout_5->setObjectName("horizontalLayout_5");
    w.horizontalLayout_5->setSpacing(10);
    // This spacer and the one after cancelButton share the free width equally and so centre the
    // two buttons.
    w.horizontalLayout_5->addItem(hSpacer());
    w.saveButton = flatButton(page, "saveButton", QSize(96, 36));
    w.cancelButton = flatButton(page, "cancelButton", QSize(96, 36));
    w.horizontalLayout_5->addWidget(w.saveButton);
    w.horizontalLayout_5->addWidget(w.cancelButton);
    w.horizontalLayout_5->addItem(hSpacer());
}

// A page of the card's stack: the column sits tight on the extended window.
QVBoxLayout* pageColumn(QWidget* page, const char* name, bool tight)
{
    // Without tight, both the margins and the spacing of the page are left to the style.
    if (!tight) {
        auto* c = new QVBoxLayout(page);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    }
    QVBoxLayout* c = column(page, name);
    c->setContentsMargins(0, 0, 0, 0);
    return c;
}

}  // namespace

// w.stackedWidget must already hold the stack from buildBottom(). The read page is added first and
// becomes index 0, the write page index 1. tight selects the layout without spacing and adds fixed
// spacers around the read grid.
void buildPages(YnDataFormWidgets& w, const PageNames& names, bool tight)
{
    w.readPage = new QWidget();
    w.readPage->setObjectName(QString::fromLatin1(names.readPage));
    w.readColumn = pageColumn(w.readPage, names.readColumn, tight);
    // The tight layout starts one row lower, which leaves row 0 free for the 20-pixel spacer added
    // below.
    w.remarkRow = buildReadGrid(w, w.readPage, tight ? 1 : 0);
    w.remarkRow->setObjectName(QString::fromLatin1(names.remarkRow));
    if (tight) {
        w.gridLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 0, 0);
        // With the grid starting at row 1 its last entry is in row 7, so row 8 is free for the
        // filler. One more entry in buildReadGrid() would land in row 8, and the two spacers there
        // would have to move down.
        w.gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 8, 1);
        // Keeps the caption column at least 70 pixels wide, however short the translated captions
        // are.
        w.gridLayout->addItem(new QSpacerItem(70, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 8, 0);
    }
    w.readColumn->addLayout(w.gridLayout);
    // The loose layout has no filler row in its grid; this item takes the spare height instead and
    // keeps the edit button at the bottom.
    if (!tight) w.readColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    w.editButton = flatButton(w.readPage, "editButton", QSize(160, 36), !tight);
    w.readColumn->addWidget(w.editButton, 0, tight ? Qt::AlignHCenter : Qt::AlignHCenter | Qt::AlignVCenter);
    w.stackedWidget->addWidget(w.readPage);

    w.writePage = new QWidget();
    w.writePage->setObjectName(QString::fromLatin1(names.writePage));
    w.writeColumn = pageColumn(w.writePage, names.writeColumn, tight);
    // Has to exist before buildWriteGrid(), which places it in row 1 under the user name field.
    w.writemyusernametip = new QLabel(w.writePage);
    w.writemyusernametip->setObjectName(QString::fromLatin1(names.tip));
    buildWriteGrid(w, w.writePage, w.writemyusernametip);
    // Comes after buildWriteGrid(), which creates the grid. The row heights set there still hold,
    // so the rows stay apart without spacing.
    if (tight) w.gridLayout_2->setSpacing(0);
    w.writeColumn->addLayout(w.gridLayout_2);
    w.writeColumn->addLayout(w.horizontalLayout_5);
    w.stackedWidget->addWidget(w.writePage);
}

// Call after buildHeader() and buildPages(), and again on a language change. It empties the value
// labels and the medal text too, so the card's data has to be filled in afterwards; the name, the
// signature and the input fields keep their text.
void retranslateShared(YnDataFormWidgets& w)
{
    // The rows both profile cards share are translated once, in this context.
    auto tr = [](const char* text) { return QCoreApplication::translate("ynprofileui", text); };
    w.closeButton->setToolTip(tr("close"));
    w.closeButton->setText(QString());
    w.homeButton->setText(tr("user home"));
    w.addfriendButton->setText(tr("add friend"));
    w.readmyusername->setText(tr("user name:"));
    w.writemyusername->setText(tr("user name:"));
    w.readmyremark->setText(tr("remark:"));
    w.editremarkButton->setText(tr("edit remark"));
    w.readmyuid->setText(tr("UID:"));
    w.readmynick->setText(tr("nick name:"));
    w.writemynick->setText(tr("nick name:"));
    w.readmyname->setText(tr("name:"));
    w.writemyname->setText(tr("name:"));
    w.readmysex->setText(tr("sex:"));
    w.writemysex->setText(tr("sex:"));
    w.readmyteacher->setText(tr("teacher:"));
    w.writemyteacher->setText(tr("teacher:"));
    w.editButton->setText(tr("edit my data"));
    w.writemyusernametip->setText(tr("you can change name 3 times every month"));
    w.manradio->setText(tr("man"));
    w.womanradio->setText(tr("woman"));
    w.secretradio->setText(tr("secret"));
    // The English text is also the key of the translation: a changed wording here needs the same
    // change in the translation files, or the lookup falls back to the English text.
    w.writemyteacher2->setPlaceholderText(tr("input teahcer's uid"));
    w.saveButton->setText(tr("save data"));
    w.cancelButton->setText(tr("cancel data"));
    for (QLabel* l : {w.readmyusername2, w.readmyremark2, w.readmyuid2, w.readmynick2, w.readmyname2,
                      w.readmysex2, w.readmyteacher2, w.medallabel})
        l->setText(QString());
}

}  // namespace ynprofileui
