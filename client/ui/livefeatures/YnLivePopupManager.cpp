/*
 * Turns a room announcement into a window and keeps that window reachable until it closes.
 * showPopup() picks the form from the record's force flag and from whether the owner is in front,
 * hands it the record and files it in m_openPopups. updatePopup() later finds the forms by channel
 * id, and a form's signalClose takes it out of the map again. The front test asks Qt's own state
 * first, then the kit's cover rule, and last the X server.
 */
#include "YnLivePopupManager.h"

#include <QGuiApplication>
#include <QRect>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "YnDragWidget.h"
#include "YnLivePopupForms.h"
#include "YnLog.h"
#include "YnPopupLive.h"

#if defined(LC_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace {

const char* const kLogFile = "ui\\YnLivePopupManager";

// Touched at start so the keeper exists from then on.
const bool s_touched = (CYnLivePopupManager::instance(), true);

#if defined(LC_HAVE_XCB)
// xcb hands out replies as malloc'ed blocks that the caller must release with free(), so the
// default deleter of unique_ptr would not fit.
struct XcbFree
{
    void operator()(void* p) const { free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// The 1 passed to xcb_intern_atom means "only if it exists": a name nobody has registered yields
// XCB_ATOM_NONE instead of creating a new atom on the server. A failed request gives the same
// result.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    XcbReply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(strlen(name)), name), nullptr));
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// A window's rectangle on the root window; empty when it cannot be read.
QRect rootRect(xcb_connection_t* c, xcb_window_t root, xcb_window_t w)
{
    XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    if (!g) return QRect();
    // The geometry's x and y are relative to the parent, which is often the window manager's
    // frame. Translating the window's own (0, 0) gives root coordinates instead: a client at (5,
    // 25) inside a frame at (300, 200) comes out as (305, 225).
    XcbReply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr));
    if (!t) return QRect();
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}
#endif

}  // namespace

CYnLivePopupManager* CYnLivePopupManager::instance()
{
    static CYnLivePopupManager manager;
    return &manager;
}

// Returned by reference so that a caller can replace the predicate. The function-local static is
// built on first use, so it does not depend on the order in which other statics start.
std::function<bool(QWidget*)>& CYnLivePopupManager::frontPredicate()
{
    static std::function<bool(QWidget*)> predicate = &CYnLivePopupManager::isWindowInFront;
    return predicate;
}

bool CYnLivePopupManager::isOwnerInFront(QWidget* owner)
{
    // A null owner or an emptied predicate counts as "not in front", which leads showPopup() to
    // the small rocket for a forced announcement.
    return owner && frontPredicate() && frontPredicate()(owner);
}

bool CYnLivePopupManager::isWindowInFront(QWidget* w)
{
    if (!w || w->isMinimized() || !w->isVisible()) return false;
    // The X11 query opens a connection and makes several round trips, so it comes last and runs
    // only when the cheaper tests have not settled the answer.
    return !isWindowCovered(w) && !isCoveredOnX11(w);
}

bool CYnLivePopupManager::isCoveredOnX11(QWidget* w)
{
#if defined(LC_HAVE_XCB)
    if (!w || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    const xcb_window_t own = static_cast<xcb_window_t>(w->window()->winId());
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect reports failure through a connection object in an error state, and that object
    // must still be disconnected to free it.
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return false;
    }
    bool covered = false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t stacking = atom(c, "_NET_CLIENT_LIST_STACKING");
    XcbReply<xcb_get_property_reply_t> list(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, stacking, XCB_ATOM_WINDOW, 0, 4096), nullptr));
    // The list is read only as 32-bit items. The value length is in bytes, so dividing it by 4
    // gives the number of windows: 48 bytes are 12 ids.
    if (stacking != XCB_ATOM_NONE && list && list->format == 32) {
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
        const int count = xcb_get_property_value_length(list.get()) / 4;
        int ownIndex = -1;
        for (int i = 0; i < count; ++i)
            if (ids[i] == own) ownIndex = i;
        // When our window is not in the list, ownIndex stays -1, the loop below does not run and
        // the result is "not covered".
        const QRect ownRect = ownIndex >= 0 ? rootRect(c, root, own) : QRect();
        // Bottom to top: every mapped window after ours lies above it.
        for (int i = ownIndex + 1; ownIndex >= 0 && i < count && !covered; ++i) {
            XcbReply<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, ids[i]), nullptr));
            // Minimised or otherwise unmapped windows keep their place in the list but hide
            // nothing. A window that vanished since the list was read gives no reply and is
            // skipped too.
            if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            covered = rootRect(c, root, ids[i]).intersects(ownRect);
        }
    }
    xcb_disconnect(c);
    return covered;
#else
    (void)w;
    return false;
#endif
}

// Records of another type are ignored. There is no check for a window already open with the same
// channel id, so a second announcement for one room gets its own window.
void CYnLivePopupManager::showPopup(const SharedYnBasePtr& record, QWidget* owner)
{
    auto popup = std::dynamic_pointer_cast<_YnPopupLive>(record);
    if (!popup) return;
    // A rocket that would not be shown (a managed course is open) is not
    // made at all.
    if (popup->isForce() && popup->isManagedRoomOpen()) {
        YNLOG_INFO(kLogFile) << "a forced popup for live " << popup->getChannelId()
                             << " is dropped: a managed course is open";
        return;
    }
    CYnLivePopupFormBase* form = nullptr;
    if (!popup->isForce())
        form = new CYnLivePopupNotifyForm();
    else if (isOwnerInFront(owner))
        form = new CYnLivePopupBigRocket();
    else
        form = new CYnLivePopupSmallRocket();
    form->setPopup(record, owner);
    connect(form, &CYnLivePopupFormBase::signalClose, this, [this, form] { forget(form); });
    // The form has no parent and the map does not own it: the entry only makes it reachable for
    // updatePopup() until signalClose arrives.
    m_openPopups[form] = form;
}

void CYnLivePopupManager::updatePopup(const SharedYnBasePtr& record)
{
    auto popup = std::dynamic_pointer_cast<_YnPopupLive>(record);
    if (!popup) return;
    for (auto& entry : m_openPopups)
        if (entry.second->popupId() == popup->getChannelId()) entry.second->updatePopup(record);
}

void CYnLivePopupManager::forget(CYnLivePopupFormBase* popup)
{
    m_openPopups.erase(popup);
}
