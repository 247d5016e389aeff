/*
 * Connects the live window with its player slot, control bar, player manager and share selector
 * through thin adapters. The seams pass calls on to the real widgets, and a missing player or bar
 * makes them do nothing or return null. In the other direction the host registers itself as the
 * current one, so that the players can reach the window, its live handle and the share area
 * through an interface. The start list and the share area hold guarded pointers, since what they
 * point to may be destroyed first.
 */
#include "YnLiveFormPartSeams.h"

#include <QAbstractButton>

#include "IYnVoteButton.h"
#include "IYnVoteListForm.h"
#include "YnChoiceShareRect.h"
#include "YnLiveForm.h"
#include "YnLiveFormBuiltinPlayer.h"
#include "YnLiveFormContrl.h"
#include "YnLiveFormPlayer.h"
#include "YnLiveFormPlayerControlEx.h"
#include "YnPlayerManager.h"
#include "YnScreenStartWidget.h"
#include "YnShareAreaHolder.h"

// ---------------------------------------------------------------------------
// Player slot

CYnLivePlayerSeams::CYnLivePlayerSeams(CYnLiveFormPlayer* player) : m_player(player) {}

void CYnLivePlayerSeams::setCameraMain(bool on)
{
    if (m_player) m_player->setCameraMain(on);
}

void CYnLivePlayerSeams::setPlayState(bool on, bool isSelf)
{
    if (m_player) m_player->builtinPlayer()->setPlayState(on, isSelf);
}

void CYnLivePlayerSeams::onShareSizeList(const SharedYnBasePtr& record)
{
    if (m_player) m_player->builtinPlayer()->onShareSizes(record);
}

void CYnLivePlayerSeams::showFireworks(const SharedYnBasePtr& record)
{
    if (m_player) m_player->builtinPlayer()->showFireworks(record);
}

// A failed push takes the same path as a refused share: the overlay's control handles it in
// onShareRefused.
void CYnLivePlayerSeams::onSharePushFailed()
{
    if (m_player) m_player->builtinPlayer()->control()->onShareRefused();
}

// ---------------------------------------------------------------------------
// Control bar

CYnLiveContrlSeams::CYnLiveContrlSeams(CYnLiveFormContrl* bar) : m_bar(bar) {}

void CYnLiveContrlSeams::setButtonState(int state, bool on)
{
    if (m_bar) m_bar->setButtonState(state, on);
}

void CYnLiveContrlSeams::setRoomInfo(const SharedYnLiveItemPtr& item)
{
    if (m_bar) m_bar->setRoomInfo(item);
}

void CYnLiveContrlSeams::setControlButtonsVisible(bool on, bool isSelf)
{
    if (m_bar) m_bar->setControlButtonsVisible(on, isSelf);
}

QObject* CYnLiveContrlSeams::voteListPopup()
{
    // The window connects the popup's signals by name: the popup widget is
    // the object that carries them.
    IYnVoteListForm* list = m_bar ? m_bar->voteListPopup() : nullptr;
    if (!list) return nullptr;
    // The cast finds the QObject part of the implementing object and gives null when it has none;
    // the popup's widget is then returned instead.
    if (auto* object = dynamic_cast<QObject*>(list)) return object;
    return list->widget();
}

QObject* CYnLiveContrlSeams::voteButton()
{
    IYnVoteButton* button = m_bar ? m_bar->voteButton() : nullptr;
    if (!button) return nullptr;
    if (auto* object = dynamic_cast<QObject*>(button)) return object;
    return button->button();
}

// ---------------------------------------------------------------------------
// Player manager

CYnPlayerManagerSeam* CYnPlayerManagerSeam::instance()
{
    // Made on the first call and kept until the program ends; callers must not delete it.
    static CYnPlayerManagerSeam seam;
    return &seam;
}

void CYnPlayerManagerSeam::onFrame(int streamId, const SdkVideoFrame* frame)
{
    CYnPlayerManager::instance()->onFrame(streamId, frame);
}

void CYnPlayerManagerSeam::setScreenStatus(int status)
{
    CYnPlayerManager::instance()->setScreenStatus(status);
}

void CYnPlayerManagerSeam::setCameraStatus(int status)
{
    CYnPlayerManager::instance()->setCameraStatus(status);
}

// ---------------------------------------------------------------------------
// The players' host

namespace {

// The start list of share sizes over its widget. The overlay owns this
// object; the widget belongs to the overlay's push area, so this keeps only a
// guarded pointer to it.
class StartList : public IYnShareStartList
{
public:
    // The parent given here owns the widget. Once it has destroyed the widget, widget() returns
    // null and the item calls do nothing.
    explicit StartList(QWidget* parent) : m_widget(new CYnScreenStartWidget(parent)) {}

    QWidget* widget() override { return m_widget.data(); }
    void addItem(int id, int width, int height) override
    {
        if (m_widget) m_widget->addItem(id, width, height);
    }
    void removeItem(int id) override
    {
        if (m_widget) m_widget->removeItem(id);
    }
    void clearItems() override
    {
        if (m_widget) m_widget->clearItems();
    }
    void setStartReceiver(const std::function<void(bool, int, int)>& receiver) override
    {
        if (!m_widget) return;
        // The old connection goes first, so at most one receiver is called per start, and an empty
        // receiver just removes the old one. On the first call the connection is still unset and
        // the disconnect has no effect.
        QObject::disconnect(m_connection);
        // There is no context object: the connection lasts until it is replaced or the widget is
        // destroyed, so what the receiver captures has to live that long.
        if (receiver)
            m_connection = QObject::connect(m_widget.data(), &CYnScreenStartWidget::signalStart, receiver);
    }

private:
    QPointer<CYnScreenStartWidget> m_widget;
    QMetaObject::Connection m_connection;
};

}  // namespace

// The selector the window's holder keeps, as the overlay drives it.
class CYnLiveFormPlayerHost::Area : public IYnShareArea
{
public:
    explicit Area(CYnShareAreaHolder* holder) : m_holder(holder) {}

    // Asked anew on each call, so a change of the holder's selector is followed. Null turns the
    // calls below into nothing and isVisible into false.
    CYnChoiceShareRect* rect() const { return m_holder ? m_holder->shareArea() : nullptr; }
    void setFullScreen(bool on) override
    {
        if (auto* r = rect()) r->setFullScreen(on);
    }
    void resizeArea(int width, int height) override
    {
        if (auto* r = rect()) r->resize(width, height);
    }
    void showWindow() override
    {
        if (auto* r = rect()) r->showWindow();
    }
    bool isVisible() const override
    {
        auto* r = rect();
        return r && r->isVisible();
    }
    void finishSelect() override
    {
        if (auto* r = rect()) r->finishSelect();
    }
    void setSharing(bool on) override
    {
        if (auto* r = rect()) r->setSharing(on);
    }

private:
    QPointer<CYnShareAreaHolder> m_holder;
};

CYnLiveFormPlayerHost::CYnLiveFormPlayerHost(CYnLiveForm* window, CYnShareAreaHolder* holder)
    : QObject(window), m_window(window), m_holder(holder), m_area(new Area(holder))
{
    IYnLivePlayerHost::setCurrent(this);
}

// Clears the registration only while it is still its own: if host B was set while host A existed,
// the end of A leaves B in place.
CYnLiveFormPlayerHost::~CYnLiveFormPlayerHost()
{
    if (IYnLivePlayerHost::current() == this) IYnLivePlayerHost::setCurrent(nullptr);
}

QWidget* CYnLiveFormPlayerHost::liveWindow()
{
    return m_window;
}

IYnLiveHandle* CYnLiveFormPlayerHost::liveHandle()
{
    return m_window->liveHandle();
}

// Null while the holder has no selector, although the adapter itself exists from the start.
IYnShareArea* CYnLiveFormPlayerHost::shareArea()
{
    return m_area->rect() ? m_area.get() : nullptr;
}

void CYnLiveFormPlayerHost::showShareArea()
{
    if (m_holder) m_holder->showShareArea();
}

// The caller takes over the new object; the widget inside belongs to the parent.
IYnShareStartList* CYnLiveFormPlayerHost::createStartList(QWidget* parent)
{
    return new StartList(parent);
}

CYnLiveFormUiItem* CYnLiveFormPlayerHost::createFireworks(QWidget* parent)
{
    // Installed with the room's features; without it the player logs the
    // missing piece once and the gift shows in the chat only.
    const auto& make = CYnLiveForm::makers().fireworks;
    return make ? make(parent, m_window) : nullptr;
}
