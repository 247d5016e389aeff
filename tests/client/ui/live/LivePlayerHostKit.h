/*
 * Lets player code run against doubles that append each received call to a list as text, so a test
 * can compare both the calls and their order. Host registers itself as the current player host and
 * hands out the handle, the area and newly made lists and overlays. Tests steer the code through
 * plain fields such as showable and areaMade, and fire the stored start callback themselves.
 */
#pragma once
// A recording host for the players: the live window (a plain widget), the
// live presenter (the real handle with the calls the players make recorded),
// a screen-area selector, a start list and a fireworks overlay that record
// what they are told.
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "IYnLivePlayerHost.h"
#include "YnBase.h"
#include "YnLiveFormUiItem.h"
#include "YnLiveHandle.h"

namespace playerkit {

class RecordingHandle : public CYnLiveHandle
{
public:
    bool getSdkFlagFirst() override { return cameraOpen; }
    bool getSdkFlagSecond() override { return screenShared; }
    bool setAudioEnabled(bool on) override
    {
        // A bool is formatted as a number, so switching off records "setAudioEnabled 0"; tests
        // compare these strings exactly.
        calls << QString("setAudioEnabled %1").arg(on);
        return true;
    }
    // Nothing reaches the base handle, and the answer is success whatever the arguments.
    bool setScreenShare(bool on, int x, int y, int w, int h, bool push) override
    {
        calls << QString("setScreenShare %1 %2 %3 %4 %5 %6").arg(on).arg(x).arg(y).arg(w).arg(h).arg(push);
        return true;
    }
    QStringList calls;
    bool cameraOpen = false;
    bool screenShared = false;
};

class RecordingArea : public IYnShareArea
{
public:
    void setFullScreen(bool on) override { calls << QString("setFullScreen %1").arg(on); }
    void resizeArea(int w, int h) override { calls << QString("resize %1x%2").arg(w).arg(h); }
    void showWindow() override
    {
        calls << "showWindow";
        // With showable false the area stays hidden after being asked to show, which lets a test
        // play a selector that fails to appear.
        visible = showable;
    }
    bool isVisible() const override { return visible; }
    void finishSelect() override { calls << "finishSelect"; }
    void setSharing(bool on) override { calls << QString("setSharing %1").arg(on); }
    QStringList calls;
    bool visible = false;
    bool showable = true;
};

class RecordingStartList : public IYnShareStartList
{
public:
    explicit RecordingStartList(QWidget* parent) : m_widget(new QWidget(parent))
    {
        m_widget->setMinimumSize(200, 60);
    }
    QWidget* widget() override { return m_widget; }
    void addItem(int id, int w, int h) override { calls << QString("add %1 %2x%3").arg(id).arg(w).arg(h); }
    void removeItem(int id) override { calls << QString("remove %1").arg(id); }
    void clearItems() override { calls << "clear"; }
    void setStartReceiver(const std::function<void(bool, int, int)>& r) override { start = r; }
    QStringList calls;
    // Holds the receiver the overlay installed; a test calls it as if the user had picked a size,
    // for example start(false, 800, 600). It is empty until set, and calling an empty
    // std::function throws.
    std::function<void(bool, int, int)> start;

private:
    QWidget* m_widget;  // owned by its parent
};

class RecordingFireworks : public CYnLiveFormUiItem
{
public:
    explicit RecordingFireworks(QWidget* parent) : CYnLiveFormUiItem(nullptr, parent) {}
    void onItemEvent(const std::shared_ptr<_YnBase>& record) override { records.push_back(record); }
    std::vector<std::shared_ptr<_YnBase>> records;
};

class Host : public IYnLivePlayerHost
{
public:
    Host() { IYnLivePlayerHost::setCurrent(this); }
    // Clears the current host whichever one is registered, so two Hosts must not overlap in
    // lifetime.
    ~Host() override { IYnLivePlayerHost::setCurrent(nullptr); }
    QWidget* liveWindow() override { return window; }
    IYnLiveHandle* liveHandle() override { return &handle; }
    // The area object exists from the start but is reported as null until showShareArea runs or a
    // test sets areaMade.
    IYnShareArea* shareArea() override { return areaMade ? &area : nullptr; }
    void showShareArea() override
    {
        ++areaShown;
        areaMade = true;
    }
    IYnShareStartList* createStartList(QWidget* parent) override
    {
        lists.push_back(new RecordingStartList(parent));
        return lists.back();
    }
    CYnLiveFormUiItem* createFireworks(QWidget* parent) override
    {
        fireworks.push_back(new RecordingFireworks(parent));
        return fireworks.back();
    }

    QWidget* window = nullptr;
    RecordingHandle handle;
    RecordingArea area;
    bool areaMade = false;
    int areaShown = 0;
    std::vector<RecordingStartList*> lists;  // owned by their widgets' parents (leaked with them in tests)
    std::vector<RecordingFireworks*> fireworks;
};

}  // namespace playerkit
