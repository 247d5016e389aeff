#pragma once
// One saved share size in the start list: its start button and, while the
// pointer is over the item, a "删除" link. The Qt property "index" holds the
// size's id.
#include "YnLabel.h"
#include "YnStartButton.h"
#include "YnWidgetBase.h"

class CYnStartItem : public CYnWidgetBase
{
    Q_OBJECT
public:
    explicit CYnStartItem(QWidget* parent = nullptr);

    CYnStartButton* startButton() const { return m_startButton; }
    CYnLabel* deleteLabel() const { return m_deleteLabel; }
    int index() const { return property("index").toInt(); }

protected:
    void enterEvent(QEvent* ev) override;
    void leaveEvent(QEvent* ev) override;

private:
    CYnStartButton* m_startButton;
    CYnLabel* m_deleteLabel;
};
