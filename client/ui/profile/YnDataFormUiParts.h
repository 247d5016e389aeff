#pragma once
// Building blocks of the two profile designer parts: the 150-pixel header,
// the foot with its stack, the read and edit pages and the texts they share.
// Each designer part calls them in its own order and adds what is its own
// (the extended window's tab strip and extend page).
#include <QSize>
#include <QString>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QWidget;
struct YnDataFormWidgets;

namespace ynprofileui {

// The window's frame: its name and size, the outer layouts and the main
// widget with its page column (verticalLayout_2), which the part fills with
// the header and the foot; closeFrame puts the filled column in place.
void buildFrame(YnDataFormWidgets& w, QWidget* window, const char* name, QSize size);
void closeFrame(YnDataFormWidgets& w);

// The header: the close row (spacing 0 on the card, the style's default on
// the extended window), avatar, name and medal, the home / add-friend row
// (w.homeRow, named `homeRowName`) and the signature. `nameLinks` adds link
// access by mouse to the name label, as the card has it.
void buildHeader(YnDataFormWidgets& w, QWidget* window, const char* homeRowName, bool closeRowSpacing0,
                 bool nameLinks);

// The foot under the header, "widgetbottom", whose column (spacing 0 when
// `tight`) holds a stack named `stackName`: returned for the part to fill.
QStackedWidget* buildBottom(YnDataFormWidgets& w, const char* stackName, bool tight);

// The object names the two windows give their pages.
struct PageNames
{
    const char* readPage;
    const char* readColumn;
    const char* remarkRow;
    const char* writePage;
    const char* writeColumn;
    const char* tip;
};

// The read page (the read grid over the edit button) and the edit page (the
// name tip over the edit grid and its buttons), added to w.stackedWidget.
// The extended window's pages (`tight`) have no spacing or margins, their
// read grid starts a row lower between spacers and the edit button is not
// flat.
void buildPages(YnDataFormWidgets& w, const PageNames& names, bool tight);

// A caption label: aligned right, trailing and vertically centred.
QLabel* caption(QWidget* parent, const char* name);
// A value label: I-beam cursor, selectable, plain text.
QLabel* value(QWidget* parent, const char* name, bool ibeam = true);

// The shared texts, translated in the window's context.
void retranslateShared(YnDataFormWidgets& w);

}  // namespace ynprofileui
