#include "YnWindowCover.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>

#include "YnWindowPlacement.h"

#if defined(LC_HAVE_XCB)
#include <xcb/xcb.h>
#endif

// Reads the X server's notices on a connection of its own: Qt's connection
// is reached only through its private interface, and the event mask our
// connection selects on a window leaves Qt's own mask alone. Made on first
// use, on the UI thread, and gone with the application.
class CYnCoverReader : public QObject
{
public:
    static CYnCoverReader* instance()
    {
        static QPointer<CYnCoverReader> reader;
        if (!reader && qApp) reader = new CYnCoverReader(qApp);
        return reader;
    }

#if defined(LC_HAVE_XCB)
    void watch(CYnWindowCover* cover, unsigned long id)
    {
        if (!m_connection) return;
        m_covers.insert(xcb_window_t(id), cover);
        const uint32_t mask =
            XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
        xcb_change_window_attributes(m_connection, xcb_window_t(id), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    void forget(unsigned long id)
    {
        if (!m_connection) return;
        if (m_covers.remove(xcb_window_t(id)) == 0) return;
        // The window may be gone already: the error that brings is dropped.
        const uint32_t none = 0;
        xcb_change_window_attributes(m_connection, xcb_window_t(id), XCB_CW_EVENT_MASK, &none);
        xcb_flush(m_connection);
    }
    // Whether window `upper` is stacked above window `lower` (their frames
    // among the root's children, bottom first).
    bool isAbove(unsigned long upper, unsigned long lower)
    {
        if (!m_connection) return false;
        const xcb_window_t a = frameOf(xcb_window_t(upper));
        const xcb_window_t b = frameOf(xcb_window_t(lower));
        if (!a || !b || a == b) return false;
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr), &std::free);
        if (!tree) return false;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        int ia = -1, ib = -1;
        for (int i = 0, n = xcb_query_tree_children_length(tree.get()); i < n; ++i) {
            if (children[i] == a) ia = i;
            if (children[i] == b) ib = i;
        }
        drainLater();
        return ia >= 0 && ib >= 0 && ia > ib;
    }
    // The window's place on the screen (its inside, in the root's
    // coordinates) as the server has it now; with `viewable`, whether it is
    // mapped with all its ancestors (a window manager's frame included).
    bool geometryOf(unsigned long id, QRect& out, bool* viewable = nullptr)
    {
        if (!m_connection) return false;
        const xcb_window_t w = xcb_window_t(id);
        const xcb_get_geometry_cookie_t g = xcb_get_geometry(m_connection, w);
        const xcb_translate_coordinates_cookie_t t = xcb_translate_coordinates(m_connection, w, m_root, 0, 0);
        xcb_get_window_attributes_cookie_t a{};
        if (viewable) a = xcb_get_window_attributes(m_connection, w);
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(m_connection, g, nullptr),
                                                 &std::free);
        Reply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(m_connection, t, nullptr), &std::free);
        Reply<xcb_get_window_attributes_reply_t> attributes(
            viewable ? xcb_get_window_attributes_reply(m_connection, a, nullptr) : nullptr, &std::free);
        drainLater();
        if (!geometry || !origin || (viewable && !attributes)) return false;
        out = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        if (viewable) *viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        return true;
    }
#else
    void watch(CYnWindowCover*, unsigned long) {}
    bool geometryOf(unsigned long, QRect&, bool* = nullptr)
    {
        return false;
    }
    void forget(unsigned long) {}
    bool isAbove(unsigned long, unsigned long)
    {
        return false;
    }
#endif

    ~CYnCoverReader() override
    {
#if defined(LC_HAVE_XCB)
        if (m_connection) xcb_disconnect(m_connection);
#endif
    }

private:
    explicit CYnCoverReader(QObject* parent) : QObject(parent)
    {
#if defined(LC_HAVE_XCB)
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (!c || xcb_connection_has_error(c)) {
            if (c) xcb_disconnect(c);
            return;
        }
        m_connection = c;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        // Every top-level window (a window manager's frame, a menu) that
        // moves, changes place in the stack, comes or goes.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        auto* notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] { read(); });
#endif
    }

#if defined(LC_HAVE_XCB)
    template <typename T>
    using Reply = std::unique_ptr<T, decltype(&std::free)>;

    // Notices that came in while answers were awaited wait in the
    // connection's queue, not on its socket.
    void drainLater()
    {
        if (m_draining) return;
        m_draining = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_draining = false;
                read();
            },
            Qt::QueuedConnection);
    }

    void stackChanged()
    {
        for (CYnWindowCover* cover : qAsConst(m_covers)) cover->notice();
    }

    // The window's ancestor that is a child of the root: the window manager's
    // frame, or the window itself.
    xcb_window_t frameOf(xcb_window_t w)
    {
        for (int depth = 0; w && depth < 8; ++depth) {
            Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, w), nullptr), &std::free);
            if (!tree) return 0;
            if (tree->parent == m_root || tree->parent == XCB_WINDOW_NONE) return w;
            w = tree->parent;
        }
        return 0;
    }

    void read()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            switch (event->response_type & 0x7f) {
                case XCB_VISIBILITY_NOTIFY: {
                    const auto* e = reinterpret_cast<xcb_visibility_notify_event_t*>(event);
                    if (CYnWindowCover* cover = m_covers.value(e->window))
                        cover->setState(e->state == XCB_VISIBILITY_FULLY_OBSCURED ? CYnWindowCover::Covered
                                        : e->state == XCB_VISIBILITY_PARTIALLY_OBSCURED
                                            ? CYnWindowCover::Partly
                                            : CYnWindowCover::Unobscured);
                    break;
                }
                case XCB_UNMAP_NOTIFY: {
                    // Minimised, on another desktop or hidden: nothing of it
                    // shows until the server says so again (a window mapped
                    // is always told how much of it is seen).
                    const auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
                    if (e->event == m_root)
                        stackChanged();
                    else if (CYnWindowCover* cover = m_covers.value(e->window))
                        cover->setState(CYnWindowCover::Unmapped);
                    break;
                }
                case XCB_EXPOSE: {
                    // A part came into view (the last of a series).
                    const auto* e = reinterpret_cast<xcb_expose_event_t*>(event);
                    if (e->count == 0)
                        if (CYnWindowCover* cover = m_covers.value(e->window)) cover->notice();
                    break;
                }
                case XCB_CONFIGURE_NOTIFY: {
                    const auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                    if (e->event == m_root)
                        stackChanged();
                    else if (CYnWindowCover* cover = m_covers.value(e->window))
                        cover->notice();
                    break;
                }
                case XCB_MAP_NOTIFY:
                case XCB_CIRCULATE_NOTIFY:
                case XCB_DESTROY_NOTIFY:
                    // A top-level window came, went or changed place: ours
                    // (a translucent one among them, which the server does
                    // not count as covering) may cover or uncover.
                    if (reinterpret_cast<xcb_map_notify_event_t*>(event)->event == m_root) stackChanged();
                    break;
                default:
                    break;
            }
            std::free(event);
        }
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    bool m_draining = false;
    QHash<xcb_window_t, CYnWindowCover*> m_covers;
#endif
};

CYnWindowCover* CYnWindowCover::of(QWidget* w)
{
    QWidget* window = w->window();
    if (auto* found = window->findChild<CYnWindowCover*>(QString(), Qt::FindDirectChildrenOnly)) return found;
    return new CYnWindowCover(window);
}

CYnWindowCover::CYnWindowCover(QWidget* window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
    if (window->testAttribute(Qt::WA_WState_Created)) watchNativeWindow();
}

CYnWindowCover::~CYnWindowCover()
{
    if (m_nativeId)
        if (CYnCoverReader* reader = CYnCoverReader::instance()) reader->forget(m_nativeId);
}

bool CYnWindowCover::eventFilter(QObject* watched, QEvent* event)
{
    // Its native window is made (or made again) before it is mapped.
    if (watched == m_window && (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show))
        watchNativeWindow();
    return QObject::eventFilter(watched, event);
}

namespace {

// The X window a top-level widget shows in now. Qt makes it anew when a
// change of flags needs another kind of window (translucent, kept on top)
// without the widget's own id following, so it is asked of the platform
// window.
unsigned long nativeIdOf(const QWidget* w)
{
    const QWindow* handle = w->testAttribute(Qt::WA_WState_Created) ? w->windowHandle() : nullptr;
    return handle && handle->handle() ? static_cast<unsigned long>(handle->winId()) : 0;
}

}  // namespace

void CYnWindowCover::watchNativeWindow()
{
    const unsigned long id = nativeIdOf(m_window);
    if (id == m_nativeId) return;
    CYnCoverReader* reader = CYnCoverReader::instance();
    if (!reader) return;
    if (m_nativeId) reader->forget(m_nativeId);
    m_nativeId = id;
    setState(Unobscured);
    if (id) reader->watch(this, id);
}

void CYnWindowCover::setState(State state)
{
    m_state = state;
    emit changed();
}

void CYnWindowCover::notice()
{
    emit changed();
}

namespace {

// The part of a window of ours that covers what lies under it, in its own
// coordinates: its shape, else all of it less the shadow margin
// (translucent at best).
QRegion bodyOf(const QWidget* w, const QSize& size)
{
    if (!w->mask().isEmpty()) return w->mask();
    return QRegion(QRect(QPoint(), size).marginsRemoved(ynShadowMargins(w)));
}

}  // namespace

bool CYnWindowCover::hides(const QWidget* w) const
{
    // Its window made anew: what was told of the old one does not hold.
    if (nativeIdOf(m_window) != m_nativeId) const_cast<CYnWindowCover*>(this)->watchNativeWindow();
    if (isCovered()) return true;
    // Seen in full or in part as the server counts it: the program's own
    // windows above it may still cover w. A translucent window (a shadowed
    // frameless one) is composited into its frame by the server itself and
    // does not count as covering there, although its body does on screen.
    CYnCoverReader* reader = CYnCoverReader::instance();
    if (!reader || !m_nativeId) return false;
    // Places are the server's, taken now as the stack is: Qt learns of a
    // move on its own connection, which may come later than ours.
    QRect mine;
    if (!reader->geometryOf(m_nativeId, mine)) return false;
    QRegion left(QRect(mine.topLeft() + w->mapTo(m_window, QPoint(0, 0)), w->size()));
    // Only what lies on a screen can be seen: a window slid up to a strip at
    // the top edge keeps the rest of itself above it.
    QRegion screens;
    for (QScreen* screen : QGuiApplication::screens()) screens += screen->geometry();
    if (!screens.isEmpty()) left &= screens;
    if (left.isEmpty()) return true;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == m_window || !other->isVisible() || other->isMinimized()) continue;
        const unsigned long id = nativeIdOf(other);
        QRect place;
        if (!id || !reader->geometryOf(id, place)) continue;
        const QRegion body = bodyOf(other, place.size()).translated(place.topLeft());
        if (!body.intersects(left)) continue;
        if (!reader->isAbove(id, m_nativeId)) continue;
        left -= body;
        if (left.isEmpty()) return true;
    }
    return false;
}

bool ynScreenRectOf(const QWidget* w, QRect& out, bool* viewable)
{
    const unsigned long id = w ? nativeIdOf(w) : 0;
    CYnCoverReader* reader = id ? CYnCoverReader::instance() : nullptr;
    QRect place;
    if (!reader || !reader->geometryOf(id, place, viewable)) return false;
    // The server counts device pixels.
    const qreal ratio = w->devicePixelRatioF();
    out = ratio > 0 && ratio != 1 ? QRect(place.topLeft() / ratio, w->size()) : place;
    return true;
}
