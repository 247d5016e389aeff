#pragma once
// A hidden "window" per object that brings work to the UI thread: a QObject
// owned by the UI thread receives posted messages (in posting order, from any
// thread) and one-shot timers, and turns them into onMessage / onTimer.
#include <cstdint>
#include <mutex>
#include <string>

class QObject;
class YnHiddenWindow;

typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef unsigned int UINT;

// The one message number the hidden windows handle besides their timers.
constexpr UINT YN_WM_NOTIFY = 0x0400 + 1;

class CYnWindow
{
public:
    CYnWindow();
    virtual ~CYnWindow();
    CYnWindow(const CYnWindow&) = delete;
    CYnWindow& operator=(const CYnWindow&) = delete;

    virtual void onMessage(WPARAM wParam, LPARAM lParam) = 0;
    virtual void onTimer(WPARAM id, LPARAM lParam);
    // Creates the hidden window (class "ynwindow" when the name is empty);
    // true at once when it exists already. The window belongs to the UI
    // thread (the application's thread, or this thread before there is an
    // application).
    virtual bool create(const std::wstring& className = std::wstring());
    virtual void destroy();

    // Safe from any thread; false when there is no window.
    bool postMessage(WPARAM wParam, LPARAM lParam);
    // Runs onMessage on the window's thread and waits for it.
    bool sendMessage(WPARAM wParam, LPARAM lParam);
    // One-shot timer: onTimer(id, 0) once, about elapseMs later, on the UI
    // thread. Setting an id that is armed restarts it.
    bool setTimer(UINT id, UINT elapseMs);
    void killTimer(UINT id);

    bool isCreated() const;
    // The QObject behind the window (for tests and thread checks).
    QObject* windowObject() const;

private:
    friend class YnHiddenWindow;
    mutable std::mutex m_lock;  // guards m_window against posting during destroy
    YnHiddenWindow* m_window = nullptr;
};
