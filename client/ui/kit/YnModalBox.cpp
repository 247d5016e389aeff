#include "YnModalBox.h"

#include <QCloseEvent>
#include <QEventLoop>

void CYnModalBox::showModal()
{
    m_result = 0;
    setWindowModality(Qt::ApplicationModal);
    showWindow();
    activateWindow();
}

int CYnModalBox::waitForAnswer()
{
    QEventLoop loop;
    connect(this, &CYnModalBox::signalFinished, &loop, &QEventLoop::quit);
    if (isVisible()) loop.exec();
    return m_result;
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
