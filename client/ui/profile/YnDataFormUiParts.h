#pragma once
// Building blocks of the two profile designer parts: the 150-pixel header,
// the read grid with its remark editor, the edit grid and the texts they
// share. Each designer part calls them in its own order and adds what is
// its own (the extended window's tab strip and extend page).
#include <QSize>
#include <QString>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QWidget;
struct YnDataFormWidgets;

namespace ynprofileui {

// The window's frame: its name and size, the outer layouts and the main
// widget with its page column (verticalLayout_2), which the part fills;
// closeFrame puts the filled column in place.
void buildFrame(YnDataFormWidgets& w, QWidget* window, const char* name, QSize size);
void closeFrame(YnDataFormWidgets& w);

// The header: the close row (spacing 0 on the card, the style's default on
// the extended window), avatar, name and medal, the home / add-friend row
// (returned so each part names it) and the signature. `nameLinks` adds link
// access by mouse to the name label, as the card has it.
QHBoxLayout* buildHeader(YnDataFormWidgets& w, QWidget* window, bool closeRowSpacing0, bool nameLinks);

// The read grid (rows from `firstRow`), returning the remark row's layout.
QHBoxLayout* buildReadGrid(YnDataFormWidgets& w, QWidget* page, int firstRow);

// The edit grid and its buttons; the tip label is made by the caller.
void buildWriteGrid(YnDataFormWidgets& w, QWidget* page, QLabel* tip);

// A caption label: aligned right, trailing and vertically centred.
QLabel* caption(QWidget* parent, const char* name);
// A value label: I-beam cursor, selectable, plain text.
QLabel* value(QWidget* parent, const char* name, bool ibeam = true);

// The shared texts, translated in the window's context.
void retranslateShared(YnDataFormWidgets& w, QLabel* tip);

}  // namespace ynprofileui
