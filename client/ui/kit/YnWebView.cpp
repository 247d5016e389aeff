/*
 * Turns mouse drags that begin inside a configured rectangle into signalWebMove offsets; the owner
 * does the actual moving. A press starts the drag, moves report steps, and release or leave ends
 * it, with each event still passed on to the base class.
 */
#include "YnWebView.h"

#include <QCursor>
#include <QMouseEvent>

#include "YnReemit.h"

CYnWebViewBase::CYnWebViewBase(QWidget* parent) : QWebView(parent) {}

YN_REEMIT_FAMILY(CYnWebViewBase, QWebView)

// ---------------------------------------------------------------------------
CYnWebView::CYnWebView() : CYnWebViewBase(nullptr) {}

void CYnWebView::setDragEnabled(bool on)
{
    m_dragEnabled = on;
    setMouseTracking(on);
}

void CYnWebView::setDragRect(int left, int top, int width, int height)
{
    m_dragRect.setRect(left, top, width, height);
}

void CYnWebView::mousePressEvent(QMouseEvent* ev)
{
    if (ev->button() == Qt::LeftButton && m_dragEnabled && m_dragRect.contains(ev->pos())) {
        m_dragging = true;
        m_lastPos = QCursor::pos();
    }
    CYnWebViewBase::mousePressEvent(ev);
}

void CYnWebView::mouseMoveEvent(QMouseEvent* ev)
{
    if (m_dragging) {
        // Screen coordinates are needed because the window moves under the cursor during the drag.
        // Each offset is one step: from (100,100) to (105,98) gives (5,-2).
        const QPoint now = QCursor::pos();
        const QPoint offset = now - m_lastPos;
        m_lastPos = now;
        emit signalWebMove(offset);
    }
    CYnWebViewBase::mouseMoveEvent(ev);
}

void CYnWebView::mouseReleaseEvent(QMouseEvent* ev)
{
    if (ev->button() == Qt::LeftButton) m_dragging = false;
    CYnWebViewBase::mouseReleaseEvent(ev);
}

void CYnWebView::leaveEvent(QEvent* ev)
{
    m_dragging = false;
    CYnWebViewBase::leaveEvent(ev);
}
