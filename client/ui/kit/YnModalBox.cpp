#include "YnModalBox.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>

void CYnModalBox::showModal()
{
    m_result = 0;
    setWindowModality(Qt::ApplicationModal);
    showWindow();
    activateWindow();
}

int CYnModalBox::waitForAnswer()
{
    QPointer<CYnModalBox> self(this);
    QEventLoop loop;
    connect(this, &CYnModalBox::signalFinished, &loop, &QEventLoop::quit);
    // A box that goes during its question (with the window it belongs to)
    // answers 0.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (isVisible()) loop.exec();
    return self ? m_result : 0;
}

void CYnModalBox::finish(int result)
{
    m_result = result;
    hide();
    emit signalFinished();
}

void CYnModalBox::closeEvent(QCloseEvent* ev)
{
    CYNDragWidget::closeEvent(ev);
    // A close by the window system counts as cancel.
    m_result = 0;
    emit signalFinished();
}
