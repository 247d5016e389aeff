#pragma once
// What the kit's question boxes share (the yes/no question, the one-line
// input): one call shows the box application-modal and waits in a local
// event loop for its answer. A button's answer hides the box; a close by any
// other means answers 0. Each box keeps its own keys and its own answers.
#include <QObject>

#include "YnDragWidget.h"

class CYnModalBox : public CYNDragWidget
{
    Q_OBJECT
public:
    using CYNDragWidget::CYNDragWidget;

    int result() const { return m_result; }

signals:
    void signalFinished();

protected:
    // Shows the box application-modal and active, its answer 0 until given.
    void showModal();
    // Waits (while the box is shown) until the answer; returns it, or 0
    // when the box was destroyed meanwhile (the caller must not touch it
    // then).
    int waitForAnswer();
    // Hides the box with this answer and ends the wait.
    void finish(int result);
    void closeEvent(QCloseEvent* ev) override;

private:
    int m_result = 1;
};
