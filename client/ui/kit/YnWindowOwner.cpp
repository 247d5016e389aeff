#include "YnWindowOwner.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <mutex>

#if defined(LC_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace {

#if defined(LC_HAVE_XCB)
struct XcbFree
{
    void operator()(void* p) const { std::free(p); }
};

// Writes the window's WM_TRANSIENT_FOR through a connection of our own
// (Qt's would need its private interface), opened on first use and kept
// while it works. The write is done when this returns: a request Qt sends
// afterwards (a raise) reaches the window manager after it. A window that
// went meanwhile is no fault (its error is read and dropped).
void announceOwner(xcb_window_t window, xcb_window_t owner)
{
    static std::mutex lock;
    static xcb_connection_t* connection = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (!connection) {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (!c || xcb_connection_has_error(c)) {
            if (c) xcb_disconnect(c);
            return;
        }
        connection = c;
    }
    std::unique_ptr<xcb_generic_error_t, XcbFree> error(xcb_request_check(
        connection, xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, window,
                                                XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner)));
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        connection = nullptr;
    }
}
#endif

}  // namespace

void ynSetWindowOwner(QWidget* window, QWidget* owner)
{
    if (!window || !owner) return;
    owner = owner->window();
    if (owner == window || !window->isWindow()) return;
    // The native windows, made now if they are not yet. Their ids are those
    // of the platform windows now: Qt may give a window shown again a new
    // one, and the widget's id can then be the old one's.
    owner->winId();
    window->winId();
    QWindow* handle = window->windowHandle();
    QWindow* ownerHandle = owner->windowHandle();
    if (!handle || !ownerHandle) return;
    handle->setTransientParent(ownerHandle);
    if (!window->isVisible()) return;  // told when it is mapped
    const WId ownerId = ownerHandle->winId();
    const WId windowId = handle->winId();
#if defined(LC_HAVE_XCB)
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        announceOwner(static_cast<xcb_window_t>(windowId), static_cast<xcb_window_t>(ownerId));
#else
    (void)ownerId;
    (void)windowId;
#endif
}
