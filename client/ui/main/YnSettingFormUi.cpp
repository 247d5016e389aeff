/*
 * Builds the settings window's layouts and widgets in one pass and then gives them their texts.
 * setupUi works from the outside in: the window's margin, a title row, and below it the tab column
 * beside a scroll area that holds both pages. Each page is a heading row above its controls. Texts
 * are left out while building; setupUi ends by calling retranslateUi, which uses the widgets and
 * so must not run earlier. CYnSettingForm then adds the behaviour, such as scrolling by tab, to
 * the objects made here.
 */
#include "YnSettingFormUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

#include "YnElide.h"

namespace {

// Names an object and hands back the same pointer with its own type, so that creating, naming and
// storing fit in one statement. The object name is what style sheets and findChild go by.
template <class T>
T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// The height is fixed, while w is only a minimum width. The layout the spacer is added to owns it.
QSpacerItem* fixedV(int w, int h)
{
    return new QSpacerItem(w, h, QSizePolicy::Minimum, QSizePolicy::Fixed);
}

// Leaves a side at the style's default where the layout says so.
void margins(QLayout* layout, int l, int t, int r, int b)
{
    // A negative value keeps that side as the layout reports it now: (24, 0, 20, -1) sets left,
    // top and right and writes the present bottom back. 0 is a real margin and does not mean
    // "keep".
    const QMargins d = layout->contentsMargins();
    layout->setContentsMargins(l < 0 ? d.left() : l, t < 0 ? d.top() : t, r < 0 ? d.right() : r,
                               b < 0 ? d.bottom() : b);
}

}  // namespace

// Needs a window with no layout yet, because Qt refuses a second one for the same widget. A layout
// created with a widget becomes that widget's layout; one created without is adopted by the
// addLayout that takes it in. Child widgets are freed by their Qt parents.
void CYnSettingFormUi::setupUi(QWidget* window)
{
    if (window->objectName().isEmpty()) window->setObjectName(QStringLiteral("CYnSettingForm"));
    window->resize(646, 542);

    horizontalLayout = named(new QHBoxLayout(window), "horizontalLayout");
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(16, 16, 16, 16);
    verticalLayout = named(new QVBoxLayout, "verticalLayout");
    horizontalLayout->addLayout(verticalLayout);
    widgetMain = named(new QWidget(window), "widgetMain");
    verticalLayout->addWidget(widgetMain);

    horizontalLayout_3 = named(new QHBoxLayout(widgetMain), "horizontalLayout_3");
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    verticalLayout_2 = named(new QVBoxLayout, "verticalLayout_2");
    verticalLayout_2->setSpacing(0);
    horizontalLayout_3->addLayout(verticalLayout_2);

    horizontalLayout_2 = named(new QHBoxLayout, "horizontalLayout_2");
    horizontalLayout_2->setSpacing(0);
    margins(horizontalLayout_2, 15, -1, -1, -1);
    labelTitle = named(new QLabel(widgetMain), "labelTitle");
    horizontalLayout_2->addWidget(labelTitle);
    // The expanding spacer takes the free width and pushes the close button to the right end.
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    closeButton = named(new QPushButton(widgetMain), "closeButton");
    closeButton->setFocusPolicy(Qt::NoFocus);
    closeButton->setFlat(true);
    horizontalLayout_2->addWidget(closeButton);
    verticalLayout_2->addLayout(horizontalLayout_2);

    horizontalLayout_4 = named(new QHBoxLayout, "horizontalLayout_4");
    horizontalLayout_4->setSpacing(0);
    widgetleft = named(new QWidget(widgetMain), "widgetleft");
    // Equal minimum and maximum widths pin the column at 110 pixels; 16777215 is Qt's widget size
    // limit, so the height stays free.
    widgetleft->setMinimumSize(110, 0);
    widgetleft->setMaximumSize(110, 16777215);
    verticalLayout_11 = named(new QVBoxLayout(widgetleft), "verticalLayout_11");
    verticalLayout_11->setSpacing(0);
    verticalLayout_11->setContentsMargins(0, 0, 0, 0);
    verticalLayout_10 = named(new QVBoxLayout, "verticalLayout_10");
    verticalLayout_10->setSpacing(0);
    generaltabButton = named(new QPushButton(widgetleft), "generaltabButton");
    // Auto-exclusive buttons under one parent act as a group: checking one tab unchecks the other.
    // The general tab starts checked, which matches a scroll position of 0.
    generaltabButton->setCheckable(true);
    generaltabButton->setChecked(true);
    generaltabButton->setAutoExclusive(true);
    generaltabButton->setFlat(true);
    verticalLayout_10->addWidget(generaltabButton);
    playertabButton = named(new QPushButton(widgetleft), "playertabButton");
    playertabButton->setCheckable(true);
    playertabButton->setAutoExclusive(true);
    playertabButton->setFlat(true);
    verticalLayout_10->addWidget(playertabButton);
    verticalLayout_10->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout_11->addLayout(verticalLayout_10);
    horizontalLayout_4->addWidget(widgetleft);

    scrollArea = named(new QScrollArea(widgetMain), "scrollArea");
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setLineWidth(0);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The contents keep the size set below instead of following the viewport, and that is what
    // gives the vertical bar its range.
    scrollArea->setWidgetResizable(false);
    scrollAreaContents = named(new QWidget, "scrollAreaContents");
    // 844 holds two pages of 420 with 4 to spare. A new page height needs this number and
    // kPlayerPageTop in CYnSettingForm looked at together.
    scrollAreaContents->setGeometry(QRect(0, 0, 482, 844));
    scrollAreaContents->setContextMenuPolicy(Qt::NoContextMenu);
    verticalLayout_4 = named(new QVBoxLayout(scrollAreaContents), "verticalLayout_4");
    verticalLayout_4->setSpacing(0);
    verticalLayout_4->setContentsMargins(0, 0, 0, 0);
    verticalLayout_3 = named(new QVBoxLayout, "verticalLayout_3");
    verticalLayout_3->setSpacing(0);

    // The "General Setting" page.
    widget = named(new QWidget(scrollAreaContents), "widget");
    // Equal limits hold the page at 480 x 420 whatever the window's size, so the second page's
    // position does not shift.
    widget->setMinimumSize(480, 420);
    widget->setMaximumSize(480, 420);
    verticalLayout_12 = named(new QVBoxLayout(widget), "verticalLayout_12");
    verticalLayout_12->setSpacing(0);
    verticalLayout_12->setContentsMargins(0, 0, 0, 0);
    verticalLayout_5 = named(new QVBoxLayout, "verticalLayout_5");
    verticalLayout_5->setSpacing(0);
    margins(verticalLayout_5, 24, 0, 20, -1);
    verticalLayout_5->addItem(fixedV(20, 20));
    horizontalLayout_5 = named(new QHBoxLayout, "horizontalLayout_5");
    horizontalLayout_5->setSpacing(10);
    margins(horizontalLayout_5, -1, 0, -1, -1);
    generallabel = named(new QLabel(widget), "generallabel");
    horizontalLayout_5->addWidget(generallabel);
    generallinelabel = named(new QLabel(widget), "generallinelabel");
    horizontalLayout_5->addWidget(generallinelabel);
    // Item 1 is the line label, so it fills the row beside the heading text. CYnSettingForm gives
    // it its picture and height.
    horizontalLayout_5->setStretch(1, 1);
    verticalLayout_5->addLayout(horizontalLayout_5);
    verticalLayout_12->addLayout(verticalLayout_5);

    verticalLayout_6 = named(new QVBoxLayout, "verticalLayout_6");
    verticalLayout_6->setSpacing(10);
    margins(verticalLayout_6, 50, -1, 40, -1);
    verticalLayout_6->addItem(fixedV(20, 20));
    autoruncheckBox = named(new QCheckBox(widget), "autoruncheckBox");
    verticalLayout_6->addWidget(autoruncheckBox);
    topmostcheckBox = named(new QCheckBox(widget), "topmostcheckBox");
    verticalLayout_6->addWidget(topmostcheckBox);
    noticecheckBox = named(new QCheckBox(widget), "noticecheckBox");
    verticalLayout_6->addWidget(noticecheckBox);
    plawWindowTopCheckBox = named(new QCheckBox(widget), "plawWindowTopCheckBox");
    verticalLayout_6->addWidget(plawWindowTopCheckBox);
    autohidecheckBox = named(new QCheckBox(widget), "autohidecheckBox");
    verticalLayout_6->addWidget(autohidecheckBox);
    verticalLayout_6->addItem(fixedV(20, 10));
    closemaintiplabel = named(new QLabel(widget), "closemaintiplabel");
    verticalLayout_6->addWidget(closemaintiplabel);
    // Radio buttons exclude each other within one parent widget. This pair gets a parent of its
    // own; placed straight on the page, it would form one group of four with the update pair
    // below, and only one of the four could be checked.
    widget_4 = named(new QWidget(widget), "widget_4");
    verticalLayout_8 = named(new QVBoxLayout(widget_4), "verticalLayout_8");
    verticalLayout_8->setSpacing(6);
    verticalLayout_8->setContentsMargins(0, 0, 0, 0);
    hidetotrayradioButton = named(new QRadioButton(widget_4), "hidetotrayradioButton");
    verticalLayout_8->addWidget(hidetotrayradioButton);
    exitradioButton = named(new QRadioButton(widget_4), "exitradioButton");
    verticalLayout_8->addWidget(exitradioButton);
    verticalLayout_6->addWidget(widget_4);
    verticalLayout_6->addItem(fixedV(20, 20));
    autoupdatetiplabel = named(new QLabel(widget), "autoupdatetiplabel");
    verticalLayout_6->addWidget(autoupdatetiplabel);
    // The second pair's own parent, for the same reason as widget_4.
    widget_3 = named(new QWidget(widget), "widget_3");
    verticalLayout_14 = named(new QVBoxLayout(widget_3), "verticalLayout_14");
    verticalLayout_14->setSpacing(6);
    verticalLayout_14->setContentsMargins(0, 0, 0, 0);
    autodownloadradioButton = named(new QRadioButton(widget_3), "autodownloadradioButton");
    verticalLayout_14->addWidget(autodownloadradioButton);
    remindonlyradioButton = named(new QRadioButton(widget_3), "remindonlyradioButton");
    verticalLayout_14->addWidget(remindonlyradioButton);
    verticalLayout_6->addWidget(widget_3);
    verticalLayout_6->addItem(fixedV(20, 20));
    verticalLayout_12->addLayout(verticalLayout_6);
    // Item 1 is the options layout; it takes the height that the heading leaves.
    verticalLayout_12->setStretch(1, 1);
    verticalLayout_3->addWidget(widget);

    // The "Player Setting" page.
    widget_2 = named(new QWidget(scrollAreaContents), "widget_2");
    widget_2->setMinimumSize(480, 420);
    widget_2->setMaximumSize(480, 420);
    verticalLayout_13 = named(new QVBoxLayout(widget_2), "verticalLayout_13");
    verticalLayout_13->setSpacing(0);
    verticalLayout_13->setContentsMargins(0, 0, 0, 0);
    verticalLayout_7 = named(new QVBoxLayout, "verticalLayout_7");
    verticalLayout_7->setSpacing(0);
    margins(verticalLayout_7, 24, -1, 20, -1);
    verticalLayout_7->addItem(fixedV(20, 20));
    horizontalLayout_6 = named(new QHBoxLayout, "horizontalLayout_6");
    horizontalLayout_6->setSpacing(10);
    playerlabel = named(new QLabel(widget_2), "playerlabel");
    horizontalLayout_6->addWidget(playerlabel);
    playerlinelabel = named(new QLabel(widget_2), "playerlinelabel");
    horizontalLayout_6->addWidget(playerlinelabel);
    horizontalLayout_6->setStretch(1, 1);
    verticalLayout_7->addLayout(horizontalLayout_6);
    verticalLayout_7->addItem(fixedV(20, 20));
    // Column 0 holds the labels. The device boxes span columns 1 to 3, while the frame-rate box
    // takes only column 1 and leaves column 2 to its tip. Rows start at 1; row 0 stays empty.
    gridLayout = named(new QGridLayout, "gridLayout");
    gridLayout->setSpacing(10);
    margins(gridLayout, 35, -1, 40, -1);
    micdeviceslabel = named(new QLabel(widget_2), "micdeviceslabel");
    gridLayout->addWidget(micdeviceslabel, 1, 0, 1, 1, Qt::AlignRight);
    devicescomboBox = named(new CYnElidedComboBox(widget_2), "devicescomboBox");
    gridLayout->addWidget(devicescomboBox, 1, 1, 1, 3);
    playerdevicelabel = named(new QLabel(widget_2), "playerdevicelabel");
    gridLayout->addWidget(playerdevicelabel, 2, 0, 1, 1);
    playercomboBox = named(new CYnElidedComboBox(widget_2), "playercomboBox");
    gridLayout->addWidget(playercomboBox, 2, 1, 1, 3);
    cameradevicelabel = named(new QLabel(widget_2), "cameradevicelabel");
    gridLayout->addWidget(cameradevicelabel, 3, 0, 1, 1);
    cameracomboBox = named(new CYnElidedComboBox(widget_2), "cameracomboBox");
    gridLayout->addWidget(cameracomboBox, 3, 1, 1, 3);
    frameratelabel = named(new QLabel(widget_2), "frameratelabel");
    gridLayout->addWidget(frameratelabel, 4, 0, 1, 1, Qt::AlignRight);
    frameratecomboBox = named(new QComboBox(widget_2), "frameratecomboBox");
    gridLayout->addWidget(frameratecomboBox, 4, 1, 1, 1);
    frameratetiplabel = named(new QLabel(widget_2), "frameratetiplabel");
    gridLayout->addWidget(frameratetiplabel, 4, 2, 1, 1);
    claritylabel = named(new QLabel(widget_2), "claritylabel");
    gridLayout->addWidget(claritylabel, 5, 0, 1, 1, Qt::AlignRight);
    claritycomboBox = named(new QComboBox(widget_2), "claritycomboBox");
    gridLayout->addWidget(claritycomboBox, 5, 1, 1, 1);
    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 5, 4, 1, 1);
    // Without focus a closed box gets no key presses, so the keyboard cannot change its selection;
    // the wheel is handled in CYnSettingForm::eventFilter.
    for (QComboBox* box :
         {devicescomboBox, playercomboBox, cameracomboBox, frameratecomboBox, claritycomboBox})
        box->setFocusPolicy(Qt::NoFocus);
    verticalLayout_7->addLayout(gridLayout);
    verticalLayout_7->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout_13->addLayout(verticalLayout_7);
    verticalLayout_3->addWidget(widget_2);

    verticalLayout_9 = named(new QVBoxLayout, "verticalLayout_9");
    verticalLayout_9->setSpacing(0);
    verticalLayout_3->addLayout(verticalLayout_9);
    verticalLayout_4->addLayout(verticalLayout_3);
    // The contents were made without a parent; here the scroll area takes them over. Qt wants
    // their layout set before this call, or the contents may not show.
    scrollArea->setWidget(scrollAreaContents);
    horizontalLayout_4->addWidget(scrollArea);
    verticalLayout_2->addLayout(horizontalLayout_4);

    retranslateUi(window);
}

// Can run again after a language change, but it also blanks the window title and labelTitle and
// sets autoupdatetiplabel to a text without the version. CYnSettingForm writes those three after
// setupUi, so they have to be written again after a further call.
void CYnSettingFormUi::retranslateUi(QWidget* window)
{
    window->setWindowTitle(QString());
    labelTitle->setText(QString());
    closeButton->setToolTip(tr("close"));
    closeButton->setText(QString());
    generaltabButton->setText(tr("General Setting"));
    playertabButton->setText(tr("Player Setting"));
    // The source text is a key: without a translation entry the heading shows the word
    // "generallabel" itself.
    generallabel->setText(tr("generallabel"));
    generallinelabel->setText(QString());
    autoruncheckBox->setText(tr("Auto Run When Windows Start"));
    topmostcheckBox->setText(tr("Set Main Window TopMost"));
    noticecheckBox->setText(tr("Notice When Class Begin"));
    plawWindowTopCheckBox->setText(QStringLiteral("播放时窗口置顶"));
    autohidecheckBox->setText(tr("Auto hide on the edge of the dock"));
    closemaintiplabel->setText(tr("When The Main Window Close:"));
    hidetotrayradioButton->setText(tr("Hide to Tray"));
    exitradioButton->setText(tr("Quit"));
    autoupdatetiplabel->setText(tr("AutoUpdate:"));
    autodownloadradioButton->setText(tr("Auto Download And Install"));
    remindonlyradioButton->setText(tr("Remind Me When has New"));
    playerlabel->setText(tr("Player Setting"));
    playerlinelabel->setText(QString());
    frameratetiplabel->setText(tr("The frame rate is high, the picture is smooth"));
    frameratelabel->setText(tr("Frame Rate:"));
    claritylabel->setText(tr("Clarity:"));
    micdeviceslabel->setText(tr("Microphone Devices:"));
    playerdevicelabel->setText(tr("Player Devices:"));
    cameradevicelabel->setText(tr("Camera Devices:"));
}
