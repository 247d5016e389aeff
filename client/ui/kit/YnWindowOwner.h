#pragma once
// The window another top-level window belongs to in the window system (its
// transient owner): the window manager keeps it in front of its owner and
// brings it forward with it. A window without a parent widget can be given
// one; Qt tells the window system of it only when the window is mapped, so
// a window already on screen would keep the owner it was mapped with.
class QWidget;

// Makes owner's window the owner of `window` (a top-level window). While
// `window` is on screen the window system is told at once (X11: its
// WM_TRANSIENT_FOR, which the window manager reads again when it changes);
// otherwise when it is shown next. The owner should itself be on screen and
// known to the window manager: a manager that does not know it yet takes
// the window as nobody's.
void ynSetWindowOwner(QWidget* window, QWidget* owner);
