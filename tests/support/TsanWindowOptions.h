#pragma once
// Included by the main() of each window test program (the shared GUI main,
// and through X11Desktop.h every program that starts a private X desktop):
// defines the program's ThreadSanitizer options. Weak, so that a program
// reaching it twice keeps one. Nothing in other builds.
#if defined(__SANITIZE_THREAD__)
// Window tests still run with interceptors called from uninstrumented
// libraries unchecked. Qt's own threads (D-Bus, bearer, network access, and
// QtWebKit's heap, JavaScript and database workers) hand data to each other
// and to the UI thread under locks ThreadSanitizer cannot see, and Debian's
// Qt and QtWebKit are stripped to their exported names: most of those
// reports carry no function name that a suppression could match (only the
// library), and with every named hand-over in scripts/tsan.supp and the
// orderings of TestEnv.cpp the tray window test still gave 29 of them, all
// inside Qt (24 inside QtWebKit). Our code and our threads stay fully checked (their
// own accesses are instrumented). The X11 tests, whose mains are their own,
// include this header too: without it their tray and web views gave the same
// reports (tray_x11_test: 29, 26 inside QtWebKit), and the X event queue's
// hand-over inside QtXcbQpa has no named frame either.
#include "mycpp/myTsanWindowOptions.h"
#endif
