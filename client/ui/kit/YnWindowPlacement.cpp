#include "YnWindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#if defined(LC_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace {

const char* const kShadowProperty = "ynShadowMargins";
// A window that was put in the keep-on-top layer because a window of the
// program kept on top was shown when it came up.
const char* const kFollowerProperty = "ynFollowsTopLayer";

std::atomic<int> g_compositorOverride{-1};

bool placedByQt(const QWidget* w)
{
    const Qt::WindowType type = w->windowType();
    return type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop || type == Qt::SplashScreen ||
           type == Qt::ForeignWindow;
}

bool keptOnTop(const QWidget* w)
{
    if (w->windowFlags() & Qt::WindowStaysOnTopHint) return true;
    const QWindow* handle = w->windowHandle();
    return handle && (handle->flags() & Qt::WindowStaysOnTopHint);
}

// A visible ordinary window of the program that the user keeps on top
// (not a box or pop-up that is on top by its nature, nor a follower).
bool isKeptOnTopWindow(const QWidget* w)
{
    if (!w->isWindow() || !w->isVisible() || w->isMinimized() || placedByQt(w)) return false;
    if (w->windowType() == Qt::Tool) return false;
    if (w->property(kFollowerProperty).toBool()) return false;
    return keptOnTop(w);
}

QWidget* keptOnTopWindowBesides(const QWidget* self)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != self && isKeptOnTopWindow(w)) return w;
    return nullptr;
}

class CYnWindowPlacement : public QObject
{
public:
    explicit CYnWindowPlacement(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->isWindow() || placedByQt(w)) return false;
        place(w);
        return false;
    }

private:
    static void place(QWidget* w)
    {
        // A window without a place of its own comes up on the window it
        // belongs to; any window stays on its screen.
        if (!w->testAttribute(Qt::WA_Moved))
            ynCentreOn(w, ynOwnerWindow(w));
        else
            ynFitOnScreen(w);

        // Above a window kept on top: the same layer, then raised and made
        // active once it is mapped.
        QWindow* handle = w->windowHandle();
        const bool follower = w->property(kFollowerProperty).toBool();
        const bool keeper = keptOnTopWindowBesides(w) != nullptr;
        if (handle && keeper && !keptOnTop(w)) {
            handle->setFlag(Qt::WindowStaysOnTopHint, true);
            w->setProperty(kFollowerProperty, true);
        } else if (handle && follower && !keeper && !(w->windowFlags() & Qt::WindowStaysOnTopHint)) {
            // Nothing is kept on top any more: back to the ordinary layer.
            handle->setFlag(Qt::WindowStaysOnTopHint, false);
            w->setProperty(kFollowerProperty, false);
        }
        if (keeper && !w->testAttribute(Qt::WA_ShowWithoutActivating)) {
            QPointer<QWidget> guard(w);
            QTimer::singleShot(0, w, [guard] {
                if (!guard || !guard->isVisible()) return;
                guard->raise();
                guard->activateWindow();
            });
        }
    }
};

#if defined(LC_HAVE_XCB)
struct XcbFree
{
    void operator()(void* p) const { std::free(p); }
};

// One connection of our own for the question, opened on first use and kept:
// asking Qt's would need its private interface.
struct CompositorProbe
{
    xcb_connection_t* connection = nullptr;
    xcb_atom_t selection = XCB_ATOM_NONE;
    bool failed = false;
};

bool askDisplayForCompositor()
{
    static std::mutex lock;
    static CompositorProbe probe;
    std::lock_guard<std::mutex> guard(lock);
    if (probe.failed) return true;
    if (!probe.connection) {
        int screen = 0;
        xcb_connection_t* c = xcb_connect(nullptr, &screen);
        if (!c || xcb_connection_has_error(c)) {
            if (c) xcb_disconnect(c);
            probe.failed = true;
            return true;
        }
        const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
        std::unique_ptr<xcb_intern_atom_reply_t, XcbFree> atom(xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr));
        if (!atom) {
            xcb_disconnect(c);
            probe.failed = true;
            return true;
        }
        probe.connection = c;
        probe.selection = atom->atom;
    }
    std::unique_ptr<xcb_get_selection_owner_reply_t, XcbFree> owner(xcb_get_selection_owner_reply(
        probe.connection, xcb_get_selection_owner(probe.connection, probe.selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}
#endif

}  // namespace

QRect ynAvailableAreaFor(const QRect& r)
{
    QScreen* best = nullptr;
    int bestArea = -1;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(r);
        const int area = common.isEmpty() ? 0 : common.width() * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (bestArea <= 0) {
        // On none: the screen whose centre is nearest.
        qint64 nearest = -1;
        for (QScreen* screen : QGuiApplication::screens()) {
            const QPoint d = screen->geometry().center() - r.center();
            const qint64 dist = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
            if (nearest < 0 || dist < nearest) {
                nearest = dist;
                best = screen;
            }
        }
    }
    if (!best) best = QGuiApplication::primaryScreen();
    return best ? best->availableGeometry() : QRect();
}

QRect ynFitRect(const QRect& r, const QRect& area, const QMargins& margins)
{
    if (area.isEmpty()) return r;
    const QRect inner = r.marginsRemoved(margins);
    int dx = 0, dy = 0;
    if (inner.right() > area.right()) dx = area.right() - inner.right();
    if (inner.left() + dx < area.left()) dx = area.left() - inner.left();
    if (inner.bottom() > area.bottom()) dy = area.bottom() - inner.bottom();
    if (inner.top() + dy < area.top()) dy = area.top() - inner.top();
    return r.translated(dx, dy);
}

QMargins ynShadowMargins(const QWidget* w)
{
    if (!w) return QMargins();
    const QVariant v = w->property(kShadowProperty);
    if (!v.isValid()) return QMargins();
    const QRect m = v.toRect();
    return QMargins(m.left(), m.top(), m.width(), m.height());
}

namespace {
// The part of a window's geometry that does not show: its shadow margin, or
// without a compositor that margin less the one-pixel edge drawn in its
// place.
QMargins hiddenMargins(const QWidget* w)
{
    const QMargins m = ynShadowMargins(w);
    if (m.isNull() || ynCompositorRunning()) return m;
    return QMargins(qMax(0, m.left() - 1), qMax(0, m.top() - 1), qMax(0, m.right() - 1), qMax(0, m.bottom() - 1));
}
}  // namespace

void ynSetShadowMargins(QWidget* w, const QMargins& margins)
{
    if (w)
        w->setProperty(kShadowProperty,
                       QRect(margins.left(), margins.top(), margins.right(), margins.bottom()));
}

void ynFitOnScreen(QWidget* w)
{
    if (!w || !w->isWindow()) return;
    // The frame as the window manager draws it. A frameless window has
    // none: its geometry, since Qt's frame geometry of it is read from the
    // window manager's frame window, which while still being set up (just
    // after mapping) is 1x1 and stays so in Qt until the window next moves.
    const QRect outer = (w->windowFlags() & Qt::FramelessWindowHint) ? w->geometry() : w->frameGeometry();
    const QMargins shadow = hiddenMargins(w);
    const QRect fitted = ynFitRect(outer, ynAvailableAreaFor(outer.marginsRemoved(shadow)), shadow);
    if (fitted.topLeft() != outer.topLeft()) w->move(fitted.topLeft());
}

QWidget* ynOwnerWindow(QWidget* w)
{
    if (!w) return nullptr;
    if (QWidget* parent = w->parentWidget()) return parent->window();
    QWidget* active = QApplication::activeWindow();
    return active && active != w && active->isVisible() ? active : nullptr;
}

void ynCentreOn(QWidget* w, QWidget* owner)
{
    if (!w) return;
    QRect g = w->geometry();
    if (owner && owner != w && owner->isVisible() && !owner->isMinimized()) {
        // On the owner's visible body.
        const QWidget* o = owner->window();
        g.moveCenter(o->geometry().marginsRemoved(hiddenMargins(o)).center());
    } else {
        QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        if (QScreen* under = QGuiApplication::screenAt(g.center())) screen = under;
        if (screen) g.moveCenter(screen->availableGeometry().center());
    }
    if (g.topLeft() != w->geometry().topLeft()) w->move(g.topLeft());
    ynFitOnScreen(w);
    // Placed: from now on the window keeps its place (and moves of the
    // user's) when shown again.
    w->setAttribute(Qt::WA_Moved);
}

bool ynCompositorRunning()
{
    const int forced = g_compositorOverride.load();
    if (forced >= 0) return forced != 0;
#if defined(LC_HAVE_XCB)
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    return askDisplayForCompositor();
#else
    return true;
#endif
}

void ynSetCompositorOverride(int running)
{
    g_compositorOverride.store(running < 0 ? -1 : (running ? 1 : 0));
}

void ynInstallWindowPlacement()
{
    static QPointer<QObject> installed;
    if (installed || !qApp) return;
    auto* placement = new CYnWindowPlacement(qApp);
    qApp->installEventFilter(placement);
    installed = placement;
}
