#pragma once
// The two-line start button of a saved share size: "开启分享" above the size.
#include "YnLabel.h"
#include "YnWidgetBase.h"

class CYnStartButton : public CYnPushButton
{
    Q_OBJECT
public:
    explicit CYnStartButton(QWidget* parent = nullptr);

    CYnLabel* titleLabel() const { return m_titleLabel; }
    CYnLabel* sizeLabel() const { return m_sizeLabel; }

protected:
    void enterEvent(QEvent* ev) override;
    void leaveEvent(QEvent* ev) override;

private:
    void setHovered(bool on);

    CYnLabel* m_titleLabel;
    CYnLabel* m_sizeLabel;
};
