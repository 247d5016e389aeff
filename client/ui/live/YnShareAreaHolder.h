#pragma once
// The share-area selector as the live window holds it: created on first use
// with the window as parent and kept for the window's lifetime; a confirmed
// area starts sharing that rectangle with the screen push, a moved or resized
// one moves the running capture.
#include <QObject>
#include <QPointer>
#include <functional>

#include "IYnShareAreaOwner.h"

class IYnLiveHandle;
class QWidget;

class CYnShareAreaHolder : public QObject, public IYnShareAreaOwner
{
    Q_OBJECT
public:
    // `handle` gives the live presenter at the time of the call (null: the
    // call is logged and dropped); by default the one registered for the
    // live window.
    explicit CYnShareAreaHolder(QWidget* window, std::function<IYnLiveHandle*()> handle = nullptr);
    ~CYnShareAreaHolder() override;

    CYnChoiceShareRect* shareArea() override;
    void showShareArea() override;
    void hideShareArea() override;
    // Told when the presenter refuses to start a confirmed area (the window
    // puts its push controls back); the selector itself returns to its
    // selection look either way.
    void setRefusedHandler(std::function<void()> handler) { m_refused = std::move(handler); }

private:
    void onFinish(const QRect& rc);
    void onChange(const QRect& rc);

    QPointer<QWidget> m_window;
    std::function<IYnLiveHandle*()> m_handle;
    QPointer<CYnChoiceShareRect> m_area;
    std::function<void()> m_refused;
};
