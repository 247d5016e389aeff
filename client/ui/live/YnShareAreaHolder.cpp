/*
 * Owns no presenter of its own: each signal from the selector looks the live handle up again
 * through m_handle and passes the rectangle on to it. showShareArea builds and connects the
 * selector, onFinish starts the share and undoes the sharing look if that fails, and onChange
 * forwards later moves.
 */
#include "YnShareAreaHolder.h"

#include <YnLog.h>

#include "YnChoiceShareRect.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"

namespace {

const char* const kLogFile = "ui\\live\\YnShareAreaHolder";

}  // namespace

CYnShareAreaHolder::CYnShareAreaHolder(QWidget* window, std::function<IYnLiveHandle*()> handle)
    : QObject(window), m_window(window), m_handle(std::move(handle))
{
    // The lookup runs at each call, not here, so a handle registered after this object is built is
    // still found. The cast yields null for a handle of another type.
    if (!m_handle) m_handle = [] { return dynamic_cast<IYnLiveHandle*>(CYnObjectUi::getHandle(eIdLive)); };
}

CYnShareAreaHolder::~CYnShareAreaHolder() = default;

CYnChoiceShareRect* CYnShareAreaHolder::shareArea()
{
    return m_area.data();
}

void CYnShareAreaHolder::showShareArea()
{
    // The QPointer turns null if the selector is deleted elsewhere, so the next show builds and
    // connects a fresh one.
    if (!m_area) {
        m_area = new CYnChoiceShareRect(m_window.data());
        connect(m_area.data(), &CYnChoiceShareRect::signalFinishSelectArea, this,
                &CYnShareAreaHolder::onFinish);
        connect(m_area.data(), &CYnChoiceShareRect::signalChangeSelectArea, this,
                &CYnShareAreaHolder::onChange);
    }
    // A reused selector may still carry the look of an earlier share.
    m_area->setSharing(false);
    m_area->showWindow();
}

void CYnShareAreaHolder::hideShareArea()
{
    if (m_area) m_area->hide();
}

void CYnShareAreaHolder::onFinish(const QRect& rc)
{
    IYnLiveHandle* handle = m_handle();
    if (!handle) {
        YNLOG_WARN(kLogFile) << "no live handle: the screen share was not started";
        if (m_area) m_area->setSharing(false);
        if (m_refused) m_refused();
        return;
    }
    if (handle->setScreenShare(true, rc.x(), rc.y(), rc.width(), rc.height(), true)) return;
    YNLOG_WARN(kLogFile) << "screen share refused: " << rc.x() << "," << rc.y() << " " << rc.width() << "x"
                         << rc.height();
    // Nothing is shared: no red band over the area.
    if (m_area) m_area->setSharing(false);
    if (m_refused) m_refused();
}

void CYnShareAreaHolder::onChange(const QRect& rc)
{
    IYnLiveHandle* handle = m_handle();
    if (!handle) {
        YNLOG_WARN(kLogFile) << "no live handle: the share area was not moved";
        return;
    }
    handle->changeScreenShareSize(rc.x(), rc.y(), rc.width(), rc.height());
}
