#include "YnTrayDesktop.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>
#include <algorithm>
#include <mutex>

#include "YnWindowCover.h"

namespace {

std::mutex g_lock;
std::shared_ptr<IYnTrayDesktop> g_desktop;

int clampInt(int v, int lo, int hi)
{
    return hi < lo ? lo : std::max(lo, std::min(v, hi));
}

}  // namespace

QPoint CYnTrayDesktop::cursorPos()
{
    return QCursor::pos();
}

namespace {

// Docked in an X tray host (XEmbed), the icon is a window of Qt's inside the
// host's panel: the top-level widget of Qt's tray class where Qt places the
// icon.
QWidget* dockedWidget(const QSystemTrayIcon* icon, const QRect& known)
{
    if (!icon || known.isEmpty()) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QSystemTrayIconSys") && QRect(w->mapToGlobal(QPoint()), w->size()) == known)
            return w;
    return nullptr;
}

}  // namespace

QRect CYnTrayDesktop::iconGeometry(const QSystemTrayIcon* icon)
{
    if (!icon) return QRect();
    const QRect known = icon->geometry();
    // Qt places the docked icon by the host's notice that it was embedded;
    // when that notice is missed (a busy host) it takes the icon's place in
    // the panel for its place on the screen. The X server knows where it is.
    if (QWidget* w = dockedWidget(icon, known)) {
        QRect onScreen;
        if (ynScreenRectOf(w, onScreen)) return onScreen;
    }
    return known;
}

QWidget* CYnTrayDesktop::iconWidget(const QSystemTrayIcon* icon)
{
    return icon ? dockedWidget(icon, icon->geometry()) : nullptr;
}

QRect CYnTrayDesktop::availableGeometry(const QRect& near)
{
    QScreen* screen = near.isValid() ? QGuiApplication::screenAt(near.center()) : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

bool CYnTrayDesktop::isTrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void ynSetTrayDesktop(const std::shared_ptr<IYnTrayDesktop>& desktop)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_desktop = desktop;
}

std::shared_ptr<IYnTrayDesktop> ynTrayDesktop()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_desktop) g_desktop = std::make_shared<CYnTrayDesktop>();
    return g_desktop;
}

QRect ynMsgBoxPlacement(const QRect& icon, const QRect& available, const QSize& outerSize, int shadowMargin)
{
    const int m = shadowMargin;
    const int cw = outerSize.width() - 2 * m;  // content size
    const int ch = outerSize.height() - 2 * m;
    const QRect a = available;
    // Content positions that keep the box on the free area.
    const int minX = a.left(), maxX = a.right() + 1 - cw;
    const int minY = a.top(), maxY = a.bottom() + 1 - ch;
    const QPoint c = icon.center();

    int x = clampInt(c.x() - cw / 2, minX, maxX);
    int y = clampInt(c.y() - ch / 2, minY, maxY);
    if (!icon.isValid()) {
        // No icon place known: the bottom right corner of the free area.
        x = maxX;
        y = maxY;
    } else if (c.y() > a.bottom()) {  // panel at the bottom
        y = maxY;
    } else if (c.y() < a.top()) {  // panel at the top
        y = minY;
    } else if (c.x() > a.right()) {  // panel on the right
        x = maxX;
    } else if (c.x() < a.left()) {  // panel on the left
        x = minX;
    } else if (icon.top() - ch >= a.top()) {  // the icon floats inside the area
        y = icon.top() - ch;
    } else {
        y = clampInt(icon.bottom() + 1, minY, maxY);
    }
    // The shadow margin is part of the window: where it lay over the icon,
    // it would take the clicks meant for the icon (transparent pixels catch
    // the pointer on X11). The box moves off the icon by that much.
    const QRect outer(x - m, y - m, outerSize.width(), outerSize.height());
    if (icon.isValid() && outer.intersects(icon)) {
        if (y + ch <= icon.top())
            y = clampInt(icon.top() - m - ch, minY, maxY);
        else if (y > icon.bottom())
            y = clampInt(icon.bottom() + 1 + m, minY, maxY);
        else if (x + cw <= icon.left())
            x = clampInt(icon.left() - m - cw, minX, maxX);
        else if (x > icon.right())
            x = clampInt(icon.right() + 1 + m, minX, maxX);
    }
    return QRect(x - m, y - m, outerSize.width(), outerSize.height());
}
