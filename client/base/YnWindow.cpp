#include "YnWindow.h"

#include <mycpp/myHandOver.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimerEvent>
#include <future>
#include <map>
#include <memory>

namespace {

QEvent::Type messageEventType()
{
    static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
    return t;
}

class YnMessageEvent : public QEvent
{
public:
    YnMessageEvent(WPARAM w, LPARAM l, std::promise<void>* handled = nullptr)
        : QEvent(messageEventType()), wParam(w), lParam(l), done(handled)
    {
    }
    // A sent message that is dropped unhandled still releases its sender.
    ~YnMessageEvent() override
    {
        if (done) done->set_value();
    }
    WPARAM wParam;
    LPARAM lParam;
    std::promise<void>* done;
};

}  // namespace

class YnHiddenWindow : public QObject
{
public:
    explicit YnHiddenWindow(CYnWindow* owner) : m_owner(owner) {}

    // Called on the window's thread only.
    void detach() { m_owner = nullptr; }
    bool delivering() const { return m_depth > 0; }

    void arm(UINT id, UINT ms)
    {
        disarm(id);
        // Precise: a coarse timer may fire up to 5% early, and a delay is a minimum.
        const int qtId = startTimer(static_cast<int>(ms), Qt::PreciseTimer);
        if (qtId != 0) {
            m_byQt[qtId] = id;
            m_byId[id] = qtId;
        }
    }

    void disarm(UINT id)
    {
        auto it = m_byId.find(id);
        if (it == m_byId.end()) return;
        QObject::killTimer(it->second);
        m_byQt.erase(it->second);
        m_byId.erase(it);
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != messageEventType()) return QObject::event(e);
        if (m_owner) {
            auto* m = static_cast<YnMessageEvent*>(e);
            ++m_depth;
            m_owner->onMessage(m->wParam, m->lParam);
            --m_depth;
        }
        return true;
    }

    void timerEvent(QTimerEvent* e) override
    {
        auto it = m_byQt.find(e->timerId());
        if (it == m_byQt.end()) {
            QObject::killTimer(e->timerId());
            return;
        }
        const UINT id = it->second;
        // Killed before the call, so every timer fires once and a callback
        // may arm the same id again.
        disarm(id);
        if (m_owner) {
            ++m_depth;
            m_owner->onTimer(id, 0);
            --m_depth;
        }
    }

private:
    CYnWindow* m_owner;
    int m_depth = 0;
    std::map<int, UINT> m_byQt;
    std::map<UINT, int> m_byId;
};

CYnWindow::CYnWindow() = default;

CYnWindow::~CYnWindow()
{
    CYnWindow::destroy();
}

void CYnWindow::onTimer(WPARAM, LPARAM) {}

bool CYnWindow::create(const std::wstring& className)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_window) return true;
    auto* w = new YnHiddenWindow(this);
    w->setObjectName(className.empty() ? QStringLiteral("ynwindow") : QString::fromStdWString(className));
    // Managers are built before main or on the UI thread; one built on a
    // worker by accident still gets a window owned by the UI thread.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (w->thread() != app->thread()) w->moveToThread(app->thread());
    }
    m_window = w;
    return true;
}

void CYnWindow::destroy()
{
    YnHiddenWindow* w = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        w = m_window;
        m_window = nullptr;
    }
    if (!w) return;
    // Pending messages of a destroyed window are dropped with it.
    if (w->thread() == QThread::currentThread()) {
        w->detach();
        if (w->delivering())
            w->deleteLater();  // destroyed from inside its own handler
        else
            delete w;
    } else {
        // Destroyed from another thread: make sure no handler of the owner is
        // running or can still run before the owner goes away.
        QCoreApplication::removePostedEvents(w);
        if (QCoreApplication::instance()) {
            // The promise and the call cross to the owner's thread through
            // Qt's event queue: both are made inside the hand-over.
            std::unique_ptr<std::promise<void>> detached;
            std::future<void> done;
            {
                [[maybe_unused]] mycpp::myHandOver handOver;
                detached = std::make_unique<std::promise<void>>();
                done = detached->get_future();
                std::promise<void>* promise = detached.get();
                QMetaObject::invokeMethod(
                    w,
                    [w, promise] {
                        w->detach();
                        promise->set_value();
                    },
                    Qt::QueuedConnection);
            }
            done.wait();
        } else {
            w->detach();
        }
        w->deleteLater();
    }
}

bool CYnWindow::postMessage(WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_window) return false;
    [[maybe_unused]] mycpp::myHandOver handOver;
    QCoreApplication::postEvent(m_window, new YnMessageEvent(wParam, lParam));
    return true;
}

bool CYnWindow::sendMessage(WPARAM wParam, LPARAM lParam)
{
    std::unique_ptr<std::promise<void>> handled;
    std::future<void> done;
    bool direct = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_window) return false;
        direct = m_window->thread() == QThread::currentThread();
        // The event releases the sender when it is destroyed: after its
        // handler ran, or unhandled with a window destroyed meanwhile. The
        // promise crosses with it, so it is made inside the hand-over too.
        if (!direct) {
            [[maybe_unused]] mycpp::myHandOver handOver;
            handled = std::make_unique<std::promise<void>>();
            done = handled->get_future();
            QCoreApplication::postEvent(m_window, new YnMessageEvent(wParam, lParam, handled.get()));
        }
    }
    if (direct) {
        onMessage(wParam, lParam);
        return true;
    }
    done.wait();
    return true;
}

bool CYnWindow::setTimer(UINT id, UINT elapseMs)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_window) return false;
    YnHiddenWindow* w = m_window;
    if (w->thread() == QThread::currentThread())
        w->arm(id, elapseMs);
    else
        QMetaObject::invokeMethod(
            w, [w, id, elapseMs] { w->arm(id, elapseMs); }, Qt::QueuedConnection);
    return true;
}

void CYnWindow::killTimer(UINT id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_window) return;
    YnHiddenWindow* w = m_window;
    if (w->thread() == QThread::currentThread())
        w->disarm(id);
    else
        QMetaObject::invokeMethod(
            w, [w, id] { w->disarm(id); }, Qt::QueuedConnection);
}

bool CYnWindow::isCreated() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_window != nullptr;
}

QObject* CYnWindow::windowObject() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_window;
}
