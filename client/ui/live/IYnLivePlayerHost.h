#pragma once
// What the players need of the live window around them and of parts other
// sessions build (the stage's screen-area selector, the start list of share
// sizes, the fireworks overlay). The live window sets one host for the
// process; without one, the players log one line for each missing piece and
// go on without it.
#include <QString>
#include <functional>

class QWidget;
class IYnLiveHandle;
class CYnLiveFormUiItem;

// The screen-area selector as the overlay drives it.
class IYnShareArea
{
public:
    virtual ~IYnShareArea() = default;
    virtual void setFullScreen(bool on) = 0;
    virtual void resizeArea(int width, int height) = 0;  // the window's size, frame included
    virtual void showWindow() = 0;
    virtual bool isVisible() const = 0;
    // Confirms the area: the share starts from the rectangle it announces.
    virtual void finishSelect() = 0;
    virtual void setSharing(bool on) = 0;
};

// The list of share sizes the presenter starts a share from.
class IYnShareStartList
{
public:
    virtual ~IYnShareStartList() = default;
    virtual QWidget* widget() = 0;
    virtual void addItem(int id, int width, int height) = 0;
    virtual void removeItem(int id) = 0;
    virtual void clearItems() = 0;
    // Called when the user starts a share from an entry (full screen, size).
    virtual void setStartReceiver(const std::function<void(bool, int, int)>& receiver) = 0;
};

class IYnLivePlayerHost
{
public:
    virtual ~IYnLivePlayerHost() = default;

    // The live window (shown again when a detached player closes, hidden
    // while one is open, the parent of the floating camera window).
    virtual QWidget* liveWindow() = 0;
    // The live presenter; null while no room is open.
    virtual IYnLiveHandle* liveHandle() = 0;
    // The stage's screen-area selector, null before it was created; and its
    // creation (shown, for the user to pick the area).
    virtual IYnShareArea* shareArea() = 0;
    virtual void showShareArea() = 0;
    // A start list whose widget is a child of `parent`; the caller owns the
    // returned object (null when there is none to make).
    virtual IYnShareStartList* createStartList(QWidget* parent) = 0;
    // The fireworks overlay over a player (null when there is none to make).
    virtual CYnLiveFormUiItem* createFireworks(QWidget* parent) = 0;

    static IYnLivePlayerHost* current();
    static void setCurrent(IYnLivePlayerHost* host);
    // One log line per missing piece and process.
    static void logMissing(const QString& what);
};
