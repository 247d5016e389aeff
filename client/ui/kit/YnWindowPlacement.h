#pragma once
// Where the program's windows come up, and how they look without a
// compositing window manager:
// - every window and pop-up lies inside the available area of a screen
//   (its visible part: the translucent shadow margin of a shadowed window
//   may reach past the edge);
// - a window shown for the first time without a place of its own comes up
//   centred on the window it belongs to (its parent's window, else the
//   program's active window, else the screen);
// - while a window of the program is kept on top, the windows opened after
//   it come up in the same layer, above it and active, so that the kept
//   window never hides them;
// - without a compositor a shadowed frameless window is cut down to its body
//   and a one-pixel edge: the translucent margin would show black.
//
// The application installs the placement once (ynInstallWindowPlacement);
// it then applies to every top-level widget that is shown, Qt's own dialogs
// included. Menus, tool-tips and combo box lists are Qt's to place.
#include <QMargins>
#include <QRect>

class QWidget;

// The available area of the screen that holds most of r (the screen
// nearest to r's centre when r lies on none).
QRect ynAvailableAreaFor(const QRect& r);

// r moved (not resized) so that its inner part (r less `margins`) lies
// inside area; an inner part larger than the area keeps its top left corner
// on the area's.
QRect ynFitRect(const QRect& r, const QRect& area, const QMargins& margins = QMargins());

// The translucent margin around a shadowed window's body (zero for other
// windows).
QMargins ynShadowMargins(const QWidget* w);
// Marks a shadowed window: its visible body lies `margins` inside its
// geometry.
void ynSetShadowMargins(QWidget* w, const QMargins& margins);

// Moves a top-level window so that its visible part lies inside the
// available area of its screen.
void ynFitOnScreen(QWidget* w);

// The window w belongs to: its parent's window, else the program's active
// window (not w), else null.
QWidget* ynOwnerWindow(QWidget* w);

// Centres w on owner's window (on the available area of w's screen without
// one) and fits it on the screen.
void ynCentreOn(QWidget* w, QWidget* owner);

// Whether a compositing manager runs on the display (X11: the owner of the
// _NET_WM_CM_Sn selection). Platforms without X11 count as composited.
bool ynCompositorRunning();
// Tests replace the answer (-1 asks the display again).
void ynSetCompositorOverride(int running);

// Installs the placement for every top-level widget of the application.
void ynInstallWindowPlacement();
