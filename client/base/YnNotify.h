#pragma once
// The one road from worker threads back to the UI thread. A producer hands a
// record to notify() or a job to postUiCallback() from any thread; the hidden
// window runs the owner callback or the job on the UI thread. Records and jobs
// still pending when the notifier is destroyed are dropped, never run.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "YnBase.h"
#include "YnMap.h"
#include "YnWindow.h"

class CYnNotify : public CYnWindow
{
public:
    typedef std::function<void(const std::shared_ptr<_YnBase>&, void*)> Callback;

    struct UiCbItem
    {
        std::function<void()> callable;
        int delay = 0;  // ms; set to 0 once the timer has been armed
    };

    // Record type of notifyText.
    enum { eNotifyText = 1022 };

    explicit CYnNotify(const Callback& callback = Callback(), void* user = nullptr);
    ~CYnNotify() override;

    void setCallback(const Callback& callback, void* user);

    // Any thread. Keyed by the record's address: the same record notified
    // twice before delivery arrives once.
    void notify(const std::shared_ptr<_YnBase>& record);
    void notifyText(const std::wstring& text);
    // Any thread. Runs `job` once on the UI thread, no sooner than delayMs
    // after the UI thread saw it. Returns the job id (1 .. 0x7FFFFFFF).
    int postUiCallback(const std::function<void()>& job, int delayMs);

    void onMessage(WPARAM wParam, LPARAM lParam) override;
    void onTimer(WPARAM id, LPARAM lParam) override;

    bool isEnabled() const { return m_enabled.load(); }
    // A manager that shuts down clears it; records are then dropped.
    void setEnabled(bool enabled) { m_enabled.store(enabled); }

    // The key a record travels under.
    static WPARAM keyOf(const _YnBase* record) { return reinterpret_cast<WPARAM>(record); }

protected:
    // Keyed by the full address: on this platform an address does not fit in
    // an int, and a truncated key could make two records replace each other.
    CYnMap<WPARAM, std::shared_ptr<_YnBase>> m_items;
    CYnMap<int, std::shared_ptr<UiCbItem>> m_uiCallbacks;
    int m_uiCallbackId = 0;  // guarded by m_uiCallbacks' lock

private:
    std::pair<Callback, void*> callback() const;

    mutable std::mutex m_callbackLock;
    Callback m_callback;
    void* m_user = nullptr;
    std::atomic<bool> m_enabled{false};
};
