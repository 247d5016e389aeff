/*
 * Answers where points and rectangles lie relative to the screens, and moves rectangles back onto
 * them. Each query asks the current provider for a fresh list, so no screen data is cached here.
 * The provider reads Qt's screens unless another one is set.
 */
#include "YnScreenGeometry.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <climits>

namespace {

std::shared_ptr<IYnScreenGeometry>& current()
{
    static std::shared_ptr<IYnScreenGeometry> provider = std::make_shared<CYnQtScreenGeometry>();
    return provider;
}

QRect pick(const YnScreenInfo& s, bool full)
{
    return full ? s.geometry : s.available;
}

// Squared distance from a point to a rectangle (0 inside).
long long distance(const QRect& r, const QPoint& p)
{
    const long long dx = p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
    const long long dy = p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
    return dx * dx + dy * dy;
}

}  // namespace

QVector<YnScreenInfo> CYnQtScreenGeometry::screens() const
{
    QVector<YnScreenInfo> out;
    QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen goes first because screenAt() settles ties in favour of the earlier
    // entry.
    if (primary) out.push_back({primary->geometry(), primary->availableGeometry()});
    for (QScreen* s : QGuiApplication::screens())
        if (s != primary) out.push_back({s->geometry(), s->availableGeometry()});
    return out;
}

IYnScreenGeometry& ynScreenGeometry()
{
    return *current();
}

void setYnScreenGeometry(std::shared_ptr<IYnScreenGeometry> provider)
{
    // Null brings back the Qt provider. The old one may be destroyed here, so references from
    // ynScreenGeometry() must not be kept across this call.
    current() = provider ? std::move(provider) : std::make_shared<CYnQtScreenGeometry>();
}

namespace ynscreen {

int count()
{
    return ynScreenGeometry().screens().size();
}

YnScreenInfo screenAt(const QPoint& p)
{
    const auto screens = ynScreenGeometry().screens();
    if (screens.isEmpty()) return YnScreenInfo();
    YnScreenInfo best = screens.front();
    long long bestDistance = LLONG_MAX;
    for (const auto& s : screens) {
        // Squared distance ranks like the real one and needs no root: with columns 0..1919, a
        // point at x = 1925 level with the screen gives 6 * 6 = 36.
        const long long d = distance(s.geometry, p);
        if (d < bestDistance) {
            bestDistance = d;
            best = s;
        }
    }
    return best;
}

YnScreenInfo screenOf(const QRect& r)
{
    const auto screens = ynScreenGeometry().screens();
    long long bestArea = 0;
    // Points into the local list, so the result is copied out before returning.
    const YnScreenInfo* best = nullptr;
    for (const auto& s : screens) {
        const QRect i = s.geometry.intersected(r);
        const long long area = i.isEmpty() ? 0 : 1LL * i.width() * i.height();
        if (area > bestArea) {
            bestArea = area;
            best = &s;
        }
    }
    return best ? *best : screenAt(r.center());
}

bool isPointOnScreens(const QPoint& p, bool full)
{
    for (const auto& s : ynScreenGeometry().screens())
        if (pick(s, full).contains(p)) return true;
    return false;
}

bool isRectOnScreens(const QRect& r, bool full)
{
    if (r.isEmpty()) return false;
    // Subtracting every screen lets a rectangle spanning two adjoining screens pass, though
    // neither contains it alone.
    QRegion rest(r);
    for (const auto& s : ynScreenGeometry().screens()) rest -= QRegion(pick(s, full));
    return rest.isEmpty();
}

QRect availableRect()
{
    QRect area;
    // This is a bounding box: with screens of unequal height it also covers points on no screen.
    for (const auto& s : ynScreenGeometry().screens()) area = area.united(s.available);
    return area;
}

QRect keptOnScreens(const QRect& r, bool full)
{
    if (isRectOnScreens(r, full)) return r;
    const QRect area = pick(screenOf(r), full);
    if (area.isEmpty()) return r;
    QRect out = r;
    // Shrinking comes before moving; otherwise the right and bottom moves could undo the left and
    // top ones. On columns 0..1919, a rectangle at 1800 with width 400 ends at 2199 and is moved
    // to start at 1520.
    if (out.width() > area.width()) out.setWidth(area.width());
    if (out.height() > area.height()) out.setHeight(area.height());
    if (out.left() < area.left()) out.moveLeft(area.left());
    if (out.top() < area.top()) out.moveTop(area.top());
    if (out.right() > area.right()) out.moveRight(area.right());
    if (out.bottom() > area.bottom()) out.moveBottom(area.bottom());
    return out;
}

}  // namespace ynscreen
