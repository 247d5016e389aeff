#pragma once
// Where the screens are: one provider for every part of the live window that
// places a window on the desktop or checks a rectangle against it (the
// share-area selector, the custom share size, the detached player). The
// running program asks Qt's screens; tests and benchmarks put a fixed layout
// in its place, so one- and two-screen desktops are checked without a second
// monitor. UI thread only.
#include <QPoint>
#include <QRect>
#include <QVector>
#include <memory>

struct YnScreenInfo
{
    QRect geometry;   // the whole screen, in global coordinates
    QRect available;  // the screen without task bars and docks
};

class IYnScreenGeometry
{
public:
    virtual ~IYnScreenGeometry() = default;
    // Every screen, the primary one first.
    virtual QVector<YnScreenInfo> screens() const = 0;
};

// The desktop as Qt reports it (QGuiApplication::screens).
class CYnQtScreenGeometry : public IYnScreenGeometry
{
public:
    QVector<YnScreenInfo> screens() const override;
};

// A layout given once: tests and benchmarks.
class CYnFixedScreenGeometry : public IYnScreenGeometry
{
public:
    explicit CYnFixedScreenGeometry(QVector<YnScreenInfo> screens) : m_screens(std::move(screens)) {}
    QVector<YnScreenInfo> screens() const override { return m_screens; }

private:
    QVector<YnScreenInfo> m_screens;
};

// The provider in use; Qt's screens until another is set. Setting null puts
// Qt's back.
IYnScreenGeometry& ynScreenGeometry();
void setYnScreenGeometry(std::shared_ptr<IYnScreenGeometry> provider);

// Helpers over the provider in use. With `full` the whole screens count,
// otherwise only their available areas.
namespace ynscreen {

int count();
// The screen that holds the point, else the one nearest to it (the primary
// one when there is no screen at all, an empty rectangle then).
YnScreenInfo screenAt(const QPoint& p);
// The screen that holds most of the rectangle (the nearest when none does).
YnScreenInfo screenOf(const QRect& r);
bool isPointOnScreens(const QPoint& p, bool full);
// Every pixel of the rectangle lies on some screen (a rectangle across two
// screens counts when nothing of it falls into a gap between them).
bool isRectOnScreens(const QRect& r, bool full);
// The bounding rectangle of the available areas of all screens.
QRect availableRect();
// The rectangle moved (and, when larger, shrunk) wholly onto the screen that
// holds most of it; unchanged when it already lies on the screens.
QRect keptOnScreens(const QRect& r, bool full);

}  // namespace ynscreen
