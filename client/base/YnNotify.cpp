#include "YnNotify.h"

CYnNotify::CYnNotify(const Callback& callback, void* user) : m_callback(callback), m_user(user)
{
    create();
    m_enabled.store(true);  // last: nothing is accepted during construction
}

CYnNotify::~CYnNotify()
{
    m_enabled.store(false);
    // The window goes first, so no message can reach a half-destroyed object;
    // then whatever was pending is released without running.
    destroy();
    m_items.clear();
    m_uiCallbacks.clear();
    std::lock_guard<std::mutex> guard(m_callbackLock);
    m_callback = Callback();
}

void CYnNotify::setCallback(const Callback& callback, void* user)
{
    std::lock_guard<std::mutex> guard(m_callbackLock);
    m_callback = callback;
    m_user = user;
}

std::pair<CYnNotify::Callback, void*> CYnNotify::callback() const
{
    std::lock_guard<std::mutex> guard(m_callbackLock);
    return {m_callback, m_user};
}

void CYnNotify::notify(const std::shared_ptr<_YnBase>& record)
{
    if (!m_enabled.load() || !record) return;
    const WPARAM key = keyOf(record.get());
    m_items.insert(key, record, true);
    postMessage(key, 0);
}

void CYnNotify::notifyText(const std::wstring& text)
{
    if (!m_enabled.load()) return;
    notify(std::make_shared<_YnBase>(eNotifyText, 0, text));
}

int CYnNotify::postUiCallback(const std::function<void()>& job, int delayMs)
{
    auto item = std::make_shared<UiCbItem>();
    item->callable = job;
    item->delay = delayMs;
    int id = 0;
    {
        mycpp::myAutoLock guard(m_uiCallbacks.getLock());
        if (m_uiCallbackId >= 0x7FFFFFFF) m_uiCallbackId = 0;
        id = ++m_uiCallbackId;
        m_uiCallbacks.insert(id, item, true);
    }
    postMessage(static_cast<WPARAM>(id), 1);
    return id;
}

void CYnNotify::onMessage(WPARAM wParam, LPARAM lParam)
{
    if (lParam != 1) {
        if (!m_enabled.load()) return;
        auto cb = callback();
        if (!cb.first) return;
        std::shared_ptr<_YnBase> record = m_items.find(wParam, true);
        if (record) cb.first(record, cb.second);  // may destroy this object: touch nothing after
        return;
    }

    if (wParam > 0x7FFFFFFFu) return;
    const int id = static_cast<int>(wParam);
    std::shared_ptr<UiCbItem> item;
    {
        mycpp::myAutoLock guard(m_uiCallbacks.getLock());
        item = m_uiCallbacks.find(id, false);
        if (!item) return;
        if (item->delay > 0) {
            const int delay = item->delay;
            item->delay = 0;
            setTimer(static_cast<UINT>(id), static_cast<UINT>(delay));
            return;
        }
        m_uiCallbacks.erase(id);
    }
    // Taken out before the call and run outside the lock: the job runs once
    // even if it spins a local event loop, and it may destroy this object.
    if (item->callable) item->callable();
}

void CYnNotify::onTimer(WPARAM id, LPARAM)
{
    postMessage(id, 1);
}
